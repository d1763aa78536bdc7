/*
 * Tests the engine's named cell styles and their effect on text, fonts and cell geometry, and how
 * those styles pass through xlsx files. The first test works in memory only. The second saves a
 * workbook and checks each cell's named style, builtin id and number format with an openpyxl
 * script run through runPython. It then reopens that file in the engine, and also opens and
 * resaves a file that openpyxl wrote itself.
 */
#include "platform/excel/excel.h"
#include "platform/excel/workbook_helpers.h"

#include "host/testing/shell_run.h"
#include "platform/ui/scripted_ui.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fx::excel;

TEST(RangeStyles, BuiltInStylesAndPositions)
{
    fx::ScopedScriptedUi scripted;
    Application app;
    Worksheet *ws = app.workbooks()->add()->sheet(1);
    ws->range("F3").setValue(1234.5);
    ws->range("F3").setStyle("Comma");
    EXPECT_EQ(ws->range("F3").style(), "Comma");
    EXPECT_EQ(ws->range("F3").text().trimmed(), "1,234.50");
    ws->range("G3").setValue(0.25);
    ws->range("G3").setStyle("Percent");
    EXPECT_EQ(ws->range("G3").text(), "25%");
    ws->range("G3").font().setBold(true);
    // Applying Normal drops the bold set directly on the cell, and the value shows again without
    // the percent format.
    ws->range("G3").setStyle("Normal");
    EXPECT_FALSE(ws->range("G3").font().bold());
    EXPECT_EQ(ws->range("G3").text(), "0.25");
    ws->range("A2").setRowHeight(30);
    // A3's top is row 1 at the standard height plus row 2 at 30 points.
    EXPECT_DOUBLE_EQ(ws->range("A3").top(), ws->standardHeight() + 30);
    EXPECT_DOUBLE_EQ(ws->range("A1:A3").height(), 2 * ws->standardHeight() + 30);
    ws->range("A1").setColumnWidth(10);
    // With column A set to 10, B1 is expected to start at (70 + 5) * 0.75 = 56.25 points.
    EXPECT_DOUBLE_EQ(ws->range("B1").left(), (70 + 5) * 0.75);
    ws->range("A1:C1").setValue(QVariantList{1, 2, 3});
    EXPECT_EQ(ws->range("C1").value().toDouble(), 3);
}

TEST(RangeStyles, NamedStylesAreSavedAsTheFilesCellStyles)
{
    // The engine's Comma and Percent cells reach another program as the
    // built-in cell styles (3 and 5), the percent cell keeping its own
    // number format on top of its style.
    fx::ScopedScriptedUi scripted;
    QTemporaryDir tmp;
    Application app;
    Workbook *book = app.workbooks()->add();
    Worksheet *ws = book->sheet(1);
    ws->range("A1").setValue(1234.5);
    ws->range("A1").setStyle("Comma");
    ws->range("B1").setValue(0.875);
    ws->range("B1").setStyle("Percent");
    ws->range("B1").setNumberFormatLocal("0.0%");
    ws->range("C1").setValue(2);
    const QString saved = tmp.filePath("styles.xlsx");
    book->saveAs(saved);
    // For each cell the script prints its address, the builtin id of its named style (None when
    // unnamed) and its number format.
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
ids = {s.name: s.builtinId for s in wb._named_styles}
for a in ("A1", "B1", "C1"):
    c = ws[a]
    print(a, ids.get(c.style), c.number_format)
)"), {saved});
    // A failing script stops the test here and prints its stderr.
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    // C1 has no style applied, so it reports builtin id 0 and General, while B1 keeps 0.0% on top
    // of Percent.
    EXPECT_EQ(read.out.trimmed().split('\n'),
              (QStringList{"A1 3 _ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", "B1 5 0.0%", "C1 0 General"}));

    // Read back by the engine, and a file another program wrote with the
    // styles under its own names: the styles are known by their number.
    Workbook *again = app.workbooks()->open(saved);
    EXPECT_EQ(again->sheet(1)->range("A1").style(), "Comma");
    EXPECT_EQ(again->sheet(1)->range("B1").style(), "Percent");
    // The kept 0.0% format shows 0.875 as 87.5%.
    EXPECT_EQ(again->sheet(1)->range("B1").text(), "87.5%");
    const QString other = tmp.filePath("other.xlsx");
    const auto wrote = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = 0.5
ws["A1"].style = "Percent"
ws["A2"] = 3
ws["A2"].style = "Comma"
wb.save(sys.argv[1])
)"), {other});
    ASSERT_EQ(wrote.status, 0) << wrote.err.toStdString();
    Workbook *theirs = app.workbooks()->open(other);
    EXPECT_EQ(theirs->sheet(1)->range("A1").style(), "Percent");
    EXPECT_EQ(theirs->sheet(1)->range("A2").style(), "Comma");
    theirs->sheet(1)->range("A3").setValue(1);
    theirs->sheet(1)->range("A3").setStyle("Percent");
    const QString resaved = tmp.filePath("resaved.xlsx");
    theirs->saveAs(resaved);
    const auto back = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
print(ws["A1"].style, ws["A2"].style, ws["A3"].style, len(wb._named_styles))
)"), {resaved});
    ASSERT_EQ(back.status, 0) << back.err.toStdString();
    // The resaved file is expected to hold three named styles in all, even after A3 is given
    // Percent.
    EXPECT_EQ(back.out.trimmed(), "Percent Comma Percent 3");
}
