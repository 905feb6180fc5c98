#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace vostrel {

// Keeps a line edit to one line, whichever way text gets into it (typed, pasted with the
// keys, the context menu or the middle button, dropped, committed by an input method, set
// by the program): Qt's QLineEdit itself keeps a pasted CR or LF. See platform/single_line.h
// for what becomes of a line break.
class SingleLineValidator final : public QValidator {
public:
    // Becomes the edit's validator and its child.
    explicit SingleLineValidator(QLineEdit *edit);

    State validate(QString &input, int &pos) const override;

private:
    QString m_before; // the edit's text before the change being validated
};

} // namespace vostrel
