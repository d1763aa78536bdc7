/*
 * Reads the piece rows of the worksheet selection as numbers rounded to one decimal. Checks them
 * against the searches' limits and packs them into bar or sheet inputs with a total quantity.
 * readPieceRows reports only cells that are not numbers. barInput and sheetInput then pass the
 * rows through checkRows, which returns the first failing message, or an empty string when every
 * rule holds.
 */
#include "kerfwise/component/selection.h"

#include "common/vb.h"
#include "platform/excel/xl_types.h"

#include <cmath>

namespace kerfwise {

const QString kMsgNoPieces = QStringLiteral("所选区域中没有需要优化的材料!请重新选择!");
const QString kMsgNotNumber = QStringLiteral("所选区域中有不是数字的数据!请重新输入!");
const QString kMsgBadLength = QStringLiteral("所选材料的尺寸必须大于0!请重新输入!");
const QString kMsgBadQuantity = QStringLiteral("所选材料的数量必须是不小于0的整数!请重新输入!");
const QString kMsgTooManyRows = QStringLiteral("所选材料超过199行!请分批优化!");
const QString kMsgTooManyPieces = QStringLiteral("所选材料的数量太大!请分批优化!");

namespace {

bool blankCell(const QVariant &v)
{
    // An error value is never blank, so an error in the first column gives the not-a-number
    // message rather than a skipped row.
    return !fx::excel::isError(v) && fx::vb::Trim(fx::vb::CStr(v)).isEmpty();
}

bool cellNumber(const QVariant &v, double &out)
{
    // Booleans are refused even though CDbl could convert them, and strings must first pass
    // IsNumeric.
    if (fx::excel::isError(v) || v.typeId() == QMetaType::Bool)
        return false;
    if (v.typeId() == QMetaType::QString && !fx::vb::IsNumeric(v))
        return false;
    try {
        out = fx::vb::CDbl(v);
    } catch (const fx::VbError &) {
        return false;
    }
    // Infinity and NaN count as not a number.
    return std::isfinite(out);
}

// Checks the rows read: sizes in the first `sizes` columns above 0, the
// quantity after them whole and not negative, at least one piece in all.
QString checkRows(const PieceRows &rows, int sizes, qint32 &totalQuantity)
{
    // The read error comes first. The row count is checked before any value.
    if (!rows.error.isEmpty())
        return rows.error;
    if (int(rows.rows.size()) > kMaxPieceRows)
        return kMsgTooManyRows;
    double total = 0;
    for (const auto &r : rows.rows) {
        for (int c = 0; c < sizes; ++c)
            if (!(r[c] > 0))
                return kMsgBadLength;
        const double q = r[sizes];
        if (q < 0 || q != std::floor(q))
            return kMsgBadQuantity;
        total += q;
        // The running total is checked after each row, so the cast to qint32 at the end cannot
        // overflow. For example, two rows of 1.5e9 stop at the second row.
        if (total > 2147483647.0)
            return kMsgTooManyPieces;
    }
    // No rows at all, or quantities that are all zero, give the no-pieces message.
    if (total == 0)
        return kMsgNoPieces;
    totalQuantity = qint32(total);
    return QString();
}

} // namespace

PieceRows readPieceRows(const fx::excel::Range &selection, int columns)
{
    PieceRows out;
    if (selection.isNull())
        return out;
    // Walks from the last row up, so rows[0] is the selection's bottom row.
    for (int r = selection.rowsCount(); r >= 1; --r) {
        if (blankCell(selection.cells(r, 1).value()))
            continue;
        std::vector<double> row(columns);
        for (int c = 0; c < columns; ++c) {
            const QVariant v = selection.cells(r, c + 1).value();
            double d = 0;
            if (!cellNumber(v, d)) {
                out.error = kMsgNotNumber;
                return out;
            }
            row[c] = fx::vb::Round(d, 1);
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

BarInput barInput(const PieceRows &rows)
{
    BarInput in;
    // One size column, so r[1] is the quantity; the pieces are filled only when every check
    // passed.
    in.error = checkRows(rows, 1, in.totalQuantity);
    if (in.error.isEmpty())
        for (const auto &r : rows.rows)
            in.pieces.push_back({r[0], r[1]});
    return in;
}

SheetInput sheetInput(const PieceRows &rows)
{
    SheetInput in;
    // Two size columns, so r[2] is the quantity.
    in.error = checkRows(rows, 2, in.totalQuantity);
    if (in.error.isEmpty())
        for (const auto &r : rows.rows)
            in.pieces.push_back({r[0], r[1], r[2]});
    return in;
}

QString barMaterialName(const fx::excel::Range &selection)
{
    if (selection.isNull() || selection.column() < 3)
        return QString();
    return fx::vb::CStr(selection.cells(selection.rowsCount() + 1, 0).value());
}

bool numericEntry(const QString &text, double &value)
{
    if (!fx::vb::IsNumeric(text))
        return false;
    double d = 0;
    try {
        d = fx::vb::CDbl(text);
    } catch (const fx::VbError &) {
        return false;
    }
    // The text must read the same through Val as through CDbl, so text that CDbl accepts but Val
    // reads differently is refused.
    if (!std::isfinite(d) || d != fx::vb::Val(text))
        return false;
    value = d;
    return true;
}

} // namespace kerfwise
