#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include "platform/controls.h"

namespace vostrel {

// Controls over the real widgets: QLineEdit, QPlainTextEdit, QLabel, QCheckBox, QPushButton.
class QtControls final : public Controls {
public:
    // The widget becomes the control c and takes its name.
    void add(Ctl c, QWidget *widget);
    QWidget *widget(Ctl c) const;

    QString text(Ctl c) const override;
    void setText(Ctl c, const QString &text) override;
    int checkState(Ctl c) const override;
    void setCheckState(Ctl c, int state) override;
    bool isEnabled(Ctl c) const override;
    void setEnabled(Ctl c, bool enabled) override;
    void setFocus(Ctl c) override;
    void paintNow() override;

private:
    QHash<Ctl, QPointer<QWidget>> m_widgets;
    // A multi-line text keeps the exact line ends it was given (a lone CR or LF, say) for
    // as long as the user has not edited it; the widget itself only knows "\n".
    struct GivenText {
        QString given; // as set
        QString shown; // what the widget made of it
    };
    QHash<Ctl, GivenText> m_givenText;
};

} // namespace vostrel
