#pragma once
// InsertEmptyList: copies the empty page of the standard-format workbook
// (pt\标准格式\下料图框格式.xls, sheet "gs", rows 1 to 34) onto the active sheet
// at the active row, after the user has confirmed the row and filled in the
// page's header in xlForm. The rows are overwritten, not inserted.
namespace cutledger {

void InsertEmptyList();

} // namespace cutledger
