#include "prepare_save.h"

#include "common/paths.h"
#include "common/vb.h"
#include "platform/excel/excel.h"
#include "platform/ui/ui_services.h"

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
    if (!QFileInfo(d.path).isFile())
        return d;

    const fx::MsgAnswer a = fx::ui().messageBox(
        fx::shownPath(folder, withExt) + QStringLiteral("已经存在!\r\n覆盖请选“是”，改名请选“否”，退出请选“取消”"), kTitle,
        fx::MsgButtons::YesNoCancel, fx::MsgIcon::None);
    if (a == fx::MsgAnswer::Yes) {
        d.action = SaveDecision::Delete;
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

bool applySaveDecision(const SaveDecision &d)
{
    if (d.action == SaveDecision::Delete) {
        if (!QFile::remove(d.path)) {
            showCurrentError(fx::VbError::standardDescription(75));
            return false;
        }
    } else if (d.action == SaveDecision::Rename) {
        if (QFileInfo::exists(d.renamedPath)) {
            showCurrentError(fx::VbError::standardDescription(58));
            return false;
        }
        if (!QFile::rename(d.path, d.renamedPath)) {
            showCurrentError(fx::VbError::standardDescription(75));
            return false;
        }
    }
    return true;
}

} // namespace fenwright
