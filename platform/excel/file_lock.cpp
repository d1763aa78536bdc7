#include "platform/excel/file_lock.h"
#include "common/save_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace fx::excel {

namespace {

struct Held {
    int fd = -1;
    int count = 0;
    QString lockPath;
};

QMutex g_mutex;
QHash<QString, Held> g_held; // by the workbook's resolved path

QString key(const QString &workbookPath) { return fx::savedFileOf(workbookPath).absoluteFilePath(); }

QString userName()
{
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::getuid());
}

LockOwner readOwner(int fd)
{
    LockOwner o;
    char buf[2048];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    if (n <= 0)
        return o;
    for (const QString &line : QString::fromUtf8(buf, n).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString k = line.left(eq), v = line.mid(eq + 1).trimmed();
        if (k == u"user")
            o.user = v;
        else if (k == u"host")
            o.host = v;
        else if (k == u"pid")
            o.pid = v.toLongLong();
        else if (k == u"since")
            o.since = v;
    }
    return o;
}

} // namespace

QString lockOwnerText(const LockOwner &who)
{
    QStringList owner;
    if (!who.user.isEmpty())
        owner << QStringLiteral("用户 %1").arg(who.user);
    if (!who.host.isEmpty())
        owner << QStringLiteral("计算机 %1").arg(who.host);
    if (who.pid > 0)
        owner << QStringLiteral("进程 %1").arg(who.pid);
    if (!who.since.isEmpty())
        owner << QStringLiteral("%1 起").arg(who.since);
    return owner.join(QStringLiteral("，"));
}

QString lockOwnerNote(const LockOwner &owner)
{
    const QString text = lockOwnerText(owner);
    return text.isEmpty() ? QString() : QStringLiteral("（%1）").arg(text);
}

QString lockFileOf(const QString &workbookPath)
{
    const QFileInfo f = fx::savedFileOf(workbookPath);
    return f.absoluteDir().filePath(QStringLiteral(".~%1.lock").arg(f.fileName()));
}

LockResult takeWorkbookLock(const QString &workbookPath, LockOwner *owner)
{
    const QString k = key(workbookPath);
    QMutexLocker lock(&g_mutex);
    if (auto it = g_held.find(k); it != g_held.end()) {
        ++it->count;
        return LockResult::Taken;
    }
    const QString lockPath = lockFileOf(workbookPath);
    const QByteArray path = QFile::encodeName(lockPath);
    // A file another program unlinks between our open and our lock is
    // opened again, so the lock held is always the one on the name.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return LockResult::NotPossible;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            if (e == EWOULDBLOCK) {
                if (owner)
                    *owner = readOwner(fd);
                ::close(fd);
                return LockResult::HeldByOther;
            }
            ::close(fd);
            return LockResult::NotPossible;
        }
        if (!fx::openFileIsNamed(fd, path)) {
            ::close(fd);
            continue;
        }
        // Ours now, whether new or left by a program that ended: say who holds it.
        const QByteArray text = QStringLiteral("user=%1\nhost=%2\npid=%3\nsince=%4\n")
                                    .arg(userName(), QSysInfo::machineHostName())
                                    .arg(qint64(::getpid()))
                                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                                    .toUtf8();
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size()) {
            // The lock still holds; only the words about its owner are missing.
        }
        g_held.insert(k, {fd, 1, lockPath});
        return LockResult::Taken;
    }
    return LockResult::NotPossible;
}

void releaseWorkbookLock(const QString &workbookPath)
{
    const QString k = key(workbookPath);
    QMutexLocker lock(&g_mutex);
    auto it = g_held.find(k);
    if (it == g_held.end() || --it->count > 0)
        return;
    // Removed while still locked, so no other program takes over a name about to go.
    ::unlink(QFile::encodeName(it->lockPath).constData());
    ::close(it->fd);
    g_held.erase(it);
}

} // namespace fx::excel
