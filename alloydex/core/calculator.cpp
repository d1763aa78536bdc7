/*
 * Evaluates infix formula text against a TCalculator's variables, functions and operators, using
 * Variant for values. Evaluate builds an Evaluator, which collects the names of the calculator's
 * entries, plus the built-in names when DefaultCalculate is set, and sorts each list longest
 * first. It then scans the text left to right into operand and operator lists and reduces them by
 * priority. Function and operator calls go back through TFunctions::Calculate and
 * TOperators::Calculate, which prefer a user entry's OnCalculate and otherwise fall back to the
 * built-in arithmetic in this file. Failures are thrown as CalcError through fail().
 */
#include "alloydex/core/calculator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace alloydex {

// A smaller number binds tighter: 101 is power, 102 the multiplicative group and and/shl/shr, 103
// the additive group and or/xor, and 104 the comparisons.
const BuiltInOperator BuiltInOperators[23] = {
    {"^", 101},
    {"*", 102}, {"/", 102}, {"\\", 102}, {"div", 102}, {"%", 102}, {"mod", 102},
    {"&", 102}, {"and", 102}, {"shl", 102}, {"shr", 102},
    {"+", 103}, {"-", 103}, {"or", 103}, {"|", 103}, {"xor", 103},
    {"=", 104}, {"<", 104}, {">", 104}, {"<=", 104}, {">=", 104}, {"<>", 104}, {"in", 104},
};

// The last four are the square, the square root and the two inverse
// tangents that the formula editor's palette offers.
const char *const BuiltInFunctions[18] = {
    "!", "not", "Sum", "Avg", "Max", "Min", "Count", "Abs",
    "ArcCos", "ArcSin", "Sin", "Cos", "Tan", "CoTan",
    "Sqr", "Sqrt", "ArcTan", "ArcCoTan",
};

const char Brackets[3][2] = {{'(', ')'}, {'[', ']'}, {'{', '}'}};

namespace {

// Nesting of groups and argument lists beyond this fails instead of
// exhausting the stack, and longer texts fail instead of taking minutes.
constexpr int kMaxNesting = 256;
// Texts longer than 1 MiB are rejected before any scanning.
constexpr qsizetype kMaxExpression = 1024 * 1024;

// Only ASCII letters are folded; bytes of 128 and above must match exactly.
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// This is a prefix test, so "sum" matches both "Sum(" and "Summary"; trying longer names first
// settles overlaps.
bool startsWithCI(std::string_view s, std::string_view name)
{
    if (s.size() < name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (foldAscii(s[i]) != foldAscii(name[i]))
            return false;
    return true;
}

std::string_view view(const QByteArray &b) { return std::string_view(b.constData(), size_t(b.size())); }

// Spaces and all control bytes count as blank.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

void trim(std::string_view &s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
}

[[noreturn]] void fail(const std::string &message = std::string()) { throw CalcError(message); }

[[noreturn]] void notANumber(const QByteArray &text)
{
    fail("'" + text.toStdString() + "' is not a valid floating point value");
}

double checkedReal(double v)
{
    if (std::isnan(v))
        fail("Invalid floating point operation");
    if (std::isinf(v))
        fail("Floating point overflow");
    return v;
}

// ---- variant arithmetic -------------------------------------------------

// A value as a number: whole numbers stay whole, everything else is real.
struct Num {
    bool whole;
    int64_t i;
    double r;
};

Num toNum(const Variant &v)
{
    switch (v.kind()) {
    // Empty counts as whole 0, and Boolean True as −1.
    case Variant::Kind::Empty: return {true, 0, 0};
    case Variant::Kind::Integer: return {true, v.asIntegerRaw(), 0};
    case Variant::Kind::Boolean: return {true, v.asBooleanRaw() ? -1 : 0, 0};
    case Variant::Kind::Real: return {false, 0, v.asRealRaw()};
    // Text is parsed as a real number, so "3" + 4 gives real 7.
    case Variant::Kind::Text: return {false, 0, v.toReal()};
    case Variant::Kind::List: break;
    }
    fail("Invalid variant type conversion");
}

double realOf(const Num &n) { return n.whole ? double(n.i) : n.r; }

Variant arith(char op, const Variant &l, const Variant &r)
{
    // Two texts joined with + are concatenated; any other mix is treated as numbers.
    if (op == '+' && l.kind() == Variant::Kind::Text && r.kind() == Variant::Kind::Text)
        return Variant::text(l.asTextRaw() + r.asTextRaw());
    const Num a = toNum(l), b = toNum(r);
    // Whole operands stay exact; on 64-bit overflow the result falls back to real. For example,
    // 2^62 + 2^62 gives a real of about 9.22e18. Any op other than '+' or '-' is treated as
    // multiplication.
    if (a.whole && b.whole) {
        int64_t out;
        bool overflow = op == '+' ? __builtin_add_overflow(a.i, b.i, &out)
                      : op == '-' ? __builtin_sub_overflow(a.i, b.i, &out)
                                  : __builtin_mul_overflow(a.i, b.i, &out);
        if (!overflow)
            return Variant::integer(out);
    }
    const double x = realOf(a), y = realOf(b);
    return Variant::real(checkedReal(op == '+' ? x + y : op == '-' ? x - y : x * y));
}

Variant divide(const Variant &l, const Variant &r)
{
    const double x = realOf(toNum(l));
    const double y = realOf(toNum(r));
    // Division always gives a real, so 7/2 is 3.5. 0/0 is reported as an invalid operation and x/0
    // as division by zero.
    if (y == 0)
        fail(x == 0 ? "Invalid floating point operation" : "Floating point division by zero");
    return Variant::real(checkedReal(x / y));
}

Variant intDivide(bool remainder, const Variant &l, const Variant &r)
{
    // Operands are rounded to whole numbers first, and C++ truncates toward zero: −7 div 2 is −3
    // and −7 mod 2 is −1.
    const int64_t a = l.toWhole(), b = r.toWhole();
    if (b == 0)
        fail("Division by zero");
    // The minimum 64-bit value divided by −1 has no 64-bit result, so it fails.
    if (a == std::numeric_limits<int64_t>::min() && b == -1)
        fail("Integer overflow");
    return Variant::integer(remainder ? a % b : a / b);
}

Variant bitwise(int op, const Variant &l, const Variant &r)
{
    // Two Booleans combine logically into a Boolean; any other mix combines bitwise as integers,
    // so True and 1 gives −1 & 1 = 1.
    if (l.kind() == Variant::Kind::Boolean && r.kind() == Variant::Kind::Boolean) {
        const bool a = l.asBooleanRaw(), b = r.asBooleanRaw();
        return Variant::boolean(op == 0 ? (a && b) : op == 1 ? (a || b) : (a != b));
    }
    const int64_t a = l.toWhole(), b = r.toWhole();
    return Variant::integer(op == 0 ? (a & b) : op == 1 ? (a | b) : (a ^ b));
}

Variant shift(bool left, const Variant &l, const Variant &r)
{
    const uint64_t a = uint64_t(l.toWhole());
    // The count is masked to 0–63, and the value is shifted as unsigned, so shr fills with zeros:
    // −1 shr 60 gives 15, and shl 64 leaves the value unchanged.
    const unsigned n = unsigned(r.toWhole()) & 63u;
    return Variant::integer(int64_t(left ? a << n : a >> n));
}

Variant power(const Variant &l, const Variant &r)
{
    const double x = realOf(toNum(l)), y = realOf(toNum(r));
    // A negative base with a fractional exponent fails, so (−8)^0.5 is rejected. Whole results
    // still come back as reals: 2^10 gives 1024.0.
    if (x < 0 && y != std::floor(y))
        fail("Invalid floating point operation");
    if (x == 0 && y < 0)
        fail("Floating point division by zero");
    return Variant::real(checkedReal(std::pow(x, y)));
}

// -1, 0 or 1: texts compare byte for byte, everything else as numbers.
int compare(const Variant &l, const Variant &r)
{
    // Texts compare byte by byte over their common length, and then the shorter one sorts first:
    // "ab" < "abc" and "b" > "abc".
    if (l.kind() == Variant::Kind::Text && r.kind() == Variant::Kind::Text) {
        const int c = std::memcmp(l.asTextRaw().constData(), r.asTextRaw().constData(),
                                  size_t(std::min(l.asTextRaw().size(), r.asTextRaw().size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return l.asTextRaw().size() < r.asTextRaw().size() ? -1 : l.asTextRaw().size() > r.asTextRaw().size();
    }
    const Num a = toNum(l), b = toNum(r);
    // Whole numbers compare as 64-bit integers, which avoids the rounding that doubles would bring
    // above 2^53.
    if (a.whole && b.whole)
        return a.i < b.i ? -1 : a.i > b.i;
    const double x = realOf(a), y = realOf(b);
    return x < y ? -1 : x > y;
}

Variant negate(const Variant &v)
{
    const Num n = toNum(v);
    // The minimum 64-bit value has no whole negation, so it turns into a real.
    if (n.whole && n.i != std::numeric_limits<int64_t>::min())
        return Variant::integer(-n.i);
    return Variant::real(-realOf(n));
}

Variant applyBuiltInOperator(const QByteArray &name, const Variant &operands)
{
    // Operators always receive a two-item list made in reduce; anything else fails.
    if (!operands.isList() || operands.items().size() != 2)
        fail("Invalid argument");
    const Variant &l = operands.items()[0];
    const Variant &r = operands.items()[1];
    const std::string_view n = view(name);
    if (n == "^") return power(l, r);
    if (n == "*") return arith('*', l, r);
    if (n == "/") return divide(l, r);
    if (n == "\\" || n == "div") return intDivide(false, l, r);
    if (n == "%" || n == "mod") return intDivide(true, l, r);
    if (n == "&" || n == "and") return bitwise(0, l, r);
    if (n == "shl") return shift(true, l, r);
    if (n == "shr") return shift(false, l, r);
    if (n == "+") return arith('+', l, r);
    if (n == "-") return arith('-', l, r);
    if (n == "or" || n == "|") return bitwise(1, l, r);
    if (n == "xor") return bitwise(2, l, r);
    if (n == "=") return Variant::boolean(compare(l, r) == 0);
    if (n == "<") return Variant::boolean(compare(l, r) < 0);
    if (n == ">") return Variant::boolean(compare(l, r) > 0);
    if (n == "<=") return Variant::boolean(compare(l, r) <= 0);
    if (n == ">=") return Variant::boolean(compare(l, r) >= 0);
    if (n == "<>") return Variant::boolean(compare(l, r) != 0);
    // in tests for a substring in the text forms, so 2 in 123 is True because "123" contains "2".
    if (n == "in") return Variant::boolean(r.toText().contains(l.toText()));
    fail();
}

bool isBuiltInOperator(const QByteArray &name)
{
    for (const auto &op : BuiltInOperators)
        if (name == op.name)
            return true;
    return false;
}

int count(const Variant &a)
{
    // A single function argument reaches here unwrapped, not as a list, so Count(x) with one
    // argument fails.
    if (!a.isList())
        fail("Invalid argument");
    return int(a.items().size());
}

Variant sum(const Variant &a)
{
    if (!a.isList())
        return a;
    // The sum starts at whole 0, so all-whole items give a whole sum; one real item makes the rest
    // real. A non-list argument is returned unchanged.
    Variant acc = Variant::integer(0);
    for (const Variant &e : a.items())
        acc = arith('+', acc, e);
    return acc;
}

Variant applyBuiltInFunction(const QByteArray &name, const Variant &a)
{
    // first is the value itself for a single argument, the first item of a list, or Empty for an
    // empty list.
    const Variant first = a.isList() ? (a.items().empty() ? Variant() : a.items().front()) : a;
    const std::string_view n = view(name);
    if (n == "!" || n == "not")
        return first;
    if (n == "Sum")
        return sum(a);
    if (n == "Count")
        return Variant::integer(count(a));
    if (n == "Avg") {
        const Variant s = sum(a);
        // Avg is the sum divided by the count through divide, so it is always real: Avg(1, 2)
        // gives 1.5.
        return divide(s, Variant::integer(count(a)));
    }
    if (n == "Max" || n == "Min") {
        if (!a.isList() || a.items().empty())
            return first;
        // The sign flips the comparison so one loop serves both Max and Min; on ties the earlier
        // item is kept.
        const int sign = n == "Max" ? 1 : -1;
        Variant best = a.items().front();
        for (size_t i = 1; i < a.items().size(); ++i)
            if (compare(a.items()[i], best) * sign > 0)
                best = a.items()[i];
        return best;
    }
    if (n == "Abs")
        return compare(first, Variant::integer(0)) < 0 ? negate(first) : first;
    if (n == "Sqr")
        return arith('*', first, first); // a whole number stays whole
    // Every function below works on the real value of the first argument only.
    const double x = first.toReal();
    if (n == "ArcCos" || n == "ArcSin") {
        if (x < -1 || x > 1)
            fail("Invalid floating point operation");
        return Variant::real(n == "ArcCos" ? std::acos(x) : std::asin(x));
    }
    if (n == "Sqrt") {
        if (x < 0)
            fail("Invalid floating point operation");
        return Variant::real(std::sqrt(x));
    }
    if (n == "ArcTan") return Variant::real(std::atan(x));
    // The inverse cotangent in (0, pi): pi/2 at 0, continuous there.
    if (n == "ArcCoTan") return Variant::real(std::atan2(1.0, x));
    if (n == "Sin") return Variant::real(checkedReal(std::sin(x)));
    if (n == "Cos") return Variant::real(checkedReal(std::cos(x)));
    if (n == "Tan") return Variant::real(checkedReal(std::tan(x)));
    if (n == "CoTan") {
        const double t = std::tan(x);
        // tan is exactly zero at x = 0, so CoTan(0) fails instead of giving infinity.
        if (t == 0)
            fail("Floating point division by zero");
        return Variant::real(checkedReal(1.0 / t));
    }
    fail();
}

bool isBuiltInFunction(const QByteArray &name)
{
    for (const char *f : BuiltInFunctions)
        if (name == f)
            return true;
    return false;
}

// ---- evaluation -----------------------------------------------------------

struct Candidate {
    QByteArray name;
    int item;   // index into the collection, -1 for a built-in entry
};

void sortLongestFirst(std::vector<Candidate> &c)
{
    // The stable sort keeps names of equal length in the order they were collected, with built-ins
    // before the calculator's own entries. Longest first makes "<=" win over "<" and "div" win
    // over "d…" names.
    std::stable_sort(c.begin(), c.end(), [](const Candidate &a, const Candidate &b) {
        return a.name.size() > b.name.size();
    });
}

// This cheap check tells whether any name at all could start at this byte.
bool someNameBeginsWith(const std::vector<Candidate> &c, char first)
{
    for (const Candidate &x : c)
        if (!x.name.isEmpty() && foldAscii(x.name[0]) == foldAscii(first))
            return true;
    return false;
}

class Evaluator {
public:
    // Each candidate keeps its index into its collection, so later lookups need no name search.
    explicit Evaluator(TCalculator &calc) : m_calc(calc)
    {
        for (int i = 0; i < calc.Variables.Count(); ++i)
            m_variables.push_back({calc.Variables.Items(i)->Name(), i});
        if (calc.Functions.DefaultCalculate)
            for (const char *f : BuiltInFunctions)
                m_functions.push_back({QByteArray(f), -1});
        for (int i = 0; i < calc.Functions.Count(); ++i)
            m_functions.push_back({calc.Functions.Items(i)->Name(), i});
        if (calc.Operators.DefaultCalculate)
            for (const auto &op : BuiltInOperators)
                m_operators.push_back({QByteArray(op.name), -1});
        for (int i = 0; i < calc.Operators.Count(); ++i)
            m_operators.push_back({calc.Operators.Items(i)->Name(), i});
        sortLongestFirst(m_variables);
        sortLongestFirst(m_functions);
        sortLongestFirst(m_operators);
    }

    Variant evaluate(std::string_view s)
    {
        // Depth counts nested evaluate calls from groups and arguments. A throw leaves it raised,
        // but the Evaluator lives for only one Evaluate call.
        if (++m_depth > kMaxNesting)
            fail("Expression nested too deeply");
        std::vector<QByteArray> ops;
        std::vector<Variant> vals;
        while (!s.empty()) {
            trim(s);
            if (s.empty())
                break;
            const char c = s.front();
            if (isOpening(c)) {                                  // a. group
                // The group is evaluated recursively and becomes a single operand.
                vals.push_back(evaluate(takeGroup(s)));
                continue;
            }
            // Variables are tried before functions and match by prefix with no word boundary, so a
            // variable named "S" is taken at the start of "Sum(1)".
            if (readParameter(s, vals))                          // b. parameter
                continue;
            if (readFunctionCall(s, vals))                       // c. function call
                continue;
            if (c == '+' || c == '-') {                          // d. sign or operator
                // + or − is an operator only when an operand precedes it (more values than
                // operators) and some operator starts with it. Otherwise it begins a signed
                // number: in "2*-3" the − follows *, so −3 is read as a number, while in "2-3" it
                // is subtraction.
                if (ops.size() < vals.size() && someNameBeginsWith(m_operators, c)) {
                    if (readOperator(s, ops))
                        continue;
                } else {
                    readNumber(s, vals);
                    continue;
                }
            } else if ((c >= '0' && c <= '9') || c == '.') {     // e. number
                readNumber(s, vals);
                continue;
            } else if (readOperator(s, ops)) {                   // f. operator
                continue;
            }
            if (readUnknownWord(s, vals))                        // g. unknown word
                continue;
            fail();                                              // h. nothing applies
        }
        Variant result = reduce(ops, vals);
        --m_depth;
        return result;
    }

private:
    static bool isOpening(char c) { return c == '(' || c == '[' || c == '{'; }
    static bool isClosing(char c) { return c == ')' || c == ']' || c == '}'; }

    // Takes the group that opens at s[0] out of s and gives its inner text.
    static std::string_view takeGroup(std::string_view &s)
    {
        // The closing bracket is the partner of the opening one. Only that one kind is counted for
        // depth, so "(1+(2))*3" yields "1+(2)" and leaves "*3".
        const char open = s.front();
        char close = ')';
        for (const auto &pair : Brackets)
            if (pair[0] == open)
                close = pair[1];
        int depth = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            if (s[i] == open) {
                ++depth;
            } else if (s[i] == close) {
                if (depth == 0) {
                    const std::string_view inner = s.substr(1, i - 1);
                    s.remove_prefix(i + 1);
                    return inner;
                }
                --depth;
            }
        }
        // An unclosed group takes all the remaining text as its content.
        const std::string_view inner = s.substr(1);
        s = std::string_view();
        return inner;
    }

    // Splits at commas outside any bracket: "1,(2,3),4" gives "1", "(2,3)" and "4". Empty text
    // gives no arguments, so "f()" fails with "Missing argument", while "f( )" gives one empty
    // argument, which fails as a missing operand.
    static std::vector<std::string_view> splitArguments(std::string_view t)
    {
        std::vector<std::string_view> args;
        while (!t.empty()) {
            trim(t);
            int depth = 0;
            size_t i = 0;
            for (; i < t.size(); ++i) {
                const char ch = t[i];
                if (isOpening(ch))
                    ++depth;
                else if (isClosing(ch)) {
                    if (depth > 0)
                        --depth;
                } else if (ch == ',' && depth == 0)
                    break;
            }
            args.push_back(t.substr(0, i));
            // This skips the comma, or ends the loop at the end of the text.
            t.remove_prefix(std::min(i + 1, t.size()));
        }
        return args;
    }

    bool readParameter(std::string_view &s, std::vector<Variant> &vals)
    {
        for (const Candidate &c : m_variables) {
            if (c.name.isEmpty() || !startsWithCI(s, view(c.name)))
                continue;
            TVariable *v = m_calc.Variables.Items(c.item);
            if (!v)
                fail();
            vals.push_back(v->Value());
            s.remove_prefix(size_t(c.name.size()));
            return true;
        }
        return false;
    }

    bool readFunctionCall(std::string_view &s, std::vector<Variant> &vals)
    {
        for (const Candidate &c : m_functions) {
            const size_t len = size_t(c.name.size());
            // The name must be followed directly by '(', so "Sum (1)" is not a call; s.size() >
            // len guarantees s[len] exists.
            if (len == 0 || s.size() <= len || s[len] != '(' || !startsWithCI(s, view(c.name)))
                continue;
            s.remove_prefix(len);
            const std::vector<std::string_view> args = splitArguments(takeGroup(s));
            if (args.empty())
                fail("Missing argument");
            Variant operand;
            if (args.size() == 1) {
                operand = evaluate(args.front());
            } else {
                std::vector<Variant> items;
                items.reserve(args.size());
                for (std::string_view a : args)
                    items.push_back(evaluate(a));
                operand = Variant::list(std::move(items));
            }
            Variant ret;
            // The call passes the collection's stored spelling of the name, not the case used in
            // the text.
            m_calc.Functions.Calculate(c.name, operand, ret);
            vals.push_back(ret);
            return true;
        }
        return false;
    }

    static void readNumber(std::string_view &s, std::vector<Variant> &vals)
    {
        // A number is its first byte (digit, point or sign) followed by digits and at most one
        // point. No exponent is read, so in "1e5" the number ends before "e".
        bool point = s.front() == '.';
        size_t i = 1;
        while (i < s.size()) {
            const char ch = s[i];
            if (ch >= '0' && ch <= '9') {
                ++i;
            } else if (ch == '.' && !point) {
                point = true;
                ++i;
            } else {
                break;
            }
        }
        const QByteArray text(s.data(), qsizetype(i));
        double v;
        if (!TextToFloat(text, v))
            notANumber(text);
        // Literal numbers are always real, so "2+3" gives real 5; whole arithmetic comes only from
        // variables, functions and results that are already whole.
        vals.push_back(Variant::real(v));
        s.remove_prefix(i);
    }

    bool readOperator(std::string_view &s, std::vector<QByteArray> &ops)
    {
        if (!someNameBeginsWith(m_operators, s.front()))
            return false;
        for (const Candidate &c : m_operators) {
            if (c.name.isEmpty() || !startsWithCI(s, view(c.name)))
                continue;
            // The stored spelling is kept, so priority and Calculate look it up exactly.
            ops.push_back(c.name);
            s.remove_prefix(size_t(c.name.size()));
            return true;
        }
        return false;
    }

    bool readUnknownWord(std::string_view &s, std::vector<Variant> &vals)
    {
        auto wordByte = [](char ch, bool first) {
            const unsigned char u = static_cast<unsigned char>(ch);
            // A word byte is an ASCII letter or any byte of 128 or above, and after the first byte
            // also a digit.
            return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 128
                || (!first && u >= '0' && u <= '9');
        };
        if (!m_calc.OnUnknownWord || !wordByte(s.front(), true))
            return false;
        size_t i = 1;
        while (i < s.size() && wordByte(s[i], false))
            ++i;
        // The callback's value defaults to whole 0 if it does not set one.
        Variant value = Variant::integer(0);
        m_calc.OnUnknownWord(&m_calc, QByteArray(s.data(), qsizetype(i)), value);
        vals.push_back(value);
        s.remove_prefix(i);
        return true;
    }

    int priority(const QByteArray &name) const
    {
        // A user operator's priority overrides a built-in one of the same name.
        if (const TOperator *op = m_calc.Operators.Find(name))
            return op->Priority;
        if (m_calc.Operators.DefaultCalculate)
            for (const auto &op : BuiltInOperators)
                if (name == op.name)
                    return op.priority;
        fail();
    }

    // Reduces the operator and operand lists. Walking an index over the
    // operators, the one at the index is applied to its two operands when it
    // is the last one or the next one does not bind tighter, and the index
    // then steps back; otherwise it moves right. Equal priorities thus work
    // from left to right; operands left over at the end are dropped. The
    // walk is done with two stacks, which applies the operators in the same
    // order in linear time.
    Variant reduce(const std::vector<QByteArray> &ops, std::vector<Variant> &vals)
    {
        if (vals.empty())
            fail("Missing operand");
        std::vector<Variant> operands{vals.front()};
        std::vector<std::pair<const QByteArray *, int>> pending;   // operator, priority
        auto applyTop = [&] {
            Variant right = std::move(operands.back());
            operands.pop_back();
            Variant left = std::move(operands.back());
            operands.pop_back();
            Variant ret;
            m_calc.Operators.Calculate(*pending.back().first,
                                       Variant::list({std::move(left), std::move(right)}), ret);
            operands.push_back(std::move(ret));
            pending.pop_back();
        };
        // Worked example for "1+2*3", with ops [+, *] and vals [1, 2, 3]. The * (102) does not
        // trigger the pending + (103), so * is applied first, giving [1, 6], then + gives 7. In
        // "2*3+1" the + has priority ≥ 102, so * is applied before + is queued.
        for (size_t k = 0; k < ops.size(); ++k) {
            const int p = priority(ops[k]);
            while (!pending.empty() && p >= pending.back().second)
                applyTop();
            // An operator with no operand after it fails, as in "1+".
            if (k + 1 >= vals.size())
                fail("Missing operand");
            pending.emplace_back(&ops[k], p);
            operands.push_back(vals[k + 1]);
        }
        while (!pending.empty())
            applyTop();
        return operands.front();
    }

    TCalculator &m_calc;
    std::vector<Candidate> m_variables, m_functions, m_operators;
    int m_depth = 0;
};

} // namespace

// ---- Variant ----------------------------------------------------------------

Variant Variant::integer(int64_t v) { Variant r; r.m_kind = Kind::Integer; r.m_int = v; return r; }
Variant Variant::real(double v) { Variant r; r.m_kind = Kind::Real; r.m_real = v; return r; }
Variant Variant::boolean(bool v) { Variant r; r.m_kind = Kind::Boolean; r.m_bool = v; return r; }
Variant Variant::text(const QByteArray &v) { Variant r; r.m_kind = Kind::Text; r.m_text = v; return r; }
// The items are moved in, not copied.
Variant Variant::list(std::vector<Variant> items)
{
    Variant r;
    r.m_kind = Kind::List;
    r.m_items = std::move(items);
    return r;
}

double Variant::toReal() const
{
    switch (m_kind) {
    case Kind::Empty: return 0;
    case Kind::Integer: return double(m_int);
    case Kind::Real: return m_real;
    // True is −1, as in toNum.
    case Kind::Boolean: return m_bool ? -1 : 0;
    case Kind::Text: {
        double v;
        if (!TextToFloat(m_text, v))
            notANumber(m_text);
        return v;
    }
    case Kind::List: break;
    }
    fail("Invalid variant type conversion");
}

int64_t Variant::toWhole() const
{
    if (m_kind == Kind::Integer)
        return m_int;
    if (m_kind == Kind::Boolean)
        return m_bool ? -1 : 0;
    const double r = std::nearbyint(toReal());   // half to even
    // 9.2233720368547758e18 is 2^63, so values outside the 64-bit range fail. NaN also fails,
    // because both comparisons are false for it.
    if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
        fail("Invalid variant type conversion");
    return int64_t(r);
}

QByteArray Variant::toText() const
{
    switch (m_kind) {
    case Kind::Empty: return QByteArray();
    case Kind::Integer: return QByteArray::number(qlonglong(m_int));
    case Kind::Real: return FloatToText(m_real);
    // Booleans convert to the words True and False, not to numbers.
    case Kind::Boolean: return m_bool ? QByteArray("True") : QByteArray("False");
    case Kind::Text: return m_text;
    case Kind::List: break;
    }
    fail("Invalid variant type conversion");
}

bool Variant::operator==(const Variant &o) const
{
    // Kinds must match, so whole 1 and real 1.0 are not equal here, though compare treats them as
    // equal.
    if (m_kind != o.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Empty: return true;
    case Kind::Integer: return m_int == o.m_int;
    case Kind::Real: return m_real == o.m_real;
    case Kind::Boolean: return m_bool == o.m_bool;
    case Kind::Text: return m_text == o.m_text;
    case Kind::List: return m_items == o.m_items;
    }
    return false;
}

// Writes up to 15 significant digits, drops trailing zeros, and uses plain notation when 1 to 15
// digits come before the point or at most three zeros follow it; otherwise it uses mantissa E
// exponent. For example, 1234.5 gives "1234.5", 0.5 gives "0.5", 100 gives "100", 0.0001 gives
// "0.0001", 0.00001 gives "1E-5" and 1e20 gives "1E20".
QByteArray FloatToText(double v)
{
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    if (v == 0)
        return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    // buf: d.dddddddddddddde[+-]xx
    std::string digits;
    digits += buf[0];
    // buf + 2 skips the leading digit and the point; these 14 fraction digits with the first digit
    // make 15.
    digits.append(buf + 2, 14);
    const int exp10 = std::atoi(std::strchr(buf, 'e') + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = v < 0 ? "-" : "";
    const int pointPos = exp10 + 1;   // digits before the decimal point
    // pointPos is the exponent plus one; e.g. 0.00001 has exponent −5 and pointPos −4, so it takes
    // the E form.
    if (pointPos > 15 || pointPos < -3) {
        out += digits[0];
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E";
        if (exp10 < 0)
            out += "-";
        out += std::to_string(std::abs(exp10));
    } else if (pointPos <= 0) {
        out += "0." + std::string(size_t(-pointPos), '0') + digits;
    } else if (size_t(pointPos) >= digits.size()) {
        out += digits + std::string(size_t(pointPos) - digits.size(), '0');
    } else {
        out += digits.substr(0, size_t(pointPos)) + "." + digits.substr(size_t(pointPos));
    }
    return QByteArray::fromStdString(out);
}

bool TextToFloat(const QByteArray &text, double &out)
{
    const char *p = text.constData();
    const char *end = p + text.size();
    // Only spaces are trimmed, not tabs.
    while (p < end && *p == ' ')
        ++p;
    while (end > p && end[-1] == ' ')
        --end;
    std::string clean;
    const char *q = p;
    if (q < end && (*q == '+' || *q == '-'))
        clean += *q++;
    int digits = 0;
    while (q < end && *q >= '0' && *q <= '9') {
        clean += *q++;
        ++digits;
    }
    if (q < end && *q == '.') {
        clean += *q++;
        while (q < end && *q >= '0' && *q <= '9') {
            clean += *q++;
            ++digits;
        }
    }
    // At least one digit is needed, before or after the point, so ".5" and "5." pass but "." and
    // "+" fail.
    if (digits == 0)
        return false;
    if (q < end && (*q == 'e' || *q == 'E')) {
        clean += 'e';
        ++q;
        if (q < end && (*q == '+' || *q == '-'))
            clean += *q++;
        int expDigits = 0;
        while (q < end && *q >= '0' && *q <= '9') {
            clean += *q++;
            ++expDigits;
        }
        // An exponent marker needs digits, so "1e" and "1e+" fail.
        if (expDigits == 0)
            return false;
    }
    // Anything left over fails, so "1,5" and "12abc" are rejected.
    if (q != end)
        return false;
    const double v = std::strtod(clean.c_str(), nullptr);
    // Values too large for a double, such as "1e400", are rejected instead of becoming infinity.
    if (std::isinf(v))
        return false;
    out = v;
    return true;
}

bool SameTextAscii(const QByteArray &a, const QByteArray &b)
{
    // Equal length plus a case-folded prefix match makes this a whole-name comparison that ignores
    // ASCII case.
    return a.size() == b.size() && startsWithCI(view(a), view(b));
}

// ---- collections --------------------------------------------------------------

void TOperator::SetName(const QByteArray &name)
{
    if (name == m_name)
        return;
    // A name already held in the same collection is refused. The early return above keeps an
    // unchanged name from finding itself.
    if (m_owner && m_owner->Find(name))
        fail();
    m_name = name;
}

// Shown as name and priority, for example "+,103".
QByteArray TOperator::GetDisplayName() const { return m_name + ',' + QByteArray::number(Priority); }

void TOperator::Calculate(const Variant &operands, Variant &returnValue)
{
    // Without a callback, an operator's result is Empty, while a function's result stays whole 0.
    returnValue = Variant();
    if (OnCalculate)
        OnCalculate(this, operands, returnValue);
}

void TFunction::SetName(const QByteArray &name)
{
    if (name == m_name)
        return;
    if (m_owner && m_owner->Find(name))
        fail();
    m_name = name;
}

void TFunction::Calculate(const Variant &operands, Variant &returnValue)
{
    returnValue = Variant::integer(0);
    if (OnCalculate)
        OnCalculate(this, operands, returnValue);
}

void TVariable::SetName(const QByteArray &name)
{
    if (name == m_name)
        return;
    if (m_owner && m_owner->Find(name))
        fail();
    m_name = name;
}

Variant TVariable::Value() const
{
    Variant v = m_value;
    // The callback gets a copy of the stored value and may replace it; the stored value is not
    // changed.
    if (OnGetValue)
        OnGetValue(const_cast<TVariable *>(this), v);
    return v;
}

QByteArray TVariable::GetDisplayName() const
{
    QByteArray value;
    // A value that has no text form, such as a list, is shown as an empty value, for example
    // "name,".
    try {
        value = Value().toText();
    } catch (const CalcError &) {
    }
    return m_name + ',' + value;
}

TOperator *TOperators::Add()
{
    // Entries are held by unique_ptr, so the returned pointers stay valid as the vector grows.
    m_items.push_back(std::make_unique<TOperator>());
    m_items.back()->m_owner = this;
    return m_items.back().get();
}

TOperator *TOperators::Find(const QByteArray &name) const
{
    // Operator lookup is exact and case-sensitive, unlike function and variable lookup.
    for (const auto &op : m_items)
        if (op->Name() == name)
            return op.get();
    return nullptr;
}

void TOperators::Calculate(const QByteArray &name, const Variant &operands, Variant &returnValue) const
{
    // A user entry with the same name shadows the built-in.
    if (TOperator *op = Find(name)) {
        op->Calculate(operands, returnValue);
        return;
    }
    if (DefaultCalculate && isBuiltInOperator(name)) {
        returnValue = applyBuiltInOperator(name, operands);
        return;
    }
    fail();
}

TFunction *TFunctions::Add()
{
    m_items.push_back(std::make_unique<TFunction>());
    m_items.back()->m_owner = this;
    return m_items.back().get();
}

TFunction *TFunctions::Find(const QByteArray &name) const
{
    for (const auto &f : m_items)
        if (SameTextAscii(f->Name(), name))
            return f.get();
    return nullptr;
}

void TFunctions::Calculate(const QByteArray &name, const Variant &operands, Variant &returnValue) const
{
    if (TFunction *f = Find(name)) {
        f->Calculate(operands, returnValue);
        return;
    }
    if (DefaultCalculate && isBuiltInFunction(name)) {
        returnValue = applyBuiltInFunction(name, operands);
        return;
    }
    fail();
}

TVariable *TVariables::Add()
{
    m_items.push_back(std::make_unique<TVariable>());
    m_items.back()->m_owner = this;
    return m_items.back().get();
}

TVariable *TVariables::Find(const QByteArray &name) const
{
    for (const auto &v : m_items)
        if (SameTextAscii(v->Name(), name))
            return v.get();
    return nullptr;
}

void Evaluate(TCalculator &calculator, const QByteArray &text, Variant &result)
{
    // The result is reset first, so after a throw it is left Empty.
    result = Variant();
    if (text.size() > kMaxExpression)
        fail("Expression too long");
    Evaluator e(calculator);
    result = e.evaluate(view(text));
}

} // namespace alloydex

extern "C" __attribute__((visibility("default"))) void AuthorInfo(char *buf, int32_t size)
{
    static const char kAuthor[] = "Fenestrix\xBF\xAA\xB7\xA2";   // 13 bytes, code page 936
    if (!buf || size < 1)
        return;
    // Copies at most size − 1 bytes of the fixed text and always adds a terminating zero: with
    // size 5 the buffer gets the first 4 bytes and a zero. A null buffer or a size below 1 gets
    // nothing written.
    const int32_t n = std::min<int32_t>(size - 1, int32_t(sizeof kAuthor - 1));
    std::memcpy(buf, kAuthor, size_t(n));
    buf[n] = '\0';
}
