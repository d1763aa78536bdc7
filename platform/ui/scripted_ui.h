#pragma once
// UiServices for tests and the shell's --script mode: answers come from one
// queue (message boxes, input boxes, range picks, file and folder dialogs),
// dialogs get queued control actions by form name, and every call is written
// to the transcript, one event a line.
#include "platform/ui/ui_services.h"

#include <QList>
#include <QMap>
#include <QStringList>

namespace fx {

class ScriptedUi : public UiServices {
public:
    struct FormAction {
        QString control;   // object name of the control
        QString value;     // value to set; empty for a click
        bool click = false;
    };

    // Answers: "Yes", "No", "OK", "Cancel", ... for message boxes ("Enter": the
    // box's default button, as a user pressing Enter; "Escape" or "Close":
    // the button Escape and the title bar's close box give); any text for
    // input boxes and dialogs ("Enter": the box's text as it stands, its
    // default; "Escape", "Close": cancelled); answerCancel() cancels the
    // next one. With
    // afterFile the answer is given once another program has made that file
    // (events are served meanwhile), as a user answers when his turn comes.
    void answer(const QString &text, const QString &afterFile = QString());
    void answerCancel(const QString &afterFile = QString());
    // A standing answer: every message box whose text holds `fragment` is
    // answered so, before the queue is asked (for questions that come or not,
    // as another program's timing decides).
    void answerWhen(const QString &fragment, const QString &text);
    // formSet on a tab widget shows the page of that caption (or index);
    // formClick on a menu item (a QAction) triggers it; formSet on a tree
    // widget clicks the node of that full path (series\name) and expands
    // it when it is a collapsed node with children; formClick on a tree
    // double-clicks its current node.
    void formSet(const QString &form, const QString &control, const QString &value);
    void formClick(const QString &form, const QString &control);

    const QStringList &transcript() const { return m_transcript; }
    void clearTranscript() { m_transcript.clear(); }
    // True when a dialog asked for an answer that was not queued.
    bool unanswered() const { return m_unanswered; }
    // Where the last file dialog started (its folder or proposed file).
    QString lastFileDialogStart() const { return m_fileDialogStart; }
    int pendingAnswers() const { return int(m_answers.size()); }
    // Optional echo of every transcript line (the shell prints them as they come).
    std::function<void(const QString &)> echo;
    // Called for a range input box before the queue is asked (the shell's grid pick).
    std::function<bool(InputResult &)> rangePicker;

    MsgAnswer messageBox(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon, MsgDefault defaultButton) override;
    InputResult inputBox(const QString &prompt, const QString &title, const QString &defaultText) override;
    InputResult rangeInputBox(const QString &prompt, const QString &title, const QString &defaultText) override;
    QString browseFolder(const QString &title) override;
    QString openFileName(const QString &title, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &dir, const QString &filter) override;
    int execDialog(QDialog *dialog) override;
    void showWindow(QWidget *window) override;
    // Records and applies the queued form actions; the window is shown only once placed.
    void showHostedWindow(QWidget *window) override;
    bool startProgram(const QString &program, const QStringList &arguments, WindowStyle style) override;
    bool openDocument(const QString &path) override;
    void showHelpPage(const QString &path) override;
    void wait(double seconds) override;
    // Records "wait TEXT" once a wait is first shown.
    void waitNotice(const QString &text, bool first) override;
    void setClipboardText(const QString &text) override { m_clipboard = text; m_clipboardImage = QImage(); ++m_clipboardSerial; }
    QString clipboardText() override { return m_clipboard; }
    void setClipboardImage(const QImage &image) override { m_clipboardImage = image; m_clipboard.clear(); ++m_clipboardSerial; }
    QImage clipboardImage() override { return m_clipboardImage; }
    quint64 clipboardSerial() override { return m_clipboardSerial; }

    // Documents that "open" with a desktop program; by default every one does.
    std::function<bool(const QString &)> documentOpens;
    // Programs that "start" successfully; by default every start succeeds.
    std::function<bool(const QString &, const QStringList &)> programStarts;
    // Applies the queued actions of a window's form name now (used for modeless windows too).
    void applyFormActions(QWidget *window);

    void record(const QString &line);

private:
    struct Answer { bool cancel = false; QString text; QString afterFile; };
    bool takeAnswer(Answer &a, const QString &what);

    QList<Answer> m_answers;
    QList<std::pair<QString, QString>> m_standing; // fragment, answer
    QMap<QString, QList<FormAction>> m_forms; // keyed by lower-case form name
    QStringList m_transcript;
    QString m_clipboard;
    QImage m_clipboardImage;
    quint64 m_clipboardSerial = 1;
    bool m_unanswered = false;
    QString m_fileDialogStart;
};

// Waits until a file is there, serving events meanwhile (another program's
// turn in a script). It waits as long as the program that started this one
// runs, however long a busy machine keeps the other program; false once the
// starter has ended, as nobody is left to make the file.
bool waitForFile(const QString &path);

// Installs a ScriptedUi for the lifetime of the object (tests).
class ScopedScriptedUi {
public:
    ScopedScriptedUi() { setUi(&ui); }
    ~ScopedScriptedUi() { setUi(nullptr); }
    ScriptedUi ui;
};

} // namespace fx
