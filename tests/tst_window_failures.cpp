#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/main_window.h"
#include "fakes/box_presser.h"
#include "fakes/fakes.h"
#include "fakes/scripted_smtp_server.h"
#include "fakes/window_rig.h"
#include "mail/mail_texts.h"
#include "platform/box_texts.h"

using namespace vostrel;
using namespace vostrel::fake;
using Fault = ScriptedSmtpServer::Fault;

namespace {

constexpr int lingerMs = 100;

// The real window with its real message boxes, talking to a misbehaving server on loopback.
// The clock, the sounds and the timers are fakes.
struct Window : WindowRig {
    explicit Window(quint16 smtpPort)
        : WindowRig({.ini = {},
                     .smtpPort = smtpPort,
                     .realBoxes = true,
                     .fakeReplyTimer = true,
                     .lingerMs = lingerMs}) {
        clock.reading = {9, 5};
        controls().setText(Ctl::txtSmtpHost, "127.0.0.1");
        controls().setText(Ctl::txtData, "hello");
        w->show();
    }
    QString status() { return controls().text(Ctl::lblStatus); }
    bool sendTestEnabled() { return get(Ctl::cmdSendTest)->isEnabled(); }
    void clickSendTest() { QTest::mouseClick(get(Ctl::cmdSendTest), Qt::LeftButton); }
    // The schedule started with a send due on every tick of minuteTimer.
    void startSendingOnEveryTick() {
        logic.schedule.takeInterval(1);
        QTest::mouseClick(get(Ctl::cmdStart), Qt::LeftButton);
    }
};

} // namespace

class TstWindowFailures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneBoxAndAlive_data();
    void oneBoxAndAlive();
    void replyOfOneHugeLineShowsItsBeginning();
    void outageOpensOneBox();
    void recoveryDropsTheKeptFailure();
    void ticksDuringAWarningBoxCollapse();
};

void TstWindowFailures::oneBoxAndAlive_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("step");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("answersQuit");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<QString>("title");

    const QString error = box_texts::titleReplyError();
    const QString socketError = box_texts::titleSocketError();
    const char *const stepNames[] = {"greeting", "HELO", "MAIL FROM", "RCPT TO", "DATA", "\".\""};
    // The server answers the QUIT that follows the error with 221 and hangs up while the box
    // is open.
    for (int step = 0; step <= 5; ++step)
        QTest::addRow("550 to %s, hang-up while the box is open", stepNames[step])
            << int(Fault::ReplyCode) << step << QByteArray("550 5.1.1 no\r\n") << true
            << "127.0.0.1" << 300 << error;
    QTest::newRow("box open past the linger time")
        << int(Fault::ReplyCode) << 3 << QByteArray("550 5.1.1 no\r\n") << false << "127.0.0.1"
        << lingerMs * 5 << error;
    QTest::newRow("421 greeting, then hang-up")
        << int(Fault::ReplyCode) << 0 << QByteArray("421 4.3.2 going away\r\n") << true
        << "127.0.0.1" << 300 << error;
    // The server listens on 127.0.0.1 only.
    QTest::newRow("refused connection")
        << int(Fault::None) << -1 << QByteArray() << true << "127.0.0.2" << 300 << socketError;
    QTest::newRow("time-out") << int(Fault::Silent) << 2 << QByteArray() << true << "127.0.0.1"
                              << 300 << socketError;
}

void TstWindowFailures::oneBoxAndAlive() {
    QFETCH(int, fault);
    QFETCH(int, step);
    QFETCH(QByteArray, code);
    QFETCH(bool, answersQuit);
    QFETCH(QString, host);
    QFETCH(int, holdMs);
    QFETCH(QString, title);

    ScriptedSmtpServer server;
    server.setFault(Fault(fault), step, code);
    server.answersQuit = answersQuit;
    Window win(server.port());
    win.controls().setText(Ctl::txtSmtpHost, host);
    BoxPresser presser(holdMs);

    win.clickSendTest();
    if (Fault(fault) == Fault::Silent) {
        QTRY_VERIFY_WITH_TIMEOUT(server.step() == step && win.replyTimer.interval == 5 * 60000 &&
                                     win.status() == "送信中",
                                 10000);
        win.replyTimer.fire();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!presser.seen.isEmpty(), 10000);
    // Pressed, and the program goes on.
    QTRY_VERIFY_WITH_TIMEOUT(!presser.boxOpen() && win.sendTestEnabled(), 10000);
    QTest::qWait(lingerMs * 2);
    QCOMPARE(presser.titles(), QStringList{title});
    QVERIFY(!win.status().endsWith("送信完了"));
    if (title == box_texts::titleSocketError())
        QCOMPARE(win.sounds.count("beep"), 3);
    // The client said QUIT before it let go, where the server still listened.
    if (Fault(fault) == Fault::ReplyCode && !code.startsWith("421"))
        QTRY_VERIFY_WITH_TIMEOUT(server.received().endsWith("QUIT\r\n"), 5000);

    // The next pass, to a server that behaves, completes.
    server.setFault(Fault::None);
    server.answersQuit = true;
    win.controls().setText(Ctl::txtSmtpHost, "127.0.0.1");
    win.clickSendTest();
    QTRY_COMPARE_WITH_TIMEOUT(win.status(), QString(" 9時 05分 送信完了"), 10000);
    QVERIFY(win.sendTestEnabled());
    QCOMPARE(presser.seen.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(server.received().endsWith("QUIT\r\n"), 5000);
}

void TstWindowFailures::replyOfOneHugeLineShowsItsBeginning() {
    // A "greeting" of 1 MiB without a line end: the ERROR box shows the beginning of what
    // the server said, cut where the screen ends, and the mark of the cut.
    ScriptedSmtpServer server;
    server.setFault(Fault::HugeLine);
    Window win(server.port());
    BoxPresser presser;
    QRect boxRect;
    presser.onOpen = [&](QMessageBox *box) { boxRect = box->frameGeometry(); };
    win.clickSendTest();
    QTRY_VERIFY_WITH_TIMEOUT(!presser.seen.isEmpty() && !presser.boxOpen(), 10000);
    QCOMPARE(presser.titles(), QStringList{box_texts::titleReplyError()});
    const QStringList lines = presser.seen[0].text.split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("エラーが発生しました。"));
    QVERIFY2(lines[1].startsWith(QString(20, u'x')) && lines[1].endsWith(u'…'),
             qPrintable(lines[1]));
    const QRect screen = win.w->screen()->availableGeometry();
    QVERIFY(boxRect.width() <= screen.width() && boxRect.height() <= screen.height());
}

void TstWindowFailures::outageOpensOneBox() {
    // The server is down while the schedule runs: every tick sends, every send fails.
    ScriptedSmtpServer server;
    Window win(server.port());
    win.controls().setText(Ctl::txtSmtpHost, "127.0.0.2");
    win.startSendingOnEveryTick();
    QVERIFY(win.minuteTimer.active);

    BoxPresser presser(1000000); // the user is away
    constexpr int ticks = 40;
    int ticked = 0;
    int boxesWhileAway = -1;
    presser.whileOpen = [&] {
        if (!win.sendTestEnabled())
            return; // a pass is under way
        // One tick each time the last send has failed, then the user comes back.
        if (ticked < ticks) {
            ++ticked;
            win.minuteTimer.fire();
        } else if (boxesWhileAway < 0) {
            boxesWhileAway = int(presser.seen.size());
            presser.holdMs = 0;
        }
    };
    win.minuteTimer.fire(); // the first failure opens the box
    QTRY_VERIFY_WITH_TIMEOUT(boxesWhileAway >= 0, 20000);
    QCOMPARE(boxesWhileAway, 1);

    // The user has pressed OK: the latest failure is shown once more, no more.
    QTRY_VERIFY_WITH_TIMEOUT(presser.seen.size() == 2 && !presser.boxOpen(), 5000);
    QTest::qWait(100);
    QVERIFY(!presser.boxOpen());
    QCOMPARE(presser.titles(),
             (QStringList{box_texts::titleSocketError(), box_texts::titleSocketError()}));
    QCOMPARE(win.sounds.count("beep"), 6);
    // The schedule kept running.
    QVERIFY(win.minuteTimer.active);
}

void TstWindowFailures::recoveryDropsTheKeptFailure() {
    // The box of an outage is open; one more failure is kept for it; then the server is back
    // and a pass delivers. After OK no box comes for the failure from before the recovery.
    ScriptedSmtpServer server;
    Window win(server.port());
    win.controls().setText(Ctl::txtSmtpHost, "127.0.0.2"); // nothing listens there
    win.startSendingOnEveryTick();

    BoxPresser presser(1000000); // the user is away
    enum { Failing, Kept, Recovered } phase = Failing;
    presser.whileOpen = [&] {
        if (!win.sendTestEnabled())
            return; // a pass is under way
        switch (phase) {
        case Failing: // the box is open: one more failure, kept for it
            phase = Kept;
            win.minuteTimer.fire();
            return;
        case Kept: // the server is back
            phase = Recovered;
            win.controls().setText(Ctl::txtSmtpHost, "127.0.0.1");
            win.minuteTimer.fire();
            return;
        case Recovered:
            if (win.status().endsWith(QStringLiteral("送信完了")))
                presser.holdMs = 0; // the user comes back and presses OK
            return;
        }
    };
    win.minuteTimer.fire();
    QTRY_VERIFY_WITH_TIMEOUT(presser.holdMs == 0 && !presser.boxOpen(), 20000);
    QCOMPARE(server.messagesAccepted(), 1);
    QTest::qWait(200);
    QVERIFY(!presser.boxOpen());
    QCOMPARE(presser.titles(), QStringList{box_texts::titleSocketError()});
    QCOMPARE(win.status(), QString(" 9時 05分 送信完了"));
}

void TstWindowFailures::ticksDuringAWarningBoxCollapse() {
    // The real warning box of sendMail stays open while the schedule ticks on: the sends
    // asked for meanwhile become one pass, run once the box is closed.
    ScriptedSmtpServer server;
    Window win(server.port());
    win.controls().setText(Ctl::txtSender, "no-at-sign");
    win.startSendingOnEveryTick();

    BoxPresser presser(1000000);
    int ticked = 0;
    presser.whileOpen = [&] {
        if (presser.seen.size() != 1)
            return;
        if (ticked < 50) {
            ++ticked;
            win.minuteTimer.fire();
        } else {
            presser.holdMs = 0;
        }
    };
    win.minuteTimer.fire();
    QTRY_COMPARE_WITH_TIMEOUT(win.status(), QString(" 9時 05分 送信完了"), 20000);
    QTest::qWait(100);
    // The warning of the pass that was asked for first, and of the one held meanwhile.
    QCOMPARE(presser.seen.size(), 2);
    for (const BoxPresser::Seen &box : presser.seen)
        QCOMPARE(box.text, QString("送信者には、メールアドレスを記入してください。"));
    QVERIFY(server.connections() <= 2);
    QCOMPARE(server.messagesAccepted(), 1);
}

QTEST_MAIN(TstWindowFailures)
#include "tst_window_failures.moc"
