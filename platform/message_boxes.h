#pragma once

#include <QString>

namespace vostrel {

enum class MsgButtons { Ok, YesNo };
enum class MsgAnswer { Ok, Yes, No };

// Modal message boxes without an icon. The text may break lines with CR LF.
// With Yes and No, Yes is the default button. Returns the button pressed.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual MsgAnswer show(const QString &text, const QString &title, MsgButtons buttons) = 0;
};

} // namespace vostrel
