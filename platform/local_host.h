#pragma once

#include <QString>

namespace vostrel {

// The machine the program runs on, as it names itself to a mail server.
class LocalHost {
public:
    virtual ~LocalHost() = default;
    // The machine's fully-qualified domain name (a host name with its domain, such as
    // pc17.example.co.jp); empty when it has none.
    virtual QString fullName() const = 0;
};

} // namespace vostrel
