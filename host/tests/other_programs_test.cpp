// Workbooks LibreOffice wrote, opened by the shell, changed and saved, then
// read back by openpyxl and by LibreOffice itself.
#include "host/testing/shell_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QString tmpDir(const QString &name)
{
    const QString d = QStringLiteral(FX_TEST_TMP "/other-programs/") + name;
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    return d;
}

// The cells of the first sheet of a workbook as LibreOffice reads them, as
// CSV lines (a profile of its own, so that runs beside each other do not meet).
QStringList readWithLibreOffice(const QString &book, const QString &dir)
{
    QProcess p;
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + dir + QStringLiteral("/lo-profile"), QStringLiteral("--headless"),
             QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
             dir + QStringLiteral("/csv"), book});
    if (!p.waitForFinished(fx::shelltest::kTestWaitMs) || p.exitCode() != 0)
        return {};
    QFile csv(dir + QStringLiteral("/csv/") + QFileInfo(book).completeBaseName() + QStringLiteral(".csv"));
    if (!csv.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Every named style, cell format and cell style of a saved workbook names
// records the file holds; openpyxl reads it with its styles and gives the
// fonts, fills and formats of the cells.
const char *kStyleCheck = R"(
import sys, zipfile, xml.etree.ElementTree as ET
import openpyxl
book = sys.argv[1]
ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
st = ET.fromstring(zipfile.ZipFile(book).read("xl/styles.xml"))
def count(tag):
    e = st.find("m:" + tag, ns)
    return 0 if e is None else len(e)
fonts, fills, borders = count("fonts"), count("fills"), count("borders")
fmts = {int(f.get("numFmtId")) for f in st.iter("{%s}numFmt" % ns["m"])}
styleXfs = st.find("m:cellStyleXfs", ns)
for listName in ("cellStyleXfs", "cellXfs"):
    for xf in st.find("m:" + listName, ns):
        assert int(xf.get("fontId")) < fonts and int(xf.get("fillId")) < fills and int(xf.get("borderId")) < borders, (listName, xf.attrib)
        n = int(xf.get("numFmtId"))
        assert n < 164 or n in fmts, (listName, xf.attrib)
        if listName == "cellXfs":
            assert int(xf.get("xfId", "0")) < len(styleXfs), xf.attrib
for cs in st.find("m:cellStyles", ns):
    assert int(cs.get("xfId")) < len(styleXfs), cs.attrib
wb = openpyxl.load_workbook(book)
ws = wb.worksheets[0]
print("styles", sorted(s for s in wb.named_styles if s in ("Normal", "Comma", "Percent", "Currency")))
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            print(c.coordinate, repr(c.value), c.font.b, c.font.sz, c.number_format, c.fill.fgColor.rgb if c.fill.fill_type else None)
)";

struct Book {
    const char *fixture;
    const char *cell;           // changed by the shell
    const char *value;
    QStringList openpyxl;       // lines openpyxl must give
    QStringList libreOffice;    // CSV lines LibreOffice must give
};

TEST(OtherPrograms, WorkbooksLibreOfficeWroteAreChangedAndSavedForEveryProgram)
{
    const Book books[] = {
        {"libreoffice-formats.xlsx", "B2", "1500",
         {"styles ['Comma', 'Currency', 'Normal', 'Percent']", "A1 '名称' True 12.0 General None", "B2 1500 False 11.0 General None",
          "C2 35.2 False 11.0 #,##0.00 None", "D2 '=B2*C2' False 11.0 General None", "E2 datetime.datetime(2023, 3, 15, 0, 0) False 11.0 yyyy\\-mm\\-dd None",
          "A3 '中梃' False 11.0 General FFFFFF00", "B3 0.25 False 11.0 0.0% None"},
         {"名称,长度,单价,,", "边框,1500,35.20,52800,2023-03-15", "中梃,25.0%,,,"}},
        {"libreoffice-plain.xlsx", "D3", "6",
         {"A1 '窗号' False 10.0 General None", "D3 6 False 10.0 General None"},
         {"窗号,宽,高,数量", "C1,1200,1500,2", "C2,900,1500,6"}},
    };
    for (const Book &b : books) {
        SCOPED_TRACE(b.fixture);
        const QString dir = tmpDir(QString::fromLatin1(b.fixture).section('.', 0, 0));
        const QString source = dir + "/" + b.fixture;
        ASSERT_TRUE(QFile::copy(QStringLiteral(FX_SOURCE_DIR "/platform/excel/tests/fixtures/") + b.fixture, source));
        const QString saved = dir + "/saved.xlsx";
        const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
            dir + "/script.txt", "open \"" + source + "\"\nset " + b.cell + " " + b.value + "\nsave \"" + saved + "\"\n");
        ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
        ASSERT_TRUE(QFile::exists(saved));

        const fx::shelltest::PythonRun py = fx::shelltest::runPython(QString::fromUtf8(kStyleCheck), {saved});
        ASSERT_EQ(py.status, 0) << py.err.toStdString();
        const QStringList lines = py.out.split('\n', Qt::SkipEmptyParts);
        for (const QString &want : b.openpyxl)
            EXPECT_TRUE(lines.contains(want)) << want.toStdString() << "\n in:\n" << py.out.toStdString();

        const QStringList csv = readWithLibreOffice(saved, dir);
        EXPECT_EQ(csv, b.libreOffice) << csv.join('\n').toStdString();
    }
}

// The job book of array constants, unions, date criteria and dates written
// as text (sheet "S"): codes in B, widths in C, dates and amounts in E and F,
// dates written as text in G, a list holding #N/A in H; formulas in J.
// `python3 - write BOOK` writes it with openpyxl (no values); `compute BOOK
// OUT` saves it at OUT as LibreOffice computes it; `edit BOOK OUT EDITS`
// saves it at OUT with the EDITS (JSON {cell: value}) written by openpyxl.
const char *kFormulaBook = R"py(
import sys, os, json, datetime, shutil, subprocess, tempfile
import openpyxl
mode, path = sys.argv[1], sys.argv[2]
if mode == "compute":
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless", "--calc",
                        "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", tmp + "/out", path],
                       check=True, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
        shutil.copy(os.path.join(tmp, "out", os.path.basename(path)), sys.argv[3])
elif mode == "edit":
    wb = openpyxl.load_workbook(path)
    for cell, v in json.loads(sys.argv[4]).items():
        wb["S"][cell] = v
    wb.save(sys.argv[3])
else:
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "S"
    codes = ["TL90-01", "TL90-02", "TL90-01", "TL90-03", "TL90-01", "TL90-02", "TL90-01"]
    widths = [1200, 1800, 1000, 5000, 1500, 3000, 900]
    dates = [datetime.date(2024, 1, 15), datetime.date(2024, 2, 1), datetime.date(2024, 2, 20),
             datetime.date(2024, 3, 5), datetime.date(2023, 12, 31)]
    columns = {"B": codes, "C": widths, "E": dates, "F": [3000, 2400, 3000, 4000, 1000],
               "G": ["2024-02-15", "2/15/2024", "Feb 15, 2024"], "H": [100, "=NA()", 300, 400, "#N/A"]}
    for col, values in columns.items():
        for r, v in enumerate(values, 2):
            ws[col + str(r)] = v
    formulas = [
        "=SUMPRODUCT(C2:C4,{1;2;3})", "=LARGE((C2:C4,C6:C8),2)", "=SUM((C2:C4,C6:C8))", "=COUNT((C2:C4,C6:C8))",
        "=SMALL((C2:C4,C6:C8),1)", "=RANK(C3,(C2:C4,C6:C8))", '=SUM(COUNTIF(B2:B8,{"TL90-01","TL90-02"}))',
        "=SUMPRODUCT((C2:C8>1500)*{1;1;1;1;1;1;1})", "=MATCH(C3,{1000,1800,2700},0)",
        '=VLOOKUP(C3,{0,"小";1500,"中";2500,"大"},2)', "=INDEX((C2:C4,C6:C8),3,1,2)",
        '=SUMIFS(F2:F6,E2:E6,">=2024-02-01")', '=COUNTIFS(E2:E6,">=Feb 1, 2024",E2:E6,"<3/1/2024")',
        "=YEAR(G2)", "=EDATE(G3,1)", "=EOMONTH(G4,0)", '=SUMIF(H2:H6,"<>#N/A")', '=COUNTIF(H2:H6,"#N/A")',
        # The intersection of two ranges, which the engine does not read, and a formula resting on it.
        "=SUM(C2:C8 C3:C4)", "=IFERROR(J20,0)+1", "=J2+J3",
    ]
    for r, f in enumerate(formulas, 2):
        ws["J" + str(r)] = f
    wb.save(path)
)py";

// The figures of the cells of a book as openpyxl reads the values it holds.
const char *kStoredValues = R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True)["S"]
for c in sys.argv[2].split(","):
    v = ws[c].value
    print("%.10g" % v if isinstance(v, (int, float)) and not isinstance(v, bool) else v)
)py";

TEST(OtherPrograms, ArrayConstantsUnionsAndDateCriteriaFollowTheShellsEditsAsInLibreOffice)
{
    const QString dir = tmpDir(QStringLiteral("formula-book"));
    const QString book = dir + "/book.xlsx";
    const QString computed = dir + "/computed.xlsx";
    QStringList cells;
    for (int r = 2; r <= 22; ++r)
        cells << QStringLiteral("J%1").arg(r);
    const auto formulaBook = [&](const QStringList &args) {
        const fx::shelltest::PythonRun run = fx::shelltest::runPython(QString::fromUtf8(kFormulaBook), args);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
    };
    const auto values = [&](const QString &path) { return fx::shelltest::libreOfficeValues(path, QStringLiteral("S"), cells); };
    formulaBook({QStringLiteral("write"), book});
    // The book as LibreOffice computed and saved it: the shop's job book.
    formulaBook({QStringLiteral("compute"), book, computed});
    const QStringList before = values(computed);
    ASSERT_EQ(before.size(), cells.size());
    // By hand: 1200 + 2 × 1800 + 3 × 1000; the second largest of 1200, 1800,
    // 1000, 1500, 3000, 900; the February and March amounts 2400 + 3000 + 4000.
    EXPECT_EQ(before[0], "7800");
    EXPECT_EQ(before[1], "1800");
    EXPECT_EQ(before[11], "9400");

    // The shell: C3 typed (1800 to 2700), an amount of February, a date written
    // as text and the #N/A of the list replaced; saved.
    const QString saved = dir + "/saved.xlsx";
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        dir + "/script.txt", "open \"" + computed + "\"\nset C3 2700\nset F3 3300\nset G2 2025-03-01\nset H3 200\n"
                             "save \"" + saved + "\"\n");
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    // LibreOffice computing the same edits.
    const QString edited = dir + "/edited.xlsx";
    formulaBook({QStringLiteral("edit"), book, edited, QStringLiteral(R"({"C3": 2700, "F3": 3300, "G2": "2025-03-01", "H3": 200})")});
    const QStringList expected = values(edited);
    ASSERT_EQ(expected.size(), cells.size());
    EXPECT_EQ(expected[0], "9600");     // 1200 + 2 × 2700 + 3 × 1000
    EXPECT_EQ(expected[1], "2700");
    EXPECT_EQ(expected[11], "10300");   // 3300 + 3000 + 4000

    // The shell's saved figures are LibreOffice's, but for the intersection it
    // does not read and the formula resting on it: errors, never their old figures.
    const fx::shelltest::PythonRun stored = fx::shelltest::runPython(QString::fromUtf8(kStoredValues), {saved, cells.join(',')});
    ASSERT_EQ(stored.status, 0) << stored.err.toStdString();
    const QStringList engine = stored.out.trimmed().split('\n');
    ASSERT_EQ(engine.size(), cells.size());
    for (int i = 0; i < cells.size(); ++i) {
        if (cells[i] == "J20" || cells[i] == "J21")
            EXPECT_TRUE(engine[i].startsWith('#')) << cells[i].toStdString() << ": " << engine[i].toStdString();
        else
            EXPECT_EQ(engine[i].toStdString(), expected[i].toStdString()) << cells[i].toStdString();
    }
    // LibreOffice opening the saved book with its default settings shows the
    // figures of the edited inputs everywhere: no stale figure reaches it.
    EXPECT_EQ(values(saved).join(' ').toStdString(), expected.join(' ').toStdString());
}

// Cell texts another program stored with the format's escapes `_xHHHH_`
// (openpyxl writes them as given): A1 a line break inside 门窗编号, A2 the
// escaped underscore before a text that reads like an escape, A3 a tab.
// The shell shows them as their characters, a text typed with such a
// sequence goes back escaped, and openpyxl and LibreOffice read the saved
// book as the same texts.
TEST(OtherPrograms, TextsStoredWithEscapesAreTheirCharactersAndGoBackEscaped)
{
    const QString dir = tmpDir(QStringLiteral("escapes"));
    const QString source = dir + "/escapes.xlsx", saved = dir + "/saved.xlsx";
    const auto written = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "S"
for r, text in enumerate(["门窗_x000D_编号", "_x005F_x0041_", "a_x0009_b"], 1):
    ws.cell(r, 1, text)
    ws.cell(r, 2, "=LEN(A%d)" % r)
ws["B4"] = "=LEN(A4)"
wb.save(sys.argv[1])
)py"),
                                                  {source});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        dir + "/script.txt", "open \"" + source + "\"\nprint B1:B3\nset A4 型材_x000D_\nprint B4\nsave \"" + saved + "\"\n");
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    QStringList printed = r.lines;
    printed.removeIf([](const QString &line) { return line.startsWith(QLatin1String("open ")) || line.startsWith(QLatin1String("save ")); });
    // By hand: 门 窗 CR 编 号, _ x 0 0 4 1 _, a TAB b; 型 材 and the seven characters typed.
    EXPECT_EQ(printed, QStringList({"5", "7", "3", "9"})) << r.lines.join('\n').toStdString();

    const auto back = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["S"]
print(repr([ws.cell(r, 1).value for r in range(1, 5)]))
)py"),
                                               {saved});
    ASSERT_EQ(back.status, 0) << back.err.toStdString();
    EXPECT_EQ(back.out.trimmed(), QStringLiteral("['门窗\\r编号', '_x0041_', 'a\\tb', '型材_x000D_']"));
    EXPECT_EQ(fx::shelltest::libreOfficeValues(saved, "S", {"B1", "B2", "B3", "B4"}, true), QStringList({"5", "7", "3", "9"}));
}

} // namespace
