#pragma once
// One cell of a worksheet's store, in 40 bytes: its column and style index,
// its value (a number, a text, a truth value, an error or nothing) and its
// formula. A job workbook holds hundreds of thousands of cells, so nothing of
// a cell is allocated on its own:
//
// - a text is a CellText shared by every cell that holds the same string (the
//   file reader gives one CellText to each distinct string it reads);
// - a formula is a SharedFormula shared by the cells whose formulas differ
//   from it only in where they stand ("=D2*E2" in F2 and "=D3*E3" in F3 are
//   one formula, moved down a row). The cell keeps how far its own formula is
//   moved from the shared one; its text and its references are that one's,
//   moved. The formula is parsed once for all the cells that share it.
//   Formulas come to be shared where they are made that way: a formula that
//   reads like the one above it moved down a row (as filled down, or as a
//   file lists them), the cells of a block given one formula, a file's shared
//   formulas, copied cells.
//
// A cell keeps its formula text wherever it is moved (rows inserted above it,
// a sort): code that wants the references to change sets a new formula.
#include "platform/excel/xl_types.h"

#include <QString>
#include <QVariant>
#include <atomic>

namespace fx::excel {

namespace formula {
struct Expr;
struct RefSpec;
}

// A text value, shared by the cells that hold it.
struct CellText {
    explicit CellText(QString t) : text(std::move(t)) {}
    std::atomic<int> refs{1};
    const QString text;
    void retain() { refs.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
};

// A formula shared by the cells whose formulas are it, moved. Immutable once
// made; cells hold counted references. Its text is stored in the same block
// of memory; a formula nobody moves is never tokenized.
class SharedFormula {
public:
    // A formula of its own for text ("=..."); the caller holds one reference.
    static SharedFormula *make(QStringView text);

    // The text as it reads moved by (dRow, dColumn): "=D3*E3".
    QString textAt(int dRow, int dColumn) const;
    // The text of the formula it was made from.
    QStringView text() const { return QStringView(chars(), m_length); }
    // Whether the formula moved by (dRow, dColumn) keeps every reference on
    // the sheet. A formula the tokenizer cannot read, or whose references are
    // written otherwise than the engine writes them (lower case), does not move.
    bool fitsAt(int dRow, int dColumn) const;
    // Whether moved by (dRow, dColumn) it reads as text.
    bool readsAs(QStringView text, int dRow, int dColumn) const;
    // The parsed formula (references as in text()); nullptr when the engine
    // cannot read it. Parsed on first use.
    const formula::Expr *expr() const;

    void retain() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release();

    SharedFormula(const SharedFormula &) = delete;
    SharedFormula &operator=(const SharedFormula &) = delete;

private:
    struct Layout;                              // where its references stand in the text
    struct Parsed;
    explicit SharedFormula(int length) : m_length(length) {}
    ~SharedFormula();
    const Layout &layout() const;               // tokenized on first use
    const char16_t *chars() const { return reinterpret_cast<const char16_t *>(this + 1); }
    std::atomic<int> m_refs{1};
    int m_length;
    mutable std::atomic<const Layout *> m_layout{nullptr};
    mutable std::atomic<const Parsed *> m_parsed{nullptr};
};

class Cell {
public:
    int col = 0;
    quint32 style = 0;

    Cell() = default;
    Cell(const Cell &o);
    Cell(Cell &&o) noexcept;
    Cell &operator=(const Cell &o);
    Cell &operator=(Cell &&o) noexcept;
    ~Cell();

    bool isEmpty() const { return !m_formula && m_kind == Kind::Empty; }

    // The constant, or the cached result of the formula. The cache is written
    // through a const cell (it is not part of what the cell holds).
    QVariant value() const;
    bool hasValue() const { return m_kind != Kind::Empty; }
    bool holdsText() const { return m_kind == Kind::Text; }
    void setValue(const QVariant &v) const;
    void setNumber(double d) const;
    void setText(CellText *text) const;         // takes over one reference
    void clearValue() const;

    bool hasFormula() const { return m_formula != nullptr; }
    // "=..." as the cell's formula reads; empty without one.
    QString formula() const;
    // Gives the cell the formula `text` ("=...") of its own; the cell is stale
    // until calculated. Its value stays until then. (Worksheet::setFormulaAt
    // shares it with the cell above where it can.)
    void setFormula(QStringView text);
    // Gives the cell the formula of `near` moved by (dRow, dColumn) when that
    // reads as text; false (the cell unchanged) when it does not.
    bool shareFormula(const Cell &near, int dRow, int dColumn, QStringView text);
    void clearFormula();
    const SharedFormula *sharedFormula() const { return m_formula; }
    int formulaRowOffset() const { return m_dRow; }
    int formulaColumnOffset() const { return m_dCol; }
    // The shared formula moved by (dRow, dColumn) (it fits there); takes a reference of its own.
    void setSharedFormula(SharedFormula *f, int dRow, int dColumn);
    // An array formula (a file's <f t="array">): it goes back to the file so,
    // and stays so while its references are rewritten; clearing the formula
    // or typing another one makes it a normal formula again.
    bool isArrayFormula() const { return m_array; }
    void setArrayFormula(bool on) { m_array = on && m_formula; }

    // Calculation state of the formula: current in the workbook generation
    // it was calculated in, or stale.
    bool isCurrent(quint64 generation) const { return m_calcGen == quint32(generation); }
    void markCurrent(quint64 generation) const { m_calcGen = quint32(generation); }
    void markStale() const { m_calcGen = 0; }
    bool calculating() const { return m_calculating; }
    void setCalculating(bool on) const { m_calculating = on; }

    // Whether the cell's value may differ from the one its file gave it: a
    // value written since the file was read, or a formula that read such a
    // cell when it was last calculated (directly or through other formulas).
    // The value setters mark the cell; the file reader and the calculation
    // set the mark as it is. Copies keep it, and so do moves whose references
    // follow the cell; the others mark it (Worksheet::noteMoved).
    bool changedSinceRead() const { return m_flags & kChanged; }
    void setChangedSinceRead(bool on) const { setFlag(kChanged, on); }
    // A formula the engine cannot evaluate whose inputs changed since its
    // value was stored: it shows an error, and the save asks the next
    // program to calculate the workbook again.
    bool isOutdated() const { return m_flags & kOutdated; }
    void setOutdated(bool on) const { setFlag(kOutdated, on); }
    // A formula whose figure rests on one the engine does not know: it read
    // an outdated cell, or one resting so, when it was last calculated
    // (directly or through other formulas), or it keeps a stored error
    // value it cannot check. The save writes it as an error value, so the
    // next program calculates it again rather than show the figure.
    bool restsOnUnknown() const { return m_flags & kRestsOnUnknown; }
    void setRestsOnUnknown(bool on) const { setFlag(kRestsOnUnknown, on); }
    // A cell of a multi-cell array formula's extent other than its first: it
    // holds no formula and shows its element of the formula's result, written
    // when the formula is calculated. Writing a value to it or giving it a
    // formula of its own makes it a plain cell.
    bool isArrayMember() const { return m_flags & kArrayMember; }
    void setArrayMember(bool on) const { setFlag(kArrayMember, on); }

private:
    enum class Kind : quint8 { Empty, Number, Text, Bool, Error };
    enum : quint8 { kChanged = 1, kOutdated = 2, kArrayMember = 4, kRestsOnUnknown = 8 };
    void setFlag(quint8 flag, bool on) const { m_flags = on ? quint8(m_flags | flag) : quint8(m_flags & ~flag); }
    void releaseValue() const;
    void copyValue(const Cell &o) const;
    union Payload {
        double number;
        qint64 integer;                         // truth value, error code
        CellText *text;
    };
    mutable Payload m_payload{0.0};
    mutable quint32 m_calcGen = 0;
    mutable Kind m_kind = Kind::Empty;
    mutable bool m_calculating = false;
    bool m_array = false;
    mutable quint8 m_flags = 0;
    SharedFormula *m_formula = nullptr;
    int m_dRow = 0, m_dCol = 0;
};

static_assert(sizeof(Cell) <= 40, "a cell of the store stays small");

} // namespace fx::excel
