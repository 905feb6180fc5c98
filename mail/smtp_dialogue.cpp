#include "mail/smtp_dialogue.h"

#include "mail/mail_texts.h"
#include "mail/module1.h"
#include "mail/smtp_wire.h"

namespace vostrel {

namespace t = mail_texts;

namespace {
// How much of an oversized reply the error box shows.
constexpr qsizetype shownOfTooLarge = 1024;
} // namespace

SmtpDialogue::SmtpDialogue(Module1 &module, Services &services, Socket &sck1)
    : m_mod(module), m_sv(services), m_sck1(sck1), m_failureBox(services) {
    m_sck1.onConnect = [this] { sck1_Connect(); };
    m_sck1.onDataArrival = [this](const QByteArray &bytes) { sck1_DataArrival(bytes); };
    m_sck1.onClose = [this] { sck1_Close(); };
    m_sck1.onError = [this] { sck1_Error(); };
}

void SmtpDialogue::sendText(const QString &text) {
    m_sck1.send(m_sv.codec.encode(text));
}

void SmtpDialogue::sck1_Connect() {
    if (m_mod.smtpStep() != SmtpStep::Greeting)
        return;
    m_sv.controls.setText(Ctl::lblStatus, t::statusConnected());
    // The greeting's own five minutes start now that the connection stands.
    m_mod.setSmtpStep(SmtpStep::Greeting);
}

void SmtpDialogue::sck1_DataArrival(const QByteArray &bytes) {
    if (m_mod.smtpStep() == SmtpStep::Idle)
        return;
    m_framer.feed(bytes);
    // A server that answers ahead may put several replies into one delivery; they are
    // taken in order for as long as this session lasts (a box shown on the way may let a
    // new pass begin).
    const quint64 session = m_session;
    while (m_mod.smtpStep() != SmtpStep::Idle && session == m_session) {
        const std::optional<SmtpReply> reply = m_framer.take();
        if (!reply)
            break;
        onReply(*reply);
    }
}

void SmtpDialogue::onReply(const SmtpReply &reply) {
    const SmtpStep step = m_mod.smtpStep();
    if (reply.tooLarge || !acceptsReply(step, reply.code)) {
        failWithReply(reply);
        return;
    }
    Controls &c = m_sv.controls;
    switch (step) {
    case SmtpStep::Idle:
        return;
    case SmtpStep::Greeting:
        sendText(wire::heloLine(c.text(Ctl::txtSender)));
        m_mod.setSmtpStep(SmtpStep::Helo);
        return;
    case SmtpStep::Helo:
        // The command first, then the status line: the paint is done while the server
        // reads it.
        sendText(wire::mailFromLine(c.text(Ctl::txtSender)));
        m_mod.setSmtpStep(SmtpStep::MailFrom);
        c.setText(Ctl::lblStatus, t::statusSending());
        return;
    case SmtpStep::MailFrom:
        sendText(wire::rcptToLine(m_mod.rcptNow));
        m_mod.setSmtpStep(SmtpStep::RcptTo);
        return;
    case SmtpStep::RcptTo:
        sendText(wire::dataLine());
        m_mod.setSmtpStep(SmtpStep::Data);
        return;
    case SmtpStep::Data:
        sendText(wire::messageText(m_mod.subjectNow, c.text(Ctl::txtData)));
        m_mod.setSmtpStep(SmtpStep::Message);
        return;
    case SmtpStep::Message:
        finishPass();
        return;
    }
}

void SmtpDialogue::endSession() {
    m_sck1.close();
    ++m_session;
    m_framer.clear();
    if (m_mod.smtpStep() != SmtpStep::Idle) {
        // Whichever way a pass ends, the button must not stay locked by it.
        m_mod.setSmtpStep(SmtpStep::Idle);
        m_sv.controls.setEnabled(Ctl::cmdSendTest, true);
    }
}

void SmtpDialogue::finishPass() {
    Controls &c = m_sv.controls;
    sendText(wire::quitLine());
    endSession();
    c.setText(Ctl::lblStatus, t::statusDone(m_sv.clock.now()));
    // The second pass starts once this event has been handled, not from inside it.
    if (m_mod.secondPass != 1 && !c.text(Ctl::txtRcpt2).isEmpty())
        m_mod.postSendMail(1);
}

void SmtpDialogue::failWithReply(const SmtpReply &reply) {
    sendText(wire::quitLine());
    endSession();
    QString shown = m_sv.codec.decode(reply.text);
    if (reply.tooLarge)
        shown = shown.left(shownOfTooLarge) + QStringLiteral("…");
    m_failureBox.replyRejected(shown);
}

void SmtpDialogue::failWithSocketError() {
    endSession();
    m_failureBox.connectionFailed();
}

void SmtpDialogue::sck1_Close() {
    if (m_mod.smtpStep() == SmtpStep::Idle)
        return;
    endSession();
}

void SmtpDialogue::sck1_Error() {
    if (m_mod.smtpStep() == SmtpStep::Idle)
        return;
    failWithSocketError();
}

void SmtpDialogue::replyTimedOut() {
    if (m_mod.smtpStep() == SmtpStep::Idle)
        return;
    failWithSocketError();
}

} // namespace vostrel
