#include <QTest>

#include "fakes/rig.h"
#include "mail/mail_texts.h"
#include "mail/smtp_wire.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {

const QString kSender = QStringLiteral("me@example.com");
const QString rcpt = QStringLiteral("you@example.org");
const QString body = QStringLiteral("line 1\r\n.dot\r\n");

const QList<QByteArray> normalReplies = {"220 mx.example ESMTP\r\n", "250 mx.example\r\n",
                                         "250 2.1.0 Ok\r\n",         "250 2.1.5 Ok\r\n",
                                         "354 End data with .\r\n",  "250 2.0.0 queued\r\n"};

// What the client writes in a normal session: the rig's machine names itself as
// pc17.example.test; the message is dated by the clock's reading when it is sent, and its
// Message-ID takes the random source's draw-th number.
QList<QByteArray> normalWrites(ClockReading at = {9, 5}, quint64 draw = 1) {
    FakeClock clock;
    clock.reading = at;
    const QDateTime date = clock.now().moment;
    const wire::MessageHeader header{.subject = "the subject",
                                     .sender = kSender,
                                     .recipient = "you@example.org",
                                     .date = wire::dateValue(date),
                                     .messageId = wire::messageId(kSender, date, draw)};
    return {"HELO pc17.example.test\r\n",
            "MAIL FROM:<me@example.com>\r\n",
            "RCPT TO:<you@example.org>\r\n",
            "DATA\r\n",
            wire::message(header, body, NarrowCodec("UTF-8")),
            "QUIT\r\n"};
}

// One line of a script: what the server sends (one delivery), what the client must have
// written since the server last spoke, or what else happens to the session.
struct ScriptLine {
    enum class Kind {
        Server,       // one delivery from the server
        Client,       // what the client has written since the last server line
        ServerCloses, // the server hangs up
        ServerSilent, // the server says nothing: the running time-out runs out
        SocketError,  // the socket reports a failure
        DeferredRuns, // what was posted for later runs
    } kind;
    QByteArray bytes;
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
ScriptLine serverSilent() {
    return {ScriptLine::Kind::ServerSilent, {}};
}
ScriptLine socketError() {
    return {ScriptLine::Kind::SocketError, {}};
}
ScriptLine deferredRuns() {
    return {ScriptLine::Kind::DeferredRuns, {}};
}
using Script = QList<ScriptLine>;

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

// Status line after the reply of each step has been accepted.
const QStringList statusAfter = {
    "サーバに接続しました", "送信中", "送信中", "送信中", "送信中", "送信中"};
QString statusAt(int step) {
    return step == 0 ? QStringLiteral("サーバに接続しました") : statusAfter[step - 1];
}

const int timeoutAt[] = {5 * 60000, 5 * 60000, 5 * 60000, 5 * 60000, 2 * 60000, 10 * 60000};

} // namespace

class TstSmtpDialogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void script_data();
    void script();
    void errorReplyShowsWholeReplyAndIgnoresTheRest();
    void socketErrorBeforeConnect();
    void commandsGoOutBeforeTheStatusLineChanges();
    void aBigBodyIsBuiltAfterThePaint_data();
    void aBigBodyIsBuiltAfterThePaint();
    void theBodyAsItIsAtTheAnswerToData_data();
    void theBodyAsItIsAtTheAnswerToData();
    void secondRecipientAfterFirstCompletes();
    void secondPassNotStartedWhenFirstFails();
    void sendMailAbortsSessionUnderWay();
    void newPassFromBoxOfFailedPass();
    void heldCallsCollapse_data();
    void heldCallsCollapse();
    void oneFailureBoxAtATime();
    void staleSecondPassLeavesNewPass();
    void invalidBytesInReply();
    void codePageOnTheWire();
    void heloNamesTheClient_data();
    void fieldsReadAsTheyGoOut();
    void heloNamesTheClient();
    void lookupOfAnEarlierPass();
    void tooLargeReply();
};

// Each row is one script of what the server sends and what the client must write in
// answer, in the order they happen, with how it ends; each delivery may be cut in pieces.
void TstSmtpDialogue::script_data() {
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("piece"); // 0: each delivery whole
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("status");

    const QString done = mail_texts::statusDone({9, 5});
    const QStringList none;
    const Script normal = normalUpTo(6);

    QTest::newRow("normal") << normal << 0 << none << done;
    // What the completed pass posted (nothing: no second recipient) writes nothing.
    QTest::newRow("normal, then the deferred calls run")
        << (Script(normal) << deferredRuns() << client("")) << 0 << none << done;
    QTest::newRow("1-byte pieces") << normal << 1 << none << done;
    QTest::newRow("3-byte pieces") << normal << 3 << none << done;
    {
        const Script s = withReply(normal, Reply::Greeting,
                                   "220-mx.example ESMTP\r\n220-no UCE\r\n220 go ahead\r\n");
        QTest::newRow("multi-line greeting") << s << 0 << none << done;
        QTest::newRow("multi-line greeting, 1-byte") << s << 1 << none << done;
    }
    {
        // The greeting's lines arrive in separate deliveries: nothing goes out before the last.
        Script s = {server("220-mx.example ESMTP\r\n"), client(""), server("220-no UCE\r\n"),
                    client(""), server("220 go ahead\r\n")};
        s << normal.mid(1);
        QTest::newRow("greeting lines in three deliveries") << s << 0 << none << done;
    }
    {
        const Script s = withReply(normal, Reply::ToRcptTo, "251 User not local; will forward\r\n");
        QTest::newRow("251 to RCPT") << s << 0 << none << done;
    }
    {
        // A server that answers ahead: two replies in one delivery.
        const QList<QByteArray> w = normalWrites();
        const Script s = {server(normalReplies[0] + normalReplies[1]),
                          client(w[0] + w[1]),
                          server(normalReplies[2]),
                          client(w[2]),
                          server(normalReplies[3] + normalReplies[4]),
                          client(w[3] + w[4]),
                          server(normalReplies[5]),
                          client(w[5])};
        QTest::newRow("two replies in one delivery") << s << 0 << none << done;
    }

    const QStringList error = {mail_texts::titleReplyError()};
    const QStringList socketFailure = {mail_texts::titleSocketError()};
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
        for (const QByteArray &reply : bad)
            QTest::addRow("reply %s at step %d", reply.left(3).constData(), step)
                << (normalUpTo(step) << server(reply) << client("QUIT\r\n")) << 0 << error
                << statusAt(step);
        QTest::addRow("close at step %d", step)
            << (normalUpTo(step) << serverCloses()) << 0 << none << statusAt(step);
        QTest::addRow("hang at step %d", step)
            << (normalUpTo(step) << serverSilent()) << 0 << socketFailure << statusAt(step);
        QTest::addRow("socket error at step %d", step)
            << (normalUpTo(step) << socketError()) << 0 << socketFailure << statusAt(step);
        // A reply cut off before its CR LF, then silence.
        QTest::addRow("half a reply, then hang at step %d", step)
            << (normalUpTo(step) << server(normalReplies[step].left(5)) << client("")
                                 << serverSilent())
            << 0 << socketFailure << statusAt(step);
    }
    {
        // After the final ".", only a 250 completes the pass.
        QTest::newRow("message rejected after the dot")
            << withReply(normal, Reply::ToMessage, "452 4.3.1 Insufficient system storage\r\n") << 0
            << error << QString("送信中");
        QTest::newRow("251 after the dot is no delivery")
            << withReply(normal, Reply::ToMessage, "251 2.1.5 will forward\r\n") << 0 << error
            << QString("送信中");
    }
}

void TstSmtpDialogue::script() {
    QFETCH(Script, script);
    QFETCH(int, piece);
    QFETCH(QStringList, boxes);
    QFETCH(QString, status);

    Rig rig;
    rig.setFields("mx.example", kSender, rcpt);
    rig.controls.setText(Ctl::txtSubject, "the subject");
    rig.controls.setText(Ctl::txtData, body);
    rig.clock.reading = {9, 5};

    rig.pass.SendMail(0);
    QCOMPARE(rig.sck1.host, QString("mx.example"));
    QCOMPARE(rig.sck1.port, quint16(25));
    QCOMPARE(rig.controls.text(Ctl::lblStatus), QString("送信開始"));
    QVERIFY(!rig.controls.isEnabled(Ctl::cmdSendTest));
    QCOMPARE(rig.replyTimer.interval, 5 * 60000);

    // The greeting's own time-out starts afresh once the connection stands.
    const int timeoutStarts = rig.replyTimer.starts;
    rig.sck1.serverConnects();
    QCOMPARE(rig.controls.text(Ctl::lblStatus), QString("サーバに接続しました"));
    QCOMPARE(rig.replyTimer.starts, timeoutStarts + 1);
    QCOMPARE(rig.replyTimer.interval, 5 * 60000);

    // The client speaks only when the script says so.
    QByteArray expected;
    int step = 0; // the step the client has reached, for the time-out
    for (const ScriptLine &line : script) {
        if (line.kind == ScriptLine::Kind::Client) {
            expected += line.bytes;
            continue;
        }
        QCOMPARE(rig.sck1.takeWritten(), expected);
        expected.clear();
        switch (line.kind) {
        case ScriptLine::Kind::Client:
            break;
        case ScriptLine::Kind::Server: {
            const QByteArray &d = line.bytes;
            const int size = piece > 0 ? piece : int(qMax<qsizetype>(d.size(), 1));
            for (qsizetype at = 0; at < d.size(); at += size) {
                rig.sck1.serverSends(d.mid(at, size));
                // Only the last piece of a delivery may make the client write.
                if (at + size < d.size())
                    QCOMPARE(rig.sck1.written, QByteArray());
            }
            step = int(rig.pass.dialogue().step()) - 1;
            break;
        }
        case ScriptLine::Kind::ServerSilent:
            QVERIFY(rig.replyTimer.active);
            QCOMPARE(rig.replyTimer.interval, timeoutAt[qBound(0, step, 5)]);
            rig.replyTimer.fire();
            break;
        case ScriptLine::Kind::ServerCloses:
            rig.sck1.serverCloses();
            break;
        case ScriptLine::Kind::SocketError:
            rig.sck1.fails();
            break;
        case ScriptLine::Kind::DeferredRuns:
            rig.deferrer.runPending();
            break;
        }
    }
    QCOMPARE(rig.sck1.takeWritten(), expected);

    QCOMPARE(rig.boxes.titles(), boxes);
    QCOMPARE(rig.controls.text(Ctl::lblStatus), status);
    QVERIFY2(rig.controls.isEnabled(Ctl::cmdSendTest), "every end of a pass enables it");
    QVERIFY(!rig.sck1.connected);
    QVERIFY(!rig.replyTimer.active);
    QCOMPARE(rig.pass.dialogue().step(), SmtpStep::Idle);
    if (boxes == QStringList{mail_texts::titleSocketError()})
        QCOMPARE(rig.soundLog,
                 (QStringList{"beep", "sleep 500", "beep", "sleep 500", "beep", "sleep 500"}));
    else
        QVERIFY(rig.soundLog.isEmpty());

    // Whatever comes later on the old connection acts on nothing.
    rig.sck1.serverSends("250 ok\r\n221 bye\r\n");
    rig.replyTimer.fire();
    QCOMPARE(rig.sck1.takeWritten(), QByteArray());
    QCOMPARE(rig.boxes.shown.size(), boxes.size());

    // And the next pass works.
    rig.deferrer.runPending();
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    for (const QByteArray &r : normalReplies)
        rig.sck1.serverSends(r);
    QCOMPARE(rig.sck1.takeWritten(), normalWrites({9, 5}, rig.random.drawn).join());
    QCOMPARE(rig.controls.text(Ctl::lblStatus), mail_texts::statusDone({9, 5}));
}

void TstSmtpDialogue::errorReplyShowsWholeReplyAndIgnoresTheRest() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.sck1.serverSends("220 hi\r\n");
    rig.sck1.serverSends("550-5.7.1 first line\r\n550 5.7.1 second line\r\n");
    QCOMPARE(rig.boxes.shown.size(), 1);
    QCOMPARE(
        rig.boxes.shown[0].text,
        QString("エラーが発生しました。\r\n550-5.7.1 first line\r\n550 5.7.1 second line\r\n"));
    QCOMPARE(rig.boxes.shown[0].title, QString("ERROR"));
    QCOMPARE(rig.boxes.shown[0].buttons, MsgButtons::Ok);
    // QUIT was written before the socket was closed.
    QCOMPARE(rig.sck1.log.mid(rig.sck1.log.size() - 2), (QStringList{"send QUIT\r\n", "close"}));
}

void TstSmtpDialogue::codePageOnTheWire() {
    // On a Japanese (CP932) system every text goes out in CP932: the envelope's local parts,
    // the subject and the body. An international domain goes in its ASCII form.
    Rig rig(QStringLiteral("/nonexistent/vostrel-test"), NarrowCodec("CP932"));
    rig.setFields("mx", "送信者@例.jp", "宛先@例.jp");
    rig.controls.setText(Ctl::txtSubject, "件名");
    rig.controls.setText(Ctl::txtData, "本文\r\n～");
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    for (const QByteArray &r : normalReplies)
        rig.sck1.serverSends(r);
    // The header names the code page; the sender and the pass's time are in it.
    const QByteArray expected = "HELO pc17.example.test\r\n"
                                "MAIL FROM:<\x91\x97\x90\x4d\x8e\xd2@xn--fsq.jp>\r\n"
                                "RCPT TO:<\x88\xb6\x90\xe6@xn--fsq.jp>\r\n"
                                "DATA\r\n"
                                "Subject: =?Shift_JIS?B?jI+WvA==?=\r\n"
                                "X-Mailer: Vostrel by zelmo_soft\r\n"
                                "From: \x91\x97\x90\x4d\x8e\xd2@xn--fsq.jp\r\n"
                                "To: \x88\xb6\x90\xe6@xn--fsq.jp\r\n"
                                "Date: Sun, 20 Dec 2026 12:00:00 +0900\r\n"
                                "Message-ID: <mxv9cyo0.1@xn--fsq.jp>\r\n"
                                "MIME-Version: 1.0\r\n"
                                "Content-Type: text/plain; charset=Shift_JIS\r\n"
                                "Content-Transfer-Encoding: 8bit\r\n"
                                "\r\n"
                                "\x96\x7b\x95\xb6\r\n\x81\x60\r\n.\r\n"
                                "QUIT\r\n";
    QCOMPARE(rig.sck1.takeWritten(), expected);
}

void TstSmtpDialogue::heloNamesTheClient_data() {
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QStringList>("resolvesTo"); // what the resolver answers for the name
    QTest::addColumn<bool>("answerLater");       // the answer comes after the greeting
    QTest::addColumn<QString>("localAddress");
    QTest::addColumn<QByteArray>("helo");
    const QStringList here = {"192.0.2.5"};
    QTest::newRow("a name that resolves to this end")
        << "pc17.example.test" << here << false << "192.0.2.5"
        << QByteArray("HELO pc17.example.test\r\n");
    QTest::newRow("a name among others of this end")
        << "pc17.example.test" << QStringList{"2001:db8::5", "192.0.2.5"} << false << "192.0.2.5"
        << QByteArray("HELO pc17.example.test\r\n");
    QTest::newRow("a name from the search domain that resolves nowhere")
        << "pc17.lan" << QStringList{} << false << "192.0.2.5"
        << QByteArray("HELO [192.0.2.5]\r\n");
    QTest::newRow("a name that resolves to another machine")
        << "pc17.example.test" << QStringList{"192.0.2.99"} << false << "192.0.2.5"
        << QByteArray("HELO [192.0.2.5]\r\n");
    QTest::newRow("a resolver that has not answered by the greeting")
        << "pc17.example.test" << here << true << "192.0.2.5" << QByteArray("HELO [192.0.2.5]\r\n");
    QTest::newRow("IPv6: a name that resolves to this end")
        << "pc17.example.test" << QStringList{"2001:db8::5"} << false << "2001:db8::5"
        << QByteArray("HELO pc17.example.test\r\n");
    QTest::newRow("no domain, IPv4")
        << "" << here << false << "192.0.2.5" << QByteArray("HELO [192.0.2.5]\r\n");
    QTest::newRow("no domain, IPv6") << "vm" << QStringList{"2001:db8::5"} << false << "2001:db8::5"
                                     << QByteArray("HELO [IPv6:2001:db8::5]\r\n");
    QTest::newRow("a trailing dot") << "pc17.example.test." << here << false << "192.0.2.5"
                                    << QByteArray("HELO [192.0.2.5]\r\n");
    QTest::newRow("an empty label") << "pc17..example.test" << here << false << "192.0.2.5"
                                    << QByteArray("HELO [192.0.2.5]\r\n");
}

void TstSmtpDialogue::heloNamesTheClient() {
    // The sender's mail domain plays no part: the client names itself.
    QFETCH(QString, fullName);
    QFETCH(QStringList, resolvesTo);
    QFETCH(bool, answerLater);
    QFETCH(QString, localAddress);
    QFETCH(QByteArray, helo);
    Rig rig;
    rig.localHost.name = fullName;
    rig.localHost.addresses = resolvesTo;
    rig.localHost.answerLater = answerLater;
    rig.sck1.local = localAddress;
    rig.setFields("mx", "Alice <alice@example.com>", rcpt);
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.sck1.serverSends("220 mx\r\n");
    QCOMPARE(rig.sck1.takeWritten(), helo);
    // An answer that comes at last changes nothing of the pass under way.
    rig.localHost.answer();
    rig.sck1.serverSends("250 mx\r\n");
    QVERIFY(rig.sck1.takeWritten().startsWith("MAIL FROM:"));
}

void TstSmtpDialogue::lookupOfAnEarlierPass() {
    // The lookup of a pass that has ended answers while the next pass awaits its greeting:
    // its answer is not taken for the new pass's.
    Rig rig;
    rig.localHost.answerLater = true;
    rig.setFields("mx", "me@example.com", rcpt);
    rig.pass.SendMail(0);
    rig.pass.SendMail(0); // the first pass dropped
    QCOMPARE(rig.localHost.lookedUp.size(), 2);
    auto first = std::move(rig.localHost.waiting.front());
    rig.localHost.waiting.pop_front();
    first({"192.0.2.5"});
    rig.sck1.serverConnects();
    rig.sck1.serverSends("220 mx\r\n");
    QCOMPARE(rig.sck1.takeWritten(), QByteArray("HELO [192.0.2.5]\r\n"));
}

void TstSmtpDialogue::fieldsReadAsTheyGoOut() {
    // The recipient and the subject are fixed when the pass starts; the sender and the body
    // are read as each goes out.
    Rig rig;
    rig.setFields("mx", "old@example.com", "old-rcpt@example.org");
    rig.controls.setText(Ctl::txtSubject, "old subject");
    rig.controls.setText(Ctl::txtData, "old body");
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.setFields("mx", "new@example.com", "new-rcpt@example.org");
    rig.controls.setText(Ctl::txtSubject, "new subject");
    rig.controls.setText(Ctl::txtData, "new body");
    for (const QByteArray &r : normalReplies)
        rig.sck1.serverSends(r);
    const QByteArray w = rig.sck1.takeWritten();
    QVERIFY(w.contains("MAIL FROM:<new@example.com>\r\n"));
    QVERIFY(w.contains("RCPT TO:<old-rcpt@example.org>\r\n"));
    QVERIFY(w.contains("Subject: old subject\r\n"));
    QVERIFY(w.contains("From: new@example.com\r\n"));
    QVERIFY(w.contains("\r\n\r\nnew body\r\n.\r\n"));
}

void TstSmtpDialogue::socketErrorBeforeConnect() {
    Rig rig;
    rig.setFields("no-such-host.invalid", kSender, rcpt);
    rig.pass.SendMail(0);
    rig.sck1.fails();
    QCOMPARE(rig.boxes.shown.size(), 1);
    QCOMPARE(rig.boxes.shown[0].text, QString("エラー発生！　ちょ→やばいって！！"));
    QCOMPARE(rig.boxes.shown[0].title, QString("エラー大発生！！！"));
    QCOMPARE(rig.controls.text(Ctl::lblStatus), QString("送信開始"));
    QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
}

static void runNormalSession(Rig &rig) {
    rig.sck1.serverConnects();
    for (const QByteArray &r : normalReplies)
        rig.sck1.serverSends(r);
}

// A change of the status line is repainted at once; the command a reply calls for goes out
// first, so that the server is not kept waiting for the paint. What a pass shows at its
// start is painted before the connection is asked for.
void TstSmtpDialogue::commandsGoOutBeforeTheStatusLineChanges() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.controls.setText(Ctl::txtSubject, "the subject");
    rig.controls.setText(Ctl::txtData, body);
    rig.controls.onSetText = [&](Ctl c, const QString &text) {
        if (c == Ctl::lblStatus)
            rig.sck1.log.append("status " + text);
    };
    rig.controls.onPaintNow = [&] { rig.sck1.log.append("paint"); };
    rig.pass.SendMail(0);
    runNormalSession(rig);
    const QList<QByteArray> writes = normalWrites(rig.clock.reading);
    auto sent = [&](int i) { return "send " + QString::fromUtf8(writes[i]); };
    const QStringList expected = {"status 送信開始",
                                  "paint",
                                  "connect mx:25",
                                  "status サーバに接続しました",
                                  sent(0),
                                  sent(1),
                                  "status 送信中",
                                  sent(2),
                                  sent(3),
                                  sent(4),
                                  sent(5),
                                  "close",
                                  "status " + mail_texts::statusDone(rig.clock.reading)};
    QCOMPARE(rig.sck1.log, expected);
}

void TstSmtpDialogue::aBigBodyIsBuiltAfterThePaint_data() {
    QTest::addColumn<qsizetype>("bodySize");
    QTest::addColumn<bool>("paintedFirst");
    QTest::newRow("a short body") << qsizetype(5) << false;
    QTest::newRow("just short of long") << SmtpDialogue::paintFirstBodySize - 1 << false;
    QTest::newRow("long") << SmtpDialogue::paintFirstBodySize << true;
}
void TstSmtpDialogue::aBigBodyIsBuiltAfterThePaint() {
    // Making a long body into the message holds the window: what waits to be painted
    // ("送信中") is painted before. The message is made as RCPT TO goes out.
    QFETCH(qsizetype, bodySize);
    QFETCH(bool, paintedFirst);
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.controls.setText(Ctl::txtData, QString(bodySize, u'x'));
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    for (int step = 0; step < 2; ++step)
        rig.sck1.serverSends(normalReplies[step]);
    rig.controls.onPaintNow = [&] { rig.sck1.log.append("paint"); };
    rig.sck1.log.clear();
    for (int step = 2; step < 5; ++step)
        rig.sck1.serverSends(normalReplies[step]);
    QStringList expected = {"send RCPT TO:<you@example.org>\r\n"};
    if (paintedFirst)
        expected << "paint";
    expected << "send DATA\r\n";
    QCOMPARE(rig.sck1.log.mid(0, expected.size()), expected);
    QCOMPARE(rig.sck1.log.size(), expected.size() + 1);
    QVERIFY(rig.sck1.log.last().startsWith("send Subject: "));
}

void TstSmtpDialogue::theBodyAsItIsAtTheAnswerToData_data() {
    QTest::addColumn<QString>("later");
    QTest::addColumn<bool>("paintedAgain");
    QTest::newRow("unchanged") << QString() << false;
    QTest::newRow("edited") << QString("new body") << false;
    QTest::newRow("edited into a long one")
        << QString(SmtpDialogue::paintFirstBodySize, u'y') << true;
}
void TstSmtpDialogue::theBodyAsItIsAtTheAnswerToData() {
    // The message made ahead goes only if the body is still the same when the server
    // answers DATA; an edit in between counts.
    QFETCH(QString, later);
    QFETCH(bool, paintedAgain);
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.controls.setText(Ctl::txtData, "old body");
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    for (int step = 0; step < 4; ++step)
        rig.sck1.serverSends(normalReplies[step]);
    if (!later.isEmpty())
        rig.controls.setText(Ctl::txtData, later);
    int paints = 0;
    rig.controls.onPaintNow = [&] { ++paints; };
    rig.sck1.takeWritten();
    rig.sck1.serverSends(normalReplies[4]);
    const QByteArray w = rig.sck1.takeWritten();
    const QString body = later.isEmpty() ? QString("old body") : later;
    QVERIFY(w.startsWith("Subject: "));
    QVERIFY(w.contains("\r\n\r\n" + body.left(900).toUtf8()));
    QVERIFY(w.endsWith(body.right(90).toUtf8() + "\r\n.\r\n"));
    QCOMPARE(w.contains("old body"), later.isEmpty());
    QCOMPARE(paints, paintedAgain ? 1 : 0);
}

void TstSmtpDialogue::secondRecipientAfterFirstCompletes() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt, "second@example.net");
    rig.controls.setCheckState(Ctl::chkSubject, 1);
    rig.clock.reading = {13, 40};
    rig.pass.SendMail(0);
    rig.clock.reading = {13, 41};
    runNormalSession(rig);
    const QByteArray first = rig.sck1.takeWritten();
    QVERIFY(first.contains("RCPT TO:<you@example.org>\r\n"));
    QVERIFY(first.contains("Subject: 13:40\r\n"));
    QCOMPARE(rig.controls.text(Ctl::lblStatus), QString(" 13時 41分 送信完了"));
    // The second pass starts after the completing event, not inside it.
    QCOMPARE(rig.sck1.connects, 1);
    rig.clock.reading = {13, 42};
    rig.deferrer.runPending();
    QCOMPARE(rig.sck1.connects, 2);
    QCOMPARE(rig.pass.secondPass(), qint16(1));
    QCOMPARE(rig.controls.text(Ctl::lblStatus), QString("送信開始"));
    runNormalSession(rig);
    const QByteArray second = rig.sck1.takeWritten();
    QVERIFY(second.contains("RCPT TO:<second@example.net>\r\n"));
    QVERIFY(second.contains("Subject: 13:42\r\n"));
    // No third pass.
    rig.deferrer.runPending();
    QCOMPARE(rig.sck1.connects, 2);
    QVERIFY(rig.boxes.shown.isEmpty());
    // The next send (the schedule's next tick) goes to 宛先 first again, then to 宛先２.
    rig.pass.SendMail(0);
    QCOMPARE(rig.pass.secondPass(), qint16(0));
    runNormalSession(rig);
    QVERIFY(rig.sck1.takeWritten().contains("RCPT TO:<you@example.org>\r\n"));
    rig.deferrer.runPending();
    QCOMPARE(rig.sck1.connects, 4);
    runNormalSession(rig);
    QVERIFY(rig.sck1.takeWritten().contains("RCPT TO:<second@example.net>\r\n"));
    rig.deferrer.runPending();
    QCOMPARE(rig.sck1.connects, 4);
}

void TstSmtpDialogue::secondPassNotStartedWhenFirstFails() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt, "second@example.net");
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.sck1.serverSends("554 go away\r\n");
    rig.deferrer.runPending();
    QCOMPARE(rig.sck1.connects, 1);
}

void TstSmtpDialogue::sendMailAbortsSessionUnderWay() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt, "second@example.net");
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.sck1.serverSends("220 hi\r\n250 hi\r\n");
    rig.sck1.takeWritten();
    // Fields emptied, then a new call: the old session is dropped silently, none starts.
    rig.controls.setText(Ctl::txtRcpt, "");
    rig.pass.SendMail(0);
    QCOMPARE(rig.boxes.titles(), QStringList{"エラー"});
    QVERIFY(!rig.sck1.connected);
    QCOMPARE(rig.sck1.takeWritten(), QByteArray());
    QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
    QVERIFY(!rig.replyTimer.active);
}

void TstSmtpDialogue::newPassFromBoxOfFailedPass() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    // While the ERROR box is open a scheduled send starts a new pass.
    rig.boxes.whileShown = [&](qsizetype i) {
        if (i == 0)
            rig.pass.SendMail(0);
    };
    rig.sck1.serverSends("421 busy\r\n");
    QCOMPARE(rig.sck1.connects, 2);
    QVERIFY(rig.sck1.connected);
    // The failed pass finished its changes before the box: the new one is intact.
    QVERIFY(!rig.controls.isEnabled(Ctl::cmdSendTest));
    QCOMPARE(rig.pass.dialogue().step(), SmtpStep::Greeting);
    rig.sck1.takeWritten();
    runNormalSession(rig);
    QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
}

void TstSmtpDialogue::heldCallsCollapse_data() {
    QTest::addColumn<int>("ticks");
    QTest::newRow("one tick") << 1;
    QTest::newRow("a box left open overnight") << 500;
}

void TstSmtpDialogue::heldCallsCollapse() {
    // The warning box runs an event loop in which the minute tick calls SendMail: such calls
    // wait for the running one, then become one pass, not one per tick.
    QFETCH(int, ticks);
    Rig rig;
    rig.setFields("mx", "no-at-sign", rcpt);
    rig.boxes.whileShown = [&](qsizetype i) {
        if (i != 0)
            return;
        for (int tick = 0; tick < ticks; ++tick)
            rig.pass.SendMail(0);
        QCOMPARE(rig.sck1.connects, 0); // not inside the running call
    };
    rig.pass.SendMail(0);
    // The held call replaced the first session.
    QCOMPARE(rig.sck1.connects, 2);
    QCOMPARE(rig.boxes.shown.size(), 2); // the warning of each pass that ran
    runNormalSession(rig);
    QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
}

void TstSmtpDialogue::oneFailureBoxAtATime() {
    // While the first failure's box is open, passes go on failing: no box opens on top of
    // it; once it is closed the latest failure is shown, once.
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.boxes.whileShown = [&](qsizetype i) {
        if (i != 0)
            return;
        for (int pass = 0; pass < 100; ++pass) {
            rig.pass.SendMail(0);
            rig.sck1.fails(); // refused
        }
        rig.pass.SendMail(0);
        rig.sck1.serverConnects();
        rig.sck1.serverSends("554 5.7.1 last\r\n");
        QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
    };
    rig.sck1.serverSends("421 4.3.2 busy\r\n");
    QCOMPARE(rig.boxes.titles(), (QStringList{"ERROR", "ERROR"}));
    QCOMPARE(rig.boxes.shown[0].text, QString("エラーが発生しました。\r\n421 4.3.2 busy\r\n"));
    QCOMPARE(rig.boxes.shown[1].text, QString("エラーが発生しました。\r\n554 5.7.1 last\r\n"));
    QVERIFY(rig.soundLog.isEmpty()); // the refusals in between never got a box of their own

    // Later failures get their box again, with the sounds of a socket error.
    rig.boxes.whileShown = nullptr;
    rig.pass.SendMail(0);
    rig.sck1.fails();
    QCOMPARE(rig.boxes.shown.size(), 3);
    QCOMPARE(rig.soundLog.count("beep"), 3);
}

void TstSmtpDialogue::staleSecondPassLeavesNewPass() {
    // The first recipient's pass completes and defers the second pass; before it runs, the
    // user starts a new send. The stale second pass must not abort the new one.
    Rig rig;
    rig.setFields("mx", kSender, rcpt, "second@example.net");
    rig.pass.SendMail(0);
    runNormalSession(rig);
    QCOMPARE(rig.deferrer.pending.size(), size_t(1));
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.sck1.serverSends(normalReplies[0]);
    rig.sck1.takeWritten();
    rig.deferrer.runPending();
    QCOMPARE(rig.sck1.connects, 2);
    QCOMPARE(rig.pass.secondPass(), qint16(0));
    for (const QByteArray &r : normalReplies.mid(1))
        rig.sck1.serverSends(r);
    QVERIFY(rig.sck1.takeWritten().contains("RCPT TO:<you@example.org>\r\n"));
    QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
    // That pass, in turn, brings its own second pass.
    rig.deferrer.runPending();
    QCOMPARE(rig.sck1.connects, 3);
    QCOMPARE(rig.pass.rcptNow(), QString("second@example.net"));
}

void TstSmtpDialogue::invalidBytesInReply() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.sck1.serverSends("554 \xff\xfe bad\r\n");
    QCOMPARE(rig.boxes.shown.size(), 1);
    QVERIFY(rig.boxes.shown[0].text.contains(QChar(0xFFFD)));
}

void TstSmtpDialogue::tooLargeReply() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    const QByteArray line(100000, 'x');
    for (qsizetype i = 0; i < line.size(); i += 4096)
        rig.sck1.serverSends(line.mid(i, 4096));
    QCOMPARE(rig.boxes.titles(), QStringList{"ERROR"});
    QVERIFY(rig.boxes.shown[0].text.size() < 2000);
    QCOMPARE(rig.sck1.takeWritten(), QByteArray("QUIT\r\n"));
    QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
}

QTEST_APPLESS_MAIN(TstSmtpDialogue)
#include "tst_smtp_dialogue.moc"
