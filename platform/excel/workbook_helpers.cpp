#include "platform/excel/workbook_helpers.h"

#include "common/paths.h"
#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fx {

bool IsBadCell(const excel::Range &cell, bool mustBeNumber)
{
    QVariant v = cell.value();
    if (excel::isError(v))
        return true;
    if (vb::Trim(vb::CStr(v)).isEmpty())
        return true;
    if (mustBeNumber && !vb::IsNumeric(v))
        return true;
    return false;
}

void SetGridBorders(const excel::Range &range)
{
    using namespace fx::excel;
    range.select();
    range.borders(xlDiagonalDown).setLineStyle(xlNone);
    range.borders(xlDiagonalUp).setLineStyle(xlNone);
    for (int index : {xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight, xlInsideVertical, xlInsideHorizontal}) {
        Border b = range.borders(index);
        b.setLineStyle(xlContinuous);
        b.setWeight(xlThin);
        b.setColorIndex(xlAutomatic);
    }
}

qint16 PrepareSaveXls(excel::Application *app, const QString &folder, const QString &name)
{
    const QString title = QStringLiteral("系统提示");
    auto stop = [&]() -> qint16 {
        if (app)
            app->setScreenUpdating(true);
        return 1;
    };
    try {
        for (excel::Workbook *b : app->workbooks()->list()) {
            if (b->name() == name + QStringLiteral(".xls") || b->name() == name) {
                ui().messageBox(QStringLiteral("请关闭当前已打开的") + name + QStringLiteral("表格文件后再试！"), title,
                                MsgButtons::OK, MsgIcon::Exclamation);
                return stop();
            }
        }
        const QString file = QDir(folder).filePath(name + QStringLiteral(".xls"));
        if (!QFileInfo(file).isFile())
            return 0;
        const QString shown = shownPath(folder, name + QStringLiteral(".xls"));
        MsgAnswer a = ui().messageBox(shown + QStringLiteral("已经存在!\r\n覆盖请选“是”，改名请选“否”，退出请选“取消”"), title,
                                      MsgButtons::YesNoCancel, MsgIcon::None);
        if (a == MsgAnswer::Yes) {
            if (!QFile::remove(file))
                throw VbError::standard(70);
            return 0;
        }
        if (a == MsgAnswer::No) {
            InputResult r = ui().inputBox(QStringLiteral("请输入更改后的文件名"), title, name + QStringLiteral("1"));
            QString entry = r.cancelled ? QString() : r.text;
            if (entry.isEmpty())
                return stop();
            if (entry == name) {
                ui().messageBox(QStringLiteral("名字相同！"), title, MsgButtons::OK, MsgIcon::Exclamation);
                return stop();
            }
            if (entry.contains('/') || entry.contains('\\') || entry.contains(QLatin1String(".."))) {
                ui().messageBox(QStringLiteral("文件名不能包含路径或“..”！"), title, MsgButtons::OK, MsgIcon::Exclamation);
                return stop();
            }
            const QString target = QDir(folder).filePath(entry + QStringLiteral(".XLS"));
            if (QFileInfo::exists(target))
                throw VbError::standard(58);
            if (!QFile::rename(file, target))
                throw VbError::standard(75);
            return 0;
        }
        return stop();
    } catch (const VbError &e) {
        ui().messageBox(QStringLiteral("当前错误:") + e.description(), title, MsgButtons::OK, MsgIcon::None);
        return stop();
    }
}

} // namespace fx
