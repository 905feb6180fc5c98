/*
 * Turns each failure into a message box through a single slot: the outermost report() drains
 * m_latest in a loop, while nested calls only overwrite it.
 */
#include "mail/failure_box.h"

#include "platform/box_texts.h"

namespace vostrel {

namespace b = box_texts;

void FailureBox::replyRejected(const QString &reply) {
    report({Failure::Kind::Reply, reply});
}

void FailureBox::connectionFailed() {
    report({Failure::Kind::Connection, {}});
}

void FailureBox::report(Failure failure) {
    m_latest = std::move(failure);
    if (m_open)
        return; // the open box shows it when it closes
    m_open = true;
    while (m_latest) {
        const Failure now = std::move(*m_latest);
        // Emptied before show(), since a nested report() refills it and a later reset would lose
        // that failure. If B and C arrive during A's box, the loop shows A, then C.
        m_latest.reset();
        show(now);
    }
    m_open = false;
}

void FailureBox::show(const Failure &failure) {
    switch (failure.kind) {
    case Failure::Kind::Reply:
        m_sv.boxes.show(b::replyError(failure.reply), b::titleReplyError(), MsgButtons::Ok);
        return;
    case Failure::Kind::Connection:
        m_sv.boxes.show(b::socketError(), b::titleSocketError(), MsgButtons::Ok);
        // m_open is still true here, so the next kept failure waits until the beeps are over.
        for (int i = 0; i < 3; ++i) {
            m_sv.beeper.beep();
            m_sv.sleeper.sleep(500);
        }
        return;
    }
}

} // namespace vostrel
