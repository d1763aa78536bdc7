#pragma once
// The suite's menu and toolbar in the workbook application: a temporary popup
// "Fenestrix(&M)" on the worksheet menu bar with the 24 commands, and, when
// the application has no toolbar "Fenestrix" yet, that permanent floating
// toolbar with 17 of them. Every entry runs its macro of the add-in workbook.
#include "platform/excel/application.h"

#include <QList>
#include <QString>

namespace cutledger {

// One entry of the menu: its caption (key hints are text only), macro, button
// face (0: none), whether it starts a group, and on the toolbar whether it
// has a button there and whether the button starts a group.
struct MenuEntry {
    QString caption;
    QString macro;
    int faceId;
    bool beginGroup;
    bool onToolbar;
    bool toolbarGroup;
};

// The 24 entries in menu order.
const QList<MenuEntry> &menuEntries();

inline const QString kMenuCaption = QStringLiteral("Fenestrix(&M)");
inline const QString kToolbarName = QStringLiteral("Fenestrix");

// Installs the menu and (once) the toolbar. Nothing is trapped: an operation
// the application refuses ends the call with its VbError, and what was added
// before stays.
void MenuAdd(fx::excel::Application &app);

} // namespace cutledger
