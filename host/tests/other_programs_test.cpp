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
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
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

} // namespace
