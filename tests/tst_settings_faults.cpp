#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "fakes/files.h"
#include "fakes/rig.h"
#include "fakes/tmpfs_mount.h"
#include "platform/qt_services.h"
#include "settings/settings_file.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {

const QByteArray oldIni = "old.host\r\n5\r\na@b\r\nc@d\r\n\r\n\r\n 0 \r\nold body\r\n";

// Takes every block left on the file system that holds dir.
void fillUp(const QString &dir) {
    QFile filler(QDir(dir).filePath("filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    // Not even one byte more goes.
    QCOMPARE(filler.write("f", 1), -1);
}

} // namespace

class TstSettingsFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rename path: the new file is made beside the old one on a small tmpfs that cannot
    // take it. The old file stays byte for byte, and the user is told.
    void fullFileSystem_data() {
        QTest::addColumn<bool>("fillFirst");
        QTest::addColumn<int>("bodySize");
        QTest::newRow("a save larger than the disk") << false << 300000;
        QTest::newRow("a small save on a full disk") << true << 10;
        QTest::newRow("a save of a page on a full disk") << true << 5000;
    }
    void fullFileSystem() {
        QFETCH(bool, fillFirst);
        QFETCH(int, bodySize);
        if (geteuid() != 0)
            QSKIP("a small full file system needs root to mount it (mount -t tmpfs)");
        QTemporaryDir dir;
        {
            TmpfsMount mount(dir.path(), "64k");
            QVERIFY2(mount.ok(), "could not mount a small tmpfs (mount -t tmpfs)");
            QVERIFY(TmpfsMount::isMountPoint(dir.path()));
            const QString path = QDir(dir.path()).filePath("vostrel.ini");
            writeFile(path, oldIni);
            Rig rig({.programDir = dir.path()});
            rig.store.load();
            if (fillFirst)
                fillUp(dir.path());
            rig.controls.setText(Ctl::txtData, QString(bodySize, u'z'));
            rig.store.save();
            QCOMPARE(readFile(path), oldIni);
            QCOMPARE(rig.boxes.titles(), QStringList{"エラー"});
            QCOMPARE(rig.boxes.shown[0].text, QString("設定ファイルを保存できませんでした。"));
            QVERIFY(QDir(dir.path())
                        .entryList({"vostrel.ini?*", ".vostrel*"}, QDir::Files | QDir::Hidden)
                        .isEmpty());
            // Once there is room again, the same save goes through.
            QVERIFY(QFile::remove(QDir(dir.path()).filePath("filler")) || !fillFirst);
            rig.boxes.shown.clear();
            rig.controls.setText(Ctl::txtData, "short");
            rig.store.save();
            QVERIFY(rig.boxes.shown.isEmpty());
            QVERIFY(readFile(path).endsWith("\r\n 0 \r\nshort\r\n"));
        }
        // The test leaves no mount behind.
        QVERIFY(!TmpfsMount::isMountPoint(dir.path()));
    }

    // The in-place path: the directory takes no new file (a read-only mount), vostrel.ini is
    // a file of a full file system mounted over it. A save that needs more room than the
    // old file had fails, the user is told, and the old bytes are put back.
    void fullFileSystemInPlace() {
        if (geteuid() != 0)
            QSKIP("a small full file system needs root to mount it (mount -t tmpfs)");
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString path = QDir(dir.path()).filePath("vostrel.ini");
        const QString real = QDir(elsewhere.path()).filePath("vostrel.ini");
        {
            TmpfsMount readOnly(dir.path(), "1m");
            QVERIFY2(readOnly.ok(), "could not mount a small tmpfs (mount -t tmpfs)");
            TmpfsMount full(elsewhere.path(), "64k");
            QVERIFY(full.ok());
            writeFile(path, {});
            QVERIFY(readOnly.makeReadOnly());
            writeFile(real, oldIni);
            QVERIFY(TmpfsMount::bind(real, path));
            QVERIFY(!QFile(QDir(dir.path()).filePath("probe")).open(QIODevice::WriteOnly));
            fillUp(elsewhere.path());
            {
                Rig rig({.programDir = dir.path()});
                rig.store.load();
                QCOMPARE(rig.controls.text(Ctl::txtSmtpHost), QString("old.host"));
                rig.controls.setText(Ctl::txtSmtpHost, "new.host");
                rig.controls.setText(Ctl::txtData, QString(20000, u'z'));
                rig.store.save();
                QCOMPARE(rig.boxes.titles(), QStringList{"エラー"});
            }
            const QByteArray after = readFile(path);
            QVERIFY(TmpfsMount::unbind(path));
            QCOMPARE(after, oldIni);
        }
        QVERIFY(!TmpfsMount::isMountPoint(dir.path()));
        QVERIFY(!TmpfsMount::isMountPoint(elsewhere.path()));
    }

    // A save replaces the file with one of the same mode and owner; through a symlink, the
    // file the link points to, and the link stays.
    void attributesKept_data() {
        QTest::addColumn<QString>("layout"); // how vostrel.ini reaches the file
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner"); // a user and group that are not the test's
        QTest::newRow("0600") << "file" << 0600 << false;
        QTest::newRow("0640") << "file" << 0640 << false;
        QTest::newRow("0755") << "file" << 0755 << false;
        QTest::newRow("0444, as root") << "file" << 0444 << false;
        QTest::newRow("another owner and group, 0640, as root") << "file" << 0640 << true;
        QTest::newRow("set-group-ID 02660, another owner, as root") << "file" << 02660 << true;
        QTest::newRow("a symlink to a file elsewhere") << "link" << 0640 << false;
        QTest::newRow("a symlink to a file of mode 0444, as root") << "link" << 0444 << false;
        QTest::newRow("a relative symlink") << "relative link" << 0600 << false;
        QTest::newRow("a symlink to a symlink") << "chain" << 0644 << false;
        QTest::newRow("a symlink to a file not there yet") << "dangling link" << 0 << false;
    }
    void attributesKept() {
        QFETCH(QString, layout);
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        if (geteuid() != 0 && (otherOwner || (layout != "dangling link" && !(mode & 0200))))
            QSKIP("only root may give a file another owner, or replace one it may not write");
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString ini = QDir(dir.path()).filePath("vostrel.ini");
        const QString real = layout == "file" ? ini : QDir(elsewhere.path()).filePath("real.ini");
        const uid_t owner = otherOwner ? 4242 : geteuid();
        const gid_t group = otherOwner ? 4343 : getegid();
        if (layout != "dangling link") {
            writeFile(real, oldIni);
            QCOMPARE(::chown(QFile::encodeName(real), owner, group), 0);
            QCOMPARE(::chmod(QFile::encodeName(real), mode_t(mode)), 0);
        }
        QByteArray link; // what the symlink holds
        if (layout == "link" || layout == "dangling link")
            link = QFile::encodeName(real);
        if (layout == "relative link")
            link = QFile::encodeName(QDir(dir.path()).relativeFilePath(real));
        if (layout == "chain") {
            link = QFile::encodeName(QDir(elsewhere.path()).filePath("middle"));
            QCOMPARE(::symlink(QFile::encodeName(real), link), 0);
        }
        if (!link.isEmpty())
            QCOMPARE(::symlink(link, QFile::encodeName(ini)), 0);
        const QStringList elsewhereBefore =
            QDir(elsewhere.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

        Rig rig({.programDir = dir.path()});
        rig.store.load();
        rig.controls.setText(Ctl::txtSmtpHost, "new.host");
        rig.store.save();
        QVERIFY(rig.boxes.shown.isEmpty());

        QVERIFY(readFile(real).startsWith("new.host\r\n"));
        if (!link.isEmpty()) {
            QVERIFY(QFileInfo(ini).isSymLink());
            char held[4096] = {};
            QCOMPARE(::readlink(QFile::encodeName(ini), held, sizeof held - 1), link.size());
            QCOMPARE(QByteArray(held), link);
        }
        struct stat after = {};
        QCOMPARE(::stat(QFile::encodeName(real), &after), 0);
        if (layout == "dangling link") {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            QCOMPARE(after.st_mode & 07777, 0666 & ~mask);
        } else {
            QCOMPARE(after.st_mode & 07777, mode_t(mode));
            QCOMPARE(after.st_uid, owner);
            QCOMPARE(after.st_gid, group);
        }
        // Nothing left beside either.
        const auto entries = [](const QTemporaryDir &d) {
            return QDir(d.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                            QDir::NoDotAndDotDot);
        };
        QCOMPARE(entries(dir), QStringList{"vostrel.ini"});
        QStringList expected = elsewhereBefore;
        if (layout == "dangling link")
            expected.append("real.ini");
        QCOMPARE(entries(elsewhere), expected);
    }

    // What is not replaced: anything but an ordinary file (a save into a FIFO or a
    // directory would hang or fail), and a file the user may not write. The user is told.
    void notReplaced_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a directory") << "dir";
        QTest::newRow("a file the user may not write, as a user") << "read-only";
    }
    void notReplaced() {
        QFETCH(QString, kind);
        if (kind == "read-only" && geteuid() == 0)
            QSKIP("root may write any file");
        QTemporaryDir dir;
        const QString ini = QDir(dir.path()).filePath("vostrel.ini");
        const QByteArray name = QFile::encodeName(ini);
        if (kind == "fifo")
            QCOMPARE(::mkfifo(name, 0600), 0);
        if (kind == "dir")
            QVERIFY(QDir(dir.path()).mkdir("vostrel.ini"));
        if (kind == "read-only") {
            writeFile(ini, oldIni);
            QCOMPARE(::chmod(name, 0444), 0);
        }
        struct stat before = {};
        QCOMPARE(::stat(name, &before), 0);
        Rig rig({.programDir = dir.path()});
        rig.store.load();
        rig.store.save();
        QCOMPARE(rig.boxes.titles(), QStringList{"エラー"});
        struct stat after = {};
        QCOMPARE(::stat(name, &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        if (kind == "read-only")
            QCOMPARE(readFile(ini), oldIni);
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"vostrel.ini"});
    }

    // The new file's bytes are synced to the disk once, before it takes the old one's name:
    // seen in the system calls of a real save (strace).
    void oneSyncBeforeTheRename() {
        QTemporaryDir dir;
        writeFile(QDir(dir.path()).filePath("vostrel.ini"), oldIni);
        const QStringList calls = tracedSave(dir.path(), {});
        QVERIFY2(!calls.isEmpty(), "strace gave no trace");
        const QString ini = QDir(dir.path()).filePath("vostrel.ini");
        // The rename that put the new file in place, and the new file's opening before it.
        const QRegularExpression renamed(QStringLiteral("^rename(at2?)?\\(.*\"%1\".*\\) = 0$")
                                             .arg(QRegularExpression::escape(ini)));
        qsizetype rename = -1;
        for (qsizetype i = 0; i < calls.size(); ++i)
            if (renamed.match(calls[i]).hasMatch())
                rename = i;
        QVERIFY2(rename >= 0, qPrintable("no rename onto vostrel.ini:\n" + calls.join('\n')));
        const QRegularExpression created(
            QStringLiteral(
                "^openat\\(AT_FDCWD, \"%1[^\"]*\", [^)]*(O_TMPFILE|O_EXCL).*\\) = (\\d+)$")
                .arg(QRegularExpression::escape(dir.path())));
        qsizetype open = -1;
        QString fd;
        for (qsizetype i = 0; i < rename; ++i)
            if (const auto m = created.match(calls[i]); m.hasMatch()) {
                open = i;
                fd = m.captured(2);
            }
        QVERIFY2(open >= 0, qPrintable("no new file made for the save:\n" + calls.join('\n')));
        const QRegularExpression sync(
            QStringLiteral("^((fsync|fdatasync|sync_file_range)\\(%1[,)]|syncfs\\(|sync\\()")
                .arg(fd));
        QStringList syncs;
        for (qsizetype i = open; i < rename; ++i)
            if (sync.match(calls[i]).hasMatch())
                syncs.append(calls[i]);
        QVERIFY2(syncs.size() == 1,
                 qPrintable("syncs of the new file before its rename:\n" + syncs.join('\n')));
        QVERIFY(syncs[0].endsWith(" = 0"));
    }

    // A sync the disk refuses (an I/O error: the bytes may not be there) fails the save: the
    // old file stays, nothing is left beside it, and the user is told.
    void refusedSyncFailsTheSave() {
        QTemporaryDir dir;
        const QString ini = QDir(dir.path()).filePath("vostrel.ini");
        writeFile(ini, oldIni);
        const QStringList calls =
            tracedSave(dir.path(), {"-e", "inject=fsync,fdatasync:error=EIO"});
        QVERIFY2(!calls.isEmpty(), "strace gave no trace");
        QCOMPARE(m_said, QByteArray("refused 0\n"));
        QCOMPARE(readFile(ini), oldIni);
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"vostrel.ini"});
    }

    void killedWhileSaving() {
        QTemporaryDir dir;
        const QString path = dir.filePath("vostrel.ini");
        const NarrowCodec utf8("UTF-8");
        for (int round = 0; round < 12; ++round) {
            QProcess victim;
            victim.start(VOSTREL_SAVE_VICTIM, {dir.path()});
            QVERIFY(victim.waitForStarted(10000));
            // Let it get through a save or two, then kill it wherever it is.
            QTRY_VERIFY_WITH_TIMEOUT(victim.canReadLine(), 20000);
            usleep(useconds_t(round * 1500));
            ::kill(pid_t(victim.processId()), SIGKILL);
            QVERIFY(victim.waitForFinished(10000));

            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            const SettingsFileContent c = splitSettingsText(decodeSettingsFile(bytes, utf8).text);
            // The old file or the new one, whole; never a mix or a cut.
            QCOMPARE(c.lines.size(), 7);
            QVERIFY(c.body);
            const bool even = c.lines[0] == "even.example";
            QVERIFY2(even || c.lines[0] == "odd.example", qPrintable(c.lines[0]));
            QCOMPARE(*c.body, QString(even ? 3'000'000 : 2'000'000, even ? u'e' : u'o'));
        }
    }

private:
    // One save by save_victim under strace with the options given; the system calls that
    // touch files, one a line without the process's number. What the victim said goes into
    // m_said.
    QStringList tracedSave(const QString &dir, const QStringList &options) {
        if (QStandardPaths::findExecutable("strace").isEmpty()) {
            QTest::qFail("strace is not installed (Debian's strace)", __FILE__, __LINE__);
            return {};
        }
        const QString log = QDir(dir).filePath("../" + QFileInfo(dir).fileName() + ".strace");
        QProcess strace;
        strace.start("strace", QStringList{"-f", "-qq", "-o", log, "-e", "trace=%file,%desc"} +
                                   options + QStringList{VOSTREL_SAVE_VICTIM, dir, "1"});
        if (!strace.waitForFinished(60000)) {
            strace.kill();
            strace.waitForFinished();
        }
        m_said = strace.readAllStandardOutput();
        QFile file(log);
        QStringList calls;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                calls.append(QString::fromUtf8(line).section(u' ', 1).trimmed());
        file.remove();
        return calls;
    }

    QByteArray m_said;
};

QTEST_GUILESS_MAIN(TstSettingsFaults)
#include "tst_settings_faults.moc"
