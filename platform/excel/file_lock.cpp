#include "platform/excel/file_lock.h"
#include "common/gbk.h"
#include "common/save_file.h"
#include "platform/ui/ui_services.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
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

QString thisHost() { return QSysInfo::machineHostName(); }

bool onThisHost(const LockOwner &o) { return !o.host.isEmpty() && o.host.compare(thisHost(), Qt::CaseInsensitive) == 0; }

bool processGone(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

// Whether the file a process has open (the target of one of its /proc fd
// links) is the workbook: by the file's identity, or by its path where the
// file was replaced or removed since (the link then ends " (deleted)").
bool openFileIsWorkbook(const QString &fdLink, const struct stat &book, bool haveBook, const QStringList &paths)
{
    struct stat st;
    if (haveBook && ::stat(QFile::encodeName(fdLink).constData(), &st) == 0 && st.st_dev == book.st_dev
        && st.st_ino == book.st_ino)
        return true;
    QString target = QFile::symLinkTarget(fdLink);
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return !target.isEmpty() && paths.contains(target);
}

// Whether the LibreOffice that wrote a lock of this computer still has the
// workbook open: a LibreOffice process of the lock's user (named as its
// programs are) holding the file open, as LibreOffice does for as long as a
// document is open for editing. Any other LibreOffice of that user (another
// document, another profile, a conversion) is not the holder. A user this
// computer does not know runs nothing here. A process whose open files
// cannot be read, or a process list that cannot be read, counts as holding.
bool libreOfficeHolds(const QString &user, const QString &workbookPath)
{
    const passwd *pw = ::getpwnam(QFile::encodeName(user).constData());
    if (!pw)
        return false;
    const uid_t uid = pw->pw_uid;
    const QFileInfo file(workbookPath);
    struct stat book;
    const bool haveBook = ::stat(QFile::encodeName(file.absoluteFilePath()).constData(), &book) == 0;
    QStringList paths{file.absoluteFilePath()};
    if (const QString canonical = file.canonicalFilePath(); !canonical.isEmpty() && !paths.contains(canonical))
        paths << canonical;
    bool seenAny = false;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        bool number = false;
        it.fileName().toLongLong(&number);
        if (!number)
            continue;
        seenAny = true;
        struct stat st;
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || st.st_uid != uid)
            continue;
        QFile comm(dir + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().trimmed().startsWith("soffice"))
            continue;
        const QDir fds(dir + QStringLiteral("/fd"));
        if (!fds.isReadable()) {
            if (QFileInfo::exists(dir))
                return true; // its open files are not for this user to read: counted as holding
            continue;
        }
        for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (openFileIsWorkbook(fds.filePath(fd), book, haveBook, paths))
                return true;
    }
    return !seenAny;
}

QByteArray readStart(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
}

// LibreOffice's lock: one line of fields "name,user,computer,date,profile;"
// (a comma, semicolon or backslash in a field escaped by a backslash).
LockOwner officeLockOwner(const QByteArray &bytes)
{
    QStringList fields;
    QString field;
    bool escaped = false;
    for (const QChar c : QString::fromUtf8(bytes)) {
        if (escaped) {
            field += c;
            escaped = false;
        } else if (c == u'\\') {
            escaped = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u';') {
            break;
        } else {
            field += c;
        }
    }
    fields << field;
    LockOwner o;
    o.user = fields.value(1).trimmed();
    if (o.user.isEmpty())
        o.user = fields.value(0).trimmed();
    o.host = fields.value(2).trimmed();
    const QString date = fields.value(3).trimmed();
    const QDateTime t = QDateTime::fromString(date, QStringLiteral("dd.MM.yyyy HH:mm"));
    o.since = t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : date;
    return o;
}

// A spreadsheet program's owner file: the user's name as a byte count and
// that many bytes (the system code page) at its start, and the same name in
// UTF-16 (a 16-bit count first) from byte 54 where the file goes on so far.
// A file that does not read so names nobody, and is still a holder's.
LockOwner ownerFileOwner(const QByteArray &b)
{
    LockOwner o;
    const int n = b.isEmpty() ? 0 : uchar(b[0]);
    if (n < 1 || n > 53 || b.size() < 1 + n)
        return o;
    QString name = fx::fromGbk(b.mid(1, n));
    if (b.size() >= 56) {
        const int m = uchar(b[54]) | (uchar(b[55]) << 8);
        if (m >= 1 && m <= 54 && b.size() >= 56 + 2 * m) {
            QString wide;
            for (int i = 0; i < m; ++i)
                wide += QChar(char16_t(uchar(b[56 + 2 * i]) | (uchar(b[57 + 2 * i]) << 8)));
            name = wide;
        }
    }
    name = name.trimmed();
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Surrogate || c == QChar::ReplacementCharacter)
            return o;
    o.user = name;
    return o;
}

// Another program's lock file beside the workbook, and who it names.
bool otherProgramsLock(const QString &workbookPath, LockOwner *owner)
{
    const QFileInfo f = fx::savedFileOf(workbookPath);
    const QDir dir = f.absoluteDir();
    const QString office = dir.filePath(QStringLiteral(".~lock.%1#").arg(f.fileName()));
    const QString ownerFile = dir.filePath(QStringLiteral("~$%1").arg(f.fileName()));
    LockOwner o;
    if (QFileInfo::exists(office)) {
        o = officeLockOwner(readStart(office));
        o.lockFile = office;
        o.possiblyStale = onThisHost(o) && !o.user.isEmpty() && !libreOfficeHolds(o.user, f.absoluteFilePath());
    } else if (QFileInfo::exists(ownerFile)) {
        o = ownerFileOwner(readStart(ownerFile));
        o.lockFile = ownerFile;
    } else {
        return false;
    }
    o.foreign = true;
    if (owner)
        *owner = o;
    return true;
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
    QStringList parts;
    if (const QString text = lockOwnerText(owner); !text.isEmpty())
        parts << text;
    if (owner.foreign)
        parts << QStringLiteral("锁定文件“%1”").arg(QFileInfo(owner.lockFile).fileName());
    if (owner.possiblyStale)
        parts << QStringLiteral("那个程序似乎已不在运行，锁定文件可能是遗留的");
    return parts.isEmpty() ? QString() : QStringLiteral("（%1）").arg(parts.join(QStringLiteral("；")));
}

QString lockFileOf(const QString &workbookPath)
{
    const QFileInfo f = fx::savedFileOf(workbookPath);
    return f.absoluteDir().filePath(QStringLiteral(".~%1.lock").arg(f.fileName()));
}

LockResult takeWorkbookLock(const QString &workbookPath, LockOwner *owner)
{
    // Another program's mark counts whatever this process holds: that
    // program does not know this suite's lock.
    if (otherProgramsLock(workbookPath, owner))
        return LockResult::HeldByOther;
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
                if (owner) {
                    *owner = readOwner(fd);
                    owner->lockFile = lockPath;
                    owner->possiblyStale = onThisHost(*owner) && processGone(owner->pid);
                }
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

LockResult takeOverStaleLock(const QString &workbookPath, const LockOwner &owner, LockOwner *now)
{
    LockOwner current;
    const auto same = [&] {
        return current.lockFile == owner.lockFile && current.user == owner.user && current.host == owner.host
            && current.pid == owner.pid && current.since == owner.since && current.possiblyStale;
    };
    if (owner.foreign) {
        if (otherProgramsLock(workbookPath, &current)) {
            if (!same()) {
                if (now)
                    *now = current;
                return LockResult::HeldByOther;
            }
            ::unlink(QFile::encodeName(owner.lockFile).constData());
        }
    } else if (!owner.lockFile.isEmpty()) {
        // This suite's lock, still locked by a process that is not the one it names.
        const int fd = ::open(QFile::encodeName(owner.lockFile).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            current = readOwner(fd);
            ::close(fd);
            current.lockFile = owner.lockFile;
            current.possiblyStale = onThisHost(current) && processGone(current.pid);
            if (!same()) {
                if (now)
                    *now = current;
                return LockResult::HeldByOther;
            }
            ::unlink(QFile::encodeName(owner.lockFile).constData());
        }
    }
    return takeWorkbookLock(workbookPath, now);
}

LockResult askToTakeOverStaleLock(const QString &workbookPath, const LockOwner &owner, const QString &title, LockOwner *now,
                                  const QString &about)
{
    const MsgAnswer a = ui().messageBox(
        QStringLiteral("“%1”正由另一个程序打开编辑%2。\n\n%3若您确定没有程序在编辑它，可以删除锁定文件后继续。"
                       "是否删除锁定文件并继续？\n（选“是”删除锁定文件并继续；选“否”不继续，文件保持不变。）")
            .arg(QFileInfo(workbookPath).fileName(), lockOwnerNote(owner),
                 about.isEmpty() ? QString() : about + QStringLiteral("\n\n")),
        title, MsgButtons::YesNo, MsgIcon::Exclamation, MsgDefault::Second);
    if (a != MsgAnswer::Yes) {
        if (now)
            *now = owner;
        return LockResult::HeldByOther;
    }
    return takeOverStaleLock(workbookPath, owner, now);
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
