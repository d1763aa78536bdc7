#include "host/testing/shell_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // The shell's own settings (kept command bars, chosen programs) stay beside the
    // script: runs of one folder share them, the user's settings are never touched.
    const QString settings = QFileInfo(scriptPath).absolutePath() + QStringLiteral("/shell-settings");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), settings + QStringLiteral("/data"));
    p.setProcessEnvironment(env);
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

namespace fx::shelltest {

PythonRun runPython(const QString &code, const QStringList &args, int timeoutMs)
{
    QProcess p;
    QStringList all{QStringLiteral("-c"), code};
    all += args;
    p.start(QStringLiteral("/usr/bin/python3"), all);
    PythonRun r;
    if (!p.waitForStarted(timeoutMs))
        return r;
    p.waitForFinished(timeoutMs);
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

PythonRun writeXlsxWithOpenpyxl(const QString &path, const QString &sheets)
{
    const QString code = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.Workbook()\n"
        "wb.remove(wb.active)\n"
        "for name, rows in SHEETS:\n"
        "    ws = wb.create_sheet(name)\n"
        "    for r, row in enumerate(rows, 1):\n"
        "        for c, v in enumerate(row, 1):\n"
        "            if v is not None:\n"
        "                ws.cell(row=r, column=c, value=v)\n"
        "wb.save(sys.argv[1])\n");
    return runPython(QStringLiteral("SHEETS = ") + sheets + QStringLiteral("\n") + code, {path});
}

PythonRun changedSampleJob(const QString &path, const QString &statements)
{
    return runPython(QStringLiteral("import sys, openpyxl\n"
                                    "wb = openpyxl.load_workbook(sys.argv[1])\n")
                         + statements + QStringLiteral("\nwb.save(sys.argv[2])\n"),
                     {QStringLiteral(FX_SOURCE_DIR "/samples/sample-job.xlsx"), path});
}

QStringList readXlsxWithOpenpyxl(const QString &path)
{
    const QString code = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "out = []\n"
        "for ws in wb.worksheets:\n"
        "    out.append('sheet\\t%s\\t%s' % (ws.title, ws.sheet_state))\n"
        "for ws in wb.worksheets:\n"
        "    for row in ws.iter_rows():\n"
        "        for c in row:\n"
        "            if c.value is not None:\n"
        "                out.append('%s!%s\\t%r' % (ws.title, c.coordinate, c.value))\n"
        "sys.stdout.buffer.write('\\n'.join(out).encode('utf-8'))\n");
    const PythonRun r = runPython(code, {path});
    if (r.status != 0)
        return {};
    return r.out.split('\n', Qt::SkipEmptyParts);
}

QStringList pdfWords(const QString &file)
{
    const PythonRun r = runPython(QStringLiteral(R"PY(
import subprocess, sys
tsv = subprocess.run(["pdftotext", "-tsv", sys.argv[1], "-"], capture_output=True, check=True).stdout.decode("utf-8")
words = []
for row in tsv.splitlines()[1:]:
    f = row.split("\t")
    if f[0] != "5":
        continue
    left, top, width, height = (float(v) for v in f[6:10])
    words.append((int(f[1]), round(top + height / 2), left, left + width, f[11]))
for page, middle, left, right, text in sorted(words):
    print("%d:%d\t%.2f %.2f\t%s" % (page, middle, left, right, text))
)PY"),
                                  {file});
    if (r.status != 0)
        return {QStringLiteral("pdftotext (poppler-utils, scripts/setup.sh) failed: ") + r.err};
    return r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace fx::shelltest
