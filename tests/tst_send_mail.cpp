#include <QTest>

#include <iterator>

#include "fakes/rig.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {

const QString required = "smtpサーバ、送信者、宛先は、入力必須項目です。";
const QString badSender = "送信者には、メールアドレスを記入してください。";
const QString badRcpt = "宛先には、メールアドレスを記入してください。";
const QString badRcpt2 = "宛先２には、メールアドレスを記入してください。";

// The fields SendMail finds, the boxes it shows (in order), and whether it connects.
struct Check {
    const char *name;
    QString host, sender, rcpt, rcpt2;
    QStringList boxes;
    bool connects;
};
const Check checkRows[] = {
    {"all fine", "mx", "a@b", "c@d", "", {}, true},
    {"all three empty: one box", "", "", "", "", {required}, false},
    {"host empty", "", "a@b", "c@d", "", {required}, false},
    {"sender empty", "mx", "", "c@d", "", {required}, false},
    {"rcpt empty", "mx", "a@b", "", "e@f", {required}, false},
    {"blanks count as content", " ", " ", " ", "", {badSender, badRcpt}, true},
    {"no at", "mx", "ab", "c@d", "", {badSender}, true},
    {"at first", "mx", "@b", "c@d", "", {badSender}, true},
    {"at last passes", "mx", "a@", "c@", "", {}, true},
    {"full-width at", "mx", "a＠b", "c＠d", "", {badSender, badRcpt}, true},
    {"rcpt2 checked when set", "mx", "a@b", "c@d", "e", {badRcpt2}, true},
    {"all three warn, in order", "mx", "a", "c", "@e", {badSender, badRcpt, badRcpt2}, true},
    {"at beyond 16-bit positions",
     "mx",
     QString(40000, u'x') + "@example.com",
     "c@d",
     "",
     {},
     true},
};

} // namespace

class TstSendMail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checks_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(checkRows)); ++i)
            QTest::newRow(checkRows[i].name) << i;
    }
    void checks() {
        QFETCH(int, row);
        const Check &c = checkRows[row];
        Rig rig;
        rig.setFields(c.host, c.sender, c.rcpt, c.rcpt2);
        rig.controls.setText(Ctl::lblStatus, "earlier");
        rig.pass.SendMail(0);
        QStringList texts;
        for (const ShownBox &b : rig.boxes.shown) {
            texts.append(b.text);
            QCOMPARE(b.title, QString("エラー"));
            QCOMPARE(b.buttons, MsgButtons::Ok);
        }
        QCOMPARE(texts, c.boxes);
        QCOMPARE(rig.sck1.connects, c.connects ? 1 : 0);
        QCOMPARE(rig.pass.secondPass(), qint16(0));
        QCOMPARE(rig.controls.isEnabled(Ctl::cmdSendTest), !c.connects);
        QCOMPARE(rig.controls.text(Ctl::lblStatus), c.connects ? QString("送信開始") : "earlier");
        if (c.connects) {
            QCOMPARE(rig.sck1.host, c.host);
            QCOMPARE(rig.pass.rcptNow(), c.rcpt);
            QCOMPARE(rig.pass.dialogue().step(), SmtpStep::Greeting);
        }
    }

    void subjectFromClock_data() {
        QTest::addColumn<int>("check");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("subject");
        QTest::newRow("midnight") << 1 << 0 << 0 << "0:00";
        QTest::newRow("9:05") << 1 << 9 << 5 << "9:05";
        QTest::newRow("13:40") << 1 << 13 << 40 << "13:40";
        QTest::newRow("23:59") << 1 << 23 << 59 << "23:59";
        QTest::newRow("unchecked: field text") << 0 << 9 << 5 << "typed subject";
        QTest::newRow("grey: field text") << 2 << 9 << 5 << "typed subject";
    }
    void subjectFromClock() {
        QFETCH(int, check);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, subject);
        Rig rig;
        rig.setFields("mx", "a@b", "c@d");
        rig.controls.setText(Ctl::txtSubject, "typed subject");
        rig.controls.setCheckState(Ctl::chkSubject, check);
        rig.clock.reading = {hour, minute};
        rig.pass.SendMail(0);
        QCOMPARE(rig.pass.subjectNow(), subject);
    }

    void secondRecipientPass() {
        Rig rig;
        rig.setFields("mx", "a@b", "c@d", "e@f");
        rig.pass.SendMail(1);
        QCOMPARE(rig.pass.rcptNow(), QString("e@f"));
        QCOMPARE(rig.pass.secondPass(), qint16(1));
    }

    void failedCheckKeepsButtonState() {
        Rig rig;
        rig.setFields("", "a@b", "c@d");
        rig.controls.setEnabled(Ctl::cmdSendTest, true);
        rig.pass.SendMail(0);
        QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
    }
};

QTEST_APPLESS_MAIN(TstSendMail)
#include "tst_send_mail.moc"
