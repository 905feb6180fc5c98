#pragma once

#include <QObject>

#include "fakes/fakes.h"
#include "mail/send_pass.h"
#include "platform/qt_services.h"
#include "platform/qt_socket.h"

namespace vostrel::fake {

// The send pass over a real QTcpSocket and Qt's event loop, its port 25 mapped to a test
// server on loopback. The reply time-outs run on a fake timer (no real minutes for a silent
// server) unless realTimeouts is set.
struct LoopbackPass {
    enum Timeouts { FakeTimeouts, RealTimeouts };

    FakeControls controls;
    FakeMessageBoxes boxes;
    QStringList sounds;
    FakeBeeper beeper{sounds};
    FakeSleeper sleeper{sounds};
    FakeClock clock;
    QtDeferrer deferrer;
    FakeProcess process;
    QtLocalHost localHost; // the machine's own name, as the program gives it
    QtRandomSource random;
    FakeTimer minuteTimer;
    FakeTimer fakeReplyTimer;
    QtTimer qtReplyTimer;
    QtSocket socket;
    Services sv;
    SendPass sendPass;

    // codePage: the wire's.
    LoopbackPass(quint16 port, Timeouts timeouts = FakeTimeouts,
                 const QByteArray &codePage = "UTF-8")
        : sv{.controls = controls,
             .boxes = boxes,
             .beeper = beeper,
             .sleeper = sleeper,
             .clock = clock,
             .deferrer = deferrer,
             .process = process,
             .localHost = localHost,
             .random = random,
             .minuteTimer = minuteTimer,
             .replyTimer =
                 timeouts == FakeTimeouts ? static_cast<Timer &>(fakeReplyTimer) : qtReplyTimer,
             .socket = socket,
             .locale = QLocale::c(),
             .codec = NarrowCodec(codePage),
             .smtpPort = port},
          sendPass(sv, sv.socket, sv.replyTimer, sv.smtpPort) {
        controls.setText(Ctl::txtSmtpHost, "127.0.0.1");
        controls.setText(Ctl::txtSender, "me@example.com");
        controls.setText(Ctl::txtRcpt, "you@example.org");
        clock.reading = {9, 5};
    }
    bool done() const { return controls.text(Ctl::lblStatus).endsWith(QStringLiteral("送信完了")); }
    // Every end of a pass turns cmdSendTest back on.
    bool ended() const { return controls.isEnabled(Ctl::cmdSendTest); }
};

} // namespace vostrel::fake
