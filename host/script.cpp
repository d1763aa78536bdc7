/*
 * Runs the shell's headless scripts. Each line is split into words, dispatched by its first word
 * to a shell action, a dialog answer for the scripted UI or an editing command, and then checked
 * for a dialog the script left unanswered. runScriptLines owns the loop and turns the first error
 * into a recorded "error script line N" with status 1. ScriptRunner::execute and editCommand do
 * the dispatch and throw CommandError with a usage text on bad arguments. Print jobs a command
 * produced are announced when that command ends, whether or not it failed.
 */
#include "script.h"

#include "editing.h"
#include "shell.h"

#include "platform/excel/application.h"
#include "platform/ui/scripted_ui.h"

#include <QImage>

namespace fx::shell {

// Words are separated by whitespace, and a quote anywhere in a word toggles quoting, so quoted
// spaces stay inside the word. Inside quotes a doubled quote gives one quote, so `set A1 "say
// ""hi"""` yields set, A1 and say "hi", while "" alone gives an empty word. A blank or
// comment-only line returns true with no words.
bool splitScriptLine(const QString &line, QStringList &args, QString *error)
{
    args.clear();
    int i = 0;
    const int n = int(line.size());
    while (i < n) {
        while (i < n && line.at(i).isSpace())
            ++i;
        // '#' ends the line only at the start of a word; "a#b" stays one word.
        if (i >= n || line.at(i) == QLatin1Char('#'))
            break;
        QString arg;
        bool quoted = false;
        while (i < n) {
            const QChar c = line.at(i);
            if (quoted) {
                if (c == QLatin1Char('"')) {
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        arg += c;
                        i += 2;
                        continue;
                    }
                    quoted = false;
                } else {
                    arg += c;
                }
            } else if (c.isSpace()) {
                break;
            } else if (c == QLatin1Char('"')) {
                quoted = true;
            } else {
                arg += c;
            }
            ++i;
        }
        // A line that ends inside quotes fails with the error text. The words split before it
        // remain in args.
        if (quoted) {
            if (error)
                *error = QStringLiteral("引号没有结束");
            return false;
        }
        args << arg;
    }
    return true;
}

// The count leaves out the command word. "set A1" gives 1, which lies within 1..2; "set" alone
// gives 0 and throws the usage text.
void needScriptArgs(const QStringList &args, int min, int max, const char *usage)
{
    const int given = int(args.size()) - 1;
    if (given < min || given > max)
        throw CommandError(QStringLiteral("用法: %1").arg(QString::fromUtf8(usage)));
}

bool runDialogCommand(const QStringList &args, ScriptedUi &ui)
{
    const QString cmd = args.value(0).toLower();
    if (cmd == QLatin1String("answer")) {
        // "--after FILE": the answer waits for another program's turn.
        const char *usage = "answer TEXT [--after FILE] | answer --cancel [--after FILE]";
        needScriptArgs(args, 1, 3, usage);
        // The sizes accepted are 2 (answer TEXT) and 4 with "--after" as the third word. Three
        // words, or a fourth word without "--after" before it, are refused.
        if (args.size() == 3 || (args.size() == 4 && args[2] != QLatin1String("--after")))
            throw CommandError(QStringLiteral("用法: %1").arg(QString::fromUtf8(usage)));
        // This is empty when no --after was given.
        const QString after = args.value(3);
        // "--cancel" is compared case-sensitively; any other text is taken as the answer itself.
        if (args[1] == QLatin1String("--cancel"))
            ui.answerCancel(after);
        else
            ui.answer(args[1], after);
        return true;
    }
    if (cmd == QLatin1String("form")) {
        needScriptArgs(args, 3, 3, "form FORM CONTROL VALUE | form FORM click CONTROL");
        // When the second word is "click", in any case, the third word names the control to click.
        // Otherwise the second word names the control and the third is its value.
        if (args[2].compare(QLatin1String("click"), Qt::CaseInsensitive) == 0)
            ui.formClick(args[1], args[3]);
        else
            ui.formSet(args[1], args[2], args[3]);
        return true;
    }
    if (cmd == QLatin1String("waitfile")) {
        // Another program's turn: the script goes on once that program has
        // made the file (events are served meanwhile). It waits as long as
        // the program that started this one runs, however long a busy
        // machine keeps the other program; once the starter has ended,
        // nobody is left to make the file.
        needScriptArgs(args, 1, 1, "waitfile FILE");
        if (!waitForFile(args[1]))
            throw CommandError(QStringLiteral("等待文件 %1 时，启动脚本的程序已经结束").arg(args[1]));
        // The line is recorded only after the file has appeared.
        ui.record(QStringLiteral("waitfile ") + args[1]);
        return true;
    }
    // False means the word is not a dialog command, so the caller goes on to its other commands.
    return false;
}

int runScriptLines(const QString &script, ScriptedUi &ui, const std::function<void(const QStringList &)> &execute,
                   const std::function<bool()> &stop)
{
    const QStringList lines = script.split(QLatin1Char('\n'));
    // The stop function is checked before each line. When it returns true, the loop ends with
    // status 0.
    for (int i = 0; i < lines.size() && !(stop && stop()); ++i) {
        QString line = lines[i];
        // Drops the carriage return of CRLF line ends.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QStringList args;
        QString why;
        try {
            if (!splitScriptLine(line, args, &why))
                throw CommandError(why);
            if (args.isEmpty())
                continue;
            execute(args);
        } catch (const CommandError &e) {
            // Line numbers are 1-based. The first failing line ends the run with status 1, and the
            // lines after it are not run.
            ui.record(QStringLiteral("error script line %1: %2").arg(i + 1).arg(e.message()));
            return 1;
        } catch (const std::exception &e) {
            // Any other standard exception also becomes a recorded error, carrying its what()
            // text.
            ui.record(QStringLiteral("error script line %1: %2").arg(i + 1).arg(QString::fromUtf8(e.what())));
            return 1;
        }
        // A dialog the script did not answer fails the line, even when the command itself
        // succeeded.
        if (ui.unanswered()) {
            ui.record(QStringLiteral("error script line %1: 对话框没有得到脚本的回答").arg(i + 1));
            return 1;
        }
    }
    return 0;
}

ScriptRunner::ScriptRunner(Shell &shell, ScriptedUi &ui) : m_shell(shell), m_ui(ui) {}

namespace {
void needArgs(const QStringList &args, int min, int max, const char *usage) { needScriptArgs(args, min, max, usage); }
} // namespace

void ScriptRunner::execute(const QStringList &args)
{
    // The print jobs a command wrote are told when it ends, failed or not,
    // with the files they became.
    struct Announce {
        Shell &shell;
        ~Announce() { shell.announcePrintJobs(); }
    } announce{m_shell};
    // The command word is matched case-insensitively, while the arguments keep their case. The
    // order is: shell commands first, then dialog commands, which run inside the condition (hence
    // the empty branch), then the remaining shell commands, and editCommand last. A word none of
    // them knows throws an unknown-command error.
    const QString cmd = args.value(0).toLower();
    if (cmd == QLatin1String("open")) {
        needArgs(args, 1, 1, "open PATH");
        m_shell.openWorkbook(args[1]);
    } else if (cmd == QLatin1String("new")) {
        needArgs(args, 0, 0, "new");
        m_shell.newWorkbook();
    } else if (cmd == QLatin1String("sheet")) {
        needArgs(args, 1, 1, "sheet NAME");
        m_shell.activateSheet(args[1]);
    } else if (cmd == QLatin1String("select")) {
        needArgs(args, 1, 1, "select RANGE");
        m_shell.select(args[1]);
    } else if (cmd == QLatin1String("set")) {
        needArgs(args, 1, 2, "set CELL VALUE");
        m_shell.setCell(args[1], args.value(2));
    } else if (cmd == QLatin1String("save")) {
        needArgs(args, 0, 1, "save [PATH]");
        m_shell.save(args.value(1));
    } else if (runDialogCommand(args, m_ui)) {
    } else if (cmd == QLatin1String("macro")) {
        needArgs(args, 1, 1, "macro NAME");
        m_shell.runMacro(args[1]);
    } else if (cmd == QLatin1String("bars")) {
        needArgs(args, 0, 0, "bars");
        for (const QString &line : m_shell.describeCommandBars())
            m_ui.record(line);
    } else if (cmd == QLatin1String("click")) {
        needArgs(args, 2, 2, "click BAR CAPTION | click BAR POPUP/ENTRY");
        m_shell.click(m_shell.findControl(args[1], args[2]));
    } else if (cmd == QLatin1String("print")) {
        needArgs(args, 1, 1, "print RANGE");
        for (const QString &row : m_shell.displayedRows(args[1]))
            m_ui.record(row);
    } else if (cmd == QLatin1String("clipboard")) {
        needArgs(args, 2, 2, "clipboard image FILE | clipboard text TEXT");
        if (args[1].compare(QLatin1String("text"), Qt::CaseInsensitive) == 0) {
            // Text copied in another program; "\t" and "\n" stand for tabs and line ends.
            QString text = args[2];
            // The two-character sequences backslash-t and backslash-n are replaced, so "a\tb\nc"
            // becomes a, tab, b, line end, c.
            text.replace(QLatin1String("\\t"), QLatin1String("\t")).replace(QLatin1String("\\n"), QLatin1String("\n"));
            m_ui.setClipboardText(text);
            return;
        }
        if (args[1].compare(QLatin1String("image"), Qt::CaseInsensitive) != 0)
            throw CommandError(QStringLiteral("用法: clipboard image FILE | clipboard text TEXT"));
        const QImage image(args[2]);
        // A null image means the file is missing or cannot be read as an image.
        if (image.isNull())
            throw CommandError(QStringLiteral("不是可读的图片文件：%1").arg(args[2]));
        m_ui.setClipboardImage(image);
    } else if (cmd == QLatin1String("printout")) {
        // File ▸ Print of the active sheet, to the printer the script chose.
        needArgs(args, 0, 0, "printout");
        m_shell.printActiveSheet();
    } else if (cmd == QLatin1String("printer")) {
        needArgs(args, 2, 2, "printer pdf FILE");
        if (args[1].compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
            throw CommandError(QStringLiteral("用法: printer pdf FILE"));
        m_shell.printToPdf(args[2]);
    } else if (!editCommand(args)) {
        throw CommandError(QStringLiteral("未知命令 %1").arg(args.value(0)));
    }
}

// Returns false for a word it does not know, so that execute reports it as an unknown command.
bool ScriptRunner::editCommand(const QStringList &args)
{
    Editing &e = m_shell.editing();
    const QString cmd = args.value(0).toLower();
    // A number that does not parse throws the usage text of its command; "width wide", for
    // example, throws the width usage.
    auto toInt = [](const QString &text, const char *usage) {
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok)
            throw CommandError(QStringLiteral("用法: %1").arg(QString::fromUtf8(usage)));
        return n;
    };
    auto toDouble = [](const QString &text, const char *usage) {
        bool ok = false;
        const double n = text.toDouble(&ok);
        if (!ok)
            throw CommandError(QStringLiteral("用法: %1").arg(QString::fromUtf8(usage)));
        return n;
    };
    if (cmd == QLatin1String("undo") || cmd == QLatin1String("redo")) {
        needArgs(args, 0, 0, "undo | redo");
        // Records "undo" or "redo" followed by the label that Editing returns.
        const QString label = cmd == QLatin1String("undo") ? e.undo() : e.redo();
        m_ui.record(QStringLiteral("%1 %2").arg(cmd, label));
    } else if (cmd == QLatin1String("copy")) {
        needArgs(args, 0, 0, "copy");
        e.copy();
    } else if (cmd == QLatin1String("cut")) {
        needArgs(args, 0, 0, "cut");
        e.cut();
    } else if (cmd == QLatin1String("paste")) {
        needArgs(args, 0, 0, "paste");
        e.paste();
    } else if (cmd == QLatin1String("clear")) {
        needArgs(args, 0, 0, "clear");
        e.clearContents();
    } else if (cmd == QLatin1String("fill")) {
        needArgs(args, 1, 1, "fill down | fill right");
        if (args[1].compare(QLatin1String("down"), Qt::CaseInsensitive) == 0)
            e.fillDown();
        else if (args[1].compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
            e.fillRight();
        else
            throw CommandError(QStringLiteral("用法: fill down | fill right"));
    } else if (cmd == QLatin1String("insert") || cmd == QLatin1String("delete")) {
        needArgs(args, 1, 1, "insert rows|columns|sheet | delete rows|columns|sheet");
        const QString what = args[1].toLower();
        const bool insert = cmd == QLatin1String("insert");
        if (what == QLatin1String("rows"))
            insert ? e.insertRows() : e.deleteRows();
        else if (what == QLatin1String("columns"))
            insert ? e.insertColumns() : e.deleteColumns();
        else if (what == QLatin1String("sheet"))
            insert ? e.insertSheet() : e.deleteSheet();
        else
            throw CommandError(QStringLiteral("用法: insert rows|columns|sheet | delete rows|columns|sheet"));
    } else if (cmd == QLatin1String("rename")) {
        needArgs(args, 1, 1, "rename NAME");
        e.renameSheet(args[1]);
    } else if (cmd == QLatin1String("movesheet")) {
        needArgs(args, 1, 1, "movesheet POSITION");
        e.moveSheet(toInt(args[1], "movesheet POSITION"));
    } else if (cmd == QLatin1String("hidesheet")) {
        needArgs(args, 0, 0, "hidesheet");
        e.hideSheet();
    } else if (cmd == QLatin1String("unhidesheet")) {
        needArgs(args, 1, 1, "unhidesheet NAME");
        e.unhideSheet(args[1]);
    } else if (cmd == QLatin1String("width")) {
        needArgs(args, 1, 1, "width CHARACTERS");
        e.setColumnWidth(toDouble(args[1], "width CHARACTERS"));
    } else if (cmd == QLatin1String("height")) {
        needArgs(args, 1, 1, "height POINTS");
        e.setRowHeight(toDouble(args[1], "height POINTS"));
    } else if (cmd == QLatin1String("format")) {
        needArgs(args, 1, 1, "format NUMBERFORMAT");
        e.setNumberFormat(args[1]);
    } else if (cmd == QLatin1String("freeze")) {
        needArgs(args, 0, 1, "freeze [off]");
        // With no argument, or any word other than "off" in any case, the panes freeze; "off"
        // unfreezes them.
        e.freezePanes(args.value(1).compare(QLatin1String("off"), Qt::CaseInsensitive) != 0);
    } else if (cmd == QLatin1String("zoom")) {
        needArgs(args, 1, 1, "zoom PERCENT");
        // Zoom goes through the static Editing::setZoom on the active sheet, so it needs an open
        // workbook with an active sheet.
        excel::Workbook *book = m_shell.application()->activeWorkbook();
        if (!book || !book->activeSheet())
            throw CommandError(QStringLiteral("没有打开的工作簿"));
        Editing::setZoom(book->activeSheet(), toInt(args[1], "zoom PERCENT"));
    } else if (cmd == QLatin1String("sort")) {
        needArgs(args, 1, 3, "sort COLUMN [desc] [header]");
        // Up to two flags are allowed, each "desc" or "header" in any case and in either order,
        // such as "sort 2 header desc".
        const QStringList flags = args.mid(2);
        for (const QString &f : flags)
            if (f.compare(QLatin1String("desc"), Qt::CaseInsensitive) && f.compare(QLatin1String("header"), Qt::CaseInsensitive))
                throw CommandError(QStringLiteral("用法: sort COLUMN [desc] [header]"));
        e.sort(toInt(args[1], "sort COLUMN [desc] [header]"), flags.contains(QLatin1String("desc"), Qt::CaseInsensitive),
               flags.contains(QLatin1String("header"), Qt::CaseInsensitive));
    } else if (cmd == QLatin1String("find")) {
        needArgs(args, 1, 2, "find TEXT [workbook]");
        const bool book = args.value(2).compare(QLatin1String("workbook"), Qt::CaseInsensitive) == 0;
        if (args.size() > 2 && !book)
            throw CommandError(QStringLiteral("用法: find TEXT [workbook]"));
        if (e.find(args[1], book, false, false)) {
            excel::Worksheet *s = m_shell.application()->activeWorkbook()->activeSheet();
            // Records the sheet's name and the active cell's address without '$', for example
            // "found Sheet1!B3".
            m_ui.record(QStringLiteral("found %1!%2").arg(s->name(), s->cells(s->activeRow(), s->activeColumn()).address(false, false)));
        } else {
            m_ui.record(QStringLiteral("not found"));
        }
    } else if (cmd == QLatin1String("replace")) {
        needArgs(args, 2, 3, "replace TEXT WITH [workbook]");
        const bool book = args.value(3).compare(QLatin1String("workbook"), Qt::CaseInsensitive) == 0;
        if (args.size() > 3 && !book)
            throw CommandError(QStringLiteral("用法: replace TEXT WITH [workbook]"));
        // Records the count that replaceAll returns.
        m_ui.record(QStringLiteral("replaced %1").arg(e.replaceAll(args[1], args[2], book, false, false)));
    } else {
        return false;
    }
    return true;
}

int ScriptRunner::run(const QString &script)
{
    // No stop function is passed, so the script runs to its last line or to its first error.
    return runScriptLines(script, m_ui, [this](const QStringList &args) { execute(args); });
}

} // namespace fx::shell
