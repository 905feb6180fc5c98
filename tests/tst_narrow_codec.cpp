#include <QTest>

#include "platform/narrow_codec.h"

using namespace vostrel;

class TstNarrowCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codePage_data() {
        QTest::addColumn<QByteArray>("codeSet");
        QTest::addColumn<QByteArray>("codePage");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray("UTF-8");
        QTest::newRow("C locale ASCII") << QByteArray("ANSI_X3.4-1968") << QByteArray("UTF-8");
        QTest::newRow("Shift_JIS") << QByteArray("SHIFT_JIS") << QByteArray("CP932");
        QTest::newRow("SJIS") << QByteArray("SJIS") << QByteArray("CP932");
        QTest::newRow("EUC-JP stays") << QByteArray("EUC-JP") << QByteArray("EUC-JP");
        QTest::newRow("unknown") << QByteArray("NO-SUCH-SET") << QByteArray("UTF-8");
    }
    void codePage() {
        QFETCH(QByteArray, codeSet);
        QFETCH(QByteArray, codePage);
        QCOMPARE(NarrowCodec::codePageFor(codeSet), codePage);
    }

    void cp932RoundTrip() {
        const NarrowCodec cp932("CP932");
        // NEC and IBM extensions that plain Shift_JIS lacks.
        const QString text = QStringLiteral("送信テスト①～髙");
        const QByteArray bytes = cp932.encode(text);
        QCOMPARE(bytes.left(4), QByteArray("\x91\x97\x90\x4d"));
        bool ok = false;
        QCOMPARE(cp932.decode(bytes, &ok), text);
        QVERIFY(ok);
    }

    void invalidBytes() {
        bool ok = true;
        const QString text = NarrowCodec("UTF-8").decode("a\xff"
                                                         "b",
                                                         &ok);
        QVERIFY(!ok);
        QCOMPARE(text, QString("a\uFFFDb"));
    }

    void systemFollowsLocale() {
        qputenv("LC_ALL", "C");
        QCOMPARE(NarrowCodec::system().name(), QByteArray("UTF-8"));
        qputenv("LC_ALL", "C.UTF-8");
        QCOMPARE(NarrowCodec::system().name(), QByteArray("UTF-8"));
    }
};

QTEST_APPLESS_MAIN(TstNarrowCodec)
#include "tst_narrow_codec.moc"
