/*
 * Checks the fx::vb conversions, Format, Like, trimming and splitting, plus a few helpers, against
 * expected outputs, mostly in tables of input and result. A call that should fail is checked by
 * the VbError number it throws, never by its message alone. vbErrorOf turns such a throw into a
 * plain number, so one table row can hold either a value or an error. kNull is the valid-but-null
 * QVariant, which the conversions tell apart from the invalid Empty variant.
 */
#include "common/helpers.h"
#include "common/vb.h"

#include <functional>
#include <gtest/gtest.h>

using namespace fx;

// Lets gtest print a failing QString comparison as quoted text; it is declared in QString's own
// namespace so that gtest's lookup finds it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {
// Runs f and returns the number of the VbError it throws, or 0 when f returns normally; any other
// exception leaves the test.
int vbErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const VbError &e) {
        return e.number();
    }
    return 0;
}
// A QString-typed QVariant with no value: isValid is true and isNull is true, so the conversions
// treat it as Null (error 94), not as Empty.
const QVariant kNull = QVariant(QMetaType::fromType<QString>()); // a database Null
} // namespace

// Blanks inside the text are skipped (" 1 2" reads as 12), and reading stops at the first
// character that cannot continue the number; no leading number gives 0.
TEST(Vb, ValTakesTheLeadingNumber)
{
    EXPECT_EQ(vb::Val("12abc"), 12);
    EXPECT_EQ(vb::Val(""), 0);
    EXPECT_EQ(vb::Val(" 1 2"), 12);
    EXPECT_EQ(vb::Val("-3.5e2x"), -350);
    EXPECT_EQ(vb::Val("abc"), 0);
}

// 0.1 + 0.2 is stored as 0.30000000000000004, yet at 15 significant digits it prints as "0.3";
// negative zero prints as "0".
TEST(Vb, CStrOfSingleAndDouble)
{
    EXPECT_EQ(vb::CStrSingle(0.1f), "0.1");
    EXPECT_EQ(vb::CStrDouble(0.1 + 0.2), "0.3");
    EXPECT_EQ(vb::CStrDouble(1234.5), "1234.5");
    EXPECT_EQ(vb::CStrDouble(-0.0), "0");
    EXPECT_EQ(vb::CStrDouble(0.5), "0.5");
    EXPECT_EQ(vb::CStrDouble(6000), "6000");
}

// CInt rounds halves to even (2.5 to 2, 3.5 to 4), and so does Round at two places (0.125 to
// 0.12). 40000 is beyond the 16-bit range and "abc" is no number, so both throw.
TEST(Vb, ConversionsRoundHalfToEvenAndRaise)
{
    EXPECT_EQ(vb::CInt(2.5), 2);
    EXPECT_EQ(vb::CInt(3.5), 4);
    EXPECT_EQ(vb::CInt(QString("12")), 12);
    EXPECT_THROW(vb::CInt(40000), VbError);
    try {
        vb::CInt(QString("abc"));
        FAIL();
    } catch (const VbError &e) {
        EXPECT_EQ(e.number(), 13);
        EXPECT_EQ(e.description(), QString("类型不匹配"));
    }
    EXPECT_TRUE(vb::CBool(QString("tRUE")));
    EXPECT_FALSE(vb::CBool(QString("0")));
    EXPECT_THROW(vb::CBool(QString("yes")), VbError);
    EXPECT_EQ(vb::Round(2.5), 2);
    EXPECT_EQ(vb::Round(0.125, 2), 0.12);
}

// Format rounds halves away from zero, unlike Round: 0.05 with "0.0" gives "0.1". "#0.####" keeps
// the point even when no decimals remain ("12.").
TEST(Vb, FormatPatterns)
{
    EXPECT_EQ(vb::Format(1.23456, "0.000"), "1.235");
    EXPECT_EQ(vb::Format(0.05, "0.0"), "0.1");
    EXPECT_EQ(vb::Format(0.8765, "0.0%"), "87.7%");
    EXPECT_EQ(vb::Format(12.5, "#0.####"), "12.5");
    EXPECT_EQ(vb::Format(12, "#0.####"), "12.");
    EXPECT_EQ(vb::Format(1234567.891, "#,##0.00"), "1,234,567.89");
    EXPECT_EQ(vb::Format(-2.5, "0.0"), "-2.5");
}

// "[A-Z,a-z]" is a set of two ranges plus a literal comma. ListField's first index picks a ';'
// record and its second a ',' field, while -1 skips the record split. Fields keep their blanks,
// and an index past the end or an empty record throws 9.
TEST(Vb, LikeAndHelpers)
{
    EXPECT_TRUE(vb::Like("=A1*3", "*[A-Z,a-z]*"));
    EXPECT_FALSE(vb::Like("=12*3", "*[A-Z,a-z]*"));
    EXPECT_TRUE(vb::Like("abc", "a?c"));
    EXPECT_TRUE(vb::Like("a1", "a#"));
    EXPECT_EQ(SqlText("O'Neil"), "'O''Neil'");
    EXPECT_EQ(SqlText("a''b"), "'a''''b'");
    EXPECT_EQ(SqlText(""), "''");
    EXPECT_EQ(ListField("a,b;c,d", 1, 0), "c");
    EXPECT_EQ(ListField("a,b;c,d", -1, 1), "b;c");
    EXPECT_THROW(ListField("a,b", 3, 0), VbError);
    EXPECT_EQ(ListField("a, b ;c", 0, 1), " b ");
    EXPECT_EQ(vbErrorOf([] { ListField("", -1, 0); }), 9);
    EXPECT_EQ(vbErrorOf([] { ListField("a;;b", 1, 0); }), 9);
    EXPECT_TRUE(IsLetterFormula("=1,5"));
    EXPECT_FALSE(IsLetterFormula("A1"));
    EXPECT_EQ(vb::Split("", ","), QStringList());
    EXPECT_EQ(vb::Trim("  a b \t "), "a b \t");
}


// "1,234" stops at the comma and gives 1; "2D2" takes D as the exponent mark. &H values up to 16
// bits read as signed Integers, so &hFFFF is -1 while &H10000 is 65536. "1e400" overflows with 6.
TEST(VbTable, Val)
{
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"  -12.5mm", -12.5}, {"1,234", 1}, {"1.2.3", 1.2}, {".5", 0.5}, {"-.5", -0.5},
        {"+7", 7}, {"1e3x", 1000}, {"2D2", 200}, {"1e", 1}, {"\t3\n4", 34}, {"&H10", 16},
        {"&hFFFF", -1}, {"&H10000", 65536}, {"&O17", 15}, {"&Hxyz", 0}, {".", 0}, {"-", 0},
        {"门窗12", 0}, {"6000(mm)", 6000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vb::Val(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(vbErrorOf([] { vb::Val("1e400"); }), 6);
}

// Double output keeps 15 significant digits and single output 7. Scientific form starts once the
// exponent reaches that count or drops below -4: 12345678 has exponent 7, so it prints as
// "1.234568E+07" as a single. 1e-100 becomes 0 when narrowed to float.
TEST(VbTable, CStrOfSingleAndDouble)
{
    const struct {
        double value;
        const char *dbl;
        const char *sgl;
    } cases[] = {
        {0.1, "0.1", "0.1"},
        {1.0 / 3, "0.333333333333333", "0.3333333"},
        {2.0 / 3, "0.666666666666667", "0.6666667"},
        {1234567, "1234567", "1234567"},
        {12345678, "12345678", "1.234568E+07"},
        {123456789012345.0, "123456789012345", "1.234568E+14"},
        {1e15, "1E+15", "1E+15"},
        {-1.5e20, "-1.5E+20", "-1.5E+20"},
        {0.0001, "0.0001", "0.0001"},
        {0.00001, "1E-05", "1E-05"},
        {-0.000123, "-0.000123", "-0.000123"},
        {-0.0000123, "-1.23E-05", "-1.23E-05"},
        {1e-100, "1E-100", "0"},
        {2.5, "2.5", "2.5"},
        {-0.0, "0", "0"},
        {1.1f, "1.10000002384186", "1.1"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vb::CStrDouble(c.value), QString(c.dbl)) << c.dbl;
        EXPECT_EQ(vb::CStrSingle(float(c.value)), QString(c.sgl)) << c.sgl;
    }
    // Empty and Null both give "", and a Bool gives the word "True".
    EXPECT_EQ(vb::CStr(QVariant(true)), "True");
    EXPECT_EQ(vb::CStr(QVariant(1.5f)), "1.5");
    EXPECT_EQ(vb::CStr(QVariant(qint64(42))), "42");
    EXPECT_EQ(vb::CStr(QVariant()), "");
    EXPECT_EQ(vb::CStr(kNull), "");
}

// 2.5000001 is not a half and rounds up to 3. 32767.5 rounds to the even 32768 and overflows,
// while -32768.5 rounds to -32768 and fits. A string must be a whole number literal ("12abc" is
// 13, unlike Val), Empty is 0 and true is -1.
TEST(VbTable, CIntAndCLngRoundHalfToEvenAndOverflow)
{
    const struct {
        QVariant in;
        int value; // 0 with an error number below
        int error;
    } cases[] = {
        {0.5, 0, 0}, {1.5, 2, 0}, {-2.5, -2, 0}, {-3.5, -4, 0}, {2.5000001, 3, 0},
        {1000.5, 1000, 0}, {1001.5, 1002, 0}, {QString(" 12 "), 12, 0}, {QString("1e3"), 1000, 0},
        {QString("&HFF"), 255, 0}, {true, -1, 0}, {QVariant(), 0, 0}, {32767.4, 32767, 0},
        {32767.5, 0, 6}, {-32768.5, -32768, 0}, {-32769, 0, 6}, {QString(""), 0, 13},
        {QString("12abc"), 0, 13}, {kNull, 0, 94},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toString().toStdString());
        if (c.error) {
            EXPECT_EQ(vbErrorOf([&] { vb::CInt(c.in); }), c.error);
        } else {
            EXPECT_EQ(vb::CInt(c.in), c.value);
        }
    }
    // The same round-then-check order holds at 32 bits. A QStringList is neither a string nor a
    // number type, so CDbl throws 13.
    EXPECT_EQ(vb::CLng(2147483647.4), 2147483647);
    EXPECT_EQ(vb::CLng(-2147483648.5), -2147483648LL);
    EXPECT_EQ(vbErrorOf([] { vb::CLng(2147483647.5); }), 6);
    EXPECT_EQ(vb::CLng(QString("40000")), 40000);
    EXPECT_EQ(vb::CDbl(QString("1,234.5")), 1234.5);
    EXPECT_EQ(vbErrorOf([] { vb::CDbl(QVariant(QStringList{"a"})); }), 13);
}

// The words True/False are matched case-insensitively after trimming; any nonzero number is true,
// "0.5" included. Other words throw 13 and Null throws 94.
TEST(VbTable, CBoolAndIsNumeric)
{
    EXPECT_TRUE(vb::CBool(QString("True")));
    EXPECT_TRUE(vb::CBool(QString(" TRUE ")));
    EXPECT_FALSE(vb::CBool(QString("false")));
    EXPECT_TRUE(vb::CBool(QString("1")));
    EXPECT_TRUE(vb::CBool(QString("-1")));
    EXPECT_TRUE(vb::CBool(QString("0.5")));
    EXPECT_FALSE(vb::CBool(QString("0")));
    EXPECT_TRUE(vb::CBool(2));
    EXPECT_FALSE(vb::CBool(QVariant()));
    for (const char *bad : {"", " ", "yes", "是", "1a"})
        EXPECT_EQ(vbErrorOf([&] { vb::CBool(QString::fromUtf8(bad)); }), 13) << bad;
    EXPECT_EQ(vbErrorOf([] { vb::CBool(kNull); }), 94);

    // "- 5" is numeric because blanks may follow the sign. Empty is numeric and Null is not, and
    // "True" is not numeric even though CDbl accepts it. "12,345e2" shows that grouping and an
    // exponent may be combined.
    const struct {
        QVariant in;
        bool numeric;
    } cases[] = {
        {QString("12"), true}, {QString(" -1.5e3 "), true}, {QString("1,234"), true}, {QString("12."), true},
        {QString(".5"), true}, {QString("&H1F"), true}, {QString("- 5"), true}, {QString(""), false},
        {QString(" "), false}, {QString("."), false}, {QString("12abc"), false}, {QString("True"), false},
        {QString("1e"), false}, {QString("--1"), false}, {3.5, true}, {true, true}, {QVariant(), true},
        {kNull, false},
        // A thousands separator is followed by a group of three digits.
        {QString("1,5"), false}, {QString("1,2000"), false}, {QString("1,,234"), false}, {QString(",123"), false},
        {QString("1,234,567.25"), true}, {QString("12,345e2"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vb::IsNumeric(c.in), c.numeric) << c.in.toString().toStdString();
    // CDbl uses the same grouping rule as IsNumeric, so "1,5" is a type mismatch.
    EXPECT_EQ(vbErrorOf([] { vb::CDbl(QString("1,5")); }), 13);
    EXPECT_EQ(vb::CDbl(QString("1,234,567.25")), 1234567.25);
}

// 2.675 * 100 comes out as 267.49999999999997, yet it is taken as a half and rounds to the even
// 268, giving 2.68. 0.625 * 100 is exactly 62.5 and stays at 62. Int floors (-2.5 to -3) and Fix
// truncates (-2.5 to -2).
TEST(VbTable, RoundIntFix)
{
    const struct {
        double in;
        int decimals;
        double out;
    } cases[] = {
        {2.5, 0, 2}, {3.5, 0, 4}, {-2.5, 0, -2}, {2.4999999, 0, 2}, {2.5000001, 0, 3},
        {0.125, 2, 0.12}, {0.135, 2, 0.14}, {1200.25, 1, 1200.2}, {1200.35, 1, 1200.4},
        {0.625, 2, 0.62}, {2.675, 2, 2.68}, {1.2450001, 2, 1.25}, {-0.125, 2, -0.12},
        {0.92345, 4, 0.9234}, {0.9235, 4, 0.9235}, {123.456, 3, 123.456},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(vb::Round(c.in, c.decimals), c.out) << c.in << " " << c.decimals;
    EXPECT_EQ(vbErrorOf([] { vb::Round(1.5, -1); }), 5);
    EXPECT_EQ(vb::Int(-2.5), -3);
    EXPECT_EQ(vb::Fix(-2.5), -2);
    EXPECT_EQ(vb::Int(2.9), 2);
    EXPECT_EQ(vb::Fix(2.9), 2);
}

// Halves go away from zero ("0" on 2.5 gives "3"), and a carry can add a group (999.999 gives
// "1,000.00"). A negative section prints no minus sign, a zero section replaces the number, and an
// empty pattern falls back to CStr.
TEST(VbTable, Format)
{
    const struct {
        double value;
        const char *pattern;
        const char *out;
    } cases[] = {
        {5999.96, "0.0", "6000.0"}, {1.25, "0.0", "1.3"}, {-1.25, "0.0", "-1.3"}, {0, "0.0", "0.0"},
{2.675, "0.00", "2.68"}, {1.0005, "0.000", "1.001"},
        {0.5, "0", "1"}, {1.5, "0", "2"}, {2.5, "0", "3"}, {1234.5678, "0.0000", "1234.5678"},
        {0.123456, "0.00000", "0.12346"}, {0.8765, "0.0%", "87.7%"}, {0.25, "0.0%", "25.0%"},
        {1, "0.00%", "100.00%"}, {3.14159265, "#0.0000000", "3.1415927"}, {12, "#0.####", "12."},
        {0.5, "#.##", ".5"}, {1e20, "0", "100000000000000000000"}, {1234567.891, "#,##0.00", "1,234,567.89"},
        {999.999, "#,##0.00", "1,000.00"}, {5, "0.0 \\m", "5.0 m"}, {5, "\"L=\"0", "L=5"},
        {-5, "0;(0)", "(5)"}, {0, "0;(0);\"-\"", "-"}, {7, "", "7"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vb::Format(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.out))
            << c.value << " " << c.pattern;
}

// Matching is case-sensitive. "[-]" holds a literal hyphen, '#' takes only ASCII digits (the
// full-width "１" fails), and an unclosed '[' throws 93. Trim removes spaces but not tabs, and
// Split keeps empty pieces.
TEST(VbTable, LikeTrimSplit)
{
    const struct {
        const char *text;
        const char *pattern;
        bool match;
    } cases[] = {
        {"ABC", "abc", false}, {"abc", "a*", true}, {"", "*", true}, {"", "?", false},
        {"a-1", "a[-]#", true}, {"a-b", "a[!-]b", false}, {"axb", "a[!-]b", true},
        {"=A1+B2", "*[A-Z,a-z]*", true}, {"=1,2", "*[A-Z,a-z]*", true}, {"=1+2", "*[A-Z,a-z]*", false},
        {"a*b", "a[*]b", true}, {"aXb", "a[*]b", false}, {"a１", "a#", false}, {"门窗立面", "门窗*", true},
        {"x12", "x##", true}, {"x1", "x##", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vb::Like(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.match)
            << c.text << " Like " << c.pattern;
    EXPECT_EQ(vbErrorOf([] { vb::Like("a", "[a"); }), 93);

    EXPECT_EQ(vb::Trim("  门窗 立面  "), "门窗 立面");
    EXPECT_EQ(vb::LTrim("  a  "), "a  ");
    EXPECT_EQ(vb::RTrim("  a  "), "  a");
    EXPECT_EQ(vb::Trim("\ta\t"), "\ta\t");
    EXPECT_EQ(vb::Split("a,,b", ","), (QStringList{"a", "", "b"}));
    EXPECT_EQ(vb::Split("a,b,", ","), (QStringList{"a", "b", ""}));
    EXPECT_EQ(vb::Split("a||b", "||"), (QStringList{"a", "b"}));
    EXPECT_EQ(vb::Split("abc", ""), QStringList{"abc"});
    EXPECT_EQ(vb::Split("abc", ";"), QStringList{"abc"});
}
