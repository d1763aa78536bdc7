#pragma once
// The drawing part of a worksheet in Office Open XML (xl/drawings/drawingN.xml):
// read into the sheet's shapes, written from them. Used by the .xlsx reader and
// writer only.
#include "platform/excel/xlsx.h"

#include <QSet>

namespace fx::excel {

class Worksheet;

constexpr int kMaxDrawingAnchors = 100000;

// Reads the sheet's drawing, when it has one, into its shapes; takes the drawing
// part, its relationships and the <drawing> element out of the file data. The
// media parts the modelled pictures used are added to usedMedia.
void readSheetDrawing(Worksheet *ws, WorkbookFileData &fd, const QString &fileName, QSet<QString> &usedMedia);

// Writes the sheet's drawing into out (drawing part, its relationships, media) and
// returns the sheet's relationship for it ("" when the sheet has nothing to draw).
// The sheet's relationships part in out is updated to match.
QString writeSheetDrawing(Worksheet *ws, const QString &sheetPart, QMap<QString, QByteArray> &out,
                          QMap<QString, QString> &defaults, QMap<QString, QString> &overrides);

// A sheet copied within its workbook: the copy's drawing takes the anchors
// the original's keeps as read (charts, groups ...), and each part they name
// is copied under a new name, with the parts it names in turn (a chart's
// style and colours), so the copy's charts are its own. Their references
// stay as they were (on the original's cells), as a spreadsheet program
// copies a chart with its sheet.
void copyKeptDrawing(WorkbookFileData &fd, const SheetFileData &from, SheetFileData &copy);

// Package helpers shared with the reader and writer.
QString resolvePartName(const QString &baseDir, const QString &target);
QList<PackageRelationship> readRelationships(const QByteArray &data, const QString &file, const QString &part);

} // namespace fx::excel
