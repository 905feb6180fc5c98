#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vostrel::fake {

// A small tmpfs mounted on a test's directory, for file system faults (full, read-only)
// that even root meets. Needs the right to mount; ok() is false where that is missing.
// The mount is gone again when this goes, also when the test failed half-way.
class TmpfsMount {
public:
    TmpfsMount(const QString &dir, const QString &size) : m_dir(dir) {
        m_ok = run({"-t", "tmpfs", "-o", "size=" + size, "tmpfs", dir});
    }
    ~TmpfsMount() {
        if (!m_ok)
            return;
        // A file still open on it makes it busy: then detach it lazily.
        if (!run({m_dir}, "umount"))
            run({"-l", m_dir}, "umount");
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool ok() const { return m_ok; }
    bool makeReadOnly() { return run({"-o", "remount,ro", m_dir}); }

    // Whether anything is mounted on dir, as the kernel sees it.
    static bool isMountPoint(const QString &dir) {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        if (!mounts.open(QIODevice::ReadOnly))
            return false;
        const QByteArray needle = ' ' + QFile::encodeName(dir) + ' ';
        return mounts.readAll().contains(needle);
    }

    // Mounts the file `source` over the file `target` (bind mount): target then writes
    // through to source, even on a read-only mount. Undone by unbind().
    static bool bind(const QString &source, const QString &target) {
        return run({"--bind", source, target});
    }
    static bool unbind(const QString &target) { return run({target}, "umount"); }

private:
    static bool run(const QStringList &args, const QString &program = "mount") {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    QString m_dir;
    bool m_ok = false;
};

} // namespace vostrel::fake
