#include "mail/smtp_dialogue.h"

#include "mail/mail_texts.h"
#include "mail/smtp_wire.h"

namespace vostrel {

namespace t = mail_texts;

namespace {
// How much of an oversized reply the error box shows.
constexpr qsizetype shownOfTooLarge = 1024;
} // namespace

SmtpDialogue::SmtpDialogue(Services &services, Socket &sck1, Timer &replyTimer)
    : m_sv(services), m_sck1(sck1), m_replyTimer(replyTimer), m_failureBox(services) {
    m_sck1.setEvents({[this] { sck1_Connect(); },
                      [this](const QByteArray &bytes) { sck1_DataArrival(bytes); },
                      [this] { sck1_Close(); }, [this] { sck1_Error(); }});
    m_replyTimer.setOnTimer([this] { replyTimedOut(); });
}

void SmtpDialogue::setStep(SmtpStep step) {
    m_step = step;
    restartReplyTimeout();
}

void SmtpDialogue::restartReplyTimeout() {
    const int timeout = ruleOf(m_step).timeoutMs;
    if (timeout > 0)
        m_replyTimer.start(timeout);
    else
        m_replyTimer.stop();
}

void SmtpDialogue::start(const QString &host, quint16 port, const QString &recipient,
                         const QString &subject) {
    m_recipient = recipient;
    m_subject = subject;
    setStep(SmtpStep::Greeting);
    // The machine's name is found now (that reads the resolver's files), and looked up in
    // the resolver while the connection is made: HELO carries it only if it resolves to
    // this end's address by the time the server greets (a name completed from the
    // resolver's search domain, pc17.lan, often resolves nowhere, and strict servers refuse
    // it). The answer to the greeting never waits for the lookup.
    m_machineName = m_sv.localHost.fullName();
    m_machineAddresses.reset();
    if (wire::isDomainName(m_machineName)) {
        m_sv.localHost.lookUp(m_machineName, [this, session = m_session](const QStringList &a) {
            if (session == m_session)
                m_machineAddresses = a;
        });
    }
    m_sck1.connectTo(host, port);
}

QString SmtpDialogue::heloName() const {
    // The connection stands by now: its local end is known.
    const QString local = m_sck1.localAddress();
    const bool resolvesHere = m_machineAddresses && m_machineAddresses->contains(local);
    return wire::clientName(resolvesHere ? m_machineName : QString(), local);
}

void SmtpDialogue::sendText(const QString &text) {
    m_sck1.send(m_sv.codec.encode(text));
}

void SmtpDialogue::noteDate() {
    m_date = m_sv.clock.now().moment;
    m_dateValue = wire::dateValue(m_date);
}

void SmtpDialogue::prepareHeader(const QString &sender) {
    m_headerFields = wire::headerFields({m_subject, sender, m_recipient, m_dateValue,
                                         wire::messageId(sender, m_date, m_sv.random.next64())},
                                        m_sv.codec);
}

void SmtpDialogue::makeMessage() {
    Controls &c = m_sv.controls;
    // A long body takes a while to make into the message, and the window paints nothing
    // meanwhile: what waits to be shown is painted first.
    if (c.textSize(Ctl::txtData) >= paintFirstBodySize)
        c.paintNow();
    m_messageBodyVersion = c.textVersion(Ctl::txtData);
    m_message = wire::message(m_headerFields, c.textLf(Ctl::txtData), m_sv.codec);
}

void SmtpDialogue::sendMessage() {
    // The body goes as it is now: the message made ahead holds it unless it has changed.
    if (m_sv.controls.textVersion(Ctl::txtData) != m_messageBodyVersion)
        makeMessage();
    m_sck1.send(std::exchange(m_message, QByteArray()));
}

void SmtpDialogue::sck1_Connect() {
    if (m_step != SmtpStep::Greeting)
        return;
    m_sv.controls.setText(Ctl::lblStatus, t::statusConnected());
    // The greeting's own five minutes start now that the connection stands.
    restartReplyTimeout();
}

void SmtpDialogue::sck1_DataArrival(const QByteArray &bytes) {
    if (m_step == SmtpStep::Idle)
        return;
    m_framer.feed(bytes);
    // A server that answers ahead may put several replies into one delivery; they are
    // taken in order for as long as this session lasts (a box shown on the way may let a
    // new pass begin).
    const quint64 session = m_session;
    while (m_step != SmtpStep::Idle && session == m_session) {
        const std::optional<SmtpReply> reply = m_framer.take();
        if (!reply)
            break;
        onReply(*reply);
    }
}

void SmtpDialogue::onReply(const SmtpReply &reply) {
    if (reply.tooLarge || !acceptsReply(m_step, reply.code)) {
        failWithReply(reply);
        return;
    }
    Controls &c = m_sv.controls;
    switch (m_step) {
    case SmtpStep::Idle:
        return;
    case SmtpStep::Greeting:
        sendText(wire::heloLine(heloName()));
        setStep(SmtpStep::Helo);
        // The message's date: the server has answered, the message is on its way.
        noteDate();
        return;
    case SmtpStep::Helo: {
        // The sender and the body are read from their fields as each goes out, while the
        // recipient and the subject were fixed when the pass started: an edit of the
        // sender or the body during a pass counts for that pass.
        //
        // Each command goes first; what else the step has to do is done while the server
        // reads it. The work for the message is spread over the round trips before the
        // 354, so that none of them holds up the next command.
        const QString sender = c.text(Ctl::txtSender);
        sendText(wire::mailFromLine(sender));
        setStep(SmtpStep::MailFrom);
        c.setText(Ctl::lblStatus, t::statusSending());
        prepareHeader(sender);
        return;
    }
    case SmtpStep::MailFrom:
        sendText(wire::rcptToLine(m_recipient));
        setStep(SmtpStep::RcptTo);
        // From the body as it is now: the 354 finds the message ready, unless the body
        // changes meanwhile.
        makeMessage();
        return;
    case SmtpStep::RcptTo:
        sendText(wire::dataLine());
        setStep(SmtpStep::Data);
        return;
    case SmtpStep::Data:
        sendMessage();
        setStep(SmtpStep::Message);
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
    m_message.clear();
    if (m_step != SmtpStep::Idle) {
        setStep(SmtpStep::Idle);
        if (onSessionEnded)
            onSessionEnded();
    }
}

void SmtpDialogue::finishPass() {
    sendText(wire::quitLine());
    endSession();
    m_failureBox.passCompleted();
    m_sv.controls.setText(Ctl::lblStatus, t::statusDone(m_sv.clock.now()));
    if (onPassCompleted)
        onPassCompleted();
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
    if (m_step == SmtpStep::Idle)
        return;
    endSession();
}

void SmtpDialogue::sck1_Error() {
    if (m_step == SmtpStep::Idle)
        return;
    failWithSocketError();
}

void SmtpDialogue::replyTimedOut() {
    if (m_step == SmtpStep::Idle)
        return;
    failWithSocketError();
}

} // namespace vostrel
