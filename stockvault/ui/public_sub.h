#pragma once
// Shared procedures of the quotation workspace's windows: the list of loaded
// forms, closing every child window, and the mouse wheel of the grids.
#include <QString>

class QTableView;
class QWidget;

namespace stockvault {

// Adds a form to the program's list of loaded forms (by its objectName); it
// leaves the list when it is destroyed.
void registerForm(QWidget *form);
// F1 in a form that opens as a window of its own (the dialogs, the
// quotation preview, the about box) opens the manual's Stockvault page, as
// it does in the main window and its child windows.
void addHelpKey(QWidget *window);
// Unloads a form: closes its MDI frame (or itself) and deletes it, so its own
// unload handling runs.
void unloadForm(QWidget *form);
// Unloads every loaded form except the one named "MainForm".
void CloseChildForms();
// Whether a form of exactly this name (case-sensitive) is loaded.
bool IsFormLoaded(const QString &name);
// The loaded form of this name, or nullptr.
QWidget *loadedForm(const QString &name);

// Grid rows as the grids count them: row 0 is the heading, data from row 1.
// TopRow is the first data row in view.
int topRow(QTableView *grid);
void setTopRow(QTableView *grid, int row);

// While installed, a wheel event on the grid never reaches the grid itself:
// exactly one notch (delta 120) with no key or mouse button held scrolls the
// grid of the price-table window and the grid on the raw data editor's
// current tab by one row; anything else scrolls nothing.
void installGridWheel(QTableView *grid);
void removeGridWheel(QTableView *grid);

} // namespace stockvault
