// End-to-end: scripts run against the fenestrix-shell program as a user's
// automation would, checking its transcript, exit status and saved workbooks.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ShellRun {
    int status = -1;
    QStringList lines;
};

QString tmpDir()
{
    const QString d = QStringLiteral(FX_TEST_TMP "/shell");
    QDir().mkpath(d);
    return d;
}

// Runs a script; extra arguments go before it (workbooks to open ...).
ShellRun runShell(const QString &name, const QString &script, const QString &install = QString(), QStringList extra = {})
{
    const QString path = tmpDir() + "/" + name + ".txt";
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    QStringList args;
    if (!install.isEmpty())
        args << "--install" << install;
    args << "--script" << path << extra;
    p.start(QStringLiteral(FX_INSTALL_DIR "/fenestrix-shell"), args);
    p.waitForFinished(60000);
    ShellRun r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return r;
}

// An install folder of its own for a test (an empty one unless filled).
QString installFolder(const QString &name)
{
    const QString d = tmpDir() + "/install-" + name;
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    return d;
}

} // namespace

TEST(ShellScript, MacrosWithoutTheirProgramSaySoAndTheScriptGoesOn)
{
    const ShellRun r = runShell("unavailable",
                           "# the drawing program and the help file are not installed\n"
                           "macro RunCad\n"
                           "macro HELP\n",
                           installFolder("empty"));
    EXPECT_EQ(r.status, 0);
    const QStringList expected = {
        "msgbox Fenestrix | 宏“RunCad”不可用：图形程序 尚未安装。 -> OK",
        "msgbox Fenestrix | 宏“help”不可用：help.chm 尚未安装。 -> OK",
    };
    EXPECT_EQ(r.lines, expected);
}

TEST(ShellScript, TheHelpMacroOpensTheHelpFileOfTheInstallFolder)
{
    const QString install = installFolder("help");
    QFile help(install + "/help.chm");
    help.open(QIODevice::WriteOnly);
    help.close();
    const ShellRun r = runShell("help", "macro help\n", install);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, QStringList{"open-document " + install + "/help.chm"});
}

TEST(ShellScript, AFailingCommandEndsTheScriptWithStatusOne)
{
    struct Case {
        QString script;
        QString last;
    } cases[] = {
        {"macro RunCad\nmacro nosuch\nmacro RunCad\n", "error script line 2: 没有宏 nosuch"},
        {"frobnicate 1\n", "error script line 1: 未知命令 frobnicate"},
        {"\n\nset A1 \"unclosed\n", "error script line 3: 引号没有结束"},
        {"answer\n", "error script line 1: 用法: answer TEXT | answer --cancel"},
    };
    int i = 0;
    for (const Case &c : cases) {
        const ShellRun r = runShell(QString("fail%1").arg(i++), c.script, installFolder("fail"));
        EXPECT_EQ(r.status, 1) << c.script.toStdString();
        ASSERT_FALSE(r.lines.isEmpty());
        EXPECT_EQ(r.lines.last(), c.last);
    }
}
