#pragma once
// The wind load on the window at a given height after GB 50009-2001 for the
// ground roughness classes A to D: the standard value Wk and the design value
// W (kN/m², stored in pub()), the report wind.txt and the two summary lines.
#include "sashmill/core/glass_check.h"

#include <QString>

namespace sashmill {

// The texts of the boxes of the wind load and glass form that the
// calculation reads.
struct WindInputs {
    QString city;        // ComboBox2, first report line only
    QString pressure;    // TextBox1, basic wind pressure in Pa (strict number)
    QString shape;       // TextBox2, shape coefficient μs (strict number)
    QString height;      // TextBox3, height in m (leading number)
    QString groundClass; // ComboBox3, "A类" … "D类"
    bool minimum1 = false;   // RadioButton1: Wk raised to at least 1.0
    bool minimum075 = false; // RadioButton2: Wk raised to at least 0.75
};

// Writes the report to reportPath, sets pub().Wk and pub().W and returns the
// two summary lines (joined by CR LF) for the result box. A negative Wk (a
// suction coefficient) keeps its sign: the minimum rules apply to its
// magnitude, and the report says that the glass and the members are checked
// with the magnitude. Errors are fx::VbError: 13 for a pressure or shape
// coefficient that is empty or not a number (BoxNumber) and for a height that
// is not a number, 5 for a height of 0 or below with a known ground class, 76
// for a missing report folder; the lines written before stay in the report.
QString WindLoad(const WindInputs &in, const QString &reportPath);

// The message that refuses the inputs of a calculation before it runs, or ""
// when they may be calculated: a ground class other than "A类" … "D类" (its
// wind load would be 0 and every check would pass); a pressure, shape
// coefficient, height, glass size or thickness that is not a number as typed
// (BoxNumber), an empty pressure or shape coefficient, or one of 0 (the wind
// load would be 0 and every check would pass), a pressure of 0 or below,
// or one so small that Wk comes out as 0 all the same; a height, a glass width
// or height or a thickness of the glass class of 0 or below. The message names
// the boxes by their labels.
QString RefusedInputs(const WindInputs &wind, const GlassInputs &glass);

} // namespace sashmill
