// Two optimiser runs of one shell, each starting its plan window: the
// windows are opened on the reports the shell started them with, after both
// runs, and what the first one saves, prints and hands to the document
// program is the plan it shows.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"
#include "host/testing/test_files.h"
#include "platform/ui/scripted_ui.h"
#include "printing/barprint/main_form.h"
#include "printing/common/plan_window.h"
#include "printing/common/tests/test_support.h"
#include "printing/plateprint/main_form.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class PlanWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        printing_test::app();
        install = fx::shelltest::scratchFolder(
            QStringLiteral(FX_TEST_TMP "/plan-windows-")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        QDir().mkpath(install + "/temp");
        ASSERT_TRUE(QFile::copy(FX_INSTALL_DIR "/sysInfo.ini", install + "/sysInfo.ini"));
        QFile::setPermissions(install + "/sysInfo.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Runs the script in one shell; the paths its plan windows were started with.
    QStringList run(const QString &script, const QString &program)
    {
        const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(install + "/script.txt", script, install);
        EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
        QStringList paths;
        for (const QString &line : r.lines.filter("start " + install + "/" + program + " "))
            paths << line.section(' ', 2);
        return paths;
    }
    // The window opened on the plan as its program opens it, then 另存为 to
    // a file of the test's, read back; with the document program's start.
    struct Shown {
        QStringList saved;     // the copy 另存为 wrote
        QString documentStart; // what 文件输出 started
        int pages = 0;
    };
    Shown openAndSave(const printing::PlanWindowConfig &config, const QString &plan, const QString &copy)
    {
        Shown shown;
        printing::PlanWindow window(config, install);
        fx::ScopedScriptedUi s;
        window.load(plan);
        shown.pages = int(window.preview().pages().count());
        s.ui.answer(copy);
        window.action(QStringLiteral("save"))->trigger();
        window.action(QStringLiteral("outFile"))->trigger();
        EXPECT_FALSE(s.ui.unanswered());
        shown.documentStart = s.ui.transcript().filter(QStringLiteral("start ")).value(0);
        EXPECT_TRUE(fx::readGbkLines(copy, shown.saved)) << copy.toStdString();
        return shown;
    }
    QString install;
};

// 线材优化 on the sample job's first building (P3:Q8, kerf 5) at 6000 mm and
// then at 6500 mm: 316320 mm of 240 pieces with 186 and 189 cuts of 5 mm
// make 54 bars of 6000 (317250 / 324000 = 97.92 %) and 51 bars of 6500
// (317265 / 331500 = 95.71 %). The first window saves the 6000 plan though
// the second run came after it (both were started with one file, which then
// held the 6500 plan).
TEST_F(PlanWindows, TwoBarRunsOfOneShellEachKeepThePlanTheirWindowShows)
{
    const QStringList plans = run("open \"" + fx::shelltest::sampleJob() + "\"\nsheet \"1#楼\"\n"
                                  "select P3:Q8\nform xcForm click Command1\nmacro xcyh\n"
                                  "select P3:Q8\nanswer Yes\nform xcForm Text1 6500\nform xcForm click Command1\nmacro xcyh\n",
                                  QStringLiteral("Barprint"));
    ASSERT_EQ(plans.size(), 2);
    EXPECT_NE(plans[0], plans[1]);
    const struct {
        QString totals;
    } expected[] = {{QStringLiteral("共用长度为6000的原材料54支,优化率:97.92%")},
                    {QStringLiteral("共用长度为6500的原材料51支,优化率:95.71%")}};
    for (int i = 0; i < 2; ++i) {
        const QString copy = install + QStringLiteral("/第%1次.xxt").arg(i + 1);
        const Shown shown = openAndSave(barprint::mainFormConfig(), plans[i], copy);
        EXPECT_EQ(shown.saved.value(3).trimmed(), expected[i].totals) << shown.saved.join('\n').toStdString();
        EXPECT_GT(shown.pages, 0);
        EXPECT_EQ(shown.documentStart, "start " + install + "/Bardoc " + plans[i]);
    }
}

// 板材优化 of 48 panes of 688 × 1330 mm (kerf 2) on 3300 × 2140 sheets and
// then on 2440 × 1830. On the first, a block of 2 × 3 panes (2662 × 2068 mm
// with the kerfs between them) leaves strips of 2662 × 72 and 638 × 2140
// where no pane fits: 8 sheets at 1 − 1556984 / 7062000 = 77.95 %. On the
// second, a block of 1 × 2 (1330 × 1378) and one pane turned beside it,
// three panes and two kerfs along their 1330 mm sides a sheet: 16 sheets at
// (3 × 915040 + 2 × 2 × 1330) / 4465200 = 61.60 % (written "61.6"). Each
// window saves and hands to Platedoc its own run's plan.
TEST_F(PlanWindows, TwoSheetRunsOfOneShellEachKeepThePlanTheirWindowShows)
{
    const QString book = install + "/panes.xlsx";
    ASSERT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(book, QStringLiteral("[(\"料单\", [[688, 1330, 48]])]")).status, 0);
    const QStringList plans =
        run("open \"" + book + "\"\nsheet 料单\nselect A1:C1\nform xsForm click Command1\nmacro bcyh\n"
            "select A1:C1\nanswer Yes\nform xsForm Text2 2440\nform xsForm Text3 1830\nform xsForm click Command1\nmacro bcyh\n",
            QStringLiteral("Plateprint"));
    ASSERT_EQ(plans.size(), 2);
    EXPECT_NE(plans[0], plans[1]);
    const QString expected[] = {QStringLiteral("共用尺寸为3300×2140(长×宽)的原材料8块,平均优化率:77.95%"),
                                QStringLiteral("共用尺寸为2440×1830(长×宽)的原材料16块,平均优化率:61.6%")};
    for (int i = 0; i < 2; ++i) {
        const QString copy = install + QStringLiteral("/第%1次.bxt").arg(i + 1);
        const Shown shown = openAndSave(plateprint::mainFormConfig(), plans[i], copy);
        EXPECT_EQ(shown.saved.value(4).trimmed(), expected[i]) << shown.saved.join('\n').toStdString();
        EXPECT_GT(shown.pages, 0);
        EXPECT_EQ(shown.documentStart, "start " + install + "/Platedoc " + plans[i]);
    }
}

} // namespace
