#pragma once

#include <QByteArray>
#include <QString>

namespace vostrel {

// The system's narrow code page: what texts become on the socket and in the settings file.
// Two: CP932 (Windows' Shift_JIS) under a Shift_JIS locale, UTF-8 under any other. A locale
// in another code (EUC-JP, an ISO 8859 one, the C locale's ASCII) is taken as UTF-8.
class NarrowCodec {
public:
    // The code page of the user's locale (LC_CTYPE).
    static NarrowCodec system();

    // CP932 for every name of Shift_JIS (SJIS, CP932, windows-31j, MS_Kanji, as a locale's
    // code set or a converter names it), UTF-8 for any other name.
    explicit NarrowCodec(QByteArrayView name);

    // "CP932" or "UTF-8".
    const QByteArray &name() const;
    // The code page's name in MIME labels (charset=): "UTF-8", and "MS932" for CP932. Not
    // "Shift_JIS", as Japanese mail often says: readers that go by the standard (Perl's
    // Encode, iconv and so neomutt) then read the NEC and IBM rows (①, 髙, ㈱) as garbage,
    // and 0x5C and 0x7E as ¥ and ‾. IANA's own name, "Windows-31J", is unknown to Python;
    // "CP932" to the WHATWG list that browsers, webmail and JavaScript readers go by. MS932
    // is known to all of them, and to iconv, Perl and Java.
    const QByteArray &mimeName() const;
    // Whether the code page is CP932: its converter has the NEC and IBM rows.
    bool isCp932() const { return m_cp932; }

    // A character CP932 lacks is written as one "?", as Windows writes it; the characters
    // Unix input methods type where Windows has another code point (〜 U+301C, − U+2212, …)
    // are written as Windows' forms.
    QByteArray encode(QStringView text) const;
    // The bytes are a whole text: invalid bytes, and a character cut off at the end, become
    // U+FFFD. With ok, tells whether every byte was valid. CP932 is read as Windows reads
    // it, bytes 0x00 to 0x7F as the ASCII characters of their values.
    QString decode(QByteArrayView bytes, bool *ok = nullptr) const;

    // How many bytes the character that begins at bytes[pos] takes in this code page (at
    // least 1, at most what is left), so that text in it can be cut between characters.
    // Both code pages are ASCII-compatible: a byte below 0x80 that is not part of a
    // multi-byte character is that ASCII character, and CR, LF and "." never occur inside
    // one.
    qsizetype charSize(QByteArrayView bytes, qsizetype pos) const;
    // The end of the longest run of whole characters from bytes[from] that is at most
    // maxSize bytes long (from itself when not even the first character fits).
    qsizetype wholeCharsEnd(QByteArrayView bytes, qsizetype from, qsizetype maxSize) const;

private:
    bool m_cp932;
};

} // namespace vostrel
