#include "app/status_line.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace vostrel {

StatusLine::StatusLine(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    paintOpaqueIfBackgroundIs();
}

void StatusLine::paintOpaqueIfBackgroundIs() {
    const QPalette p = palette();
    const QPalette::ColorRole role = backgroundRole();
    const bool opaque = p.brush(QPalette::Active, role).isOpaque() &&
                        p.brush(QPalette::Inactive, role).isOpaque() &&
                        p.brush(QPalette::Disabled, role).isOpaque();
    // Opaque, the line covers every pixel itself and Qt paints nothing behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    setAutoFillBackground(!opaque);
}

StatusLine::Look StatusLine::look() const {
    QStyleOption option;
    option.initFrom(this);
    return {size(), devicePixelRatioF(), option.palette, option.palette.currentColorGroup(), font(),
            style()};
}

void StatusLine::drawLine(QPainter &painter, const QString &text) const {
    QStyleOption option;
    option.initFrom(this);
    painter.fillRect(rect(), option.palette.brush(backgroundRole()));
    painter.setFont(font()); // a painter on an image starts with the application's
    const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags =
        int(QStyle::visualAlignment(direction, alignment())) |
        (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    style()->drawItemText(&painter, contentsRect(), flags, option.palette, isEnabled(), text,
                          foregroundRole());
}

const QImage &StatusLine::drawnLine(const QString &text) {
    const Look now = look();
    if (!(now == m_linesLook)) {
        m_lines.clear();
        m_linesLook = now;
    }
    if (const QImage *kept = m_lines.object(text))
        return *kept;
    auto *image = new QImage(now.size * now.pixelRatio, QImage::Format_RGB32);
    image->setDevicePixelRatio(now.pixelRatio);
    QPainter painter(image);
    drawLine(painter, text);
    painter.end();
    m_lines.insert(text, image);
    return *m_lines.object(text);
}

void StatusLine::paintEvent(QPaintEvent *event) {
    if (!testAttribute(Qt::WA_OpaquePaintEvent)) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, drawnLine(text()));
}

void StatusLine::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        paintOpaqueIfBackgroundIs();
    QLabel::changeEvent(event);
}

} // namespace vostrel
