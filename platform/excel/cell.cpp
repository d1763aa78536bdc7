#include "platform/excel/cell.h"
#include "platform/excel/formula.h"

#include <QHash>

namespace fx::excel {

// ---------------------------------------------------------------- shared formulas

struct SharedFormula::Slot {
    int literalStart = 0, literalLength = 0;    // the text before the reference
    int prefixStart = 0, prefixLength = 0;      // its sheet as written ("Sheet1!", "'a b'!")
    int refLength = 0;                          // the reference as written after it
    formula::RefSpec ref;
};

struct FormulaTable {
    std::mutex mutex;
    QHash<QString, SharedFormula *> byKey;
    qsizetype sweepAt = 4096;

    static FormulaTable &instance()
    {
        // Never destroyed: cells of objects destroyed at exit may still release formulas.
        static FormulaTable *table = new FormulaTable;
        return *table;
    }

    // Drops the formulas no cell holds any more (under the mutex).
    void sweep()
    {
        for (auto it = byKey.begin(); it != byKey.end();) {
            if (it.value()->m_refs.load(std::memory_order_acquire) == 0) {
                delete it.value();
                it = byKey.erase(it);
            } else
                ++it;
        }
        sweepAt = std::max<qsizetype>(4096, 2 * byKey.size());
    }
};

namespace {

// The part of a relative form for one coordinate: absolute as its number,
// relative as its distance from the cell.
void appendCoordinate(QString &key, bool absolute, int value, int base)
{
    key += absolute ? QLatin1Char('$') : QLatin1Char('~');
    key += QString::number(absolute ? value : value - base);
}

} // namespace

SharedFormula *SharedFormula::intern(const QString &text, int row, int column, int &dRow, int &dColumn)
{
    dRow = dColumn = 0;
    auto alone = [&]() {
        auto *f = new SharedFormula;
        f->m_text = text;
        return f;
    };
    QList<formula::Token> toks;
    if (!formula::tokenize(text, toks))
        return alone();
    // The relative form: the texts between references as they are, each
    // reference as its sheet (as written), its kind and its coordinates.
    // Every part carries its length, so that two forms are equal only when
    // the formulas are.
    QString key;
    key.reserve(text.size() * 2 + 16);
    std::vector<Slot> refs;
    int last = 0;
    for (const formula::Token &t : toks) {
        if (t.kind != formula::TokKind::Ref)
            continue;
        const QString written = formula::refText(t.ref);
        const int prefixLength = t.len - int(written.size());
        if (prefixLength < 0 || QStringView(text).mid(t.pos + prefixLength, written.size()) != written)
            return alone(); // written otherwise (a lower-case reference): kept as it is
        Slot s;
        s.literalStart = last;
        s.literalLength = t.pos - last;
        s.prefixStart = t.pos;
        s.prefixLength = prefixLength;
        s.refLength = int(written.size());
        s.ref = t.ref;
        key += QLatin1Char('L') + QString::number(s.literalLength) + QLatin1Char(':');
        key += QStringView(text).mid(s.literalStart, s.literalLength);
        key += QLatin1Char('R') + QString::number(prefixLength) + QLatin1Char(':');
        key += QStringView(text).mid(t.pos, prefixLength);
        const formula::RefSpec &r = t.ref;
        key += r.wholeColumns ? QLatin1Char('C') : r.wholeRows ? QLatin1Char('W') : r.single ? QLatin1Char('S') : QLatin1Char('A');
        if (!r.wholeColumns) {
            appendCoordinate(key, r.absR1, r.r1, row);
            if (!r.single)
                appendCoordinate(key, r.absR2, r.r2, row);
        }
        if (!r.wholeRows) {
            appendCoordinate(key, r.absC1, r.c1, column);
            if (!r.single)
                appendCoordinate(key, r.absC2, r.c2, column);
        }
        refs.push_back(std::move(s));
        last = t.pos + t.len;
    }
    key += QLatin1Char('L') + QString::number(text.size() - last) + QLatin1Char(':');
    key += QStringView(text).mid(last);

    FormulaTable &table = FormulaTable::instance();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.byKey.constFind(key);
    if (it != table.byKey.constEnd()) {
        SharedFormula *f = it.value();
        f->m_refs.fetch_add(1, std::memory_order_relaxed);
        // This text is the shared one's moved from where that one stood.
        dRow = row - f->m_anchorRow;
        dColumn = column - f->m_anchorColumn;
        return f;
    }
    if (table.byKey.size() >= table.sweepAt)
        table.sweep();
    auto *f = new SharedFormula;
    f->m_text = text;
    f->m_key = key;
    f->m_slots = std::move(refs);
    f->m_interned = true;
    f->m_anchorRow = row;
    f->m_anchorColumn = column;
    table.byKey.insert(f->m_key, f);
    return f;
}

void SharedFormula::release()
{
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1 && !m_interned)
        delete this; // an interned formula waits in the table for its sweep
}

SharedFormula::~SharedFormula() = default;

size_t SharedFormula::internedCount()
{
    FormulaTable &table = FormulaTable::instance();
    std::lock_guard<std::mutex> lock(table.mutex);
    return size_t(table.byKey.size());
}

QString SharedFormula::textAt(int dRow, int dColumn) const
{
    if ((dRow == 0 && dColumn == 0) || m_slots.empty())
        return m_text;
    QString out;
    out.reserve(m_text.size() + 8);
    int last = 0;
    for (const Slot &s : m_slots) {
        out += QStringView(m_text).mid(s.literalStart, s.literalLength);
        out += QStringView(m_text).mid(s.prefixStart, s.prefixLength);
        formula::RefSpec r = s.ref;
        formula::moveReference(r, dRow, dColumn);
        out += formula::refText(r);
        last = s.prefixStart + s.prefixLength + s.refLength;
    }
    out += QStringView(m_text).mid(last);
    return out;
}

bool SharedFormula::fitsAt(int dRow, int dColumn) const
{
    if (dRow == 0 && dColumn == 0)
        return true;
    if (!m_interned)
        return false; // stands alone: only where it was made
    for (const Slot &s : m_slots) {
        formula::RefSpec r = s.ref;
        if (!formula::moveReference(r, dRow, dColumn))
            return false;
    }
    return true;
}

const formula::Expr *SharedFormula::expr() const
{
    std::call_once(m_parsed, [this] { m_expr = formula::parse(m_text); });
    return m_expr.get();
}

// ---------------------------------------------------------------- cells

Cell::Cell(const Cell &o)
    : col(o.col), style(o.style), m_calcGen(o.m_calcGen), m_calculating(false), m_formula(o.m_formula), m_dRow(o.m_dRow),
      m_dCol(o.m_dCol)
{
    copyValue(o);
    if (m_formula)
        m_formula->retain();
}

Cell::Cell(Cell &&o) noexcept
    : col(o.col), style(o.style), m_payload(o.m_payload), m_calcGen(o.m_calcGen), m_kind(o.m_kind), m_calculating(o.m_calculating),
      m_formula(o.m_formula), m_dRow(o.m_dRow), m_dCol(o.m_dCol)
{
    o.m_kind = Kind::Empty;
    o.m_formula = nullptr;
}

Cell &Cell::operator=(const Cell &o)
{
    if (this == &o)
        return *this;
    Cell copy(o);
    return *this = std::move(copy);
}

Cell &Cell::operator=(Cell &&o) noexcept
{
    if (this == &o)
        return *this;
    releaseValue();
    if (m_formula)
        m_formula->release();
    col = o.col;
    style = o.style;
    m_payload = o.m_payload;
    m_calcGen = o.m_calcGen;
    m_kind = o.m_kind;
    m_calculating = o.m_calculating;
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
        setText(new CellText(v.toString()));
        return;
    }
}

QString Cell::formula() const { return m_formula ? m_formula->textAt(m_dRow, m_dCol) : QString(); }

void Cell::setFormula(int row, const QString &text)
{
    if (text.isEmpty()) {
        clearFormula();
        return;
    }
    int dRow = 0, dCol = 0;
    SharedFormula *f = SharedFormula::intern(text, row, col, dRow, dCol);
    setSharedFormula(f, dRow, dCol);
    f->release(); // the cell took a reference of its own
}

void Cell::setSharedFormula(SharedFormula *f, int dRow, int dColumn)
{
    f->retain();
    if (m_formula)
        m_formula->release();
    m_formula = f;
    m_dRow = dRow;
    m_dCol = dColumn;
    m_calcGen = 0;
}

void Cell::clearFormula()
{
    if (m_formula)
        m_formula->release();
    m_formula = nullptr;
    m_dRow = m_dCol = 0;
    m_calcGen = 0;
}

} // namespace fx::excel
