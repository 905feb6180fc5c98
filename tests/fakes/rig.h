#pragma once

#include "app/program_logic.h"
#include "app/subject_box.h"
#include "fakes/fakes.h"

namespace vostrel::fake {

// The logic of the whole program on fakes, put together as the window puts it together.
struct Rig {
    struct Options {
        // Where vostrel.ini is looked for; by default a directory that is not there.
        QString programDir = QStringLiteral("/nonexistent/vostrel-test");
        QByteArray codePage = "UTF-8";
    };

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
    FakeTimer minuteTimer;
    FakeTimer replyTimer;
    FakeSocket socket;
    // Declared after the fakes because it is built from references to them; it is also destroyed
    // before them.
    ProgramLogic logic;
    SendPass &pass = logic.pass;
    SendSchedule &schedule = logic.schedule;
    SettingsStore &store = logic.store;

    Rig() : Rig(Options{}) {}
    explicit Rig(const Options &o)
        : logic({.controls = controls,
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
                 .socket = socket,
                 .locale = QLocale::c(),
                 .codec = NarrowCodec(o.codePage),
                 .programDir = o.programDir}) {
        controls.onClick = [this](Ctl c) {
            if (c == Ctl::chkSubject)
                applySubjectBoxRule(controls);
        };
    }

    // Leaving out rcpt2 empties txtRcpt2, so no earlier second recipient remains.
    void setFields(const QString &host, const QString &sender, const QString &rcpt,
                   const QString &rcpt2 = {}) {
        controls.setText(Ctl::txtSmtpHost, host);
        controls.setText(Ctl::txtSender, sender);
        controls.setText(Ctl::txtRcpt, rcpt);
        controls.setText(Ctl::txtRcpt2, rcpt2);
    }
};

} // namespace vostrel::fake
