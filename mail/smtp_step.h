#pragma once

#include <QObject>
#include <array>

namespace vostrel {

struct SmtpSteps {
    Q_GADGET
public:
    // Which server reply the dialogue awaits. Idle: none; whatever arrives is ignored.
    enum class Step : qint16 {
        Idle = 0,
        Greeting = 1, // 220 to the connection
        Helo = 2,     // 250 to HELO
        MailFrom = 3, // 250 to MAIL FROM
        RcptTo = 4,   // 250 or 251 to RCPT TO
        Data = 5,     // 354 to DATA
        Message = 6,  // 250 to the final "."
    };
    Q_ENUM(Step)
};
using SmtpStep = SmtpSteps::Step;

// What each step accepts and how long it waits (RFC 5321, 4.5.3.2).
struct SmtpStepRule {
    std::array<int, 2> accepted; // the reply codes that move the dialogue on (0: none)
    int timeoutMs;               // how long the reply may take once all was written; 0: none
    // How long the socket may go without taking any of what is still to be written (the
    // message: RFC 5321, 4.5.3.2.5); 0: the reply's time-out runs from the start.
    int blockTimeoutMs;
};

const SmtpStepRule &ruleOf(SmtpStep step);

// Whether a reply code moves the dialogue on at this step.
bool acceptsReply(SmtpStep step, int code);

} // namespace vostrel
