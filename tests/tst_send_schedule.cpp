#include <QTest>
#include <limits>

#include "fakes/rig.h"
#include "platform/qt_services.h"
#include "schedule/interval.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {
// Lies inside 5 to 65535 and differs from every number typed in the rows below, so a result of 12
// can only mean that the old interval was kept.
constexpr qint32 earlier = 12; // the numbers in force before the field is left
}

class TstSendSchedule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lostFocus_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("inForce");
        QTest::addColumn<bool>("box");
        QTest::newRow("10") << "10" << 10 << false;
        QTest::newRow("3: box, in force") << "3" << 3 << true;
        QTest::newRow("letters: box, earlier kept") << "abc" << earlier << true;
        QTest::newRow("empty: box, earlier kept") << "" << earlier << true;
        QTest::newRow("5") << "5" << 5 << false;
        QTest::newRow("65535") << "65535" << 65535 << false;
        QTest::newRow("4") << "4" << 4 << true;
        QTest::newRow("65536") << "65536" << 65536 << true;
        QTest::newRow("65535.9 rounds down") << "65535.9" << 65535 << false;
        QTest::newRow("4.9 rounds down") << "4.9" << 4 << true;
        QTest::newRow("blanks around") << " 7 " << 7 << false;
        QTest::newRow("-0.5 toward minus infinity") << "-0.5" << -1 << true;
        QTest::newRow("plus sign") << "+6" << 6 << false;
        QTest::newRow("int32 max") << "2147483647" << std::numeric_limits<qint32>::max() << true;
        QTest::newRow("int32 min") << "-2147483648" << std::numeric_limits<qint32>::min() << true;
        QTest::newRow("past int32") << "2147483648" << earlier << true;
        QTest::newRow("far past int32") << "1e300" << earlier << true;
        QTest::newRow("inf") << "inf" << earlier << true;
        QTest::newRow("nan") << "nan" << earlier << true;
        QTest::newRow("number and text") << "5 min" << earlier << true;
        QTest::newRow("full-width digits") << "１０" << 10 << false;
        QTest::newRow("full-width sign and point") << "＋６．９" << 6 << false;
        QTest::newRow("full-width minus") << "－１" << -1 << true;
        QTest::newRow("full-width letters stay letters") << "１ｘ" << earlier << true;
        QTest::newRow("mixed widths") << "1０" << 10 << false;
    }
    void lostFocus() {
        QFETCH(QString, text);
        QFETCH(qint32, inForce);
        QFETCH(bool, box);
        Rig rig;
        rig.schedule.takeInterval(earlier);
        for (int i = 0; i < 3; ++i) // three minutes of it have run
            rig.schedule.onMinuteTick();
        rig.controls.setText(Ctl::txtSendSpan, text);
        rig.controls.focus = Ctl::txtSender;
        rig.schedule.onIntervalFieldLeft();
        QCOMPARE(rig.schedule.sendSpan(), inForce);
        QCOMPARE(rig.schedule.sendCountdown(), inForce == earlier ? earlier - 3 : inForce);
        QCOMPARE(rig.boxes.shown.size(), box ? 1 : 0);
        if (box) {
            QCOMPARE(rig.boxes.shown[0].text,
                     QString("送信間隔の値が不正です。　5～65535の間の値を入力してください。"));
            QCOMPARE(rig.boxes.shown[0].title, QString("Error"));
            QCOMPARE(rig.controls.focus, Ctl::txtSendSpan);
        } else {
            QVERIFY(rig.controls.focusCalls.isEmpty());
        }
    }

    void userLocale() {
        const QLocale german(QLocale::German, QLocale::Germany);
        // The comma is the German decimal sign, so this reads as 7.9 and rounds down to 7; the
        // blanks around it are dropped.
        QCOMPARE(readRoundedDown(" 7,9 ", german), std::optional<qint32>(7));
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        QCOMPARE(readRoundedDown("10", japanese), std::optional<qint32>(10));
        QCOMPARE(readRoundedDown("x", japanese), std::nullopt);
        // Full-width forms are made ASCII before the locale reads them.
        QCOMPARE(readRoundedDown("７,９", german), std::optional<qint32>(7));
        QCOMPARE(readRoundedDown("６５５３５", japanese), std::optional<qint32>(65535));
    }

    void countdown_data() {
        QTest::addColumn<qint32>("span");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QList<int>>("sendsAt"); // tick numbers that start a pass
        QTest::newRow("every 10") << 10 << 30 << QList<int>{10, 20, 30};
        QTest::newRow("every 3") << 3 << 9 << QList<int>{3, 6, 9};
        QTest::newRow("every 1") << 1 << 3 << QList<int>{1, 2, 3};
        QTest::newRow("zero never sends") << 0 << 50 << QList<int>{};
        QTest::newRow("negative never sends") << -1 << 50 << QList<int>{};
    }
    void countdown() {
        QFETCH(qint32, span);
        QFETCH(int, ticks);
        QFETCH(QList<int>, sendsAt);
        Rig rig;
        rig.setFields("mx", "a@b", "c@d");
        rig.schedule.takeInterval(span);
        rig.schedule.start();
        QCOMPARE(rig.socket.connects, 0); // nothing at start
        QList<int> got;
        for (int tick = 1; tick <= ticks; ++tick) {
            const int before = rig.socket.connects;
            rig.minuteTimer.fire();
            if (rig.socket.connects != before)
                got.append(tick);
        }
        QCOMPARE(got, sendsAt);
    }

    void timerPeriodAndFreshStart() {
        Rig rig;
        rig.schedule.start();
        QVERIFY(rig.minuteTimer.active);
        QCOMPARE(rig.minuteTimer.interval, 60000);
        rig.schedule.stop();
        QVERIFY(!rig.minuteTimer.active);
        rig.schedule.start();
        QCOMPARE(rig.minuteTimer.starts, 2); // each start is a fresh period
    }

    void stopKeepsRemainingCount() {
        Rig rig;
        rig.setFields("mx", "a@b", "c@d");
        rig.controls.setText(Ctl::txtSendSpan, "10");
        rig.schedule.onIntervalFieldLeft();
        rig.schedule.start();
        rig.minuteTimer.fire();
        rig.minuteTimer.fire();
        rig.schedule.stop();
        rig.minuteTimer.fire(); // a stopped timer does not tick
        rig.schedule.start();
        int ticks = 0;
        while (rig.socket.connects == 0 && ticks < 100) {
            rig.minuteTimer.fire();
            ++ticks;
        }
        QCOMPARE(ticks, 8);
        // Leaving the field, even unchanged, sets the count back to the full interval.
        rig.schedule.stop();
        rig.minuteTimer.active = true;
        rig.minuteTimer.fire();
        rig.minuteTimer.fire();
        rig.schedule.onIntervalFieldLeft();
        QCOMPARE(rig.schedule.sendCountdown(), 10);
    }

    void smallestCountHolds() {
        Rig rig;
        rig.schedule.takeInterval(std::numeric_limits<qint32>::min() + 1);
        rig.schedule.start();
        for (int i = 0; i < 3; ++i)
            rig.minuteTimer.fire();
        QCOMPARE(rig.schedule.sendCountdown(), std::numeric_limits<qint32>::min());
        QCOMPARE(rig.socket.connects, 0);
    }

    void startAndStopLockControls() {
        Rig rig;
        rig.controls.setCheckState(Ctl::chkSubject, CheckState::Checked); // txtSubject now off
        QVERIFY(!rig.controls.isEnabled(Ctl::txtSubject));
        rig.controls.setEnabled(Ctl::cmdStop, false);
        const QList<Ctl> inputs = {Ctl::txtSmtpHost, Ctl::txtSendSpan, Ctl::txtSender,
                                   Ctl::txtRcpt,     Ctl::txtRcpt2,    Ctl::txtSubject,
                                   Ctl::chkSubject,  Ctl::txtData};
        const QList<Ctl> untouched = {Ctl::cmdSendTest, Ctl::cmdClose, Ctl::cmdVer};
        rig.schedule.start();
        for (Ctl c : inputs)
            QVERIFY2(!rig.controls.isEnabled(c), ctlName(c));
        QVERIFY(!rig.controls.isEnabled(Ctl::cmdStart));
        QVERIFY(rig.controls.isEnabled(Ctl::cmdStop));
        for (Ctl c : untouched)
            QVERIFY2(rig.controls.isEnabled(c), ctlName(c));
        rig.schedule.stop();
        for (Ctl c : inputs)
            QVERIFY2(rig.controls.isEnabled(c), ctlName(c)); // txtSubject too
        QVERIFY(rig.controls.isEnabled(Ctl::cmdStart));
        QVERIFY(!rig.controls.isEnabled(Ctl::cmdStop));
        QCOMPARE(rig.controls.checkState(Ctl::chkSubject), CheckState::Checked);
    }

    void scheduledSendAbortsPassUnderWay() {
        Rig rig;
        rig.setFields("mx", "a@b", "c@d");
        rig.schedule.takeInterval(5);
        for (int i = 0; i < 4; ++i) // one minute to go
            rig.schedule.onMinuteTick();
        rig.pass.sendMail(Recipient::First);
        rig.socket.serverConnects();
        rig.socket.serverSends("220 hi\r\n");
        QCOMPARE(rig.socket.takeWritten(), QByteArray("HELO pc17.example.test\r\n"));
        rig.schedule.start();
        rig.minuteTimer.fire();
        QCOMPARE(rig.socket.connects, 2);
        QCOMPARE(rig.socket.log.filter("close").size(), 1);
        QVERIFY(rig.socket.connected); // the new pass awaits its greeting
        QCOMPARE(rig.schedule.sendCountdown(), 5);
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void tickDuringIntervalBoxIsHandled() {
        // The interval box is modal; a tick inside it still counts and still sends.
        Rig rig;
        rig.setFields("mx", "a@b", "c@d");
        rig.schedule.takeInterval(1);
        rig.schedule.start();
        rig.controls.setText(Ctl::txtSendSpan, "x");
        rig.boxes.whileShown = [&](qsizetype) { rig.minuteTimer.fire(); };
        rig.schedule.onIntervalFieldLeft();
        QCOMPARE(rig.socket.connects, 1);
    }
};

// Makes no application object, so there is no event loop to deliver ticks; the tests fire them by
// hand.
QTEST_APPLESS_MAIN(TstSendSchedule)
#include "tst_send_schedule.moc"
