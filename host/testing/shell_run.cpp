#include "host/testing/shell_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace fx::shelltest {

ShellRun runShellScript(const QString &scriptPath, const QString &script, const QString &installFolder, int timeoutMs)
{
    QFile f(scriptPath);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(script.toUtf8());
    f.close();
    QStringList args;
    if (!installFolder.isEmpty())
        args << QStringLiteral("--install") << installFolder;
    args << QStringLiteral("--script") << scriptPath;
    QProcess p;
    p.start(QStringLiteral(FX_INSTALL_DIR "/fenestrix-shell"), args);
    p.waitForFinished(timeoutMs);
    ShellRun r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return r;
}

QString scratchFolder(const QString &path)
{
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString copyOfAssembledInstall(const QString &path)
{
    scratchFolder(path);
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), QStringLiteral(FX_INSTALL_DIR "/sysInfo.ini"),
                                    QStringLiteral(FX_INSTALL_DIR "/temp"), QStringLiteral(FX_INSTALL_DIR "/mdb"), path});
    cp.waitForFinished();
    return path;
}

} // namespace fx::shelltest
