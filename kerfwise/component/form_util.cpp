/*
 * Sets up the read-only piece grid with a header row in row 0 and fills one row per piece below
 * it. Sizes are given in twips and converted through twips().
 */
#include "kerfwise/component/form_util.h"

#include "common/vb.h"

#include <QHeaderView>
#include <QTableWidget>

namespace kerfwise {

void setupPieceGrid(QTableWidget *grid, const QStringList &headers, const std::vector<int> &widths)
{
    // The row count is fixed at 200, and row 0 is the header row, so at most 199 pieces can be
    // shown.
    grid->setRowCount(200);
    grid->setColumnCount(int(headers.size()));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(twips(285));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < int(headers.size()); ++c) {
        grid->setItem(0, c, new QTableWidgetItem(headers[c]));
        if (c < int(widths.size()))
            grid->setColumnWidth(c, twips(widths[c]));
    }
}

void showPieceRow(QTableWidget *grid, int i, const std::vector<double> &values)
{
    // Pieces past the last row are skipped silently; for example, i = 199 needs row 200, which is
    // not below 200.
    if (i + 1 >= grid->rowCount())
        return;
    auto *number = new QTableWidgetItem(QString::number(i + 1));
    number->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
    grid->setItem(i + 1, 0, number);
    for (int c = 0; c < int(values.size()); ++c)
        grid->setItem(i + 1, c + 1, new QTableWidgetItem(fx::vb::CStrDouble(values[c])));
}

} // namespace kerfwise
