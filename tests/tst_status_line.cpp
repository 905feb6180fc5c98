#include <QLabel>
#include <QScreen>
#include <QTest>

#include "fakes/window_rig.h"
#include "mail/mail_texts.h"

using namespace vostrel;
using fake::WindowRig;

namespace t = mail_texts;

namespace {

// The window's status line and a plain QLabel in the same place, shown in turn: whatever the
// status line keeps, it must look exactly as a label does there.
struct StatusBesideLabel {
    WindowRig win{{.ini = {},
                   .smtpPort = 0,
                   .realBoxes = false,
                   .fakeReplyTimer = false,
                   .lingerMs = QtSocket::defaultLingerMs}};
    QLabel *status = win.get<QLabel>(Ctl::lblStatus);
    QLabel *plain = new QLabel(status->parentWidget()); // owned by the frame

    StatusBesideLabel() {
        plain->setTextFormat(Qt::PlainText);
        plain->setGeometry(status->geometry());
        plain->hide();
    }
    bool show() { return win.showActive(); }
    // The text set, and the moment after, when the status line paints it.
    void setText(const QString &text) {
        win.controls().setText(Ctl::lblStatus, text);
        plain->setText(text);
        win.statusPaint.fire();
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
            line.setText(text);
            QVERIFY2(line.looksAlike(), qPrintable(text));
        }
    }

    void aChangeRepaintsTheLineAlone() {
        // Nothing behind the line is repainted with it: not the frame, not the window.
        StatusBesideLabel line;
        QVERIFY(line.show());
        line.setText(t::statusConnected());
        QCoreApplication::processEvents();
        PaintLog painted;
        qApp->installEventFilter(&painted);
        line.setText(t::statusSending());
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&painted);
        QCOMPARE(painted.names, QStringList{"lblStatus"});
    }

    void aTextWaitsForItsMoment() {
        // A text set goes to the screen when statusPaint fires, within a frame; the control
        // gives it back at once. Texts set meanwhile don't put the moment off: the last of
        // them is shown.
        StatusBesideLabel line;
        QVERIFY(line.show());
        line.setText(t::statusStarting());
        const int starts = line.win.statusPaint.starts;
        const QImage before = line.lineIn(line.shoot().screen);
        PaintLog painted;
        qApp->installEventFilter(&painted);
        for (const QString &text : {t::statusConnected(), t::statusSending()}) {
            line.win.controls().setText(Ctl::lblStatus, text);
            QCOMPARE(line.win.controls().text(Ctl::lblStatus), text);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&painted);
        QVERIFY(!painted.names.contains("lblStatus"));
        QCOMPARE(line.lineIn(line.shoot().screen), before);
        QCOMPARE(line.status->text(), t::statusStarting());
        QVERIFY(line.win.statusPaint.active);
        QCOMPARE(line.win.statusPaint.starts, starts + 1);
        QVERIFY(line.win.statusPaint.interval > 0 && line.win.statusPaint.interval <= 16);

        line.plain->setText(t::statusSending());
        qApp->installEventFilter(&painted);
        line.win.statusPaint.fire();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&painted);
        QCOMPARE(painted.names, QStringList{"lblStatus"});
        QVERIFY(!line.win.statusPaint.active);
        QVERIFY(line.looksAlike());
    }

    void paintNowShowsAWaitingText() {
        StatusBesideLabel line;
        QVERIFY(line.show());
        line.win.controls().setText(Ctl::lblStatus, t::statusStarting());
        line.plain->setText(t::statusStarting());
        PaintLog painted;
        qApp->installEventFilter(&painted);
        line.win.controls().paintNow();
        qApp->removeEventFilter(&painted);
        QCOMPARE(painted.names, QStringList{"lblStatus"});
        QVERIFY(!line.win.statusPaint.active);
        QVERIFY(line.looksAlike());
    }

    void aHiddenWindowTakesTheTextAtOnce() {
        StatusBesideLabel line;
        line.win.controls().setText(Ctl::lblStatus, t::statusSending());
        QCOMPARE(line.status->text(), t::statusSending());
        QVERIFY(!line.win.statusPaint.active);
        // A text that waited when the window went away is not put over a later one.
        QVERIFY(line.show());
        line.win.controls().setText(Ctl::lblStatus, t::statusConnected());
        line.win.w->hide();
        line.win.controls().setText(Ctl::lblStatus, t::statusStarting());
        line.win.statusPaint.fire();
        QCOMPARE(line.status->text(), t::statusStarting());
        QCOMPARE(line.win.controls().text(Ctl::lblStatus), t::statusStarting());
    }

    void theRealMomentComes() {
        // With the window's own timer: the text reaches the screen without help.
        WindowRig win{{.ini = {},
                       .smtpPort = 0,
                       .realBoxes = false,
                       .fakeReplyTimer = false,
                       .realStatusPaintTimer = true,
                       .lingerMs = QtSocket::defaultLingerMs}};
        QVERIFY(win.showActive());
        auto *status = win.get<QLabel>(Ctl::lblStatus);
        win.controls().setText(Ctl::lblStatus, t::statusSending());
        QTRY_COMPARE(status->text(), t::statusSending());
        QVERIFY(!win.statusPaint.active && win.statusPaint.starts == 0);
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
        line.setText(t::statusSending());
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
        line.setText(t::statusConnected());
        line.setText(t::statusSending());
        QVERIFY(line.looksAlike());
    }
};

QTEST_MAIN(TstStatusLine)
#include "tst_status_line.moc"
