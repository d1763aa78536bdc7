#pragma once
// The cell notes (comments) of a worksheet read from a file. The engine keeps
// them as the file gave them: the sheet's comments part, which names each
// note's cell, and its legacy drawing, which places each note's box by row
// and column. When cells move, the notes go with them.
#include "platform/excel/formula.h"
#include "platform/excel/range.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace fx::excel {

class Worksheet;

// The notes of the sheet by cell address ("B3"), their text; empty for a
// sheet without notes.
QMap<QString, QString> sheetNotes(const Worksheet *sheet);

// Moves every note of the sheet through fn, which gets its cell as a one-cell
// reference and changes it; a note for which fn returns false is deleted
// (its cell was deleted or overwritten).
void moveSheetNotes(Worksheet *sheet, const std::function<bool(formula::RefSpec &)> &fn);

// Copies the notes of the cells of `source` on `from` to the cells as far
// moved on `to`, `source`'s top-left cell landing on `target`'s, and again
// for each further copy of `source` that fits in a larger `target` (a fill:
// tileOffsets; notes that land outside `target` are left out); the notes of
// `target`'s cells go first. The sheets may be one. `to` takes them into the notes it holds:
// false (nothing changed) when it has none yet while there are notes to copy.
bool copySheetNotes(const Worksheet *from, const Area &source, Worksheet *to, const Area &target);

// Copies the hyperlinks lying wholly inside `source` on `from` to the cells as
// far moved on `to` (as copySheetNotes places notes, in each copy of a fill), a link to another file
// or a web page with a relationship of its own; the links of `target`'s
// cells go first. False when a link could not be copied: one to a file or a
// page onto a sheet added since the file was read (no part to relate it).
bool copySheetHyperlinks(const Worksheet *from, const Area &source, Worksheet *to, const Area &target);

// The package parts that hold the sheet's notes (for undo to keep them with the sheet).
QStringList sheetNoteParts(const Worksheet *sheet);

} // namespace fx::excel
