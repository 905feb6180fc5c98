#include "fakes/fakes.h"

#include <QLocale>

namespace vostrel::fake {

std::optional<double> FakeNumberReader::toNumber(const QString &text) const {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace vostrel::fake
