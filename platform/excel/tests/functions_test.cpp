// The functions job sheets use, each against LibreOffice on a table of
// cases: a book written by openpyxl holds the inputs and the formulas (no
// stored values), LibreOffice calculates it once, and the engine opening
// the same book must give the same value in every cell.
#include "platform/excel/excel.h"

#include "platform/ui/scripted_ui.h"
#include "host/testing/shell_run.h"
#include "shown_values.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

using namespace fx::excel;
using fx::exceltest::shown;

namespace {

// The inputs on sheet 数据, and each formula in column A of sheet 公式; the
// values LibreOffice gives them come back as a JSON list.
const char *kWriteAndCalculate = R"py(
import sys, json, os, subprocess, tempfile, datetime, openpyxl
path, formulas = sys.argv[1], json.loads(sys.argv[2])
wb = openpyxl.Workbook()
d = wb.active
d.title = "数据"
rows = [
    # A category   B width   C with an error  D date   E rank  F subtotals            G key H result  I..L across  M text key N
    ["门",         750,      10,              45000,   10,     100,                   0,    "小",     0,  100, 500, 1000, "a", 1],
    ["窗",         900,      "=1/0",          45351,   20,     200,                   100,  "中",     "小", "中", "大", "特大", "c", 2],
    ["门",         820,      30,              None,    20,     300,                   500,  "大",     None, None, None, None, "e", 3],
    [None,         1200,     40,              None,    30,     "=SUBTOTAL(9,F1:F3)",  1000, "特大",   None, None, None, None, "g", 4],
    ["apple",      640,      5,               None,    None,   5,                     None, None,     None, None, None, None, None, None],
    ["Apricot",    "text",   "5",             None,    "x",    6,                     None, None,     None, None, None, None, None, None],
    ["b",          None,     None,            None,    5,      "=SUBTOTAL(109,F5:F6)", None, None,    None, None, None, None, None, None],
    ['=""',        5,        7,               None,    None,   1000,                  None, None,     None, None, None, None, None, None],
    ["ab",         450,      8,               None,    None,   2000,                  None, None,     None, None, None, None, None, None],
    ["a*",         300,      9,               None,    None,   4000,                  None, None,     None, None, None, None, None, None],
    ["5",          5,        11,              None,    None,   "=SUBTOTAL(9,F8:F10)", None, None,     None, None, None, None, None, None],
]
for r, row in enumerate(rows, 1):
    for c, v in enumerate(row, 1):
        if v is not None:
            d.cell(r, c, v)
d.row_dimensions[9].hidden = True
# O dates written as text; P numbers, errors and an error's name; Q dates, R amounts; S truth values and their names
columns = {
    15: ["2024-02-15", "2/15/2024", "Feb 15, 2024", "15-Feb-2024", "2024-02-15 18:30", "10:30 PM", "2024/2/15",
         "15/2/2024", "2024-02-30"],
    16: [1, "=NA()", 3, "#N/A", 5, "=1/0"],
    17: [datetime.date(2024, 1, 15), datetime.date(2024, 2, 1), datetime.date(2024, 2, 20), datetime.date(2024, 3, 5),
         datetime.date(2023, 12, 31)],
    18: [3000, 2400, 3000, 4000, 1000],
    19: [True, "TRUE", False, "x", "true"],
}
# T codes of digits kept as text (and a number, other texts), U their figures; V a column of window numbers
# under its heading, W of Chinese names under theirs, Y of window numbers falling; X texts with and
# without a byte-order mark
columns.update({
    20: ["6063", "0915", "7", "1.5", 6063, "C1204", "abc", "a*c"],
    21: [10, 20, 30, 40, 50, 60, 70, 80],
    22: ["窗号", "C1204", "C1305", "C1510"],
    23: ["门窗名称", "一楼", "二楼", "三楼"],
    24: ["\ufeffabc", "abc", "\ufeff门", "门"],
    25: ["A", "C1510", "C1305", "C1204"],
})
for c, values in columns.items():
    for r, v in enumerate(values, 1):
        d.cell(r, c, v)
# AA1 915 shown as 0915, AA2 1.5, AA3 an order number of 12 digits (wider than a cell shows it), AA4 1E+20;
d.cell(1, 27, 915).number_format = "0000"
d.cell(2, 27, 1.5)
d.cell(3, 27, 202412150001)
d.cell(4, 27, 1e20)
# AA5, AA6 an order number and a code typed into cells of the text format: numbers there as General shows them
d.cell(5, 27, 202412150002).number_format = "@"
d.cell(6, 27, 6063).number_format = "@"
# A13:D14 the codes across, for HLOOKUP
for c, (code, figure) in enumerate([("6063", 1), ("0915", 2), ("7", 3), (7, 4)], 1):
    d.cell(13, c, code)
    d.cell(14, c, figure)
f = wb.create_sheet("公式")
for i, text in enumerate(formulas, 1):
    f.cell(i, 1, text)
wb.save(path)
with tempfile.TemporaryDirectory() as tmp:
    # Dates as LibreOffice reads them in its default locale, en-US.
    subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                    "--convert-to", "xlsx", "--outdir", tmp, path], check=True, capture_output=True,
                   env=dict(os.environ, LC_ALL="C.UTF-8"))
    out = openpyxl.load_workbook(os.path.join(tmp, os.path.basename(path)), data_only=True)["公式"]
    print(json.dumps([out.cell(i, 1).value for i in range(1, len(formulas) + 1)], ensure_ascii=False))
)py";

QStringList casesTable()
{
    QStringList f = {
        // Criteria: equal (any case), "=x", "<>", "=", "", wildcards, numbers written as text, order.
        R"(=COUNTIF(数据!A1:A11,"门"))", R"(=COUNTIF(数据!A1:A11,"=门"))", R"(=COUNTIF(数据!A1:A11,"<>门"))",
        R"(=COUNTIF(数据!A1:A11,"<>"))", R"(=COUNTIF(数据!A1:A11,"="))", R"(=COUNTIF(数据!A1:A11,""))",
        R"(=COUNTIF(数据!A1:A11,"a*"))", R"(=COUNTIF(数据!A1:A11,"A*"))", R"(=COUNTIF(数据!A1:A11,"?"))",
        R"(=COUNTIF(数据!A1:A11,"??"))", R"(=COUNTIF(数据!A1:A11,"*"))", R"(=COUNTIF(数据!A1:A11,"a~*"))",
        R"(=COUNTIF(数据!A1:A11,"<>a*"))", R"(=COUNTIF(数据!A1:A11,5))", R"(=COUNTIF(数据!A1:A11,"5"))",
        R"(=COUNTIF(数据!A1:A11,">b"))", R"(=COUNTIF(数据!B1:B11,">5"))", R"(=COUNTIF(数据!B1:B11,">=750"))",
        R"(=COUNTIF(数据!B1:B11,"<800"))", R"(=COUNTIF(数据!B1:B11,5))", R"(=COUNTIF(数据!B1:B11,TRUE))",
        R"(=COUNTIF(数据!B1:B11,"<>750"))", R"(=COUNTIF(数据!C1:C11,">0"))", R"(=COUNTIF(数据!B1:B11,数据!Z1))",
        R"(=COUNTIF(数据!C1:C11,"5"))", R"(=COUNTIF(数据!B1:B11,"t*"))",
        // Conditional sums and averages; errors in the summed cells, ranges of other sizes.
        R"(=SUMIF(数据!A1:A11,"门",数据!B1:B11))", R"(=SUMIF(数据!B1:B11,">800"))",
        R"(=SUMIF(数据!A1:A11,"a*",数据!C1:C11))", R"(=SUMIF(数据!A1:A11,"窗",数据!C1:C11))",
        R"(=SUMIF(数据!A1:A11,"门",数据!C1))", R"(=SUMIF(数据!A1:A11,"<>",数据!B1:B11))",
        R"(=SUMIFS(数据!B1:B11,数据!A1:A11,"门",数据!C1:C11,">5"))",
        R"(=SUMIFS(数据!B1:B11,数据!A1:A11,"<>门",数据!B1:B11,">=640"))",
        R"(=SUMIFS(数据!B1:B11,数据!A1:A11,"门",数据!C1:C5,">5"))",
        R"(=SUMIFS(数据!C1:C11,数据!A1:A11,"窗"))", R"(=SUMIFS(数据!C1:C11,数据!A1:A11,"门"))",
        R"(=COUNTIFS(数据!A1:A11,"门",数据!B1:B11,">800"))", R"(=COUNTIFS(数据!A1:A11,"",数据!B1:B11,"<>"))",
        R"(=COUNTIFS(数据!A1:A11,"?*",数据!C1:C11,"<10"))",
        R"(=AVERAGEIF(数据!A1:A11,"门",数据!B1:B11))", R"(=AVERAGEIF(数据!A1:A11,"无",数据!B1:B11))",
        R"(=AVERAGEIF(数据!B1:B11,">700"))", R"(=AVERAGEIFS(数据!B1:B11,数据!A1:A11,"?",数据!C1:C11,"<40"))",
        R"(=AVERAGEIFS(数据!C1:C11,数据!B1:B11,">=800"))",
        // Order statistics over numbers among texts, blanks, logicals and errors.
        "=MEDIAN(数据!B1:B11)", "=MEDIAN(数据!B1:B5)", "=MEDIAN(数据!C1:C5)", "=MEDIAN(1,3,数据!B6,10)",
        "=MEDIAN(数据!Z1:Z3)", "=LARGE(数据!B1:B11,1)", "=LARGE(数据!B1:B11,3)", "=LARGE(数据!B1:B11,20)",
        "=LARGE(数据!B1:B11,0)", "=SMALL(数据!B1:B11,2)", "=SMALL(数据!B1:B11,2.5)", "=LARGE(数据!C1:C5,1)",
        "=SMALL(数据!E1:E7,1)", "=STDEV(数据!B1:B5)", "=STDEVP(数据!B1:B5)", "=VAR(数据!B1:B5)", "=VARP(数据!B1:B5)",
        "=STDEV(5)",
        // RANK: descending by default, ties share a rank, a number not in the list.
        "=RANK(20,数据!E1:E7)", "=RANK(20,数据!E1:E7,1)", "=RANK(30,数据!E1:E7)", "=RANK(5,数据!E1:E7,1)",
        "=RANK(数据!E2,数据!E1:E7)", "=RANK(10,数据!C1:C5)",
        // SUBTOTAL over a list holding subtotals and a hidden row.
        "=SUBTOTAL(12,数据!F1:F6)", "=SUBTOTAL(9,数据!F1:F3,数据!F8:F10)", "=SUBTOTAL(9,数据!C1:C5)",
        "=SUBTOTAL(2,数据!C1:C5)", "=SUBTOTAL(3,数据!C1:C11)", "=SUBTOTAL(103,数据!C1:C11)",
        // LOOKUP: vector form, table form across and down, texts, results in a row.
        "=LOOKUP(450,数据!G1:G4,数据!H1:H4)", "=LOOKUP(1000,数据!G1:G4,数据!H1:H4)",
        "=LOOKUP(-1,数据!G1:G4,数据!H1:H4)", "=LOOKUP(5000,数据!G1:G4,数据!H1:H4)", "=LOOKUP(600,数据!I1:L2)",
        "=LOOKUP(600,数据!G1:H4)", R"(=LOOKUP("d",数据!M1:M4,数据!N1:N4))", R"(=LOOKUP("A",数据!M1:M4,数据!N1:N4))",
        "=LOOKUP(450,数据!G1:G4,数据!I2:L2)", "=LOOKUP(100,数据!G1:G4)",
        // CHOOSE: values and references.
        R"(=CHOOSE(2,"a","b","c"))", R"(=CHOOSE(4,"a","b","c"))", "=SUM(CHOOSE(2,数据!B1:B3,数据!C3:C5))",
        R"(=CHOOSE(1.9,"a","b"))", R"(=CHOOSE(0,"a"))",
        // Dates: serials, months and days that run on, two-digit years, parts, weekdays.
        "=DATE(2024,2,29)", "=DATE(2023,2,29)", "=DATE(2024,13,1)", "=DATE(2024,0,1)", "=DATE(99,1,1)",
        "=DATE(2024,1,-1)", "=DATE(1900,3,1)", "=DATE(2024.9,2.9,1.9)", "=YEAR(45000)",
        "=MONTH(45000)", "=DAY(45000)", "=YEAR(数据!D2)", "=DAY(45000.75)", "=MONTH(数据!A1)",
        "=WEEKDAY(45000)", "=WEEKDAY(45000,2)", "=WEEKDAY(45000,3)", "=WEEKDAY(45001)", "=WEEKDAY(45000,4)",
        "=EDATE(DATE(2024,1,31),1)", "=EOMONTH(DATE(2024,1,15),1)", "=EOMONTH(45000,-1)", "=EDATE(45000,-12)",
        "=NOW()-TODAY()<1", "=YEAR(TODAY())",
        // Functions the engine evaluated before, over the same cells.
        "=COUNTA(数据!A1:A11)", "=COUNTBLANK(数据!A1:A11)", "=AVERAGE(数据!B1:B11)", "=MAX(数据!C1:C5)",
        "=ROUNDUP(2.341,2)", "=ROUNDDOWN(-2.349,1)", "=INT(-2.5)", "=MOD(-7,3)", "=INDEX(数据!G1:H4,3,2)",
        "=MATCH(500,数据!G1:G4,0)", R"(=MATCH("e",数据!M1:M4,0))", "=VLOOKUP(450,数据!G1:H4,2)",
        R"(=IFERROR(1/0,"x"))", "=AND(TRUE,1)", R"(=TEXT(45000,"yyyy-mm-dd"))", R"(=LEFT("门窗",1))",
        "=LEN(数据!A5)", "=ABS(-3)", "=OR(数据!B1>800,FALSE)", "=NOT(0)", R"(=COUNTIF(数据!M1:M4,"<e"))",
        // Array constants: signs, texts, errors, rows and columns; taken whole, and element by
        // element in any formula (a range still meets the formula's row or column).
        "=SUMPRODUCT(数据!B1:B3,{1;2;3})", "=SUMPRODUCT(数据!B1:B2*{1;2})", "=SUM({1,2,3}*2)", "={1,2,3}*2",
        R"(=SUM(COUNTIF(数据!A1:A11,{"门","窗"})))", R"(=COUNTIF(数据!A1:A11,{"门","窗"}))", "={1,2;3,4}",
        "=INDEX({1,2;3,4},2,1)", "=MATCH(3,{1,2,3,4},0)", R"(=VLOOKUP(2,{1,"a";2,"b"},2,0))",
        R"(=LOOKUP(5,{0,5,10},{"a","b","c"}))", "=SUM({1,#N/A})", "=MAX({-1,-2})", "=ROWS({1;2;3})", "=COLUMNS({1,2})",
        "=SUM({1,2}+{10;20})", R"(=IF({1,0},"a","b"))", "=SUM(IF({1,0},1,2))", "=LARGE({5,3,9},2)", "={1.5E3,2}",
        "=SUM({-1,-2.5,+3})", "=SUMPRODUCT({1,2,3},{4,5,6})", "=SUMPRODUCT(({1,2,3}>1)*{4,5,6})",
        R"(=SUM(LEN({"ab","c"})))", R"(=SUM(--ISNUMBER({1,"a",2})))", "=SUM(LARGE(数据!B1:B11,{1,2}))",
        R"(=MIN({"a",5}))", R"(=AVERAGE({1,2,3,"x"}))", R"(={"a","b"}&"x")", R"(={"x}"""})", "=MEDIAN({1,9,3})",
        "={#N/A}",
        // Unions of ranges where functions take ranges whole.
        "=LARGE((数据!B1:B3,数据!B5:B7),2)", "=SUM((数据!B1:B3,数据!B5:B7))", "=COUNT((数据!B1:B3,数据!B5:B7))",
        "=SMALL((数据!B1:B3,数据!B5:B7),1)", "=RANK(数据!B2,(数据!B1:B3,数据!B5:B7))", "=MAX((数据!B1,数据!B4:B5))",
        "=AVERAGE((数据!B1,数据!B4:B5))", "=MEDIAN((数据!B1:B3,数据!B5:B7))", "=COUNTA((数据!A1:A3,数据!B5:B7))",
        "=COUNTBLANK((数据!A1:A3,数据!A7:A9))", "=PRODUCT((数据!C1,数据!C3))", "=STDEV((数据!B1:B3,数据!B5))",
        "=SUBTOTAL(9,(数据!B1:B3,数据!B5:B7))", "=INDEX((数据!B1:B3,数据!C1:C5),2,1,2)", "=(数据!B1:B3,数据!B5:B7)",
        "=SUM(((数据!B1:B3),数据!B5))", "=LARGE((数据!B1:B3,数据!B5:B7),7)", "=SUM((数据!B1:B3,数据!B1:B3))",
        "=SUM((数据!B1:B2,数据!C1:C2))", "=COUNT((数据!C1:C3,数据!B1))", "=MAX((数据!B1:B3,1))",
        "=ROWS((数据!B1:B3,数据!B5:B7))", "=AND((数据!B1,数据!B2))",
        // Dates in criteria, as LibreOffice reads them in its default locale (en-US).
        R"(=SUMIFS(数据!R1:R5,数据!Q1:Q5,">=2024-02-01"))", R"(=SUMIF(数据!Q1:Q5,">=2/1/2024",数据!R1:R5))",
        R"(=COUNTIF(数据!Q1:Q5,"2024-02-01"))", R"(=COUNTIF(数据!Q1:Q5,">=Feb 1, 2024"))",
        R"(=COUNTIF(数据!Q1:Q5,">=1-Feb-2024"))", R"(=COUNTIF(数据!Q1:Q5,">=Feb-2024"))",
        R"(=COUNTIF(数据!Q1:Q5,"<2024-02-20"))", R"(=COUNTIF(数据!Q1:Q5,"<>2024-02-01"))",
        R"(=COUNTIF(数据!Q1:Q5,">=2024-02-01 12:00"))", R"(=COUNTIF(数据!Q1:Q5,">=2024/2/1"))",
        R"(=COUNTIF(数据!Q1:Q5,">=2024-02-30"))", R"(=COUNTIFS(数据!Q1:Q5,">=2024-02-01",数据!Q1:Q5,"<2024-03-01"))",
        R"(=AVERAGEIFS(数据!R1:R5,数据!Q1:Q5,"<2024-02-01"))", R"(=COUNTIF(数据!O1:O9,"2024-02-15"))",
        R"(=COUNTIF(数据!O1:O9,">=2024-02-15"))",
        // Dates written as text in the date functions and where a number is wanted.
        "=YEAR(数据!O1)", "=EDATE(数据!O2,1)", "=EOMONTH(数据!O3,0)", "=DAY(数据!O4)", "=MONTH(数据!O5)", "=DAY(数据!O5)",
        "=YEAR(数据!O7)", "=YEAR(数据!O8)", "=DAY(数据!O9)", R"(=WEEKDAY("2024-02-15"))", R"(=YEAR("24-02-15"))",
        R"(=YEAR("2/15/24"))", R"(=YEAR("2/15/30"))", R"(=MONTH("February 2024"))", R"(=DAY("Feb 15 2024"))",
        R"(=YEAR("15 Feb 2024"))", R"(=EDATE("2024-01-31",1))", R"(=MONTH("2024-Feb-15"))", R"(=DAY("Sept 15, 2024"))",
        R"(=YEAR("2024-2"))", R"(=YEAR("2024-02-15T10:30"))", R"(=DAY("2024-02-15 24:00"))", R"(=MONTH("2/15"))",
        R"(=DAY(" 2024-2-5 "))", R"(=YEAR("Thu, Feb 15, 2024"))", R"(="2024-02-15"+1)", R"(=VALUE("10:30 PM"))",
        R"(=INT("2/15/2024 10:30"))", R"(="10:30"*24)", R"(=VALUE("25:00"))", R"(=DAY("2024-02-15 10"))",
        // Errors named in criteria, truth values and their names.
        R"(=SUMIF(数据!P1:P7,"<>#N/A"))", R"(=SUMIF(数据!P1:P7,"<>#N/A",数据!B1:B7))", R"(=COUNTIF(数据!P1:P7,"<>#N/A"))",
        R"(=COUNTIF(数据!P1:P7,"#N/A"))", R"(=COUNTIF(数据!P1:P7,"#n/a"))", R"(=COUNTIF(数据!P1:P7,"<>#DIV/0!"))",
        R"(=COUNTIF(数据!P1:P7,">#N/A"))", R"(=SUMIFS(数据!B1:B7,数据!P1:P7,"<>#N/A"))",
        "=COUNTIF(数据!S1:S5,TRUE)", R"(=COUNTIF(数据!S1:S5,"TRUE"))", R"(=COUNTIF(数据!S1:S5,"<>TRUE"))",
        "=COUNTIF(数据!S1:S5,FALSE)", R"(=COUNTIF(数据!S1:S5,"false"))",
        // The end of February 1900 is its 29th in the file format's days (LibreOffice's 28th, the same serial).
        "=EOMONTH(DATE(1900,2,28),0)", "=EOMONTH(DATE(1900,1,15),1)", "=EDATE(DATE(1900,1,31),1)",
        "=EOMONTH(DATE(1900,2,28),1)",
        // Exact look-ups of codes of digits kept as text: a text finds texts, a number numbers.
        "=VLOOKUP(数据!T1,数据!T1:U8,2,FALSE)", R"(=VLOOKUP("0915",数据!T1:U8,2,0))", R"(=VLOOKUP("7",数据!T1:U8,2,FALSE))",
        "=VLOOKUP(7,数据!T1:U8,2,FALSE)", R"(=VLOOKUP("1.5",数据!T1:U8,2,FALSE))", "=VLOOKUP(1.5,数据!T1:U8,2,FALSE)",
        "=VLOOKUP(6063,数据!T1:U8,2,FALSE)", R"(=MATCH("6063",数据!T1:T8,0))", "=MATCH(6063,数据!T1:T8,0)",
        "=MATCH(数据!T2,数据!T1:T8,0)", R"(=MATCH("915",数据!T1:T8,0))", R"(=INDEX(数据!U1:U8,MATCH("0915",数据!T1:T8,0)))",
        R"(=INDEX(数据!U1:U8,MATCH(数据!T3,数据!T1:T8,0)))", R"(=HLOOKUP("7",数据!A13:D14,2,FALSE))",
        "=HLOOKUP(7,数据!A13:D14,2,FALSE)", R"(=HLOOKUP("0915",数据!A13:D14,2,0))", R"(=MATCH("c1204",数据!T1:T8,0))",
        R"(=MATCH("a*",数据!T1:T8,0))", R"(=MATCH("a~*c",数据!T1:T8,0))", R"(=MATCH("?.5",数据!T1:T8,0))",
        R"(=MATCH("<>x",数据!T1:T8,0))", R"(=MATCH(" 7",数据!T1:T8,0))", "=MATCH(数据!Z1,数据!T1:T8,0)",
        R"(=MATCH("",数据!T1:T8,0))", R"(=COUNTIF(数据!T1:T8,"6063"))", R"(=COUNTIF(数据!T1:T8,"7"))",
        // A text finds a number or truth-value cell as the cell shows it; a number never finds a text.
        R"(=MATCH("6063",数据!T5:T8,0))", R"(=VLOOKUP("6063",数据!T5:U8,2,FALSE))", R"(=HLOOKUP("7",数据!D13:D14,2,FALSE))",
        R"(=MATCH("6*",数据!T5:T8,0))", R"(=MATCH("TRUE",数据!S1:S5,0))", R"(=MATCH("false",数据!S1:S5,0))",
        R"(=MATCH("0915",数据!AA1:AA2,0))", R"(=MATCH("915",数据!AA1:AA2,0))", R"(=MATCH("1.5",数据!AA1:AA2,0))",
        R"(=MATCH("1.50",数据!AA1:AA2,0))", R"(=MATCH("6063",{6063},0))", "=MATCH(1.5,数据!T1:T4,0)",
        R"(=MATCH("202412150001",数据!AA1:AA4,0))", R"(=MATCH("2024*",数据!AA1:AA4,0))",
        R"(=MATCH("202412150002",数据!AA1:AA6,0))", R"(=MATCH("6063",数据!AA1:AA6,0))", R"(=MATCH("2024*2",数据!AA1:AA6,0))",
        R"(=VLOOKUP("6063",数据!AA5:AA6,1,FALSE))", R"(=HLOOKUP("202412150002",数据!AA5:AA6,2,FALSE))",
        R"(=MATCH("2.02412E+11",数据!AA5:AA6,0))",
        // A column's last text: a value past every text under the heading.
        R"(=LOOKUP("ZZZ",数据!V:V))", R"(=LOOKUP(REPT("z",50),数据!V:V))", R"(=LOOKUP("座",数据!V:V))",
        R"(=LOOKUP("C1300",数据!V:V))", R"(=LOOKUP("A",数据!V:V))", R"(=MATCH("ZZZ",数据!V:V))",
        R"(=VLOOKUP("ZZZ",数据!V1:V10,1))", R"(=LOOKUP("座",数据!W:W))", R"(=LOOKUP("ZZZ",数据!W:W))",
        R"(=MATCH("C1300",数据!Y1:Y4,-1))",
        // Rounding to a multiple and whole quotients.
        "=MROUND(1502,5)", "=MROUND(1497.5,5)", "=MROUND(-1497.5,-5)", "=MROUND(1.3,0.2)", "=MROUND(10,0)",
        "=MROUND(-10,3)", "=MROUND(0.15,0.1)", "=MROUND(6.35,0.1)", "=MROUND(-3.5,-7)", R"(=MROUND("12",5))",
        R"(=MROUND("a",5))", "=MROUND(数据!Z1,5)", "=MROUND(5,)", "=QUOTIENT(500,7)", "=QUOTIENT(-7,2)",
        "=QUOTIENT(0.6,0.2)", "=QUOTIENT(2.9999999999999,1)", "=QUOTIENT(5,0)", R"(=QUOTIENT("9",2))",
        "=QUOTIENT(1E+20,3)", "=QUOTIENT(数据!B1:B2,1)", "=MROUND(数据!C2,5)",
        // A byte-order mark is a character of the text.
        "=数据!X1=数据!X2", "=数据!X1<数据!X2", "=数据!X1>数据!X2", "=数据!X3=数据!X4", "=LEN(数据!X1)",
        R"(=COUNTIF(数据!X1:X2,"abc"))", "=MATCH(数据!X2,数据!X1:X2,0)",
    };
    for (int code = 1; code <= 11; ++code) {
        f << QStringLiteral("=SUBTOTAL(%1,数据!F1:F11)").arg(code);
        f << QStringLiteral("=SUBTOTAL(%1,数据!F1:F11)").arg(code + 100);
    }
    return f;
}

TEST(Functions, EachGivesWhatLibreOfficeGivesOnATableOfCases)
{
    const QStringList formulas = casesTable();
    QTemporaryDir tmp;
    const QString path = tmp.filePath("functions.xlsx");
    const auto run = fx::shelltest::runPython(
        QString::fromUtf8(kWriteAndCalculate),
        {path, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(formulas)).toJson(QJsonDocument::Compact))});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(expected.size(), formulas.size()) << run.out.toStdString();

    fx::ScopedScriptedUi scripted;
    Application app;
    Workbook *book = app.workbooks()->open(path);
    Worksheet *sheet = book->sheet(QStringLiteral("公式"));
    for (int i = 0; i < formulas.size(); ++i)
        EXPECT_EQ(shown(sheet->cells(i + 1, 1).value()).toStdString(), shown(expected[i]).toStdString()) << formulas[i].toStdString();
    book->close(false);
}

TEST(Functions, DatesOfTheFileFormatAndARankOutsideItsList)
{
    // The 1900 date system counts a 29 February 1900 (serial 60); dates from
    // 1 March 1900 on agree with LibreOffice, the ones before are one less
    // there, as LibreOffice counts from 1899-12-30 throughout, and before 1900
    // and after 9999, where the file format's serials stop.
    fx::ScopedScriptedUi scripted;
    Application app;
    Worksheet *s = app.workbooks()->add()->sheet(1);
    const QList<QPair<const char *, QVariant>> cases = {
        {"=DATE(1900,1,1)", 1.0},   {"=DATE(1900,2,28)", 59.0}, {"=DATE(1900,2,29)", 60.0},
        {"=DATE(1900,3,1)", 61.0},  {"=DATE(1900,1,0)", 0.0},   {"=DATE(1900,3,0)", 60.0},
        {"=YEAR(60)", 1900.0},      {"=MONTH(60)", 2.0},        {"=DAY(60)", 29.0},
        {"=DAY(59)", 28.0},         {"=MONTH(61)", 3.0},        {"=DAY(0)", 0.0},
        {"=MONTH(0)", 1.0},         {"=WEEKDAY(1)", 1.0},       {"=WEEKDAY(61)", 5.0},
        {"=DATE(1899,12,31)", 693962.0} /* the year 3799 */,
        {"=DATE(-1,1,1)", errorValue(xlErrNum)},   {"=DATE(10000,1,1)", errorValue(xlErrNum)},
        {"=DATE(9999,12,31)", 2958465.0},           {"=YEAR(-1)", errorValue(xlErrNum)},
        {"=YEAR(2958466)", errorValue(xlErrNum)},
        // A number that is not in the list has no rank (LibreOffice gives the
        // place it would take).
        {"=RANK(15,B1:B4)", errorValue(xlErrNA)},   {"=RANK(30,B1:B4)", 2.0},
    };
    for (int r = 1; r <= 4; ++r)
        s->cells(r, 2).setValue(r * 10);
    for (const auto &[formula, value] : cases) {
        s->range("A1").setFormula(QString::fromUtf8(formula));
        EXPECT_EQ(shown(s->range("A1").value()).toStdString(), shown(value).toStdString()) << formula;
    }
}

TEST(Functions, ASheetThatIsNotThereIsRefWhateverReadsIt)
{
    // A reference to a sheet the workbook does not hold is #REF!, and so is
    // every function given it (ROW, COLUMN, INDEX, the look-ups, SUM) and a
    // 3-D reference naming such a sheet; T went after the formulas read it.
    // A 3-D reference over sheets that are there is not evaluated (#NAME?,
    // outdated, for the next program to calculate).
    fx::ScopedScriptedUi scripted;
    Application app;
    Workbook *book = app.workbooks()->add();
    Worksheet *s = book->sheet(1);
    book->sheet(2)->setName(QStringLiteral("T"));
    book->sheet(3)->setName(QStringLiteral("T2"));
    const QStringList refs = {
        "=Missing!A1", "=ROW(Missing!A1)", "=COLUMN(Missing!B1)", "=ROW(Missing!A1:A3)", "=INDEX(Missing!A1:A5,2)",
        "=INDEX(Missing!A1:B5,2,1)", "=MATCH(1,Missing!A1:A5,0)", "=VLOOKUP(1,Missing!A1:B5,2,0)", "=LOOKUP(1,Missing!A1:A5)",
        "=SUM(Missing!A1:A5)", "=SUM(Missing1:Missing2!A1)", "=SUM(T2:Missing!A1)", "=SUM('Miss 1:Miss 2'!A1)",
        "=ROW(T!A1)", "=INDEX(T!A1:A5,2)", "=SUM(T:T2!A1)",
    };
    for (int i = 0; i < refs.size(); ++i)
        s->cells(i + 1, 1).setFormula(refs[i]);
    book->sheet(QStringLiteral("T"))->deleteSheet();
    for (int i = 0; i < refs.size(); ++i)
        EXPECT_EQ(shown(s->cells(i + 1, 1).value()).toStdString(), "#REF!") << refs[i].toStdString();
    s->range("B1").setFormula(QStringLiteral("=SUM(Sheet1:T2!A1)"));
    EXPECT_EQ(shown(s->range("B1").value()).toStdString(), "#NAME?");
    EXPECT_TRUE(s->findCell(1, 2)->isOutdated());
}

TEST(Functions, TruthValuesStayApartFromNumbersAndUnionsGoWhereRangesAreTakenWhole)
{
    // LibreOffice holds truth values as the numbers 1 and 0: it adds TRUE
    // in an array constant (4 below), counts the number 1 for the criterion
    // TRUE (1) and gives COUNT of an array constant holding an error that
    // error. It also multiplies the areas of a union in SUMPRODUCT and counts
    // over one in COUNTIF. The engine keeps truth values apart from numbers,
    // as the file format's functions do, and gives #VALUE! for those unions.
    fx::ScopedScriptedUi scripted;
    Application app;
    Worksheet *s = app.workbooks()->add()->sheet(1);
    for (int r = 1; r <= 4; ++r)
        s->cells(r, 2).setValue(r);
    const QList<QPair<const char *, QVariant>> cases = {
        {"=SUM({1,TRUE,2})", 3.0},
        {R"(=COUNT({1,"a",TRUE,#N/A,-2.5}))", 2.0},
        {"=ISLOGICAL(INDEX({TRUE},1,1))", true},
        {"=COUNTIF(B1:B4,TRUE)", 0.0},
        {"=SUMPRODUCT((B1:B2,B3:B4))", errorValue(xlErrValue)},
        {R"(=COUNTIF((B1:B2,B3:B4),">0"))", errorValue(xlErrValue)},
    };
    for (const auto &[formula, value] : cases) {
        s->range("A1").setFormula(QString::fromUtf8(formula));
        EXPECT_EQ(shown(s->range("A1").value()).toStdString(), shown(value).toStdString()) << formula;
    }
}

TEST(Functions, TodayIsTheDayItIsReadNotTheDayItWasStored)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("today.xlsx");
    // A book saved on another day: TODAY's stored value is that day's.
    const auto run = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, zipfile, re, openpyxl
wb = openpyxl.Workbook()
wb.active["A1"] = "=TODAY()"
wb.active["A2"] = "=A1-DATE(2020,1,1)"
wb.save(sys.argv[1])
z = zipfile.ZipFile(sys.argv[1])
items = {n: z.read(n) for n in z.namelist()}
z.close()
xml = items["xl/worksheets/sheet1.xml"].decode()
xml = re.sub(r"(<f>TODAY\(\)</f>)(<v\s*/>|<v>[^<]*</v>)?", r"\1<v>40000</v>", xml)
assert "<v>40000</v>" in xml
items["xl/worksheets/sheet1.xml"] = xml.encode()
with zipfile.ZipFile(sys.argv[1], "w") as out:
    for n, data in items.items():
        out.writestr(n, data)
)py"),
                                              {path});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    fx::ScopedScriptedUi scripted;
    Application app;
    Workbook *book = app.workbooks()->open(path);
    Worksheet *s = book->sheet(1);
    const double today = double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    EXPECT_EQ(s->range("A1").value().toDouble(), today);
    EXPECT_EQ(s->range("A2").value().toDouble(), today - 43831);
    // TODAY is evaluated, so not among the formulas whose inputs are not
    // known (OFFSET, RAND …) that an edit anywhere outdates: it stays the day.
    s->range("C1").setValue(1);
    EXPECT_EQ(s->range("A1").value().toDouble(), today);
    ASSERT_NE(s->findCell(1, 1), nullptr);
    EXPECT_FALSE(s->findCell(1, 1)->isOutdated());
    book->close(false);
}

} // namespace
