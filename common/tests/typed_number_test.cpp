#include "common/typed_number.h"

#include <gtest/gtest.h>

namespace {

// What a box takes as a number and what it refuses, VB's readings of the
// refused texts beside: Val("1,800") is 1, CDbl("1e3") 1000, CDbl("&H10") 16.
TEST(TypedNumber, DecimalAsTypedAndNothingElse)
{
    const struct {
        const char *text;
        double value;
    } numbers[] = {
        {"1800", 1800},     {"1,800", 1800},       {" 1,800 ", 1800},   {"12,345.5", 12345.5}, {"1,234,567", 1234567},
        {"-1.5", -1.5},     {"+3", 3},             {"0.25", 0.25},      {".5", 0.5},           {"3.", 3},
        {"-0", 0},          {"007", 7},            {"\t4\t", 4},
        // A Chinese input method's forms: full-width digits, signs, point
        // and comma, the ideographic full stop as the point, the full-width
        // blank around the figure.
        {"１８００", 1800},   {"1，800", 1800},       {"36。8", 36.8},     {"36．8", 36.8},       {"３６．８", 36.8},
        {"－１.５", -1.5},    {"＋3", 3},             {"\u30005\u3000", 5}, {"。5", 0.5},          {"36｡8", 36.8},
    };
    for (const auto &c : numbers) {
        const auto n = fx::readTypedNumber(QString::fromUtf8(c.text));
        ASSERT_TRUE(n) << c.text;
        EXPECT_EQ(n->value, c.value) << c.text;
    }
    for (const char *text : {"", " ", ".", "-", "+.", "1,8", "1,8000", "1,,800", ",800", "1800,", "1 800", "1e3", "1E-05",
                             "&H10", "15m", "4mm", "--1", "- 1", "1.2.3", "abc", "1.5-", "１ｅ３", "＆Ｈ10", "36元",
                             "36。8。", "36abc", "1,200.5.", "\u3000", "。"})
        EXPECT_FALSE(fx::readTypedNumber(QString::fromUtf8(text))) << text;
    // Digits beyond a double's range are no number either, and are told
    // apart from a text that is no number; digits far below 1 are 0.
    bool tooLarge = false;
    EXPECT_FALSE(fx::readTypedNumber(QStringLiteral("1") + QString(400, QLatin1Char('0')), &tooLarge));
    EXPECT_TRUE(tooLarge);
    EXPECT_FALSE(fx::readTypedNumber(QStringLiteral("-１") + QString(400, QChar(0xFF10)), &tooLarge));
    EXPECT_TRUE(tooLarge);
    EXPECT_FALSE(fx::readTypedNumber(QStringLiteral("1e400"), &tooLarge));
    EXPECT_FALSE(tooLarge);
    const auto tiny = fx::readTypedNumber(QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1"), &tooLarge);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->value, 0);
    EXPECT_FALSE(tooLarge);
}

} // namespace
