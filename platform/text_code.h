#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/narrow_codec.h"

namespace vostrel {

// The code a text is in: the converter's name of it ("UTF-8", "UTF-16LE", "UTF-16BE",
// "UTF-32LE", "UTF-32BE", or a narrow code page such as "CP932" or the locale's), and
// whether the text begins with a byte order mark.
struct TextCode {
    QByteArray name;
    bool byteOrderMark = false;

    // UTF-8, UTF-16 or UTF-32, which hold every character.
    bool isUnicode() const;
    bool operator==(const TextCode &) const = default;
};

// Text read from bytes that did not say their code.
struct DecodedText {
    QString text;  // without the byte order mark
    TextCode code; // the code it was read in
    // Whether the code read every byte; where it did not, the text has U+FFFD.
    bool complete = true;
};

// Reads bytes of text that come without their code. UTF-32 or UTF-16 (little or big endian)
// when they begin with its byte order mark; UTF-8 when they begin with its byte order mark, or when
// they are valid UTF-8 (text of ASCII alone is); else the first of narrowCodes in which they
// are valid. Where no code reads every byte, the one of UTF-8 and narrowCodes that reads
// furthest before a byte it cannot read (the first of them where several do: a write cut
// short reads as what it was written in), with U+FFFD for what it cannot read.
//
// A file whose code page is not known: decodeText(bytes, {NarrowCodec::system(), cp932}).
// A server's text in UTF-8 or else Windows' Japanese: decodeText(bytes, {cp932}).
DecodedText decodeText(QByteArrayView bytes, const QList<NarrowCodec> &narrowCodes);

// The text in code, its byte order mark first if it has one. What a narrow code page lacks
// is written as NarrowCodec::encode writes it.
QByteArray encodeText(QStringView text, const TextCode &code);
// The text in code appended to bytes, with no byte order mark: for a text that goes on from
// what bytes holds. Written straight into bytes, where a big text takes no buffer of its own.
void appendEncodedText(QByteArray &bytes, QStringView text, const TextCode &code);

// Whether text written in code reads back as the same text.
bool holdsExactly(const TextCode &code, QStringView text);

} // namespace vostrel
