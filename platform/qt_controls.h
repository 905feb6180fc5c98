#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include "platform/controls.h"

namespace vostrel {

// Controls over the real widgets. A text goes through the widget's "text" property (a line
// edit's, a label's, a button's, or that of a widget of the window's own that declares one),
// but for txtData, a QPlainTextEdit, whose text is its document's.
class QtControls final : public Controls {
public:
    // The widget becomes the control c and takes its name.
    void add(Ctl c, QWidget *widget);
    QWidget *widget(Ctl c) const;

    QString text(Ctl c) const override;
    void setText(Ctl c, const QString &text) override;
    CheckState checkState(Ctl c) const override;
    void setCheckState(Ctl c, CheckState state) override;
    bool isEnabled(Ctl c) const override;
    void setEnabled(Ctl c, bool enabled) override;
    void setFocus(Ctl c) override;
    std::optional<Ctl> focused() const override;

private:
    QHash<Ctl, QPointer<QWidget>> m_widgets;
};

} // namespace vostrel
