#pragma once
// The rows of a query shown in a grid without holding them: the model keeps
// only each row's key (the query's last column "fx_key", the hand-over row's
// rowid) in the order of the keys and reads the cells of the rows in view
// from the program's connection, a block of rows at a time. A grid of a
// million rows holds eight bytes a row and one block of texts. Rows are read
// only while the hand-over tables hold the content they were filled from (the
// generation of platform/db/hand_over.h): once another program has replaced
// or changed it, the rows not yet read show blank, never another job's rows
// under the keys of this one. This program's own writes keep its content.
#include <QAbstractTableModel>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace stockvault {

class KeyedRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows the rows of `source` (a SELECT whose last column is fx_key) that
    // pass `where` (" WHERE …" with "?" placeholders, or empty), ordered by
    // their keys. With no row the grid shows one blank row under the field
    // names. Database errors raise fx::VbError (the grid is then empty).
    void fill(const QString &source, const QString &where, const QVariantList &values);

    // The number of records shown (the blank row of an empty grid is none).
    int records() const { return int(m_keys.size()); }
    // The grid row (from 0) shown in the current row's colour; -1 for none.
    void setHighlightRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // Display: the cell's text as the grids show values (fieldText);
    // Qt::UserRole of column 0: the row's key; background: the highlight.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The texts of a record row, read with its block when not at hand.
    const QStringList *cells(int row) const;

    QString m_block; // the rows of a key range: source, filter, range
    QVariantList m_values;
    QSqlRecord m_fields;
    std::vector<qint64> m_keys;
    qint64 m_generation = -1; // of the content filled from; -1 not known
    bool m_ownContent = false; // that content was this program's (its writes since keep it readable)
    mutable bool m_replaced = false;
    int m_highlight = -1;
    mutable int m_first = -1; // the grid row of the block's first row
    mutable std::vector<QStringList> m_rows;
};

} // namespace stockvault
