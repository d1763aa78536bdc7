#include "shell.h"

#include "macros.h"

#include "common/paths.h"
#include "common/vb.h"
#include "platform/ui/scripted_ui.h"
#include "platform/ui/ui_services.h"

#include <QDir>
#include <QSettings>

namespace fx::excel { class Application {}; }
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

Shell::Shell(const QString &installFolder) : m_installFolder(installFolder) {}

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

} // namespace fx::shell

namespace fx::shell {
void Shell::openWorkbook(const QString &) { throw CommandError(QStringLiteral("no engine")); }
void Shell::newWorkbook() { throw CommandError(QStringLiteral("no engine")); }
void Shell::activateSheet(const QString &) { throw CommandError(QStringLiteral("no engine")); }
void Shell::select(const QString &) { throw CommandError(QStringLiteral("no engine")); }
void Shell::setCell(const QString &, const QString &) { throw CommandError(QStringLiteral("no engine")); }
void Shell::save(const QString &) { throw CommandError(QStringLiteral("no engine")); }
QStringList Shell::displayedRows(const QString &) const { throw CommandError(QStringLiteral("no engine")); }
void Shell::runMacro(const QString &name)
{
    const MacroDef *m = findMacro(name);
    if (!m)
        throw CommandError(QStringLiteral("没有宏 %1").arg(name));
    MacroContext ctx;
    ctx.installFolder = m_installFolder;
    try {
        fx::shell::runMacro(*m, ctx);
    } catch (const VbError &e) {
        reportError(e.number(), e.description());
    }
}
}
