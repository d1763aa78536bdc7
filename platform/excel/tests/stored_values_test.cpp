// Workbooks another program computed and saved, under the engine's edits:
// the values of formulas the engine does not evaluate, defined names, sheet
// names with an apostrophe, comparisons of numbers, cell notes that move with
// their cells, and the one rule for the digits a General number shows.
#include "platform/excel/edit_state.h"
#include "platform/excel/excel.h"
#include "platform/excel/number_format.h"
#include "platform/excel/sheet_notes.h"

#include "platform/ui/scripted_ui.h"
#include "host/testing/shell_run.h"
#include "host/testing/test_files.h"
#include "common/vb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace fx::excel;

namespace {

// Written by openpyxl, computed and saved by LibreOffice (make_stored_values.py).
const QString kBook = QStringLiteral(FX_SOURCE_DIR "/platform/excel/tests/fixtures/stored-values.xlsx");

struct StoredValues : ::testing::Test {
    fx::ScopedScriptedUi scripted;
    Application app;
    QTemporaryDir tmp;
    Workbook *book = nullptr;
    Worksheet *data = nullptr;
    void SetUp() override
    {
        book = app.workbooks()->open(fx::shelltest::privateCopy(kBook));
        data = book->sheet(QStringLiteral("数据"));
    }
    QString text(const QString &address) { return data->range(address).text(); }
};

TEST_F(StoredValues, AnEditKeepsTheStoredValuesOfWhatTheEngineDoesNotEvaluateUntilItReachesThem)
{
    data->range("G1").setValue(1); // an edit elsewhere: every formula is evaluated again
    const QList<QPair<const char *, const char *>> expected = {
        {"E1", "5"},        // SUMIFS
        {"E2", "900"},      // MEDIAN
        {"E3", "51"},       // =E1*10+1
        {"E4", "4900"},     // SUM of the workbook's name 总长
        {"E5", "15"},       // SUM of the sheet's own name 件数
        {"E6", "#VALUE!"},  // what LibreOffice stored for the array formula typed as a normal one
        {"E7", "1203"},     // LARGE + COUNTIFS
        {"E8", "TRUE"},     // 0.1+0.2=0.3
        {"E9", "#NAME?"},   // OFFSET may read any cell: after an edit its stored value is not known to hold
        {"E10", "6"},
        {"E11", "900"},     // the array formula: stored
    };
    for (const auto &[address, shown] : expected)
        EXPECT_EQ(text(address), QString::fromLatin1(shown)) << address;

    // The cells a name stands for are among the formula's precedents.
    EXPECT_EQ(data->range("E4").precedents().address(false, false), "B1:B5");

    // Names follow their cells' values; what the engine cannot evaluate says
    // so once an edit reaches what it reads, also through another formula (E3).
    data->range("B1").setValue(1000);
    data->range("C1").setValue(7);
    EXPECT_EQ(text("E4"), "5000");
    EXPECT_EQ(text("E5"), "20");
    EXPECT_EQ(text("E10"), "11");
    EXPECT_EQ(text("E1"), "10");        // SUMIFS follows C1
    EXPECT_EQ(text("E2"), "1000");      // MEDIAN follows B1
    EXPECT_EQ(text("E3"), "101");       // and the formula reading it
    EXPECT_EQ(text("E11"), "1000");     // the array formula, evaluated
    EXPECT_EQ(text("E9"), "#NAME?");    // OFFSET: not evaluated, and reached by any edit
    // A formula typed now has no stored value: what the engine cannot evaluate shows so.
    data->range("G2").setFormula("=SUM(OFFSET(B1,0,0,2,1))");
    data->range("G3").setFormula("=SUM(无此名)");
    data->range("G7").setFormula("=B1:B5");
    data->range("G8").setFormula("=IFERROR(B1:B5*2,0)");
    EXPECT_EQ(text("G2"), "#NAME?");
    EXPECT_EQ(text("G3"), "#NAME?");
    EXPECT_EQ(text("G7"), "#VALUE!");
    EXPECT_EQ(text("G8"), "0");

    // Saved, the values as shown go into the file, which asks the next
    // program to calculate it again: LibreOffice opening it shows the figures.
    const QString out = tmp.filePath("saved.xlsx");
    book->saveAs(out);
    const auto read = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, re, zipfile, subprocess, tempfile, os, csv
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
values = dict(re.findall(r'<c r="(E\d+)"[^>]*>.*?<v>([^<]*)</v>', xml))
print(" ".join(values[a] for a in ("E1", "E2", "E3", "E4", "E5", "E7", "E9", "E11")),
      re.search(r'<calcPr[^>]*>', zipfile.ZipFile(sys.argv[1]).read("xl/workbook.xml").decode()).group(0))
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                    "--convert-to", "csv", "--outdir", tmp, sys.argv[1]], check=True, capture_output=True)
    rows = list(csv.reader(open(os.path.join(tmp, "saved.csv"), encoding="utf-8")))
print(" ".join(rows[r][4] for r in (0, 2, 3, 10)))
)py"),
                                               {out});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    // LibreOffice calculates the book again: SUMIFS gives 10 with B1's 1000, E3 101.
    const QStringList lines = read.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << read.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("10 1000 101 5000 20 1203 #NAME? 1000 <calcPr")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("fullCalcOnLoad=\"1\"")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "10 101 5000 1000");
}

TEST_F(StoredValues, AnArrayFormulaStaysOneThroughAnEditAndASave)
{
    // E11 is MIN(IF(B1:B5>800,B1:B5)) entered as an array formula. Saved as a
    // normal formula, a program that calculates it again gets #VALUE! (as E6).
    data->range("G1").setValue(1);
    EXPECT_EQ(text("E11"), "900");
    const QString out = tmp.filePath("array.xlsx");
    book->saveAs(out);
    const auto read = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, re, zipfile, subprocess, tempfile, os, csv
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
print(re.search(r'<c r="E11"[^>]*>(<f[^>]*>)', xml).group(1), re.search(r'<c r="E6"[^>]*>(<f[^>]*>)', xml).group(1))
with tempfile.TemporaryDirectory() as tmp:
    # LibreOffice told to calculate every formula of the file again on opening.
    os.makedirs(tmp + "/profile/user")
    open(tmp + "/profile/user/registrymodifications.xcu", "w").write(
        '<?xml version="1.0" encoding="UTF-8"?><oor:items xmlns:oor="http://openoffice.org/2001/registry">'
        '<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse">'
        '<value>0</value></prop></item></oor:items>')
    subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                    "--convert-to", "csv", "--outdir", tmp, sys.argv[1]], check=True, capture_output=True)
    rows = list(csv.reader(open(os.path.join(tmp, "array.csv"), encoding="utf-8")))
print(rows[10][4], rows[5][4])
)py"),
                                               {out});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().toStdString(), "<f t=\"array\" ref=\"E11\"> <f>\n900 #VALUE!");

    // Typed over, the cell holds a normal formula.
    data->range("E11").setFormula("=MIN(B1:B5)");
    book->save();
    const auto again = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, re, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
print(re.search(r'<c r="E11"[^>]*>(<f[^>]*>)', xml).group(1))
)py"),
                                                {out});
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(again.out.trimmed().toStdString(), "<f>");
}

TEST(ArrayFormulas, AnArrayOverSeveralCellsKeepsItsExtent)
{
    QTemporaryDir tmp;
    const QString in = tmp.filePath("array-in.xlsx"), out = tmp.filePath("array-out.xlsx");
    const auto written = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for r in range(1, 4):
    ws.cell(r, 2, r * 10)
ws["C1"] = "=B1:B3*2"
ws.formula_attributes["C1"] = {"t": "array", "ref": "C1:C3"}
wb.save(sys.argv[1])
)py"),
                                                  {in});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    fx::ScopedScriptedUi scripted;
    Application app;
    Workbook *book = app.workbooks()->open(in);
    book->sheets().first()->range("E5").setValue(1);
    book->saveAs(out);
    book->close(false);
    const auto read = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, re, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
print(re.search(r'<c r="C1"[^>]*>(<f[^<]*</f>)', xml).group(1))
)py"),
                                               {out});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().toStdString(), "<f t=\"array\" ref=\"C1:C3\">B1:B3*2</f>");
}

TEST_F(StoredValues, NumbersCompareEqualToFifteenSignificantDigits)
{
    const QList<QPair<const char *, bool>> cases = {
        {"=0.1+0.2=0.3", true},
        {"=0.1+0.2<>0.3", false},
        {"=0.1+0.2>0.3", false},
        {"=1/3*3=1", true},
        {"=0.3=0.30000000000001", false},   // differs in the 14th digit
        {"=-0.1-0.2=-0.3", true},
        {"=1E-300=0", false},
        {"=COUNTIF(H1,0.3)", true},         // H1 holds 0.1+0.2
    };
    data->range("H1").setFormula("=0.1+0.2");
    for (const auto &[formula, result] : cases) {
        data->range("H2").setFormula(QString::fromLatin1(formula));
        const QVariant v = data->range("H2").value();
        EXPECT_EQ(v.toBool(), result) << formula;
    }
}

TEST_F(StoredValues, RenamingASheetWithAnApostropheRepointsItsReferences)
{
    Worksheet *sum = book->sheet(QStringLiteral("汇总"));
    Worksheet *ab = book->sheet(QStringLiteral("A'B"));
    // Rows inserted on the sheet move the references to it from another sheet.
    ab->range("1:1").insert();
    EXPECT_EQ(sum->range("A1").formula(), "='A''B'!A2*2");
    ab->setName(QStringLiteral("XYZ"));
    EXPECT_EQ(sum->range("A1").formula(), "=XYZ!A2*2");
    EXPECT_EQ(sum->range("A1").value().toDouble(), 42);
    // And back to a name with an apostrophe.
    ab->setName(QStringLiteral("门'窗"));
    EXPECT_EQ(sum->range("A1").formula(), "='门''窗'!A2*2");
    EXPECT_EQ(sum->range("A1").value().toDouble(), 42);
}

TEST_F(StoredValues, NotesMoveWithTheirRowsAndGoWithDeletedOnes)
{
    EXPECT_EQ(sheetNotes(data), (QMap<QString, QString>{{"A3", "第三行的批注"}, {"C5", "最后一行"}}));
    // Undo of the sheet's edit puts the notes back with the cells.
    const auto before = WorkbookState::ofSheet(data);
    data->range("1:1").deleteCells();
    EXPECT_EQ(sheetNotes(data).keys(), (QStringList{"A2", "C4"}));
    ASSERT_TRUE(before->restore());
    EXPECT_EQ(sheetNotes(data).keys(), (QStringList{"A3", "C5"}));
    data->range("2:3").insert();            // A3 -> A5, C5 -> C7
    EXPECT_EQ(sheetNotes(data).keys(), (QStringList{"A5", "C7"}));
    data->range("B:B").insert();            // C7 -> D7
    EXPECT_EQ(sheetNotes(data).keys(), (QStringList{"A5", "D7"}));
    data->range("5:5").deleteCells();       // A5 goes with its row, D7 -> D6
    EXPECT_EQ(sheetNotes(data), (QMap<QString, QString>{{"D6", "最后一行"}}));
    data->range("A6:D6").deleteCells(xlShiftToLeft); // cells deleted, not whole rows: the note goes with them
    EXPECT_TRUE(sheetNotes(data).isEmpty());

}

TEST(SheetNotes, NotesOfAnOpenpyxlWorkbookMoveIntoTheSavedFile)
{
    // Written by openpyxl: notes at B3 and A40 with their boxes in the legacy drawing.
    fx::ScopedScriptedUi scripted;
    Application app;
    QTemporaryDir tmp;
    const QString in = tmp.filePath("notes-in.xlsx"), out = tmp.filePath("notes-out.xlsx");
    const auto written = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
ws["B3"] = 5
ws["B3"].comment = Comment("B3 的批注", "fx")
ws["A40"].comment = Comment("A40 的批注", "fx")
ws["A20"].comment = Comment("删除的行", "fx")
wb.save(sys.argv[1])
# The threads a newer spreadsheet keeps beside the notes, naming the same cells.
import zipfile, shutil
src = zipfile.ZipFile(sys.argv[1])
items = {n: src.read(n) for n in src.namelist()}
src.close()
rels = "xl/worksheets/_rels/sheet1.xml.rels"
items[rels] = items[rels].replace(b"</Relationships>",
    b'<Relationship Id="rIdT" Type="http://schemas.microsoft.com/office/2017/10/relationships/threadedComment" '
    b'Target="/xl/threadedComments/threadedComment1.xml"/></Relationships>')
items["xl/threadedComments/threadedComment1.xml"] = (
    '<ThreadedComments xmlns="http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments">'
    '<threadedComment ref="B3" id="{1}"><text>B3 的批注</text></threadedComment>'
    '<threadedComment ref="A20" id="{2}"><text>删除的行</text></threadedComment>'
    '<threadedComment ref="A40" id="{3}"><text>A40 的批注</text></threadedComment></ThreadedComments>').encode()
items["[Content_Types].xml"] = items["[Content_Types].xml"].replace(b"</Types>",
    b'<Override PartName="/xl/threadedComments/threadedComment1.xml" '
    b'ContentType="application/vnd.ms-excel.threadedcomments+xml"/></Types>')
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as out:
    for n, data in items.items():
        out.writestr(n, data)
)py"),
                                                  {in});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    Workbook *book = app.workbooks()->open(in);
    Worksheet *s = book->sheet(1);
    s->range("1:2").insert();               // B3 -> B5, A20 -> A22, A40 -> A42
    s->range("22:22").deleteCells();        // the note of A22 goes; A42 -> A41
    book->saveAs(out);
    const auto read = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, zipfile, re, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(sorted((c.coordinate, c.comment.text) for row in ws.iter_rows() for c in row if c.comment))
z = zipfile.ZipFile(sys.argv[1])
vml = [n for n in z.namelist() if n.endswith(".vml")][0]
print(sorted(re.findall(r"Row>(\d+)</\w+:Row>\s*<\w+:Column>(\d+)<", z.read(vml).decode())))
print(re.findall(r'<threadedComment ref="(\w+)"', z.read("xl/threadedComments/threadedComment1.xml").decode()))
)py"),
                                               {out});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().toStdString(),
              "[('A41', 'A40 的批注'), ('B5', 'B3 的批注')]\n[('4', '1'), ('40', '0')]\n['B5', 'A41']");
}

TEST(GeneralNumbers, OneRuleForTheDigitsOfAColumn)
{
    struct Case {
        double value;
        double width;   // characters, as column widths are counted
        const char *shown;
    };
    const Case cases[] = {
        {160.90256, 4, "161"},
        {160.90256, 5, "160.9"},
        {160.90256, 9, "160.90256"},
        {160.90256, 2, "##"},
        {1.5e-7, 10, "1.5E-07"},
        {1.5e-7, 5, "1E-07"},        // 1.5E-07 is a little less in binary
        {0.00015, 10, "0.00015"},
        {0.000015, 6, "2E-05"},
        {12345678901.0, 11, "12345678901"},
        {12345678901.0, 8, "1.23E+10"},
        {-160.90256, 4, "-161"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(columnNumberText(c.value, QStringLiteral("General"), c.width), QString::fromLatin1(c.shown))
            << c.value << " in " << c.width;
    // A larger font takes more of the column.
    EXPECT_EQ(columnNumberText(160.90256, QStringLiteral("General"), 8, 2), "161");
    // Another format that does not fit fills the cell with "#".
    EXPECT_EQ(columnNumberText(1234.5, QStringLiteral("0.00"), 5), "#####");
}

} // namespace

namespace {

// An openpyxl book whose A1 holds 1502 and B1 `=A1*2`, A1's number then
// written as `number` by hand (openpyxl writes no such numbers).
QString bookWithNumber(const QString &dir, const QString &name, const QString &number)
{
    const QString path = dir + "/" + name + ".xlsx";
    const auto run = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, io, zipfile
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "S"
ws["A1"] = 1502
ws["B1"] = "=A1*2"
buf = io.BytesIO()
wb.save(buf)
src = zipfile.ZipFile(buf)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as out:
    for item in src.infolist():
        data = src.read(item.filename)
        if item.filename == "xl/worksheets/sheet1.xml":
            assert b"<v>1502</v>" in data
            data = data.replace(b"<v>1502</v>", b"<v>" + sys.argv[2].encode() + b"</v>")
        out.writestr(item, data)
)py"),
                                              {path, number});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return path;
}

} // namespace

TEST(NonFiniteNumbers, ANumberNoReaderTakesIsNamedOnOpeningAndNeverWritten)
{
    fx::ScopedScriptedUi scripted;
    Application app;
    QTemporaryDir tmp;
    // Not finite, or no number at all: the file is refused, naming the cell and what it holds.
    for (const char *bad : {"inf", "-INF", "NaN", "1e309", "-1e400", "12abc"}) {
        const QString path = bookWithNumber(tmp.path(), QStringLiteral("bad"), QString::fromLatin1(bad));
        try {
            app.workbooks()->open(path);
            ADD_FAILURE() << bad << " opened";
        } catch (const fx::VbError &e) {
            EXPECT_EQ(e.number(), 1004);
            EXPECT_TRUE(e.description().contains(QStringLiteral("单元格 A1 的数值“%1”不是有限的数").arg(QString::fromLatin1(bad))))
                << e.description().toStdString();
        }
    }
    // The largest numbers there are still open.
    Workbook *book = app.workbooks()->open(bookWithNumber(tmp.path(), QStringLiteral("large"), QStringLiteral("-1.7976931348623157E+308")));
    Worksheet *s = book->sheet(1);
    EXPECT_EQ(s->range("A1").value().toDouble(), -1.7976931348623157e308);
    // What would be past them is #NUM!, as LibreOffice gives it: a formula
    // overflowing, a value a macro writes; the save writes no number for them.
    s->range("B1").setFormula("=A1*10");
    s->range("C1").setFormula("=10^400");
    s->range("D1").setValue(std::numeric_limits<double>::infinity());
    s->range("E1").setValue(std::numeric_limits<double>::quiet_NaN());
    for (const char *cell : {"B1", "C1", "D1", "E1"})
        EXPECT_EQ(s->range(cell).text(), "#NUM!") << cell;
    const QString saved = tmp.filePath("saved.xlsx");
    book->saveAs(saved);
    book->close(false);
    const auto run = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, re, zipfile
from openpyxl import load_workbook
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
print(sorted(set(re.findall(r"<v>([^<]*)</v>", xml))))
ws = load_workbook(sys.argv[1], data_only=True)["S"]
print([ws[c].value for c in ("A1", "B1", "C1", "D1", "E1")])
)py"),
                                              {saved});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed().split('\n'),
              QStringList({"['#NUM!', '-1.7976931348623157e+308']", "[-1.7976931348623157e+308, '#NUM!', '#NUM!', '#NUM!', '#NUM!']"}));
    // LibreOffice reads the save and calculates the overflows as #NUM!.
    EXPECT_EQ(fx::shelltest::libreOfficeValues(saved, "S", {"A1", "B1", "C1", "D1", "E1"}, true),
              QStringList({"-1.797693135e+308", "#NUM!", "#NUM!", "#NUM!", "#NUM!"}));
}
