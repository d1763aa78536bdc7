#pragma once
// dataForm: the raw quotation data editor. Four tabs show the price queries
// PriceLc, PricePj, PriceBl and the window table MjTemp of the quotation
// database; while it is loaded the main window's Save, Save as and
// quotation buttons are enabled.
#include <QSqlQuery>
#include <QWidget>

class QComboBox;
class QTabWidget;
class QTableWidget;

namespace stockvault {

class DataForm : public QWidget {
    Q_OBJECT
public:
    explicit DataForm(QWidget *parent = nullptr);
    ~DataForm() override;

    QTableWidget *grid(int tab) const; // tab 0 … 3
    int OldRow = 1;

private:
    void tabClick();
    QTabWidget *m_tab = nullptr;
    QComboBox *m_combo = nullptr;
    QString m_filterText;
};

// Fills the grid from the query: the field names as headings, one record a
// row (an empty result gives one blank row), and writes the record count into
// panel 2 of the main window's status bar.
void FlexFill(QTableWidget *grid, QSqlQuery &query);

} // namespace stockvault
