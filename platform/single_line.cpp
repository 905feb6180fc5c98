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
    const qsizetype c = cursor ? std::clamp<qsizetype>(*cursor, 0, n) : n;
    // The cursor ends what was put in: what follows it is what followed the edit's stretch
    // before. That tells a paste whose end repeats the text after the cursor from one that
    // does not. Failing that (no cursor, or an edit that left it elsewhere), the longest
    // common beginning, then the longest common end of what is left.
    qsizetype prefix = 0;
    qsizetype suffix = 0;
    if (cursor && before.endsWith(after.sliced(c))) {
        suffix = n - c;
        while (prefix < shorter - suffix && before[prefix] == after[prefix])
            ++prefix;
    } else {
        while (prefix < shorter && before[prefix] == after[prefix])
            ++prefix;
        while (suffix < shorter - prefix &&
               before[before.size() - 1 - suffix] == after[n - 1 - suffix])
            ++suffix;
    }
    // What was there before keeps its place; should it hold a break itself (a text set
    // before this rule applied), that is made one line as well.
    const QString head = singleLine(after.first(prefix));
    const QString middle = singleLine(after.sliced(prefix, n - prefix - suffix));
    const QString tail = singleLine(after.last(suffix));
    const QString out = head + middle + tail;
    if (cursor) {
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
