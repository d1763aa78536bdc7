#include "start_document.h"

#include "common/paths.h"
#include "common/scratch.h"
#include "platform/ui/ui_services.h"
#include "platform/word/docx_writer.h"
#include "printing/common/plan_common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platedoc {

QString defaultSheetPlan(const QString &programFolder)
{
    return fx::joinPath(programFolder, QStringLiteral("\\temp\\temp1.bxt"));
}

QString startDocument(const QString &commandLine, const QString &programFolder)
{
    const QString path = printing::applyCommandLineRule(commandLine);
    const QString plan = (!path.isEmpty() && QFileInfo(path).isFile()) ? path : defaultSheetPlan(programFolder);

    // The plan is opened, not read; a missing plan ends the program before
    // any document is made.
    QFile planFile(plan);
    if (!QFileInfo(plan).isFile()) {
        printing::errorMessage(53); // 文件未找到
        return QString();
    }
    if (!planFile.open(QIODevice::ReadOnly)) {
        printing::errorMessage(75);
        return QString();
    }

    fx::word::Document doc;
    doc.pageSetup().leftMargin = fx::word::centimetersToPoints(2.0);
    doc.pageSetup().rightMargin = fx::word::centimetersToPoints(2.0);

    const QString folder = fx::joinPath(programFolder, QStringLiteral("\\temp"));
    QDir().mkpath(folder);
    // The name is taken when it is chosen: another Platedoc started at the
    // same moment gets the next one instead of saving over this document.
    QString error;
    const QString target = fx::reserveNumberedFile(folder, QStringLiteral("文档%1.docx"), &error);
    if (target.isEmpty() || !doc.save(target, &error)) {
        if (!target.isEmpty())
            QFile::remove(target);
        printing::systemMessage(QStringLiteral("当前错误:") + error);
        return QString();
    }
    // Without a program for it the document still stands: the user is told where.
    if (!fx::ui().openDocument(target))
        printing::systemMessage(QStringLiteral("文档已保存到%1,但没有可以打开它的程序。").arg(fx::shownPath(target)));
    planFile.close();
    return target;
}

} // namespace platedoc
