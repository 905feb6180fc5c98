#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace vostrel {

// The machine the program runs on, as it names itself to a mail server.
class LocalHost {
public:
    virtual ~LocalHost() = default;
    // The machine's fully-qualified domain name (a host name with its domain, such as
    // pc17.example.co.jp); empty when it has none.
    virtual QString fullName() const = 0;
    // Looks a name up in the resolver without waiting for it: done gets the addresses the
    // name resolves to (as Socket::localAddress writes them; none when it resolves nowhere)
    // later, on the window's thread.
    virtual void lookUp(const QString &name, std::function<void(const QStringList &)> done) = 0;
};

} // namespace vostrel
