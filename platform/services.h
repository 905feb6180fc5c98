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

// Every service the program runs on, one reference each: what main() fills with Qt's and a
// test with fakes. The logic reaches the window and the world through these alone.
struct Services {
    Controls &controls;
    MessageBoxes &boxes;
    Beeper &beeper;
    Sleeper &sleeper;
    Clock &clock;
    Deferrer &deferrer;
    Process &process;
    LocalHost &localHost;
    RandomSource &random;
    Timer &minuteTimer; // the minute timer
    Timer &replyTimer;  // the SMTP dialogue's reply time-outs
    Socket &socket;
    QLocale locale = QLocale::system(); // the user's: numbers are read in it
    NarrowCodec codec = NarrowCodec::system();
    QString programDir = {}; // where vostrel.ini lives; the program's own directory when empty
    quint16 smtpPort = 25;
};

} // namespace vostrel
