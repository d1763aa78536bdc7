// Page numbering through the dialog, as a user fills it in: scopes, the page
// walk, the running number and the remembered choices.
#include "common/ini.h"
#include "common/vb.h"
#include "test_support.h"

namespace {

using fx::excel::Worksheet;

// Each test fills the numbering dialog through the scripted UI, runs xldBh, then checks column G
// of the pages, the transcript of dialogs and message boxes, and the cs4 keys of the settings
// file.
class Numbering : public cltest::CutledgerTest {
protected:
    // Fills the dialog and presses 确 定 once.
    void number(const QString &option, const QString &prefix, const QString &start)
    {
        // The dialog's values and its 确 定 click are scripted before the call, because xldBh shows
        // the dialog while it runs and takes them then. The option set to True picks the scope.
        s.ui.formSet("bhForm", option, "True");
        s.ui.formSet("bhForm", "Text1", prefix);
        s.ui.formSet("bhForm", "Combo1", start);
        s.ui.formClick("bhForm", "Command1");
        call("xldBh", {appArg(), pt});
    }
    static QString g(Worksheet *sheet, int row) { return sheet->cells(row, 7).text(); }
    // The number sits 32 rows below a page's top row. For example, the page starting at row 35
    // keeps it in G67, which is the cell the raw-value checks further down read.
    static QStringList numbersOf(Worksheet *sheet, const QList<int> &tops)
    {
        QStringList out;
        for (int top : tops)
            out << g(sheet, top + 32);
        return out;
    }
    const QStringList done = {"dialog bhForm shown", "msgbox 系统提示 | 任务完成! -> OK", "dialog bhForm closed"};
};

// Sheet1 and Sheet2 hold pages at rows 1, 35 and 69. Sheet3 has no marker at 69, so its walk stops
// after the page at 35, and the count over eight pages ends at A08.
TEST_F(Numbering, TheActiveWorkbookRunsOnFromSheetToSheetAndStopsAtAGap)
{
    fx::excel::Workbook *book = excel.workbooks()->add();
    Worksheet *first = sheetWithPages(book, 1, {1, 35, 69});
    Worksheet *second = book->sheet(2);
    for (int top : {1, 35, 69})
        second->cells(top, 1).setValue(QStringLiteral("  门窗立面 ")); // blanks around the marker
    Worksheet *third = sheetWithPages(book, 3, {1, 35, 103});
    first->activate();

    // A start of 1 is written as 01: numbers are padded to two digits, as C-09 in the next test
    // also shows.
    number("Option2", " A ", "1");
    // The gap is named: the page at 103 follows it unnumbered.
    EXPECT_EQ(transcript(), QStringList({"dialog bhForm shown",
                                         "msgbox 系统提示 | 任务完成,但有下料单没有编号:\\n文件:" + book->name()
                                             + "中,工作表:Sheet3中,第69行应是一页下料单的首行,但A列没有“门窗立面”,而第103行的A列是“门窗立面”"
                                               "(其间有没有“门窗立面”的页),第69行以后的下料单没有编号。 -> OK",
                                         "dialog bhForm closed"}));
    EXPECT_EQ(numbersOf(first, {1, 35, 69}), QStringList({"A01", "A02", "A03"}));
    EXPECT_EQ(numbersOf(second, {1, 35, 69}), QStringList({"A04", "A05", "A06"}));
    EXPECT_EQ(numbersOf(third, {1, 35, 103}), QStringList({"A07", "A08", ""}));
    const fx::excel::Range cell = first->cells(33, 7);
    EXPECT_EQ(cell.font().name(), "仿宋_GB2312");
    EXPECT_EQ(cell.font().size(), 10);
    EXPECT_FALSE(cell.font().bold());
    // The walk activates each sheet it numbers, so the last sheet stays in front.
    EXPECT_EQ(excel.activeSheet(), third); // left on the last sheet visited
    EXPECT_TRUE(excel.screenUpdating());
    // The choices are kept for the next opening.
    EXPECT_EQ(fx::ReadIni(ini(), "cs4", "Op2"), "True");
    EXPECT_EQ(fx::ReadIni(ini(), "cs4", "Op3"), "False");
    EXPECT_EQ(fx::ReadIni(ini(), "cs4", "Txt1"), "A"); // read back trimmed
    EXPECT_EQ(fx::ReadIni(ini(), "cs4", "Txt2"), "1");
}

// Option1 walks every open workbook, so the count runs from the first workbook's only page (09) on
// to the second workbook's visible pages (10 and 11).
TEST_F(Numbering, EveryOpenWorkbookPassesOverHiddenSheets)
{
    fx::excel::Workbook *one = excel.workbooks()->add();
    Worksheet *a = sheetWithPages(one, 1, {1});
    fx::excel::Workbook *two = excel.workbooks()->add();
    Worksheet *hidden = sheetWithPages(two, 1, {1});
    Worksheet *b = sheetWithPages(two, 2, {1, 35});
    b->activate();
    // The sheet is hidden after b is activated. The walk then passes over it, and its page stays
    // unnumbered.
    hidden->setVisible(fx::excel::xlSheetHidden);

    number("Option1", "C-", "9");
    EXPECT_EQ(transcript(), done);
    EXPECT_EQ(numbersOf(a, {1}), QStringList{"C-09"});
    EXPECT_EQ(numbersOf(hidden, {1}), QStringList{""});
    EXPECT_EQ(numbersOf(b, {1, 35}), QStringList({"C-10", "C-11"}));
}

TEST_F(Numbering, AnEmptyPrefixGivesNumbersOnTheActiveSheetOnly)
{
    fx::excel::Workbook *book = excel.workbooks()->add();
    Worksheet *other = sheetWithPages(book, 1, {1});
    Worksheet *active = sheetWithPages(book, 2, {1, 35});
    // I2 is the first page's window count. A zero there does not stop that page from getting 09's
    // value.
    active->cells(2, 9).setValue(0); // a page is numbered whatever its window count
    active->activate();

    // With an empty prefix the cell gets the bare number, a double 9.0, not the text "09".
    number("Option3", "", "9");
    EXPECT_EQ(active->cells(33, 7).value(), QVariant(9.0));
    EXPECT_EQ(active->cells(67, 7).value(), QVariant(10.0));
    EXPECT_EQ(numbersOf(other, {1}), QStringList{""});
}

TEST_F(Numbering, NoScopeNumbersNothingButFinishes)
{
    fx::excel::Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = sheetWithPages(book, 1, {1});
    // With Op3 stored False and only the click scripted, the dialog opens with no scope chosen.
    // The run still ends with the plain completion message.
    fx::WriteIni(ini(), "cs4", "Op3", "False");
    s.ui.formClick("bhForm", "Command1");
    call("xldBh", {appArg(), pt});
    EXPECT_EQ(transcript(), done);
    EXPECT_EQ(numbersOf(sheet, {1}), QStringList{""});
}

TEST_F(Numbering, BadStartNumbersAndOverflowAreReportedWithScreenUpdatingOn)
{
    fx::excel::Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = sheetWithPages(book, 1, {1, 35});
    // Every start here is refused: "abc" and "" are not numbers, 40000 is above 32767, and
    // -32768.6 rounds to -32769, which is below -32768.
    for (const char *start : {"abc", "", "40000", "-32768.6"}) {
        s.ui.clearTranscript();
        number("Option3", "A", start);
        // Entry 1 of the transcript is the message shown between the dialog's showing and its
        // closing.
        EXPECT_EQ(transcript().value(1), "msgbox 系统提示 | 起始序号必须是-32768到32767之间的整数! -> OK") << start;
        EXPECT_EQ(fx::ReadIni(ini(), "cs4", "Txt2"), start); // saved before the run
    }
    EXPECT_EQ(numbersOf(sheet, {1, 35}), QStringList({"", ""}));

    s.ui.clearTranscript();
    // The first page gets 32767. Counting on to the second page passes the 16-bit limit, so the
    // run stops with the overflow message and that page stays blank.
    number("Option3", "A", "32767");
    EXPECT_EQ(transcript().value(1), "msgbox 系统提示 | 出现错误:溢出 -> OK");
    EXPECT_EQ(numbersOf(sheet, {1, 35}), QStringList({"A32767", ""}));
    EXPECT_TRUE(excel.screenUpdating());
}

// A fractional start number is rounded as the counter's conversion rounds it:
// to the nearest whole number, a half to the even one.
TEST_F(Numbering, AFractionalStartNumberIsRoundedHalfToEven)
{
    fx::excel::Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = sheetWithPages(book, 1, {1, 35});
    // Halves go to the even neighbour: 9.5 and 10.5 both start at 10. " 3.6 " shows that blanks
    // are accepted, and it rounds up to 4. -0.5 gives 0, written as A00.
    const struct {
        const char *start, *first, *second;
    } cases[] = {{"9.5", "A10", "A11"}, {"10.5", "A10", "A11"}, {"2.4", "A02", "A03"}, {" 3.6 ", "A04", "A05"},
                 {"-0.5", "A00", "A01"}};
    for (const auto &c : cases) {
        s.ui.clearTranscript();
        number("Option3", "A", c.start);
        EXPECT_EQ(transcript(), done) << c.start;
        EXPECT_EQ(numbersOf(sheet, {1, 35}), QStringList({c.first, c.second})) << c.start;
    }
}

TEST_F(Numbering, AScopeKeyThatIsNoTruthValueFailsTheCommand)
{
    // An empty Op1 cannot be read as a truth value. The command fails with VB error 13 before the
    // dialog opens, so nothing reaches the transcript.
    fx::WriteIni(ini(), "cs4", "Op1", "");
    try {
        call("xldBh", {appArg(), pt});
        FAIL() << "the dialog opened";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 13);
    }
    EXPECT_TRUE(transcript().isEmpty());
}

} // namespace
