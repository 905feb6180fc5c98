#include "app/button_focus.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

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
    case QEvent::KeyPress: {
        // Enter on the button that has the focus presses it, as on every desktop, without
        // making any button the window's default: Enter in a text box presses nothing.
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
    case QEvent::MouseButtonPress:
        // Qt has already tried to give the button the focus. If the field being left took
        // it back, its box has been shown: the press is over.
        return !holdsFocus(button);
    default:
        return false;
    }
}

} // namespace vostrel
