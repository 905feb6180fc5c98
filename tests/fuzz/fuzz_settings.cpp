// The settings file reader on arbitrary bytes, and the writer's round trip, under a UTF-8 and
// a Shift_JIS locale. Invariants: no crash; no line break stays in a one-line value, and the
// body's are all CR LF; what the reader makes of a file it read every byte of, written in
// the code the rules choose, reads back as exactly the same values: decode, format, decode
// is the identity on them, and the code written holds them all. A file with bytes no code
// reads may lose them at the first save (U+FFFD as "?" in CP932); what the program wrote
// always reads back whole, and from then on nothing changes, not a byte.
#include <cstdlib>

#include "settings/settings_file.h"

using namespace vostrel;

namespace {

SettingsValues valuesOf(const SettingsFileContent &c, CheckState check) {
    auto line = [&](qsizetype i) { return i < c.lines.size() ? c.lines[i] : QString(); };
    return {line(0), line(1), line(2), line(3),
            line(4), line(5), check,   c.body.value_or(QString())};
}

struct Trip {
    SettingsValues values;
    std::optional<TextCode> code;
    bool complete;
};

Trip read(const QByteArray &bytes, const NarrowCodec &locale, CheckState check) {
    const SettingsFileText text = decodeSettingsFile(bytes, locale);
    const SettingsFileContent content = splitSettingsText(text.text);
    if (content.lines.size() > 7)
        std::abort();
    return {valuesOf(content, check), text.code, text.complete};
}

bool holdsAll(const TextCode &code, const SettingsValues &v) {
    for (const TextLine &line : textLines)
        if (!holdsExactly(code, v.*line.value))
            return false;
    return holdsExactly(code, v.body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    static const NarrowCodec locales[] = {NarrowCodec("UTF-8"), NarrowCodec("SHIFT_JIS")};
    const NarrowCodec &locale = locales[data[0] % 2];
    const CheckState check = CheckState((data[0] / 2) % 3);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const Trip first = read(bytes, locale, check);
    for (const TextLine &line : textLines)
        if ((first.values.*line.value).contains(u'\r') ||
            (first.values.*line.value).contains(u'\n'))
            std::abort();
    const QString &body = first.values.body;
    if (body.count(u'\r') != body.count(QStringLiteral("\r\n")) ||
        body.count(u'\n') != body.count(QStringLiteral("\r\n")))
        std::abort();

    const SettingsFileBytes once = settingsFileToSave(first.code, first.values, locale);
    const bool held = holdsAll(once.code, first.values);
    if (first.complete && !held)
        std::abort();
    const Trip second = read(once.bytes, locale, check);
    if (!second.complete || (first.complete && held && second.values != first.values))
        std::abort();
    const QByteArray twice = settingsFileToSave(second.code, second.values, locale).bytes;
    if (twice != once.bytes || read(twice, locale, check).values != second.values)
        std::abort();
    return 0;
}
