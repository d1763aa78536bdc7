#pragma once
// The workbook shell: one spreadsheet application with its open workbooks,
// the install folder handed to the add-ins, and the add-in workbook's macros.
// The script runner and the windows work through it.
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace fx {
class ScriptedUi;
}
namespace fx::excel {
class Application;
class Workbook;
class Worksheet;
}

namespace fx::shell {

struct MacroContext;

// A shell command that cannot be carried out (a file that does not open, a
// sheet that does not exist, a bad address ...).
class CommandError : public std::runtime_error {
public:
    explicit CommandError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The install folder handed to the add-ins: the one given on the command line,
// else the shell's own setting, else the folder the build assembled (the
// program's own folder). Returned without trailing separator.
QString resolveInstallFolder(const QString &fromCommandLine, const QString &fromSettings, const QString &programFolder);
// The shell's own setting of the install folder.
QString installFolderSetting();
void setInstallFolderSetting(const QString &folder);

class Shell {
public:
    explicit Shell(const QString &installFolder);
    ~Shell();

    QString installFolder() const { return m_installFolder; }
    void setInstallFolder(const QString &folder);
    excel::Application *application() const { return m_app.get(); }

    // In script mode run-time errors of macros are written to the transcript
    // as "error NUMBER DESCRIPTION" instead of a message box.
    void setScript(ScriptedUi *script) { m_script = script; }

    // Workbook commands; each throws CommandError when it cannot be done.
    excel::Workbook *openWorkbook(const QString &path);
    excel::Workbook *newWorkbook();
    void activateSheet(const QString &name);
    void select(const QString &address);
    void setCell(const QString &cell, const QString &typed);
    void save(const QString &path = QString());
    // The displayed texts of a range of the active sheet, a row a line, cells separated by a tab.
    QStringList displayedRows(const QString &address) const;

    // Runs a macro of the add-in workbook by name (any letter case). A
    // run-time error that reaches the macro is shown with its number and
    // description; screen updating is on again afterwards. Throws
    // CommandError for a name the table does not hold.
    void runMacro(const QString &name);

    // What the add-in workbook hands to a macro at this moment.
    MacroContext macroContext() const;

private:
    excel::Workbook *activeWorkbook() const;
    excel::Worksheet *activeSheet() const;
    void reportError(int number, const QString &description);

    QString m_installFolder;
    std::unique_ptr<excel::Application> m_app;
    ScriptedUi *m_script = nullptr;
};

} // namespace fx::shell
