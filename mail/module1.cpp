#include "mail/module1.h"

#include "mail/mail_texts.h"

namespace vostrel {

namespace {

// An address passes when it holds "@" (U+0040 only) somewhere after its first character.
bool looksLikeAddress(const QString &address) {
    return address.indexOf(u'@') > 0;
}

} // namespace

Module1::Module1(Services &services, Socket &sck1, Timer &replyTimer, quint16 smtpPort)
    : m_sv(services), m_sck1(sck1), m_replyTimer(replyTimer), m_smtpPort(smtpPort),
      m_dialogue(*this, services, sck1) {
    m_replyTimer.onTimer = [this] { m_dialogue.replyTimedOut(); };
}

void Module1::setSmtpStep(SmtpStep step) {
    m_smtpStep = step;
    const int timeout = replyTimeoutMs(step);
    if (timeout > 0)
        m_replyTimer.start(timeout);
    else
        m_replyTimer.stop();
}

void Module1::SendMail(qint16 useRcpt2) {
    if (m_depth > 0) {
        m_held = useRcpt2;
        return;
    }
    ++m_depth;
    sendMailNow(useRcpt2);
    while (m_held) {
        const qint16 next = *m_held;
        m_held.reset();
        sendMailNow(next);
    }
    --m_depth;
}

void Module1::postSendMail(qint16 useRcpt2) {
    const quint64 serial = m_passSerial;
    m_sv.deferrer.post([this, serial, useRcpt2] {
        if (serial == m_passSerial)
            SendMail(useRcpt2);
    });
}

void Module1::sendMailNow(qint16 useRcpt2) {
    namespace t = mail_texts;
    Controls &c = m_sv.controls;
    ++m_passSerial;

    secondPass = 0;

    // Whatever session was under way ends here, without a word.
    m_dialogue.endSession();

    const QString host = c.text(Ctl::txtSmtpHost);
    const QString sender = c.text(Ctl::txtSender);
    const QString rcpt = c.text(Ctl::txtRcpt);
    if (rcpt.isEmpty() || sender.isEmpty() || host.isEmpty()) {
        m_sv.boxes.show(t::required(), t::titleError(), MsgButtons::Ok);
        return;
    }

    // The address checks only warn; the pass goes on with the address as typed.
    if (!looksLikeAddress(sender))
        m_sv.boxes.show(t::senderNotAddress(), t::titleError(), MsgButtons::Ok);
    if (!looksLikeAddress(rcpt))
        m_sv.boxes.show(t::rcptNotAddress(), t::titleError(), MsgButtons::Ok);
    const QString rcpt2 = c.text(Ctl::txtRcpt2);
    if (!rcpt2.isEmpty() && !looksLikeAddress(rcpt2))
        m_sv.boxes.show(t::rcpt2NotAddress(), t::titleError(), MsgButtons::Ok);

    c.setText(Ctl::lblStatus, t::statusStarting());

    if (c.checkState(Ctl::chkSubject) == 1)
        subjectNow = t::subjectFromTime(m_sv.clock.now());
    else
        subjectNow = c.text(Ctl::txtSubject);

    if (useRcpt2 != 0) {
        rcptNow = c.text(Ctl::txtRcpt2);
        secondPass = 1;
    } else {
        rcptNow = c.text(Ctl::txtRcpt);
    }

    setSmtpStep(SmtpStep::Greeting);
    // cmdSendTest goes off before the connection is asked for, so that a failure the
    // socket reports at once still finds it off and turns it back on.
    c.setEnabled(Ctl::cmdSendTest, false);
    m_sck1.connectTo(host, m_smtpPort);
}

} // namespace vostrel
