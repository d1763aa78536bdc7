#pragma once
// dataForm: the raw quotation data editor. Four tabs show the price queries
// PriceLc, PricePj, PriceBl and the window table MjTemp of the quotation
// database; while it is loaded the main window's Save, Save as and
// quotation buttons are enabled. Its toolbar refreshes, adds and modifies a
// raw row (LcForm), deletes or empties, exports the grid to a workbook and
// enters a missing price through the price tables' record dialogs.
#include "stockvault/ui/own_hand_over.h"
#include "stockvault/ui/public_fun.h"

#include <QSqlQuery>
#include <QWidget>

class QAction;
class QComboBox;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace stockvault {

class DataForm : public QWidget {
    Q_OBJECT
public:
    explicit DataForm(QWidget *parent = nullptr);
    ~DataForm() override;

    // The tabs' grids (tab 0 … 3): views of the rows' keys, their cells read
    // from the database as they are shown (KeyedRowsModel).
    QTableView *grid(int tab) const;
    int currentTab() const;
    QTableView *currentGrid() const { return grid(currentTab()); }
    QAction *button(int index) const;

    // The toolbar's buttons by index 1 … 11.
    Q_INVOKABLE void toolbarClick(int index);
    // A double-click on the current cell of the selected tab's grid: the
    // column's filter list on data row 1, the raw row editor on other rows.
    void dblClick();
    // A pick of an entry of the filter list (DataSelect).
    void pick(const QString &entry);
    // The change of tab.
    void tabClick();
    // The refresh (the change of tab's work) after every command; `command`
    // names it when the tables no longer hold this program's job.
    void refresh(const QString &command);
    // Deletes the record behind the current row (1) or empties the selected
    // tab's table (any other value), after asking. False when the tables no
    // longer hold this program's job (nothing to refresh).
    bool FlexDel(int DelIndex);
    QString filterText() const { return m_filter.text(); }
    // A dialog of the editor found that another program replaced the
    // tables: no refresh follows it.
    void refusedInDialog() { m_refusedInDialog = true; }

    int OldRow = 0;

private:
    // onOwnHandOver for the editor's commands; a wanted reload follows the command.
    bool own(const QString &command, HandOverUse use, const std::function<void(fx::db::Connection &)> &work = {});
    void exportGrid();
    void fillTab(int tab, bool withFilter);
    // Shows the rows of the tab's source under the filter's WHERE clause and
    // writes their count into panel 2 of the main window's status bar.
    void showRows(QTableView *grid, int tab, const QString &where, const QVariantList &values);
    void changeColor(QTableView *grid);
    void openRawEditor(int mode);
    void enterPrice();
    QTabWidget *m_tab = nullptr;
    QComboBox *m_combo = nullptr;
    ColumnFilter m_filter;
    bool m_painting = false;
    bool m_refusedInDialog = false;
};

// Fills a price table's grid from the query: the field names as headings,
// one record a row (an empty result gives one blank row), and writes the
// record count into panel 2 of the main window's status bar.
void FlexFill(QTableWidget *grid, QSqlQuery &query);

// The statement that reads a tab's source with the key of the hand-over row
// behind each row as its last column ("SELECT * FROM (…)" plus the filter).
QString keyedSource(int tab);

} // namespace stockvault
