#include "platform/excel/show_workbook.h"
#include "platform/excel/application.h"
#include "platform/excel/file_lock.h"
#include "common/paths.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fx::excel {

namespace {

// A workbook handed over less than this long ago may not be open yet in the
// program started on it, while the program that wrote it still runs.
constexpr qint64 kHandOverSeconds = 60;

// The workbooks this route wrote into a folder and that are still as it
// wrote them: the hidden list ".~exported.list" there, one line a workbook
// (name, computer, process, and the file's size, time and identity as
// written). It is locked while a hand-over reads and rewrites it, so two
// programs handing over into one folder take turns (and never take the same
// free name).
class ExportList {
public:
    explicit ExportList(const QString &folder) : m_folder(folder)
    {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".~exported.list")));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd); // no list here: earlier hand-overs are not cleared, this one is not listed
                m_fd = -1;
                return;
            }
        }
        QByteArray text;
        char buf[65536];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(m_fd, buf, sizeof buf, at);
            if (n <= 0)
                break;
            text.append(buf, n);
            at += n;
        }
        for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() != 8)
                continue; // damaged: that workbook is simply not cleared
            Entry e{f[0], f[1], f[2].toLongLong(), {}};
            e.stamp.valid = true;
            e.stamp.size = f[3].toLongLong();
            e.stamp.mtimeSec = f[4].toLongLong();
            e.stamp.mtimeNsec = f[5].toLongLong();
            e.stamp.inode = f[6].toULongLong();
            e.stamp.device = f[7].toULongLong();
            if (!e.name.isEmpty() && !e.name.contains(QLatin1Char('/')) && e.pid > 0)
                m_entries.append(e);
        }
    }
    ~ExportList()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ExportList(const ExportList &) = delete;
    ExportList &operator=(const ExportList &) = delete;

    // Removes the earlier workbooks no longer in use: still as written (a
    // workbook the user changed and saved is his and stays), open in no
    // program (its lock is taken while it is removed, so none opens it
    // meanwhile) and handed over, that is, its writer is gone or it was
    // written a while ago. Those that are gone or changed leave the list.
    // Returns a line for each one kept because another program's lock file
    // is beside it, naming its holder (the user may close that program, or
    // remove a lock file left over); the others are kept without a word.
    QStringList clearUnused(const Application *app)
    {
        const QString host = QSysInfo::machineHostName();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QList<Entry> kept;
        QStringList heldElsewhere;
        for (const Entry &e : std::as_const(m_entries)) {
            const QString path = QDir(m_folder).filePath(e.name);
            if (Workbook::diskStampOf(path) != e.stamp)
                continue; // gone, or the user's now
            const bool writerGone = e.host == host && ::kill(pid_t(e.pid), 0) != 0 && errno == ESRCH;
            if ((!writerGone && now - e.stamp.mtimeSec < kHandOverSeconds) || openIn(app, path)) {
                kept.append(e);
                continue;
            }
            LockOwner who;
            if (const LockResult lock = takeWorkbookLock(path, &who); lock != LockResult::Taken) {
                kept.append(e);
                if (lock == LockResult::HeldByOther && who.foreign)
                    heldElsewhere << QStringLiteral("之前导出的“%1”正由另一个程序打开编辑%2，保留未删除。")
                                         .arg(e.name, lockOwnerNote(who));
                continue;
            }
            QFile::remove(path);
            releaseWorkbookLock(path);
        }
        m_entries = kept;
        return heldElsewhere;
    }

    // Lists a workbook just written and writes the list back.
    void add(const QString &path)
    {
        const Workbook::DiskStamp stamp = Workbook::diskStampOf(path);
        if (stamp.valid)
            m_entries.append({QFileInfo(path).fileName(), QSysInfo::machineHostName(), qint64(::getpid()), stamp});
    }
    void write()
    {
        if (m_fd < 0)
            return;
        QByteArray text;
        for (const Entry &e : std::as_const(m_entries))
            text += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\n")
                        .arg(e.name, e.host)
                        .arg(e.pid)
                        .arg(e.stamp.size)
                        .arg(e.stamp.mtimeSec)
                        .arg(e.stamp.mtimeNsec)
                        .arg(e.stamp.inode)
                        .arg(e.stamp.device)
                        .toUtf8();
        // A list cut short only leaves some earlier workbooks uncleared.
        if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, text.constData(), size_t(text.size()), 0) != text.size()) {
        }
    }

private:
    struct Entry {
        QString name, host;
        qint64 pid = 0;
        Workbook::DiskStamp stamp;
    };
    static bool openIn(const Application *app, const QString &path)
    {
        if (app)
            for (const Workbook *b : app->workbooks()->list())
                if (QFileInfo(b->fullName()) == QFileInfo(path))
                    return true;
        return false;
    }
    QString m_folder;
    int m_fd = -1;
    QList<Entry> m_entries;
};

} // namespace

QString firstFreeWorkbookPath(const QString &folder)
{
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString candidate = dir.filePath(QStringLiteral("工作簿%1.xlsx").arg(n));
        if (!QFileInfo::exists(candidate) && !QFileInfo::exists(lockFileOf(candidate)))
            return candidate;
    }
}

HandedOver saveAndShowWorkbook(Workbook *book, const QString &folder, const QString &programFolder)
{
    if (!book)
        throw VbError::standard(91);
    if (!QDir().mkpath(folder))
        throw VbError(76, QStringLiteral("不能建立文件夹 %1").arg(fx::shownPath(folder)));
    QString path;
    QStringList heldElsewhere;
    {
        ExportList earlier(folder);
        heldElsewhere = earlier.clearUnused(book->application());
        path = firstFreeWorkbookPath(folder);
        try {
            book->saveAs(path); // raises on failure; the file is written whole or not at all
        } catch (...) {
            earlier.write();
            throw;
        }
        earlier.add(path);
        earlier.write();
    }
    if (!QFileInfo(path).isFile())
        throw VbError(75, QStringLiteral("文件 %1 没有写成").arg(fx::shownPath(path)));
    // The workbook is handed over: closed here, so its lock is gone before
    // the program that opens it looks, and the user edits and saves it there.
    book->close(false);
    const QString shell = QDir(programFolder).filePath(QStringLiteral("fenestrix-shell"));
    const QFileInfo shellInfo(shell);
    if (!(shellInfo.isFile() && shellInfo.isExecutable() && fx::ui().startProgram(shell, {path})))
        fx::ui().openDocument(path);
    return {path, heldElsewhere};
}

} // namespace fx::excel
