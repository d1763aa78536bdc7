#pragma once
// The formula language of the workbook engine: a tokenizer that finds the
// references in a formula text (for rewriting them when cells move), a
// parser into an expression tree, and its evaluator with the spreadsheet's
// value rules and error values. Used by Worksheet/Range; the suite's code
// writes formulas with Range::setFormula and reads values with Range::value.
#include "platform/excel/xl_types.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace fx::excel {
class Worksheet;
class Cell;
struct Area;
}

namespace fx::excel::formula {

// One reference as written: A1, $A$1:B2, A:C, 3:5, Sheet1!A1, 'A b'!A1.
struct RefSpec {
    QString sheet;                  // empty: the formula's own sheet
    bool hasSheet = false;
    int r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    bool absR1 = false, absC1 = false, absR2 = false, absC2 = false;
    bool wholeColumns = false;      // A:C
    bool wholeRows = false;         // 3:5
    bool single = true;             // written as one cell (A1), not a range
};

enum class TokKind { Number, String, Bool, Error, Ref, Func, Name, Op, LParen, RParen, Comma, Space, Array };

struct Token {
    TokKind kind;
    int pos = 0;                    // in the formula text given to tokenize
    int len = 0;
    QString text;
    double number = 0;
    RefSpec ref;                    // Ref; for a Name written with a sheet ('1#楼'!rate), that sheet
};

// Splits a formula (with or without its leading "=") into tokens; false on a text it cannot read.
bool tokenize(const QString &formula, QList<Token> &out);

// A reference as text without its sheet: "A1", "$B$2:C3", "A:C", "$3:$5".
QString refText(const RefSpec &ref);
// An area of cells as a relative reference without its sheet (A1, A1:B2),
// to be moved as references are.
RefSpec areaRef(const Area &area);
// A sheet name as written before "!": quoted when needed.
QString sheetPrefix(const QString &sheetName);
// Whether a formula text may refer to the sheet: its name appears in it as
// written plainly or quoted (an apostrophe doubled). A quick test before the
// references are read.
bool mayReferToSheet(QStringView formula, const QString &sheetName);

// A defined name as a formula writes it: rate, or '1#楼'!rate for the name
// of that sheet's own scope read from anywhere.
struct NameSpec {
    QString name;
    QString sheet;
    bool hasSheet = false;
};

// Rewrites every reference of a formula through fn; fn returns false to turn
// the reference into #REF!. The defined names go through `names` when given
// (which may give a name its sheet, rename it, or return false for #NAME?,
// a name no longer there).
// Everything else keeps its text. A formula that cannot be tokenized is
// returned unchanged.
QString rewriteReferences(const QString &formula, const std::function<bool(RefSpec &)> &fn,
                          const std::function<bool(NameSpec &)> &names = {});

// Copy semantics: relative parts move by (dRows, dColumns); a reference that
// falls off the sheet becomes #REF!.
QString offsetFormula(const QString &formula, int dRows, int dColumns);
// Moves the relative parts of one reference; false when it falls off the sheet.
bool moveReference(RefSpec &ref, int dRows, int dColumns);

// The spreadsheet's limits on a formula: its length in characters and the
// nesting of parentheses and function calls.
constexpr int kMaxFormulaLength = 8192;
constexpr int kMaxNesting = 64;
// Why a formula text is beyond those limits, as a sentence for the user; empty when it is within them.
QString limitProblem(QStringView formula);

struct Expr;
// Parses a formula ("=..."); nullptr when it is not a formula the engine reads
// (also beyond the limits above).
std::shared_ptr<const Expr> parse(const QString &formula);

// Whether every function the formula calls is one the engine evaluates. A
// formula that calls another (OFFSET, INDIRECT, a program's _xlfn.
// function …) keeps the value its file stored.
bool evaluable(const Expr &expr);

// Whether a formula text calls a function that reads the clock (TODAY, NOW),
// whose value changes from one day to the next whatever the cells hold.
bool readsClock(QStringView formula);

// Whether the formula calls a function the engine does not evaluate whose
// references are computed (OFFSET, INDIRECT) or that changes without its
// inputs changing (RAND …): what it reads is not known from its text.
bool computesReferences(const Expr &expr);

// Whether the formula reads the row (rows) or the column (columns) of a
// position: ROW or COLUMN, of its own cell or of the cells a reference names.
// What it gives changes when its cell moves or the cells its references name
// move along that axis, though no value changed.
bool readsPosition(const Expr &expr, bool rows, bool columns);

// Evaluates the formula of a cell at (row, column) of sheet; the relative
// parts of its references are moved by (dRows, dColumns) (a formula shared
// by cells, see SharedFormula). Defined names of the workbook (the sheet's
// own first, then the workbook's; one written with a sheet's name, that
// sheet's own) stand for their formulas. When the
// formula needs what the engine does not evaluate (a function it does not
// know inside a defined name, an array of values where one value is wanted,
// as in a formula meant to be entered as an array formula), *evaluated is
// set false and the error the engine would show is returned: the cell then
// keeps the value its file stored while its inputs are as the file gave them.
// An array formula (arrayFormula) is evaluated element by element throughout,
// as are the arguments of the functions that take arrays (SUMPRODUCT) in any
// formula; elsewhere a range where one value is wanted meets the formula's
// row or column (implicit intersection).
// An array formula over more cells than its own (spread, rows by columns
// from its cell) also gives spread->values, row by row, the element of its
// result at each cell's offset: a single value fills them all, a single row
// (column) repeats down (across), and past the result's end they are #N/A.
// They are filled only when the formula is evaluated (*evaluated stays true).
struct ArraySpread {
    int rows = 1, columns = 1;
    std::vector<QVariant> values;
};
QVariant evaluate(const Expr &expr, const Worksheet *sheet, int row, int column, int dRows = 0, int dColumns = 0,
                  bool *evaluated = nullptr, bool arrayFormula = false, ArraySpread *spread = nullptr);

// The formula text of the defined name `name` as seen from `sheet` (a name of
// that sheet's scope first, then one of the workbook's); empty when there is none.
QString definedNameFormula(const Worksheet *sheet, const QString &name);
// Whether `sheet` has a defined name of its own scope called `name`.
bool hasOwnName(const Worksheet *sheet, const QString &name);

// The references of a parsed formula, in order of appearance, moved by (dRows, dColumns).
void collectReferences(const Expr &expr, QList<RefSpec> &out, int dRows = 0, int dColumns = 0);
// The same, and the references of the defined names it uses, as seen from sheet.
void collectReferences(const Expr &expr, QList<RefSpec> &out, int dRows, int dColumns, const Worksheet *sheet);
// Only the references of the defined names it uses, as seen from sheet.
void collectNameReferences(const Expr &expr, QList<RefSpec> &out, const Worksheet *sheet);

// A number as the spreadsheet turns it into text in formulas (& and text functions): up to 15 digits.
QString numberText(double v);
// Text to number the way the spreadsheet reads a typed or referenced text ("1,234", " 12 ", "50%").
bool textToNumber(const QString &text, double &out);
// Text to number where a formula wants a number (operators, arguments,
// criteria): as textToNumber reads it, or a date or a time as the en-US
// locale writes them, its serial: "2024-02-15", "2024-02-15 10:30",
// "2/15/2024", "2/15" (this year), "Feb 15, 2024", "15-Feb-2024",
// "Feb 2024", "10:30", "10:30 PM".
bool textAsNumber(const QString &text, double &out);

// Thrown when nested evaluation gets too deep or meets a circular reference;
// the sheet then evaluates the cells involved in order (Worksheet::evaluateInOrder).
struct DeepChain {};

} // namespace fx::excel::formula
