#pragma once
// The editing operations behind Range: Insert/Delete with shifting and
// formula adjustment, Copy/PasteSpecial, Find/Replace, Sort, Precedents.
// Internal to the engine; use the Range methods.
#include "platform/excel/range.h"
#include "platform/excel/style.h"

#include <functional>

namespace fx::excel {

// Applies f to the style of every cell of the range (engine internal).
void applyStyle(const Range &range, const std::function<void(CellStyle &, int r, int c)> &f);

namespace ops {

struct SortKey {
    Range key;                  // a cell of the column (row) to sort by
    int order = xlAscending;
};

void insertCells(const Range &range, int shift);
void deleteCells(const Range &range, int shift);
void copyToClipboard(const Range &range);
void copyTo(const Range &source, const Range &destination);
void pasteSpecial(const Range &destination, int paste, int operation, bool skipBlanks, bool transpose);
Range find(const Range &range, const QVariant &what, const Range &after, int lookIn, int lookAt, int searchOrder,
           int searchDirection, bool matchCase);
Range findNext(const Range &range, const Range &after);
bool replace(const Range &range, const QVariant &what, const QVariant &replacement, int lookAt, int searchOrder,
             bool matchCase);
void sort(const Range &range, const QList<SortKey> &keys, int header, bool matchCase, int orientation,
          int sortMethod);
Range precedents(const Range &range);

} // namespace ops
} // namespace fx::excel
