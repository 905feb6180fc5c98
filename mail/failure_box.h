#pragma once

#include <QString>
#include <optional>

#include "platform/services.h"

namespace vostrel {

// The boxes that tell the user a send pass failed: the server's error reply ("ERROR"), or a
// connection that failed or timed out ("エラー大発生！！！", then three beeps).
//
// One at a time. A box runs a nested event loop in which the schedule goes on sending; a
// failure meanwhile opens no second box but is kept, the latest only, and shown once the
// open box has been closed. So a server that is down over a weekend leaves the user one box
// (and one more for the latest failure), and nothing grows while a box stays open.
class FailureBox {
public:
    explicit FailureBox(Services &services) : m_sv(services) {}

    // The server answered with an error; reply is its text as received.
    void replyRejected(const QString &reply);
    // The connection failed, broke down or timed out.
    void connectionFailed();
    // A pass has delivered: a failure kept for the open box is no longer the latest news,
    // and goes without a box.
    void passCompleted() { m_latest.reset(); }

private:
    struct Failure {
        enum class Kind { Reply, Connection } kind;
        QString reply;
    };

    void report(Failure failure);
    void show(const Failure &failure);

    Services &m_sv;
    bool m_open = false;
    std::optional<Failure> m_latest; // happened while the box was open
};

} // namespace vostrel
