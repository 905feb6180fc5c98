#pragma once

#include <QPlainTextEdit>

namespace vostrel {

// txtData: a plain text box in which Shift+Enter starts a new line as Enter does. Qt's own
// puts U+2028 there, which the box shows as a line break, but which goes out and is saved
// as the character it is (a body keeps the characters it holds).
class BodyEdit final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace vostrel
