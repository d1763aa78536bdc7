/*
 * Tests the shell's script and macro layer: how `splitScriptLine` breaks a line into arguments,
 * the macro table behind `findMacro` and `macroNames`, the arguments `macroArguments` builds from
 * a `MacroContext`, what `runMacro` reports for a class that is not installed, and the order
 * `resolveInstallFolder` tries its candidates in. The `QApplication` is created lazily through
 * `app()`, so only tests that need Qt's event machinery or the scripted UI pay for it.
 */
#include "host/macros.h"
#include "host/script.h"
#include "host/shell.h"

#include "common/vb.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace fx::shell;

namespace {
// These live at namespace scope because `QApplication` keeps referring to `argc` and `argv` for
// its whole life; locals would dangle once `app()` returned.
int argc = 1;
char arg0[] = "shell_tests";
char *argv[] = {arg0, nullptr};
QApplication &app()
{
    // Left to the end of the process: destroying it in the exit handlers races Qt's own.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}
} // namespace

TEST(ScriptLine, SplitsOnBlanksKeepsQuotedTextAndDropsComments)
{
    struct Case {
        QString line;
        QStringList args;
    } cases[] = {
        {"open /tmp/a.xlsx", {"open", "/tmp/a.xlsx"}},
        {"  set   A1  \"门窗 立面\"  ", {"set", "A1", "门窗 立面"}},
        {"set B2 \"\"", {"set", "B2", ""}},
        {"set B2 \"say \"\"hi\"\"\"", {"set", "B2", "say \"hi\""}},
        {"# a comment", {}},
        {"select A2:B9,D2:D9   # two areas", {"select", "A2:B9,D2:D9"}},
        {"answer No#3", {"answer", "No#3"}},
        {"form SetForm Text1 \"#1 窗\"", {"form", "SetForm", "Text1", "#1 窗"}},
        {"", {}},
    };
    // A doubled quote inside quotes stands for one quote, and `#` starts a comment only at a
    // word's start: "No#3" and the quoted "#1 窗" keep theirs.
    for (const Case &c : cases) {
        QStringList args;
        EXPECT_TRUE(splitScriptLine(c.line, args)) << c.line.toStdString();
        EXPECT_EQ(args, c.args) << c.line.toStdString();
    }
    QStringList args;
    QString why;
    // An unclosed quote fails, and the optional third argument receives the reason.
    EXPECT_FALSE(splitScriptLine("set A1 \"open", args, &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(MacroTable, HoldsMenuMacrosAndEveryMethodOnceWithoutRegardToCase)
{
    // The menu's xcYh and the method xcyh are one macro.
    ASSERT_NE(findMacro("xcyh"), nullptr);
    // Lookup ignores case, so both spellings return the very same entry pointer.
    EXPECT_EQ(findMacro("xcyh"), findMacro("XCYH"));
    EXPECT_EQ(findMacro("xcYh")->method, "xcyh");
    EXPECT_EQ(findMacro("SYSSET")->progId, "Fenwright.MainSub");
    // A menu name may lead to a method of another name, here `xldDy` to `xldPrint`.
    EXPECT_EQ(findMacro("xldDy")->method, "xldPrint");
    EXPECT_EQ(findMacro("xldFromData")->progId, "Cutledger.dataClass");
    EXPECT_EQ(findMacro("nosuch"), nullptr);

    const QStringList menu = {"FormShow", "xcYh", "bcYh", "xcHz", "xcXlb", "dwg", "RunCad", "ViewXld",
                              "xldBh", "xldDy", "XldslGL", "chRange", "xldFind", "emptyXld", "xldToData",
                              "xldFromData", "bj", "mdcx", "xTod", "mcjs", "scmenu", "help", "SysSet", "about1"};
    const QStringList mainSub = {"MainShow", "xcyh", "lcHzSheet", "bcyh", "sysSet", "About",
                                 "Indwg", "xlbHz", "xlbView", "xldEdit", "xldNum", "chMyRange"};
    const QStringList dataClass = {"xldOut", "xldRead", "xldBh", "xldPrint", "xldFind",
                                   "newEmptyXld", "ScreenMenu", "lToup", "MenuAdd"};
    for (const QString &n : menu)
        EXPECT_NE(findMacro(n), nullptr) << n.toStdString();
    // Each class method is also reachable by its own name, and its stored method matches that name
    // apart from case.
    for (const QString &n : mainSub) {
        const MacroDef *m = findMacro(n);
        ASSERT_NE(m, nullptr) << n.toStdString();
        EXPECT_EQ(m->progId, "Fenwright.MainSub");
        EXPECT_EQ(m->method.toLower(), n.toLower());
    }
    for (const QString &n : dataClass) {
        const MacroDef *m = findMacro(n);
        ASSERT_NE(m, nullptr) << n.toStdString();
        EXPECT_EQ(m->progId, "Cutledger.dataClass");
        EXPECT_EQ(m->method.toLower(), n.toLower());
    }
    // Every name appears once in the Macros dialog.
    const QStringList names = macroNames();
    QStringList lower;
    for (const QString &n : names)
        lower << n.toLower();
    lower.removeDuplicates();
    EXPECT_EQ(lower.size(), names.size());
    // There are 24 menu names plus 16 more: `mainSub` and `dataClass` hold 21 methods, and five of
    // them (`xcyh`, `bcyh`, `sysSet`, `xldBh`, `xldFind`) already appear on the menu apart from
    // case.
    EXPECT_EQ(names.size(), 24 + 16);
}

TEST(MacroTable, HandsOverWhatTheAddInWorkbookWould)
{
    MacroContext ctx;
    ctx.application = QVariant::fromValue(static_cast<QObject *>(nullptr));
    ctx.activeSheet = QStringLiteral("sheet");
    ctx.selection = QStringLiteral("range");
    ctx.installFolder = QStringLiteral("/opt/fx");
    // Only slots 1 to 3 are checked: sheet, selection and install folder, in that order.
    const QVariantList xcyh = macroArguments(*findMacro("xcYh"), ctx);
    ASSERT_EQ(xcyh.size(), 4);
    EXPECT_EQ(xcyh[1], ctx.activeSheet);
    EXPECT_EQ(xcyh[2], ctx.selection);
    EXPECT_EQ(xcyh[3], "/opt/fx");
    // The count varies per macro: `sysSet` takes just the folder, `About` nothing, and `xTod` just
    // the selection.
    EXPECT_EQ(macroArguments(*findMacro("lcHzSheet"), ctx).size(), 3);
    EXPECT_EQ(macroArguments(*findMacro("sysSet"), ctx), QVariantList{"/opt/fx"});
    EXPECT_TRUE(macroArguments(*findMacro("About"), ctx).isEmpty());
    EXPECT_EQ(macroArguments(*findMacro("xTod"), ctx), QVariantList{"range"});
    EXPECT_EQ(macroArguments(*findMacro("MenuAdd"), ctx).size(), 1);
}

TEST(MacroTable, AClassThatIsNotInstalledIsReportedNotRaised)
{
    app();
    // The scripted UI records each message box with its answer in a transcript that the test reads
    // back.
    fx::ScopedScriptedUi s;
    MacroDef m;
    m.name = "Missing";
    m.progId = "Nowhere.Nothing";
    m.method = "Run";
    // An unregistered prog id must not throw; it yields exactly one message box naming the macro
    // and the class.
    EXPECT_NO_THROW(runMacro(m, MacroContext{}));
    ASSERT_EQ(s.ui.transcript().size(), 1);
    EXPECT_EQ(s.ui.transcript()[0], "msgbox Fenestrix | 宏“Missing”不可用：Nowhere.Nothing 尚未安装。 -> OK");
}

TEST(InstallFolder, CommandLineThenSettingThenProgramFolder)
{
    // The command line wins, then the setting, then the program folder; a blank string counts as
    // empty and a trailing slash is dropped, so " " falls through and "/d/" gives "/d".
    EXPECT_EQ(resolveInstallFolder("/a/b/", "/c", "/d"), "/a/b");
    EXPECT_EQ(resolveInstallFolder("", "/c", "/d"), "/c");
    EXPECT_EQ(resolveInstallFolder(" ", "", "/d/"), "/d");
}
