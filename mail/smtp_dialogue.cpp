#include "mail/smtp_dialogue.h"

#include "mail/smtp_wire.h"

namespace vostrel {

namespace {
// How much of an oversized reply is told.
constexpr qsizetype toldOfTooLarge = 1024;
} // namespace

SmtpDialogue::SmtpDialogue(Socket &sck1, Timer &replyTimer, const Clock &clock,
                           LocalHost &localHost, RandomSource &random, const NarrowCodec &codec,
                           MessageSource &source)
    : m_sck1(sck1), m_replyTimer(replyTimer), m_clock(clock), m_localHost(localHost),
      m_random(random), m_codec(codec), m_source(source) {
    m_sck1.setEvents({[this] { sck1_Connect(); },
                      [this](const QByteArray &bytes) { sck1_DataArrival(bytes); },
                      [this] { sck1_Close(); }, [this] { sck1_Error(); }});
    m_replyTimer.setOnTimer([this] { replyTimedOut(); });
}

SmtpDialogue::~SmtpDialogue() {
    m_replyTimer.stop();
    m_sck1.close();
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

void SmtpDialogue::start(const PassEnvelope &envelope) {
    m_envelope = envelope;
    setStep(SmtpStep::Greeting);
    // The machine's name is found now (that reads the resolver's files), and looked up in
    // the resolver while the connection is made: HELO carries it only if it resolves to
    // this end's address by the time the server greets (a name completed from the
    // resolver's search domain, pc17.lan, often resolves nowhere, and strict servers refuse
    // it). The answer to the greeting never waits for the lookup.
    m_machineName = m_localHost.fullName();
    m_machineAddresses.reset();
    if (wire::isDomainName(m_machineName)) {
        m_localHost.lookUp(m_machineName, [this, session = m_session](const QStringList &a) {
            if (session == m_session)
                m_machineAddresses = a;
        });
    }
    m_sck1.connectTo(envelope.host, envelope.port);
}

QString SmtpDialogue::heloName() const {
    // The connection stands by now: its local end is known.
    const QString local = m_sck1.localAddress();
    const bool resolvesHere = m_machineAddresses && m_machineAddresses->contains(local);
    return wire::clientName(resolvesHere ? m_machineName : QString(), local);
}

void SmtpDialogue::sendText(const QString &text) {
    m_sck1.send(m_codec.encode(text));
}

void SmtpDialogue::makeHeader() {
    m_headerFields =
        wire::headerFields({.subject = m_envelope.subject,
                            .sender = m_sender,
                            .recipient = m_envelope.recipient,
                            .date = wire::dateValue(m_date),
                            .messageId = wire::messageId(m_sender, m_date, m_random.next64())},
                           m_codec);
}

void SmtpDialogue::report(const PassReport &r) const {
    if (onReport)
        onReport(r);
}

void SmtpDialogue::sck1_Connect() {
    if (m_step != SmtpStep::Greeting)
        return;
    // The greeting's own five minutes start now that the connection stands.
    restartReplyTimeout();
    report({PassReport::Kind::Connected});
}

void SmtpDialogue::sck1_DataArrival(const QByteArray &bytes) {
    if (m_step == SmtpStep::Idle)
        return;
    m_framer.feed(bytes);
    // A server that answers ahead may put several replies into one delivery; they are
    // taken in order for as long as this session lasts (a report may lead to a new pass).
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
        sendText(wire::quitLine());
        QString told = m_codec.decode(reply.text);
        if (reply.tooLarge)
            told = told.left(toldOfTooLarge) + QStringLiteral("…");
        end({PassReport::Kind::Refused, {}, told});
        return;
    }
    // Each command goes first; whatever else the step does comes after it. The recipient
    // and the subject were fixed when the pass started; the sender and the body are read as
    // each goes out.
    switch (m_step) {
    case SmtpStep::Idle:
        return;
    case SmtpStep::Greeting:
        sendText(wire::heloLine(heloName()));
        setStep(SmtpStep::Helo);
        // The message's date (reading the zone's offset takes a while).
        m_date = m_clock.now().moment;
        return;
    case SmtpStep::Helo:
        m_sender = m_source.sender();
        sendText(wire::mailFromLine(m_sender));
        setStep(SmtpStep::MailFrom);
        report({PassReport::Kind::Sending});
        // The header (its date's text, the Message-ID, the subject's encoding) is made
        // while the server reads MAIL FROM: made at the 354 with the date, it held the
        // message back for a tenth of a pass. The body is read there, as it goes out.
        makeHeader();
        return;
    case SmtpStep::MailFrom:
        sendText(wire::rcptToLine(m_envelope.recipient));
        setStep(SmtpStep::RcptTo);
        return;
    case SmtpStep::RcptTo:
        sendText(wire::dataLine());
        setStep(SmtpStep::Data);
        return;
    case SmtpStep::Data:
        m_sck1.send(wire::message(std::exchange(m_headerFields, {}), m_source.body(), m_codec));
        setStep(SmtpStep::Message);
        return;
    case SmtpStep::Message:
        sendText(wire::quitLine());
        end({PassReport::Kind::Completed, m_clock.now()});
        return;
    }
}

void SmtpDialogue::end(PassReport r) {
    m_sck1.close();
    ++m_session;
    m_framer.clear();
    m_headerFields.clear();
    if (m_step == SmtpStep::Idle)
        return;
    setStep(SmtpStep::Idle);
    report(r);
}

void SmtpDialogue::endSession() {
    end({PassReport::Kind::Dropped});
}

void SmtpDialogue::sck1_Close() {
    if (m_step != SmtpStep::Idle)
        end({PassReport::Kind::Closed});
}

void SmtpDialogue::sck1_Error() {
    if (m_step != SmtpStep::Idle)
        end({PassReport::Kind::ConnectionFailed});
}

void SmtpDialogue::replyTimedOut() {
    if (m_step != SmtpStep::Idle)
        end({PassReport::Kind::ConnectionFailed});
}

} // namespace vostrel
