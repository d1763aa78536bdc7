#include "stockvault/ui/keyed_rows_model.h"

#include "platform/db/hand_over.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_fun.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace stockvault {

namespace {

constexpr int kBlockRows = 256;
const QColor kHighlight(255, 255, 192); // the current row's colour, 0xC0FFFF

// The generation of the tables' content, -1 for a database without the mark.
qint64 generationNow()
{
    try {
        return fx::db::handOverMark(conn()).generation;
    } catch (const fx::VbError &) {
        return -1;
    }
}

} // namespace

void KeyedRowsModel::fill(const QString &source, const QString &where, const QVariantList &values)
{
    const QString rows = QStringLiteral("SELECT * FROM (%1%2)").arg(source, where);
    // The generation is read before the keys: content replaced in between
    // counts as replaced after the fill, so its rows are never shown.
    const qint64 generation = generationNow();
    // The names and kinds of the fields without reading a row, then the keys;
    // a failure leaves the grid as it was.
    const QSqlRecord fields = conn().query(rows + QStringLiteral(" LIMIT 0"), values).record();
    std::vector<qint64> keys;
    QSqlQuery q = conn().queryForward(QStringLiteral("SELECT fx_key FROM (%1%2) ORDER BY fx_key").arg(source, where), values);
    while (q.next())
        keys.push_back(q.value(0).toLongLong());
    beginResetModel();
    m_fields = fields;
    m_keys = std::move(keys);
    m_values = values;
    m_generation = generation;
    m_ownContent = generation == shared().handOverGeneration;
    m_replaced = false;
    m_block = rows + QStringLiteral(" WHERE fx_key BETWEEN ? AND ? ORDER BY fx_key");
    m_rows.clear();
    m_first = -1;
    m_highlight = -1;
    endResetModel();
}

void KeyedRowsModel::setHighlightRow(int row)
{
    const int old = m_highlight;
    m_highlight = row;
    for (int r : {old, row})
        if (r >= 0 && r < rowCount())
            emit dataChanged(index(r, 0), index(r, columnCount() - 1), {Qt::BackgroundRole});
}

int KeyedRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(records(), 1); // one blank row under the field names
}

int KeyedRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(m_fields.count() - 1, 0); // the key is not shown
}

QVariant KeyedRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.row() < records())
            if (const QStringList *texts = cells(index.row()))
                return texts->value(index.column());
        return {};
    case Qt::UserRole:
        if (index.column() == 0 && index.row() < records())
            return QVariant(m_keys[size_t(index.row())]);
        return {};
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return index.row() == m_highlight ? QVariant(QBrush(kHighlight)) : QVariant();
    default:
        return {};
    }
}

QVariant KeyedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < columnCount() ? QVariant(m_fields.fieldName(section)) : QVariant();
}

const QStringList *KeyedRowsModel::cells(int row) const
{
    if (m_replaced) {
        static const QStringList blank;
        return &blank;
    }
    if (m_first < 0 || row < m_first || row >= m_first + int(m_rows.size())) {
        const int first = row - row % kBlockRows;
        const int last = std::min(first + kBlockRows, records()) - 1;
        std::vector<QStringList> block(size_t(last - first + 1));
        try {
            QVariantList values = m_values;
            values << m_keys[size_t(first)] << m_keys[size_t(last)];
            QSqlQuery q = conn().queryForward(m_block, values);
            // Keys ascend with the rows: each record goes to the row of its key.
            const int shown = columnCount();
            int at = first;
            while (q.next() && at <= last) {
                const qint64 key = q.value(shown).toLongLong();
                while (at <= last && m_keys[size_t(at)] < key)
                    ++at;
                if (at > last || m_keys[size_t(at)] != key)
                    continue;
                QStringList &texts = block[size_t(at - first)];
                for (int c = 0; c < shown; ++c)
                    texts << fieldText(m_fields, c, q.value(c));
            }
            // Read first, checked after: rows of a later content are dropped,
            // unless that content is this program's own, changed by its own
            // writes since the fill (they move its generation on).
            const qint64 now = generationNow();
            if (m_generation >= 0 && now != m_generation && !(m_ownContent && now == shared().handOverGeneration)) {
                m_replaced = true;
                block.assign(block.size(), QStringList());
            }
        } catch (const fx::VbError &) {
            // A row the database cannot give (the connection gone) shows blank.
        }
        m_first = first;
        m_rows = std::move(block);
    }
    return &m_rows[size_t(row - m_first)];
}

} // namespace stockvault
