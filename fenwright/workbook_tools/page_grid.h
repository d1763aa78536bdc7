#pragma once
// Where a walk over a sheet's pages stopped early. A walk steps 34 rows from
// row 1 (or from a list's page) and ends at the first page top it does not
// take; when column A of that top is not the marker while the marker still
// stands lower down, cutting lists follow that the walk never reached: a row
// inserted or deleted inside the sheet moved every later page off the 34-row
// grid, or pages without the marker lie between. The walk still ends there;
// its command names the place so that no figure is short without a word.
//
// Header-only: Fenwright's walks and Cutledger's page tools both use it.
//
//   if (const auto stopped = stoppedWalkAt(sheet, top))
//       lines << stopped->text() + QStringLiteral(",第%1行以后的下料单没有编号。").arg(top);
#include "common/vb.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"

#include <QString>
#include <optional>

namespace fenwright::pages {

struct StoppedWalk {
    QString workbook;
    QString sheet;
    int row = 0;        // the page top where the walk ended
    int markerRow = 0;  // the first row whose column A holds the marker, from the page before on

    // The marker lies off the 34-row grid (rows inserted or deleted), not
    // on a later page top behind pages without it.
    bool offGrid() const { return (markerRow - 1) % 34 != 0; }

    // Where and why, as the logs and messages name it.
    QString text() const
    {
        return QStringLiteral("文件:%1中,工作表:%2中,第%3行应是一页下料单的首行,但A列没有“门窗立面”,而第%4行的A列是“门窗立面”(%5)")
            .arg(workbook, sheet)
            .arg(row)
            .arg(markerRow)
            .arg(offGrid() ? QStringLiteral("表中插入或删除了行,其后各页已不在每34行一页的位置上")
                           : QStringLiteral("其间有没有“门窗立面”的页"));
    }

    bool samePlaceAs(const StoppedWalk &o) const { return workbook == o.workbook && sheet == o.sheet && row == o.row; }
};

// A cell value that is the page marker once trimmed; an error value never is.
inline bool isMarkerValue(const QVariant &value)
{
    return !fx::excel::isError(value) && fx::vb::Trim(fx::vb::CStr(value)) == QStringLiteral("门窗立面");
}

// The walk that ended at the page top `top`: where it left cutting lists
// behind, if it did. Column A of top does not hold the marker, and a row of
// column A below the last page top before it (from top - 33; on a whole page
// those rows never hold the marker) does. Only the cells the sheet holds are
// looked at, so a walk that ended at the bottom of its pages costs little.
inline std::optional<StoppedWalk> stoppedWalkAt(fx::excel::Worksheet &sheet, int top)
{
    if (top < 1 || top > fx::excel::kMaxRows || isMarkerValue(sheet.cellValue(top, 1)))
        return std::nullopt;
    const auto &rows = sheet.rowMap();
    for (auto it = rows.lower_bound(std::max(1, top - 33)); it != rows.end(); ++it) {
        const auto &cells = it->second.cells;
        if (it->first == top || cells.empty() || cells.front().col != 1)
            continue;
        if (!isMarkerValue(sheet.cellValue(it->first, cells.front())))
            continue;
        StoppedWalk stopped;
        stopped.workbook = sheet.workbook() ? sheet.workbook()->name() : QString();
        stopped.sheet = sheet.name();
        stopped.row = top;
        stopped.markerRow = it->first;
        return stopped;
    }
    return std::nullopt;
}

} // namespace fenwright::pages
