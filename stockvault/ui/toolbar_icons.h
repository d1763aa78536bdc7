#pragma once
// The pictures of the main window's toolbar buttons, drawn at 24 × 24 (and
// twice that for high-density screens), one per captioned button.
#include <QIcon>

namespace stockvault {

// The picture of toolbar button `index` (1 … 21); a null icon for the
// separators and gaps.
QIcon toolbarIcon(int index);

} // namespace stockvault
