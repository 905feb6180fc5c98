#include <QTest>

#include "fakes/rig.h"

using namespace vostrel;
using namespace vostrel::fake;

class TstSendMail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checks_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("rcpt");
        QTest::addColumn<QString>("rcpt2");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("connects");

        const QString required = "smtpサーバ、送信者、宛先は、入力必須項目です。";
        const QString badSender = "送信者には、メールアドレスを記入してください。";
        const QString badRcpt = "宛先には、メールアドレスを記入してください。";
        const QString badRcpt2 = "宛先２には、メールアドレスを記入してください。";
        QTest::newRow("all fine") << "mx"
                                  << "a@b"
                                  << "c@d"
                                  << "" << QStringList{} << true;
        QTest::newRow("all three empty: one box") << ""
                                                  << ""
                                                  << ""
                                                  << "" << QStringList{required} << false;
        QTest::newRow("host empty") << ""
                                    << "a@b"
                                    << "c@d"
                                    << "" << QStringList{required} << false;
        QTest::newRow("sender empty") << "mx"
                                      << ""
                                      << "c@d"
                                      << "" << QStringList{required} << false;
        QTest::newRow("rcpt empty") << "mx"
                                    << "a@b"
                                    << ""
                                    << "e@f" << QStringList{required} << false;
        QTest::newRow("blanks count as content") << " "
                                                 << " "
                                                 << " "
                                                 << "" << QStringList{badSender, badRcpt} << true;
        QTest::newRow("no at") << "mx"
                               << "ab"
                               << "c@d"
                               << "" << QStringList{badSender} << true;
        QTest::newRow("at first") << "mx"
                                  << "@b"
                                  << "c@d"
                                  << "" << QStringList{badSender} << true;
        QTest::newRow("at last passes") << "mx"
                                        << "a@"
                                        << "c@"
                                        << "" << QStringList{} << true;
        QTest::newRow("full-width at") << "mx"
                                       << "a＠b"
                                       << "c＠d"
                                       << "" << QStringList{badSender, badRcpt} << true;
        QTest::newRow("rcpt2 checked when set") << "mx"
                                                << "a@b"
                                                << "c@d"
                                                << "e" << QStringList{badRcpt2} << true;
        QTest::newRow("all three warn, in order")
            << "mx"
            << "a"
            << "c"
            << "@e" << QStringList{badSender, badRcpt, badRcpt2} << true;
        QTest::newRow("at beyond 16-bit positions") << "mx" << QString(40000, u'x') + "@example.com"
                                                    << "c@d"
                                                    << "" << QStringList{} << true;
    }
    void checks() {
        QFETCH(QString, host);
        QFETCH(QString, sender);
        QFETCH(QString, rcpt);
        QFETCH(QString, rcpt2);
        QFETCH(QStringList, boxes);
        QFETCH(bool, connects);

        Rig rig;
        rig.setFields(host, sender, rcpt, rcpt2);
        rig.controls.setText(Ctl::lblStatus, "earlier");
        rig.pass.SendMail(0);
        QStringList texts;
        for (const ShownBox &b : rig.boxes.shown) {
            texts.append(b.text);
            QCOMPARE(b.title, QString("エラー"));
            QCOMPARE(b.buttons, MsgButtons::Ok);
        }
        QCOMPARE(texts, boxes);
        QCOMPARE(rig.sck1.connects, connects ? 1 : 0);
        QCOMPARE(rig.pass.secondPass(), qint16(0));
        QCOMPARE(rig.controls.isEnabled(Ctl::cmdSendTest), !connects);
        QCOMPARE(rig.controls.text(Ctl::lblStatus), connects ? QString("送信開始") : "earlier");
        if (connects) {
            QCOMPARE(rig.sck1.host, host);
            QCOMPARE(rig.pass.rcptNow(), rcpt);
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
