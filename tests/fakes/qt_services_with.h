#pragma once

#include "platform/qt_program_services.h"

namespace vostrel::fake {

// Qt's program services, as main() has them, but for what a probe or a benchmark puts in
// their place.
struct InPlaceOfQt {
    MessageBoxes *boxes = nullptr;
    Process *process = nullptr;
    QString programDir = {};
    quint16 smtpPort = 25;
};
inline Services qtServicesWith(QtProgramServices &qt, const InPlaceOfQt &o) {
    return {.controls = qt.controls,
            .boxes = o.boxes ? *o.boxes : static_cast<MessageBoxes &>(qt.boxes),
            .beeper = qt.beeper,
            .sleeper = qt.sleeper,
            .clock = qt.clock,
            .deferrer = qt.deferrer,
            .process = o.process ? *o.process : static_cast<Process &>(qt.process),
            .localHost = qt.localHost,
            .random = qt.random,
            .minuteTimer = qt.minuteTimer,
            .replyTimer = qt.replyTimer,
            .socket = qt.socket,
            .programDir = o.programDir,
            .smtpPort = o.smtpPort};
}

} // namespace vostrel::fake
