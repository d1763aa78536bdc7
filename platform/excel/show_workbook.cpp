#include "platform/excel/show_workbook.h"
#include "common/paths.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <QDir>
#include <QFileInfo>

namespace fx::excel {

QString firstFreeWorkbookPath(const QString &folder)
{
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString candidate = dir.filePath(QStringLiteral("工作簿%1.xlsx").arg(n));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString saveAndShowWorkbook(Workbook *book, const QString &folder, const QString &programFolder)
{
    if (!book)
        throw VbError::standard(91);
    if (!QDir().mkpath(folder))
        throw VbError(76, QStringLiteral("不能建立文件夹 %1").arg(fx::shownPath(folder)));
    const QString path = firstFreeWorkbookPath(folder);
    book->saveAs(path); // raises on failure; the file is written whole or not at all
    if (!QFileInfo(path).isFile())
        throw VbError(75, QStringLiteral("文件 %1 没有写成").arg(fx::shownPath(path)));
    // The workbook is handed over: closed here, so its lock is gone before
    // the program that opens it looks, and the user edits and saves it there.
    book->close(false);
    const QString shell = QDir(programFolder).filePath(QStringLiteral("fenestrix-shell"));
    const QFileInfo shellInfo(shell);
    if (!(shellInfo.isFile() && shellInfo.isExecutable() && fx::ui().startProgram(shell, {path})))
        fx::ui().openDocument(path);
    return path;
}

} // namespace fx::excel
