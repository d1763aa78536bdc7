// Array formulas over several cells under the edits of every day: they move
// and grow with inserted rows and columns as their references do, copied or
// cleared whole they stay whole, and an edit of part of one is refused as a
// spreadsheet refuses it.
#include "platform/excel/excel.h"

#include "common/vb.h"
#include "platform/ui/scripted_ui.h"
#include "host/testing/shell_run.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fx::excel;

namespace {

// Widths B3:B7 with counts A3:A7; C3:C7 twice each width, E3:F7 twice each
// count and width (an array two columns wide).
const char *kBook = R"py(
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "S"
for r, (count, width) in enumerate([(1, 100), (5, 200), (3, 300), (7, 400), (2, 500)], 3):
    ws.cell(r, 1, count)
    ws.cell(r, 2, width)
ws["C3"] = "=B3:B7*2"
ws.formula_attributes["C3"] = {"t": "array", "ref": "C3:C7"}
ws["E3"] = "=A3:B7*2"
ws.formula_attributes["E3"] = {"t": "array", "ref": "E3:F7"}
wb.save(sys.argv[1])
)py";

// The arrays of the sheet: "C3:C7 =B3:B7*2 3000", each with its formula and
// the sum of the values its cells show.
QStringList arraysOf(Worksheet *s)
{
    // The sum adds each cell's value as a number; if any cell holds an error, the last error seen
    // is shown in place of the sum. The lines are sorted so the order in which arrayExtents gives
    // the arrays does not matter.
    QStringList out;
    for (const Area &a : s->arrayExtents()) {
        const QString address = Range(s, a).address(false, false);
        double sum = 0;
        QString error;
        for (int r = a.top; r <= a.bottom; ++r)
            for (int c = a.left; c <= a.right; ++c) {
                const QVariant v = s->cellValue(r, c);
                if (isError(v))
                    error = v.value<CellError>().text();
                sum += v.toDouble();
            }
        out << QStringLiteral("%1 %2 %3").arg(address, s->cells(a.top, a.left).formula(),
                                              error.isEmpty() ? QString::number(sum) : error);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct ArrayEdits : ::testing::Test {
    fx::ScopedScriptedUi scripted;
    Application app;
    QTemporaryDir tmp;
    QString path;
    // Writes the workbook with the Python script in kBook; if the script fails, ASSERT_EQ stops
    // the test before any case runs.
    void SetUp() override
    {
        app.setDisplayAlerts(false);
        path = tmp.filePath("arrays.xlsx");
        const auto run = fx::shelltest::runPython(QString::fromUtf8(kBook), {path});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
    }
};

// C3:C7 shows twice the widths, 2 × (100+200+300+400+500) = 3000. E3:F7 adds twice the counts, 2 ×
// (1+5+3+7+2) = 36, giving 3036.
const QStringList kWhole = {"C3:C7 =B3:B7*2 3000", "E3:F7 =A3:B7*2 3036"};

TEST_F(ArrayEdits, ArraysMoveGrowGoWholeOrRefuseAnEditOfPartOfThem)
{
    struct Case {
        const char *what;
        std::function<void(Worksheet *)> edit;
        QStringList arrays;     // after the edit, or kWhole when refused
        bool refused = false;
    };
    // When the array grows past the size of its reference, its extra cells show #N/A. For example,
    // a column inserted at F widens E3:F7 to E3:G7 while A3:B7 stays two columns wide. Cells of
    // column C shifted down move C3:C7 to C5:C9, but the formula keeps B3:B7 because column B does
    // not move. The copy to H4 carries the relative reference to G4:G8, which is empty, so its sum
    // is 0.
    const std::vector<Case> cases = {
        {"rows inserted above", [](Worksheet *s) { s->range("1:2").insert(); }, {"C5:C9 =B5:B9*2 3000", "E5:F9 =A5:B9*2 3036"}},
        {"a row inserted at its first row", [](Worksheet *s) { s->range("3:3").insert(); },
         {"C4:C8 =B4:B8*2 3000", "E4:F8 =A4:B8*2 3036"}},
        {"rows inserted inside", [](Worksheet *s) { s->range("5:6").insert(); },
         {"C3:C9 =B3:B9*2 3000", "E3:F9 =A3:B9*2 3036"}},
        {"rows inserted below", [](Worksheet *s) { s->range("8:8").insert(); }, kWhole},
        {"a row deleted above", [](Worksheet *s) { s->range("1:1").deleteCells(); }, {"C2:C6 =B2:B6*2 3000", "E2:F6 =A2:B6*2 3036"}},
        {"all its rows deleted", [](Worksheet *s) { s->range("3:7").deleteCells(); }, {}},
        {"a row inside deleted", [](Worksheet *s) { s->range("4:4").deleteCells(); }, kWhole, true},
        {"rows across its last deleted", [](Worksheet *s) { s->range("7:8").deleteCells(); }, kWhole, true},
        {"a column inserted before", [](Worksheet *s) { s->range("C:C").insert(); },
         {"D3:D7 =B3:B7*2 3000", "F3:G7 =A3:B7*2 3036"}},
        {"a column inserted inside", [](Worksheet *s) { s->range("F:F").insert(); }, {"C3:C7 =B3:B7*2 3000", "E3:G7 =A3:B7*2 #N/A"}},
        {"a column inside deleted", [](Worksheet *s) { s->range("F:F").deleteCells(); }, kWhole, true},
        {"cells of its column shifted down from above", [](Worksheet *s) { s->range("C1:C2").insert(xlShiftDown); },
         {"C5:C9 =B3:B7*2 3000", "E3:F7 =A3:B7*2 3036"}},
        {"cells of its column shifted down inside", [](Worksheet *s) { s->range("C5").insert(xlShiftDown); }, kWhole, true},
        {"cells across part of its columns shifted down", [](Worksheet *s) { s->range("D1:E1").insert(xlShiftDown); }, kWhole, true},
        {"cells beside it shifted left", [](Worksheet *s) { s->range("D5").deleteCells(xlShiftToLeft); }, kWhole, true},
        {"a value typed into one of its cells", [](Worksheet *s) { s->range("C5").setValue(5); }, kWhole, true},
        {"a formula typed into its first cell", [](Worksheet *s) { s->range("C3").setValue("=B3*3"); }, kWhole, true},
        {"one of its cells cleared", [](Worksheet *s) { s->range("F4").clearContents(); }, kWhole, true},
        {"cleared whole", [](Worksheet *s) { s->range("C1:C9").clearContents(); }, {"E3:F7 =A3:B7*2 3036"}},
        {"a formula given to the whole of it", [](Worksheet *s) { s->range("C3:C7").setFormula("=B3*3"); }, {"E3:F7 =A3:B7*2 3036"}},
        {"a cell pasted over part of it", [](Worksheet *s) { s->range("B3").copy(s->range("C4")); }, kWhole, true},
        {"empty cells pasted over the whole of it", [](Worksheet *s) { s->range("H1:H5").copy(s->range("C3")); },
         {"E3:F7 =A3:B7*2 3036"}},
        {"text of another program pasted over part of it",
         [this](Worksheet *s) {
             // The two rows of two values land on B6:C7, which covers C6:C7 of the first array but
             // not all of it.
             scripted.ui.setClipboardText(QStringLiteral("1\t2\n3\t4\n"));
             s->pasteDesktopClipboard(s->range("B6"));
         },
         kWhole, true},
        {"copied whole", [](Worksheet *s) { s->range("C3:C7").copy(s->range("H4")); },
         {"C3:C7 =B3:B7*2 3000", "E3:F7 =A3:B7*2 3036", "H4:H8 =G4:G8*2 0"}},
        {"the list beside it sorted", [](Worksheet *s) { s->range("A3:B7").sort(s->range("A3"), xlDescending); }, kWhole},
        {"a range holding it sorted", [](Worksheet *s) { s->range("A3:C7").sort(s->range("A3"), xlAscending); }, kWhole, true},
        {"cells merged over it", [](Worksheet *s) { s->range("C3:D3").setMergeCells(true); }, kWhole, true},
        {"its reference replaced", [](Worksheet *s) { s->cells().replace("B3:B7", "B3:B6"); },
         {"C3:C7 =B3:B6*2 #N/A", "E3:F7 =A3:B7*2 3036"}},
    };
    for (const Case &c : cases) {
        // Each case opens the file as the script wrote it, so no edit carries over from an earlier
        // case; the ASSERT confirms both arrays start whole.
        Workbook *book = app.workbooks()->open(path);
        Worksheet *s = book->sheet(QStringLiteral("S"));
        ASSERT_EQ(arraysOf(s), kWhole);
        bool refused = false;
        try {
            c.edit(s);
        } catch (const fx::VbError &e) {
            refused = true;
            // A refused edit must raise this exact description and leave the arrays as they were,
            // as kWhole in the refused cases shows.
            EXPECT_EQ(e.description(), QStringLiteral("不能更改数组的某一部分。")) << c.what;
        }
        EXPECT_EQ(refused, c.refused) << c.what;
        EXPECT_EQ(arraysOf(s), c.arrays) << c.what;
        // Saved and read again, the arrays are as they were left.
        const QString saved = tmp.filePath("saved.xlsx");
        // Every case saves over the same saved.xlsx, then closes both books so the next case
        // starts from the original file.
        book->saveAs(saved);
        book->close(false);
        Workbook *again = app.workbooks()->open(saved);
        EXPECT_EQ(arraysOf(again->sheet(QStringLiteral("S"))), c.arrays) << c.what << " (read again)";
        again->close(false);
    }
}

TEST_F(ArrayEdits, ArraysFollowTheListTheyRead)
{
    Workbook *book = app.workbooks()->open(path);
    Worksheet *s = book->sheet(QStringLiteral("S"));
    // Sorted by count, largest first: 7 400, 5 200, 3 300, 2 500, 1 100.
    s->range("A3:B7").sort(s->range("A3"), xlDescending);
    // Sorting A3:B7 by count, largest first, gives widths 400, 200, 300, 500, 100. The array reads
    // the new order, giving 800, 400, 600, 1000, 200.
    EXPECT_EQ(s->range("C3:C7").value(), QVariant(QVariantList{QVariantList{800.0}, QVariantList{400.0}, QVariantList{600.0},
                                                              QVariantList{1000.0}, QVariantList{200.0}}));
    // A width typed into the rows inserted inside reaches its array.
    s->range("5:5").insert();
    // The inserted row 5 lies inside both arrays, which grow to row 8. B5 = 50 gives C5 = 100 and
    // F5 = 100; A5 is empty, so E5 is 0. The sums become 3000 + 100 = 3100 and 3036 + 100 = 3136.
    s->range("B5").setValue(50);
    EXPECT_EQ(s->range("C5").value().toDouble(), 100);
    EXPECT_EQ(s->range("F5").value().toDouble(), 100);
    EXPECT_EQ(arraysOf(s), QStringList({"C3:C8 =B3:B8*2 3100", "E3:F8 =A3:B8*2 3136"}));
}

} // namespace
