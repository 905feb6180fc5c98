#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#include "fakes/files.h"
#include "fakes/rig.h"
#include "fakes/tmpfs_mount.h"
#include "platform/qt_services.h"
#include "settings/settings_file.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace vostrel {
// How QCOMPARE shows a field set that differs.
char *toString(const SettingsValues &f) {
    // Keeps a failure message readable when the body is long; the mark shows that it was cut.
    const QString body = f.body.size() > 80 ? f.body.left(80) + "…" : f.body;
    // QTest::toString() hands back an allocated string, which QCOMPARE frees after printing. The
    // function lives in the namespace of SettingsValues because QCOMPARE finds it there by
    // argument lookup.
    return QTest::toString(QStringList{f.smtpHost, f.sendSpan, f.sender, f.rcpt, f.rcpt2, f.subject,
                                       QString::number(int(f.subjectCheck)), body}
                               .join(" | "));
}
} // namespace vostrel

namespace {

// The writing counterpart of fieldValues(). A member added to SettingsValues has to be set here
// too, or roundTrip() would not carry its value into the file.
void setFieldsOf(Controls &c, const SettingsValues &f) {
    c.setText(Ctl::txtSmtpHost, f.smtpHost);
    c.setText(Ctl::txtSendSpan, f.sendSpan);
    c.setText(Ctl::txtSender, f.sender);
    c.setText(Ctl::txtRcpt, f.rcpt);
    c.setText(Ctl::txtRcpt2, f.rcpt2);
    c.setText(Ctl::txtSubject, f.subject);
    c.setCheckState(Ctl::chkSubject, f.subjectCheck);
    c.setText(Ctl::txtData, f.body);
}

// What the fields hold after a load that found no file. A short file replaces just the lines it
// has, so rows below copy this set and change one or two members. The values go by position and
// must follow the member order of SettingsValues.
const SettingsValues defaults = {"localhost", "5", "sender@example.com",  "recipient@example.com",
                                 "",          "",  CheckState::Unchecked, ""};

} // namespace

// Lets QTest carry SettingsValues in a data column and QFETCH it back. The macro has to stand at
// global scope, outside the namespaces.
Q_DECLARE_METATYPE(SettingsValues)

class TstSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exactBytes() {
        SettingsValues v{"smtp.example.jp", " 10 ", "a@b", "c@d", "", "件名", CheckState::Checked,
                         "line 1\r\nline 2"};
        QCOMPARE(formatSettingsFile(v, {"UTF-8"}),
                 QByteArray("smtp.example.jp\r\n 10 \r\na@b\r\nc@d\r\n\r\n"
                            "\xe4\xbb\xb6\xe5\x90\x8d\r\n 1 \r\nline 1\r\nline 2\r\n"));
        QCOMPARE(formatSettingsFile(v, {"CP932"}),
                 QByteArray("smtp.example.jp\r\n 10 \r\na@b\r\nc@d\r\n\r\n"
                            "\x8c\x8f\x96\xbc\r\n 1 \r\nline 1\r\nline 2\r\n"));
    }

    void lineSplitting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("body"); // "<none>" when the file does not reach it
        QTest::newRow("CR LF") << "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n 0 \r\nb\r\n"
                               << QStringList{"1", "2", "3", "4", "5", "6", " 0 "} << "b";
        QTest::newRow("lone CR ends a line")
            << "1\r2\r3\r4\r5\r6\r7\rb\r" << QStringList{"1", "2", "3", "4", "5", "6", "7"} << "b";
        QTest::newRow("a lone LF ends a line in a CR LF file")
            << "1\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nb\nc\r\n"
            << QStringList{"1", "1", "2", "3", "4", "5", "6"} << "b\r\nc";
        QTest::newRow("body: a lone LF and a lone CR are line breaks")
            << "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\na\nb\rc\r\n"
            << QStringList{"1", "2", "3", "4", "5", "6", "7"} << "a\r\nb\r\nc";
        QTest::newRow("body: LF then CR is two breaks")
            << "1\n2\n3\n4\n5\n6\n7\na\n\rb\n"
            << QStringList{"1", "2", "3", "4", "5", "6", "7"} << "a\r\n\r\nb";
        QTest::newRow("no final CR LF") << "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\nbody"
                                        << QStringList{"1", "2", "3", "4", "5", "6", "7"} << "body";
        QTest::newRow("a lone CR closes the file")
            << "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\nbody\r"
            << QStringList{"1", "2", "3", "4", "5", "6", "7"} << "body";
        QTest::newRow("short") << "host\r\n5" << QStringList{"host", "5"} << "<none>";
        QTest::newRow("seven lines, no body")
            << "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n"
            << QStringList{"1", "2", "3", "4", "5", "6", "7"} << "<none>";
        QTest::newRow("empty") << "" << QStringList{} << "<none>";
        QTest::newRow("LF only: LF ends a line")
            << "mx\n10\na@b\nc@d\n\n件名\n 1 \nbody\nline 2\n"
            << QStringList{"mx", "10", "a@b", "c@d", "", "件名", " 1 "} << "body\r\nline 2";
        QTest::newRow("LF only, body ending with an empty line")
            << "1\n2\n3\n4\n5\n6\n7\nb\n\n"
            << QStringList{"1", "2", "3", "4", "5", "6", "7"} << "b\r\n";
        QTest::newRow("LF only, no final LF")
            << "1\n2\n3\n4\n5\n6\n7\nbody" << QStringList{"1", "2", "3", "4", "5", "6", "7"}
            << "body";
        QTest::newRow("LF only, short") << "host\n7\n" << QStringList{"host", "7"} << "<none>";
        QTest::newRow("CR only, as old Mac editors write")
            << "1\r2\r3\r4\r5\r6\r7\rb1\rb2\r" << QStringList{"1", "2", "3", "4", "5", "6", "7"}
            << "b1\r\nb2";
        // An editor that keeps the line ends it found and writes its own for new lines.
        QTest::newRow("LF lines, a CR LF in the body")
            << "127.0.0.1\n5\nfrom@example.jp\nto@example.jp\n\nsubj\n 0 \nb1\r\nb2\n"
            << QStringList{"127.0.0.1", "5", "from@example.jp", "to@example.jp", "", "subj", " 0 "}
            << "b1\r\nb2";
        QTest::newRow("CR LF lines, some LF ones")
            << "1\r\n2\n3\r\n4\n5\r\n6\n 1 \r\nb\n"
            << QStringList{"1", "2", "3", "4", "5", "6", " 1 "} << "b";
        QTest::newRow("mixed: CR LF lines, a lone LF in the body")
            << "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\na\nb\r\n"
            << QStringList{"1", "2", "3", "4", "5", "6", "7"} << "a\r\nb";
        QTest::newRow("blank lines and blanks at both ends of the body")
            << "1\n2\n3\n4\n5\n6\n7\n\n  b \u3000\n\n\n"
            << QStringList{"1", "2", "3", "4", "5", "6", "7"} << "\r\n  b \u3000\r\n\r\n";
    }
    void lineSplitting() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(QString, body);
        const SettingsFileContent c = splitSettingsText(text);
        QCOMPARE(c.lines, lines);
        QCOMPARE(c.body.value_or("<none>"), body);
    }

    // Values that a careless reader or writer would alter: breaks at the end of the body, blanks
    // around the interval, and characters outside ASCII in both code pages.
    void roundTrip_data() {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<SettingsValues>("fields");
        QTest::newRow("two-line body")
            << QByteArray("UTF-8")
            << SettingsValues{
                   "mx", "10", "a@b", "c@d", "e@f", "s", CheckState::Unchecked, "first\r\nsecond"};
        QTest::newRow("body ending with CR LF")
            << QByteArray("UTF-8")
            << SettingsValues{"mx", "10", "a@b", "c@d", "", "s", CheckState::Unchecked, "x\r\n"};
        QTest::newRow("empty body")
            << QByteArray("UTF-8")
            << SettingsValues{"mx", "10", "a@b", "c@d", "", "", CheckState::Unchecked, ""};
        QTest::newRow("interval with blanks")
            << QByteArray("UTF-8")
            << SettingsValues{"mx", "  7 ", "a@b", "c@d", "", "s", CheckState::Grey, "b"};
        QTest::newRow("japanese, UTF-8")
            << QByteArray("UTF-8") << SettingsValues{"メール.example",    "５",
                                                     "送信者@例.jp",      "宛先@例.jp",
                                                     "宛先２@例.jp",      "件名　テスト①",
                                                     CheckState::Checked, "本文\r\n二行目～\r\n"};
        // Includes characters that CP932 adds to plain Shift_JIS, such as the circled digit, which
        // a codec for the narrower set would lose.
        QTest::newRow("japanese, CP932") << QByteArray("CP932")
                                         << SettingsValues{"mx",
                                                           "30",
                                                           "送信者@例.jp",
                                                           "宛先@例.jp",
                                                           "",
                                                           "件名　テスト①髙",
                                                           CheckState::Checked,
                                                           "本文\r\n.二行目～"};
        // A line with a lone dot ends a message in SMTP, but it means nothing in this file and
        // must come back as it was, without doubling.
        QTest::newRow("body with blank lines and dots")
            << QByteArray("UTF-8")
            << SettingsValues{
                   "mx", "5", "a@b", "c@d", "", "", CheckState::Unchecked, "\r\n\r\n.\r\n\r\n"};
    }
    void roundTrip() {
        QFETCH(QByteArray, codec);
        QFETCH(SettingsValues, fields);
        QTemporaryDir dir;
        const QString files = dir.path();
        {
            // This Rig is gone before the next one is built, so what the second one shows can only
            // have come from the file.
            Rig rig({.programDir = files, .codePage = codec});
            rig.store.load();
            setFieldsOf(rig.controls, fields);
            rig.store.save();
        }
        const QByteArray written = readFile(dir.filePath("vostrel.ini"));
        QVERIFY(written.endsWith("\r\n"));
        Rig rig({.programDir = files, .codePage = codec});
        rig.store.load();
        QCOMPARE(fieldValues(rig.controls), fields);
        // Saved again unchanged, byte for byte.
        rig.store.save();
        // Catches drift that comparing fields could miss, such as a line end added at every save.
        QCOMPARE(readFile(dir.filePath("vostrel.ini")), written);
    }

    // In the CP932 mode a character the code page lacks is saved as "?" and reads back as
    // one; never as bytes that read back as U+FFFD.
    void cp932LackedCharacters() {
        QTemporaryDir dir;
        const NarrowCodec cp932("CP932");
        {
            Rig rig({.programDir = dir.path(), .codePage = "CP932"});
            rig.store.load();
            rig.controls.setText(Ctl::txtSubject,
                                 "\U0001F600 \u00F1\uD55C\u00A5\u304B\u3099\u301C");
            rig.controls.setText(Ctl::txtData, "\U0001F600\r\n\u304B");
            rig.store.save();
        }
        const QByteArray bytes = readFile(dir.filePath("vostrel.ini"));
        QVERIFY(bytes.contains("\r\n? ???\x82\xA9?\x81\x60\r\n 0 \r\n?\r\n\x82\xA9\r\n"));
        bool ok = false;
        cp932.decode(bytes, &ok);
        QVERIFY(ok);
        Rig rig({.programDir = dir.path(), .codePage = "CP932"});
        rig.store.load();
        QCOMPARE(rig.controls.text(Ctl::txtSubject), QString("? ???\u304B?\uFF5E"));
        QCOMPARE(rig.controls.text(Ctl::txtData), QString("?\r\n\u304B"));
    }

    void lfFileSavedWithCrLf() {
        QTemporaryDir dir;
        writeFile(dir.filePath("vostrel.ini"), "mx\n10\na@b\nc@d\n\n件名\n 0 \nb1\nb2\n");
        Rig rig({.programDir = dir.path()});
        rig.store.load();
        rig.store.save();
        // The kind of line end is not remembered from the load, so a single save turns the file
        // over to CR LF.
        QCOMPARE(readFile(dir.filePath("vostrel.ini")),
                 QByteArray("mx\r\n10\r\na@b\r\nc@d\r\n\r\n件名\r\n 0 \r\nb1\r\nb2\r\n"));
    }

    void bodyEndingWithCrLfEndsFileWithTwo() {
        SettingsValues v{"mx", "5", "a@b", "c@d", "", "", CheckState::Unchecked, "x\r\n"};
        QVERIFY(formatSettingsFile(v, {"UTF-8"}).endsWith(" 0 \r\nx\r\n\r\n"));
    }

    void olderShiftJisFileOnUtf8System() {
        QTemporaryDir dir;
        writeFile(dir.filePath("vostrel.ini"),
                  NarrowCodec("CP932").encode(
                      u"mx\r\n10\r\n送信者@例.jp\r\nc@d\r\n\r\n件名①\r\n 0 \r\n本文\r\n"));
        const QString files = dir.path();
        Rig rig({.programDir = files, .codePage = "UTF-8"});
        rig.store.load();
        QCOMPARE(rig.controls.text(Ctl::txtSender), QString("送信者@例.jp"));
        QCOMPARE(rig.controls.text(Ctl::txtSubject), QString("件名①"));
        QCOMPARE(rig.controls.text(Ctl::txtData), QString("本文"));
        // Written back as it came, in CP932.
        const QByteArray before = readFile(dir.filePath("vostrel.ini"));
        rig.store.save();
        QCOMPARE(readFile(dir.filePath("vostrel.ini")), before);
    }

    // The code a file is written back in: the one it was read in; a new file, and one of
    // ASCII alone, in the locale's.
    void codeWrittenBack_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("file"); // "<none>": no file
        QTest::addColumn<QString>("subject"); // typed into the subject; "<none>": nothing
        QTest::addColumn<QByteArray>("saved");
        const QString head = "mx\r\n5\r\na@b\r\nc@d\r\n\r\n";
        const auto file = [&](const QString &subject, const QString &body = "本文") {
            return head + subject + "\r\n 0 \r\n" + body + "\r\n";
        };
        const auto in = [](const QByteArray &code, const QString &text) {
            return encodeText(text, {code});
        };
        const auto withMark = [](const QByteArray &code, const QString &text) {
            return encodeText(text, {code, true});
        };
        const QString none = "<none>";
        QTest::newRow("UTF-8 under a Shift_JIS locale stays UTF-8")
            << QByteArray("SHIFT_JIS") << in("UTF-8", file("件名😀")) << none
            << in("UTF-8", file("件名😀"));
        QTest::newRow("UTF-8 under a Shift_JIS locale, an emoji typed: UTF-8")
            << QByteArray("SHIFT_JIS") << in("UTF-8", file("件名")) << "😀"
            << in("UTF-8", file("😀"));
        QTest::newRow("CP932 under a UTF-8 locale stays CP932")
            << QByteArray("UTF-8") << in("CP932", file("件名①髙ｶﾅ")) << none
            << in("CP932", file("件名①髙ｶﾅ"));
        QTest::newRow("CP932 under a UTF-8 locale, CP932 typed: CP932")
            << QByteArray("UTF-8") << in("CP932", file("件名")) << "題名～"
            << in("CP932", file("題名～"));
        QTest::newRow("CP932 under a UTF-8 locale, an emoji typed: UTF-8")
            << QByteArray("UTF-8") << in("CP932", file("件名")) << "😀" << in("UTF-8", file("😀"));
        QTest::newRow("CP932 under a UTF-8 locale, Unix's wave dash typed: UTF-8")
            << QByteArray("UTF-8") << in("CP932", file("件名")) << "9\u301C5"
            << in("UTF-8", file("9\u301C5"));
        QTest::newRow("CP932 under a Shift_JIS locale, an emoji typed: ? in CP932")
            << QByteArray("SHIFT_JIS") << in("CP932", file("件名")) << "件😀"
            << in("CP932", file("件?"));
        // Half-width ﾃｱ in CP932 is valid UTF-8 for ñ: left alone in a file, it would read as
        // that at the next start.
        QTest::newRow("CP932 that would read as UTF-8 once saved: UTF-8")
            << QByteArray("UTF-8") << in("CP932", file("件名", "ﾃｱ")) << "s"
            << in("UTF-8", file("s", "ﾃｱ"));
        QTest::newRow("CP932 that would read as UTF-8 once saved, under a Shift_JIS locale")
            << QByteArray("SHIFT_JIS") << in("CP932", file("件名", "ﾃｱ")) << "s"
            << in("UTF-8", file("s", "ﾃｱ"));
        QTest::newRow("ASCII under a Shift_JIS locale: the locale's")
            << QByteArray("SHIFT_JIS") << in("UTF-8", file("subject", "body")) << "件名"
            << in("CP932", file("件名", "body"));
        QTest::newRow("ASCII under a UTF-8 locale: the locale's")
            << QByteArray("UTF-8") << in("CP932", file("subject", "body")) << "件名"
            << in("UTF-8", file("件名", "body"));
        QTest::newRow("no file under a Shift_JIS locale: the locale's")
            << QByteArray("SHIFT_JIS") << QByteArray("<none>") << "件名"
            << in("CP932", "localhost\r\n5\r\nsender@example.com\r\nrecipient@example.com\r\n"
                           "\r\n件名\r\n 0 \r\n\r\n");
        QTest::newRow("UTF-8 with a byte order mark keeps it")
            << QByteArray("SHIFT_JIS") << withMark("UTF-8", file("件名")) << "題名"
            << withMark("UTF-8", file("題名"));
        QTest::newRow("ASCII after a UTF-8 byte order mark keeps it")
            << QByteArray("UTF-8") << withMark("UTF-8", file("s", "b")) << none
            << withMark("UTF-8", file("s", "b"));
        QTest::newRow("UTF-16LE with its mark, as Windows Notepad writes")
            << QByteArray("SHIFT_JIS") << withMark("UTF-16LE", file("件名😀")) << none
            << withMark("UTF-16LE", file("件名😀"));
        QTest::newRow("UTF-16LE, a subject typed")
            << QByteArray("UTF-8") << withMark("UTF-16LE", file("件名")) << "😀"
            << withMark("UTF-16LE", file("😀"));
        QTest::newRow("UTF-16BE with its mark and LF line ends: UTF-16BE with CR LF")
            << QByteArray("UTF-8")
            << withMark("UTF-16BE", QString(file("件名", "b1\r\nb2")).replace("\r\n", "\n")) << none
            << withMark("UTF-16BE", file("件名", "b1\r\nb2"));
    }
    void codeWrittenBack() {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, file);
        QFETCH(QString, subject);
        QFETCH(QByteArray, saved);
        QTemporaryDir dir;
        if (file != "<none>")
            writeFile(dir.filePath("vostrel.ini"), file);
        {
            Rig rig({.programDir = dir.path(), .codePage = locale});
            rig.store.load();
            if (subject != "<none>")
                rig.controls.setText(Ctl::txtSubject, subject);
            rig.store.save();
            QVERIFY(rig.boxes.shown.isEmpty());
        }
        QCOMPARE(readFile(dir.filePath("vostrel.ini")), saved);
        // Read again, and saved again unchanged: the same bytes.
        Rig rig({.programDir = dir.path(), .codePage = locale});
        rig.store.load();
        rig.store.save();
        QCOMPARE(readFile(dir.filePath("vostrel.ini")), saved);
    }

    // A file no code reads every byte of (a binary file, a write cut short elsewhere) is
    // copied to vostrel.ini.bak as it was before the save replaces it, with its mode.
    void unreadFileKeptAside_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("keptAside");
        // Where the file is written back in CP932 under a Shift_JIS locale, the U+FFFD shown
        // for what was not read is written as "?".
        QTest::addColumn<bool>("questionMarks");
        const QByteArray head = "mx\r\n5\r\na@b\r\nc@d\r\n\r\n";
        const QByteArray utf8 = head + "\xe4\xbb\xb6\xe5\x90\x8d\r\n 0 \r\n\xe6\x9c";
        const QByteArray cp932 = head + "\x8c\x8f\x96\xbc\r\n 0 \r\n\x96";
        QTest::newRow("binary bytes")
            << QByteArray("UTF-8") << QByteArray("\x80\x81\xff\xfd\r\n\x00\xa0", 8) << true
            << false;
        QTest::newRow("UTF-8 cut inside a character")
            << QByteArray("UTF-8") << utf8 << true << false;
        QTest::newRow("UTF-8 cut inside a character, under a Shift_JIS locale")
            << QByteArray("SHIFT_JIS") << utf8 << true << false;
        QTest::newRow("CP932 cut after a lead byte")
            << QByteArray("UTF-8") << cp932 << true << false;
        QTest::newRow("CP932 cut after a lead byte, under a Shift_JIS locale")
            << QByteArray("SHIFT_JIS") << cp932 << true << true;
        QTest::newRow("UTF-16 of an odd length")
            << QByteArray("UTF-8") << QByteArray("\xff\xfem\x00x\x00\r", 7) << true << false;
        QTest::newRow("a file every byte of which is read: none")
            << QByteArray("SHIFT_JIS") << cp932 + "\x7b" << false << false;
    }
    void unreadFileKeptAside() {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, file);
        QFETCH(bool, keptAside);
        QFETCH(bool, questionMarks);
        QTemporaryDir dir;
        const QString ini = dir.filePath("vostrel.ini");
        const QString bak = dir.filePath("vostrel.ini.bak");
        writeFile(ini, file);
        QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        SettingsValues shown;
        {
            Rig rig({.programDir = dir.path(), .codePage = locale});
            rig.store.load();
            shown = fieldValues(rig.controls);
            rig.store.save();
            QVERIFY(rig.boxes.shown.isEmpty());
            if (keptAside) {
                QCOMPARE(readFile(bak), file);
                QCOMPARE(QFile::permissions(bak), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadUser |
                                                      QFileDevice::WriteUser);
                // Once: a second save leaves it as it is.
                writeFile(bak, "changed since");
                rig.store.save();
                QCOMPARE(readFile(bak), QByteArray("changed since"));
            } else {
                QVERIFY(!QFile::exists(bak));
            }
        }
        // The file saved reads back whole, as the fields showed it.
        const QByteArray saved = readFile(ini);
        QVERIFY(decodeSettingsFile(saved, NarrowCodec(locale)).complete);
        Rig rig({.programDir = dir.path(), .codePage = locale});
        rig.store.load();
        if (questionMarks) {
            for (const TextLine &line : textLines)
                (shown.*line.value).replace(QChar::ReplacementCharacter, u'?');
            shown.body.replace(QChar::ReplacementCharacter, u'?');
        }
        QCOMPARE(fieldValues(rig.controls), shown);
        // Read whole, it is put aside no more.
        QVERIFY(QFile::remove(bak) || !keptAside);
        rig.store.save();
        QVERIFY(!QFile::exists(bak));
    }

    void unreadFileNotReplacedWithoutItsCopy() {
        // vostrel.ini.bak cannot be written (a directory of that name): the file stays.
        QTemporaryDir dir;
        const QByteArray file = "mx\r\n\x80\r\n";
        writeFile(dir.filePath("vostrel.ini"), file);
        QVERIFY(QDir(dir.path()).mkdir("vostrel.ini.bak"));
        Rig rig({.programDir = dir.path()});
        rig.store.load();
        rig.controls.setText(Ctl::txtSmtpHost, "new.host");
        rig.store.save();
        QCOMPARE(rig.boxes.titles(), QStringList{"エラー"});
        QCOMPARE(readFile(dir.filePath("vostrel.ini")), file);
    }

    void loads_data() {
        QTest::addColumn<QByteArray>("file"); // "<none>": no file; "<dir>": a directory
        QTest::addColumn<SettingsValues>("fields");
        QTest::addColumn<qint32>("span");
        const QByteArray full = "mx\r\n 10 \r\na@b\r\nc@d\r\ne@f\r\nsubj\r\n 1 \r\nbody\r\n";
        QTest::newRow("full")
            << full
            << SettingsValues{"mx",  " 10 ", "a@b", "c@d", "e@f", "subj", CheckState::Checked,
                              "body"}
            << 10;
        QTest::newRow("LF line ends, as an editor here writes")
            << QByteArray("mx\n 10 \na@b\nc@d\ne@f\nsubj\n 1 \nbody\nline 2\n")
            << SettingsValues{"mx",
                              " 10 ",
                              "a@b",
                              "c@d",
                              "e@f",
                              "subj",
                              CheckState::Checked,
                              "body\r\nline 2"}
            << 10;
        QTest::newRow("LF lines, a CR LF in the body: each line its own value")
            << QByteArray("127.0.0.1\n 10 \nfrom@example.jp\nto@example.jp\n\nsubj\n 1 \n"
                          "b1\r\nb2\n")
            << SettingsValues{"127.0.0.1", " 10 ", "from@example.jp",   "to@example.jp",
                              "",          "subj", CheckState::Checked, "b1\r\nb2"}
            << 10;
        QTest::newRow("no file") << QByteArray("<none>") << defaults << 5;
        QTest::newRow("a directory named vostrel.ini") << QByteArray("<dir>") << defaults << 5;
        QTest::newRow("empty") << QByteArray() << defaults << 5;
        SettingsValues two = defaults;
        two.smtpHost = "only.smtpHost";
        two.sendSpan = "7";
        QTest::newRow("two lines") << QByteArray("only.smtpHost\r\n7\r\n") << two << 7;
        SettingsValues badSpan = defaults;
        badSpan.smtpHost = "mx";
        badSpan.sendSpan = "ten";
        QTest::newRow("line 2 not a number") << QByteArray("mx\r\nten\r\n") << badSpan << 5;
        SettingsValues lowSpan = badSpan;
        lowSpan.sendSpan = "2";
        QTest::newRow("line 2 below range, no box") << QByteArray("mx\r\n2\r\n") << lowSpan << 2;
        SettingsValues wide = defaults;
        wide.smtpHost = "mx";
        wide.sendSpan = "１５";
        QTest::newRow("line 2 in full-width digits, kept as typed")
            << QByteArray("mx\r\n１５\r\n") << wide << 15;
        SettingsValues six = {"mx", "5", "a", "b", "c", "d", CheckState::Unchecked, ""};
        for (const char *line7 : {" x ", " 3 ", " -1 ", ""}) {
            QTest::addRow("line 7 \"%s\"", line7)
                << QByteArray("mx\r\n5\r\na\r\nb\r\nc\r\nd\r\n") + line7 + "\r\n"
                << six << 5;
        }
        SettingsValues grey = six;
        grey.subjectCheck = CheckState::Grey;
        QTest::newRow("line 7 2.9 rounds down")
            << QByteArray("mx\r\n5\r\na\r\nb\r\nc\r\nd\r\n2.9\r\n") << grey << 5;
        SettingsValues nul = defaults;
        nul.smtpHost = QString("m") + QChar(0) + "x";
        QTest::newRow("NUL byte") << QByteArray("m\0x\r\n", 5) << nul << 5;
        SettingsValues invalid = defaults;
        invalid.smtpHost = QString("a") + QChar(0xFFFD) + "b";
        // Not valid UTF-8, nor CP932 (0x80 0xA0 have no meaning as lead bytes there).
        QTest::newRow("invalid bytes") << QByteArray("a\x80"
                                                     "b\r\n")
                                       << invalid << 5;
    }
    void loads() {
        QFETCH(QByteArray, file);
        QFETCH(SettingsValues, fields);
        QFETCH(qint32, span);
        QTemporaryDir dir;
        const QString path = dir.filePath("vostrel.ini");
        if (file == "<dir>")
            QVERIFY(QDir(dir.path()).mkdir("vostrel.ini"));
        else if (file != "<none>")
            writeFile(path, file);
        const QString files = dir.path();
        Rig rig({.programDir = files});
        rig.minuteTimer.active = true;
        rig.store.load();
        QCOMPARE(fieldValues(rig.controls), fields);
        QCOMPARE(rig.schedule.sendSpan(), span);
        QCOMPARE(rig.schedule.sendCountdown(), span);
        QCOMPARE(rig.controls.isEnabled(Ctl::txtSubject),
                 fields.subjectCheck == CheckState::Unchecked);
        QVERIFY(!rig.minuteTimer.active);
        QVERIFY(!rig.controls.isEnabled(Ctl::cmdStop));
        QVERIFY(rig.boxes.shown.isEmpty());
        if (file == "<none>")
            QVERIFY(!QFile::exists(path)); // nothing is written before the window closes
    }

    // A file there that the program may not read keeps what it holds: the window starts
    // with the defaults, and the close writes nothing over it. Root may read any file, so as
    // root the program reads it as nobody (seteuid drops that right) and saves as root.
    void unreadableFileIsNotWrittenOver() {
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ExeGroup | QFileDevice::ExeOther));
        const QString path = dir.filePath("vostrel.ini");
        const QByteArray old = "mx\r\n10\r\n";
        writeFile(path, old);
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        const QString files = dir.path();
        Rig rig({.programDir = files});
        const uid_t nobody = 65534;
        if (geteuid() == 0)
            QCOMPARE(seteuid(nobody), 0);
        rig.store.load();
        if (geteuid() == nobody)
            QCOMPARE(seteuid(0), 0);
        QCOMPARE(rig.controls.text(Ctl::txtSmtpHost), QString("localhost"));
        QCOMPARE(rig.schedule.sendSpan(), 5);

        rig.controls.setText(Ctl::txtSmtpHost, "typed.example");
        rig.store.save();
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].text, QString("設定ファイルを保存できませんでした。"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readFile(path), old);
    }

    void hugeBody() {
        QTemporaryDir dir;
        QByteArray body;
        body.reserve(24 * 1024 * 1024);
        // Stops at the first whole line at or past 24 MiB, so the body ends in CR LF. The file
        // gets a further CR LF after it, which the load must take off without touching the body's
        // own.
        while (body.size() < 24 * 1024 * 1024)
            body += "0123456789 abcdefghijklmnopqrstuvwxyz 本文の一行\r\n";
        writeFile(dir.filePath("vostrel.ini"),
                  "mx\r\n5\r\na@b\r\nc@d\r\n\r\n\r\n 0 \r\n" + body + "\r\n");
        const QString files = dir.path();
        Rig rig({.programDir = files});
        rig.store.load();
        QCOMPARE(rig.controls.text(Ctl::txtData).toUtf8(), body);
    }

    void failedWriteKeepsOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("vostrel.ini");
        const QByteArray old = "old.smtpHost\r\n5\r\na@b\r\nc@d\r\n\r\n\r\n 0 \r\nold body\r\n";
        writeFile(path, old);
        const QString files = dir.path();
        Rig rig({.programDir = files});
        rig.store.load();
        // Far more than the limit of 65536 bytes set below, so the write is sure to fail after it
        // has begun.
        rig.controls.setText(Ctl::txtData, QString(200000, u'x'));

        // The file system refuses the write part-way (as a full disk does): a file size
        // limit below the new file's size. Works for root as well.
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default this signal kills the process. Ignored, it lets the write fail with an
        // ordinary error, which is what save() has to cope with.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered. The hard one stays as it was, so the process may raise
        // the limit again without special rights.
        small.rlim_cur = 65536;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        rig.store.save();
        // Put back before anything is checked, because a failed QCOMPARE leaves the function and
        // would let the small limit spoil the tests after it.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(readFile(path), old);
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].text, QString("設定ファイルを保存できませんでした。"));
        QCOMPARE(rig.boxes.shown[0].title, QString("エラー"));
        // No half-written file may be left beside the old one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"vostrel.ini"});
    }

    void readOnlyDirectory() {
        QTemporaryDir dir;
        const QString path = dir.filePath("vostrel.ini");
        const QByteArray old = "old.smtpHost\r\n";
        // Root ignores permissions, so for root the directory is a tmpfs mounted read-only.
        std::unique_ptr<TmpfsMount> mount;
        if (geteuid() == 0) {
            // Declared after the temporary directory and so destroyed before it: on an early
            // return the mount is gone by the time the directory is removed.
            mount = std::make_unique<TmpfsMount>(dir.path(), "1m");
            if (!mount->ok())
                QFAIL("running as root without the right to mount a tmpfs (mount -t tmpfs)");
            // The file has to be there before the mount turns read-only, since nothing can be
            // created in it afterwards.
            writeFile(path, old);
            QVERIFY(mount->makeReadOnly());
        } else {
            writeFile(path, old);
            // The file is locked as well as the directory. With a writable file the save would
            // succeed in place, as the next test shows.
            QFile::setPermissions(path, QFileDevice::ReadOwner);
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        const QString files = dir.path();
        Rig rig({.programDir = files});
        rig.store.load();
        QCOMPARE(rig.controls.text(Ctl::txtSmtpHost), QString("old.smtpHost"));
        rig.controls.setText(Ctl::txtSmtpHost, "new.smtpHost");
        rig.store.save();
        // Write permission comes back before the checks, so that the temporary directory can be
        // cleaned up even when one of them fails.
        if (!mount)
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        QCOMPARE(readFile(path), old);
        QCOMPARE(rig.boxes.titles(), QStringList{"エラー"});
        if (mount) {
            // Unmounted explicitly so that its success can be checked; the destructor alone would
            // leave no chance to look.
            mount.reset();
            QVERIFY(!TmpfsMount::isMountPoint(dir.path()));
        }
    }

    void writableFileInReadOnlyDirectory() {
        // No new file can be made beside vostrel.ini, but the file itself takes a write: the
        // save goes into it in place.
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString path = dir.filePath("vostrel.ini");
        const QByteArray old =
            "old.smtpHost\r\n5\r\na@b\r\nc@d\r\n\r\n\r\n 0 \r\nold body, longer\r\n";
        // Root ignores permissions: for root the directory is a read-only tmpfs, and the file
        // in it a writable file from elsewhere mounted over it.
        std::unique_ptr<TmpfsMount> mount;
        bool bound = false;
        if (geteuid() == 0) {
            mount = std::make_unique<TmpfsMount>(dir.path(), "1m");
            if (!mount->ok())
                QFAIL("running as root without the right to mount a tmpfs (mount -t tmpfs)");
            // An empty file serves as the mount point for the writable one and must exist before
            // the directory is made read-only.
            writeFile(path, {});
            QVERIFY(mount->makeReadOnly());
            writeFile(elsewhere.filePath("vostrel.ini"), old);
            bound = TmpfsMount::bind(elsewhere.filePath("vostrel.ini"), path);
            QVERIFY(bound);
        } else {
            writeFile(path, old);
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        // Confirms that the directory really refuses new files. Otherwise the save could take the
        // usual way and the test would pass without trying the in-place one.
        QVERIFY(!QFile(dir.filePath("probe")).open(QIODevice::WriteOnly));
        {
            Rig rig({.programDir = dir.path()});
            rig.store.load();
            QCOMPARE(rig.controls.text(Ctl::txtSmtpHost), QString("old.smtpHost"));
            rig.controls.setText(Ctl::txtSmtpHost, "new.smtpHost");
            // Shorter than the old body on purpose: writing in place must also cut the file to its
            // new length, or the end of the old text would remain after the new.
            rig.controls.setText(Ctl::txtData, "new");
            rig.store.save();
            QVERIFY(rig.boxes.shown.isEmpty());
        }
        // Read while the bind is still in place; after unbinding, the path shows the empty file
        // beneath it.
        const QByteArray saved = readFile(path);
        // The inner mount goes first, because a file system with another mounted inside it is busy
        // and cannot normally be unmounted. For an ordinary user there is neither, and resetting
        // the empty pointer does nothing.
        if (bound)
            QVERIFY(TmpfsMount::unbind(path));
        mount.reset();
        if (geteuid() != 0)
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        QCOMPARE(saved, QByteArray("new.smtpHost\r\n5\r\na@b\r\nc@d\r\n\r\n\r\n 0 \r\nnew\r\n"));
        QVERIFY(!TmpfsMount::isMountPoint(dir.path()));
    }

    void singleLineValuesNeverBreakTheirLine() {
        // Whatever a single-line field holds, the file keeps one value a line: a value with
        // line breaks in it is written as one line, and the next start reads every field
        // from its own line.
        const SettingsValues held{"mx\r\n",
                                  "5",
                                  "a@b\r",
                                  "c@d\n",
                                  "\r\ne@f\r\n",
                                  "Line one\r\nLine two\rthree",
                                  CheckState::Checked,
                                  "body\r\nline 2"};
        const QByteArray file = formatSettingsFile(held, {"UTF-8"});
        QCOMPARE(file, QByteArray("mx\r\n5\r\na@b\r\nc@d\r\ne@f\r\nLine one Line two three\r\n"
                                  " 1 \r\nbody\r\nline 2\r\n"));
    }
};

QTEST_APPLESS_MAIN(TstSettings)
#include "tst_settings.moc"
