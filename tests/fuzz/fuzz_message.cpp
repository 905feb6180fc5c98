// The message builder on arbitrary subjects and bodies.
// Invariants: every CR is followed by LF and every LF preceded by CR; the text ends with
// the one CR LF "." CR LF, which appears nowhere before; exactly two header lines and an
// empty line precede the body; undoing the dot-stuffing gives back the body's lines.
#include <QStringList>
#include <cstdlib>

#include "mail/smtp_wire.h"
#include "platform/narrow_codec.h"

using namespace vostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = in.indexOf('\0');
    const QString subject = QString::fromUtf8(cut < 0 ? QByteArray() : in.left(cut));
    const QString body = QString::fromUtf8(cut < 0 ? in : in.mid(cut + 1));

    const QString text = wire::messageText(subject, body);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))
            std::abort();
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            std::abort();
    }
    const QString end = QStringLiteral("\r\n.\r\n");
    if (!text.endsWith(end) || text.indexOf(end) != text.size() - end.size())
        std::abort();
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // [Subject, X-Mailer, "", body lines..., ".", ""]
    if (lines.size() < 6 || !lines[0].startsWith(QStringLiteral("Subject: ")) ||
        lines[1] != QStringLiteral("X-Mailer: Vostrel by zelmo_soft") || !lines[2].isEmpty())
        std::abort();
    QStringList sent = lines.mid(3, lines.size() - 5);
    for (QString &l : sent)
        if (l.startsWith(u'.'))
            l.remove(0, 1);
    QString normalized = body;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (sent != normalized.split(u'\n'))
        std::abort();
    // And through the code pages the wire uses.
    (void)NarrowCodec("UTF-8").encode(text);
    (void)NarrowCodec("CP932").encode(text);
    return 0;
}
