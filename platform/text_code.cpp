#include "platform/text_code.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace vostrel {

namespace {

const QByteArray utf8 = QByteArrayLiteral("UTF-8");

// The Unicode codes, each with its byte order mark and the size of its code unit. UTF-32 LE
// first: its mark begins with UTF-16 LE's.
struct UnicodeCode {
    QStringConverter::Encoding encoding;
    QByteArrayView name;
    QByteArrayView byteOrderMark;
    qsizetype unitSize;
};
constexpr std::array unicodeCodes = {
    UnicodeCode{QStringConverter::Utf32LE, "UTF-32LE", QByteArrayView("\xFF\xFE\0\0", 4), 4},
    UnicodeCode{QStringConverter::Utf32BE, "UTF-32BE", QByteArrayView("\0\0\xFE\xFF", 4), 4},
    UnicodeCode{QStringConverter::Utf16LE, "UTF-16LE", "\xFF\xFE", 2},
    UnicodeCode{QStringConverter::Utf16BE, "UTF-16BE", "\xFE\xFF", 2},
    UnicodeCode{QStringConverter::Utf8, "UTF-8", "\xEF\xBB\xBF", 1},
};

const UnicodeCode *unicodeCode(const QByteArray &name) {
    for (const UnicodeCode &c : unicodeCodes)
        if (c.name == name)
            return &c;
    return nullptr;
}

// Each half of a surrogate pair that stands alone becomes U+FFFD; whether there was any.
bool replaceLoneSurrogates(QString &text) {
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSurrogate())
            continue;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        text[i] = QChar::ReplacementCharacter;
        any = true;
    }
    return any;
}

// The bytes as a whole text in a Unicode code. A byte order mark the text itself begins
// with (after the one that was taken off) is a character of the text.
DecodedText decodeUnicode(const UnicodeCode &code, QByteArrayView bytes, bool byteOrderMark) {
    QStringDecoder decoder(code.encoding, QStringConverter::Flag::Stateless |
                                              QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    bool complete = !decoder.hasError();
    if (code.encoding != QStringConverter::Utf8) {
        // Qt's UTF-16 decoder reports neither a byte left over at the end (which it reads
        // as U+FFFD) nor a surrogate that stands alone (which it keeps).
        const bool wholeUnits = bytes.size() % code.unitSize == 0;
        complete = !replaceLoneSurrogates(text) && wholeUnits && complete;
    }
    return {std::move(text), {code.name.toByteArray(), byteOrderMark}, complete};
}

} // namespace

bool TextCode::isUnicode() const {
    return unicodeCode(name) != nullptr;
}

DecodedText decodeText(QByteArrayView bytes, const QList<NarrowCodec> &narrowCodes) {
    for (const UnicodeCode &c : unicodeCodes)
        if (bytes.startsWith(c.byteOrderMark))
            return decodeUnicode(c, bytes.sliced(c.byteOrderMark.size()), true);

    DecodedText best = decodeUnicode(unicodeCodes.back(), bytes, false);
    if (best.complete)
        return best;
    // How far a code reads before the first byte it cannot: the bytes of what it read.
    const auto readsUpTo = [](const DecodedText &d) {
        const qsizetype unread = d.text.indexOf(QChar::ReplacementCharacter);
        return encodeText(QStringView(d.text).first(unread < 0 ? d.text.size() : unread), d.code)
            .size();
    };
    qsizetype bestReach = readsUpTo(best);
    for (const NarrowCodec &codec : narrowCodes) {
        if (codec.mimeName() == utf8)
            continue; // read as UTF-8 already
        bool ok = false;
        DecodedText read{codec.decode(bytes, &ok), {codec.name()}, false};
        if (ok) {
            read.complete = true;
            return read;
        }
        if (const qsizetype reach = readsUpTo(read); reach > bestReach) {
            bestReach = reach;
            best = std::move(read);
        }
    }
    return best;
}

QByteArray encodeText(QStringView text, const TextCode &code) {
    const UnicodeCode *unicode = unicodeCode(code.name);
    QByteArray bytes;
    if (code.byteOrderMark && unicode)
        bytes = unicode->byteOrderMark.toByteArray();
    appendEncodedText(bytes, text, code);
    return bytes;
}

void appendEncodedText(QByteArray &bytes, QStringView text, const TextCode &code) {
    const UnicodeCode *unicode = unicodeCode(code.name);
    if (!unicode) {
        bytes += NarrowCodec(code.name).encode(text);
        return;
    }
    QStringEncoder encoder(unicode->encoding, QStringConverter::Flag::Stateless);
    const qsizetype at = bytes.size();
    bytes.resize(at + encoder.requiredSpace(text.size()));
    bytes.truncate(encoder.appendToBuffer(bytes.data() + at, text) - bytes.constData());
}

bool holdsExactly(const TextCode &code, QStringView text) {
    if (code.isUnicode())
        return true;
    const NarrowCodec codec(code.name);
    bool ok = false;
    return codec.decode(codec.encode(text), &ok) == text && ok;
}

} // namespace vostrel
