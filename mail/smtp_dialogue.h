#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "mail/reply_framer.h"
#include "mail/smtp_step.h"
#include "platform/clock.h"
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

// What the pass says beyond the commands' own words, each asked for as it goes out: the
// name HELO gives the client, the sender MAIL FROM carries, and the message, made once the
// server is ready for it. An edit made while the pass is under way counts for that pass.
class MessageSource {
public:
    virtual ~MessageSource() = default;
    // The client's name, on a connection whose own end has this address.
    virtual QString clientName(const QString &localAddress) const = 0;
    // The sender, as written in its field.
    virtual QString sender() const = 0;
    // The DATA content, its final "." included, on the server's 354: made from the envelope,
    // the sender MAIL FROM carried and the body as it is now.
    virtual QByteArray message(const PassEnvelope &envelope, const QString &sender) = 0;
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
    SmtpDialogue(Socket &socket, Timer &replyTimer, const Clock &clock, MessageSource &source);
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

private:
    // The socket's events.
    void onSocketConnected();
    void onSocketDataArrived(const QByteArray &bytes);
    void onSocketClosed();
    void onSocketFailed();
    void onSocketWritten(qint64 bytes);
    void replyTimedOut();

    // The one way the step changes; it starts the time-out of the reply the step awaits.
    void setStep(SmtpStep step);
    void restartReplyTimeout();
    // ahead: more came after the reply before the command it calls for could go out.
    void onReply(const SmtpReply &reply, bool ahead);
    void onRefused(const SmtpReply &reply);
    // What goes out on an accepted reply, by the step that awaited it: each sends its
    // command and moves the step on to that command's reply. Whatever else a step does
    // comes after its command.
    void sendHelo();
    void sendMailFrom();
    void sendRcptTo();
    void sendData();
    void sendMessage();
    void sendQuit();
    void sendCommand(const QString &line);
    void send(const QByteArray &bytes);
    // Ends the session and tells how. Politely, what was sent still goes out before the
    // connection is shut down; else it is reset, and what has not been written is dropped.
    void end(PassReport report, bool politely = true);
    void report(const PassReport &r) const;

    Socket &m_socket;
    Timer &m_replyTimer;
    const Clock &m_clock;
    MessageSource &m_source;

    SmtpStep m_step = SmtpStep::Idle;
    PassEnvelope m_envelope;
    QString m_sender; // as MAIL FROM carried it: the message's From is the same
    ReplyFramer m_framer;
    qint64 m_sent = 0;    // bytes handed to the socket in this session
    qint64 m_written = 0; // of them, written to the socket
    // The awaited reply answers what was sent up to here: it counts only if it began once
    // this much had been written.
    qint64 m_answeredUpTo = 0;
    qint64 m_writtenAtReplyStart = 0; // when the first byte of the reply under way came
};

} // namespace vostrel
