#include "prepare_save.h"

#include "common/paths.h"
#include "common/vb.h"
#include "platform/excel/excel.h"
#include "platform/excel/file_lock.h"
#include "platform/ui/ui_services.h"

#include "common/save_file.h"
#include "platform/excel/sheet_notes.h"
#include "platform/excel/xlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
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

SaveDecision askSaveXls(fx::excel::Application &app, const QString &folder, const QString &name,
                        const QStringList &taken)
{
    SaveDecision d;
    d.path = fx::joinPath(folder, name + QStringLiteral(".xls"));
    const QString withExt = name + QStringLiteral(".xls");
    for (const fx::excel::Workbook *book : app.workbooks()->list()) {
        if (book->name() == withExt || book->name() == name) {
            fx::ui().messageBox(QStringLiteral("请关闭当前已打开的") + name + QStringLiteral("表格文件后再试！"), kTitle,
                                fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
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
        lock = fx::excel::askToTakeOverStaleLock(d.path, who, kTitle, &who);
    switch (lock) {
    case fx::excel::LockResult::Taken: d.locked = true; break;
    case fx::excel::LockResult::NotPossible: break;
    case fx::excel::LockResult::HeldByOther: {
        fx::ui().messageBox(QStringLiteral("请关闭当前已打开的") + name + QStringLiteral("表格文件后再试！\n")
                                + QStringLiteral("“%1”正由另一个程序打开编辑%2，本次运行没有写入它，也没有运行任何任务。")
                                      .arg(fx::shownPath(d.path), fx::excel::lockOwnerNote(who)),
                            kTitle, fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
        app.setScreenUpdating(true);
        d.stop = true;
        return d;
    }
    }
    if (!QFileInfo(d.path).isFile())
        return d;

    const fx::MsgAnswer a = fx::ui().messageBox(
        fx::shownPath(folder, withExt) + QStringLiteral("已经存在!\r\n覆盖请选“是”，改名请选“否”，退出请选“取消”"), kTitle,
        fx::MsgButtons::YesNoCancel, fx::MsgIcon::None);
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
    const fx::InputResult entry = fx::ui().inputBox(QStringLiteral("请输入更改后的文件名"), kTitle, name + QStringLiteral("1"));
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

// True when the workbook has nothing in it (no cell, picture,
// note or chart): what an output job saves before it fills its workbook, so
// what a killed run leaves, and all a job that found nothing leaves open.
// Cells in the first headingRows rows (a job's heading) do not count.
bool bookHoldsNothing(const fx::excel::Workbook &book, int headingRows = 0)
{
    for (const fx::excel::Worksheet *sheet : book.sheets()) {
        if (sheet->isChartSheet() || !sheet->shapeList().isEmpty() || !fx::excel::sheetNotes(sheet).isEmpty())
            return false;
        for (const auto &row : sheet->rowMap())
            if (row.first > headingRows && !row.second.cells.empty())
                return false;
        if (sheet->fileData && !sheet->fileData->drawingRawAnchors.isEmpty())
            return false;
    }
    return true;
}

// The same of a file. An empty file counts too; a file the engine cannot
// read does not.
bool holdsNothing(const QString &path, int headingRows = 0)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() == 0)
        return true;
    try {
        fx::excel::Workbook book(nullptr);
        fx::excel::readXlsx(&book, path);
        return bookHoldsNothing(book, headingRows);
    } catch (...) {
        return false;
    }
}

struct KeptFile {
    QString path;
    qint64 number = 0;
    qint64 setAsideNs = 0; // when it was renamed to its kept name (its change time)
};

// Sorts out one output's kept files, oldest first: each was at the output's
// name before the next one (the last, before what is there now). From the
// newest back, a kept file goes back to the name while what stands there is
// missing or empty; once a file with content stands there, the older ones
// are removed. Lines for the message.
QStringList recoverOutput(const QString &path, const QList<KeptFile> &kept)
{
    QStringList removed;
    bool putBack = false;
    QString stuck;
    // Whether the file at the name holds nothing: read once for each file
    // that stands there, not again for every older kept file.
    bool known = false, emptyThere = false;
    for (qsizetype i = kept.size() - 1; i >= 0 && stuck.isEmpty(); --i) {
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
        } else {
            if (QFile::remove(k))
                removed << QFileInfo(k).fileName();
            continue;
        }
        if (error == 0) {
            putBack = true;
            known = false; // another file stands there now
        } else {
            stuck = QStringLiteral("“%1”没有放回，原有的文件保存在“%2”（%3）。")
                        .arg(fx::shownPath(path), fx::shownPath(k), fx::saveErrorReason(error));
        }
    }
    QStringList lines;
    if (putBack)
        lines << QStringLiteral("“%1”没有重新生成，原有的文件已放回。").arg(fx::shownPath(path));
    if (!stuck.isEmpty())
        lines << stuck;
    if (!removed.isEmpty())
        lines << QStringLiteral("“%1”已在其后重新生成，留下的原有文件%2已删除。")
                     .arg(fx::shownPath(path), removed.size() == 1 ? QStringLiteral("“%1”").arg(removed.first())
                                                                   : QStringLiteral("%1个").arg(removed.size()));
    return lines;
}

} // namespace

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
        m_outputs.append({d, name, job, QString(), false, headingRows});
    return !d.stop;
}

bool RunOutputs::apply()
{
    for (Output &o : m_outputs) {
        const SaveDecision &d = o.decision;
        if (d.action == SaveDecision::Replace) {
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
                showCurrentError(error == EEXIST ? fx::VbError::standardDescription(58)
                                                 : renameFailure(d.path, d.renamedPath, error));
                return false;
            }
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
        if (o.keptPath.isEmpty())
            continue;
        const QString path = o.decision.path;
        // A job that found nothing to write leaves its output as it saved
        // it before filling it, or with its heading alone: that is no
        // replacement for the earlier file.
        fx::excel::Workbook *book = openWorkbookAt(m_app, path);
        const bool foundNothing = o.written && QFileInfo(path).isFile()
                                  && (book ? bookHoldsNothing(*book, o.headingRows) : holdsNothing(path, o.headingRows));
        if (o.written && QFileInfo(path).isFile() && !foundNothing) {
            QFile::remove(o.keptPath);
            o.keptPath.clear();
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
    }
    return lines;
}

void RunOutputs::rethrowSettled(const fx::VbError &error)
{
    const QStringList lines = settle();
    if (lines.isEmpty())
        throw error;
    throw fx::VbError(error.number(), error.description() + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

void tidyKilledRuns(fx::excel::Application *app, const QString &outputFolder)
{
    const QString folder = fx::normalFolder(outputFolder);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return;
    // Only output workbooks are set aside ("NAME.xls"): a file of a like name
    // that another program keeps beside one of its own is none of ours.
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
    QStringList lines;
    for (auto it = byOutput.begin(); it != byOutput.end(); ++it) {
        const QString path = dir.filePath(it.key());
        if (openWorkbookAt(app, path))
            continue; // in use here
        // A running program that set this output aside holds its lock until
        // it has settled: what it keeps aside is not a leftover.
        if (fx::excel::takeWorkbookLock(path) != fx::excel::LockResult::Taken)
            continue;
        QList<KeptFile> &kept = it.value();
        std::sort(kept.begin(), kept.end(), [](const KeptFile &a, const KeptFile &b) {
            return a.setAsideNs != b.setAsideNs ? a.setAsideNs < b.setAsideNs : a.number < b.number;
        });
        lines << recoverOutput(path, kept);
        fx::excel::releaseWorkbookLock(path);
    }
    if (lines.isEmpty())
        return;
    fx::ui().messageBox(QStringLiteral("上次运行没有正常结束，它留下的文件已整理：\n") + lines.join(QLatin1Char('\n')), kTitle,
                        fx::MsgButtons::OK, fx::MsgIcon::Information);
}

} // namespace fenwright
