#include "piece_list.h"

#include "common/vb.h"
#include "front_ends.h"

#include <functional>

namespace fenwright::optimiser {

using fx::excel::Area;
using fx::excel::Range;

fx::excel::Application *applicationOf(const QVariant &v)
{
    auto *app = qobject_cast<fx::excel::Application *>(v.value<QObject *>());
    if (!app)
        throw fx::VbError::standard(91);
    return app;
}

fx::excel::Worksheet *worksheetOf(const QVariant &v)
{
    auto *sheet = qobject_cast<fx::excel::Worksheet *>(v.value<QObject *>());
    if (!sheet)
        throw fx::VbError::standard(91);
    return sheet;
}

Range rangeOf(const QVariant &v)
{
    const Range r = v.canConvert<Range>() ? v.value<Range>() : Range();
    if (r.isNull())
        throw fx::VbError::standard(91);
    return r;
}

void checkRowCounter(const Range &list)
{
    if (list.rowsCount() > 32767)
        throw fx::VbError::standard(6);
}

double leadingNumber(const QVariant &value)
{
    if (fx::excel::isError(value))
        return 0;
    return fx::vb::Val(fx::vb::CStr(value));
}

bool holdsNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || fx::excel::isError(value))
        return false;
    if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return false;
    return fx::vb::IsNumeric(value);
}

double numberOf(const QVariant &value)
{
    if (fx::excel::isError(value))
        throw fx::VbError::standard(13);
    return fx::vb::CDbl(value);
}

QString barListFault(const Range &list)
{
    const int rows = list.rowsCount(), columns = list.columnsCount();
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= columns; ++j) {
            const Range cell = list.cells(i, j);
            const QVariant v = cell.value();
            if (!v.isValid() || !holdsNumber(v)) // an empty cell counts as 0
                return kMsgBarNotNumber;
            // A number, but no length or count: said as such, not as a text.
            if (numberOf(v) < 1)
                return QStringLiteral("您选择的区域里单元格%1的%2是%3:长度和数量都必须大于0(至少为1)")
                    .arg(cell.address(false, false), j == 1 ? QStringLiteral("长度") : QStringLiteral("数量"),
                         fx::vb::CStr(v));
        }
    return QString();
}

int firstBarLongerThan(const Range &list, double stockLength)
{
    const int rows = list.rowsCount();
    for (int i = 1; i <= rows; ++i)
        if (numberOf(list.cells(i, 1).value()) > stockLength)
            return i;
    return 0;
}

namespace {

// Takes row i out of the list: the list's rows below it move up one row and
// the list's last row is left empty. The cells below the list go back to
// where they were (they are shifted up with the row and down again), so
// every reference to them stays as it was.
void removeListRow(const Range &list, int i)
{
    const Area a = list.firstArea();
    fx::excel::Worksheet *s = list.worksheet();
    const int r = a.top + i - 1;
    Range(s, Area{r, a.left, r, a.right}).deleteCells(fx::excel::xlShiftUp);
    Range(s, Area{a.bottom, a.left, a.bottom, a.right}).insert(fx::excel::xlShiftDown);
}

} // namespace

namespace {

// The texts of a value as the merge compares cells beside the list.
QString besideText(const QVariant &v)
{
    return fx::excel::isError(v) ? QStringLiteral("#error:") + v.toString() : fx::vb::CStr(v);
}

// True when the rows a and b of the block hold the same values in every
// cell outside the list's columns (a block no wider than the list: always).
bool besideAgree(const Range &list, const Range &block, int a, int b)
{
    const int offset = list.column() - block.column();
    const int columns = block.columnsCount();
    for (int j = 1; j <= columns; ++j) {
        if (j > offset && j <= offset + list.columnsCount())
            continue;
        if (besideText(block.cells(a, j).value()) != besideText(block.cells(b, j).value()))
            return false;
    }
    return true;
}

// The row that row i folds into: within the run of equal sizes above it (the
// sort put them together), the nearest whose cells beside the list agree
// with row i's; 0 when there is none. `sameSize` tells whether row j holds
// row i's size.
int foldTarget(const Range &list, const Range &block, int i, const std::function<bool(int)> &sameSize)
{
    // A list without cells beside it folds into the row above, as always.
    if (block.columnsCount() == list.columnsCount())
        return i - 1;
    for (int j = i - 1; j >= 1 && sameSize(j); --j)
        if (besideAgree(list, block, j, i))
            return j;
    return 0;
}

// The quantity of row into takes the sum of its own and row i's.
void addQuantityInto(const Range &list, int into, int i, int column)
{
    const double sum = numberOf(list.cells(into, column).value()) + numberOf(list.cells(i, column).value());
    list.cells(into, column).setValue(sum);
}

} // namespace

int sortAndMergeBars(const Range &list, const Range &rows)
{
    using namespace fx::excel;
    const Range block = rows.isNull() ? list : rows;
    block.sort(list.cells(1, 1), xlAscending, Range(), xlAscending, Range(), xlAscending, xlGuess, 1, false,
               xlTopToBottom, xlPinYin);
    const int count = list.rowsCount();
    double prev = leadingNumber(list.cells(1, 1).value());
    int folded = 0;
    int i = 2;
    while (i <= count - folded) {
        const double length = leadingNumber(list.cells(i, 1).value());
        const int into = length == prev && length != 0
            ? foldTarget(list, block, i, [&](int j) { return leadingNumber(list.cells(j, 1).value()) == length; })
            : 0;
        if (into > 0) {
            addQuantityInto(list, into, i, 2);
            removeListRow(block, i);
            ++folded;
        } else {
            prev = length;
            ++i;
        }
    }
    return folded;
}

bool vbLess(const QVariant &a, const QVariant &b)
{
    auto isText = [](const QVariant &v) { return v.typeId() == QMetaType::QString; };
    if (fx::excel::isError(a) || fx::excel::isError(b))
        return false;
    const bool ta = isText(a), tb = isText(b);
    if (!ta && !tb)
        return fx::vb::CDbl(a) < fx::vb::CDbl(b);
    if (ta && tb)
        return a.toString() < b.toString();
    // An empty cell beside a text compares as an empty text; a number comes before any text.
    if (!a.isValid())
        return QString() < b.toString();
    if (!b.isValid())
        return false;
    return !ta;
}

SheetPiece turnedPiece(const QVariant &length, const QVariant &width)
{
    SheetPiece p{length, width, false};
    if (vbLess(length, width)) {
        p.length = width;
        const QVariant former(fx::vb::CStr(length)); // written as text, read back as typed
        p.width = holdsNumber(former) ? QVariant(fx::vb::CDbl(former)) : former;
        p.turned = true;
    }
    return p;
}

int turnSortAndMergeSheets(const Range &list, bool turn, const Range &rowsBlock)
{
    using namespace fx::excel;
    const Range block = rowsBlock.isNull() ? list : rowsBlock;
    const int rows = list.rowsCount();
    if (turn) {
        for (int k = 1; k <= rows; ++k) {
            const QVariant l = list.cells(k, 1).value(), w = list.cells(k, 2).value();
            if (vbLess(l, w)) {
                list.cells(k, 1).setValue(w);
                list.cells(k, 2).setValue(fx::vb::CStr(l)); // a numeric text reads back as a number
            }
        }
    }
    block.sort(list.cells(1, 1), xlAscending, list.cells(1, 2), xlAscending, list.cells(1, 3), xlAscending, xlGuess, 1,
               false, xlTopToBottom, xlPinYin);
    double pL = numberOf(list.cells(1, 1).value());
    double pW = numberOf(list.cells(1, 2).value());
    int folded = 0;
    int i = 2;
    while (i <= rows - folded) {
        const double l = leadingNumber(list.cells(i, 1).value());
        const double w = leadingNumber(list.cells(i, 2).value());
        const int into = l == pL && w == pW ? foldTarget(list, block, i, [&](int j) {
            return leadingNumber(list.cells(j, 1).value()) == l && leadingNumber(list.cells(j, 2).value()) == w;
        })
                                              : 0;
        if (into > 0) {
            addQuantityInto(list, into, i, 3);
            removeListRow(block, i);
            ++folded;
        } else {
            pL = numberOf(list.cells(i, 1).value());
            pW = numberOf(list.cells(i, 2).value());
            if (pL == 0 || pW == 0)
                break;
            ++i;
        }
    }
    return folded;
}

} // namespace fenwright::optimiser
