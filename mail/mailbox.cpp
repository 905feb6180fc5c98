#include "mail/mailbox.h"

#include "mail/ascii.h"

#include <QUrl>

namespace vostrel::mailbox {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Characters that have a meaning of their own in an address list outside quotes (RFC 5322,
// 3.2.3), "." and "@" aside.
bool isSpecial(QChar c) {
    return c == u'(' || c == u')' || c == u'<' || c == u'>' || c == u'[' || c == u']' ||
           c == u':' || c == u';' || c == u',' || c == u'\\';
}

// Calls visit(i) for each character of text outside quoted strings; false when a quoted
// string is not closed.
template <typename Visit> bool forEachUnquoted(QStringView text, Visit visit) {
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'\\')
                ++i; // the quoted pair's second character
            else if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"')
            quoted = true;
        else
            visit(i);
    }
    return !quoted;
}

// One address: one word, nothing outside quotes that would end it or start another.
bool isOneAddress(QStringView a) {
    bool ok = true;
    const bool closed = forEachUnquoted(a, [&](qsizetype i) {
        if (isBlank(a[i]) || isSpecial(a[i]))
            ok = false;
    });
    return ok && closed;
}

// A display name: words and quoted strings; no "@" and no specials outside quotes.
bool isPhrase(QStringView name) {
    bool ok = true;
    const bool closed = forEachUnquoted(name, [&](qsizetype i) {
        if (name[i] == u'@' || isSpecial(name[i]))
            ok = false;
    });
    return ok && closed;
}

// A phrase as a reader shows it: quoted strings without their quotes, quoted pairs as the
// character they stand for, a tab as a blank.
QString phraseText(QStringView phrase) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < phrase.size(); ++i) {
        const QChar c = phrase[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted && c == u'\\' && i + 1 < phrase.size())
            ++i;
        // A tab among the words of a name is a blank, as readers show it.
        out += phrase[i] == u'\t' ? QChar(u' ') : phrase[i];
    }
    return out.trimmed();
}

} // namespace

std::optional<QString> singleAddress(QStringView field) {
    std::optional<Mailbox> one = singleMailbox(field);
    return one ? std::optional<QString>(std::move(one->address)) : std::nullopt;
}

std::optional<Mailbox> singleMailbox(QStringView field) {
    const QStringView f = field.trimmed();
    if (f.isEmpty())
        return Mailbox{};
    // Where the brackets stand outside quotes.
    qsizetype open = -1;
    qsizetype close = -1;
    int brackets = 0;
    const bool closed = forEachUnquoted(f, [&](qsizetype i) {
        if (f[i] == u'<') {
            open = i;
            ++brackets;
        } else if (f[i] == u'>') {
            close = i;
            ++brackets;
        }
    });
    if (!closed)
        return std::nullopt;
    if (brackets == 0)
        return isOneAddress(f) ? std::optional<Mailbox>(Mailbox{{}, f.toString()}) : std::nullopt;
    // "<addr>" or "Name <addr>": one pair, the address last.
    if (brackets != 2 || open < 0 || close != f.size() - 1 || open > close)
        return std::nullopt;
    const QStringView address = f.sliced(open + 1, close - open - 1).trimmed();
    if (address.isEmpty() || !isOneAddress(address) || !isPhrase(f.first(open)))
        return std::nullopt;
    return Mailbox{phraseText(f.first(open)), address.toString()};
}

QString withAsciiDomain(const QString &address) {
    const qsizetype at = address.lastIndexOf(u'@');
    if (at < 0)
        return address;
    const QString domain = address.sliced(at + 1);
    if (isAscii(domain))
        return address;
    const QByteArray ace = QUrl::toAce(domain);
    if (ace.isEmpty())
        return address;
    return address.first(at + 1) + QString::fromLatin1(ace);
}

} // namespace vostrel::mailbox
