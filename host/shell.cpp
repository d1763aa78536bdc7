#include "shell.h"

#include "macros.h"

#include "platform/excel/application.h"

#include "common/paths.h"
#include "common/vb.h"
#include "platform/ui/scripted_ui.h"
#include "platform/ui/ui_services.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace fx::shell {

QString resolveInstallFolder(const QString &fromCommandLine, const QString &fromSettings, const QString &programFolder)
{
    for (const QString &f : {fromCommandLine, fromSettings, programFolder})
        if (!f.trimmed().isEmpty())
            return normalFolder(QDir(f.trimmed()).absolutePath());
    return QString();
}

namespace {
QSettings shellSettings()
{
    return QSettings(QStringLiteral("Fenestrix"), QStringLiteral("fenestrix-shell"));
}
} // namespace

QString installFolderSetting()
{
    return shellSettings().value(QStringLiteral("InstallFolder")).toString();
}

void setInstallFolderSetting(const QString &folder)
{
    QSettings s = shellSettings();
    s.setValue(QStringLiteral("InstallFolder"), folder);
}

Shell::Shell(const QString &installFolder) : m_installFolder(installFolder), m_app(std::make_unique<excel::Application>()) {}

Shell::~Shell() = default;

void Shell::setInstallFolder(const QString &folder) { m_installFolder = folder; }

void Shell::reportError(int number, const QString &description)
{
    if (m_script) {
        m_script->record(QStringLiteral("error %1 %2").arg(number).arg(description));
        return;
    }
    ui().messageBox(QStringLiteral("运行时错误 '%1':\n\n%2").arg(number).arg(description), QStringLiteral("Fenestrix"),
                    MsgButtons::OK, MsgIcon::Critical);
}


namespace {
// Runs an engine call; an engine error becomes the command's failure.
template <typename F>
auto engine(F &&f)
{
    try {
        return f();
    } catch (const VbError &e) {
        throw CommandError(e.description());
    }
}
} // namespace

excel::Workbook *Shell::activeWorkbook() const
{
    excel::Workbook *book = m_app->activeWorkbook();
    if (!book)
        throw CommandError(QStringLiteral("没有打开的工作簿"));
    return book;
}

excel::Worksheet *Shell::activeSheet() const
{
    excel::Worksheet *sheet = activeWorkbook()->activeSheet();
    if (!sheet || sheet->isChartSheet())
        throw CommandError(QStringLiteral("活动工作表不是工作表"));
    return sheet;
}

excel::Workbook *Shell::openWorkbook(const QString &path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    // A workbook already open is brought forward, as a spreadsheet program does.
    for (excel::Workbook *b : m_app->workbooks()->list())
        if (QFileInfo(b->fullName()) == QFileInfo(full)) {
            b->activate();
            return b;
        }
    if (!QFileInfo::exists(full))
        throw CommandError(QStringLiteral("找不到文件 %1").arg(path));
    return engine([&] {
        excel::Workbook *b = m_app->workbooks()->open(full);
        b->activate();
        return b;
    });
}

excel::Workbook *Shell::newWorkbook()
{
    return engine([&] {
        excel::Workbook *b = m_app->workbooks()->add();
        b->activate();
        return b;
    });
}

void Shell::activateSheet(const QString &name)
{
    excel::Workbook *book = activeWorkbook();
    excel::Worksheet *sheet = book->findSheet(name);
    if (!sheet)
        throw CommandError(QStringLiteral("没有工作表 %1").arg(name));
    engine([&] { sheet->activate(); return 0; });
}

void Shell::select(const QString &address)
{
    excel::Worksheet *sheet = activeSheet();
    engine([&] { sheet->range(address).select(); return 0; });
}

void Shell::setCell(const QString &cell, const QString &typed)
{
    excel::Worksheet *sheet = activeSheet();
    engine([&] { sheet->range(cell).setValue(typed); return 0; });
}

void Shell::save(const QString &path)
{
    excel::Workbook *book = activeWorkbook();
    engine([&] {
        if (path.isEmpty())
            book->save();
        else
            book->saveAs(QFileInfo(path).absoluteFilePath());
        return 0;
    });
}

QStringList Shell::displayedRows(const QString &address) const
{
    excel::Worksheet *sheet = activeSheet();
    return engine([&] {
        QStringList rows;
        const excel::Range range = sheet->range(address);
        for (const excel::Area &a : range.areaList())
            for (int r = a.top; r <= a.bottom; ++r) {
                QStringList cells;
                for (int c = a.left; c <= a.right; ++c)
                    cells << sheet->cells(r, c).text();
                rows << cells.join(QLatin1Char('\t'));
            }
        return rows;
    });
}

MacroContext Shell::macroContext() const
{
    MacroContext ctx;
    ctx.application = QVariant::fromValue<QObject *>(m_app.get());
    if (excel::Workbook *book = m_app->activeWorkbook())
        if (excel::Worksheet *sheet = book->activeSheet())
            ctx.activeSheet = QVariant::fromValue<QObject *>(sheet);
    ctx.selection = m_app->selection();
    ctx.installFolder = m_installFolder;
    return ctx;
}

void Shell::runMacro(const QString &name)
{
    const MacroDef *macro = findMacro(name);
    if (!macro)
        throw CommandError(QStringLiteral("没有宏 %1").arg(name));
    try {
        fx::shell::runMacro(*macro, macroContext());
    } catch (const VbError &e) {
        m_app->setScreenUpdating(true);
        reportError(e.number(), e.description());
    } catch (const std::exception &e) {
        m_app->setScreenUpdating(true);
        reportError(1004, QString::fromLocal8Bit(e.what()));
    }
    // The spreadsheet program turns screen updating on again when a macro ends.
    m_app->setScreenUpdating(true);
}

} // namespace fx::shell
