#pragma once
// Plate coefficients of a glass pane supported on four edges (JGJ 102-2003):
// the bending moment coefficient m and the deflection coefficient μ by the
// edge ratio a/b, and the reduction factor η by the parameter θ. Each table
// is interpolated linearly between its neighbouring rows and rounded half to
// even. a is the short edge and b the long one, in one unit; a b of 0 raises
// the arithmetic error of the division.

namespace sashmill {

float MomentCoef(float a, float b);  // m, 4 decimals; 0 when a/b ≤ 0 or > 1
float ReduceCoef(float theta);       // η, 2 decimals; 1 up to θ = 5, 0.5 from 400
float DeflectCoef(float a, float b); // μ, 5 decimals; 0 when a/b ≤ 0 or > 1

} // namespace sashmill
