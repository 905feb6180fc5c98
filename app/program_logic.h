#pragma once

#include "mail/send_pass.h"
#include "platform/services.h"
#include "schedule/send_schedule.h"
#include "settings/settings_store.h"

namespace vostrel {

// The program's logic put together, once: the send pass, the schedule and the settings
// store over the services given. main() puts it
// together over Qt's services and the real window's controls; the tests over fakes.
struct ProgramLogic {
    explicit ProgramLogic(const Services &s)
        : services(s), pass(services, s.socket, s.replyTimer, s.smtpPort), schedule(pass, services),
          store(schedule, services) {}

    ProgramLogic(const ProgramLogic &) = delete;
    ProgramLogic &operator=(const ProgramLogic &) = delete;

    // frmMain Unload: no tick and no session from here on, nothing posted runs; the fields
    // are saved, then the program ends.
    void unload() {
        schedule.windowClosing();
        pass.endForGood();
        store.save();
        services.process.endProcess();
    }

    Services services;
    SendPass pass;
    SendSchedule schedule;
    SettingsStore store;
};

} // namespace vostrel
