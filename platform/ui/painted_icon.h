#pragma once
// Toolbar pictures drawn in code: a painting routine for a 24 × 24 square,
// made into an icon at that size and at twice it for high-density screens.
#include <QIcon>

#include <functional>

class QPainter;

namespace fx {

inline constexpr int kPaintedIconSize = 24;

// An icon painted by paint on a transparent 24 × 24 square (antialiased;
// the painter's unit is one point of that square at every scale).
QIcon paintedIcon(const std::function<void(QPainter &)> &paint);

} // namespace fx
