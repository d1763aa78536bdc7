// The road of an array formula over several cells: openpyxl writes a list
// with one, LibreOffice computes it, the shell opens it, inserts, deletes,
// sorts, cuts and pastes and saves it; openpyxl reads the saved array back
// and LibreOffice, calculating the saved book anew, shows what the shell showed.
#include "host/testing/shell_run.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Counts A3:A7 and widths B3:B7; C3:C7 holds {=B3:B7*2}, D1 their total.
// Written by openpyxl and saved as LibreOffice computes it.
const char *kWriteBook = R"py(
import sys, os, shutil, subprocess
from openpyxl import Workbook
path, work = sys.argv[1], sys.argv[2]
wb = Workbook()
ws = wb.active
ws.title = "S"
for r, (count, width) in enumerate([(1, 100), (5, 200), (3, 300), (7, 400), (2, 500)], 3):
    ws.cell(r, 1, count)
    ws.cell(r, 2, width)
ws["C3"] = "=B3:B7*2"
ws.formula_attributes["C3"] = {"t": "array", "ref": "C3:C7"}
ws["D1"] = "=SUM(C3:C7)"
wb.save(os.path.join(work, "written.xlsx"))
subprocess.run(["soffice", "-env:UserInstallation=file://" + work + "/lo-profile", "--headless", "--convert-to", "xlsx",
                "--outdir", work + "/computed", work + "/written.xlsx"], check=True, capture_output=True)
shutil.copy(work + "/computed/written.xlsx", path)
)py";

// For each saved book (argv[2:]): the array formulas as openpyxl reads them
// ("C3 =B3:B7*2 C3:C7"), then the values of C1:F9 as LibreOffice calculates
// the book anew, one line a row, tab-separated, as the shell prints them.
const char *kReadBack = R"py(
import sys, os, subprocess
from openpyxl import load_workbook
work, books = sys.argv[1], sys.argv[2:]
profile = work + "/recalc-profile"
os.makedirs(profile + "/user", exist_ok=True)
open(profile + "/user/registrymodifications.xcu", "w").write(
    '<?xml version="1.0" encoding="UTF-8"?><oor:items xmlns:oor="http://openoffice.org/2001/registry">'
    '<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse">'
    '<value>0</value></prop></item></oor:items>')
subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "xlsx",
                "--outdir", work + "/recalculated"] + books, check=True, capture_output=True)
def shown(v):
    if v is None:
        return ""
    if isinstance(v, float) and v.is_integer():
        return str(int(v))
    return str(v)
for book in books:
    print("book", os.path.basename(book))
    ws = load_workbook(book)["S"]
    for cell, attrs in sorted(ws.formula_attributes.items()):
        if attrs.get("t") == "array":
            print(cell, ws[cell].value, attrs.get("ref"))
    values = load_workbook(os.path.join(work, "recalculated", os.path.basename(book)), data_only=True)["S"]
    for row in values.iter_rows(min_row=1, max_row=9, min_col=1, max_col=6):
        print("\t".join(shown(c.value) for c in row))
)py";

struct Road {
    const char *name;
    const char *edits;          // script lines between the open and the print
    QStringList arrays;         // as openpyxl reads them
    QStringList shown;          // A1:F9 as the shell shows it and LibreOffice calculates it
};

TEST(ArrayRoad, ArraysEditedInTheShellAreWholeForOpenpyxlAndLibreOffice)
{
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/array-road"));
    const QString book = dir + "/book.xlsx";
    const auto written = fx::shelltest::runPython(QString::fromUtf8(kWriteBook), {book, dir});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();

    // Figures by hand: C is twice B, D1 the total of C.
    const Road roads[] = {
        {"inserted-above", "select 2:2\ninsert rows\nset B4 150\n",
         {"C4 =B4:B8*2 C4:C8"},
         {"\t\t\t3100\t\t", "\t\t\t\t\t", "\t\t\t\t\t", "1\t150\t300\t\t\t", "5\t200\t400\t\t\t", "3\t300\t600\t\t\t",
          "7\t400\t800\t\t\t", "2\t500\t1000\t\t\t", "\t\t\t\t\t"}},
        {"inserted-inside", "select 5:5\ninsert rows\nset B5 1000\n",
         {"C3 =B3:B8*2 C3:C8"},
         {"\t\t\t5000\t\t", "\t\t\t\t\t", "1\t100\t200\t\t\t", "5\t200\t400\t\t\t", "\t1000\t2000\t\t\t", "3\t300\t600\t\t\t",
          "7\t400\t800\t\t\t", "2\t500\t1000\t\t\t", "\t\t\t\t\t"}},
        {"deleted-above", "select 2:2\ndelete rows\nset B2 50\n",
         {"C2 =B2:B6*2 C2:C6"},
         {"\t\t\t2900\t\t", "1\t50\t100\t\t\t", "5\t200\t400\t\t\t", "3\t300\t600\t\t\t", "7\t400\t800\t\t\t", "2\t500\t1000\t\t\t",
          "\t\t\t\t\t", "\t\t\t\t\t", "\t\t\t\t\t"}},
        {"sorted-beside", "select A3:B7\nsort 1 desc\nset B4 0\n",
         {"C3 =B3:B7*2 C3:C7"},
         {"\t\t\t2600\t\t", "\t\t\t\t\t", "7\t400\t800\t\t\t", "5\t0\t0\t\t\t", "3\t300\t600\t\t\t", "2\t500\t1000\t\t\t",
          "1\t100\t200\t\t\t", "\t\t\t\t\t", "\t\t\t\t\t"}},
        {"cut-and-pasted", "select C3:C7\ncut\nselect F2\npaste\nset B7 0\n",
         {"F2 =B3:B7*2 F2:F6"},
         {"\t\t\t2000\t\t", "\t\t\t\t\t200", "1\t100\t\t\t\t400", "5\t200\t\t\t\t600", "3\t300\t\t\t\t800", "7\t400\t\t\t\t0",
          "2\t0\t\t\t\t", "\t\t\t\t\t", "\t\t\t\t\t"}},
        {"inserted-undone", "select 5:6\ninsert rows\nundo\nset B3 0\n",
         {"C3 =B3:B7*2 C3:C7"},
         {"\t\t\t2800\t\t", "\t\t\t\t\t", "1\t0\t0\t\t\t", "5\t200\t400\t\t\t", "3\t300\t600\t\t\t", "7\t400\t800\t\t\t",
          "2\t500\t1000\t\t\t", "\t\t\t\t\t", "\t\t\t\t\t"}},
    };
    QStringList saved;
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        const QString out = dir + "/" + road.name + ".xlsx";
        const auto run = fx::shelltest::runShellScript(
            dir + "/" + road.name + ".txt",
            "open \"" + book + "\"\n" + road.edits + "print A1:F9\nsave \"" + out + "\"\n");
        ASSERT_EQ(run.status, 0) << run.lines.join('\n').toStdString();
        QStringList printed;
        for (const QString &line : run.lines)
            if (!line.startsWith(QLatin1String("open ")) && !line.startsWith(QLatin1String("save "))
                && !line.startsWith(QLatin1String("undo ")))
                printed << line;
        EXPECT_EQ(printed, road.shown);
        saved << out;
    }
    const auto read = fx::shelltest::runPython(QString::fromUtf8(kReadBack), QStringList{dir} + saved);
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    const QStringList lines = read.out.split('\n');
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        const int at = lines.indexOf(QStringLiteral("book %1.xlsx").arg(QString::fromLatin1(road.name)));
        ASSERT_GE(at, 0) << read.out.toStdString();
        EXPECT_EQ(lines.mid(at + 1, road.arrays.size()), road.arrays);
        EXPECT_EQ(lines.mid(at + 1 + road.arrays.size(), 9), road.shown);
    }
}

TEST(ArrayRoad, EditsOfPartOfAnArrayAreRefusedInTheShell)
{
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/array-road-refused"));
    const QString book = dir + "/book.xlsx";
    const auto written = fx::shelltest::runPython(QString::fromUtf8(kWriteBook), {book, dir});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    const char *edits[] = {
        "set C4 5",                                     // typing into one of its cells
        "select C3\nclear",                             // clearing one of them
        "select B3\ncopy\nselect C5\npaste",            // pasting over part of it
        "select C4:C5\ncut\nselect H1\npaste",          // cutting part of it away
        "select 5:5\ndelete rows",                      // deleting a row through it
        "select A3\nsort 1",                            // sorting the block it stands in
    };
    for (const char *edit : edits) {
        SCOPED_TRACE(edit);
        const QString script = "open \"" + book + "\"\n" + edit + "\n";
        const auto run = fx::shelltest::runShellScript(dir + "/refused.txt", script);
        EXPECT_EQ(run.status, 1);
        ASSERT_FALSE(run.lines.isEmpty());
        EXPECT_EQ(run.lines.last(), QStringLiteral("error script line %1: 不能更改数组的某一部分。").arg(script.count('\n')));
    }
}

} // namespace
