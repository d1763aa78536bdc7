// The exchange with the outside optimiser, on a fixture optimiser folder:
// the input file byte for byte, fresh and stale result and plan files, the
// filtered report, the programs started and the waits, and the checks that
// come before any change.
#include "optimiser_fixture.h"

#include "common/gbk.h"
#include "common/scratch.h"
#include "host/testing/test_files.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/optimiser/outside_exchange.h"
#include "common/vb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace opttest;
using namespace fenwright::optimiser;

namespace {

class OutsideExchangeTest : public OptimiserTest {
protected:
    void SetUp() override
    {
        OptimiserTest::SetUp();
        makeOptimiserFolder();
        for (const char *k : {"lcYh2", "lcYh3", "lcYh4", "lcYh5"})
            setSetting("Option1", k, "0");
        fenwright::state().MyApp = appVar();
        fenwright::state().pt = pt;
    }

    // A file of the optimiser written `age` seconds before now (negative: after).
    void stage(const QString &relative, const QString &text, int age)
    {
        const QString path = bladeon + "/" + relative;
        fx::writeGbkFile(path, text);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
    }
    ExchangeOutcome run(const QString &address, double stock = 6000, qint16 kerf = 3, const QString &name = "Hd001")
    {
        return OptimiseBarsExternal(appVar(), sheetVar(), rangeVar(address), name, stock, kerf);
    }
    QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString input() { return bladeon + "/cad_file/xdata.txt"; }
    QString report() { return pt + "/temp/temp.xxt"; }
    // The report of this program's own, which its Barprint is started with.
    QString own() { return fx::shelltest::lastRunFile(fx::ownScratchFolder(pt + "/temp"), "temp.xxt"); }

};

TEST_F(OutsideExchangeTest, TheInputFileHoldsNameStockKerfAndTheRows)
{
    fill("C2", {{1200, 3}, {1500, 1}});
    stage("cad_file/xdata.txt", "上一次的数据", 60);
    EXPECT_EQ(run("C2:D3", 6000, 3, "铝方管"), ExchangeOutcome::Sent);
    EXPECT_EQ(bytes(input()), fx::toGbk("铝方管\r\n6000.0\r\n3.0\r\n 2 \r\n1200.0\r\n 3 \r\n1500.0\r\n 1 \r\n"));
    fill("C2", {{1200.25, 3}});
    run("C2:D2", 6000.5, 0, "x");
    EXPECT_EQ(bytes(input()), fx::toGbk("x\r\n6000.5\r\n0.0\r\n 1 \r\n1200.3\r\n 3 \r\n"));
}

TEST_F(OutsideExchangeTest, AFreshResultAndPlanAreWrittenFilteredAndShown)
{
    setSetting("Option1", "lcYh3", "1");
    setSetting("Option1", "lcYh4", "True");
    fill("C2", {{1200, 3}, {1500, 1}});
    fx::writeGbkFile(report(), "旧的报告\r\n");
    stage("cad_file/xresult.txt", "12,95.3\r\n", -30);
    stage("cad_file/xabc.txt", "#TS 标签\r\n优化方案\r\n   \r\n\r\nTS 行首的标签留下\r\naTC x\r\n\t\r\n第2根\r\n", -30);
    const QString cwd = QDir::currentPath();
    s.ui.setClipboardText("别的内容");
    EXPECT_EQ(run("C2:D3"), ExchangeOutcome::Sent);

    EXPECT_EQ(values("G4:H4"), (QList<QVariantList>{{num(12), num(0.953)}}));
    EXPECT_EQ(sheet->range("H4").numberFormat(), "0.000");
    EXPECT_EQ(sheet->range("H4").text(), "0.953");
    EXPECT_EQ(bytes(own()), fx::toGbk("优化方案\r\nTS 行首的标签留下\r\n\t\r\n第2根\r\n"));
    EXPECT_EQ(bytes(report()), bytes(own()));   // for the document program, started without a path
    EXPECT_EQ(transcript(), (QStringList{"start " + pt + "/Barprint " + own(), "wait 2", "start " + pt + "/Bardoc",
                                         "wait 5"}));
    EXPECT_EQ(QDir::currentPath(), cwd);
    EXPECT_EQ(s.ui.clipboardText(), "别的内容"); // lcYh5 off: nothing copied
}

TEST_F(OutsideExchangeTest, StaleOrMissingFilesAreNotUsed)
{
    setSetting("Option1", "lcYh3", "1");
    const QString both = "msgbox 系统提示 | "
                         "Bladeon尚未给出本次数据的优化结果(xresult.txt不存在或早于本次数据文件),结果未写入工作表!\\n"
                         "Bladeon尚未给出本次数据的优化方案(xabc.txt不存在或早于本次数据文件),方案不能显示! -> OK";
    fill("C2", {{1200, 3}, {1500, 1}});
    fill("G4", {{"上次", 0.5}});
    fx::writeGbkFile(report(), "旧的报告\r\n");

    // Missing files.
    run("C2:D3");
    EXPECT_EQ(transcript(), QStringList{both});
    // Files older than the input just written.
    s.ui.clearTranscript();
    stage("cad_file/xresult.txt", "12,95.3\r\n", 120);
    stage("cad_file/xabc.txt", "优化方案\r\n", 120);
    run("C2:D3");
    EXPECT_EQ(transcript(), QStringList{both});
    EXPECT_EQ(values("G4:H4"), (QList<QVariantList>{{"上次", num(0.5)}}));
    EXPECT_EQ(bytes(report()), fx::toGbk("旧的报告\r\n"));

    // A fresh result with a stale plan: the result replaces the earlier one
    // after a question, the plan is not shown.
    s.ui.clearTranscript();
    stage("cad_file/xresult.txt", "\"7\"\r\n", -30);
    s.ui.answer("Yes");
    run("C2:D3");
    ASSERT_EQ(transcript().size(), 2);
    EXPECT_EQ(transcript().value(0), "msgbox 系统提示 | 优化结果要写入单元格G4、H4,其中G4、H4已有数值或公式。\\n"
                                     "覆盖请选“是”,保留原内容(不写优化结果)请选“否”。 -> Yes");
    EXPECT_TRUE(transcript().value(1).contains("xabc.txt")) << transcript().value(1).toStdString();
    EXPECT_FALSE(transcript().value(1).contains("xresult.txt"));
    EXPECT_EQ(values("G4:H4"), (QList<QVariantList>{{num(7), num(0)}})); // one item: the ratio is 0
}

TEST_F(OutsideExchangeTest, ChecksComeBeforeAnyChange)
{
    setSetting("Option1", "lcYh2", "1");
    fill("C2", {{1200, 3}, {6000.5, 1}, {1200, 1}});
    QStringList before = snapshot();
    EXPECT_EQ(run("C2:D4"), ExchangeOutcome::Refused);
    EXPECT_EQ(transcript(), QStringList{"msgbox 运行提示 | 您选择的区域里有比整料还长的 -> OK"});
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(QFile::exists(input()));

    // A length equal to the stock passes; the list is merged inside its rows and
    // the results stay in the row below the list as selected.
    sheet->range("C3").setValue(6000);
    stage("cad_file/xresult.txt", "2,88\r\n", -30);
    s.ui.clearTranscript();
    EXPECT_EQ(run("C2:D4"), ExchangeOutcome::Sent);
    EXPECT_EQ(values("C2:D4"), (QList<QVariantList>{{num(1200), num(4)}, {num(6000), num(1)}, {{}, {}}}));
    EXPECT_EQ(values("G5:H5"), (QList<QVariantList>{{num(2), num(0.88)}}));
    EXPECT_EQ(bytes(input()), fx::toGbk("Hd001\r\n6000.0\r\n3.0\r\n 2 \r\n1200.0\r\n 4 \r\n6000.0\r\n 1 \r\n"));

    // The optimiser's folder must be set and there, with its cad_file folder (a
    // relative setting names a folder of the install folder).
    const QString msg = "msgbox 系统提示 | Bladeon安装路径设置不正确(应为已存在的完整路径,其下有cad_file文件夹),"
                        "请在系统设置中重新设置! -> OK";
    QDir().mkpath(pt + "/empty");
    for (const QString &folder : {QString(), QString("missing"), pt + "/missing", pt + "/empty"}) {
        QFile::remove(input());
        fill("C2", {{1200, 3}, {1200, 1}});
        before = snapshot();
        setSetting("Option", "Text3", folder);
        s.ui.clearTranscript();
        EXPECT_EQ(run("C2:D3"), ExchangeOutcome::Refused) << folder.toStdString();
        EXPECT_EQ(transcript(), QStringList{msg});
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_FALSE(QFile::exists(pt + "/empty/cad_file/xdata.txt"));
    EXPECT_FALSE(QFile::exists(input()));

    s.ui.clearTranscript();
    fill("C2", {{1200, 3, 1}});
    EXPECT_EQ(run("C2:E2"), ExchangeOutcome::Refused);
    EXPECT_EQ(transcript(), QStringList{"msgbox 系统提示 | 所选列不为两列,请重新选择后重试! -> OK"});
}

// Names and codes left of the sizes belong to their rows: the sort and merge
// work on a copy, rows of one size fold only when their names agree, the
// optimiser's input and the copied list are the merged copy, and the sheet
// keeps its rows. The result below the list replaces its formula only after
// a question.
TEST_F(OutsideExchangeTest, NamesBesideTheListStayOnTheirRowsAndTheOptimiserGetsTheMergedCopy)
{
    setSetting("Option1", "lcYh2", "1");
    setSetting("Option1", "lcYh5", "1");
    fill("A2", {{"边框", "KC-01", 1500, 2}, {"中梃", "KC-02", 1200, 3}, {"边框", "KC-01", 1500, 4},
                {"中梃", "KC-02", 1500, 1}});
    sheet->range("G6").setFormula("=SUM(D2:D5)");
    const QStringList before = snapshot();
    stage("cad_file/xresult.txt", "3,88\r\n", -30);
    const QString question = "msgbox 系统提示 | 优化结果要写入单元格G6、H6,其中G6已有数值或公式。\\n"
                             "覆盖请选“是”,保留原内容(不写优化结果)请选“否”。 -> ";
    for (const char *answer : {"No", "Yes"}) {
        stage("cad_dbf/Sample.xls", "sample", 60);
        s.ui.clearTranscript();
        s.ui.setClipboardText("");
        s.ui.answer(answer);
        EXPECT_EQ(run("C2:D5", 6000, 3, "铝材"), ExchangeOutcome::Sent);
        EXPECT_EQ(transcript(), QStringList{question + answer});
        EXPECT_EQ(bytes(input()),
                  fx::toGbk("铝材\r\n6000.0\r\n3.0\r\n 3 \r\n1200.0\r\n 3 \r\n1500.0\r\n 6 \r\n1500.0\r\n 1 \r\n"));
        EXPECT_EQ(s.ui.clipboardText(), "1200\t3\r\n1500\t6\r\n1500\t1\r\n");
        // The scratch copy is gone; the user's sheet is active.
        EXPECT_EQ(app.workbooks()->count(), 1);
        EXPECT_EQ(app.activeSheet(), sheet);
        if (QString(answer) == "No")
            EXPECT_EQ(snapshot(), before);
    }
    const QList<QVariantList> rows{{"边框", "KC-01", num(1500), num(2)}, {"中梃", "KC-02", num(1200), num(3)},
                                   {"边框", "KC-01", num(1500), num(4)}, {"中梃", "KC-02", num(1500), num(1)}};
    EXPECT_EQ(values("A2:D5"), rows);
    EXPECT_EQ(values("G6:H6"), (QList<QVariantList>{{num(3), num(0.88)}}));
    EXPECT_EQ(sheet->range("H6").numberFormat(), "0.000");

    // Without the merge switch the list goes out as it stands; the same
    // result again replaces nothing, so nothing is asked.
    setSetting("Option1", "lcYh2", "0");
    s.ui.clearTranscript();
    run("C2:D5", 6000, 3, "铝材");
    EXPECT_EQ(bytes(input()), fx::toGbk("铝材\r\n6000.0\r\n3.0\r\n 4 \r\n1500.0\r\n 2 \r\n1200.0\r\n 3 \r\n"
                                        "1500.0\r\n 4 \r\n1500.0\r\n 1 \r\n"));
    EXPECT_FALSE(transcript().join("\n").contains("优化结果要写入")) << transcript().join("\n").toStdString();
    EXPECT_EQ(values("A2:D5"), rows);
}

// A run over several lists gives each message about the optimiser once.
TEST_F(OutsideExchangeTest, MessagesAboutTheOptimiserComeOnceARun)
{
    fill("C2", {{1200, 3}, {1500, 1}});
    ExchangeNotices notices;
    setSetting("Option", "Text3", pt + "/missing");
    EXPECT_EQ(OptimiseBarsExternal(appVar(), sheetVar(), rangeVar("C2:D3"), "a", 6000, 3, &notices),
              ExchangeOutcome::Refused);
    EXPECT_EQ(OptimiseBarsExternal(appVar(), sheetVar(), rangeVar("C2:D3"), "b", 6000, 3, &notices),
              ExchangeOutcome::Refused);
    EXPECT_EQ(transcript().size(), 1);
    EXPECT_TRUE(transcript().value(0).contains("Bladeon安装路径设置不正确"));

    // With the folder right: no sample workbook and no fresh result, once each.
    setSetting("Option", "Text3", bladeon);
    setSetting("Option1", "lcYh5", "1");
    s.ui.clearTranscript();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(OptimiseBarsExternal(appVar(), sheetVar(), rangeVar("C2:D3"), "c", 6000, 3, &notices),
                  ExchangeOutcome::Sent);
    ASSERT_EQ(transcript().size(), 2);
    EXPECT_TRUE(transcript().value(0).contains("本机未装Bladeon"));
    EXPECT_TRUE(transcript().value(1).contains("xresult.txt"));

    // Without a run's notices every list says it again.
    s.ui.clearTranscript();
    run("C2:D3");
    run("C2:D3");
    EXPECT_EQ(transcript().size(), 4);
}

// A plan output setting that is no truth value ends the exchange before
// anything changes, with a message naming the file, section, key and value.
TEST_F(OutsideExchangeTest, ABadOutputSettingIsReportedNotTakenAsOff)
{
    fill("C2", {{1200, 3}, {1500, 1}});
    const QStringList before = snapshot();
    for (const char *key : {"lcYh3", "lcYh4"}) {
        setSetting("Option1", "lcYh3", "0");
        setSetting("Option1", "lcYh4", "0");
        setSetting("Option1", key, "yes");
        try {
            run("C2:D3");
            ADD_FAILURE() << key;
        } catch (const fx::VbError &e) {
            EXPECT_EQ(e.number(), 13) << key;
            EXPECT_TRUE(e.description().contains("sysInfo.ini")) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QStringLiteral("[Option1] 的 ") + key)) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains("yes")) << e.description().toStdString();
        }
        EXPECT_EQ(snapshot(), before) << key;
        EXPECT_FALSE(QFile::exists(input())) << key;
    }
}

TEST_F(OutsideExchangeTest, ExportSwitchCopiesTheListAndRemovesTheSampleWorkbook)
{
    setSetting("Option1", "lcYh5", "1");
    fill("C2", {{1200, 3}, {1500, 1}});
    stage("cad_dbf/Sample.xls", "sample", 60);
    run("C2:D3");
    EXPECT_EQ(s.ui.clipboardText(), "1200\t3\r\n1500\t1\r\n");
    EXPECT_FALSE(QFile::exists(bladeon + "/cad_dbf/Sample.xls"));
    EXPECT_FALSE(transcript().join("\n").contains("本机未装Bladeon"));

    s.ui.clearTranscript();
    run("C2:D3");
    EXPECT_EQ(transcript().value(0), "msgbox 系统提示 | 本机未装Bladeon或路径设置不正确,数据不能导入! -> OK");
    EXPECT_TRUE(QFile::exists(input())); // the run goes on
}

TEST_F(OutsideExchangeTest, AMissingProgramIsSkippedAndTheWaitFollows)
{
    setSetting("Option1", "lcYh3", "1");
    fill("C2", {{1200, 3}});
    stage("cad_file/xresult.txt", "1,50\r\n", -30);
    stage("cad_file/xabc.txt", "plan\r\n", -30);
    s.ui.programStarts = [](const QString &, const QStringList &) { return false; };
    run("C2:D2");
    EXPECT_EQ(transcript(), (QStringList{"start " + pt + "/Barprint " + own(), "wait 2"}));
    EXPECT_EQ(bytes(own()), QByteArray("plan\r\n"));
    EXPECT_EQ(bytes(report()), QByteArray("plan\r\n"));
}

TEST_F(OutsideExchangeTest, FilterDropsBlankAndTagLinesOnly)
{
    fx::writeGbkFile(report(), "#TS a\r\n TC b\r\nxTEc\r\nTS first\r\nts low\r\n    \r\n\r\n\t\r\nplain\n last");
    EXPECT_TRUE(FilterBarPlan(report()));
    EXPECT_EQ(bytes(report()), QByteArray("TS first\r\nts low\r\n\t\r\nplain\r\n last\r\n"));
    QFile::remove(report());
    EXPECT_FALSE(FilterBarPlan(report()));
}

// ---------------------------------------------------------------- sheets

class OutsideSheetTest : public OutsideExchangeTest {
protected:
    ExchangeOutcome runSheets(const QString &address, double length, double width, bool directional)
    {
        return OptimiseSheetsExternal(appVar(), sheetVar(), rangeVar(address), "玻璃", "5", "白", length, width,
                                      directional);
    }
};

TEST_F(OutsideSheetTest, RowLimitNumbersAndStockSizes)
{
    setSetting("Option2", "blYh2", "0");
    QList<QVariantList> rows;
    for (int i = 0; i < 450; ++i)
        rows << QVariantList{1000, 500, 1};
    fill("A1", rows);
    EXPECT_EQ(runSheets("A1:C449", 2440, 1220, false), ExchangeOutcome::Sent);
    EXPECT_EQ(runSheets("A1:C450", 2440, 1220, false), ExchangeOutcome::Refused);
    EXPECT_EQ(transcript(),
              QStringList{"msgbox 运行提示 | 您选择的区域不对,请不要选大于449行或不等于3列的区域 -> OK"});

    struct Case {
        QVariantList row;
        double length, width;
        bool directional;
        QString message; // empty: passes
    };
    const QList<Case> cases = {
        {{2000, 1000, 1}, 1220, 2440, false, ""},
        {{2000, 1000, 1}, 1220, 2440, true, "您选择的区域第一列里比包含比整板还长的尺寸"},
        {{1000, 1300, 1}, 2440, 1220, true, "您选择的区域第二列里比包含比整板还宽的尺寸"},
        {{1000, QVariant(), 1}, 2440, 1220, false, "您选择的区域里包含非数字符号"},
        {{1000, "宽", 1}, 2440, 1220, false, "您选择的区域里包含非数字符号"},
        {{2440, 1220, 1}, 2440, 1220, true, ""},
    };
    for (const Case &k : cases) {
        sheet->cells().clearContents();
        fill("A1", {k.row});
        s.ui.clearTranscript();
        const ExchangeOutcome got = runSheets("A1:C1", k.length, k.width, k.directional);
        EXPECT_EQ(got, k.message.isEmpty() ? ExchangeOutcome::Sent : ExchangeOutcome::Refused);
        EXPECT_EQ(transcript(), k.message.isEmpty() ? QStringList() : QStringList{"msgbox 运行提示 | " + k.message + " -> OK"});
    }
    s.ui.clearTranscript();
    EXPECT_EQ(runSheets("A1:B1", 2440, 1220, false), ExchangeOutcome::Refused);
    EXPECT_EQ(transcript(), QStringList{"msgbox 系统提示 | 您选择的区域不等于3列! -> OK"});
}

TEST_F(OutsideSheetTest, TheParameterDecidesTheTurnAndARefusalChangesNothing)
{
    setSetting("Option2", "blYh2", "1");
    setSetting("Option2", "blYh5", "1"); // the setting does not decide here
    fill("A1", {{1000, 2000, 5}, {2000, 1000, 3}});
    EXPECT_EQ(runSheets("A1:C2", 2440, 2440, false), ExchangeOutcome::Sent);
    EXPECT_EQ(values("A1:C2"), (QList<QVariantList>{{num(2000), num(1000), num(8)}, {{}, {}, {}}}));

    // A piece that is too long only after the turn is refused before the turn.
    sheet->cells().clearContents();
    fill("A1", {{1000, 2000, 5}, {600, 400, 3}});
    const QStringList before = snapshot();
    s.ui.clearTranscript();
    EXPECT_EQ(runSheets("A1:C2", 1500, 2100, true), ExchangeOutcome::Sent);
    sheet->cells().clearContents();
    fill("A1", {{1000, 2000, 5}, {600, 400, 3}});
    EXPECT_EQ(runSheets("A1:C2", 1500, 1400, false), ExchangeOutcome::Refused);
    EXPECT_EQ(snapshot(), before);
}

// Names beside the pieces belong to their rows: the list is checked, but
// neither turned, sorted nor merged on the sheet.
TEST_F(OutsideSheetTest, PiecesWithNamesBesideThemStayAsTheyAre)
{
    setSetting("Option2", "blYh2", "1");
    fill("A1", {{"5mm白玻", 430, 1580, 16}, {"中空", 1000, 500, 2}, {"中空", 500, 1000, 3}});
    const QStringList before = snapshot();
    EXPECT_EQ(runSheets("B1:D3", 2440, 1830, false), ExchangeOutcome::Sent);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(runSheets("B1:D3", 900, 1830, true), ExchangeOutcome::Refused); // the checks still hold
    EXPECT_EQ(transcript(), QStringList{"msgbox 运行提示 | 您选择的区域第一列里比包含比整板还长的尺寸 -> OK"});
}

} // namespace
