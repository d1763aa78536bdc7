#pragma once
// How whole pages travel between a sheet and a template workbook without
// overwriting anything: where a new page goes in, the insertion of copied
// rows (the rows below move down), and the references of the copied formulas
// that point into the copied rows, which follow the rows.
//
//   const int at = pageInsertionRow(*sheet, activeRow);   // named in the question
//   insertCopiedRows(*templateSheet, 1, 68, *sheet, at);
#include "fenwright/workbook_tools/page_grid.h"
#include "platform/excel/excel.h"
#include "platform/ui/ui_services.h"

#include <QString>
#include <optional>

namespace cutledger {

// The row where a new page goes in, on the sheet's run of pages (34-row steps
// from row 1 while column A holds the marker): the row itself when it is the
// first row of a window's list (pages in a row with one window number); the
// row after that list when the row lies inside it, so that neither a page nor
// a list is cut in two; the row after the last page when the row lies below
// the pages (row 1 on a sheet without pages). The row is always a page
// boundary the page reader found (pages::pageBoundary): 0 when there is none
// there, because a page on either side of it has its frame off (its rows or
// columns moved) or its rows cut short, or because the row lies below where
// the pages leave the 34-row grid (insertionRefusedText says so). *faults tells the pages of the run whose
// frame is off and where the run ends at a page without the marker while
// cutting lists follow (the question before the insertion names them).
int pageInsertionRow(fx::excel::Worksheet &sheet, int row, QList<fenwright::pages::PagingFault> *faults = nullptr);

// The lines a question about inserting a page puts before itself when the
// run of pages holds a page whose frame is off or ends early: "" when not
// (the first places and how many more, when there are many).
QString stoppedPagesNotice(const QList<fenwright::pages::PagingFault> &faults);

// The default button of the question before a page insert: No when the
// question names faults of the pages (stoppedPagesNotice is not empty), so
// that Enter changes nothing; else Yes.
fx::MsgDefault insertionQuestionDefault(const QList<fenwright::pages::PagingFault> &faults);

// The message of a page insert refused at the active row `row`
// (pageInsertionRow gave 0): the places and that nothing was inserted.
QString insertionRefusedText(const QList<fenwright::pages::PagingFault> &faults, int row);

// Copies the whole rows first..last of source and inserts them into target
// at row: the target's rows from there down (with their pictures) move down
// by the rows copied, then the copy goes into the room made. The formulas'
// absolute references into the copied rows follow the rows (see below).
void insertCopiedRows(fx::excel::Worksheet &source, int first, int last, fx::excel::Worksheet &target, int row);

// A formula whose rows were copied dRows further down (up when negative):
// its absolute row references into the rows first..last of the original,
// which the copy leaves where they were, move by dRows too, as the relative
// ones did. A reference is moved only when every absolute row of it lies in
// those rows; references to other sheets and whole columns stay.
QString followCopiedRows(const QString &formula, int first, int last, int dRows);

// followCopiedRows on every formula of the rows top..bottom of sheet.
void followCopiedRows(fx::excel::Worksheet &sheet, int top, int bottom, int first, int last, int dRows);

} // namespace cutledger
