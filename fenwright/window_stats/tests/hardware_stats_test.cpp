// The per-window hardware statistics: the sixteen fittings in their order and
// where they end, the code filter, faulty fittings and scope 3.
#include "stats_fixture.h"

#include "fenwright/modules/shared_state.h"
#include "fenwright/window_stats/window_stats.h"

using namespace fx::excel;
using namespace fenwright::pages;
using namespace statstest;

namespace {

// Output workbook name; cases discard it between runs, and a cancelled run must not create it.
const QString kFile = QStringLiteral("窗号配件统计.xls");
const QString kSheet = QStringLiteral("统计表_配件");

// Slots 0-7 are the left block (rows 24-31), 8-15 the right block.
Page hardwarePage(const QString &number, const QList<HardwareRow> &fittings, const QVariant &count = 2)
{
    // The count defaults to 2; a page of count 0 is skipped by the scope-3 list.
    Page p = wbtest::page(number, count);
    p.hardware = fittings;
    return p;
}

// Takes the quantity before the unit, unlike HardwareRow's order. The defaults give each slot code
// HJ-1, quantity 2, unit 个 and requirement 银色.
HardwareRow slot(const QVariant &name, const QVariant &code = QStringLiteral("HJ-1"), const QVariant &quantity = 2,
                 const QVariant &unit = QStringLiteral("个"), const QVariant &requirement = QStringLiteral("银色"))
{
    return HardwareRow{name, code, unit, quantity, requirement};
}

class HardwareStats : public StatsTest {
protected:
    Worksheet *run(qint16 scope, const QString &answer)
    {
        return StatsTest::run(fenwright::BuildWindowHardwareStats, scope, answer, kFile, kSheet);
    }
    // Shared-state error text for this job; tests seed it to show that a run empties it.
    QString &err() { return fenwright::state().errors.chpjErr; }
};

} // namespace

TEST_F(HardwareStats, SlotsInOrderUntilTheFirstBlankName)
{
    struct Case {
        QList<HardwareRow> fittings;
        QStringList names;
    };
    // An empty name becomes a null QVariant, which leaves that slot's name cell blank.
    auto named = [](const QStringList &names) {
        QList<HardwareRow> out;
        for (const QString &n : names)
            out << slot(n.isEmpty() ? QVariant() : QVariant(n));
        return out;
    };
    const QList<Case> cases = {
        // A blank name in row 27 ends the page: the filled right block is not read.
        {named({"L1", "L2", "L3", "", "", "", "", "", "R1", "R2"}), {"L1", "L2", "L3"}},
        // A full left block, then the right block from its first row.
        {named({"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "R1", "R2"}),
         {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "R1", "R2"}},
        {named({"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8"}),
         {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8"}},
    };
    // Each case uses a fresh book that is closed unsaved at the end, so no page from the previous
    // case remains.
    for (const Case &c : cases) {
        Workbook *book = newBook();
        writePages(*book->sheet(1), {hardwarePage("C1", c.fittings)});
        Worksheet *out = run(2, "*");
        ASSERT_TRUE(out);
        EXPECT_EQ(column(*out, 3), c.names);
        discard(kFile);
        book->close(false);
    }
}

TEST_F(HardwareStats, CodeFilter)
{
    struct Case {
        QString caseSwitch, answer;
        QStringList codes;
    };
    // Switch 1 with "HJ-10,HJ-20": HJ-1, HJ-2, J-10 and 10 are inside the answer too, while HJ-100
    // and hj-1 are not. Switch 0 upper-cases both sides, so hj-1 is found as HJ-1 while the output
    // keeps the page's lower case.
    const QList<Case> cases = {
        // The key is sought inside the answer; a slot without a code is counted by "*" alone.
        {"1", "HJ-10,HJ-20", {"HJ-10", "HJ-20", "HJ-1", "HJ-2", "J-10", "10"}},
        {"0", "hj-10,hj-20", {"HJ-10", "HJ-20", "HJ-1", "HJ-2", "J-10", "10", "hj-1"}},
        {"1", "hj-10,hj-20", {"10", "hj-1"}},
        {"1", "*", {"HJ-10", "HJ-20", "HJ-1", "HJ-2", "J-10", "10", "HJ-100", "hj-1", ""}},
    };
    // Filter by code rather than by name for every case.
    setSetting("chpj2", "False");
    setSetting("chpj3", "True");
    Workbook *book = newBook();
    QList<HardwareRow> fittings;
    // Nine slots fill the left block and the first row of the right block; the empty code gives a
    // slot with no code.
    for (const char *code : {"HJ-10", "HJ-20", "HJ-1", "HJ-2", "J-10", "10", "HJ-100", "hj-1", ""})
        fittings << slot("件", *code ? QVariant(QString::fromUtf8(code)) : QVariant());
    writePages(*book->sheet(1), {hardwarePage("C1", fittings)});
    // The book is activated and its sheet selected before each run because the previous run left
    // its output workbook active.
    for (const Case &c : cases) {
        setSetting("chpj1", c.caseSwitch);
        book->activate();
        book->sheet(1)->select();
        ui.clearTranscript();
        Worksheet *out = run(2, c.answer);
        ASSERT_TRUE(out);
        EXPECT_EQ(column(*out, 4), c.codes) << c.answer.toStdString();
        // The transcript records the code prompt and the answer typed.
        EXPECT_EQ(inputBoxes().value(0),
                  "inputbox 系统提示 | 请输入要统计的配件代号;\\n统计多种','作分隔,统计所有用'*'表示. -> " + c.answer);
        discard(kFile);
    }
    EXPECT_EQ(ui.defaults.value(0), "*");
}

TEST_F(HardwareStats, NamePromptAndAnEmptyAnswer)
{
    newBook();
    err() = "earlier run";
    // A cancelled prompt returns no sheet, empties the old error text and leaves no output
    // workbook open.
    EXPECT_FALSE(run(0, QString()));
    EXPECT_EQ(inputBoxes(),
              QStringList{"inputbox 系统提示 | 请输入要统计的配件名称;\\n统计多种','作分隔,统计所有用'*'表示. -> <cancel>"});
    EXPECT_TRUE(err().isEmpty());
    EXPECT_FALSE(app.workbooks()->find(kFile));
}

TEST_F(HardwareStats, FaultySlotsAndBlockRows)
{
    Workbook *book = newBook();
    Worksheet &sheet = *book->sheet(1);
    // C2's page starts at row 35, so its left block takes rows 58 to 65 and its ninth slot sits in
    // the right block on row 58.
    writePages(sheet, {hardwarePage("C1", {slot("执手", "ZS-1", 2, "把", "铝合金")}),
                       hardwarePage("C2", {slot("合页", " ", 4, " ", " "),      // 58: blank code, unit, requirement
                                           slot("=1/0"),                        // 59: name is an error value
                                           slot("滑轮", "HL", " "),             // 60: quantity blank
                                           slot("锁", "S", "两"),               // 61: quantity not a number
                                           slot("毛条", "=1/0"),                // 62: code is an error value
                                           slot("胶条", "JT", 3, "=1/0"),       // 63: unit is an error value
                                           slot("角码", "JM", 8, "个", "=1/0"), // 64: requirement is an error value
                                           slot("螺钉", "LD", 20),              // 65
                                           slot("拉手", "LS", 1)}),             // right block, row 58
                       hardwarePage("C3", {})});
    Worksheet *out = run(2, "*");
    ASSERT_TRUE(out);
    // Row 58 counts despite its blank code, unit and requirement. Rows 59 to 64 are faulty and
    // left out, and C3 with no fittings adds nothing.
    const QList<QStringList> expected = {
        {"门窗系列", "门窗代号", "配件名称", "配件代号", "单位", "数量", "技术要求"},
        {"70平开", "C1", "执手", "ZS-1", "把", "2", "铝合金"},
        {"70平开", "C2", "合页", "", "", "4"},
        {"", "", "螺钉", "LD", "个", "20", "银色"},
        {"", "", "拉手", "LS", "个", "1", "银色"},
    };
    EXPECT_EQ(rows(*out), expected);
    const QString file = book->name();
    auto line = [&](int r) { return "文件:" + file + "中,工作表:Sheet1中,行:" + QString::number(r) + "中有错误存在,未统计!"; };
    // One line per faulty slot, in row order, joined by carriage returns.
    EXPECT_EQ(err(), QStringList({line(59), line(60), line(61), line(62), line(63), line(64)}).join('\r'));
    // Both blocks' counted cells on row 58 get font colour 3, in columns B to F and H to L, but
    // column G between them does not. The faulty row 60 keeps its colour.
    for (int c = colB; c <= colF; ++c) {
        EXPECT_EQ(fontColour(sheet, 58, c), 3);
        EXPECT_NE(fontColour(sheet, 60, c), 3);
    }
    for (int c = colH; c <= colL; ++c)
        EXPECT_EQ(fontColour(sheet, 58, c), 3);
    EXPECT_NE(fontColour(sheet, 58, colG), 3);
}

TEST_F(HardwareStats, ListAtTheActiveCellSkipsPagesOfCountZero)
{
    Workbook *book = newBook();
    writePages(*book->sheet(1), {hardwarePage("C1", {slot("一")}), hardwarePage("C1", {slot("二")}, 0),
                                 hardwarePage("C1", {slot("三")}), hardwarePage("C2", {slot("四")})});
    // The active cell lies in the first page, so the C1 list begins there, passes over the count-0
    // page and ends before C2.
    book->sheet(1)->cells(1, 1).select();
    Worksheet *out = run(3, "*");
    ASSERT_TRUE(out);
    EXPECT_EQ(column(*out, 3), (QStringList{"一", "三"}));
}
