#pragma once
// Values the working windows share while the program runs: the wind load of
// the last finished calculation and whether the window has insulating glass.
// They start at 0 / false and are never saved.
#include <QString>

namespace sashmill {

struct PubState {
    double Wk = 0;                  // standard value of the wind load, kN/m²
    double W = 0;                   // design value of the wind load, kN/m²
    bool IsInsulatingGlass = false; // glass class "中空玻璃" when going on to the member check
};

PubState &pub();

// The folder every file of the program lies under (the program file's folder
// unless a test sets another).
QString programFolder();
void setProgramFolder(const QString &folder);

// "<program folder>\info.ini", "\temp\wind.txt" ... as native paths.
QString programPath(const QString &relative);

// Division as the calculations raise it: x / 0 is error 11, 0 / 0 error 6.
double checkedDiv(double x, double y);

} // namespace sashmill
