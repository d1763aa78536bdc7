#pragma once
// The cutting-plan report files: the bar plan (temp.xxt) that Barprint
// shows, and the sheet plan (temp1.bxt) that Plateprint draws. Both are code
// page 936 text, every line ended by CR LF, numbers in VB's default number text.
#include "kerfwise/bar_runs.h"
#include "kerfwise/bar_search.h"
#include "kerfwise/sheet_search.h"

#include <QString>
#include <QStringList>

namespace kerfwise {

// The lines of the bar plan. `pieces` is the list as read from the selection
// (reading order, quantities as read). Notes (BarRunNotes) follow the
// patterns under a heading of their own.
QStringList BarPlanReportLines(const BarPieceList &pieces, const BarPatternList &plan, double kerf,
                               double stockLength, const QString &material, const QStringList &notes = {});
// Writes the bar plan file; false when it could not be written (*error,
// when given, names the file and the reason).
bool WriteBarPlan(const BarPieceList &pieces, const BarPatternList &plan, double kerf, double stockLength,
                  const QString &material, const QString &path, const QStringList &notes = {},
                  QString *error = nullptr);

// What the user is told about the searches of a bar run that did not give
// the tree's plan: one line per search dropped or counted on rounded values,
// named by its place and waste limit (slider), its stock length (reverse) or
// not at all (one search), and what rounding means. Empty when every search
// gave the tree's plan.
enum class BarRunKind { Slider, Reverse, Single };
QStringList BarRunNotes(const std::vector<BarRunRecord> &runs, BarRunKind kind);
// Only the lines of the dropped searches.
QStringList BarRunDroppedNotes(const std::vector<BarRunRecord> &runs, BarRunKind kind);

// The lines of the sheet plan. `pieces` is the sorted list with the
// quantities as read; the sheet sizes are written as typed.
QStringList SheetPlanReportLines(const QString &material, const QString &sheetLengthText,
                                 const QString &sheetWidthText, const SheetPieceList &pieces,
                                 const SheetPatternList &patterns, double kerf, qint32 totalQuantity,
                                 double averageRatio, qint32 totalSheets);
bool WriteSheetPlan(const QString &material, const QString &sheetLengthText, const QString &sheetWidthText,
                    const SheetPieceList &pieces, const SheetPatternList &patterns, double kerf,
                    qint32 totalQuantity, const QString &path, double averageRatio, qint32 totalSheets,
                    QString *error = nullptr);

} // namespace kerfwise
