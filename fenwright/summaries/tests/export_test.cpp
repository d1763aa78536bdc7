// The quotation data export: lists and their IDs, the hand-over rows and
// their values, the messages per list, scope 3 and the failure path.
#include "summaries_fixture.h"

#include "fenwright/modules/shared_state.h"
#include "fenwright/summaries/summaries.h"

namespace sumtest {
namespace {

using namespace fx::excel;
using fenwright::ExportQuotationData;
using fenwright::state;

class ExportTest : public SummariesTest {
protected:
    QStringList table(const QString &name) { return rows("newdb.mdb", "SELECT * FROM " + name + " ORDER BY rowid"); }
    // A page with one profile, one glass and one hardware line.
    static Page single(const QString &number, const QVariant &count = 1)
    {
        Page p = page(number, count);
        p.profiles = {ProfileRow{"边框", number + "-P", 1250, 4, 90}};
        p.glass = {GlassRow{600, 1500, 2, "5mm白玻"}};
        p.hardware = {HardwareRow{"执手", QVariant(), "个", 2, QVariant()}};
        return p;
    }
};

TEST_F(ExportTest, ListsTakeIdsInTheOrderMet)
{
    execute("newdb.mdb", "INSERT INTO LcTemp VALUES(9,'OLD',1)");
    Workbook *book = newBook();
    Page c1b = single("C1");
    c1b.profiles = {ProfileRow{"边框", "P'2", 1234.5, 3, 90}, ProfileRow{"边框", "P'2", 1234.5, 3, 90}};
    writePages(*book->sheet(1), {single("C1"), single("C1", 0), c1b, single("C2"), single("C1")});
    // The list of the last page continues on the next sheet (scope 1).
    writePages(*book->sheet(2), {single("C1"), single("C3")});

    ExportQuotationData(1);

    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    EXPECT_EQ(table("MjTemp"), (QStringList{"1|70平开|C1|2.5|2.7", "2|70平开|C2|2.5|2.7", "3|70平开|C1|2.5|2.7",
                                            "4|70平开|C3|2.5|2.7"}));
    EXPECT_EQ(table("LcTemp"), (QStringList{"1|C1-P|5", "1|P'2|3.7035", "1|P'2|3.7035", "2|C2-P|5", "3|C1-P|5", "3|C1-P|5",
                                            "4|C3-P|5"}));
    EXPECT_EQ(table("BlTemp").first(), "1|5mm白玻|1.8");
    EXPECT_EQ(table("BlTemp").size(), 6);
    EXPECT_EQ(table("PjTemp").first(), "1|执手|||2");
    EXPECT_EQ(rows("newdb.mdb", "SELECT COUNT(*) FROM PjTemp WHERE 规格 = '' AND 技术要求 = ''"), QStringList{"6"});
    EXPECT_TRUE(state().errors.ysErr.isEmpty());
    Worksheet &s = *book->sheet(1);
    EXPECT_TRUE(isRed(s, 3, colN) && isRed(s, 3, colR) && isRed(s, 5, colK) && isRed(s, 24, colF));
    EXPECT_FALSE(isRed(s, 37, colN)); // the uncounted page
}

TEST_F(ExportTest, HeaderGapsAndFaultyRowsAreReportedPerList)
{
    Workbook *book = newBook();
    Page gaps = single("C1");
    gaps.series = QString();
    gaps.frameArea = 0;
    gaps.openingArea = QString();
    gaps.profiles = {ProfileRow{"边框", "KC-01", 1500, "四", 90}, ProfileRow{"中梃", "KC-02", 1400, 2, 90}};
    gaps.glass = {GlassRow{"宽", 900, 1, "5mm白玻"}};
    gaps.hardware = {HardwareRow{"执手", "Z", "个", QVariant(""), ""}, HardwareRow{"锁", "S", "把", 1, ""}};
    Page fine = single("C2");
    Page bad = single("C3");
    bad.hardware = {HardwareRow{QVariant(), "Z", "个", 1, ""}, HardwareRow{"锁", "S", "把", "x", ""}};
    writePages(*book->sheet(1), {gaps, fine, bad});

    ExportQuotationData(2);

    EXPECT_EQ(state().errors.ysErr, "窗号C1存在以下错误:系列为空!铝框面积为空!洞口面积为空!铝材,行:3中有错误存在,未统计!"
                                    "玻璃,行:5中有错误存在,未统计!配件,行:24中有错误存在,未统计!");
    EXPECT_EQ(table("MjTemp").first(), "1||C1|0|0");
    EXPECT_EQ(rows("newdb.mdb", "SELECT ID, 代号 FROM LcTemp WHERE ID = 1"), QStringList{"1|KC-02"});
    EXPECT_EQ(rows("newdb.mdb", "SELECT 名称 FROM PjTemp WHERE ID = 1"), QStringList{"锁"});
    // An empty first hardware name leaves the page's hardware unread.
    EXPECT_TRUE(rows("newdb.mdb", "SELECT * FROM PjTemp WHERE ID = 3").isEmpty());
    EXPECT_FALSE(isRed(*book->sheet(1), 3, colN));

    // A second export starts the text afresh and leaves no row of the first.
    ExportQuotationData(4);
    EXPECT_TRUE(state().errors.ysErr.isEmpty());
    EXPECT_TRUE(table("MjTemp").isEmpty());
    EXPECT_TRUE(table("LcTemp").isEmpty());
}

TEST_F(ExportTest, ScopeThreeExportsTheListBelowTheActiveCell)
{
    Workbook *book = newBook();
    Page header = single("C1", 0);
    header.series = QStringLiteral("首页系列");
    Page second = single("C1");
    second.profiles = {ProfileRow{"边框", "SECOND", 1000, 1, 90}};
    writePages(*book->sheet(1), {single("C1"), header, second, single("C2")});

    // From the second page (uncounted): its header row is written, its items are not.
    book->sheet(1)->cells(40, 2).select();
    ExportQuotationData(3);
    EXPECT_EQ(table("MjTemp"), QStringList{"1|首页系列|C1|2.5|2.7"});
    EXPECT_EQ(table("LcTemp"), QStringList{"1|SECOND|1"});

    // A page without window number: the tables are emptied, nothing else.
    book->sheet(1)->cells(70, colG).setValue(QString());
    book->sheet(1)->cells(80, 2).select();
    ExportQuotationData(3);
    EXPECT_TRUE(table("MjTemp").isEmpty());
    EXPECT_TRUE(messages().isEmpty());
}

// Scope 3 passes over a page of the list whose frame is off (a row inserted
// inside it and one deleted further down: the pages below stay on the grid):
// the list's header comes from its next page, and none of the page's items
// are exported; the page is noted for the run to name.
TEST_F(ExportTest, ScopeThreeTakesNothingFromAPageWhoseFrameIsOff)
{
    Workbook *book = newBook();
    Page first = single("C1");
    first.series = QStringLiteral("首页系列");
    first.frame = true;
    Page second = single("C1");
    second.profiles = {ProfileRow{"边框", "SECOND", 1000, 1, 90}};
    second.frame = true;
    writePages(*book->sheet(1), {first, second});
    book->sheet(1)->rows(5).insert();
    book->sheet(1)->rows(30).deleteCells();
    book->sheet(1)->cells(10, 2).select();
    const fenwright::pages::PagingFaults noted;
    ExportQuotationData(3);
    EXPECT_EQ(table("MjTemp"), QStringList{"1|70平开|C1|2.5|2.7"});
    EXPECT_EQ(table("LcTemp"), QStringList{"1|SECOND|1"});
    ASSERT_EQ(noted.places().size(), 1);
    EXPECT_EQ(noted.places().first().row, 1);
    EXPECT_TRUE(noted.places().first().frameOff());
}

// On pages of the standard format no caption stands over the area cells: a
// column inserted at S moves the opening area to T2 and the frame area to
// U2. Such pages are named and nothing of them is handed over, where the
// export took the opening area for the frame area and named only an empty
// opening area.
TEST_F(ExportTest, AColumnInsertedBesideTheAreasOfStandardPagesHandsOverNothingOfThem)
{
    Workbook *book = newBook();
    Page p = single("C1");
    p.frame = true;
    writePages(*book->sheet(1), {p, single("C2")});
    Worksheet &s = *book->sheet(1);
    for (int top : {1, 35})
        for (const fenwright::pages::FrameLabel &l : fenwright::pages::kFrameLabels)
            if (l.templateOnly)
                s.cells(top + l.pageRow - 1, l.column).clearContents();
    for (const fenwright::pages::FrameLabel &l : fenwright::pages::kFrameLabels)
        if (!l.templateOnly)
            s.cells(35 + l.pageRow - 1, l.column).setValue(QString::fromUtf16(l.text));
    s.columns(colS).insert();
    const fenwright::pages::PagingFaults noted;
    ExportQuotationData(2);
    EXPECT_TRUE(table("MjTemp").isEmpty());
    EXPECT_TRUE(table("LcTemp").isEmpty());
    EXPECT_TRUE(state().errors.ysErr.isEmpty()) << state().errors.ysErr.toStdString();
    ASSERT_EQ(noted.places().size(), 2);
    EXPECT_TRUE(noted.places().first().text().contains(QStringLiteral("第2行的“洞口面积”应在S列,却在T列")))
        << noted.places().first().text().toStdString();
}

// A shop that enters only frame areas (quantity entry with its opening-area
// switch off) leaves S2 empty beside T2: such a standard page is its own and
// is read, its empty opening area noted; a column inserted at S (both areas
// a column right) or at T (the frame area in U) stays named.
TEST_F(ExportTest, AnEmptyOpeningAreaBesideAFrameAreaIsThePagesOwn)
{
    const struct {
        const char *name;
        QVariant s2, t2, u2;
        bool read;
    } cases[] = {
        {"frame area alone", QVariant(), 2.5, QVariant(), true},
        {"a column inserted at S", QVariant(), 2.7, 2.5, false},
        {"a column inserted at T", 2.7, QVariant(), 2.5, false},
        {"opening area alone", 2.7, QVariant(), QVariant(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook *book = newBook();
        Page p = single("C1");
        p.frame = true;
        writePages(*book->sheet(1), {p});
        Worksheet &s = *book->sheet(1);
        for (const fenwright::pages::FrameLabel &l : fenwright::pages::kFrameLabels)
            if (l.templateOnly)
                s.cells(l.pageRow, l.column).clearContents();
        const QVariant cells[] = {c.s2, c.t2, c.u2};
        for (int i = 0; i < 3; ++i)
            if (cells[i].isValid())
                s.cells(2, colS + i).setValue(cells[i]);
            else
                s.cells(2, colS + i).clearContents();
        state().errors.ysErr.clear();
        const fenwright::pages::PagingFaults noted;
        ExportQuotationData(2);
        EXPECT_EQ(noted.isEmpty(), c.read);
        EXPECT_EQ(table("MjTemp").size(), c.read ? 1 : 0);
        book->close(false);
    }
}

// The active sheet's walk passes over a page whose frame is off (a row
// inserted inside it and one deleted further down) but places the lists by its
// header: C2's page between two lists of C1 parts them, so each C1 is a window
// of its own with its own items, and C2 is not exported.
TEST_F(ExportTest, APageWhoseFrameIsOffPartsTheListsAroundIt)
{
    Workbook *book = newBook();
    QList<Page> pages = {single("C1"), single("C2"), single("C1")};
    const char *codes[] = {"FIRST", "OFF", "LAST"};
    for (int i = 0; i < 3; ++i) {
        pages[i].frame = true;
        pages[i].profiles = {ProfileRow{"边框", codes[i], 1000, 1, 90}};
    }
    writePages(*book->sheet(1), pages);
    book->sheet(1)->rows(40).insert();
    book->sheet(1)->rows(60).deleteCells();
    const fenwright::pages::PagingFaults noted;
    ExportQuotationData(2);
    EXPECT_EQ(rows("newdb.mdb", "SELECT ID, 窗号 FROM MjTemp ORDER BY ID"), (QStringList{"1|C1", "2|C1"}));
    EXPECT_EQ(rows("newdb.mdb", "SELECT ID, 代号 FROM LcTemp ORDER BY ID"), (QStringList{"1|FIRST", "2|LAST"}));
    ASSERT_EQ(noted.places().size(), 1);
    EXPECT_EQ(noted.places().first().row, 35);
}

TEST_F(ExportTest, AFailureIsReportedOnceAndTheJobReturns)
{
    Workbook *book = newBook();
    Page gaps = single("C1");
    gaps.series = QString();
    writePages(*book->sheet(1), {gaps});
    // The glass row's insert is refused after the list's header was read.
    execute("newdb.mdb", "DROP TABLE BlTemp");
    execute("newdb.mdb", "CREATE TABLE BlTemp (ID INTEGER, 名称 TEXT, 面积 REAL CHECK (面积 < 0))");
    ExportQuotationData(2);
    // No box of its own: the run's closing message tells it, once.
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    // What the interrupted list had found is kept in the export's text,
    // followed by the note that the tables were put back.
    const QStringList lines = state().errors.ysErr.split("\r\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "窗号C1存在以下错误:系列为空!");
    EXPECT_TRUE(lines[1].startsWith("报价数据导出因错误中止(当前错误:")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(",报价数据表保持运行前的内容:本次标红的单元格没有导出。"));
    EXPECT_EQ(state().errors.rolledBack, QStringList{lines[1]});
    EXPECT_EQ(state().errors.trappedErrors.size(), 1);

    // A failure before any cell turned red does not speak of red cells.
    state().errors = fenwright::JobErrorTexts{};
    execute("newdb.mdb", "DROP TABLE LcTemp");
    ExportQuotationData(2);
    EXPECT_TRUE(messages().isEmpty());
    ASSERT_EQ(state().errors.rolledBack.size(), 1);
    EXPECT_TRUE(state().errors.rolledBack[0].endsWith("报价数据表保持运行前的内容,没有导出任何数据。"))
        << state().errors.rolledBack[0].toStdString();
}

TEST_F(ExportTest, A964thPageOnASheetEndsTheExportAndLeavesTheTablesAsTheyWere)
{
    // 963 pages (rows 1 to 32742) are the most a sheet holds for the export:
    // stepping past row 32767 from the 964th is the overflow of its 16-bit rows.
    struct Case {
        int pages;
        bool overflow;
    };
    for (const Case c : {Case{963, false}, Case{964, true}}) {
        SCOPED_TRACE(c.pages);
        execute("newdb.mdb", "DELETE FROM LcTemp");
        execute("newdb.mdb", "INSERT INTO LcTemp VALUES(9,'OLD',1)");
        ui.ui.clearTranscript();
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        writePage(s, 1, single("C1"));
        for (int p = 1; p < c.pages; ++p)
            writePage(s, 1 + p * kPageRows, page(QStringLiteral("C%1").arg(p + 1), 0));
        ExportQuotationData(2);
        if (c.overflow) {
            // Told in the run's closing message, not in a box of its own.
            EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
            EXPECT_TRUE(state().errors.rolledBack.last().startsWith("报价数据导出因错误中止(当前错误:溢出)"));
            // One transaction: the rows written before the error are gone, the old ones back.
            EXPECT_EQ(table("LcTemp"), QStringList{"9|OLD|1"});
        } else {
            EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
            EXPECT_EQ(table("LcTemp"), QStringList{"1|C1-P|5"});
        }
        book->close(false);
    }
}

} // namespace
} // namespace sumtest
