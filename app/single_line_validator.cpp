/*
 * Passes text holding a line break to singleLineAfterEdit, with the text before the change, and
 * accepts the result.
 */
#include "app/single_line_validator.h"

#include <QLineEdit>

#include "platform/single_line.h"

namespace vostrel {

SingleLineValidator::SingleLineValidator(QLineEdit *edit)
    : QValidator(edit), m_before(edit->text()) {
    edit->setValidator(this);
    // Runs after a change, so m_before still holds the old text while the next one is validated.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_before = text; });
}

QValidator::State SingleLineValidator::validate(QString &input, int &pos) const {
    if (input.contains(u'\r') || input.contains(u'\n'))
        input = singleLineAfterEdit(m_before, input, &pos);
    return Acceptable;
}

} // namespace vostrel
