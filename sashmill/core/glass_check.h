#pragma once
// The stress and deflection check of single, insulating and laminated glass
// under the standard wind load after JGJ 102-2003: the report glass.txt and
// one summary line per check.
#include <QString>

namespace sashmill {

// The texts of the boxes of the wind load and glass form that the check reads.
struct GlassInputs {
    QString glassClass; // ComboBox4: "中空玻璃", "单层玻璃" or "夹层玻璃"
    QString width;      // TextBox4, mm
    QString height;     // TextBox5, mm
    QString outerKind;  // ComboBox5: "普通玻璃" gives 28 N/mm², anything else 84
    QString outerThick; // ComboBox6, mm
    QString innerKind;  // ComboBox7
    QString innerThick; // ComboBox8
};

// Writes the report to reportPath and appends a CR LF and one summary line per
// check to box. The pane is checked with the magnitude of wk (suction loads
// it as pressure does). Sizes and thicknesses are read as BoxNumber does.
// Errors are fx::VbError (11 or 6 for a zero thickness or a zero pane, 13
// for a size that is not a number, 76 for a missing report folder); the
// report lines and box lines written before an error stay.
void GlassCheck(const GlassInputs &in, double wk, const QString &reportPath, QString &box);

} // namespace sashmill
