#pragma once

#include <QByteArray>
#include <optional>

namespace vostrel {

// One whole server reply: all its lines, each with its line end as received.
struct SmtpReply {
    int code = -1;   // the three digits of the reply, -1 when it does not start with them
    QByteArray text; // the reply as received
    bool tooLarge = false;
};

// Cuts the byte stream from the server into replies (RFC 5321, 4.2.1). A reply is complete
// when a line that is not a "ddd-" continuation line ends, with CR LF or with LF alone. Bytes may
// come in any pieces; the buffer is bounded, and a reply past the bound is taken as an error reply.
class ReplyFramer {
public:
    static constexpr qsizetype maxReplySize = 64 * 1024;

    void feed(QByteArrayView bytes);
    // The next complete reply, if the buffer holds one.
    std::optional<SmtpReply> take();
    void clear();

    qsizetype buffered() const { return m_buffer.size(); }
    // The bytes held back: the start of a reply not complete yet.
    const QByteArray &bufferedBytes() const { return m_buffer; }

private:
    QByteArray m_buffer;
    qsizetype m_scanned = 0;   // bytes already looked at for a line end
    qsizetype m_lineStart = 0; // start of the line being scanned
};

} // namespace vostrel
