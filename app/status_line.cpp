#include "app/status_line.h"

#include "app/status_accessible.h"

namespace vostrel {

StatusLine::StatusLine(QWidget *parent) : QLabel(parent) {
    // Before anything asks for the line's accessible interface: Qt keeps the first it makes.
    StatusNotification::installAccessibleFactory();
    m_notification = new StatusNotification(this);
    setTextFormat(Qt::PlainText);
}

void StatusLine::setText(const QString &text) {
    QLabel::setText(text);
    m_notification->announce(text);
}

void StatusLine::focusInEvent(QFocusEvent *event) {
    // The line takes the focus while a pass runs, only so that an Enter presses nothing.
    // QLabel would make a text document here, for moving between links and selecting, and
    // paint through it until the next text: this line has neither.
    QFrame::focusInEvent(event);
}

} // namespace vostrel
