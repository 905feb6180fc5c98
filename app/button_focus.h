#pragma once

#include <QObject>

class QAbstractButton;

namespace vostrel {

// Makes a push button take the focus before it is pressed, whichever way it is pressed, and
// Enter press the button that has the focus (Space does already).
//
// A mouse press gives a button the focus first, so the field being left runs its LostFocus
// check before the button's Click. Qt presses a button on its mnemonic (Alt and the letter)
// without moving the focus; this filter moves it first, as a mouse press does. When the
// field's check fails (its box shown, the focus given back to the field), the press is
// dropped: the button is neither clicked nor left drawn pressed.
class ButtonFocus final : public QObject {
public:
    explicit ButtonFocus(QObject *parent) : QObject(parent) {}
    void watch(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace vostrel
