#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace vostrel {

// A whole number as the user typed it: read in the user's locale and rounded down toward
// minus infinity (7.9 gives 7, -0.5 gives -1). Nothing when the text is not a number, is
// NaN or infinite, or its whole number lies outside the 32-bit signed range. The interval
// field is read this way, and so are the numbers in the settings file. Full-width digits,
// signs and point, as a Japanese input method types them, count as their ASCII forms.
std::optional<qint32> readRoundedDown(const QString &text, const QLocale &locale);

// The range the interval field accepts without a warning.
constexpr qint32 minInterval = 5;
constexpr qint32 maxInterval = 65535;

} // namespace vostrel
