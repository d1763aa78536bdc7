#pragma once
// A number as a shop types it into a box: decimal digits, an optional sign,
// thousands in groups of three ("1,800"), a decimal point, blanks around it.
// Nothing else is a number here: exponents ("1e3"), VB's "&H" and "&O"
// forms, full-width digits, a unit behind the digits ("15m"), a comma that
// does not stand before a group of three ("1,8"). VB's own readings take
// these as something else (Val("1,800") is 1, CDbl("&H10") is 16), so a box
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

// The number the whole text (blanks around it aside) is, or none.
std::optional<TypedNumber> readTypedNumber(const QString &text);

} // namespace fx
