#pragma once
// Two-dimensional guillotine cutting of rectangular pieces from one stock
// sheet size. On a sheet, x runs along the sheet length SL and y along the
// sheet width SW from the corner (0, 0); the kerf k separates neighbouring
// pieces, and no kerf is charged at the sheet's edges.
//
// The search (SearchSheetPatterns) places a block of equal pieces in the
// corner, describes the rest of the sheet as two free rectangles, lets the
// filler (FillFreeRects) put strips of further pieces into them, keeps the
// candidate with the best utilisation and cuts as many sheets with it as the
// quantities allow, type after type.
#include "kerfwise/search_progress.h"

#include <QtGlobal>
#include <vector>

namespace kerfwise {

// One row of the piece list: length, width and remaining quantity.
struct SheetPiece {
    double length = 0;
    double width = 0;
    double quantity = 0;
};
using SheetPieceList = std::vector<SheetPiece>;

// A rectangle on the sheet. As a free rectangle it is exactly that; as a
// block it is the block's corner and the size of ONE piece as the block keeps it.
struct SheetRect {
    double x = 0;
    double y = 0;
    double length = 0; // extent along x
    double width = 0;  // extent along y
    double area = 0;
};

struct SheetPattern {
    double sheetLength = 0;
    double sheetWidth = 0;
    qint32 repeat = 0;
    // Per block, at the same index:
    std::vector<SheetRect> blocks;
    std::vector<qint16> typeIndices;   // row of the piece list
    std::vector<qint32> countsLength;  // pieces side by side along x
    std::vector<qint32> countsWidth;   // pieces side by side along y
    std::vector<bool> turned;          // the piece lies with its length along y
    std::vector<SheetRect> freeRects;
    // Sheet area not yet covered by pieces and the kerf lines between them.
    double freeArea = 0;
    double ratio = 0; // 1 - freeArea / (SL * SW)
};
// Index 0 holds an empty record; entries are appended from index 1.
using SheetPatternList = std::vector<SheetPattern>;

// The most candidates one list holds, and the most free rectangles of one
// candidate (their indices are 16-bit). At the limit the filler makes no
// further copies, or places no further strip in that candidate.
constexpr int kMaxSheetCandidates = 32767;
constexpr int kMaxFreeRects = 32767;

// Whether any piece type from row `first` on could still go into the free
// rectangle (only the rows' widths are tested, whatever their quantity).
bool AnyTypeFits(const SheetPieceList &pieces, int first, double x, double y, double length, double width,
                 double kerf);

// Sorted copy by descending key: piece area over sheet area plus quantity
// over total quantity. An exchange moves row i's values to row j unchanged and
// row j's to row i with the quantity rounded to a whole number.
SheetPieceList SortSheetTypes(const SheetPieceList &pieces, double sheetLength, double sheetWidth,
                              qint32 totalQuantity);

// True when no row after `index` has a quantity above 0.
bool AllTypesPlaced(int index, const SheetPieceList &pieces);

// Sets the pattern's repeat count from the remaining quantities and
// subtracts its pieces.
void TakeSheetPattern(SheetPieceList &pieces, SheetPattern &pattern);

// Fills the free rectangles of every candidate from index 1 (appending the
// copies it makes and filling them too) and appends exactly one pattern to
// `results`: the first candidate whose ratio reaches e, or else the first
// candidate with the highest ratio. Only the types from `firstType` on are placed.
void FillFreeRects(const SheetPieceList &pieces, SheetPatternList &candidates, SheetPatternList &results,
                   double kerf, bool turningAllowed, double targetRatio, double allowance, int firstType);

// The sheet dialog's slider (0 = speed .. 200 = ratio): the target ratio e
// (0.9 .. 1.0) and the allowance f (0 .. 20, in the units of the sizes).
struct SheetSliderTargets {
    double targetRatio = 0.9;
    double allowance = 0;
};
SheetSliderTargets SheetTargetsForSlider(int sliderValue);

// The whole search over a sorted list, whose quantities it consumes. The
// pattern list is refilled; ratioSum and totalSheets are increased.
void SearchSheetPatterns(SheetPieceList &sorted, SheetPatternList &patterns, double sheetLength,
                         double sheetWidth, double kerf, bool turningAllowed, double targetRatio,
                         double allowance, double &ratioSum, qint32 &totalSheets,
                         SearchProgress *progress = nullptr);

} // namespace kerfwise
