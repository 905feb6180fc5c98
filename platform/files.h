#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vostrel {

// File access for the settings file. Whole files in, whole files out; the text format
// (code page, line ends) is the caller's.
class Files {
public:
    virtual ~Files() = default;
    // The directory that holds the program file.
    virtual QString programDir() const = 0;
    // True for an ordinary file; a directory or a missing file is false.
    virtual bool isOrdinaryFile(const QString &path) const = 0;
    // The whole file, or nothing when it cannot be opened or read.
    virtual std::optional<QByteArray> readAll(const QString &path) const = 0;
    // Creates or replaces the file. The old file stays intact unless the new one was
    // written completely. False when it could not be written.
    virtual bool writeAll(const QString &path, const QByteArray &bytes) = 0;
};

} // namespace vostrel
