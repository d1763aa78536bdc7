#include "platform/excel/formula.h"
#include "platform/excel/collation.h"
#include "platform/excel/formula_functions.h"
#include "platform/excel/number_format.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"
#include "platform/excel/xlsx.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace fx::excel::formula {

// ---------------------------------------------------------------- tokens

namespace {

// A number written in decimal with its sign: "-2.5", "+3", ".5", "1.5E3".
const QRegularExpression &decimalNumber()
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '.' || c == '\\' || c.unicode() > 127;
}

// Reads a cell part "$A$1" at s[i..]; returns length or 0.
int readCell(const QString &s, int i, int &row, int &col, bool &absR, bool &absC)
{
    int j = i;
    absC = absR = false;
    if (j < s.size() && s[j] == '$') {
        absC = true;
        ++j;
    }
    int ls = j;
    while (j < s.size() && j - ls < 3 && s[j].isLetter() && s[j].unicode() < 128)
        ++j;
    if (j == ls)
        return 0;
    col = columnNumber(s.mid(ls, j - ls));
    if (col == 0)
        return 0;
    if (j < s.size() && s[j] == '$') {
        absR = true;
        ++j;
    }
    int ds = j;
    while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128)
        ++j;
    if (j == ds || j - ds > 7)
        return 0;
    row = s.mid(ds, j - ds).toInt();
    if (row < 1 || row > kMaxRows)
        return 0;
    if (j < s.size() && (isNameChar(s[j]) || s[j] == '('))
        return 0;
    return j - i;
}

int readColumnOnly(const QString &s, int i, int &col, bool &abs)
{
    int j = i;
    abs = false;
    if (j < s.size() && s[j] == '$') {
        abs = true;
        ++j;
    }
    int ls = j;
    while (j < s.size() && j - ls < 3 && s[j].isLetter() && s[j].unicode() < 128)
        ++j;
    if (j == ls)
        return 0;
    col = columnNumber(s.mid(ls, j - ls));
    if (col == 0)
        return 0;
    return j - i;
}

int readRowOnly(const QString &s, int i, int &row, bool &abs)
{
    int j = i;
    abs = false;
    if (j < s.size() && s[j] == '$') {
        abs = true;
        ++j;
    }
    int ds = j;
    while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128)
        ++j;
    if (j == ds || j - ds > 7)
        return 0;
    row = s.mid(ds, j - ds).toInt();
    if (row < 1 || row > kMaxRows)
        return 0;
    return j - i;
}

// Reads a reference (without sheet) at s[i..]: cell, cell:cell, col:col, row:row.
int readRef(const QString &s, int i, RefSpec &ref)
{
    int r, c;
    bool ar, ac;
    int n = readCell(s, i, r, c, ar, ac);
    if (n > 0) {
        ref.r1 = ref.r2 = r;
        ref.c1 = ref.c2 = c;
        ref.absR1 = ref.absR2 = ar;
        ref.absC1 = ref.absC2 = ac;
        ref.single = true;
        if (i + n < s.size() && s[i + n] == ':') {
            int r2, c2;
            bool ar2, ac2;
            int m = readCell(s, i + n + 1, r2, c2, ar2, ac2);
            if (m > 0) {
                ref.r2 = r2;
                ref.c2 = c2;
                ref.absR2 = ar2;
                ref.absC2 = ac2;
                ref.single = false;
                return n + 1 + m;
            }
        }
        return n;
    }
    // Column range A:C, row range 3:5.
    for (bool columns : {true, false}) {
        int x1, x2;
        bool a1, a2;
        auto part = columns ? readColumnOnly : readRowOnly;
        n = part(s, i, x1, a1);
        if (n == 0 || i + n >= s.size() || s[i + n] != ':')
            continue;
        int m = part(s, i + n + 1, x2, a2);
        int e = i + n + 1 + m;
        if (m == 0 || (e < s.size() && (isNameChar(s[e]) || s[e] == '(')))
            continue;
        if (columns) {
            ref.c1 = x1;
            ref.c2 = x2;
            ref.absC1 = a1;
            ref.absC2 = a2;
            ref.r1 = 1;
            ref.r2 = kMaxRows;
            ref.wholeColumns = true;
        } else {
            ref.r1 = x1;
            ref.r2 = x2;
            ref.absR1 = a1;
            ref.absR2 = a2;
            ref.c1 = 1;
            ref.c2 = kMaxColumns;
            ref.wholeRows = true;
        }
        ref.single = false;
        return n + 1 + m;
    }
    return 0;
}

// A sheet prefix 'x'! or name! at s[i..]; returns length (including "!") or 0.
int readSheetPrefix(const QString &s, int i, QString &sheet)
{
    if (i < s.size() && s[i] == '\'') {
        QString name;
        int j = i + 1;
        while (j < s.size()) {
            if (s[j] == '\'') {
                if (j + 1 < s.size() && s[j + 1] == '\'') {
                    name += '\'';
                    j += 2;
                    continue;
                }
                break;
            }
            name += s[j++];
        }
        if (j + 1 < s.size() && s[j] == '\'' && s[j + 1] == '!') {
            sheet = name;
            return j + 2 - i;
        }
        return 0;
    }
    int j = i;
    while (j < s.size() && isNameChar(s[j]))
        ++j;
    // A 3-D reference names its first and last sheet: Sheet1:Sheet3!A1.
    if (j > i && j + 1 < s.size() && s[j] == ':' && isNameChar(s[j + 1])) {
        int k = j + 1;
        while (k < s.size() && isNameChar(s[k]))
            ++k;
        if (k < s.size() && s[k] == '!') {
            sheet = s.mid(i, k - i);
            return k + 1 - i;
        }
    }
    if (j > i && j < s.size() && s[j] == '!') {
        sheet = s.mid(i, j - i);
        return j + 1 - i;
    }
    return 0;
}

} // namespace

bool tokenize(const QString &formula, QList<Token> &out)
{
    out.clear();
    const QString &s = formula;
    int i = (s.startsWith('=')) ? 1 : 0;
    while (i < s.size()) {
        QChar c = s[i];
        Token t;
        t.pos = i;
        if (c.isSpace()) {
            int j = i;
            while (j < s.size() && s[j].isSpace())
                ++j;
            t.kind = TokKind::Space;
            t.len = j - i;
            out.append(t);
            i = j;
            continue;
        }
        if (c == '"') {
            QString v;
            int j = i + 1;
            bool closed = false;
            while (j < s.size()) {
                if (s[j] == '"') {
                    if (j + 1 < s.size() && s[j + 1] == '"') {
                        v += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                v += s[j++];
            }
            if (!closed)
                return false;
            t.kind = TokKind::String;
            t.text = v;
            t.len = j - i;
            out.append(t);
            i = j;
            continue;
        }
        if (c == '#') {
            static const char *errs[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
            bool found = false;
            for (const char *e : errs) {
                QLatin1String le(e);
                if (s.mid(i, le.size()).compare(le, Qt::CaseInsensitive) == 0) {
                    t.kind = TokKind::Error;
                    t.text = QString(le);
                    t.len = le.size();
                    found = true;
                    break;
                }
            }
            if (!found)
                return false;
            out.append(t);
            i += t.len;
            continue;
        }
        if (c == '{') {
            // An array constant, read whole: its texts may hold braces.
            int j = i + 1;
            bool inText = false;
            while (j < s.size() && (inText || s[j] != '}')) {
                if (s[j] == '"')
                    inText = !inText; // a doubled quote closes and opens again
                ++j;
            }
            if (j >= s.size())
                return false;
            t.kind = TokKind::Array;
            t.text = s.mid(i + 1, j - i - 1);
            t.len = j + 1 - i;
            out.append(t);
            i = j + 1;
            continue;
        }
        // Sheet-qualified reference.
        {
            QString sheet;
            int p = readSheetPrefix(s, i, sheet);
            if (p > 0) {
                RefSpec ref;
                int n = readRef(s, i + p, ref);
                if (n == 0) {
                    if (s.mid(i + p, 5).compare(QLatin1String("#REF!"), Qt::CaseInsensitive) == 0) {
                        t.kind = TokKind::Error;
                        t.text = QStringLiteral("#REF!");
                        t.len = p + 5;
                        out.append(t);
                        i += t.len;
                        continue;
                    }
                    // A defined name of that sheet's scope: '1#楼'!rate (not
                    // of a 3-D span of sheets, nor a function's name).
                    int j = i + p;
                    while (j < s.size() && isNameChar(s[j]))
                        ++j;
                    if (j == i + p || sheet.contains(QLatin1Char(':')) || (j < s.size() && s[j] == '(') || s[i + p].isDigit())
                        return false;
                    t.kind = TokKind::Name;
                    t.text = s.mid(i + p, j - i - p);
                    t.ref.sheet = sheet;
                    t.ref.hasSheet = true;
                    t.len = j - i;
                    out.append(t);
                    i = j;
                    continue;
                }
                ref.sheet = sheet;
                ref.hasSheet = true;
                t.kind = TokKind::Ref;
                t.ref = ref;
                t.len = p + n;
                out.append(t);
                i += t.len;
                continue;
            }
        }
        // Reference, also a row range like 3:5 (before numbers).
        if (c == '$' || c.isLetter() || c.isDigit()) {
            RefSpec ref;
            int n = readRef(s, i, ref);
            if (n > 0 && !(c.isDigit() && !ref.wholeRows)) {
                t.kind = TokKind::Ref;
                t.ref = ref;
                t.len = n;
                out.append(t);
                i += n;
                continue;
            }
        }
        if (c.isDigit() || (c == '.' && i + 1 < s.size() && s[i + 1].isDigit())) {
            int j = i;
            while (j < s.size() && s[j].isDigit())
                ++j;
            if (j < s.size() && s[j] == '.') {
                ++j;
                while (j < s.size() && s[j].isDigit())
                    ++j;
            }
            if (j < s.size() && (s[j] == 'E' || s[j] == 'e')) {
                int k = j + 1;
                if (k < s.size() && (s[k] == '+' || s[k] == '-'))
                    ++k;
                if (k < s.size() && s[k].isDigit()) {
                    while (k < s.size() && s[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            t.kind = TokKind::Number;
            t.number = s.mid(i, j - i).toDouble();
            t.len = j - i;
            out.append(t);
            i = j;
            continue;
        }
        if (isNameChar(c)) {
            int j = i;
            while (j < s.size() && isNameChar(s[j]))
                ++j;
            QString word = s.mid(i, j - i);
            int k = j;
            while (k < s.size() && s[k] == ' ')
                ++k;
            if (k < s.size() && s[k] == '(') {
                t.kind = TokKind::Func;
                t.text = word.toUpper();
            } else if (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                       || word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                t.kind = TokKind::Bool;
                t.number = word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ? 1 : 0;
            } else {
                t.kind = TokKind::Name;
                t.text = word;
            }
            t.len = j - i;
            out.append(t);
            i = j;
            continue;
        }
        t.len = 1;
        switch (c.unicode()) {
        case '(':
            t.kind = TokKind::LParen;
            break;
        case ')':
            t.kind = TokKind::RParen;
            break;
        case ',':
        case ';':
            t.kind = TokKind::Comma;
            break;
        case '<':
            t.kind = TokKind::Op;
            if (i + 1 < s.size() && (s[i + 1] == '=' || s[i + 1] == '>'))
                t.len = 2;
            break;
        case '>':
            t.kind = TokKind::Op;
            if (i + 1 < s.size() && s[i + 1] == '=')
                t.len = 2;
            break;
        case '+': case '-': case '*': case '/': case '^': case '&': case '=': case '%': case ':':
        case '~': // the union of references as another program writes it: (B1:B3~D1:D3)
            t.kind = TokKind::Op;
            break;
        default:
            return false;
        }
        t.text = s.mid(i, t.len);
        out.append(t);
        i += t.len;
    }
    return true;
}

QString sheetPrefix(const QString &name)
{
    bool plain = !name.isEmpty() && !name[0].isDigit();
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == '_' || c == '.'))
            plain = false; // spaces, punctuation (also full-width) need quotes
    if (plain && columnNumber(name.left(3)) == 0)
        return name + '!';
    if (plain) {
        // A name that reads as a cell reference needs quotes.
        RefSpec dummy;
        if (readRef(name, 0, dummy) == 0)
            return name + '!';
    }
    QString q = name;
    q.replace('\'', QLatin1String("''"));
    return '\'' + q + QLatin1String("'!");
}

bool mayReferToSheet(QStringView formula, const QString &sheetName)
{
    if (formula.contains(sheetName, Qt::CaseInsensitive))
        return true;
    if (!sheetName.contains('\''))
        return false;
    QString quoted = sheetName;
    quoted.replace('\'', QLatin1String("''"));
    return formula.contains(quoted, Qt::CaseInsensitive);
}

QString refText(const RefSpec &r)
{
    auto col = [](int c, bool a) { return (a ? QStringLiteral("$") : QString()) + columnLetters(c); };
    auto row = [](int r, bool a) { return (a ? QStringLiteral("$") : QString()) + QString::number(r); };
    if (r.wholeColumns)
        return col(r.c1, r.absC1) + ':' + col(r.c2, r.absC2);
    if (r.wholeRows)
        return row(r.r1, r.absR1) + ':' + row(r.r2, r.absR2);
    QString a = col(r.c1, r.absC1) + row(r.r1, r.absR1);
    if (r.single)
        return a;
    return a + ':' + col(r.c2, r.absC2) + row(r.r2, r.absR2);
}

RefSpec areaRef(const Area &a)
{
    RefSpec r;
    r.r1 = a.top;
    r.c1 = a.left;
    r.r2 = a.bottom;
    r.c2 = a.right;
    r.single = a.top == a.bottom && a.left == a.right;
    return r;
}

QString rewriteReferences(const QString &formula, const std::function<bool(RefSpec &)> &fn,
                          const std::function<bool(NameSpec &)> &names)
{
    QList<Token> toks;
    if (!tokenize(formula, toks))
        return formula;
    QString out;
    int last = 0;
    for (const Token &t : toks) {
        if (t.kind == TokKind::Name && names) {
            NameSpec n{t.text, t.ref.sheet, t.ref.hasSheet};
            const bool keep = names(n);
            if (keep && n.hasSheet == t.ref.hasSheet && (!n.hasSheet || n.sheet == t.ref.sheet))
                continue;
            out += formula.mid(last, t.pos - last) +
                   (!keep ? QStringLiteral("#NAME?") : (n.hasSheet ? sheetPrefix(n.sheet) : QString()) + t.text);
            last = t.pos + t.len;
            continue;
        }
        if (t.kind != TokKind::Ref)
            continue;
        out += formula.mid(last, t.pos - last);
        RefSpec r = t.ref;
        QString prefix = r.hasSheet ? formula.mid(t.pos, t.len - refText(t.ref).size()) : QString();
        bool keep = fn(r);
        if (!r.hasSheet)
            prefix.clear(); // a reference into a deleted sheet loses its sheet
        else if (r.sheet != t.ref.sheet)
            prefix = sheetPrefix(r.sheet);
        if (!keep)
            out += prefix + QStringLiteral("#REF!");
        else
            out += prefix + refText(r);
        last = t.pos + t.len;
    }
    out += formula.mid(last);
    return out;
}

namespace {

// The corners of a reference with its relative parts moved; false when one falls off the sheet.
bool movedCorners(const RefSpec &r, int dRows, int dColumns, int &r1, int &c1, int &r2, int &c2)
{
    r1 = r.r1, c1 = r.c1, r2 = r.r2, c2 = r.c2;
    if (!r.wholeColumns) {
        if (!r.absR1)
            r1 += dRows;
        if (!r.absR2)
            r2 += dRows;
    }
    if (!r.wholeRows) {
        if (!r.absC1)
            c1 += dColumns;
        if (!r.absC2)
            c2 += dColumns;
    }
    return r1 >= 1 && r2 >= 1 && c1 >= 1 && c2 >= 1 && r1 <= kMaxRows && r2 <= kMaxRows && c1 <= kMaxColumns && c2 <= kMaxColumns;
}

} // namespace

bool moveReference(RefSpec &r, int dRows, int dColumns)
{
    return movedCorners(r, dRows, dColumns, r.r1, r.c1, r.r2, r.c2);
}

QString offsetFormula(const QString &formula, int dRows, int dColumns)
{
    return rewriteReferences(formula, [&](RefSpec &r) { return moveReference(r, dRows, dColumns); });
}

// ---------------------------------------------------------------- tree

struct Expr {
    // Array: a constant such as {1,2;3,4}, its values (Num, Str, Bool, Err)
    // in args row by row; Union: references joined by commas, (B1:B3,D1:D3).
    enum Kind { Num, Str, Bool, Err, Ref, Func, Neg, Plus, Percent, Bin, Name, Array, Union } kind = Num;
    double number = 0;
    QString text;       // string, function name, operator, name
    int error = 0;
    RefSpec ref;
    std::vector<std::shared_ptr<Expr>> args;
    int rows = 0, columns = 0;  // Array
    bool containsArray = false; // an array constant in this expression
    bool evaluable = true;  // at the root: every function called is one the engine evaluates
};

namespace {

class Parser {
public:
    explicit Parser(QList<Token> toks)
    {
        for (auto &t : toks)
            if (t.kind != TokKind::Space)
                m_toks.append(t);
    }
    std::shared_ptr<Expr> parseAll()
    {
        auto e = comparison();
        if (!e || m_pos != m_toks.size())
            return nullptr;
        return e;
    }

private:
    const Token *peek() const { return m_pos < m_toks.size() ? &m_toks[m_pos] : nullptr; }
    bool isOp(const char *op) const
    {
        const Token *t = peek();
        return t && t->kind == TokKind::Op && t->text == QLatin1String(op);
    }
    std::shared_ptr<Expr> bin(const QString &op, std::shared_ptr<Expr> a, std::shared_ptr<Expr> b)
    {
        if (!a || !b)
            return nullptr;
        auto e = std::make_shared<Expr>();
        e->kind = Expr::Bin;
        e->text = op;
        e->args = {a, b};
        return e;
    }
    std::shared_ptr<Expr> comparison()
    {
        auto a = concat();
        while (a) {
            const Token *t = peek();
            if (t && t->kind == TokKind::Op
                && (t->text == "=" || t->text == "<>" || t->text == "<" || t->text == ">" || t->text == "<="
                    || t->text == ">=")) {
                QString op = t->text;
                ++m_pos;
                a = bin(op, a, concat());
            } else
                break;
        }
        return a;
    }
    std::shared_ptr<Expr> concat()
    {
        auto a = additive();
        while (a && isOp("&")) {
            ++m_pos;
            a = bin("&", a, additive());
        }
        return a;
    }
    std::shared_ptr<Expr> additive()
    {
        auto a = multiplicative();
        while (a && (isOp("+") || isOp("-"))) {
            QString op = peek()->text;
            ++m_pos;
            a = bin(op, a, multiplicative());
        }
        return a;
    }
    std::shared_ptr<Expr> multiplicative()
    {
        auto a = power();
        while (a && (isOp("*") || isOp("/"))) {
            QString op = peek()->text;
            ++m_pos;
            a = bin(op, a, power());
        }
        return a;
    }
    std::shared_ptr<Expr> power()
    {
        auto a = unary();
        while (a && isOp("^")) {
            ++m_pos;
            a = bin("^", a, unary());
        }
        return a;
    }
    std::shared_ptr<Expr> unary()
    {
        // A run of signs is read in a loop: "+" changes nothing, and two minus
        // signs give the value as a number (text converted), as one Neg of a Neg.
        int minus = 0;
        bool any = false;
        while (isOp("-") || isOp("+")) {
            if (isOp("-"))
                ++minus;
            any = true;
            ++m_pos;
        }
        auto p = postfix();
        if (!p || !any)
            return p;
        auto wrap = [](Expr::Kind kind, std::shared_ptr<Expr> inner) {
            auto e = std::make_shared<Expr>();
            e->kind = kind;
            e->args = {std::move(inner)};
            return e;
        };
        if (minus == 0)
            return wrap(Expr::Plus, p);
        if (minus % 2 == 0)
            return wrap(Expr::Neg, wrap(Expr::Neg, p));
        return wrap(Expr::Neg, p);
    }
    std::shared_ptr<Expr> postfix()
    {
        auto a = references();
        while (a && isOp("%")) {
            ++m_pos;
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Percent;
            e->args = {a};
            a = e;
        }
        return a;
    }
    // References joined by "~", a union written as another program writes it.
    std::shared_ptr<Expr> references()
    {
        auto a = primary();
        if (!a || !isOp("~"))
            return a;
        auto e = std::make_shared<Expr>();
        e->kind = Expr::Union;
        e->args.push_back(a);
        while (isOp("~")) {
            ++m_pos;
            auto next = primary();
            if (!next)
                return nullptr;
            e->args.push_back(next);
        }
        return e;
    }
    std::shared_ptr<Expr> primary()
    {
        const Token *t = peek();
        if (!t)
            return nullptr;
        auto e = std::make_shared<Expr>();
        switch (t->kind) {
        case TokKind::Number:
            e->kind = Expr::Num;
            e->number = t->number;
            ++m_pos;
            return e;
        case TokKind::String:
            e->kind = Expr::Str;
            e->text = t->text;
            ++m_pos;
            return e;
        case TokKind::Bool:
            e->kind = Expr::Bool;
            e->number = t->number;
            ++m_pos;
            return e;
        case TokKind::Error: {
            e->kind = Expr::Err;
            CellError ce;
            CellError::fromText(t->text, ce);
            e->error = ce.code;
            ++m_pos;
            return e;
        }
        case TokKind::Ref:
            e->kind = Expr::Ref;
            e->ref = t->ref;
            ++m_pos;
            return e;
        case TokKind::Name:
            e->kind = Expr::Name;
            e->text = t->text;
            e->ref = t->ref; // the sheet whose name it is, when written with one
            ++m_pos;
            return e;
        case TokKind::Array:
            ++m_pos;
            return arrayConstant(t->text);
        case TokKind::LParen: {
            ++m_pos;
            Nesting level(m_depth);
            if (m_depth > kMaxNesting)
                return nullptr;
            auto inner = comparison();
            const Token *c = peek();
            if (inner && c && c->kind == TokKind::Comma) {
                // References joined by commas in parentheses: one union, (B1:B3,D1:D3).
                e->kind = Expr::Union;
                e->args.push_back(inner);
                while (c && c->kind == TokKind::Comma) {
                    ++m_pos;
                    auto next = comparison();
                    if (!next)
                        return nullptr;
                    e->args.push_back(next);
                    c = peek();
                }
                inner = e;
            }
            if (!inner || !c || c->kind != TokKind::RParen)
                return nullptr;
            ++m_pos;
            return inner;
        }
        case TokKind::Func: {
            e->kind = Expr::Func;
            e->text = t->text;
            ++m_pos;
            const Token *lp = peek();
            if (!lp || lp->kind != TokKind::LParen)
                return nullptr;
            ++m_pos;
            Nesting level(m_depth);
            if (m_depth > kMaxNesting)
                return nullptr;
            const Token *c = peek();
            if (c && c->kind == TokKind::RParen) {
                ++m_pos;
                return e;
            }
            while (true) {
                c = peek();
                if (c && (c->kind == TokKind::Comma || c->kind == TokKind::RParen)) {
                    auto missing = std::make_shared<Expr>();
                    missing->kind = Expr::Name;   // an omitted argument
                    missing->text = QString();
                    e->args.push_back(missing);
                } else {
                    auto arg = comparison();
                    if (!arg)
                        return nullptr;
                    e->args.push_back(arg);
                }
                c = peek();
                if (!c)
                    return nullptr;
                if (c->kind == TokKind::Comma) {
                    ++m_pos;
                    continue;
                }
                if (c->kind == TokKind::RParen) {
                    ++m_pos;
                    return e;
                }
                return nullptr;
            }
        }
        default:
            return nullptr;
        }
    }

    // The body of an array constant: values separated by commas (columns) and
    // semicolons (rows), each a number with its sign, a text, TRUE, FALSE or
    // an error value; every row as long as the first. nullptr when it is not one.
    static std::shared_ptr<Expr> arrayConstant(const QString &body)
    {
        auto e = std::make_shared<Expr>();
        e->kind = Expr::Array;
        e->containsArray = true;
        int columns = 0;
        int i = 0;
        while (true) {
            while (i < body.size() && body[i] == ' ')
                ++i;
            auto v = std::make_shared<Expr>();
            if (i < body.size() && body[i] == '"') {
                int j = i + 1;
                while (true) {
                    if (j >= body.size())
                        return nullptr;
                    if (body[j] == '"') {
                        if (j + 1 < body.size() && body[j + 1] == '"') {
                            v->text += '"';
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    v->text += body[j++];
                }
                v->kind = Expr::Str;
                i = j + 1;
            } else {
                int j = i;
                while (j < body.size() && body[j] != ',' && body[j] != ';')
                    ++j;
                const QString word = body.mid(i, j - i).trimmed();
                CellError err;
                if (decimalNumber().match(word).hasMatch()) {
                    v->kind = Expr::Num;
                    v->number = word.toDouble();
                } else if (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                           || word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                    v->kind = Expr::Bool;
                    v->number = word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ? 1 : 0;
                } else if (word.startsWith('#') && CellError::fromText(word, err)) {
                    v->kind = Expr::Err;
                    v->error = err.code;
                } else {
                    return nullptr;
                }
                i = j;
            }
            while (i < body.size() && body[i] == ' ')
                ++i;
            e->args.push_back(v);
            ++columns;
            if (i >= body.size() || body[i] == ';') {
                if (e->rows == 0)
                    e->columns = columns;
                else if (columns != e->columns)
                    return nullptr;
                ++e->rows;
                columns = 0;
                if (i >= body.size())
                    return e;
            } else if (body[i] != ',') {
                return nullptr;
            }
            ++i;
        }
    }

    struct Nesting {
        explicit Nesting(int &depth) : m_d(depth) { ++m_d; }
        ~Nesting() { --m_d; }
        int &m_d;
    };

    QList<Token> m_toks;
    int m_pos = 0;
    int m_depth = 0;                // parentheses and function calls open at m_pos
};

} // namespace

QString limitProblem(QStringView formula)
{
    // Nesting of parentheses and function calls, outside texts and quoted sheet names.
    int depth = 0;
    QChar quote;
    for (QChar c : formula) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar(); // a doubled quote closes and opens again: same count
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '(' && ++depth > kMaxNesting)
            return QStringLiteral("公式的括号和函数嵌套超过 %1 层").arg(kMaxNesting);
        else if (c == ')' && depth > 0)
            --depth;
    }
    if (formula.size() > kMaxFormulaLength)
        return QStringLiteral("公式长度超过 %1 个字符").arg(kMaxFormulaLength);
    return QString();
}

namespace {

// The functions Evaluator::call evaluates; keep the two together.
bool knownFunction(const QString &name)
{
    static const QSet<QString> known = {
        "ABS", "ACOS", "AND", "ASIN", "ATAN", "ATAN2", "AVERAGE", "CEILING", "COLUMN", "COLUMNS", "CONCATENATE",
        "COS", "COUNT", "COUNTA", "COUNTBLANK", "DEGREES", "EVEN", "EXP", "FALSE", "FIND", "FLOOR",
        "HLOOKUP", "IF", "IFERROR", "INDEX", "INT", "ISBLANK", "ISERR", "ISERROR", "ISLOGICAL", "ISNA",
        "ISNONTEXT", "ISNUMBER", "ISTEXT", "LEFT", "LEN", "LN", "LOG", "LOG10", "LOWER", "MATCH", "MAX", "MID",
        "MIN", "MOD", "MROUND", "NA", "NOT", "ODD", "OR", "PI", "POWER", "PRODUCT", "QUOTIENT", "RADIANS", "REPT",
        "RIGHT", "ROUND", "ROUNDDOWN", "ROUNDUP", "ROW", "ROWS", "SEARCH", "SIGN", "SIN", "SQRT", "SUBSTITUTE", "SUM",
        "SUMPRODUCT", "TAN", "TEXT", "TRIM", "TRUE", "TRUNC", "UPPER", "VALUE", "VLOOKUP"};
    return known.contains(name) || functions::known(name);
}

// Functions the engine does not evaluate whose result does not follow from the
// cells their text refers to.
bool computedReferenceFunction(const QString &name)
{
    static const QSet<QString> names = {"OFFSET", "INDIRECT", "CELL", "INFO", "RAND", "RANDBETWEEN", "NOW", "TODAY"};
    return names.contains(name) && !knownFunction(name);
}

bool callsComputedReferences(const Expr &e)
{
    if (e.kind == Expr::Func && computedReferenceFunction(e.text))
        return true;
    // A 3-D reference reads sheets between two by their order: not followed as the engine's references are.
    if (e.kind == Expr::Ref && e.ref.hasSheet && e.ref.sheet.contains(QLatin1Char(':')))
        return true;
    for (const auto &a : e.args)
        if (callsComputedReferences(*a))
            return true;
    return false;
}

// The arguments a function takes as ranges or arrays of values, whole; its
// other arguments take one value each, and in an array formula a function
// given an array there is evaluated once for each of its values (the results
// an array of the same shape). Keep beside Evaluator::call with knownFunction.
bool takesArrays(const QString &name, int argIndex)
{
    static const QSet<QString> allArgs = {"SUM", "AVERAGE", "MIN", "MAX", "PRODUCT", "COUNT", "COUNTA", "COUNTBLANK",
                                          "AND", "OR", "SUMPRODUCT", "MEDIAN", "STDEV", "STDEVP", "VAR", "VARP"};
    if (allArgs.contains(name))
        return true;
    if (name == "COUNTIF" || name == "SUMIF" || name == "AVERAGEIF")
        return argIndex == 0 || argIndex == 2;
    if (name == "COUNTIFS")
        return argIndex % 2 == 0;           // the criteria ranges
    if (name == "SUMIFS" || name == "AVERAGEIFS")
        return argIndex == 0 || argIndex % 2 == 1;  // the sum range, the criteria ranges
    if (name == "LARGE" || name == "SMALL")
        return argIndex == 0;
    if (name == "RANK")
        return argIndex == 1;
    if (name == "LOOKUP" || name == "SUBTOTAL")
        return argIndex >= 1;               // the vectors, the references
    if (name == "MATCH" || name == "VLOOKUP" || name == "HLOOKUP")
        return argIndex == 1;
    if (name == "INDEX" || name == "ROWS" || name == "COLUMNS" || name == "ROW" || name == "COLUMN")
        return argIndex == 0;
    return false;
}

// The functions whose array arguments are evaluated element by element in
// every formula, not only in array formulas (SUMPRODUCT((B1:B5>800)*B1:B5),
// the last match LOOKUP(2,1/(A1:A5="x"),B1:B5)), as the spreadsheet does.
bool forcesArrays(const QString &name)
{
    return name == "SUMPRODUCT" || name == "LOOKUP";
}

// Notes on each node whether an array constant stands in it.
bool markArrays(Expr &e)
{
    for (const auto &a : e.args)
        e.containsArray = markArrays(*a) || e.containsArray;
    return e.containsArray;
}

bool callsKnownFunctionsOnly(const Expr &e)
{
    if (e.kind == Expr::Func && !knownFunction(e.text))
        return false;
    for (const auto &a : e.args)
        if (!callsKnownFunctionsOnly(*a))
            return false;
    return true;
}

} // namespace

std::shared_ptr<const Expr> parse(const QString &formula)
{
    if (formula.size() > kMaxFormulaLength)
        return nullptr;
    QList<Token> toks;
    if (!tokenize(formula, toks))
        return nullptr;
    Parser p(toks);
    auto e = p.parseAll();
    if (e) {
        markArrays(*e);
        e->evaluable = callsKnownFunctionsOnly(*e);
    }
    return e;
}

bool evaluable(const Expr &expr)
{
    return expr.evaluable;
}

bool computesReferences(const Expr &expr)
{
    return callsComputedReferences(expr);
}

bool readsPosition(const Expr &expr, bool rows, bool columns)
{
    if (expr.kind == Expr::Func
        && ((rows && expr.text == QLatin1String("ROW")) || (columns && expr.text == QLatin1String("COLUMN"))))
        return true;
    for (const auto &a : expr.args)
        if (readsPosition(*a, rows, columns))
            return true;
    return false;
}

void collectReferences(const Expr &e, QList<RefSpec> &out, int dRows, int dColumns)
{
    if (e.kind == Expr::Ref) {
        out.append(e.ref);
        moveReference(out.last(), dRows, dColumns);
    }
    for (const auto &a : e.args)
        collectReferences(*a, out, dRows, dColumns);
}

// ---------------------------------------------------------------- values

QString numberText(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString s = QString::number(v, 'g', 15);
    if (s.contains('e')) {
        // 1e+21 -> 1E+21
        int e = s.indexOf('e');
        QString mant = s.left(e);
        int exp = s.mid(e + 1).toInt();
        s = mant.toUpper() + 'E' + (exp < 0 ? '-' : '+') + QStringLiteral("%1").arg(std::abs(exp), 2, 10, QChar('0'));
    }
    return s;
}

bool textToNumber(const QString &text, double &out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool percent = false;
    if (t.endsWith('%')) {
        percent = true;
        t.chop(1);
        t = t.trimmed();
    }
    bool neg = false;
    if (t.startsWith('(') && t.endsWith(')')) {
        neg = true;
        t = t.mid(1, t.size() - 2);
    }
    if (t.contains(',')) {
        static const QRegularExpression thousands(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
        if (!thousands.match(t).hasMatch())
            return false;
        t.remove(',');
    }
    if (!decimalNumber().match(t).hasMatch())
        return false;
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (neg)
        v = -v;
    if (percent)
        v /= 100;
    out = v;
    return true;
}

int compareNumbers(double x, double y)
{
    if (x == y)
        return 0;
    // Numbers that agree to 15 significant digits are equal, as the
    // spreadsheet compares them (0.1+0.2 = 0.3).
    if (x != 0 && y != 0 && (x < 0) == (y < 0)
        && std::fabs(x - y) <= std::max(std::fabs(x), std::fabs(y)) * 1e-14) {
        char bx[32], by[32];
        std::snprintf(bx, sizeof bx, "%.14e", x);
        std::snprintf(by, sizeof by, "%.14e", y);
        if (std::strcmp(bx, by) == 0)
            return 0;
    }
    return x < y ? -1 : 1;
}

namespace {

// A figure to 15 significant digits, as a spreadsheet takes a quotient
// before it cuts it to a whole number (0.6/0.2 is 2.9999999999999996).
double roundSignificant(double x)
{
    if (x == 0 || !std::isfinite(x))
        return x;
    char b[32];
    std::snprintf(b, sizeof b, "%.14e", x);
    return std::strtod(b, nullptr);
}

// Thrown inside the evaluator when a formula needs what the engine does not evaluate.
struct NotEvaluated {
    int error;
};

// ---- defined names: read from the workbook's <definedNames> as the file gave them

QString xmlText(QString t)
{
    static const QRegularExpression charRef(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
    if (!t.contains('&'))
        return t;
    QString out;
    qsizetype last = 0;
    auto it = charRef.globalMatch(t);
    while (it.hasNext()) {
        auto m = it.next();
        out += t.mid(last, m.capturedStart() - last);
        bool ok = false;
        uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        if (ok && code > 0 && code <= 0x10FFFF)
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        last = m.capturedEnd();
    }
    out += t.mid(last);
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

struct DefinedName {
    QString name;
    int sheet = -1;             // localSheetId: the sheet's position; -1 for the workbook's scope
    QString text;
    const Expr *expr() const
    {
        if (!parsed) {
            parsed = true;
            // In parentheses: a name's areas are written joined by commas
            // (数据!$B$1:$B$5,数据!$D$1:$D$5), a union.
            parsedExpr = parse(QLatin1String("=(") + text + QLatin1Char(')'));
        }
        return parsedExpr.get();
    }
    mutable bool parsed = false;
    mutable std::shared_ptr<const Expr> parsedExpr;
};

struct DefinedNames {
    QString raw;                // the <definedNames> element read from (holds its text while cached)
    std::vector<DefinedName> names;
    QHash<QString, std::vector<int>> byName; // case-folded name -> its definitions, in file order
};

// The name as seen from `sheet`: one of its own scope, else (unless ownOnly)
// the workbook's.
const DefinedName *findDefinedName(const Worksheet *sheet, const QString &name, bool ownOnly = false)
{
    const Workbook *book = sheet ? sheet->workbook() : nullptr;
    if (!book || !book->fileData)
        return nullptr;
    const QString *raw = nullptr;
    for (const auto &[element, xml] : book->fileData->workbookFragments)
        if (element == QLatin1String("definedNames"))
            raw = &xml;
    if (!raw || raw->isEmpty())
        return nullptr;
    // One table a workbook, read again when the element changed (names are
    // rewritten when sheets are renamed or cells move). The cached copy keeps
    // the text it was read from alive, so the same data means the same text.
    static QHash<const Workbook *, std::shared_ptr<DefinedNames>> cache;
    std::shared_ptr<DefinedNames> &table = cache[book];
    if (!table || table->raw.constData() != raw->constData() || table->raw.size() != raw->size()) {
        if (cache.size() > 16) {
            cache.clear();
            return findDefinedName(sheet, name, ownOnly);
        }
        table = std::make_shared<DefinedNames>();
        table->raw = *raw;
        static const QRegularExpression re(QStringLiteral("<definedName\\b([^>]*)>(.*?)</definedName>"),
                                           QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression nameRe(QStringLiteral("\\bname=\"([^\"]*)\""));
        static const QRegularExpression localRe(QStringLiteral("\\blocalSheetId=\"(\\d+)\""));
        auto it = re.globalMatch(*raw);
        while (it.hasNext()) {
            auto m = it.next();
            const QString attrs = m.captured(1);
            DefinedName n;
            n.name = xmlText(nameRe.match(attrs).captured(1));
            auto local = localRe.match(attrs);
            n.sheet = local.hasMatch() ? local.captured(1).toInt() : -1;
            n.text = xmlText(m.captured(2)).trimmed();
            if (!n.name.isEmpty()) {
                table->byName[n.name.toCaseFolded()].push_back(int(table->names.size()));
                table->names.push_back(std::move(n));
            }
        }
    }
    const auto found = table->byName.constFind(name.toCaseFolded());
    if (found == table->byName.constEnd())
        return nullptr;
    const int position = int(book->sheets().indexOf(const_cast<Worksheet *>(sheet)));
    const DefinedName *global = nullptr;
    for (const int i : *found) {
        const DefinedName &n = table->names[size_t(i)];
        if (n.sheet == position)
            return &n;
        if (n.sheet < 0 && !global)
            global = &n;
    }
    return ownOnly ? nullptr : global;
}

// The sheet a name written with one ('1#楼'!rate) belongs to; nullptr when
// the workbook has no such sheet.
const Worksheet *qualifyingSheet(const Expr &e, const Worksheet *sheet)
{
    const Workbook *book = sheet ? sheet->workbook() : nullptr;
    return book ? book->findSheet(e.ref.sheet) : nullptr;
}

// The defined name a Name expression stands for, seen from `sheet`: one
// written with a sheet is that sheet's own, found only there.
const DefinedName *findDefinedName(const Expr &e, const Worksheet *sheet)
{
    if (!e.ref.hasSheet)
        return findDefinedName(sheet, e.text);
    const Worksheet *own = qualifyingSheet(e, sheet);
    return own ? findDefinedName(own, e.text, true) : nullptr;
}

// The sheet whose names the names in n's formula are: n's own sheet for a
// name of a sheet's scope (2#楼's rate2 = rate*2 reads 2#楼's rate, wherever
// rate2 is read from, as spreadsheet programs read it); else `reading`.
const Worksheet *nameScope(const DefinedName &n, const Worksheet *reading)
{
    const Workbook *book = reading ? reading->workbook() : nullptr;
    if (!book || n.sheet < 0 || n.sheet >= book->sheets().size())
        return reading;
    return book->sheets().at(n.sheet);
}

} // namespace

bool hasOwnName(const Worksheet *sheet, const QString &name) { return findDefinedName(sheet, name, true) != nullptr; }

QString definedNameFormula(const Worksheet *sheet, const QString &name)
{
    const DefinedName *n = findDefinedName(sheet, name);
    return n ? n->text : QString();
}

namespace {

void collectWithNames(const Expr &e, QList<RefSpec> &out, int dRows, int dColumns, const Worksheet *sheet, int depth)
{
    if (e.kind == Expr::Name && !e.text.isEmpty() && depth < 32) {
        if (const DefinedName *n = findDefinedName(e, sheet))
            if (const Expr *x = n->expr())
                collectWithNames(*x, out, 0, 0, nameScope(*n, sheet), depth + 1);
        return;
    }
    if (e.kind == Expr::Ref) {
        out.append(e.ref);
        moveReference(out.last(), dRows, dColumns);
    }
    for (const auto &a : e.args)
        collectWithNames(*a, out, dRows, dColumns, sheet, depth);
}

} // namespace

void collectReferences(const Expr &expr, QList<RefSpec> &out, int dRows, int dColumns, const Worksheet *sheet)
{
    collectWithNames(expr, out, dRows, dColumns, sheet, 0);
}

void collectNameReferences(const Expr &expr, QList<RefSpec> &out, const Worksheet *sheet)
{
    if (expr.kind == Expr::Name) {
        collectWithNames(expr, out, 0, 0, sheet, 0);
        return;
    }
    for (const auto &a : expr.args)
        collectNameReferences(*a, out, sheet);
}

namespace {

struct Matrix;

struct Val {
    enum K { Empty, Num, Str, Bool, Err, Ref, Missing, Arr, Refs } k = Empty;
    double n = 0;
    QString s;
    int err = 0;
    const Worksheet *sheet = nullptr;
    Area area;
    // Arr: the values, row by row; Refs (a union of references): its areas,
    // each a Ref, in one column.
    std::shared_ptr<const Matrix> arr;
    static Val num(double v)
    {
        Val x;
        if (!std::isfinite(v)) {
            x.k = Err;
            x.err = xlErrNum;
            return x;
        }
        x.k = Num;
        x.n = v;
        return x;
    }
    static Val str(const QString &v)
    {
        Val x;
        x.k = Str;
        x.s = v;
        return x;
    }
    static Val boolean(bool b)
    {
        Val x;
        x.k = Bool;
        x.n = b ? 1 : 0;
        return x;
    }
    static Val error(int code)
    {
        Val x;
        x.k = Err;
        x.err = code;
        return x;
    }
};

// An array of values (the result of an operator or a function on arrays),
// row by row. An array over whole columns holds the rows the sheet uses one
// by one, and every other row once as `tail`, one value a column (what the
// empty rows give), so that it costs what the list holds, not a million rows:
// `v` holds the rows `heldAt` names (in order), or, without those, its first
// rows; the rows it does not hold are the tail.
struct Matrix {
    int rows = 0, cols = 0;
    std::vector<Val> v;
    std::vector<Val> tail;      // cols values when v holds fewer than rows rows
    std::vector<int> heldAt;    // the rows v holds, when not its first ones
    const Val &at(int r, int c) const
    {
        if (!heldAt.empty()) {
            const auto it = std::lower_bound(heldAt.begin(), heldAt.end(), r);
            if (it == heldAt.end() || *it != r)
                return tail[size_t(c)];
            r = int(it - heldAt.begin());
        }
        const size_t i = size_t(r) * size_t(cols) + size_t(c);
        return i < v.size() ? v[i] : tail[size_t(c)];
    }
    // How many rows are held one by one; the others are the tail.
    int heldRows() const { return cols ? int(std::min<size_t>(size_t(rows), v.size() / size_t(cols))) : rows; }
    // The row the i-th held row is.
    int heldRow(int i) const { return heldAt.empty() ? i : heldAt[size_t(i)]; }
};

// An array holds at most this many values one by one (a whole column, about
// 90 MB): a larger one gives #NUM! before its memory is taken.
constexpr qint64 kMaxArrayValues = qint64(1) << 20;
// Rows past the sheet's cells are held as a tail only when there are this many of them.
constexpr int kMinTailRows = 4096;

// The memory of arrays let go, kept for the next arrays of a calculation:
// on this kind of machine the first touch of fresh memory costs more than
// filling it, and a whole column's array holds a few megabytes.
constexpr size_t kMaxSpareValues = size_t(1) << 18;   // about 20 MB in all
thread_local std::vector<std::vector<Val>> t_spareValues;

// A buffer for at least n values, empty.
std::vector<Val> valueBuffer(size_t n)
{
    for (auto it = t_spareValues.begin(); it != t_spareValues.end(); ++it)
        if (it->capacity() >= n) {
            std::vector<Val> v = std::move(*it);
            t_spareValues.erase(it);
            return v;
        }
    std::vector<Val> v;
    v.reserve(n);
    return v;
}

void keepBuffer(std::vector<Val> &&v)
{
    v.clear();
    size_t kept = v.capacity();
    for (const auto &spare : t_spareValues)
        kept += spare.capacity();
    if (kept <= kMaxSpareValues)
        t_spareValues.push_back(std::move(v));
}

Val arrayVal(Matrix m)
{
    Val x;
    x.k = Val::Arr;
    x.arr = std::shared_ptr<const Matrix>(new Matrix(std::move(m)), [](const Matrix *p) {
        keepBuffer(std::move(const_cast<Matrix *>(p)->v));
        delete p;
    });
    return x;
}

Val fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Val();
    if (isError(v))
        return Val::error(errorCode(v));
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Val::boolean(v.toBool());
    case QMetaType::QString:
        return Val::str(v.toString());
    default:
        break;
    }
    bool ok = false;
    double d = v.toDouble(&ok);
    return ok ? Val::num(d) : Val::str(v.toString());
}

QVariant toVariant(const Val &v)
{
    switch (v.k) {
    case Val::Num:
        return v.n == 0 ? QVariant(0.0) : QVariant(v.n);
    case Val::Str:
        return v.s;
    case Val::Bool:
        return v.n != 0;
    case Val::Err:
        return errorValue(v.err);
    default:
        return QVariant(0.0); // a formula that gives a blank shows 0
    }
}

class Evaluator {
public:
    Evaluator(const Worksheet *sheet, int row, int col, int dRows, int dColumns)
        : m_sheet(sheet), m_row(row), m_col(col), m_dRows(dRows), m_dColumns(dColumns)
    {
    }

    Val eval(const Expr &e)
    {
        for (const auto &[arg, value] : m_given)
            if (arg == &e)
                return value;
        switch (e.kind) {
        case Expr::Num:
            return Val::num(e.number);
        case Expr::Str:
            return Val::str(e.text);
        case Expr::Bool:
            return Val::boolean(e.number != 0);
        case Expr::Err:
            return Val::error(e.error);
        case Expr::Name:
            if (e.text.isEmpty()) {
                Val m;
                m.k = Val::Missing;
                return m;
            }
            return nameVal(e);
        case Expr::Ref:
            return refVal(e.ref);
        case Expr::Array: {
            Matrix m;
            m.rows = e.rows;
            m.cols = e.columns;
            m.v.reserve(e.args.size());
            for (const auto &x : e.args)
                m.v.push_back(eval(*x));
            return arrayVal(std::move(m));
        }
        case Expr::Union: {
            // The areas of every reference joined; anything else is no union.
            Matrix m;
            m.cols = 1;
            for (const auto &x : e.args) {
                const Val v = eval(*x);
                if (v.k == Val::Ref)
                    m.v.push_back(v);
                else if (v.k == Val::Refs)
                    m.v.insert(m.v.end(), v.arr->v.begin(), v.arr->v.end());
                else
                    return v.k == Val::Err ? v : Val::error(xlErrValue);
            }
            m.rows = int(m.v.size());
            Val u = arrayVal(std::move(m));
            u.k = Val::Refs;
            return u;
        }
        case Expr::Neg:
        case Expr::Percent: {
            Val a = eval(*e.args[0]);
            auto apply = [&](const Val &x) {
                double d;
                if (!toNumber(x, d))
                    return x.k == Val::Err ? x : Val::error(xlErrValue);
                return Val::num(e.kind == Expr::Neg ? -d : d / 100);
            };
            if (elementwiseOperands({a}))
                return elementwise(operands({a}), [&](const std::vector<Val> &x) { return apply(x[0]); });
            return apply(scalar(a));
        }
        case Expr::Plus:
            return eval(*e.args[0]);
        case Expr::Bin:
            return binary(e);
        case Expr::Func:
            return call(e);
        }
        return Val::error(xlErrValue);
    }

    Val scalar(const Val &v)
    {
        if (v.k == Val::Arr)
            return v.arr->rows == 0 || v.arr->cols == 0 ? Val::error(xlErrValue) : v.arr->at(0, 0);
        if (v.k == Val::Refs)
            return Val::error(xlErrValue);
        if (v.k != Val::Ref)
            return v;
        const Area &a = v.area;
        if (a.top == a.bottom && a.left == a.right)
            return cell(v.sheet, a.top, a.left);
        // Implicit intersection with the formula's row or column.
        if (a.left == a.right && m_row >= a.top && m_row <= a.bottom && v.sheet == m_sheet)
            return cell(v.sheet, m_row, a.left);
        if (a.top == a.bottom && m_col >= a.left && m_col <= a.right && v.sheet == m_sheet)
            return cell(v.sheet, a.top, m_col);
        if (a.left == a.right && m_row >= a.top && m_row <= a.bottom)
            return cell(v.sheet, m_row, a.left);
        if (a.top == a.bottom && m_col >= a.left && m_col <= a.right)
            return cell(v.sheet, a.top, m_col);
        // No cell of the range meets the formula's row or column: the
        // formula wants an array of values (one meant to be entered as an
        // array formula), which the engine does not evaluate.
        if (!arrayAsError)
            throw NotEvaluated{xlErrValue};
        return Val::error(xlErrValue);
    }

    // Evaluating again for a formula without a stored value: an array where
    // one value is wanted is #VALUE!, as the spreadsheet gives it outside an
    // array formula (IFERROR can catch it).
    bool arrayAsError = false;

    // The first value of what an array formula gives: an array's first
    // element, a range's first cell (a formula of one cell shows that).
    Val firstValue(const Val &v)
    {
        if (v.k == Val::Ref)
            return cell(v.sheet, v.area.top, v.area.left);
        return scalar(v);
    }

    // Evaluating element by element: the whole formula (an array formula) or
    // the arguments of a function that takes arrays (ArrayMode).
    bool m_arrayMode = false;
    struct ArrayMode {
        ArrayMode(Evaluator &ev, bool on) : ev(ev), was(ev.m_arrayMode) { ev.m_arrayMode = was || on; }
        ~ArrayMode() { ev.m_arrayMode = was; }
        Evaluator &ev;
        bool was;
    };

    // ---- arrays of values, as functions take them
    //
    // A function's argument is one value, a range (Val::Ref) or an array
    // (Val::Arr, what operators and functions give on arrays). A function
    // that takes an argument as a whole (takesArrays) reads it with
    // forEachValue or valueAt, whichever of the two it is; other arguments
    // come one value at a time (sarg, numArg, textArg), the evaluator
    // repeating the call for each value of an array there (callElementwise).

    // More than one value: an array or a range of several cells.
    static bool isMulti(const Val &v)
    {
        return v.k == Val::Arr || (v.k == Val::Ref && (v.area.rows() > 1 || v.area.columns() > 1));
    }
    // Rows and columns of a range or an array; 1 by 1 for one value.
    static void extent(const Val &v, int &rows, int &cols)
    {
        rows = cols = 1;
        if (v.k == Val::Ref) {
            rows = v.area.rows();
            cols = v.area.columns();
        } else if (v.k == Val::Arr) {
            rows = v.arr->rows;
            cols = v.arr->cols;
        }
    }
    // The value at (r, c), 0-based, of a range or an array; one value stands
    // for every position, a single row (column) for every row (column), and a
    // position past the array's end is #N/A, as arrays of different sizes meet.
    Val valueAt(const Val &v, int r, int c)
    {
        int rows, cols;
        extent(v, rows, cols);
        if (rows == 1)
            r = 0;
        if (cols == 1)
            c = 0;
        if (r >= rows || c >= cols)
            return Val::error(xlErrNA);
        if (v.k == Val::Ref)
            return cell(v.sheet, v.area.top + r, v.area.left + c);
        if (v.k == Val::Arr)
            return v.arr->at(r, c);
        if (v.k == Val::Refs)
            return Val::error(xlErrValue);
        return v.k == Val::Missing ? Val() : v;
    }
    // Visits the values of a range (its filled cells, or every cell with
    // withBlanks), of a union (each of its areas in turn), of an array (every
    // value) or one value, with their 0-based row and column in their area.
    template <typename F>
    void forEachValue(const Val &v, bool withBlanks, F f)
    {
        if (v.k == Val::Ref) {
            forCells(v, withBlanks, [&](const Val &x, int r, int c) { f(x, r - v.area.top, c - v.area.left); });
        } else if (v.k == Val::Refs) {
            for (const Val &part : v.arr->v)
                forEachValue(part, withBlanks, f);
        } else if (v.k == Val::Arr) {
            const Matrix &m = *v.arr;
            // A tail of blanks is passed over unless blanks are wanted.
            const bool blankTail = std::all_of(m.tail.begin(), m.tail.end(), [](const Val &x) { return x.k == Val::Empty; });
            const int held = m.heldRows();
            if (!withBlanks && blankTail) {
                for (int i = 0; i < held; ++i)
                    for (int c = 0; c < m.cols; ++c)
                        f(m.v[size_t(i) * size_t(m.cols) + size_t(c)], m.heldRow(i), c);
                return;
            }
            int i = 0; // the next held row
            for (int r = 0; r < m.rows; ++r) {
                const bool isHeld = i < held && m.heldRow(i) == r;
                for (int c = 0; c < m.cols; ++c)
                    f(isHeld ? m.v[size_t(i) * size_t(m.cols) + size_t(c)] : m.tail[size_t(c)], r, c);
                i += isHeld;
            }
        } else
            f(v, 0, 0);
    }
    // Reads the cells of a range row by row from its top, the rows never
    // going back: the sheet's rows are walked, not looked up cell by cell.
    class RangeReader {
    public:
        explicit RangeReader(const Val &ref) : m_ref(ref), m_row(ref.sheet->rowMap().lower_bound(ref.area.top)) {}
        // The value at (r, c) from the range's corner.
        Val at(int r, int c)
        {
            const int row = m_ref.area.top + r, col = m_ref.area.left + c;
            const auto &rows = m_ref.sheet->rowMap();
            while (m_row != rows.end() && m_row->first < row)
                ++m_row;
            if (m_row == rows.end() || m_row->first != row)
                return Val();
            const std::vector<Cell> &cells = m_row->second.cells;
            const auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const Cell &x, int k) { return x.col < k; });
            return it == cells.end() || it->col != col ? Val() : fromVariant(m_ref.sheet->cellValue(row, *it));
        }

    private:
        const Val &m_ref;
        std::map<int, RowData>::const_iterator m_row;
    };
    // A reader for each argument that is a range of `rows` rows and `cols` or one column.
    static std::vector<std::optional<RangeReader>> readersOf(const std::vector<Val> &args, int rows, int cols)
    {
        std::vector<std::optional<RangeReader>> readers(args.size());
        for (size_t i = 0; i < args.size(); ++i)
            if (args[i].k == Val::Ref && args[i].area.rows() == rows && (args[i].area.columns() == cols || args[i].area.columns() == 1))
                readers[i].emplace(args[i]);
        return readers;
    }
    static Val readAt(std::optional<RangeReader> &reader, const Val &v, int r, int c)
    {
        return reader->at(r, v.area.columns() == 1 ? 0 : c);
    }

    // The rows, in order, that the arguments of an array of `rows` rows
    // (meeting element by element) give one by one: every row, or, where
    // enough rows are alike, only those that may differ from them. Alike are
    // a range's rows that hold no cell of its sheet (empty), an array's tail,
    // and past the end of a shorter argument (#N/A); one row stands for every
    // row. So the cost follows the cells the sheet holds, not the span
    // between them (a value in the sheet's last row beside a short list).
    // None: every row is held.
    static std::optional<std::vector<int>> heldRows(const std::vector<Val> &args, int rows)
    {
        std::vector<int> held;
        for (const Val &a : args) {
            int r, c;
            extent(a, r, c);
            if (r == 1)
                continue;
            if (a.k == Val::Arr && a.arr->heldRows() == rows)
                return std::nullopt; // an array of no tail: taken row by row
            if (r < rows || a.k == Val::Arr) {
                // A shorter argument's rows (past them it is #N/A), or the rows an array holds.
                const int n = r < rows ? r : a.arr->heldRows();
                for (int i = 0; i < n; ++i)
                    held.push_back(r < rows ? i : a.arr->heldRow(i));
            } else if (a.k == Val::Ref) {
                const auto &map = a.sheet->rowMap();
                for (auto it = map.lower_bound(a.area.top); it != map.end() && it->first <= a.area.bottom; ++it)
                    held.push_back(it->first - a.area.top);
            }
        }
        std::sort(held.begin(), held.end());
        held.erase(std::unique(held.begin(), held.end()), held.end());
        if (rows - qint64(held.size()) < kMinTailRows)
            return std::nullopt;
        return held;
    }
    // The first row `held` (heldRows) does not name.
    static int firstRowNotHeld(const std::vector<int> &held)
    {
        int r = 0;
        while (size_t(r) < held.size() && held[size_t(r)] == r)
            ++r;
        return r;
    }
    // fn applied to the values at each position of the arguments: an array as
    // large as the largest of them. The rows alike past the sheet's cells are
    // given once, as its tail (#NUM! past kMaxArrayValues values held).
    template <typename F>
    Val elementwise(const std::vector<Val> &args, F fn)
    {
        int rows = 1, cols = 1;
        for (const Val &a : args) {
            int r, c;
            extent(a, r, c);
            rows = std::max(rows, r);
            cols = std::max(cols, c);
        }
        const std::optional<std::vector<int>> some = heldRows(args, rows);
        std::vector<int> heldAt = some ? *some : std::vector<int>();
        const qint64 held = some ? qint64(heldAt.size()) : rows;
        if (held * cols > kMaxArrayValues)
            return Val::error(xlErrNum);
        Matrix m;
        m.rows = rows;
        m.cols = cols;
        m.v = valueBuffer(size_t(held) * size_t(cols));
        std::vector<Val> at(args.size());
        auto readers = readersOf(args, rows, cols);
        for (qint64 k = 0; k < held; ++k) {
            const int r = some ? heldAt[size_t(k)] : int(k);
            for (int c = 0; c < cols; ++c) {
                for (size_t i = 0; i < args.size(); ++i)
                    at[i] = readers[i] ? readAt(readers[i], args[i], r, c) : valueAt(args[i], r, c);
                m.v.push_back(fn(at));
            }
        }
        if (held < rows) {
            const int tailRow = firstRowNotHeld(heldAt);
            for (int c = 0; c < cols; ++c) {
                for (size_t i = 0; i < args.size(); ++i)
                    at[i] = valueAt(args[i], tailRow, c);
                m.tail.push_back(fn(at));
            }
            // Held rows that are the array's first ones need no list of their rows.
            if (!heldAt.empty() && heldAt.back() != int(heldAt.size()) - 1)
                m.heldAt = std::move(heldAt);
        }
        return arrayVal(std::move(m));
    }

    // Whether an operator (a function's arguments) meets the operands
    // element by element: in an array formula a range or an array; in any
    // formula an array (of a constant such as {1;2;3}), where a range still
    // meets the formula's row or column (operands).
    bool elementwiseOperands(const std::vector<Val> &xs) const
    {
        for (const Val &x : xs)
            if (m_arrayMode ? isMulti(x) : x.k == Val::Arr)
                return true;
        return false;
    }
    std::vector<Val> operands(std::vector<Val> xs)
    {
        if (!m_arrayMode)
            for (Val &x : xs)
                if (x.k != Val::Arr)
                    x = scalar(x);
        return xs;
    }

private:
    Val cell(const Worksheet *sheet, int r, int c) { return fromVariant(sheet->cellValue(r, c)); }

    // A defined name stands for its formula, evaluated where the name is used;
    // its references are as written (a name's are absolute as a rule).
    Val nameVal(const Expr &e)
    {
        const DefinedName *n = findDefinedName(e, m_nameScope ? m_nameScope : m_sheet);
        // A name written with its sheet that is not there (the sheet, or its
        // name of that scope, as another program may read it): what the
        // engine does not evaluate, as such formulas were before.
        if (!n && e.ref.hasSheet)
            throw NotEvaluated{xlErrName};
        if (!n)
            return Val::error(xlErrName);
        const Expr *x = n->expr();
        if (!x || !x->evaluable || m_nameDepth >= 32)
            throw NotEvaluated{xlErrName};
        struct Restore {
            Evaluator &ev;
            int dRows, dColumns;
            const Worksheet *scope;
            ~Restore()
            {
                ev.m_dRows = dRows;
                ev.m_dColumns = dColumns;
                ev.m_nameScope = scope;
                --ev.m_nameDepth;
            }
        } restore{*this, m_dRows, m_dColumns, m_nameScope};
        ++m_nameDepth;
        m_dRows = m_dColumns = 0;
        m_nameScope = nameScope(*n, m_nameScope ? m_nameScope : m_sheet);
        return eval(*x);
    }

    Val refVal(const RefSpec &ref)
    {
        const Worksheet *sheet = m_sheet;
        if (ref.hasSheet) {
            const Workbook *book = m_sheet->workbook();
            if (const int colon = int(ref.sheet.indexOf(QLatin1Char(':'))); colon >= 0) {
                // A 3-D reference (Sheet1:Sheet3!A1; no sheet's name holds
                // a colon): #REF! when a sheet it names is not there, as a
                // reference to one sheet gives; over sheets that are there,
                // what the engine does not evaluate.
                if (!book || !book->findSheet(ref.sheet.left(colon)) || !book->findSheet(ref.sheet.mid(colon + 1)))
                    return Val::error(xlErrRef);
                throw NotEvaluated{xlErrName};
            }
            sheet = book ? book->findSheet(ref.sheet) : nullptr;
            if (!sheet || sheet->isChartSheet())
                return Val::error(xlErrRef);
        }
        int r1, c1, r2, c2;
        if (!movedCorners(ref, m_dRows, m_dColumns, r1, c1, r2, c2))
            return Val::error(xlErrRef);
        Val v;
        v.k = Val::Ref;
        v.sheet = sheet;
        v.area = Area{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
        return v;
    }

    static bool toNumber(const Val &v, double &d)
    {
        switch (v.k) {
        case Val::Num:
        case Val::Bool:
            d = v.n;
            return true;
        case Val::Empty:
        case Val::Missing:
            d = 0;
            return true;
        case Val::Str:
            return textAsNumber(v.s, d);
        default:
            return false;
        }
    }
    static QString toText(const Val &v)
    {
        switch (v.k) {
        case Val::Num:
            return numberText(v.n);
        case Val::Str:
            return v.s;
        case Val::Bool:
            return v.n != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        default:
            return QString();
        }
    }

    // Visits every cell of a range (only cells that exist, plus blanks when wanted).
    template <typename F>
    void forCells(const Val &ref, bool withBlanks, F f)
    {
        const Worksheet *sh = ref.sheet;
        const Area &a = ref.area;
        const Area &box = a;
        if (!withBlanks) {
            const auto &rows = sh->rowMap();
            for (auto it = rows.lower_bound(box.top); it != rows.end() && it->first <= box.bottom; ++it) {
                for (const Cell &c : it->second.cells) {
                    if (c.col < box.left)
                        continue;
                    if (c.col > box.right)
                        break;
                    if (!c.isEmpty())
                        f(fromVariant(sh->cellValue(it->first, c)), it->first, c.col);
                }
            }
            return;
        }
        qint64 n = qint64(a.rows()) * a.columns();
        if (n > 5000000) {
            f(Val::error(xlErrNum), a.top, a.left);
            return;
        }
        // The cells that exist are read, the others are blanks without a look-up.
        const auto &rows = sh->rowMap();
        auto it = rows.lower_bound(a.top);
        const Val blank;
        for (int r = a.top; r <= a.bottom; ++r) {
            const std::vector<Cell> *cells = it != rows.end() && it->first == r ? &(it++)->second.cells : nullptr;
            auto c0 = cells ? std::lower_bound(cells->begin(), cells->end(), a.left, [](const Cell &x, int col) { return x.col < col; })
                            : std::vector<Cell>::const_iterator();
            for (int c = a.left; c <= a.right; ++c) {
                if (cells && c0 != cells->end() && c0->col == c)
                    f(fromVariant(sh->cellValue(r, *c0++)), r, c);
                else
                    f(blank, r, c);
            }
        }
    }

    // Numbers of the arguments as SUM takes them: references give their numbers only,
    // direct arguments are converted (a text that is no number gives #VALUE!).
    bool collectNumbers(const Expr &call, std::vector<double> &out, Val &err, bool countOnly = false)
    {
        for (const auto &argE : call.args) {
            Val a = eval(*argE);
            if (a.k == Val::Arr && !a.arr->tail.empty()) {
                // An array over whole columns: the rows held, then each value of
                // its tail once for every row it stands for.
                const Matrix &m = *a.arr;
                const size_t tailRows = size_t(m.rows - m.heldRows());
                for (const std::vector<Val> *part : {&m.v, &m.tail})
                    for (const Val &v : *part) {
                        if (v.k == Val::Err && !countOnly) {
                            err = v;
                            return false;
                        }
                        if (v.k == Val::Num)
                            out.insert(out.end(), part == &m.v ? 1 : tailRows, v.n);
                    }
                continue;
            }
            if (a.k == Val::Ref || a.k == Val::Arr || a.k == Val::Refs) {
                // Of a range, a union or an array only the numbers count (no texts, no truth values).
                bool bad = false;
                forEachValue(a, false, [&](const Val &v, int, int) {
                    if (bad)
                        return;
                    if (v.k == Val::Err && !countOnly) {
                        err = v;
                        bad = true;
                    } else if (v.k == Val::Num)
                        out.push_back(v.n);
                });
                if (bad)
                    return false;
            } else if (a.k == Val::Err) {
                if (countOnly)
                    continue;
                err = a;
                return false;
            } else if (a.k == Val::Missing) {
                continue;
            } else {
                double d;
                if (toNumber(a, d))
                    out.push_back(d);
                else if (!countOnly) {
                    err = Val::error(xlErrValue);
                    return false;
                }
            }
        }
        return true;
    }

    static int typeRank(const Val &v)
    {
        switch (v.k) {
        case Val::Num:
        case Val::Empty:
            return 0;
        case Val::Str:
            return 1;
        case Val::Bool:
            return 2;
        default:
            return 3;
        }
    }

    // The order of two values: numbers (blank as 0), then texts in the
    // engine's collation (collation.h), then truth values, then errors.
    // `equality`: whether they are the same value, as "=" asks: texts equal
    // without regard to case (ａ and a are neither equal nor apart in order).
    static int compareVals(Val a, Val b, bool equality = false)
    {
        if (a.k == Val::Empty) {
            if (b.k == Val::Str)
                a = Val::str(QString());
            else if (b.k == Val::Bool)
                a = Val::boolean(false);
            else
                a = Val::num(0);
        }
        if (b.k == Val::Empty) {
            if (a.k == Val::Str)
                b = Val::str(QString());
            else if (a.k == Val::Bool)
                b = Val::boolean(false);
            else
                b = Val::num(0);
        }
        int ra = typeRank(a), rb = typeRank(b);
        if (ra != rb)
            return ra < rb ? -1 : 1;
        if (a.k == Val::Str)
            return equality ? (a.s.compare(b.s, Qt::CaseInsensitive) == 0 ? 0 : 1) : collateTexts(a.s, b.s);
        return compareNumbers(a.n, b.n);
    }

    Val binary(const Expr &e)
    {
        Val a = eval(*e.args[0]);
        Val b = eval(*e.args[1]);
        if (elementwiseOperands({a, b}))
            return elementwise(operands({a, b}), [&](const std::vector<Val> &x) { return binaryValues(e.text, x[0], x[1]); });
        return binaryValues(e.text, scalar(a), scalar(b));
    }

    Val binaryValues(const QString &op, Val a, Val b)
    {
        if (a.k == Val::Missing)
            a = Val();
        if (b.k == Val::Missing)
            b = Val();
        if (a.k == Val::Err)
            return a;
        if (b.k == Val::Err)
            return b;
        if (op == "&")
            return Val::str(toText(a) + toText(b));
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
            const int c = compareVals(a, b, op == "=" || op == "<>");
            bool r = op == "=" ? c == 0 : op == "<>" ? c != 0 : op == "<" ? c < 0 : op == ">" ? c > 0
                                                                  : op == "<=" ? c <= 0 : c >= 0;
            return Val::boolean(r);
        }
        double x, y;
        if (!toNumber(a, x) || !toNumber(b, y))
            return Val::error(xlErrValue);
        if (op == "+")
            return Val::num(x + y);
        if (op == "-")
            return Val::num(x - y);
        if (op == "*")
            return Val::num(x * y);
        if (op == "/")
            return y == 0 ? Val::error(xlErrDiv0) : Val::num(x / y);
        if (op == "^") {
            if (x == 0 && y == 0)
                return Val::error(xlErrNum);
            if (x == 0 && y < 0)
                return Val::error(xlErrDiv0);
            return Val::num(std::pow(x, y));
        }
        return Val::error(xlErrValue);
    }

    Val arg(const Expr &call, int i) { return i < int(call.args.size()) ? eval(*call.args[i]) : Val(); }
    Val sarg(const Expr &call, int i) { return scalar(arg(call, i)); }
    bool numArg(const Expr &call, int i, double &d, Val &err, double def = 0)
    {
        if (i >= int(call.args.size())) {
            d = def;
            return true;
        }
        Val v = sarg(call, i);
        if (v.k == Val::Missing) {
            d = def;
            return true;
        }
        if (v.k == Val::Err) {
            err = v;
            return false;
        }
        if (!toNumber(v, d)) {
            err = Val::error(xlErrValue);
            return false;
        }
        return true;
    }
    bool textArg(const Expr &call, int i, QString &s, Val &err)
    {
        Val v = sarg(call, i);
        if (v.k == Val::Err) {
            err = v;
            return false;
        }
        s = toText(v);
        return true;
    }
    static bool truthy(const Val &v, bool &b)
    {
        switch (v.k) {
        case Val::Num:
        case Val::Bool:
            b = v.n != 0;
            return true;
        case Val::Empty:
        case Val::Missing:
            b = false;
            return true;
        case Val::Str:
            if (v.s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
                b = true;
                return true;
            }
            if (v.s.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                b = false;
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    static double roundDigits(double v, int digits, int mode) // 0 nearest, 1 up (away), 2 down (toward 0)
    {
        double f = std::pow(10.0, digits);
        double x = v * f;
        // Guard against representation noise (2.675*100 = 267.49999...).
        double nx = std::round(x * 1e6) / 1e6;
        if (std::fabs(nx - x) < 1e-6 * std::max(1.0, std::fabs(x)))
            x = nx;
        double r;
        if (mode == 0)
            r = std::round(x);
        else if (mode == 1)
            r = x < 0 ? -std::ceil(-x) : std::ceil(x);
        else
            r = std::trunc(x);
        return r / f;
    }

    // A place in a table as a whole number (a place far beyond any table stays beyond it).
    static int place(double x) { return int(std::clamp(std::trunc(x), -1.0, 2e9)); }

    // The value at (r, c), 1-based, of a range or an array; #REF! outside it.
    Val lookupCell(const Val &ref, int r, int c)
    {
        int rows, cols;
        extent(ref, rows, cols);
        if (r < 1 || c < 1 || r > rows || c > cols)
            return Val::error(xlErrRef);
        return valueAt(ref, r - 1, c - 1);
    }

    Val call(const Expr &e);
    Val callFunctions(const Expr &e); // the functions of formula_functions.cpp
    Val callElementwise(const Expr &e, bool constantsOnly);
    Val callFunction(const Expr &e);

    const Worksheet *m_sheet;
    int m_row, m_col;
    int m_dRows, m_dColumns;    // how far the references of a shared formula are moved
    int m_nameDepth = 0;        // defined names being evaluated, one inside the other
    // Whose names the names being read are, inside a name's formula (the
    // name's own sheet for one of a sheet's scope); nullptr: m_sheet's.
    const Worksheet *m_nameScope = nullptr;
    // Arguments evaluated already, given to the function being called (one
    // value of an array at a time): eval returns these for their expressions.
    std::vector<std::pair<const Expr *, Val>> m_given;
};

Val Evaluator::call(const Expr &e)
{
    if (m_arrayMode)
        return callElementwise(e, false);
    // In any formula a function given an array constant where it takes one
    // value gives an array of results: SUM(COUNTIF(A1:A9,{"a","b"})).
    if (e.containsArray && !forcesArrays(e.text))
        for (int i = 0; i < int(e.args.size()); ++i)
            if (e.args[size_t(i)]->containsArray && !takesArrays(e.text, i))
                return callElementwise(e, true);
    ArrayMode arrays(*this, forcesArrays(e.text));
    return callFunction(e);
}

// A function given an array where it takes one value is evaluated for each
// value (positions as in elementwise); those arguments are evaluated once,
// first. In an array formula every such argument is; otherwise
// (constantsOnly) only those holding an array constant, and a range among
// them meets the formula's row or column.
Val Evaluator::callElementwise(const Expr &e, bool constantsOnly)
{
    const int n = int(e.args.size());
    std::vector<Val> values;
    std::vector<int> which;
    for (int i = 0; i < n; ++i) {
        if (takesArrays(e.text, i) || (constantsOnly && !e.args[size_t(i)]->containsArray))
            continue;
        values.push_back(eval(*e.args[i]));
        which.push_back(i);
    }
    const bool multi = elementwiseOperands(values);
    if (multi)
        values = operands(std::move(values));
    const size_t base = m_given.size();
    struct Restore {
        std::vector<std::pair<const Expr *, Val>> &given;
        size_t size;
        ~Restore() { given.resize(size); }
    } restore{m_given, base};
    for (size_t k = 0; k < which.size(); ++k)
        m_given.emplace_back(e.args[which[k]].get(), values[k]);
    if (!multi)
        return callFunction(e);
    return elementwise(values, [&](const std::vector<Val> &at) {
        for (size_t k = 0; k < at.size(); ++k)
            m_given[base + k].second = at[k];
        return firstValue(callFunction(e));
    });
}

Val Evaluator::callFunction(const Expr &e)
{
    const QString &f = e.text;
    const int n = int(e.args.size());
    Val err;
    auto need = [&](int lo, int hi) { return n >= lo && n <= hi; };

    if (functions::known(f))
        return callFunctions(e);
    if (f == "SUM" || f == "AVERAGE" || f == "MIN" || f == "MAX" || f == "PRODUCT" || f == "COUNT") {
        std::vector<double> xs;
        if (!collectNumbers(e, xs, err, f == "COUNT"))
            return err;
        if (f == "COUNT")
            return Val::num(double(xs.size()));
        if (f == "SUM") {
            double s = 0;
            for (double x : xs)
                s += x;
            return Val::num(s);
        }
        if (f == "PRODUCT") {
            double s = xs.empty() ? 0 : 1;
            for (double x : xs)
                s *= x;
            return Val::num(s);
        }
        if (f == "AVERAGE") {
            if (xs.empty())
                return Val::error(xlErrDiv0);
            double s = 0;
            for (double x : xs)
                s += x;
            return Val::num(s / double(xs.size()));
        }
        if (xs.empty())
            return Val::num(0);
        double m = xs[0];
        for (double x : xs)
            m = f == "MIN" ? std::min(m, x) : std::max(m, x);
        return Val::num(m);
    }
    if (f == "COUNTA" || f == "COUNTBLANK") {
        double count = 0;
        // A range's filled cells are visited; its blanks are the others.
        auto countRange = [&](const Val &v) {
            if (f == "COUNTA")
                forCells(v, false, [&](const Val &x, int, int) {
                    if (x.k != Val::Empty)
                        count += 1;
                });
            else {
                double filled = 0;
                forCells(v, false, [&](const Val &x, int, int) {
                    if (!(x.k == Val::Empty || (x.k == Val::Str && x.s.isEmpty())))
                        filled += 1;
                });
                count += double(v.area.rows()) * v.area.columns() - filled;
            }
        };
        for (const auto &a : e.args) {
            Val v = eval(*a);
            if (v.k == Val::Arr) {
                forEachValue(v, true, [&](const Val &x, int, int) {
                    const bool blank = x.k == Val::Empty || (f == "COUNTBLANK" && x.k == Val::Str && x.s.isEmpty());
                    if (blank == (f == "COUNTBLANK"))
                        count += 1;
                });
            } else if (v.k == Val::Ref) {
                countRange(v);
            } else if (v.k == Val::Refs) {
                for (const Val &part : v.arr->v)
                    countRange(part);
            } else if (f == "COUNTA" && v.k != Val::Missing)
                count += 1;
            else if (f == "COUNTBLANK")
                return Val::error(xlErrValue);
        }
        return Val::num(count);
    }
    if (f == "SUMPRODUCT") {
        // Arrays of one size, multiplied position by position and added;
        // what is not a number counts 0, an error is the result.
        std::vector<Val> arrays;
        for (const auto &a : e.args) {
            Val v = eval(*a);
            if (v.k == Val::Err)
                return v;
            if (v.k == Val::Missing)
                return Val::error(xlErrValue);
            arrays.push_back(v);
        }
        if (arrays.empty())
            return Val::error(xlErrValue);
        int rows, cols;
        extent(arrays[0], rows, cols);
        for (const Val &v : arrays) {
            int r, c;
            extent(v, r, c);
            if (r != rows || c != cols)
                return Val::error(xlErrValue);
        }
        // The rows without cells are alike: their products are added once, times their count.
        const std::optional<std::vector<int>> some = heldRows(arrays, rows);
        const int held = some ? int(some->size()) : rows;
        if (qint64(held) * cols > 5000000)
            return Val::error(xlErrNum);
        double s = 0;
        auto readers = readersOf(arrays, rows, cols);
        for (int k = 0; k < std::min(held + 1, rows); ++k) {
            // The held rows in order, then one row of the others standing for them all.
            const int i = !some ? k : k < held ? (*some)[size_t(k)] : firstRowNotHeld(*some);
            for (int j = 0; j < cols; ++j) {
                double p = 1;
                for (size_t a = 0; a < arrays.size(); ++a) {
                    Val v = readers[a] && k < held ? readAt(readers[a], arrays[a], i, j) : valueAt(arrays[a], i, j);
                    if (v.k == Val::Err)
                        return v;
                    p *= v.k == Val::Num ? v.n : 0;
                }
                s += k < held ? p : p * double(rows - held);
            }
        }
        return Val::num(s);
    }
    if (f == "IF") {
        if (!need(1, 3))
            return Val::error(xlErrValue);
        Val c = sarg(e, 0);
        if (c.k == Val::Err)
            return c;
        bool b;
        if (!truthy(c, b)) {
            double d;
            if (c.k == Val::Str && textToNumber(c.s, d))
                return Val::error(xlErrValue);
            return Val::error(xlErrValue);
        }
        // Only the chosen branch is evaluated, and only once: nested IFs stay linear.
        const int chosen = b ? 1 : 2;
        if (n <= chosen)
            return Val::boolean(b);
        Val v = eval(*e.args[chosen]);
        return v.k == Val::Missing ? Val::num(0) : v;
    }
    if (f == "IFERROR") {
        if (!need(2, 2))
            return Val::error(xlErrValue);
        Val v = sarg(e, 0);
        return v.k == Val::Err ? eval(*e.args[1]) : v;
    }
    if (f == "ISERROR" || f == "ISERR" || f == "ISNA" || f == "ISNUMBER" || f == "ISTEXT" || f == "ISBLANK"
        || f == "ISLOGICAL" || f == "ISNONTEXT") {
        if (!need(1, 1))
            return Val::error(xlErrValue);
        Val v = sarg(e, 0);
        bool r = false;
        if (f == "ISERROR")
            r = v.k == Val::Err;
        else if (f == "ISERR")
            r = v.k == Val::Err && v.err != xlErrNA;
        else if (f == "ISNA")
            r = v.k == Val::Err && v.err == xlErrNA;
        else if (f == "ISNUMBER")
            r = v.k == Val::Num;
        else if (f == "ISTEXT")
            r = v.k == Val::Str;
        else if (f == "ISNONTEXT")
            r = v.k != Val::Str;
        else if (f == "ISLOGICAL")
            r = v.k == Val::Bool;
        else
            r = v.k == Val::Empty;
        return Val::boolean(r);
    }
    if (f == "AND" || f == "OR") {
        bool acc = f == "AND";
        bool any = false;
        for (const auto &a : e.args) {
            Val v = eval(*a);
            auto take = [&](const Val &x) -> bool {
                if (x.k == Val::Err) {
                    err = x;
                    return false;
                }
                if (x.k == Val::Empty || x.k == Val::Str)
                    return true;
                bool b = x.n != 0;
                any = true;
                acc = f == "AND" ? (acc && b) : (acc || b);
                return true;
            };
            if (v.k == Val::Ref || v.k == Val::Arr || v.k == Val::Refs) {
                bool ok = true;
                forEachValue(v, false, [&](const Val &x, int, int) {
                    if (ok)
                        ok = take(x);
                });
                if (!ok)
                    return err;
            } else {
                if (v.k == Val::Str) {
                    bool b;
                    if (!truthy(v, b))
                        return Val::error(xlErrValue);
                    v = Val::boolean(b);
                }
                if (!take(v))
                    return err;
            }
        }
        if (!any)
            return Val::error(xlErrValue);
        return Val::boolean(acc);
    }
    if (f == "NOT") {
        Val v = sarg(e, 0);
        if (v.k == Val::Err)
            return v;
        bool b;
        if (!truthy(v, b))
            return Val::error(xlErrValue);
        return Val::boolean(!b);
    }
    if (f == "TRUE")
        return Val::boolean(true);
    if (f == "FALSE")
        return Val::boolean(false);
    if (f == "NA")
        return Val::error(xlErrNA);
    if (f == "PI")
        return Val::num(M_PI);
    if (f == "ROUND" || f == "ROUNDUP" || f == "ROUNDDOWN") {
        double v, d;
        if (!need(1, 2) || !numArg(e, 0, v, err) || !numArg(e, 1, d, err))
            return err.k == Val::Err ? err : Val::error(xlErrValue);
        return Val::num(roundDigits(v, int(std::trunc(d)), f == "ROUND" ? 0 : f == "ROUNDUP" ? 1 : 2));
    }
    if (f == "TRUNC") {
        double v, d;
        if (!numArg(e, 0, v, err) || !numArg(e, 1, d, err))
            return err;
        return Val::num(roundDigits(v, int(std::trunc(d)), 2));
    }
    if (f == "CEILING" || f == "FLOOR") {
        double v, s;
        if (!numArg(e, 0, v, err) || !numArg(e, 1, s, err, 1))
            return err;
        if (s == 0)
            return f == "CEILING" ? Val::num(0) : Val::error(xlErrDiv0);
        if (v > 0 && s < 0)
            return Val::error(xlErrNum);
        double q = v / s;
        double nq = std::round(q);
        if (std::fabs(q - nq) < 1e-9)
            q = nq;
        return Val::num((f == "CEILING" ? std::ceil(q) : std::floor(q)) * s);
    }
    if (f == "MOD") {
        double a, b;
        if (!numArg(e, 0, a, err) || !numArg(e, 1, b, err))
            return err;
        if (b == 0)
            return Val::error(xlErrDiv0);
        return Val::num(a - b * std::floor(a / b));
    }
    if (f == "MROUND" || f == "QUOTIENT") {
        // As LibreOffice's analysis functions give them: two numbers, and
        // #VALUE! where one is left out or the figure is not finite
        // (QUOTIENT(5,0)). MROUND rounds the quotient half away from zero
        // as the division gives it (MROUND(0.15,0.1) is 0.1; signs that
        // differ are no error there: MROUND(-10,3) is -9), a multiple of 0
        // gives 0; QUOTIENT cuts the quotient toward zero at 15 digits
        // (QUOTIENT(0.6,0.2) is 3).
        auto omitted = [&](int i) { return e.args[size_t(i)]->kind == Expr::Name && e.args[size_t(i)]->text.isEmpty(); };
        double a, b;
        if (n != 2 || omitted(0) || omitted(1))
            return Val::error(xlErrValue);
        if (!numArg(e, 0, a, err) || !numArg(e, 1, b, err))
            return err;
        if (f == "MROUND" && b == 0)
            return Val::num(0);
        const double q = a / b;
        const double r = f == "MROUND" ? std::round(q) * b : std::trunc(roundSignificant(q));
        return std::isfinite(r) ? Val::num(r) : Val::error(xlErrValue);
    }
    if (f == "POWER") {
        double a, b;
        if (!numArg(e, 0, a, err) || !numArg(e, 1, b, err))
            return err;
        if (a == 0 && b <= 0)
            return Val::error(b == 0 ? xlErrNum : xlErrDiv0);
        return Val::num(std::pow(a, b));
    }
    if (f == "ATAN2") {
        double x, y;
        if (!numArg(e, 0, x, err) || !numArg(e, 1, y, err))
            return err;
        if (x == 0 && y == 0)
            return Val::error(xlErrDiv0);
        return Val::num(std::atan2(y, x));
    }
    if (f == "LOG") {
        double v, b;
        if (!numArg(e, 0, v, err) || !numArg(e, 1, b, err, 10))
            return err;
        if (v <= 0 || b <= 0 || b == 1)
            return Val::error(xlErrNum);
        return Val::num(std::log(v) / std::log(b));
    }
    static const QStringList oneArg = {"INT", "ABS", "SQRT", "SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN", "EXP",
                                       "LN", "LOG10", "RADIANS", "DEGREES", "SIGN", "EVEN", "ODD"};
    if (oneArg.contains(f)) {
        double v;
        if (!need(1, 1))
            return Val::error(xlErrValue);
        if (!numArg(e, 0, v, err))
            return err;
        if (f == "INT")
            return Val::num(std::floor(v));
        if (f == "ABS")
            return Val::num(std::fabs(v));
        if (f == "SQRT")
            return v < 0 ? Val::error(xlErrNum) : Val::num(std::sqrt(v));
        if (f == "SIN")
            return Val::num(std::sin(v));
        if (f == "COS")
            return Val::num(std::cos(v));
        if (f == "TAN")
            return Val::num(std::tan(v));
        if (f == "ASIN")
            return std::fabs(v) > 1 ? Val::error(xlErrNum) : Val::num(std::asin(v));
        if (f == "ACOS")
            return std::fabs(v) > 1 ? Val::error(xlErrNum) : Val::num(std::acos(v));
        if (f == "ATAN")
            return Val::num(std::atan(v));
        if (f == "EXP")
            return Val::num(std::exp(v));
        if (f == "LN")
            return v <= 0 ? Val::error(xlErrNum) : Val::num(std::log(v));
        if (f == "LOG10")
            return v <= 0 ? Val::error(xlErrNum) : Val::num(std::log10(v));
        if (f == "RADIANS")
            return Val::num(v * M_PI / 180);
        if (f == "DEGREES")
            return Val::num(v * 180 / M_PI);
        if (f == "SIGN")
            return Val::num(v > 0 ? 1 : v < 0 ? -1 : 0);
        if (f == "EVEN") {
            double a = std::ceil(std::fabs(v) / 2) * 2;
            return Val::num(v < 0 ? -a : a);
        }
        double a = std::ceil(std::fabs(v));
        if (std::fmod(a, 2) == 0)
            a += 1;
        return Val::num(v < 0 ? -a : a);
    }
    // Text functions.
    if (f == "LEN" || f == "TRIM" || f == "UPPER" || f == "LOWER" || f == "VALUE") {
        QString s;
        if (!need(1, 1))
            return Val::error(xlErrValue);
        if (!textArg(e, 0, s, err))
            return err;
        if (f == "LEN")
            return Val::num(s.size());
        if (f == "TRIM")
            return Val::str(s.simplified().isEmpty() ? QString() : s.split(' ', Qt::SkipEmptyParts).join(' '));
        if (f == "UPPER")
            return Val::str(s.toUpper());
        if (f == "LOWER")
            return Val::str(s.toLower());
        double d;
        return textAsNumber(s, d) ? Val::num(d) : Val::error(xlErrValue);
    }
    if (f == "LEFT" || f == "RIGHT") {
        QString s;
        double k;
        if (!textArg(e, 0, s, err) || !numArg(e, 1, k, err, 1))
            return err;
        if (k < 0)
            return Val::error(xlErrValue);
        int m = int(std::min<double>(k, s.size()));
        return Val::str(f == "LEFT" ? s.left(m) : s.right(m));
    }
    if (f == "MID") {
        QString s;
        double st, k;
        if (!textArg(e, 0, s, err) || !numArg(e, 1, st, err) || !numArg(e, 2, k, err))
            return err;
        if (st < 1 || k < 0)
            return Val::error(xlErrValue);
        return Val::str(s.mid(int(st) - 1, int(std::min<double>(k, s.size()))));
    }
    if (f == "CONCATENATE") {
        QString out;
        for (int i = 0; i < n; ++i) {
            QString s;
            if (!textArg(e, i, s, err))
                return err;
            out += s;
        }
        return Val::str(out);
    }
    if (f == "REPT") {
        QString s;
        double k;
        if (!textArg(e, 0, s, err) || !numArg(e, 1, k, err))
            return err;
        if (k < 0 || s.size() * k > 32767)
            return Val::error(xlErrValue);
        return Val::str(s.repeated(int(k)));
    }
    if (f == "FIND" || f == "SEARCH") {
        QString what, in;
        double st;
        if (!textArg(e, 0, what, err) || !textArg(e, 1, in, err) || !numArg(e, 2, st, err, 1))
            return err;
        if (st < 1 || st > in.size() + 1)
            return Val::error(xlErrValue);
        int p = in.indexOf(what, int(st) - 1, f == "FIND" ? Qt::CaseSensitive : Qt::CaseInsensitive);
        return p < 0 ? Val::error(xlErrValue) : Val::num(p + 1);
    }
    if (f == "SUBSTITUTE") {
        QString s, o, nw;
        double which = 0;
        if (!textArg(e, 0, s, err) || !textArg(e, 1, o, err) || !textArg(e, 2, nw, err)
            || !numArg(e, 3, which, err, 0))
            return err;
        if (o.isEmpty())
            return Val::str(s);
        if (which <= 0)
            return Val::str(QString(s).replace(o, nw));
        int pos = -1;
        for (int k = 0; k < int(which); ++k) {
            pos = s.indexOf(o, pos + 1);
            if (pos < 0)
                return Val::str(s);
        }
        return Val::str(s.left(pos) + nw + s.mid(pos + o.size()));
    }
    if (f == "TEXT") {
        Val v = sarg(e, 0);
        QString fmt;
        if (v.k == Val::Err)
            return v;
        if (!textArg(e, 1, fmt, err))
            return err;
        return Val::str(formatValue(toVariant(v.k == Val::Empty ? Val::num(0) : v), fmt));
    }
    if (f == "ROW" || f == "COLUMN") {
        if (n == 0)
            return Val::num(f == "ROW" ? m_row : m_col);
        Val v = arg(e, 0);
        if (v.k == Val::Err)
            return v;           // a sheet that is not there: #REF!
        if (v.k != Val::Ref)
            return Val::error(xlErrValue);
        if (m_arrayMode && isMulti(v)) {
            // The numbers of the range's rows (columns), as a column (row).
            const bool rows = f == "ROW";
            Matrix m;
            m.rows = rows ? std::min(v.area.rows(), 5000000) : 1;
            m.cols = rows ? 1 : v.area.columns();
            for (int i = 0; i < std::max(m.rows, m.cols); ++i)
                m.v.push_back(Val::num((rows ? v.area.top : v.area.left) + i));
            return arrayVal(std::move(m));
        }
        return Val::num(f == "ROW" ? v.area.top : v.area.left);
    }
    if (f == "ROWS" || f == "COLUMNS") {
        Val v = arg(e, 0);
        if (v.k == Val::Err)
            return v;
        if (v.k == Val::Refs)
            return Val::error(xlErrValue);
        int rows, cols;
        extent(v, rows, cols);
        return Val::num(f == "ROWS" ? rows : cols);
    }
    if (f == "INDEX") {
        Val ref = arg(e, 0);
        double r, c;
        if (ref.k == Val::Refs) {
            // INDEX((B1:B3,D1:D3), row, column, area): the area's cell.
            double area;
            if (!numArg(e, 3, area, err, 1))
                return err;
            const int k = place(area);
            if (k < 1 || k > ref.arr->rows)
                return Val::error(xlErrRef);
            ref = ref.arr->v[size_t(k) - 1];
        }
        if (ref.k == Val::Err)
            return ref;
        if (ref.k != Val::Ref && ref.k != Val::Arr)
            return Val::error(xlErrValue);
        if (!numArg(e, 1, r, err, 0) || !numArg(e, 2, c, err, 0))
            return err;
        int refRows, refCols;
        extent(ref, refRows, refCols);
        if (refRows == 1 && n == 2) {
            c = r;
            r = 1;
        }
        if (r == 0)
            r = 1;
        if (c == 0)
            c = 1;
        return lookupCell(ref, place(r), place(c));
    }
    if (f == "MATCH" || f == "VLOOKUP" || f == "HLOOKUP") {
        Val what = sarg(e, 0);
        if (what.k == Val::Err)
            return what;
        Val table = arg(e, 1);
        if (table.k == Val::Err)
            return table;
        if (table.k != Val::Ref && table.k != Val::Arr)
            return Val::error(xlErrNA);
        int tableRows, tableCols;
        extent(table, tableRows, tableCols);
        double idx = 1, typeOrApprox = 1;
        bool approx = true;
        if (f == "MATCH") {
            if (!numArg(e, 2, typeOrApprox, err, 1))
                return err;
            approx = typeOrApprox != 0;
        } else {
            if (!numArg(e, 2, idx, err))
                return err;
            if (n > 3) {
                Val a = sarg(e, 3);
                bool b = true;
                if (a.k != Val::Missing && !truthy(a, b))
                    return Val::error(xlErrValue);
                approx = b;
            }
        }
        bool vertical = f == "VLOOKUP" || (f == "MATCH" && tableCols == 1);
        int len = vertical ? tableRows : tableCols;
        // Each position in order (first..last: a run of alike positions, as
        // past an array's held rows, which stands for all of them); false
        // once the search is over.
        int found = -1;
        // An exact look-up finds a text among the texts (without regard to
        // case, with wildcards) and among the number and truth-value cells
        // as they show, in their number format: "6063" finds the number
        // 6063, "0915" finds 915 only where it shows as 0915. The text
        // format shows a number as General does. A number or a
        // truth value finds its kind: 6063 is not the text "6063". A blank
        // finds nothing.
        const std::optional<functions::TextPattern> pattern =
            !approx && what.k == Val::Str ? std::optional(functions::TextPattern(what.s)) : std::nullopt;
        // In the General format a number shows as the text it gives a
        // formula (all its digits, not cut to a cell's width): only digits,
        // a point, signs and an exponent, so a text of other characters
        // without wildcards is no such number and is not formatted each time.
        const bool generalMayMatch = pattern && (pattern->hasWildcards() || std::all_of(what.s.cbegin(), what.s.cend(), [](QChar ch) {
                                                     return ch.isDigit() || QStringView(u".+-eE").contains(ch);
                                                 }));
        auto shownMatches = [&](const Val &v, int at) {
            if (table.k != Val::Ref || (v.k != Val::Num && v.k != Val::Bool))
                return false;
            if (v.k == Val::Bool)
                return pattern->matches(toText(v));
            const int row = table.area.top + (vertical ? at - 1 : 0), col = table.area.left + (vertical ? 0 : at - 1);
            const Workbook *book = table.sheet->workbook();
            const QString format = book ? book->styles().at(table.sheet->styleAt(row, col)).numberFormat : QString();
            if (isGeneralSection(format) || format == QLatin1String("@"))
                return generalMayMatch && pattern->matches(numberText(v.n));
            return pattern->matches(formatValue(toVariant(v), format));
        };
        functions::SortedWalk walk;
        auto step = [&](const Val &v, int first, int last) {
            if (!approx) {
                const bool same = pattern ? (v.k == Val::Str ? pattern->matches(v.s) : shownMatches(v, first))
                                          : (what.k == Val::Num || what.k == Val::Bool) && v.k == what.k
                                                && compareVals(v, what) == 0;
                if (same) {
                    found = first;
                    return false;
                }
                return true;
            }
            if (v.k == Val::Empty || typeRank(v) != typeRank(what))
                return true;
            const int c = compareVals(v, what);
            const bool past = !(typeOrApprox < 0 ? c >= 0 : c <= 0);
            if (walk.ends(past, v.k == Val::Str))
                return false;
            if (past)
                return true;    // the list's heading
            found = last;       // alike positions all match: the last of them is found
            return true;
        };
        if (table.k == Val::Ref && vertical) {
            // A blank never matches and is passed over: only the rows that
            // hold cells are looked at, however far apart they stand.
            const auto &rowMap = table.sheet->rowMap();
            const int bottom = table.area.top + len - 1;
            for (auto it = rowMap.lower_bound(table.area.top); it != rowMap.end() && it->first <= bottom; ++it)
                if (!step(lookupCell(table, it->first - table.area.top + 1, 1), it->first - table.area.top + 1,
                          it->first - table.area.top + 1))
                    break;
        } else if (table.k == Val::Arr && vertical && !table.arr->tail.empty()) {
            // The rows an array over whole columns holds, and between them
            // the runs of its tail, each looked at once.
            const Matrix &m = *table.arr;
            const int held = m.heldRows();
            int next = 0;
            for (int k = 0; k <= held; ++k) {
                const int r = k < held ? m.heldRow(k) : m.rows;
                if (r > next && !step(m.tail[0], next + 1, r))
                    break;
                if (k < held && !step(m.v[size_t(k) * size_t(m.cols)], r + 1, r + 1))
                    break;
                next = r + 1;
            }
        } else {
            // Past the last filled column of a range's row every cell is blank: no need to look there.
            if (table.k == Val::Ref) {
                const auto &rowMap = table.sheet->rowMap();
                auto it = rowMap.find(table.area.top);
                int lastCol = it == rowMap.end() || it->second.cells.empty() ? 0 : it->second.cells.back().col;
                len = std::max(0, std::min(len, lastCol - table.area.left + 1));
            }
            for (int i = 1; i <= len; ++i)
                if (!step(vertical ? lookupCell(table, i, 1) : lookupCell(table, 1, i), i, i))
                    break;
        }
        if (found < 0)
            return Val::error(xlErrNA);
        if (f == "MATCH")
            return Val::num(found);
        return vertical ? lookupCell(table, found, place(idx)) : lookupCell(table, place(idx), found);
    }
    return Val::error(xlErrName);
}

functions::Value toFunctionValue(const Val &v)
{
    functions::Value x;
    switch (v.k) {
    case Val::Num:
        x.kind = functions::Value::Number;
        break;
    case Val::Str:
        x.kind = functions::Value::Text;
        break;
    case Val::Bool:
        x.kind = functions::Value::Boolean;
        break;
    case Val::Err:
        x.kind = functions::Value::Error;
        break;
    case Val::Missing:
        x.kind = functions::Value::Missing;
        break;
    default:
        break;
    }
    x.number = v.n;
    x.text = v.s;
    x.error = v.err;
    return x;
}

Val fromFunctionValue(const functions::Value &x)
{
    switch (x.kind) {
    case functions::Value::Number:
        return Val::num(x.number);
    case functions::Value::Text:
        return Val::str(x.text);
    case functions::Value::Boolean:
        return Val::boolean(x.number != 0);
    case functions::Value::Error:
        return Val::error(x.error);
    case functions::Value::Missing: {
        Val m;
        m.k = Val::Missing;
        return m;
    }
    default:
        return Val();
    }
}

Val Evaluator::callFunctions(const Expr &e)
{
    // The call as formula_functions.cpp sees it: arguments evaluated when asked for.
    class EvaluatorCall : public functions::Call {
    public:
        EvaluatorCall(Evaluator &ev, const Expr &e) : m_ev(ev), m_e(e) {}
        int count() const override { return int(m_e.args.size()); }
        functions::Value value(int i) override { return toFunctionValue(m_ev.sarg(m_e, i)); }
        bool cells(int i, functions::Cells &out, functions::Value &v) override { return cellsOf(m_ev.arg(m_e, i), out, v); }
        bool areas(int i, std::vector<functions::Cells> &out, functions::Value &v) override
        {
            const Val a = m_ev.arg(m_e, i);
            if (a.k == Val::Refs) {
                for (const Val &part : a.arr->v)
                    out.push_back(functions::Cells{part.sheet, part.area, -1});
                return true;
            }
            out.emplace_back();
            return cellsOf(a, out.back(), v);
        }
        bool cellsOf(const Val &a, functions::Cells &out, functions::Value &v)
        {
            if (a.k == Val::Refs) {
                v = functions::Value::err(xlErrValue);  // a union where one range is wanted
                return false;
            }
            if (a.k == Val::Ref) {
                out.sheet = a.sheet;
                out.area = a.area;
                out.array = -1;
                return true;
            }
            if (a.k == Val::Arr) {
                out.sheet = nullptr;
                out.area = Area{0, 0, a.arr->rows - 1, a.arr->cols - 1};
                out.array = int(m_arrays.size());
                m_arrays.push_back(a);
                return true;
            }
            v = toFunctionValue(a);
            return false;
        }
        bool numbers(int i, std::vector<double> &out, functions::Value &err) override
        {
            Expr one;
            one.kind = Expr::Func;
            one.args.push_back(m_e.args[i]);
            Val e;
            if (m_ev.collectNumbers(one, out, e))
                return true;
            err = toFunctionValue(e);
            return false;
        }
        void forCells(const functions::Cells &c, bool withBlanks,
                      const std::function<void(const functions::Value &, int, int)> &f) override
        {
            if (c.array >= 0) {
                m_ev.forEachValue(m_arrays[size_t(c.array)], withBlanks, [&](const Val &v, int r, int col) {
                    if (c.area.contains(r, col) && (withBlanks || v.k != Val::Empty))
                        f(toFunctionValue(v), r, col);
                });
                return;
            }
            Val ref;
            ref.k = Val::Ref;
            ref.sheet = c.sheet;
            ref.area = c.area;
            m_ev.forCells(ref, withBlanks, [&](const Val &v, int r, int col) { f(toFunctionValue(v), r, col); });
        }
        functions::Value cell(const functions::Cells &c, int row, int column) override
        {
            if (c.array >= 0)
                return toFunctionValue(m_ev.valueAt(m_arrays[size_t(c.array)], row, column));
            return toFunctionValue(m_ev.cell(c.sheet, row, column));
        }
        int compare(const functions::Value &a, const functions::Value &b) override
        {
            return compareVals(fromFunctionValue(a), fromFunctionValue(b));
        }

    private:
        Evaluator &m_ev;
        const Expr &m_e;
        std::vector<Val> m_arrays;  // the array arguments taken whole, for Cells::array
    } c(*this, e);
    const functions::Result r = functions::call(e.text, c);
    if (r.argument >= 0) {
        const Val v = eval(*e.args[r.argument]);
        return v.k == Val::Missing ? Val::num(0) : v;
    }
    return fromFunctionValue(r.value);
}

} // namespace

QVariant evaluate(const Expr &expr, const Worksheet *sheet, int row, int column, int dRows, int dColumns,
                  bool *evaluated, bool arrayFormula, ArraySpread *spread)
{
    if (evaluated)
        *evaluated = true;
    // An empty result shows as 0, as a formula's cell does.
    auto shown = [](const Val &v) { return v.k == Val::Empty ? QVariant(0.0) : toVariant(v); };
    try {
        if (!expr.evaluable)
            throw NotEvaluated{xlErrName};
        Evaluator ev(sheet, row, column, dRows, dColumns);
        ev.m_arrayMode = arrayFormula;
        const Val whole = ev.eval(expr);
        if (arrayFormula && spread) {
            spread->values.clear();
            spread->values.reserve(size_t(spread->rows) * size_t(spread->columns));
            for (int r = 0; r < spread->rows; ++r)
                for (int c = 0; c < spread->columns; ++c)
                    spread->values.push_back(shown(ev.valueAt(whole, r, c)));
        }
        return shown(arrayFormula ? ev.firstValue(whole) : ev.scalar(whole));
    } catch (const NotEvaluated &n) {
        if (evaluated)
            *evaluated = false;
        if (n.error != xlErrValue)
            return errorValue(n.error);
    }
    // What the formula gives outside an array formula, for a cell without a stored value.
    try {
        Evaluator ev(sheet, row, column, dRows, dColumns);
        ev.arrayAsError = true;
        Val v = ev.scalar(ev.eval(expr));
        if (v.k == Val::Empty)
            return QVariant(0.0);
        return toVariant(v);
    } catch (const NotEvaluated &n) {
        return errorValue(n.error);
    }
}

} // namespace fx::excel::formula
