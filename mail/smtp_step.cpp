#include "mail/smtp_step.h"

namespace vostrel {

namespace {
constexpr int minutes(int n) {
    return n * 60 * 1000;
}
} // namespace

int replyTimeoutMs(SmtpStep step) {
    switch (step) {
    case SmtpStep::Idle:
        return 0;
    case SmtpStep::Greeting:
        return minutes(5);
    case SmtpStep::Helo:
        return minutes(5);
    case SmtpStep::MailFrom:
        return minutes(5);
    case SmtpStep::RcptTo:
        return minutes(5);
    case SmtpStep::Data:
        return minutes(2);
    case SmtpStep::Message:
        return minutes(10);
    }
    return 0;
}

bool acceptsReply(SmtpStep step, int code) {
    switch (step) {
    case SmtpStep::Idle:
        return false;
    case SmtpStep::Greeting:
        return code == 220;
    case SmtpStep::Helo:
        return code == 250;
    case SmtpStep::MailFrom:
        return code == 250;
    case SmtpStep::RcptTo:
        return code == 250 || code == 251;
    case SmtpStep::Data:
        return code == 354;
    case SmtpStep::Message:
        return code == 250;
    }
    return false;
}

} // namespace vostrel
