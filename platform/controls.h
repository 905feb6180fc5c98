#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace vostrel {

struct WindowControls {
    Q_GADGET
public:
    // Every control of the main window that the logic reads or changes. Qt's meta-object
    // keeps their names (the window gives its widgets these names): one list for both.
    enum class Ctl {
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

// Texts, captions, check state, enabled flags and focus of the window's controls, by name.
class Controls {
public:
    virtual ~Controls() = default;

    // Text of a text box or caption of a label. txtData uses CR LF between its lines.
    virtual QString text(Ctl c) const = 0;
    // Setting a text raises no event.
    virtual void setText(Ctl c, const QString &text) = 0;
    // text(c) with LF in place of each CR LF, for a reader that takes any line end: a long
    // body is then read without a second copy of its own.
    virtual QString textLf(Ctl c) const = 0;
    // The length of text(c), found without making the text.
    virtual qsizetype textSize(Ctl c) const = 0;
    // A number that changes whenever the text of text box c does, typed or set: whether it
    // is still the text read earlier, found without reading it.
    virtual quint64 textVersion(Ctl c) const = 0;

    // 0 unchecked, 1 checked, 2 grey. Setting a state that differs from the present one
    // raises the box's Click event; setting the present state raises nothing.
    virtual int checkState(Ctl c) const = 0;
    virtual void setCheckState(Ctl c, int state) = 0;

    virtual bool isEnabled(Ctl c) const = 0;
    virtual void setEnabled(Ctl c, bool enabled) = 0;

    virtual void setFocus(Ctl c) = 0;
    // The control that holds the window's keyboard focus; none when something else does.
    virtual std::optional<Ctl> focused() const = 0;

    // Paints what has changed now, rather than when the event loop next comes round to it.
    virtual void paintNow() = 0;
};

} // namespace vostrel
