#pragma once

#include <QtGlobal>

namespace vostrel {

// Which server reply the dialogue awaits. Idle: none; whatever arrives is ignored.
enum class SmtpStep : qint16 {
    Idle = 0,
    Greeting = 1, // 220 to the connection
    Helo = 2,     // 250 to HELO
    MailFrom = 3, // 250 to MAIL FROM
    RcptTo = 4,   // 250 or 251 to RCPT TO
    Data = 5,     // 354 to DATA
    Message = 6,  // 250 to the final "."
};

// How long the client waits for the reply of each step (RFC 5321, 4.5.3.2), in ms.
// Zero for Idle: no time-out runs.
int replyTimeoutMs(SmtpStep step);

// Whether a reply code moves the dialogue on at this step.
bool acceptsReply(SmtpStep step, int code);

} // namespace vostrel
