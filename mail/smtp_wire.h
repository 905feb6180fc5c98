#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "platform/narrow_codec.h"

// Every text the client puts on the wire, in one place. Each line ends with CR LF.
namespace vostrel::wire {

// The longest line a server must take, without its CR LF (RFC 5321, 4.5.3.1.6).
inline constexpr qsizetype maxLineOctets = 998;

// The address that an address field gives, as the envelope and the From and To fields carry
// it: "addr", "<addr>" and "Name <addr>" all give addr, without the blanks around it, its
// domain in IDNA's ASCII form; a local part that is not ASCII goes in UTF-8 whatever the
// code page. A field that is not one mailbox (two addresses, say) gives the field as
// written, its tabs as blanks, for the server to refuse. A line break in it is what it is in
// a one-line field (platform/single_line.h): never a line of its own; a control character
// (a NUL from a hand-edited file) is left out.
QString address(const QString &field);
// The host that the SMTP server field names: one line, without the blanks at its ends, as
// the address fields are read.
QString host(const QString &field);
// The mail domain of an address field: what follows the first "@" of its address (the
// whole address when it has none).
QString domainOf(const QString &field);

// "HELO " and the name the client gives itself (see clientName).
QString heloLine(const QString &clientName);
// The envelope, in RFC 5321 form (4.1.2): "MAIL FROM:<addr>", "RCPT TO:<addr>". Commands
// go on the wire in UTF-8, whatever the code page of the message.
QString mailFromLine(const QString &sender);
QString rcptToLine(const QString &recipient);
QString dataLine();
QString quitLine();

// How the client names itself (RFC 5321, 4.1.1.1 and 4.1.3): the machine's fully-qualified
// domain name when it has one, else the address literal of the connection's local end,
// "[192.0.2.5]" or "[IPv6:2001:db8::5]".
QString clientName(const QString &fullName, const QString &localAddress);
// Whether a name is a fully-qualified domain name in the letters HELO allows (RFC 1123).
bool isDomainName(const QString &name);

// The header fields of the message that are not fixed.
struct MessageHeader {
    QString subject;
    QString sender;    // the field as written: "addr", "<addr>" or "Name <addr>"
    QString recipient; // of the pass, as written
    QString date;      // the Date field's value: dateValue() of the time of the pass
    QString messageId; // without its angle brackets
};

// A Message-ID that no other pass, here or elsewhere, gives: the time and 64 random bits,
// "@" and the sender's mail domain.
QString messageId(const QString &sender, const QDateTime &date, quint64 random);
// The Date field's value in RFC 5322 form (3.3), Qt's RFC 2822 one: English names whatever
// the locale, the zone as a number, no day of the week (which RFC 5322 leaves out at will):
// "20 Dec 2026 09:05:00 +0900".
QString dateValue(const QDateTime &date);

// The DATA content in the wire's code page: the header (Subject, X-Mailer, From, To, Date,
// Message-ID and the MIME fields that name the code page), an empty line, the body with
// its line ends made CR LF, and the closing ".". Every line that begins with "." gets one
// more in front. A Subject of plain ASCII words goes as it is, folded before a blank that
// stands alone; any other as RFC 2047 encoded-words. From and To carry the name typed
// (as it is, quoted, or as encoded-words) and the address. Either way a reader gets back
// exactly what was typed, as the code page holds it. Text of ASCII alone is labelled
// US-ASCII in CP932, else with the code page's MIME name.
// No line is longer than maxLineOctets: a body with a longer line goes in quoted-printable,
// which the reader joins again; every other body as it is (7bit or 8bit).
// A value that holds line breaks stands on its line as the one-line fields hold it
// (platform/single_line.h); no control character but the body's own line breaks and tabs
// reaches the wire (a tab of the Subject or a name only inside an encoded-word), and a NUL
// of the body is left out. The body is let go once encoded: a big one's memory is free
// again for the message.
QByteArray message(const MessageHeader &header, QString body, const NarrowCodec &codec);

} // namespace vostrel::wire
