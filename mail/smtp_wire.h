#pragma once

#include <QByteArray>
#include <QString>

#include "platform/narrow_codec.h"

// Every text the client puts on the wire, in one place. Each line ends with CR LF.
namespace vostrel::wire {

// The longest line a server must take, without its CR LF (RFC 5321, 4.5.3.1.6).
inline constexpr qsizetype maxLineOctets = 998;

// The address that an address field gives, as the envelope carries it: "addr", "<addr>"
// and "Name <addr>" all give addr, without the blanks around it and without CR or LF.
QString address(const QString &field);
// The mail domain of an address field: what follows the first "@" of its address (the
// whole address when it has none).
QString domainOf(const QString &field);

// "HELO " and the sender's mail domain.
QString heloLine(const QString &sender);
// The envelope, in RFC 5321 form (4.1.2): "MAIL FROM:<addr>", "RCPT TO:<addr>".
QString mailFromLine(const QString &sender);
QString rcptToLine(const QString &recipient);
QString dataLine();
QString quitLine();

// The DATA content in the wire's code page: "Subject:", "X-Mailer:", an empty line, the
// body with its line ends made CR LF, and the closing ".". No line is longer than
// maxLineOctets: a longer body line goes out in pieces, each a line of its own, cut between
// characters; a longer Subject is folded. Every line that begins with "." gets one more in
// front.
QByteArray message(const QString &subject, const QString &body, const NarrowCodec &codec);

// A value as it may stand inside one command or header line: CR and LF removed.
QString oneLine(const QString &value);

} // namespace vostrel::wire
