#pragma once
// The help window: contents tree and search on the left, the page on the right,
// a toolbar with back, forward, contents page and print.
#include <QMainWindow>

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

private:
    void loadContents();
    void selectCurrentInContents();

    QString m_folder;
    QTextBrowser *m_browser = nullptr;
    QTreeWidget *m_contents = nullptr;
    QLineEdit *m_search = nullptr;
    QListWidget *m_results = nullptr;
    QAction *m_back = nullptr;
    QAction *m_forward = nullptr;
};

} // namespace fx::help
