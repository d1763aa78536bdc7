#pragma once
// The shell's script language (the automation the end-to-end tests use): one
// command a line, "#" starts a comment, arguments separated by blanks, an
// argument with blanks in double quotes ("" inside quotes is one quote).
#include <QString>
#include <QStringList>

#include <functional>

namespace fx {
class ScriptedUi;
}

namespace fx::shell {

class Shell;

// Splits one line into its arguments; false (with the reason) on an unclosed quote.
bool splitScriptLine(const QString &line, QStringList &args, QString *error = nullptr);

// What every program's script mode shares.
// Runs a script line by line, each line's arguments through `execute`: 0 when
// it ran to its end (or `stop`, when given, turned true after a line), 1 when
// a command threw (its message recorded as "error script line N: ...") or a
// dialog asked for an answer the script did not give.
int runScriptLines(const QString &script, ScriptedUi &ui, const std::function<void(const QStringList &)> &execute,
                   const std::function<bool()> &stop = {});
// Throws CommandError ("用法: " and the usage) unless the command has min to
// max arguments.
void needScriptArgs(const QStringList &args, int min, int max, const char *usage);
// The dialog commands: "answer TEXT | answer --cancel" (either with
// "--after FILE": given once another program made the file) and "form FORM CONTROL
// VALUE | form FORM click CONTROL", and "waitfile FILE" (goes on once another
// program has made the file, so two programs take turns); false for any
// other command.
bool runDialogCommand(const QStringList &args, ScriptedUi &ui);

class ScriptRunner {
public:
    ScriptRunner(Shell &shell, ScriptedUi &ui);
    // Runs a whole script; 0 when it ran to its end, 1 when a command failed or
    // a dialog asked for an answer the script did not give.
    int run(const QString &script);
    // Runs one command; throws CommandError when it fails.
    void execute(const QStringList &args);

private:
    // The editing commands (undo, paste, insert ...); false for another command.
    bool editCommand(const QStringList &args);
    Shell &m_shell;
    ScriptedUi &m_ui;
};

} // namespace fx::shell
