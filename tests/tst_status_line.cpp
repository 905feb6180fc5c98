#include <QLabel>
#include <QScreen>
#include <QTest>

#include "app/status_accessible.h"
#include "fakes/window_rig.h"
#include "mail/mail_texts.h"

using namespace vostrel;
using fake::WindowRig;

namespace t = mail_texts;

class TstStatusLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachTextShowsAndIsAnnounced_data() {
        QTest::addColumn<QStringList>("texts");
        const QStringList pass = {t::statusStarting(), t::statusConnected(), t::statusSending(),
                                  t::statusDone({9, 5})};
        QTest::newRow("one pass") << pass;
        QTest::newRow("a pass again") << pass + pass;
        QTest::newRow("wider than the line, then empty") << QStringList{QString(60, u'送'), {}};
    }
    void eachTextShowsAndIsAnnounced() {
        // The text set is what the line shows and what a screen reader is told, at once.
        QFETCH(QStringList, texts);
        WindowRig win;
        QVERIFY(win.showActive());
        auto *line = win.get<QLabel>(Ctl::lblStatus);
        const StatusNotification *notification = StatusNotification::of(line);
        QVERIFY(notification);
        for (const QString &text : texts) {
            win.controls().setText(Ctl::lblStatus, text);
            QCOMPARE(line->text(), text);
            QCOMPARE(win.controls().text(Ctl::lblStatus), text);
            QCOMPARE(notification->text(), text);
            QCOMPARE(notification->isShown(), !text.isEmpty());
        }
    }

    void looksAsALabel() {
        // Without frame, margin or indent of its own: a plain label in its place, shown
        // instead, paints the same pixels.
        WindowRig win;
        QVERIFY(win.showActive());
        auto *line = win.get<QLabel>(Ctl::lblStatus);
        auto *plain = new QLabel(line->parentWidget()); // owned by the frame
        plain->setTextFormat(Qt::PlainText);
        plain->setGeometry(line->geometry());
        plain->hide();
        const auto shot = [&] {
            QCoreApplication::processEvents();
            const QImage window = win.w->screen()->grabWindow(win.w->winId()).toImage();
            return window.copy(QRect(line->mapTo(win.w.get(), QPoint()), line->size()));
        };
        for (const QString &text : {t::statusSending(), t::statusDone({9, 5})}) {
            win.controls().setText(Ctl::lblStatus, text);
            plain->setText(text);
            const QImage shown = shot();
            line->hide();
            plain->show();
            const QImage plainShown = shot();
            plain->hide();
            line->show();
            QVERIFY(!shown.isNull());
            QVERIFY2(shown == plainShown, qPrintable(text));
        }
    }
};

QTEST_MAIN(TstStatusLine)
#include "tst_status_line.moc"
