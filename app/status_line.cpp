#include "app/status_line.h"

#include "app/status_accessible.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace vostrel {

StatusLine::StatusLine(QWidget *parent, Timer *paintTimer)
    : QLabel(parent), m_paintTimer(paintTimer ? *paintTimer : m_ownTimer) {
    // Before anything asks for the line's accessible interface: Qt keeps the first it makes.
    StatusNotification::installAccessibleFactory();
    m_notification = new StatusNotification(this);
    setTextFormat(Qt::PlainText);
    // The line's image covers every pixel, backdrop included: Qt need paint nothing behind
    // it, and a change repaints the line alone.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_paintTimer.setOnTimer([this] { showWaiting(); });
}

void StatusLine::setText(const QString &text) {
    if (!isVisible()) {
        // Nothing to paint: the text goes at once, and one still waiting is dropped.
        m_waiting.reset();
        m_paintTimer.stop();
        showText(text);
        return;
    }
    if (!m_waiting)
        m_paintTimer.start(paintDelayMs);
    m_waiting = text;
}

void StatusLine::showWaiting() {
    m_paintTimer.stop();
    if (m_waiting)
        showText(*std::exchange(m_waiting, std::nullopt));
}

void StatusLine::showText(const QString &text) {
    QLabel::setText(text);
    // What shows is what a screen reader hears, when it shows.
    m_notification->announce(text);
}

StatusLine::Look StatusLine::look() const {
    QStyleOption option;
    option.initFrom(this);
    return {geometry(),
            parentWidget() ? parentWidget()->size() : QSize(),
            devicePixelRatioF(),
            option.palette,
            option.palette.currentColorGroup(),
            font(),
            style()};
}

QImage StatusLine::backdrop(const Look &look) const {
    QImage image(look.geometry.size() * look.pixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(look.pixelRatio);
    image.fill(palette().color(QPalette::Window));
    QWidgetList below;
    for (QWidget *w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        below.prepend(w);
    // Each without its children, so without this line.
    for (QWidget *w : below)
        w->render(&image, QPoint(), QRegion(QRect(mapTo(w, QPoint()), size())),
                  QWidget::DrawWindowBackground);
    return image;
}

const QImage &StatusLine::drawnLine(const QString &text) {
    const Look now = look();
    if (!(now == m_linesLook) || m_backdrop.isNull()) {
        m_lines.clear();
        m_linesLook = now;
        m_backdrop = backdrop(now);
    }
    if (const QImage *kept = m_lines.object(text))
        return *kept;
    auto *image = new QImage(m_backdrop);
    // As QLabel draws plain text.
    QPainter painter(image);
    painter.setFont(font()); // a painter on an image starts with the application's
    QStyleOption option;
    option.initFrom(this);
    const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags =
        int(QStyle::visualAlignment(direction, alignment())) |
        (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    style()->drawItemText(&painter, contentsRect(), flags, option.palette, isEnabled(), text,
                          foregroundRole());
    painter.end();
    m_lines.insert(text, image);
    return *m_lines.object(text);
}

void StatusLine::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawImage(0, 0, drawnLine(QLabel::text()));
}

} // namespace vostrel
