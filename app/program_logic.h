#pragma once

#include "app/subject_box.h"
#include "mail/send_pass.h"
#include "platform/services.h"
#include "schedule/send_schedule.h"
#include "settings/settings_store.h"

namespace vostrel {

// The program's logic put together, once: the send pass, the schedule and the settings
// store over the window's controls and the program's services, and the rules of the
// window's own controls. FrmMain runs it over the real widgets and Qt's services; the
// tests run the same over fakes.
struct ProgramLogic {
    ProgramLogic(Controls &controls, const ProgramServices &s)
        : services{controls,   s.boxes,   s.beeper, s.sleeper,   s.clock, s.locale,
                   s.deferrer, s.process, s.codec,  s.localHost, s.random},
          process(s.process), pass(services, s.sck1, s.replyTimer, s.smtpPort),
          schedule(pass, services, s.timeSend), store(schedule, services, s.programDir) {}

    ProgramLogic(const ProgramLogic &) = delete;
    ProgramLogic &operator=(const ProgramLogic &) = delete;

    // chkSubject Click: the subject box rule.
    void chkSubject_Click() { applySubjectBoxRule(services.controls); }

    // frmMain Unload: no tick and no session from here on, nothing posted runs; the fields
    // are saved, then the program ends.
    void unload() {
        schedule.windowClosing();
        pass.endForGood();
        store.save();
        process.endProcess();
    }

    Services services;
    Process &process;
    SendPass pass;
    SendSchedule schedule;
    SettingsStore store;
};

} // namespace vostrel
