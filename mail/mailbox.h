#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// What an address field (送信者, 宛先, 宛先２) holds, as far as the envelope needs to know.
namespace vostrel::mailbox {

// One mailbox: the name shown for it (may be empty) and its address.
struct Mailbox {
    QString name;
    QString address;
};

// The mailbox of a field that holds one: "addr", "<addr>" or "Name <addr>", where the name is
// a phrase (words, quoted strings, blanks; any script) and the address is one word with no
// blank, comma or bracket outside quotes. The address comes without the blanks around it;
// the name is the phrase as a reader shows it, each quoted string without its quotes and
// backslashes, without the blanks at its ends. Nothing for anything else: two addresses
// ("Taro <a@x>, Jiro <b@x>", "a@x b@y"), a group, a stray bracket, empty brackets. An empty
// field gives an empty address.
std::optional<Mailbox> singleMailbox(QStringView field);
// The address of singleMailbox.
std::optional<QString> singleAddress(QStringView field);

// The address with its domain (what follows its last "@") in the ASCII form of IDNA
// ("taro@メール.example" gives "taro@xn--...example"): the form every server takes without
// SMTPUTF8. A local part that is not ASCII has no such form and stays as it is; so does a
// domain that is no valid international name.
QString withAsciiDomain(const QString &address);

} // namespace vostrel::mailbox
