#pragma once
// Plateprint's layouts: a sheet plan report (first line "inside") drawn to
// scale, two patterns side by side, and the tagged sheet plan of the outside
// optimiser laid out row by row.
#include "platform/preview/page_model.h"

namespace plateprint {

// OpenFile: reads the first line; "inside" (trimmed) hands the file to
// layoutSheetPlan; otherwise a name ending in "bxt" is drawn as a tagged plan
// and any other is refused with "非法文件!请重新选择后重试!". planFile becomes
// the path except for a sheet plan report. Pages are numbered in both cases.
void openPlan(fx::preview::Document &doc, const QString &path, QString &planFile);

// openFile1: the sheet plan report, from its second line; replaces all pages.
void layoutSheetPlan(fx::preview::Document &doc, const QString &path);

// Draws the lines of a tagged sheet plan on the document's pages.
void drawTaggedPlan(fx::preview::Document &doc, const QStringList &lines);

// LineTag: the tag of a tagged-plan line, taken from its second character
// ("TS", "TC", "TE", "B0", "Q0", "Q1", "M", "H", "E", other T and Q pairs),
// or "" for a text line.
QString lineTag(const QString &line);

// PointCoord: field index (0 x, 1 y) of a point text "x,y" as a
// single-precision number; 0 when the field is missing or no number.
float pointCoord(const QString &point, int index);

} // namespace plateprint
