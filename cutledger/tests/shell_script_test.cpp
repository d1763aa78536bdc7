// The numbering command run from the workbook shell's script on the sample
// job, with the add-in and settings of the assembled install folder.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// A writable copy of the sample job, job.xlsx in the folder; empty when it
// could not be made.
QString copyOfSampleJob(const QString &folder)
{
    const QString job = folder + "/job.xlsx";
    if (!QFile::copy(FX_SOURCE_DIR "/samples/sample-job.xlsx", job))
        return QString();
    QFile::setPermissions(job, QFile::ReadOwner | QFile::WriteOwner);
    return job;
}

// The files of that name in the shells' own scratch folders of the install
// folder's temp.
QStringList shellScratchFiles(const QString &install, const QString &name)
{
    QStringList files;
    const QDir temp(install + "/temp");
    for (const QString &folder : temp.entryList({".~scratch.fenestrix-shell.*"}, QDir::Dirs | QDir::Hidden))
        if (QFileInfo::exists(temp.filePath(folder + "/" + name)))
            files << temp.filePath(folder + "/" + name);
    return files;
}

TEST(CutledgerShell, NumberingTheActiveSheetOfTheSampleJob)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-numbering"));
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + fx::shelltest::sampleJob() + "\"\n"
        "sheet 1#楼\n"
        "form bhForm Option3 True\n"
        "form bhForm Text1 GZ-\n"
        "form bhForm Combo1 08\n"
        "form bhForm click Command1\n"
        "macro xldBh\n"
        "print G33\n"
        "print G67\n"
        "print A35\n",
        install);
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const QStringList expected = {
        "dialog bhForm shown",
        "msgbox 系统提示 | 任务完成! -> OK",
        "dialog bhForm closed",
        "GZ-08",
        "GZ-09",
        "门窗立面",
    };
    EXPECT_EQ(r.lines.mid(r.lines.size() - 6), expected);
    EXPECT_EQ(fx::ReadIni(install + "/sysInfo.ini", "cs4", "Txt1"), "GZ-");
}

} // namespace

namespace {

// The pages of a cutting list printed from the shell: a workbook written by
// another program, each page a job of its own, the jobs sent to PDF files.
TEST(CutledgerShell, PrintingPagesToPdfFiles)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-print"));
    const QString book = install + "/job.xlsx";
    const auto wrote = fx::shelltest::writeXlsxWithOpenpyxl(
        book, QStringLiteral("[(\"1#楼\", [[\"门窗立面\"], [None]*8 + [2]] + [[\"下料方案方向第1页\"]] + [[None]]*31 + [[\"门窗立面\"], [None]*8 + [0]] + [[None]]*32)]"));
    ASSERT_EQ(wrote.status, 0) << wrote.err.toStdString();
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + book + "\"\n"
        "printer pdf \"" + install + "/page.pdf\"\n"
        "form PrintForm Option3 True\n"
        "form PrintForm Option4 True\n"
        "form PrintForm Check1 1\n"
        "form PrintForm click Command1\n"
        "macro xldDy\n"
        "save\n",
        install);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    // Each job is told with the file it became. Eighteen columns of 48 points
    // are wider than landscape A4 less 56 points of margins, but the second
    // page across holds nothing of the page and is not printed: a page a job.
    EXPECT_EQ(r.lines.filter(QRegularExpression(QStringLiteral("^printed "))),
              (QStringList{QStringLiteral("printed 1 %1/page1.pdf 1").arg(install),
                           QStringLiteral("printed 2 %1/page2.pdf 1").arg(install)}))
        << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 任务完成! -> OK"));
    EXPECT_FALSE(QFile::exists(install + "/page.pdf"));
    for (const char *name : {"/page1.pdf", "/page2.pdf"}) {
        QFile pdf(install + name);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = pdf.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF-")) << name;
        // Landscape A4 from the fixed page setup: wider than tall.
        const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
        const auto m = box.match(QString::fromLatin1(bytes));
        ASSERT_TRUE(m.hasMatch()) << name;
        EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble()) << name;
    }
    // The printed page gives its own text back to a reader.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), install + "/page1.pdf",
                                            QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(fx::shelltest::kTestWaitMs)) << "pdftotext (poppler-utils, scripts/setup.sh) is needed";
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *w : {"门窗立面", "下料方案方向第1页"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(w))) << w << "\n" << words.toStdString();
    // The page setup and the last print area were saved with the workbook.
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws.page_setup.orientation, ws.print_area, ws.page_margins.left)
)"), {book});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed(), QStringLiteral("landscape ['$A$35:$R$68'] 0.388888888889"));
}

} // namespace

namespace {

// The screen-menu panel from the shell's script on the sample job: materials
// from the install's price list written into the pages, and a cutting list
// deleted through the list browser; the workbook saved and read back by
// another program.
TEST(CutledgerShell, ScreenMenuPanelOnTheSampleJob)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-panel"));
    const QString book = copyOfSampleJob(install);
    ASSERT_FALSE(book.isEmpty());
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + book + "\"\n"
        "sheet 1#楼\n"
        "select P10\n"
        "macro scmenu\n"
        // The material tab: two profiles into rows 10 and 11, by 确定 and by a double click.
        "form screenForm SSTab1 材料名细\n"
        "form screenForm TreeView2 70推拉窗\\纱扇\\TL7007\n"
        "form screenForm click ComOk\n"
        "form screenForm TreeView2 通用\\角码\\JM0001\n"
        "form screenForm click TreeView2\n"
        "macro scmenu\n"
        // Glass in K6 of the second page, after a refresh of the glass tree.
        "select K40\n"
        "form screenForm click ComRef\n"
        "form screenForm TreeView2 5mm钢化玻璃\\5mm钢化玻璃\n"
        "form screenForm click ComOk\n"
        "macro scmenu\n"
        // Hardware into the right block of row 24.
        "select I24\n"
        "form screenForm click ComRef\n"
        "form screenForm TreeView2 五金\\执手\\ZS-01\n"
        "form screenForm click ComOk\n"
        "macro scmenu\n"
        // The list browser: the third list C0915 deleted after the question.
        "form screenForm SSTab1 料单浏览\n"
        "form screenForm Combo3 C0915\n"
        "answer Yes\n"
        "form screenForm click Command3\n"
        "macro scmenu\n"
        "print G70\n"
        "form screenForm click ComClose\n"
        "macro scmenu\n"
        "bars\n"
        "macro scmenu\n"
        "bars\n"
        "save\n",
        install);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    EXPECT_EQ(r.lines.count("window screenForm shown"), 7) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 下料单删除成功! -> OK")) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("C0609")) << r.lines.join('\n').toStdString();
    // No bar is left after the close; the ScreenMenu after it docks a fresh panel.
    EXPECT_EQ(r.lines.filter(QRegularExpression("^bar\txlsExplorer\t")).size(), 1) << r.lines.join('\n').toStdString();

    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['1#楼']
def row(r, c1, c2): return '|'.join('' if ws.cell(r, c).value is None else str(ws.cell(r, c).value) for c in range(c1, c2 + 1))
print(row(10, 14, 15)); print(row(11, 14, 15)); print(ws['K40'].value); print(row(24, 8, 12))
print(ws['G36'].value, ws['G70'].value, ws.max_row)
)"), {book});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().split('\n'),
              (QStringList{"纱扇|TL7007", "角码|JM0001", "5mm钢化玻璃", "执手|ZS-01|把||白色", "C1815 C0609 272"}));
}

} // namespace

namespace {

// The material tab writes by the page row of the active cell: on a page whose
// rows are out of place that row holds something else, so nothing is written
// and the page is named. On the sample job: a row inserted at C0606's first
// glass row (A141 of 2#楼) moves its hardware headings from row 159 to row
// 160, which the grid calls the first hardware row; a row inserted at A10 of
// 1#楼 moves the second page's profile headings to row 37, which the grid
// calls its first profile row. The workbook is saved and read back by another
// program: the headings stand as they were.
TEST(CutledgerShell, TheMaterialTabWritesNothingIntoAPageWhoseRowsAreOutOfPlace)
{
    struct Case {
        const char *edit;
        QString sheet, script, tree, cells, fault, heading;
    };
    const QString job = QStringLiteral("job.xlsx");
    const QList<Case> cases = {
        {"a row inserted at the first glass row of 2#楼's last page", "2#楼", "select A141\ninsert rows\nselect I160\n",
         "五金\\执手\\ZS-01", "H160:L160",
         "文件:" + job + "中,工作表:2#楼中,第137行起的下料单中,A列的“技术要求:”应在第153行,却在第154行"
             "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上)",
         "名称|规格|单位|数量|要求"},
        {"a row inserted at A10 of 1#楼, the second page off the grid", "1#楼", "select A10\ninsert rows\nselect P37\n",
         "70推拉窗\\纱扇\\TL7007", "N37:O37",
         "文件:" + job + "中,工作表:1#楼中,第35行应是一页下料单的首行,但A列没有“门窗立面”,而第36行的A列是“门窗立面”"
             "(表中插入或删除了行,其后各页已不在每34行一页的位置上)",
         "型材名称|代号"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        const QString install =
            fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-panel-out-of-place"));
        const QString book = copyOfSampleJob(install);
        ASSERT_FALSE(book.isEmpty());
        const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
            install + "/script.txt",
            "open \"" + book + "\"\nsheet " + c.sheet + "\n" + c.script + "macro scmenu\nform screenForm SSTab1 材料名细\n"
                "form screenForm click ComRef\nform screenForm TreeView2 " + c.tree + "\nform screenForm click ComOk\n"
                "macro scmenu\nsave\n",
            install);
        ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
        EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | " + c.fault + ",所选单元格不能按这页下料单的行写入材料,请改正后重新选择! -> OK"))
            << r.lines.join('\n').toStdString();
        const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]
print('|'.join('' if c.value is None else str(c.value) for c in ws[sys.argv[3]][0]))
)"), {book, c.sheet, c.cells});
        ASSERT_EQ(read.status, 0) << read.err.toStdString();
        EXPECT_EQ(read.out.trimmed(), c.heading);
    }
}

// The panel's template tab from the shell's script: a template stored in the
// install's library by another program, chosen in the tree and inserted below
// the last page of the sample job's second sheet.
TEST(CutledgerShell, ScreenMenuTemplateTabInsertsIntoTheSampleJob)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-panel-template"));
    const QString book = copyOfSampleJob(install);
    ASSERT_FALSE(book.isEmpty());
    const auto stored = fx::shelltest::runPython(QStringLiteral(R"(
import io, sqlite3, struct, sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
ws['A1'] = '门窗立面'; ws['N5'] = '上滑'; ws['O5'] = 'TL7001'; ws['A35'] = '门窗立面'; ws['N37'] = '下滑'
xls = io.BytesIO(); wb.save(xls)
# A 2 x 2 blue bitmap.
pixels = (b'\xff\x00\x00' * 2 + b'\x00\x00') * 2
bmp = b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54) + struct.pack('<IiiHHIIiiII', 40, 2, 2, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels
db = sqlite3.connect(sys.argv[1])
db.execute('INSERT INTO data (mc, xl, bmp, xls, bz) VALUES (?, ?, ?, ?, ?)', ('70推拉窗', '双扇', bmp, xls.getvalue(), '两页'))
db.commit()
)"), {install + "/mdb/xltDb.mdb"});
    ASSERT_EQ(stored.status, 0) << stored.err.toStdString();

    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + book + "\"\n"
        "sheet 2#楼\n"
        "select A171\n"
        "macro scmenu\n"
        "form screenForm TreeView1 70推拉窗\\双扇\n"
        "answer No\n"
        "answer Yes\n"
        "form xlForm Text1 C2121\n"
        "form xlForm Text2 3\n"
        "form xlForm click Command1\n"
        "form screenForm click ComOk\n"
        "macro scmenu\n"
        "save\n",
        install);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("msgbox 运行提示 | 即将在第171行插入新的下料图,是否继续? -> Yes")) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("msgbox 运行提示 | 引用成功! -> OK")) << r.lines.join('\n').toStdString();
    // The pick went to the shell's own scratch folder, not to temp\Tu1.bmp.
    EXPECT_EQ(shellScratchFiles(install, "Tu1.bmp").size(), 1);
    EXPECT_FALSE(QFile::exists(install + "/temp/Tu1.bmp"));

    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['2#楼']
print(ws['A171'].value, ws['G172'].value, ws['I172'].value, ws['N175'].value, ws['O175'].value)
print(ws['A205'].value, ws['G206'].value, ws['N207'].value, ws['A137'].value)
)"), {book});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().split('\n'), (QStringList{"门窗立面 C2121 3 上滑 TL7001", "门窗立面 C2121 下滑 门窗立面"}));
}

} // namespace

namespace {

// A cutting list of the sample job, with an elevation picture put there by
// another program, stored as a template, found in the browser and applied
// below the last page of the other building; the saved workbook read back.
TEST(CutledgerShell, StoreBrowseApplyRoundTripOnTheSampleJob)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-templates"));
    const QString job = install + "/job.xlsx";
    const QString out = install + "/out.xlsx";
    const auto made = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl, zipfile
from openpyxl.drawing.image import Image
from PIL import Image as P
P.new('RGB', (80, 60), (200, 30, 30)).save(sys.argv[3])
wb = openpyxl.load_workbook(sys.argv[1])
wb['1#楼'].add_image(Image(sys.argv[3]), 'B4')
wb.save(sys.argv[3] + '.xlsx')
# Named as a spreadsheet program names a pasted picture.
with zipfile.ZipFile(sys.argv[3] + '.xlsx') as src, zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as dst:
    for item in src.infolist():
        data = src.read(item.filename)
        if item.filename.startswith('xl/drawings/drawing'):
            data = data.replace(b'name="Image 1"', b'name="Picture 1"')
        dst.writestr(item, data)
)"), {fx::shelltest::sampleJob(), job, install + "/red.png"});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();

    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + job + "\"\n"
        "sheet 1#楼\n"
        "select C10\n"
        "form InForm Combo1 90系列推拉窗\n"
        "form InForm Combo2 往返C1515\n"
        "form InForm Text1 往返测试\n"
        "form InForm click Command1\n"
        "form InForm click Command2\n"
        "macro xldOut\n"
        "sheet 2#楼\n"
        "select A171\n"
        "answer No\n"
        "answer Yes\n"
        "form xlForm Combo1 阳光花园一期\n"
        "form xlForm Combo2 90系列推拉窗\n"
        "form xlForm Combo3 香槟色\n"
        "form xlForm Text1 C9999\n"
        "form xlForm Text2 3\n"
        "form xlForm Text3 YG-99\n"
        "form xlForm click Command1\n"
        "form OutForm TreeView1 90系列推拉窗\n"
        "form OutForm click Tu3\n"
        "form OutForm click Command3\n"
        "form OutForm click Command5\n"
        "macro xldRead\n"
        "save \"" + out + "\"\n",
        install);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const QString all = r.lines.join('\n');
    EXPECT_TRUE(all.contains("msgbox 系统提示 | 模板导出成功! -> OK")) << all.toStdString();
    EXPECT_TRUE(all.contains("window OutForm shown"));
    EXPECT_TRUE(all.contains("msgbox 运行提示 | 即将在第171行插入新的下料图,是否继续? -> Yes"));
    EXPECT_TRUE(all.contains("msgbox 运行提示 | 引用成功! -> OK")) << all.toStdString();

    // The stored record: series, name, description, its workbook's rows and picture.
    const auto lib = fx::shelltest::runPython(QStringLiteral(R"(
import sys, sqlite3, io, openpyxl
c = sqlite3.connect(sys.argv[1])
mc, xl, bz, bmp, xls = c.execute("SELECT mc, xl, bz, bmp, xls FROM data ORDER BY ID DESC").fetchone()
from PIL import Image as P
pic = P.open(io.BytesIO(bmp))
print(mc, xl, bz, pic.format, pic.getpixel((pic.width // 2, pic.height // 2)), c.execute("SELECT COUNT(*) FROM data").fetchone()[0])
ws = openpyxl.load_workbook(io.BytesIO(xls)).active
print(ws.max_row, ws['A1'].value, ws['G2'].value, ws['N3'].value, len(ws._images), ws._images[0].anchor._from.row)
)"), {install + "/mdb/xltDb.mdb"});
    ASSERT_EQ(lib.status, 0) << lib.err.toStdString();
    EXPECT_EQ(lib.out.trimmed().split('\n'),
              QStringList({"90系列推拉窗 往返C1515 往返测试 BMP (200, 30, 30) 5", "34 门窗立面 C1515 上滑 1 3"}));

    // The applied page in the saved job: header fields, the template's rows, its picture.
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['2#楼']
print([ws[a].value for a in ('A171', 'F171', 'G172', 'I172', 'J172', 'C202', 'G202', 'G203', 'N173', 'P173')])
print(ws['A205'].value, [i.anchor._from.row + 1 for i in ws._images])
)"), {out});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().split('\n'),
              QStringList({"['门窗立面', '90系列推拉窗', 'C9999', 3, '香槟色', '阳光花园一期', 'C9999', 'YG-99', '上滑', 1500]",
                           "None [174]"}));
}

} // namespace

namespace {

// The text pdftotext reads from a PDF file.
QString pdfText(const QString &path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!text.waitForFinished(fx::shelltest::kTestWaitMs))
        return QString();
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Every page of the sample job printed from the shell, one job a page: each
// job is told with the file it became, and the printed text gives back every
// window number, profile code and glass name of the sheet (codes mixing
// letters, digits and Chinese), as another program reads them from the workbook.
TEST(CutledgerShell, PrintedPagesOfTheSampleJobGiveBackTheirCodes)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-codes"));
    const fx::shelltest::PythonRun cells = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['1#楼']
top = 1
while ws.cell(row=top, column=1).value == '门窗立面':
    print('window', ws.cell(row=top + 1, column=7).value)
    for r in range(top + 2, top + 34):
        if ws.cell(row=r, column=15).value:
            print('profile', ws.cell(row=r, column=15).value)
    for r in range(top + 4, top + 16):
        if ws.cell(row=r, column=11).value:
            print('glass', ws.cell(row=r, column=11).value)
    top += 34
print('pages', (top - 1) // 34)
)"), {fx::shelltest::sampleJob()});
    ASSERT_EQ(cells.status, 0) << cells.err.toStdString();
    const QStringList lines = cells.out.split('\n', Qt::SkipEmptyParts);
    const int pages = lines.last().section(' ', 1).toInt();
    ASSERT_GT(pages, 1);

    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + fx::shelltest::sampleJob() + "\"\n"
        "sheet 1#楼\n"
        "printer pdf \"" + install + "/p.pdf\"\n"
        "form PrintForm Option3 True\n"
        "form PrintForm Option4 True\n"
        "form PrintForm Check1 0\n"
        "form PrintForm click Command1\n"
        "macro xldDy\n",
        install);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const QStringList told = r.lines.filter(QRegularExpression(QStringLiteral("^printed ")));
    ASSERT_EQ(told.size(), pages) << r.lines.join('\n').toStdString();
    QString text;
    for (int n = 1; n <= pages; ++n) {
        const QString file = install + QStringLiteral("/p%1.pdf").arg(n);
        EXPECT_TRUE(told[n - 1].startsWith(QStringLiteral("printed %1 %2 ").arg(n).arg(file))) << told[n - 1].toStdString();
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        text += pdfText(file);
    }
    EXPECT_FALSE(QFile::exists(install + "/p.pdf"));
    int codes = 0;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("pages")))
            continue;
        const QString code = line.section(' ', 1);
        EXPECT_TRUE(text.contains(code)) << line.toStdString();
        ++codes;
    }
    EXPECT_GT(codes, pages);
}

// The sample job's first sheet printed with the dialog's shipped choices
// (the active sheet, pages with windows, no page setup of its own): its
// eighteen columns are wider than its portrait A4, yet each page prints on
// one sheet of paper, whole: the title block, glass, hardware and profile
// list of the page in one job of one page, and no text the screen shows
// whole reaches under its neighbour on paper.
TEST(CutledgerShell, WithTheShippedChoicesEachPagePrintsOnOneSheetWhole)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-one-sheet"));
    const QString book = copyOfSampleJob(install);
    ASSERT_FALSE(book.isEmpty());
    const fx::shelltest::PythonRun cells = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['1#楼']
top = 1
while ws.cell(row=top, column=1).value == '门窗立面':
    texts = [ws.cell(row=top + 1, column=7).value]
    for r in range(top + 2, top + 34):
        texts += [str(ws.cell(row=r, column=c).value) for c in (14, 15, 16) if ws.cell(row=r, column=c).value]
    print(' '.join(texts))
    top += 34
)"), {book});
    ASSERT_EQ(cells.status, 0) << cells.err.toStdString();
    const QStringList pages = cells.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 9);

    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + book + "\"\n"
        "sheet 1#楼\n"
        "printer pdf \"" + install + "/p.pdf\"\n"
        "form PrintForm click Command1\n"
        "macro xldDy\n"
        "save\n",
        install);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    EXPECT_EQ(fx::ReadIni(install + "/sysInfo.ini", "cs5", "Ch1"), "0");
    QStringList told = r.lines.filter(QRegularExpression(QStringLiteral("^printed ")));
    ASSERT_EQ(told.size(), pages.size()) << r.lines.join('\n').toStdString();
    for (int n = 1; n <= pages.size(); ++n) {
        const QString file = install + QStringLiteral("/p%1.pdf").arg(n);
        EXPECT_EQ(told[n - 1], QStringLiteral("printed %1 %2 1").arg(n).arg(file));
        const QStringList words = fx::shelltest::pdfWords(file);
        QStringList texts;
        for (const QString &word : words)
            texts << word.section('\t', 2);
        for (const QString &text : pages[n - 1].split(' '))
            EXPECT_TRUE(texts.contains(text)) << n << " " << text.toStdString();
        // Cut on the screen too (a pixel of 96 dpi, for the digits of 宋体 at
        // 12 points, 8.9 wide): the series and names of the title row (98 to
        // 145 pixels in columns of 85 to 117), CDQ-400 (68 in 67), 转角连接件 (80 in 67).
        auto cutOnScreen = [](const QString &t) {
            return t.endsWith(QStringLiteral("窗")) || t.endsWith(QStringLiteral("门")) || t == QStringLiteral("CDQ-400")
                || t == QStringLiteral("转角连接件");
        };
        for (int i = 0; i + 1 < words.size(); ++i) {
            const QStringList a = words[i].split('\t'), b = words[i + 1].split('\t');
            if (a[0] == b[0] && !cutOnScreen(a[2]))
                EXPECT_LE(a[1].section(' ', 1).toDouble(), b[1].section(' ', 0, 0).toDouble() + 0.5)
                    << n << ": " << a[2].toStdString() << " runs under " << b[2].toStdString();
        }
    }
    // The sheet keeps the last page's print area and the scaling that fits a page on one sheet.
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['1#楼']
# fitToWidth and fitToHeight left out of the file are 1.
print(ws.page_setup.orientation, ws.print_area, ws.sheet_properties.pageSetUpPr.fitToPage, ws.page_setup.fitToWidth or 1, ws.page_setup.fitToHeight or 1)
)"), {book});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed(), QStringLiteral("portrait ['$A$273:$R$306'] True 1 1"));
}

// A list of the sample job whose quantities count its own page (=$I$70*2 on
// rows 69 to 102) stored as a template while another workbook is open, and
// applied with a count of 4 inside the first page of the other building: it
// goes in after that page, the pages below move down, and every page counts
// its own windows. The saved job is read back by another program.
TEST(CutledgerShell, AStoredListGoesInBetweenPagesAndCountsItsOwnWindows)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-template-rows"));
    const QString job = copyOfSampleJob(install);
    ASSERT_FALSE(job.isEmpty());
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + job + "\"\n"
        "new\n"
        "open \"" + job + "\"\n"
        "sheet 1#楼\n"
        "select C80\n"
        "form InForm Combo1 测试系列\n"
        "form InForm Combo2 C0915平开\n"
        "form InForm click Command1\n"
        "form InForm click Command2\n"
        "macro xldOut\n"
        "print G70\n"
        "sheet 2#楼\n"
        "select C20\n"
        "answer No\n"
        "answer Yes\n"
        "form xlForm Text1 C9999\n"
        "form xlForm Text2 4\n"
        "form xlForm click Command1\n"
        "form OutForm TreeView1 测试系列\n"
        "form OutForm click Tu1\n"
        "form OutForm click Command3\n"
        "form OutForm click Command5\n"
        "macro xldRead\n"
        "save\n",
        install);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const QString all = r.lines.join('\n');
    // The shell holds two workbooks: every question names the job's.
    EXPECT_TRUE(all.contains("msgbox 系统提示 - job.xlsx | 模板导出成功! -> OK\ndialog InForm closed\nC0915")) << all.toStdString();
    EXPECT_TRUE(all.contains("msgbox 运行提示 - job.xlsx | 即将在第35行插入新的下料图,是否继续? -> Yes")) << all.toStdString();
    EXPECT_TRUE(all.contains("msgbox 运行提示 - job.xlsx | 引用成功! -> OK")) << all.toStdString();

    const auto lib = fx::shelltest::runPython(QStringLiteral(R"(
import sys, sqlite3, io, openpyxl
xls = sqlite3.connect(sys.argv[1]).execute("SELECT xls FROM data WHERE mc = '测试系列'").fetchone()[0]
ws = openpyxl.load_workbook(io.BytesIO(xls)).active
print(ws.max_row, ws['G2'].value, ws['Q3'].value)
)"), {install + "/mdb/xltDb.mdb"});
    ASSERT_EQ(lib.status, 0) << lib.err.toStdString();
    EXPECT_EQ(lib.out.trimmed(), "34 C0915 =$I$2*2");

    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
f = openpyxl.load_workbook(sys.argv[1])['2#楼']
v = openpyxl.load_workbook(sys.argv[1], data_only=True)['2#楼']
for top in (1, 35, 69, 103, 137, 171):
    print(top, f.cell(top, 1).value, f.cell(top + 1, 7).value, v.cell(top + 1, 9).value, f.cell(top + 2, 17).value, v.cell(top + 2, 17).value)
)"), {job});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().split('\n'), (QStringList{
                                                  "1 门窗立面 C1515 16 =$I$2*1 16",
                                                  "35 门窗立面 C9999 4 =$I$36*2 8",
                                                  "69 门窗立面 C1518 8 =$I$70*2 16",
                                                  "103 门窗立面 M4827 4 =$I$104*1 4",
                                                  "137 门窗立面 M4827 4 None None",
                                                  "171 门窗立面 C0606 10 =$I$172*4 40",
                                              }));
}

// Yes to saving first, on a workbook never saved: the Save As asks where it
// goes, and nothing lands in the folder the shell was started from. Two of
// the shipped starter templates applied to it, the second inside the first
// page with a count of 4: its quantities are four times the per-window ones.
TEST(CutledgerShell, ANewWorkbookIsSavedWhereTheUserSaysAndStarterTemplatesCountTheirPage)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-template-save"));
    const QString saved = install + "/新工程.xlsx";
    const QStringList before = QDir::current().entryList({"*.xlsx"});
    auto apply = [](const QString &cell, const QString &count, const QString &saveAnswers) {
        return "select " + cell + "\n" + saveAnswers +
               "answer Yes\n"
               "form xlForm Text1 C1515\n"
               "form xlForm Text2 " + count + "\n"
               "form xlForm click Command1\n"
               "form OutForm TreeView1 90系列推拉窗\n"
               "form OutForm click Tu1\n"
               "form OutForm click Command3\n"
               "form OutForm click Command5\n"
               "macro xldRead\n";
    };
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "new\n" + apply("A1", "2", "answer Yes\nanswer " + saved + "\n") + apply("E20", "4", "answer No\n") + "save\n",
        install);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const QString all = r.lines.join('\n');
    EXPECT_TRUE(all.contains("save-file 另存为 -> " + saved)) << all.toStdString();
    EXPECT_TRUE(all.contains("msgbox 运行提示 | 即将在第35行插入新的下料图,是否继续? -> Yes")) << all.toStdString();
    EXPECT_EQ(QDir::current().entryList({"*.xlsx"}), before);

    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
f = openpyxl.load_workbook(sys.argv[1]).active
v = openpyxl.load_workbook(sys.argv[1], data_only=True).active
for top in (1, 35):
    print(top, v.cell(top + 1, 9).value, f.cell(top + 2, 17).value, [v.cell(r, 17).value for r in range(top + 2, top + 6)])
)"), {saved});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().split('\n'),
              (QStringList{"1 2 =$I$2*1 [2, 2, 4, 4]", "35 4 =$I$36*1 [4, 4, 8, 8]"}));
}

} // namespace

namespace {

// The job's sheet 1#楼 with the active cell E80 (inside its third page): a new
// page C7777 for 4 windows from the starter template 90系列推拉窗 applied through
// 料单信息 and the template browser, and the workbook saved.
fx::shelltest::ShellRun insertTemplateInsideThirdPage(const QString &install, const QString &job)
{
    return fx::shelltest::runShellScript(install + "/script.txt",
                                         "open \"" + job + "\"\n"
                                         "sheet 1#楼\n"
                                         "select E80\n"
                                         "answer No\n"
                                         "answer Yes\n"
                                         "form xlForm Text1 C7777\n"
                                         "form xlForm Text2 4\n"
                                         "form xlForm click Command1\n"
                                         "form OutForm TreeView1 90系列推拉窗\n"
                                         "form OutForm click Tu1\n"
                                         "form OutForm click Command3\n"
                                         "form OutForm click Command5\n"
                                         "macro xldRead\n"
                                         "save\n",
                                         install);
}

// A starter template applied inside the third page of the sample job, above
// the fourth page's elevation picture put there by another program: the
// picture goes down with its page and stays in the cell it was anchored to.
// A job the user may not write (mode 444): Yes to saving before a template
// is applied says it is read-only and asks a new name (as the shell's Save
// does) instead of replacing it; the copy holds the job as it was before the
// page went in, the read-only file keeps its bytes.
TEST(CutledgerShell, SavingFirstNeverReplacesAReadOnlyJob)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-read-only"));
    const QString job = copyOfSampleJob(install), saved = install + "/另存的工程.xlsx";
    ASSERT_FALSE(job.isEmpty());
    ASSERT_TRUE(QFile::setPermissions(job, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes(job);
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(install + "/script.txt",
                                                                    "open \"" + job + "\"\n"
                                                                    "select A1000\n"
                                                                    "answer Yes\n"
                                                                    "answer " + saved + "\n"
                                                                    "answer Yes\n"
                                                                    "form xlForm Text1 ZZ9901\n"
                                                                    "form xlForm Text2 2\n"
                                                                    "form xlForm click Command1\n"
                                                                    "form OutForm TreeView1 90系列推拉窗\n"
                                                                    "form OutForm click Tu1\n"
                                                                    "form OutForm click Command3\n"
                                                                    "form OutForm click Command5\n"
                                                                    "macro xldRead\n",
                                                                    install);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const int asked = int(r.lines.indexOf("msgbox 运行提示 | 新建下料图之前,建议选将原文件保存,需要保存吗? -> Yes"));
    ASSERT_GE(asked, 0) << r.lines.join('\n').toStdString();
    EXPECT_EQ(r.lines.mid(asked + 1, 2),
              (QStringList{"msgbox Fenestrix | “job.xlsx”为只读文件。若要保存修改，请用“另存为”换一个名称保存。 -> OK",
                           "save-file 另存为 -> " + saved}));
    EXPECT_TRUE(r.lines.contains("msgbox 运行提示 | 引用成功! -> OK")) << r.lines.join('\n').toStdString();
    EXPECT_EQ(bytes(job), before);
    // The copy is the job as it was: its sheets, nothing where the page went in.
    const QStringList copy = fx::shelltest::readXlsxWithOpenpyxl(saved);
    EXPECT_TRUE(copy.contains("sheet\t1#楼\tvisible")) << copy.join('\n').toStdString();
    EXPECT_FALSE(copy.join('\n').contains("ZZ9901"));
}

TEST(CutledgerShell, ATemplateInsertedAbovePagesTakesTheirPicturesAlong)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-template-picture"));
    const QString job = install + "/job.xlsx";
    const auto written = fx::shelltest::changedSampleJob(job, QStringLiteral(R"(
from openpyxl.drawing.image import Image
from PIL import Image as Picture
Picture.new('RGB', (60, 40), 'red').save(sys.argv[2] + '.png')
wb['1#楼'].add_image(Image(sys.argv[2] + '.png'), 'B110')
)"));
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    const fx::shelltest::ShellRun r = insertTemplateInsideThirdPage(install, job);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("msgbox 运行提示 | 即将在第103行插入新的下料图,是否继续? -> Yes")) << r.lines.join('\n').toStdString();

    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['1#楼']
print(ws['G104'].value, ws['G138'].value)
for img in ws._images:
    print(img.anchor._from.col, img.anchor._from.row, img.anchor._from.rowOff)
)"), {job});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    // Column B of row 144 (counted from 0: 1, 143), at the top of its cell.
    EXPECT_EQ(read.out.trimmed().split('\n'), (QStringList{"C7777 C0609", "1 143 0"}));
}

TEST(CutledgerShell, ATemplateInsertedKeepsAMergedAreaBesideThePagesAndMovesNotes)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-template-merge"));
    const QString job = install + "/job.xlsx";
    // Beside the pages, a merged area over the row where the template goes in;
    // a note on the page below it.
    const auto written = fx::shelltest::changedSampleJob(job, QStringLiteral(R"(
from openpyxl.comments import Comment
ws = wb['1#楼']
ws.merge_cells('Z100:AA110')
ws['Z100'] = '备注'
ws['G110'].comment = Comment('下一樘的批注', 'fx')
)"));
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    const fx::shelltest::ShellRun r = insertTemplateInsideThirdPage(install, job);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['1#楼']
print(ws['G104'].value, ws['G138'].value, ws['Z100'].value)
print(sorted(str(m) for m in ws.merged_cells.ranges if m.min_col >= 26))
print(sorted((c.coordinate, c.comment.text) for row in ws.iter_rows() for c in row if c.comment))
)"), {job});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    // 34 rows went in at row 103: the merged area grew by them, as a row
    // insert makes it; the note went down with its page.
    EXPECT_EQ(read.out.trimmed().split('\n'),
              (QStringList{"C7777 C0609 备注", "['Z100:AA144']", "[('G144', '下一樘的批注')]"}));
}

} // namespace

namespace {

// New empty pages on the sample job: inside a two-page list the page goes
// after the list, below the pages on the next page row (where numbering finds
// it); the page-information dialog starts empty and refuses a count that is
// no number; a template stored under a name its series holds asks first.
TEST(CutledgerShell, NewPagesKeepListsWholeAndStayOnThePageRows)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-new-pages"));
    QDir(install).mkpath("标准格式");
    ASSERT_TRUE(QFile::copy(FX_INSTALL_DIR "/标准格式/下料图框格式.xls", install + "/标准格式/下料图框格式.xls"));
    const QString job = copyOfSampleJob(install);
    ASSERT_FALSE(job.isEmpty());
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + job + "\"\n"
        "sheet 1#楼\n"
        "# the first page of ZC3618's two pages\n"
        "select C210\n"
        "answer Yes\n"
        "form xlForm Text1 C9001\n"
        "form xlForm Text2 两樘\n"
        "form xlForm click Command1\n"
        "form xlForm Text2 2\n"
        "form xlForm click Command1\n"
        "macro emptyXld\n"
        "# far below the pages\n"
        "select C500\n"
        "answer Yes\n"
        "form xlForm Text1 C9002\n"
        "form xlForm click Command1\n"
        "macro emptyXld\n"
        "form bhForm Option3 True\n"
        "form bhForm Text1 GZ-\n"
        "form bhForm Combo1 01\n"
        "form bhForm click Command1\n"
        "macro xldBh\n"
        "save\n"
        "# the same template name twice: the second is refused\n"
        "select C210\n"
        "form InForm Combo1 测试系列\n"
        "form InForm Combo2 ZC3618\n"
        "form InForm click Command1\n"
        "form InForm click Command2\n"
        "macro xldOut\n"
        "select C210\n"
        "answer No\n"
        "form InForm Combo1 测试系列\n"
        "form InForm Combo2 ZC3618\n"
        "form InForm click Command1\n"
        "form InForm click Command2\n"
        "macro xldOut\n",
        install);
    const QString all = r.lines.join('\n');
    ASSERT_EQ(r.status, 0) << all.toStdString();
    EXPECT_TRUE(all.contains("msgbox 运行提示 | 即将在第273行插空下料表,是否继续? -> Yes\n"
                             "dialog xlForm shown\n"
                             "msgbox 系统提示 | 数量“两樘”不能使用:门窗数量是0至99999的整数,请输入门窗数量! -> OK\n"
                             "dialog xlForm closed"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("msgbox 运行提示 | 即将在第341行插空下料表,是否继续? -> Yes")) << all.toStdString();
    EXPECT_TRUE(all.contains("msgbox 运行提示 | 系列“测试系列”中已有名为“ZC3618”的模板,仍要再存入一个同名的模板吗? -> No"))
        << all.toStdString();

    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, sqlite3, openpyxl
f = openpyxl.load_workbook(sys.argv[1])['1#楼']
for top in (205, 239, 273, 307, 341):
    print(top, f.cell(top, 1).value, f.cell(top, 6).value, f.cell(top + 1, 7).value, f.cell(top + 1, 9).value, f.cell(top + 31, 3).value, f.cell(top + 32, 7).value)
print(sqlite3.connect(sys.argv[2]).execute("SELECT COUNT(*) FROM data WHERE mc = '测试系列'").fetchone()[0])
)"), {job, install + "/mdb/xltDb.mdb"});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    const QStringList lines = read.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 6) << read.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("205 门窗立面 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(" ZC3618 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(" ZC3618 ")) << lines[1].toStdString();
    // The new pages: no series or project chosen for the user, the count as a number.
    EXPECT_EQ(lines[2], "273 门窗立面 None C9001 2 None GZ-09");
    EXPECT_TRUE(lines[3].contains(" C2115 ")) << lines[3].toStdString();
    EXPECT_EQ(lines[4], "341 门窗立面 None C9002 2 None GZ-11"); // the dialog offers the count last entered
    EXPECT_EQ(lines[5], "1");
}

} // namespace

namespace {

// A window count is a whole number from zero to what a page holds, typed in
// decimal: on the panel's template tab, a starter template (its quantities and areas are
// formulas over its count cell) applied to the sample job three times, after
// refusals of counts that are no such number; the page's figures read back
// from the shell and the saved workbook.
TEST(CutledgerShell, TheWindowCountOfANewPageIsAWholeNumberTypedInDecimal)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-window-count"));
    const QString book = copyOfSampleJob(install);
    ASSERT_FALSE(book.isEmpty());
    const QStringList refused = {"-3", "&H10", "1e3", "2.5", "３", "3,5", "100,000", "99999999999999999999"};
    const QStringList accepted = {" 4 ", "0", "1,200"};
    QString script = "open \"" + book + "\"\nsheet 2#楼\nmacro scmenu\n";
    for (int i = 0; i < accepted.size(); ++i) {
        script += "select A171\n"
                  "form screenForm TreeView1 \"90系列推拉窗\\C1515 TC1 卧室推拉窗\"\n"
                  "answer No\nanswer Yes\n"
                  "form xlForm Text1 C90" + QString::number(i) + "\n";
        if (i == 0)
            for (const QString &count : refused)
                script += "form xlForm Text2 \"" + count + "\"\nform xlForm click Command1\n";
        script += "form xlForm Text2 \"" + accepted[i] + "\"\nform xlForm click Command1\n"
                  "form screenForm click ComOk\n"
                  "macro scmenu\n";
        script += "print I172:I172\nprint Q173:Q175\nprint S172:T172\n";
    }
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(install + "/script.txt", script + "save\n", install);
    const QString all = r.lines.join('\n');
    ASSERT_EQ(r.status, 0) << all.toStdString();
    for (const QString &count : refused)
        EXPECT_EQ(r.lines.count("msgbox 系统提示 | 数量“" + count + "”不能使用:门窗数量是0至99999的整数,请输入门窗数量! -> OK"), 1)
            << count.toStdString();
    EXPECT_EQ(r.lines.count("msgbox 运行提示 | 引用成功! -> OK"), 3) << all.toStdString();
    // The count, three quantities (=$I$172*1, *1, *2) and the two areas.
    const QStringList shown = {"4", "4", "4", "8", "9\t8.76", "0", "0", "0", "0", "0\t0",
                               "1,200", "1200", "1200", "2400", "2700\t2628.48"};
    QStringList printed;
    for (const QString &line : r.lines)
        if (!line.contains(' ') || line.contains('\t'))
            printed << line;
    EXPECT_EQ(printed, shown) << all.toStdString();

    // Saved and read back by another program: each page's count is a number.
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['2#楼']
for top in (171, 205, 239):
    print(ws.cell(top + 1, 7).value, repr(ws.cell(top + 1, 9).value), ws.cell(top + 2, 17).value)
)"), {book});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().split('\n'),
              (QStringList{"C902 1200 =$I$172*1", "C901 0 =$I$206*1", "C900 4 =$I$240*1"}));
}

} // namespace

namespace {

// Without sysInfo.ini every command that reads it says which file is missing
// and what it could not read (the dialogs' choices, the library's folder).
TEST(CutledgerShell, AMissingSettingsFileIsNamed)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-no-ini"));
    ASSERT_TRUE(QFile::remove(install + "/sysInfo.ini"));
    const QString missing = "找不到设置文件“" + QDir::toNativeSeparators(install + "/sysInfo.ini") + "”，读不到 ";
    const struct {
        const char *macro, *line;
    } cases[] = {
        {"xldBh", "error 13 %1[cs4] 的 Op1"},      // numbering
        {"xldDy", "error 13 %1[cs5] 的 Op1"},      // printing
        {"xldRead", "error 76 %1[Option] 的 Text1"}, // the template library
        {"scmenu", "error 76 %1[Option] 的 Text1"},
    };
    for (const auto &c : cases) {
        const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
            install + "/script.txt", "open \"" + fx::shelltest::sampleJob() + "\"\nmacro " + c.macro + "\n", install);
        EXPECT_EQ(r.status, 0) << c.macro;
        EXPECT_EQ(r.lines, QStringList{QString::fromUtf8(c.line).arg(missing)}) << c.macro;
    }
}

} // namespace

namespace {

// The size (L2) and window number (G2) of the page a template became at row
// 1 of the first sheet of each book, as another program reads them.
QStringList appliedPages(const QStringList &books)
{
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
for path in sys.argv[1:]:
    ws = openpyxl.load_workbook(path).worksheets[0]
    print(ws['A1'].value, ws['L2'].value, ws['G2'].value)
)"), books);
    EXPECT_EQ(read.status, 0) << read.err.toStdString();
    return read.out.trimmed().split('\n');
}

// The answers and dialog entries that applying a picked template in a new
// workbook takes (the page goes on row 1 under the window number and count
// typed in the page-information dialog), queued before the click that applies
// it; the script's form actions reach a window when a macro shows it.
QString applyScript(const QString &number, const QString &count, const QString &click)
{
    return "answer No\n"
           "answer Yes\n"
           "form xlForm Text1 " + number + "\n"
           "form xlForm Text2 " + count + "\n"
           "form xlForm click Command1\n" + click;
}

// Two shells started from one install folder pick templates in turn: the
// first picks M2124 on the panel's template tab and opens 50系列平开窗 in the
// browser; the second then picks and applies C1515 in both; the first then
// applies its own picks. Each applies the template it picked ("引用成功!"
// under its own window number over the other's template was the fault).
TEST(CutledgerShell, TwoShellsOnOneInstallFolderApplyTheirOwnPicks)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-two-picks"));
    QDir().mkpath(install + "/a");
    QDir().mkpath(install + "/b");
    const QString picked = install + "/a-panel.xlsx", go = install + "/go";
    fx::shelltest::BackgroundShell first(
        install + "/a/script.txt",
        "new\n"
        "select A1\n"
        "form screenForm TreeView1 \"70系列推拉门\\M2124 TM1 阳台推拉门\"\n"
        "macro scmenu\n"
        "form OutForm TreeView1 50系列平开窗\n"
        "macro xldRead\n"
        "save \"" + picked + "\"\n"
        "waitfile \"" + go + "\"\n"
        + applyScript("A9001", "2", "form screenForm click ComOk\n") +
        "macro scmenu\n"
        "save\n"
        "new\n"
        "select A1\n"
        + applyScript("A9002", "3", "form OutForm click Tu1\nform OutForm click Command3\n") +
        "macro xldRead\n"
        "save \"" + install + "/a-browser.xlsx\"\n",
        install);
    ASSERT_TRUE(fx::shelltest::waitForHolder(picked)) << "the first shell did not pick";

    const fx::shelltest::ShellRun second = fx::shelltest::runShellScript(
        install + "/b/script.txt",
        "new\n"
        "select A1\n"
        "form screenForm TreeView1 \"90系列推拉窗\\C1515 TC1 卧室推拉窗\"\n"
        + applyScript("B8001", "4", "form screenForm click ComOk\n") +
        "macro scmenu\n"
        "save \"" + install + "/b-panel.xlsx\"\n"
        "new\n"
        "select A1\n"
        "form OutForm TreeView1 90系列推拉窗\n"
        + applyScript("B8002", "5", "form OutForm click Tu1\nform OutForm click Command3\n") +
        "macro xldRead\n"
        "save \"" + install + "/b-browser.xlsx\"\n",
        install);
    ASSERT_EQ(second.status, 0) << second.lines.join('\n').toStdString();
    ASSERT_EQ(second.lines.filter("引用成功!").size(), 2) << second.lines.join('\n').toStdString();

    QFile(go).open(QIODevice::WriteOnly);
    const fx::shelltest::ShellRun firstRun = first.finish();
    ASSERT_EQ(firstRun.status, 0) << firstRun.lines.join('\n').toStdString();
    EXPECT_EQ(firstRun.lines.filter("引用成功!").size(), 2) << firstRun.lines.join('\n').toStdString();

    EXPECT_EQ(appliedPages({picked, install + "/a-browser.xlsx", install + "/b-panel.xlsx", install + "/b-browser.xlsx"}),
              QStringList({"门窗立面 2100*2400 A9001", "门窗立面 900*1500 A9002", "门窗立面 1500*1500 B8001",
                           "门窗立面 1500*1500 B8002"}));
    // Nothing of either went to the shared names.
    EXPECT_FALSE(QFileInfo::exists(install + "/temp/Tu1.xls"));
    EXPECT_FALSE(QFileInfo::exists(install + "/temp/OutForm"));
    EXPECT_EQ(shellScratchFiles(install, "Tu1.xls").size(), 2);
}

// A shell killed after its pick leaves its scratch folder behind. The next
// shell never takes it for its own (its pick is its own), and once nothing
// in it has changed for a minute (dated back here) the next shell's first
// pick removes it; nothing else of temp goes.
TEST(CutledgerShell, AKilledShellsPickIsNeverReadAndItsFolderIsTidied)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-killed-pick"));
    QDir().mkpath(install + "/k");
    const QString picked = install + "/k.xlsx";
    fx::writeGbkFile(install + "/temp/temp.xxt", "上次的方案\r\n");
    {
        fx::shelltest::BackgroundShell killed(
            install + "/k/script.txt",
            "new\nselect A1\n"
            "form screenForm TreeView1 \"70系列推拉门\\M2124 TM1 阳台推拉门\"\n"
            "macro scmenu\n"
            "save \"" + picked + "\"\n"
            "waitfile \"" + install + "/never\"\n",
            install);
        ASSERT_TRUE(fx::shelltest::waitForHolder(picked));
        ASSERT_EQ(::kill(pid_t(killed.pid()), SIGKILL), 0);
        EXPECT_EQ(killed.finish().status, -1);
    }
    const QStringList left = shellScratchFiles(install, "Tu1.xls");
    ASSERT_EQ(left.size(), 1);
    const QString ended = QFileInfo(left[0]).absolutePath();
    QProcess touch;
    touch.start("find", {ended, "-exec", "touch", "-h", "-d", "2 minutes ago", "{}", "+"});
    ASSERT_TRUE(touch.waitForFinished(fx::shelltest::kTestWaitMs));

    const fx::shelltest::ShellRun next = fx::shelltest::runShellScript(
        install + "/script.txt",
        "new\nselect A1\n"
        "form screenForm TreeView1 \"50系列平开窗\\C0915 PC1 厨房平开窗\"\n"
        + applyScript("C7001", "1", "form screenForm click ComOk\n") +
        "macro scmenu\n"
        "save \"" + install + "/next.xlsx\"\n",
        install);
    ASSERT_EQ(next.status, 0) << next.lines.join('\n').toStdString();
    EXPECT_EQ(appliedPages({install + "/next.xlsx"}), QStringList({"门窗立面 900*1500 C7001"}));
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_EQ(shellScratchFiles(install, "Tu1.xls").size(), 1);
    // The shared files stay.
    QString plan;
    EXPECT_TRUE(fx::readGbkFile(install + "/temp/temp.xxt", plan));
    EXPECT_EQ(plan, "上次的方案\r\n");
}

// The sample job with a row inserted inside the first page of "1#楼" by
// another program: that page's title block stands a row down (G33 holds its
// window number C1515), and every later page of that sheet lies a row below
// the 34-row grid. Numbering and printing take none of that sheet's pages and
// say where and why; "2#楼" is numbered from the first number; a new page
// below the shifted page is refused naming both places, and at the sheet's
// first row its question names them.
TEST(CutledgerShell, PageToolsNameWhereTheirWalkEndsOffTheGrid)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-off-grid"));
    const QString job = install + "/job.xlsx";
    const auto written = fx::shelltest::changedSampleJob(job, QStringLiteral("wb['1#楼'].insert_rows(30)"));
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + job + "\"\n"
        "sheet 1#楼\n"
        "form bhForm Option2 True\n"
        "form bhForm Text1 GZ-\n"
        "form bhForm Combo1 08\n"
        "form bhForm click Command1\n"
        "macro xldBh\n"
        "sheet 1#楼\n"
        "print G33\n"
        "print G68\n"
        "sheet 2#楼\n"
        "print G33\n"
        "sheet 1#楼\n"
        "printer pdf \"" + install + "/p.pdf\"\n"
        "form PrintForm Option3 True\n"
        "form PrintForm Option4 True\n"
        "form PrintForm Check1 0\n"
        "form PrintForm click Command1\n"
        "macro xldDy\n"
        "select C500\n"
        "answer OK\n"
        "macro emptyXld\n"
        "select A1\n"
        "answer OK\n"
        "macro emptyXld\n",
        install);
    const QString all = r.lines.join('\n');
    ASSERT_EQ(r.status, 0) << all.toStdString();
    const QString page = "文件:job.xlsx中,工作表:1#楼中,第1行起的下料单中,A列的“工程名称”应在第32行,却在第33行"
                         "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上)";
    const QString place = "文件:job.xlsx中,工作表:1#楼中,第35行应是一页下料单的首行,但A列没有“门窗立面”,而第36行的A列是“门窗立面”"
                          "(表中插入或删除了行,其后各页已不在每34行一页的位置上)";
    EXPECT_TRUE(all.contains("msgbox 系统提示 | 任务完成,但有下料单没有编号:\\n" + page + ",这页下料单没有编号。\\n" + place
                             + ",第35行以后的下料单没有编号。 -> OK\n"
                               "dialog bhForm closed\n"
                               "C1515\n"
                               "YG-MC-02\n"
                               "GZ-08\n"))
        << all.toStdString();
    EXPECT_EQ(r.lines.filter(QRegularExpression(QStringLiteral("^printed "))).size(), 0) << all.toStdString();
    EXPECT_TRUE(all.contains("msgbox 系统提示 | 任务完成,但有下料单没有打印:\\n" + page + ",这页下料单没有打印。\\n" + place
                             + ",第35行以后的下料单没有打印。 -> OK"))
        << all.toStdString();
    // Below the shifted page no page boundary is known, nor above it, at the
    // sheet's first row: nothing is asked or inserted.
    for (int row : {500, 1})
        EXPECT_TRUE(all.contains("msgbox 运行提示 | " + page + "。\\n" + place
                                 + QStringLiteral(",下料单的分页在第35行中断。\\n当前单元格在第%1行,它所在的下料单或其上的分页已不完整,"
                                                  "找不到插入新下料单的分页位置:没有插入任何内容,请先改正上述下料单再插入。 -> OK")
                                       .arg(row)))
            << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("是否继续"))) << all.toStdString();
}

// Rows inserted by the user inside pages of both sheets: at A10 of 1#楼 (in
// C1515's page, its requirements and title block a row down) and at A141 of
// 2#楼 (C0606's first glass row, in the last page). 下料图编号 over the
// workbook numbers 2#楼's four whole pages XL-01 to XL-04 and writes nothing
// into the moved pages: the title blocks' window numbers, now in G33 and
// G169, and their drawing numbers a row below stay as they were. 非零下料图打印
// of 2#楼 prints its four whole pages and not C0606's.
TEST(CutledgerShell, NumberingAndPrintingWriteNothingIntoAPageWhoseFrameIsOff)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-frame-off"));
    const QString saved = install + "/saved.xlsx";
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + fx::shelltest::sampleJob() + "\"\n"
        "sheet 1#楼\n"
        "select A10\n"
        "insert rows\n"
        "sheet 2#楼\n"
        "select A141\n"
        "insert rows\n"
        "form bhForm Option2 True\n"
        "form bhForm Text1 XL-\n"
        "form bhForm Combo1 01\n"
        "form bhForm click Command1\n"
        "macro xldBh\n"
        "printer pdf \"" + install + "/p.pdf\"\n"
        "form PrintForm Option3 True\n"
        "form PrintForm Option5 True\n"
        "form PrintForm Check1 0\n"
        "form PrintForm click Command1\n"
        "macro xldDy\n"
        "save \"" + saved + "\"\n",
        install);
    const QString all = r.lines.join('\n');
    ASSERT_EQ(r.status, 0) << all.toStdString();
    const QString book = QFileInfo(fx::shelltest::sampleJob()).fileName();
    const QString one = "文件:" + book + "中,工作表:1#楼中,第1行起的下料单中,A列的“技术要求:”应在第17行,却在第18行"
                                             "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上)";
    const QString oneEnd = "文件:" + book + "中,工作表:1#楼中,第35行应是一页下料单的首行,但A列没有“门窗立面”,而第36行的A列是“门窗立面”"
                                                "(表中插入或删除了行,其后各页已不在每34行一页的位置上)";
    const QString two = "文件:" + book + "中,工作表:2#楼中,第137行起的下料单中,A列的“技术要求:”应在第153行,却在第154行"
                                             "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上)";
    EXPECT_TRUE(all.contains("msgbox 系统提示 | 任务完成,但有下料单没有编号:\\n" + one + ",这页下料单没有编号。\\n" + oneEnd
                             + ",第35行以后的下料单没有编号。\\n" + two + ",这页下料单没有编号。 -> OK"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("msgbox 系统提示 | 任务完成,但有下料单没有打印:\\n" + two + ",这页下料单没有打印。 -> OK"))
        << all.toStdString();

    // Four jobs, C0606 in none of them.
    const QStringList printed = r.lines.filter(QRegularExpression(QStringLiteral("^printed ")));
    ASSERT_EQ(printed.size(), 4) << all.toStdString();
    QStringList numbers;
    for (const QString &line : printed) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), line.section(' ', 2, 2),
                                                QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(fx::shelltest::kTestWaitMs)) << "pdftotext (poppler-utils, scripts/setup.sh) is needed";
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        for (const char *number : {"C1515", "C1518", "M4827", "C0606"})
            if (words.contains(QString::fromLatin1(number)))
                numbers << QString::fromLatin1(number);
    }
    EXPECT_EQ(numbers, (QStringList{"C1515", "C1518", "M4827", "M4827"}));

    // The saved workbook, read by another program.
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
one, two = wb['1#楼'], wb['2#楼']
print(' '.join(str(c) for c in (one['G33'].value, one['G34'].value, two['G33'].value, two['G67'].value,
                                two['G101'].value, two['G135'].value, two['G169'].value, two['G170'].value)))
)"), {saved});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed(), QStringLiteral("C1515 YG-MC-01 XL-01 XL-02 XL-03 XL-04 C0606 YG-MC-14"));
}
} // namespace
