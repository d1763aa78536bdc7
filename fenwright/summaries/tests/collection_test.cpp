// The statistics pass into temp.mdb: which pages and rows are collected, what
// the scratch tables hold, the red marks and the error lines of faulty rows.
#include "summaries_fixture.h"

#include "fenwright/modules/shared_state.h"
#include "fenwright/summaries/summaries.h"

#include <QDir>
#include <QFile>

namespace sumtest {
namespace {

using namespace fx::excel;
using fenwright::BuildSummaries;
using fenwright::CollectMaterials;
using fenwright::state;

class CollectionTest : public SummariesTest {};

TEST_F(CollectionTest, CountedPagesFillTheThreeTablesAndTurnRed)
{
    Workbook *book = newBook();
    book->saveAs(pt + "/job.xlsx");
    Worksheet &sheet = *book->sheet(1);
    Page first = page("C1", 3);
    first.profiles = {ProfileRow{"边'框", "KC-01", 1500, 4, 90}, ProfileRow{"中梃", "KC-02", 1400, 2, QVariant()},
                      ProfileRow{"扇", "KC-03", "长", 2, 45}, ProfileRow{"压线", "KC-04", 800, 6, 45}};
    first.glass = {GlassRow{600, 900, 2, "5mm白玻"}, GlassRow{"宽", 900, 2, "6mm白玻"}, GlassRow{700, 800, 1, "5mm白玻"}};
    first.hardware = {HardwareRow{"执手", "ZS-1", "个", 2, "银色"}, HardwareRow{"合页", QVariant(), QVariant(), 4, QVariant()},
                      HardwareRow{"锁", "S-1", "把", "一", QVariant()}};
    Page skipped = page("C2", 0);
    Page third = page("C3", "2樘");
    third.profiles = {ProfileRow{"边框", "KC-01", 1500, 2, 90}, ProfileRow{"无代号", QVariant(), 1000, 1, 90},
                      ProfileRow{"不读", "KC-09", 1000, 1, 90}};
    third.glass = {};
    third.hardware = {};
    writePages(sheet, {first, skipped, third});
    // Slot 4 (B27) blank: the right-hand block (H24...) is not read.
    sheet.cells(24, 8).setValue(QStringLiteral("右侧"));
    sheet.cells(24, 11).setValue(1);

    CollectMaterials(2, true, true, true);

    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    EXPECT_EQ(rows("temp.mdb", "SELECT * FROM lcTemp ORDER BY rowid"),
              (QStringList{"边'框|KC-01|1500|4|90", "中梃|KC-02|1400|2|", "压线|KC-04|800|6|45", "边框|KC-01|1500|2|90"}));
    EXPECT_EQ(rows("temp.mdb", "SELECT * FROM blTemp ORDER BY rowid"),
              (QStringList{"5mm白玻|600|900|2", "5mm白玻|700|800|1"}));
    EXPECT_EQ(rows("temp.mdb", "SELECT * FROM pjTemp ORDER BY rowid"),
              (QStringList{"执手|ZS-1|个|2|银色", "合页|||4|"}));

    for (int c = colN; c <= colR; ++c) {
        EXPECT_TRUE(isRed(sheet, 3, c));
        EXPECT_FALSE(isRed(sheet, 5, c)); // the faulty row keeps its font
    }
    EXPECT_TRUE(isRed(sheet, 7, colH) && isRed(sheet, 7, colK));
    EXPECT_FALSE(isRed(sheet, 6, colH));
    EXPECT_TRUE(isRed(sheet, 25, colF));
    EXPECT_FALSE(isRed(sheet, 24, 8));

    const QString at = "文件:job.xlsx中,工作表:Sheet1中,行:";
    EXPECT_EQ(state().errors.lcErr, at + "5中有错误存在,未统计!");
    EXPECT_EQ(state().errors.blErr, at + "6中有错误存在,未统计!");
    EXPECT_EQ(state().errors.pjErr, at + "26中有错误存在,未统计!");
}

TEST_F(CollectionTest, SwitchesScopesAndErrorLineJoiners)
{
    execute("temp.mdb", "INSERT INTO lcTemp VALUES('旧','OLD','1','1','')");
    execute("temp.mdb", "INSERT INTO pjTemp VALUES('旧','OLD','','1','')");
    Workbook *book = newBook();
    book->saveAs(pt + "/job.xlsx");
    Page p = page("C1", 1);
    p.hardware = {HardwareRow{"执手", "ZS-1", "个", "x", ""}, HardwareRow{"锁", "S", "把", "", ""}};
    p.profiles = {ProfileRow{QVariant(), "KC-01", 1500, 2, 90}, ProfileRow{"中梃", "KC-02", 1400, 2, "#N/A"}};
    Page top35 = p;
    writePages(*book->sheet(1), {p, top35});
    book->sheet(1)->cells(36 + 2, colR).setFormula("=NA()");
    book->sheet(1)->cells(4, colR).setFormula("=NA()");

    // Only glass: the other tables are emptied and stay empty.
    CollectMaterials(2, false, true, false);
    EXPECT_TRUE(rows("temp.mdb", "SELECT * FROM lcTemp").isEmpty());
    EXPECT_TRUE(rows("temp.mdb", "SELECT * FROM pjTemp").isEmpty());
    EXPECT_EQ(rows("temp.mdb", "SELECT COUNT(*) FROM blTemp"), QStringList{"2"});

    // A scope outside 0 to 3 empties the tables and visits nothing.
    for (qint16 scope : {qint16(4), qint16(-1)}) {
        CollectMaterials(scope, true, true, true);
        EXPECT_TRUE(rows("temp.mdb", "SELECT * FROM blTemp").isEmpty());
    }

    // Two faulty profile rows a page (blank name; error value as angle), two
    // faulty hardware slots a page: CR between lines, CR LF for hardware under scope 0.
    const QString at = "文件:job.xlsx中,工作表:Sheet1中,行:";
    auto line = [&](int row) { return at + QString::number(row) + "中有错误存在,未统计!"; };
    state().errors.clear();
    CollectMaterials(2, true, false, true);
    EXPECT_EQ(state().errors.lcErr, line(3) + "\r" + line(4) + "\r" + line(37) + "\r" + line(38));
    EXPECT_EQ(state().errors.pjErr, line(24) + "\r" + line(25) + "\r" + line(58) + "\r" + line(59));
    state().errors.clear();
    state().errors.lcErr = "earlier";
    state().errors.pjErr = "earlier";
    CollectMaterials(0, true, false, true);
    EXPECT_FALSE(state().errors.lcErr.startsWith("earlier")); // emptied at the start
    EXPECT_EQ(state().errors.pjErr, "earlier\r\n" + line(24) + "\r\n" + line(25) + "\r\n" + line(58) + "\r\n" + line(59));
}

TEST_F(CollectionTest, ScopeThreeTakesTheListFromTheActiveCellsPage)
{
    Workbook *book = newBook();
    Page a = page("C1", 1), b = page("C1", 1), c = page("C2", 1);
    a.profiles = {ProfileRow{"甲", "A", 100, 1, 90}};
    b.profiles = {ProfileRow{"乙", "B", 100, 1, 90}};
    c.profiles = {ProfileRow{"丙", "C", 100, 1, 90}};
    writePages(*book->sheet(1), {a, b, c});
    book->sheet(1)->cells(40, 3).select();
    CollectMaterials(3, true, false, false);
    EXPECT_EQ(rows("temp.mdb", "SELECT lcmc FROM lcTemp"), QStringList{"乙"});
}

TEST_F(CollectionTest, AFailureIsKeptForTheRunAndTheJobReturns)
{
    Workbook *book = newBook();
    writePages(*book->sheet(1), {page("C1")});
    const QString file = QDir::toNativeSeparators(pt + "/mdb/temp.mdb");
    // The error names the scratch database and says in Chinese what failed;
    // it is kept for the run's closing message, with no box of its own.
    QFile::remove(pt + "/mdb/temp.mdb");
    CollectMaterials(2, true, true, true);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(state().errors.trappedErrors, QStringList{"找不到数据库“" + file + "”。"});
    EXPECT_FALSE(isRed(*book->sheet(1), 3, colN));
    // The run's log and final message say that the tables stay as they were.
    const QString note = state().errors.lcErr;
    EXPECT_TRUE(note.startsWith("材料统计因错误中止(当前错误:")) << note.toStdString();
    EXPECT_TRUE(note.endsWith("材料数据表保持运行前的内容:本次标红的单元格没有计入,材料统计汇总表没有生成。"));
    EXPECT_EQ(state().errors.rolledBack, QStringList{note});

    // Glass alone: the note stands under the glass statistics.
    state().errors.clear();
    CollectMaterials(2, false, true, false);
    EXPECT_TRUE(state().errors.lcErr.isEmpty());
    EXPECT_TRUE(state().errors.blErr.startsWith("材料统计因错误中止"));

    // A damaged file is named as such.
    QFile damaged(pt + "/mdb/temp.mdb");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(2048, '\x5a'));
    damaged.close();
    CollectMaterials(2, true, true, true);
    EXPECT_EQ(state().errors.trappedErrors.last(), "读取数据库“" + file + "”失败：文件已损坏或不是数据库。");
}

// The summary reads the rows this run collected, whatever another program
// started from the same install folder puts into temp.mdb meanwhile.
// temp.mdb takes the run's rows whole; one another program keeps locked
// past the wait keeps its earlier rows and the run says so, its summary
// built from its own rows all the same.
TEST_F(CollectionTest, TheSummaryIsBuiltFromTheRunsOwnRows)
{
    Workbook *book = newBook();
    Page p = page("C1", 1);
    p.profiles = {ProfileRow{"边框", "KC-01", 1500, 4, 90}};
    p.glass = {};
    p.hardware = {};
    writePages(*book->sheet(1), {p});
    CollectMaterials(2, true, true, true);
    EXPECT_EQ(rows("temp.mdb", "SELECT lcdh, lcsl FROM lcTemp"), QStringList{"KC-01|4"});
    // Another shell's collection.
    execute("temp.mdb", "DELETE FROM lcTemp");
    execute("temp.mdb", "INSERT INTO lcTemp VALUES('他人','OTHER-9','900',7,'45')");

    auto profileLines = [&] {
        Workbook *summary = newBook();
        BuildSummaries(summary, true, false, false);
        Worksheet *s = summary->findSheet("统计表_主材");
        return s ? s->range("B3").text() + "|" + s->range("C2").text() + "|" + s->range("D2").text() : QString();
    };
    EXPECT_EQ(profileLines(), "KC-01|1500|4");

    // Another program writing into temp.mdb longer than the wait.
    fx::db::Connection other = fx::db::Connection::open(pt + "/mdb", "temp.mdb");
    other.begin(fx::db::TransactionMode::Immediate);
    p.profiles = {ProfileRow{"中梃", "KC-02", 1400, 2, 90}};
    writePages(*book->sheet(1), {p});
    book->activate();
    book->sheet(1)->select();
    CollectMaterials(2, true, true, true);
    other.rollback();
    other.close();
    EXPECT_TRUE(state().errors.trappedErrors.isEmpty());
    ASSERT_EQ(state().errors.notes.size(), 1);
    const QString note = state().errors.notes[0];
    EXPECT_TRUE(note.startsWith("材料数据表没有更新(当前错误:")) << note.toStdString();
    EXPECT_TRUE(note.contains("“" + QDir::toNativeSeparators(pt + "/mdb/temp.mdb") + "”")) << note.toStdString();
    EXPECT_TRUE(note.endsWith("其中仍是此前的数据;本次的材料统计汇总表照常由本次统计的数据生成。")) << note.toStdString();
    EXPECT_TRUE(ui.ui.transcript().filter("wait 数据库").size() == 1) << ui.ui.transcript().join('\n').toStdString();
    EXPECT_EQ(rows("temp.mdb", "SELECT lcdh FROM lcTemp"), QStringList{"OTHER-9"});
    EXPECT_EQ(profileLines(), "KC-02|1400|2");
}

} // namespace
} // namespace sumtest
