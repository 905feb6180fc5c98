#include "settings/settings_file.h"

#include "platform/single_line.h"

#include <algorithm>
#include <utility>

namespace vostrel {

namespace {
constexpr qsizetype valueLines = checkLine + 1;
} // namespace

QByteArray formatSettingsFile(const SettingsValues &v, const TextCode &code) {
    const QString crlf = QStringLiteral("\r\n");
    QString lines;
    // A single-line value never breaks its line, whatever it holds: the lines after it
    // would shift.
    for (const TextLine &line : textLines) {
        lines += singleLine(v.*line.value);
        lines += crlf;
    }
    lines += QStringLiteral(" %1 ").arg(int(v.subjectCheck));
    lines += crlf;
    // The body goes into the file's bytes as it stands, not into one text with the lines
    // before it: a big body would be copied once more.
    QByteArray bytes = encodeText(lines, code);
    appendEncodedText(bytes, v.body, code);
    appendEncodedText(bytes, crlf, code);
    return bytes;
}

SettingsFileText decodeSettingsFile(const QByteArray &bytes, const NarrowCodec &locale) {
    DecodedText read = decodeText(bytes, {locale});
    // Windows' Japanese only for what neither UTF-8 nor the locale's code reads whole: its
    // converter (ICU's, a megabyte of tables) is loaded only then.
    if (!read.complete)
        read = decodeText(bytes, {locale, NarrowCodec("CP932")});
    const bool asciiAlone =
        std::all_of(bytes.begin(), bytes.end(), [](char b) { return quint8(b) < 0x80; });
    std::optional<TextCode> code;
    if (!asciiAlone)
        code = read.code;
    return {std::move(read.text), std::move(code), read.complete};
}

TextCode settingsFileCode(const std::optional<TextCode> &fileCode, const SettingsValues &v,
                          const NarrowCodec &locale) {
    if (!fileCode)
        return {locale.name()};
    if (fileCode->isUnicode() || NarrowCodec(fileCode->name).mimeName() == locale.mimeName())
        return *fileCode;
    const auto holds = [&](const QString &text) { return holdsExactly(*fileCode, text); };
    const bool holdsAll =
        holds(v.body) && std::all_of(textLines.begin(), textLines.end(),
                                     [&](const TextLine &line) { return holds(v.*line.value); });
    return holdsAll ? *fileCode : TextCode{"UTF-8"};
}

SettingsFileBytes settingsFileToSave(const std::optional<TextCode> &fileCode,
                                     const SettingsValues &values, const NarrowCodec &locale) {
    SettingsFileBytes file;
    file.code = settingsFileCode(fileCode, values, locale);
    file.bytes = formatSettingsFile(values, file.code);
    if (file.code.isUnicode())
        return file; // read as what it is: its byte order mark, or valid UTF-8
    const std::optional<TextCode> readAs = decodeSettingsFile(file.bytes, locale).code;
    if (readAs && NarrowCodec(readAs->name).mimeName() != NarrowCodec(file.code.name).mimeName()) {
        file.code = {"UTF-8"};
        file.bytes = formatSettingsFile(values, file.code);
    }
    return file;
}

namespace {

// Where the line that begins at pos ends, and where the next begins: at a CR LF, a lone CR
// or a lone LF, or at the end of the text.
std::pair<qsizetype, qsizetype> lineEnd(QStringView text, qsizetype pos) {
    const qsizetype size = text.size();
    while (pos < size && text[pos] != u'\r' && text[pos] != u'\n')
        ++pos;
    if (pos == size)
        return {pos, pos};
    const bool crLf = text[pos] == u'\r' && pos + 1 < size && text[pos + 1] == u'\n';
    return {pos, pos + (crLf ? 2 : 1)};
}

// The body's lines with CR LF between them, as the text box has them; a line at a time.
QString withCrLf(QStringView body) {
    QString out;
    out.reserve(body.size() + body.size() / 32);
    for (qsizetype pos = 0;;) {
        const auto [end, next] = lineEnd(body, pos);
        out += body.sliced(pos, end - pos);
        if (end == body.size())
            return out;
        out += QStringLiteral("\r\n");
        pos = next;
    }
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
