/*
 * Implements the handbook catalogue's edits and its reading and writing. Each StreamData method
 * walks its fields in one order for both directions, so a file written and read back gives the
 * same objects. On reading, lists create and append new items; on writing, they stream the items
 * they already hold. Counts read from the stream are checked in streamCount against each record's
 * smallest size and reported to s.spend, and column lines, pictures and chained lists are reported
 * there too. A column's values are stored as one CR LF–joined block of lines.
 */
#include "alloydex/core/handbook_model.h"

namespace alloydex {

namespace {

// Smallest number of bytes each record can take in a stream; counts are
// checked against them so that a count can never promise more records than
// the data can hold.
constexpr int kMinColumn = 4 + 4 + 1 + 4 + 4;
// Each sum follows its StreamData field order, with 4 bytes per string: a formula is its text plus
// the variable count, and a column (above) is name, caption, visible byte, alignment and block
// length.
constexpr int kMinFormula = 4 + 4;
constexpr int kMinVariable = 4 + 4 + 8;
// P 8, usage 4, description 4, name 4, L 8, System 1, formula count 4, picture length 4.
constexpr int kMinType = 8 + 4 + 4 + 4 + 8 + 1 + 4 + 4;
constexpr int kMinTable = 4 + 4 + 8 + 1 + 4;
// Category: name, table count, child count; material table: name, Flag byte, column count.
constexpr int kMinCategory = 4 + 4 + 4;
constexpr int kMinMaterialTable = 4 + 1 + 4;

// Counts the lines SplitLines would make from the block: "a\r\nb" gives 2, "a\n" gives 1, and an
// empty block gives 0 because its final byte is taken as a line break.
qint64 lineCount(const QByteArray &block)
{
    qint64 n = 0;
    const qsizetype size = block.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = block[i];
        if (c == '\r' || c == '\n') {
            ++n;
            if (c == '\r' && i + 1 < size && block[i + 1] == '\n')
                ++i;
        }
    }
    const char last = size > 0 ? block[size - 1] : '\n';
    return n + ((last == '\r' || last == '\n') ? 0 : 1);
}

// The list's count: read (checked) or written.
qint32 streamCount(int dir, ByteStream &s, int count, int minRecordBytes)
{
    if (dir == ByteStream::Read) {
        const qint32 n = s.readCount(minRecordBytes);
        s.spend(n);
        return n;
    }
    s.writeInt32(count);
    return count;
}

// Text that is not a number counts as 0.
double numberOrZero(const QByteArray &text)
{
    double v;
    return TextToFloat(text, v) ? v : 0.0;
}

} // namespace

// Empty lines are kept: "a\r\n\r\nb" gives "a", "", "b". JoinLines then ends every line with CR
// LF, so each round trip gives the same lines.
QList<QByteArray> SplitLines(const QByteArray &block)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = block.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = block[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(block.mid(start, i - start));
        if (c == '\r' && i + 1 < size && block[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(block.mid(start));
    return lines;
}

QByteArray JoinLines(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

// ---- TshColumn -------------------------------------------------------------

void TshColumn::SetName(const QByteArray &s)
{
    if (s == Name)
        return;
    Name = s;
    if (Caption.isEmpty())
        Caption = s;
}

QByteArray TshColumn::GetValue(int i) const
{
    return i >= 0 && i < ValueCount() ? Values[i] : QByteArray();
}

void TshColumn::SetValue(int i, const QByteArray &s)
{
    if (i >= 0 && i < ValueCount())
        Values[i] = s;
}

void TshColumn::InsertValue(int i, const QByteArray &s)
{
    if (i >= 0 && i <= ValueCount())
        Values.insert(i, s);
}

void TshColumn::DeleteValue(int i)
{
    if (i >= 0 && i < ValueCount())
        Values.removeAt(i);
}

// Walks up while values stay below x, remembering the last row and its distance, then takes the
// next row if it is strictly closer. With 10, 20, 30: "24" gives row 1 (4 against 6), "26" gives
// row 2, and "25" ties to row 1. Below the first value, row 0 is taken only if it lies less than
// 10000 above x. An empty column gives -1.
int TshColumn::NearestRow(const QByteArray &text) const
{
    const double x = numberOrZero(text);
    const int count = ValueCount();
    auto value = [&](int i) { return numberOrZero(GetValue(i)); };
    int best = -1;
    double gap = 10000.0;
    int i = 0;
    while (value(i) < x && i < count - 1) {
        best = i;
        gap = x - value(i);
        ++i;
    }
    if (best < count - 1 && value(best + 1) - x < gap)
        ++best;
    return best;
}

int TshColumn::FindValue(const QByteArray &text, int start, bool forward) const
{
    if (forward) {
        for (int i = start; i < ValueCount(); ++i)
            if (i >= 0 && Values[i].contains(text))
                return i;
    } else {
        // Backward search clamps start to the last row; the forward search skips negative indices
        // instead.
        for (int i = qMin(start, ValueCount() - 1); i >= 0; --i)
            if (Values[i].contains(text))
                return i;
    }
    return -1;
}

void TshColumn::StreamData(int dir, ByteStream &s)
{
    if (dir != ByteStream::Read && dir != ByteStream::Write)
        return;
    s.string(dir, Name);
    s.string(dir, Caption);
    s.byte(dir, Visible);
    // Alignment travels as an int32; only its low byte is kept after reading.
    qint32 alignment = Alignment;
    s.int32(dir, alignment);
    Alignment = quint8(alignment & 0xFF);
    if (dir == ByteStream::Read) {
        const qint32 n = s.readInt32();
        // A length of 0 or less reads no block and leaves Values as they were.
        if (n > 0) {
            const QByteArray block = s.readBytes(n);
            // Reports the number of values the block will create before splitting it.
            s.spend(lineCount(block));
            Values = SplitLines(block);
        }
    } else {
        const QByteArray block = JoinLines(Values);
        s.writeInt32(qint32(block.size()));
        s.writeBytes(block);
    }
}

// ---- TshColumns --------------------------------------------------------------

TshColumn *TshColumns::Add()
{
    return OwnedList<TshColumn>::Add(std::make_unique<TshColumn>());
}

int TshColumns::RowCount() const
{
    // Rows are counted on column 0 only; the other columns are not checked against it.
    return Count() > 0 ? Items(0)->ValueCount() : 0;
}

int TshColumns::VisibleCount() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        n += Items(i)->Visible == 1;
    return n;
}

// Both lookups count only columns whose Visible is exactly 1, so the index is among shown columns.
TshColumn *TshColumns::VisibleColumn(int i) const
{
    int v = 0;
    for (int k = 0; k < Count(); ++k) {
        if (Items(k)->Visible != 1)
            continue;
        if (v == i)
            return Items(k);
        ++v;
    }
    return nullptr;
}

int TshColumns::IndexOfCaption(const QByteArray &caption) const
{
    int v = 0;
    for (int k = 0; k < Count(); ++k) {
        if (Items(k)->Visible != 1)
            continue;
        if (Items(k)->Caption == caption)
            return v;
        ++v;
    }
    return -1;
}

void TshColumns::InsertRow(int i)
{
    for (int k = 0; k < Count(); ++k)
        Items(k)->InsertValue(i, QByteArray());
}

void TshColumns::StreamData(int dir, ByteStream &s)
{
    if (dir != ByteStream::Read && dir != ByteStream::Write)
        return;
    const qint32 n = streamCount(dir, s, Count(), kMinColumn);
    for (qint32 i = 0; i < n; ++i) {
        TshColumn *c = dir == ByteStream::Read ? Add() : Items(i);
        c->StreamData(dir, s);
    }
}

// ---- TshFormula ----------------------------------------------------------------

void TshFormula::SetText(const QByteArray &s)
{
    if (s == Text)
        return;
    Text = s;
    QByteArray t = s;
    qsizetype b = 0, e = t.size();
    // Bytes up to space are trimmed as unsigned, so bytes of 0x80 and above, such as multi-byte
    // characters, are never cut.
    while (b < e && quint8(t[b]) <= ' ')
        ++b;
    while (e > b && quint8(t[e - 1]) <= ' ')
        --e;
    TextChanged(t.mid(b, e - b));
}

double TshFormula::Value()
{
    if (Text.isEmpty())
        return 0;
    Variant result;
    // Whatever type Evaluate gives is read back through its text; text that does not parse throws
    // CalcError.
    Evaluate(Calculator, Text, result);
    const QByteArray text = result.toText();
    double v;
    if (!TextToFloat(text, v))
        throw CalcError("'" + text.toStdString() + "' is not a valid floating point value");
    return v;
}

void TshFormula::StreamData(int dir, ByteStream &s)
{
    if (dir != ByteStream::Read && dir != ByteStream::Write)
        return;
    s.string(dir, Text);
    TVariables &vars = Calculator.Variables;
    const qint32 n = streamCount(dir, s, vars.Count(), kMinVariable);
    // Checked after streamCount, so the count has already passed the size check and been reported
    // to the stream.
    if (dir == ByteStream::Read && n > MaxVariables)
        throw StreamError("too many variables");
    for (qint32 i = 0; i < n; ++i) {
        if (dir == ByteStream::Read) {
            TVariable *v = vars.Add();
            try {
                v->SetName(s.readString());
            } catch (const CalcError &) {
                throw StreamError("duplicate variable name");
            }
            v->Caption = s.readString();
            v->SetValue(Variant::real(s.readDouble()));
        } else {
            TVariable *v = vars.Items(i);
            s.writeString(v->Name());
            s.writeString(v->Caption);
            // Values are stored as doubles, and are read back as real Variants whatever type they
            // had.
            double value = 0;
            try {
                if (!TextToFloat(v->Value().toText(), value))
                    throw StreamError("variable value is not a number");
            } catch (const CalcError &) {
                throw StreamError("variable value is not a number");
            }
            s.writeDouble(value);
        }
    }
}

void TshFormulas::StreamData(int dir, ByteStream &s)
{
    if (dir != ByteStream::Read && dir != ByteStream::Write)
        return;
    const qint32 n = streamCount(dir, s, Count(), kMinFormula);
    for (qint32 i = 0; i < n; ++i) {
        TshFormula *f = dir == ByteStream::Read ? Add(std::make_unique<TshFormula>()) : Items(i);
        f->StreamData(dir, s);
    }
}

// ---- TshMatelType --------------------------------------------------------------

QByteArray TshMatelType::FormulaText() const
{
    const TshFormula *f = Formulas.Items(0);
    return f ? f->Text : QByteArray();
}

double TshMatelType::Area()
{
    TshFormula *f = Formulas.Items(0);
    return f ? f->Value() : 0.0;
}

double TshMatelType::Weight()
{
    // mm² × m × g/cm³ / 1000 gives kg: 100 mm² over 1 m at 7.85 is 0.785 kg.
    return Area() * L * P / 1000;
}

void TshMatelType::StreamData(int dir, ByteStream &s)
{
    if (dir != ByteStream::Read && dir != ByteStream::Write)
        return;
    s.real(dir, P);
    s.int32(dir, UsageCount);
    s.string(dir, Description);
    s.string(dir, Name);
    s.real(dir, L);
    s.byte(dir, System);
    Formulas.StreamData(dir, s);
    if (dir == ByteStream::Read) {
        const qint32 n = s.readInt32();
        if (n > 0) {
            // The picture may use at most the pixels the stream has left, and its pixels are then
            // charged to it. A length of 0 leaves no picture, and an empty picture writes length
            // 0.
            if (!Picture.LoadFromData(s.readBytes(n), s.pixelsLeft()))
                throw StreamError("picture is not a GIF image or too large");
            s.spendPixels(qint64(Picture.Image().width()) * Picture.Image().height());
        }
    } else {
        s.writeInt32(qint32(Picture.Data().size()));
        s.writeBytes(Picture.Data());
    }
}

void tshmateltypelist::StreamData(int dir, ByteStream &s)
{
    if (dir != ByteStream::Read && dir != ByteStream::Write)
        return;
    const qint32 n = streamCount(dir, s, Count(), kMinType);
    for (qint32 i = 0; i < n; ++i) {
        TshMatelType *t = dir == ByteStream::Read ? Add(std::make_unique<TshMatelType>()) : Items(i);
        t->StreamData(dir, s);
    }
}

// ---- tables and categories -----------------------------------------------------

void tshmatelData::DeleteRow(int i)
{
    // No range check here; DeleteValue ignores a row that a column does not have.
    for (int k = 0; k < Columns.Count(); ++k)
        Columns.Items(k)->DeleteValue(i);
}

void tshmatelData::StreamData(int dir, ByteStream &s)
{
    if (dir != ByteStream::Read && dir != ByteStream::Write)
        return;
    s.string(dir, Name);
    s.int32(dir, TypeIndex);
    s.real(dir, Density);
    s.byte(dir, BuiltIn);
    Columns.StreamData(dir, s);
}

void TshMatelDataList::StreamData(int dir, ByteStream &s)
{
    if (dir != ByteStream::Read && dir != ByteStream::Write)
        return;
    // The Nest lasts the whole call, including the recursion into child categories.
    ByteStream::Nest nest(s);
    s.string(dir, Name);
    const qint32 tables = streamCount(dir, s, TableCount(), kMinTable);
    for (qint32 i = 0; i < tables; ++i) {
        tshmatelData *t = dir == ByteStream::Read ? AddTable(std::make_unique<tshmatelData>()) : Tables(i);
        t->StreamData(dir, s);
    }
    const qint32 children = streamCount(dir, s, ChildCount(), kMinCategory);
    for (qint32 i = 0; i < children; ++i) {
        TshMatelDataList *c = dir == ByteStream::Read ? AddChild(std::make_unique<TshMatelDataList>()) : Children(i);
        c->StreamData(dir, s);
    }
}

void TshMatelList::StreamData(int dir, ByteStream &s)
{
    if (dir != ByteStream::Read && dir != ByteStream::Write)
        return;
    s.string(dir, Name);
    const qint32 n = streamCount(dir, s, Count(), kMinCategory);
    for (qint32 i = 0; i < n; ++i) {
        TshMatelDataList *c = dir == ByteStream::Read ? Add(std::make_unique<TshMatelDataList>()) : Items(i);
        c->StreamData(dir, s);
    }
}

// ---- basic data ------------------------------------------------------------------

TshColumn *TshMaterialData::AddColumn(const QByteArray &name)
{
    TshColumn *c = Columns.Add();
    c->SetName(name);
    return c;
}

void TshMaterialData::AppendRow()
{
    for (int k = 0; k < Columns.Count(); ++k)
        Columns.Items(k)->AddValue(QByteArray());
}

void TshMaterialData::InsertRow(int i)
{
    if (i < 0 || i > RowCount())
        return;
    if (i == RowCount())
        AppendRow();
    else
        Columns.InsertRow(i);
}

void TshMaterialData::DeleteRow(int i)
{
    if (i < 0 || i >= RowCount())
        return;
    for (int k = 0; k < Columns.Count(); ++k)
        Columns.Items(k)->DeleteValue(i);
}

void TshMaterialData::StreamData(int dir, ByteStream &s)
{
    if (dir != ByteStream::Read && dir != ByteStream::Write)
        return;
    s.string(dir, Name);
    s.byte(dir, Flag);
    Columns.StreamData(dir, s);
}

void TshMaterialList::StreamData(int dir, ByteStream &s)
{
    if (dir != ByteStream::Read && dir != ByteStream::Write)
        return;
    ByteStream::Nest nest(s);
    s.string(dir, Name);
    const qint32 n = streamCount(dir, s, Count(), kMinMaterialTable);
    for (qint32 i = 0; i < n; ++i) {
        TshMaterialData *t = dir == ByteStream::Read ? Add(std::make_unique<TshMaterialData>()) : Items(i);
        t->StreamData(dir, s);
    }
    // A marker of 1 says a chained list follows; any other value read leaves Next unset. A chained
    // list read is reported to the stream as one more record.
    qint32 marker = Next ? 1 : 0;
    s.int32(dir, marker);
    if (marker == 1) {
        if (dir == ByteStream::Read) {
            Next = std::make_unique<TshMaterialList>();
            s.spend(1);
        }
        Next->StreamData(dir, s);
    }
}

TshMatelType *TypeOfTable(const tshmatelData &table, const tshmateltypelist &systemTypes,
                          const tshmateltypelist &userTypes)
{
    // With 5 system types, TypeIndex 6 gives user type 1. A negative index, or one past both
    // lists, gives null through Items.
    if (table.TypeIndex < systemTypes.Count())
        return systemTypes.Items(table.TypeIndex);
    return userTypes.Items(table.TypeIndex - systemTypes.Count());
}

} // namespace alloydex
