// The SMTP dialogue alone, as a protocol class: a scripted socket, a timer, a clock and a
// message source. What it writes, and what it reports.
#include <QTest>

#include "fakes/dialogue_rig.h"
#include "mail/smtp_wire.h"

using namespace vostrel;
using namespace vostrel::fake;
using Kind = PassReport::Kind;

namespace {

const QString kSender = QStringLiteral("me@example.com");

const QList<QByteArray> normalReplies = {"220 mx.example ESMTP\r\n", "250 mx.example\r\n",
                                         "250 2.1.0 Ok\r\n",         "250 2.1.5 Ok\r\n",
                                         "354 End data with .\r\n",  "250 2.0.0 queued\r\n"};

// A pass from its start to the server's 354, the message then handed to a socket that holds
// on to what it is given until the test writes it.
void startAndHoldTheMessage(DialogueRig &rig) {
    rig.socket.holdWrites = false;
    rig.start();
    rig.socket.serverConnects();
    for (int i = 0; i < 4; ++i)
        rig.socket.serverSends(normalReplies[i]);
    rig.socket.holdWrites = true;
    rig.socket.serverSends(normalReplies[4]);
}

// What the client writes in a normal session: HELO with the name the source gives this end
// (FakeSocket's 192.0.2.5), the envelope, and the source's message.
QList<QByteArray> normalWrites() {
    return {"HELO [192.0.2.5]\r\n",           "MAIL FROM:<me@example.com>\r\n",
            "RCPT TO:<you@example.org>\r\n",  "DATA\r\n",
            FakeMessageSource().messageBytes, "QUIT\r\n"};
}

// One line of a script: what the server sends (one delivery), what the client must have
// written since the server last spoke, or what else happens to the session.
struct ScriptLine {
    enum class Kind {
        Server,       // one delivery from the server
        Client,       // what the client has written since the last server line
        ServerCloses, // the server hangs up
        ServerSilent, // the server says nothing: the running time-out (`count` ms) runs out
        SocketError,  // the socket reports a failure
        Written,      // the socket writes `count` more of what it holds (-1: all)
    } kind;
    QByteArray bytes;
    qint64 count = 0;
    bool operator==(const ScriptLine &) const = default;
};
ScriptLine server(const QByteArray &bytes) {
    return {ScriptLine::Kind::Server, bytes};
}
ScriptLine client(const QByteArray &bytes) {
    return {ScriptLine::Kind::Client, bytes};
}
ScriptLine serverCloses() {
    return {ScriptLine::Kind::ServerCloses, {}};
}
ScriptLine serverSilent(int timeoutMs) {
    return {ScriptLine::Kind::ServerSilent, {}, timeoutMs};
}
ScriptLine socketError() {
    return {ScriptLine::Kind::SocketError, {}};
}
ScriptLine written(qint64 count = -1) {
    return {ScriptLine::Kind::Written, {}, count};
}
using Script = QList<ScriptLine>;

// The script on a socket that holds what is sent until the script lets it go: before each
// delivery after the greeting, the socket writes what it holds, in parts of `part` bytes.
Script writtenLate(const Script &s, qint64 part) {
    Script late;
    bool greeted = false;
    for (const ScriptLine &line : s) {
        if (line.kind == ScriptLine::Kind::Server && std::exchange(greeted, true)) {
            for (int i = 0; i < 4; ++i)
                late << written(part);
            late << written();
        }
        late << line;
    }
    return late;
}

// The server's replies of a session, by what they answer.
enum class Reply { Greeting, ToHelo, ToMailFrom, ToRcptTo, ToData, ToMessage };

// The script with another server delivery in place of the given reply.
Script withReply(Script s, Reply reply, const QByteArray &bytes) {
    int seen = 0;
    for (ScriptLine &line : s) {
        if (line.kind == ScriptLine::Kind::Server && seen++ == int(reply)) {
            line.bytes = bytes;
            return s;
        }
    }
    qFatal("withReply: the script has no such reply");
}

// The normal dialogue up to (not including) the reply of `step`: 0 greeting, 1 HELO, ...
Script normalUpTo(int step) {
    const QList<QByteArray> writes = normalWrites();
    Script s;
    for (int i = 0; i < step; ++i)
        s << server(normalReplies[i]) << client(writes[i]);
    return s;
}

// What a pass has reported once the reply of `step` is awaited: the connection, and the
// message on its way once HELO is answered.
QList<Kind> progressAt(int step) {
    return step < 2 ? QList<Kind>{Kind::Connected} : QList<Kind>{Kind::Connected, Kind::Sending};
}

// How long each reply may take, by what it answers: the greeting, HELO, MAIL FROM, RCPT TO,
// DATA and the message (RFC 5321, 4.5.3.2).
const int timeoutAt[] = {5 * 60000, 5 * 60000, 5 * 60000, 5 * 60000, 2 * 60000, 10 * 60000};

void runNormalSession(DialogueRig &rig) {
    rig.socket.serverConnects();
    for (const QByteArray &r : normalReplies)
        rig.socket.serverSends(r);
}

} // namespace

Q_DECLARE_METATYPE(QList<Kind>)

class TstSmtpDialogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void script_data();
    void script();
    void refusalTellsTheWholeReply();
    void commandsGoOutBeforeTheyAreReported();
    void messageMadeOnTheAnswerToData();
    void senderReadAsMailFromGoesOut();
    void heloNamesThisEnd();
    void answerWhileTheMessageGoesOut();
    void socketThatStopsTakingTheMessage();
    void serverFieldAsTheAddresses();
    void replyInAnotherCodePage_data();
    void replyInAnotherCodePage();
    void invalidBytesInReply();
    void tooLargeReply();
    void failureBeforeTheConnection();
    void endedFromThisSide();
};

// Each row is one script of what the server sends and what the client must write in
// answer, in the order they happen, with what the dialogue reports; each delivery may be
// cut in pieces.
void TstSmtpDialogue::script_data() {
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("piece"); // 0: each delivery whole
    QTest::addColumn<QList<Kind>>("reports");
    QTest::addColumn<QByteArray>("refusal"); // the reply told with a refusal

    const QList<Kind> done = {Kind::Connected, Kind::Sending, Kind::Completed};
    const Script normal = normalUpTo(6);

    QTest::newRow("normal") << normal << 0 << done << QByteArray();
    QTest::newRow("1-byte pieces") << normal << 1 << done << QByteArray();
    QTest::newRow("3-byte pieces") << normal << 3 << done << QByteArray();
    {
        const Script s = withReply(normal, Reply::Greeting,
                                   "220-mx.example ESMTP\r\n220-no UCE\r\n220 go ahead\r\n");
        QTest::newRow("multi-line greeting") << s << 0 << done << QByteArray();
        QTest::newRow("multi-line greeting, 1-byte") << s << 1 << done << QByteArray();
    }
    {
        // The greeting's lines arrive in separate deliveries: nothing goes out before the last.
        Script s = {server("220-mx.example ESMTP\r\n"), client(""), server("220-no UCE\r\n"),
                    client(""), server("220 go ahead\r\n")};
        s << normal.mid(1);
        QTest::newRow("greeting lines in three deliveries") << s << 0 << done << QByteArray();
    }
    {
        const Script s = withReply(normal, Reply::ToRcptTo, "251 User not local; will forward\r\n");
        QTest::newRow("251 to RCPT") << s << 0 << done << QByteArray();
    }
    {
        // A server that answers ahead: a reply that came before the command it answers had
        // been written answers nothing. It is out of step, and the pass fails with it.
        const QList<QByteArray> w = normalWrites();
        const QList<Kind> outOfStep = {Kind::Connected, Kind::Refused};
        QTest::newRow("the answer to HELO with the greeting")
            << Script{server(normalReplies[0] + normalReplies[1]), client("QUIT\r\n")} << 0
            << outOfStep << normalReplies[0] + normalReplies[1];
        const QList<Kind> outOfStepSending = {Kind::Connected, Kind::Sending, Kind::Refused};
        QTest::newRow("the answer to the message with the 354: no message")
            << (normalUpTo(4) << server(normalReplies[4] + normalReplies[5]) << client("QUIT\r\n"))
            << 0 << outOfStepSending << normalReplies[4] + normalReplies[5];
        QTest::newRow("two replies in one delivery, the second ahead")
            << (normalUpTo(2) << server(normalReplies[2] + normalReplies[3]) << client("QUIT\r\n"))
            << 0 << outOfStepSending << normalReplies[2] + normalReplies[3];
        QTest::newRow("a reply and the start of another")
            << (normalUpTo(2) << server(normalReplies[2] + "25") << client("QUIT\r\n")) << 0
            << outOfStepSending << normalReplies[2] + "25";
    }
    {
        // What is sent is written late and in parts, each command and the message: a server
        // that answers once it has read all is in step.
        QTest::newRow("written late, in parts of 7")
            << writtenLate(normal, 7) << 0 << done << QByteArray();
        QTest::newRow("written late, in parts of 100, replies in 1-byte pieces")
            << writtenLate(normal, 100) << 1 << done << QByteArray();
        // A reply of several lines is one reply, in however many deliveries it comes.
        const QByteArray twoLines = "250-2.0.0 queued\r\n250 2.0.0 as 1\r\n";
        QTest::newRow("the answer to the message in two deliveries")
            << (writtenLate(normalUpTo(5), 100)
                << written() << server(twoLines.left(18)) << client("") << server(twoLines.mid(18))
                << client("QUIT\r\n"))
            << 0 << done << QByteArray();
        // It began before the message had all been written: out of step, however late its
        // last line.
        QTest::newRow("the answer to the message begun while it went out")
            << (writtenLate(normalUpTo(5), 100)
                << written(100) << server(twoLines.left(18)) << client("") << written()
                << server(twoLines.mid(18)) << client("QUIT\r\n"))
            << 0 << QList<Kind>{Kind::Connected, Kind::Sending, Kind::Refused} << twoLines;
    }

    // A success code that answers another command is an error at this step: no 250 for a
    // greeting, no 250 for DATA, no 354 after the final ".".
    const QList<QList<QByteArray>> wrongSuccess = {
        {"250 mx.example\r\n", "354 go ahead\r\n"}, // greeting
        {"220 mx.example\r\n", "354 go ahead\r\n", "251 2.1.5 will forward\r\n",
         "252 2.1.5 cannot verify\r\n"}, // HELO
        {"220 mx.example\r\n", "354 go ahead\r\n", "251 2.1.5 will forward\r\n",
         "252 2.1.5 cannot verify\r\n"},                   // MAIL FROM
        {"220 mx.example\r\n", "354 go ahead\r\n"},        // RCPT TO
        {"250 2.0.0 Ok\r\n", "220 mx.example\r\n"},        // DATA
        {"354 End data with .\r\n", "220 mx.example\r\n"}, // the message
    };
    for (int step = 0; step < 6; ++step) {
        QList<QByteArray> bad = {"421 4.3.2 Service not available\r\n", "554 5.7.1 Rejected\r\n",
                                 "hello there\r\n", "221 Bye\r\n", "000 zero\r\n"};
        bad << wrongSuccess[step];
        const QList<Kind> before = progressAt(step);
        for (const QByteArray &reply : bad)
            QTest::addRow("reply %s at step %d", reply.left(3).constData(), step)
                << (normalUpTo(step) << server(reply) << client("QUIT\r\n")) << 0
                << (QList<Kind>(before) << Kind::Refused) << reply;
        QTest::addRow("close at step %d", step)
            << (normalUpTo(step) << serverCloses()) << 0 << (QList<Kind>(before) << Kind::Closed)
            << QByteArray();
        QTest::addRow("hang at step %d", step)
            << (normalUpTo(step) << serverSilent(timeoutAt[step])) << 0
            << (QList<Kind>(before) << Kind::ConnectionFailed) << QByteArray();
        QTest::addRow("socket error at step %d", step)
            << (normalUpTo(step) << socketError()) << 0
            << (QList<Kind>(before) << Kind::ConnectionFailed) << QByteArray();
        // A reply cut off before its CR LF, then silence.
        QTest::addRow("half a reply, then hang at step %d", step)
            << (normalUpTo(step) << server(normalReplies[step].left(5)) << client("")
                                 << serverSilent(timeoutAt[step]))
            << 0 << (QList<Kind>(before) << Kind::ConnectionFailed) << QByteArray();
    }
    {
        // After the final ".", only a 250 completes the pass.
        const QList<Kind> refused = {Kind::Connected, Kind::Sending, Kind::Refused};
        const QByteArray full = "452 4.3.1 Insufficient system storage\r\n";
        QTest::newRow("message rejected after the dot")
            << withReply(normal, Reply::ToMessage, full) << 0 << refused << full;
        QTest::newRow("251 after the dot is no delivery")
            << withReply(normal, Reply::ToMessage, "251 2.1.5 will forward\r\n") << 0 << refused
            << QByteArray("251 2.1.5 will forward\r\n");
    }
}

void TstSmtpDialogue::script() {
    QFETCH(Script, script);
    QFETCH(int, piece);
    QFETCH(QList<Kind>, reports);
    QFETCH(QByteArray, refusal);

    DialogueRig rig;
    rig.source.senderText = kSender;
    rig.clock.reading = {9, 5};
    rig.socket.holdWrites = std::any_of(script.begin(), script.end(), [](const ScriptLine &l) {
        return l.kind == ScriptLine::Kind::Written;
    });

    rig.start();
    QCOMPARE(rig.socket.host, QString("mx.example"));
    QCOMPARE(rig.socket.port, quint16(25));
    QCOMPARE(rig.replyTimer.interval, 5 * 60000);
    QVERIFY(rig.reports.isEmpty());

    // The greeting's own time-out starts afresh once the connection stands.
    const int timeoutStarts = rig.replyTimer.starts;
    rig.socket.serverConnects();
    QCOMPARE(rig.kinds(), QList<Kind>{Kind::Connected});
    QCOMPARE(rig.replyTimer.starts, timeoutStarts + 1);
    QCOMPARE(rig.replyTimer.interval, 5 * 60000);

    // The client speaks only when the script says so.
    QByteArray expected;
    for (const ScriptLine &line : script) {
        if (line.kind == ScriptLine::Kind::Client) {
            expected += line.bytes;
            continue;
        }
        QCOMPARE(rig.socket.takeWritten(), expected);
        expected.clear();
        switch (line.kind) {
        case ScriptLine::Kind::Client:
            break;
        case ScriptLine::Kind::Server: {
            const QByteArray &d = line.bytes;
            const int size = piece > 0 ? piece : int(qMax<qsizetype>(d.size(), 1));
            for (qsizetype at = 0; at < d.size(); at += size) {
                rig.socket.serverSends(d.mid(at, size));
                // Only the last piece of a delivery may make the client write.
                if (at + size < d.size())
                    QCOMPARE(rig.socket.written, QByteArray());
            }
            break;
        }
        case ScriptLine::Kind::ServerSilent:
            QVERIFY(rig.replyTimer.active);
            QCOMPARE(rig.replyTimer.interval, int(line.count));
            rig.replyTimer.fire();
            break;
        case ScriptLine::Kind::ServerCloses:
            rig.socket.serverCloses();
            break;
        case ScriptLine::Kind::SocketError:
            rig.socket.fails();
            break;
        case ScriptLine::Kind::Written:
            rig.socket.writeHeld(line.count);
            break;
        }
    }
    QCOMPARE(rig.socket.takeWritten(), expected);

    QCOMPARE(rig.kinds(), reports);
    QCOMPARE(rig.reports.last().reply, QString::fromUtf8(refusal));
    if (reports.last() == Kind::Completed)
        QCOMPARE(rig.reports.last().at.minute, 5);
    QVERIFY(!rig.socket.connected);
    QVERIFY(!rig.replyTimer.active);

    // Whatever comes later on the old connection acts on nothing.
    rig.socket.serverSends("250 ok\r\n221 bye\r\n");
    rig.replyTimer.fire();
    QCOMPARE(rig.socket.takeWritten(), QByteArray());
    QCOMPARE(rig.reports.size(), reports.size());

    // And the next pass works.
    rig.reports.clear();
    rig.socket.holdWrites = false;
    rig.start();
    runNormalSession(rig);
    QCOMPARE(rig.socket.takeWritten(), normalWrites().join());
    QCOMPARE(rig.kinds(), (QList<Kind>{Kind::Connected, Kind::Sending, Kind::Completed}));
}

void TstSmtpDialogue::refusalTellsTheWholeReply() {
    DialogueRig rig;
    rig.start();
    rig.socket.serverConnects();
    rig.socket.serverSends("220 hi\r\n");
    rig.socket.serverSends("550-5.7.1 first line\r\n550 5.7.1 second line\r\n");
    QCOMPARE(rig.kinds(), (QList<Kind>{Kind::Connected, Kind::Refused}));
    QCOMPARE(rig.reports.last().reply,
             QString("550-5.7.1 first line\r\n550 5.7.1 second line\r\n"));
    // QUIT was written before the socket was closed.
    QCOMPARE(rig.socket.log.mid(rig.socket.log.size() - 2),
             (QStringList{"send QUIT\r\n", "close"}));
}

// Each command goes out before anything else the reply leads to: the server is not kept
// waiting for what a report sets off (a status line's paint, say).
void TstSmtpDialogue::commandsGoOutBeforeTheyAreReported() {
    DialogueRig rig;
    rig.onReport = [&](const PassReport &r) {
        rig.socket.log.append("report " + QString::number(int(r.kind)));
    };
    rig.start();
    runNormalSession(rig);
    const QList<QByteArray> writes = normalWrites();
    auto sent = [&](int i) { return "send " + QString::fromUtf8(writes[i]); };
    auto reported = [](Kind k) { return "report " + QString::number(int(k)); };
    const QStringList expected = {"connect mx.example:25",
                                  reported(Kind::Connected),
                                  sent(0),
                                  sent(1),
                                  reported(Kind::Sending),
                                  sent(2),
                                  sent(3),
                                  sent(4),
                                  sent(5),
                                  "close",
                                  reported(Kind::Completed)};
    QCOMPARE(rig.socket.log, expected);
}

void TstSmtpDialogue::messageMadeOnTheAnswerToData() {
    // The message is asked for as the server answers DATA, not before, once, with the
    // envelope of the pass and the sender that MAIL FROM carried; its bytes go out as made.
    DialogueRig rig;
    rig.start("rcpt@example.org", "the subject");
    rig.socket.serverConnects();
    for (int step = 0; step < 4; ++step)
        rig.socket.serverSends(normalReplies[step]);
    QVERIFY(rig.source.made.isEmpty());
    rig.socket.takeWritten();
    rig.socket.serverSends(normalReplies[4]);
    QCOMPARE(rig.source.made.size(), 1);
    QCOMPARE(rig.source.made[0].envelope.recipient, QString("rcpt@example.org"));
    QCOMPARE(rig.source.made[0].envelope.subject, QString("the subject"));
    QCOMPARE(rig.source.made[0].sender, kSender);
    QCOMPARE(rig.socket.takeWritten(), rig.source.messageBytes);
    rig.socket.serverSends(normalReplies[5]);
    QCOMPARE(rig.source.made.size(), 1);
}

void TstSmtpDialogue::senderReadAsMailFromGoesOut() {
    // The recipient is fixed when the pass starts; the sender is read as MAIL FROM goes out,
    // and the message is made with that sender, whatever the field holds by then.
    DialogueRig rig;
    rig.source.senderText = "old@example.com";
    rig.start("rcpt@example.org", "the subject");
    rig.socket.serverConnects();
    rig.source.senderText = "new@example.com";
    rig.socket.serverSends(normalReplies[0]);
    rig.socket.serverSends(normalReplies[1]);
    rig.source.senderText = "newer@example.com";
    for (const QByteArray &r : normalReplies.mid(2))
        rig.socket.serverSends(r);
    const QByteArray w = rig.socket.takeWritten();
    QVERIFY(w.contains("MAIL FROM:<new@example.com>\r\n"));
    QVERIFY(w.contains("RCPT TO:<rcpt@example.org>\r\n"));
    QCOMPARE(rig.source.made.size(), 1);
    QCOMPARE(rig.source.made[0].sender, QString("new@example.com"));
}

void TstSmtpDialogue::heloNamesThisEnd() {
    // HELO carries the name the source gives the connection's own end, asked once the
    // connection stands.
    DialogueRig rig;
    rig.socket.local = "2001:db8::5";
    rig.start();
    rig.socket.serverConnects();
    rig.socket.serverSends("220 mx\r\n");
    QCOMPARE(rig.socket.takeWritten(), QByteArray("HELO [2001:db8::5]\r\n"));
}

// The socket has taken only part of the message when the server answers the end of data:
// that answer is no word that the server has the message. The pass fails with the server's
// text, no QUIT goes out inside the message, and the connection is reset so that the rest
// of the message, its final "." too, never goes.
void TstSmtpDialogue::answerWhileTheMessageGoesOut() {
    DialogueRig rig;
    startAndHoldTheMessage(rig);
    QVERIFY(rig.socket.held > 0);
    rig.socket.writeHeld(rig.socket.held - 1); // all but its last byte
    rig.socket.serverSends(normalReplies[5]);
    QCOMPARE(rig.kinds(), (QList<Kind>{Kind::Connected, Kind::Sending, Kind::Refused}));
    QCOMPARE(rig.reports.last().reply, QString::fromUtf8(normalReplies[5]));
    QCOMPARE(rig.socket.log.last(), QString("abort"));
    QVERIFY(!rig.socket.written.endsWith("QUIT\r\n"));

    // Once its last byte is written, the same answer completes the pass.
    rig.reports.clear();
    startAndHoldTheMessage(rig);
    rig.socket.writeHeld();
    rig.socket.serverSends(normalReplies[5]);
    QCOMPARE(rig.kinds(), (QList<Kind>{Kind::Connected, Kind::Sending, Kind::Completed}));
}

// RFC 5321, 4.5.3.2.5: three minutes for each part of the message to be taken; once all is
// written, ten for the reply.
void TstSmtpDialogue::socketThatStopsTakingTheMessage() {
    DialogueRig rig;
    rig.source.messageBytes = QByteArray(5000, 'x') + "\r\n.\r\n";
    startAndHoldTheMessage(rig);
    QVERIFY(rig.replyTimer.active);
    QCOMPARE(rig.replyTimer.interval, 3 * 60000);
    // Each part taken gives the next three minutes.
    const int starts = rig.replyTimer.starts;
    rig.socket.writeHeld(1000);
    QCOMPARE(rig.replyTimer.starts, starts + 1);
    QCOMPARE(rig.replyTimer.interval, 3 * 60000);
    rig.socket.writeHeld(1000);
    QCOMPARE(rig.replyTimer.starts, starts + 2);
    // Then nothing is taken for three minutes: the pass fails as a broken connection, and
    // what is left of the message is dropped.
    rig.replyTimer.fire();
    QCOMPARE(rig.kinds(), (QList<Kind>{Kind::Connected, Kind::Sending, Kind::ConnectionFailed}));
    QCOMPARE(rig.socket.log.last(), QString("abort"));

    // All of it taken: ten minutes for the server's answer.
    rig.reports.clear();
    startAndHoldTheMessage(rig);
    rig.socket.writeHeld();
    QCOMPARE(rig.replyTimer.interval, 10 * 60000);
    rig.replyTimer.fire();
    QCOMPARE(rig.kinds(), (QList<Kind>{Kind::Connected, Kind::Sending, Kind::ConnectionFailed}));
    QCOMPARE(rig.socket.log.last(), QString("close"));
}

void TstSmtpDialogue::serverFieldAsTheAddresses() {
    DialogueRig rig;
    rig.dialogue.start(
        {QStringLiteral(" mx.example\t\r\n"), 25, QStringLiteral("you@example.org"), "s"});
    QCOMPARE(rig.socket.host, QString("mx.example"));
}

// A server's text reads in whichever code page it came: UTF-8, or else CP932.
void TstSmtpDialogue::replyInAnotherCodePage_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("told");
    QTest::newRow("CP932")
        << QByteArray("550 \x91\x97\x90\x4d\x8e\xd2\x82\xaa\x88\xe1\x82\xa2\x82\xdc\x82\xb7\r\n")
        << "550 送信者が違います\r\n";
    QTest::newRow("UTF-8") << QByteArray("550 送信者が違います\r\n") << "550 送信者が違います\r\n";
    QTest::newRow("CP932's NEC row") << QByteArray("550 \x87\x40\r\n") << "550 ①\r\n";
    // Valid CP932 too, as much Japanese in UTF-8 is: UTF-8 goes first.
    QTest::newRow("UTF-8 that is CP932 too")
        << QByteArray("550 ユーザがいません\r\n") << "550 ユーザがいません\r\n";
    QTest::newRow("neither: UTF-8 with a mark for each byte it cannot read")
        << QByteArray("554 \xff\xfe bad\r\n") << "554 \uFFFD\uFFFD bad\r\n";
}
void TstSmtpDialogue::replyInAnotherCodePage() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, told);
    DialogueRig rig;
    rig.start();
    rig.socket.serverConnects();
    rig.socket.serverSends(reply);
    QCOMPARE(rig.kinds(), (QList<Kind>{Kind::Connected, Kind::Refused}));
    QCOMPARE(rig.reports.last().reply, told);
}

void TstSmtpDialogue::invalidBytesInReply() {
    DialogueRig rig;
    rig.start();
    rig.socket.serverConnects();
    rig.socket.serverSends("554 \xff\xfe bad\r\n");
    QCOMPARE(rig.kinds(), (QList<Kind>{Kind::Connected, Kind::Refused}));
    QVERIFY(rig.reports.last().reply.contains(QChar(0xFFFD)));
}

void TstSmtpDialogue::tooLargeReply() {
    DialogueRig rig;
    rig.start();
    rig.socket.serverConnects();
    const QByteArray line(100000, 'x');
    for (qsizetype i = 0; i < line.size(); i += 4096)
        rig.socket.serverSends(line.mid(i, 4096));
    QCOMPARE(rig.kinds(), (QList<Kind>{Kind::Connected, Kind::Refused}));
    // Its beginning, and the mark of the cut.
    QCOMPARE(rig.reports.last().reply, QString(1024, u'x') + u'…');
    QCOMPARE(rig.socket.takeWritten(), QByteArray("QUIT\r\n"));
}

void TstSmtpDialogue::failureBeforeTheConnection() {
    // A host that cannot be found or reached: the socket fails before it connects.
    DialogueRig rig;
    rig.start();
    rig.socket.fails();
    QCOMPARE(rig.kinds(), QList<Kind>{Kind::ConnectionFailed});
    QVERIFY(!rig.replyTimer.active);
}

void TstSmtpDialogue::endedFromThisSide() {
    // A session ended from this side is told once, without a word to the server; ending
    // none tells nothing.
    DialogueRig rig;
    rig.dialogue.endSession();
    QVERIFY(rig.reports.isEmpty());
    rig.start();
    rig.socket.serverConnects();
    rig.socket.serverSends(normalReplies[0]);
    rig.socket.takeWritten();
    rig.dialogue.endSession();
    rig.dialogue.endSession();
    QCOMPARE(rig.kinds(), (QList<Kind>{Kind::Connected, Kind::Dropped}));
    QCOMPARE(rig.socket.takeWritten(), QByteArray());
    QVERIFY(!rig.socket.connected);
    QVERIFY(!rig.replyTimer.active);
}

QTEST_APPLESS_MAIN(TstSmtpDialogue)
#include "tst_smtp_dialogue.moc"
