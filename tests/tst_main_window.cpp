#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>

#include "app/main_window.h"
#include "fakes/box_presser.h"
#include "fakes/fakes.h"
#include "fakes/scripted_smtp_server.h"
#include "fakes/smtp_sink.h"
#include "fakes/window_rig.h"
#include "platform/control_table.h"
#include <QStyleOptionButton>

using namespace vostrel;
using namespace vostrel::fake;

namespace {

// 送信間隔 with the focus, holding what the user has typed.
QLineEdit *spanHolding(WindowRig &win, const QString &typed) {
    auto *span = win.get<QLineEdit>(Ctl::txtSendSpan);
    span->setFocus();
    span->setText(typed);
    return span;
}

// The control stands where the design (in twips) puts it. A check box is as tall as its font
// needs, never less than designed; a caption that its font makes taller stays level with its
// field.
void checkPlace(const QWidget *c, const QRect &twips) {
    const QRect design(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    if (qobject_cast<const QCheckBox *>(c)) {
        QCOMPARE(c->pos(), design.topLeft());
        QCOMPARE(c->width(), design.width());
        QVERIFY(c->height() >= design.height());
    } else if (qobject_cast<const QLabel *>(c) && c->height() != design.height()) {
        QCOMPARE(c->x(), design.x());
        QCOMPARE(c->width(), design.width());
        QVERIFY(c->height() > design.height());
        QVERIFY(qAbs(c->geometry().center().y() - design.center().y()) <= 1);
    } else {
        QCOMPARE(c->geometry(), design);
    }
}

} // namespace

class TstMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialState() {
        WindowRig win;
        QVERIFY(win.showActive());
        MainWindow &w = *win.w;
        QCOMPARE(w.windowTitle(), QString("Vostrel"));
        QVERIFY(!w.windowIcon().isNull());
        QCOMPARE(w.size(), QSize(312, 493));
        QCOMPARE(w.minimumSize(), w.maximumSize()); // not resizable
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(QApplication::focusWidget(), win.get(Ctl::txtSmtpHost));
        QVERIFY(!win.get(Ctl::cmdStop)->isEnabled());
        QVERIFY(win.get(Ctl::cmdStart)->isEnabled());
        QVERIFY(win.get(Ctl::cmdSendTest)->isEnabled());
        QCOMPARE(win.get<QLabel>(Ctl::lblStatus)->text(), QString());
        QCOMPARE(win.get<QLineEdit>(Ctl::txtSmtpHost)->text(), QString("localhost"));
        QCOMPARE(win.get<QLineEdit>(Ctl::txtSendSpan)->text(), QString("5"));
        QVERIFY(win.get<QLineEdit>(Ctl::txtSendSpan)->alignment() & Qt::AlignRight);
        auto *data = win.get<QPlainTextEdit>(Ctl::txtData);
        QCOMPARE(data->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(data->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(data->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(win.get<QLineEdit>(Ctl::txtSmtpHost)->accessibleName(), QString("smtpサーバ"));
        QCOMPARE(win.get<QLineEdit>(Ctl::txtRcpt2)->accessibleName(), QString("宛先２"));
        QVERIFY(!QFile::exists(win.iniPath()));
    }

    // Every control as the window's table designs it: its frame, its place, its caption, the
    // window's font.
    void design_data() {
        QTest::addColumn<int>("row");
        for (const ControlRow &row : controlTable)
            QTest::addRow("%s", ctlName(row.name)) << int(&row - controlTable);
    }
    void design() {
        QFETCH(int, row);
        const ControlRow &r = controlTable[row];
        WindowRig win;
        QWidget *c = win.w->findChild<QWidget *>(ctlName(r.name));
        QVERIFY(c);
        QCOMPARE(c->parentWidget()->objectName(), QString(r.frame ? ctlName(*r.frame) : "form"));
        checkPlace(c, r.place);
        if (QTest::currentTestFailed())
            return;
        QString shown;
        if (auto *b = qobject_cast<QAbstractButton *>(c))
            shown = b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(c))
            shown = g->title();
        else if (r.kind == ControlKind::Label)
            shown = static_cast<QLabel *>(c)->text();
        QCOMPARE(shown, r.caption.toString());
        // One font for the window and every control on it.
        QCOMPARE(c->font(), win.w->font());
    }

    // The design's own figures where they are the point: twips made pixels, places within a
    // frame, the ideographic spaces of the captions.
    void designFigures_data() {
        QTest::addColumn<Ctl>("control");
        QTest::addColumn<QRect>("pixels"); // within its parent
        QTest::addColumn<QString>("caption");
        QTest::newRow("interval, in the settings frame")
            << Ctl::txtSendSpan << QRect(84, 44, 45, 18) << QString();
        QTest::newRow("its caption")
            << Ctl::intervalLabel << QRect(12, 48, 73, 13) << QString("送信間隔\u3000：");
        QTest::newRow("the recipient's caption")
            << Ctl::recipientLabel << QRect(20, 132, 49, 13) << QString("宛先\u3000：");
        QTest::newRow("the subject's caption")
            << Ctl::subjectLabel << QRect(20, 180, 49, 13) << QString("件名\u3000：");
        QTest::newRow("the body") << Ctl::txtData << QRect(16, 232, 277, 137) << QString();
        QTest::newRow("the status line, in its frame")
            << Ctl::lblStatus << QRect(20, 20, 253, 17) << QString();
    }
    void designFigures() {
        QFETCH(Ctl, control);
        QFETCH(QRect, pixels);
        QFETCH(QString, caption);
        WindowRig win;
        QWidget *c = win.get(control);
        checkPlace(
            c, QRect(pixels.x() * 15, pixels.y() * 15, pixels.width() * 15, pixels.height() * 15));
        if (QTest::currentTestFailed())
            return;
        if (!caption.isEmpty())
            QCOMPARE(static_cast<QLabel *>(c)->text(), caption);
    }

    void font() {
        WindowRig win;
        const QFont f = win.w->font();
        // The family the design's list comes to here, asked for alone when it is installed.
        QFont design;
        design.setFamilies({"ＭＳ ゴシック", "MS Gothic", "IPAGothic", "VL Gothic",
                            "Noto Sans Mono CJK JP", "monospace"});
        design.setStyleHint(QFont::TypeWriter);
        design.setPointSize(9);
        QCOMPARE(QFontInfo(f).family(), QFontInfo(design).family());
        QVERIFY(f.families().size() == 1 || f.families() == design.families());
        QCOMPARE(f.styleHint(), QFont::TypeWriter);
        QCOMPARE(f.pointSize(), 9);
        QVERIFY(!f.bold() && !f.italic() && !f.underline() && !f.strikeOut());
    }

    void icon() {
        WindowRig win;
        const QImage expected(":/vostrel/vostrel.png");
        QVERIFY(!expected.isNull());
        // An icon of a path that does not exist is not null, but has no sizes.
        const QIcon icon = win.w->windowIcon();
        QVERIFY(icon.availableSizes().contains(expected.size()));
        QVERIFY(!icon.pixmap(32).isNull());
    }

    void checkBoxIndicatorDrawnWhole() {
        WindowRig win;
        QVERIFY(win.showActive());
        auto *chk = win.get<QCheckBox>(Ctl::chkSubject);
        QStyleOptionButton option;
        option.initFrom(chk);
        option.text = chk->text();
        const QRect indicator =
            chk->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, chk);
        QVERIFY2(chk->rect().contains(indicator),
                 qPrintable(QStringLiteral("indicator %1x%2 at %3,%4 in a box of height %5")
                                .arg(indicator.width())
                                .arg(indicator.height())
                                .arg(indicator.x())
                                .arg(indicator.y())
                                .arg(chk->height())));
    }

    void statusLineOnTheFramesBackground() {
        // The status line shows what its frame paints around it, whatever was on the screen
        // before.
        WindowRig win;
        QVERIFY(win.showActive());
        win.controls().setText(Ctl::lblStatus, "送信中");
        const QImage shot = win.w->grab().toImage();
        QWidget *status = win.get(Ctl::lblStatus);
        const QPoint inLabel = status->mapTo(win.w.get(), QPoint(status->width() - 3, 3));
        const QPoint besideLabel = status->mapTo(win.w.get(), QPoint(-6, 3));
        QCOMPARE(shot.pixelColor(inLabel), shot.pixelColor(besideLabel));
    }

    void longTextsComeBackWhole() {
        // No text box has a length limit of its own.
        const QByteArray subject(40000, 's');
        const QByteArray ini = "mx\r\n5\r\na@b\r\nc@d\r\n\r\n" + subject + "\r\n 0 \r\nbody\r\n";
        WindowRig win({.ini = ini});
        QCOMPARE(win.get<QLineEdit>(Ctl::txtSubject)->text().size(), 40000);
        win.get<QLineEdit>(Ctl::txtRcpt2)->setFocus();
        QTest::keyClicks(win.get(Ctl::txtRcpt2), "x");
        win.w->close();
        QCOMPARE(win.ini(), QByteArray(ini).replace("c@d\r\n\r\n", "c@d\r\nx\r\n"));
    }

    void tabOrder() {
        WindowRig win;
        QVERIFY(win.showActive());
        QStringList walked;
        for (int i = 0; i < 13; ++i) {
            walked.append(QApplication::focusWidget()->objectName());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // cmdStop is disabled at start and skipped.
        QCOMPARE(walked,
                 (QStringList{"txtSmtpHost", "txtSendSpan", "txtSender", "txtRcpt", "txtRcpt2",
                              "txtSubject", "chkSubject", "txtData", "cmdSendTest", "cmdClose",
                              "cmdStart", "cmdVer", "txtSmtpHost"}));
        QVERIFY(win.boxes.shown.isEmpty()); // leaving "5" shows nothing
    }

    void mnemonics() {
        WindowRig win;
        QVERIFY(win.showActive());
        auto *chk = win.get<QCheckBox>(Ctl::chkSubject);
        QTest::keyClick(win.w.get(), Qt::Key_J, Qt::AltModifier);
        QTRY_VERIFY(chk->isChecked());
        QVERIFY(!win.get(Ctl::txtSubject)->isEnabled());
        QTest::keyClick(win.w.get(), Qt::Key_J, Qt::AltModifier);
        QTRY_VERIFY(!chk->isChecked());
        QVERIFY(win.get(Ctl::txtSubject)->isEnabled());

        QTest::keyClick(win.w.get(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(win.get(Ctl::cmdStop)->isEnabled());
        QVERIFY(!win.get(Ctl::txtSmtpHost)->isEnabled());
        QTest::keyClick(win.w.get(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(win.get(Ctl::cmdStart)->isEnabled());
        QVERIFY(win.get(Ctl::txtSmtpHost)->isEnabled());

        win.boxes.answers = {MsgAnswer::No};
        QTest::keyClick(win.w.get(), Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(win.boxes.titles(), QStringList{"終了確認"});

        // A port nobody listens on would do, but an empty host stops at the check: enough
        // to see that Alt+T reached sendMail.
        win.controls().setText(Ctl::txtSmtpHost, "");
        QTest::keyClick(win.w.get(), Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE(win.boxes.titles(), (QStringList{"終了確認", "エラー"}));
    }

    // A mnemonic moves the focus to its button first, as a mouse press does: leaving
    // 送信間隔 runs its check before the button's Click, and a failed check stops the Click.
    void mnemonicLeavesFieldFirst_data() {
        QTest::addColumn<QString>("from");  // the control that holds the focus
        QTest::addColumn<QString>("value"); // in 送信間隔
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<QStringList>("boxes");
        const QStringList warning = {"Error"};
        for (const auto &[key, name] :
             {std::pair{int(Qt::Key_S), "S"}, {int(Qt::Key_T), "T"}, {int(Qt::Key_C), "C"}}) {
            const QStringList clickBox = key == Qt::Key_T   ? QStringList{"エラー"}
                                         : key == Qt::Key_C ? QStringList{"終了確認"}
                                                            : QStringList{};
            QTest::addRow("Alt+%s inside, bad value: box, no click", name)
                << "txtSendSpan"
                << "abc" << key << false << warning;
            QTest::addRow("Alt+%s inside, out of range: box, no click", name)
                << "txtSendSpan"
                << "3" << key << false << warning;
            QTest::addRow("Alt+%s inside, good value: click", name)
                << "txtSendSpan"
                << "10" << key << true << clickBox;
            // Loaded from the file without a box, and never entered: no check.
            QTest::addRow("Alt+%s outside, out-of-range value never entered: click", name)
                << "txtSmtpHost"
                << "3" << key << true << clickBox;
        }
    }
    void mnemonicLeavesFieldFirst() {
        QFETCH(QString, from);
        QFETCH(QString, value);
        QFETCH(int, key);
        QFETCH(bool, clicked);
        QFETCH(QStringList, boxes);
        WindowRig win({.ini = "mx\r\n" + value.toUtf8() + "\r\na@b\r\nc@d\r\n"});
        QVERIFY(win.showActive());
        win.boxes.answers = {MsgAnswer::No};
        win.controls().setText(Ctl::txtSmtpHost, ""); // a send test stops at the check
        QWidget *field = win.w->findChild<QWidget *>(from);
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(win.w.get(), Qt::Key(key), Qt::AltModifier);
        QTest::qWait(200); // a mnemonic clicks after a short animation
        QCOMPARE(win.boxes.titles(), boxes);
        const bool started = win.get(Ctl::cmdStop)->isEnabled();
        QCOMPARE(started, clicked && key == Qt::Key_S);
        if (!clicked)
            QCOMPARE(QApplication::focusWidget(), win.get(Ctl::txtSendSpan));
        if (clicked && from == "txtSendSpan")
            QCOMPARE(win.logic.schedule.sendSpan(), 10);
        if (from != "txtSendSpan")
            QCOMPARE(win.logic.schedule.sendSpan(), 3); // as loaded
    }

    void stopWhileRunningByMnemonic() {
        WindowRig win;
        QVERIFY(win.showActive());
        QTest::mouseClick(win.get(Ctl::cmdStart), Qt::LeftButton);
        QTest::keyClick(win.w.get(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(win.get(Ctl::cmdStart)->isEnabled());
        QVERIFY(!win.minuteTimer.active);
        QVERIFY(win.boxes.shown.isEmpty());
    }

    void countSurvivesStopAndMnemonicStart() {
        WindowRig win({.ini = "mx\r\n10\r\na@b\r\nc@d\r\n"});
        QVERIFY(win.showActive());
        QTest::mouseClick(win.get(Ctl::cmdStart), Qt::LeftButton);
        win.minuteTimer.fire();
        win.minuteTimer.fire();
        QCOMPARE(win.logic.schedule.sendCountdown(), 8);
        QTest::mouseClick(win.get(Ctl::cmdStop), Qt::LeftButton);
        QTest::mouseClick(win.get(Ctl::txtSmtpHost), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), win.get(Ctl::txtSmtpHost));
        QTest::keyClick(win.w.get(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(win.get(Ctl::cmdStop)->isEnabled());
        // Disabling the fields pushed the focus on, but nobody left 送信間隔.
        QCOMPARE(win.logic.schedule.sendCountdown(), 8);
        QVERIFY(win.boxes.shown.isEmpty());
        // From inside the field, leaving it (without a change) sets the count back.
        QTest::keyClick(win.w.get(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(win.get(Ctl::cmdStart)->isEnabled());
        win.get(Ctl::txtSendSpan)->setFocus();
        QTest::keyClick(win.w.get(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(win.get(Ctl::cmdStop)->isEnabled());
        QCOMPARE(win.logic.schedule.sendCountdown(), 10);
    }

    // With the real box: a refused leave stops the Click, whether by mnemonic or by mouse,
    // and leaves no button drawn pressed.
    void refusedLeaveWithRealBox_data() {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("Alt+S") << false;
        QTest::newRow("mouse on 開始") << true;
    }
    void refusedLeaveWithRealBox() {
        QFETCH(bool, mouse);
        WindowRig win({.realBoxes = true});
        QVERIFY(win.showActive());
        auto *span = spanHolding(win, "abc");
        BoxPresser presser(100);
        auto *start = win.get<QPushButton>(Ctl::cmdStart);
        if (mouse)
            QTest::mouseClick(start, Qt::LeftButton);
        else
            QTest::keyClick(win.w.get(), Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(presser.seen.size(), 1);
        QTRY_VERIFY(!presser.boxOpen());
        QTest::qWait(200);
        QCOMPARE(presser.titles(), QStringList{"Error"});
        QVERIFY(!start->isDown());
        QVERIFY(start->isEnabled());
        QVERIFY(!win.get(Ctl::cmdStop)->isEnabled());
        QVERIFY(!win.minuteTimer.active);
        QApplication::setActiveWindow(win.w.get());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(span));
        // Fixed, the same press starts the schedule.
        span->setText("10");
        if (mouse)
            QTest::mouseClick(start, Qt::LeftButton);
        else
            QTest::keyClick(win.w.get(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(win.get(Ctl::cmdStop)->isEnabled());
        QCOMPARE(presser.seen.size(), 1);
    }

    void boxOfAnotherWindowIsNoLeave() {
        // A box of another window takes the focus from 送信間隔 holding a bad value: that is
        // not leaving the field, so no Error box comes on top.
        WindowRig win({.realBoxes = true});
        QVERIFY(win.showActive());
        auto *span = spanHolding(win, "abc");
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(span));
        BoxPresser presser(100);
        QMessageBox other(QMessageBox::NoIcon, "other", "another window's box", QMessageBox::Ok);
        other.exec();
        QTest::qWait(100);
        QCOMPARE(presser.titles(), QStringList{"other"});
    }

    void realCloseBox() {
        // The real box: Yes is the default (Enter answers Yes) and there is no icon.
        WindowRig win({.realBoxes = true});
        QVERIFY(win.showActive());
        bool yesDefault = false, noIcon = false, twoButtons = false;
        BoxPresser presser;
        presser.onOpen = [&](QMessageBox *box) {
            yesDefault = box->defaultButton() == box->button(QMessageBox::Yes);
            noIcon = box->icon() == QMessageBox::NoIcon && box->iconPixmap().isNull();
            twoButtons = box->buttons().size() == 2 && box->button(QMessageBox::No);
            QTest::keyClick(box, Qt::Key_Return);
        };
        QTest::mouseClick(win.get(Ctl::cmdClose), Qt::LeftButton);
        QCOMPARE(presser.seen.size(), 1);
        QCOMPARE(presser.seen[0].text, QString("プログラムを終了しますか？"));
        QCOMPARE(presser.seen[0].title, QString("終了確認"));
        QVERIFY(yesDefault);
        QVERIFY(noIcon);
        QVERIFY(twoButtons);
        QCOMPARE(win.process.ended, 1); // Enter said Yes
    }

    // The user clicks the window the box blocks, and the keyboard goes there: the box asks
    // for it back, and a key typed meanwhile still reaches the box.
    void theBlockedWindowActivatedWhileABoxIsOpen_data() {
        QTest::addColumn<bool>("keyAtOnce");
        QTest::newRow("the box takes the keyboard back") << false;
        QTest::newRow("Esc typed before it does: the box's No") << true;
    }
    void theBlockedWindowActivatedWhileABoxIsOpen() {
        QFETCH(bool, keyAtOnce);
        WindowRig win({.realBoxes = true});
        QVERIFY(win.showActive());
        BoxPresser presser(60000); // answers only if the test does not
        bool backToTheBox = false;
        presser.onOpen = [&](QMessageBox *box) {
            QTRY_VERIFY(QGuiApplication::focusWindow() == box->windowHandle());
            if (keyAtOnce) {
                // As the blocked window takes the keyboard, before anything else happens.
                QObject::connect(qApp, &QGuiApplication::focusWindowChanged, box,
                                 [&](QWindow *focus) {
                                     if (focus == win.w->windowHandle())
                                         QTest::keyClick(win.w.get(), Qt::Key_Escape);
                                 });
                win.w->windowHandle()->requestActivate();
                QTRY_VERIFY(!box->isVisible());
                return;
            }
            win.w->windowHandle()->requestActivate();
            QTRY_VERIFY(QGuiApplication::focusWindow() == box->windowHandle());
            backToTheBox = true;
            QTest::keyClick(box, Qt::Key_Escape);
        };
        QTest::mouseClick(win.get(Ctl::cmdClose), Qt::LeftButton);
        QCOMPARE(presser.titles(), QStringList{"終了確認"});
        QCOMPARE(win.process.ended, 0); // No: the window stays
        QCOMPARE(backToTheBox, !keyAtOnce);
    }

    void versionBoxFitsItsTitle() {
        WindowRig win({.realBoxes = true});
        QVERIFY(win.showActive());
        int width = 0, titleWidth = 0;
        BoxPresser presser;
        presser.onOpen = [&](QMessageBox *box) {
            width = box->width();
            titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
        };
        QTest::mouseClick(win.get(Ctl::cmdVer), Qt::LeftButton);
        QCOMPARE(presser.titles(), QStringList{"バージョン情報"});
        // Room for the title's text and a title bar's buttons beside it.
        QVERIFY2(width >= titleWidth + 100,
                 qPrintable(QString("%1 for %2").arg(width).arg(titleWidth)));
    }

    void enterAndEscPressNothing() {
        WindowRig win;
        QVERIFY(win.showActive());
        for (Ctl c :
             {Ctl::txtSmtpHost, Ctl::txtSender, Ctl::txtRcpt, Ctl::txtRcpt2, Ctl::txtSubject}) {
            win.get(c)->setFocus();
            QTest::keyClick(win.get(c), Qt::Key_Return);
            QTest::keyClick(win.get(c), Qt::Key_Enter);
            QTest::keyClick(win.get(c), Qt::Key_Escape);
        }
        QTest::qWait(50);
        QVERIFY(win.boxes.shown.isEmpty());
        QVERIFY(win.w->isVisible());
        QCOMPARE(win.get<QLabel>(Ctl::lblStatus)->text(), QString());
        QVERIFY(win.get(Ctl::cmdStart)->isEnabled());
        for (auto *b : win.w->findChildren<QPushButton *>())
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
    }

    // The keys on each button, with the focus on it: Enter (either) and Space press it, Esc
    // presses nothing; no button is the window's default.
    void keysOnAFocusedButton_data() {
        QTest::addColumn<Ctl>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pressed");
        for (Ctl b : {Ctl::cmdSendTest, Ctl::cmdClose, Ctl::cmdStart, Ctl::cmdStop, Ctl::cmdVer}) {
            QTest::addRow("%s: Return", ctlName(b)) << b << int(Qt::Key_Return) << 0 << true;
            QTest::addRow("%s: Enter", ctlName(b))
                << b << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
            QTest::addRow("%s: Space", ctlName(b)) << b << int(Qt::Key_Space) << 0 << true;
            QTest::addRow("%s: Esc", ctlName(b)) << b << int(Qt::Key_Escape) << 0 << false;
            QTest::addRow("%s: Ctrl+Return", ctlName(b))
                << b << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
        }
    }
    void keysOnAFocusedButton() {
        QFETCH(Ctl, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, pressed);
        WindowRig win;
        win.boxes.answers = {MsgAnswer::No}; // 閉じる's question answered No
        QVERIFY(win.showActive());
        if (button == Ctl::cmdStop)
            QTest::mouseClick(win.get(Ctl::cmdStart), Qt::LeftButton);
        auto *b = win.get<QPushButton>(button);
        b->setFocus();
        QCOMPARE(QApplication::focusWidget(), b);
        QSignalSpy clicked(b, &QPushButton::clicked);
        QTest::keyClick(b, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked.size(), pressed ? 1 : 0);
        QVERIFY(!b->isDefault() && !b->autoDefault());
    }

    void aHeldEnterPressesOnce_data() {
        QTest::addColumn<Ctl>("button");
        for (Ctl b : {Ctl::cmdSendTest, Ctl::cmdClose, Ctl::cmdStart, Ctl::cmdStop, Ctl::cmdVer})
            QTest::addRow("%s", ctlName(b)) << b;
    }
    void aHeldEnterPressesOnce() {
        // Enter held down: the first press presses the button, the key's repeats press
        // nothing, wherever the press moved the focus (開始 gives it to 停止).
        QFETCH(Ctl, button);
        WindowRig win;
        win.boxes.answers = {MsgAnswer::No, MsgAnswer::No, MsgAnswer::No};
        QVERIFY(win.showActive());
        if (button == Ctl::cmdStop)
            QTest::mouseClick(win.get(Ctl::cmdStart), Qt::LeftButton);
        int clicks = 0;
        for (Ctl b : {Ctl::cmdSendTest, Ctl::cmdClose, Ctl::cmdStart, Ctl::cmdStop, Ctl::cmdVer})
            connect(win.get<QPushButton>(b), &QPushButton::clicked, this, [&] { ++clicks; });
        win.get(button)->setFocus();
        QTest::keyPress(win.get(button), Qt::Key_Return);
        QCOMPARE(clicks, 1);
        for (int i = 0; i < 5; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
            QCoreApplication::sendEvent(focus, &repeat);
        }
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(clicks, 1);
        QCOMPARE(win.boxes.shown.size(), button == Ctl::cmdClose || button == Ctl::cmdVer ? 1 : 0);
    }

    void subjectRuleFromLoad_data() {
        QTest::addColumn<QByteArray>("line7");
        QTest::addColumn<bool>("checked");
        QTest::newRow("1") << QByteArray(" 1 ") << true;
        QTest::newRow("0") << QByteArray(" 0 ") << false;
    }
    void subjectRuleFromLoad() {
        QFETCH(QByteArray, line7);
        QFETCH(bool, checked);
        WindowRig win(
            {.ini = "mx\r\n5\r\na@b\r\nc@d\r\n\r\nkept subject\r\n" + line7 + "\r\nbody\r\n"});
        QCOMPARE(win.get<QCheckBox>(Ctl::chkSubject)->isChecked(), checked);
        QCOMPARE(win.get(Ctl::txtSubject)->isEnabled(), !checked);
        QCOMPARE(win.get<QLineEdit>(Ctl::txtSubject)->text(), QString("kept subject"));
    }

    void greyFromTheFileLeavesOnClick() {
        WindowRig win({.ini = "mx\r\n5\r\na@b\r\nc@d\r\n\r\nsubject\r\n 2 \r\n"});
        QVERIFY(win.showActive());
        auto *chk = win.get<QCheckBox>(Ctl::chkSubject);
        QCOMPARE(chk->checkState(), Qt::PartiallyChecked);
        QVERIFY(!win.get(Ctl::txtSubject)->isEnabled());
        QTest::mouseClick(chk, Qt::LeftButton);
        QCOMPARE(chk->checkState(), Qt::Checked);
        QTest::mouseClick(chk, Qt::LeftButton);
        QCOMPARE(chk->checkState(), Qt::Unchecked);
        QVERIFY(win.get(Ctl::txtSubject)->isEnabled());
        QTest::mouseClick(chk, Qt::LeftButton);
        QCOMPARE(chk->checkState(), Qt::Checked);
    }

    void startStopAndSubject() {
        WindowRig win;
        QVERIFY(win.showActive());
        QTest::mouseClick(win.get(Ctl::chkSubject), Qt::LeftButton);
        QVERIFY(!win.get(Ctl::txtSubject)->isEnabled());
        QTest::mouseClick(win.get(Ctl::cmdStart), Qt::LeftButton);
        // Every control of the window that takes input is locked while the schedule runs,
        // whichever the window has: a field added and left out of the lock fails here.
        int inputs = 0;
        for (QWidget *w : win.w->findChildren<QWidget *>()) {
            const bool input = qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
                               qobject_cast<QCheckBox *>(w) ||
                               qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w);
            if (!input)
                continue;
            ++inputs;
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        }
        QCOMPARE(inputs, 8);
        QVERIFY(!win.get(Ctl::cmdStart)->isEnabled());
        QVERIFY(win.get(Ctl::cmdStop)->isEnabled());
        // The buttons that are not part of the schedule stay as they were.
        for (Ctl c : {Ctl::cmdSendTest, Ctl::cmdClose, Ctl::cmdVer})
            QVERIFY2(win.get(c)->isEnabled(), ctlName(c));
        QTest::mouseClick(win.get(Ctl::cmdStop), Qt::LeftButton);
        // txtSubject comes back although chkSubject is still ticked.
        QVERIFY(win.get(Ctl::txtSubject)->isEnabled());
        QVERIFY(win.get<QCheckBox>(Ctl::chkSubject)->isChecked());
        QVERIFY(!win.get(Ctl::cmdStop)->isEnabled());
    }

    void closeAnsweredNo() {
        WindowRig win;
        QVERIFY(win.showActive());
        QTest::mouseClick(win.get(Ctl::cmdStart), Qt::LeftButton);
        win.boxes.answers = {MsgAnswer::No};
        QTest::mouseClick(win.get(Ctl::cmdClose), Qt::LeftButton);
        QCOMPARE(win.boxes.shown.size(), 1);
        QCOMPARE(win.boxes.shown[0].text, QString("プログラムを終了しますか？"));
        QCOMPARE(win.boxes.shown[0].buttons, MsgButtons::YesNo);
        QVERIFY(win.w->isVisible());
        QCOMPARE(win.process.ended, 0);
        QVERIFY(!QFile::exists(win.iniPath()));
        QVERIFY(win.get(Ctl::cmdStop)->isEnabled()); // the schedule keeps running
    }

    void closeAnsweredYesSaves() {
        WindowRig win;
        QVERIFY(win.showActive());
        win.get<QLineEdit>(Ctl::txtSmtpHost)->setText("smtp.example.jp");
        win.boxes.answers = {MsgAnswer::Yes};
        QTest::mouseClick(win.get(Ctl::cmdClose), Qt::LeftButton);
        QCOMPARE(win.process.ended, 1);
        QCOMPARE(win.ini(), QByteArray("smtp.example.jp\r\n5\r\nsender@example.com\r\n"
                                       "recipient@example.com\r\n\r\n\r\n 0 \r\n\r\n"));
    }

    void closeBoxSavesWithoutAsking() {
        WindowRig win;
        QVERIFY(win.showActive());
        auto *data = win.get<QPlainTextEdit>(Ctl::txtData);
        data->setFocus();
        QTest::keyClicks(data, "one");
        QTest::keyClick(data, Qt::Key_Return);
        QTest::keyClicks(data, "two");
        QCOMPARE(win.controls().text(Ctl::txtData), QString("one\r\ntwo"));
        win.w->close();
        QVERIFY(win.boxes.shown.isEmpty());
        QCOMPARE(win.process.ended, 1);
        QVERIFY(win.ini().endsWith(" 0 \r\none\r\ntwo\r\n"));
        // After unload no event reaches the logic.
        win.get<QPushButton>(Ctl::cmdVer)->click();
        QVERIFY(win.boxes.shown.isEmpty());
    }

    void nothingStartsAfterUnload() {
        // A second pass already posted when the window closes never runs.
        WindowRig win;
        win.controls().setText(Ctl::txtRcpt2, "second@example.net");
        win.logic.pass.postSendMail(Recipient::Second);
        win.w->close();
        QTest::qWait(50);
        QCOMPARE(win.get<QLabel>(Ctl::lblStatus)->text(), QString());
        QVERIFY(win.boxes.shown.isEmpty());
    }

    void noSendFromTheSaveErrorBox() {
        // The schedule runs; the user closes the window and the save fails. A tick while
        // the save-error box is open must not send from a window the user has closed.
        WindowRig win;
        QVERIFY(QDir(win.dir.path()).mkdir("vostrel.ini")); // no file can be written there
        win.logic.schedule.takeInterval(1);
        win.get<QPushButton>(Ctl::cmdStart)->click();
        QVERIFY(win.minuteTimer.active);
        win.boxes.whileShown = [&](qsizetype) { win.minuteTimer.fire(); };
        win.w->close();
        QCOMPARE(win.boxes.titles(), QStringList{"エラー"});
        QCOMPARE(win.get<QLabel>(Ctl::lblStatus)->text(), QString());
        QVERIFY(win.get(Ctl::cmdSendTest)->isEnabled());
        QCOMPARE(win.process.ended, 1);
    }

    void shiftEnterStartsALine() {
        // Typed line breaks are line ends, with Shift or without.
        WindowRig win;
        QVERIFY(win.showActive());
        auto *body = win.get<QPlainTextEdit>(Ctl::txtData);
        body->setFocus();
        QTest::keyClicks(body, "one");
        QTest::keyClick(body, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(body, "two");
        QTest::keyClick(body, Qt::Key_Return);
        QTest::keyClicks(body, "three");
        QCOMPARE(win.controls().text(Ctl::txtData), QString("one\r\ntwo\r\nthree"));
    }

    void bodySavedAlikeEditedOrNot_data() {
        QTest::addColumn<bool>("edited");
        QTest::newRow("untouched") << false;
        QTest::newRow("edited") << true;
    }
    void bodySavedAlikeEditedOrNot() {
        // A no-break space and U+2028 stay what they are, whether or not the user has
        // edited the body; only line ends (a lone LF here) become CR LF.
        QFETCH(bool, edited);
        const QByteArray head = "mx\r\n5\r\na@b\r\nc@d\r\n\r\n\r\n 0 \r\n";
        WindowRig win({.ini = head + "a\nb\u00A0c\u2028d\r\ne\r\n"});
        if (edited) {
            QVERIFY(win.showActive());
            auto *body = win.get<QPlainTextEdit>(Ctl::txtData);
            body->setFocus();
            QTest::keyClick(body, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(body, Qt::Key_X);
            QTest::keyClick(body, Qt::Key_Backspace);
        }
        QCOMPARE(win.controls().text(Ctl::txtData), QString("a\r\nb\u00A0c\u2028d\r\ne"));
        win.w->close();
        QCOMPARE(win.ini(), head + "a\r\nb\u00A0c\u2028d\r\ne\r\n");
    }

    // The body the text box gives back: its lines with CR LF between them, whatever line
    // ends it was given, and every other character as it is.
    void bodyReadsBackWithCrLf_data() {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("read");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one line") << QString("本文") << QString("本文");
        QTest::newRow("lines in LF, CR and CR LF")
            << QString("a\nb\rc\r\nd") << QString("a\r\nb\r\nc\r\nd");
        QTest::newRow("empty lines at the start") << QString("\n\nx") << QString("\r\n\r\nx");
        QTest::newRow("empty lines at the end") << QString("x\n\n") << QString("x\r\n\r\n");
        QTest::newRow("one line end alone") << QString("\n") << QString("\r\n");
        QTest::newRow("U+2028 and a no-break space inside")
            << QString("a\u2028b\u00A0c\nd") << QString("a\u2028b\u00A0c\r\nd");
        QString many;
        QString manyCrLf;
        for (int i = 0; i < 2000; ++i) {
            many += QString::number(i) + u'\n';
            manyCrLf += QString::number(i) + "\r\n";
        }
        QTest::newRow("2000 lines") << many << manyCrLf;
    }
    void bodyReadsBackWithCrLf() {
        QFETCH(QString, set);
        QFETCH(QString, read);
        WindowRig win;
        win.controls().setText(Ctl::txtData, set);
        QCOMPARE(win.controls().text(Ctl::txtData), read);
    }

    void versionBox() {
        WindowRig win;
        win.get<QPushButton>(Ctl::cmdVer)->click();
        QCOMPARE(win.boxes.shown.size(), 1);
        QCOMPARE(win.boxes.shown[0].text, QString("Vostrel Version " VOSTREL_VERSION));
        QCOMPARE(win.boxes.shown[0].title, QString("バージョン情報"));
    }

    void lostFocusShowsOneBoxAndReturns() {
        // Real message boxes: their opening must not count as leaving the field.
        WindowRig win({.realBoxes = true});
        QVERIFY(win.showActive());
        auto *span = spanHolding(win, "abc");
        BoxPresser presser;
        const auto shown = [&] { return presser.seen.size(); };
        QTest::keyClick(span, Qt::Key_Tab);
        QTRY_COMPARE(shown(), 1);
        QCOMPARE(presser.seen[0].text,
                 QString("送信間隔の値が不正です。　5～65535の間の値を入力してください。"));
        QCOMPARE(presser.seen[0].title, QString("Error"));
        // The offscreen platform has no window manager to hand activation back after the
        // box; a desktop does that itself.
        QApplication::setActiveWindow(win.w.get());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(span));
        QTest::qWait(200);
        QCOMPARE(shown(), 1);

        // The window losing activation is not a LostFocus.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QTest::qWait(100);
        QApplication::setActiveWindow(win.w.get());
        QTest::qWait(100);
        QCOMPARE(shown(), 1);

        // Fixed, the field can be left without a box.
        span->setFocus();
        span->setText("15");
        QTest::keyClick(span, Qt::Key_Tab);
        QTest::qWait(100);
        QCOMPARE(shown(), 1);
        QCOMPARE(win.logic.schedule.sendSpan(), 15);
        QCOMPARE(QApplication::focusWidget(), win.get(Ctl::txtSender));
    }

    void checkStateFromTheFileSendsAndSaves_data() {
        QTest::addColumn<QByteArray>("line7");
        QTest::addColumn<QByteArray>("subject"); // the Subject line that goes out
        QTest::newRow("0: the subject typed") << QByteArray(" 0 ") << QByteArray("kept subject");
        QTest::newRow("1: the send time") << QByteArray(" 1 ") << QByteArray("9:05");
        QTest::newRow("2 (grey): the subject typed")
            << QByteArray(" 2 ") << QByteArray("kept subject");
    }
    void checkStateFromTheFileSendsAndSaves() {
        // Only a box checked (state 1) makes the send time the subject; grey is not checked,
        // and goes back to the file as it came.
        QFETCH(QByteArray, line7);
        QFETCH(QByteArray, subject);
        ScriptedSmtpServer server;
        WindowRig win(
            {.ini = "127.0.0.1\r\n5\r\na@example.jp\r\nc@example.jp\r\n\r\nkept subject\r\n" +
                    line7 + "\r\nbody\r\n",
             .smtpPort = server.port()});
        win.clock.reading = {9, 5};
        QVERIFY(win.showActive());
        QTest::mouseClick(win.get(Ctl::cmdSendTest), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server.messagesAccepted(), 1, 10000);
        QVERIFY2(server.received().contains("\r\nSubject: " + subject + "\r\n"),
                 server.received().constData());
        win.w->close();
        QVERIFY2(win.ini().contains("\r\nkept subject\r\n" + line7 + "\r\nbody"),
                 win.ini().constData());
    }

    void sendTestThroughLoopbackServer() {
        if (!SmtpSink::available())
            QFAIL("no python3 with aiosmtpd here (Debian's python3-aiosmtpd)");
        SmtpSink sink;
        QVERIFY2(sink.port() != 0, "aiosmtpd did not start");
        WindowRig win({.smtpPort = sink.port()});
        win.clock.reading = {9, 5};
        Controls &c = win.controls();
        c.setText(Ctl::txtSmtpHost, "127.0.0.1");
        c.setText(Ctl::txtData, "hello");
        QVERIFY(win.showActive());
        QTest::mouseClick(win.get(Ctl::cmdSendTest), Qt::LeftButton);
        // What the pass shows as it starts is on screen before the connection is asked for.
        QCOMPARE(win.get<QLabel>(Ctl::lblStatus)->text(), QString("送信開始"));
        QVERIFY(!win.get(Ctl::cmdSendTest)->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(win.get<QLabel>(Ctl::lblStatus)->text(),
                                  QString(" 9時 05分 送信完了"), 20000);
        QVERIFY(win.get(Ctl::cmdSendTest)->isEnabled());
        QVERIFY(win.boxes.shown.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(sink.has(1), 5000);
        QVERIFY(sink.read(1, "eml").endsWith("\r\n\r\nhello\r\n"));
    }
};

QTEST_MAIN(TstMainWindow)
#include "tst_main_window.moc"
