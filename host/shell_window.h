#pragma once
// The shell's main window: the active workbook's sheet as a grid with its
// name box, formula bar and sheet tabs; File, Tools and Window menus; the
// Macros dialog that runs the add-in workbook's macros.
#include "platform/excel/command_bars.h"
#include "platform/excel/workbook.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QMap>
#include <QTimer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QMenu;
class QTabBar;


namespace fx::shell {

class Shell;
class SheetView;
class CommandBarView;

// Opens the shell's window with the given workbooks and runs the event loop.
int runWindow(const QString &installFolder, const QStringList &files);

// Tools ▸ Macros: the add-in workbook's macros; the chosen one runs when the dialog closes.
class MacrosDialog : public QDialog {
    Q_OBJECT
public:
    explicit MacrosDialog(QWidget *parent = nullptr);
    QString chosenMacro() const;

private:
    QLineEdit *m_name;
    QListWidget *m_list;
};

// Edit ▸ Find and Replace (Ctrl+F, Ctrl+H): over the sheet or the workbook.
class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindReplaceDialog(QWidget *parent = nullptr);
    void showReplace(bool on);
    QString findText() const;
    QString replaceText() const;
    bool wholeWorkbook() const;
    bool matchCase() const;
    bool wholeCell() const;
    void setResult(const QString &text);

signals:
    void findNext();
    void replaceAll();

private:
    QLineEdit *m_find;
    QLineEdit *m_replace;
    QLabel *m_replaceLabel;
    QComboBox *m_within;
    QCheckBox *m_case;
    QCheckBox *m_whole;
    QPushButton *m_replaceAll;
    QLabel *m_result;
};

// Data ▸ Sort: the column of the selection to sort by, its order, and whether the first row is a header.
class SortDialog : public QDialog {
    Q_OBJECT
public:
    // `columns`: the captions of the selection's columns (their letters, or the header row's texts).
    SortDialog(const QStringList &letters, const QStringList &headers, QWidget *parent = nullptr);
    int column() const;         // 1-based within the selection
    bool descending() const;
    bool header() const;

private:
    void fillColumns();
    QStringList m_letters, m_headers;
    QComboBox *m_column;
    QRadioButton *m_descending;
    QCheckBox *m_header;
};

// Format ▸ Cells: the number format of the selected cells.
class NumberFormatDialog : public QDialog {
    Q_OBJECT
public:
    NumberFormatDialog(const QString &current, QWidget *parent = nullptr);
    QString format() const;

private:
    QComboBox *m_format;
};

class ShellWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ShellWindow(Shell &shell);
    // Brings the window up to date with the application (workbooks, sheets, cells, selection).
    void refresh();
    // The selection's address for a range input box ("Sheet2!$A$1:$B$3" on another sheet).
    QString selectionAddress() const;
    void setSelectionWatcher(std::function<void()> watcher) { m_selectionWatcher = std::move(watcher); }
    void setPicking(bool on);
    SheetView *view() const { return m_view; }

    void openFile(const QString &path);
    void runMacro(const QString &name);
    // Runs a command-bar control clicked in the window.
    void runControl(excel::CommandBarControl *control);
    CommandBarView *commandBarView() const { return m_barView; }
    // Writes where the user moved the toolbars into the command bars (before they are kept).
    void keepBarPlaces();
    // The context menu of the menu bar and toolbars (show, hide and delete toolbars).
    QMenu *createPopupMenu() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fileNew();
    void fileOpen();
    bool fileSave(excel::Workbook *book, bool askName);
    void fileClose();
    void showMacros();
    void chooseInstallFolder();
    void chooseCadProgram();
    bool confirmClose(excel::Workbook *book);
    void updateCellBars();
    void poll();
    // While a macro runs (or the user picks a range for one) the commands that
    // change the workbooks are off and the grid takes no edits.
    void applyLocks();
    // Edit menu and the other everyday edits: each runs through the shell's
    // edit history; a refusal is shown, then the window shows the result.
    void doEdit(const std::function<void()> &edit);
    void buildEditMenus(QMenu *tools);
    void updateEditActions();
    void showFind(bool replace);
    void sortSelection();
    void numberFormat();
    // Asks the width of the active column (or the height of the active row) and sets it on the selection.
    void askSize(bool columns);
    void askZoom();
    void setZoom(int percent);
    void renameSheet();
    void deleteSheet();
    void unhideSheet();
    void moveTab(int to);
    void showTabMenu(const QPoint &at);
    void showCellMenu(const QPoint &at);
    void commitResizes();
    void highlightFormula(const QString &text);

    Shell &m_shell;
    SheetView *m_view;
    CommandBarView *m_barView = nullptr;
    QTabBar *m_tabs;
    QLineEdit *m_nameBox;
    QLineEdit *m_formula;
    QMenu *m_windowMenu;
    QTimer m_pollTimer;
    QPointer<excel::Worksheet> m_shownSheet;
    quint64 m_shownGeneration = 0;
    int m_shownBooks = -1;
    int m_shownSheets = -1;
    bool m_updatingTabs = false;
    std::function<void()> m_selectionWatcher;
    QString m_pickSheet;
    bool m_picking = false;
    QList<QAction *> m_commandActions;   // File and Tools entries
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QAction *m_freeze = nullptr;
    QMenu *m_cellMenu = nullptr;
    QMenu *m_tabMenu = nullptr;
    QPointer<FindReplaceDialog> m_find;
    QTimer m_resizeTimer;
    QMap<int, int> m_pendingColumns;     // column (0-based) -> pixels dragged to
    QMap<int, int> m_pendingRows;
};

} // namespace fx::shell
