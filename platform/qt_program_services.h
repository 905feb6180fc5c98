#pragma once

#include "platform/qt_controls.h"
#include "platform/qt_message_boxes.h"
#include "platform/qt_services.h"
#include "platform/qt_socket.h"
#include "platform/services.h"

namespace vostrel {

// Qt's implementation of every program service, as main() puts the program together. The
// window makes its widgets the controls; the boxes take it as their parent once it stands.
struct QtProgramServices {
    QtControls controls;
    QtMessageBoxes boxes;
    QtBeeper beeper;
    QtSleeper sleeper;
    QtClock clock;
    QtDeferrer deferrer;
    QtProcess process;
    QtLocalHost localHost;
    QtRandomSource random;
    QtTimer minuteTimer;
    QtTimer replyTimer;
    QtSocket socket;
    Services services{.controls = controls,
                      .boxes = boxes,
                      .beeper = beeper,
                      .sleeper = sleeper,
                      .clock = clock,
                      .deferrer = deferrer,
                      .process = process,
                      .localHost = localHost,
                      .random = random,
                      .minuteTimer = minuteTimer,
                      .replyTimer = replyTimer,
                      .socket = socket};
};

} // namespace vostrel
