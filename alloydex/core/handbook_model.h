#pragma once
// The handbook's catalogue in memory: profile types with their area formula,
// tables of sizes grouped in categories, and basic-data tables. Every class
// reads and writes itself through StreamData(direction, stream) with one
// field order for both directions (0 reads, 1 writes, anything else does
// nothing). Texts are byte strings in code page 936, stored and compared as
// bytes. Every object owns and frees what it holds.
#include "alloydex/core/byte_stream.h"
#include "alloydex/core/calculator.h"
#include "alloydex/core/gif_picture.h"

#include <QByteArray>
#include <QList>
#include <memory>
#include <vector>

namespace alloydex {

// Ordered list that owns its items. Items(i) and Delete(i) ignore an index
// outside 0..Count()-1; Add ignores a null item.
template <class T> class OwnedList {
public:
    T *Add(std::unique_ptr<T> item)
    {
        if (!item)
            return nullptr;
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    void Clear() { m_items.clear(); }
    void Delete(int i)
    {
        if (i >= 0 && i < Count())
            m_items.erase(m_items.begin() + i);
    }
    int Count() const { return int(m_items.size()); }
    T *Items(int i) const { return i >= 0 && i < Count() ? m_items[size_t(i)].get() : nullptr; }
    int IndexOf(const T *item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_items[size_t(i)].get() == item)
                return i;
        return -1;
    }
    // Takes the item out of the list without freeing it; null when absent.
    std::unique_ptr<T> Remove(const T *item)
    {
        const int i = IndexOf(item);
        if (i < 0)
            return nullptr;
        std::unique_ptr<T> out = std::move(m_items[size_t(i)]);
        m_items.erase(m_items.begin() + i);
        return out;
    }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

// One column of a table; value i is the cell of row i.
class TshColumn {
public:
    quint8 Alignment = 0;          // 0 left, 1 right, 2 centred
    QByteArray Name;               // "ModifyFlag", a formula variable, "G", a header
    QList<QByteArray> Values;
    QByteArray Caption;            // header text in the grid
    quint8 Visible = 0;            // 1 = shown

    // Sets Name when it differs; an empty Caption follows the new name.
    void SetName(const QByteArray &s);
    int ValueCount() const { return int(Values.size()); }
    QByteArray GetValue(int i) const;              // empty outside the range
    void SetValue(int i, const QByteArray &s);     // nothing outside the range
    void AddValue(const QByteArray &s) { Values.append(s); }
    void InsertValue(int i, const QByteArray &s);  // i == count appends
    void DeleteValue(int i);
    // The row whose number is nearest to the number in text (ascending
    // values; a tie goes to the lower row), or -1.
    int NearestRow(const QByteArray &text) const;
    // First row from start on, forward or backward, whose value contains
    // text (bytes, letter case counts), or -1.
    int FindValue(const QByteArray &text, int start, bool forward) const;
    void StreamData(int direction, ByteStream &s);
};

class TshColumns : public OwnedList<TshColumn> {
public:
    TshColumn *Add();                       // a new column at the end
    int RowCount() const;                   // values of column 0
    int VisibleCount() const;
    TshColumn *VisibleColumn(int i) const;  // by visible index
    int IndexOfCaption(const QByteArray &caption) const;   // visible index or -1
    void InsertRow(int i);                  // empty value at i in every column
    void StreamData(int direction, ByteStream &s);
};

// A formula: an expression text and the calculator whose variables are its
// parameters.
class TshFormula {
public:
    TshFormula() = default;
    virtual ~TshFormula() = default;
    TshFormula(const TshFormula &) = delete;
    TshFormula &operator=(const TshFormula &) = delete;

    TCalculator Calculator;
    QByteArray Text;

    // A formula read from a file has at most this many variables.
    static constexpr int MaxVariables = 1024;

    // Sets Text when it differs, then calls TextChanged with the text trimmed.
    void SetText(const QByteArray &s);
    virtual void TextChanged(const QByteArray &trimmed) { (void)trimmed; }
    // 0 for an empty text, else the evaluated result read as a number.
    // Throws CalcError.
    double Value();
    int VariableCount() const { return Calculator.Variables.Count(); }
    // Reading fails on a duplicate variable name; writing fails on a value
    // whose text is not a number.
    void StreamData(int direction, ByteStream &s);
};

class TshFormulas : public OwnedList<TshFormula> {
public:
    void StreamData(int direction, ByteStream &s);
};

// A profile type: formula 0 gives the cross-section area in mm².
class TshMatelType {
public:
    double P = 0;                  // density g/cm³
    qint32 UsageCount = 0;         // tables created with this type; only grows
    TshFormulas Formulas;
    double L = 0;                  // length in m
    QByteArray Description;        // "a:边宽;r:圆角半径"
    QByteArray Name;
    GifPicture Picture;
    quint8 System = 1;             // 1 built-in, 0 user type

    QByteArray FormulaText() const;
    double Area();                 // 0 without a formula; throws CalcError
    double Weight();               // Area * L * P / 1000 (kg)
    void StreamData(int direction, ByteStream &s);
};

class tshmateltypelist : public OwnedList<TshMatelType> {
public:
    void StreamData(int direction, ByteStream &s);
};

// A sub-item table: one row per size of a profile.
class tshmatelData {
public:
    TshColumns Columns;
    QByteArray Name;
    qint32 TypeIndex = 0;          // system types first, then user types
    double Density = 0;            // g/cm³
    quint8 BuiltIn = 0;            // 1 = read-only built-in table

    int ColumnCount() const { return Columns.Count(); }
    int RowCount() const { return Columns.RowCount(); }
    void InsertRow(int i) { Columns.InsertRow(i); }
    void DeleteRow(int i);
    void ClearColumns() { Columns.Clear(); }
    void StreamData(int direction, ByteStream &s);
};

// A category: tables and child categories.
class TshMatelDataList {
public:
    QByteArray Name;

    tshmatelData *AddTable(std::unique_ptr<tshmatelData> t) { return m_tables.Add(std::move(t)); }
    void ClearTables() { m_tables.Clear(); }
    void DeleteTable(int i) { m_tables.Delete(i); }
    int TableCount() const { return m_tables.Count(); }
    tshmatelData *Tables(int i) const { return m_tables.Items(i); }
    std::unique_ptr<tshmatelData> RemoveTable(const tshmatelData *t) { return m_tables.Remove(t); }

    TshMatelDataList *AddChild(std::unique_ptr<TshMatelDataList> c) { return m_children.Add(std::move(c)); }
    void ClearChildren() { m_children.Clear(); }
    void DeleteChild(int i) { m_children.Delete(i); }
    int ChildCount() const { return m_children.Count(); }
    TshMatelDataList *Children(int i) const { return m_children.Items(i); }
    std::unique_ptr<TshMatelDataList> RemoveChild(const TshMatelDataList *c) { return m_children.Remove(c); }

    void StreamData(int direction, ByteStream &s);

private:
    OwnedList<tshmatelData> m_tables;
    OwnedList<TshMatelDataList> m_children;
};

// Root of the system catalogue.
class TshMatelList : public OwnedList<TshMatelDataList> {
public:
    QByteArray Name;
    void StreamData(int direction, ByteStream &s);
};

// A basic-data table (unit conversions, densities).
class TshMaterialData {
public:
    TshColumns Columns;
    quint8 Flag = 1;               // carried along, never read
    QByteArray Name;

    TshColumn *AddColumn(const QByteArray &name);
    void AppendRow();
    void InsertRow(int i);         // 0 <= i <= RowCount
    void DeleteRow(int i);         // 0 <= i < RowCount
    int ColumnCount() const { return Columns.Count(); }
    int RowCount() const { return Columns.RowCount(); }
    void ClearColumns() { Columns.Clear(); }
    void StreamData(int direction, ByteStream &s);
};

// The basic-data list, optionally chained to a further list it owns.
class TshMaterialList : public OwnedList<TshMaterialData> {
public:
    std::unique_ptr<TshMaterialList> Next;
    QByteArray Name;               // caption of the basic-data group
    void StreamData(int direction, ByteStream &s);
};

// The profile type a table refers to: its TypeIndex counts the system types
// first, then the user types. Null when the index lies outside both.
TshMatelType *TypeOfTable(const tshmatelData &table, const tshmateltypelist &systemTypes,
                          const tshmateltypelist &userTypes);

// Lines of a text block as the handbook splits them: at CR LF, a lone CR or
// a lone LF; a final line break adds no further line.
QList<QByteArray> SplitLines(const QByteArray &block);
// Each line followed by CR LF.
QByteArray JoinLines(const QList<QByteArray> &lines);

} // namespace alloydex
