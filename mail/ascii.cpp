#include "mail/ascii.h"

#include <algorithm>
#include <cstring>

namespace vostrel {

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isAscii(QByteArrayView bytes) {
    // A text that is not ASCII usually shows it early: the words are looked at in blocks,
    // and the first block that shows a high bit ends the look.
    constexpr quint64 highBits = 0x8080808080808080ULL;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    quint64 seen = 0;
    while (end - p >= 256) {
        for (const char *const stop = p + 256; p != stop; p += 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            seen |= word;
        }
        if (seen & highBits)
            return false;
    }
    for (; p != end; ++p)
        seen |= quint8(*p);
    return (seen & highBits) == 0;
}

} // namespace vostrel
