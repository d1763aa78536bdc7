// The bar and sheet commands run from the workbook shell's script on the
// sample job, with the add-in, the cutting optimiser and the settings of the
// assembled install folder.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"

#include <QDateTime>
#include <cmath>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class OptimiserShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of each test's own: ctest runs the tests side by side.
        install = fx::shelltest::scratchFolder(
            QStringLiteral(FX_TEST_TMP "/optimiser-shell-")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        QDir().mkpath(install + "/temp");
        ASSERT_TRUE(QFile::copy(FX_INSTALL_DIR "/sysInfo.ini", install + "/sysInfo.ini"));
        QFile::setPermissions(install + "/sysInfo.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void setSetting(const char *section, const char *key, const QString &value)
    {
        fx::WriteIni(install + "/sysInfo.ini", section, key, value);
    }
    // Runs the script on the sample job's first building; the transcript's lines.
    QStringList run(const QString &script)
    {
        const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
            install + "/script.txt",
            "open \"" + fx::shelltest::sampleJob() + "\"\nsheet \"1#楼\"\n" + script, install);
        EXPECT_EQ(r.status, 0); // ended normally, with status 0
        return r.lines;
    }
    QString install;
};

TEST_F(OptimiserShell, BarCommandMergesTheProfileLengthsAndKerfwiseWritesThePlan)
{
    setSetting("Option1", "lcYh2", "1");
    setSetting("Option1", "lcYh6", "0");
    const QStringList lines =
        run("select P3:Q8\nform xcForm click Command1\nmacro xcyh\nprint P3:U9\n");
    const QString start = "start " + install + "/Barprint " + install + "/temp/temp.xxt";
    const QStringList expected = {
        "dialog xcForm shown", "window barForm shown", start, "wait 2", "dialog xcForm closed",
        // 1500 x 24, 24, 48, 1440 x 48, 48 and 710 x 48, merged inside the list;
        // the angles beside it and the row below it stay where they were.
        "710\t48\t45°\t\t\t", "1440\t96\t45°\t\t\t", "1500\t96\t45°\t\t\t", "\t\t90°\t6000\t54\t0.979166667",
        "\t\t90°\t\t\t", "\t\t90°\t\t\t", "710\t48\t90°\t\t\t"};
    EXPECT_EQ(lines, expected);
    QString plan;
    ASSERT_TRUE(fx::readGbkFile(install + "/temp/temp.xxt", plan));
    EXPECT_TRUE(plan.contains("1500×96    1440×96    710×48")) << plan.toStdString();
}

TEST_F(OptimiserShell, SheetCommandTurnsThePanesForKerfwise)
{
    setSetting("Option2", "blYh2", "1");
    setSetting("Option2", "blYh5", "0");
    setSetting("Option2", "blYh7", "0");
    const QStringList lines = run("select H5:J6\nform xsForm click Command1\nmacro bcyh\nprint H5:M5\n");
    const QStringList expected = {"dialog xsForm shown", "window barForm shown",
                                  "start " + install + "/Plateprint " + install + "/temp/temp1.bxt",
                                  "dialog xsForm closed", "1330\t688\t48\t8\t0.77952648\t"};
    EXPECT_EQ(lines, expected);
}

TEST_F(OptimiserShell, BarCommandWritesTheOutsideOptimisersInputAndWaitsForNothing)
{
    const QString bladeon = install + "/Bladeon";
    QDir().mkpath(bladeon + "/cad_file");
    setSetting("Option", "Text3", bladeon);
    setSetting("Option1", "lcYh6", "1");
    setSetting("Option1", "lcYh2", "1");
    setSetting("Option1", "lcYh3", "1");
    // A result left from an earlier list is not taken for this one.
    fx::writeGbkFile(bladeon + "/cad_file/xresult.txt", "99,99.9\r\n");
    QFile old(bladeon + "/cad_file/xresult.txt");
    old.open(QIODevice::ReadWrite);
    old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    old.close();

    const QStringList lines = run("select P3:Q8\nform yhForm Text1 6063-1\nform yhForm click Command1\n"
                                  "macro xcyh\nprint L9:W9\n");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "dialog yhForm shown");
    EXPECT_TRUE(lines[1].startsWith("msgbox 系统提示 | Bladeon尚未给出本次数据的优化结果")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "dialog yhForm closed");
    // Name and stock length remembered in O9 and S9, beside the list; no result in T9:U9.
    EXPECT_EQ(lines[3], "\t\t下方\t6063-1\t710\t48\t90°\t6000\t\t\t\t");
    QStringList input;
    ASSERT_TRUE(fx::readGbkLines(bladeon + "/cad_file/xdata.txt", input));
    EXPECT_EQ(input, (QStringList{"6063-1", "6000.0", "5.0", " 3 ", "710.0", " 48 ", "1440.0", " 96 ", "1500.0", " 96 "}));
}

} // namespace

// Short pieces that rarely fill a bar exactly, at the slider's "优化率" end:
// a workbook written by another program, the bar command run from the
// shell, saved, and the totals read back. The search at waste limit 0 gives
// a plan instead of stopping as too large.
TEST_F(OptimiserShell, BarCommandPlansShortPiecesAtTheRatioEnd)
{
    const QString book = install + "/short-pieces.xlsx";
    QString rows;
    for (int i = 0; i < 40; ++i)
        rows += QStringLiteral("[%1, %2],").arg(150 + (37 * i) % 451).arg(1 + i % 4);
    ASSERT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(book, "[(\"料单\", [" + rows + "])]").status, 0);
    setSetting("Option1", "lcYh2", "0");
    setSetting("Option1", "lcYh3", "0");
    setSetting("Option1", "lcYh4", "0");
    setSetting("Option1", "lcYh6", "0");
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + book + "\"\nsheet 料单\nselect A1:B40\nform xcForm Check1 0\nform xcForm Text1 6000\n"
        "form xcForm Text2 2.5\nform xcForm Bar1 200\nform xcForm click Command1\nmacro xcyh\nsave\n",
        install, 120000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, QStringList({"dialog xcForm shown", "window barForm shown", "dialog xcForm closed"}));
    QString plan;
    ASSERT_TRUE(fx::readGbkFile(install + "/temp/temp.xxt", plan));
    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(book);
    EXPECT_TRUE(cells.contains("料单!D41\t6000") || cells.contains("料单!D41\t6000.0")) << cells.join('\n').toStdString();
    // The totals: bars and the ratio of the pieces and the kerfs between them.
    double used = 0, pieces = 0;
    for (int i = 0; i < 40; ++i) {
        used += (150 + (37 * i) % 451) * (1 + i % 4);
        pieces += 1 + i % 4;
    }
    double bars = 0, ratio = 0;
    for (const QString &c : cells) {
        if (c.startsWith("料单!E41\t"))
            bars = c.section('\t', 1).toDouble();
        if (c.startsWith("料单!F41\t"))
            ratio = c.section('\t', 1).toDouble();
    }
    EXPECT_GE(bars, std::ceil((used + pieces * 2.5) / 6002.5));
    EXPECT_NEAR(ratio, (used + (pieces - bars) * 2.5) / (bars * 6000), 1e-9);
}

// 199 lengths of 30-228 mm with a kerf of 2.3333 mm, at both ends of the
// slider: a workbook written by another program, the bar command run from
// the shell, saved and read back. Every run gives a plan (counted on
// rounded values, as the report says under its patterns) whose totals reach
// the sheet.
TEST_F(OptimiserShell, BarCommandPlansAFineKerfAtBothEndsOfTheSlider)
{
    const QString book = install + "/fine-kerf.xlsx";
    QString rows;
    double used = 0, pieces = 0;
    for (int i = 0; i < 199; ++i) {
        rows += QStringLiteral("[%1, %2],").arg(30 + i).arg(1 + i % 4);
        used += (30 + i) * (1 + i % 4);
        pieces += 1 + i % 4;
    }
    setSetting("Option1", "lcYh2", "0");
    setSetting("Option1", "lcYh3", "0");
    setSetting("Option1", "lcYh4", "0");
    setSetting("Option1", "lcYh6", "0");
    for (const char *slider : {"0", "200"}) {
        ASSERT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(book, "[(\"料单\", [" + rows + "])]").status, 0);
        QFile::remove(install + "/temp/temp.xxt");
        const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
            install + "/script.txt",
            "open \"" + book + "\"\nsheet 料单\nselect A1:B199\nform xcForm Check1 0\nform xcForm Text1 6000\n"
            "form xcForm Text2 2.3333\nform xcForm Bar1 " + QString::fromLatin1(slider)
                + "\nform xcForm click Command1\nmacro xcyh\nsave\n",
            install, 120000);
        EXPECT_EQ(r.status, 0) << slider;
        EXPECT_EQ(r.lines, QStringList({"dialog xcForm shown", "window barForm shown", "dialog xcForm closed"}))
            << slider;
        QStringList plan;
        ASSERT_TRUE(fx::readGbkLines(install + "/temp/temp.xxt", plan)) << slider;
        const int notes = plan.indexOf(QStringLiteral("说明:"));
        ASSERT_GT(notes, 0) << plan.join('\n').toStdString();
        EXPECT_TRUE(plan.value(notes + 1).contains(QStringLiteral("已按"))) << plan.join('\n').toStdString();
        double bars = 0, ratio = 0;
        for (const QString &c : fx::shelltest::readXlsxWithOpenpyxl(book)) {
            if (c.startsWith("料单!E200\t"))
                bars = c.section('\t', 1).toDouble();
            if (c.startsWith("料单!F200\t"))
                ratio = c.section('\t', 1).toDouble();
        }
        EXPECT_GE(bars, std::ceil((used + pieces * 2.3333) / 6002.3333)) << slider;
        EXPECT_NEAR(ratio, (used + (pieces - bars) * 2.3333) / (bars * 6000), 1e-9) << slider;
        EXPECT_TRUE(plan.value(3).contains(QStringLiteral("的原材料%1支").arg(bars))) << plan.value(3).toStdString();
    }
}
