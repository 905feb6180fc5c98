// The window's real clock in a zone nine hours ahead of UTC (CTest runs this under
// TZ=Asia/Tokyo): its hour and minute are local time, and the whole reading carries the
// zone's offset, which the Date field writes.
#include <QDateTime>
#include <QTest>

#include "mail/smtp_wire.h"
#include "platform/qt_services.h"

using namespace vostrel;

class TstQtClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void localTimeAndItsOffset() {
        QVERIFY2(qgetenv("TZ") == "Asia/Tokyo", "run under TZ=Asia/Tokyo, as CTest does");
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const ClockReading now = QtClock().now();
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
        QCOMPARE(now.moment.offsetFromUtc(), 9 * 3600);
        QVERIFY(now.moment.toUTC() >= before && now.moment.toUTC() <= after);
        // The hour and minute of the same reading, as the zone has them.
        const QTime utc = now.moment.toUTC().time();
        QCOMPARE(now.hour, (utc.hour() + 9) % 24);
        QCOMPARE(now.minute, utc.minute());
        QCOMPARE(now.hour, now.moment.time().hour());
        QVERIFY(wire::dateValue(now.moment).endsWith(" +0900"));
    }
};

QTEST_APPLESS_MAIN(TstQtClock)
#include "tst_qt_clock.moc"
