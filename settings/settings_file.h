#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/narrow_codec.h"

namespace vostrel {

// The eight values of vostrel.ini, in the order they stand in the file.
struct SettingsValues {
    QString smtpHost;
    QString sendSpan; // as typed
    QString sender;
    QString rcpt;
    QString rcpt2;
    QString subject;
    int subjectCheck = 0; // 0, 1 or 2
    QString body;         // CR LF between lines

    bool operator==(const SettingsValues &) const = default;
};

// What a file holds, as far as it goes: lines 1 to 7 (fewer when the file is shorter) and
// the body after them, if the file reaches it.
struct SettingsFileContent {
    QStringList lines;
    std::optional<QString> body;
};

// The file format: no header and no keys, one value a line in a fixed order, CR LF after
// every value, line 7 as " 0 ", " 1 " or " 2 ", the body last and unchanged.
QByteArray formatSettingsFile(const SettingsValues &values, const NarrowCodec &codec);

// Text of the file. Bytes that are not valid in the locale's code page are read as CP932,
// the code page of files written on a Japanese system; failing that, invalid bytes become
// U+FFFD.
QString decodeSettingsFile(const QByteArray &bytes, const NarrowCodec &codec);

// A line ends at CR or at CR LF; a lone LF stays in the text. The body is everything after
// line 7 without the one line end that closes the file.
SettingsFileContent splitSettingsText(const QString &text);

} // namespace vostrel
