#pragma once
// The help window: contents tree and search on the left, the page on the right,
// a toolbar with back, forward, contents page and print.
#include <QMainWindow>
#include <QPointer>

class QAction;
class QPrinter;
class QLineEdit;
class QListWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace fx::help {

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HelpWindow(const QString &folder, QWidget *parent = nullptr);

    // Shows the page file (absolute path or a name inside the manual's folder).
    void showPage(const QString &path);
    QString folder() const { return m_folder; }

    // Shows the window in front and usable while a modal dialog is open: it
    // belongs to the modal dialog on top (so that dialog does not block it and
    // it stays above it) until that dialog closes, then to the next one.
    void showInFront();

    // The one help window of this process, created on first use.
    static HelpWindow *instance(const QString &folder);
    static HelpWindow *existing();

    QTextBrowser *browser() const { return m_browser; }
    QTreeWidget *contents() const { return m_contents; }
    QLineEdit *searchEdit() const { return m_search; }
    QListWidget *results() const { return m_results; }
    QAction *backAction() const { return m_back; }
    QAction *forwardAction() const { return m_forward; }

    void runSearch();
    // Asks for a printer and prints the page shown.
    void print();
    // Prints the page shown on the printer given; a PDF file gets its Chinese
    // text made searchable. False when the file could not be made so.
    bool printTo(QPrinter &printer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followModalDialog();
    void loadContents();
    void selectCurrentInContents();

    QString m_folder;
    QTextBrowser *m_browser = nullptr;
    QTreeWidget *m_contents = nullptr;
    QLineEdit *m_search = nullptr;
    QListWidget *m_results = nullptr;
    QAction *m_back = nullptr;
    QAction *m_forward = nullptr;
    QPointer<QWidget> m_owner; // the modal dialog the window belongs to for now
};

} // namespace fx::help
