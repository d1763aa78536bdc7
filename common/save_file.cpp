#include "save_file.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx {

namespace {

// A leftover younger than this may belong to a save that has just created
// its file and not yet locked it.
constexpr time_t kLeftoverAge = 60;

// Removes the temporary files of earlier saves of the same file that were
// killed before their rename: only those no running save holds locked.
void removeLeftovers(const QDir &dir, const QString &fileName)
{
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    const time_t now = ::time(nullptr);
    for (const QString &name : names) {
        if (!isSaveTemporaryOf(name, fileName))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= kLeftoverAge
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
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
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    auto fail = [&](int e) {
        ::unlink(tmp.constData());
        ::close(fd);
        return e;
    };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP)
        return fail(errno);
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

} // namespace fx
