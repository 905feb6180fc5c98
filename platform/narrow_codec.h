#pragma once

#include <QByteArray>
#include <QString>

namespace vostrel {

// The system's narrow code page: what texts become on the socket and in the settings file.
class NarrowCodec {
public:
    // The code page of the user's locale (LC_CTYPE): a Shift_JIS locale uses CP932,
    // the C/POSIX locale's ASCII is taken as UTF-8.
    static NarrowCodec system();
    // Maps a locale code set name (as nl_langinfo(CODESET) gives it) to the code page used.
    static QByteArray codePageFor(const QByteArray &codeSet);

    explicit NarrowCodec(QByteArray name);

    const QByteArray &name() const { return m_name; }
    bool isCp932() const;

    // Characters the code page lacks become its replacement byte. For CP932, the characters
    // Unix input methods type where Windows has another code point (〜 U+301C, − U+2212, …)
    // are written as Windows' forms first.
    QByteArray encode(QStringView text) const;
    // Invalid bytes become U+FFFD. With ok, tells whether every byte was valid.
    QString decode(QByteArrayView bytes, bool *ok = nullptr) const;

private:
    QByteArray m_name;
};

} // namespace vostrel
