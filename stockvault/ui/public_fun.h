#pragma once
// Shared routines of the quotation workspace's windows: the messages in the
// house style, the grids counted as the windows count them (row 0 is the
// heading, data from row 1), the column filter of the grids, number boxes,
// and the export of a grid to a new workbook.
#include "common/vb.h"
#include "platform/db/db.h"
#include "platform/ui/ui_services.h"

#include <QSqlRecord>
#include <QString>
#include <QVariant>

class QComboBox;
class QTableView;
class QWidget;

namespace stockvault {

// Message boxes titled "系统提示".
void infoMessage(const QString &text);
void warnMessage(const QString &text);
// "当前错误:" and the error's description, exclamation icon.
void errorMessage(const fx::VbError &e);
// Yes/No with the question icon; true for Yes. `defaultButton` is the answer
// Enter gives: 否 (MsgDefault::Second) for a question whose 是 deletes,
// overwrites or prices what the question doubts.
bool askYesNo(const QString &text, fx::MsgDefault defaultButton);

// The program's one connection; error 91 when it is not open.
fx::db::Connection &conn();

// Grid rows with the heading as row 0: the current row (0 when no data row is
// current), the row count (heading included), the text of a cell (row 0 gives
// the field name), moving the current row (a row the grid lacks raises error 30009).
// The grids are read through their models: a table widget's items or the
// raw data editor's keyed rows.
int flexRow(QTableView *grid);
int flexRows(QTableView *grid);
QString flexText(QTableView *grid, int row, int column);
void setFlexRow(QTableView *grid, int row);
// Makes the cell of table row `row` (from 0; -1 for none) and `column` current.
void setCurrentCell(QTableView *grid, int row, int column);
// The key a data row keeps beside its cells (the record behind it), invalid when none.
QVariant flexKey(QTableView *grid, int row);

// A value as the grids, filter lists and exports show it: Null as an empty
// text, a yes/no field (隔热) as "True" or "False", anything else as its text.
QString fieldText(const QSqlRecord &record, int column, const QVariant &value);

// The number a box holds, read as typed (fx::readTypedNumber: full-width
// digits and points as the figure they show, nothing read as its prefix); a
// box that holds no number raises error 13 naming the box ("“单价”必须填写
// 数字"), a figure beyond what a double holds error 6 (overflow), so nothing
// is stored in its place.
double numberOf(const QString &text, const QString &caption);
// The same as the single-precision number a table keeps (the double of its
// 7-digit text, so a grid shows 1.5, not 1.50000002); a figure beyond its
// range (about 3.4E+38) is error 6, where the conversion stored 0.
double singleOf(const QString &text, const QString &caption);

// Copies every cell of the grid, the heading row first, into a new workbook,
// saves it as the first free temp/工作簿N.xlsx of the program folder and opens
// it; tells the user the file or why it could not be written.
void ExportGrid(QTableView *grid);
// The two halves of ExportGrid: every cell's text, one list a row (the
// heading first), and the workbook made of them.
QVariantList gridTable(QTableView *grid);
void ExportTable(const QVariantList &table);

// The column filter of a grid: conditions "field = value" joined by AND, in
// the order they were picked. A pick on a column that has a condition
// replaces it and drops the conditions behind it; "全部" drops the column's
// condition and those behind it (all of them for the first column or a column
// without a condition). The text shown writes numbers and True/False bare and
// other texts quoted; the value bound is the entry's text (so a code such as
// 0063 or a size such as 1.50 finds the rows that hold it; number columns
// compare it as a number), True/False bound as yes/no.
class ColumnFilter {
public:
    void pick(const QString &field, const QString &entry);
    void clear() { m_conditions.clear(); }
    // The conditions as text: "" or " WHERE " and the conditions.
    QString text() const;
    // The filter in words for the status bar: "系列为“推拉窗”，线重为“1.2”"; "" without conditions.
    QString words() const;
    // The WHERE clause with "?" placeholders, its values appended to values.
    QString sql(QVariantList &values) const;

private:
    struct Condition {
        QString field;
        QVariant value;
        QString literal;
        QString shown; // the entry picked
        // Blanks behind the condition: "全部" cuts the " AND " before a
        // dropped condition back to its leading blank, which stays.
        QString trail;
    };
    QList<Condition> m_conditions;
};

// Fills the filter list over the grid's current cell: "全部", then the
// distinct values of the column in the source under the filter, Nulls left out.
// Panel 3 of the status bar for a filter: "当前筛选:" and its words, or empty without conditions.
QString filterPanelText(const ColumnFilter &filter);

void fillFilterList(QComboBox *combo, QWidget *over, QTableView *grid, const QString &source, const ColumnFilter &filter);

} // namespace stockvault
