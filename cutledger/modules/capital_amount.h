#pragma once
// Money amounts in capital Chinese numerals, as written on invoices and
// contracts: 1234.56 -> 壹仟贰佰叁拾肆元伍角陆分. Fractions of a fen are dropped.
#include "platform/excel/excel.h"

#include <QString>

namespace cutledger {

// The text of an amount: "零元" for zero, "溢出" from 10^13 on, "(负)" in front of a negative one.
QString CapitalAmount(double amount);

// The lToup command: replaces the number in the single cell of the range by its
// capital text. Two or more cells: a message only. A text that does not read as
// a number raises VbError 13 and leaves the cell as it was.
void WriteCapitalAmount(const fx::excel::Range &range);

} // namespace cutledger
