#include "schedule/send_schedule.h"

#include <limits>

#include "platform/box_texts.h"
#include "platform/control_table.h"
#include "schedule/interval.h"

namespace vostrel {

SendSchedule::SendSchedule(SendPass &pass, Services &services, Timer &timeSend)
    : m_pass(pass), m_sv(services), m_timeSend(timeSend) {
    m_timeSend.setOnTimer([this] { timeSend_Timer(); });
}

void SendSchedule::txtSendSpan_LostFocus() {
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

void SendSchedule::timeSend_Timer() {
    // A count at the smallest 32-bit value stays there: it can never reach a send anyway,
    // and lowering it further would overflow.
    if (m_sendCountdown == std::numeric_limits<qint32>::min())
        return;
    --m_sendCountdown;
    if (m_sendCountdown == 0) {
        m_sendCountdown = m_sendSpan;
        m_pass.SendMail(Recipient::First);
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
    m_timeSend.stop();
}

void SendSchedule::cmdStart_Click() {
    m_timeSend.start(tickMs);
    m_sv.controls.setEnabled(Ctl::cmdStop, true);
    m_sv.controls.setEnabled(Ctl::cmdStart, false);
    setInputsEnabled(false);
}

void SendSchedule::cmdStop_Click() {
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
