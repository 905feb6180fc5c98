#pragma once

#include "platform/controls.h"

namespace vostrel {

// txtSubject is enabled while chkSubject is unchecked and disabled otherwise; its text stays.
inline void applySubjectBoxRule(Controls &controls) {
    controls.setEnabled(Ctl::txtSubject,
                        controls.checkState(Ctl::chkSubject) == CheckState::Unchecked);
}

} // namespace vostrel
