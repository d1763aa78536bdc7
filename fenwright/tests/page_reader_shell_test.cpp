// Every command that reads, deletes, inserts or writes cutting-list pages,
// run from the workbook shell on the sample job after a row or a column was
// moved inside its pages: each names the page whose rows or columns are out
// of place and writes nothing into it. The saved workbook is read back by
// another program (openpyxl) and compared with the same edit saved alone.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using fx::shelltest::ShellRun;

class PageReaderShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        install = fx::shelltest::copyOfAssembledInstall(
            QStringLiteral(FX_TEST_TMP "/page-reader-shell-")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        out = install + QStringLiteral("/输出");
        fx::WriteIni(install + "/sysInfo.ini", "Option", "Text4", out);
    }

    // The sample job opened, sheet 2#楼 (or `sheet`) active, `edit` made,
    // then `script`, and the workbook saved as `saved`.
    ShellRun run(const QString &edit, const QString &script, const QString &saved, const QString &sheet = QStringLiteral("2#楼"))
    {
        return fx::shelltest::runShellScript(install + "/script.txt",
                                             "open \"" + fx::shelltest::sampleJob() + "\"\nsheet " + sheet + "\n" + edit
                                                 + script + "open \"" + fx::shelltest::sampleJob() + "\"\nsave \"" + saved
                                                 + "\"\n",
                                             install);
    }

    // The cells of `sheet` from row `fromRow`, columns A to U, in which the
    // two saved workbooks differ (value or formula, and unless `valuesOnly`
    // font colour and boldness): "count first-few".
    QString differences(const QString &base, const QString &after, int fromRow, bool valuesOnly = false,
                        const QString &sheet = QStringLiteral("2#楼"))
    {
        const fx::shelltest::PythonRun r = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, openpyxl
a = openpyxl.load_workbook(sys.argv[1])[sys.argv[3]]
b = openpyxl.load_workbook(sys.argv[2])[sys.argv[3]]
def key(c):
    if sys.argv[5] == '1':
        return c.value
    col = c.font.color
    colour = None if col is None else (col.type, col.rgb if col.type == 'rgb' else col.indexed if col.type == 'indexed' else col.theme)
    return (c.value, colour, bool(c.font.b))
diff = []
for r in range(int(sys.argv[4]), max(a.max_row, b.max_row) + 1):
    for c in range(1, 22):
        if key(a.cell(r, c)) != key(b.cell(r, c)):
            diff.append('%s:%r>%r' % (a.cell(r, c).coordinate, a.cell(r, c).value, b.cell(r, c).value))
print(len(diff), ' '.join(diff[:4]))
)PY"),
                                                                   {base, after, sheet, QString::number(fromRow),
                                                                    valuesOnly ? QStringLiteral("1") : QStringLiteral("0")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return r.out.trimmed();
    }

    // The edit saved alone as base.xlsx, then the edit and `commands` saved
    // as after.xlsx (the output folder emptied first): the second run.
    ShellRun editedThenRun(const QString &edit, const QString &commands)
    {
        QFile::remove(install + "/base.xlsx");
        QFile::remove(install + "/after.xlsx");
        QDir(out).removeRecursively();
        EXPECT_EQ(run(edit, QString(), install + "/base.xlsx").status, 0);
        return run(edit, commands, install + "/after.xlsx");
    }

    // 数量关联 with 自动关联 and 下料图编号 of the active sheet, on the sample job's 2#楼 again.
    static QString linkageAndNumbering()
    {
        return "open \"" + fx::shelltest::sampleJob() + "\"\nsheet 2#楼\n"
               "form NumForm Check1 1\nform NumForm Check2 1\nform NumForm Check3 1\nform NumForm Check4 1\n"
               "form NumForm Check5 0\nform NumForm Option3 True\nform NumForm click Command1\nform NumForm click Command2\nmacro xldNum\n"
               "form bhForm Option3 True\nform bhForm Text1 XL-\nform bhForm Combo1 01\nform bhForm click Command1\nmacro xldBh\n";
    }

    // The panel's switches: the given jobs ticked, the others clear, and a scope button.
    static QString panel(const QList<int> &ticked, int scope = 3)
    {
        QString s;
        for (int i = 1; i <= 14; ++i)
            s += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(ticked.contains(i) ? 1 : 0);
        return s + QStringLiteral("form MainForm Option%1 True\nform MainForm click Command1\n").arg(scope);
    }

    QString install, out;
};

// What each command is given after the edit: its script (run on 2#楼 with the
// active cell in M4827's second page, rows 103 to 136, where the commands that
// act at the active cell look), and the answers an edit of every page's
// columns asks of it (put where the script holds "{answers}"): the summary
// finds no profile to sum.
struct Command {
    const char *name;
    QString script;
    QString columnAnswers;
    // The command formats the whole sheet (its fonts, heights and widths,
    // not placed by page): only values and formulas are compared.
    bool valuesOnly = false;
};

QList<Command> everyCommand(const QString &install)
{
    const QString atPage = QStringLiteral("select A110\n");
    auto job = [](int check, const QString &answers = QString()) {
        QString s;
        for (int i = 1; i <= 14; ++i)
            s += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(i == check ? 1 : 0);
        return s + QStringLiteral("form MainForm Option3 True\nform MainForm click Command1\n") + answers
            + QStringLiteral("{answers}form MainForm click Command2\nmacro FormShow\n");
    };
    return {
        {"材料统计", job(1), "answer No\n"},
        {"创建门窗表", job(4)},
        // A table of window number, count and areas beside the pages.
        {"数量输入", "set W1 M4827\nset X1 9\nset Y1 99\nset Z1 88\nselect W1:Z1\n" + job(5)},
        {"报价数据导出", job(6)},
        {"下料单格式化", job(7), QString(), true},
        {"窗号主材统计", job(8, "answer *\n")},
        {"窗号玻璃统计", job(9, "answer *\n")},
        {"窗号配件统计", job(10, "answer *\n")},
        {"窗号大样", job(11)},
        {"表格格式检查", job(12)},
        {"主材线重检索", job(14)},
        {"数量关联", "form NumForm Check1 1\nform NumForm Check2 1\nform NumForm Check3 1\nform NumForm Check4 1\n"
                     "form NumForm Check5 0\nform NumForm Option3 True\nform NumForm click Command1\n"
                     "form NumForm click Command2\nmacro xldNum\n"},
        {"料单浏览", "form xldForm Combo2 2#楼\nform xldForm Combo3 M4827\nform xldForm click Command3\n"
                     "form xldForm click Command4\nmacro xlbView\n"},
        {"窗号单元格", atPage + "answer O110:P111\nform chRange click Command1\nform chRange click Command3\nmacro chMyRange\n"},
        {"编辑大样", atPage + "macro xldEdit\n"},
        {"下料图编号", "form bhForm Option3 True\nform bhForm Text1 XL-\nform bhForm Combo1 01\nform bhForm click Command1\n"
                       "macro xldBh\n"},
        {"非零下料图打印", "printer pdf \"" + install + "/p.pdf\"\nform PrintForm Option3 True\nform PrintForm Option5 True\n"
                           "form PrintForm Check1 0\nform PrintForm click Command1\nmacro xldDy\n"},
        {"引用下料单格式", atPage + "macro emptyXld\n"},
        {"下料单导出", atPage + "form InForm click Command2\nmacro xldToData\n"},
        {"图库料单引用", atPage + "form OutForm TreeView1 90系列推拉窗\nform OutForm click Tu1\n"
                         "form OutForm click Command3\nform OutForm click Command5\nmacro xldRead\n"},
        {"屏幕菜单显示 图库", atPage + "macro scmenu\nform screenForm TreeView1 \"90系列推拉窗\\C1515 TC1 卧室推拉窗\"\n"
                             "form screenForm click ComOk\nmacro scmenu\n"},
        {"屏幕菜单显示 材料名细", "select O110\nmacro scmenu\nform screenForm SSTab1 材料名细\nform screenForm click ComRef\n"
                                 "form screenForm TreeView2 70推拉窗\\纱扇\\TL7007\nform screenForm click ComOk\nmacro scmenu\n"},
        {"屏幕菜单显示 料单浏览", "macro scmenu\nform screenForm SSTab1 料单浏览\nform screenForm Combo2 2#楼\n"
                                 "form screenForm Combo3 M4827\nform screenForm click Command3\nmacro scmenu\n"},
    };
}

} // namespace

// Each command with a row deleted inside M4827's second page (row 120 of
// 2#楼, its hardware title and everything below a row up) and with columns
// moved on every page: one inserted at P (the lengths, quantities, angles and
// areas a column right), four at H or at N, or two at H twice (the labels
// further away than a few columns), or column T deleted (its caption over
// the frame area went with it, nothing else moved): the command names
// M4827's second page with the label that moved or is gone, and nothing of
// that page (for the columns, of the sheet's pages) changes: no value,
// formula, colour or boldness, no row inserted or deleted above it. Four
// columns deleted at A or ten inserted there take the markers along: the
// walks name row 1, the commands at the active cell its page's first row.
TEST_F(PageReaderShell, EveryCommandTakesItsPagesFromThePageReader)
{
    const QString book = QFileInfo(fx::shelltest::sampleJob()).fileName();
    struct Edit {
        const char *name;
        QString script;
        int fromRow;     // the rows compared
        QStringList places;   // how a page of M4827 is named (a command that takes the list names its first page off)
    };
    const QString page = "工作表:2#楼中,第%1行起的下料单中,";
    auto columnMoved = [&](const QString &label) {
        const QString moved = page + "第%2行的" + label + "(表中插入或删除了列,";
        return QStringList{moved.arg(103).arg(104), moved.arg(69).arg(70)};
    };
    const QString areaGone = page + "T%1应是“铝框面积”,这页的各行中却没有(";
    // Columns moved at A take the markers along: the walks end at row 1, a
    // command at the active cell names its page's first row.
    auto markersMoved = [&](const QString &label) {
        const QString moved = "工作表:2#楼中,第%1行应是一页下料单的首行,但A列没有“门窗立面”,而第%2行的" + label + "(表中插入或删除了列,";
        return QStringList{moved.arg(1).arg(2), moved.arg(103).arg(104)};
    };
    const QString fourColumns = "select H1:K1\ninsert columns\n";
    const QList<Edit> edits = {
        {"a row deleted", "select A120\ndelete rows\n", 103,
         {"工作表:2#楼中,第103行起的下料单中,B列的“五金配件”应在第124行,却在第123行(表中插入或删除了行,"}},
        {"a column inserted", "select P1\ninsert columns\n", 1, columnMoved("“长度”应在P列,却在Q列")},
        {"four columns inserted at H", fourColumns, 1, columnMoved("“代号”应在O列,却在S列")},
        {"four columns inserted at N", "select N1:Q1\ninsert columns\n", 1, columnMoved("“代号”应在O列,却在S列")},
        {"two columns inserted at H twice", "select H1:I1\ninsert columns\nselect H1:I1\ninsert columns\n", 1,
         columnMoved("“代号”应在O列,却在S列")},
        {"column T deleted", "select T1\ndelete columns\n", 1, {areaGone.arg(103), areaGone.arg(69)}},
        {"four columns deleted at A", "select A1:D1\ndelete columns\n", 1, markersMoved("“代号”应在O列,却在K列")},
        {"ten columns inserted at A", "select A1:J1\ninsert columns\n", 1, markersMoved("“代号”应在O列,却在Y列")},
        // Only the profile headings and the area captions are left of the frame.
        {"eleven columns deleted at A", "select A1:K1\ndelete columns\n", 1, markersMoved("“代号”应在O列,却在D列")},
    };
    const QList<Command> commands = everyCommand(install);
    for (const Edit &e : edits) {
        const QString base = install + "/base.xlsx";
        QFile::remove(base);
        const ShellRun edited = run(e.script, QString(), base);
        ASSERT_EQ(edited.status, 0) << edited.lines.join('\n').toStdString();
        for (const Command &c : commands) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(e.name), QString::fromUtf8(c.name)).toStdString());
            QDir(out).removeRecursively();
            const QString after = install + "/after.xlsx";
            QFile::remove(after);
            QString script = c.script;
            script.replace(QStringLiteral("{answers}"), e.fromRow == 1 ? c.columnAnswers : QString());
            const ShellRun r = run(e.script, script, after);
            const QString all = r.lines.join('\n');
            ASSERT_EQ(r.status, 0) << all.toStdString();
            EXPECT_TRUE(std::any_of(e.places.begin(), e.places.end(),
                                    [&](const QString &place) { return all.contains("文件:" + book + "中," + place); }))
                << all.toStdString();
            EXPECT_EQ(differences(base, after, e.fromRow, c.valuesOnly), "0");
        }
    }
}

// The list browsers' 删除 (料单浏览 and 屏幕菜单显示's) take a list's rows from
// the page reader, or nothing. With a row deleted inside M4827's second page
// (row 120), or its last row (row 136, its 审核 row, which leaves the page
// cut short), the delete is refused naming the page. With M4827's marker row
// deleted (row 69), its first page's rows lie between C1518 and the next
// marker: C1518's delete is refused naming them, where it took them along.
// Nothing goes in any of them.
TEST_F(PageReaderShell, TheBrowsersDeleteAListUpToTheNextPagesMarkerOrNotAtAll)
{
    const QString book = QFileInfo(fx::shelltest::sampleJob()).fileName();
    struct Case {
        const char *name;
        QString edit;
        QString number;   // the list deleted
        QString told;     // what 删除 says
        QString left;     // markers with their window numbers; rows whose A holds 审核
    };
    const QString place = "文件:" + book + "中,工作表:2#楼中,";
    const QString rowsMoved = "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上),下料单“%1”%2 -> OK";
    const QList<Case> cases = {
        {"row 136 deleted", "select A136\ndelete rows\n", "M4827",
         place + "第103行起的下料单中,A136应是“审核”,这页的各行中却没有(表中插入或删除了行或列,或改动了页面格式,"
                 "这页下料单的各栏已不在页面格式的位置上),下料单“%1”%2 -> OK",
         "1 C1515, 35 C1518, 69 M4827, 103 M4827, 136 C0606; 34 68 102 169"},
        {"row 120 deleted", "select A120\ndelete rows\n", "M4827",
         place + "第103行起的下料单中,B列的“五金配件”应在第124行,却在第123行" + rowsMoved,
         "1 C1515, 35 C1518, 69 M4827, 103 M4827, 136 C0606; 34 68 102 135 169"},
        {"row 69 deleted", "select A69\ndelete rows\n", "C1518",
         place + "第69行起的下料单中,K列的“玻璃名称”应在第72行,却在第71行" + rowsMoved,
         "1 C1515, 35 C1518, 102 M4827, 136 C0606; 34 68 101 135 169"},
    };
    struct Browser {
        const char *name;
        QString script;    // "{number}" the list chosen
        QString refusal;   // the end of a refusal
    };
    const QList<Browser> browsers = {
        {"料单浏览", "form xldForm Combo2 2#楼\nform xldForm Combo3 {number}\nform xldForm click Command3\n"
                     "form xldForm click Command4\nmacro xlbView\n",
         "没有删除,请先改正后再删除。"},
        {"屏幕菜单显示", "macro scmenu\nform screenForm SSTab1 料单浏览\nform screenForm Combo2 2#楼\n"
                         "form screenForm Combo3 {number}\nform screenForm click Command3\nmacro scmenu\n",
         "请先改正后再操作。"},
    };
    for (const Case &c : cases)
        for (const Browser &b : browsers) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(c.name), QString::fromUtf8(b.name)).toStdString());
            const QString after = install + "/after.xlsx";
            QFile::remove(after);
            QString script = b.script;
            script.replace(QStringLiteral("{number}"), c.number);
            const ShellRun r = run(c.edit, script, after);
            const QString all = r.lines.join('\n');
            ASSERT_EQ(r.status, 0) << all.toStdString();
            EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | " + c.told.arg(c.number, b.refusal))) << all.toStdString();
            EXPECT_FALSE(all.contains(QStringLiteral("确定要删除"))) << all.toStdString();
            EXPECT_FALSE(all.contains(QStringLiteral("下料单删除成功!"))) << all.toStdString();
            const fx::shelltest::PythonRun left = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, openpyxl
s = openpyxl.load_workbook(sys.argv[1])['2#楼']
marks = ['%d %s' % (r, s.cell(r + 1, 7).value) for r in range(1, s.max_row + 1) if s.cell(r, 1).value == '门窗立面']
signed = [str(r) for r in range(1, s.max_row + 1) if s.cell(r, 1).value == '审核']
print(', '.join(marks) + '; ' + ' '.join(signed))
)PY"),
                                                                           {after});
            ASSERT_EQ(left.status, 0) << left.err.toStdString();
            EXPECT_EQ(left.out.trimmed(), c.left);
        }
}

// A new page goes in only between whole pages. With a row inserted or
// deleted at A10 of 1#楼 (inside C1515's only page), a column inserted at P
// (every page's columns moved) or at A (the markers moved with them),
// 引用下料单格式, 图库料单引用 and the panel's template tab refuse wherever the
// active cell is: at row 1 before C1515's page, inside C1515's list (whose
// end is a page's first row), at C1815's first row, after the last page, in
// C1815's page. Each names the pages and that nothing was inserted, asks
// nothing, and the sheet stays as the edit left it.
TEST_F(PageReaderShell, APageInsertGoesOnlyAtAPageBoundaryTheReaderFound)
{
    const QString sheet = QStringLiteral("1#楼");
    struct Insert {
        const char *name;
        QString script;
    };
    const QList<Insert> inserts = {
        {"引用下料单格式", "macro emptyXld\n"},
        {"图库料单引用", "form OutForm TreeView1 90系列推拉窗\nform OutForm click Tu1\nform OutForm click Command3\n"
                         "form OutForm click Command5\nmacro xldRead\n"},
        {"屏幕菜单显示 图库", "macro scmenu\nform screenForm TreeView1 \"90系列推拉窗\\C1515 TC1 卧室推拉窗\"\n"
                             "form screenForm click ComOk\nmacro scmenu\n"},
    };
    struct Edit {
        QString edit;
        QList<int> rows;   // the active cells tried
        QString named;     // how the first box names the first page
    };
    const QString first = QStringLiteral("工作表:1#楼中,第1行起的下料单中,");
    const QList<Edit> edits = {
        {"select A10\ninsert rows\n", {1, 40}, first + "A列的“技术要求:”应在第17行,却在第18行"},
        {"select A10\ndelete rows\n", {1, 40}, first + "A列的“技术要求:”应在第17行,却在第16行"},
        {"select P1\ninsert columns\n", {1, 20, 35, 307}, first + "第2行的“长度”应在P列,却在Q列"},
        {"select A1\ninsert columns\n", {40},
         "工作表:1#楼中,第1行应是一页下料单的首行,但A列没有“门窗立面”,而第2行的“代号”应在O列,却在P列"},
    };
    const QString refused = QStringLiteral("当前单元格在第%1行,它所在的下料单或其上的分页已不完整,找不到插入新下料单的分页位置:"
                                           "没有插入任何内容,请先改正上述下料单再插入。 -> OK");
    for (const Edit &e : edits) {
        const QString base = install + "/base.xlsx";
        QFile::remove(base);
        ASSERT_EQ(run(e.edit, QString(), base, sheet).status, 0);
        for (const Insert &in : inserts) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(e.edit.simplified(), QString::fromUtf8(in.name)).toStdString());
            const QString after = install + "/after.xlsx";
            QFile::remove(after);
            QString script;
            for (int row : e.rows)
                script += QStringLiteral("select A%1\n").arg(row) + in.script;
            const ShellRun r = run(e.edit, script, after, sheet);
            const QString all = r.lines.join('\n');
            ASSERT_EQ(r.status, 0) << all.toStdString();
            const QStringList boxes = r.lines.filter(QStringLiteral("msgbox 运行提示"));
            ASSERT_EQ(boxes.size(), e.rows.size()) << all.toStdString();
            for (int i = 0; i < e.rows.size(); ++i) {
                EXPECT_TRUE(boxes[i].contains(e.named)) << boxes[i].toStdString();
                EXPECT_TRUE(boxes[i].endsWith(refused.arg(e.rows[i]))) << boxes[i].toStdString();
            }
            EXPECT_FALSE(all.contains(QStringLiteral("是否继续"))) << all.toStdString();
            EXPECT_EQ(differences(base, after, 1, false, sheet), "0");
        }
    }
}

// A column inserted or deleted on 2#楼 at B, M, P or S, four inserted at H
// or N (or two at H twice), or column T deleted (its caption over the frame
// area gone with it): the panel's 材料统计, 报价数据导出 and 主材线重检索,
// 数量关联 with 自动关联 and 下料图编号 each name every page by the label that
// moved or is gone and write nothing into the sheet (every length, quantity,
// angle, area and label stays); nothing of the sheet is collected or handed
// over to the quotation, so no area is taken from the wrong column.
TEST_F(PageReaderShell, AColumnMovedKeepsEveryPageOfTheSheetOutOfEveryCommand)
{
    const QString book = QFileInfo(fx::shelltest::sampleJob()).fileName();
    struct Case {
        QString edit;
        QString moved;   // how the first page is named
    };
    auto inserted = [](const char *columns) { return "select " + QLatin1String(columns) + "\ninsert columns\n"; };
    auto deleted = [](const char *columns) { return "select " + QLatin1String(columns) + "\ndelete columns\n"; };
    const QString columnMoved = QStringLiteral("(表中插入或删除了列,这页下料单的各栏已不在页面格式的位置上)");
    const QList<Case> cases = {
        {inserted("B1"), "第2行的“代号”应在O列,却在P列" + columnMoved}, {deleted("B1"), "第2行的“代号”应在O列,却在N列" + columnMoved},
        {inserted("M1"), "第2行的“代号”应在O列,却在P列" + columnMoved}, {deleted("M1"), "第2行的“代号”应在O列,却在N列" + columnMoved},
        {inserted("P1"), "第2行的“长度”应在P列,却在Q列" + columnMoved}, {deleted("P1"), "第2行的“数量”应在Q列,却在P列" + columnMoved},
        {inserted("S1"), "第1行的“洞口面积”应在S列,却在T列" + columnMoved},
        {deleted("S1"), "第1行的“铝框面积”应在T列,却在S列" + columnMoved},
        {inserted("H1:K1"), "第2行的“代号”应在O列,却在S列" + columnMoved},
        {inserted("N1:Q1"), "第2行的“代号”应在O列,却在S列" + columnMoved},
        {inserted("H1:I1") + inserted("H1:I1"), "第2行的“代号”应在O列,却在S列" + columnMoved},
        {deleted("T1"), "T1应是“铝框面积”,这页的各行中却没有(表中插入或删除了行或列,或改动了页面格式,这页下料单的各栏已不在页面格式的位置上)"},
    };
    const QString commands =
        panel({1, 6, 14}) + "answer No\nform MainForm click Command2\nmacro FormShow\n"
        // The panel leaves its summary workbook active: the job's comes forward again.
        + linkageAndNumbering();
    const QString place = "文件:" + book + "中,工作表:2#楼中,第1行起的下料单中,%1";
    const QString base = install + "/base.xlsx", after = install + "/after.xlsx";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit.simplified().toStdString());
        const ShellRun r = editedThenRun(c.edit, commands);
        const QString all = r.lines.join('\n');
        ASSERT_EQ(r.status, 0) << all.toStdString();
        // The panel's closing message, the linkage's and the numbering's.
        EXPECT_EQ(r.lines.filter(place.arg(c.moved)).size(), 3) << all.toStdString();
        EXPECT_TRUE(all.contains("没有主材记录可以进行汇总!")) << all.toStdString();
        EXPECT_EQ(differences(base, after, 1), "0");
        const fx::shelltest::PythonRun handed = fx::shelltest::runPython(QStringLiteral(R"PY(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
print(' '.join(str(db.execute('SELECT COUNT(*) FROM %s' % t).fetchone()[0]) for t in ('MjTemp', 'LcTemp', 'BlTemp', 'PjTemp')))
)PY"),
                                                                         {install + "/mdb/newdb.mdb"});
        ASSERT_EQ(handed.status, 0) << handed.err.toStdString();
        EXPECT_EQ(handed.out.trimmed(), "0 0 0 0");
    }
}

// A page whose frame stands on its rows without its marker (2#楼's last page,
// C0606: A137 cleared, "门窗立面" written over as "门窗立面图", or moved to
// B137) is named by every walk over the sheet, never left out under a
// success message: the control panel over the whole job (its statistics,
// schedule, hand-over and per-window statistics), 数量关联, 下料图编号,
// 非零下料图打印 and the list browsers. Nothing of the page is written, and
// the other windows are handed over as before.
TEST_F(PageReaderShell, APageWithoutItsMarkerIsNamedByEveryWalk)
{
    const QString book = QFileInfo(fx::shelltest::sampleJob()).fileName();
    struct Case {
        QString edit;
        QString told;   // how A137 is told
    };
    const QList<Case> cases = {
        {"select A137\nclear\n", "却是空的"},
        {"set A137 门窗立面图\n", "却是“门窗立面图”"},
        {"select A137\ncut\nselect B137\npaste\n", "“门窗立面”却在B137"},
    };
    const QString commands =
        panel({1, 4, 6, 8, 9, 10}, 1) + "answer *\nanswer *\nanswer *\nform MainForm click Command2\nmacro FormShow\n"
        + linkageAndNumbering() + "printer pdf \"" + install + "/p.pdf\"\nform PrintForm Option3 True\nform PrintForm Option5 True\n"
        "form PrintForm Check1 0\nform PrintForm click Command1\nmacro xldDy\n"
        "form xldForm Combo2 2#楼\nform xldForm click Command4\nmacro xlbView\n"
        "macro scmenu\nform screenForm SSTab1 料单浏览\nform screenForm Combo2 2#楼\nform screenForm Combo3 C0606\n"
        "form screenForm click Command5\nmacro scmenu\n";
    const QString base = install + "/base.xlsx", after = install + "/after.xlsx";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit.simplified().toStdString());
        const ShellRun r = editedThenRun(c.edit, commands);
        const QString all = r.lines.join('\n');
        ASSERT_EQ(r.status, 0) << all.toStdString();
        const QString place = "文件:" + book + "中,工作表:2#楼中,第137行起的下料单中,A137应是“门窗立面”," + c.told;
        // The panel's closing message, the linkage's, the numbering's, the
        // printing's, the two browsers' and the panel browser's 选择 of C0606.
        EXPECT_EQ(r.lines.filter(place).size(), 7) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("当前工作表中没有找到下料单“C0606”!"))) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("当前任务完成!"))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("当前任务完成,但存在错误!"))) << all.toStdString();
        EXPECT_EQ(differences(base, after, 137), "0");
        // The other windows of the job are handed over, C0606 is not.
        const fx::shelltest::PythonRun handed = fx::shelltest::runPython(QStringLiteral(R"PY(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
print(' '.join(r[0] for r in db.execute('SELECT 窗号 FROM MjTemp ORDER BY ID')))
)PY"),
                                                                         {install + "/mdb/newdb.mdb"});
        ASSERT_EQ(handed.status, 0) << handed.err.toStdString();
        EXPECT_EQ(handed.out.trimmed(), "C1515 C1815 C0915 C0609 C1215 M2124 ZC3618 C2115 C1515 C1518 M4827");
    }
}
