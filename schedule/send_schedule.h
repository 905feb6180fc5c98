#pragma once

#include "mail/module1.h"
#include "platform/services.h"
#include "platform/timer.h"

namespace vostrel {

// The minute countdown: the interval field's check, the timer tick, start and stop.
class SendSchedule {
public:
    static constexpr int tickMs = 60000;

    SendSchedule(Module1 &module, Services &services, Timer &timeSend);

    void txtSendSpan_LostFocus();
    void timeSend_Timer();
    void cmdStart_Click();
    void cmdStop_Click();

private:
    void setInputsEnabled(bool enabled);

    Module1 &m_mod;
    Services &m_sv;
    Timer &m_timeSend;
};

} // namespace vostrel
