#include "prepare_save.h"

#include "common/paths.h"
#include "common/vb.h"
#include "platform/excel/excel.h"
#include "platform/excel/file_lock.h"
#include "platform/ui/ui_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    switch (fx::excel::takeWorkbookLock(d.path, &who)) {
    case fx::excel::LockResult::Taken: d.locked = true; break;
    case fx::excel::LockResult::NotPossible: break;
    case fx::excel::LockResult::HeldByOther: {
        const QString owner = fx::excel::lockOwnerText(who);
        fx::ui().messageBox(QStringLiteral("请关闭当前已打开的") + name + QStringLiteral("表格文件后再试！\n")
                                + QStringLiteral("“%1”正由另一个程序打开编辑%2，本次运行没有写入它，也没有运行任何任务。")
                                      .arg(fx::shownPath(d.path),
                                           owner.isEmpty() ? QString() : QStringLiteral("（%1）").arg(owner)),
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

// Moves the file to a free name ".~NAME.oldN" of its folder; the kept path,
// or an empty text when it cannot be moved.
QString setAside(const QString &path)
{
    const QFileInfo f(path);
    for (int n = 1; n < 100; ++n) {
        const QString kept = f.dir().filePath(QStringLiteral(".~%1.old%2").arg(f.fileName()).arg(n));
        if (QFileInfo::exists(kept))
            continue;
        // rename refuses an existing target, so an earlier kept file is never replaced.
        return QFile::rename(path, kept) ? kept : QString();
    }
    return QString();
}

} // namespace

RunOutputs::~RunOutputs()
{
    settle();
    for (const Output &o : m_outputs)
        if (o.decision.locked)
            fx::excel::releaseWorkbookLock(o.decision.path);
}

bool RunOutputs::ask(fx::excel::Application &app, const QString &folder, const QString &name)
{
    QStringList taken;
    for (const Output &o : m_outputs)
        if (o.decision.action == SaveDecision::Rename)
            taken << o.decision.renamedPath;
    SaveDecision d = askSaveXls(app, folder, name, taken);
    if (d.locked || !d.stop)
        m_outputs.append({d, QString()});
    return !d.stop;
}

bool RunOutputs::apply()
{
    for (Output &o : m_outputs) {
        const SaveDecision &d = o.decision;
        if (d.action == SaveDecision::Replace) {
            o.keptPath = setAside(d.path);
            if (o.keptPath.isEmpty()) {
                settle();
                showCurrentError(fx::VbError::standardDescription(75));
                return false;
            }
        } else if (d.action == SaveDecision::Rename) {
            if (QFileInfo::exists(d.renamedPath)) {
                settle();
                showCurrentError(fx::VbError::standardDescription(58));
                return false;
            }
            if (!QFile::rename(d.path, d.renamedPath)) {
                settle();
                showCurrentError(fx::VbError::standardDescription(75));
                return false;
            }
        }
    }
    return true;
}

QStringList RunOutputs::settle()
{
    QStringList lines;
    for (Output &o : m_outputs) {
        if (o.keptPath.isEmpty())
            continue;
        const QString path = o.decision.path;
        if (QFileInfo(path).isFile()) {
            QFile::remove(o.keptPath);
        } else if (QFile::rename(o.keptPath, path)) {
            lines << QStringLiteral("“%1”没有重新生成，原有的文件已放回。").arg(fx::shownPath(path));
        } else {
            lines << QStringLiteral("“%1”没有重新生成，原有的文件保存在“%2”。")
                         .arg(fx::shownPath(path), fx::shownPath(o.keptPath));
        }
        o.keptPath.clear();
    }
    return lines;
}

} // namespace fenwright
