#include "common/helpers.h"
#include "common/vb.h"

#include <gtest/gtest.h>

using namespace fx;

TEST(Vb, ValTakesTheLeadingNumber)
{
    EXPECT_EQ(vb::Val("12abc"), 12);
    EXPECT_EQ(vb::Val(""), 0);
    EXPECT_EQ(vb::Val(" 1 2"), 12);
    EXPECT_EQ(vb::Val("-3.5e2x"), -350);
    EXPECT_EQ(vb::Val("abc"), 0);
}

TEST(Vb, CStrOfSingleAndDouble)
{
    EXPECT_EQ(vb::CStrSingle(0.1f), "0.1");
    EXPECT_EQ(vb::CStrDouble(0.1 + 0.2), "0.3");
    EXPECT_EQ(vb::CStrDouble(1234.5), "1234.5");
    EXPECT_EQ(vb::CStrDouble(-0.0), "0");
    EXPECT_EQ(vb::CStrDouble(0.5), "0.5");
    EXPECT_EQ(vb::CStrDouble(6000), "6000");
}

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
    EXPECT_TRUE(IsLetterFormula("=1,5"));
    EXPECT_FALSE(IsLetterFormula("A1"));
    EXPECT_EQ(vb::Split("", ","), QStringList());
    EXPECT_EQ(vb::Trim("  a b \t "), "a b \t");
}
