#include "mail/send_pass.h"

#include "mail/mail_texts.h"

namespace vostrel {

namespace {

// An address passes when it holds "@" (U+0040 only) somewhere after its first character.
bool looksLikeAddress(const QString &address) {
    return address.indexOf(u'@') > 0;
}

} // namespace

SendPass::SendPass(Services &services, Socket &sck1, Timer &replyTimer, quint16 smtpPort)
    : m_sv(services), m_smtpPort(smtpPort), m_dialogue(services, sck1, replyTimer) {
    m_dialogue.onSessionEnded = [this] { unlockSendTest(); };
    m_dialogue.onPassCompleted = [this] { passCompleted(); };
}

void SendPass::SendMail(qint16 useRcpt2) {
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

void SendPass::postSendMail(qint16 useRcpt2) {
    const quint64 serial = m_passSerial;
    m_sv.deferrer.post([this, serial, useRcpt2] {
        if (serial == m_passSerial)
            SendMail(useRcpt2);
    });
}

void SendPass::sendMailNow(qint16 useRcpt2) {
    namespace t = mail_texts;
    Controls &c = m_sv.controls;
    ++m_passSerial;

    m_secondPass = 0;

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

    const QString subject = c.checkState(Ctl::chkSubject) == 1
                                ? t::subjectFromTime(m_sv.clock.now())
                                : c.text(Ctl::txtSubject);
    QString recipient = rcpt;
    if (useRcpt2 != 0) {
        recipient = c.text(Ctl::txtRcpt2);
        m_secondPass = 1;
    }

    // cmdSendTest goes off before the connection is asked for, so that a failure the
    // socket reports at once still finds it off and turns it back on.
    lockSendTest();
    // What the window shows of the new pass (its status line, its button) is painted now,
    // while nothing is on its way from the server: a paint begun later would hold up the
    // answer to the server's greeting, which comes within a round trip.
    c.paintNow();
    m_dialogue.start(host, m_smtpPort, recipient, subject);
}

void SendPass::lockSendTest() {
    Controls &c = m_sv.controls;
    const bool hadFocus = c.focused() == Ctl::cmdSendTest;
    c.setEnabled(Ctl::cmdSendTest, false);
    if (hadFocus)
        m_focusPushedTo = c.focused();
}

void SendPass::unlockSendTest() {
    // Whichever way a pass ends, the button must not stay locked by it.
    Controls &c = m_sv.controls;
    c.setEnabled(Ctl::cmdSendTest, true);
    if (m_focusPushedTo && c.focused() == *m_focusPushedTo)
        c.setFocus(Ctl::cmdSendTest);
    m_focusPushedTo.reset();
}

void SendPass::passCompleted() {
    // The second pass starts once this event has been handled, not from inside it.
    if (m_secondPass != 1 && !m_sv.controls.text(Ctl::txtRcpt2).isEmpty())
        postSendMail(1);
}

} // namespace vostrel
