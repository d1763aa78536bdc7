#pragma once
// Constants and small value types of the workbook engine, with the numbers
// the spreadsheet object model uses (xlUp = -4162, xlNone = -4142 ...), so
// code written against that model reads the same here:
//
//   range.deleteCells(fx::excel::xlShiftUp);
//   range.borders(fx::excel::xlEdgeLeft).setLineStyle(fx::excel::xlContinuous);
//   if (fx::excel::isError(cell.value())) ...
//
// Cell values are QVariants holding double, QString, bool, nothing (an
// invalid QVariant: a blank cell) or CellError (#DIV/0!, #N/A ...).
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace fx::excel {

// An error value of a cell. code is the spreadsheet's CVErr number
// (xlErrDiv0 = 2007 ...); text() gives "#DIV/0!" and so on.
struct CellError {
    int code = 2015;
    QString text() const;
    bool operator==(const CellError &o) const { return code == o.code; }
    bool operator!=(const CellError &o) const { return code != o.code; }
    // Parses "#DIV/0!", "#N/A", ... (case-insensitive); false for any other text.
    static bool fromText(const QString &text, CellError &out);
};

enum XlCVError {
    xlErrNull = 2000,
    xlErrDiv0 = 2007,
    xlErrValue = 2015,
    xlErrRef = 2023,
    xlErrName = 2029,
    xlErrNum = 2036,
    xlErrNA = 2042,
};

inline QVariant errorValue(int code) { return QVariant::fromValue(CellError{code}); }
bool isError(const QVariant &v);
int errorCode(const QVariant &v); // 0 when v is not an error

// Range.End directions.
enum XlDirection { xlUp = -4162, xlDown = -4121, xlToLeft = -4159, xlToRight = -4161 };
// Range.Delete / Range.Insert shifts.
enum XlDeleteShiftDirection { xlShiftUp = -4162, xlShiftToLeft = -4159 };
enum XlInsertShiftDirection { xlShiftDown = -4121, xlShiftToRight = -4161 };

// Borders(i) indices.
enum XlBordersIndex {
    xlDiagonalDown = 5, xlDiagonalUp = 6, xlEdgeLeft = 7, xlEdgeTop = 8, xlEdgeBottom = 9,
    xlEdgeRight = 10, xlInsideVertical = 11, xlInsideHorizontal = 12,
};
enum XlLineStyle {
    xlContinuous = 1, xlDash = -4115, xlDashDot = 4, xlDashDotDot = 5, xlDot = -4118,
    xlDouble = -4119, xlSlantDashDot = 13, xlLineStyleNone = -4142,
};
enum XlBorderWeight { xlHairline = 1, xlThin = 2, xlMedium = -4138, xlThick = 4 };

// Colour indices: 1..56 of the default palette, or these.
enum XlColorIndex { xlColorIndexAutomatic = -4105, xlColorIndexNone = -4142 };
constexpr int xlNone = -4142;
constexpr int xlAutomatic = -4105;

// Alignment.
enum XlHAlign {
    xlHAlignGeneral = 1, xlHAlignLeft = -4131, xlHAlignCenter = -4108, xlHAlignRight = -4152,
    xlHAlignFill = 5, xlHAlignJustify = -4130, xlHAlignCenterAcrossSelection = 7, xlHAlignDistributed = -4117,
};
enum XlVAlign {
    xlVAlignTop = -4160, xlVAlignCenter = -4108, xlVAlignBottom = -4107,
    xlVAlignJustify = -4130, xlVAlignDistributed = -4117,
};
constexpr int xlLeft = -4131;
constexpr int xlCenter = -4108;
constexpr int xlRight = -4152;
constexpr int xlTop = -4160;
constexpr int xlBottom = -4107;
constexpr int xlGeneral = 1;

// PasteSpecial.
enum XlPasteType {
    xlPasteAll = -4104, xlPasteFormulas = -4123, xlPasteValues = -4163, xlPasteFormats = -4122,
    xlPasteAllExceptBorders = 7, xlPasteColumnWidths = 8,
};
enum XlPasteSpecialOperation { xlPasteSpecialOperationNone = -4142 };

// Sort.
enum XlSortOrder { xlAscending = 1, xlDescending = 2 };
enum XlYesNoGuess { xlGuess = 0, xlYes = 1, xlNo = 2 };
enum XlSortOrientation { xlSortRows = 2, xlTopToBottom = 1, xlSortColumns = 1, xlLeftToRight = 2 };
enum XlSortMethod { xlPinYin = 1, xlStroke = 2 };

// Find / Replace.
enum XlLookAt { xlWhole = 1, xlPart = 2 };
enum XlFindLookIn { xlFormulas = -4123, xlValues = -4163, xlComments = -4144 };
enum XlSearchOrder { xlByRows = 1, xlByColumns = 2 };
enum XlSearchDirection { xlNext = 1, xlPrevious = 2 };

// Sheet visibility.
enum XlSheetVisibility { xlSheetVisible = -1, xlSheetHidden = 0, xlSheetVeryHidden = 2 };

// SaveAs file formats (accepted; the content is always Office Open XML).
enum XlFileFormat { xlWorkbookNormal = -4143, xlExcel8 = 56, xlOpenXMLWorkbook = 51 };

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// The default 56-colour palette: rgb of colour index 1..56 (0xRRGGBB); 0 for other indices.
unsigned paletteRgb(int colorIndex);
// The palette index nearest to an rgb colour.
int nearestColorIndex(unsigned rgb);

// "A" for 1, "AA" for 27; column number of a letter text (0 when not a column).
QString columnLetters(int column);
int columnNumber(const QString &letters);

} // namespace fx::excel

Q_DECLARE_METATYPE(fx::excel::CellError)
