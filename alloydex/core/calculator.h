#pragma once
// The handbook's expression calculator: a calculator holds parameters
// (variables), optional operator and function items, and evaluates expression
// texts made of numbers, parameters, operators, function calls and brackets.
//
// Texts are byte strings in code page 936. Names compare without regard to
// case only for the ASCII letters; every other byte compares unchanged.
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace alloydex {

// A calculator value: empty, whole number, real number, Boolean, text, or a
// list of values (the operands of an operator, the arguments of a function
// called with two or more arguments).
class Variant {
public:
    enum class Kind { Empty, Integer, Real, Boolean, Text, List };

    Variant() = default;
    static Variant integer(int64_t v);
    static Variant real(double v);
    static Variant boolean(bool v);
    static Variant text(const QByteArray &v);
    static Variant list(std::vector<Variant> items);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isList() const { return m_kind == Kind::List; }
    int64_t asIntegerRaw() const { return m_int; }
    double asRealRaw() const { return m_real; }
    bool asBooleanRaw() const { return m_bool; }
    const QByteArray &asTextRaw() const { return m_text; }
    const std::vector<Variant> &items() const { return m_items; }

    // Conversions with the variant rules; they throw CalcError when the value
    // cannot be converted (a text that is no number, a list).
    double toReal() const;
    int64_t toWhole() const;     // reals are rounded half to even
    QByteArray toText() const;   // reals in general format, 15 digits

    bool operator==(const Variant &o) const;

private:
    Kind m_kind = Kind::Empty;
    int64_t m_int = 0;
    double m_real = 0;
    bool m_bool = false;
    QByteArray m_text;
    std::vector<Variant> m_items;
};

// Every failure of the calculator. The calculator's own failures (no rule
// for a token, an unknown operator or function name, a name assigned twice)
// carry an empty message; the others say what went wrong.
class CalcError : public std::runtime_error {
public:
    explicit CalcError(const std::string &message = std::string())
        : std::runtime_error(message) {}
};

// Real number text in general format with 15 significant digits: no trailing
// zeros, no point for whole numbers, scientific form ("1E20", "1.5E-6") for
// very large or small values.
QByteArray FloatToText(double v);
// Strict text-to-number: optional blanks, sign, digits with at most one ".",
// optional exponent; false when the whole text is not such a number.
bool TextToFloat(const QByteArray &text, double &out);

class TCalculator;

using TCalculateEvent = std::function<void(void *sender, const Variant &operands, Variant &returnValue)>;
using TVariableGetValueEvent = std::function<void(void *sender, Variant &value)>;
using TOnUnknownWordEvent = std::function<void(TCalculator *sender, const QByteArray &word, Variant &value)>;

class TOperator {
public:
    const QByteArray &Name() const { return m_name; }
    void SetName(const QByteArray &name);   // unique, exact comparison
    int Priority = 1000;                    // smaller binds tighter
    TCalculateEvent OnCalculate;
    QByteArray GetDisplayName() const;      // "name,priority"
    virtual void Calculate(const Variant &operands, Variant &returnValue);
    virtual ~TOperator() = default;

private:
    friend class TOperators;
    class TOperators *m_owner = nullptr;
    QByteArray m_name;
};

class TFunction {
public:
    const QByteArray &Name() const { return m_name; }
    void SetName(const QByteArray &name);   // unique without regard to case
    TCalculateEvent OnCalculate;
    QByteArray GetDisplayName() const { return m_name; }
    virtual void Calculate(const Variant &operands, Variant &returnValue);
    virtual ~TFunction() = default;

private:
    friend class TFunctions;
    class TFunctions *m_owner = nullptr;
    QByteArray m_name;
};

class TVariable {
public:
    const QByteArray &Name() const { return m_name; }
    void SetName(const QByteArray &name);   // unique without regard to case
    QByteArray Caption;                     // display name, e.g. "a(mm)"
    // The stored value, handed to OnGetValue (when assigned), which may replace it.
    Variant Value() const;
    void SetValue(const Variant &v) { m_value = v; }
    TVariableGetValueEvent OnGetValue;
    QByteArray GetDisplayName() const;      // "name,value"

private:
    friend class TVariables;
    class TVariables *m_owner = nullptr;
    QByteArray m_name;
    Variant m_value;
};

// An owning, ordered collection of items.
template <class T> class TCollectionOf {
public:
    int Count() const { return int(m_items.size()); }
    T *Items(int i) const { return i >= 0 && i < Count() ? m_items[size_t(i)].get() : nullptr; }
    void Delete(int i) { if (i >= 0 && i < Count()) m_items.erase(m_items.begin() + i); }
    void Clear() { m_items.clear(); }

protected:
    std::vector<std::unique_ptr<T>> m_items;
};

class TOperators : public TCollectionOf<TOperator> {
public:
    bool DefaultCalculate = true;
    TOperator *Add();
    TOperator *Find(const QByteArray &name) const;   // exact
    void Calculate(const QByteArray &name, const Variant &operands, Variant &returnValue) const;
};

class TFunctions : public TCollectionOf<TFunction> {
public:
    bool DefaultCalculate = true;
    TFunction *Add();
    TFunction *Find(const QByteArray &name) const;   // without regard to case
    void Calculate(const QByteArray &name, const Variant &operands, Variant &returnValue) const;
};

class TVariables : public TCollectionOf<TVariable> {
public:
    TVariable *Add();
    TVariable *Find(const QByteArray &name) const;   // without regard to case
};

class TCalculator {
public:
    TOperators Operators;
    TFunctions Functions;
    TVariables Variables;
    TOnUnknownWordEvent OnUnknownWord;
};

// The built-in tables.
struct BuiltInOperator { const char *name; int priority; };
extern const BuiltInOperator BuiltInOperators[23];
extern const char *const BuiltInFunctions[18];
extern const char Brackets[3][2];

// Evaluates text with the calculator. result is emptied first; on failure a
// CalcError leaves the routine and result stays empty.
void Evaluate(TCalculator &calculator, const QByteArray &text, Variant &result);

// ASCII-only case folding comparison of byte strings.
bool SameTextAscii(const QByteArray &a, const QByteArray &b);

} // namespace alloydex

// Copies the program's fixed author text into buf, cut to size - 1 bytes and
// ended by a zero byte; writes nothing when buf is null or size is below 1.
extern "C" void AuthorInfo(char *buf, int32_t size);
