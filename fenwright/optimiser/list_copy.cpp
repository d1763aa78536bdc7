/*
 * Makes a scratch-workbook copy of a piece list and checks the cells that share the list's rows.
 * The constructor saves the user's workbook, sheet, selection and screen updating, turns updating
 * off, and copies the list's rows from column A to the sheet's last used column at the same
 * addresses. clearBeside, nameMaterial and select then ready the copy for the optimiser.
 * carryTotalsBack takes what the optimiser wrote outside the list, shifts it by the difference in
 * piece counts and passes it to writeAskingFirst on the user's sheet. The destructor closes the
 * copy and restores what was saved.
 */
#include "list_copy.h"

#include "common/vb.h"
#include "piece_list.h"
#include "platform/ui/ui_services.h"

#include <QList>

namespace fenwright::optimiser {

using fx::excel::Area;
using fx::excel::Range;
using fx::excel::Worksheet;

namespace {

// An error value is never blank, so a row whose first cell holds an error still counts as a piece.
bool blank(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (!fx::excel::isError(v) && fx::vb::CStr(v).trimmed().isEmpty());
}

// The last column the sheet uses, at least the list's last column.
int lastColumn(Worksheet &sheet, const Range &list)
{
    // On an empty sheet the used range is null and the list's own right edge is the limit.
    // Example: list C2:D10 and used range A1:F20 give max(4, 6) = 6.
    const Range used = sheet.usedRange();
    const int listRight = list.column() + list.columnsCount() - 1;
    if (used.isNull())
        return listRight;
    return std::max(listRight, used.column() + used.columnsCount() - 1);
}

// A formula counts on its own, even when its value reads as empty.
bool holdsSomething(const Range &cell)
{
    return cell.hasFormula() || cell.value().isValid();
}

} // namespace

bool holdsCellsBeside(const Range &list)
{
    Worksheet *sheet = list.worksheet();
    const int top = list.row(), bottom = top + list.rowsCount() - 1;
    const int left = list.column(), right = left + list.columnsCount() - 1;
    const int last = lastColumn(*sheet, list);
    // Every column from A to the last used one is scanned except the list's own, and the first
    // occupied cell ends the scan.
    for (int r = top; r <= bottom; ++r)
        for (int c = 1; c <= last; ++c)
            if ((c < left || c > right) && holdsSomething(sheet->cells(r, c)))
                return true;
    return false;
}

int piecesInList(const Range &list)
{
    int n = 0;
    const int rows = list.rowsCount();
    // Only the first column decides, so a row with a blank length but a quantity is not a piece.
    for (int i = 1; i <= rows; ++i)
        if (!blank(list.cells(i, 1).value()))
            ++n;
    return n;
}

QString namesBesideList(const Range &list)
{
    Worksheet *sheet = list.worksheet();
    const int last = lastColumn(*sheet, list);
    const int left = list.column(), right = left + list.columnsCount() - 1;
    // A name: a text that is no number (a running number or a size is not).
    auto nameAt = [&](int r, int c) {
        const QVariant v = sheet->cells(r, c).value();
        if (blank(v) || fx::excel::isError(v) || holdsNumber(v))
            return QString();
        return fx::vb::CStr(v).trimmed();
    };
    QStringList names;
    const int rows = list.rowsCount();
    for (int i = 1; i <= rows; ++i) {
        if (blank(list.cells(i, 1).value()))
            continue;
        const int r = list.row() + i - 1;
        QString name;
        // The left side is searched first, nearest column first, then the right side, and the
        // first hit wins. Example: list in C:D, a number in B and a text in A give A's text.
        for (int c = left - 1; c >= 1 && name.isEmpty(); --c)
            name = nameAt(r, c);
        for (int c = right + 1; c <= last && name.isEmpty(); ++c)
            name = nameAt(r, c);
        // A repeated name is dropped, and the order in which names were first seen is kept.
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names.join(QStringLiteral("、"));
}

ListCopy::ListCopy(fx::excel::Application &app, const Range &list)
    : m_app(app), m_user(list), m_userBook(app.activeWorkbook()), m_userSheet(list.worksheet()),
      m_userSelection(app.selectionRange()), m_screenUpdating(app.screenUpdating())
{
    Worksheet &from = *list.worksheet();
    const int top = list.row(), bottom = top + list.rowsCount() - 1;
    const int left = list.column(), right = left + list.columnsCount() - 1;
    const int last = lastColumn(from, list);
    // The scratch workbook is not to be seen while the optimiser works on it.
    m_app.setScreenUpdating(false);
    m_book = m_app.workbooks()->add();
    Worksheet *to = m_book->sheet(1);
    // Values, not formulas, are copied at the same row and column, so row offsets in the copy
    // match the user's sheet.
    for (int r = top; r <= bottom; ++r)
        for (int c = 1; c <= last; ++c) {
            const QVariant v = from.cells(r, c).value();
            if (v.isValid())
                to->cells(r, c).setValue(v);
        }
    // The material cell exists only when the list starts right of column A.
    if (left > 1) {
        const QVariant material = from.cells(bottom + 1, left - 1).value();
        if (material.isValid())
            to->cells(bottom + 1, left - 1).setValue(material);
    }
    // m_rows spans the same rows from column A, so sorting it moves the neighbouring cells
    // together with their piece.
    m_list = Range(to, Area{top, left, bottom, right});
    m_rows = Range(to, Area{top, 1, bottom, last});
}

// Each restore step is skipped when its target no longer exists.
void ListCopy::backToUser()
{
    if (m_userBook)
        m_userBook->activate();
    if (m_userSheet)
        m_userSheet->activate();
    if (!m_userSelection.isNull())
        m_userSelection.select();
    m_app.setScreenUpdating(m_screenUpdating);
}

ListCopy::~ListCopy()
{
    // Closing without saving discards the scratch book, and the try keeps exceptions from leaving
    // the destructor.
    try {
        if (m_book)
            m_book->close(false);
        backToUser();
    } catch (...) {
        // The scratch workbook is gone either way; nothing of the user's changed.
        m_app.setScreenUpdating(m_screenUpdating);
    }
}

void ListCopy::clearBeside()
{
    Worksheet *s = m_list.worksheet();
    const int top = m_list.row(), bottom = top + m_list.rowsCount() - 1;
    const int left = m_list.column(), right = left + m_list.columnsCount() - 1;
    // The right edge comes from m_rows, the extent fixed when the copy was made.
    const int last = m_rows.column() + m_rows.columnsCount() - 1;
    if (left > 1)
        Range(s, Area{top, 1, bottom, left - 1}).clearContents();
    if (right < last)
        Range(s, Area{top, right + 1, bottom, last}).clearContents();
}

void ListCopy::nameMaterial(const QString &name)
{
    // The cell is relative to the list: one row below its last row and one column left of its
    // first.
    if (m_list.column() > 2)
        m_list.cells(m_list.rowsCount() + 1, 0).setValue(name);
}

void ListCopy::select()
{
    // Book, then sheet, then range are activated, so the optimiser's read of the application's
    // selection lands on the copy.
    m_book->activate();
    m_list.worksheet()->activate();
    m_list.select();
}

void ListCopy::carryTotalsBack(int userPieces)
{
    if (!m_book)
        return;
    Worksheet *s = m_list.worksheet();
    const Range used = s->usedRange();
    if (used.isNull())
        return;
    const int top = m_list.row(), bottom = top + m_list.rowsCount() - 1;
    const int left = m_list.column(), right = left + m_list.columnsCount() - 1;
    // Example: 10 user pieces and 7 after merging give a shift of 3. With the list starting at row
    // 1, a total written in copy row 8 goes to row 11, below the user's last piece.
    const int shift = userPieces - piecesInList(m_list);
    QList<CellWrite> totals;
    const int usedBottom = used.row() + used.rowsCount() - 1, usedRight = used.column() + used.columnsCount() - 1;
    for (int r = used.row(); r <= usedBottom; ++r)
        for (int c = used.column(); c <= usedRight; ++c) {
            const bool inList = r >= top && r <= bottom && c >= left && c <= right;
            const bool material = r == bottom + 1 && c == left - 1;
            const QVariant v = s->cellValue(r, c);
            // Cells that a negative shift would move above row 1 are dropped.
            if (!inList && !material && v.isValid() && r + shift >= 1)
                totals.append({r + shift, c, v, QString()});
        }
    if (totals.isEmpty())
        return;
    // The user sees his own sheet when he is asked about it.
    backToUser();
    writeAskingFirst(*m_user.worksheet(), totals);
}

bool writeAskingFirst(Worksheet &sheet, const QList<CellWrite> &cells)
{
    // A cell is taken when the write would change what it holds: a formula,
    // or a value other than the one it is to receive.
    auto taken = [&](const CellWrite &w) {
        const Range cell = sheet.cells(w.row, w.column);
        if (cell.hasFormula())
            return true;
        const QVariant now = cell.value();
        // An empty cell is never taken. A cell holding text "5" is taken by a numeric 5 because
        // the types differ.
        return now.isValid() && !(w.value.isValid() && now.typeId() == w.value.typeId() && now == w.value);
    };
    QStringList all, held;
    for (const CellWrite &w : cells) {
        const QString address = sheet.cells(w.row, w.column).address(false, false);
        all << address;
        if (taken(w))
            held << address;
    }
    if (!held.isEmpty()) {
        const QString question = QStringLiteral("优化结果要写入单元格%1,其中%2已有数值或公式。\n覆盖请选“是”,保留原内容(不写优化结果)请选“否”。")
                                     .arg(all.join(QStringLiteral("、")), held.join(QStringLiteral("、")));
        // No is the default button, so pressing Enter keeps the user's cells.
        if (fx::ui().messageBox(question, QStringLiteral("系统提示"), fx::MsgButtons::YesNo, fx::MsgIcon::Question,
                                fx::MsgDefault::Second)
            != fx::MsgAnswer::Yes)
            return false;
    }
    for (const CellWrite &w : cells) {
        const Range cell = sheet.cells(w.row, w.column);
        // A write with no value clears the cell. The number format is applied only when one is
        // given.
        if (w.value.isValid())
            cell.setValue(w.value);
        else
            cell.clearContents();
        if (!w.numberFormatLocal.isEmpty())
            cell.setNumberFormatLocal(w.numberFormatLocal);
    }
    return true;
}

} // namespace fenwright::optimiser
