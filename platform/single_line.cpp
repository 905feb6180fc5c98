#include "platform/single_line.h"

#include <algorithm>

namespace vostrel {

namespace {

bool isBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}

} // namespace

QString singleLine(QStringView in) {
    qsizetype begin = 0;
    qsizetype end = in.size();
    while (begin < end && isBreak(in[begin]))
        ++begin;
    while (end > begin && isBreak(in[end - 1]))
        --end;
    QString out;
    out.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        if (!isBreak(in[i])) {
            out += in[i];
            continue;
        }
        out += u' ';
        while (i + 1 < end && isBreak(in[i + 1]))
            ++i;
    }
    return out;
}

QString singleLineAfterEdit(QStringView before, QStringView after, int *cursor) {
    const qsizetype n = after.size();
    const qsizetype shorter = std::min(before.size(), n);
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[n - 1 - suffix])
        ++suffix;
    // What was there before keeps its place; should it hold a break itself (a text set
    // before this rule applied), that is made one line as well.
    const QString head = singleLine(after.first(prefix));
    const QString middle = singleLine(after.sliced(prefix, n - prefix - suffix));
    const QString tail = singleLine(after.last(suffix));
    const QString out = head + middle + tail;
    if (cursor) {
        const qsizetype c = std::clamp<qsizetype>(*cursor, 0, n);
        if (c >= n - suffix)
            *cursor = int(out.size() - (n - c));
        else if (c <= prefix)
            *cursor = int(std::min<qsizetype>(c, head.size()));
        else
            *cursor = int(head.size() + singleLine(after.sliced(prefix, c - prefix)).size());
    }
    return out;
}

} // namespace vostrel
