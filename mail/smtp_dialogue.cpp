#include "mail/smtp_dialogue.h"

#include "mail/smtp_wire.h"
#include "platform/text_code.h"

namespace vostrel {

namespace {

// How much of an oversized reply is told.
constexpr qsizetype toldOfTooLarge = 1024;

// A server's text, in whichever code page the server speaks: UTF-8, or else CP932 (a
// Japanese server's own), as a file that does not say its code is read.
QString replyText(const QByteArray &bytes) {
    return decodeText(bytes, {NarrowCodec("CP932")}).text;
}

} // namespace

SmtpDialogue::SmtpDialogue(Socket &socket, Timer &replyTimer, const Clock &clock,
                           MessageSource &source)
    : m_socket(socket), m_replyTimer(replyTimer), m_clock(clock), m_source(source) {
    m_socket.setEvents({[this] { onSocketConnected(); },
                        [this](const QByteArray &bytes) { onSocketDataArrived(bytes); },
                        [this] { onSocketClosed(); }, [this] { onSocketFailed(); },
                        [this](qint64 bytes) { onSocketWritten(bytes); }});
    m_replyTimer.setOnTimer([this] { replyTimedOut(); });
}

SmtpDialogue::~SmtpDialogue() {
    m_replyTimer.stop();
    m_socket.close();
}

void SmtpDialogue::setStep(SmtpStep step) {
    m_step = step;
    m_answeredUpTo = m_sent;
    restartReplyTimeout();
}

void SmtpDialogue::restartReplyTimeout() {
    const SmtpStepRule &rule = ruleOf(m_step);
    const bool writing = m_written < m_sent && rule.blockTimeoutMs > 0;
    const int timeout = writing ? rule.blockTimeoutMs : rule.timeoutMs;
    if (timeout > 0)
        m_replyTimer.start(timeout);
    else
        m_replyTimer.stop();
}

void SmtpDialogue::start(const PassEnvelope &envelope) {
    m_envelope = envelope;
    m_sent = 0;
    m_written = 0;
    setStep(SmtpStep::Greeting);
    m_socket.connectTo(wire::host(envelope.host), envelope.port);
}

void SmtpDialogue::sendCommand(const QString &line) {
    // In UTF-8 whatever the code page: a local part that is not ASCII has no other form a
    // server takes (RFC 6531's), and every other text of a command is ASCII.
    send(line.toUtf8());
}

void SmtpDialogue::send(const QByteArray &bytes) {
    m_sent += bytes.size();
    m_socket.send(bytes);
}

void SmtpDialogue::report(const PassReport &r) const {
    if (onReport)
        onReport(r);
}

void SmtpDialogue::onSocketConnected() {
    if (m_step != SmtpStep::Greeting)
        return;
    // The greeting's own five minutes start now that the connection stands.
    restartReplyTimeout();
    report({PassReport::Kind::Connected});
}

void SmtpDialogue::onSocketDataArrived(const QByteArray &bytes) {
    if (m_step == SmtpStep::Idle)
        return;
    // A reply begins here when nothing of one was held back: these bytes came before
    // whatever is written from now on.
    if (m_framer.buffered() == 0)
        m_writtenAtReplyStart = m_written;
    m_framer.feed(bytes);
    std::optional<SmtpReply> reply = m_framer.take();
    if (!reply)
        return;
    // Bytes that came after the reply, before the command it calls for was sent, answer
    // nothing sent yet: a server that answers ahead (a 354 and a 250 together) is out of
    // step, and the message does not go out to it.
    const bool ahead = m_framer.buffered() > 0;
    if (ahead)
        reply->text += m_framer.bufferedBytes();
    onReply(*reply, ahead);
}

void SmtpDialogue::onReply(const SmtpReply &reply, bool ahead) {
    // A reply that began before all it answers had left answers something else: a 250
    // that comes while the message is going out is no word that the server has it.
    const bool outOfStep = ahead || m_writtenAtReplyStart < m_answeredUpTo;
    if (outOfStep || reply.tooLarge || !acceptsReply(m_step, reply.code)) {
        onRefused(reply);
        return;
    }
    switch (m_step) {
    case SmtpStep::Idle:
        return;
    case SmtpStep::Greeting:
        sendHelo();
        return;
    case SmtpStep::Helo:
        sendMailFrom();
        return;
    case SmtpStep::MailFrom:
        sendRcptTo();
        return;
    case SmtpStep::RcptTo:
        sendData();
        return;
    case SmtpStep::Data:
        sendMessage();
        return;
    case SmtpStep::Message:
        sendQuit();
        return;
    }
}

void SmtpDialogue::onRefused(const SmtpReply &reply) {
    // QUIT, unless something is still to be written: then it would go out inside the
    // message, and the rest of the message (its final "." too) with it. The connection is
    // reset instead.
    const bool allWritten = m_written == m_sent;
    if (allWritten)
        sendCommand(wire::quitLine());
    QString told = replyText(reply.text);
    if (reply.tooLarge)
        told = told.left(toldOfTooLarge) + QStringLiteral("…");
    end({PassReport::Kind::Refused, {}, told}, allWritten);
}

void SmtpDialogue::sendHelo() {
    // The connection stands by now: its own end is known.
    sendCommand(wire::heloLine(m_source.clientName(m_socket.localAddress())));
    setStep(SmtpStep::Helo);
}

void SmtpDialogue::sendMailFrom() {
    m_sender = m_source.sender();
    sendCommand(wire::mailFromLine(m_sender));
    setStep(SmtpStep::MailFrom);
    report({PassReport::Kind::Sending});
}

void SmtpDialogue::sendRcptTo() {
    // The recipient was fixed when the pass started.
    sendCommand(wire::rcptToLine(m_envelope.recipient));
    setStep(SmtpStep::RcptTo);
}

void SmtpDialogue::sendData() {
    sendCommand(wire::dataLine());
    setStep(SmtpStep::Data);
}

void SmtpDialogue::sendMessage() {
    send(m_source.message(m_envelope, m_sender));
    setStep(SmtpStep::Message);
}

void SmtpDialogue::sendQuit() {
    // The server has the message: the pass has completed, its 221 is not awaited.
    sendCommand(wire::quitLine());
    end({PassReport::Kind::Completed, m_clock.now()});
}

void SmtpDialogue::end(PassReport r, bool politely) {
    if (politely)
        m_socket.close();
    else
        m_socket.abort();
    m_framer.clear();
    if (m_step == SmtpStep::Idle)
        return;
    setStep(SmtpStep::Idle);
    report(r);
}

void SmtpDialogue::endSession() {
    end({PassReport::Kind::Dropped});
}

void SmtpDialogue::onSocketClosed() {
    if (m_step != SmtpStep::Idle)
        end({PassReport::Kind::Closed});
}

void SmtpDialogue::onSocketFailed() {
    if (m_step != SmtpStep::Idle)
        end({PassReport::Kind::ConnectionFailed});
}

void SmtpDialogue::onSocketWritten(qint64 bytes) {
    if (m_step == SmtpStep::Idle)
        return;
    m_written += bytes;
    // Each part the socket takes of the message gives it the block's time-out anew; the
    // last starts the wait for the reply.
    if (ruleOf(m_step).blockTimeoutMs > 0)
        restartReplyTimeout();
}

void SmtpDialogue::replyTimedOut() {
    // A message that the socket stopped taking is not left to go out later, its final "."
    // and all, after the user was told it failed.
    if (m_step != SmtpStep::Idle)
        end({PassReport::Kind::ConnectionFailed}, m_written == m_sent);
}

} // namespace vostrel
