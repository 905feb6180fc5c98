// What the readers get is what was typed: generated subjects, bodies, names and addresses
// (ASCII with and without blanks, runs of blanks where a subject folds, Japanese, what only
// CP932 holds, emoji, text that looks like an encoded-word, lines of 997 to 5,000 octets,
// leading dots, names plain, quoted and Japanese, Japanese local parts, NULs and control
// characters in every field), in UTF-8 and in CP932, each sent in a whole pass over a real
// socket to a real SMTP server (aiosmtpd), then read by three real mail readers as Debian
// ships them (Python's email, Perl's Email::MIME, neomutt: round_trip_check.py): the
// Subject, the body, the names and addresses of From and To, and the envelope must come
// back exactly as typed, every line within the limit.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "fakes/loopback_pass.h"
#include "fakes/smtp_sink.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {

// Makes what users type, from a seed: the same seed, the same cases.
class Typist {
public:
    explicit Typist(quint32 seed) : m_random(seed) {}

    QString subject() {
        switch (pick(10)) {
        case 0:
            return {};
        case 1: // a run without a blank, too long for a line
            return longRun();
        case 2: // many words: folded
            return words(40 + pick(120), true);
        case 3: // blanks at its ends
            return QString(1 + pick(2), u' ') + words(3, true) + QString(pick(2), u' ');
        case 4: // a run of blanks where a plain subject would fold
            return QString(60 + pick(15), u'x') + QString(2 + pick(3), u' ') + words(3, true);
        case 5: // what no field can show, and a tab
            return withControls(words(1 + pick(6), true));
        default:
            return words(1 + pick(8), pick(2) == 0);
        }
    }

    // A body in one style of line ends, as a text box or a paste gives them.
    QString body() {
        static const QString ends[] = {"\r\n", "\n", "\r"};
        const QString end = ends[pick(3)];
        QStringList lines;
        for (int i = 0, n = pick(7); i <= n; ++i) {
            switch (pick(7)) {
            case 0:
                lines.append(QString());
                break;
            case 1:
                lines.append(longRun());
                break;
            case 2:
                lines.append(u'.' + words(pick(4), true));
                break;
            case 3:
                lines.append(QStringLiteral(".."));
                break;
            case 4: // blanks and "=" where quoted-printable must take care, a NUL, controls
                lines.append(pick(2) == 0
                                 ? withControls(words(1 + pick(5), true)) + u' '
                                 : u'=' + words(1 + pick(5), true) + QStringLiteral(" \t"));
                break;
            default:
                lines.append(words(1 + pick(12), true));
            }
        }
        return lines.join(end) + (pick(3) == 0 ? end : QString());
    }

    struct Address {
        QString field;   // as typed into the field
        QString name;    // the name a reader should show, as typed
        QString address; // the address inside it
    };
    Address address() {
        static const QString locals[] = {"taro", "t.yamada", "me+tag",
                                         "info", "太郎",     "yamada.髙﨑"};
        static const QString domains[] = {"example.test", "メール.example", "例.jp",
                                          "sub.example.co.jp", "ｅｘａｍｐｌｅ.jp"};
        const QString a = locals[pick(6)] + u'@' + domains[pick(5)];
        // A NUL or another control character from a hand-edited file, where it may stand.
        const auto soiled = [&](const QString &text) {
            return pick(8) == 0 ? withControls(text, false) : text;
        };
        // The name as typed, and as a reader shows it.
        static const QList<std::pair<QString, QString>> names = {
            {"Taro", "Taro"},
            {"Taro Yamada", "Taro Yamada"},
            {"山田 太郎", "山田 太郎"},
            {"\"Yamada, Taro\"", "Yamada, Taro"},
            {"T. Yamada", "T. Yamada"},
            {"Taro  Yamada", "Taro  Yamada"},
            {"\"Taro \\\"T\\\" Y\"", "Taro \"T\" Y"},
            {"髙﨑 ①㈱", "髙﨑 ①㈱"},
            {"=?UTF-8?B?5pel?=", "=?UTF-8?B?5pel?="},
            {"Taro\tYamada", "Taro Yamada"},
            {QString("Yamada Taro ").repeated(8).trimmed(),
             QString("Yamada Taro ").repeated(8).trimmed()},
            {QString("山田太郎").repeated(12), QString("山田太郎").repeated(12)},
        };
        switch (pick(5)) {
        case 0:
            return {u'<' + soiled(a) + u'>', {}, a};
        case 1:
            return {u' ' + soiled(a) + u' ', {}, a};
        case 2:
            return {soiled(a), {}, a};
        default: {
            const auto &[typed, name] = names[pick(int(names.size()))];
            return {soiled(typed) + (pick(4) == 0 ? u'\t' : u' ') + u'<' + a + u'>', name, a};
        }
        }
    }

private:
    int pick(int n) { return int(m_random.bounded(n)); }

    QString word() {
        static const QStringList ascii = {
            "Hello",   "meeting",          "9:05", "a.b", "x",    "Re:",    "[info]",
            "foo=bar", "=?UTF-8?B?5pel?=", "=?",   "?=",  "100%", "(test)", "\"quoted\"",
            "end."};
        static const QStringList other = {"件名", "テスト",   "会議",    "日本語です", "①②③", "～",
                                          "髙﨑", "㈱",       "№",       "－",         "∥",   "￠",
                                          "￡",   "￢",       "ｶﾅ",      "\U0001F600", "ñ",   "한",
                                          "¥",    "か\u3099", "C:\\dir", "~user",      "〜",  "−"};
        return pick(3) == 0 ? other[pick(int(other.size()))] : ascii[pick(int(ascii.size()))];
    }

    QString words(int n, bool blanks) {
        static const QString gaps[] = {" ", " ", " ", "  ", "\u3000"};
        QString out;
        for (int i = 0; i < n; ++i)
            out += (i > 0 && blanks ? gaps[pick(5)] : QString()) + word();
        return out;
    }

    // 997 to 5,000 octets in UTF-8, with no blank.
    QString longRun() {
        switch (pick(3)) {
        case 0:
            return QString(997 + pick(4004), QChar(u'a' + pick(26)));
        case 1:
            return QString(333 + pick(1334), u'あ');
        default: // a pasted key or URL
            return QStringLiteral("https://example.test/?k=") + QString(990 + pick(100), u'Z');
        }
    }

    // The text with a NUL or another control character put in somewhere (and, with tab, a
    // tab somewhere else).
    QString withControls(QString text, bool tab = true) {
        static const QList<QChar> controls = {QChar(0), QChar(0x1B), QChar(0x07), QChar(0x85),
                                              QChar(0x7F)};
        // Never between the two halves of a character beyond the BMP.
        const auto somewhere = [&] {
            qsizetype at = pick(int(text.size()) + 1);
            if (at > 0 && at < text.size() && text[at].isLowSurrogate())
                --at;
            return at;
        };
        text.insert(somewhere(), controls[pick(int(controls.size()))]);
        if (tab)
            text.insert(somewhere(), u'\t');
        return text;
    }

    QRandomGenerator m_random;
};

// Runs the event loop until the pass has ended, event by event (a poll's sleeps would add up
// over hundreds of passes); false after 20 s.
bool untilEnded(const LoopbackPass &pass) {
    QDeadlineTimer deadline(20000);
    QTimer wake; // an event at least every 100 ms, so the deadline is seen
    wake.start(100);
    while (!pass.ended() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return pass.ended();
}

} // namespace

class TstMessageRoundTrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(SmtpSink::available(),
                 "no python3 with aiosmtpd here (Debian's python3-aiosmtpd)");
        QVERIFY2(m_sink.port() != 0, "aiosmtpd did not start");
        QVERIFY2(!QStandardPaths::findExecutable("neomutt").isEmpty(),
                 "no neomutt here (Debian's neomutt)");
        QVERIFY2(!QStandardPaths::findExecutable("script").isEmpty(),
                 "no script(1) here (Debian's bsdutils)");
        QVERIFY2(QProcess::execute("perl", {"-MEmail::MIME", "-MJSON::PP", "-e1"}) == 0,
                 "no Perl with Email::MIME here (Debian's libemail-mime-perl)");
    }

    void typedComesBack() {
        // A fixed seed: a failure here fails again, with the same case.
        Typist typist(20261221);
        QJsonArray cases;
        int n = 0;
        for (const QByteArray codePage : {"UTF-8", "CP932"}) {
            LoopbackPass pass(m_sink.port(), LoopbackPass::RealTimeouts, codePage);
            for (int i = 0; i < 300; ++i) {
                const QString subject = typist.subject();
                const QString body = typist.body();
                const Typist::Address sender = typist.address();
                const Typist::Address recipient = typist.address();
                pass.controls.setText(Ctl::txtSubject, subject);
                pass.controls.setText(Ctl::txtData, body);
                pass.controls.setText(Ctl::txtSender, sender.field);
                pass.controls.setText(Ctl::txtRcpt, recipient.field);
                pass.sendPass.sendMail(Recipient::First);
                ++n;
                QVERIFY(untilEnded(pass));
                QVERIFY2(pass.done() && pass.boxes.shown.isEmpty(),
                         qPrintable(QStringLiteral("case %1 was not delivered: %2")
                                        .arg(n)
                                        .arg(pass.boxes.shown.isEmpty()
                                                 ? QString()
                                                 : pass.boxes.shown.last().text)));
                // The server wrote the message before it answered the final ".".
                QVERIFY(m_sink.has(n));
                const auto mailbox = [](const Typist::Address &a) {
                    return QJsonObject{{"name", a.name}, {"address", a.address}};
                };
                cases.append(QJsonObject{{"n", n},
                                         {"code_page", QString::fromLatin1(codePage)},
                                         {"subject", subject},
                                         {"body", body},
                                         {"sender", mailbox(sender)},
                                         {"recipient", mailbox(recipient)}});
            }
        }
        QFile manifest(m_sink.dir() + "/cases.json");
        QVERIFY(manifest.open(QIODevice::WriteOnly));
        manifest.write(QJsonDocument(cases).toJson());
        manifest.close();

        QProcess reader;
        reader.start(VOSTREL_SMTP_PYTHON, {VOSTREL_TEST_DIR "/round_trip_check.py", m_sink.dir()});
        QVERIFY(reader.waitForFinished(240000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        const QJsonObject result = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QCOMPARE(result["checked"].toInt(), n);
        // Where a reader is wrong for a reason of its own (round_trip_check.py says which).
        const QJsonObject excused = result["excused"].toObject();
        for (auto it = excused.begin(); it != excused.end(); ++it)
            qInfo().noquote() << "excused" << it.value().toInt() << "times:" << it.key();
        const QJsonArray failures = result["failures"].toArray();
        for (qsizetype i = 0; i < failures.size() && i < 10; ++i)
            qWarning().noquote()
                << QJsonDocument(failures[i].toObject()).toJson(QJsonDocument::Compact);
        QCOMPARE(failures.size(), 0);
    }

private:
    SmtpSink m_sink;
};

QTEST_GUILESS_MAIN(TstMessageRoundTrip)
#include "tst_message_round_trip.moc"
