#include "capital_amount.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <cmath>

namespace cutledger {

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// The unit of each place counted from the right of the amount in fen.
const QString kUnits = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");

// Applied in this order, each to the whole text (the fourth pair twice on purpose).
const char16_t *const kReplacements[][2] = {
    {u"零仟", u"零"}, {u"零佰", u"零"}, {u"零拾", u"零"}, {u"零零", u"零"}, {u"零零", u"零"},
    {u"零亿", u"亿"}, {u"零万", u"万"}, {u"零元", u"元"}, {u"亿万", u"亿"}, {u"零角", u"零"},
    {u"零分", u"整"}, {u"零整", u"整"},
};

} // namespace

QString CapitalAmount(double amount)
{
    const double magnitude = std::fabs(amount);
    if (amount == 0)
        return QStringLiteral("零元");
    if (!(magnitude < 1e13))
        return QStringLiteral("溢出");
    // The amount in fen, truncated: at most 15 digits, exact in a double.
    const qint64 fenCount = static_cast<qint64>(std::trunc(magnitude * 100));
    // Less than one fen is no amount to write ("整" alone would be no amount at all).
    if (fenCount == 0)
        return QStringLiteral("零元");
    const QString fen = QString::number(fenCount);
    QString text;
    for (int i = 0; i < fen.size(); ++i) {
        const int place = int(fen.size()) - i; // 1 for the last digit
        text += kDigits.at(fen.at(i).digitValue());
        text += kUnits.at(place - 1);
    }
    for (const auto &pair : kReplacements)
        text.replace(QString::fromUtf16(pair[0]), QString::fromUtf16(pair[1]));
    if (amount < 0)
        text.prepend(QStringLiteral("(负)"));
    return text;
}

void WriteCapitalAmount(const fx::excel::Range &range)
{
    if (range.isNull())
        throw fx::VbError::standard(424);
    if (range.count() > 1) {
        fx::ui().messageBox(QStringLiteral("当前选择的单元格数量大于1,请重试!"), QString(), fx::MsgButtons::OK,
                            fx::MsgIcon::None);
        return;
    }
    const double amount = fx::vb::CDbl(range.value()); // a text that is no number: error 13
    range.setValue(CapitalAmount(amount));
}

} // namespace cutledger
