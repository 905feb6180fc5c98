#pragma once

#include <QHostAddress>
#include <QString>

namespace vostrel {

// An address as the logic compares and writes it: an IPv4 address in IPv6 form (a
// connection to ::ffff:127.0.0.1) as the IPv4 address it is, without a scope.
inline QString addressText(QHostAddress a) {
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    if (mapped)
        a = QHostAddress(v4);
    a.setScopeId({});
    return a.toString();
}

} // namespace vostrel
