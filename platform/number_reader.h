#pragma once

#include <QString>
#include <optional>

namespace vostrel {

// Reads a text as a number in the user's locale: blanks around it, a sign and a
// fractional part allowed. Nothing when it does not read as a number.
class NumberReader {
public:
    virtual ~NumberReader() = default;
    virtual std::optional<double> toNumber(const QString &text) const = 0;
};

} // namespace vostrel
