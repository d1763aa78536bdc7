#pragma once
// The largest stock sizes the optimisers take, in millimetres. No shop cuts
// a bar or a sheet side longer than 100 m or saws a cut wider than 100 mm;
// a value beyond these is a typing slip (1e20, a length in micrometres) and
// is refused with the dialog's message before anything is searched.
namespace fx {

constexpr double kMaxStockSize = 100000; // a bar's length, a sheet's length or width
constexpr double kMaxKerf = 100;         // the saw cut

} // namespace fx
