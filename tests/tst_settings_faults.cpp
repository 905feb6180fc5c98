#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>

#include "fakes/rig.h"
#include "fakes/tmpfs_mount.h"
#include "platform/qt_services.h"
#include "settings/settings_file.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {

const QByteArray oldIni = "old.host\r\n5\r\na@b\r\nc@d\r\n\r\n\r\n 0 \r\nold body\r\n";

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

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
};

QTEST_GUILESS_MAIN(TstSettingsFaults)
#include "tst_settings_faults.moc"
