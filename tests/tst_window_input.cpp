// The real window on the offscreen platform with what users paste, type and meet: line
// breaks pasted into one-line fields, the focus across a pass, a server's reply taller than
// the screen in the real box.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "fakes/box_presser.h"
#include "fakes/scripted_smtp_server.h"
#include "fakes/smtp_sink.h"
#include "fakes/window_rig.h"
#include "platform/qt_message_boxes.h"
#include "settings/settings_store.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {

// Drives the real window through WindowRig: each test puts text in the fields, sends real key and
// mouse events, and checks what a scripted server received, where the focus is or what the saved
// settings hold. Sending goes on only while the event loop runs, so the tests wait with the QTRY
// macros, and hooks on the server's replies let a test act or look in the middle of a pass. The
// last test leaves the window out and opens a real message box over a plain parent widget.
WindowRig::Options optionsFor(const QByteArray &ini, quint16 port = 0) {
    return {
        .ini = ini, .smtpPort = port, .realBoxes = false, .fakeReplyTimer = false, .lingerMs = 100};
}

// Pastes text into a field through the real clipboard, with the keys.
void paste(QWidget *field, const QString &text) {
    // The clipboard is filled before the key event, because the paste reads it as soon as the key
    // arrives.
    QApplication::clipboard()->setText(text);
    field->setFocus();
    // The platform's own paste shortcut goes through the field's key handling, so whatever the
    // field does to pasted text is tested too; setText() would bypass it.
    QTest::keySequence(field, QKeySequence::Paste);
}

} // namespace

class TstWindowInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aBodyEditedWhileTheServerAnswersDataGoesOut() {
        // What the user types into the body before the server has answered DATA goes with
        // the message.
        ScriptedSmtpServer server;
        WindowRig win(optionsFor({}, server.port()));
        win.controls().setText(Ctl::txtSmtpHost, "127.0.0.1");
        win.controls().setText(Ctl::txtData, "first line");
        QVERIFY(win.showActive());
        auto *body = win.get<QPlainTextEdit>(Ctl::txtData);
        server.setBeforeReplying([&](int step) {
            if (step != 4)
                return;
            body->setFocus();
            QTest::keyClick(body, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(body, "!");
        });
        QTest::mouseClick(win.get(Ctl::cmdSendTest), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server.messagesAccepted(), 1, 10000);
        QVERIFY2(server.received().contains("\r\n\r\nfirst line!\r\n.\r\n"),
                 server.received().constData());
    }

    // Pastes line breaks at the start, middle and end of one-line fields, then loads the saved
    // text into a second window and compares all field values with those of the first.
    void pastedLineBreaksSurviveARestart() {
        QByteArray saved;
        SettingsValues typed;
        {
            WindowRig win(optionsFor({}));
            QVERIFY(win.showActive());
            auto *subject = win.get<QLineEdit>(Ctl::txtSubject);
            // CRLF counts as one break and becomes one blank, and so does the lone CR; two blanks
            // after "one" would mean the pair was handled as two characters.
            paste(subject, "Line one\r\nLine two\rthree");
            QCOMPARE(subject->text(), QString("Line one Line two three"));
            auto *rcpt2 = win.get<QLineEdit>(Ctl::txtRcpt2);
            rcpt2->setText("mail: ");
            // end(false) moves the cursor to the end without selecting, so the paste is added to
            // "mail: " and does not replace it.
            rcpt2->end(false);
            paste(rcpt2, "carol@example.test\r\n");
            QCOMPARE(rcpt2->text(), QString("mail: carol@example.test"));
            // Pasted inside a word: the paste's own line ends go without a trace.
            auto *sender = win.get<QLineEdit>(Ctl::txtSender);
            sender->setText("alice@example.test");
            sender->setCursorPosition(5);
            paste(sender, "\r\n");
            QCOMPARE(sender->text(), QString("alice@example.test"));
            // A lone CR pasted inside a word goes too; one inside a paste is a blank.
            sender->setCursorPosition(5);
            paste(sender, "\r");
            QCOMPARE(sender->text(), QString("alice@example.test"));
            auto *host = win.get<QLineEdit>(Ctl::txtSmtpHost);
            host->setText("mx.example");
            // The cursor stands between "mx" and ".example", so the inner CR must turn into a
            // blank between 1 and 2.
            host->setCursorPosition(2);
            paste(host, "1\r2");
            QCOMPARE(host->text(), QString("mx1 2.example"));
            // A paste whose end repeats the text after the cursor.
            auto *rcpt = win.get<QLineEdit>(Ctl::txtRcpt);
            rcpt->setText("ab");
            // With the cursor between a and b, the paste becomes "b b", giving a + "b b" + b = "ab
            // bb" and cursor 1 + 3 = 4. Code that looked for the end of the paste by its text
            // could mistake the old b for it.
            rcpt->setCursorPosition(1);
            paste(rcpt, "b\r\nb");
            QCOMPARE(rcpt->text(), QString("ab bb"));
            QCOMPARE(rcpt->cursorPosition(), 4);
            win.controls().setText(Ctl::txtData, "body\r\nline 2");
            // Taken before the window closes, as the reference for the second window.
            typed = fieldValues(win.controls());
            win.w->close();
            saved = win.ini();
        }
        // A line break left inside any one-line value would raise this count above nine.
        QCOMPARE(saved.count("\r\n"), 9); // seven values and a body of two lines
        QVERIFY(saved.contains("\r\nab bb\r\n"));
        WindowRig again(optionsFor(saved));
        QCOMPARE(fieldValues(again.controls()), typed);
    }

    void focusStaysAcrossScheduledPasses_data() {
        QTest::addColumn<bool>("pressedPassFirst");
        QTest::newRow("the schedule's passes alone") << false;
        QTest::newRow("after a pass the user pressed") << true;
    }
    void focusStaysAcrossScheduledPasses() {
        // A pass the schedule starts, and the pass to 宛先２ after it, leave the focus where
        // the user left it: never on 送信テスト, which they did not press. Nor does a pass
        // pressed earlier, whose focus came back to 送信テスト, leave a claim on it.
        QFETCH(bool, pressedPassFirst);
        ScriptedSmtpServer server;
        WindowRig win(optionsFor({}, server.port()));
        win.controls().setText(Ctl::txtSmtpHost, "127.0.0.1");
        win.controls().setText(Ctl::txtRcpt2, "second@example.net");
        QVERIFY(win.showActive());
        QWidget *sendTest = win.get(Ctl::cmdSendTest);
        int accepted = 0;
        if (pressedPassFirst) {
            sendTest->setFocus();
            QTest::keyClick(sendTest, Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(server.messagesAccepted(), 2, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(sendTest->isEnabled(), 10000);
            QCOMPARE(QApplication::focusWidget(), sendTest);
            accepted = 2;
        }
        win.logic.schedule.takeInterval(1);
        QTest::mouseClick(win.get(Ctl::cmdStart), Qt::LeftButton);
        QWidget *close = win.get(Ctl::cmdClose);
        close->setFocus();
        QCOMPARE(QApplication::focusWidget(), close);
        QList<QWidget *> focusDuring;
        server.setBeforeReplying([&](int) { focusDuring.append(QApplication::focusWidget()); });
        win.minuteTimer.fire();
        QTRY_COMPARE_WITH_TIMEOUT(server.messagesAccepted(), accepted + 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(sendTest->isEnabled(), 10000);
        QCOMPARE(QApplication::focusWidget(), close);
        QCOMPARE(focusDuring.count(close), focusDuring.size());
    }

    void focusComesBackToSendTest_data() {
        QTest::addColumn<bool>("userMovesFocus");
        QTest::newRow("left alone: back on 送信テスト") << false;
        QTest::newRow("moved by the user: stays where the user put it") << true;
    }
    void focusComesBackToSendTest() {
        QFETCH(bool, userMovesFocus);
        ScriptedSmtpServer server;
        WindowRig win(optionsFor({}, server.port()));
        win.clock.reading = {9, 5};
        win.controls().setText(Ctl::txtSmtpHost, "127.0.0.1");
        QVERIFY(win.showActive());
        QWidget *sendTest = win.get(Ctl::cmdSendTest);
        sendTest->setFocus();
        QTest::keyClick(sendTest, Qt::Key_Space);
        QVERIFY(!sendTest->isEnabled());
        QCOMPARE(QApplication::focusWidget(), win.get(Ctl::lblStatus));
        if (userMovesFocus)
            win.get(Ctl::txtData)->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(win.controls().text(Ctl::lblStatus).endsWith("送信完了"), 10000);
        QVERIFY(sendTest->isEnabled());
        QCOMPARE(QApplication::focusWidget(), userMovesFocus ? win.get(Ctl::txtData) : sendTest);
        if (!userMovesFocus) {
            // Space again sends again; it does not ask to close the program.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTRY_COMPARE_WITH_TIMEOUT(server.messagesAccepted(), 2, 10000);
            QVERIFY(win.boxes.shown.isEmpty());
        }
    }

    void keysDuringAPassPressNothing_data() {
        QTest::addColumn<QList<int>>("keys");    // typed while the pass runs
        QTest::addColumn<QString>("focusAfter"); // where the last key leaves the focus
        QTest::newRow("Enter") << QList<int>{Qt::Key_Return} << "lblStatus";
        QTest::newRow("Enter, Enter") << QList<int>{Qt::Key_Return, Qt::Key_Return} << "lblStatus";
        QTest::newRow("keypad Enter, Space")
            << QList<int>{Qt::Key_Enter, Qt::Key_Space} << "lblStatus";
        QTest::newRow("Tab goes on to 閉じる") << QList<int>{Qt::Key_Tab} << "cmdClose";
        QTest::newRow("Shift+Tab back to 本文") << QList<int>{Qt::Key_Backtab} << "txtData";
    }
    void keysDuringAPassPressNothing() {
        // Enter on 送信テスト, then keys while the pass runs (the button off): no button is
        // pressed, so no 終了確認 opens, and the focus comes back to 送信テスト after.
        QFETCH(QList<int>, keys);
        QFETCH(QString, focusAfter);
        ScriptedSmtpServer server;
        WindowRig win(optionsFor({}, server.port()));
        win.controls().setText(Ctl::txtSmtpHost, "127.0.0.1");
        QVERIFY(win.showActive());
        QWidget *sendTest = win.get(Ctl::cmdSendTest);
        sendTest->setFocus();
        QTest::keyClick(sendTest, Qt::Key_Return);
        QVERIFY(!sendTest->isEnabled());
        for (int key : keys) {
            QVERIFY2(win.boxes.shown.isEmpty(), qPrintable(win.boxes.shown.value(0).title));
            QVERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        }
        QVERIFY2(win.boxes.shown.isEmpty(), qPrintable(win.boxes.shown.value(0).title));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
        QTRY_COMPARE_WITH_TIMEOUT(server.messagesAccepted(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(sendTest->isEnabled(), 10000);
        QVERIFY(win.boxes.shown.isEmpty());
        QVERIFY(win.get(Ctl::cmdStop)->isEnabled() == false); // 開始 was not pressed either
        if (focusAfter == "lblStatus")
            QCOMPARE(QApplication::focusWidget(), sendTest);
        QCOMPARE(win.process.ended, 0);
    }

    void boxWithinTheScreen_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("shortened");
        QTest::addColumn<QStringList>("beginnings"); // of lines the box shows
        QString tall;
        for (int i = 0; i < 300; ++i)
            tall += QStringLiteral("554-5.7.1 line %1 of a very tall reply\r\n").arg(i);
        tall += QStringLiteral("554 5.7.1 the end\r\n");
        QTest::newRow("301-line reply")
            << tall << true
            << QStringList{"554-5.7.1 line 0 of a very tall reply", "554-5.7.1 line 1 "};
        QTest::newRow("3000 characters in one line")
            << QStringLiteral("554 5.7.1 ") + QString(3000, u'x') << true
            << QStringList{"554 5.7.1 xxxxxxxxxx"};
        // What the dialogue tells of a reply too large to hold: its first 1024 characters.
        QTest::newRow("the beginning of a reply of 1 MB in one line")
            << QString(1024, u'x') + u'…' << true << QStringList{QString(20, u'x')};
        QTest::newRow("a long line among short ones: the lines after it show too")
            << QStringLiteral("550-5.7.1 first\r\n550-5.7.1 ") + QString(3000, u'y') +
                   QStringLiteral("\r\n550 5.7.1 last")
            << true << QStringList{"550-5.7.1 first", "550-5.7.1 yyyyyyyyyy", "550 5.7.1 last"};
        QTest::newRow("3000 characters in words")
            << QStringLiteral("554 ") + QStringLiteral("word ").repeated(600) << true
            << QStringList{"554 word word word"};
        QTest::newRow("a short reply as it is") << QStringLiteral("550 5.1.1 no such user") << false
                                                << QStringList{"550 5.1.1 no such user"};
    }
    void boxWithinTheScreen() {
        QFETCH(QString, reply);
        QFETCH(bool, shortened);
        QFETCH(QStringList, beginnings);
        QWidget parent;
        parent.show();
        QtMessageBoxes boxes(&parent);
        BoxPresser presser;
        QRect boxRect;
        QString shown;
        bool labelWhole = false;
        presser.onOpen = [&](QMessageBox *box) {
            boxRect = box->frameGeometry();
            shown = box->text();
            const auto *label = box->findChild<QLabel *>("qt_msgbox_label");
            labelWhole = label && label->minimumSizeHint().width() <= label->width() &&
                         label->geometry().bottom() < box->height();
        };
        const QString text = QStringLiteral("エラーが発生しました。\r\n") + reply;
        boxes.show(text, "ERROR", MsgButtons::Ok);
        const QRect screen = parent.screen()->availableGeometry();
        QVERIFY2(boxRect.width() <= screen.width() && boxRect.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(boxRect.width()).arg(boxRect.height())));
        QVERIFY(labelWhole);
        const QStringList lines = shown.split(u'\n');
        QCOMPARE(lines.first(), QStringLiteral("エラーが発生しました。"));
        for (const QString &beginning : beginnings)
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const QString &l) { return l.startsWith(beginning); }),
                     qPrintable(beginning + u'\n' + shown));
        if (shortened) {
            // The mark where the text was cut: at the end of a line, or a line of its own.
            QVERIFY(std::any_of(lines.begin(), lines.end(),
                                [](const QString &l) { return l.endsWith(u'…'); }));
            QVERIFY(shown.size() < text.size());
        } else {
            QCOMPARE(shown, QString(text).replace("\r\n", "\n"));
        }
    }
};

// The macro supplies main() with a QApplication. The moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstWindowInput)
#include "tst_window_input.moc"
