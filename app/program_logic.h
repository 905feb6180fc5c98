#pragma once

#include <QString>

#include "app/subject_box.h"
#include "mail/send_pass.h"
#include "schedule/send_schedule.h"
#include "settings/settings_store.h"

namespace vostrel {

// The program's logic put together, once: the send pass, the schedule and the settings
// store over the window services, and the rules of the window's own controls. FrmMain runs
// it over the real widgets; the tests run the same wiring over fakes.
struct ProgramLogic {
    // programDir: where vostrel.ini lives (the program's directory when empty); smtpPort:
    // the server's port, 25 but in tests.
    ProgramLogic(Services &services, Socket &sck1, Timer &replyTimer, Timer &timeSend,
                 QString programDir = {}, quint16 smtpPort = 25)
        : services(services), pass(services, sck1, replyTimer, smtpPort),
          schedule(pass, services, timeSend), store(schedule, services, std::move(programDir)) {}

    // chkSubject Click: the subject box rule.
    void chkSubject_Click() { applySubjectBoxRule(services.controls); }

    Services &services;
    SendPass pass;
    SendSchedule schedule;
    SettingsStore store;
};

} // namespace vostrel
