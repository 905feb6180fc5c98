#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/status_line.h"
#include "fakes/window_rig.h"
#include "mail/mail_texts.h"

using namespace vostrel;
using fake::FakeTimer;
using fake::WindowRig;

namespace t = mail_texts;

namespace {

// The window's status line and a plain QLabel in the same place, shown in turn: whatever the
// status line keeps, it must look exactly as a label does there.
struct StatusBesideLabel {
    WindowRig win;
    QLabel *status = win.get<QLabel>(Ctl::lblStatus);   // its text: what shows
    QLabel *plain = new QLabel(status->parentWidget()); // owned by the frame

    StatusBesideLabel() {
        plain->setTextFormat(Qt::PlainText);
        plain->setGeometry(status->geometry());
        plain->hide();
    }
    bool show() { return win.showActive(); }
    // The text set, and the moment after, when the status line shows it.
    bool setText(const QString &text) {
        win.controls().setText(Ctl::lblStatus, text);
        plain->setText(text);
        return QTest::qWaitFor([&] { return status->text() == text; }, 5000);
    }
    // The window twice: as the screen shows it once its pending paints are done (the
    // offscreen screen keeps one pixel to a unit whatever the scale), and rendered afresh
    // at the screen's scale.
    struct Shots {
        QImage screen;
        QImage rendered;
    };
    Shots shoot() const {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return {win.w->screen()->grabWindow(win.w->winId()).toImage(), win.w->grab().toImage()};
    }
    QImage lineIn(const QImage &shot) const {
        const qreal ratio = shot.devicePixelRatio();
        return shot.copy(
            QRect(status->mapTo(win.w.get(), QPoint()) * ratio, status->size() * ratio));
    }
    // The status line as the window shows it, beside the plain label shown instead.
    bool looksAlike() const {
        const Shots shown = shoot();
        status->hide();
        plain->show();
        const Shots plainShown = shoot();
        plain->hide();
        status->show();
        return !shown.screen.isNull() && lineIn(shown.screen) == lineIn(plainShown.screen) &&
               lineIn(shown.rendered) == lineIn(plainShown.rendered);
    }
};

// A status line on a frame in a window of its own, beside a button, with a timer the test
// fires: when a text set is shown.
struct LoneLine {
    FakeTimer timer;
    QWidget window;
    QGroupBox *frame = new QGroupBox(QStringLiteral("状態"), &window);
    QPushButton *button = new QPushButton(QStringLiteral("送信テスト(&T)"), &window);
    StatusLine *line = new StatusLine(frame, &timer);

    LoneLine() {
        window.resize(312, 200);
        frame->setGeometry(16, 60, 277, 45);
        button->setGeometry(24, 10, 117, 21);
        line->setGeometry(20, 20, 253, 17);
        line->setObjectName(QStringLiteral("line"));
    }
    bool show() {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    void setText(const QString &text) { line->setProperty("text", text); }
    QString shown() const { return line->QLabel::text(); }
};

// The names of the widgets painted while it is installed.
struct PaintLog : QObject {
    QStringList names;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            names.append(watched->objectName());
        return false;
    }
};

enum class Change { Font, Disabled, Palette, FramePalette, Size };

} // namespace

class TstStatusLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void looksAsALabel_data() {
        QTest::addColumn<QStringList>("texts");
        const QStringList pass = {t::statusStarting(), t::statusConnected(), t::statusSending(),
                                  t::statusDone({9, 5})};
        QTest::newRow("one pass") << pass;
        QTest::newRow("a pass again") << pass + pass;
        QTest::newRow("the pass's texts again after many others")
            << pass + QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} + pass;
        QTest::newRow("wider than the line") << QStringList{QString(60, u'送'), QString()};
        QTest::newRow("latin, empty, latin") << QStringList{"Sending", QString(), "Sending"};
        QTest::newRow("right to left") << QStringList{"שלום", "Sending"};
    }
    void looksAsALabel() {
        QFETCH(QStringList, texts);
        StatusBesideLabel line;
        QVERIFY(line.show());
        for (const QString &text : texts) {
            QVERIFY(line.setText(text));
            QVERIFY2(line.looksAlike(), qPrintable(text));
        }
    }

    void aChangeRepaintsTheLineAlone() {
        // Nothing behind the line is repainted with it: not the frame, not the window.
        LoneLine lone;
        QVERIFY(lone.show());
        lone.setText(t::statusConnected());
        lone.timer.fire();
        QCoreApplication::processEvents();
        PaintLog painted;
        qApp->installEventFilter(&painted);
        lone.setText(t::statusSending());
        lone.timer.fire();
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&painted);
        QCOMPARE(painted.names, QStringList{"line"});
    }

    void aTextWaitsForItsMoment() {
        // A text set is shown when the line's timer fires, within a frame; the line gives it
        // back at once. Texts set meanwhile don't put the moment off: the last is shown.
        LoneLine lone;
        QVERIFY(lone.show());
        lone.setText(t::statusStarting());
        lone.timer.fire();
        QCoreApplication::processEvents();
        const int starts = lone.timer.starts;
        PaintLog painted;
        qApp->installEventFilter(&painted);
        for (const QString &text : {t::statusConnected(), t::statusSending()}) {
            lone.setText(text);
            QCOMPARE(lone.line->property("text").toString(), text);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!painted.names.contains("line"));
        QCOMPARE(lone.shown(), t::statusStarting());
        QVERIFY(lone.timer.active);
        QCOMPARE(lone.timer.starts, starts + 1);
        QVERIFY(lone.timer.interval > 0 && lone.timer.interval <= 16);

        lone.timer.fire();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&painted);
        QCOMPARE(painted.names, QStringList{"line"});
        QCOMPARE(lone.shown(), t::statusSending());
        QVERIFY(!lone.timer.active);
    }

    void paintNowShowsAWaitingText() {
        // What the window paints before a pass connects includes the text waiting.
        WindowRig win;
        QVERIFY(win.showActive());
        auto *status = win.get<QLabel>(Ctl::lblStatus);
        win.controls().setText(Ctl::lblStatus, t::statusStarting());
        PaintLog painted;
        qApp->installEventFilter(&painted);
        win.controls().paintNow();
        qApp->removeEventFilter(&painted);
        QCOMPARE(status->text(), t::statusStarting());
        QVERIFY(painted.names.contains("lblStatus"));
    }

    void aHiddenWindowTakesTheTextAtOnce() {
        LoneLine lone;
        lone.setText(t::statusSending());
        QCOMPARE(lone.shown(), t::statusSending());
        QVERIFY(!lone.timer.active);
        // A text that waited when the window went away is not put over a later one.
        QVERIFY(lone.show());
        lone.setText(t::statusConnected());
        lone.window.hide();
        lone.setText(t::statusStarting());
        lone.timer.fire();
        QCOMPARE(lone.shown(), t::statusStarting());
        QCOMPARE(lone.line->property("text").toString(), t::statusStarting());
    }

    void theRealMomentComes() {
        // In the real window, with the line's own timer: the text reaches the screen
        // without help, and the control gives it back at once.
        WindowRig win;
        QVERIFY(win.showActive());
        auto *status = win.get<QLabel>(Ctl::lblStatus);
        win.controls().setText(Ctl::lblStatus, t::statusSending());
        QCOMPARE(win.controls().text(Ctl::lblStatus), t::statusSending());
        QTRY_COMPARE(status->text(), t::statusSending());
    }

    // A text shown before, shown again after the label's look has changed.
    void aKeptLineFollowsTheLook_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("font") << Change::Font;
        QTest::newRow("disabled") << Change::Disabled;
        QTest::newRow("palette") << Change::Palette;
        QTest::newRow("the frame's palette") << Change::FramePalette;
        QTest::newRow("size") << Change::Size;
    }
    void aKeptLineFollowsTheLook() {
        QFETCH(Change, change);
        StatusBesideLabel line;
        QVERIFY(line.show());
        QVERIFY(line.setText(t::statusSending()));
        QVERIFY(line.looksAlike());
        for (QLabel *label : {line.status, line.plain}) {
            switch (change) {
            case Change::Font: {
                QFont larger = label->font();
                larger.setPointSize(larger.pointSize() + 3);
                label->setFont(larger);
                break;
            }
            case Change::Disabled:
                label->setEnabled(false);
                break;
            case Change::Palette: {
                QPalette p = label->palette();
                p.setColor(QPalette::Window, Qt::darkBlue);
                p.setColor(QPalette::WindowText, Qt::yellow);
                label->setPalette(p);
                break;
            }
            case Change::FramePalette: {
                // What is behind the line changes; both labels take the frame's colours.
                QPalette p = label->parentWidget()->palette();
                p.setColor(QPalette::Window, QColor(200, 120, 120));
                label->parentWidget()->setPalette(p);
                label->parentWidget()->setAutoFillBackground(true);
                break;
            }
            case Change::Size:
                label->resize(label->width() / 2, label->height() + 6);
                break;
            }
        }
        QVERIFY(line.setText(t::statusConnected()));
        QVERIFY(line.setText(t::statusSending()));
        QVERIFY(line.looksAlike());
    }
};

QTEST_MAIN(TstStatusLine)
#include "tst_status_line.moc"
