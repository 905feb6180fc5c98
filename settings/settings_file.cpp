#include "settings/settings_file.h"

#include "platform/single_line.h"

#include <utility>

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

namespace {

// Where the line that begins at pos ends, and where the next begins: at a CR LF, a lone CR
// or a lone LF, or at the end of the text.
std::pair<qsizetype, qsizetype> lineEnd(const QString &text, qsizetype pos) {
    const qsizetype size = text.size();
    while (pos < size && text[pos] != u'\r' && text[pos] != u'\n')
        ++pos;
    if (pos == size)
        return {pos, pos};
    const bool crLf = text[pos] == u'\r' && pos + 1 < size && text[pos + 1] == u'\n';
    return {pos, pos + (crLf ? 2 : 1)};
}

// The body's lines with CR LF between them, as the text box has them.
QString withCrLf(QStringView body) {
    QString out;
    out.reserve(body.size() + body.size() / 32);
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("\r\n");
            if (c == u'\r' && i + 1 < body.size() && body[i + 1] == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

SettingsFileContent splitSettingsText(const QString &text) {
    SettingsFileContent out;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (out.lines.size() < valueLines && pos < size) {
        const auto [end, next] = lineEnd(text, pos);
        out.lines.append(text.mid(pos, end - pos));
        pos = next;
    }
    if (out.lines.size() == valueLines && pos < size) {
        qsizetype end = size;
        if (text.endsWith(QStringLiteral("\r\n")))
            end -= 2;
        else if (text.endsWith(u'\r') || text.endsWith(u'\n'))
            end -= 1;
        out.body = withCrLf(QStringView(text).sliced(pos, qMax<qsizetype>(end - pos, 0)));
    }
    return out;
}

} // namespace vostrel
