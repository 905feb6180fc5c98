#pragma once

#include <QLocale>
#include <QString>

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/deferrer.h"
#include "platform/local_host.h"
#include "platform/message_boxes.h"
#include "platform/narrow_codec.h"
#include "platform/process.h"
#include "platform/random_source.h"
#include "platform/socket.h"
#include "platform/sound.h"
#include "platform/timer.h"

namespace vostrel {

// The window services the logic reaches, one reference each. The window's timers and
// socket are separate, handed to the parts that own their events.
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

// Everything the program runs on but the window's own controls: what main() builds of Qt
// and hands to the window, and what a test builds of fakes.
struct ProgramServices {
    MessageBoxes &boxes;
    Beeper &beeper;
    Sleeper &sleeper;
    Clock &clock;
    Deferrer &deferrer;
    Process &process;
    LocalHost &localHost;
    RandomSource &random;
    Timer &timeSend;   // the minute timer
    Timer &replyTimer; // the SMTP dialogue's reply time-outs
    Socket &sck1;
    QLocale locale = QLocale::system();
    NarrowCodec codec = NarrowCodec::system();
    QString programDir = {}; // where vostrel.ini lives; the program's own directory when empty
    quint16 smtpPort = 25;
};

} // namespace vostrel
