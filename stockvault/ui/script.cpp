/*
 * Drives the program's windows from script commands. run hands each parsed line to execute through
 * the shell's line runner, which also gets a check on ended so that a script which ends the
 * program stops there. execute first offers the words to the shell's shared dialog commands and
 * otherwise dispatches on the lowercased command name. Windows are found by object name through
 * loadedForm and grids by child object name. Every failure leaves through fail as a
 * std::runtime_error whose text is the reason.
 */
#include "stockvault/ui/script.h"

#include "host/script.h"
#include "platform/ui/scripted_ui.h"
#include "platform/preview/preview.h"
#include "platform/preview/render.h"
#include "stockvault/ui/bj_form.h"
#include "stockvault/ui/data_form.h"
#include "stockvault/ui/dis_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_fun.h"
#include "stockvault/ui/public_sub.h"

#include <QAction>
#include <QCoreApplication>
#include <QTableView>
#include <stdexcept>

namespace stockvault {

namespace {

// Ends the command with the reason as the exception text; [[noreturn]] lets callers use it with no
// return after it.
[[noreturn]] void fail(const QString &why) { throw std::runtime_error(why.toStdString()); }

// min and max count the words after the command name: "toolbar FORM INDEX" passes 2 and 2, then
// reads args[1] and args[2].
void needArgs(const QStringList &args, int min, int max, const char *usage)
{
    fx::shell::needScriptArgs(args, min, max, usage);
}

// A form that is not loaded fails the command instead of yielding nullptr, so callers may
// dereference the result.
QWidget *openForm(const QString &name)
{
    QWidget *f = loadedForm(name);
    if (!f)
        fail(QStringLiteral("窗口 %1 没有打开").arg(name));
    return f;
}

// findChild searches all descendants by object name, so GRID is the grid's object name, not a
// caption.
QTableView *gridOf(const QString &form, const QString &grid)
{
    auto *g = openForm(form)->findChild<QTableView *>(grid);
    if (!g)
        fail(QStringLiteral("窗口 %1 没有表格 %2").arg(form, grid));
    return g;
}

// Only a whole number passes: "12" gives 12, "-1" gives -1, while "12a" or an empty word fails.
int numberArg(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        fail(QStringLiteral("%1 不是整数").arg(text));
    return n;
}

} // namespace

ScriptRunner::ScriptRunner(MainForm &form, fx::ScriptedUi &ui) : m_form(form), m_ui(ui) {}

void ScriptRunner::execute(const QStringList &args)
{
    const QString cmd = args.value(0).toLower();
    if (fx::shell::runDialogCommand(args, m_ui)) {
        // A window that is open takes a form action now; a dialog takes it when it opens.
        if (cmd == QLatin1String("form"))
            if (QWidget *open = loadedForm(args[1]))
                m_ui.applyFormActions(open);
    } else if (cmd == QLatin1String("toolbar")) {
        needArgs(args, 2, 2, "toolbar FORM INDEX");
        QWidget *f = openForm(args[1]);
        const int index = numberArg(args[2]);
        // The main window's own toolbar, not a button of the same name on a child window's.
        auto *main = qobject_cast<MainForm *>(f);
        // On child windows the toolbar actions are found by the object name ButtonN, so index 5
        // looks for "Button5".
        auto *button = main ? main->button(index) : f->findChild<QAction *>(QStringLiteral("Button%1").arg(index));
        if (!button)
            fail(QStringLiteral("窗口 %1 的工具栏没有按钮 %2").arg(args[1]).arg(index));
        // A disabled button fails the command instead of being triggered.
        if (!button->isEnabled())
            fail(QStringLiteral("按钮 %1(%2)不可用").arg(index).arg(button->text()));
        // The line is written before trigger, so it comes ahead of anything the click itself
        // writes to the transcript.
        m_ui.record(QStringLiteral("toolbar %1 %2 %3").arg(args[1]).arg(index).arg(button->text()));
        button->trigger();
    } else if (cmd == QLatin1String("select")) {
        needArgs(args, 3, 4, "select FORM GRID ROW [COLUMN]");
        QTableView *g = gridOf(args[1], args[2]);
        const int row = numberArg(args[3]);
        // Rows count from 1, with 0 as the heading, so rowCount itself is the last row allowed;
        // row 3 makes model row 2 current.
        if (row < 0 || row > g->model()->rowCount())
            fail(QStringLiteral("表格 %1 没有第 %2 行").arg(args[2]).arg(row));
        // Without COLUMN the current column stays; a grid with no current cell reports column -1,
        // which qMax turns into 0.
        const int column = args.size() > 4 ? numberArg(args[4]) : qMax(g->currentIndex().column(), 0);
        setCurrentCell(g, row - 1, column);
    } else if (cmd == QLatin1String("dblclick")) {
        needArgs(args, 4, 4, "dblclick FORM GRID ROW COLUMN");
        QTableView *g = gridOf(args[1], args[2]);
        const int row = numberArg(args[3]), column = numberArg(args[4]);
        // Unlike select, the column is range-checked too, while row may again run from 0 to
        // rowCount.
        if (row < 0 || row > g->model()->rowCount() || column < 0 || column >= g->model()->columnCount())
            fail(QStringLiteral("表格 %1 没有单元格 %2,%3").arg(args[2]).arg(row).arg(column));
        // A double-click on the heading lands on the column's first data row.
        setCurrentCell(g, qMax(row, 1) - 1, column);
        // The cell is made current before the form's type is checked, so on a form without a
        // double-click handler the selection has still moved.
        QWidget *f = openForm(args[1]);
        if (auto *data = qobject_cast<DataForm *>(f))
            data->dblClick();
        else if (auto *dis = qobject_cast<DisForm *>(f))
            dis->dblClick();
        else
            fail(QStringLiteral("窗口 %1 的表格不响应双击").arg(args[1]));
    } else if (cmd == QLatin1String("pick")) {
        needArgs(args, 2, 2, "pick FORM ENTRY");
        QWidget *f = openForm(args[1]);
        // Only DataForm and DisForm windows take a pick; any other form fails the command.
        if (auto *data = qobject_cast<DataForm *>(f))
            data->pick(args[2]);
        else if (auto *dis = qobject_cast<DisForm *>(f))
            dis->pick(args[2]);
        else
            fail(QStringLiteral("窗口 %1 没有筛选列表").arg(args[1]));
    } else if (cmd == QLatin1String("print")) {
        needArgs(args, 2, 2, "print FORM GRID");
        QTableView *g = gridOf(args[1], args[2]);
        // One transcript line per row that flexRows reports, with the cells in column order joined
        // by tabs.
        for (int r = 0; r < flexRows(g); ++r) {
            QStringList cells;
            for (int c = 0; c < g->model()->columnCount(); ++c)
                cells << flexText(g, r, c);
            m_ui.record(cells.join(QLatin1Char('\t')));
        }
    } else if (cmd == QLatin1String("preview")) {
        needArgs(args, 2, 2, "preview pdf FILE");
        // The first word must be "pdf" in any letter case; anything else is refused with the
        // usage.
        if (args[1].compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("用法: preview pdf FILE"));
        auto *show = qobject_cast<BjShowForm *>(loadedForm(QStringLiteral("bjShowForm")));
        // Needs the bjShowForm window loaded and MyPrint not null.
        if (!show || !show->MyPrint())
            fail(QStringLiteral("没有显示中的报价"));
        QString why;
        if (!fx::preview::savePdf(show->MyPrint()->document(), args[2], &why))
            fail(QStringLiteral("PDF文件写入失败:") + why);
        // The transcript line carries the page count, for example "preview pdf out.pdf (3页)".
        m_ui.record(QStringLiteral("preview pdf %1 (%2页)").arg(args[2]).arg(show->MyPrint()->pages().count()));
    } else if (cmd == QLatin1String("caption")) {
        needArgs(args, 1, 1, "caption FORM");
        m_ui.record(QStringLiteral("caption %1 %2").arg(args[1], openForm(args[1])->windowTitle()));
    } else if (cmd == QLatin1String("answerwhen")) {
        // A question that comes or not, as another program's timing decides.
        needArgs(args, 2, 2, "answerwhen TEXT ANSWER");
        m_ui.answerWhen(args[1], args[2]);
    } else {
        // Any name that neither the shell's dialog commands nor the branches above take fails,
        // quoting the word as typed.
        fail(QStringLiteral("未知命令 %1").arg(args.value(0)));
    }
    // What a command left for later (a job to load again once it is over).
    QCoreApplication::sendPostedEvents();
}

int ScriptRunner::run(const QString &script)
{
    // The second lambda lets the line runner stop after the command that sets ended.
    return fx::shell::runScriptLines(
        script, m_ui, [this](const QStringList &args) { execute(args); }, [this] { return ended; });
}

} // namespace stockvault
