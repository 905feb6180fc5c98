#include "platform/narrow_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <clocale>
#include <langinfo.h>

namespace vostrel {

QByteArray NarrowCodec::codePageFor(const QByteArray &codeSet) {
    const QByteArray upper = codeSet.toUpper();
    if (upper.isEmpty() || upper == "ANSI_X3.4-1968" || upper == "ASCII" || upper == "US-ASCII")
        return "UTF-8";
    if (upper == "SHIFT_JIS" || upper == "SJIS" || upper == "SHIFT-JIS" || upper == "CP932" ||
        upper == "WINDOWS-31J" || upper == "MS_KANJI")
        return "CP932";
    // A code set Qt does not know falls back to UTF-8 rather than failing every conversion.
    if (!QStringEncoder(codeSet.constData()).isValid())
        return "UTF-8";
    return codeSet;
}

NarrowCodec NarrowCodec::system() {
    // Qt has already called setlocale(LC_ALL, "") once a QCoreApplication exists; doing it
    // again for LC_CTYPE alone keeps this right in code that runs without one.
    std::setlocale(LC_CTYPE, "");
    return NarrowCodec(codePageFor(QByteArray(nl_langinfo(CODESET))));
}

NarrowCodec::NarrowCodec(QByteArray name) : m_name(std::move(name)) {}

bool NarrowCodec::isCp932() const {
    return m_name == "CP932";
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
    default:
        return c;
    }
}

} // namespace

QByteArray NarrowCodec::encode(QStringView text) const {
    QStringEncoder encoder(m_name.constData());
    if (!isCp932())
        return encoder.encode(text);
    QString mapped = text.toString();
    for (QChar &c : mapped)
        c = QChar(cp932Form(c.unicode()));
    return encoder.encode(mapped);
}

QString NarrowCodec::decode(QByteArrayView bytes, bool *ok) const {
    QStringDecoder decoder(m_name.constData());
    QString text = decoder.decode(bytes);
    if (ok)
        *ok = !decoder.hasError();
    return text;
}

} // namespace vostrel
