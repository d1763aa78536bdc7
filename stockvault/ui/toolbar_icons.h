#pragma once
// The pictures of the toolbar buttons, drawn at 24 × 24 (and twice that for
// high-density screens): the main window's, one per captioned button, and
// those of the data windows.
#include <QIcon>
#include <QString>

namespace stockvault {

// The picture of toolbar button `index` (1 … 21); a null icon for the
// separators and gaps.
QIcon toolbarIcon(int index);

// The picture of a button of the data windows' toolbars (the raw data editor
// and the price tables), by its caption; a null icon for other captions.
QIcon editorToolbarIcon(const QString &caption);

// The program's own picture: the title bars of its windows and child windows.
QIcon programIcon();

} // namespace stockvault
