#include "scratch.h"

#include "gbk.h"
#include "paths.h"
#include "save_file.h"
#include "vb.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx {

namespace {

const QString kPrefix = QStringLiteral(".~scratch.");

// A folder of an ended program is removed only when nothing in it changed
// for this long: a program started on one of its files has had time to open
// and hold it.
constexpr time_t kQuietSeconds = 60;

struct OwnFolder {
    QString path;
    QByteArray encoded;
    int fd = -1; // open on the folder, holding its lock
    QList<QPair<QString, time_t>> runFiles; // given by newRunScratchFile, when; not yet tidied
    quint64 lastRun = 0;  // the number of the last run file given
};

QMutex &foldersMutex()
{
    static QMutex m;
    return m;
}

// This process's folders, by shared folder.
QHash<QString, OwnFolder> &ownFolders()
{
    static QHash<QString, OwnFolder> folders;
    return folders;
}

QString sharedKey(const QString &sharedFolder)
{
    return QDir::cleanPath(QFileInfo(normalFolder(sharedFolder)).absoluteFilePath());
}

// The program's name as part of a folder name: letters, digits, "-" and "_".
QString programTag()
{
    QString tag;
    const QString name = QCoreApplication::applicationName();
    for (const QChar c : name)
        if (tag.size() < 24 && c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')))
            tag += c;
    return tag.isEmpty() ? QStringLiteral("fx") : tag;
}

bool changedWithin(const struct stat &st, time_t now, time_t quiet = kQuietSeconds) { return now - st.st_mtime < quiet; }

// The regular file is open with an exclusive lock (no program holds it),
// else -1.
int lockUnheld(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Nothing in the folder changed for `quiet` seconds and no program holds one
// of its files.
bool quietAndUnheld(const QString &folder, time_t now, time_t quiet)
{
    struct stat st;
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || changedWithin(st, now, quiet))
        return false;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray path = QFile::encodeName(it.next());
        if (::lstat(path.constData(), &st) != 0 || changedWithin(st, now, quiet))
            return false;
        if (!S_ISREG(st.st_mode))
            continue;
        const int fd = lockUnheld(path);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// Removes the run files of this program that are quiet and unheld (removed
// while locked); the others stay on the list for a later run.
void tidyRunFiles(OwnFolder &own)
{
    const time_t now = ::time(nullptr);
    QList<QPair<QString, time_t>> kept;
    for (const auto &file : std::as_const(own.runFiles)) {
        const QByteArray path = QFile::encodeName(file.first);
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            // Not written yet, or gone: given up once a minute has passed.
            if (now - file.second < kQuietSeconds)
                kept << file;
            continue;
        }
        const int fd = changedWithin(st, now) ? -1 : lockUnheld(path);
        if (fd < 0) {
            kept << file;
            continue;
        }
        ::unlink(path.constData());
        ::close(fd);
    }
    own.runFiles = kept;
}

// Removes the folders of ended programs beside this program's own: those
// whose lock this program takes (their program is gone) and that are quiet
// and unheld; those of this program's kind without the quiet minute where
// `ownKindAtOnce`. The lock is kept while the folder is removed, so a
// program that has just made the folder and not yet locked it finds it
// taken and makes another.
void tidyEnded(const QString &shared, const QString &own, bool ownKindAtOnce = false)
{
    const QString ownKind = kPrefix + programTag() + QLatin1Char('.');
    const time_t now = ::time(nullptr);
    const QStringList names =
        QDir(shared).entryList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = shared + QLatin1Char('/') + name;
        if (path == own)
            continue;
        const QByteArray encoded = QFile::encodeName(path);
        const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue; // another user's, or gone
        const time_t quiet = ownKindAtOnce && name.startsWith(ownKind) ? 0 : kQuietSeconds;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && openFileIsNamed(fd, encoded) && quietAndUnheld(path, now, quiet))
            QDir(path).removeRecursively();
        ::close(fd);
    }
}

// Makes and locks a new folder of this program in the shared folder.
OwnFolder makeOwnFolder(const QString &shared)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = QFile::encodeName(shared + QLatin1Char('/') + kPrefix + programTag() + QStringLiteral(".XXXXXX"));
        if (!::mkdtemp(name.data())) {
            const int e = errno;
            throw VbError(75, QStringLiteral("无法在文件夹“%1”中建立临时文件夹：%2").arg(shownPath(shared), saveErrorReason(e)));
        }
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue; // removed at once by another program's tidying
        // The folder is this program's once it holds the lock under that
        // name: a tidying program may have taken it in the instant before.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            if (e != ENOLCK && e != EOPNOTSUPP) {
                ::close(fd);
                continue;
            }
            // No locks on this file system: no program tidies there either.
        } else if (!openFileIsNamed(fd, name)) {
            ::close(fd);
            continue;
        }
        return OwnFolder{QFile::decodeName(name), name, fd};
    }
    throw VbError(75, QStringLiteral("无法在文件夹“%1”中建立临时文件夹").arg(shownPath(shared)));
}

} // namespace

namespace {

// This process's folder in the shared folder, made when missing; called with
// the folders' mutex held.
OwnFolder &ownFolderOf(const QString &sharedFolder)
{
    const QString shared = sharedKey(sharedFolder);
    QHash<QString, OwnFolder> &folders = ownFolders();
    auto it = folders.find(shared);
    if (it != folders.end()) {
        if (openFileIsNamed(it->fd, it->encoded))
            return *it;
        // Removed (a test, or a user emptying temp): a new one is made.
        ::close(it->fd);
        folders.erase(it);
    }
    if (!QFileInfo(shared).isDir())
        throw VbError(76, missingFolderText(shared));
    const OwnFolder own = makeOwnFolder(shared);
    it = folders.insert(shared, own);
    tidyEnded(shared, own.path);
    return *it;
}

} // namespace

QString ownScratchFolder(const QString &sharedFolder)
{
    QMutexLocker lock(&foldersMutex());
    return ownFolderOf(sharedFolder).path;
}

QString ownScratchFile(const QString &sharedFolder, const QString &name)
{
    return ownScratchFolder(sharedFolder) + QLatin1Char('/') + name;
}

void clearEndedScratch(const QString &sharedFolder, bool ownKindAtOnce)
{
    QMutexLocker lock(&foldersMutex());
    const QString shared = sharedKey(sharedFolder);
    if (!QFileInfo(shared).isDir())
        return;
    const auto it = ownFolders().constFind(shared);
    tidyEnded(shared, it == ownFolders().constEnd() ? QString() : it->path, ownKindAtOnce);
}

QString newRunScratchFile(const QString &sharedFolder, const QString &name)
{
    QMutexLocker lock(&foldersMutex());
    OwnFolder &own = ownFolderOf(sharedFolder);
    tidyRunFiles(own);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // The folder is this process's alone, so a number not used before names
    // a file no one else makes; one left there by a removed folder's run is
    // passed over.
    for (;;) {
        const QString path = own.path + QLatin1Char('/') + base + QLatin1Char('-') + QString::number(++own.lastRun) + extension;
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
            continue;
        own.runFiles.append({path, ::time(nullptr)});
        return path;
    }
}

bool publishScratchFile(const QString &ownFile, const QString &sharedFile, QString *error)
{
    QFile own(ownFile);
    if (!own.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件“%1”").arg(shownPath(ownFile));
        return false;
    }
    return writeFileAtomic(sharedFile, own.readAll(), error);
}

bool inScratchFolder(const QString &sharedFolder, const QString &path)
{
    const QString shared = sharedKey(sharedFolder);
    QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    if (folder == shared)
        return true;
    // A program's own folder inside it, or a folder of that.
    while (!folder.isEmpty()) {
        const QFileInfo info(folder);
        if (info.absolutePath() == shared)
            return info.fileName().startsWith(kPrefix);
        const QString up = info.absolutePath();
        if (up == folder)
            break;
        folder = up;
    }
    return false;
}

void ScratchFileHold::hold(const QString &path)
{
    release();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

bool ScratchFileHold::contents(QByteArray &bytes) const
{
    bytes.clear();
    if (m_fd < 0)
        return false;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buffer, n);
        at += n;
    }
}

void ScratchFileHold::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

namespace {

// The hidden file of a numbered save: ".计算书0.docx.PID-K.part".
QString hiddenSaveName(const QString &pattern, qint64 pid, int k)
{
    return QStringLiteral(".%1.%2-%3.part").arg(pattern.arg(0)).arg(pid).arg(k);
}

} // namespace

QString reserveNumberedFile(const QString &folder, const QString &pattern, QString *error)
{
    for (int n = 1; n < 1000000; ++n) {
        const QString path = joinPath(folder, pattern.arg(n));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        const int e = errno;
        if (e != EEXIST) {
            if (error)
                *error = QStringLiteral("无法写入文件“%1”：%2").arg(shownPath(path), saveErrorReason(e));
            return QString();
        }
    }
    if (error)
        *error = QStringLiteral("文件夹“%1”中的编号已用完").arg(shownPath(folder));
    return QString();
}

QString saveNumberedFile(const QString &folder, const QString &pattern, const std::function<bool(const QString &, QString *)> &write,
                         QString *error, const QString &workFolder)
{
    // The hidden file, named after the pattern and this process.
    QString hidden;
    for (int k = 0; hidden.isEmpty() && k < 1000; ++k) {
        const QString candidate = joinPath(workFolder.isEmpty() ? folder : workFolder, hiddenSaveName(pattern, ::getpid(), k));
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            hidden = candidate;
        } else if (errno != EEXIST) {
            if (error)
                *error = QStringLiteral("无法写入文件“%1”：%2").arg(shownPath(candidate), saveErrorReason(errno));
            return QString();
        }
    }
    if (hidden.isEmpty() || !write(hidden, error)) {
        if (!hidden.isEmpty())
            QFile::remove(hidden);
        return QString();
    }
    const QByteArray from = QFile::encodeName(hidden);
    for (int n = 1; n < 1000000; ++n) {
        const QString path = joinPath(folder, pattern.arg(n));
        if (::link(from.constData(), QFile::encodeName(path).constData()) == 0) {
            ::unlink(from.constData());
            return path;
        }
        const int e = errno;
        if (e == EEXIST)
            continue;
        if (e == EPERM || e == EOPNOTSUPP || e == ENOSYS || e == EXDEV || e == EMLINK) {
            // No hard links here: the name reserved empty, then the written file renamed over it.
            const QString target = reserveNumberedFile(folder, pattern, error);
            if (!target.isEmpty() && ::rename(from.constData(), QFile::encodeName(target).constData()) == 0)
                return target;
            if (!target.isEmpty()) {
                if (error)
                    *error = QStringLiteral("无法写入文件“%1”：%2").arg(shownPath(target), saveErrorReason(errno));
                QFile::remove(target);
            }
            QFile::remove(hidden);
            return QString();
        }
        if (error)
            *error = QStringLiteral("无法写入文件“%1”：%2").arg(shownPath(path), saveErrorReason(e));
        QFile::remove(hidden);
        return QString();
    }
    QFile::remove(hidden);
    if (error)
        *error = QStringLiteral("文件夹“%1”中的编号已用完").arg(shownPath(folder));
    return QString();
}

void clearEndedNumberedSaves(const QString &folder, const QString &pattern)
{
    const QString start = QStringLiteral(".%1.").arg(pattern.arg(0));
    for (const QString &name : QDir(folder).entryList({start + QStringLiteral("*.part")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString tail = name.mid(start.size()).chopped(5); // "PID-K"
        bool okPid = false, okK = false;
        const qint64 pid = tail.section(QLatin1Char('-'), 0, 0).toLongLong(&okPid);
        const int k = tail.section(QLatin1Char('-'), 1).toInt(&okK);
        if (!okPid || !okK || pid <= 0 || hiddenSaveName(pattern, pid, k) != name)
            continue;
        // Its process has ended (one that runs, also under another user, is left alone).
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(joinPath(folder, name));
    }
}

} // namespace fx
