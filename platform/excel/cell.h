#pragma once
// One cell of a worksheet's store, in 40 bytes: its column and style index,
// its value (a number, a text, a truth value, an error or nothing) and its
// formula. A job workbook holds hundreds of thousands of cells, so nothing of
// a cell is allocated on its own:
//
// - a text is a CellText shared by every cell that holds the same string (the
//   file reader gives one CellText to each distinct string it reads);
// - a formula is a SharedFormula shared by every cell whose formula differs
//   from it only in where it stands ("=D2*E2" in F2 and "=D3*E3" in F3 are one
//   formula, moved down a row). The cell keeps how far its own formula is moved
//   from the shared one; its text and its references are that one's, moved.
//   The formula is parsed once for all the cells that share it.
//
// A cell keeps its formula text wherever it is moved (rows inserted above it,
// a sort): code that wants the references to change sets a new formula.
#include "platform/excel/xl_types.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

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
// made; cells hold counted references. Formulas are interned process-wide by
// their form relative to the cell they stand in.
class SharedFormula {
public:
    // The shared formula for `text` standing at (row, column), with how far the
    // text is moved from the shared one's (dRow, dColumn). The caller holds one
    // reference. A formula the tokenizer cannot read, or whose references are
    // written otherwise than the engine writes them (lower case ...), is not
    // shared: it stands alone with (0, 0).
    static SharedFormula *intern(const QString &text, int row, int column, int &dRow, int &dColumn);

    // The text as it reads moved by (dRow, dColumn): "=D3*E3".
    QString textAt(int dRow, int dColumn) const;
    // The text of the formula it was made from.
    const QString &text() const { return m_text; }
    // Whether the formula moved by (dRow, dColumn) keeps every reference on the sheet.
    bool fitsAt(int dRow, int dColumn) const;
    // The parsed formula (references as in text()); nullptr when the engine
    // cannot read it. Parsed on first use.
    const formula::Expr *expr() const;

    void retain() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release();

    // Tests and benchmarks: formulas in the intern table (those no cell holds
    // any more included until the table is swept).
    static size_t internedCount();

    ~SharedFormula();
    SharedFormula(const SharedFormula &) = delete;
    SharedFormula &operator=(const SharedFormula &) = delete;

private:
    SharedFormula() = default;
    struct Slot;                                // one reference of the text
    std::atomic<int> m_refs{1};
    bool m_interned = false;
    QString m_text;
    QString m_key;                              // the relative form; empty when not interned
    std::vector<Slot> m_slots;
    int m_anchorRow = 0, m_anchorColumn = 0;    // where the formula it was made from stood
    mutable std::once_flag m_parsed;
    mutable std::shared_ptr<const formula::Expr> m_expr;
    friend struct FormulaTable;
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
    // Sets the formula the cell at (row, col) reads as `text` ("=..."); the
    // cell is stale until calculated. Its value stays until then.
    void setFormula(int row, const QString &text);
    void clearFormula();
    const SharedFormula *sharedFormula() const { return m_formula; }
    int formulaRowOffset() const { return m_dRow; }
    int formulaColumnOffset() const { return m_dCol; }
    // The shared formula moved by (dRow, dColumn) (it fits there); takes a reference of its own.
    void setSharedFormula(SharedFormula *f, int dRow, int dColumn);

    // Calculation state of the formula: current in the workbook generation
    // it was calculated in, or stale.
    bool isCurrent(quint64 generation) const { return m_calcGen == quint32(generation); }
    void markCurrent(quint64 generation) const { m_calcGen = quint32(generation); }
    void markStale() const { m_calcGen = 0; }
    bool calculating() const { return m_calculating; }
    void setCalculating(bool on) const { m_calculating = on; }

private:
    enum class Kind : quint8 { Empty, Number, Text, Bool, Error };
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
    SharedFormula *m_formula = nullptr;
    int m_dRow = 0, m_dCol = 0;
};

static_assert(sizeof(Cell) <= 40, "a cell of the store stays small");

} // namespace fx::excel
