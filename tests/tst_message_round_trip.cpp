// What the reader gets is what was typed: generated subjects, bodies and addresses (ASCII
// with and without blanks, Japanese, emoji, text that looks like an encoded-word, lines of
// 997 to 3,000 octets, leading dots), in UTF-8 and in CP932, each sent in a whole pass over
// a real socket to a real SMTP server (aiosmtpd), then read by a real mail reader (Python's
// email package, round_trip_check.py): the Subject, the body, From, To and the envelope must
// come back exactly as typed, every line within the limit.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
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
        switch (pick(8)) {
        case 0:
            return {};
        case 1: // a run without a blank, too long for a line
            return longRun();
        case 2: // many words: folded
            return words(40 + pick(120), true);
        case 3: // blanks at its ends
            return QString(1 + pick(2), u' ') + words(3, true) + QString(pick(2), u' ');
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
            default:
                lines.append(words(1 + pick(12), true));
            }
        }
        return lines.join(end) + (pick(3) == 0 ? end : QString());
    }

    struct Address {
        QString field;   // as typed into the field
        QString address; // the address inside it
    };
    Address address() {
        static const QString locals[] = {"taro", "t.yamada", "me+tag", "info"};
        static const QString domains[] = {"example.test", "メール.example", "例.jp",
                                          "sub.example.co.jp", "ｅｘａｍｐｌｅ.jp"};
        const QString a = locals[pick(4)] + u'@' + domains[pick(5)];
        switch (pick(6)) {
        case 0:
            return {u'<' + a + u'>', a};
        case 1:
            return {QStringLiteral("Taro Yamada <%1>").arg(a), a};
        case 2:
            return {QStringLiteral("山田 太郎 <%1>").arg(a), a};
        case 3:
            return {QStringLiteral("\"Yamada, Taro\" <%1>").arg(a), a};
        case 4:
            return {u' ' + a + u' ', a};
        default:
            return {a, a};
        }
    }

private:
    int pick(int n) { return int(m_random.bounded(n)); }

    QString word() {
        static const QStringList ascii = {
            "Hello",   "meeting",          "9:05", "a.b", "x",    "Re:",    "[info]",
            "foo=bar", "=?UTF-8?B?5pel?=", "=?",   "?=",  "100%", "(test)", "\"quoted\"",
            "end."};
        static const QStringList other = {"件名", "テスト", "会議",    "日本語です", "①",
                                          "～",   "髙",     "ｶﾅ",      "\U0001F600", "ñ",
                                          "한",   "¥",      "か\u3099"};
        return pick(3) == 0 ? other[pick(int(other.size()))] : ascii[pick(int(ascii.size()))];
    }

    QString words(int n, bool blanks) {
        static const QString gaps[] = {" ", " ", " ", "  ", "\u3000"};
        QString out;
        for (int i = 0; i < n; ++i)
            out += (i > 0 && blanks ? gaps[pick(5)] : QString()) + word();
        return out;
    }

    // 997 to 3,000 octets in UTF-8, with no blank.
    QString longRun() {
        if (pick(2) == 0)
            return QString(997 + pick(2004), QChar(u'a' + pick(26)));
        return QString(333 + pick(668), u'あ');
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
                pass.sendPass.SendMail(Recipient::First);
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
                cases.append(QJsonObject{{"n", n},
                                         {"code_page", QString::fromLatin1(codePage)},
                                         {"subject", subject},
                                         {"body", body},
                                         {"sender_address", sender.address},
                                         {"recipient_address", recipient.address}});
            }
        }
        QFile manifest(m_sink.dir() + "/cases.json");
        QVERIFY(manifest.open(QIODevice::WriteOnly));
        manifest.write(QJsonDocument(cases).toJson());
        manifest.close();

        QProcess reader;
        reader.start(VOSTREL_SMTP_PYTHON, {VOSTREL_TEST_DIR "/round_trip_check.py", m_sink.dir()});
        QVERIFY(reader.waitForFinished(60000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        const QJsonObject result = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QCOMPARE(result["checked"].toInt(), n);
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
