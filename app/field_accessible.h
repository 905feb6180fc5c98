// What a screen reader reads of a one-line field. Qt 6.4's own accessible text of a
// QLineEdit reports every attribute run as empty (start and end at the offset asked for);
// Orca builds the line it speaks and brailles from those runs, and so drops a field's last
// character ("127.0.0." for 127.0.0.1). And Tab into a field selects its text before Qt
// reports the focus: Orca, seeing the selection change on the newly focused field first,
// speaks the value once for the selection and again for the focus.
//
// So the fields are FieldEdits, whose accessible interface is the program's own: one
// attribute run over the whole text, the rest of the text interface over QLineEdit's
// public API. And the selection a Tab brings is reported after the focus, where a screen
// reader takes it as part of the focus it has just presented.
#pragma once

#include <QLineEdit>

namespace vostrel {

class FieldEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit FieldEdit(QWidget *parent);

protected:
    void focusInEvent(QFocusEvent *event) override;
};

} // namespace vostrel
