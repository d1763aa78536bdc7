/*
 * Stores a cell's value and its formula, letting cells that hold the same formula moved by some
 * rows and columns share one formula text. A SharedFormula is a single reference-counted block
 * holding its text. Its layout of references and its parsed expression are each built on first use
 * through madeOnce. A cell keeps a pointer to one SharedFormula plus its own row and column
 * offset, and formula() rewrites the references by that offset. shareFormula lets a cell reuse a
 * neighbour's SharedFormula when the given text equals the neighbour's formula moved to the new
 * offset. Every value setter goes through releaseValue, which drops any held text and marks the
 * cell changed.
 */
#include "platform/excel/cell.h"
#include "platform/excel/formula.h"

#include <cmath>
#include <cstring>
#include <memory>


namespace fx::excel {

// ---------------------------------------------------------------- shared formulas

struct SharedFormula::Layout {
    // One reference of the formula and the text around it, as offsets into the formula text. For
    // "=Sheet1!A1+2" the slot is literal (0,1) "=", prefix (1,7) "Sheet1!", refLength 2, and the
    // tail "+2" is whatever follows the last slot.
    struct Slot {
        int literalStart = 0, literalLength = 0;    // the text before the reference
        int prefixStart = 0, prefixLength = 0;      // its sheet as written ("Sheet1!", "'a b'!")
        int refLength = 0;                          // the reference as written after it
        formula::RefSpec ref;
    };
    // False when the text does not tokenize or a reference is not written the way refText writes
    // it; such a formula reads the same at every offset and fits only at offset zero.
    bool movable = false;
    std::vector<Slot> refs;
};

namespace {

bool isLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether b can be a moved down a few rows: the texts differ at most in runs
// of digits that stand after a letter or "$" (the rows of references). A
// quick test before the formula is tokenized.
bool differsOnlyInRows(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) || isDigit(b[j])) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            // Digit runs that match, like the "2" of "=2*I3" and "=2*I4", are skipped. Differing
            // runs pass only after a letter or "$": "I3" against "I4" passes, but "=2*" against
            // "=3*" fails because "=" stands before.
            if (a.mid(i, ei - i) != b.mid(j, ej - j)) {
                const QChar before = i > 0 ? a[i - 1] : QChar();
                if (ei == i || ej == j || !(isLetter(before) || before == u'$'))
                    return false;
            }
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return false;
        ++i;
        ++j;
    }
    // Text left over in either string after the other ends means they differ.
    return i == a.size() && j == b.size();
}

} // namespace

struct SharedFormula::Parsed {
    std::shared_ptr<const formula::Expr> expr;
};

SharedFormula *SharedFormula::make(QStringView text)
{
    // One allocation holds the object followed by the text's UTF-16 units, so text() reads from f
    // + 1 and release() frees both with a single operator delete.
    void *block = ::operator new(sizeof(SharedFormula) + size_t(text.size()) * sizeof(char16_t));
    auto *f = new (block) SharedFormula(int(text.size()));
    std::memcpy(f + 1, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return f;
}

void SharedFormula::release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~SharedFormula();
        ::operator delete(this);
    }
}

SharedFormula::~SharedFormula()
{
    delete m_layout.load(std::memory_order_acquire);
    delete m_parsed.load(std::memory_order_acquire);
}

namespace {

// Made once; should two threads make it at once, one keeps the other's.
template <class T, class Make>
const T &madeOnce(std::atomic<const T *> &slot, Make make)
{
    const T *have = slot.load(std::memory_order_acquire);
    if (have)
        return *have;
    const T *made = make();
    // If another thread stored first, the exchange fails and loads its pointer into have; our copy
    // is deleted and theirs returned, so every caller sees one object.
    if (slot.compare_exchange_strong(have, made, std::memory_order_acq_rel))
        return *made;
    delete made;
    return *have;
}

} // namespace

const SharedFormula::Layout &SharedFormula::layout() const
{
    return madeOnce(m_layout, [this] {
        auto *l = new Layout;
        const QString text = this->text().toString();
        QList<formula::Token> toks;
        if (formula::tokenize(text, toks)) {
            l->movable = true;
            int last = 0;
            for (const formula::Token &t : toks) {
                if (t.kind != formula::TokKind::Ref)
                    continue;
                const QString written = formula::refText(t.ref);
                // The token spans the sheet prefix and the reference. For "=Sheet1!A1+2" the token
                // has pos 1 and len 9, written is "A1", so prefixLength is 7. A negative length,
                // or text that does not match written after the prefix, means the reference is
                // spelled differently.
                const int prefixLength = t.len - int(written.size());
                if (prefixLength < 0 || QStringView(text).mid(t.pos + prefixLength, written.size()) != written) {
                    l->movable = false; // written otherwise (a lower-case reference): kept as it is
                    l->refs.clear();
                    break;
                }
                Layout::Slot s;
                s.literalStart = last;
                s.literalLength = t.pos - last;
                s.prefixStart = t.pos;
                s.prefixLength = prefixLength;
                s.refLength = int(written.size());
                s.ref = t.ref;
                l->refs.push_back(std::move(s));
                // The next slot's literal starts after this token, so literal text and references
                // never overlap.
                last = t.pos + t.len;
            }
        }
        return l;
    });
}

QString SharedFormula::textAt(int dRow, int dColumn) const
{
    const QStringView own = text();
    if (dRow == 0 && dColumn == 0)
        return own.toString();
    const Layout &l = layout();
    // Covers a formula with no references as well as one that is not movable: its text is the same
    // at any offset.
    if (l.refs.empty())
        return own.toString();
    QString out;
    out.reserve(own.size() + 8);
    int last = 0;
    for (const Layout::Slot &s : l.refs) {
        out += own.mid(s.literalStart, s.literalLength);
        out += own.mid(s.prefixStart, s.prefixLength);
        formula::RefSpec r = s.ref;
        formula::moveReference(r, dRow, dColumn);
        out += formula::refText(r);
        // Each slot copies the original literal and prefix and writes only the moved reference.
        // Afterwards, last points just past the original reference, so the tail is copied
        // unchanged.
        last = s.prefixStart + s.prefixLength + s.refLength;
    }
    out += own.mid(last);
    return out;
}

bool SharedFormula::fitsAt(int dRow, int dColumn) const
{
    if (dRow == 0 && dColumn == 0)
        return true;
    const Layout &l = layout();
    // A formula whose references could not be laid out cannot be moved.
    if (!l.movable)
        return false; // stands where it was made
    for (const Layout::Slot &s : l.refs) {
        formula::RefSpec r = s.ref;
        // Fails as soon as any reference cannot be moved by the offset.
        if (!formula::moveReference(r, dRow, dColumn))
            return false;
    }
    return true;
}

bool SharedFormula::readsAs(QStringView text, int dRow, int dColumn) const
{
    if (dRow == 0 && dColumn == 0)
        return text == this->text();
    // The cheap character walk runs only for row-only moves, before a layout is built or text is
    // generated.
    if (dColumn == 0 && !differsOnlyInRows(this->text(), text))
        return false;
    return fitsAt(dRow, dColumn) && textAt(dRow, dColumn) == text;
}

const formula::Expr *SharedFormula::expr() const
{
    // Parsed once per shared text, so every cell sharing it uses the same expression.
    return madeOnce(m_parsed, [this] { return new Parsed{formula::parse(text().toString())}; }).expr.get();
}

// ---------------------------------------------------------------- cells

Cell::Cell(const Cell &o)
    : col(o.col), style(o.style), m_calcGen(o.m_calcGen), m_calculating(false), m_array(o.m_array), m_flags(o.m_flags), m_formula(o.m_formula), m_dRow(o.m_dRow),
      m_dCol(o.m_dCol)
{
    // The copy takes its own reference to the text and the formula. m_calculating starts false
    // because the copy is not part of a calculation in progress.
    copyValue(o);
    if (m_formula)
        m_formula->retain();
}

Cell::Cell(Cell &&o) noexcept
    : col(o.col), style(o.style), m_payload(o.m_payload), m_calcGen(o.m_calcGen), m_kind(o.m_kind), m_calculating(o.m_calculating),
      m_array(o.m_array), m_flags(o.m_flags), m_formula(o.m_formula), m_dRow(o.m_dRow), m_dCol(o.m_dCol)
{
    // Emptying the source keeps its destructor from releasing the text or formula that now belong
    // to this cell.
    o.m_kind = Kind::Empty;
    o.m_formula = nullptr;
}

Cell &Cell::operator=(const Cell &o)
{
    if (this == &o)
        return *this;
    // Copying first and then moving leaves this cell untouched if the copy throws.
    Cell copy(o);
    return *this = std::move(copy);
}

Cell &Cell::operator=(Cell &&o) noexcept
{
    if (this == &o)
        return *this;
    // The old text and formula are released before their pointers are overwritten.
    releaseValue();
    if (m_formula)
        m_formula->release();
    col = o.col;
    style = o.style;
    m_payload = o.m_payload;
    m_calcGen = o.m_calcGen;
    m_kind = o.m_kind;
    m_calculating = o.m_calculating;
    m_array = o.m_array;
    m_flags = o.m_flags;
    m_formula = o.m_formula;
    m_dRow = o.m_dRow;
    m_dCol = o.m_dCol;
    o.m_kind = Kind::Empty;
    o.m_formula = nullptr;
    return *this;
}

Cell::~Cell()
{
    releaseValue();
    if (m_formula)
        m_formula->release();
}

void Cell::releaseValue() const
{
    // Every value setter comes here: the value is no longer the file's, nor
    // an element of an array formula (the calculation marks those again).
    m_flags = quint8((m_flags | kChanged) & ~kArrayMember);
    // Only text values own a heap object; numbers, booleans and errors live in the payload itself.
    if (m_kind == Kind::Text)
        m_payload.text->release();
    m_kind = Kind::Empty;
}

void Cell::copyValue(const Cell &o) const
{
    m_kind = o.m_kind;
    m_payload = o.m_payload;
    if (m_kind == Kind::Text)
        m_payload.text->retain();
}

QVariant Cell::value() const
{
    switch (m_kind) {
    case Kind::Empty:
        return QVariant();
    case Kind::Number:
        return QVariant(m_payload.number);
    case Kind::Text:
        return QVariant(m_payload.text->text);
    case Kind::Bool:
        return QVariant(m_payload.integer != 0);
    case Kind::Error:
        return errorValue(int(m_payload.integer));
    }
    return QVariant();
}

void Cell::setNumber(double d) const
{
    releaseValue();
    // A number past the doubles' range (an overflow, inf, NaN) is the
    // spreadsheet's #NUM!: no file format holds it as a number.
    if (!std::isfinite(d)) {
        m_kind = Kind::Error;
        m_payload.integer = xlErrNum;
        return;
    }
    m_kind = Kind::Number;
    m_payload.number = d;
}

void Cell::setText(CellText *text) const
{
    releaseValue();
    m_kind = Kind::Text;
    m_payload.text = text;
}

void Cell::clearValue() const { releaseValue(); }

void Cell::setValue(const QVariant &v) const
{
    // An invalid QVariant empties the cell.
    if (!v.isValid()) {
        releaseValue();
        return;
    }
    if (isError(v)) {
        releaseValue();
        m_kind = Kind::Error;
        m_payload.integer = errorCode(v);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        releaseValue();
        m_kind = Kind::Bool;
        m_payload.integer = v.toBool() ? 1 : 0;
        return;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        setNumber(v.toDouble());
        return;
    default:
        // Any type not listed above, including strings and dates, is stored as text through
        // toString.
        setText(new CellText(v.toString()));
        return;
    }
}

// The shared text with every reference moved by this cell's own offset, so cells sharing one
// formula each read their own references.
QString Cell::formula() const { return m_formula ? m_formula->textAt(m_dRow, m_dCol) : QString(); }

void Cell::setFormula(QStringView text)
{
    if (text.isEmpty()) {
        clearFormula();
        return;
    }
    SharedFormula *f = SharedFormula::make(text);
    setSharedFormula(f, 0, 0);
    f->release(); // the cell took a reference of its own
}

bool Cell::shareFormula(const Cell &near, int dRow, int dColumn, QStringView text)
{
    // Offsets add up: the neighbour's own offset plus the step from it. For a neighbour at offset
    // 2 and dRow 1, the text must read as the formula moved by 3 rows.
    if (!near.m_formula || !near.m_formula->readsAs(text, near.m_dRow + dRow, near.m_dCol + dColumn))
        return false;
    setSharedFormula(near.m_formula, near.m_dRow + dRow, near.m_dCol + dColumn);
    return true;
}

void Cell::setSharedFormula(SharedFormula *f, int dRow, int dColumn)
{
    // Retaining before releasing keeps the formula alive when f is the one this cell already
    // holds.
    f->retain();
    if (m_formula)
        m_formula->release();
    m_formula = f;
    m_dRow = dRow;
    m_dCol = dColumn;
    // The calculation generation returns to 0 and the array-member mark is cleared whenever the
    // formula changes.
    m_calcGen = 0;
    setFlag(kArrayMember, false);
}

void Cell::clearFormula()
{
    if (m_formula)
        m_formula->release();
    m_formula = nullptr;
    m_array = false;
    m_dRow = m_dCol = 0;
    m_calcGen = 0;
    setFlag(kArrayMember, false);
}

} // namespace fx::excel
