#pragma once
// The per-window drawing sheet of the control panel ("窗号大样"): the
// elevation picture of one page of every cutting list in the scope, three
// pictures a band, each with up to six captions (settings chdy1-chdy6 of
// Option3), on the sheet "统计表_大样" of workFolder\窗号大样统计.xls.
//
// The job adds the workbook, saves it at once while still empty, fills it and
// leaves it open and active. A page's picture is carried by the two steps of
// the elevation transfer below, through the application's clipboard; the job
// then makes it smaller where it would cover the captions or reach the next
// slot, and sets page breaks between bands so that printed bands stay whole.
//
// Errors do not end the control panel's run: a page whose picture cannot be
// copied or pasted gets a line in the error text dyErr and an empty slot;
// any other error ends the job with a line in dyErr, is told in the run's
// closing message ("窗号大样因错误中止(当前错误:…)"), and the run goes on
// with its next job.
#include <QString>

namespace fenwright {

void BuildWindowDrawingSheet(qint16 scope, const QString &workFolder);

// The elevation picture of the page with first row pageTopRow on the active
// sheet: the first shape in the sheet's order whose name begins with
// "Object" or "Picture" and which lies strictly between the top of the page's
// first row and the top of the next page's first row. It is selected and
// copied; false when the page has none.
bool CopyElevationPicture(int pageTopRow);

// Pastes the copied picture at the selected anchor cell of the active sheet,
// 3 points in from its top left corner, 260 by 200 points, solid white fill;
// without a picture the anchor cell is emptied.
void PasteElevationPicture(int anchorRow, int anchorColumn, bool hasPicture);

} // namespace fenwright
