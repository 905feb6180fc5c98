#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "mail/reply_framer.h"
#include "mail/smtp_step.h"
#include "platform/clock.h"
#include "platform/local_host.h"
#include "platform/narrow_codec.h"
#include "platform/random_source.h"
#include "platform/socket.h"
#include "platform/timer.h"

namespace vostrel {

// What a pass sends, fixed when it starts.
struct PassEnvelope {
    QString host;
    quint16 port = 25;
    QString recipient; // as written in its field
    QString subject;
};

// Where the dialogue reads the sender and the body, each at the moment it goes out: an edit
// made while the pass is under way counts for that pass.
class MessageSource {
public:
    virtual ~MessageSource() = default;
    virtual QString sender() const = 0; // as written in its field
    virtual QString body() const = 0;   // any line ends
};

// How a pass goes, as the dialogue tells it. A pass reports Connected and Sending as it gets
// there, and ends with exactly one of the others.
struct PassReport {
    enum class Kind {
        Connected,        // the connection stands
        Sending,          // the server took the greeting and HELO: the message is on its way
        Completed,        // the server took the message (`at`: when)
        Refused,          // the server refused a command, or answered out of step: before
                          // what it answers had all been written (`reply`: its answer)
        ConnectionFailed, // not reached, broken off, or a reply that did not come in time
        Closed,           // the server hung up
        Dropped,          // ended from this side (a new pass, the window's close)
    };
    Kind kind;
    ClockReading at = {};
    QString reply = {};
};

// The SMTP client of one send pass, over the socket's events: lock-step, each command on
// the accepted reply to the one before, starting with the server's 220 greeting. A reply
// counts only if it began once all that it answers had been written to the socket, and
// nothing came after it: a server that answers ahead (a 250 for the message while the
// message is still going out) is out of step, and its answer is taken as a refusal. Each
// awaited reply has its time-out on the reply timer (RFC 5321, 4.5.3.2), and the message,
// while it is being written, the time-out of a socket that takes nothing of it. It knows
// nothing of the window: what it sends comes from the envelope and the message source, and
// what happens goes to onReport.
//
// Every handler finishes its changes of state before it reports, so whatever a report
// leads to (a box and its nested event loop, a new pass) finds the dialogue consistent.
class SmtpDialogue {
public:
    SmtpDialogue(Socket &sck1, Timer &replyTimer, const Clock &clock, LocalHost &localHost,
                 RandomSource &random, const NarrowCodec &codec, MessageSource &source);
    // The socket and the timer outlive the dialogue: nothing of theirs reaches it after.
    ~SmtpDialogue();
    SmtpDialogue(const SmtpDialogue &) = delete;
    SmtpDialogue &operator=(const SmtpDialogue &) = delete;

    // Starts the session of a pass: connects to the server and awaits its greeting.
    void start(const PassEnvelope &envelope);
    // Ends the session under way, if any (reported as Dropped): socket closed, nothing
    // awaited.
    void endSession();

    std::function<void(const PassReport &)> onReport;

    SmtpStep step() const { return m_step; }
    const PassEnvelope &envelope() const { return m_envelope; }
    // Bytes of an incomplete reply held back; never more than ReplyFramer::maxReplySize.
    qsizetype bufferedReplyBytes() const { return m_framer.buffered(); }

private:
    void sck1_Connect();
    void sck1_DataArrival(const QByteArray &bytes);
    void sck1_Close();
    void sck1_Error();
    void sck1_Written(qint64 bytes);
    void replyTimedOut();

    // The one way the step changes; it starts the time-out of the reply the step awaits.
    void setStep(SmtpStep step);
    void restartReplyTimeout();
    // ahead: more came after the reply before the command it calls for could go out.
    void onReply(const SmtpReply &reply, bool ahead);
    // What HELO calls the client: the machine's name when it resolves to this end's address,
    // else the address literal.
    QString heloName() const;
    void sendCommand(const QString &line);
    void send(const QByteArray &bytes);
    void makeHeader();
    // Ends the session and tells how. Politely, what was sent still goes out before the
    // connection is shut down; else it is reset, and what has not been written is dropped.
    void end(PassReport report, bool politely = true);
    void report(const PassReport &r) const;

    Socket &m_sck1;
    Timer &m_replyTimer;
    const Clock &m_clock;
    LocalHost &m_localHost;
    RandomSource &m_random;
    const NarrowCodec &m_codec;
    MessageSource &m_source;

    SmtpStep m_step = SmtpStep::Idle;
    PassEnvelope m_envelope;
    QString m_sender;          // as MAIL FROM carried it: the message's From is the same
    QDateTime m_date;          // of the message under way, taken once HELO has gone
    QByteArray m_headerFields; // of the message under way, made once MAIL FROM has gone
    QString m_machineName;     // the machine's domain name, as the pass found it
    std::optional<QStringList> m_machineAddresses; // what it resolves to, once looked up
    ReplyFramer m_framer;
    quint64 m_session = 0; // changes whenever a connection ends
    qint64 m_sent = 0;     // bytes handed to the socket in this session
    qint64 m_written = 0;  // of them, written to the socket
    // The awaited reply answers what was sent up to here: it counts only if it began once
    // this much had been written.
    qint64 m_answeredUpTo = 0;
    qint64 m_writtenAtReplyStart = 0; // when the first byte of the reply under way came
};

} // namespace vostrel
