/*
 * Implements the named functions the evaluator hands off: the criteria functions (COUNTIF …
 * AVERAGEIFS), MEDIAN, STDEV/VAR, LARGE/SMALL, RANK, SUBTOTAL, LOOKUP, CHOOSE and the date
 * functions, plus reading dates and times typed as text. A static hash, built on first use, maps
 * each function name to a handler that receives that name and the Call. known() and call() are the
 * only ways in, and call() gives #NAME? for a name not in the hash. Handlers read their arguments
 * only through Call (value, cells, areas, numbers, forCells, cell, compare) and return a Value, or
 * a Result for CHOOSE. The file also defines textAsNumber and readsClock from formula.h, with
 * textAsNumber falling back on the date reading here.
 */
#include "platform/excel/formula_functions.h"
#include "platform/excel/cell.h"
#include "platform/excel/formula.h"
#include "platform/excel/worksheet.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace fx::excel::formula::functions {

// Every numeric result built here goes through this constructor, so an infinite or NaN result,
// such as an overflowing PRODUCT, becomes #NUM! rather than a number.
Value Value::num(double v)
{
    if (!std::isfinite(v))
        return err(xlErrNum);
    Value x;
    x.kind = Number;
    x.number = v;
    return x;
}

// A logical keeps 1 or 0 in number, which is why Criterion::equals can compare booleans through
// number.
Value Value::boolean(bool b)
{
    Value x;
    x.kind = Boolean;
    x.number = b ? 1 : 0;
    return x;
}

Value Value::err(int code)
{
    Value x;
    x.kind = Error;
    x.error = code;
    return x;
}

namespace {

// A spreadsheet's wildcards as a regular expression: * any run, ? one
// character, ~ takes the next literally.
QString wildcardPattern(const QString &w)
{
    // Example: "a~*b?" gives "a", then an escaped "*", then "b" and ".", so only the question mark
    // still matches any one character.
    QString out;
    for (int i = 0; i < w.size(); ++i) {
        const QChar ch = w[i];
        // A tilde is an escape only before *, ? or another ~, and then both characters are
        // consumed. Otherwise, as in "~x" or a trailing "~", the tilde is kept literally.
        if (ch == '~' && i + 1 < w.size() && (w[i + 1] == '*' || w[i + 1] == '?' || w[i + 1] == '~'))
            out += QRegularExpression::escape(QString(w[++i]));
        else if (ch == '*')
            out += QLatin1String(".*");
        else if (ch == '?')
            out += '.';
        else
            out += QRegularExpression::escape(QString(ch));
    }
    return out;
}

} // namespace

// A regular expression is compiled only when the text holds a wildcard character. Anchoring with
// \A and \z makes the whole text match, and DotMatchesEverything lets * run across line breaks in
// a cell's text.
TextPattern::TextPattern(const QString &text) : m_text(text)
{
    if (text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?')) || text.contains(QLatin1Char('~')))
        m_pattern = QRegularExpression(QStringLiteral("\\A(?:") + wildcardPattern(text) + QStringLiteral(")\\z"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

bool TextPattern::matches(QStringView text) const
{
    // An empty pattern means no wildcard was written. The match is then plain case-insensitive
    // equality, so "abc" matches "ABC" and an empty criterion text matches only an empty text.
    if (m_pattern.pattern().isEmpty())
        return text.compare(m_text, Qt::CaseInsensitive) == 0;
    return m_pattern.match(text).hasMatch();
}

namespace {

constexpr qint64 kMaxCellsVisited = 5000000;

// ---- criteria of COUNTIF, SUMIF, COUNTIFS, SUMIFS, AVERAGEIF(S)

// "5", ">5", "<>x", "=", "", "a*", "?b", TRUE, 5: what a cell must be to count.
class Criterion {
public:
    // A criterion that is not text (number, logical, error) becomes the target as it is, compared
    // with Eq. A missing or blank criterion asks for 0. A text criterion has its leading operator
    // stripped, and the rest is read as a blank, a number or date, a logical, an error, or a
    // wildcard text, in that order.
    Criterion(const Value &crit, Call &call) : m_call(call)
    {
        if (crit.kind != Value::Text) {
            m_target = crit.kind == Value::Missing ? Value::num(0) : crit;
            if (m_target.kind == Value::Empty)
                m_target = Value::num(0);   // a blank criterion cell asks for 0
            return;
        }
        QString rest = crit.text;
        static const struct {
            const char *text;
            Op op;
        } ops[] = {{"<=", Le}, {">=", Ge}, {"<>", Ne}, {"<", Lt}, {">", Gt}, {"=", Eq}};
        for (const auto &o : ops) {
            if (rest.startsWith(QLatin1String(o.text))) {
                m_op = o.op;
                rest = rest.mid(int(strlen(o.text)));
                m_plainEmpty = false;
                break;
            }
        }
        double d;
        CellError error;
        if (rest.isEmpty()) {
            m_target = Value();                         // blank cells
        } else if (textAsNumber(rest, d)) {
            m_target = Value::num(d);                   // also a date or a time: ">=2024-02-01"
        } else if (rest.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                   || rest.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
            m_target = Value::boolean(rest.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0);
        } else if (rest.startsWith('#') && CellError::fromText(rest, error)) {
            m_target = Value::err(error.code);          // "<>#N/A"
        } else {
            m_target.kind = Value::Text;
            m_target.text = rest;
            m_pattern = TextPattern(rest);
        }
        // A number, logical or error target also keeps its written text, which writtenAs uses to
        // count a text cell written the same way.
        if (m_target.kind != Value::Text)
            m_target.text = rest;   // "5", "TRUE", "#N/A" also find the text written so
        // True only for the criterion "" exactly. The criterion "=" also targets blanks but set
        // m_plainEmpty false, so it does not match cells holding an empty text.
        m_plainEmpty = m_plainEmpty && m_target.kind == Value::Empty;
    }

    // Ne is the negation of equals, so "<>5" counts blank and text cells as well. Lt, Le, Gt and
    // Ge go to ordered.
    bool matches(const Value &v) const { return m_op == Ne ? !equals(v) : m_op == Eq ? equals(v) : ordered(v); }
    // conditional passes this to forCells for the first range, telling it whether a blank cell
    // could be counted at all.
    bool matchesBlank() const { return matches(Value()); }

private:
    enum Op { Eq, Ne, Lt, Le, Gt, Ge };

    // A text target matches only text cells, so "a*" never matches a number. A number target
    // matches a number cell by compareNumbers, or a text cell reading exactly as the criterion was
    // written.
    bool equals(const Value &v) const
    {
        switch (m_target.kind) {
        case Value::Empty:
            // "=" asks for blank cells; "" also for cells holding an empty text.
            return v.kind == Value::Empty || (m_plainEmpty && v.kind == Value::Text && v.text.isEmpty());
        case Value::Number:
            return writtenAs(v) || (v.kind == Value::Number && compareNumbers(v.number, m_target.number) == 0);
        case Value::Boolean:
            return writtenAs(v) || (v.kind == Value::Boolean && v.number == m_target.number);
        case Value::Text:
            return v.kind == Value::Text && m_pattern.matches(v.text);
        case Value::Error:
            return writtenAs(v) || (v.kind == Value::Error && v.error == m_target.error);
        default:
            return false;
        }
    }

    // A text cell that reads as the criterion was written (the text 5 for "5").
    bool writtenAs(const Value &v) const
    {
        // Example: for the criterion "5" the target is the number 5 with text "5", so a cell
        // holding the text "5" matches too. A blank target has no written text, so it never
        // matches here.
        return v.kind == Value::Text && !m_target.text.isEmpty() && v.text.compare(m_target.text, Qt::CaseInsensitive) == 0;
    }

    bool ordered(const Value &v) const
    {
        // Only values of the same kind are ordered: ">5" passes over a cell holding the text "7".
        // A criterion of just ">" (blank target) or an error target matches nothing.
        if (m_target.kind == Value::Empty || m_target.kind == Value::Error || v.kind != m_target.kind)
            return false;
        // Call::compare orders the two values, which is what makes ">b" meaningful between texts.
        const int c = m_call.compare(v, m_target);
        switch (m_op) {
        case Lt:
            return c < 0;
        case Le:
            return c <= 0;
        case Gt:
            return c > 0;
        // Only Lt, Le, Gt and Ge reach this switch, since matches handles Eq and Ne, so the
        // default is Ge.
        default:
            return c >= 0;
        }
    }

    // A Criterion keeps a reference to the Call, so it must not outlive the call that made it.
    Call &m_call;
    Op m_op = Eq;
    Value m_target;
    bool m_plainEmpty = true;   // no operator was written
    // Replaced only for a text target. For other targets it stays the empty pattern and equals
    // does not use it.
    TextPattern m_pattern{QString()};
};

// COUNTIF, SUMIF, AVERAGEIF (range, criterion[, sum range]) and COUNTIFS,
// SUMIFS, AVERAGEIFS ([sum range,] range, criterion, range, criterion …).
Value conditional(const QString &f, Call &call)
{
    // Argument counts: COUNTIF takes exactly 2, SUMIF and AVERAGEIF 2 or 3. The *IFS forms need an
    // even count of (range, criterion) arguments after their sum range, e.g. SUMIFS(s, r1, c1, r2,
    // c2): n=5, first=1, 4 left.
    const int n = call.count();
    const bool multi = f.endsWith(QLatin1String("IFS"));
    const bool counting = f.startsWith(QLatin1String("COUNT"));
    // SUMIFS and AVERAGEIFS put the sum range first, so their criteria ranges start at argument 1.
    // COUNTIFS starts at 0.
    const int first = multi && !counting ? 1 : 0;  // the first criteria range
    if (multi ? (n - first < 2 || (n - first) % 2 != 0) : (n < 2 || n > 3 || (counting && n != 2)))
        return Value::err(xlErrValue);
    std::vector<Cells> ranges;
    std::vector<Criterion> criteria;
    for (int i = first; i + 1 < n; i += 2) {
        Cells c;
        Value v;
        if (!call.cells(i, c, v))
            return v.kind == Value::Error ? v : Value::err(xlErrValue);
        // Every criteria range must have the first one's rows and columns, since the others are
        // read at the first range's offsets.
        if (!ranges.empty()
            && (c.area.rows() != ranges[0].area.rows() || c.area.columns() != ranges[0].area.columns()))
            return Value::err(xlErrValue);
        ranges.push_back(c);
        criteria.emplace_back(call.value(i + 1), call);
    }
    Cells sum;
    bool hasSum = false;
    if (!counting) {
        // The sum range is argument 0 of the *IFS forms and argument 2 of SUMIF and AVERAGEIF.
        // When SUMIF has only two arguments, the criteria range itself is summed.
        const int at = multi ? 0 : 2;
        if (at < n) {
            Value v;
            if (!call.cells(at, sum, v))
                return v.kind == Value::Error ? v : Value::err(xlErrValue);
            // SUMIFS wants ranges of one size; SUMIF reads from the sum range's
            // corner as far as the criteria range goes.
            if (multi && (sum.area.rows() != ranges[0].area.rows() || sum.area.columns() != ranges[0].area.columns()))
                return Value::err(xlErrValue);
            hasSum = true;
        } else {
            sum = ranges[0];
            hasSum = true;
        }
    }
    double total = 0;
    double matched = 0;
    Value error;
    const Area &a0 = ranges[0].area;
    // Only the first range is walked. The other ranges and the sum range are read at the same
    // offset: with a0 at B2 and a match at B5 (dr=3), a second range starting at D2 is read at D5.
    call.forCells(ranges[0], criteria[0].matchesBlank(), [&](const Value &v, int r, int c) {
        // Once a sum cell has given an error, every later cell is passed over and that first error
        // is returned. Errors in criteria ranges only make a cell fail to match.
        if (error.kind == Value::Error || !criteria[0].matches(v))
            return;
        const int dr = r - a0.top, dc = c - a0.left;
        for (size_t k = 1; k < ranges.size(); ++k)
            if (!criteria[k].matches(call.cell(ranges[k], ranges[k].area.top + dr, ranges[k].area.left + dc)))
                return;
        if (hasSum) {
            const Value s = call.cell(sum, sum.area.top + dr, sum.area.left + dc);
            if (s.kind == Value::Error) {
                error = s;
                return;
            }
            if (s.kind != Value::Number)
                return;                 // texts, logicals and blanks are not summed
            total += s.number;
        }
        // For a sum, a match whose sum cell is not a number has already returned, so AVERAGEIF
        // divides by the count of numeric sum cells. For COUNTIF every match counts.
        matched += 1;
    });
    if (error.kind == Value::Error)
        return error;
    if (counting)
        return Value::num(matched);
    if (f.startsWith(QLatin1String("AVERAGE")))
        return matched == 0 ? Value::err(xlErrDiv0) : Value::num(total / matched);
    return Value::num(total);
}

// ---- order statistics

bool numbersOf(Call &call, int from, int to, std::vector<double> &xs, Value &err)
{
    // Stops at the first argument call.numbers rejects and leaves its error in err. The numbers of
    // earlier arguments stay appended to xs.
    for (int i = from; i < to; ++i)
        if (!call.numbers(i, xs, err))
            return false;
    return true;
}

// STDEV, STDEVP, VAR, VARP of the numbers.
Value spread(const QString &f, const std::vector<double> &xs)
{
    // The population forms end in P. Example {2,4,6}: mean 4, squares sum 8, so VAR 4, VARP 8/3,
    // STDEV 2.
    const bool population = f.endsWith('P');
    const double n = double(xs.size());
    // The sample forms need two numbers and the population forms one, otherwise #DIV/0!.
    if (n < (population ? 1 : 2))
        return Value::err(xlErrDiv0);
    double mean = 0;
    for (double x : xs)
        mean += x;
    mean /= n;
    double ss = 0;
    for (double x : xs)
        ss += (x - mean) * (x - mean);
    const double var = ss / (population ? n : n - 1);
    return Value::num(f.startsWith(QLatin1String("STDEV")) ? std::sqrt(var) : var);
}

// Reorders xs in place. Example {4,1,3,2}: m=2, nth_element puts 3 at index 2, the lower part's
// largest is 2, and the median is 2.5. No numbers gives #VALUE!.
Value median(std::vector<double> &xs)
{
    if (xs.empty())
        return Value::err(xlErrValue);
    const size_t m = xs.size() / 2;
    std::nth_element(xs.begin(), xs.begin() + m, xs.end());
    if (xs.size() % 2)
        return Value::num(xs[m]);
    const double hi = xs[m];
    const double lo = *std::max_element(xs.begin(), xs.begin() + m);
    return Value::num((lo + hi) / 2);
}

// LARGE and SMALL: the k-th number from the top or the bottom.
Value kth(const QString &f, Call &call)
{
    // Example LARGE({5,1,9}, 2): k=2, i=1, and the descending nth_element puts 5 at index 1. k is
    // truncated, so 2.9 asks for the second, and k outside 1..count is #VALUE!.
    if (call.count() != 2)
        return Value::err(xlErrValue);
    std::vector<double> xs;
    Value err;
    if (!call.numbers(0, xs, err))
        return err;
    const Value kv = call.value(1);
    if (kv.kind == Value::Error)
        return kv;
    double k;
    // A text k is read with textAsNumber. Other kinds take their number, except a missing k, which
    // is #VALUE!.
    if (kv.kind == Value::Text ? !textAsNumber(kv.text, k) : (k = kv.number, kv.kind == Value::Missing))
        return Value::err(xlErrValue);
    k = std::trunc(k);
    if (k < 1 || k > double(xs.size()))
        return Value::err(xlErrValue);
    const size_t i = size_t(k) - 1;
    if (f == "LARGE")
        std::nth_element(xs.begin(), xs.begin() + i, xs.end(), std::greater<double>());
    else
        std::nth_element(xs.begin(), xs.begin() + i, xs.end());
    return Value::num(xs[i]);
}

// RANK(number, ref[, order]): 1 for the largest (order 0) or the smallest.
Value rank(Call &call)
{
    // The rank counts the numbers strictly larger (order 0) or strictly smaller (any other order),
    // then adds 1, so ties share a rank. Example: in {10,20,20,30}, RANK(20, …) is 2. A value not
    // among the numbers is #N/A.
    if (call.count() < 2 || call.count() > 3)
        return Value::err(xlErrValue);
    const Value x = call.value(0);
    if (x.kind == Value::Error)
        return x;
    double v;
    // A blank value is #VALUE!. A logical takes its number, 1 or 0.
    if (x.kind == Value::Text ? !textAsNumber(x.text, v) : (v = x.number, x.kind == Value::Empty))
        return Value::err(xlErrValue);
    std::vector<Cells> refs;
    Value notRef;
    // The reference may be several areas, which are all collected into refs and walked in turn.
    if (!call.areas(1, refs, notRef))
        return notRef.kind == Value::Error ? notRef : Value::err(xlErrValue);
    double order = 0;
    if (call.count() == 3) {
        const Value o = call.value(2);
        if (o.kind == Value::Error)
            return o;
        if (o.kind == Value::Text ? !textAsNumber(o.text, order) : (order = o.number, false))
            return Value::err(xlErrValue);
    }
    double before = 0;
    bool present = false;
    Value error;
    for (const Cells &ref : refs)
        call.forCells(ref, false, [&](const Value &c, int, int) {
            // The first error met in the references is returned even when the value itself was
            // found.
            if (c.kind == Value::Error && error.kind != Value::Error)
                error = c;
            if (c.kind != Value::Number)
                return;
            const int cmp = compareNumbers(c.number, v);
            if (cmp == 0)
                present = true;
            else if (order == 0 ? cmp > 0 : cmp < 0)
                before += 1;
        });
    if (error.kind == Value::Error)
        return error;
    if (!present)
        return Value::err(xlErrNA);
    return Value::num(before + 1);
}

// ---- SUBTOTAL

bool holdsSubtotal(const Worksheet *sheet, int row, int column)
{
    // The formula text is searched for "SUBTOTAL(" anywhere, case-insensitively, so a cell is left
    // out even when SUBTOTAL is only nested inside a larger formula.
    const Cell *c = sheet->findCell(row, column);
    return c && c->hasFormula() && c->sharedFormula()->text().contains(QLatin1String("SUBTOTAL("), Qt::CaseInsensitive);
}

bool rowHidden(const Worksheet *sheet, int row)
{
    // A row with no entry in the row map counts as visible.
    const auto &rows = sheet->rowMap();
    const auto it = rows.find(row);
    return it != rows.end() && it->second.hidden;
}

// SUBTOTAL(function, ref …): 1-11 AVERAGE, COUNT, COUNTA, MAX, MIN, PRODUCT,
// STDEV, STDEVP, SUM, VAR, VARP over the cells of the references; 101-111 the
// same leaving hidden rows out. Cells that hold SUBTOTALs themselves are
// left out, so a grand total over a list with its subtotals counts each row once.
Value subtotal(Call &call)
{
    const int n = call.count();
    if (n < 2)
        return Value::err(xlErrValue);
    const Value fv = call.value(0);
    if (fv.kind == Value::Error)
        return fv;
    double fd;
    // The function number must be a number or a text reading as one. A logical or blank first
    // argument is #VALUE!.
    if (fv.kind == Value::Text ? !textAsNumber(fv.text, fd) : (fd = fv.number, fv.kind != Value::Number))
        return Value::err(xlErrValue);
    // Example: 109.7 truncates to 109, so hidden rows are skipped and code 9 (SUM) is applied. 12
    // or 100 is #VALUE!.
    int code = int(std::trunc(fd));
    const bool skipHidden = code > 100;
    if (skipHidden)
        code -= 100;
    if (code < 1 || code > 11)
        return Value::err(xlErrValue);
    std::vector<double> xs;
    double filled = 0;
    Value error;
    std::vector<Cells> refs;
    // All references are gathered before any cell is read, so an argument that is not a reference
    // fails before anything is counted.
    for (int i = 1; i < n; ++i) {
        Value v;
        if (!call.areas(i, refs, v))
            return v.kind == Value::Error ? v : Value::err(xlErrValue);
    }
    for (const Cells &ref : refs) {
        call.forCells(ref, false, [&](const Value &x, int r, int c) {
            if (error.kind == Value::Error)
                return;
            // An array's values are all taken: it has no hidden rows nor cells holding SUBTOTALs.
            if (ref.sheet && ((skipHidden && rowHidden(ref.sheet, r)) || holdsSubtotal(ref.sheet, r, c)))
                return;
            // Counts texts, logicals and errors too, which COUNTA (code 3) returns.
            if (x.kind != Value::Empty)
                filled += 1;
            if (x.kind == Value::Number)
                xs.push_back(x.number);
            else if (x.kind == Value::Error && code != 2 && code != 3)
                error = x;
        });
    }
    if (error.kind == Value::Error)
        return error;
    double s = 0;
    switch (code) {
    case 1:
        if (xs.empty())
            return Value::err(xlErrDiv0);
        for (double x : xs)
            s += x;
        return Value::num(s / double(xs.size()));
    case 2:
        return Value::num(double(xs.size()));
    case 3:
        return Value::num(filled);
    case 4:
        // With no numbers, MAX and MIN give 0, and PRODUCT starts from 0 so it gives 0 as well.
        return Value::num(xs.empty() ? 0 : *std::max_element(xs.begin(), xs.end()));
    case 5:
        return Value::num(xs.empty() ? 0 : *std::min_element(xs.begin(), xs.end()));
    case 6:
        s = xs.empty() ? 0 : 1;
        for (double x : xs)
            s *= x;
        return Value::num(s);
    case 7:
        return spread(QStringLiteral("STDEV"), xs);
    case 8:
        return spread(QStringLiteral("STDEVP"), xs);
    case 9:
        for (double x : xs)
            s += x;
        return Value::num(s);
    case 10:
        return spread(QStringLiteral("VAR"), xs);
    // Code 11, the only one left after the range check.
    default:
        return spread(QStringLiteral("VARP"), xs);
    }
}

// ---- LOOKUP and CHOOSE

// LOOKUP(value, vector[, result vector]): the last entry of the sorted vector
// not above the value, or the same place of the result vector. With two
// arguments and a table, the vector is its first row (wider than tall) or
// first column, and the result its last row or column.
Value lookup(Call &call)
{
    const int n = call.count();
    if (n < 2 || n > 3)
        return Value::err(xlErrValue);
    const Value what = call.value(0);
    if (what.kind == Value::Error)
        return what;
    Cells table;
    Value notRef;
    if (!call.cells(1, table, notRef))
        return notRef.kind == Value::Error ? notRef : Value::err(xlErrNA);
    const Area &t = table.area;
    // A square table counts as taller, so its first column is searched.
    const bool across = t.columns() > t.rows();
    Cells result = table;
    if (n == 3) {
        if (!call.cells(2, result, notRef))
            return notRef.kind == Value::Error ? notRef : Value::err(xlErrNA);
    }
    const int len = across ? t.columns() : t.rows();
    // A blank lookup value is looked up as 0.
    Value target = what.kind == Value::Empty ? Value::num(0) : what;
    int found = -1;
    bool past = false;     // met an entry above the value: the sorted vector goes no lower
    SortedWalk walk;
    // Only the cells that hold something: a blank entry is passed over.
    Cells vector = table;
    vector.area = across ? Area{t.top, t.left, t.top, t.right} : Area{t.top, t.left, t.bottom, t.left};
    // Entries of another kind are passed over: a text is only compared with a text and a logical
    // with a logical, so LOOKUP(5, {"a",3,7}) considers only 3 and 7.
    call.forCells(vector, false, [&](const Value &v, int r, int c) {
        if (past || v.kind == Value::Empty || v.kind == Value::Error
            || (v.kind == Value::Text) != (target.kind == Value::Text)
            || (v.kind == Value::Boolean) != (target.kind == Value::Boolean))
            return;
        const bool above = call.compare(v, target) > 0;
        // SortedWalk::ends decides, from whether this entry is above the value and whether it is
        // text, when the walk is over. From then on past makes every cell be skipped.
        past = walk.ends(above, v.kind == Value::Text);
        if (!above)
            found = across ? c - t.left : r - t.top;
    });
    if (found < 0 || found >= len)
        return Value::err(xlErrNA);
    const Area &ra = result.area;
    if (n == 2)
        return across ? call.cell(result, ra.bottom, ra.left + found) : call.cell(result, ra.top + found, ra.right);
    // A result vector must be a single row or a single column. It is read at the found place along
    // its own direction, whichever way the searched vector ran.
    if (ra.rows() > 1 && ra.columns() > 1)
        return Value::err(xlErrNA);
    return ra.rows() == 1 ? call.cell(result, ra.top, ra.left + found) : call.cell(result, ra.top + found, ra.left);
}

Result choose(Call &call)
{
    // Example CHOOSE(2.9, "a", "b", "c"): d=2.9, i=2, and Result::passArgument(2) names the
    // argument "b". An index below 1 or past the last choice is #VALUE!.
    const int n = call.count();
    if (n < 2)
        return Value::err(xlErrValue);
    const Value iv = call.value(0);
    if (iv.kind == Value::Error)
        return iv;
    double d;
    // A text index is read with textAsNumber. Any other kind takes its number, so TRUE chooses the
    // first.
    if (iv.kind == Value::Text ? !textAsNumber(iv.text, d) : (d = iv.number, false))
        return Value::err(xlErrValue);
    const int i = int(std::trunc(d));
    if (i < 1 || i >= n)
        return Value::err(xlErrValue);
    return Result::passArgument(i);
}

// ---- dates: serial numbers of the 1900 date system, in which 1 is
// 1900-01-01 and 60 the 29 February 1900 that the spreadsheet keeps from
// its forerunners (so dates from 1 March 1900 on count from 1899-12-30).

const QDate kBase(1899, 12, 30);
const QDate kFirstMarch1900(1900, 3, 1);

// Days from 1899-12-30, one less before March 1900. Examples: 1900-01-01 gives 2-1=1, 1900-03-01
// gives 61, 2024-02-15 gives 45337.
double serialOf(const QDate &d)
{
    const double days = double(kBase.daysTo(d));
    return d < kFirstMarch1900 ? days - 1 : days;
}

// The year, month and day a serial names; false below 0 or past 9999-12-31.
bool dateOf(double serial, int &y, int &m, int &d)
{
    // The time of day is dropped first. 2958465 is the serial of 9999-12-31.
    const double s = std::floor(serial);
    if (s < 0 || s > 2958465)
        return false;
    // Serials up to 60 are worked out by hand: 59 is 28 February (59-31), 60 the extra 29
    // February, and 0 day 0 of January.
    if (s < 61) {
        // 0 is "1900-01-00", 60 the 29th of February.
        y = 1900;
        if (s == 60) {
            m = 2;
            d = 29;
        } else if (s < 32) {
            m = 1;
            d = int(s);
        } else {
            m = 2;
            d = int(s) - 31;
        }
        return true;
    }
    // From 61 on the serial is the day count from 1899-12-30, so 61 is 1900-03-01.
    const QDate date = kBase.addDays(qint64(s));
    y = date.year();
    m = date.month();
    d = date.day();
    return true;
}

// An argument past the end or written empty takes def. A text must read as a number or a date,
// otherwise #VALUE!. Numbers, logicals and blanks give their number. An error is passed out
// through err.
bool numberArg(Call &call, int i, double &d, Value &err, double def = 0)
{
    if (i >= call.count()) {
        d = def;
        return true;
    }
    const Value v = call.value(i);
    switch (v.kind) {
    case Value::Error:
        err = v;
        return false;
    case Value::Missing:
        d = def;
        return true;
    case Value::Text:
        if (!textAsNumber(v.text, d)) {
            err = Value::err(xlErrValue);
            return false;
        }
        return true;
    default:
        d = v.number;
        return true;
    }
}

// DATE(year, month, day): months and days past their ends run on into the
// next; a year below 1900 is counted from 1900.
Value date(Call &call)
{
    double y, m, d;
    Value err;
    if (call.count() != 3)
        return Value::err(xlErrValue);
    if (!numberArg(call, 0, y, err) || !numberArg(call, 1, m, err) || !numberArg(call, 2, d, err))
        return err;
    // All three parts are truncated toward zero.
    y = std::trunc(y);
    m = std::trunc(m);
    d = std::trunc(d);
    if (y < 0 || y >= 10000)
        return Value::err(xlErrNum);
    // A year 0-1899 is taken as counted from 1900: DATE(124,1,1) is in 2024.
    if (y < 1900)
        y += 1900;
    // Months are folded into the year with floor, so a month of 0 or below runs back. Example
    // DATE(2024,14,35): months 24301 gives 2025 and month 2, and 2025-02-01 plus 34 days is
    // 2025-03-07.
    const double months = y * 12 + (m - 1);
    const int year = int(std::floor(months / 12));
    const int month = int(months - year * 12.0) + 1;
    if (year < 1900 || year > 9999 || std::fabs(d) > 1e7)
        return Value::err(xlErrNum);
    // Days past or before the month run on from its first day, so DATE(1900,2,29) gives serial
    // 32+28 = 60, the extra day.
    const double serial = serialOf(QDate(year, month, 1)) + d - 1;
    if (serial < 0 || serial > 2958465)
        return Value::err(xlErrNum);
    return Value::num(serial);
}

// EDATE and EOMONTH: months on from a date, to the same day (or the month's last) or to the month's end.
Value monthsOn(const QString &f, Call &call)
{
    double s, k;
    Value err;
    if (call.count() != 2)
        return Value::err(xlErrValue);
    if (!numberArg(call, 0, s, err) || !numberArg(call, 1, k, err))
        return err;
    int y, m, d;
    if (!dateOf(s, y, m, d))
        return Value::err(xlErrNum);
    // k is truncated. Example EDATE(serial of 2024-01-31, 1): 2024-02, whose 29 days clamp day 31
    // to 29, giving 2024-02-29.
    const int months = y * 12 + (m - 1) + int(std::trunc(k));
    const int year = months / 12, month = months % 12 + 1;
    if (year < 1900 || year > 9999)
        return Value::err(xlErrNum);
    const QDate first(year, month, 1);
    // February 1900 has its 29th in this system (serial 60).
    const int days = year == 1900 && month == 2 ? 29 : first.daysInMonth();
    // max(d, 1) covers serial 0, which dateOf reads as day 0.
    const int day = f == "EOMONTH" ? days : std::min(std::max(d, 1), days);
    return Value::num(serialOf(first) + day - 1);
}

Value datePart(const QString &f, Call &call)
{
    double s;
    Value err;
    // Only WEEKDAY takes a second argument. YEAR, MONTH and DAY take exactly one.
    if (f == "WEEKDAY" ? (call.count() < 1 || call.count() > 2) : call.count() != 1)
        return Value::err(xlErrValue);
    if (!numberArg(call, 0, s, err))
        return err;
    int y, m, d;
    if (!dateOf(s, y, m, d))
        return Value::err(xlErrNum);
    if (f == "YEAR")
        return Value::num(y);
    if (f == "MONTH")
        return Value::num(m);
    if (f == "DAY")
        return Value::num(d);
    double type;
    if (!numberArg(call, 1, type, err, 1))
        return err;
    // Serial 1 is a Sunday in this system.
    const int sunday0 = int(std::fmod(std::floor(s) + 6, 7)); // 0 Sunday … 6 Saturday
    // Type 1 is Sunday 1 … Saturday 7, type 2 Monday 1 … Sunday 7, type 3 Monday 0 … Sunday 6. The
    // type is truncated, so 1.5 acts as 1, and any other type is #VALUE!.
    switch (int(type)) {
    case 1:
        return Value::num(sunday0 + 1);
    case 2:
        return Value::num((sunday0 + 6) % 7 + 1);
    case 3:
        return Value::num((sunday0 + 6) % 7);
    default:
        return Value::err(xlErrValue);
    }
}

// Now as a serial, in local time.
double nowSerial()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The time is the fraction of the day's milliseconds: noon adds 0.5.
    return serialOf(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

// ---- dates and times written as text

// A month by its English name, whole or its first three letters (and
// "Sept"), with or without a point after; 0 when it is none.
int monthOfName(QString w)
{
    static const char *const names[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
    w = w.toLower();
    if (w.endsWith('.'))
        w.chop(1);
    for (int i = 0; i < 12; ++i) {
        const QLatin1String name(names[i]);
        // A three-letter word must begin the name: "mar" finds March at index 0, "may" May, and
        // "sep.", "Sept" and "September" all give 9. Two letters such as "ma" give 0.
        if (w == name || (w.size() == 3 && name.startsWith(w)) || (i == 8 && w == QLatin1String("sept")))
            return i + 1;
    }
    return 0;
}

// A year as written: one or two digits are 1930-2029.
int yearOf(const QString &digits)
{
    // Examples: "29" is 2029, "30" 1930, "5" 2005. Three or more digits are taken as written.
    const int y = digits.toInt();
    if (digits.size() > 2)
        return y;
    return y < 30 ? 2000 + y : 1900 + y;
}

// "10:30", "10:30:15.5", "10:30 PM", "10 PM" as a fraction of a day (hours may run past 24).
bool timeOf(const QString &t, double &out)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)(?::(\\d{1,2}))?(?::(\\d{1,2}(?:\\.\\d*)?))?\\s*(AM|PM)?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(t);
    // Minutes or AM/PM are required, so a bare "10" is not a time. Seconds without minutes are
    // refused too.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(4).isEmpty()))
        return false;
    if (m.captured(3).size() && m.captured(2).isEmpty())
        return false;
    double h = m.captured(1).toDouble();
    const double min = m.captured(2).toDouble(), sec = m.captured(3).toDouble();
    if (min >= 60 || sec >= 60)
        return false;
    if (!m.captured(4).isEmpty()) {
        if (h > 12)
            return false;
        // With AM/PM the hour must be 12 or less: "12 AM" is 0, "12 PM" 12, and "10 PM" 22/24.
        // Without it hours may run past 24: "25:00" is 25/24.
        h = std::fmod(h, 12) + (m.captured(4).compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0 ? 12 : 0);
    }
    out = (h * 3600 + min * 60 + sec) / 86400;
    return true;
}

// A date, with or without a time after it, or a time alone, written as the
// en-US locale writes them; its serial.
bool dateTextSerial(const QString &text, double &out)
{
    const QString t = text.trimmed();
    // A first character that cannot begin a date or time rejects the text at once.
    if (t.isEmpty() || !(t[0].isDigit() || t[0].isLetter() || t[0] == '+'))
        return false;
    // A time alone is tried first, giving a serial below 1 for times up to 24:00.
    if (timeOf(t, out))
        return true;
    // The time may follow after spaces, or after a T directly following a digit.
    static const QString time = QStringLiteral("(?:(?:\\s+|(?<=\\d)T)(\\d[\\d:.]*(?:\\s*[AP]M)?))?$");
    static const QString month = QStringLiteral("([A-Za-z]+\\.?)");
    static const QRegularExpression iso(QStringLiteral("^\\+?(\\d+)-(\\d{1,2}|[A-Za-z]+)-(\\d+)") + time,
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})(?:/(\\d+))?") + time,
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression named(QStringLiteral("^") + month + QStringLiteral("(?:\\s+|-|/)(\\d+)(?:(?:\\s*,\\s+|\\s+|-|/)(\\d+))?") + time,
                                          QRegularExpression::CaseInsensitiveOption);
    const int thisYear = QDate::currentDate().year();
    int y = 0, m = 0, d = 0;
    QString timeText;
    if (const auto x = iso.match(t); x.hasMatch()) {
        // Year-month-day, the month also by name; day-month name-year.
        const QString a = x.captured(1), b = x.captured(2), c = x.captured(3);
        m = b[0].isDigit() ? b.toInt() : monthOfName(b);
        // Year first when the first part has over two digits ("2024-02-15", "2024-Feb-15"). A
        // month name between gives day-month-year ("15-Feb-24" is 2024-02-15). Three two-digit
        // numbers read as year-month-day ("24-02-15"). "15-02-2024" fits none and is refused.
        if (a.size() > 2 && c.size() <= 2) {
            y = a.toInt();
            d = c.toInt();
        } else if (b[0].isDigit() ? (a.size() == 2 && b.size() == 2 && c.size() == 2) : a.size() <= 2) {
            y = yearOf(b[0].isDigit() ? a : c);
            d = (b[0].isDigit() ? c : a).toInt();
        } else {
            return false;
        }
        timeText = x.captured(4);
    } else if (const auto x = us.match(t); x.hasMatch()) {
        m = x.captured(1).toInt();
        d = x.captured(2).toInt();
        // A date without a year, "2/15", falls in the current year.
        y = x.captured(3).isEmpty() ? thisYear : yearOf(x.captured(3));
        timeText = x.captured(4);
    } else if (const auto x = named.match(t); x.hasMatch()) {
        // Month day, year; month day (this year); month year (its first day).
        m = monthOfName(x.captured(1));
        const QString n = x.captured(2);
        if (!x.captured(3).isEmpty()) {
            d = n.toInt();
            y = yearOf(x.captured(3));
        } else if (n.size() <= 2 && n.toInt() <= 31) {
            d = n.toInt();
            y = thisYear;
        } else {
            d = 1;
            y = yearOf(n);
        }
        timeText = x.captured(4);
    } else {
        return false;
    }
    const QDate date(y, m, d);
    double dayPart = 0;
    // QDate refuses a day past its month's end, such as "2/30". m is 0 for an unknown month name.
    if (m == 0 || !date.isValid() || (!timeText.isEmpty() && !timeOf(timeText, dayPart)))
        return false;
    // The time is added as a fraction: "2024-02-15 10:30" gives 45337.4375.
    out = serialOf(date) + dayPart;
    return true;
}

using Fn = Result (*)(const QString &, Call &);

const QHash<QString, Fn> &table()
{
    // Built once, on the first lookup. Each handler receives the name it was called under, so one
    // function serves several names, as conditional does by the name's prefix and suffix.
    static const QHash<QString, Fn> t = [] {
        QHash<QString, Fn> h;
        for (const char *f : {"COUNTIF", "SUMIF", "AVERAGEIF", "COUNTIFS", "SUMIFS", "AVERAGEIFS"})
            h.insert(QLatin1String(f), [](const QString &f, Call &c) -> Result { return conditional(f, c); });
        h.insert(QStringLiteral("MEDIAN"), [](const QString &, Call &c) -> Result {
            std::vector<double> xs;
            Value err;
            if (!numbersOf(c, 0, c.count(), xs, err))
                return err;
            return median(xs);
        });
        for (const char *f : {"STDEV", "STDEVP", "VAR", "VARP"})
            h.insert(QLatin1String(f), [](const QString &f, Call &c) -> Result {
                std::vector<double> xs;
                Value err;
                if (!numbersOf(c, 0, c.count(), xs, err))
                    return err;
                return spread(f, xs);
            });
        for (const char *f : {"LARGE", "SMALL"})
            h.insert(QLatin1String(f), [](const QString &f, Call &c) -> Result { return kth(f, c); });
        h.insert(QStringLiteral("RANK"), [](const QString &, Call &c) -> Result { return rank(c); });
        h.insert(QStringLiteral("SUBTOTAL"), [](const QString &, Call &c) -> Result { return subtotal(c); });
        h.insert(QStringLiteral("LOOKUP"), [](const QString &, Call &c) -> Result { return lookup(c); });
        h.insert(QStringLiteral("CHOOSE"), [](const QString &, Call &c) -> Result { return choose(c); });
        h.insert(QStringLiteral("DATE"), [](const QString &, Call &c) -> Result { return date(c); });
        for (const char *f : {"EDATE", "EOMONTH"})
            h.insert(QLatin1String(f), [](const QString &f, Call &c) -> Result { return monthsOn(f, c); });
        for (const char *f : {"YEAR", "MONTH", "DAY", "WEEKDAY"})
            h.insert(QLatin1String(f), [](const QString &f, Call &c) -> Result { return datePart(f, c); });
        h.insert(QStringLiteral("TODAY"), [](const QString &, Call &c) -> Result {
            // TODAY takes no arguments and drops the time with floor. NOW keeps it.
            return c.count() ? Value::err(xlErrValue) : Value::num(std::floor(nowSerial()));
        });
        h.insert(QStringLiteral("NOW"), [](const QString &, Call &c) -> Result {
            return c.count() ? Value::err(xlErrValue) : Value::num(nowSerial());
        });
        return h;
    }();
    return t;
}

} // namespace

bool known(const QString &name)
{
    // Only the names inserted into the table count as known.
    return table().contains(name);
}

Result call(const QString &name, Call &call)
{
    // A name missing from the table gives a null Fn, which is answered with #NAME?.
    const Fn fn = table().value(name);
    return fn ? fn(name, call) : Result(Value::err(xlErrName));
}

} // namespace fx::excel::formula::functions

namespace fx::excel::formula {

bool textAsNumber(const QString &text, double &out)
{
    // The plain number reading is tried first, so a text textToNumber accepts is never read as a
    // date.
    return textToNumber(text, out) || functions::dateTextSerial(text, out);
}

bool readsClock(QStringView formula)
{
    // A quick substring test spares the regular expression for most formulas.
    if (!formula.contains(QLatin1String("TODAY"), Qt::CaseInsensitive)
        && !formula.contains(QLatin1String("NOW"), Qt::CaseInsensitive))
        return false;
    // The name must be followed by "(" and must not follow a letter, digit, underscore or point,
    // so "NOWHERE(" and "X.NOW(" are not clock calls.
    static const QRegularExpression call(QStringLiteral("(?<![A-Za-z0-9_.])(?:TODAY|NOW)\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    return call.match(formula.toString()).hasMatch();
}

} // namespace fx::excel::formula
