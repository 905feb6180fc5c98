#include "platform/narrow_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#include <clocale>
#include <langinfo.h>

namespace vostrel {

namespace {

const QByteArray utf8Name = QByteArrayLiteral("UTF-8");
const QByteArray cp932Name = QByteArrayLiteral("CP932");
const QByteArray cp932MimeName = QByteArrayLiteral("MS932");

} // namespace

NarrowCodec NarrowCodec::system() {
    // Qt has already called setlocale(LC_ALL, "") once a QCoreApplication exists; doing it
    // again for LC_CTYPE alone keeps this right in code that runs without one.
    std::setlocale(LC_CTYPE, "");
    return NarrowCodec(nl_langinfo(CODESET));
}

NarrowCodec::NarrowCodec(QByteArrayView name) {
    // The converter's own name for the code page: every name of Shift_JIS is Windows'
    // Shift_JIS, CP932, to it.
    const char *own = QStringEncoder(name.toByteArray().constData()).name();
    m_cp932 = own && QByteArrayView(own) == "Shift_JIS";
}

const QByteArray &NarrowCodec::name() const {
    return m_cp932 ? cp932Name : utf8Name;
}

const QByteArray &NarrowCodec::mimeName() const {
    return m_cp932 ? cp932MimeName : utf8Name;
}

qsizetype NarrowCodec::wholeCharsEnd(QByteArrayView bytes, qsizetype from,
                                     qsizetype maxSize) const {
    const qsizetype limit = std::min(bytes.size(), from + maxSize);
    if (limit == bytes.size())
        return limit;
    if (!m_cp932) {
        // A character never begins with a continuation byte: step back over them.
        qsizetype end = limit;
        while (end > from && (quint8(bytes[end]) & 0xC0) == 0x80)
            --end;
        return end;
    }
    // In CP932 a trail byte may look like a lead byte: walk from the start.
    qsizetype end = from;
    for (;;) {
        const qsizetype next = end + charSize(bytes, end);
        if (next > limit)
            return end;
        end = next;
    }
}

qsizetype NarrowCodec::charSize(QByteArrayView bytes, qsizetype pos) const {
    const qsizetype left = bytes.size() - pos;
    if (left <= 1)
        return left;
    const auto lead = quint8(bytes[pos]);
    qsizetype size = 1;
    if (m_cp932) // lead bytes 0x81 to 0x9F and 0xE0 to 0xFC
        size = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
    else // the encoder writes well-formed UTF-8
        size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(size, left);
}

namespace {

// Characters that Japanese input methods on Unix type, but that CP932 has only in the form
// Windows uses: 〜 is ～ there, − is －, and so on. The usual substitutions.
char16_t cp932Form(char16_t c) {
    switch (c) {
    case u'\u301C': // WAVE DASH
        return u'\uFF5E';
    case u'\u2212': // MINUS SIGN
        return u'\uFF0D';
    case u'\u2016': // DOUBLE VERTICAL LINE
        return u'\u2225';
    case u'\u2014': // EM DASH
        return u'\u2015';
    case u'\u00A2': // CENT SIGN
        return u'\uFFE0';
    case u'\u00A3': // POUND SIGN
        return u'\uFFE1';
    case u'\u00AC': // NOT SIGN
        return u'\uFFE2';
    // Not Windows' forms, but the characters the converter's table has for the bytes 0x1A,
    // 0x1C and 0x7F, which are the ASCII characters of those values to Windows (see
    // decodeCp932).
    case u'\x1A':
        return u'\x1C';
    case u'\x1C':
        return u'\x7F';
    case u'\x7F':
        return u'\x1A';
    default:
        return c;
    }
}

// The text in the code page, each character it lacks written as one "?", as Windows writes
// them: the converter's own substitute (FC FC in CP932) is no character, and a decoder
// reads it back as U+FFFD.
QByteArray encodeOrQuestionMark(const QByteArray &codePage, QStringView text) {
    // The converter gives a NUL byte for each character it cannot convert. A NUL the text
    // holds itself becomes a NUL byte too, and stays one.
    QStringEncoder encoder(codePage.constData(), QStringConverter::Flag::ConvertInvalidToNull);
    QByteArray out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype nul = text.indexOf(QChar(0), from);
        const QByteArray part =
            encoder.encode(text.sliced(from, (nul < 0 ? text.size() : nul) - from));
        if (encoder.hasError()) {
            out += QByteArray(part).replace('\0', '?');
            encoder.resetState();
        } else {
            out += part;
        }
        if (nul < 0)
            return out;
        out += '\0';
        from = nul + 1;
    }
}

} // namespace

QByteArray NarrowCodec::encode(QStringView text) const {
    if (!m_cp932)
        return QStringEncoder(QStringConverter::Utf8).encode(text);
    const auto needsWindowsForm = [](QChar c) { return cp932Form(c.unicode()) != c.unicode(); };
    if (std::none_of(text.begin(), text.end(), needsWindowsForm))
        return encodeOrQuestionMark(cp932Name, text);
    QString mapped = text.toString();
    for (QChar &c : mapped)
        c = QChar(cp932Form(c.unicode()));
    return encodeOrQuestionMark(cp932Name, mapped);
}

namespace {

// The bytes are the whole text: a character cut off at its end is an invalid one, not one
// waiting for more bytes.
QString decodeWhole(const QByteArray &codePage, QByteArrayView bytes, bool *ok) {
    QStringDecoder decoder(codePage.constData(), QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (ok)
        *ok = !decoder.hasError();
    return text;
}

bool isIbmControl(char byte) {
    return byte == '\x1A' || byte == '\x1C' || byte == '\x7F';
}

// CP932 as Windows reads it. The converter's table is IBM's: it has bytes 0x1A, 0x1C and
// 0x7F in the order of IBM's PC code pages (U+001C, U+007F and U+001A), where to Windows
// each is the ASCII character of its value, and it reads a byte it cannot place as U+001A,
// where the other code pages give U+FFFD; and it leaves out a lead byte at the very end
// without a replacement. None of the three bytes is ever part of a character of two
// bytes, so the text between them is read by the converter, each with one blank after it
// that makes a cut-off lead byte an invalid one, and the three put in as Windows reads
// them.
QString decodeCp932(const QByteArray &codePage, QByteArrayView bytes, bool *ok) {
    QString text;
    text.reserve(bytes.size());
    bool valid = true;
    qsizetype from = 0;
    for (;;) {
        qsizetype control = from;
        while (control < bytes.size() && !isIbmControl(bytes[control]))
            ++control;
        if (control > from) {
            bool partValid = false;
            QString part = decodeWhole(
                codePage, bytes.sliced(from, control - from).toByteArray() + ' ', &partValid);
            part.chop(1);
            if (!partValid) {
                valid = false;
                part.replace(u'\x1A', QChar::ReplacementCharacter);
            }
            text += part;
        }
        if (control == bytes.size())
            break;
        text += QChar(char16_t(bytes[control]));
        from = control + 1;
    }
    if (ok)
        *ok = valid;
    return text;
}

} // namespace

QString NarrowCodec::decode(QByteArrayView bytes, bool *ok) const {
    if (m_cp932)
        return decodeCp932(cp932Name, bytes, ok);
    return decodeWhole(utf8Name, bytes, ok);
}

} // namespace vostrel
