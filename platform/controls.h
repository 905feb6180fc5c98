#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace vostrel {

struct WindowControls {
    Q_GADGET
public:
    // Every control of the main window. Qt's meta-object keeps their names (the window gives
    // its widgets these names): one list for both. The window's design is in
    // platform/control_table.h.
    enum class Ctl {
        settingsFrame,
        hostLabel,
        intervalLabel,
        minutesLabel,
        senderLabel,
        recipientLabel,
        secondRecipientLabel,
        subjectLabel,
        bodyLabel,
        statusFrame,
        txtSmtpHost,
        txtSendSpan,
        txtSender,
        txtRcpt,
        txtRcpt2,
        txtSubject,
        chkSubject,
        txtData,
        cmdSendTest,
        cmdClose,
        cmdStart,
        cmdStop,
        cmdVer,
        lblStatus,
    };
    Q_ENUM(Ctl)
};
using Ctl = WindowControls::Ctl;

// The control's name, as the window's widget is named.
const char *ctlName(Ctl c);

// The states of a check box.
enum class CheckState {
    Unchecked = 0,
    Checked = 1,
    Grey = 2,
};

// Texts, captions, check state, enabled flags and focus of the window's controls, by name.
class Controls {
public:
    virtual ~Controls() = default;

    // Text of a text box or caption of a label. txtData uses CR LF between its lines.
    virtual QString text(Ctl c) const = 0;
    // Setting a text raises no event.
    virtual void setText(Ctl c, const QString &text) = 0;

    // Setting a state that differs from the present one raises the box's Click event;
    // setting the present state raises nothing.
    virtual CheckState checkState(Ctl c) const = 0;
    virtual void setCheckState(Ctl c, CheckState state) = 0;

    virtual bool isEnabled(Ctl c) const = 0;
    virtual void setEnabled(Ctl c, bool enabled) = 0;

    virtual void setFocus(Ctl c) = 0;
    // The control that holds the window's keyboard focus; none when something else does.
    virtual std::optional<Ctl> focused() const = 0;
};

} // namespace vostrel
