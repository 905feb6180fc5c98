#pragma once

#include "mail/send_pass.h"
#include "platform/services.h"
#include "platform/timer.h"

namespace vostrel {

// The minute countdown: the interval field's check, the timer tick, start and stop.
class SendSchedule {
public:
    static constexpr int tickMs = 60000;

    // Ticks on services.minuteTimer.
    SendSchedule(SendPass &pass, Services &services);
    // The timer outlives the schedule: no tick reaches it after.
    ~SendSchedule() { stopTicking(); }
    SendSchedule(const SendSchedule &) = delete;
    SendSchedule &operator=(const SendSchedule &) = delete;

    // The interval field has lost the focus: its text becomes the interval, or a box says
    // why it cannot.
    void onIntervalFieldLeft();
    void onMinuteTick();
    // 開始 and 停止: the minute timer on and the inputs locked, or the other way round.
    void start();
    void stop();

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
    // The one place minuteTimer stops.
    void stopTicking();

    qint32 m_sendSpan = 0;
    qint32 m_sendCountdown = 0;

    SendPass &m_pass;
    Services &m_sv;
};

} // namespace vostrel
