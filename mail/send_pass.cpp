#include "mail/send_pass.h"

#include "mail/mail_texts.h"
#include "platform/box_texts.h"

namespace vostrel {

namespace {

// An address passes when it holds "@" (U+0040 only) somewhere after its first character.
bool looksLikeAddress(const QString &address) {
    return address.indexOf(u'@') > 0;
}

} // namespace

SendPass::SendPass(Services &services, Socket &socket, Timer &replyTimer, quint16 smtpPort)
    : m_sv(services), m_smtpPort(smtpPort), m_message(services),
      m_dialogue(socket, replyTimer, services.clock, m_message), m_failureBox(services) {
    m_dialogue.onReport = [this](const PassReport &r) { onReport(r); };
}

void SendPass::sendMail(Recipient to) {
    if (m_depth > 0) {
        m_held = to;
        return;
    }
    ++m_depth;
    sendMailNow(to);
    while (m_held) {
        const Recipient next = *m_held;
        m_held.reset();
        sendMailNow(next);
    }
    --m_depth;
}

void SendPass::postSendMail(Recipient to) {
    const quint64 serial = m_passSerial;
    m_sv.deferrer.post([this, serial, to] {
        if (serial == m_passSerial)
            sendMail(to);
    });
}

void SendPass::endForGood() {
    ++m_passSerial;
    m_dialogue.endSession();
}

void SendPass::sendMailNow(Recipient to) {
    namespace b = box_texts;
    Controls &c = m_sv.controls;
    ++m_passSerial;

    m_secondPass = false;

    // Whatever session was under way ends here, without a word.
    m_dialogue.endSession();

    const QString host = c.text(Ctl::txtSmtpHost);
    const QString sender = c.text(Ctl::txtSender);
    const QString rcpt = c.text(Ctl::txtRcpt);
    if (rcpt.isEmpty() || sender.isEmpty() || host.isEmpty()) {
        m_sv.boxes.show(b::required(), b::titleError(), MsgButtons::Ok);
        return;
    }

    // The address checks only warn; the pass goes on with the address as typed.
    if (!looksLikeAddress(sender))
        m_sv.boxes.show(b::senderNotAddress(), b::titleError(), MsgButtons::Ok);
    if (!looksLikeAddress(rcpt))
        m_sv.boxes.show(b::rcptNotAddress(), b::titleError(), MsgButtons::Ok);
    const QString rcpt2 = c.text(Ctl::txtRcpt2);
    if (!rcpt2.isEmpty() && !looksLikeAddress(rcpt2))
        m_sv.boxes.show(b::rcpt2NotAddress(), b::titleError(), MsgButtons::Ok);

    c.setText(Ctl::lblStatus, mail_texts::statusStarting());

    const QString subject = c.checkState(Ctl::chkSubject) == CheckState::Checked
                                ? mail_texts::subjectFromTime(m_sv.clock.now())
                                : c.text(Ctl::txtSubject);
    m_secondPass = to == Recipient::Second;
    const QString &recipient = m_secondPass ? rcpt2 : rcpt;
    m_message.lookUpClientName();

    // cmdSendTest goes off before the connection is asked for, so that a failure the
    // socket reports at once still finds it off and turns it back on.
    lockSendTest();
    m_dialogue.start({host, m_smtpPort, recipient, subject});
}

void SendPass::onReport(const PassReport &report) {
    Controls &c = m_sv.controls;
    using Kind = PassReport::Kind;
    switch (report.kind) {
    case Kind::Connected:
        c.setText(Ctl::lblStatus, mail_texts::statusConnected());
        return;
    case Kind::Sending:
        c.setText(Ctl::lblStatus, mail_texts::statusSending());
        return;
    case Kind::Completed:
        unlockSendTest();
        m_failureBox.passCompleted();
        c.setText(Ctl::lblStatus, mail_texts::statusDone(report.at));
        // The second pass starts once this event has been handled, not from inside it.
        if (!m_secondPass && !c.text(Ctl::txtRcpt2).isEmpty())
            postSendMail(Recipient::Second);
        return;
    case Kind::Refused:
        unlockSendTest();
        m_failureBox.replyRejected(report.reply);
        return;
    case Kind::ConnectionFailed:
        unlockSendTest();
        m_failureBox.connectionFailed();
        return;
    case Kind::Closed:
    case Kind::Dropped:
        // Whichever way a pass ends, the button must not stay locked by it.
        unlockSendTest();
        return;
    }
}

void SendPass::lockSendTest() {
    Controls &c = m_sv.controls;
    // The focus waits on the status line, where an Enter presses nothing: pushed on to the
    // next button, a second Enter would press that one (閉じる, whose question has Yes as
    // its default). Nothing else puts the focus there.
    if (c.focused() == Ctl::cmdSendTest)
        c.setFocus(Ctl::lblStatus);
    c.setEnabled(Ctl::cmdSendTest, false);
}

void SendPass::unlockSendTest() {
    Controls &c = m_sv.controls;
    c.setEnabled(Ctl::cmdSendTest, true);
    // Back where it was, unless the user has moved it on meanwhile.
    if (c.focused() == Ctl::lblStatus)
        c.setFocus(Ctl::cmdSendTest);
}

} // namespace vostrel
