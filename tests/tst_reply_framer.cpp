/*
 * Checks how a stream of SMTP bytes is cut into replies, each with a code, its raw text and a
 * too-large flag. The table cases go through frame(), which feeds a fresh framer piece by piece
 * and takes out what is complete after each feed; the same stream must give the same replies for
 * every piece size. The last three tests deal with the size limit, where a reply is either flagged
 * or still accepted whole.
 */
#include <QTest>

#include "mail/reply_framer.h"

using namespace vostrel;

// Feeds the stream in pieces of the given size (0: all at once) and collects the replies.
static QList<SmtpReply> frame(const QByteArray &stream, int piece) {
    ReplyFramer f;
    QList<SmtpReply> out;
    // For an empty stream with piece 0 the step is 0 too, but the loop below never runs, so it
    // cannot spin.
    const int step = piece > 0 ? piece : int(stream.size());
    for (qsizetype i = 0; i < stream.size(); i += step) {
        f.feed(stream.mid(i, step));
        // One piece may complete several replies, so take() is called until it has none left; a
        // single call per feed would leave replies behind at the end of the stream.
        while (auto r = f.take())
            out.append(*r);
    }
    return out;
}

class TstReplyFramer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replies_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QByteArray>("lastText");
        QTest::newRow("one line") << QByteArray("220 ready\r\n") << QList<int>{220}
                                  << QByteArray("220 ready\r\n");
        QTest::newRow("multi-line") << QByteArray("250-a\r\n250-b\r\n250 c\r\n") << QList<int>{250}
                                    << QByteArray("250-a\r\n250-b\r\n250 c\r\n");
        QTest::newRow("code alone")
            << QByteArray("250\r\n") << QList<int>{250} << QByteArray("250\r\n");
        QTest::newRow("two replies")
            << QByteArray("220 x\r\n250 y\r\n") << QList<int>{220, 250} << QByteArray("250 y\r\n");
        // No reply is expected, so lastText is a mere placeholder that replies() does not compare.
        QTest::newRow("incomplete: no CR LF")
            << QByteArray("220 x") << QList<int>{} << QByteArray();
        QTest::newRow("bare LF ends a line")
            << QByteArray("220 x\n") << QList<int>{220} << QByteArray("220 x\n");
        QTest::newRow("multi-line in bare LFs")
            << QByteArray("250-a\n250-b\n250 c\n") << QList<int>{250}
            << QByteArray("250-a\n250-b\n250 c\n");
        QTest::newRow("mixed line ends") << QByteArray("250-a\r\n250 b\n354 go\r\n")
                                         << QList<int>{250, 354} << QByteArray("354 go\r\n");
        QTest::newRow("code alone, bare LF")
            << QByteArray("250\n") << QList<int>{250} << QByteArray("250\n");
        QTest::newRow("empty line, bare LF")
            << QByteArray("\n") << QList<int>{-1} << QByteArray("\n");
        QTest::newRow("lone CR is no line end")
            << QByteArray("220 x\r") << QList<int>{} << QByteArray();
        QTest::newRow("continuation only")
            << QByteArray("250-a\r\n") << QList<int>{} << QByteArray();
        QTest::newRow("garbage") << QByteArray("hello\r\n") << QList<int>{-1}
                                 << QByteArray("hello\r\n");
        QTest::newRow("short") << QByteArray("25\r\n") << QList<int>{-1} << QByteArray("25\r\n");
        // The fourth character is a digit, neither a space nor a hyphen, so 250 is not accepted as
        // the code.
        QTest::newRow("four digits")
            << QByteArray("2500 x\r\n") << QList<int>{-1} << QByteArray("2500 x\r\n");
        // Both lines come out as one reply with code -1, and the text keeps them both.
        QTest::newRow("codes differ") << QByteArray("250-a\r\n550 b\r\n") << QList<int>{-1}
                                      << QByteArray("250-a\r\n550 b\r\n");
        QTest::newRow("empty line") << QByteArray("\r\n") << QList<int>{-1} << QByteArray("\r\n");
        // 0xff and 0xfe never occur in UTF-8; the text must come through as raw bytes, not
        // decoded.
        QTest::newRow("invalid bytes kept")
            << QByteArray("554 \xff\xfe\r\n") << QList<int>{554} << QByteArray("554 \xff\xfe\r\n");
    }
    void replies() {
        QFETCH(QByteArray, stream);
        QFETCH(QList<int>, codes);
        QFETCH(QByteArray, lastText);
        // The same outcome whatever the pieces.
        for (int piece : {0, 1, 2, 3, 5}) {
            const QList<SmtpReply> got = frame(stream, piece);
            QList<int> gotCodes;
            for (const SmtpReply &r : got)
                gotCodes.append(r.code);
            QCOMPARE(gotCodes, codes);
            if (!got.isEmpty())
                QCOMPARE(got.last().text, lastText);
        }
    }

    // A line that never ends still yields a reply: its text is cut to the limit and nothing stays
    // buffered.
    void boundedBuffer() {
        ReplyFramer f;
        const QByteArray line(1024 * 1024, 'x');
        f.feed(line);
        auto r = f.take();
        QVERIFY(r);
        QVERIFY(r->tooLarge);
        QCOMPARE(r->text.size(), ReplyFramer::maxReplySize);
        QCOMPARE(f.buffered(), 0);
    }

    void bigCompleteReplyIsTooLarge() {
        QByteArray reply;
        // Each line is 4 + 100 + 2 = 106 bytes, and the loop stops only past the limit, so the
        // final "250 end" lies beyond it. That tail must not surface as a second reply.
        while (reply.size() <= ReplyFramer::maxReplySize)
            reply += "250-" + QByteArray(100, 'a') + "\r\n";
        reply += "250 end\r\n";
        const QList<SmtpReply> got = frame(reply, 0);
        QCOMPARE(got.size(), 1);
        QVERIFY(got.first().tooLarge);
    }

    void justUnderTheBound() {
        // 4 + (maxReplySize - 6) + 2 gives exactly maxReplySize: a reply that fills the limit is
        // still accepted.
        QByteArray reply = "250 " + QByteArray(ReplyFramer::maxReplySize - 6, 'a') + "\r\n";
        QCOMPARE(reply.size(), ReplyFramer::maxReplySize);
        const QList<SmtpReply> got = frame(reply, 7);
        QCOMPARE(got.size(), 1);
        QVERIFY(!got.first().tooLarge);
        QCOMPARE(got.first().code, 250);
    }
};

QTEST_APPLESS_MAIN(TstReplyFramer)
#include "tst_reply_framer.moc"
