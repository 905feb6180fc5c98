#include <QTest>

#include "platform/text_code.h"

using namespace vostrel;

namespace {

QList<NarrowCodec> codecs(const QByteArrayList &names) {
    QList<NarrowCodec> list;
    for (const QByteArray &name : names)
        list.append(NarrowCodec(name));
    return list;
}

const QByteArrayList utf8Locale = {"UTF-8", "CP932"};
const QByteArrayList sjisLocale = {"SHIFT_JIS", "CP932"};

} // namespace

class TstTextCode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArrayList>("narrowCodes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<bool>("byteOrderMark");
        QTest::addColumn<bool>("complete");
        QTest::newRow("empty") << QByteArray() << sjisLocale << "" << QByteArray("UTF-8") << false
                               << true;
        QTest::newRow("ASCII") << QByteArray("mx\r\n") << sjisLocale << "mx\r\n"
                               << QByteArray("UTF-8") << false << true;
        QTest::newRow("UTF-8 under a Shift_JIS locale")
            << QByteArray("\xe4\xbb\xb6\xe5\x90\x8d") << sjisLocale << "件名" << QByteArray("UTF-8")
            << false << true;
        QTest::newRow("UTF-8 with its byte order mark")
            << QByteArray("\xef\xbb\xbf\xe4\xbb\xb6") << sjisLocale << "件" << QByteArray("UTF-8")
            << true << true;
        QTest::newRow("a second byte order mark is the text's")
            << QByteArray("\xef\xbb\xbf\xef\xbb\xbf"
                          "a")
            << utf8Locale << QString(QChar(0xFEFF)) + "a" << QByteArray("UTF-8") << true << true;
        QTest::newRow("UTF-16LE with its byte order mark")
            << QByteArray("\xff\xfe\x31\x00\x0d\x00\x0a\x00\xf6\x4e", 10) << sjisLocale << "1\r\n件"
            << QByteArray("UTF-16LE") << true << true;
        QTest::newRow("UTF-16BE with its byte order mark, an emoji")
            << QByteArray("\xfe\xff\x00\x31\xd8\x3d\xde\x00", 8) << utf8Locale << "1\U0001F600"
            << QByteArray("UTF-16BE") << true << true;
        QTest::newRow("UTF-32LE with its byte order mark, not UTF-16LE's")
            << QByteArray("\xff\xfe\0\0\x31\0\0\0\xf6\x4e\0\0\x00\xf6\x01\0", 16) << sjisLocale
            << "1件\U0001F600" << QByteArray("UTF-32LE") << true << true;
        QTest::newRow("UTF-32BE with its byte order mark")
            << QByteArray("\0\0\xfe\xff\0\0\0\x31\0\0\x4e\xf6", 12) << utf8Locale << "1件"
            << QByteArray("UTF-32BE") << true << true;
        QTest::newRow("UTF-32 cut inside a unit")
            << QByteArray("\xff\xfe\0\0\x31\0\0\0\x32\0", 10) << utf8Locale << "1\uFFFD"
            << QByteArray("UTF-32LE") << true << false;
        QTest::newRow("UTF-16 cut to an odd length")
            << QByteArray("\xff\xfe\x31\x00\x32", 5) << utf8Locale << "1\uFFFD"
            << QByteArray("UTF-16LE") << true << false;
        QTest::newRow("UTF-16 with a surrogate alone")
            << QByteArray("\xff\xfe\x31\x00\x00\xd8\x32\x00", 8) << utf8Locale << "1\uFFFD2"
            << QByteArray("UTF-16LE") << true << false;
        QTest::newRow("CP932 under a UTF-8 locale")
            << QByteArray("\x8c\x8f\x96\xbc") << utf8Locale << "件名" << QByteArray("CP932")
            << false << true;
        QTest::newRow("CP932 under a Shift_JIS locale: the locale's")
            << QByteArray("\x8c\x8f\x96\xbc") << sjisLocale << "件名" << QByteArray("CP932")
            << false << true;
        // An EUC-JP locale is taken as UTF-8.
        QTest::newRow("CP932 under an EUC-JP locale")
            << QByteArray("\x8c\x8f\x96\xbc") << QByteArrayList{"EUC-JP", "CP932"} << "件名"
            << QByteArray("CP932") << false << true;
        // The rule's one ambiguity: CP932 text that is valid UTF-8 as well reads as UTF-8.
        QTest::newRow("half-width ﾃｱ in CP932 is UTF-8's ñ")
            << QByteArray("\xc3\xb1") << utf8Locale << "ñ" << QByteArray("UTF-8") << false << true;
        QTest::newRow("none reads every byte: CP932 cut after a lead byte reads furthest")
            << QByteArray("\x8c\x8f\x96") << utf8Locale << "件\uFFFD" << QByteArray("CP932")
            << false << false;
        QTest::newRow("none reads every byte: UTF-8 cut inside its last character")
            << QByteArray("\xe4\xbb\xb6\xe5\x90\x8d\r\n\xe4\xbb") << sjisLocale
            << "件名\r\n\uFFFD\uFFFD" << QByteArray("UTF-8") << false << false;
        QTest::newRow("none reads every byte: as far either way, UTF-8")
            << QByteArray("a\x80"
                          "b")
            << utf8Locale << "a\uFFFDb" << QByteArray("UTF-8") << false << false;
        QTest::newRow("no narrow code: UTF-8 with U+FFFD")
            << QByteArray("\x8c\x8f") << QByteArrayList{} << "\uFFFD\uFFFD" << QByteArray("UTF-8")
            << false << false;
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArrayList, narrowCodes);
        QFETCH(QString, text);
        QFETCH(QByteArray, code);
        QFETCH(bool, byteOrderMark);
        QFETCH(bool, complete);
        const DecodedText d = decodeText(bytes, codecs(narrowCodes));
        QCOMPARE(d.text, text);
        QCOMPARE(d.code.name, code);
        QCOMPARE(d.code.byteOrderMark, byteOrderMark);
        QCOMPARE(d.complete, complete);
        if (complete) // written back in the code it came in, it is the same bytes
            QCOMPARE(encodeText(d.text, d.code), bytes);
    }

    void encode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<bool>("byteOrderMark");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("UTF-16LE, its mark first")
            << "1\r\n"
            << QByteArray("UTF-16LE") << true << QByteArray("\xff\xfe\x31\x00\x0d\x00\x0a\x00", 8);
        QTest::newRow("UTF-16BE without a mark")
            << "1" << QByteArray("UTF-16BE") << false << QByteArray("\x00\x31", 2);
        QTest::newRow("UTF-8, its mark first")
            << "件" << QByteArray("UTF-8") << true << QByteArray("\xef\xbb\xbf\xe4\xbb\xb6");
        QTest::newRow("CP932: what it lacks as ?")
            << "件\U0001F600" << QByteArray("CP932") << false << QByteArray("\x8c\x8f?");
    }
    void encode() {
        QFETCH(QString, text);
        QFETCH(QByteArray, code);
        QFETCH(bool, byteOrderMark);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodeText(text, {code, byteOrderMark}), bytes);
    }

    void holds_data() {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("holds");
        QTest::newRow("CP932, Japanese") << QByteArray("CP932") << "件名①髙ｶﾅ～" << true;
        QTest::newRow("CP932, an emoji") << QByteArray("CP932") << "件\U0001F600" << false;
        QTest::newRow("CP932, é") << QByteArray("CP932") << "caf\u00E9" << false;
        // Written as Windows' ～, which reads back as that.
        QTest::newRow("CP932, the wave dash of Unix input methods")
            << QByteArray("CP932") << "9\u301C5" << false;
        QTest::newRow("UTF-8, an emoji") << QByteArray("UTF-8") << "\U0001F600" << true;
        QTest::newRow("UTF-16BE, an emoji") << QByteArray("UTF-16BE") << "\U0001F600" << true;
    }
    void holds() {
        QFETCH(QByteArray, code);
        QFETCH(QString, text);
        QFETCH(bool, holds);
        QCOMPARE(holdsExactly({code}, text), holds);
    }
};

QTEST_APPLESS_MAIN(TstTextCode)
#include "tst_text_code.moc"
