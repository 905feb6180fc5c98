#pragma once

#include <QString>

// Every text the client puts on the wire, in one place. Each line ends with CR LF.
namespace vostrel::wire {

// "HELO " and what follows the first "@" of the sender (the whole sender without one).
QString heloLine(const QString &sender);
// The envelope, in RFC 5321 form (4.1.2): "MAIL FROM:<sender>", "RCPT TO:<recipient>".
QString mailFromLine(const QString &sender);
QString rcptToLine(const QString &recipient);
QString dataLine();
QString quitLine();

// The DATA content: "Subject:", "X-Mailer:", an empty line, the body with its line ends
// made CR LF and dot-stuffed, and the closing ".".
QString messageText(const QString &subject, const QString &body);

// A value as it may stand inside one command or header line: CR and LF removed.
QString oneLine(const QString &value);

// An address as a path: in angle brackets, unless it already stands in them.
QString path(const QString &address);

} // namespace vostrel::wire
