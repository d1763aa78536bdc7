#pragma once
// What the cutting-list browser reads of the open workbooks: the names it
// lists, the window numbers of a sheet's page walk, and where a list lies.
#include "fenwright/workbook_tools/cutting_list_page.h"

#include <QString>
#include <QStringList>

namespace fenwright::browser {

// A workbook's name as the browser lists it: a trailing ".xls" (any case) left off.
QString bookEntry(const QString &name);

// One window number for every run of consecutive pages of the page walk that
// carry the same one, in sheet order (count not tested; blank numbers give a
// blank entry). A page whose frame is off is not read but parts the runs by
// its window number; a run none of whose pages has its frame standing is not
// listed.
QStringList listEntries(fx::excel::Worksheet &sheet);

// A list of the page walk whose window number is windowNumber: its rows as
// the page reader gives them (from its first marker to the row before the next
// page's marker) and, when it cannot be taken whole, why (a page of it whose
// frame is off, or its next page off the 34-row grid with its number).
// occurrence counts the lists of that number from 0 in sheet order (the
// entries of listEntries that read the same). False when there is no such list.
bool findList(fx::excel::Worksheet &sheet, const QString &windowNumber, fenwright::pages::ListRows &rows,
              int occurrence = 0);

// The picture shapes of a sheet (names beginning "Object" or "Picture",
// compared exactly) that lie strictly between the tops of rows from and to,
// in index order.
QList<fx::excel::Shape *> picturesBetween(fx::excel::Worksheet &sheet, int fromRow, int toRow);

} // namespace fenwright::browser
