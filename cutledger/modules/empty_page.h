#pragma once
// InsertEmptyList: inserts the empty page of the standard-format workbook
// (pt\标准格式\下料图框格式.xls, sheet "gs", rows 1 to 34) into the active
// sheet at the active row (after the page that holds it, when the row lies
// inside a page), after the user has confirmed the row and filled in the
// page's header in xlForm. The rows from there down move down.
namespace cutledger {

void InsertEmptyList();

} // namespace cutledger
