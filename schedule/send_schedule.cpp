#include "schedule/send_schedule.h"

#include <limits>

#include "platform/box_texts.h"
#include "platform/control_table.h"
#include "schedule/interval.h"

namespace vostrel {

SendSchedule::SendSchedule(SendPass &pass, Services &services) : m_pass(pass), m_sv(services) {
    m_sv.minuteTimer.setOnTimer([this] { onMinuteTick(); });
}

void SendSchedule::onIntervalFieldLeft() {
    const std::optional<qint32> span =
        readRoundedDown(m_sv.controls.text(Ctl::txtSendSpan), m_sv.locale);
    if (span) {
        // An out-of-range value stays in force: the user has been warned.
        takeInterval(*span);
        if (*span >= minInterval && *span <= maxInterval)
            return;
    }
    m_sv.boxes.show(box_texts::intervalError(), box_texts::titleIntervalError(), MsgButtons::Ok);
    m_sv.controls.setFocus(Ctl::txtSendSpan);
}

void SendSchedule::onMinuteTick() {
    // A count at the smallest 32-bit value stays there: it can never reach a send anyway,
    // and lowering it further would overflow.
    if (m_sendCountdown == std::numeric_limits<qint32>::min())
        return;
    --m_sendCountdown;
    if (m_sendCountdown == 0) {
        m_sendCountdown = m_sendSpan;
        m_pass.sendMail(Recipient::First);
    }
}

void SendSchedule::takeInterval(qint32 minutes) {
    m_sendSpan = minutes;
    m_sendCountdown = minutes;
}

void SendSchedule::settingsLoaded(qint32 minutes) {
    takeInterval(minutes);
    stopTicking();
    m_sv.controls.setEnabled(Ctl::cmdStop, false);
}

void SendSchedule::stopTicking() {
    m_sv.minuteTimer.stop();
}

void SendSchedule::start() {
    m_sv.minuteTimer.start(tickMs);
    m_sv.controls.setEnabled(Ctl::cmdStop, true);
    m_sv.controls.setEnabled(Ctl::cmdStart, false);
    setInputsEnabled(false);
}

void SendSchedule::stop() {
    stopTicking();
    m_sv.controls.setEnabled(Ctl::cmdStart, true);
    m_sv.controls.setEnabled(Ctl::cmdStop, false);
    // txtSubject comes back too, whatever chkSubject says.
    setInputsEnabled(true);
}

void SendSchedule::setInputsEnabled(bool enabled) {
    for (const ControlRow &row : controlTable)
        if (row.lockedWhileScheduled)
            m_sv.controls.setEnabled(row.name, enabled);
}

} // namespace vostrel
