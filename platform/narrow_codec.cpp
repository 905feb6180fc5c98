#include "platform/narrow_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#include <clocale>
#include <langinfo.h>

namespace vostrel {

QByteArray NarrowCodec::codePageFor(const QByteArray &codeSet) {
    // The C/POSIX locale's ASCII, and a code set Qt does not know, are taken as UTF-8 rather
    // than failing every conversion.
    if (codeSet.isEmpty() || !QStringEncoder(codeSet.constData()).isValid() ||
        NarrowCodec(codeSet).mimeName() == "US-ASCII")
        return "UTF-8";
    return codeSet;
}

NarrowCodec NarrowCodec::system() {
    // Qt has already called setlocale(LC_ALL, "") once a QCoreApplication exists; doing it
    // again for LC_CTYPE alone keeps this right in code that runs without one.
    std::setlocale(LC_CTYPE, "");
    return NarrowCodec(codePageFor(QByteArray(nl_langinfo(CODESET))));
}

NarrowCodec::NarrowCodec(QByteArray name) : m_name(std::move(name)) {
    // The converter's own name for the code page (every alias of Shift_JIS, SJIS, CP932 and
    // windows-31j is Windows' Shift_JIS to it), or the name given where it has none.
    const char *own = QStringEncoder(m_name.constData()).name();
    m_mimeName = own ? QByteArray(own) : m_name;
    m_family = familyOf(m_mimeName);
    if (m_family == Family::ShiftJis)
        m_mimeName = "MS932";
}

NarrowCodec::Family NarrowCodec::familyOf(const QByteArray &name) {
    const QByteArray n = name.toUpper().replace('-', "").replace('_', "");
    if (n == "UTF8")
        return Family::Utf8;
    if (n == "SHIFTJIS")
        return Family::ShiftJis;
    if (n == "EUCJP")
        return Family::EucJp;
    if (n.startsWith("EUC") || n == "GB2312" || n == "CP949")
        return Family::Euc;
    if (n == "GB18030" || n == "GBK")
        return Family::Gb18030;
    if (n.startsWith("BIG5") || n == "CP950")
        return Family::Big5;
    return Family::SingleByte;
}

qsizetype NarrowCodec::wholeCharsEnd(QByteArrayView bytes, qsizetype from,
                                     qsizetype maxSize) const {
    const qsizetype limit = std::min(bytes.size(), from + maxSize);
    if (limit == bytes.size() || m_family == Family::SingleByte)
        return limit;
    if (m_family == Family::Utf8) {
        // A character never begins with a continuation byte: step back over them.
        qsizetype end = limit;
        while (end > from && (quint8(bytes[end]) & 0xC0) == 0x80)
            --end;
        return end;
    }
    // In the other code pages a trail byte may look like a lead byte: walk from the start.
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
    const auto b = [&](qsizetype i) { return quint8(bytes[pos + i]); };
    const quint8 lead = b(0);
    qsizetype size = 1;
    if (lead >= 0x80) {
        switch (m_family) {
        case Family::SingleByte:
            break;
        case Family::Utf8: // the encoder writes well-formed UTF-8
            size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            break;
        case Family::ShiftJis:
            size = (lead <= 0x9F || (lead >= 0xE0 && lead <= 0xFC)) && lead != 0x80 ? 2 : 1;
            break;
        case Family::EucJp:
            size = lead == 0x8F ? 3 : (lead == 0x8E || lead >= 0xA1) ? 2 : 1;
            break;
        case Family::Euc:
            size = lead >= 0xA1 && lead != 0xFF ? 2 : 1;
            break;
        case Family::Gb18030:
            size = lead == 0x80 || lead == 0xFF ? 1 : (b(1) >= 0x30 && b(1) <= 0x39) ? 4 : 2;
            break;
        case Family::Big5:
            size = lead >= 0x81 && lead != 0xFF ? 2 : 1;
            break;
        }
    }
    return std::min(size, left);
}

bool NarrowCodec::isCp932() const {
    return m_family == Family::ShiftJis;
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
    if (m_family == Family::Utf8)
        return QStringEncoder(QStringConverter::Utf8).encode(text);
    const auto needsWindowsForm = [](QChar c) { return cp932Form(c.unicode()) != c.unicode(); };
    if (!isCp932() || std::none_of(text.begin(), text.end(), needsWindowsForm))
        return encodeOrQuestionMark(m_name, text);
    QString mapped = text.toString();
    for (QChar &c : mapped)
        c = QChar(cp932Form(c.unicode()));
    return encodeOrQuestionMark(m_name, mapped);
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
    if (isCp932())
        return decodeCp932(m_name, bytes, ok);
    return decodeWhole(m_name, bytes, ok);
}

} // namespace vostrel
