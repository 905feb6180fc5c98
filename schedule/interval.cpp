#include "schedule/interval.h"

#include <cmath>
#include <limits>

namespace vostrel {

std::optional<qint32> readRoundedDown(const QString &text, const NumberReader &numbers) {
    const std::optional<double> value = numbers.toNumber(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    const double whole = std::floor(*value);
    if (whole < double(std::numeric_limits<qint32>::min()) ||
        whole > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return static_cast<qint32>(whole);
}

} // namespace vostrel
