/*
 * Passes Shift+Enter to the base text box as a copy without Shift, and other keys unchanged.
 */
#include "app/body_edit.h"

#include <QKeyEvent>

namespace vostrel {

void BodyEdit::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ShiftModifier)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        // Qt looks at the original event, so the copy's accepted flag is carried back to it.
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace vostrel
