#pragma once
// Office Open XML storage of the workbook engine: reads and writes .xlsx
// packages over libzip with Qt's XML stream reader. What the engine does not
// model (drawings, comments, conditional formats, defined names, themes ...)
// is kept as read and written back unchanged. Saves are atomic; every size
// and count read from a file is bounded, and a damaged file, a legacy binary
// workbook or a file that is no workbook gives fx::VbError 1004 with a text
// the user can act on.
#include "platform/excel/formula.h"
#include "platform/excel/range.h"
#include "platform/excel/style.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <functional>

namespace fx::excel {

class Workbook;

using XmlAttributes = QList<QPair<QString, QString>>; // qualified name, value

struct PackageRelationship {
    QString id, type, target, targetMode;
};

// A sheet part's XML elements that the engine does not model, in file order.
struct SheetFileData {
    QString partName;                           // "xl/worksheets/sheet1.xml"; kept so its relationships stay valid
    QString relId;                              // r:id in the workbook
    int sheetId = 0;
    QString rootStartTag;                       // the <worksheet ...> tag as read (namespaces)
    QList<QPair<QString, QString>> fragments;   // element name, raw XML
    XmlAttributes viewAttributes;               // <sheetView> attributes except tabSelected
    QString paneXml;                            // raw <pane/>
    QString selectionXml;                       // raw <selection/> elements as read
    QList<Area> loadedSelection;
    int loadedActiveRow = 0, loadedActiveColumn = 0;
    XmlAttributes formatAttributes;             // <sheetFormatPr> attributes
    bool fromCopy = false;                      // a copied sheet: fragments that need relationships were dropped
    // The sheet's drawing: the engine models its pictures and simple shapes (Worksheet::shapeList);
    // anchors it does not model (charts, groups ...) are kept as read, with the drawing's
    // relationships they may name (targets as absolute part names).
    QString drawingRelId;                       // the drawing's r:id in the sheet's relationships as read
    QStringList drawingRawAnchors;
    QList<PackageRelationship> drawingKeptRels;
    // The extent of each array formula over more than its own cell, from its
    // formula's cell on (Worksheet::arrayExtents: those whose formula stands).
    QList<Area> arrayAreas;
};

// A format of the file's named styles (cellStyleXfs): what its ids named as
// read, so that a save gives it the ids of the records the save writes.
struct NamedStyleFormat {
    CellStyle style;                            // number format, font, fill and border as read
    int numFmtId = 0;                           // as read; kept when the file does not define it (a built-in number)
    bool numFmtDefined = false;                 // the file's numFmts define numFmtId
    XmlAttributes attributes;                   // the others (applyFont ...), as read
    QString children;                           // <alignment/>, <protection/> as read
};

struct WorkbookFileData {
    QMap<QString, QByteArray> parts;            // every part of the package as read, by name
    QMap<QString, QString> defaultTypes;        // extension -> content type
    QMap<QString, QString> overrideTypes;       // part name -> content type
    QString workbookPartName = QStringLiteral("xl/workbook.xml");
    QString workbookRootTag;
    QList<QPair<QString, QString>> workbookFragments; // unmodelled elements of workbook.xml
    XmlAttributes bookViewAttributes;
    QList<PackageRelationship> workbookRels;    // the workbook's relationships as read
    QString stylesPartName, sharedStringsPartName;
    QString stylesRootTag;
    QList<QPair<QString, QString>> stylesFragments;   // dxfs, colors, cellStyles ... of styles.xml
    std::vector<NamedStyleFormat> namedStyleFormats;   // cellStyleXfs
    QMap<QString, QString> richStrings;         // plain text -> <si> XML of rich shared strings
};

// Reads the file into an empty workbook (no sheets yet).
void readXlsx(Workbook *book, const QString &fileName);
// Writes the workbook to fileName through a temporary file in the same folder.
void writeXlsx(Workbook *book, const QString &fileName);
// Sheet file data for a copy of a sheet (relationship-bound parts left out).
std::shared_ptr<SheetFileData> copySheetFileData(const SheetFileData &from);
// A sheet copied as `name`: its sparklines that read cells of the original
// (named `original`) read the copy's, as its formulas do.
void pointSparklinesAtCopy(SheetFileData &copy, const QString &original, const QString &name);

// The elements of a sheet that cover cells, as KeptReferenceEdit::areas names them.
enum class SheetElement { ConditionalFormat, Validation, Hyperlink, AutoFilter, Sparkline, ProtectedRange, PrintArea };

// One part of a sheet's element after an edit. The relative references of
// the element's formulas are written from its first cell (the top-left of
// its areas): each part's formulas are re-based on its own first cell, read
// as from the cell that was there before the edit (`fromRow`, `fromColumn`),
// and then moved by `reference` (the edit's rule when not set).
struct ElementPart {
    QList<Area> areas;
    int fromRow = 0, fromColumn = 0;
    Worksheet *sheet = nullptr;         // the sheet it goes to; nullptr: it stays on its own
    std::function<bool(formula::RefSpec &ref)> reference;
};

// The first cell of an element over `areas`, from which its formulas are written.
QPair<int, int> firstCellOf(const QList<Area> &areas);

// What one edit does to the references a workbook keeps outside its cells'
// formulas (rewriteKeptReferences).
struct KeptReferenceEdit {
    // A reference written in a kept formula. `own`: the sheet a reference
    // without a sheet's name lies on; nullptr in a defined name or a chart,
    // whose references name their sheets. False makes it #REF!.
    std::function<bool(formula::RefSpec &ref, const Worksheet *own)> reference;
    // A defined name written in a kept formula (a sheet's own name reached
    // with its sheet's name, '1#楼'!rate). Not set: names stay as written.
    std::function<bool(formula::NameSpec &name)> name;
    // What becomes of an element of `own` over `areas`: its parts, each with
    // the cells it covers now (no part: the element goes; a conditional
    // format or a validation cut in part is split in two). Not set: the edit
    // moves no element's cells.
    std::function<QList<ElementPart>(const QList<Area> &areas, const Worksheet *own, SheetElement element)> areas;
    // Told of an element kept whole where it was though the edit moved it (an
    // element of the extension list, or a print area, taken to another sheet),
    // with the cells it covers there.
    std::function<void(SheetElement element, const QList<Area> &cells)> keptAsRead;
    // Cells cut and pasted (`movedCells` of `movedSheet`): a reference lying
    // wholly inside them follows them (whole columns or rows only when whole
    // columns or rows were cut). A part of a conditional format or validation
    // whose relative references lie inside them as read from some of its
    // cells and not from others is split there, so that each cell keeps
    // reading what it read: `reference` moves each part's as read from its
    // first cell.
    const Worksheet *movedSheet = nullptr;
    Area movedCells;
};

// Rewrites, for one edit, every reference the workbook keeps outside its
// cells' formulas: the defined names (sheet names and the file's hidden ones
// included), the sheets' print areas and print titles, the series, titles and
// labels of every chart, and of each sheet the conditional formats and data
// validations (their cells and formulas, those of the newer spreadsheet's
// extension list too), the hyperlinks' cells and the auto filter. An element
// none of whose cells stay goes (a conditional format, a validation, a
// hyperlink, the auto filter); one of the extension list is then kept as read.
void rewriteKeptReferences(Workbook *book, const KeptReferenceEdit &edit);

// Cells copied and pasted within a workbook (`source` of `from` to `target`
// of `to`, as large, or as many copies as fill it: tileOffsets): the
// conditional formats and validations over copied cells are pasted with
// them, their formulas moved as a copied formula's are; the cells pasted
// over lose their own.
void copyKeptElements(Worksheet *from, const Area &source, Worksheet *to, const Area &target);

// The defined names of a sheet's scope (localSheetId, the sheet's place)
// stay with their sheet when sheets are inserted, moved or removed: `before`
// the workbook's sheets in their order before the change. The names of a
// sheet no longer in the workbook go with it.
void rescopeDefinedNames(Workbook *book, const QList<Worksheet *> &before);
// A sheet copied within its workbook: the copy takes the names of the
// original's scope, and as names of its own scope the workbook's names that
// refer to the original, each with those references on the copy.
void copyDefinedNames(Workbook *book, const Worksheet *from, const Worksheet *copy);

// Tests: called after a save has written and synced its temporary file, just
// before the rename over the target (a test kills the process there).
void setBeforeRenameHookForTests(void (*hook)(const QString &temporaryFile));

// Limits for files read.
constexpr qint64 kMaxPartBytes = 256ll * 1024 * 1024;   // one part, inflated
constexpr qint64 kMaxPackageBytes = 3 * kMaxPartBytes;  // all parts, inflated
// The parts kept as read (pictures, themes ...), inflated: all in memory while
// the workbook is open, so at most this base and so many times the file's size.
constexpr qint64 kKeptBytesBase = 64ll * 1024 * 1024;
constexpr qint64 kKeptBytesPerByte = 4;
// The XML parts, inflated: what the reader parses. A few megabytes of a
// package can inflate to this, and parsing it must stay within a couple of
// seconds (a workbook of 4 million cells takes about as much).
constexpr qint64 kMaxXmlBytes = 160ll * 1024 * 1024;
constexpr qint64 kMaxPackageEntries = 20000;
// What a workbook may hold: each cell, row, text and formula costs time and
// memory while the workbook is read, and a package of a few hundred
// kilobytes can hold millions of them. Together, at their limits, they keep
// any package under 10 MB within about 2 s of CPU and 300 MB.
constexpr qint64 kMaxCells = 1000000;
constexpr qint64 kMaxWorkbookRows = 400000;     // rows of all sheets
constexpr qint64 kMaxCellTexts = 250000;        // distinct texts the cells hold
constexpr qint64 kMaxStrings = 1000000;         // shared strings
// Formulas of a workbook that are not the one above moved (each takes memory
// of its own): a package of a few megabytes could hold millions of them.
constexpr qint64 kMaxDistinctFormulas = 250000;
constexpr qint64 kMaxDistinctFormulaChars = 8ll * 1024 * 1024; // their texts together
constexpr int kMaxStyles = 200000;
constexpr int kMaxMerges = 1000000;       // merged areas a sheet
constexpr int kMaxKeptElements = 1000000; // elements a sheet keeps as read (hyperlinks, conditional formats ...)
constexpr int kMaxSheets = 4000;
constexpr int kMaxRelationships = 100000; // relationships of one part
constexpr int kMaxCellChars = 32767;      // the spreadsheet's limit for the text of one cell

} // namespace fx::excel
