// The per-window glass statistics: its filter column and prompts, "*" for
// every pane, the end of a page's glass rows, faulty rows and scope 3.
#include "stats_fixture.h"

#include "fenwright/modules/shared_state.h"
#include "fenwright/window_stats/window_stats.h"

using namespace fx::excel;
using namespace fenwright::pages;
using namespace statstest;

namespace {

// Output workbook name; each case in a loop discards it so the next run creates it again.
const QString kFile = QStringLiteral("窗号玻璃统计.xls");
const QString kSheet = QStringLiteral("统计表_玻璃");

// Builds a page from wbtest::page and replaces its glass rows. The count defaults to 2, and a
// count of 0 keeps the page out of the scope-3 list.
Page glassPage(const QString &number, const QList<GlassRow> &glass, const QVariant &count = 2)
{
    Page p = wbtest::page(number, count);
    p.glass = glass;
    return p;
}

// Takes the name before the quantity, unlike GlassRow's order, so callers can leave the quantity
// at 2.
GlassRow pane(const QVariant &width, const QVariant &height, const QVariant &name, const QVariant &quantity = 2)
{
    return GlassRow{width, height, quantity, name};
}

class GlassStats : public StatsTest {
protected:
    Worksheet *run(qint16 scope, const QString &answer)
    {
        return StatsTest::run(fenwright::BuildWindowGlassStats, scope, answer, kFile, kSheet);
    }
    // Exactly one of chbl2 to chbl4 is set True. "none" sets all three False, and the cases below
    // show that this state filters by height.
    void filterOn(const QString &which)   // "name", "width", "height", "none"
    {
        setSetting("chbl2", which == "name" ? "True" : "False");
        setSetting("chbl3", which == "width" ? "True" : "False");
        setSetting("chbl4", which == "height" ? "True" : "False");
    }
    // A reference into the shared state, so a test can seed it with old text and then check that
    // the run emptied it.
    QString &err() { return fenwright::state().errors.chblErr; }
};

} // namespace

TEST_F(GlassStats, FilterColumnAndAnswers)
{
    struct Case {
        QString column, caseSwitch, answer;
        QStringList counted;   // names in output order
    };
    // With the case switch at 0, both sides are upper-cased and each row's key is sought inside
    // the answer. "low-e" becomes LOW-E, which contains LOW-E and LOW, so four names count while
    // "LOW-E 6" does not. With the switch at 1, only "low-e" itself is inside.
    const QList<Case> cases = {
        {"name", "0", "*", {"LOW-E", "Low-e", "low-e", "LOW", "LOW-E 6", "白玻"}},
        {"width", "0", "  *  ", {"LOW-E", "Low-e", "low-e", "LOW", "LOW-E 6", "白玻"}},
        // "*" inside a longer answer is an ordinary character.
        {"name", "1", "*,白玻", {"白玻"}},
        {"name", "0", "low-e", {"LOW-E", "Low-e", "low-e", "LOW"}},
        {"name", "1", "low-e", {"low-e"}},
        // The key is sought inside the answer: 1200,1500 counts 1200, 1500, 200, 12 and 1.
        {"width", "0", "1200,1500", {"LOW-E", "Low-e", "low-e", "LOW", "白玻"}},
        {"height", "0", "900", {"LOW", "LOW-E 6"}},
        // Never stored by the settings editor: heights asked for and compared.
        {"none", "0", "900", {"LOW", "LOW-E 6"}},
    };
    Workbook *book = newBook();
    writePages(*book->sheet(1), {glassPage("C1", {pane(1200, 800, "LOW-E"), pane(1500, 800, "Low-e"), pane(200, 800, "low-e"),
                                                  pane(12, 900, "LOW"), pane(1300, 900, "LOW-E 6"), pane(1, 700, "白玻")})});
    // One book serves every case, and each run leaves its output active, so the book and its first
    // sheet are selected again before every run.
    for (const Case &c : cases) {
        filterOn(c.column);
        setSetting("chbl1", c.caseSwitch);
        book->activate();
        book->sheet(1)->select();
        // Scope 2 reads only the pages of the active sheet.
        Worksheet *out = run(2, c.answer);
        ASSERT_TRUE(out) << c.answer.toStdString();
        EXPECT_EQ(column(*out, 3), c.counted) << c.column.toStdString() << " " << c.answer.toStdString();
        discard(kFile);
    }
}

TEST_F(GlassStats, PromptsAndDefaultAnswer)
{
    // Appended to every prompt; the doubled backslash keeps a literal backslash-n in the
    // transcript.
    const QString tail = "\\n统计多种','作分隔,统计所有用'*'表示.";
    const QList<QPair<QString, QString>> cases = {
        {"name", "请输入要统计的玻璃名称;"}, {"width", "请输入要统计的玻璃宽;"},
        {"height", "请输入要统计的玻璃高;"}, {"none", "请输入要统计的玻璃高;"}};
    newBook();
    for (const auto &c : cases) {
        filterOn(c.first);
        ui.clearTranscript();
        err() = "earlier run";
        // A null answer stands for a cancelled input box: the run returns no sheet, yet the old
        // error text is gone.
        EXPECT_FALSE(run(0, QString()));
        EXPECT_EQ(inputBoxes(), QStringList{"inputbox 系统提示 | " + c.second + tail + " -> <cancel>"});
        EXPECT_TRUE(err().isEmpty());
    }
    EXPECT_EQ(ui.defaults, QStringList(cases.size(), "*"));
}

TEST_F(GlassStats, BlockRowsFaultsAndTheEndOfTheGlassRows)
{
    Workbook *book = newBook();
    Worksheet &sheet = *book->sheet(1);
    // The output shows 4 for C1's formula quantity. C2's count " 3 " still counts its page, and
    // quantities are written as the page gives them, not multiplied by the count.
    writePages(sheet, {glassPage("C1", {pane(600, 900, "5mm白玻", 4), pane(700, 900, "5mm白玻"), pane(800, 1000, "中空", "=2*I2")}),
                       glassPage("C2", {pane(600, 900, "白玻"),
                                        pane("=1/0", 900, "白玻"),   // 40 width is an error value
                                        pane(600, " ", "白玻"),      // 41 height blank
                                        pane(600, 900, "白玻", "x"), // 42 quantity not a number
                                        pane("6OO", 900, "白玻"),    // 43 width not a number
                                        pane(600, 900, " "),         // 44 name blank
                                        pane(650, 950, "白玻"),      // 45 counted
                                        pane(" ", 900, "白玻"),      // 46 blank width ends the rows
                                        pane(700, 900, "白玻")}, " 3 ")});
    Worksheet *out = run(2, "*");
    ASSERT_TRUE(out);
    // Series and window number appear only on the first row of each page's block. C2's faulty
    // rows, and every row after the blank width at 46, are missing.
    const QList<QStringList> expected = {
        {"门窗系列", "门窗代号", "玻璃名称", "玻璃宽", "玻璃高", "数量"},
        {"70平开", "C1", "5mm白玻", "600", "900", "4"},
        {"", "", "5mm白玻", "700", "900", "2"},
        {"", "", "中空", "800", "1000", "4"},
        {"70平开", "C2", "白玻", "600", "900", "2"},
        {"", "", "白玻", "650", "950", "2"},
    };
    EXPECT_EQ(rows(*out), expected);
    const QString file = book->name();
    auto line = [&](int r) { return "文件:" + file + "中,工作表:Sheet1中,行:" + QString::number(r) + "中有错误存在,未统计!"; };
    // One line per faulty row, in row order, each naming the file and sheet and joined by carriage
    // returns. The blank width at 46 ends the rows without a line of its own.
    EXPECT_EQ(err(), QStringList({line(40), line(41), line(42), line(43), line(44)}).join('\r'));
    // Counted rows get font colour 3 across columns H to K. A faulty row and a row past the end
    // keep their colour, as do G and L beside the block.
    for (int c = colH; c <= colK; ++c) {
        EXPECT_EQ(fontColour(sheet, 39, c), 3);
        EXPECT_EQ(fontColour(sheet, 45, c), 3);
        EXPECT_NE(fontColour(sheet, 40, c), 3);
        EXPECT_NE(fontColour(sheet, 47, c), 3);
    }
    EXPECT_NE(fontColour(sheet, 39, colG), 3);
    EXPECT_NE(fontColour(sheet, 39, colL), 3);
}

TEST_F(GlassStats, ListAtTheActiveCellSkipsPagesOfCountZero)
{
    Workbook *book = newBook();
    writePages(*book->sheet(1), {glassPage("C1", {pane(100, 100, "一")}), glassPage("C1", {pane(200, 200, "二")}),
                                 glassPage("C1", {pane(300, 300, "三")}, 0), glassPage("C1", {pane(400, 400, "四")}),
                                 glassPage("C2", {pane(500, 500, "五")})});
    // Row 36 lies in the second page (rows 35 to 68), so the C1 list starts there, skips the
    // count-0 page and ends at C2.
    book->sheet(1)->cells(36, 1).select();
    Worksheet *out = run(3, "*");
    ASSERT_TRUE(out);
    EXPECT_EQ(column(*out, 3), (QStringList{"二", "四"}));
    EXPECT_EQ(rows(*out).value(1).mid(0, 2), (QStringList{"70平开", "C1"}));
}
