#pragma once
// Values the working windows share while the program runs: the wind load of
// the last finished calculation and whether the window has insulating glass.
// They start at 0 / false and are never saved.
#include <QString>
#include <QStringList>

#include <optional>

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

// "<program folder>\info.ini", "\mdb\jscs.mdb" ... as native paths.
QString programPath(const QString &relative);

// A scratch file of this program's own ("wind.txt", "glass.txt", "gj.txt",
// "xc.wmf"): in its own folder inside the program folder's "temp"
// (fx::ownScratchFile), so that another Sashmill started from the same
// folder neither overwrites nor reads it and a later run never reads an
// ended run's. Without "temp" it is the name in "temp" itself, whose writing
// then fails naming the missing folder.
QString scratchPath(const QString &name);

// Division as the calculations raise it: x / 0 is error 11, 0 / 0 error 6.
double checkedDiv(double x, double y);

// The number of a box as the calculations read it: typed in decimal, with
// thousands separators taken as such ("1,800" is 1800; fx::readTypedNumber);
// an empty box reads as 0, any other text is error 13.
double BoxNumber(const QString &text);

// The faults of a form's boxes found before a calculation runs, each naming
// its box by its caption, and the one message that lists them.
struct BoxFaults {
    QStringList faults;
    // The box's number (an empty box reads as 0), or none after adding the
    // fault "<caption>“<text>”不是数字".
    std::optional<double> number(const QString &caption, const QString &text);
    // The same for a box that must not be empty ("<caption>不能为空").
    std::optional<double> filled(const QString &caption, const QString &text);
    // The same for a box that must hold a number other than 0 ("<caption>不能为0").
    std::optional<double> nonZero(const QString &caption, const QString &text);
    // The box's number when it is above 0; otherwise none, after adding the
    // fault "<caption>必须大于0" (or that it is no number).
    std::optional<double> positive(const QString &caption, const QString &text);
    // "" when there is no fault, else the faults joined by "," and ending.
    QString message(const QString &ending = QStringLiteral("请重新输入!")) const;
};

} // namespace sashmill
