#pragma once
// Functions of the formula language kept apart from the evaluator's core
// (formula.cpp): conditional counts, sums and averages (COUNTIF … AVERAGEIFS),
// order statistics (MEDIAN, LARGE, SMALL, RANK, STDEV, VAR), SUBTOTAL, LOOKUP,
// CHOOSE and the date functions. The evaluator hands a call over through
// `Call`, which evaluates the arguments on demand.
#include "platform/excel/range.h"

#include <QRegularExpression>
#include <QString>
#include <functional>
#include <vector>

namespace fx::excel {
class Worksheet;
}

namespace fx::excel::formula {

// Numbers compare equal when they agree to 15 significant digits; -1, 0, 1.
int compareNumbers(double x, double y);

namespace functions {

// The approximate look-ups (LOOKUP, MATCH, VLOOKUP, HLOOKUP) walk a sorted
// list in order and end at the first entry past the value looked up; but
// the first text of the list, when it lies past a text looked up, is the
// list's heading and is passed over, as a spreadsheet's search passes it
// (LOOKUP("ZZZ",A:A) under 窗号 finds the column's last code). Fed every
// entry of the value's kind in order, ends() says whether the walk ends there.
class SortedWalk {
public:
    bool ends(bool pastValue, bool isText)
    {
        const bool heading = isText && !m_textMet;
        m_textMet = m_textMet || isText;
        return pastValue && !heading;
    }

private:
    bool m_textMet = false;
};

// A text as an exact look-up (MATCH, VLOOKUP, HLOOKUP with 0) and an equal
// criterion ("a*", "=x") find it: equal to another text without regard to
// case, or, when it holds the spreadsheet's wildcards, matching them (* any
// run, ? one character, ~ takes the next literally).
class TextPattern {
public:
    explicit TextPattern(const QString &text);
    bool matches(QStringView text) const;
    bool hasWildcards() const { return !m_pattern.pattern().isEmpty(); }

private:
    QString m_text;
    QRegularExpression m_pattern;   // only with wildcards
};

// One value as a function sees it.
struct Value {
    enum Kind { Empty, Number, Text, Boolean, Error, Missing } kind = Empty;
    double number = 0;      // also a Boolean's 0/1
    QString text;
    int error = 0;

    static Value num(double v);     // #NUM! when not finite
    static Value boolean(bool b);
    static Value err(int code);
};

// An argument taken whole: cells of one sheet, or an array of values the
// evaluator holds for the call (sheet null, `array` its place, `area` rows and
// columns from 0). Read either through Call::forCells and Call::cell.
struct Cells {
    const Worksheet *sheet = nullptr;
    Area area;
    int array = -1;
};

// A function's call as the evaluator hands it over.
class Call {
public:
    virtual ~Call() = default;
    virtual int count() const = 0;
    // The argument as one value (a range meets the formula's row or column); Missing when omitted.
    virtual Value value(int i) = 0;
    // The argument as a range or an array; false, with its value in v, when it
    // is neither (#VALUE! for a union of ranges).
    virtual bool cells(int i, Cells &out, Value &v) = 0;
    // The same, and each area of a union of ranges, (B1:B3,D1:D3), in turn.
    virtual bool areas(int i, std::vector<Cells> &out, Value &v) = 0;
    // The numbers of an argument as SUM takes them; false with the error met.
    virtual bool numbers(int i, std::vector<double> &out, Value &err) = 0;
    // Every cell of an argument that holds something (all of them with blanks), rows first.
    virtual void forCells(const Cells &cells, bool withBlanks, const std::function<void(const Value &, int, int)> &f) = 0;
    virtual Value cell(const Cells &cells, int row, int column) = 0;
    // The spreadsheet's order of values: numbers, texts, logicals; -1, 0, 1.
    virtual int compare(const Value &a, const Value &b) = 0;
};

// What a function gives: a value, or one of its arguments as it stands
// (CHOOSE gives its chosen argument, a reference stays one).
struct Result {
    Value value;
    int argument = -1;
    Result(const Value &v) : value(v) {}
    static Result passArgument(int i)
    {
        Result r(Value{});
        r.argument = i;
        return r;
    }
};

// Whether `name` (upper case) is one of these functions.
bool known(const QString &name);
Result call(const QString &name, Call &call);

} // namespace functions
} // namespace fx::excel::formula
