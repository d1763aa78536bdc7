#pragma once
// Everything that in the original goes to the user or the operating system
// passes through UiServices: message boxes, input boxes, folder and file
// dialogs, modal dialogs, program starts, documents, waits, the clipboard.
// QtUiServices serves a person; ScriptedUi (scripted_ui.h) answers from a
// queue and records every call for tests and the shell's --script mode.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace fx {

// Message box buttons and answers use VB's numbers (vbOKOnly = 0 ... vbYes = 6).
enum class MsgButtons { OK = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class MsgAnswer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
// The button Enter presses (VB's vbDefaultButton1 … 3): a question whose
// first answer loses work ("是否替换?") defaults to the safe one.
enum class MsgDefault { First = 0, Second = 256, Third = 512 };
// The answer of that button among the buttons; the first where there is no such button.
MsgAnswer msgDefaultAnswer(MsgButtons buttons, MsgDefault defaultButton);
// The answer Escape and the title bar's close box give: Cancel where the box
// has it, the only button of a box with one, else Abort or No (the button
// that declines).
MsgAnswer msgEscapeAnswer(MsgButtons buttons);

QString msgAnswerName(MsgAnswer a);          // "OK", "Yes" ...
bool msgAnswerFromName(const QString &name, MsgAnswer &a);

// Window style of a started program (VB's Shell styles).
enum class WindowStyle { Hide = 0, NormalFocus = 1, MinimizedFocus = 2, Maximized = 3, NormalNoFocus = 4, MinimizedNoFocus = 6 };

struct InputResult {
    bool cancelled = true;
    QString text;
};

class UiServices {
public:
    virtual ~UiServices() = default;

    virtual MsgAnswer messageBox(const QString &text, const QString &title, MsgButtons buttons = MsgButtons::OK,
                                 MsgIcon icon = MsgIcon::None, MsgDefault defaultButton = MsgDefault::First) = 0;
    virtual InputResult inputBox(const QString &prompt, const QString &title, const QString &defaultText = QString()) = 0;
    // Excel's InputBox of type 8: a range address picked by the user ("" / cancelled when none).
    virtual InputResult rangeInputBox(const QString &prompt, const QString &title, const QString &defaultText = QString()) = 0;
    // Folder browser: the chosen folder, or "" on cancel.
    virtual QString browseFolder(const QString &title) = 0;
    // File dialogs: the chosen path, or "" on cancel. filter as Qt's "Text (*.txt)".
    virtual QString openFileName(const QString &title, const QString &dir, const QString &filter) = 0;
    virtual QString saveFileName(const QString &title, const QString &dir, const QString &filter) = 0;

    // Shows a dialog modally and returns QDialog::exec's result. The scripted
    // implementation applies the queued form actions instead of blocking.
    virtual int execDialog(QDialog *dialog) = 0;
    // Shows a modeless window (the viewer, the progress window ...).
    virtual void showWindow(QWidget *window) = 0;
    // Shows a window that another window hosts (a panel in a command bar's
    // strip): the host shows it where it places it, so a window not placed yet
    // stays hidden until then; one already placed is shown again.
    virtual void showHostedWindow(QWidget *window);

    // Starts a program with an argument list, never through a shell; false when it cannot start.
    virtual bool startProgram(const QString &program, const QStringList &arguments,
                              WindowStyle style = WindowStyle::NormalFocus) = 0;
    // Opens a document with the desktop's default program; false when none could.
    virtual bool openDocument(const QString &path) = 0;
    // Shows a page of the manual in the help window (the viewer that
    // setHelpViewer registered; the desktop's program when none is).
    virtual void showHelpPage(const QString &path);
    // Excel's Application.Wait: waits the given seconds while the UI keeps repainting.
    virtual void wait(double seconds) = 0;

    virtual void setClipboardText(const QString &text) = 0;
    virtual QString clipboardText() = 0;
    // A picture on the clipboard (replacing what it held); a null image when it holds none.
    virtual void setClipboardImage(const QImage &image) = 0;
    virtual QImage clipboardImage() = 0;
    // Changes whenever the clipboard gets new content, from this program or another.
    virtual quint64 clipboardSerial() = 0;

    // Lets the UI repaint during long work on the one UI thread (VB's DoEvents).
    virtual void processEvents() {}
    // A wait for another program that lasts longer than a moment
    // (common/wait_notice.h): shows text in a small window in front, first
    // for the first report of the wait; an empty text closes it.
    virtual void waitNotice(const QString &text, bool first);
};

// The window a dialog opens over, always one of this program's own windows
// the user works in: the modal dialog on top, else a window just shown
// through showWindow that the window manager has not activated yet (it
// comes up in front of the active one), else the active window; when the
// program is not in front, the window of it that was active last, else the
// program's window (setProgramWindow). A tool window (a floating toolbar, a
// progress window, a notice) is never taken: its owner window is. nullptr
// when none is shown. Every dialog of the Qt implementation takes it as
// parent and comes up in front together with it (bringForwardWhenShown), so
// a question never stands alone over another program's window.
QWidget *dialogParent();

// The program's own window, which questions come over when no other window
// of the program is in front: fitFirstWindow sets it for every program's
// first window (Sashmill, which opens maximised, sets it itself).
void setProgramWindow(QWidget *window);

// Once `dialog` is shown: its owner window (its parent's window) is raised,
// then the dialog over it, which takes the keyboard. A question asked while
// another program is in front so comes over its own program's window,
// never alone over the other program's.
void bringForwardWhenShown(QWidget *dialog);

// A dialog made without a parent opens over dialogParent() for the time it
// is shown modally (execDialog of the Qt implementation and of the shell's);
// its owner is unchanged afterwards.
class DialogOverOwner {
public:
    explicit DialogOverOwner(QDialog *dialog);
    ~DialogOverOwner();
    DialogOverOwner(const DialogOverOwner &) = delete;
    DialogOverOwner &operator=(const DialogOverOwner &) = delete;

private:
    QPointer<QDialog> m_dialog;
    QWidget *m_parent = nullptr;
};

// What the questions and notices are about, where one program holds several
// of a kind (the workbook a shell's command works on while the shell holds
// more than one): the message boxes and input boxes of every implementation
// add it to their titles ("运行提示 - 1#楼.xlsx"). The source is asked at
// each question and gives "" when there is nothing to tell apart.
void setQuestionSubject(std::function<QString()> source);
// A question's title with its subject added.
QString questionTitle(const QString &title);

// While one lives, the questions are about `subject`, whatever the source
// names: a command that asks about several workbooks in turn (the shell's
// closing asks about each workbook it holds) titles each question with the
// one it asks about. An empty subject leaves the titles as they are given.
class QuestionsAbout {
public:
    explicit QuestionsAbout(const QString &subject);
    ~QuestionsAbout();
    QuestionsAbout(const QuestionsAbout &) = delete;
    QuestionsAbout &operator=(const QuestionsAbout &) = delete;

private:
    std::optional<QString> m_outer;
};

// Another program's window comes up in front of every window when it is
// mapped, also in front of a question or message this program shows
// meanwhile, which then waits unseen behind it. A command that may still
// ask or tell after starting a program with a window (the optimiser's plan
// window, then whether to replace cells with the results; a workbook handed
// to the shell, then where it was saved) keeps one of these while it runs:
// the starts of programs with a window (any style but Hide) and documents
// opened are kept and made, in order, when the last holder ends, after the
// boxes. A kept start is checked as it is asked for (false when the program
// cannot start or no program opens the document).
class ProgramStartsAfterQuestions {
public:
    ProgramStartsAfterQuestions();
    ~ProgramStartsAfterQuestions();
    ProgramStartsAfterQuestions(const ProgramStartsAfterQuestions &) = delete;
    ProgramStartsAfterQuestions &operator=(const ProgramStartsAfterQuestions &) = delete;
};

// For implementations of startProgram: true when a holder lives and a
// program of this style waits for it; `start` is then run when it ends.
bool keepProgramStart(WindowStyle style, std::function<void()> start);

// Loads Qt's own Chinese translations (dialog buttons, file and print dialogs)
// from the install folder's "translations" or Qt's translation folder. Every
// program calls it right after creating its application; false when none was found.
bool installChineseTranslations();

// The services in use: the Qt implementation unless a test or the shell set another.
UiServices &ui();
// Installs services (not owned); nullptr restores the default Qt implementation.
void setUi(UiServices *services);

// The help window that showHelpPage uses (registered by the help library).
void setHelpViewer(std::function<void(const QString &)> viewer);

// Runs an event handler; a VbError or other exception that escapes it ends
// the handler with a message box naming the error, and the program goes on.
void guardHandler(const std::function<void()> &handler);

} // namespace fx
