#include "platform/controls.h"

namespace vostrel {

const char *ctlName(Ctl c) {
    switch (c) {
    case Ctl::txtSmtpHost:
        return "txtSmtpHost";
    case Ctl::txtSendSpan:
        return "txtSendSpan";
    case Ctl::txtSender:
        return "txtSender";
    case Ctl::txtRcpt:
        return "txtRcpt";
    case Ctl::txtRcpt2:
        return "txtRcpt2";
    case Ctl::txtSubject:
        return "txtSubject";
    case Ctl::chkSubject:
        return "chkSubject";
    case Ctl::txtData:
        return "txtData";
    case Ctl::cmdSendTest:
        return "cmdSendTest";
    case Ctl::cmdClose:
        return "cmdClose";
    case Ctl::cmdStart:
        return "cmdStart";
    case Ctl::cmdStop:
        return "cmdStop";
    case Ctl::cmdVer:
        return "cmdVer";
    case Ctl::lblStatus:
        return "lblStatus";
    }
    return "?";
}

} // namespace vostrel
