#pragma once
// The drawing program the user chose in the workbook shell (Tools ▸ 图形程序):
// RunCad starts it, and a page's drawing opens in it for editing. Kept in the
// shell's own settings; empty when none is chosen (the desktop's program for
// the file's type is used then).
#include <QString>

namespace fx {

QString drawingProgramSetting();
void setDrawingProgramSetting(const QString &program);

} // namespace fx
