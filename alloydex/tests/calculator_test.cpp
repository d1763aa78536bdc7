// The calculator's rules as a table of expressions and results.
#include "alloydex/core/calculator.h"
#include "common/gbk.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace alloydex;

namespace {

// The name is converted to code page 936 in addVars, just as evalText converts the expression, so
// non-ASCII names on both sides match byte for byte.
struct Var {
    const char *name;   // UTF-8, stored as code page 936
    double value;
};

// expected is compared with the result's toText() read as Latin-1.
struct Case {
    const char *expr;
    std::vector<Var> vars;
    const char *expected;   // result as text; nullptr: the evaluation fails
};

void addVars(TCalculator &c, const std::vector<Var> &vars)
{
    for (const Var &v : vars) {
        TVariable *x = c.Variables.Add();
        x->SetName(fx::toGbk(QString::fromUtf8(v.name)));
        x->SetValue(Variant::real(v.value));
    }
}

// Each case gets a fresh calculator. Only CalcError is caught, and a failed evaluation must also
// leave r empty. Mapping failures to "<fails>" lets a single EXPECT_EQ compare successes and
// failures alike; any other exception escapes and fails the test.
QString evalText(const Case &k)
{
    TCalculator c;
    addVars(c, k.vars);
    Variant r;
    try {
        Evaluate(c, fx::toGbk(QString::fromUtf8(k.expr)), r);
    } catch (const CalcError &) {
        EXPECT_TRUE(r.isEmpty()) << k.expr;
        return QStringLiteral("<fails>");
    }
    return QString::fromLatin1(r.toText());
}

} // namespace

TEST(Calculator, RuleTable)
{
    // "2 ^ 3 ^ 2" = 64 shows that ^ groups left to right ((2^3)^2 rather than 2^9 = 512), and "8 -
    // 3 - 2" = 3 shows the same for minus. Missing or mismatched closing brackets are accepted.
    // The results 10.5 div 4 = 2 and 11.5 div 4 = 3 fit operands being rounded half to even (to 10
    // and 12) before dividing. An exponent is rejected in expressions ("1e5") but accepted by
    // TextToFloat.
    const std::vector<Case> cases = {
        // worked examples
        {"2 + 3 * 4", {}, "14"},
        {"(2 + 3) * 4", {}, "20"},
        {"2 ^ 3 ^ 2", {}, "64"},
        {"8 - 3 - 2", {}, "3"},
        {"10 / 4", {}, "2.5"},
        {"10 div 4", {}, "2"},
        {"10 mod 4", {}, "2"},
        {"Max(Abs(-7), 2)", {}, "7"},
        {"Sum(1, 2, 3)", {}, "6"},
        {"Avg(2, 4)", {}, "3"},
        {"2 * -3", {}, "-6"},
        {"2 >= -3", {}, "True"},
        {"a + b * 2", {{"a", 2}, {"b", 3}}, "8"},
        {"A * B", {{"a", 2}, {"b", 3}}, "6"},
        {"Max(1, a, b)", {{"a", 2}, {"b", 3}}, "3"},
        {"a < b", {{"a", 2}, {"b", 3}}, "True"},
        // groups
        {"(1 + 2", {}, "3"},
        {"[1 + 2] * {3}", {}, "9"},
        {"((2))", {}, "2"},
        {"([1) + 2", {}, "3"},
        // operands side by side: the second is dropped
        {"2 3", {}, "2"},
        // list functions
        {"Max(4)", {}, "4"},
        {"Sum(4)", {}, "4"},
        {"Count(4, 5, 6)", {}, "3"},
        {"Count(4)", {}, nullptr},
        {"Avg(4)", {}, nullptr},
        {"Max(1, 2,)", {}, "2"},
        {"Max(1,, 2)", {}, nullptr},
        {"Max(, 1)", {}, nullptr},
        {"Min(3, 1, 2)", {}, "1"},
        {"Abs(-2, 5)", {}, "2"},
        {"Max((1, 2), 0)", {}, nullptr},
        {"!(5)", {}, "5"},
        {"not(5, 6)", {}, "5"},
        // letter case
        {"5 MOD 3", {}, "2"},
        {"sin(0)", {}, "0"},
        {"SUM(1,2)", {}, "3"},
        // parameters come first and match on the front of the text
        {"sin(0)", {{"s", 1}}, "False"},
        {"Abs(-3)", {{"a", 2}}, nullptr},
        {"Avg(1, 2)", {{"a", 2}}, nullptr},
        {"r1 * r", {{"r", 2}, {"r1", 5}}, "10"},
        {"R * 2", {{"r", 4}}, "8"},
        {"边宽 * 2", {{"边宽", 4}}, "8"},
        {"a in b", {{"a", 7}, {"b", 178}}, "True"},
        {"b in a", {{"a", 7}, {"b", 178}}, "False"},
        // signs and numbers
        {"2 - 3", {}, "-1"},
        {"2 -3", {}, "-1"},
        {"2--3", {}, "5"},
        {"-a", {{"a", 2}}, nullptr},
        {"0 - a", {{"a", 2}}, "-2"},
        {"-", {}, nullptr},
        {".", {}, nullptr},
        {".5 + 1.", {}, "1.5"},
        {"1.2.3", {}, "1.2"},     // "1.2" then ".3" side by side, dropped
        {"1e5", {}, nullptr},
        // priorities
        {"1 < 2 + 3", {}, "True"},
        {"1 + 2 = 3", {}, "True"},
        {"2 * 3 ^ 2", {}, "18"},
        {"(1 < 2) and (2 < 3)", {}, "True"},
        {"(1 < 2) xor (2 < 3)", {}, "False"},
        // whole-number operators
        {"6 and 3", {}, "2"},
        {"6 & 3", {}, "2"},
        {"6 or 3", {}, "7"},
        {"6 | 3", {}, "7"},
        {"6 xor 3", {}, "5"},
        {"1 shl 4", {}, "16"},
        {"256 shr 4", {}, "16"},
        {"10 \\ 4", {}, "2"},
        {"10 % 4", {}, "2"},
        {"-7 mod 2", {}, "-1"},
        {"10.5 div 4", {}, "2"},
        {"11.5 div 4", {}, "3"},
        // comparisons
        {"1 = 1", {}, "True"},
        {"1 <> 1", {}, "False"},
        {"2 <= 2", {}, "True"},
        {"3 > 2", {}, "True"},
        // real functions and results in general format
        {"2 ^ 0.5", {}, "1.4142135623731"},
        {"ArcSin(1)", {}, "1.5707963267949"},
        {"Cos(0)", {}, "1"},
        {"Tan(0)", {}, "0"},
        {"Sqr(3)", {}, "9"},
        {"Sqr(1.5)", {}, "2.25"},
        {"Sqr(a) - 1", {{"a", 4}}, "15"},
        {"Sqrt(16)", {}, "4"},
        {"Sqrt(2)", {}, "1.4142135623731"},
        {"ArcTan(1) * 4", {}, "3.14159265358979"},
        {"ArcCoTan(1) * 4", {}, "3.14159265358979"},
        {"ArcCoTan(0) * 2", {}, "3.14159265358979"},
        {"sqrt(9) + SQR(2)", {}, "7"},
        {"0.1 + 0.2", {}, "0.3"},
        {"1000000000000000 * 10", {}, "1E16"},
        {"0.00001", {}, "1E-5"},
        {"0.0001", {}, "0.0001"},
        {"123456789012345", {}, "123456789012345"},
        // failures
        {"", {}, nullptr},
        {"   ", {}, nullptr},
        {"()", {}, nullptr},
        {"Sin()", {}, nullptr},
        {"Sin (0)", {}, nullptr},
        {"* 2", {}, nullptr},
        {"2 *", {}, nullptr},
        {"2 * * 3", {}, nullptr},
        {"2 # 3", {}, nullptr},
        {"x", {}, nullptr},
        {"1 / 0", {}, nullptr},
        {"0 / 0", {}, nullptr},
        {"1 div 0", {}, nullptr},
        {"1 mod 0", {}, nullptr},
        {"-2 ^ 0.5", {}, nullptr},
        {"0 ^ -1", {}, nullptr},
        {"10 ^ 400", {}, nullptr},
        {"ArcCos(2)", {}, nullptr},
        {"ArcSin(-1.5)", {}, nullptr},
        {"CoTan(0)", {}, nullptr},
        {"Sqrt(-1)", {}, nullptr},
    };
    // On a mismatch the message shows the expression, because the compared texts alone do not
    // identify the case.
    for (const Case &k : cases)
        EXPECT_EQ(evalText(k), k.expected ? QString::fromUtf8(k.expected) : QStringLiteral("<fails>"))
            << "expression: " << k.expr;
}

// A failure found by the calculator's own parsing (the unknown "#") carries an empty what(), while
// an arithmetic failure such as division by zero carries text.
TEST(Calculator, OwnFailuresCarryAnEmptyMessageOthersSayWhy)
{
    TCalculator c;
    Variant r;
    try {
        Evaluate(c, "2 # 3", r);
        FAIL();
    } catch (const CalcError &e) {
        EXPECT_STREQ(e.what(), "");
    }
    try {
        Evaluate(c, "1 / 0", r);
        FAIL();
    } catch (const CalcError &e) {
        EXPECT_STRNE(e.what(), "");
    }
}

// Plain arithmetic yields Real, div and Count yield Integer, and a comparison yields a Boolean.
TEST(Calculator, ResultKinds)
{
    TCalculator c;
    Variant r;
    Evaluate(c, "2 + 3", r);
    EXPECT_EQ(r.kind(), Variant::Kind::Real);
    Evaluate(c, "7 div 2", r);
    EXPECT_EQ(r.kind(), Variant::Kind::Integer);
    Evaluate(c, "1 < 2", r);
    EXPECT_EQ(r, Variant::boolean(true));
    Evaluate(c, "Count(1, 2)", r);
    EXPECT_EQ(r, Variant::integer(2));
}

// 100000 nested brackets and 5000 nested calls both end in CalcError rather than a crash, while
// 100 levels still evaluate. The depth limit for brackets therefore lies between 101 and 100000.
TEST(Calculator, DeepNestingFailsInsteadOfOverflowingTheStack)
{
    TCalculator c;
    Variant r;
    const QByteArray deep = QByteArray(100000, '(') + "1" + QByteArray(100000, ')');
    EXPECT_THROW(Evaluate(c, deep, r), CalcError);
    const QByteArray calls = QByteArray("Sum(").repeated(5000) + "1";
    EXPECT_THROW(Evaluate(c, calls, r), CalcError);
    Evaluate(c, QByteArray(100, '(') + "1" + QByteArray(100, ')'), r);
    EXPECT_EQ(r.toText(), "1");
}

// Each repetition adds 1 + 2*3 - 4 = 3, so 50000 repetitions give 150000. An input over 1 MiB is
// rejected even when it is almost all blanks.
TEST(Calculator, LongExpressions)
{
    TCalculator c;
    Variant r;
    // A long chain of mixed priorities: 1 + 2 * 3 - 4 repeated.
    const QByteArray chain = QByteArray("1 + 2 * 3 - 4 + ").repeated(50000) + "0";
    Evaluate(c, chain, r);
    EXPECT_EQ(r.toText(), "150000");
    EXPECT_THROW(Evaluate(c, QByteArray(1024 * 1024 + 1, ' ') + "1", r), CalcError);
}

// An operator named "+" replaces the built-in one: 1*100 + 2 = 102. "@" with priority 50 binds
// tighter than *, so 2 * ((4 + 6) / 2) = 10. The function Twice is found through the lower-case
// "twice".
TEST(Calculator, ItemsOverrideAndExtendTheBuiltInTables)
{
    TCalculator c;
    TOperator *plus = c.Operators.Add();
    plus->SetName("+");
    plus->OnCalculate = [](void *, const Variant &ops, Variant &ret) {
        ret = Variant::real(ops.items()[0].toReal() * 100 + ops.items()[1].toReal());
    };
    TOperator *avg = c.Operators.Add();
    avg->SetName("@");
    avg->Priority = 50;
    avg->OnCalculate = [](void *, const Variant &ops, Variant &ret) {
        ret = Variant::real((ops.items()[0].toReal() + ops.items()[1].toReal()) / 2);
    };
    TFunction *twice = c.Functions.Add();
    twice->SetName("Twice");
    twice->OnCalculate = [](void *, const Variant &a, Variant &ret) { ret = Variant::real(a.toReal() * 2); };
    Variant r;
    Evaluate(c, "1 + 2", r);
    EXPECT_EQ(r.toText(), "102");
    Evaluate(c, "2 * 4 @ 6", r);   // @ binds tighter than *
    EXPECT_EQ(r.toText(), "10");
    Evaluate(c, "twice(3)", r);
    EXPECT_EQ(r.toText(), "6");

    // With DefaultCalculate off, built-in operators stop working but the user's "@" still gives (2
    // + 4) / 2 = 3.
    c.Operators.DefaultCalculate = false;
    EXPECT_THROW(Evaluate(c, "2 * 3", r), CalcError);
    Evaluate(c, "2 @ 4", r);
    EXPECT_EQ(r.toText(), "3");
}

// OnUnknownWord receives the unknown word and a value preset to integer 0, which it replaces with
// 5. OnGetValue sees the stored 1 and returns 11, so the total is 5*2 + 11 = 21.
TEST(Calculator, UnknownWordsAndVariableEvents)
{
    TCalculator c;
    QByteArray seen;
    c.OnUnknownWord = [&](TCalculator *, const QByteArray &word, Variant &v) {
        seen = word;
        EXPECT_EQ(v, Variant::integer(0));
        v = Variant::real(5);
    };
    TVariable *k = c.Variables.Add();
    k->SetName("k");
    k->SetValue(Variant::real(1));
    k->OnGetValue = [](void *, Variant &v) { v = Variant::real(v.toReal() + 10); };
    Variant r;
    Evaluate(c, "w2x * 2 + k", r);
    EXPECT_EQ(seen, "w2x");
    EXPECT_EQ(r.toText(), "21");
}

// Variable names are unique regardless of letter case. Renaming a variable to a case variant of
// its own name throws because the lookup finds the variable itself, while repeating the exact same
// name is allowed. Operator names compare exactly, so "op" and "OP" coexist. The display name
// joins the name with the default priority 1000.
TEST(Calculator, NamesAreUniqueWithinTheirCollection)
{
    TCalculator c;
    TVariable *a = c.Variables.Add();
    a->SetName("ab");
    TVariable *b = c.Variables.Add();
    EXPECT_THROW(b->SetName("AB"), CalcError);
    EXPECT_THROW(a->SetName("Ab"), CalcError);   // finds itself
    a->SetName("ab");                              // the same name again
    EXPECT_EQ(c.Variables.Find("aB"), a);

    TOperator *o1 = c.Operators.Add();
    o1->SetName("op");
    TOperator *o2 = c.Operators.Add();
    o2->SetName("OP");   // operators compare exactly
    EXPECT_THROW(o2->SetName("op"), CalcError);
    EXPECT_EQ(o1->GetDisplayName(), "op,1000");
}

// FloatToText switches to E notation at 1e15 and below 0.0001, and keeps 123456789012345 in plain
// digits. TextToFloat trims blanks and accepts an exponent, but rejects an empty string, a comma
// decimal point and a boolean word.
TEST(Calculator, TextForms)
{
    EXPECT_EQ(FloatToText(0), "0");
    EXPECT_EQ(FloatToText(-2.5), "-2.5");
    EXPECT_EQ(FloatToText(1e15), "1E15");
    EXPECT_EQ(FloatToText(123456789012345.0), "123456789012345");
    EXPECT_EQ(FloatToText(1.5e-7), "1.5E-7");
    EXPECT_EQ(FloatToText(0.3925), "0.3925");
    double v;
    EXPECT_TRUE(TextToFloat(" 1.5e3 ", v));
    EXPECT_EQ(v, 1500);
    EXPECT_FALSE(TextToFloat("", v));
    EXPECT_FALSE(TextToFloat("1,5", v));
    EXPECT_FALSE(TextToFloat("True", v));
}

// AuthorInfo writes at most the given count of bytes, terminator included. The 13-character text
// needs 14 bytes; 5 gives 4 characters plus the terminator, and 1 gives only the terminator. A
// count of 0, a negative count or a null buffer writes nothing.
TEST(Calculator, AuthorInfoWritesOnlyWithinItsBuffer)
{
    char buf[20];
    std::memset(buf, 'x', sizeof buf);
    AuthorInfo(buf, 20);
    EXPECT_EQ(std::strlen(buf), 13u);
    EXPECT_EQ(buf[14], 'x');

    std::memset(buf, 'x', sizeof buf);
    AuthorInfo(buf, 14);
    EXPECT_EQ(std::strlen(buf), 13u);
    EXPECT_EQ(buf[14], 'x');

    std::memset(buf, 'x', sizeof buf);
    AuthorInfo(buf, 5);
    EXPECT_EQ(QByteArray(buf), QByteArray("Fene"));
    EXPECT_EQ(buf[5], 'x');

    std::memset(buf, 'x', sizeof buf);
    AuthorInfo(buf, 1);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], 'x');

    std::memset(buf, 'x', sizeof buf);
    AuthorInfo(buf, 0);
    AuthorInfo(buf, -3);
    AuthorInfo(nullptr, 10);
    EXPECT_EQ(buf[0], 'x');
}
