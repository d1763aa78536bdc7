#pragma once
// The bending, shear and deflection check of a vertical or horizontal frame
// member under the wind load, with its report gj.txt and three verdict lines.
#include <QString>
#include <QStringList>

namespace sashmill {

// The texts of the member check form's boxes.
struct MemberInputs {
    QString series; // ComboBox2
    QString number; // ComboBox3
    // A section measured from a drawing rather than picked from the library:
    // how the report names it (empty: the series and number name it), and
    // the warnings it was measured with (the pick dialog's), which the
    // report carries beside its figures.
    QString measured;
    QStringList measuredWarnings;
    QStringList box; // box[i] is the text of TextBox i, i = 1 … 14 (box[0] unused)
    MemberInputs() : box(15) {}
};

// CheckVertical: TextBox4 is the member length, TextBox2 and TextBox3 the
// widths of the two load units. CheckHorizontal: TextBox2 is the span,
// TextBox4 the first unit's height and TextBox3 the total height.
// The boxes are read as BoxNumber does. The member is checked with the
// magnitude of wk (suction loads it as pressure does).
// Writes the report to reportPath; result is replaced at the strength check and
// extended by the shear and deflection checks. Errors are fx::VbError (11 or 6
// for a zero divisor, 13 for a box that is not a number, 76 for a missing
// report folder); the lines written before stay.
void CheckVertical(const MemberInputs &in, double wk, bool insulatingGlass, const QString &reportPath, QString &result);
void CheckHorizontal(const MemberInputs &in, double wk, bool insulatingGlass, const QString &reportPath, QString &result);

// The captions of the three dimension boxes TextBox2, TextBox3 and TextBox4
// for a vertical or a horizontal member.
QStringList DimensionCaptions(bool vertical);

// The message that refuses a member's dimensions before a check or a
// pre-selection, or "" when they fit: the member's length and the window's
// height (horizontal member) must be above 0, no load unit may be negative
// (a unit of 0 loads the member from one side only), a vertical member needs
// a loaded unit on at least one side, and a horizontal member's first unit
// cannot be higher than both units together (Hsk2 = Hsk - Hsk1 would be
// negative). A box whose text is not a number (BoxNumber) is named as such.
// The message names the boxes by their captions.
QString RefusedDimensions(bool vertical, const MemberInputs &in);

// The message that refuses a member check, or "": the dimensions as
// RefusedDimensions, and the section values the check computes with
// (strength, shear strength, modulus, wall thickness, Ix, both moduli, Ss1),
// each needed, a number and above 0; the values only printed (Iy, Ss2, A)
// may be empty but no other text. A form without a section is told to pick one.
QString RefusedMemberCheck(bool vertical, const MemberInputs &in);

// The smallest section modulus (cm³) the member needs under the magnitude of
// wk, and the text the form shows for it ("型材预选抵抗矩不能低于:" …).
float PreselectModulus(bool vertical, const MemberInputs &in, double wk);
QString PreselectText(float wmin);

} // namespace sashmill
