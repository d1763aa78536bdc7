#pragma once
// Small helpers repeated across the add-ins: SQL text quoting, list fields,
// formula recognition.
#include <QString>

namespace fx {

// Every apostrophe doubled, the whole wrapped in apostrophes: O'Neil -> 'O''Neil'.
// Only for SQL text that must stay text (e.g. written into a file); queries bind parameters.
QString SqlText(const QString &text);

// entry -1: the field-th piece of list split at ","; otherwise the field-th
// piece of the entry-th ";" entry. Out of range raises VbError 9.
QString ListField(const QString &list, int entry, int field);

// True when text contains "=" and a Latin letter or a comma.
bool IsLetterFormula(const QString &text);

} // namespace fx
