#include "settings/settings_file.h"

#include "platform/single_line.h"

namespace vostrel {

namespace {
constexpr qsizetype valueLines = checkLine + 1;
} // namespace

QByteArray formatSettingsFile(const SettingsValues &v, const NarrowCodec &codec) {
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    text.reserve(v.body.size() + 256);
    // A single-line value never breaks its line, whatever it holds: the lines after it
    // would shift.
    for (const TextLine &line : textLines) {
        text += singleLine(v.*line.value);
        text += crlf;
    }
    text += QStringLiteral(" %1 ").arg(int(v.subjectCheck));
    text += crlf;
    text += v.body;
    text += crlf;
    return codec.encode(text);
}

QString decodeSettingsFile(const QByteArray &bytes, const NarrowCodec &codec) {
    bool ok = false;
    QString text = codec.decode(bytes, &ok);
    if (ok || codec.isCp932())
        return text;
    const QString cp932 = NarrowCodec("CP932").decode(bytes, &ok);
    return ok ? cp932 : text;
}

SettingsFileContent splitSettingsText(const QString &text) {
    // A file that holds no CR at all was written with LF line ends (by an editor here, or
    // by cat): its lines end at LF. Any other file keeps the rule of the files this program
    // writes, where a line ends at CR or CR LF and a lone LF is part of the text.
    const bool lfFile = !text.contains(u'\r');
    const QChar lineEnd = lfFile ? u'\n' : u'\r';
    SettingsFileContent out;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (out.lines.size() < valueLines && pos < size) {
        qsizetype end = text.indexOf(lineEnd, pos);
        if (end < 0)
            end = size;
        out.lines.append(text.mid(pos, end - pos));
        pos = end;
        if (pos < size) { // at the line end
            ++pos;
            if (!lfFile && pos < size && text[pos] == u'\n')
                ++pos;
        }
    }
    if (out.lines.size() == valueLines && pos < size) {
        qsizetype end = size;
        if (text.endsWith(QStringLiteral("\r\n")))
            end -= 2;
        else if (text.endsWith(lineEnd))
            end -= 1;
        out.body = text.mid(pos, qMax<qsizetype>(end - pos, 0));
        if (lfFile)
            out.body->replace(u'\n', QStringLiteral("\r\n"));
    }
    return out;
}

} // namespace vostrel
