#pragma once
// The module-wide shared state of Fenwright: one copy for the whole loaded
// add-in, however many MainSub objects exist. Commands store what they
// receive here; dialogs and procedures read it.
#include "error_texts.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

namespace fenwright {

struct SharedState {
    QVariant MyApp;    // the workbook application of the last command that stored it
    QString pt;        // the install folder, without trailing separator
    QVariant dbSheet;  // worksheet of the last optimisation command
    QVariant yhRange;  // selection of the last optimisation command
    JobErrorTexts errors;

    // One instance per dialog; empty until first shown, emptied when unloaded.
    QPointer<QDialog> MainForm, yhForm, yhForm2, SetForm, frmAbout, xldForm, NumForm, chRange, RportForm;
};

SharedState &state();

// Commands whose dialog or procedure is built by a later module. A module
// sets its entry when it lands; until then the command says it is not
// available yet.
struct LaterCommands {
    LaterCommands(); // with the entries of the modules built in
    std::function<void()> showBarDialog;                                   // yhForm, modal
    std::function<void()> optimiseBars;                                    // OptimiseBars(True, no range)
    std::function<void(const QVariant &, const QVariant &, bool)> buildProfileSummary; // (app, sheet, optimise)
    std::function<void()> showSheetDialog;                                 // yhForm2, modal
    std::function<void()> optimiseSheets;                                  // OptimiseSheets
    std::function<void(const QVariant &)> insertDrawing;                   // InsertDrawing(app)
    std::function<void(const QVariant &)> buildCuttingSchedule;            // BuildCuttingSchedule(app)
    std::function<void()> showBrowser;                                     // xldForm, modal
    std::function<void(const QVariant &)> editDrawingObject;               // EditDrawingObject(app)
    std::function<void()> showLinkageChecker;                              // NumForm, modal
    std::function<void()> showRegionCollector;                             // chRange, modal
};
LaterCommands &laterCommands();

// The message of a command whose part is not built yet.
void reportNotAvailable(const QString &what);

} // namespace fenwright
