#pragma once

#include <QByteArrayView>
#include <QStringView>

namespace vostrel {

// Whether every character is ASCII (below U+0080): what needs no encoding on the wire.
bool isAscii(QStringView text);
// The same of bytes in a code page, looked at eight at a time: a big body's transfer label.
bool isAscii(QByteArrayView bytes);

} // namespace vostrel
