#pragma once
// A number as a shop types it into a box: decimal digits, an optional sign,
// thousands in groups of three ("1,800"), a decimal point, blanks around it.
// A Chinese input method's forms read as the figure they show: full-width
// digits, signs, point and comma ("３６．８", "1，800") and the ideographic
// full stop as the decimal point ("36。8"); the full-width blank counts as a
// blank. Nothing else is a number here: exponents ("1e3"), VB's "&H" and
// "&O" forms, a unit behind the digits ("15m"), a comma that does not stand
// before a group of three ("1,8"). VB's own readings take these as something
// else (Val("1,800") is 1, CDbl("&H10") is 16, Val("36。8") is 36), so a box
// whose number matters is read with this rule and anything else refused.
#include <QString>

#include <optional>

namespace fx {

struct TypedNumber {
    bool negative = false; // typed with "-"
    QString whole;         // the digits before the point, separators left out ("" in ".5")
    QString fraction;      // the digits after the point ("" in "3" and "3.")
    double value = 0;
};

// The text with full-width letters, digits and signs folded to their ASCII
// forms and the full-width blank (U+3000) to a blank: texts that differ only
// so read the same to a user.
QString foldWidth(const QString &text);

// The text with the full-width forms of a Chinese input method folded to
// their ASCII forms (full-width letters, digits and signs, the ideographic
// full stop as "."), and the full-width blank as a blank.
QString foldTypedWidth(const QString &text);

// The number the whole text (blanks around it aside) is, or none. A text of
// a number's form whose value lies beyond what a double holds ("1" and 400
// zeros) is none as well, and sets `tooLarge` when given.
std::optional<TypedNumber> readTypedNumber(const QString &text, bool *tooLarge = nullptr);

} // namespace fx
