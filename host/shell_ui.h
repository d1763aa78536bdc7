#pragma once
// The user interface services of the shell's window: the suite's own
// dialogs, message boxes and file dialogs as usual, with two differences a
// spreadsheet program makes. A modal dialog of an add-in may be hidden while
// its command goes on, and a range input box (InputBox of type 8) hides the
// dialogs that asked for it, so that the user picks the range on the grid.
#include "platform/ui/ui_services.h"

#include <QList>
#include <QPointer>
#include <functional>

class QDialog;

namespace fx::shell {

class ShellUi : public UiServices {
public:
    explicit ShellUi(UiServices &base) : m_base(base) {}

    // The address of the grid's selection, for the range input box; called
    // again whenever the selection changes while the box is up.
    std::function<QString()> selectionAddress;
    // Registers a callback the window calls when its selection changes.
    std::function<void(std::function<void()>)> watchSelection;
    // Called with true while a range is being picked (the window locks its menus).
    std::function<void(bool)> picking;

    MsgAnswer messageBox(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon, MsgDefault defaultButton) override
    {
        return m_base.messageBox(text, title, buttons, icon, defaultButton);
    }
    InputResult inputBox(const QString &prompt, const QString &title, const QString &defaultText) override
    {
        return m_base.inputBox(prompt, title, defaultText);
    }
    InputResult rangeInputBox(const QString &prompt, const QString &title, const QString &defaultText) override;
    QString browseFolder(const QString &title) override { return m_base.browseFolder(title); }
    QString openFileName(const QString &title, const QString &dir, const QString &filter) override
    {
        return m_base.openFileName(title, dir, filter);
    }
    QString saveFileName(const QString &title, const QString &dir, const QString &filter) override
    {
        return m_base.saveFileName(title, dir, filter);
    }
    int execDialog(QDialog *dialog) override;
    void showWindow(QWidget *window) override { m_base.showWindow(window); }
    bool startProgram(const QString &program, const QStringList &arguments, WindowStyle style) override
    {
        return m_base.startProgram(program, arguments, style);
    }
    bool openDocument(const QString &path) override { return m_base.openDocument(path); }
    void showHelpPage(const QString &path) override { m_base.showHelpPage(path); }
    void wait(double seconds) override { m_base.wait(seconds); }
    void setClipboardText(const QString &text) override { m_base.setClipboardText(text); }
    QString clipboardText() override { return m_base.clipboardText(); }
    void setClipboardImage(const QImage &image) override { m_base.setClipboardImage(image); }
    QImage clipboardImage() override { return m_base.clipboardImage(); }
    quint64 clipboardSerial() override { return m_base.clipboardSerial(); }
    void processEvents() override { m_base.processEvents(); }
    void waitNotice(const QString &text, bool first) override { m_base.waitNotice(text, first); }

private:
    UiServices &m_base;
    QList<QPointer<QDialog>> m_modal; // the dialogs shown modally, innermost last
    bool m_picking = false;
};

} // namespace fx::shell
