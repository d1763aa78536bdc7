#pragma once
// The module-wide shared state of Fenwright: one copy for the whole loaded
// add-in, however many MainSub objects exist. Commands store what they
// receive here; dialogs and procedures read it.
#include "error_texts.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace fenwright {

// A profile row the run's collection took: where it stands and what it
// went into the scratch table as (name, code, length and angle as stored,
// the quantity), so that the main-profile summary can name the page of a
// piece it could not optimise.
struct CollectedProfile {
    QString workbook, sheet;
    int row = 0;
    QString name, code, length, angle;
    double quantity = 0;
};

struct SharedState {
    QVariant MyApp;    // the workbook application of the last command that stored it
    QString pt;        // the install folder, without trailing separator
    QVariant dbSheet;  // worksheet of the last optimisation command
    QVariant yhRange;  // selection of the last optimisation command
    JobErrorTexts errors;
    // The scratch database this run's material collection filled: a copy of
    // the install folder's temp.mdb in this program's own scratch folder,
    // which the summary sheets read, so that another program's run that
    // fills temp.mdb meanwhile never gives this run's figures. Empty until
    // a collection of the run has ended well (the summary then reads
    // temp.mdb itself).
    QString collectedMaterials;
    // The profile rows of that collection, in the order collected.
    QList<CollectedProfile> collectedProfiles;
    // The error log this program last wrote to log.txt (a control-panel run
    // or a quantity-linkage check); the error-report viewer shows it, never
    // what another program wrote there since. None before the first.
    std::optional<QString> ownLog;

    // One instance per dialog; empty until first shown, emptied when unloaded.
    QPointer<QDialog> MainForm, yhForm, yhForm2, SetForm, frmAbout, xldForm, NumForm, chRange, RportForm;
};

SharedState &state();

// The commands whose dialog or procedure lives in another module of the
// add-in (optimisation, summaries, browser, region collector, drawings):
// each module fills its entries when the table is made, so MainSub reaches
// them without depending on every module; tests put their own entries in.
struct LaterCommands {
    LaterCommands(); // every entry filled by its module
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

} // namespace fenwright
