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
class CommandBarControl;
class PdfPrintTarget;
class Workbook;
class Worksheet;
}

namespace fx::shell {

struct MacroContext;
class Editing;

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
// The drawing program RunCad starts (empty: the desktop's program for .dxf files).
QString cadProgramSetting();
void setCadProgramSetting(const QString &program);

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
    // Typing into a cell, as one step of the edit history.
    void setCell(const QString &cell, const QString &typed);
    // The user's own edits with their undo history.
    Editing &editing() { return *m_editing; }
    void save(const QString &path = QString());
    // The displayed texts of a range of the active sheet, a row a line, cells separated by a tab.
    QStringList displayedRows(const QString &address) const;

    // Runs a macro of the add-in workbook by name (any letter case). A
    // run-time error that reaches the macro is shown with its number and
    // description; screen updating is on again afterwards. Throws
    // CommandError for a name the table does not hold.
    void runMacro(const QString &name);

    // Sends the next print jobs to PDF files: FILE, or FILE1, FILE2 ... when
    // there are several (see excel::PdfPrintTarget).
    void printToPdf(const QString &file);
    // File ▸ Print of the active sheet, on the application's printer (a PDF
    // file after printToPdf); a failure is told by message.
    void printActiveSheet();
    // Tells the script's transcript each PDF job written since the last call
    // as "printed N FILE PAGES", with the file the job became; the script
    // calls it after every command, so the files named keep their names.
    void announcePrintJobs();

    // What the add-in workbook hands to a macro at this moment.
    MacroContext macroContext() const;

    // The shell starts: the permanent command bars of the last run come back
    // from the shell's settings, then the add-in workbook installs the suite's
    // menu and toolbar (MenuAdd of Cutledger.dataClass; nothing when that
    // class is not installed; a failure is reported as a macro's).
    void startUp();
    // The shell closes: temporary bars and controls go, the permanent ones
    // are written to the shell's settings.
    void shutDown();

    // Runs a command-bar control as a mouse click does: its on-action macro,
    // with run-time errors reported as runMacro reports them.
    void click(excel::CommandBarControl *control);
    // The control at a caption path on a bar ("CAPTION" or "POPUP/ENTRY"). A
    // caption matches as written, without its "&" access keys, without an
    // access key in brackets at its end ("Fenestrix(&M)" as "Fenestrix"), or
    // by its name before the key hint's blanks; the first visible match counts.
    // Throws CommandError when there is none or it cannot be clicked.
    excel::CommandBarControl *findControl(const QString &bar, const QString &path) const;
    // One line per command bar ("bar", name, kind, visible) and per control in
    // order ("control", bar or "BAR/POPUP" path, caption, macro, face,
    // begins-group), fields separated by tabs.
    QStringList describeCommandBars() const;

    // The macro that is running, empty when none. While one runs (its dialogs
    // and progress windows keep events flowing) the shell starts no other
    // macro and takes no change to the workbooks: those commands throw
    // CommandError with busyMessage().
    QString runningMacro() const { return m_running; }
    QString busyMessage() const;
    // The workbook a question is about while the shell holds more than one
    // (its name; "" with one workbook): the one a running command started
    // on, else the active one. Every question's title names it.
    QString questionWorkbook() const;
    // The same for a question about a given workbook (the closing's question
    // whether to save each one): its name while the shell holds more than one.
    QString questionWorkbook(const excel::Workbook *book) const;

private:
    excel::Workbook *activeWorkbook() const;
    excel::Worksheet *activeSheet() const;
    void reportError(int number, const QString &description);
    // Runs a macro, a control's on-action macro or the start-up's MenuAdd
    // under the name `name`: refused while another runs, errors reported.
    template <typename F>
    void guarded(const QString &name, F &&run);
    void refuseWhileRunning() const;

    QString m_installFolder;
    std::unique_ptr<excel::Application> m_app;
    ScriptedUi *m_script = nullptr;
    std::shared_ptr<excel::PdfPrintTarget> m_pdfTarget;
    QString m_running;
    QString m_runningBook; // what the running command's questions are about
    std::unique_ptr<Editing> m_editing;
};

} // namespace fx::shell
