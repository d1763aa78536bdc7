#pragma once
// The add-in's module-wide state: the workbook application and the install
// folder that the last command passed (MyApp, pt). Every command of dataClass
// stores them before it shows its dialog or runs its procedure; the dialogs
// read them when they need them. Nothing ever clears them.
#include "platform/excel/excel.h"
#include "platform/ui/ui_services.h"

#include <QString>
#include <QVariant>

namespace cutledger {

struct SharedState {
    QVariant Myapp;   // the Application, as the macro passed it
    QString pt;       // the install folder
};

SharedState &state();

// The application of Myapp; VbError 91 when no command stored one.
fx::excel::Application &storedApplication();

// pt\sysInfo.ini
QString settingsFile();

// A scratch file of this program's own in pt\temp (fx::ownScratchFile): the
// template picked on the panel, the browser's pages, an export under way.
// Another program started from the same install folder never reads or
// overwrites it.
QString scratchFile(const QString &name);

// The dialogs' readings of a remembered choice (for fx::ReadIniAs): a truth
// value ("True", "False" or a number) and a whole number, as VB converts
// them; anything else raises VbError 13.
bool truthValue(const QString &text);
int wholeValue(const QString &text);

// Messages of the add-in, titled "系统提示".
void showMessage(const QString &text, fx::MsgIcon icon = fx::MsgIcon::Information);

} // namespace cutledger
