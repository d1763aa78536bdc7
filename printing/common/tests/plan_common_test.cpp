/*
 * Tests the shared plan helpers: the command-line rule, blank padding for double-byte characters,
 * and saving a copy of the shown plan. Message boxes go to a scripted UI, whose answers are set
 * before each call and whose transcript is checked at the end.
 */
#include "common/gbk.h"
#include "platform/ui/scripted_ui.h"
#include "printing/common/plan_common.h"

#include "printing/common/tests/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace printing;

namespace {
using printing_test::app;
// A path in this test's own scratch folder; subfolders inside name are not made.
QString tmp(const QString &name) { return printing_test::tmpPath(QStringLiteral("plan_common"), name); }
QByteArray contents(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as <missing>, which a failure message shows plainly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

TEST(CommandLine, QuotesDroppedUnlessTheTextEndsInT)
{
    // From the cases: a text not ending in t or T loses its first and last character, which strips
    // enclosing quotes; a text ending in t or T is kept whole.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"", ""},
        {"\"/opt/fx/temp/temp.xxt\"", "/opt/fx/temp/temp.xxt"},
        {"/opt/fx/temp/temp.xxt", "/opt/fx/temp/temp.xxt"},
        {"/opt/fx/temp/temp1.bxt", "/opt/fx/temp/temp1.bxt"},
        {"/opt/fx/plan.XXT", "/opt/fx/plan.XXT"},
        {"\"/a b/计划.bxt\"", "/a b/计划.bxt"},
        {"/opt/fx/plan", "opt/fx/pla"}, // not quoted, yet the rule drops two characters
        {"x", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(applyCommandLineRule(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(commandLineText({QStringLiteral("/a b/x.xxt")}), QStringLiteral("/a b/x.xxt"));
}

TEST(Padding, OneBlankPerDoubleByteCharacter)
{
    EXPECT_EQ(padDoubleByte(QStringLiteral("材料种类:")), QStringLiteral("材料种类:    "));
    EXPECT_EQ(padDoubleByte(QStringLiteral("1500×2")), QStringLiteral("1500×2 ")); // × is two bytes in 936
    EXPECT_EQ(padDoubleByte(QStringLiteral("abc 12")), QStringLiteral("abc 12"));
}

TEST(SaveCopy, CopiesAsksBeforeReplacingAndRefusesTheShownFile)
{
    app();
    fx::ScopedScriptedUi s;
    const QString plan = tmp(QStringLiteral("plan.xxt"));
    ASSERT_TRUE(fx::writeGbkLines(plan, {QStringLiteral("线 材 优 化")}));
    const QString copy = tmp(QStringLiteral("copy.xxt"));
    QFile::remove(copy);

    EXPECT_TRUE(savePlanCopy(plan, copy));
    EXPECT_EQ(contents(copy), contents(plan));

    // An existing file is replaced only when the user agrees.
    ASSERT_TRUE(fx::writeGbkLines(copy, {QStringLiteral("旧的")}));
    // No leaves the old copy untouched and returns false; Yes replaces it.
    s.ui.answer(QStringLiteral("No"));
    EXPECT_FALSE(savePlanCopy(plan, copy));
    EXPECT_EQ(contents(copy), fx::toGbk(QStringLiteral("旧的\r\n")));
    s.ui.answer(QStringLiteral("Yes"));
    EXPECT_TRUE(savePlanCopy(plan, copy));
    EXPECT_EQ(contents(copy), contents(plan));

    // The shown plan is never its own target, under any spelling of its path.
    EXPECT_FALSE(savePlanCopy(plan, tmp(QStringLiteral("./plan.xxt"))));
    EXPECT_EQ(contents(plan), fx::toGbk(QStringLiteral("线 材 优 化\r\n")));

    // Missing source, missing target folder.
    EXPECT_FALSE(savePlanCopy(tmp(QStringLiteral("none.xxt")), copy));
    // An empty source gives the same not-found message as a missing file.
    EXPECT_FALSE(savePlanCopy(QString(), copy));
    EXPECT_FALSE(savePlanCopy(plan, tmp(QStringLiteral("no/such/dir/a.xxt"))));
    // Six prompts in call order; the missing-folder error names the folder, not the file.
    const QStringList expected = {
        QStringLiteral("msgbox 系统提示 | 文件%1已存在,要替换它吗? -> No").arg(copy),
        QStringLiteral("msgbox 系统提示 | 文件%1已存在,要替换它吗? -> Yes").arg(copy),
        QStringLiteral("msgbox 系统提示 | 不能另存为正在显示的文件!请选择其他文件名后重试! -> OK"),
        QStringLiteral("msgbox 系统提示 | 当前错误:文件未找到 -> OK"),
        QStringLiteral("msgbox 系统提示 | 当前错误:文件未找到 -> OK"),
        QStringLiteral("msgbox 系统提示 | 当前错误:路径未找到:文件夹“%1”不存在 -> OK").arg(tmp(QStringLiteral("no/such/dir"))),
    };
    EXPECT_EQ(s.ui.transcript(), expected);
}
