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

// Fills the small file system with a save that does not fit: the old file stays whole.
void fillUpAndSave(const QString &dirPath) {
    const QDir dir(dirPath);
    const QString path = dir.filePath("vostrel.ini");
    const QByteArray old = "old.host\r\n5\r\na@b\r\nc@d\r\n\r\n\r\n 0 \r\nold body\r\n";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    const QString files = dir.path();
    Rig rig(files);
    rig.store.load();
    rig.controls.setText(Ctl::txtData, QString(300000, u'z')); // more than the disk holds
    rig.store.save();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    QCOMPARE(rig.boxes.titles(), QStringList{"エラー"});
    // The small save that fits still works.
    rig.boxes.shown.clear();
    rig.controls.setText(Ctl::txtData, "short");
    rig.store.save();
    QVERIFY(rig.boxes.shown.isEmpty());
}

} // namespace

class TstSettingsFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fullFileSystem() {
        QTemporaryDir dir;
        {
            TmpfsMount mount(dir.path(), "64k");
            if (!mount.ok())
                QSKIP("no right to mount a small tmpfs here");
            QVERIFY(TmpfsMount::isMountPoint(dir.path()));
            fillUpAndSave(dir.path());
        }
        // The test leaves no mount behind.
        QVERIFY(!TmpfsMount::isMountPoint(dir.path()));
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
            const SettingsFileContent c = splitSettingsText(decodeSettingsFile(bytes, utf8));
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
