#include "app/button_focus.h"

#include <QAbstractButton>
#include <QEvent>

namespace vostrel {

namespace {

// Whether the button holds its window's focus, active window or not.
bool holdsFocus(const QAbstractButton *button) {
    return button->window()->focusWidget() == button;
}

} // namespace

void ButtonFocus::watch(QAbstractButton *button) {
    button->installEventFilter(this);
}

bool ButtonFocus::eventFilter(QObject *watched, QEvent *event) {
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || button->focusPolicy() == Qt::NoFocus)
        return false;
    switch (event->type()) {
    case QEvent::Shortcut:
        // The mnemonic: focus first; the field left may refuse it.
        if (!holdsFocus(button))
            button->setFocus(Qt::ShortcutFocusReason);
        return !holdsFocus(button);
    case QEvent::MouseButtonPress:
        // Qt has already tried to give the button the focus. If the field being left took
        // it back, its box has been shown: the press is over.
        return !holdsFocus(button);
    default:
        return false;
    }
}

} // namespace vostrel
