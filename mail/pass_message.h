#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "mail/smtp_dialogue.h"
#include "platform/services.h"

namespace vostrel {

// What a send pass says, made from the window's fields as they are when each goes out: the
// name HELO gives the client, the sender MAIL FROM carries, and at the server's 354 the
// message, dated then.
class PassMessage final : public MessageSource {
public:
    explicit PassMessage(Services &services) : m_sv(services) {}

    // A pass starts. The machine's name is found now (that reads the resolver's files), and
    // looked up in the resolver while the connection is made: HELO carries it only if it
    // resolves to the connection's own address by the time the server greets (a name
    // completed from the resolver's search domain, pc17.lan, often resolves nowhere, and
    // strict servers refuse it). The answer to the greeting never waits for the lookup, and
    // an earlier pass's answer counts no more.
    void lookUpClientName();

    QString clientName(const QString &localAddress) const override;
    QString sender() const override;
    QByteArray message(const PassEnvelope &envelope, const QString &sender) override;

private:
    Services &m_sv;
    QString m_machineName;                         // the machine's domain name, as found
    std::optional<QStringList> m_machineAddresses; // what it resolves to, once looked up
    quint64 m_lookups = 0;                         // counts lookUpClientName calls
};

} // namespace vostrel
