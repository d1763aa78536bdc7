#pragma once
// DisForm: the price-table browser. Shows the price table that MyTable names
// (lcName, pjName, blName or FyTable) in the grid Flex, filters it by
// column values picked from Combo1, highlights the current row, adds and
// modifies records through the record dialogs, deletes the current record,
// empties the table and exports the grid to a workbook.
#include "stockvault/ui/public_fun.h"

#include <QWidget>

class QComboBox;
class QTableWidget;

namespace stockvault {

class DisForm : public QWidget {
    Q_OBJECT
public:
    explicit DisForm(QWidget *parent = nullptr);
    ~DisForm() override;

    // The toolbar's buttons by index 1 … 10.
    Q_INVOKABLE void toolbarClick(int index);
    // Double-click on the grid: the column filter on data row 1, else modify.
    void dblClick();
    // A pick of an entry of the column filter list.
    void pick(const QString &entry);
    // The filter as the status bar shows it: "" or " WHERE " and conditions.
    QString FilterText() const;
    int OldRow = 0;

private:
    void fullLoad();
    void readData();
    void rowHighlight();
    // Opens the table's record dialog to add (1) or modify (2), then re-reads.
    void openRecord(int mode);
    QTableWidget *m_flex = nullptr;
    QComboBox *m_combo = nullptr;
    QString m_table;
    ColumnFilter m_filter;
    bool m_highlighting = false;
};

} // namespace stockvault
