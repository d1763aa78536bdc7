#pragma once
// Toolbar pictures drawn in code: a painting routine for a 24 × 24 square,
// made into an icon at that size and at twice it for high-density screens.
#include <QColor>
#include <QIcon>
#include <QPen>

#include <functional>

class QPainter;

namespace fx {

inline constexpr int kPaintedIconSize = 24;

// An icon painted by paint on a transparent 24 × 24 square (antialiased;
// the painter's unit is one point of that square at every scale).
QIcon paintedIcon(const std::function<void(QPainter &)> &paint);

// The palette the toolbar pictures share, and their pen: round joins and
// ends, 1.2 points wide unless told.
namespace icon {
inline const QColor kInk{40, 48, 64};
inline const QColor kPaper{250, 250, 244};
inline const QColor kBlue{52, 110, 190};
inline const QColor kLightBlue{170, 210, 240};
inline const QColor kYellow{238, 196, 74};
inline const QColor kGreen{64, 150, 84};
inline const QColor kRed{196, 58, 48};
inline const QColor kGrey{150, 156, 166};
inline const QColor kSilver{206, 210, 216};
QPen pen(const QColor &colour, qreal width = 1.2);
} // namespace icon

} // namespace fx
