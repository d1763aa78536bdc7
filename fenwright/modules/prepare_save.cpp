#include "prepare_save.h"

#include "common/paths.h"
#include "common/vb.h"
#include "platform/excel/excel.h"
#include "platform/excel/file_lock.h"
#include "platform/ui/ui_services.h"

#include "common/save_file.h"
#include "platform/excel/xlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenwright {

namespace {
const QString kTitle = QStringLiteral("系统提示");
}

void showCurrentError(const QString &description, bool exclamation)
{
    fx::ui().messageBox(QStringLiteral("当前错误:") + description, kTitle, fx::MsgButtons::OK,
                        exclamation ? fx::MsgIcon::Exclamation : fx::MsgIcon::None);
}

namespace {

// Renames without replacing: 0, or the errno (EEXIST when the name is taken).
int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link refuses an existing name too.
    if (::link(f.constData(), t.constData()) != 0)
        return errno;
    ::unlink(f.constData());
    return 0;
}

// Renames over whatever has the name: 0, or the errno.
int renameReplacing(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

// The name a run sets folder/NAME aside under: ".~NAME.oldN".
QString keptName(const QString &fileName, qint64 n) { return QStringLiteral(".~%1.old%2").arg(fileName).arg(n); }

// Moves the file to the first free name ".~NAME.oldN" of its folder (an
// earlier kept file is never replaced, and the numbers never run out):
// *kept is that name; 0, or the errno of the rename that failed.
int setAside(const QString &path, QString *kept)
{
    const QFileInfo f(path);
    for (qint64 n = 1;; ++n) {
        *kept = f.dir().filePath(keptName(f.fileName(), n));
        const int e = renameNoReplace(path, *kept);
        if (e != EEXIST)
            return e;
    }
}

QString renameFailure(const QString &from, const QString &to, int error)
{
    return fx::VbError::standardDescription(75)
        + QStringLiteral(":“%1”无法改名为“%2”（%3）。").arg(fx::shownPath(from), fx::shownPath(to), fx::saveErrorReason(error));
}

// The workbook of this application saved as path, if one is open.
fx::excel::Workbook *openWorkbookAt(fx::excel::Application *app, const QString &path)
{
    if (!app)
        return nullptr;
    const QString target = QFileInfo(path).absoluteFilePath();
    for (fx::excel::Workbook *book : app->workbooks()->list())
        if (!book->path().isEmpty() && QFileInfo(book->fullName()).absoluteFilePath() == target)
            return book;
    return nullptr;
}

// Whether the file holds nothing (Workbook::holdsNothing): what an output
// job saves before it fills its workbook, so what a killed run leaves, and
// all a job that found nothing leaves. An empty file counts too; a file the
// engine cannot read does not.
bool holdsNothing(const QString &path, int headingRows = 0)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() == 0)
        return true;
    try {
        fx::excel::Workbook book(nullptr);
        fx::excel::readXlsx(&book, path);
        return book.holdsNothing(headingRows);
    } catch (...) {
        return false;
    }
}

struct KeptFile {
    QString path;
    qint64 number = 0;
    qint64 setAsideNs = 0; // when it was renamed to its kept name (its change time)
};

// The files runs set aside in the folder, by the output's file name, oldest
// first. Only output workbooks are set aside ("NAME.xls"): a file of a like
// name that another program keeps beside one of its own is none of ours.
QMap<QString, QList<KeptFile>> keptFilesIn(const QString &folder)
{
    static const QRegularExpression keptPattern(QStringLiteral("^\\.~(.+\\.xls)\\.old([1-9][0-9]*)$"));
    const QDir dir(folder);
    QMap<QString, QList<KeptFile>> byOutput;
    for (const QString &entry : dir.entryList({QStringLiteral(".~*.xls.old*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = keptPattern.match(entry);
        struct stat st;
        const QString path = dir.filePath(entry);
        if (!m.hasMatch() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        byOutput[m.captured(1)].append({path, m.captured(2).toLongLong(),
                                        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec});
    }
    for (QList<KeptFile> &kept : byOutput)
        std::sort(kept.begin(), kept.end(), [](const KeptFile &a, const KeptFile &b) {
            return a.setAsideNs != b.setAsideNs ? a.setAsideNs < b.setAsideNs : a.number < b.number;
        });
    return byOutput;
}

// A lock (flock) on a file a run sets aside: the run holds it from before
// the file is renamed until the file is removed or back under its name, so
// a kept file whose lock nobody holds was left by a run that ended without
// settling (killed, crashed). -1 when the file cannot be opened.
int lockKeptFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -2;
    }
    return fd;
}

// The kept files of one output that a killed run left, locked for as long
// as this object lives, so that no other program sorts them out meanwhile.
// None when a running program holds one of them (its run has not settled:
// what it keeps aside is no leftover).
class Leftovers {
public:
    Leftovers(const QString &outputPath, const QList<KeptFile> &kept) : m_path(outputPath)
    {
        for (const KeptFile &k : kept) {
            const int fd = lockKeptFile(k.path);
            if (fd == -2) {
                release();
                return;
            }
            if (fd >= 0) {
                m_fds << fd;
                m_files << k;
            }
        }
    }
    // Those of folder/NAME.
    static QList<KeptFile> keptOf(const QString &outputPath)
    {
        const QFileInfo f(outputPath);
        return keptFilesIn(f.absolutePath()).value(f.fileName());
    }
    explicit Leftovers(const QString &outputPath) : Leftovers(outputPath, keptOf(outputPath)) {}
    Leftovers(const Leftovers &) = delete;
    Leftovers &operator=(const Leftovers &) = delete;
    ~Leftovers() { release(); }

    bool isEmpty() const { return m_files.isEmpty(); }
    const QList<KeptFile> &files() const { return m_files; }
    // Where the earlier file is kept, in words for a message: "上次运行没有
    // 正常结束，原有的文件保存在“…”。"; empty when nothing was left.
    QString note() const
    {
        if (m_files.isEmpty())
            return QString();
        QStringList where;
        for (qsizetype i = m_files.size() - 1; i >= 0; --i)
            where << QStringLiteral("“%1”").arg(fx::shownPath(m_files[i].path));
        return QStringLiteral("上次运行没有正常结束，“%1”原有的文件保存在%2。")
            .arg(QFileInfo(m_path).fileName(), where.join(QStringLiteral("、")));
    }

private:
    void release()
    {
        for (const int fd : m_fds)
            ::close(fd);
        m_fds.clear();
        m_files.clear();
    }
    QString m_path;
    QList<int> m_fds;
    QList<KeptFile> m_files;
};

// The first free name "NAME(原有).xls", "NAME(原有2).xls" … beside the output,
// under which a kept file is given back to the user: *shown is that name;
// 0, or the errno of the rename that failed.
int keepVisibly(const QString &keptPath, const QString &outputPath, QString *shown)
{
    const QFileInfo f(outputPath);
    const QString base = f.completeBaseName(), suffix = f.suffix().isEmpty() ? QString() : QLatin1Char('.') + f.suffix();
    for (qint64 n = 1;; ++n) {
        *shown = f.dir().filePath(base + (n == 1 ? QStringLiteral("(原有)") : QStringLiteral("(原有%1)").arg(n)) + suffix);
        const int e = renameNoReplace(keptPath, *shown);
        if (e != EEXIST)
            return e;
    }
}

// Sorts out one output's kept files, oldest first: each was at the output's
// name before the next one (the last, before what is there now). From the
// newest back, a kept file goes back to the name while what stands there is
// missing or holds nothing (the workbook a killed run saved before filling
// it). Once a file with content stands there, an older kept file is never
// removed unseen: one with content takes a visible name beside the output
// ("NAME(原有).xls"), one that holds nothing (a killed run's empty
// workbook, set aside by a later run) goes. Lines for the message.
QStringList recoverOutput(const QString &path, const QList<KeptFile> &kept)
{
    QStringList visible;
    int emptyRemoved = 0;
    bool putBack = false;
    QStringList stuck;
    // Whether the file at the name holds nothing: read once for each file
    // that stands there, not again for every older kept file.
    bool known = false, emptyThere = false;
    for (qsizetype i = kept.size() - 1; i >= 0; --i) {
        const QString &k = kept[i].path;
        const QFileInfo now(path);
        if (now.exists() && !now.isFile())
            break; // not a file of ours: left as it is
        if (now.exists() && !known) {
            emptyThere = holdsNothing(path);
            known = true;
        }
        int error = 0;
        if (!now.exists()) {
            error = renameNoReplace(k, path);
        } else if (emptyThere) {
            error = renameReplacing(k, path);
        } else if (holdsNothing(k)) {
            if (QFile::remove(k))
                ++emptyRemoved;
            continue;
        } else {
            QString shown;
            if (const int e = keepVisibly(k, path, &shown); e == 0) {
                visible << QStringLiteral("“%1”").arg(fx::shownPath(shown));
            } else {
                stuck << QStringLiteral("“%1”已在其后重新生成，原有的文件仍保存在“%2”（%3）。")
                             .arg(fx::shownPath(path), fx::shownPath(k), fx::saveErrorReason(e));
            }
            continue;
        }
        if (error == 0) {
            putBack = true;
            known = false; // another file stands there now
        } else {
            stuck << QStringLiteral("“%1”没有放回，原有的文件保存在“%2”（%3）。")
                         .arg(fx::shownPath(path), fx::shownPath(k), fx::saveErrorReason(error));
            break;
        }
    }
    QStringList lines;
    if (putBack)
        lines << QStringLiteral("“%1”没有重新生成，原有的文件已放回。").arg(fx::shownPath(path));
    lines << stuck;
    if (!visible.isEmpty())
        lines << QStringLiteral("“%1”已在其后重新生成，原有的文件已改名为%2保留。")
                     .arg(fx::shownPath(path), visible.join(QStringLiteral("、")));
    if (emptyRemoved > 0)
        lines << QStringLiteral("“%1”已在其后重新生成，留下的空工作簿%2已删除。")
                     .arg(fx::shownPath(path), QStringLiteral("%1个").arg(emptyRemoved));
    return lines;
}

const QString kTidiedHeading = QStringLiteral("上次运行没有正常结束，它留下的文件已整理：\n");

} // namespace

SaveDecision askSaveXls(fx::excel::Application &app, const QString &folder, const QString &name,
                        const QStringList &taken)
{
    SaveDecision d;
    d.path = fx::joinPath(folder, name + QStringLiteral(".xls"));
    const QString withExt = name + QStringLiteral(".xls");
    // Where a killed run left the earlier file, each refusal says so: it
    // stays there until the output is free.
    auto leftoverLine = [&] {
        const QString note = Leftovers(d.path).note();
        return note.isEmpty() ? QString() : QLatin1Char('\n') + note;
    };
    for (const fx::excel::Workbook *book : app.workbooks()->list()) {
        if (book->name() == withExt || book->name() == name) {
            fx::ui().messageBox(QStringLiteral("请关闭当前已打开的") + name + QStringLiteral("表格文件后再试！") + leftoverLine(),
                                kTitle, fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
            app.setScreenUpdating(true);
            d.stop = true;
            return d;
        }
    }
    // A workbook another program has open for editing is refused as one open
    // here is: replacing it under that program loses what it shows.
    fx::excel::LockOwner who;
    fx::excel::LockResult lock = fx::excel::takeWorkbookLock(d.path, &who);
    // A lock its holder may have left behind is the user's to judge.
    if (lock == fx::excel::LockResult::HeldByOther && who.possiblyStale)
        lock = fx::excel::askToTakeOverStaleLock(d.path, who, kTitle, &who, Leftovers(d.path).note());
    switch (lock) {
    case fx::excel::LockResult::Taken: d.locked = true; break;
    case fx::excel::LockResult::NotPossible: break;
    case fx::excel::LockResult::HeldByOther: {
        fx::ui().messageBox(QStringLiteral("请关闭当前已打开的") + name + QStringLiteral("表格文件后再试！\n")
                                + QStringLiteral("“%1”正由另一个程序打开编辑%2，本次运行没有写入它，也没有运行任何任务。")
                                      .arg(fx::shownPath(d.path), fx::excel::lockOwnerNote(who))
                                + leftoverLine(),
                            kTitle, fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
        app.setScreenUpdating(true);
        d.stop = true;
        return d;
    }
    }
    // What a killed run left of this output is settled before the question,
    // so that the question is about the earlier file, not about the empty
    // workbook that run saved in its place.
    if (const Leftovers left(d.path); !left.isEmpty()) {
        if (const QStringList lines = recoverOutput(d.path, left.files()); !lines.isEmpty())
            fx::ui().messageBox(kTidiedHeading + lines.join(QLatin1Char('\n')), kTitle, fx::MsgButtons::OK,
                                fx::MsgIcon::Information);
    }
    if (!QFileInfo(d.path).isFile())
        return d;

    const fx::MsgAnswer a = fx::ui().messageBox(
        fx::shownPath(folder, withExt) + QStringLiteral("已经存在!\r\n覆盖请选“是”，改名请选“否”，退出请选“取消”"), kTitle,
        fx::MsgButtons::YesNoCancel, fx::MsgIcon::None, fx::MsgDefault::Third); // Enter: 退出, nothing changes
    if (a == fx::MsgAnswer::Yes) {
        // A file the user may not write is not replaced: the run would set it
        // aside by renaming it, which its folder allows.
        if (fx::isReadOnlyFile(d.path)) {
            showCurrentError(fx::VbError::standardDescription(75)
                             + QStringLiteral(":“%1”是只读文件，不能覆盖。本次运行没有写入它，也没有运行任何任务。")
                                   .arg(fx::shownPath(d.path)));
            d.stop = true;
            return d;
        }
        d.action = SaveDecision::Replace;
        return d;
    }
    if (a != fx::MsgAnswer::No) {
        d.stop = true;
        return d;
    }
    // The name offered is one the rename can take: "材料统计1" when it is
    // free, else the first free "材料统计2", "材料统计3" … (a second 否 on
    // another run offered "材料统计1" again, and Enter ended in "文件已存在").
    QString offered;
    for (int n = 1; offered.isEmpty(); ++n) {
        const QString candidate = name + QString::number(n);
        const QString path = fx::joinPath(folder, candidate + QStringLiteral(".XLS"));
        if (!QFileInfo::exists(path) && !taken.contains(path))
            offered = candidate;
    }
    const fx::InputResult entry = fx::ui().inputBox(QStringLiteral("请输入更改后的文件名"), kTitle, offered);
    if (entry.cancelled || entry.text.isEmpty()) {
        app.setScreenUpdating(true);
        d.stop = true;
        return d;
    }
    if (entry.text == name) {
        fx::ui().messageBox(QStringLiteral("名字相同！"), kTitle, fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
        app.setScreenUpdating(true);
        d.stop = true;
        return d;
    }
    // The new name stays a file of the output folder.
    if (!fx::isPlainFileName(entry.text)) {
        fx::ui().messageBox(QStringLiteral("文件名不能包含路径或“..”！"), kTitle, fx::MsgButtons::OK,
                            fx::MsgIcon::Exclamation);
        app.setScreenUpdating(true);
        d.stop = true;
        return d;
    }
    d.renamedPath = fx::joinPath(folder, entry.text + QStringLiteral(".XLS"));
    if (QFileInfo::exists(d.renamedPath) || taken.contains(d.renamedPath)) {
        showCurrentError(fx::VbError::standardDescription(58));
        d.stop = true;
        return d;
    }
    d.action = SaveDecision::Rename;
    return d;
}


RunOutputs::~RunOutputs()
{
    settle();
    for (const Output &o : m_outputs)
        if (o.decision.locked)
            fx::excel::releaseWorkbookLock(o.decision.path);
}

bool RunOutputs::ask(fx::excel::Application &app, const QString &folder, const QString &name, const QString &job,
                     int headingRows)
{
    m_app = &app;
    QStringList taken;
    for (const Output &o : m_outputs)
        if (o.decision.action == SaveDecision::Rename)
            taken << o.decision.renamedPath;
    SaveDecision d = askSaveXls(app, folder, name, taken);
    if (d.locked || !d.stop)
        m_outputs.append({d, name, job, QString(), false, false, headingRows});
    return !d.stop;
}

bool RunOutputs::apply()
{
    for (Output &o : m_outputs) {
        const SaveDecision &d = o.decision;
        if (d.action == SaveDecision::Replace) {
            // Locked before it is renamed, so that no tidy-up of another
            // program takes it for a killed run's while this run lives.
            o.keptFd = lockKeptFile(d.path);
            QString kept;
            if (const int error = setAside(d.path, &kept); error != 0) {
                settle();
                showCurrentError(renameFailure(d.path, kept, error));
                return false;
            }
            o.keptPath = kept;
        } else if (d.action == SaveDecision::Rename) {
            if (const int error = renameNoReplace(d.path, d.renamedPath); error != 0) {
                settle();
                // The renames done before it stand: the user is told.
                const QString failure = error == EEXIST ? fx::VbError::standardDescription(58)
                                                        : renameFailure(d.path, d.renamedPath, error);
                showCurrentError((QStringList{failure} + renamed()).join(QLatin1Char('\n')));
                return false;
            }
            o.renamed = true;
        }
    }
    return true;
}

void RunOutputs::written(const QString &name)
{
    for (Output &o : m_outputs)
        if (o.name == name)
            o.written = true;
}

QStringList RunOutputs::settle()
{
    QStringList lines;
    for (Output &o : m_outputs) {
        if (o.keptPath.isEmpty()) {
            o.unlockKept();
            continue;
        }
        const QString path = o.decision.path;
        // A job that found nothing to write leaves its output as it saved
        // it before filling it, or with its heading alone: that is no
        // replacement for the earlier file.
        fx::excel::Workbook *book = openWorkbookAt(m_app, path);
        const bool foundNothing = o.written && QFileInfo(path).isFile()
                                  && (book ? book->holdsNothing(o.headingRows) : holdsNothing(path, o.headingRows));
        if (o.written && QFileInfo(path).isFile() && !foundNothing) {
            QFile::remove(o.keptPath);
            o.keptPath.clear();
            o.unlockKept();
            continue;
        }
        // What a failed job saved under the name is no output: its workbook
        // is closed unsaved, so that nothing open here stands for the file
        // put back, and the earlier file takes the name again.
        if (book) {
            try {
                book->close(false);
            } catch (...) {
            }
        }
        if (foundNothing)
            lines << QStringLiteral("%1没有找到可以写入“%2”的记录。").arg(o.job, fx::shownPath(path));
        if (const int error = renameReplacing(o.keptPath, path); error == 0) {
            lines << QStringLiteral("“%1”没有重新生成，原有的文件已放回。").arg(fx::shownPath(path));
        } else {
            lines << QStringLiteral("“%1”没有重新生成，原有的文件保存在“%2”（%3）。")
                         .arg(fx::shownPath(path), fx::shownPath(o.keptPath), fx::saveErrorReason(error));
        }
        o.keptPath.clear();
        o.unlockKept();
    }
    return lines;
}

QStringList RunOutputs::renamed() const
{
    QStringList lines;
    for (const Output &o : m_outputs) {
        const SaveDecision &d = o.decision;
        if (!o.renamed)
            continue;
        QString line = QStringLiteral("原有的“%1”已改名为“%2”").arg(fx::shownPath(d.path), fx::shownPath(d.renamedPath));
        line += o.written ? QStringLiteral("，本次的结果写入“%1”。").arg(fx::shownPath(d.path)) : QStringLiteral("。");
        lines << line;
    }
    return lines;
}

void RunOutputs::rethrowSettled(const fx::VbError &error)
{
    const QStringList lines = settle() + renamed();
    if (lines.isEmpty())
        throw error;
    throw fx::VbError(error.number(), error.description() + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

void tidyKilledRuns(fx::excel::Application *app, const QString &outputFolder, const QStringList &askedLater)
{
    const QString folder = fx::normalFolder(outputFolder);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return;
    const QDir dir(folder);
    const QMap<QString, QList<KeptFile>> byOutput = keptFilesIn(folder);
    QStringList lines, left;
    for (auto it = byOutput.cbegin(); it != byOutput.cend(); ++it) {
        if (askedLater.contains(it.key()))
            continue; // the caller's question about this output settles it
        const QString path = dir.filePath(it.key());
        const Leftovers leftovers(path, it.value());
        if (leftovers.isEmpty())
            continue; // a running program keeps them aside: no leftovers
        // The output is held where the earlier file would go back: the user
        // is told where it is kept and who holds the output.
        if (openWorkbookAt(app, path)) {
            left << QStringLiteral("“%1”在本程序中打开着。\n%2关闭它之后再运行时将整理它。")
                        .arg(fx::shownPath(path), leftovers.note());
            continue;
        }
        fx::excel::LockOwner who;
        fx::excel::LockResult lock = fx::excel::takeWorkbookLock(path, &who);
        if (lock == fx::excel::LockResult::HeldByOther && who.possiblyStale) {
            // Asked, naming the kept file: "否" leaves both as they are.
            lock = fx::excel::askToTakeOverStaleLock(path, who, kTitle, &who, leftovers.note());
            if (lock == fx::excel::LockResult::HeldByOther && who.possiblyStale)
                continue;
        }
        if (lock == fx::excel::LockResult::HeldByOther) {
            left << QStringLiteral("“%1”正由另一个程序打开编辑%2。\n%3那个程序关闭它之后再运行时将整理它。")
                        .arg(fx::shownPath(path), fx::excel::lockOwnerNote(who), leftovers.note());
            continue;
        }
        lines << recoverOutput(path, leftovers.files());
        if (lock == fx::excel::LockResult::Taken)
            fx::excel::releaseWorkbookLock(path);
    }
    if (!lines.isEmpty())
        fx::ui().messageBox(kTidiedHeading + lines.join(QLatin1Char('\n')), kTitle, fx::MsgButtons::OK,
                            fx::MsgIcon::Information);
    if (!left.isEmpty())
        fx::ui().messageBox(left.join(QStringLiteral("\n\n")), kTitle, fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
}

void RunOutputs::Output::unlockKept()
{
    if (keptFd >= 0)
        ::close(keptFd);
    keptFd = -1;
}

} // namespace fenwright
