// The settings file reader on arbitrary bytes, and the writer's round trip.
// Invariants: no crash; whatever the reader makes of a file, the writer writes it so that
// the reader gets exactly the same values back, and writing those again gives the same bytes;
// a single-line value loses no more than its line breaks.
#include <cstdlib>

#include "settings/settings_file.h"

using namespace vostrel;

namespace {

SettingsValues valuesOf(const SettingsFileContent &c, CheckState check) {
    auto line = [&](qsizetype i) { return i < c.lines.size() ? c.lines[i] : QString(); };
    return {line(0), line(1), line(2), line(3),
            line(4), line(5), check,   c.body.value_or(QString())};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const NarrowCodec codec(data[0] & 1 ? "CP932" : "UTF-8");
    const CheckState check = CheckState((data[0] >> 1) % 3);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const SettingsFileContent first = splitSettingsText(decodeSettingsFile(bytes, codec).text);
    if (first.lines.size() > 7)
        std::abort();
    // One trip through the code page may lose what it cannot hold; from then on nothing
    // may change.
    const QByteArray once = formatSettingsFile(valuesOf(first, check), {codec.name()});
    const SettingsValues v1 =
        valuesOf(splitSettingsText(decodeSettingsFile(once, codec).text), check);
    const QByteArray twice = formatSettingsFile(v1, {codec.name()});
    const SettingsValues v2 =
        valuesOf(splitSettingsText(decodeSettingsFile(twice, codec).text), check);
    if (v1 != v2 || formatSettingsFile(v2, {codec.name()}) != twice)
        std::abort();
    // No line break stays in a one-line value; the body's are all CR LF.
    for (const QString &line : first.lines)
        if (line.contains(u'\r') || line.contains(u'\n'))
            std::abort();
    if (const QString body = first.body.value_or(QString());
        body.count(u'\r') != body.count(QStringLiteral("\r\n")) ||
        body.count(u'\n') != body.count(QStringLiteral("\r\n")))
        std::abort();
    return 0;
}
