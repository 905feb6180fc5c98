#pragma once

#include "mail/send_pass.h"
#include "platform/services.h"
#include "platform/timer.h"

namespace vostrel {

// The minute countdown: the interval field's check, the timer tick, start and stop.
class SendSchedule {
public:
    static constexpr int tickMs = 60000;

    SendSchedule(SendPass &pass, Services &services, Timer &timeSend);
    // The timer outlives the schedule: no tick reaches it after.
    ~SendSchedule() { stopTicking(); }
    SendSchedule(const SendSchedule &) = delete;
    SendSchedule &operator=(const SendSchedule &) = delete;

    void txtSendSpan_LostFocus();
    void timeSend_Timer();
    void cmdStart_Click();
    void cmdStop_Click();

    // The interval in force: both numbers take it.
    void takeInterval(qint32 minutes);
    // The settings load is done: its interval is in force, and the schedule is stopped, as
    // after every start-up.
    void settingsLoaded(qint32 minutes);
    // The window closes: no tick comes any more.
    void windowClosing() { stopTicking(); }

    // The interval in minutes, and the minutes left until the next scheduled send.
    qint32 sendSpan() const { return m_sendSpan; }
    qint32 sendCountdown() const { return m_sendCountdown; }

private:
    void setInputsEnabled(bool enabled);
    // The one place timeSend stops.
    void stopTicking();

    qint32 m_sendSpan = 0;
    qint32 m_sendCountdown = 0;

    SendPass &m_pass;
    Services &m_sv;
    Timer &m_timeSend;
};

} // namespace vostrel
