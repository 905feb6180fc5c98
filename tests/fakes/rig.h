#pragma once

#include "app/subject_box.h"
#include "fakes/fakes.h"
#include "mail/send_pass.h"
#include "schedule/send_schedule.h"
#include "settings/settings_store.h"

namespace vostrel::fake {

// The logic of the whole program on fakes, wired as the window wires it.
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
    SendPass pass;
    SendSchedule schedule;
    SettingsStore store;

    // programDir: where vostrel.ini is looked for; by default a directory that is not there.
    explicit Rig(const QString &programDir = QStringLiteral("/nonexistent/vostrel-test"),
                 NarrowCodec codec = NarrowCodec("UTF-8"))
        : services{controls, boxes,   beeper,           sleeper,   clock, QLocale::c(),
                   deferrer, process, std::move(codec), localHost, random},
          pass(services, sck1, replyTimer), schedule(pass, services, timeSend),
          store(schedule, services, programDir) {
        controls.onClick = [this](Ctl c) {
            if (c == Ctl::chkSubject)
                applySubjectBoxRule(controls);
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
