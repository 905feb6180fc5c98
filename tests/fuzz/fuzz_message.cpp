// The message builder on arbitrary subjects and bodies, in UTF-8 and CP932.
// Invariants: every CR is followed by LF and every LF preceded by CR; no line is longer than
// the limit; the data ends with the one CR LF "." CR LF, which appears nowhere before; the
// header's fields (the Subject maybe folded) each once, then an empty line, precede the
// body; the Subject, read back as a mail reader reads it, is the subject given (as the code
// page holds it, as a one-line field holds it), and a line of it that holds an encoded-word is at
// most 76 octets; undoing the dot-stuffing and joining the pieces gives back the body's
// lines, and every piece decodes on its own (no character is cut).
#include <QList>
#include <QTimeZone>
#include <cstdlib>

#include "fakes/header_reader.h"
#include "mail/smtp_wire.h"
#include "platform/narrow_codec.h"
#include "platform/single_line.h"

using namespace vostrel;

namespace {

void check(const QString &subject, const QString &body, const NarrowCodec &codec) {
    const QDateTime date(QDate(2026, 12, 20), QTime(9, 5), QTimeZone(9 * 3600));
    const wire::MessageHeader header{subject, QStringLiteral("me@example.com"),
                                     QStringLiteral("you@example.org"), wire::dateValue(date),
                                     QStringLiteral("1.1@example.com")};
    const QByteArray data = wire::message(header, body, codec);
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' && (i + 1 == data.size() || data[i + 1] != '\n'))
            std::abort();
        if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'))
            std::abort();
    }
    const QByteArray end = "\r\n.\r\n";
    if (!data.endsWith(end) || data.indexOf(end) != data.size() - end.size())
        std::abort();
    const QList<QByteArray> lines = data.split('\n');
    for (const QByteArray &l : lines)
        if (l.size() > wire::maxLineOctets + 1) // the CR is still on it
            std::abort();
    // Header: "Subject: ..." and its folded lines, X-Mailer and the other fields, each once,
    // in ASCII but for the sender's address, then the empty line.
    if (!lines[0].startsWith("Subject: "))
        std::abort();
    qsizetype i = 1;
    while (i < lines.size() && lines[i].startsWith(' '))
        ++i;
    const QList<QByteArray> fields = {"X-Mailer: Vostrel by zelmo_soft\r",
                                      "From: ",
                                      "To: ",
                                      "Date: ",
                                      "Message-ID: <",
                                      "MIME-Version: 1.0\r",
                                      "Content-Type: ",
                                      "Content-Transfer-Encoding: "};
    for (const QByteArray &field : fields) {
        if (i >= lines.size() || !lines[i].startsWith(field))
            std::abort();
        ++i;
    }
    if (i >= lines.size() || lines[i] != "\r")
        std::abort();
    // The subject reads back as given; a plain one never holds "=?", so a line that does
    // holds encoded-words.
    // (Its line breaks are what they are in a one-line field, a rule tested on its own.)
    // No control character but the tab reaches a header.
    QString given = singleLine(subject);
    given.removeIf([](QChar c) {
        return c != u'\t' && (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F));
    });
    if (fake::readHeaderField(data, "Subject") != codec.decode(codec.encode(given)))
        std::abort();
    for (qsizetype j = 0; j == 0 || lines[j].startsWith(' '); ++j)
        if (lines[j].contains("=?") && lines[j].size() > 76 + 1) // the CR is still on it
            std::abort();
    --i; // the body starts two lines on, as before
    // A body with a line over the limit goes in quoted-printable: its lines are checked
    // above, its reading back by the round trip's readers.
    if (data.contains("Content-Transfer-Encoding: quoted-printable\r\n"))
        return;
    // What the body became, its pieces undone (the last two "lines" are "." and "").
    bool bodyDecodes = false;
    (void)codec.decode(codec.encode(body), &bodyDecodes);
    QByteArray sent;
    for (qsizetype j = i + 2; j < lines.size() - 2; ++j) {
        QByteArray l = lines[j].chopped(1);
        if (l.startsWith('.'))
            l.remove(0, 1);
        bool ok = false;
        (void)codec.decode(l, &ok);
        if (bodyDecodes && !ok)
            std::abort(); // a character was cut
        sent += l;
    }
    QByteArray expected = codec.encode(body);
    expected.replace('\0', "");
    expected.replace("\r\n", "").replace('\r', "").replace('\n', "");
    if (sent != expected)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = in.indexOf('\0');
    QString subject = QString::fromUtf8(cut < 0 ? QByteArray() : in.left(cut));
    QString body = QString::fromUtf8(cut < 0 ? in : in.mid(cut + 1));
    // Long lines and words from short inputs: a byte 0x01 stands for 500 Japanese
    // characters, 0x02 for 500 ASCII letters.
    for (QString *text : {&subject, &body})
        text->replace(u'\x01', QString(500, u'あ')).replace(u'\x02', QString(500, u'a'));
    check(subject, body, NarrowCodec("UTF-8"));
    check(subject, body, NarrowCodec("CP932"));
    return 0;
}
