#pragma once
// mainForm: the program's frame. A multiple-document window with a
// background picture and the toolbar Toolbar1; the working windows and the
// About box are modeless children inside it, one copy each.
#include <QMainWindow>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QToolBar;

namespace sashmill {

class MainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit MainForm(QWidget *parent = nullptr);

    // The toolbar's buttons by number (1 … 5); other numbers do nothing.
    void toolbarClick(int button);

    // Shows the child of that form name: brings an open one to the front,
    // otherwise makes it with make, centres it in the client area and shows it.
    QWidget *showChild(const QString &formName, const std::function<QWidget *()> &make);
    QWidget *child(const QString &formName) const;
    // Closes (unloads) the child that holds this form.
    static void unloadForm(QWidget *form);

    void showWinForm();
    void showXcForm();
    void showGjForm();
    void showAbout();

    // Ends the program at once (toolbar button 5); tests replace it.
    std::function<void()> endProgram;

private:
    QMdiSubWindow *subWindowOf(const QString &formName) const;
    QMdiArea *m_area = nullptr;
    QToolBar *m_toolbar = nullptr;
};

// The main window of the running program (the last one made).
MainForm *mainForm();

} // namespace sashmill
