#pragma once
// DisForm: the price-table browser. Shows the price table that MyTable names
// (lcName, pjName, blName or FyTable) in the grid Flex, filters it by
// column values picked from Combo1, highlights the current row, deletes the
// current record or empties the table.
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
    void toolbarClick(int index);
    // Double-click on the grid: the column filter on data row 1, else modify.
    void dblClick();
    // A pick of an entry of the column filter list.
    void pick(const QString &entry);
    // The filter as the status bar shows it: "" or " WHERE " and conditions.
    QString FilterText() const;
    int OldRow = 0;

private:
    struct Condition {
        QString field;
        QVariant value;   // bound when the table is read
        QString literal;  // as the filter text shows it
    };
    void fullLoad();
    void readData();
    void rowHighlight();
    QString whereSql(QVariantList &values) const;
    QTableWidget *m_flex = nullptr;
    QComboBox *m_combo = nullptr;
    QString m_table;
    QList<Condition> m_conditions;
    bool m_highlighting = false;
};

} // namespace stockvault
