#pragma once

#include "app/program_logic.h"
#include "fakes/fakes.h"

namespace vostrel::fake {

// The logic of the whole program on fakes, put together as the window puts it together.
struct Rig {
    FakeControls controls;
    FakeMessageBoxes boxes;
    QStringList soundLog;
    FakeBeeper beeper{soundLog};
    FakeSleeper sleeper{soundLog};
    FakeClock clock;
    FakeDeferrer deferrer;
    FakeProcess process;
    FakeLocalHost localHost;
    FakeRandomSource random;
    Services services;
    FakeTimer timeSend;
    FakeTimer replyTimer;
    FakeSocket sck1;
    ProgramLogic logic;
    SendPass &pass = logic.pass;
    SendSchedule &schedule = logic.schedule;
    SettingsStore &store = logic.store;

    // programDir: where vostrel.ini is looked for; by default a directory that is not there.
    explicit Rig(const QString &programDir = QStringLiteral("/nonexistent/vostrel-test"),
                 NarrowCodec codec = NarrowCodec("UTF-8"))
        : services{controls, boxes,   beeper,           sleeper,   clock, QLocale::c(),
                   deferrer, process, std::move(codec), localHost, random},
          logic(services, sck1, replyTimer, timeSend, programDir) {
        controls.onClick = [this](Ctl c) {
            if (c == Ctl::chkSubject)
                logic.chkSubject_Click();
        };
    }

    void setFields(const QString &host, const QString &sender, const QString &rcpt,
                   const QString &rcpt2 = {}) {
        controls.setText(Ctl::txtSmtpHost, host);
        controls.setText(Ctl::txtSender, sender);
        controls.setText(Ctl::txtRcpt, rcpt);
        controls.setText(Ctl::txtRcpt2, rcpt2);
    }
};

} // namespace vostrel::fake
