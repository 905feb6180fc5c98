#include "app/status_line.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace vostrel {

StatusLine::StatusLine(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

const QStaticText &StatusLine::laidOut(const QString &text) {
    auto *const begin = m_kept.begin();
    auto *const end = begin + m_keptCount;
    auto *found = std::find_if(begin, end, [&](const Kept &k) { return k.text == text; });
    if (found == end) {
        if (m_keptCount < keptTexts)
            ++m_keptCount;
        found = begin + m_keptCount - 1; // the least recently shown makes room
        found->text = text;
        found->layout = QStaticText(text);
        found->layout.setTextFormat(Qt::PlainText);
        found->layout.setPerformanceHint(QStaticText::AggressiveCaching);
        found->layout.prepare(QTransform(), font());
    }
    std::rotate(begin, found, found + 1);
    return begin->layout;
}

void StatusLine::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    drawFrame(&painter);
    const QString shown = text();
    if (shown.isEmpty())
        return;
    // As QLabel draws plain text: in the palette's text colour for the widget's state, at
    // the left of the contents, centred in their height.
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    painter.setPen(palette().color(group, foregroundRole()));
    painter.setFont(font());
    const QStaticText &layout = laidOut(shown);
    const QRectF contents = contentsRect();
    const qreal x = layoutDirection() == Qt::RightToLeft
                        ? contents.right() + 1 - layout.size().width()
                        : contents.left();
    painter.drawStaticText(
        QPointF(x, contents.top() + (contents.height() - layout.size().height()) / 2), layout);
}

void StatusLine::changeEvent(QEvent *event) {
    // A layout holds the font it was made with.
    if (event->type() == QEvent::FontChange)
        m_keptCount = 0;
    QLabel::changeEvent(event);
}

} // namespace vostrel
