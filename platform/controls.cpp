#include "platform/controls.h"

#include <array>

namespace vostrel {

namespace {

// The name of every control, in the order of Ctl: the window gives its widgets these
// names, which are also their accessible object names.
constexpr std::array<const char *, ctlCount> names = {
    "txtSmtpHost", "txtSendSpan", "txtSender", "txtRcpt",  "txtRcpt2", "txtSubject", "chkSubject",
    "txtData",     "cmdSendTest", "cmdClose",  "cmdStart", "cmdStop",  "cmdVer",     "lblStatus",
};

} // namespace

const char *ctlName(Ctl c) {
    return names[size_t(c)];
}

} // namespace vostrel
