#pragma once

#include <QLocale>

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/deferrer.h"
#include "platform/local_host.h"
#include "platform/message_boxes.h"
#include "platform/narrow_codec.h"
#include "platform/process.h"
#include "platform/random_source.h"
#include "platform/sound.h"

namespace vostrel {

// The window services the logic reaches, one reference each. The window's timer and
// socket are separate objects, handed to the parts that own their events.
struct Services {
    Controls &controls;
    MessageBoxes &boxes;
    Beeper &beeper;
    Sleeper &sleeper;
    Clock &clock;
    QLocale locale; // the user's: numbers are read in it
    Deferrer &deferrer;
    Process &process;
    NarrowCodec codec;
    LocalHost &localHost;
    RandomSource &random;
};

} // namespace vostrel
