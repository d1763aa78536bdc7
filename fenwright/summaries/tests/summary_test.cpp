// The summary sheets from the scratch tables (grouping, blocks, totals,
// borders) and the main-profile summary with its weights.
#include "summaries_fixture.h"

#include "fenwright/modules/shared_state.h"
#include "fenwright/summaries/job_support.h"
#include "fenwright/summaries/summaries.h"
#include "common/vb.h"
#include "host/testing/shell_run.h"
#include "platform/excel/sheet_print.h"

#include <QFile>
#include <cmath>

#include "platform/com/com.h"

namespace sumtest {
namespace {

using namespace fx::excel;
using fenwright::BuildProfileSummary;
using fenwright::BuildSummaries;
using fenwright::state;

class SummaryTest : public SummariesTest {
protected:
    void SetUp() override
    {
        SummariesTest::SetUp();
        for (const char *k : {"lcHz1", "lcHz2", "lcHz3", "pjHz1", "pjHz2", "pjHz3", "pjHz4"})
            setSetting("Option", k, "1");
        setSetting("Option1", "lcYh1", "0");
        setSetting("Option1", "lccd", "6000");
        setSetting("Option1", "lclt", "");
    }
    void profile(const QString &name, const QString &code, const QString &length, double quantity, const QVariant &angle)
    {
        execute("temp.mdb", "INSERT INTO lcTemp VALUES(?,?,?,?,?)", {name, code, length, quantity, angle});
    }
    // The cells of a block of rows, tab-separated, rows joined by "/".
    static QString cells(Worksheet &s, const QString &address)
    {
        const Range r = s.range(address);
        QStringList out;
        for (int i = 1; i <= r.rowsCount(); ++i) {
            QStringList line;
            for (int j = 1; j <= r.columnsCount(); ++j)
                line << r.cells(i, j).text().trimmed();
            out << line.join('\t');
        }
        return out.join('/');
    }
    static bool framed(Worksheet &s, const QString &address)
    {
        return s.range(address).borders(xlEdgeTop).lineStyle().toInt() == xlContinuous
            && s.range(address).borders(xlEdgeBottom).lineStyle().toInt() == xlContinuous;
    }
};

TEST_F(SummaryTest, ProfileBlocksFollowTheSwitchedKeys)
{
    profile("边框", "KC-01", "1500", 2, "90");
    profile("边框", "KC-01", "1500", 4, "90");
    profile("边框", "KC-01", "900", 2, "90");
    profile("中梃", "KC-02", "1400", 1, "45");
    profile("中梃X", "KC-02", "1200", 3, "90");
    Workbook *book = newBook();

    // Only the code groups: one block per code, the name of the record that opened it.
    setSetting("Option", "lcHz1", "0");
    setSetting("Option", "lcHz3", "0");
    BuildSummaries(book, true, false, false);
    Worksheet *s = book->findSheet("统计表_主材");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->index(), 1);
    EXPECT_EQ(cells(*s, "A1:H1"), "主材名称\t主材代号\t主材长度\t主材数量\t主材角度\t原料长度\t原料数量\t优化率");
    EXPECT_EQ(cells(*s, "A2:F9"), "\t\t900\t2\t\t/\t\t1500\t6\t\t/边框\tKC-01\t\t\t90\t6000/\t\t\t\t\t/"
                                  "\t\t1200\t3\t\t/\t\t1400\t1\t\t/中梃X\tKC-02\t\t\t90\t6000/\t\t\t\t\t");
    EXPECT_TRUE(framed(*s, "C2:D4"));
    EXPECT_TRUE(framed(*s, "C6:D8"));
    EXPECT_EQ(book->findSheet("汇总表_主材"), nullptr);
}

// Lengths come out in the order of their numbers, not of their texts.
TEST_F(SummaryTest, LengthsAreOrderedAsNumbers)
{
    for (const char *length : {"1010", "860", "710", "86"})
        profile("边框", "KC-01", QString::fromLatin1(length), 1, "90");
    Workbook *book = newBook();
    BuildSummaries(book, true, false, false);
    Worksheet *s = book->findSheet("统计表_主材");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cells(*s, "C2:C5"), "86/710/860/1010");
}

// The switches are truth values as the settings conversion gives them.
TEST_F(SummaryTest, SwitchesReadAsTruthValues)
{
    const struct {
        const char *text;
        bool on;
    } cases[] = {{"True", true}, {"true", true}, {"False", false}, {"1", true}, {"0", false}, {"2", true}, {"-1", true}};
    for (const auto &c : cases) {
        setSetting("Option", "lcHz1", c.text);
        EXPECT_EQ(fenwright::summaries::switchSetting("Option", "lcHz1"), c.on) << c.text;
    }
    for (const char *bad : {"", "yes"}) {
        setSetting("Option", "lcHz1", bad);
        EXPECT_THROW(fenwright::summaries::switchSetting("Option", "lcHz1"), fx::VbError) << bad;
    }
}

// A setting that does not convert is named with its file, section, key and
// value in the job's message, not as a bare type mismatch.
TEST_F(SummaryTest, ASettingThatDoesNotConvertIsNamedInTheJobsMessage)
{
    profile("边框", "KC-01", "1500", 2, "90");
    const struct {
        const char *section;
        const char *key;
        const char *value;
    } cases[] = {{"Option", "lcHz1", ""}, {"Option1", "lcYh1", "abc"}, {"Option1", "lccd", "abc"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        ui.ui.clearTranscript();
        state().errors.clear();
        setSetting("Option", "lcHz1", "1");
        setSetting("Option1", "lccd", "6000");
        setSetting("Option1", "lcYh1", "1"); // the stock length is then taken as a number
        setSetting(c.section, c.key, c.value);
        Workbook *book = newBook();
        BuildSummaries(book, true, false, false);
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(state().errors.trappedErrors, QStringList{QStringLiteral("设置文件“%1/sysInfo.ini”中 [%2] 的 %3 "
                                                                           "的值“%4”不能使用：类型不匹配")
                                                                .arg(pt, c.section, c.key, c.value)});
    }
}

TEST_F(SummaryTest, NullAnglesAndTheEmptyResultQuestion)
{
    profile("边框", "KC-01", "1500", 2, "90");
    profile("边框", "KC-01", "1400", 2, QVariant());
    Workbook *book = newBook();
    BuildSummaries(book, true, false, false);
    Worksheet *s = book->findSheet("统计表_主材");
    ASSERT_NE(s, nullptr);
    // A Null angle (sorted first) opens the first block, whose closing row
    // has no angle; the next record's angle differs from that empty key.
    EXPECT_EQ(cells(*s, "C2:E6"), "1400\t2\t/\t\t/\t\t/1500\t2\t/\t\t90");

    // Empty tables: Yes goes on with the next summary, No ends the run.
    execute("temp.mdb", "DELETE FROM lcTemp");
    execute("temp.mdb", "INSERT INTO blTemp VALUES('5mm白玻','600','900',2)");
    Workbook *second = newBook();
    ui.ui.answer("Yes");
    ui.ui.answer("Yes");
    BuildSummaries(second, true, true, true);
    EXPECT_EQ(second->findSheet("统计表_主材"), nullptr);
    EXPECT_NE(second->findSheet("汇总表_玻璃"), nullptr);
    Workbook *third = newBook();
    ui.ui.answer("No");
    BuildSummaries(third, true, true, true);
    EXPECT_EQ(third->sheetsCount(), 3);
    // Each summary names the records it lacks.
    auto ask = [](const QString &kind) { return "msgbox 系统提示 | 没有" + kind + "记录可以进行汇总!是否要继续下一步工作? -> "; };
    EXPECT_EQ(messages(), (QStringList{ask("主材") + "Yes", ask("配件") + "Yes", ask("主材") + "No"}));
}

TEST_F(SummaryTest, GlassAndHardwareSheets)
{
    execute("temp.mdb", "INSERT INTO blTemp VALUES('5mm白玻','600','900',2),('5mm白玻','600','900',1),('6mm白玻','500','1000',4)");
    execute("temp.mdb", "INSERT INTO pjTemp VALUES('执手','ZS-1','个',2,'银色'),('执手','ZS-1','个',3,'银色'),"
                        "('合页',NULL,NULL,4,NULL)");
    setSetting("Option", "pjHz2", "0");
    setSetting("Option", "pjHz4", "0");
    Workbook *book = newBook();
    BuildSummaries(book, false, true, true);
    Worksheet *g = book->findSheet("汇总表_玻璃");
    Worksheet *h = book->findSheet("汇总表_配件");
    ASSERT_TRUE(g && h);
    EXPECT_EQ(h->index(), 1); // each new sheet left of the one active before
    EXPECT_EQ(cells(*g, "A1:G5"), "玻璃汇总表\t\t\t\t\t\t/序号\t玻璃名称\t玻璃宽\t玻璃高\t玻璃数量\t玻璃面积\t备注/"
                                  "1\t5mm白玻\t600\t900\t3\t1.62\t/2\t6mm白玻\t500\t1000\t4\t2.00\t/合计\t\t\t\t7\t3.62\t");
    EXPECT_EQ(g->range("F3").formula(), "=C3*D3*E3/1000000");
    EXPECT_EQ(g->range("E5").formula(), "=SUM(E3:E4)");
    EXPECT_EQ(g->range("F5").formula(), "=SUM(F3:F4)");
    EXPECT_TRUE(framed(*g, "A2:G5"));
    EXPECT_TRUE(g->range("A1").mergeCells());
    EXPECT_DOUBLE_EQ(g->range("C1").columnWidth(), 8.5);

    EXPECT_EQ(cells(*h, "A2:F4"), "序号\t配件名称\t配件代号\t单位\t配件数量\t技术要求/1\t合页\t\t\t4.00\t/2\t执手\tZS-1\t个\t5.00\t银色");
    EXPECT_TRUE(framed(*h, "A2:G4"));
    EXPECT_EQ(h->range("A5").text(), "");

    // All four hardware switches off: everything is one line.
    for (const char *k : {"pjHz1", "pjHz2", "pjHz3", "pjHz4"})
        setSetting("Option", k, "0");
    Workbook *all = newBook();
    BuildSummaries(all, false, false, true);
    ASSERT_NE(all->findSheet("汇总表_配件"), nullptr);
    EXPECT_EQ(all->findSheet("汇总表_配件")->cellValue(3, 5).toDouble(), 9);
    EXPECT_EQ(all->findSheet("汇总表_配件")->range("B4").text(), "");

    // A switch left empty is no truth value: the trap keeps it for the run.
    setSetting("Option", "pjHz1", "");
    state().errors.clear();
    BuildSummaries(newBook(), false, false, true);
    EXPECT_EQ(state().errors.trappedErrors.size(), 1);
}

// The glass total past 1,000 m² and a hardware quantity of 1036 in their
// 8.5-wide Comma columns print as figures on the suite's page and on
// LibreOffice's page of the saved summary book alike (they printed
// "########" here).
TEST_F(SummaryTest, FiguresPastAThousandPrintInTheSummaryColumns)
{
    // 1200 × 1800 mm × 480 panes = 1036.8 m².
    execute("temp.mdb", "INSERT INTO blTemp VALUES('5mm白玻','1200','1800',480)");
    execute("temp.mdb", "INSERT INTO pjTemp VALUES('毛条','MT-5','米',1036,NULL)");
    Workbook *book = newBook();
    BuildSummaries(book, false, true, true);
    ASSERT_TRUE(book->findSheet("汇总表_玻璃") && book->findSheet("汇总表_配件"));

    const QString printed = tmp->filePath("printed.pdf");
    app.setPrintTarget(std::make_shared<fx::excel::PdfPrintTarget>(printed));
    book->printOut();
    const QString saved = tmp->filePath("summaries.xlsx");
    book->saveAs(saved);
    const QString there = tmp->filePath("libreoffice.pdf");
    const auto lo = fx::shelltest::printWithLibreOffice(saved, there);
    ASSERT_EQ(lo.status, 0) << lo.err.toStdString();

    // The figures of each PDF, in page order: the hardware quantity (its
    // sheet stands first), then the glass sheet's area and total.
    auto figures = [](const QString &pdf) {
        QStringList out;
        for (const QString &line : fx::shelltest::pdfWords(pdf)) {
            const QString word = line.section(QLatin1Char('\t'), 2);
            if (word.contains(QLatin1Char(',')) || word.contains(QLatin1Char('#')))
                out << word;
        }
        return out.join(QLatin1Char(' ')).toStdString();
    };
    QFile::remove(QStringLiteral(FX_TEST_TMP "/summaries_past_a_thousand.pdf"));
    QFile::copy(printed, QStringLiteral(FX_TEST_TMP "/summaries_past_a_thousand.pdf"));
    EXPECT_EQ(figures(printed), "1,036.00 1,036.80 1,036.80");
    EXPECT_EQ(figures(there), "1,036.00 1,036.80 1,036.80");
}

class ProfileSummaryTest : public SummaryTest {
protected:
    void SetUp() override
    {
        SummaryTest::SetUp();
        execute("newdb.mdb", "DELETE FROM lcName");
        execute("newdb.mdb", "INSERT INTO lcName (编号,代号,线重) VALUES(1,'KC-01',1.23456),(2,'kc-02',0.5)");
        book = newBook();
        stats = book->sheet(1);
        stats->setName("统计表_主材");
        const QList<QVariantList> rows{
            {"主材名称"},
            {QVariant(), QVariant(), 1500, 6},
            {QVariant(), QVariant(), 900, 2},
            {"边框", "KC-01", QVariant(), QVariant(), 90, 6000, 3, 0.91},
            {},
            {QVariant(), QVariant(), 1200, 3},
            {"中梃", "KC-02", QVariant(), QVariant(), 45, QVariant()},
            {},
            {QVariant(), QVariant(), 800, 1},
            {"压线", "X'1", QVariant(), QVariant(), 45, 5800},
        };
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                if (rows[r][c].isValid())
                    stats->cells(r + 1, c + 1).setValue(rows[r][c]);
    }
    Workbook *book = nullptr;
    Worksheet *stats = nullptr;
};

TEST_F(ProfileSummaryTest, OneLinePerBlockWithWeights)
{
    setSetting("Option1", "lclt", "20mm");
    BuildProfileSummary(QVariant::fromValue<QObject *>(&app), QVariant::fromValue<QObject *>(stats), false);
    Worksheet *s = book->findSheet("汇总表_主材");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cells(*s, "A1:J2"), "主材汇总表\t\t\t\t\t\t\t\t\t/序号\t主材名称\t主材代号\t原料长\t数量\t切角\t优化率\t线重\t总重\t备注");
    EXPECT_EQ(cells(*s, "A3:I5"), "1\t边框\tKC-01\t6020\t3\t90\t91.0%\t1.235\t22.3041/"
                                  "2\t中梃\tKC-02\t20\t\t45\t\t0.5\t0/"
                                  "3\t压线\tX'1\t5820\t\t45\t\t\t");
    EXPECT_EQ(s->range("I3").formula(), "=H3*D3*E3/1000");
    EXPECT_TRUE(framed(*s, "A2:J5"));

    // A second call refuses; a sheet that is no statistics sheet too.
    BuildProfileSummary(QVariant::fromValue<QObject *>(&app), QVariant::fromValue<QObject *>(stats), false);
    BuildProfileSummary(QVariant::fromValue<QObject *>(&app), QVariant::fromValue<QObject *>(s), false);
    EXPECT_EQ(messages(), (QStringList{"msgbox 系统提示 | 当前文件中'汇总表_主材'已经存存,请删除或改名后重试! -> OK",
                                       "msgbox 系统提示 | 当前工作表不为主材统计表,请重试! -> OK"}));
    EXPECT_EQ(book->sheetsCount(), 4);
}

// A code whose weight is missing, empty, not a number or 0 keeps the
// summary's own line (H as read, the total-weight formula where the code has
// a row) and is named once, whatever its letter case: in the lcHzSheet
// command's message, and as lines for the run's log.
TEST_F(ProfileSummaryTest, LinesWithoutAUsableWeightAreNamedOnce)
{
    execute("newdb.mdb", "DELETE FROM lcName");
    execute("newdb.mdb", "INSERT INTO lcName (编号,代号,线重) VALUES(1,'PK50-01',NULL),(2,'PK50-02','待定'),"
                         "(3,'PK50-03',0),(4,'PK50-04',0.0004),(5,'PK50-05',0.862)");
    const QStringList codes{"PK50-01", "pk50-01", "PK50-02", "PK50-03", "PK50-04", "PK50-05", "XX-404", ""};
    auto fill = [&](Worksheet *sheet) {
        sheet->setName("统计表_主材");
        sheet->cells(1, 1).setValue("主材名称");
        int r = 2;
        for (const QString &code : codes) {
            sheet->cells(r, 3).setValue(1000);
            sheet->cells(r, 4).setValue(2);
            const QVariantList closing{"边框", code, QVariant(), QVariant(), 90, 6000, 58, 0.9};
            for (int c = 0; c < closing.size(); ++c)
                if (closing[c].isValid())
                    sheet->cells(r + 1, c + 1).setValue(closing[c]);
            r += 3;
        }
    };
    for (int r = 2; r <= 10; ++r)
        stats->rows(r).clearContents();
    fill(stats);
    const QList<fenwright::UnweighedLine> lines =
        BuildProfileSummary(QVariant::fromValue<QObject *>(&app), QVariant::fromValue<QObject *>(stats), false).unweighed;
    Worksheet *s = book->findSheet("汇总表_主材");
    ASSERT_NE(s, nullptr);
    // H as the quotation database gives it, I the formula wherever the code
    // has a row: 58 bars of 6000 mm at 0.862 kg/m weigh 299.976 kg.
    EXPECT_EQ(cells(*s, "C3:C10") + '|' + cells(*s, "H3:I10"),
              "PK50-01/pk50-01/PK50-02/PK50-03/PK50-04/PK50-05/XX-404/|"
              "	0/	0/0	0/0	0/0	0/0.862	299.976/	/	");
    EXPECT_EQ(s->range("I3").formula(), "=H3*D3*E3/1000");
    QStringList got;
    for (const fenwright::UnweighedLine &l : lines)
        got << QString::number(l.row) + ':' + l.code;
    EXPECT_EQ(got, (QStringList{"3:PK50-01", "4:pk50-01", "5:PK50-02", "6:PK50-03", "7:PK50-04", "9:XX-404", "10:"}));
    EXPECT_EQ(fenwright::unweighedLogLine(lines[0]),
              "汇总表_主材,第3行:主材代号PK50-01在报价数据库中没有可用的线重,总重无法计算!");
    EXPECT_EQ(fenwright::unweighedLogLine(lines.last()), "汇总表_主材,第10行:没有主材代号,总重无法计算!");
    const QString note = "汇总表_主材:报价数据库中没有以下代号的可用线重,其总重无法计算:PK50-01、PK50-02、PK50-03、PK50-04、XX-404";
    EXPECT_EQ(fenwright::unweighedNote(lines), note);
    EXPECT_TRUE(messages().isEmpty());

    // The lcHzSheet command has no run to report to: it says so itself.
    Workbook *second = newBook();
    fill(second->sheet(1));
    fenwright::laterCommands().buildProfileSummary(QVariant::fromValue<QObject *>(&app),
                                                   QVariant::fromValue<QObject *>(second->sheet(1)), false);
    EXPECT_NE(second->findSheet("汇总表_主材"), nullptr);
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | " + note + " -> OK"});
}

// Optimised through the outside optimiser with a wrong folder: the folder
// message comes once for the run, not once a block; the block without a
// stock length is not handed over, and the summary is built with no block's
// bar count, utilisation or total weight, since none was optimised.
TEST_F(ProfileSummaryTest, TheOutsideOptimisersFolderMessageComesOnceARun)
{
    setSetting("Option1", "lcYh6", "True");
    setSetting("Option1", "lcjf", "3");
    for (const char *k : {"lcYh2", "lcYh3", "lcYh4", "lcYh5"})
        setSetting("Option1", k, "0");
    setSetting("Option", "Text3", tmp->path() + "/no-such-folder");
    const fenwright::ProfileSummaryGaps gaps =
        BuildProfileSummary(QVariant::fromValue<QObject *>(&app), QVariant::fromValue<QObject *>(stats), true);
    EXPECT_EQ(messages(), (QStringList{"msgbox 系统提示 | Bladeon安装路径设置不正确(应为已存在的完整路径,其下有cad_file文件夹),"
                                       "请在系统设置中重新设置! -> OK"}));
    Worksheet *s = book->findSheet("汇总表_主材");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cells(*s, "E3:J5"), "\t90\t\t1.235\t\t未优化/\t45\t\t0.5\t\t未优化/\t45\t\t\t\t未优化");
    ASSERT_EQ(gaps.unoptimised.size(), 3);
    EXPECT_EQ(gaps.unoptimised[0].faults, QStringList{"优化程序没有给出原料数量和优化率"});
    EXPECT_EQ(gaps.unoptimised[1].faults, QStringList{"原料长度0不是大于0的数"});
    EXPECT_EQ(gaps.unoptimised[2].faults, QStringList{"优化程序没有给出原料数量和优化率"});
}

// The stand-in of the bar optimiser for the summary: plans what it is given
// (a bar a 6000 mm of pieces, rounded up) and records it; it refuses, as the
// optimiser does, a piece longer than its stock.
class PlanningKerfwise : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void xcyh1(QVariant myObj, QVariant lc, QVariant jf, QVariant xcName, QVariant myStr)
    {
        Q_UNUSED(jf);
        Q_UNUSED(myStr);
        auto *app = qobject_cast<Application *>(myObj.value<QObject *>());
        const Range list = app->selectionRange();
        const double stock = lc.toDouble();
        double total = 0;
        QStringList pieces;
        for (int r = 1; r <= list.rowsCount(); ++r) {
            const double length = list.cells(r, 1).value().toDouble(), count = list.cells(r, 2).value().toDouble();
            if (length > stock)
                return;
            total += length * count;
            pieces << QStringLiteral("%1x%2").arg(length).arg(count);
        }
        given << xcName.toString() + ':' + pieces.join(',');
        const int bars = int(std::ceil(total / stock));
        list.cells(list.rowsCount() + 1, 4).setValue(stock);
        list.cells(list.rowsCount() + 1, 5).setValue(bars);
        list.cells(list.rowsCount() + 1, 6).setValue(total / (bars * stock));
    }
    static QStringList given;
};
QStringList PlanningKerfwise::given;

// A block with a piece the bar plan refuses (longer than the stock, a length
// of 0, a quantity of -24) is not handed to the optimiser: its line prints no
// bar count, utilisation or total weight ("未优化"), and the faults name the
// piece and the rows the run collected it from. The other blocks are
// optimised, and a block that the optimiser left without a result is named too.
TEST_F(ProfileSummaryTest, ABlockTheBarPlanRefusesPrintsNoFigureItsPassDidNotCompute)
{
    setSetting("Option1", "lcYh6", "False");
    setSetting("Option1", "lcjf", "5");
    fx::com::registerClass(QStringLiteral("Kerfwise1.Kerfwise"), [] { return new PlanningKerfwise; });
    PlanningKerfwise::given.clear();
    for (int r = 2; r <= 10; ++r)
        stats->rows(r).clearContents();
    const QList<QVariantList> rows{
        {QVariant(), QVariant(), "1500", 6},
        {QVariant(), QVariant(), "7000", 2},
        {"边框", "KC-01", QVariant(), QVariant(), 90, 6000},
        {},
        {QVariant(), QVariant(), "1200", 3},
        {"中梃", "KC-02", QVariant(), QVariant(), 45, 6000},
        {},
        {QVariant(), QVariant(), "0", 4},
        {"压线", "KC-03", QVariant(), QVariant(), 45, 6000},
        {},
        {QVariant(), QVariant(), "800", -24},
        {"压线", "KC-04", QVariant(), QVariant(), 45, 6000},
    };
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (rows[r][c].isValid())
                stats->cells(r + 2, c + 1).setValue(rows[r][c]);
    state().collectedProfiles = {
        {"job.xlsx", "1#楼", 40, "边框", "KC-01", "7000", "90", 2},
        {"job.xlsx", "2#楼", 8, "压线", "KC-03", "0", "45", 4},
        {"job.xlsx", "2#楼", 9, "压线", "KC-04", "800", "45", 24},
        {"job.xlsx", "2#楼", 43, "压线", "KC-04", "800", "45", -48},
    };
    const fenwright::ProfileSummaryGaps gaps =
        BuildProfileSummary(QVariant::fromValue<QObject *>(&app), QVariant::fromValue<QObject *>(stats), true);
    EXPECT_EQ(PlanningKerfwise::given, QStringList{"KC-02:1200x3"});
    EXPECT_TRUE(messages().isEmpty());
    Worksheet *s = book->findSheet("汇总表_主材");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cells(*s, "C3:J6"), "KC-01\t6000\t\t90\t\t1.235\t\t未优化/"
                                  "KC-02\t6000\t1\t45\t60.0%\t0.5\t3\t/"
                                  "KC-03\t6000\t\t45\t\t\t\t未优化/"
                                  "KC-04\t6000\t\t45\t\t\t\t未优化");
    EXPECT_FALSE(s->range("I3").hasFormula());
    EXPECT_EQ(s->range("I4").formula(), "=H4*D4*E4/1000");
    QStringList log;
    for (const fenwright::UnoptimisedLine &line : gaps.unoptimised)
        log << fenwright::unoptimisedLogLines(line);
    EXPECT_EQ(log, (QStringList{
                       "汇总表_主材,第3行:主材代号KC-01没有优化,下料长度7000大于原料长度6000(文件:job.xlsx中,工作表:1#楼中,第40行),"
                       "原料数量、优化率和总重没有计算!",
                       "汇总表_主材,第5行:主材代号KC-03没有优化,下料长度“0”不是大于0的数(文件:job.xlsx中,工作表:2#楼中,第8行),"
                       "原料数量、优化率和总重没有计算!",
                       "汇总表_主材,第6行:主材代号KC-04没有优化,长度800的数量“-24”不是0或正的整数(文件:job.xlsx中,工作表:2#楼中,第43行),"
                       "原料数量、优化率和总重没有计算!"}));
    EXPECT_EQ(fenwright::unoptimisedNote(gaps.unoptimised),
              "汇总表_主材:以下主材没有优化,其原料数量、优化率和总重没有计算:"
              "KC-01(下料长度7000大于原料长度6000(文件:job.xlsx中,工作表:1#楼中,第40行))、"
              "KC-03(下料长度“0”不是大于0的数(文件:job.xlsx中,工作表:2#楼中,第8行))、"
              "KC-04(长度800的数量“-24”不是0或正的整数(文件:job.xlsx中,工作表:2#楼中,第43行))");
    state().collectedProfiles.clear();
}

TEST_F(ProfileSummaryTest, AnEmptySheetGivesTheHeaderAlone)
{
    for (int r = 2; r <= 10; ++r)
        stats->rows(r).clearContents();
    BuildProfileSummary(QVariant::fromValue<QObject *>(&app), QVariant::fromValue<QObject *>(stats), false);
    Worksheet *s = book->findSheet("汇总表_主材");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(framed(*s, "A2:J2"));
    EXPECT_EQ(s->range("A3").text(), "");
}

TEST_F(ProfileSummaryTest, ErrorsReachTheCallerAndTheCommandBuildsWithoutOptimising)
{
    // A kerf that is no number fails the outside optimiser's pass before any sheet is added.
    setSetting("Option1", "lcYh6", "True");
    setSetting("Option1", "lcjf", "x");
    EXPECT_THROW(BuildProfileSummary(QVariant::fromValue<QObject *>(&app), QVariant::fromValue<QObject *>(stats), true),
                 fx::VbError);
    EXPECT_EQ(book->sheetsCount(), 3);
    EXPECT_THROW(BuildProfileSummary(QVariant::fromValue<QObject *>(&app), QVariant(), false), fx::VbError);

    // The lcHzSheet entry: no optimisation, so the settings of the optimisers are not read.
    fenwright::laterCommands().buildProfileSummary(QVariant::fromValue<QObject *>(&app),
                                                   QVariant::fromValue<QObject *>(stats), false);
    ASSERT_NE(book->findSheet("汇总表_主材"), nullptr);
    EXPECT_EQ(book->findSheet("汇总表_主材")->range("C5").text(), "X'1");
}

} // namespace
} // namespace sumtest

#include "summary_test.moc"
