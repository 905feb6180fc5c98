#include "mail/pass_message.h"

#include "mail/smtp_wire.h"

namespace vostrel {

void PassMessage::lookUpClientName() {
    const quint64 lookup = ++m_lookups;
    m_machineName = m_sv.localHost.fullName();
    m_machineAddresses.reset();
    if (!wire::isDomainName(m_machineName))
        return;
    m_sv.localHost.lookUp(m_machineName, [this, lookup](const QStringList &addresses) {
        if (lookup == m_lookups)
            m_machineAddresses = addresses;
    });
}

QString PassMessage::clientName(const QString &localAddress) const {
    const bool resolvesHere = m_machineAddresses && m_machineAddresses->contains(localAddress);
    return wire::clientName(resolvesHere ? m_machineName : QString(), localAddress);
}

QString PassMessage::sender() const {
    return m_sv.controls.text(Ctl::txtSender);
}

QByteArray PassMessage::message(const PassEnvelope &envelope, const QString &sender) {
    const QDateTime date = m_sv.clock.now().moment;
    return wire::message({.subject = envelope.subject,
                          .sender = sender,
                          .recipient = envelope.recipient,
                          .date = wire::dateValue(date),
                          .messageId = wire::messageId(sender, date, m_sv.random.next64())},
                         m_sv.controls.text(Ctl::txtData), m_sv.codec);
}

} // namespace vostrel
