#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <algorithm>

#include "fakes/header_reader.h"
#include "mail/smtp_wire.h"

using namespace vostrel;

namespace {

// A fixed offset of nine hours rather than a named zone, so the expected "+0900" depends neither
// on the machine's zone nor on its time zone data.
const QDateTime nineFive(QDate(2026, 12, 20), QTime(9, 5), QTimeZone(9 * 3600));

// Sender and recipient carry names on purpose: message() expects the bare addresses in From and
// To. The id has no angle brackets here, as the expected Message-ID line shows them added around
// it. Designated initializers must stay in the order in which MessageHeader declares its fields.
wire::MessageHeader headerWith(const QString &subject) {
    return {.subject = subject,
            .sender = QStringLiteral("Me <me@example.com>"),
            .recipient = QStringLiteral("You <you@example.org>"),
            .date = wire::dateValue(nineFive),
            .messageId = QStringLiteral("id.1@example.com")};
}

// The optional list hands back the pieces the reader found, which encodedSubject() then checks one
// by one as encoded-words.
QString decodedSubject(const QByteArray &message, QStringList *lines = nullptr) {
    return fake::readHeaderField(message, "Subject", lines);
}

} // namespace

class TstSmtpWire : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The full name is expected back only where it is a dotted ASCII host name with well-formed
    // labels. In the other rows the local address stands in as a literal in square brackets.
    void clientName_data() {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("localAddress");
        QTest::addColumn<QString>("name");
        QTest::newRow("a name with its domain") << "pc17.example.co.jp"
                                                << "192.0.2.5"
                                                << "pc17.example.co.jp";
        QTest::newRow("no domain: IPv4 literal") << ""
                                                 << "192.0.2.5"
                                                 << "[192.0.2.5]";
        // The tag "IPv6:" is followed by the address as it stands, so "::1" gives three colons in
        // a row.
        QTest::newRow("no domain: IPv6 literal") << ""
                                                 << "::1"
                                                 << "[IPv6:::1]";
        QTest::newRow("a bare host name is no domain") << "vm"
                                                       << "127.0.0.1"
                                                       << "[127.0.0.1]";
        QTest::newRow("localdomain is no domain") << "vm.localdomain"
                                                  << "127.0.0.1"
                                                  << "[127.0.0.1]";
        QTest::newRow("letters HELO does not allow") << "my_pc.example"
                                                     << "10.0.0.7"
                                                     << "[10.0.0.7]";
        // U+FF11 counts as a digit for Unicode-aware tests such as QChar::isDigit(), so the name
        // check has to compare against the ASCII ranges.
        QTest::newRow("full-width digit") << "pc１.example"
                                          << "10.0.0.7"
                                          << "[10.0.0.7]";
        QTest::newRow("non-ASCII name") << "ホスト.example"
                                        << "10.0.0.7"
                                        << "[10.0.0.7]";
        QTest::newRow("a label that ends in a hyphen") << "pc-.example"
                                                       << "10.0.0.7"
                                                       << "[10.0.0.7]";
        QTest::newRow("a trailing dot") << "pc17.example.jp."
                                        << "10.0.0.7"
                                        << "[10.0.0.7]";
        QTest::newRow("an empty label") << "pc17..example.jp"
                                        << "10.0.0.7"
                                        << "[10.0.0.7]";
    }
    void clientName() {
        QFETCH(QString, fullName);
        QFETCH(QString, localAddress);
        QFETCH(QString, name);
        QCOMPARE(wire::clientName(fullName, localAddress), name);
        // The same name must reach the command unchanged, followed by one blank-free CR LF.
        QCOMPARE(wire::heloLine(wire::clientName(fullName, localAddress)), "HELO " + name + "\r\n");
    }

    void envelope_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain address: angle brackets, no blank") << "a@b"
                                                                 << "<a@b>";
        QTest::newRow("already in angle brackets: not doubled") << "<a@b>"
                                                                << "<a@b>";
        QTest::newRow("name and address") << "Alice <alice@example.test>"
                                          << "<alice@example.test>";
        QTest::newRow("quoted name with brackets") << "\"A <x>\" <a@b>"
                                                   << "<a@b>";
        QTest::newRow("blanks around") << " bob@example.net "
                                       << "<bob@example.net>";
        QTest::newRow("blanks inside the brackets") << "Bob < bob@example.net >"
                                                    << "<bob@example.net>";
        QTest::newRow("one bracket only: wrapped") << "<a@b"
                                                   << "<<a@b>";
        QTest::newRow("a line break is a blank: one command, refused as written")
            << "c@d\r\nRCPT TO:<evil@x>"
            << "<c@d RCPT TO:<evil@x>>";
        QTest::newRow("trailing CR LF of a paste") << "carol@example.test\r\n"
                                                   << "<carol@example.test>";
        QTest::newRow("empty") << ""
                               << "<>";
        // A field that is not one mailbox goes as written: the server refuses it and the
        // user is told, rather than one of two recipients dropped without a word.
        QTest::newRow("two named mailboxes: never cut to one")
            << "Taro <a@example.test>, Jiro <b@example.test>"
            << "<Taro <a@example.test>, Jiro <b@example.test>>";
        QTest::newRow("two addresses and a comma") << "a@x.test,b@y.test"
                                                   << "<a@x.test,b@y.test>";
        QTest::newRow("two addresses and a blank") << "a@x.test b@y.test"
                                                   << "<a@x.test b@y.test>";
        QTest::newRow("a group") << "team: a@x.test;"
                                 << "<team: a@x.test;>";
        QTest::newRow("a name with an unquoted comma") << "Yamada, Taro <t@x.test>"
                                                       << "<Yamada, Taro <t@x.test>>";
        QTest::newRow("a quoted name with a comma") << "\"Yamada, Taro\" <t@x.test>"
                                                    << "<t@x.test>";
        QTest::newRow("a Japanese name") << "山田 太郎 <taro@example.jp>"
                                         << "<taro@example.jp>";
        QTest::newRow("a quoted local part with a blank") << "\"taro yamada\"@example.jp"
                                                          << "<\"taro yamada\"@example.jp>";
        // An international domain in IDNA's ASCII form.
        QTest::newRow("international domain") << "taro@メール.example"
                                              << "<taro@xn--4dkua4c.example>";
        QTest::newRow("international domain, named") << "太郎 <taro@メール.example>"
                                                     << "<taro@xn--4dkua4c.example>";
        QTest::newRow("ideographic full stop") << "taro@メール。example"
                                               << "<taro@xn--4dkua4c.example>";
        QTest::newRow("full-width letters") << "taro@ｅｘａｍｐｌｅ.jp"
                                            << "<taro@example.jp>";
        QTest::newRow("ASCII domain as typed") << "Taro@Example.COM"
                                               << "<Taro@Example.COM>";
        // No ASCII form without SMTPUTF8: as typed.
        QTest::newRow("Japanese local part") << "太郎@example.jp"
                                             << "<太郎@example.jp>";
        QTest::newRow("no valid international name") << "a@bad..例"
                                                     << "<a@bad..例>";
        // One mailbox only: the address last, alone in its brackets, a name that is no
        // address, brackets that hold one.
        QTest::newRow("a bracketed address and a bare one") << "<a@x.test>, b@y.test"
                                                            << "<<a@x.test>, b@y.test>";
        QTest::newRow("something after the brackets") << "Taro <t@x.test> junk"
                                                      << "<Taro <t@x.test> junk>";
        QTest::newRow("an address for a name") << "a@x.test <b@y.test>"
                                               << "<a@x.test <b@y.test>>";
        QTest::newRow("empty brackets are no null sender") << "Taro <>"
                                                           << "<Taro <>>";
        QTest::newRow("quoted pairs in the name") << "\"Taro \\\"T\\\" Y\" <t@x.test>"
                                                  << "<t@x.test>";
        QTest::newRow("the domain follows the last @") << "\"a@b\"@メール.example"
                                                       << "<\"a@b\"@xn--4dkua4c.example>";
        QTest::newRow("a tab is a blank: two addresses") << "a@x.test\tb@y.test"
                                                         << "<a@x.test b@y.test>";
        QTest::newRow("a tab before the brackets") << "Taro\t<t@x.test>"
                                                   << "<t@x.test>";
        // No control character reaches a command.
        QTest::newRow("a NUL from a hand-edited file") << QString("a") + QChar(0) + "b@x.test"
                                                       << "<ab@x.test>";
        QTest::newRow("an escape sequence") << "a@x.test\x1b[31m"
                                            << "<a@x.test[31m>";
        QTest::newRow("DEL and a C1 control")
            << QString("a") + QChar(0x7F) + "b" + QChar(0x85) + "c@x.test"
            << "<abc@x.test>";
    }
    void envelope() {
        QFETCH(QString, address);
        QFETCH(QString, path);
        QCOMPARE(wire::mailFromLine(address), "MAIL FROM:" + path + "\r\n");
        QCOMPARE(wire::rcptToLine(address), "RCPT TO:" + path + "\r\n");
    }

    void commands() {
        QCOMPARE(wire::dataLine(), QString("DATA\r\n"));
        QCOMPARE(wire::quitLine(), QString("QUIT\r\n"));
    }

    // From and To: the name as typed, plain, quoted or as encoded-words; the address in UTF-8
    // whatever the code page.
    void mailboxFields_data() {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("value"); // after "From: ", without its CR LF
        const QByteArray utf8 = "UTF-8";
        const QByteArray cp932 = "CP932";
        QTest::newRow("bare address") << utf8 << "taro@example.jp" << QByteArray("taro@example.jp");
        QTest::newRow("in brackets: bare")
            << utf8 << "<taro@example.jp>" << QByteArray("taro@example.jp");
        QTest::newRow("a name of words")
            << utf8 << "Taro Yamada <t@x.test>" << QByteArray("Taro Yamada <t@x.test>");
        QTest::newRow("a name with a comma: quoted")
            << utf8 << "\"Yamada, Taro\" <taro@example.jp>"
            << QByteArray("\"Yamada, Taro\" <taro@example.jp>");
        QTest::newRow("quotes it does not need")
            << utf8 << "\"Taro\" <t@x.test>" << QByteArray("Taro <t@x.test>");
        QTest::newRow("a dot: quoted")
            << utf8 << "T. Yamada <t@x.test>" << QByteArray("\"T. Yamada\" <t@x.test>");
        QTest::newRow("two blanks: quoted")
            << utf8 << "Taro  Yamada <t@x.test>" << QByteArray("\"Taro  Yamada\" <t@x.test>");
        QTest::newRow("quotes in the name") << utf8 << "\"Taro \\\"T\\\" Y\" <t@x.test>"
                                            << QByteArray("\"Taro \\\"T\\\" Y\" <t@x.test>");
        QTest::newRow("Japanese name")
            << utf8 << "山田 太郎 <taro@example.jp>"
            << QByteArray("=?UTF-8?B?5bGx55SwIOWkqumDjg==?= <taro@example.jp>");
        QTest::newRow("Japanese name, CP932")
            << cp932 << "山田 太郎 <taro@example.jp>"
            << QByteArray("=?MS932?B?jlKTYyCRvphZ?= <taro@example.jp>");
        QTest::newRow("a name that looks like an encoded-word")
            << utf8 << "=?UTF-8?B?5pel?= <t@x.test>"
            << QByteArray("=?UTF-8?B?PT9VVEYtOD9CPzVwZWw/PQ==?= <t@x.test>");
        QTest::newRow("a tab in the name is a blank")
            << cp932 << "Taro\tYamada <t@x.test>" << QByteArray("Taro Yamada <t@x.test>");
        QTest::newRow("a name in CP932 of ASCII alone, encoded")
            << cp932 << "\"=?x\" <t@x.test>" << QByteArray("=?US-ASCII?B?PT94?= <t@x.test>");
        QTest::newRow("a NUL in the name")
            << utf8 << QString("Ta") + QChar(0) + "ro <t@x.test>" << QByteArray("Taro <t@x.test>");
        QTest::newRow("Japanese local part, CP932: UTF-8")
            << cp932 << "Taro <太郎@example.jp>" << QByteArray("Taro <太郎@example.jp>");
        QTest::newRow("Japanese local part, bare, CP932")
            << cp932 << "太郎@メール.example" << QByteArray("太郎@xn--4dkua4c.example");
        QTest::newRow("two mailboxes: as written")
            << utf8 << "a@x.test,\tb@y.test" << QByteArray("a@x.test, b@y.test");
        QTest::newRow("two mailboxes, a Japanese local part, CP932: as written, in UTF-8")
            << cp932 << "太郎@x.test, b@y.test" << QByteArray("太郎@x.test, b@y.test");
    }
    void mailboxFields() {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, field);
        QFETCH(QByteArray, value);
        wire::MessageHeader h = headerWith("s");
        h.sender = field;
        h.recipient = field;
        const QByteArray head = wire::message(h, "b", NarrowCodec(codePage));
        QVERIFY2(head.contains("\r\nFrom: " + value + "\r\nTo: " + value + "\r\n"),
                 head.constData());
    }

    // A long name goes as encoded-words on lines of their own, the address after them.
    void longName_data() {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("name");
        QTest::newRow("ASCII") << QByteArray("UTF-8")
                               << QString("Taro Yamada ").repeated(10).trimmed();
        QTest::newRow("Japanese") << QByteArray("UTF-8") << QString("山田太郎").repeated(20);
        QTest::newRow("Japanese, CP932") << QByteArray("CP932") << QString("山田太郎").repeated(20);
    }
    void longName() {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, name);
        wire::MessageHeader h = headerWith("s");
        h.sender = name + " <taro@example.jp>";
        const QByteArray data = wire::message(h, "b", NarrowCodec(codePage));
        QStringList lines;
        QCOMPARE(fake::readHeaderField(data, "From", &lines), name + " <taro@example.jp>");
        QVERIFY(lines.size() > 1);
        const QByteArray field = data.mid(data.indexOf("\r\nFrom: ") + 2);
        for (const QByteArray &l : field.left(field.indexOf("\r\nTo: ")).split('\n')) {
            QVERIFY2(l.chopped(l.endsWith('\r') ? 1 : 0).size() <= 76, l.constData());
            QVERIFY(l.startsWith("From: ") || l.startsWith(' '));
        }
    }

    void message_data() {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("subjectOnWire"); // after "Subject: ", with its CR LF
        QTest::addColumn<QByteArray>("bodyOnWire");
        // The charset and the transfer encoding, as "UTF-8 8bit"; for UTF-8 rows left
        // empty: UTF-8, 7bit or 8bit by the body on the wire.
        QTest::addColumn<QByteArray>("mime");
        const QByteArray utf8 = "UTF-8";
        const QByteArray cp932 = "CP932";
        const QByteArray s = "s\r\n";
        const QByteArray qp = "UTF-8 quoted-printable";
        const auto lines = [](const QByteArray &line, int n) {
            return (line + "=\r\n").repeated(n);
        };

        QTest::newRow("two lines") << utf8 << "s"
                                   << "a\r\nb" << s << QByteArray("a\r\nb\r\n") << QByteArray();
        QTest::newRow("empty body: one empty line")
            << utf8 << "s"
            << "" << s << QByteArray("\r\n") << QByteArray();
        QTest::newRow("ends with CR LF: empty line before the dot")
            << utf8 << "s"
            << "a\r\n"
            << s << QByteArray("a\r\n\r\n") << QByteArray();
        QTest::newRow("lone dot doubled")
            << utf8 << "s"
            << "a\r\n.\r\nb" << s << QByteArray("a\r\n..\r\nb\r\n") << QByteArray();
        QTest::newRow("two dots get a third")
            << utf8 << "s"
            << "..x" << s << QByteArray("...x\r\n") << QByteArray();
        QTest::newRow("dot inside a line untouched")
            << utf8 << "s"
            << "a.b\r\n x." << s << QByteArray("a.b\r\n x.\r\n") << QByteArray();
        QTest::newRow("bare LF becomes CR LF")
            << utf8 << "s"
            << "a\nb" << s << QByteArray("a\r\nb\r\n") << QByteArray();
        QTest::newRow("bare CR becomes CR LF")
            << utf8 << "s"
            << "a\rb" << s << QByteArray("a\r\nb\r\n") << QByteArray();
        QTest::newRow("smuggling: LF dot LF cannot end the data")
            << utf8 << "s"
            << "a\n.\nMAIL FROM: x" << s << QByteArray("a\r\n..\r\nMAIL FROM: x\r\n")
            << QByteArray();
        QTest::newRow("smuggling: CR dot CR")
            << utf8 << "s"
            << "a\r.\rb" << s << QByteArray("a\r\n..\r\nb\r\n") << QByteArray();
        QTest::newRow("ends with a lone CR: as with CR LF")
            << utf8 << "s"
            << "a\r" << s << QByteArray("a\r\n\r\n") << QByteArray();
        QTest::newRow("LF CR is two line ends")
            << utf8 << "s"
            << "a\n\rb" << s << QByteArray("a\r\n\r\nb\r\n") << QByteArray();
        QTest::newRow("japanese") << utf8 << "件名"
                                  << "本文です\r\n．全角" << QByteArray("=?UTF-8?B?5Lu25ZCN?=\r\n")
                                  << QByteArray("本文です\r\n．全角\r\n") << QByteArray();
        QTest::newRow("japanese in CP932")
            << cp932 << "件名"
            << "本文です\r\n．全角" << QByteArray("=?MS932?B?jI+WvA==?=\r\n")
            << QByteArray("\x96\x7b\x95\xb6\x82\xc5\x82\xb7\r\n\x81\x44\x91\x53\x8a\x70\r\n")
            << QByteArray("MS932 8bit");
        // What CP932 lacks is "?": what is left is ASCII, and says so.
        QTest::newRow("CP932: characters it lacks as \"?\"")
            << cp932 << "\U0001F600 ok"
            << "caf\u00E9 \U0001F600\r\n\uD55C\u00A5" << QByteArray("=?US-ASCII?B?PyBvaw==?=\r\n")
            << QByteArray("caf? ?\r\n??\r\n") << QByteArray("US-ASCII 7bit");
        // Under a Japanese label a reader may take 0x5C and 0x7E for ¥ and ‾.
        QTest::newRow("CP932: an ASCII body is US-ASCII")
            << cp932 << "s"
            << "C:\\dir ~user" << s << QByteArray("C:\\dir ~user\r\n")
            << QByteArray("US-ASCII 7bit");
        QTest::newRow("a NUL in the body is left out")
            << utf8 << "s" << QString("a") + QChar(0) + "b\r\n" + QChar(0) << s
            << QByteArray("ab\r\n\r\n") << QByteArray();
        QTest::newRow("no-break space and U+2028 as they are")
            << utf8 << "s"
            << "a\u00A0b\u2028c" << s << QByteArray("a\u00A0b\u2028c\r\n") << QByteArray();
        QTest::newRow("a NUL and an escape in the subject are left out")
            << utf8 << QString("Sub") + QChar(0) + "ject\x1b"
            << "b" << QByteArray("Subject\r\n") << QByteArray("b\r\n") << QByteArray();
        QTest::newRow("a lone CR in the subject is a blank")
            << utf8 << "Line one\rLine two"
            << "b" << QByteArray("Line one Line two\r\n") << QByteArray("b\r\n") << QByteArray();

        // The line limit: 998 octets before CR LF, the stuffing dot included.
        QTest::newRow("998 octets: one line")
            << utf8 << "s" << QString(998, u'a') << s << QByteArray(998, 'a') + "\r\n"
            << QByteArray();
        // A longer line: the body in quoted-printable, soft line breaks between characters.
        QTest::newRow("2000 octets: quoted-printable")
            << utf8 << "s" << QString(2000, u'a') << s
            << lines(QByteArray(75, 'a'), 26) + QByteArray(50, 'a') + "\r\n"
            << qp;
        QTest::newRow("998 octets after a stuffing dot: as it is")
            << utf8 << "s"
            << "." + QString(996, u'b') << s << ".." + QByteArray(996, 'b') + "\r\n"
            << QByteArray();
        QTest::newRow("999 with the stuffing dot: quoted-printable")
            << utf8 << "s"
            << "." + QString(997, u'b') << s
            << ".." + QByteArray(74, 'b') + "=\r\n" + lines(QByteArray(75, 'b'), 12) +
                   QByteArray(23, 'b') + "\r\n"
            << qp;
        QTest::newRow("a quoted-printable line that begins with a dot is stuffed")
            << utf8 << "s" << QString(75, u'a') + "." + QString(1000, u'b') << s
            << QByteArray(75, 'a') + "=\r\n.." + QByteArray(74, 'b') + "=\r\n" +
                   lines(QByteArray(75, 'b'), 12) + QByteArray(26, 'b') + "\r\n"
            << qp;
        QTest::newRow("quoted-printable: every line of the body, \"=\" and a blank at the end")
            << utf8 << "s"
            << "é=1 \r\n" + QString(1000, u'c') << s
            << "=C3=A9=3D1=20\r\n" + lines(QByteArray(75, 'c'), 13) + QByteArray(25, 'c') + "\r\n"
            << qp;
        QTest::newRow("UTF-8 Japanese: soft breaks between characters")
            << utf8 << "s" << QString(400, u'あ') << s
            << lines(QByteArray("=E3=81=82").repeated(8), 49) +
                   QByteArray("=E3=81=82").repeated(8) + "\r\n"
            << qp;
        QTest::newRow("CP932 Japanese") << cp932 << "s" << QString(600, u'あ') << s
                                        << lines(QByteArray("=82=A0").repeated(12), 49) +
                                               QByteArray("=82=A0").repeated(12) + "\r\n"
                                        << QByteArray("MS932 quoted-printable");
        QTest::newRow("CP932 Japanese after one ASCII byte, a trail byte of 0x5C")
            << cp932 << "s"
            << "a" + QString(500, u'ソ') << s
            << "a" + QByteArray("=83\\").repeated(18) + "=\r\n" +
                   lines(QByteArray("=83\\").repeated(18), 26) + QByteArray("=83\\").repeated(14) +
                   "\r\n"
            << QByteArray("MS932 quoted-printable");
        QTest::newRow("long subject of words folded before its blanks")
            << utf8 << QString("word ").repeated(19) + "end"
            << "b"
            << QString("word ").repeated(14).chopped(1).toLatin1() + "\r\n" +
                   QString(" word").repeated(5).toLatin1() + " end\r\n"
            << QByteArray("b\r\n") << QByteArray();
    }
    void message() {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QByteArray, subjectOnWire);
        QFETCH(QByteArray, bodyOnWire);
        QFETCH(QByteArray, mime);
        const NarrowCodec codec(codePage);
        if (mime.isEmpty()) {
            const bool ascii = std::all_of(bodyOnWire.cbegin(), bodyOnWire.cend(),
                                           [](char c) { return quint8(c) < 0x80; });
            mime = ascii ? "UTF-8 7bit" : "UTF-8 8bit";
        }
        const QList<QByteArray> label = mime.split(' ');
        const QByteArray expected = "Subject: " + subjectOnWire +
                                    "X-Mailer: Vostrel by zelmo_soft\r\n"
                                    "From: Me <me@example.com>\r\n"
                                    "To: You <you@example.org>\r\n"
                                    "Date: 20 Dec 2026 09:05:00 +0900\r\n"
                                    "Message-ID: <id.1@example.com>\r\n"
                                    "MIME-Version: 1.0\r\n"
                                    "Content-Type: text/plain; charset=" +
                                    label[0] + "\r\nContent-Transfer-Encoding: " + label[1] +
                                    "\r\n\r\n" + bodyOnWire + ".\r\n";
        const QByteArray data = wire::message(headerWith(subject), body, codec);
        QCOMPARE(data, expected);
        for (const QByteArray &line : data.split('\n'))
            QVERIFY(line.size() <= wire::maxLineOctets + 1);
    }

    // The body's transfer label: 8bit for one byte of 8 bits anywhere in a long body, at every
    // offset (the check reads it a word and a block at a time), 7bit for none.
    void eightBitLabelAtEveryOffset() {
        const NarrowCodec cp932("CP932"); // half-width ｱ is one byte of 8 bits
        const QString ascii = (QString(99, u'a') + u'\n').repeated(11);
        const auto label = [&](const QString &body) {
            const QByteArray data = wire::message(headerWith("s"), body, cp932);
            const qsizetype at = data.indexOf("Content-Transfer-Encoding: ");
            return data.mid(at + 27, 4);
        };
        QCOMPARE(label(ascii), QByteArray("7bit"));
        for (qsizetype at = 0; at < ascii.size(); ++at) {
            if (ascii[at] == u'\n')
                continue;
            QString body = ascii;
            body[at] = u'\uFF71';
            QVERIFY2(label(body) == "8bit", qPrintable(QString::number(at)));
        }
    }

    // Whatever the subject, a reader that unfolds the field and decodes its encoded-words
    // gets back exactly what was typed; no line is longer than a server takes, a line that
    // holds an encoded-word is at most 76 octets, a plain one 78 where its blanks allow.
    void subjectReadsBack_data() {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("plain"); // goes as it is, without encoded-words
        const QByteArray utf8 = "UTF-8";
        const QByteArray cp932 = "CP932";
        QTest::newRow("short") << utf8 << "Hello" << true;
        QTest::newRow("600 characters of words")
            << utf8 << QString("a word ").repeated(86).chopped(4) << true;
        QTest::newRow("two blanks between words") << utf8 << "a  b   c" << true;
        QTest::newRow("a 900-character word among words")
            << utf8 << "x " + QString(900, u'y') + " z" << true;
        QTest::newRow("2000 characters without a blank") << utf8 << QString(2000, u'S') << false;
        QTest::newRow("2 x 998 characters in CP932") << cp932 << QString(2 * 998, u'S') << false;
        QTest::newRow("a 990-character word: a line of its own")
            << utf8 << "x " + QString(990, u'y') << true;
        QTest::newRow("a 998-character word: no line holds it")
            << utf8 << "x " + QString(998, u'y') << false;
        QTest::newRow("a first word over 69 characters")
            << utf8 << QString(80, u'h') + " y z" << true;
        QTest::newRow("two blanks at the fold point") << utf8 << QString(68, u'x') + "  y" << true;
        QTest::newRow("runs of blanks only: one long line")
            << utf8 << QString("ab  ").repeated(149) + "ab" << true;
        QTest::newRow("runs of blanks only, too long for a line")
            << utf8 << QString("ab  ").repeated(300) + "ab" << false;
        QTest::newRow("runs and lone blanks")
            << utf8 << QString("word   word ").repeated(30) + "end" << true;
        QTest::newRow("looks like an encoded-word")
            << utf8 << "Price =?UTF-8?B?5pel?= test" << false;
        QTest::newRow("encoded-word inside a word") << utf8 << "x=?UTF-8?B?5pel?=y" << false;
        QTest::newRow("a leading blank") << utf8 << " indented" << false;
        QTest::newRow("a trailing blank") << utf8 << "trailing " << false;
        QTest::newRow("blanks only") << utf8 << "   " << false;
        QTest::newRow("a tab") << utf8 << "a\tb" << false;
        QTest::newRow("Japanese") << utf8 << "件名　テスト" << false;
        QTest::newRow("long Japanese, CP932")
            << cp932 << QString("長い件名です。").repeated(60) << false;
        QTest::newRow("emoji") << utf8 << "\U0001F600 ok" << false;
    }
    void subjectReadsBack() {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, subject);
        QFETCH(bool, plain);
        const NarrowCodec codec(codePage);
        const QByteArray data = wire::message(headerWith(subject), "b", codec);
        const QByteArray field = data.left(data.indexOf("\r\nX-Mailer:"));
        QByteArray unfolded = field.mid(9);
        unfolded.replace("\r\n", "");
        QCOMPARE(unfolded == subject.toLatin1(), plain);
        QCOMPARE(decodedSubject(data), subject);
        const QList<QByteArray> lines = field.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray l = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            QVERIFY(l.size() <= wire::maxLineOctets);
            // A line after the first continues the field: it starts with a blank, and with
            // one alone, which a reader that makes a run of blanks one keeps as it is.
            if (i > 0) {
                QVERIFY2(l.startsWith(' '), l.constData());
                QVERIFY2(!l.startsWith("  "), l.constData());
            }
            if (l.contains("=?") && !plain)
                QVERIFY2(l.size() <= 76, l.constData());
            else if (l.size() > 78 && !subject.contains("  ")) // a line of one word
                QVERIFY2(!(i == 0 ? l.mid(9) : l).trimmed().contains(' '), l.constData());
        }
    }

    void encodedSubject_data() {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("subject");
        QTest::newRow("Japanese, UTF-8") << QByteArray("UTF-8") << "件名　テスト①";
        // CP932 has ① and 髙 but the basic JIS X 0208 set does not, so they come back only if the
        // extended characters are handled.
        QTest::newRow("Japanese, CP932") << QByteArray("CP932") << "件名　テスト①髙";
        QTest::newRow("mixed") << QByteArray("UTF-8") << "Re: 会議 at 9:05";
        QTest::newRow("long, UTF-8")
            << QByteArray("UTF-8") << QString("長い件名です。").repeated(60);
        QTest::newRow("long, CP932")
            << QByteArray("CP932") << QString("長い件名です。").repeated(60);
        // 𠮷 is two UTF-16 units and four octets in UTF-8, the other two characters three octets
        // each. A cut between words that falls inside a character would lose it.
        QTest::newRow("four-byte characters")
            << QByteArray("UTF-8") << QString("𠮷野家").repeated(30);
    }
    void encodedSubject() {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, subject);
        const NarrowCodec codec(codePage);
        const QByteArray data = wire::message(headerWith(subject), "b", codec);
        QStringList words;
        QCOMPARE(decodedSubject(data, &words), subject);
        for (const QString &w : words) {
            // 75 is the limit for one encoded-word; with the blank that begins a folded line this
            // makes the 76 checked in subjectReadsBack().
            QVERIFY2(w.size() <= 75, qPrintable(w));
            QVERIFY(w.startsWith("=?" + codec.mimeName() + "?B?") && w.endsWith("?="));
        }
        // Nothing but ASCII in the header.
        const QByteArray head = data.left(data.indexOf("\r\n\r\n"));
        QVERIFY(std::all_of(head.cbegin(), head.cend(), [](char c) { return quint8(c) < 0x80; }));
    }

    void date_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::newRow("nine hours ahead") << nineFive;
        QTest::newRow("behind, with minutes")
            << QDateTime(QDate(2026, 7, 4), QTime(23, 59, 7), QTimeZone(-(3 * 3600 + 1800)));
        QTest::newRow("UTC") << QDateTime(QDate(2027, 1, 1), QTime(0, 0), QTimeZone::utc());
    }
    void date() {
        // RFC 5322's date-time (3.3): an optional day of the week, the day, the month's
        // English name, the year, the time and the zone as a number; and it is the date given.
        QFETCH(QDateTime, date);
        const QString value = wire::dateValue(date);
        const QRegularExpression dateTime(
            "^((Mon|Tue|Wed|Thu|Fri|Sat|Sun), )?\\d{1,2} "
            "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
            "\\d\\d:\\d\\d(:\\d\\d)? [+-]\\d{4}$");
        QVERIFY2(dateTime.match(value).hasMatch(), qPrintable(value));
        const QDateTime read = QDateTime::fromString(value, Qt::RFC2822Date);
        QCOMPARE(read, date);
        QCOMPARE(read.offsetFromUtc(), date.offsetFromUtc());
        // The user's locale plays no part: a Japanese one still gives English names.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        const QString inJapanese = wire::dateValue(date);
        QLocale::setDefault(before);
        QCOMPARE(inJapanese, value);
    }

    void messageIds_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("domain");
        QTest::newRow("plain") << "me@example.com"
                               << "example.com";
        QTest::newRow("named") << "Alice <alice@example.test>"
                               << "example.test";
        QTest::newRow("international domain") << "me@例.jp"
                                              << "xn--fsq.jp";
        // With no usable domain in the sender the id falls back to a name under .invalid, a
        // top-level domain reserved so that it belongs to nobody. The malformed domains below get
        // the same.
        QTest::newRow("no domain") << "localpart"
                                   << "vostrel.invalid";
        QTest::newRow("a trailing dot") << "me@example.com."
                                        << "vostrel.invalid";
        QTest::newRow("an empty label") << "me@example..com"
                                        << "vostrel.invalid";
    }
    void messageIds() {
        QFETCH(QString, sender);
        QFETCH(QString, domain);
        const QString a = wire::messageId(sender, nineFive, 1);
        const QString b = wire::messageId(sender, nineFive, 2);
        // One millisecond later with the number 1 again: time and number must each be enough to
        // make an id differ.
        const QString later = wire::messageId(sender, nineFive.addMSecs(1), 1);
        QVERIFY(a.endsWith("@" + domain));
        QVERIFY(a != b && a != later && b != later);
        // Sender text must not leak odd characters into the id, and the angle brackets are not
        // part of it at this point.
        const QRegularExpression dotAtom("^[A-Za-z0-9.]+@[A-Za-z0-9.-]+$");
        QVERIFY2(dotAtom.match(a).hasMatch(), qPrintable(a));
    }

    void subjectHeaderCannotInjectHeaders() {
        const NarrowCodec utf8("UTF-8");
        const QByteArray data = wire::message(headerWith("hi\r\nBcc: victim@x"), "b", utf8);
        // CR LF becomes one blank, so "Bcc:" stays text within the subject and the next real line
        // is X-Mailer.
        QVERIFY(data.startsWith("Subject: hi Bcc: victim@x\r\nX-Mailer:"));
        // 9 octets of "Subject: " and CR LF make 11: an empty subject keeps its header line.
        QCOMPARE(wire::message(headerWith(""), "b", utf8).left(11), QByteArray("Subject: \r\n"));
        wire::MessageHeader h = headerWith("s");
        // The sender and the id are typed or derived text as well and take other paths into the
        // header than the subject, so each gets its own line break here.
        h.sender = "a@b\r\nBcc: victim@x";
        h.messageId = "x@y\r\nBcc: victim@x";
        const QByteArray injected = wire::message(h, "b", utf8);
        QCOMPARE(injected.count("\r\nBcc:"), 0);
    }
};

// Creates no application object; the functions under test are called directly and need no event
// loop.
QTEST_APPLESS_MAIN(TstSmtpWire)
#include "tst_smtp_wire.moc"
