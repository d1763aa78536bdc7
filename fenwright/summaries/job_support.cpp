/*
 * Implements the helpers that the statistics, summary and export jobs share. These cover the
 * description and record of a caught error, the rollback note, reading item cells, the three item
 * scans of a page, the summary sheets' title and column formats, and setting reads. Every cell
 * access passes its row through checkedRow first, so a row past 32767 throws VbError 6 before any
 * cell is touched.
 */
#include "job_support.h"

#include "common/vb.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/excel/workbook_helpers.h"

namespace fenwright::summaries {

using namespace fx::excel;

QString jobErrorDescription(const std::exception &error)
{
    const auto *vb = dynamic_cast<const fx::VbError *>(&error);
    // A VbError gives its own description; any other exception gives what() read as UTF-8.
    return vb ? vb->description() : QString::fromUtf8(error.what());
}

void recordJobError(const std::exception &error) { state().errors.trappedErrors << jobErrorDescription(error); }

void noteRolledBack(QString &errorText, const QString &note)
{
    // The note joins the error text on a new CR LF line and is also kept in the run's rolledBack
    // list.
    appendErrorLine(errorText, note, kCrLf);
    state().errors.rolledBack << note;
}

int checkedRow(int row)
{
    // Example: row 32767 passes, and row 32768 throws VbError::standard(6).
    if (row > 32767)
        throw fx::VbError::standard(6);
    return row;
}

QString itemText(Worksheet &sheet, int row, int column)
{
    // A blank cell is the empty text, never a null string: bound as a value
    // it must reach the tables as '' and not as Null.
    const QString text = pages::cellText(sheet, checkedRow(row), column);
    return text.isNull() ? QStringLiteral("") : text;
}

double cellNumber(Worksheet &sheet, int row, int column)
{
    const QVariant value = sheet.cellValue(checkedRow(row), column);
    // An error value is never converted. A value that passes IsNumeric goes through CDbl; anything
    // else falls back to Val of the cell's text.
    if (!isError(value) && fx::vb::IsNumeric(value))
        return fx::vb::CDbl(value);
    return fx::vb::Val(itemText(sheet, row, column));
}

bool holdsError(Worksheet &sheet, int row, int column) { return isError(sheet.cellValue(checkedRow(row), column)); }

bool badCell(Worksheet &sheet, int row, int column, bool mustBeNumber)
{
    return fx::IsBadCell(sheet.cells(checkedRow(row), column), mustBeNumber);
}

void markRed(Worksheet &sheet, int row, int first, int last)
{
    for (int c = first; c <= last; ++c)
        sheet.cells(checkedRow(row), c).font().setColorIndex(kCollectedColour);
}

void forEachProfileRow(Worksheet &sheet, int top, const std::function<void(int, bool)> &visit)
{
    using namespace pages;
    // Profile rows lie at top+2 to top+33, 32 at most. The first blank code in column O ends the
    // scan, and later rows are not read.
    for (int k = 2; k <= 33; ++k) {
        const int r = checkedRow(top + k);
        if (itemText(sheet, r, colO).isEmpty())
            return;
        // Every test runs even after one fails, because |= does not short-circuit.
        bool bad = badCell(sheet, r, colQ, true);
        bad |= badCell(sheet, r, colP, true);
        bad |= badCell(sheet, r, colO, false);
        bad |= badCell(sheet, r, colN, false);
        bad |= holdsError(sheet, r, colR);
        visit(r, bad);
    }
}

void forEachGlassRow(Worksheet &sheet, int top, const std::function<void(int, bool)> &visit)
{
    using namespace pages;
    // Glass rows lie at top+4 to top+15, 12 at most, and their key is the name in column K.
    for (int k = 4; k <= 15; ++k) {
        const int r = checkedRow(top + k);
        if (itemText(sheet, r, colK).isEmpty())
            return;
        bool bad = badCell(sheet, r, colK, false);
        bad |= badCell(sheet, r, colJ, true);
        bad |= badCell(sheet, r, colI, true);
        bad |= badCell(sheet, r, colH, true);
        visit(r, bad);
    }
}

void forEachHardwareSlot(Worksheet &sheet, int top, const std::function<void(const pages::HardwareSlot &, bool)> &visit)
{
    for (int k = 0; k < pages::kHardwareSlots; ++k) {
        const pages::HardwareSlot s = pages::hardwareSlot(top, k);
        const int r = checkedRow(s.row);
        // A blank name ends the scan: the right-hand block is not read either.
        if (itemText(sheet, r, s.nameColumn).isEmpty())
            return;
        // Only the quantity must be a number; the other four cells are tested for error values
        // only.
        bool bad = badCell(sheet, r, s.quantityColumn(), true);
        bad |= holdsError(sheet, r, s.requirementColumn());
        bad |= holdsError(sheet, r, s.nameColumn);
        bad |= holdsError(sheet, r, s.codeColumn());
        bad |= holdsError(sheet, r, s.unitColumn());
        visit(s, bad);
    }
}

void formatTitle(Worksheet &sheet)
{
    const Range a1 = sheet.cells(1, 1);
    a1.font().setSize(14);
    a1.font().setBold(true);
    a1.setHorizontalAlignment(xlCenter);
    a1.setVerticalAlignment(xlCenter);
    a1.setWrapText(false);
    a1.setOrientation(0);
    a1.setShrinkToFit(false);
    a1.setMergeCells(true);
}

void formatColumns(Worksheet &sheet, const QList<std::pair<double, bool>> &columns)
{
    for (int i = 0; i < columns.size(); ++i) {
        // Entry i sets the width of column i+1, so the first entry is column A. Its flag centres
        // the whole column.
        const Range column = sheet.columns(i + 1);
        column.setColumnWidth(columns[i].first);
        if (columns[i].second)
            column.setHorizontalAlignment(xlCenter);
    }
    sheet.rows(1).setRowHeight(30);
    sheet.rows(2).setHorizontalAlignment(xlCenter);
}

// The folder is read from state().pt at each call, so pt must be stored before any job reads a
// setting.
QString setting(const QString &section, const QString &key) { return readSetting(state().pt, section, key); }

bool switchSetting(const QString &section, const QString &key)
{
    // Converted as a truth value: "True"/"False" in any case, a number (0 is
    // off); an empty or other text fails with a type mismatch that names the
    // setting, its file and its value.
    return readTruthSetting(state().pt, section, key);
}

} // namespace fenwright::summaries
