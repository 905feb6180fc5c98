#pragma once

#include <QByteArray>
#include <QString>

namespace vostrel {

// The system's narrow code page: what texts become on the socket and in the settings file.
class NarrowCodec {
public:
    // The code page of the user's locale (LC_CTYPE); the C/POSIX locale's ASCII is taken as
    // UTF-8.
    static NarrowCodec system();
    // Maps a locale code set name (as nl_langinfo(CODESET) gives it) to the code page used.
    static QByteArray codePageFor(const QByteArray &codeSet);

    explicit NarrowCodec(QByteArray name);

    const QByteArray &name() const { return m_name; }
    // The code page's name in MIME labels (charset=): "UTF-8", "EUC-JP", and "MS932" for
    // CP932. Not "Shift_JIS", as Japanese mail often says: readers that go by the standard
    // (Perl's Encode, iconv and so neomutt) then read the NEC and IBM rows (①, 髙, ㈱) as
    // garbage, and 0x5C and 0x7E as ¥ and ‾. IANA's own name, "Windows-31J", is unknown to
    // Python; "CP932" to the WHATWG list that browsers, webmail and JavaScript readers go by.
    // MS932 is known to all of them, and to iconv, Perl and Java.
    const QByteArray &mimeName() const { return m_mimeName; }
    // Whether the code page is Windows' Shift_JIS, CP932, whatever it was called: under a
    // Shift_JIS locale the converter is CP932, with its NEC and IBM rows.
    bool isCp932() const;

    // Characters the code page lacks become its replacement byte. For CP932, the characters
    // Unix input methods type where Windows has another code point (〜 U+301C, − U+2212, …)
    // are written as Windows' forms first.
    QByteArray encode(QStringView text) const;
    // The bytes are a whole text: invalid bytes, and a character cut off at the end, become
    // U+FFFD. With ok, tells whether every byte was valid. CP932 is read as Windows reads
    // it, bytes 0x00 to 0x7F as the ASCII characters of their values.
    QString decode(QByteArrayView bytes, bool *ok = nullptr) const;

    // How many bytes the character that begins at bytes[pos] takes in this code page (at
    // least 1, at most what is left), so that text in it can be cut between characters.
    // Every code page used is ASCII-compatible: a byte below 0x80 that is not part of a
    // multi-byte character is that ASCII character, and CR, LF and "." never occur inside
    // one.
    qsizetype charSize(QByteArrayView bytes, qsizetype pos) const;
    // The end of the longest run of whole characters from bytes[from] that is at most
    // maxSize bytes long (from itself when not even the first character fits).
    qsizetype wholeCharsEnd(QByteArrayView bytes, qsizetype from, qsizetype maxSize) const;

private:
    // How the code page makes multi-byte characters.
    enum class Family { SingleByte, Utf8, ShiftJis, EucJp, Euc, Gb18030, Big5 };
    static Family familyOf(const QByteArray &name);

    QByteArray m_name;
    QByteArray m_mimeName;
    Family m_family;
};

} // namespace vostrel
