#include "page_insert.h"

#include "cutledger/modules/page_walk.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/excel/formula.h"
#include "common/vb.h"

#include <algorithm>

namespace cutledger {

namespace pages = fenwright::pages;
using namespace fx::excel;

int pageInsertionRow(Worksheet &sheet, int row, QList<pages::PagingFault> *faults)
{
    // The pages the walks see: 34-row steps from row 1 while A holds the marker.
    QList<pages::PagingFault> found;
    QList<int> tops;
    const int end = pages::walkPages(
        sheet, 1, [&](int t) { return hasPageMarker(sheet, t); }, [](int t) { return t + pages::kPageRows; },
        [&](int top) { tops << top; },
        [&](const pages::PagingFault &f) {
            tops << f.row;
            found << f;
        });
    // Where the walk stopped (a page without its marker there too), and the
    // page frames of the sheet in no page it took or named.
    const std::optional<pages::PagingFault> stopped = pages::sheetEndFault(sheet, end);
    found << pages::sheetWalkFaults(sheet, end);
    if (faults)
        *faults = found;
    // Below them a page goes on the next page row, where printing, numbering
    // and the browser find it; not where the pages below lie off the grid
    // (the row may be inside one of them).
    if (row >= end)
        return stopped && stopped->offGrid() ? 0 : pages::pageBoundary(sheet, tops, end, stopped, end);
    const int top = row - (row - 1) % pages::kPageRows;
    // The first row of a list (its first page, or a page whose number differs
    // from the page above) takes the page before that list.
    if (row == top
        && (top == 1 || pages::windowNumberText(sheet, top - pages::kPageRows) != pages::windowNumberText(sheet, top)))
        return pages::pageBoundary(sheet, tops, end, stopped, top);
    // Inside a list the page goes after the list's last page, so a window's
    // pages stay together: at the next page's first row, or after the last
    // page when its rows end where the walk ended.
    const QString number = pages::windowNumberText(sheet, top);
    int next = top + pages::kPageRows;
    while (next < end && pages::windowNumberText(sheet, next) == number)
        next += pages::kPageRows;
    return pages::pageBoundary(sheet, tops, end, stopped, next);
}

QString stoppedPagesNotice(const QList<pages::PagingFault> &faults)
{
    QStringList lines;
    for (const pages::PagingFault &f : faults)
        lines << f.line(QStringLiteral(",下料单的分页在第%1行中断。"), QStringLiteral("。"));
    lines = pages::shownPlaces(lines, QStringLiteral("……另有%1处同样的下料单分页错误。"));
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

fx::MsgDefault insertionQuestionDefault(const QList<pages::PagingFault> &faults)
{
    return faults.isEmpty() ? fx::MsgDefault::First : fx::MsgDefault::Second;
}

QString insertionRefusedText(const QList<pages::PagingFault> &faults, int row)
{
    return stoppedPagesNotice(faults)
        + QStringLiteral("当前单元格在第%1行,它所在的下料单或其上的分页已不完整,找不到插入新下料单的分页位置:"
                         "没有插入任何内容,请先改正上述下料单再插入。")
              .arg(row);
}

QString followCopiedRows(const QString &formula, int first, int last, int dRows)
{
    if (dRows == 0)
        return formula;
    return formula::rewriteReferences(formula, [&](formula::RefSpec &ref) {
        if (ref.hasSheet || ref.wholeColumns)
            return true;
        auto inside = [&](int r) { return r >= first && r <= last; };
        const bool second = !ref.single;
        bool any = false;
        if (ref.absR1) {
            if (!inside(ref.r1))
                return true;
            any = true;
        }
        if (second && ref.absR2) {
            if (!inside(ref.r2))
                return true;
            any = true;
        }
        if (!any)
            return true;
        if (ref.absR1)
            ref.r1 += dRows;
        if (second && ref.absR2)
            ref.r2 += dRows;
        return true;
    });
}

void followCopiedRows(Worksheet &sheet, int top, int bottom, int first, int last, int dRows)
{
    Area used;
    if (dRows == 0 || !sheet.usedBounds(used))
        return;
    for (int r = std::max(top, used.top); r <= std::min(bottom, used.bottom); ++r)
        for (int c = used.left; c <= used.right; ++c) {
            const Range cell = sheet.cells(r, c);
            if (!cell.hasFormula())
                continue;
            const QString before = cell.formula();
            const QString after = followCopiedRows(before, first, last, dRows);
            if (after != before)
                cell.setFormula(after);
        }
}

void insertCopiedRows(Worksheet &source, int first, int last, Worksheet &target, int row)
{
    const int count = last - first + 1;
    source.range(QStringLiteral("%1:%2").arg(first).arg(last)).copy();
    target.workbook()->activate();
    target.select();
    const int bottom = row + count - 1;
    target.range(QStringLiteral("%1:%2").arg(row).arg(bottom)).insert(xlShiftDown);
    // A merged area beside the pages that spans the insertion row grew with
    // the rows inserted; the paste of whole rows would drop it as an area it
    // overlaps, so it is put back unless the pasted rows brought a merge there.
    QList<Area> spanning;
    for (const Area &m : target.merges())
        if (m.top < row && m.bottom >= row)
            spanning.append(m);
    const Range at = target.cells(row, pages::colA);
    at.select();
    target.paste(at);
    for (const Area &m : spanning) {
        const bool taken = std::any_of(target.merges().begin(), target.merges().end(), [&](const Area &o) {
            return !(o.bottom < m.top || o.top > m.bottom || o.right < m.left || o.left > m.right);
        });
        if (!taken)
            target.merges().append(m);
    }
    if (Application *app = target.application())
        app->setCutCopyMode(false);
    followCopiedRows(target, row, row + count - 1, first, last, row - first);
}

} // namespace cutledger
