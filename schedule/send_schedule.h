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

    void txtSendSpan_LostFocus();
    void timeSend_Timer();
    void cmdStart_Click();
    void cmdStop_Click();

    // The interval in force, as the settings load finds it: both numbers take it.
    void takeInterval(qint32 minutes);

    // The interval in minutes, and the minutes left until the next scheduled send.
    qint32 sendSpan = 0;
    qint32 sendCountdown = 0;

private:
    void setInputsEnabled(bool enabled);

    SendPass &m_pass;
    Services &m_sv;
    Timer &m_timeSend;
};

} // namespace vostrel
