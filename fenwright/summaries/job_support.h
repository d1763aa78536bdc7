#pragma once
// What the statistics, summary and export jobs share: the error trap's
// message, the 16-bit row limit of the pages, the item cells' texts and the
// red mark of a collected or exported cell.
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/excel/excel.h"

#include <QList>
#include <functional>

#include <QString>
#include <exception>

namespace fenwright::summaries {

inline const QString kSystemTitle = QStringLiteral("系统提示");
inline constexpr int kCollectedColour = 3; // red in the default palette

// The jobs' error trap: the error's description is kept in the run's
// trappedErrors and told once, in the run's closing message (the jobs run
// only from the control panel), not in a box of the job's own.
void recordJobError(const std::exception &error);
// The description recordJobError keeps.
QString jobErrorDescription(const std::exception &error);
// After a job's error trap put its tables back: the note goes into the job's
// error text (so into the log) and into the run's final message, so that the
// cells the job already marked red and what is later built from the tables
// are not taken for this run's results.
void noteRolledBack(QString &errorText, const QString &note);

// A row number the jobs compute: the sheet rows of the cutting lists are
// 16-bit numbers, so a row past 32767 is an overflow (VbError 6).
int checkedRow(int row);

// The trimmed text of a cell of the sheet (an error value gives its display
// text; a blank cell the empty, not null, text).
QString itemText(fx::excel::Worksheet &sheet, int row, int column);
// A cell's value read as a number, by the one rule of the statistics and
// export jobs: a value that passes the number test of IsBadCell (a number, a
// truth value, a text such as " 1,200 ") converts as CDbl does, so that what
// passed the test is what is stored; any other value gives the leading number
// of its text (Val), 0 when it has none.
double cellNumber(fx::excel::Worksheet &sheet, int row, int column);
// Whether the cell holds an error value (#N/A ...).
bool holdsError(fx::excel::Worksheet &sheet, int row, int column);
// IsBadCell of one cell of the sheet.
bool badCell(fx::excel::Worksheet &sheet, int row, int column, bool mustBeNumber);
// Gives the font of the cells from column first to last of the row colour index 3.
void markRed(fx::excel::Worksheet &sheet, int row, int first, int last);

// The item scans of a page with top row top, each up to its first blank key
// cell (profile code O, glass name K, hardware name), with every test of a
// row made: a row is faulty when a cell fails IsBadCell (quantities and sizes
// as numbers) or an optional cell holds an error value.
void forEachProfileRow(fx::excel::Worksheet &sheet, int top, const std::function<void(int row, bool faulty)> &visit);
void forEachGlassRow(fx::excel::Worksheet &sheet, int top, const std::function<void(int row, bool faulty)> &visit);
void forEachHardwareSlot(fx::excel::Worksheet &sheet, int top,
                         const std::function<void(const pages::HardwareSlot &slot, bool faulty)> &visit);

// The summary sheets' title cell A1: size 14, bold, centred both ways, one line.
void formatTitle(fx::excel::Worksheet &sheet);
// Column widths from A on (a centred column is centred as a whole), row 1
// 30 points high, row 2 centred.
void formatColumns(fx::excel::Worksheet &sheet, const QList<std::pair<double, bool>> &columns);

// The text of a setting of the install folder's sysInfo.ini.
QString setting(const QString &section, const QString &key);
// A check-box setting as a truth value; an empty or non-numeric value is a
// type mismatch (VbError 13).
bool switchSetting(const QString &section, const QString &key);

} // namespace fenwright::summaries
