#include "mail/reply_framer.h"

namespace vostrel {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The code a line starts with, or -1.
int lineCode(const char *line, qsizetype length) {
    if (length < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]))
        return -1;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

} // namespace

void ReplyFramer::feed(QByteArrayView bytes) {
    m_buffer.append(bytes);
}

void ReplyFramer::clear() {
    m_buffer.clear();
    m_scanned = 0;
    m_lineStart = 0;
}

std::optional<SmtpReply> ReplyFramer::take() {
    const char *data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    // Resume where the last call stopped, so feeding byte by byte stays linear.
    // A line ends at LF, with the CR before it or without (as Postfix's own client reads
    // replies: a server, or a rig typed into nc, may end its lines with LF alone).
    for (qsizetype i = m_scanned; i < size; ++i) {
        if (data[i] != '\n')
            continue;
        const bool cr = i > m_lineStart && data[i - 1] == '\r';
        const qsizetype lineLength = i - (cr ? 1 : 0) - m_lineStart; // without its line end
        const char *line = data + m_lineStart;
        const bool continues = lineCode(line, lineLength) >= 0 && lineLength > 3 && line[3] == '-';
        if (continues) {
            m_lineStart = i + 1;
            continue;
        }
        // Last line of the reply: its code must be the one the reply started with.
        SmtpReply reply;
        const qsizetype end = i + 1;
        if (end > maxReplySize) {
            reply.text = m_buffer.left(maxReplySize);
            reply.tooLarge = true;
            m_buffer.remove(0, end);
            m_scanned = 0;
            m_lineStart = 0;
            return reply;
        }
        reply.text = m_buffer.left(end);
        const int first = lineCode(data, end);
        const int last = lineCode(line, lineLength);
        // The code stands alone, before a blank, a hyphen or the line's end.
        const bool firstOk =
            first >= 0 && (data[3] == ' ' || data[3] == '-' || data[3] == '\r' || data[3] == '\n');
        reply.code = (firstOk && first == last) ? first : -1;
        m_buffer.remove(0, end);
        m_scanned = 0;
        m_lineStart = 0;
        return reply;
    }
    m_scanned = size;
    if (size > maxReplySize) {
        SmtpReply reply;
        reply.text = m_buffer.left(maxReplySize);
        reply.tooLarge = true;
        clear();
        return reply;
    }
    return std::nullopt;
}

} // namespace vostrel
