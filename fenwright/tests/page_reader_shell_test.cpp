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
// act at the active cell look), and the answers the column's edit asks of it
// (put where the script holds "{answers}"): after a column inserted a page
// boundary still stands between M4827 and C0606, so a new page's question is
// asked (and answered No), and the summary finds no profile to sum.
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
        {"引用下料单格式", atPage + "{answers}macro emptyXld\n", "answer No\n"},
        {"下料单导出", atPage + "form InForm click Command2\nmacro xldToData\n"},
        {"图库料单引用", atPage + "{answers}form OutForm TreeView1 90系列推拉窗\nform OutForm click Tu1\n"
                         "form OutForm click Command3\nform OutForm click Command5\nmacro xldRead\n", "answer No\nanswer No\n"},
        {"屏幕菜单显示 图库", atPage + "macro scmenu\nform screenForm TreeView1 \"90系列推拉窗\\C1515 TC1 卧室推拉窗\"\n"
                             "{answers}form screenForm click ComOk\nmacro scmenu\n", "answer No\nanswer No\n"},
        {"屏幕菜单显示 材料名细", "select O110\nmacro scmenu\nform screenForm SSTab1 材料名细\nform screenForm click ComRef\n"
                                 "form screenForm TreeView2 70推拉窗\\纱扇\\TL7007\nform screenForm click ComOk\nmacro scmenu\n"},
        {"屏幕菜单显示 料单浏览", "macro scmenu\nform screenForm SSTab1 料单浏览\nform screenForm Combo2 2#楼\n"
                                 "form screenForm Combo3 M4827\nform screenForm click Command3\nmacro scmenu\n"},
    };
}

} // namespace

// Each command with a row deleted inside M4827's second page (row 120 of
// 2#楼, its hardware title and everything below a row up) and with a column
// inserted at P (every page's lengths, quantities, angles and areas a column
// right): the command names M4827's second page with the label that moved,
// and nothing of that page (for the column, of the sheet's pages) changes:
// no value, formula, colour or boldness, no row inserted or deleted above it.
TEST_F(PageReaderShell, EveryCommandTakesItsPagesFromThePageReader)
{
    const QString book = QFileInfo(fx::shelltest::sampleJob()).fileName();
    struct Edit {
        const char *name;
        QString script;
        int fromRow;     // the rows compared
        QStringList places;   // how a page of M4827 is named (a command that takes the list names its first page off)
    };
    const QString columnInserted = "工作表:2#楼中,第%1行起的下料单中,第%2行的“长度”应在P列,却在Q列(表中插入或删除了列,";
    const QList<Edit> edits = {
        {"a row deleted", "select A120\ndelete rows\n", 103,
         {"工作表:2#楼中,第103行起的下料单中,B列的“五金配件”应在第124行,却在第123行(表中插入或删除了行,"}},
        {"a column inserted", "select P1\ninsert columns\n", 1, {columnInserted.arg(103).arg(104), columnInserted.arg(69).arg(70)}},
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

// The list browsers' 删除 (料单浏览 and 屏幕菜单显示's) take M4827's rows from
// the page reader. With the last row of its second page deleted (row 136, its
// 审核 row) C0606's marker stands at row 136: M4827 is rows 69 to 135, and
// C0606's page stays whole (its 审核 at row 102 after the delete). With a row
// deleted inside that page (row 120) the delete is refused naming the page,
// and nothing goes.
TEST_F(PageReaderShell, TheBrowsersDeleteAListUpToTheNextPagesMarkerOrNotAtAll)
{
    const QString book = QFileInfo(fx::shelltest::sampleJob()).fileName();
    struct Case {
        const char *name;
        QString edit;
        QString told;     // what 删除 says
        QString answers;  // the sheet's message and the question's answer
        QString left;     // markers with their window numbers; rows whose A holds 审核
    };
    const QString refused = "文件:" + book + "中,工作表:2#楼中,第103行起的下料单中,B列的“五金配件”应在第124行,却在第123行"
                                             "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上),下料单“M4827”";
    const QList<Case> cases = {
        {"row 136 deleted", "select A136\ndelete rows\n", "确定要删除" + book + " / 2#楼中的下料单“M4827”(第69行至第135行)吗? -> Yes",
         "answer OK\nanswer Yes\n", "1 C1515, 35 C1518, 69 C0606; 34 68 102"},
        {"row 120 deleted", "select A120\ndelete rows\n", refused + "%1 -> OK", QString(),
         "1 C1515, 35 C1518, 69 M4827, 103 M4827, 136 C0606; 34 68 102 135 169"},
    };
    struct Browser {
        const char *name;
        QString script;    // "{answers}" where the answers go
        QString refusal;   // the end of a refusal
    };
    const QList<Browser> browsers = {
        {"料单浏览", "form xldForm Combo2 2#楼\nform xldForm Combo3 M4827\n{answers}form xldForm click Command3\n"
                     "form xldForm click Command4\nmacro xlbView\n",
         "没有删除,请先改正后再删除。"},
        {"屏幕菜单显示", "macro scmenu\nform screenForm SSTab1 料单浏览\nform screenForm Combo2 2#楼\n"
                         "form screenForm Combo3 M4827\n{answers}form screenForm click Command3\nmacro scmenu\n",
         "请先改正后再操作。"},
    };
    for (const Case &c : cases)
        for (const Browser &b : browsers) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(c.name), QString::fromUtf8(b.name)).toStdString());
            const QString after = install + "/after.xlsx";
            QFile::remove(after);
            QString script = b.script;
            script.replace(QStringLiteral("{answers}"), c.answers);
            const ShellRun r = run(c.edit, script, after);
            const QString all = r.lines.join('\n');
            ASSERT_EQ(r.status, 0) << all.toStdString();
            const QString told = c.told.contains(QLatin1String("%1")) ? c.told.arg(b.refusal) : c.told;
            EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | " + told)) << all.toStdString();
            EXPECT_EQ(r.lines.contains(QStringLiteral("msgbox 系统提示 | 下料单删除成功! -> OK")), c.answers.contains("Yes"));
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

// A new page beside a shifted page: with a row inserted or deleted at A10 of
// 1#楼 (inside C1515's only page) and the active cell in C1815's page below
// it, 引用下料单格式, 图库料单引用 and the panel's template tab find no page
// boundary there: each names the break and that nothing was inserted, and
// the sheet stays as the edit left it. At the sheet's first row, a boundary,
// the new page's question names row 1.
TEST_F(PageReaderShell, APageInsertGoesOnlyAtAPageBoundaryTheReaderFound)
{
    const QString sheet = QStringLiteral("1#楼");
    struct Insert {
        const char *name;
        QString script;   // "{answers}" where the answers to a question at row 1 go
    };
    const QList<Insert> inserts = {
        {"引用下料单格式", "{answers}macro emptyXld\n"},
        {"图库料单引用", "{answers}form OutForm TreeView1 90系列推拉窗\nform OutForm click Tu1\nform OutForm click Command3\n"
                         "form OutForm click Command5\nmacro xldRead\n"},
        {"屏幕菜单显示 图库", "macro scmenu\nform screenForm TreeView1 \"90系列推拉窗\\C1515 TC1 卧室推拉窗\"\n"
                             "{answers}form screenForm click ComOk\nmacro scmenu\n"},
    };
    const QString refused = QStringLiteral("当前单元格在第40行,它所在的下料单或其上的分页已不完整,找不到插入新下料单的分页位置:"
                                           "没有插入任何内容,请先改正上述下料单再插入。 -> OK");
    for (const QString &edit : {QStringLiteral("select A10\ninsert rows\n"), QStringLiteral("select A10\ndelete rows\n")}) {
        const QString base = install + "/base.xlsx";
        QFile::remove(base);
        ASSERT_EQ(run(edit, QString(), base, sheet).status, 0);
        for (const Insert &in : inserts) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(edit.section('\n', 1, 1), QString::fromUtf8(in.name)).toStdString());
            const QString after = install + "/after.xlsx";
            QFile::remove(after);
            QString below = in.script, top = in.script;
            below.replace(QStringLiteral("{answers}"), QString());
            // At row 1: no to saving first (the template's question), no to the insertion.
            top.replace(QStringLiteral("{answers}"), in.script.startsWith(QLatin1String("{answers}macro emptyXld"))
                                                          ? QStringLiteral("answer No\n")
                                                          : QStringLiteral("answer No\nanswer No\n"));
            const ShellRun r = run(edit, "select A40\n" + below + "select A1\n" + top, after, sheet);
            const QString all = r.lines.join('\n');
            ASSERT_EQ(r.status, 0) << all.toStdString();
            const QStringList boxes = r.lines.filter(QStringLiteral("msgbox 运行提示"));
            ASSERT_FALSE(boxes.isEmpty()) << all.toStdString();
            EXPECT_TRUE(boxes.first().contains(QStringLiteral("工作表:1#楼中,第1行起的下料单中,")));
            EXPECT_TRUE(boxes.first().contains(QStringLiteral(",下料单的分页在第35行中断。\\n") + refused)) << all.toStdString();
            EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("即将在第1行插(空下料表|入新的下料图),是否继续\\? -> No"))))
                << all.toStdString();
            EXPECT_EQ(differences(base, after, 1, false, sheet), "0");
        }
    }
}

// A column inserted or deleted on 2#楼 at B, M, P or S: the panel's 材料统计,
// 报价数据导出 and 主材线重检索, 数量关联 with 自动关联 and 下料图编号 each name
// every page by the label that moved and write nothing into the sheet (every
// length, quantity, angle, area and label stays); nothing of the sheet is
// collected or handed over to the quotation, so no area is taken from the
// wrong column.
TEST_F(PageReaderShell, AColumnMovedKeepsEveryPageOfTheSheetOutOfEveryCommand)
{
    const QString book = QFileInfo(fx::shelltest::sampleJob()).fileName();
    struct Case {
        QString edit;
        QString moved;   // how the first page is named
    };
    auto inserted = [](const char *column) { return "select " + QLatin1String(column) + "1\ninsert columns\n"; };
    auto deleted = [](const char *column) { return "select " + QLatin1String(column) + "1\ndelete columns\n"; };
    const QList<Case> cases = {
        {inserted("B"), "第2行的“代号”应在O列,却在P列"}, {deleted("B"), "第2行的“代号”应在O列,却在N列"},
        {inserted("M"), "第2行的“代号”应在O列,却在P列"}, {deleted("M"), "第2行的“代号”应在O列,却在N列"},
        {inserted("P"), "第2行的“长度”应在P列,却在Q列"}, {deleted("P"), "第2行的“数量”应在Q列,却在P列"},
        {inserted("S"), "第1行的“洞口面积”应在S列,却在T列"}, {deleted("S"), "第1行的“铝框面积”应在T列,却在S列"},
    };
    const QString commands =
        panel({1, 6, 14}) + "answer No\nform MainForm click Command2\nmacro FormShow\n"
        // The panel leaves its summary workbook active: the job's comes forward again.
        "open \"" + fx::shelltest::sampleJob() + "\"\nsheet 2#楼\n"
        "form NumForm Check1 1\nform NumForm Check2 1\nform NumForm Check3 1\nform NumForm Check4 1\n"
        "form NumForm Check5 0\nform NumForm Option3 True\nform NumForm click Command1\nform NumForm click Command2\nmacro xldNum\n"
        "form bhForm Option3 True\nform bhForm Text1 XL-\nform bhForm Combo1 01\nform bhForm click Command1\nmacro xldBh\n";
    const QString place = "文件:" + book + "中,工作表:2#楼中,第1行起的下料单中,%1(表中插入或删除了列,这页下料单的各栏已不在页面格式的位置上)";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit.simplified().toStdString());
        const QString base = install + "/base.xlsx", after = install + "/after.xlsx";
        QFile::remove(base);
        QFile::remove(after);
        QDir(out).removeRecursively();
        ASSERT_EQ(run(c.edit, QString(), base).status, 0);
        const ShellRun r = run(c.edit, commands, after);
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
