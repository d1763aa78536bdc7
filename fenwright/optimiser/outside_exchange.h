#pragma once
// The exchange with the outside cutting optimiser Bladeon, which lives in a
// folder of its own (setting "Text3" of "Option"). For bars the add-in writes
// the optimiser's input list there, reads back the result and the plan text
// that the optimiser wrote for that list, and shows the plan through Barprint
// and Bardoc; for sheets it only checks and prepares the list. The optimiser
// itself is never started or waited for.
#include "list_copy.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

namespace fenwright::optimiser {

enum class ExchangeOutcome {
    Refused, // a check failed and was reported; the sheet is as it was
    Sent,    // the list went out (bars) or passed every check (sheets)
};

// The messages about the optimiser itself (its folder, its sample workbook,
// no fresh result or plan) that a run over several lists gives once: the
// texts already shown.
struct ExchangeNotices {
    QSet<QString> shown;
};

// Bars: app, sheet and list as the caller holds them (the bar dialog passes
// MyApp, dbSheet and yhRange; the profile summary its sheet and a group's
// block), the bar name, the stock length and the saw kerf. With `notices`
// (the profile summary's blocks), a message about the optimiser that one
// list of the run has shown is not shown again.
// When cells beside the list in its rows hold anything, "lcYh2"'s sort and
// merge work on a copy of the list (rows whole, folded only where those
// cells agree) and the input file is written from the copy; the sheet's rows
// stay as they are. The two result cells below the list are written with a
// question first when they would replace a value or formula; with
// `resultCells` they are handed back instead, for the caller to write with
// its own cells under one question (writeAskingFirst).
ExchangeOutcome OptimiseBarsExternal(const QVariant &app, const QVariant &sheet, const QVariant &list,
                                     const QString &barName, double stockLength, qint16 kerf,
                                     ExchangeNotices *notices = nullptr, QList<CellWrite> *resultCells = nullptr);

// Rewrites the bar report file (the run's own report) without blank
// lines and without the optimiser's tag lines (a line whose 2nd and 3rd
// characters are "TE", "TS" or "TC"). False when the report could not be
// read or written.
bool FilterBarPlan(const QString &report);

// Sheets: checks (and, as "blYh2" asks, turns, sorts and merges) the list
// against the stock sheet; nothing is exchanged. A list whose rows hold cells
// beside it is checked but not turned, sorted or merged on the sheet (its
// sorted copy would go nowhere).
ExchangeOutcome OptimiseSheetsExternal(const QVariant &app, const QVariant &sheet, const QVariant &list,
                                       const QString &name, const QString &thickness, const QString &colour,
                                       double sheetLength, double sheetWidth, bool directional);

// The optimiser's input list as written to "xdata.txt", one entry a line.
QStringList barInputLines(const QString &barName, double stockLength, qint16 kerf, const QVariantList &lengths,
                          const QVariantList &quantities);

// The optimiser's folder when the setting names an absolute, existing folder
// holding its "cad_file" folder; otherwise "".
QString checkedOptimiserFolder(const QString &setting);

// A name under the optimiser's folder, each part matched without regard to
// letter case (the optimiser spells "cad_file" and "CAD_FILE" alike); a part
// not found keeps its spelling.
QString optimiserPath(const QString &folder, const QString &relative);

} // namespace fenwright::optimiser
