#pragma once

#include <QByteArray>

#include "mail/failure_box.h"
#include "mail/reply_framer.h"
#include "mail/smtp_step.h"
#include "platform/services.h"
#include "platform/socket.h"

namespace vostrel {

class Module1;

// The SMTP client: the handlers of sck1's events, which it takes from the socket itself. Lock-step:
// each command goes out only on the accepted reply to the one before, starting with the server's
// 220 greeting.
//
// Every handler finishes its changes of state before it shows a box, so whatever runs in
// the box's nested event loop (a timer tick, a new pass) finds a consistent state. Failures
// go to one FailureBox, which never has more than one box open.
class SmtpDialogue {
public:
    SmtpDialogue(Module1 &module, Services &services, Socket &sck1);

    void sck1_Connect();
    void sck1_DataArrival(const QByteArray &bytes);
    void sck1_Close();
    void sck1_Error();
    // The awaited reply did not come in time.
    void replyTimedOut();

    // Ends the session under way, if any: socket closed, nothing awaited, cmdSendTest back
    // on. SendMail starts every pass with it.
    void endSession();

    // Bytes of an incomplete reply held back; never more than ReplyFramer::maxReplySize.
    qsizetype bufferedReplyBytes() const { return m_framer.buffered(); }

private:
    void onReply(const SmtpReply &reply);
    void sendText(const QString &text);
    void failWithReply(const SmtpReply &reply);
    void failWithSocketError();
    void finishPass();

    Module1 &m_mod;
    Services &m_sv;
    Socket &m_sck1;
    ReplyFramer m_framer;
    FailureBox m_failureBox;
    quint64 m_session = 0; // changes whenever a connection ends
};

} // namespace vostrel
