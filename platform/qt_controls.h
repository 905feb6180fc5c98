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
    std::optional<Ctl> focused() const override;
    void paintNow() override;

private:
    QHash<Ctl, QPointer<QWidget>> m_widgets;
};

} // namespace vostrel
