#pragma once

#include <QString>
#include <optional>

#include "mail/smtp_dialogue.h"
#include "mail/smtp_step.h"
#include "platform/services.h"
#include "platform/socket.h"
#include "platform/timer.h"

namespace vostrel {

// The send pass: its module state and SendMail, which starts a pass. The dialogue that
// carries the pass on over the socket's events is dialogue().
class Module1 {
public:
    // replyTimer runs the dialogue's reply time-outs.
    // smtpPort: the server's port, 25 but in tests.
    Module1(Services &services, Socket &sck1, Timer &replyTimer, quint16 smtpPort = 25);

    // Starts a send pass: drops a session under way, checks the fields, fixes subject and
    // recipient, and asks the socket to connect to port 25. useRcpt2 non-zero sends to
    // txtRcpt2.
    //
    // Re-entry: the boxes this shows run a nested event loop, so a timer tick can call
    // SendMail again before this call has returned. Such a call is held and runs as soon as
    // the outer call returns, so there is never more than one session. Calls held meanwhile
    // collapse into the latest (each would drop the pass before it anyway): a warning box
    // left open overnight leaves one pass to run, not hundreds.
    void SendMail(qint16 useRcpt2);

    // Defers SendMail(useRcpt2) until the current event has been handled; dropped if another
    // pass starts first.
    void postSendMail(qint16 useRcpt2);

    SmtpStep smtpStep() const { return m_smtpStep; }
    // The one way smtpStep changes. Each awaited reply gets its time-out; Idle stops it.
    void setSmtpStep(SmtpStep step);

    SmtpDialogue &dialogue() { return m_dialogue; }

    // Module state shared with the schedule and the settings load.
    qint32 sendSpan = 0;
    qint32 sendCountdown = 0;
    // Send pass state.
    qint16 secondPass = 0;
    QString rcptNow;
    QString subjectNow;

private:
    void sendMailNow(qint16 useRcpt2);

    Services &m_sv;
    Socket &m_sck1;
    Timer &m_replyTimer;
    quint16 m_smtpPort;
    SmtpDialogue m_dialogue;
    SmtpStep m_smtpStep = SmtpStep::Idle;
    int m_depth = 0;              // SendMail calls on the stack
    std::optional<qint16> m_held; // the latest call made while one was on the stack
    quint64 m_passSerial = 0;     // counts SendMail runs, so a deferred call can tell it is stale
};

} // namespace vostrel
