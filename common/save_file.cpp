#include "save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx {

namespace {

// The scratch files of older versions (".~NAME.xxxxxxxx.tmp.XXXXXX") were
// never locked: one of them younger than this may still be such a version's
// save under way.
constexpr time_t kUnlockedKindAge = 60;

// Removes the temporary files of earlier saves of the same file that were
// killed before their rename: those no process holds locked (their save is
// gone), whatever their age. Each is locked while it is removed, and only
// when its name is still that file, so a save that has just created its
// file and not yet locked it finds it taken and makes another.
void removeLeftovers(const QDir &dir, const QString &fileName)
{
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    const time_t now = ::time(nullptr);
    for (const QString &name : names) {
        if (!isSaveTemporaryOf(name, fileName))
            continue;
        const bool olderKind = !name.endsWith(QLatin1String(".tmp"));
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (!olderKind || now - st.st_mtime >= kUnlockedKindAge)
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && openFileIsNamed(fd, path))
            ::unlink(path.constData());
        ::close(fd);
    }
}

// Read-only for this user by the file's permission bits (see isReadOnlyFile).
bool readOnlyByBits(const struct stat &st, const QByteArray &path)
{
    if (!S_ISREG(st.st_mode))
        return false;
    if (::geteuid() == 0)
        return (st.st_mode & 0222) == 0;
    return ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, 1 << 20)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

QFileInfo savedFileOf(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info;
}

bool isSaveTemporaryOf(const QString &name, const QString &fileName)
{
    static const QRegularExpression rest(QStringLiteral("^[0-9a-f]{8}\\.tmp(\\.[A-Za-z0-9]{6})?$"));
    const QString prefix = QStringLiteral(".~%1.").arg(fileName);
    return name.startsWith(prefix) && rest.match(QStringView(name).mid(prefix.size())).hasMatch();
}

int replaceFileBytes(const QString &path, const QByteArray &bytes, const std::function<void(const QString &)> &beforeRename)
{
    const QFileInfo target = savedFileOf(path);
    const QDir dir = target.absoluteDir();
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    struct stat old;
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return EISDIR;
    // A file the user may not write stays as it is, though the folder would
    // let the new file be renamed over it.
    if (exists && readOnlyByBits(old, targetName))
        return EACCES;
    if (!dir.exists())
        return ENOENT;
    removeLeftovers(dir, target.fileName());

    // Private from the start: a file that replaces another takes its group
    // and mode before any of the new content is written; a new file gets
    // what the umask gives any new file.
    QByteArray tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = QFile::encodeName(dir.filePath(QStringLiteral(".~%1.%2.tmp")
                                                 .arg(target.fileName())
                                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'))));
        fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0) {
            if (errno != EEXIST)
                return errno;
            continue;
        }
        // The file is this save's once it holds the lock under that name:
        // another save clearing leftovers may have taken it for one in the
        // instant before (it holds the lock, or has removed the file).
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            if (e == ENOLCK || e == EOPNOTSUPP)
                break; // no locks on this file system: no save clears another's file there either
            ::close(fd);
            fd = -1;
            if (e != EWOULDBLOCK)
                return e;
        } else if (!openFileIsNamed(fd, tmp)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return EEXIST;
    auto fail = [&](int e) {
        ::unlink(tmp.constData());
        ::close(fd);
        return e;
    };
    if (exists) {
        if (::fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // Not a member of that group: the file keeps the user's own.
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(errno);
    }
    if (!writeAll(fd, bytes.constData(), bytes.size()))
        return fail(errno);
    // The bytes reach the disk before the file replaces the old one: a file
    // system that reports a full disk only now fails the save here.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return fail(errno);
    if (beforeRename)
        beforeRename(QFile::decodeName(tmp));
    if (std::rename(tmp.constData(), targetName.constData()) != 0)
        return fail(errno);
    // Closed only now, so the lock is held until the file is in place.
    const int closed = ::close(fd);
    (void)closed; // synced above; nothing of the content is pending
    // The rename is made durable by syncing the folder (not every file system can).
    const int dfd = ::open(QFile::encodeName(dir.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

bool openFileIsNamed(int fd, const QByteArray &path)
{
    struct stat byFd, byName;
    return ::fstat(fd, &byFd) == 0 && ::stat(path.constData(), &byName) == 0 && byFd.st_ino == byName.st_ino
           && byFd.st_dev == byName.st_dev;
}

FileState fileStateOf(const QByteArray &bytes)
{
    // Two 64-bit hashes of differing seeds: a change by another program is
    // told from the bytes read at a fraction of a cryptographic digest's time.
    QByteArray digest;
    for (const size_t seed : {size_t(0x9e3779b97f4a7c15ULL), size_t(0xc2b2ae3d27d4eb4fULL)}) {
        const size_t h = qHashBits(bytes.constData(), size_t(bytes.size()), seed);
        digest.append(reinterpret_cast<const char *>(&h), sizeof h);
    }
    return {true, bytes.size(), digest};
}

FileState fileState(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return {}; // nothing there (a folder is no file: its write fails and says so)
    if (!file.open(QIODevice::ReadOnly))
        return {true, file.size(), QByteArray()}; // not readable: never the state read
    return fileStateOf(file.readAll());
}

FileWriteTurn::FileWriteTurn(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        int locked;
        while ((locked = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0 || openFileIsNamed(m_fd, path))
            return; // no locks on this file system: written as before
        ::close(m_fd);
        m_fd = -1;
    }
}

FileWriteTurn::~FileWriteTurn()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool isReadOnlyFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(savedFileOf(path).absoluteFilePath());
    struct stat st;
    return ::stat(name.constData(), &st) == 0 && readOnlyByBits(st, name);
}

bool isWriteProtected(const QString &path)
{
    if (isReadOnlyFile(path))
        return true;
    const QByteArray folder = QFile::encodeName(savedFileOf(path).absolutePath());
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0
           && (errno == EACCES || errno == EPERM || errno == EROFS);
}

QString saveErrorReason(int errnum)
{
    switch (errnum) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘已满");
    case EFBIG: return QStringLiteral("文件超过了系统允许的大小（磁盘已满或达到了文件大小的限制）");
    case EACCES:
    case EPERM: return QStringLiteral("没有写入权限");
    case EROFS: return QStringLiteral("磁盘是只读的");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("找不到文件夹");
    case EISDIR: return QStringLiteral("同名的是一个文件夹");
    case EIO: return QStringLiteral("磁盘读写出错");
    default: return QString::fromLocal8Bit(std::strerror(errnum));
    }
}

void ignoreFileSizeSignal()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace fx
