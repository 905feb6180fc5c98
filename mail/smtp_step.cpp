#include "mail/smtp_step.h"

#include <algorithm>

namespace vostrel {

namespace {

constexpr int minutes(int n) {
    return n * 60 * 1000;
}

// One row per step, in the order of the enum; the array is as long as the rows written, so
// a missing row does not compile.
constexpr auto rules = std::to_array<SmtpStepRule>({
    {{0, 0}, 0, 0},                      // Idle
    {{220, 0}, minutes(5), 0},           // Greeting
    {{250, 0}, minutes(5), 0},           // Helo
    {{250, 0}, minutes(5), 0},           // MailFrom
    {{250, 251}, minutes(5), 0},         // RcptTo
    {{354, 0}, minutes(2), 0},           // Data
    {{250, 0}, minutes(10), minutes(3)}, // Message
});
static_assert(rules.size() == size_t(SmtpStep::Message) + 1, "a rule for every step");

} // namespace

const SmtpStepRule &ruleOf(SmtpStep step) {
    return rules[size_t(step)];
}

bool acceptsReply(SmtpStep step, int code) {
    const auto &accepted = ruleOf(step).accepted;
    return code > 0 && std::find(accepted.begin(), accepted.end(), code) != accepted.end();
}

} // namespace vostrel
