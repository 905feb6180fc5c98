#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vostrel {

// The whole of an ordinary file (through a symlink to one), or nothing when there is none
// or it cannot be read.
std::optional<QByteArray> readWholeFile(const QString &path);

// Puts bytes in the place of the file at path, whole or not at all. A symlink is written
// through: the file it points to is replaced and the link stays as it is.
//
// The bytes go into a new file beside the old one, which takes the old one's mode and,
// where the user may give it, its owner (those of the file at attributesOf when that is
// given; a file that is new takes the mode the umask leaves), is synced to the disk and
// then renamed over it: a full disk, a refused sync or a cut-off write leaves the old file
// as it was. Where the directory takes no new file but the file itself is writable, it is
// written over in place. A file the user may not write, and anything but an ordinary
// file, is not replaced.
bool replaceWholeFile(const QString &path, const QByteArray &bytes,
                      const QString &attributesOf = {});

} // namespace vostrel
