#pragma once
// The one order of texts of the workbook engine: comparisons in formulas
// (< > <= >=, criteria such as "<门"), the approximate look-ups (LOOKUP,
// MATCH, VLOOKUP, HLOOKUP) and sorts. Texts are ordered as LibreOffice orders
// them in a Chinese (zh-CN) locale, the order of a spreadsheet program for
// Chinese: every script in the Unicode root order (punctuation, digits,
// Latin without regard to case, …), then the Chinese characters in pinyin
// (啊 阿 … 门 … 座), then the characters that have no pinyin reading in
// the root order. Equality in formulas ("=", MATCH with 0) is not this
// order's: it is the texts' own, without regard to case.
#include <QByteArray>
#include <QStringView>

namespace fx::excel {

// -1, 0 or 1 as a comes before, with or after b. Case is ignored unless
// matchCase (then a lower-case letter comes before its capital). Texts equal
// in this order may still differ (ａ and a, as the width of a letter is
// weighed only with case).
int collateTexts(QStringView a, QStringView b, bool matchCase = false);

// A key whose bytes compare (memcmp order) as collateTexts compares the texts.
QByteArray collationKey(QStringView text, bool matchCase = false);

} // namespace fx::excel
