#include "mail/failure_box.h"

#include "mail/mail_texts.h"

namespace vostrel {

namespace t = mail_texts;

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
        m_latest.reset();
        show(now);
    }
    m_open = false;
}

void FailureBox::show(const Failure &failure) {
    switch (failure.kind) {
    case Failure::Kind::Reply:
        m_sv.boxes.show(t::replyError(failure.reply), t::titleReplyError(), MsgButtons::Ok);
        return;
    case Failure::Kind::Connection:
        m_sv.boxes.show(t::socketError(), t::titleSocketError(), MsgButtons::Ok);
        for (int i = 0; i < 3; ++i) {
            m_sv.beeper.beep();
            m_sv.sleeper.sleep(500);
        }
        return;
    }
}

} // namespace vostrel
