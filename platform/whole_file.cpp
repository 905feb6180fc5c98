#include "platform/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vostrel {

namespace {

// The file a chain of symlinks ends at (one that is not there yet, for a dangling link);
// the path itself when it is no symlink, or when the chain goes round.
QString finalTarget(const QString &path) {
    QFileInfo info(path);
    for (int hops = 0; info.isSymLink(); ++hops) {
        if (hops == 40)
            return path;
        info.setFile(info.symLinkTarget());
    }
    return info.filePath();
}

bool writeAll(int fd, const QByteArray &bytes) {
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

// Gives the new file the owner and the mode of the old one. Root may give it any owner, a
// user only himself and a group he is in: the rest stays his. The mode comes after the
// owner, whose change clears the set-user-ID and set-group-ID bits.
void takeAttributes(int fd, const struct stat &old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // The file stays the user's, in his group.
    }
    ::fchmod(fd, old.st_mode & 07777);
}

// A name beside target that no file has yet.
QByteArray freshName(const QByteArray &target) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target + '.';
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

// A new file for target's bytes, open for writing, in target's directory so that it can be
// renamed over it. Made without a name where the file system allows (O_TMPFILE), so that a
// process killed while writing leaves nothing behind; it gets its name once it is whole.
struct NewFile {
    int fd = -1;
    QByteArray name; // empty while it has none
};

NewFile createBeside(const QByteArray &target, mode_t mode) {
    // Naming a file made without one goes through /proc.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const QByteArray dir = QFile::encodeName(QFileInfo(QFile::decodeName(target)).path());
        const int fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0)
            return {fd, {}};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = freshName(target);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return {fd, std::move(name)};
        if (errno != EEXIST)
            break;
    }
    return {};
}

// Gives a file made without a name one beside target.
bool giveName(NewFile &file, const QByteArray &target) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = freshName(target);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
            0) {
            file.name = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Writes all of bytes at the file's position and puts them on the disk. The file is
// unbuffered, so a write the file system refuses (a full disk) fails here and not later in
// a flush whose failure nobody hears of.
bool writeSynced(QFileDevice &file, const QByteArray &bytes) {
    return file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
}

// Written over the old file in place: the way left where no new file can be made beside it.
// The old bytes are written over rather than cut off first, so that a new file no longer
// than the old needs no room the disk may not have; a write that fails part-way puts the
// old bytes back.
bool overwriteWhole(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    if (file.seek(0) && writeSynced(file, bytes) && file.resize(bytes.size()) &&
        ::fsync(file.handle()) == 0)
        return true;
    if (file.seek(0) && file.write(old) == old.size())
        file.resize(old.size());
    return false;
}

} // namespace

std::optional<QByteArray> readWholeFile(const QString &path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool replaceWholeFile(const QString &path, const QByteArray &bytes, const QString &attributesOf) {
    const QString targetPath = finalTarget(path);
    const QByteArray target = QFile::encodeName(targetPath);
    struct stat old = {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || ::access(target.constData(), W_OK) != 0))
        return false;
    struct stat model = old;
    const bool hasModel = attributesOf.isEmpty()
                              ? exists
                              : ::stat(QFile::encodeName(attributesOf).constData(), &model) == 0;

    // Private until it has the mode it is to have.
    NewFile file = createBeside(target, hasModel ? 0600 : 0666);
    if (file.fd < 0)
        return exists && overwriteWhole(targetPath, bytes);
    const bool whole = writeAll(file.fd, bytes);
    if (whole && hasModel)
        takeAttributes(file.fd, model);
    // The one sync: the bytes are on the disk before the file takes the old one's name.
    bool ok = whole && ::fsync(file.fd) == 0 && (!file.name.isEmpty() || giveName(file, target));
    ok = ::close(file.fd) == 0 && ok;
    ok = ok && ::rename(file.name.constData(), target.constData()) == 0;
    if (!ok && !file.name.isEmpty())
        ::unlink(file.name.constData());
    return ok;
}

} // namespace vostrel
