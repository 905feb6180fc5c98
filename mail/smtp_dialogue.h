#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "mail/failure_box.h"
#include "mail/reply_framer.h"
#include "mail/smtp_step.h"
#include "mail/smtp_wire.h"
#include "platform/services.h"
#include "platform/socket.h"
#include "platform/timer.h"

namespace vostrel {

// The SMTP client of one send pass: the handlers of sck1's events, which it takes from the
// socket itself, and the step it has reached. Lock-step: each command goes out only on the
// accepted reply to the one before, starting with the server's 220 greeting. Each awaited
// reply has its time-out on the reply timer.
//
// Every handler finishes its changes of state before it shows a box, so whatever runs in
// the box's nested event loop (a timer tick, a new pass) finds a consistent state. Failures
// go to one FailureBox, which never has more than one box open.
class SmtpDialogue {
public:
    SmtpDialogue(Services &services, Socket &sck1, Timer &replyTimer);

    // A body this long (in characters) takes a millisecond or more to make into the message,
    // time in which the window paints nothing: what it is to show is painted first.
    static constexpr qsizetype paintFirstBodySize = 128 * 1024;

    // Starts the session of a pass: connects to the server and awaits its greeting.
    void start(const QString &host, quint16 port, const QString &recipient, const QString &subject);
    // Ends the session under way, if any: socket closed, nothing awaited. Every pass starts
    // with it.
    void endSession();

    // Called whenever a session ends, whichever way (completed, failed, dropped).
    std::function<void()> onSessionEnded;
    // Called once a pass has completed: the server took the message and "送信完了" shows.
    std::function<void()> onPassCompleted;

    SmtpStep step() const { return m_step; }
    const QString &recipient() const { return m_recipient; }
    const QString &subject() const { return m_subject; }
    // Bytes of an incomplete reply held back; never more than ReplyFramer::maxReplySize.
    qsizetype bufferedReplyBytes() const { return m_framer.buffered(); }

    void sck1_Connect();
    void sck1_DataArrival(const QByteArray &bytes);
    void sck1_Close();
    void sck1_Error();
    // The awaited reply did not come in time.
    void replyTimedOut();

private:
    // The one way the step changes; it starts the time-out of the reply the step awaits.
    void setStep(SmtpStep step);
    void restartReplyTimeout();
    void onReply(const SmtpReply &reply);
    // What HELO calls the client: the machine's name when it resolves to this end's address,
    // else the address literal.
    QString heloName() const;
    void sendText(const QString &text);
    void noteDate();
    void prepareHeader(const QString &sender);
    void makeMessage();
    void sendMessage();
    void failWithReply(const SmtpReply &reply);
    void failWithSocketError();
    void finishPass();

    Services &m_sv;
    Socket &m_sck1;
    Timer &m_replyTimer;
    SmtpStep m_step = SmtpStep::Idle;
    QString m_recipient;
    QString m_subject;
    QString m_machineName; // the machine's domain name, as the pass found it
    std::optional<QStringList> m_machineAddresses; // what it resolves to, once the lookup answered
    QDateTime m_date;          // of the message under way, taken once HELO has gone
    QString m_dateValue;       // its Date field, written then too, off the later steps' work
    QByteArray m_headerFields; // of the message under way, made once MAIL FROM has gone
    QByteArray m_message;      // made ahead, from the body of that version
    quint64 m_messageBodyVersion = 0;
    ReplyFramer m_framer;
    FailureBox m_failureBox;
    quint64 m_session = 0; // changes whenever a connection ends
};

} // namespace vostrel
