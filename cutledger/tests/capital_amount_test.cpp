// Amounts in capital numerals: the texts of the shop's invoices, and the
// command on the selected cell.
#include "cutledger/modules/capital_amount.h"
#include "common/vb.h"
#include "test_support.h"

#include <cmath>

namespace {

using cutledger::CapitalAmount;

TEST(CapitalAmount, TextsOfTheInvoiceAmounts)
{
    const struct {
        double amount;
        const char *text;
    } cases[] = {
        {0, "零元"},
        {0.05, "伍分"},
        {0.1, "壹角整"},
        {0.29, "贰角捌分"}, // 28.999... fen, truncated
        {1, "壹元整"},
        {10, "壹拾元整"},
        {1010, "壹仟零壹拾元整"},
        {1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        {-3.5, "(负)叁元伍角整"},
        {10000, "壹万元整"},
        {100010.1, "壹拾万零壹拾元壹角整"},
        {50000000.5, "伍仟万元伍角整"},
        {100000000, "壹亿元整"},
        {100000001, "壹亿零壹元整"},
        {2000000000.07, "贰拾亿元零柒分"},
        {1000000000000, "壹万亿元整"},
        {9999999999999.99, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {1e13, "溢出"},
        {-1e13, "溢出"},
        {1e300, "溢出"},
        {std::nan(""), "溢出"},
        // Less than a fen is no amount: written as zero, not as a bare "整".
        {0.004, "零元"},
        {-0.009, "零元"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CapitalAmount(c.amount), QString::fromUtf8(c.text)) << c.amount;
}

class CapitalCommand : public cltest::CutledgerTest {};

TEST_F(CapitalCommand, ReplacesTheNumberOrFormulaOfTheCell)
{
    fx::excel::Worksheet *sheet = excel.workbooks()->add()->sheet(1);
    sheet->cells(1, 1).setValue(1234.56);
    sheet->cells(2, 1).setFormula(QStringLiteral("=1234.56*2"));
    sheet->cells(4, 1).setNumberFormat(QStringLiteral("@"));
    sheet->cells(4, 1).setValue(QStringLiteral("12.5")); // a number kept as text
    ASSERT_EQ(sheet->cells(4, 1).value().typeId(), QMetaType::QString);
    for (int row : {1, 2, 3, 4})
        call(QStringLiteral("lToup"), {QVariant::fromValue(sheet->cells(row, 1))});
    EXPECT_EQ(sheet->cells(1, 1).value().toString(), "壹仟贰佰叁拾肆元伍角陆分");
    EXPECT_EQ(sheet->cells(2, 1).formula(), "贰仟肆佰陆拾玖元壹角贰分");
    EXPECT_FALSE(sheet->cells(2, 1).hasFormula());
    EXPECT_EQ(sheet->cells(3, 1).value().toString(), "零元"); // empty cell
    EXPECT_EQ(sheet->cells(4, 1).value().toString(), "壹拾贰元伍角整");
    EXPECT_TRUE(transcript().isEmpty());
}

TEST_F(CapitalCommand, TwoCellsGiveTheMessageOnlyAndTextFails)
{
    fx::excel::Worksheet *sheet = excel.workbooks()->add()->sheet(1);
    sheet->cells(1, 1).setValue(5);
    sheet->cells(1, 2).setValue(6);
    call(QStringLiteral("lToup"), {QVariant::fromValue(sheet->range(QStringLiteral("A1:B1")))});
    EXPECT_EQ(transcript(), QStringList{"msgbox  | 当前选择的单元格数量大于1,请重试! -> OK"});
    EXPECT_EQ(sheet->cells(1, 1).value().toDouble(), 5);
    EXPECT_EQ(sheet->cells(1, 2).value().toDouble(), 6);

    // The second run on the same cell finds text: the call fails, the text stays.
    call(QStringLiteral("lToup"), {QVariant::fromValue(sheet->cells(1, 1))});
    try {
        call(QStringLiteral("lToup"), {QVariant::fromValue(sheet->cells(1, 1))});
        FAIL() << "text read as an amount";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 13);
    }
    EXPECT_EQ(sheet->cells(1, 1).value().toString(), "伍元整");
}

} // namespace
