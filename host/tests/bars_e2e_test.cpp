// End-to-end: the suite's menu and toolbar that the shell installs at its
// start, as a script lists and clicks them, and the toolbar kept from one
// start to the next in the shell's settings.
#include "host/testing/shell_run.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using fx::shelltest::ShellRun;

namespace {

// A folder of its own per test: the shell's settings live beside the scripts.
QString testFolder(const QString &name)
{
    // scratchFolder empties the folder, so a test starts with no toolbar kept from an earlier test
    // run; the shell-settings folder that runShellScript uses lies inside it, so every run of one
    // test shares the same kept bars.
    return fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/shell-bars/") + name);
}

// The install folder given to the shell is an emptied "install" folder inside the test folder, so
// files the shell looks for there are missing, as the help message box expected below shows.
ShellRun run(const QString &folder, const QString &name, const QString &script)
{
    return fx::shelltest::runShellScript(folder + "/" + name + ".txt", script,
                                         fx::shelltest::scratchFolder(folder + "/install"));
}

// Parent folders are made first so settings files can be written into a fresh test folder. A
// failed open ends only this helper; the calling test records the failure and goes on.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Keeps the transcript's order, so comparisons below also check the order of bars and controls.
QStringList linesStarting(const QStringList &lines, const QString &prefix)
{
    QStringList out;
    for (const QString &l : lines)
        if (l.startsWith(prefix))
            out << l;
    return out;
}

// Start of every transcript line for an entry of the suite's popup: "control", then the popup's
// path on the menu bar, then the entry's fields.
const QString kMenu = QStringLiteral("control\tWorksheet Menu Bar/Fenestrix(&M)\t");

// The menu entries: caption, macro, face, begins-group.
const QStringList kMenuEntries = {
    "主控面板     Ctrl+D\tFormShow\t1913\tFalse",     "线材优化     Ctrl+Y\txcYh\t16\tTrue",
    "板材优化     Ctrl+B\tbcYh\t2175\tFalse",         "主材优化汇总\txcHz\t1952\tTrue",
    "下料表\txcXlb\t1947\tFalse",                     "插入CAD图形   Ctrl+T\tdwg\t1591\tFalse",
    "进入图形环境\tRunCad\t0\tFalse",                 "料单浏览     Ctrl+Q\tViewXld\t1714\tTrue",
    "下料图编号\txldBh\t0\tFalse",                    "非零下料图打印\txldDy\t0\tFalse",
    "数量与总数关联\tXldslGL\t453\tFalse",            "窗号单元格统计\tchRange\t0\tFalse",
    "自定义查找\txldFind\t202\tTrue",                 "引用下料单格式  Ctrl+R\temptyXld\t224\tTrue",
    "料单存入图库   Ctrl+I\txldToData\t1676\tFalse",  "图库料单引用\txldFromData\t489\tFalse",
    "数据管理与报价\tbj\t2073\tTrue",                 "实用五金手册\tmdcx\t2078\tFalse",
    "人民币小写转大写\txTod\t0\tFalse",               "门窗强度计算\tmcjs\t0\tFalse",
    "屏幕菜单显示\tscmenu\t244\tFalse",               "帮助\thelp\t1089\tTrue",
    "系统设置     Ctrl+K\tSysSet\t2112\tFalse",       "关于软件\tabout1\t1980\tTrue",
};
// The menu's 24 entries less the 7 with no face to show (face 0) or not on the toolbar (实用五金手册),
// leaving 17; the group starts differ too: 数据管理与报价 begins no group here, 屏幕菜单显示 does.
const QStringList kToolbarButtons = {
    "主控面板     Ctrl+D\tFormShow\t1913\tFalse",     "线材优化     Ctrl+Y\txcYh\t16\tTrue",
    "板材优化     Ctrl+B\tbcYh\t2175\tFalse",         "主材优化汇总\txcHz\t1952\tTrue",
    "下料表\txcXlb\t1947\tFalse",                     "插入CAD图形   Ctrl+T\tdwg\t1591\tFalse",
    "料单浏览     Ctrl+Q\tViewXld\t1714\tTrue",       "数量与总数关联\tXldslGL\t453\tFalse",
    "自定义查找\txldFind\t202\tTrue",                 "引用下料单格式  Ctrl+R\temptyXld\t224\tTrue",
    "料单存入图库   Ctrl+I\txldToData\t1676\tFalse",  "图库料单引用\txldFromData\t489\tFalse",
    "数据管理与报价\tbj\t2073\tFalse",                "屏幕菜单显示\tscmenu\t244\tTrue",
    "帮助\thelp\t1089\tTrue",                         "系统设置     Ctrl+K\tSysSet\t2112\tFalse",
    "关于软件\tabout1\t1980\tTrue",
};

// Builds whole expected lines from kMenu or a bar prefix and the entry fields.
QStringList withPrefix(const QString &prefix, const QStringList &items)
{
    QStringList out;
    for (const QString &i : items)
        out << prefix + i;
    return out;
}

} // namespace

// Both runs share one settings folder, so the second start sees the toolbar the first one kept.
TEST(ShellBars, TheMenuHasItsEntriesAndTheToolbarItsButtonsOnceAcrossStarts)
{
    const QString folder = testFolder("keep");
    const ShellRun first = run(folder, "first", "bars\n");
    ASSERT_EQ(first.status, 0) << first.lines.join('\n').toStdString();
    // Each bar line gives name, position and visibility.
    const QStringList expectedBars = {"bar\tWorksheet Menu Bar\tmenubar\tTrue", "bar\tFenestrix\tfloating\tTrue"};
    EXPECT_EQ(linesStarting(first.lines, "bar\t"), expectedBars);
    EXPECT_EQ(linesStarting(first.lines, "control\tWorksheet Menu Bar\t"),
              QStringList{"control\tWorksheet Menu Bar\tFenestrix(&M)\t\t0\tFalse"});
    EXPECT_EQ(linesStarting(first.lines, kMenu), withPrefix(kMenu, kMenuEntries));
    EXPECT_EQ(linesStarting(first.lines, "control\tFenestrix\t"), withPrefix("control\tFenestrix\t", kToolbarButtons));

    // The next start: the popup again (it went when the shell closed), the kept toolbar once.
    const ShellRun second = run(folder, "second", "bars\n");
    ASSERT_EQ(second.status, 0);
    // Equal whole transcripts prove the menu was not added twice and the kept toolbar was not made
    // again.
    EXPECT_EQ(second.lines, first.lines);
}

TEST(ShellBars, ClickRunsAControlsMacroAsTheMouseWould)
{
    const QString folder = testFolder("click");
    // The desktop's program for DXF files, as a desktop records it.
    writeFile(folder + "/shell-settings/config/mimeapps.list",
              "[Default Applications]\nimage/vnd.dxf=fakecad.desktop\n");
    writeFile(folder + "/shell-settings/data/applications/fakecad.desktop",
              "[Desktop Entry]\nType=Application\nName=Fake CAD\nExec=/bin/echo --drawing %f\n");
    const ShellRun r = run(folder, "click",
                           "click \"Worksheet Menu Bar\" \"Fenestrix(&M)/进入图形环境\"\n"
                           "click Fenestrix 帮助\n"
                           "click fenestrix \"帮助\"\n"
                           "click \"Worksheet Menu Bar\" Fenestrix/关于软件/x\n");
    EXPECT_EQ(r.status, 1);
    const QStringList expected = {
        "start /bin/echo --drawing",
        "msgbox 帮助 | 找不到帮助页面：" + QDir::toNativeSeparators(folder + "/install/help/shell.html") + "\\n请重新安装本系统的帮助文件。 -> OK",
        "msgbox 帮助 | 找不到帮助页面：" + QDir::toNativeSeparators(folder + "/install/help/shell.html") + "\\n请重新安装本系统的帮助文件。 -> OK",
        "error script line 4: 关于软件 不是弹出菜单",
    };
    EXPECT_EQ(r.lines, expected);

    struct Case {
        QString script;
        QString error;
    } cases[] = {
        {"click Nothing 帮助\n", "error script line 1: 没有工具栏 Nothing"},
        {"click Fenestrix 没有这个\n", "error script line 1: Fenestrix 上没有 没有这个"},
        {"click \"Worksheet Menu Bar\" Fenestrix(&M)\n", "error script line 1: Fenestrix(&M) 是弹出菜单，请指定其中的命令"},
        {"click Fenestrix\n", "error script line 1: 用法: click BAR CAPTION | click BAR POPUP/ENTRY"},
    };
    int i = 0;
    for (const Case &c : cases) {
        // A script name of its own per case keeps each run's transcript apart.
        const ShellRun failed = run(folder, QString("fail%1").arg(i++), c.script);
        EXPECT_EQ(failed.status, 1);
        // value() gives an empty string when the transcript is empty, so the comparison fails
        // instead of reading past the list.
        EXPECT_EQ(failed.lines.value(failed.lines.size() - 1), c.error) << c.script.toStdString();
    }
}

TEST(ShellBars, RunCadStartsTheProgramOfTheSettingOrSaysThereIsNone)
{
    const QString folder = testFolder("cad");
    // The shell's own settings file, inside the config folder of shell-settings.
    const QString conf = folder + "/shell-settings/config/Fenestrix/fenestrix-shell.conf";
    struct Case {
        QByteArray setting;
        QString line;
    } cases[] = {
        {"", "msgbox Fenestrix | 没有找到图形程序：请在“工具 ▸ 图形程序”中选择，或为 DXF 文件设置桌面的默认程序。 -> OK"},
        {"[General]\nCadProgram=/bin/true\n", "start /bin/true"},
        {"[General]\nCadProgram=/no/such/cad\n",
         "msgbox Fenestrix | 图形程序“/no/such/cad”不存在或不能运行，请在“工具 ▸ 图形程序”中重新选择。 -> OK"},
    };
    int i = 0;
    for (const Case &c : cases) {
        // Overwritten for each case; the empty setting leaves an empty file, so no CadProgram is
        // set.
        writeFile(conf, c.setting);
        const ShellRun r = run(folder, QString("cad%1").arg(i++), "macro RunCad\n");
        // Status 0 in every case: a missing program only shows a message box, which the run
        // answers with OK.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.lines, QStringList{c.line}) << c.setting.toStdString();
    }
}
