#include <QElapsedTimer>
#include <QTest>

#include "platform/qt_services.h"

using namespace vostrel;

// The window's real timer: it repeats, stops, and a start begins a fresh period.
class TstQtTimer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void repeatsUntilStopped() {
        QtTimer timer;
        int fired = 0;
        timer.setOnTimer([&] { ++fired; });
        timer.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(fired >= 3, 10000);
        timer.stop();
        const int atStop = fired;
        QTest::qWait(100);
        QCOMPARE(fired, atStop);
    }

    void startBeginsAFreshPeriod() {
        QtTimer timer;
        QElapsedTimer sinceRestart;
        qint64 firedAfter = -1;
        timer.setOnTimer([&] {
            if (firedAfter < 0)
                firedAfter = sinceRestart.elapsed();
        });
        constexpr int period = 400;
        timer.start(period);
        QTest::qWait(period / 2);
        QCOMPARE(firedAfter, qint64(-1));
        sinceRestart.start();
        timer.start(period); // again, half-way through the first period
        QTRY_VERIFY_WITH_TIMEOUT(firedAfter >= 0, 10000);
        // A whole period after the restart, not the rest of the first one (which would come
        // some 200 ms after it). A coarse timer may be 5 % early, and a loaded machine shifts
        // both ends of the measure: the bound lies midway between the two answers.
        QVERIFY2(firedAfter >= period * 3 / 4, qPrintable(QString::number(firedAfter)));
    }
};

QTEST_GUILESS_MAIN(TstQtTimer)
#include "tst_qt_timer.moc"
