#pragma once
// The add-in workbook's macros: the names bound to the suite's menu and
// toolbar entries and one macro per method of the two public classes. Each
// macro hands over what the add-in workbook would: the application, the
// active sheet, the selection and the install folder.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fx::shell {

// What a macro passes to its method, in the method's parameter order.
enum class MacroArgs {
    None,              // About
    App,               // Indwg, xldEdit, xldFind, MenuAdd
    Folder,            // sysSet
    AppFolder,         // MainShow, xlbHz, xldOut, ...
    AppSheetFolder,    // lcHzSheet
    AppSheetRangeFolder, // xcyh, bcyh
    Range,             // lToup
};

enum class MacroKind {
    Method,   // creates the class by ProgID and calls the method
    Program,  // starts a program of the install folder
    Help,     // opens the manual of the install folder at the target's page
    Cad,      // starts the drawing program (cad_program.h)
};

struct MacroDef {
    QString name;
    MacroKind kind = MacroKind::Method;
    QString progId;   // Method
    QString method;   // Method
    MacroArgs args = MacroArgs::None;
    QString target;   // Program / Document: name inside the install folder
};

// What the add-in workbook hands over at the moment a macro runs.
struct MacroContext {
    QVariant application;  // the Application object
    QVariant activeSheet;  // the active worksheet (empty when there is none)
    QVariant selection;    // the selection (empty when it is not a range)
    QString installFolder; // without trailing separator
    QString cadProgram;    // the shell's setting of the drawing program (empty: the desktop's)
};

// Every macro of the table, menu macros first, then the class methods that no
// menu macro of the same name covers.
const QList<MacroDef> &macroTable();
// The macro of that name, compared without regard to letter case; nullptr when none.
const MacroDef *findMacro(const QString &name);
// Names for the Macros dialog, sorted as a spreadsheet program lists them.
QStringList macroNames();

// The arguments a macro passes to its method.
QVariantList macroArguments(const MacroDef &macro, const MacroContext &context);

// Runs a macro. A class or program that is not installed is reported in a
// message box; a run-time error raised by the method reaches the caller as
// fx::VbError.
void runMacro(const MacroDef &macro, const MacroContext &context);

// The message shown when a macro's class or program is not installed.
QString notAvailableText(const MacroDef &macro);
// RunCad's message when there is no drawing program to start (setting: the shell's setting).
QString cadMissingText(const QString &setting);

} // namespace fx::shell
