/*
 * Holds one process-wide ModuleState in a function-local static. keepCallArguments must run first,
 * because the settings file, the scratch report files and the program paths are all joined onto
 * installFolder. A report is written to the run's own scratch file and then published under the
 * shared name; a failure at any step shows a message and gives an empty result.
 */
#include "kerfwise/component/module_state.h"

#include "common/ini.h"
#include "common/paths.h"
#include "common/scratch.h"
#include "common/vb.h"
#include "platform/excel/application.h"
#include "platform/ui/ui_services.h"

namespace kerfwise {

ModuleState &moduleState()
{
    static ModuleState s;
    return s;
}

void keepCallArguments(const QVariant &myObj, const QVariant &myStr)
{
    ModuleState &s = moduleState();
    // qobject_cast gives null for any object that is not an Application. The folder is still
    // stored before the throw.
    s.app = qobject_cast<fx::excel::Application *>(myObj.value<QObject *>());
    s.installFolder = fx::normalFolder(myStr.toString());
    if (!s.app)
        throw fx::VbError::standard(91);
}

// installFolder has no trailing separator, so names are joined with a leading backslash.
QString settingsFile() { return fx::joinPath(moduleState().installFolder, QStringLiteral("\\sysInfo.ini")); }

namespace {
QString reportName(Report report) { return report == Report::Bar ? QStringLiteral("temp.xxt") : QStringLiteral("temp1.bxt"); }
QString scratchFolder() { return fx::joinPath(moduleState().installFolder, QStringLiteral("\\temp")); }
} // namespace

QString newReportFile(Report report) { return fx::newRunScratchFile(scratchFolder(), reportName(report)); }
QString sharedReportFile(Report report) { return fx::joinPath(scratchFolder(), reportName(report)); }

QString writeReport(Report report, const std::function<bool(const QString &path, QString *error)> &write)
{
    // The three steps are to create the own file, write it and publish it. Each failure names the
    // shared file in its message and returns an empty string.
    QString own, error;
    try {
        own = newReportFile(report);
    } catch (const fx::VbError &e) {
        systemMessage(planFileError(sharedReportFile(report), e.description()));
        return QString();
    }
    if (!write(own, &error)) {
        systemMessage(planFileError(sharedReportFile(report), error));
        return QString();
    }
    if (!fx::publishScratchFile(own, sharedReportFile(report), &error)) {
        systemMessage(planFileError(sharedReportFile(report), error));
        return QString();
    }
    // The run's own file is returned rather than the shared name, so a later run does not change
    // which file this run's plan window opens.
    return own;
}

QString programFile(const QString &name) { return fx::joinPath(moduleState().installFolder, QStringLiteral("\\") + name); }

QString readSetting(const QString &section, const QString &key) { return fx::ReadIni(settingsFile(), section, key); }

void writeSetting(const QString &section, const QString &key, const QString &value)
{
    // The profile functions pass a value through a 128-character buffer.
    fx::WriteIni(settingsFile(), section, key, value.left(128));
}

bool readTruthSetting(const QString &section, const QString &key)
{
    // A value that does not convert keeps its error number; its text says
    // which setting is bad.
    return fx::ReadIniAs(settingsFile(), section, key, [](const QString &text) { return fx::vb::CBool(QVariant(text)); });
}

QString planFileError(const QString &path, const QString &error)
{
    return QStringLiteral("无法写入优化结果文件:") + fx::shownPath(path) + QLatin1Char('\n') + error;
}

void systemMessage(const QString &text)
{
    fx::ui().messageBox(text, QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
}

} // namespace kerfwise
