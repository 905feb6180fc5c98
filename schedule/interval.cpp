#include "schedule/interval.h"

#include <cmath>
#include <limits>

namespace vostrel {

namespace {

// Full-width digits (U+FF10 to U+FF19), plus (U+FF0B), minus (U+FF0D) and full stop
// (U+FF0E) as their ASCII forms; everything else unchanged.
QString halfWidthNumber(const QString &text) {
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= u'\uFF10' && u <= u'\uFF19')
            c = QChar(u'0' + (u - u'\uFF10'));
        else if (u == u'\uFF0B')
            c = u'+';
        else if (u == u'\uFF0D')
            c = u'-';
        else if (u == u'\uFF0E')
            c = u'.';
    }
    return out;
}

} // namespace

std::optional<qint32> readRoundedDown(const QString &text, const QLocale &locale) {
    bool ok = false;
    const double value = locale.toDouble(halfWidthNumber(text).trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double whole = std::floor(value);
    if (whole < double(std::numeric_limits<qint32>::min()) ||
        whole > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return static_cast<qint32>(whole);
}

} // namespace vostrel
