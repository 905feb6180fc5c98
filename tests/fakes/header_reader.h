#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "platform/narrow_codec.h"

namespace vostrel::fake {

// A header field's value read back as a mail reader reads it (RFC 5322, 2.2.3 and RFC 2047):
// the line breaks of the folding taken out, the blanks after the colon dropped, each
// encoded-word (a whole blank-separated word) decoded, and the blanks between two
// encoded-words dropped. The MS932 label is read as CP932.
// message: the DATA content; name: the field's name. lines: the field's lines, trimmed.
inline QString readHeaderField(const QByteArray &message, const QByteArray &name,
                               QStringList *lines = nullptr) {
    const QByteArray tag = name + ':';
    const qsizetype start = message.startsWith(tag) ? 0 : message.indexOf("\r\n" + tag) + 2;
    if (start < 0)
        return {};
    qsizetype end = start;
    do
        end = message.indexOf("\r\n", end + 1);
    while (end >= 0 && end + 2 < message.size() &&
           (message[end + 2] == ' ' || message[end + 2] == '\t'));
    const QByteArray field = message.mid(start + tag.size(), end - start - tag.size());
    if (lines)
        for (const QByteArray &line : field.split('\n'))
            lines->append(QString::fromLatin1(line.trimmed()));
    QByteArray unfolded = field;
    unfolded.replace("\r\n", "");
    while (unfolded.startsWith(' ') || unfolded.startsWith('\t'))
        unfolded.remove(0, 1);
    static const QRegularExpression token("[ \\t]+|[^ \\t]+");
    static const QRegularExpression encoded("^=\\?([^?]+)\\?[Bb]\\?([^?]*)\\?=$");
    QString out;
    QString blanks;         // held until it is known what follows them
    bool afterWord = false; // the last word was an encoded-word
    for (auto it = token.globalMatch(QString::fromLatin1(unfolded)); it.hasNext();) {
        const QString t = it.next().captured();
        if (t[0] == u' ' || t[0] == u'\t') {
            blanks = t;
            continue;
        }
        const QRegularExpressionMatch m = encoded.match(t);
        if (!(m.hasMatch() && afterWord))
            out += blanks;
        blanks.clear();
        afterWord = m.hasMatch();
        if (!afterWord) {
            out += t;
            continue;
        }
        const QByteArray charset = m.captured(1).toLatin1();
        const QByteArray bytes = QByteArray::fromBase64(m.captured(2).toLatin1());
        out += NarrowCodec(charset == "MS932" ? "CP932" : charset).decode(bytes);
    }
    return out + blanks;
}

} // namespace vostrel::fake
