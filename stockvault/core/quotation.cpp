#include "quotation.h"

#include "common/gbk.h"
#include "common/typed_number.h"
#include "common/vb.h"
#include "platform/excel/range.h"
#include "platform/preview/measure.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <limits>

namespace stockvault {

namespace {

using fx::VbError;
using fx::preview::AlignCentre;
using fx::preview::AlignLeft;

// A database Null turned into text or number is VB's "Invalid use of Null".
QString textOf(const QVariant &v)
{
    if (v.isNull())
        throw VbError::standard(94);
    return fx::vb::CStr(v);
}

double numberOf(const QVariant &v)
{
    return fx::vb::CDbl(v);
}

QString fixed3(double v)
{
    return fx::vb::Format(v, QStringLiteral("0.000"));
}

double divide(double a, double b)
{
    if (b == 0)
        throw VbError::standard(11);
    return a / b;
}

// A figure of the quotation beyond what a double holds (a loss factor or a
// price of 1e308) is VB's overflow, named by its row, never printed as the
// text of an infinity.
double finite(double v, const QString &row)
{
    if (!std::isfinite(v))
        throw VbError(6, QStringLiteral("溢出:“%1”一行的数值超出了可以计算的范围,请检查损耗系数和单价").arg(row));
    return v;
}

qint32 countOf(fx::db::Connection &conn, const QString &sql)
{
    const QVariant v = conn.scalar(sql);
    return v.isValid() ? fx::vb::CLng(v) : 0;
}

// Categories compare as the database groups them (without regard to letter
// case), so the price asked for a category's group serves every spelling of
// it that a series or a window carries.
bool sameCategory(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return fx::db::sameTextValue(a.toString(), b.toString());
}

QString categoryLabel(const QVariant &category, bool insulated)
{
    return QStringLiteral("“%1”(%2)").arg(category.isNull() ? QString() : category.toString(),
                                           insulated ? QStringLiteral("隔热材") : QStringLiteral("非隔热材"));
}

// Column table of the quotation: box left and width, and the vertical rules.
constexpr double kSerialX = 0.6, kSerialW = 0.6;
constexpr double kNameX = 1.2, kNameW = 1.3;
constexpr double kSpecX = 2.5, kSpecW = 1.3;
constexpr double kQtyX = 3.8, kQtyW = 0.8;
constexpr double kUnitX = 4.6, kUnitW = 0.8;
constexpr double kPriceX = 5.4, kPriceW = 0.6;
constexpr double kAmountX = 6, kAmountW = 1;
constexpr double kRemarkX = 7, kRemarkW = 0.9;
constexpr double kRules[] = {0.6, 1.15, 2.45, 3.75, 4.55, 5.35, 5.95, 6.95, 7.9};
constexpr double kRowH = 0.3;
// A number ends this far left of its box's right edge: the rule of the next
// column lies 0.05 inside the box, and a gap keeps the two apart.
constexpr double kNumberGap = 0.08;
constexpr double kSmallestNumber = 5;
constexpr int kRowsPerPage = 32;

double rowTop(int position)
{
    return 0.6 + 0.3 * position;
}

// The column headings, in the row whose box top is y.
void drawHeadingRow(fx::preview::Page &page, double y)
{
    static const char *const heads[] = {"序号", "名称", "规格", "用量", "单位", "单价", "总价", "备注"};
    static const double headX[] = {kSerialX, kNameX, kSpecX, kQtyX, kUnitX, kPriceX, kAmountX, kRemarkX};
    static const double headW[] = {kSerialW, kNameW, kSpecW, kQtyW, kUnitW, kPriceW, kAmountW, kRemarkW};
    for (int c = 0; c < 8; ++c)
        page.drawText(changeTxt(QString::fromUtf8(heads[c])), headX[c], y, headW[c], kRowH, AlignCentre);
}

// The table rows of one quotation over as many pages as they need.
class Table {
public:
    explicit Table(fx::preview::Pages &pages) : m_pages(pages) {}

    fx::preview::Page &page() { return m_pages.activePage(); }
    int position() const { return m_row % kRowsPerPage; }
    double top() const { return rowTop(position()); }

    void text(const QString &t, double x, double w, int align) { page().drawText(changeTxt(t), x, top(), w, kRowH, align); }

    // A number in its column, from the box's left edge. One wider than the
    // box is set in smaller type, so that it ends before the next column's
    // rule (0.05 inside the box) and does not run into its neighbour's text.
    void number(const QString &t, double x, double w)
    {
        const fx::preview::Font row = page().font();
        const double size = fx::preview::sizeToFit(row, t, w - kNumberGap, kSmallestNumber);
        if (size >= row.size) {
            text(t, x, w, AlignLeft);
            return;
        }
        // On the row's baseline: a text is centred in its box (or on the
        // box's first em), so a smaller one would stand higher.
        // Below the box's centre (or its first em's) the baseline lies
        // ascent - height / 2, an em's half lower from the top: all of these
        // shrink with the size, the box's centre does not.
        const double em = row.size / 72.0;
        const double below = fx::preview::ascentInches(row) - fx::preview::lineHeightInches(row) / 2;
        const double lower = (1 - size / row.size) * (m_pages.textFromBoxTop() ? em / 2 + below : below);
        page().setFont(row.face, size, row.bold);
        page().drawText(changeTxt(t), x, top() + lower, w, kRowH, AlignLeft);
        page().setFont(row.face, row.size, row.bold);
    }

    // Before a row: a full page is closed and the row goes to a new one,
    // which opens with the column headings, so that it reads on its own.
    void endOfPageCheck()
    {
        if (position() != 0)
            return;
        closePage();
        openPage();
        drawHeadingRow(page(), top());
        next();
    }

    // True when the last row filled the page: what follows the table goes
    // to a new page.
    bool pageFull() const { return position() == 0; }
    // The full page's bottom rule and its columns' rules up to the table's top.
    void closePage()
    {
        page().drawLine(0.6, 10.1, 7.9, 10.1);
        const double up = m_row == kRowsPerPage ? 1.1 : 0.5;
        for (double x : kRules)
            page().drawLine(x, 10.1, x, up);
    }
    // A new page with its top rule.
    void openPage()
    {
        m_pages.add();
        page().drawLine(0.6, 0.5, 7.9, 0.5);
    }

    // Before a heading row (a section's title): it goes to the next page
    // when it would be the page's last row, apart from the rows it heads.
    void keepWithNext()
    {
        if (position() == kRowsPerPage - 1)
            next();
    }

    // After a row: the rule under it, unless the page is full.
    void next()
    {
        if (m_row == std::numeric_limits<qint16>::max())
            throw VbError::standard(6);
        ++m_row;
        if (position() > 0)
            page().drawLine(0.6, 0.5 + 0.3 * position(), 7.9, 0.5 + 0.3 * position());
    }

    void closingFrame()
    {
        const double from = 0.5 + 0.3 * position();
        const double up = m_row < kRowsPerPage ? 1.1 : 0.5;
        for (double x : kRules)
            page().drawLine(x, from, x, up);
    }

private:
    fx::preview::Pages &m_pages;
    int m_row = 4;
};

// A figure as the boxes read it (fx::readTypedNumber), or none.
std::optional<double> typedFigure(const QString &text, bool *tooLarge = nullptr)
{
    const std::optional<fx::TypedNumber> n = fx::readTypedNumber(text, tooLarge);
    if (!n)
        return std::nullopt;
    return n->value == 0 ? 0.0 : n->value; // "-0" is 0
}

// The loss factor of a box as typed; a box that holds no figure (refused
// before anything is priced, lossRefusal) reads as 0.
double lossOf(const QuoteOptions &options, int box)
{
    return typedFigure(options.text[box]).value_or(0);
}

// A loss factor as the export writes it: the figure read ("1.05" for
// "１．０５"), so the sheet holds the number priced, not the typed text.
QString lossText(const QuoteOptions &options, int box)
{
    return fx::vb::CStrDouble(lossOf(options, box));
}

// The area a quotation divides by: the sum of its windows' areas above 0.
// Windows of area 0, below 0 or none have their materials priced over the
// other windows' area, as the question before the quotation says (a window
// of -1.62 m² among windows of 9.84 m² made it divide by 8.22).
QString pricedArea(const QString &area)
{
    return QStringLiteral("SUM(CASE WHEN %1 > 0 THEN %1 END)").arg(area);
}

// The rows of one grouping: the area query and the three item queries with
// the group's key bound (no key for the whole job).
struct GroupQueries {
    QString area;
    QString lc, pj, bl;
};

} // namespace

QString lossRefusal(const QuoteOptions &options)
{
    // Each box named in its refusal.
    static const char16_t *const notNumber[] = {u"主材损耗请输入数字!", u"附件损耗请输入数字!", u"玻璃损耗请输入数字!"};
    static const char16_t *const notAbove0[] = {u"主材损耗请输入大于0的数字!", u"附件损耗请输入大于0的数字!",
                                                u"玻璃损耗请输入大于0的数字!"};
    for (int box = 1; box <= 3; ++box)
        if (!typedFigure(options.text[box]))
            return QString::fromUtf16(notNumber[box - 1]);
    // The factor the pages multiply by, read as they read it.
    for (int box = 1; box <= 3; ++box)
        if (!(lossOf(options, box) > 0))
            return QString::fromUtf16(notAbove0[box - 1]);
    return QString();
}

bool lossDoubtful(const QString &text)
{
    const std::optional<double> factor = typedFigure(text);
    return factor && *factor > 0 && (*factor < 1 || *factor > 2);
}

QString lossDoubt(const QuoteOptions &options)
{
    static const char16_t *const materials[] = {u"主材", u"附件", u"玻璃"};
    QStringList lines;
    for (int box = 1; box <= 3; ++box) {
        const double factor = lossOf(options, box);
        // The factor as read, so that "0。05" is shown as the figure priced.
        const QString typed = fx::vb::CStrDouble(factor);
        const QString material = QString::fromUtf16(materials[box - 1]);
        if (!lossDoubtful(options.text[box]))
            continue;
        if (factor < 1)
            lines << QStringLiteral("损耗系数 %1 小于 1(%2损耗):%2将只按用量的 %3% 计价。")
                         .arg(typed, material, QString::number(factor * 100, 'g', 10));
        else if (factor > 2)
            lines << QStringLiteral("损耗系数 %1 大于 2(%2损耗):%2将按用量的 %1 倍计价。").arg(typed, material);
    }
    if (lines.isEmpty())
        return QString();
    const QString ask = lines.size() > 1 ? QStringLiteral("是否仍按这些系数计算?") : QStringLiteral("是否仍按这个系数计算?");
    lines << lossBoxHint() << ask;
    return lines.join(QLatin1Char('\n'));
}

QString lossBoxHint() { return QStringLiteral("损耗系数是用量所乘的倍数:1.05 表示损耗 5%。"); }

namespace {

// At most this many windows are named in a message; the rest are counted.
constexpr int kWindowsNamed = 10;

QString keyText(const QVariant &v)
{
    return v.isNull() ? QString() : fx::vb::CStr(v);
}

// "窗号“C1”(门窗系列“50平开窗”)"
QString windowLabel(const QVariant &number, const QVariant &series)
{
    return QStringLiteral("窗号“%1”(门窗系列“%2”)").arg(keyText(number), keyText(series));
}

// The named lines, the first kWindowsNamed of them, and how many more there are.
QString namedLines(const QStringList &lines, qint64 total)
{
    QStringList shown = lines.mid(0, kWindowsNamed);
    if (total > shown.size())
        shown << QStringLiteral("……等共%1樘").arg(total);
    return shown.join(QLatin1Char('\n'));
}

// The items a question about the price records names, a line each: the
// first kWindowsNamed of them, then how many kinds there are in all.
class NamedItems {
public:
    // Counts an item; true when it is among those named (its line added).
    bool next() { return ++m_items <= kWindowsNamed; }
    QStringList lines;
    // The head, the lines and the tail; "" when no item was counted.
    QString question(const QString &head, const QString &tail) const
    {
        if (m_items == 0)
            return QString();
        QStringList shown = lines;
        if (m_items > kWindowsNamed)
            shown << QStringLiteral("……等共%1种").arg(m_items);
        return head + shown.join(QLatin1Char('\n')) + tail;
    }

private:
    qint64 m_items = 0;
};

// The area a quotation divides by, as the computation rounds it; Null stays Null.
QVariant roundedArea(const QVariant &sum)
{
    return sum.isNull() ? QVariant() : QVariant(fx::vb::Round(numberOf(sum), 2));
}

QString areaValueText(const QVariant &area)
{
    return area.isNull() ? QStringLiteral("空") : fx::vb::CStrDouble(area.toDouble());
}

} // namespace

AreaCheck areaCheck(fx::db::Connection &conn, const QuoteOptions &options, bool forExport)
{
    AreaCheck check;
    check.windows = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MjTemp")).toLongLong();
    if (check.windows == 0)
        return check;
    const QString area = options.option[4] ? QStringLiteral("框面积") : QStringLiteral("洞口面积");
    const QString noArea = QStringLiteral("(%1 IS NULL OR %1 <= 0)").arg(area);
    static const char16_t *const spread[] = {nullptr, u"按整体计算时,它们的材料将按其余门窗的面积计价。",
                                             u"按门窗系列计算时,它们的材料将按同一系列其余门窗的面积计价。",
                                             u"按门窗编号计算时,它们的材料将按同一窗号其余门窗的面积计价。"};
    QStringList refused, doubted, doubtModes;
    qint64 refusedGroups = 0, doubtedWindows = 0;
    for (int mode = 1; mode <= 3; ++mode) {
        if (!options.option[mode])
            continue;
        // The quotations of this grouping whose area, as the pages round it,
        // is 0, below 0 or empty: their quantities cannot be divided by it
        // (below 0 they would print negative quantities and prices). The
        // export takes each group's area as a number: an empty one stops it.
        const QString key = mode == 1 ? QString() : mode == 2 ? QStringLiteral("门窗系列") : QStringLiteral("窗号");
        QVariantList zeroKeys;
        // The quotation divides by its windows' areas above 0 (pricedArea),
        // the export's walk takes the plain sum; the message names the plain sum.
        const QString divisor = forExport ? QStringLiteral("SUM(%1)").arg(area) : pricedArea(area);
        QSqlQuery groups = conn.query(mode == 1 ? QStringLiteral("SELECT NULL,%1,SUM(%2) FROM MjTemp").arg(divisor, area)
                                                : QStringLiteral("SELECT %1,%2,SUM(%3) FROM MjTemp WHERE %1 IS NOT NULL "
                                                                 "GROUP BY %1 ORDER BY MIN(rowid)")
                                                      .arg(key, divisor, area));
        while (groups.next()) {
            const QVariant divided = roundedArea(groups.value(1));
            if (!divided.isNull() && (forExport || divided.toDouble() > 0))
                continue;
            const QVariant total = roundedArea(groups.value(2));
            zeroKeys << groups.value(0);
            if (++refusedGroups > kWindowsNamed)
                continue;
            QSqlQuery q = mode == 1 ? conn.query(QStringLiteral("SELECT 窗号,门窗系列 FROM MjTemp ORDER BY rowid"))
                                    : conn.query(QStringLiteral("SELECT 窗号,门窗系列 FROM MjTemp WHERE %1 = ? ORDER BY rowid")
                                                     .arg(key),
                                                 {groups.value(0)});
            QStringList windows;
            qint64 count = 0;
            for (; q.next(); ++count)
                if (count < kWindowsNamed)
                    windows << windowLabel(q.value(0), q.value(1));
            if (count > windows.size())
                windows << QStringLiteral("……等共%1樘").arg(count);
            const QString group = mode == 1 ? QStringLiteral("全部门窗") : QStringLiteral("%1“%2”").arg(key, keyText(groups.value(0)));
            refused << QStringLiteral("%1的%2合计为%3:%4").arg(group, area, areaValueText(total), windows.join(QStringLiteral("、")));
        }
        if (forExport || (mode == 1 && !zeroKeys.isEmpty()))
            continue;
        // Windows without an area in a quotation that has one: their
        // materials would be priced over the other windows' area.
        QString outsideZero;
        if (!zeroKeys.isEmpty()) {
            const QStringList marks(zeroKeys.size(), QStringLiteral("?"));
            outsideZero = QStringLiteral(" AND %1 NOT IN (%2)").arg(key, marks.join(QLatin1Char(',')));
        }
        const QString where = QStringLiteral(" FROM MjTemp WHERE ") + noArea + outsideZero;
        const qint64 count = conn.scalar(QStringLiteral("SELECT COUNT(*)") + where, zeroKeys).toLongLong();
        if (count == 0)
            continue;
        doubtModes << QString::fromUtf16(spread[mode]);
        if (!doubted.isEmpty())
            continue;
        doubtedWindows = count;
        QSqlQuery q = conn.query(QStringLiteral("SELECT 窗号,门窗系列,%1").arg(area) + where
                                     + QStringLiteral(" ORDER BY rowid LIMIT %1").arg(kWindowsNamed),
                                 zeroKeys);
        while (q.next())
            doubted << windowLabel(q.value(0), q.value(1)) + QStringLiteral(",%1%2").arg(area, areaValueText(q.value(2)));
    }
    if (refusedGroups > kWindowsNamed)
        refused << QStringLiteral("……等共%1处").arg(refusedGroups);
    if (!refused.isEmpty())
        check.refusal = (forExport ? QStringLiteral("无法按%1输出报价数据:\n") : QStringLiteral("无法按%1计算报价:\n")).arg(area)
            + refused.join(QLatin1Char('\n'))
            + QStringLiteral("\n请在“报价原始数据编辑”的“门窗数据”中用“修改数据”填写%1后再%2。")
                  .arg(area, forExport ? QStringLiteral("输出") : QStringLiteral("计算"));
    else if (!doubted.isEmpty())
        check.doubt = QStringLiteral("以下门窗的%1为0、负数或为空:\n").arg(area) + namedLines(doubted, doubtedWindows)
            + QLatin1Char('\n') + doubtModes.join(QLatin1Char('\n')) + QStringLiteral("\n是否仍然计算报价?");
    return check;
}

QString groupKeyRefusal(fx::db::Connection &conn, const QuoteOptions &options, bool forExport)
{
    for (int mode = 2; mode <= 3; ++mode) {
        if (!options.option[mode])
            continue;
        const QString key = mode == 2 ? QStringLiteral("门窗系列") : QStringLiteral("窗号");
        const QString other = mode == 2 ? QStringLiteral("窗号") : QStringLiteral("门窗系列");
        const bool titled = !forExport && options.check[1] == 1;
        const QString missing = QStringLiteral("%1 IS NULL").arg(key)
            + (titled ? QStringLiteral(" OR TRIM(%1) = ''").arg(key) : QString());
        // Rows as the data editor's 门窗数据 numbers them (in the order the tables keep them).
        const QString rows = QStringLiteral("FROM (SELECT ROW_NUMBER() OVER (ORDER BY rowid) AS 行, ID, 门窗系列, 窗号 "
                                            "FROM MjTemp) WHERE ")
            + missing;
        const qint64 count = conn.scalar(QStringLiteral("SELECT COUNT(*) ") + rows).toLongLong();
        if (count == 0)
            continue;
        QStringList named;
        QSqlQuery q = conn.query(QStringLiteral("SELECT 行, ID, %1 ").arg(other) + rows
                                 + QStringLiteral(" ORDER BY 行 LIMIT %1").arg(kWindowsNamed));
        while (q.next())
            named << QStringLiteral("“门窗数据”第%1行:%2“%3”,ID %4")
                         .arg(q.value(0).toString(), other, keyText(q.value(2)), keyText(q.value(1)));
        static const char16_t *const heads[2][2] = {
            {u"无法按门窗系列计算报价:以下门窗的门窗系列为空:\n", u"无法按门窗系列输出报价数据:以下门窗的门窗系列为空:\n"},
            {u"无法按门窗编号计算报价:以下门窗的窗号为空:\n", u"无法按门窗编号输出报价数据:以下门窗的窗号为空:\n"}};
        return QString::fromUtf16(heads[mode - 2][forExport ? 1 : 0]) + namedLines(named, count)
            + QStringLiteral("\n请在“报价原始数据编辑”的“门窗数据”中用“修改数据”填写%1后再%2。")
                  .arg(key, forExport ? QStringLiteral("输出") : QStringLiteral("计算"));
    }
    return QString();
}

QString priceDuplicates(fx::db::Connection &conn)
{
    // The records of each item's key in the order the price queries take
    // them (the first added is used); keys compare as the queries join them.
    struct Table {
        const char *sql;
        int keyFields;
        const char *item;  // how the item is named: %1 the key (a size follows in brackets)
        const char *table;
        const char *figure; // the figure the records differ in
    };
    static const Table tables[] = {
        {"SELECT p.代号, p.编号, p.线重 FROM lcName p WHERE p.代号 IN (SELECT 代号 FROM LcTemp) "
         "AND (SELECT COUNT(*) FROM lcName q WHERE q.代号 = p.代号) > 1 ORDER BY p.代号, p.rowid",
         1, "主材代号“%1”", "主材线重表", "线重"},
        {"SELECT p.名称, p.规格, p.编号, p.单价 FROM pjName p WHERE EXISTS (SELECT 1 FROM PjTemp t "
         "WHERE t.名称 = p.名称 AND IFNULL(t.规格, '') = IFNULL(p.规格, '') COLLATE NOCASE) "
         "AND (SELECT COUNT(*) FROM pjName q WHERE q.名称 = p.名称 AND IFNULL(q.规格, '') = IFNULL(p.规格, '') "
         "COLLATE NOCASE) > 1 ORDER BY p.名称, IFNULL(p.规格, '') COLLATE NOCASE, p.rowid",
         2, "配件“%1”", "附件单价表", "单价"},
        {"SELECT p.名称, p.编号, p.单价 FROM blName p WHERE p.名称 IN (SELECT 名称 FROM BlTemp) "
         "AND (SELECT COUNT(*) FROM blName q WHERE q.名称 = p.名称) > 1 ORDER BY p.名称, p.rowid",
         1, "玻璃“%1”", "玻璃单价表", "单价"},
    };
    NamedItems named;
    for (const Table &t : tables) {
        QSqlQuery q = conn.query(QString::fromUtf8(t.sql));
        QStringList key, records;
        QString used;
        auto flush = [&] {
            if (records.isEmpty())
                return;
            if (named.next()) {
                QString item = QString::fromUtf8(t.item).arg(key.value(0));
                if (t.keyFields == 2 && !key.value(1).isEmpty())
                    item += QStringLiteral("(规格“%1”)").arg(key.value(1));
                named.lines << QStringLiteral("%1:%2中有%3条记录(%4),报价用编号%5的一条")
                             .arg(item, QString::fromUtf8(t.table), QString::number(records.size()),
                                  records.join(QStringLiteral("、")), used);
            }
            records.clear();
        };
        while (q.next()) {
            QStringList rowKey;
            for (int i = 0; i < t.keyFields; ++i)
                rowKey << keyText(q.value(i));
            bool same = !records.isEmpty();
            for (int i = 0; same && i < t.keyFields; ++i)
                same = fx::db::sameTextValue(rowKey[i], key[i]);
            if (!same) {
                flush();
                key = rowKey;
                used = keyText(q.value(t.keyFields));
            }
            records << QStringLiteral("编号%1 %2%3").arg(keyText(q.value(t.keyFields)), QString::fromUtf8(t.figure),
                                                        keyText(q.value(t.keyFields + 1)));
        }
        flush();
    }
    return named.question(QStringLiteral("以下材料在价格表中有不止一条记录,报价和输出只用每种最先添加的一条:\n"),
                          QStringLiteral("\n请在价格表中删除不用的记录,或用“修改数据”改正。\n是否仍按这些记录计算?"));
}

QString priceFigureDoubt(fx::db::Connection &conn)
{
    // The record each item of the job is priced by: the first one added with
    // its key, as the price queries join them; each key of the job looked up
    // once.
    static const char *const lcSql =
        "SELECT p.代号, p.编号, p.线重 FROM lcName p WHERE p.rowid IN (SELECT (SELECT q.rowid FROM lcName q "
        "WHERE q.代号 = t.代号 ORDER BY q.rowid LIMIT 1) FROM (SELECT DISTINCT 代号 FROM LcTemp) t) "
        "AND p.线重 <= 0 ORDER BY p.rowid";
    static const char *const pjSql =
        "SELECT p.名称, p.规格, p.编号, p.单价, p.折扣量 FROM pjName p WHERE p.rowid IN (SELECT (SELECT q.rowid "
        "FROM pjName q WHERE q.名称 = t.名称 AND IFNULL(q.规格, '') = t.规格 COLLATE NOCASE ORDER BY q.rowid LIMIT 1) "
        "FROM (SELECT DISTINCT 名称, IFNULL(规格, '') AS 规格 FROM PjTemp) t) "
        "AND (p.单价 <= 0 OR p.折扣量 <= 0 OR p.折扣量 > 1) ORDER BY p.rowid";
    static const char *const blSql =
        "SELECT p.名称, NULL, p.编号, p.单价, p.折扣量 FROM blName p WHERE p.rowid IN (SELECT (SELECT q.rowid "
        "FROM blName q WHERE q.名称 = t.名称 ORDER BY q.rowid LIMIT 1) FROM (SELECT DISTINCT 名称 FROM BlTemp) t) "
        "AND (p.单价 <= 0 OR p.折扣量 <= 0 OR p.折扣量 > 1) ORDER BY p.rowid";
    NamedItems named;
    auto add = [&](const QString &line) {
        if (named.next())
            named.lines << line;
    };
    QSqlQuery lc = conn.query(QString::fromUtf8(lcSql));
    while (lc.next()) {
        const double weight = numberOf(lc.value(2));
        add(QStringLiteral("主材代号“%1”(主材线重表编号%2):").arg(keyText(lc.value(0)), keyText(lc.value(1)))
            + (weight == 0 ? QStringLiteral("线重为0,这种主材的重量不计入报价。")
                           : QStringLiteral("线重为负数(%1),这种主材的重量将从报价中减去。").arg(keyText(lc.value(2)))));
    }
    for (const auto &[sql, table] : {std::pair{pjSql, "附件单价表"}, std::pair{blSql, "玻璃单价表"}}) {
        QSqlQuery q = conn.query(QString::fromUtf8(sql));
        const bool hardware = sql == pjSql;
        while (q.next()) {
            QString item = (hardware ? QStringLiteral("配件“%1”") : QStringLiteral("玻璃“%1”")).arg(keyText(q.value(0)));
            if (hardware && !keyText(q.value(1)).isEmpty())
                item += QStringLiteral("(规格“%1”)").arg(keyText(q.value(1)));
            const double price = numberOf(q.value(3));
            const double discount = q.value(4).isNull() ? 1 : numberOf(q.value(4));
            const QString priceText = keyText(q.value(3)), discountText = keyText(q.value(4));
            QStringList what;
            if (price == 0)
                what << QStringLiteral("单价为0,报价单中它的单价和总价都将为0");
            else if (price < 0)
                what << QStringLiteral("单价为负数(%1),报价单中它的总价将为负数").arg(priceText);
            if (discount == 0)
                what << QStringLiteral("折扣量为0,报价单中它的单价和总价都将为0(不打折应填1)");
            else if (discount < 0)
                what << QStringLiteral("折扣量为负数(%1),报价单中它的总价将为负数").arg(discountText);
            else if (discount > 1)
                what << QStringLiteral("折扣量%1大于1,将按单价的%1倍计价(九五折应填0.95)").arg(discountText);
            add(QStringLiteral("%1(%2编号%3):").arg(item, QString::fromUtf8(table), keyText(q.value(2)))
                + what.join(QStringLiteral(";")) + QStringLiteral("。"));
        }
    }
    return named.question(QStringLiteral("以下材料在价格表中的数值可能填错了:\n"),
                          QStringLiteral("\n请在价格表中用“修改数据”改正。\n是否仍按这些数值计算?"));
}

QString categoryPricesText(const CategoryPrices &prices)
{
    QStringList records;
    for (const CategoryPrice &p : prices)
        records << (p.category.isNull() ? QString() : p.category.toString()) + QLatin1Char('/')
                       + (p.insulated ? QStringLiteral("True") : QStringLiteral("False")) + QLatin1Char('/')
                       + p.price;
    return records.join(QLatin1Char('\\'));
}

QList<MissingPrice> missingPrices(fx::db::Connection &conn)
{
    // The first hand-over row of each kind, in hand-over order, whose price
    // query found no weight or price: the same outcome as a group whose
    // first weight or price is Null, and the row names what the price
    // tables lack.
    struct Check {
        const char *sql;
        QStringList labels; // of the fields before the window number
        int result;
    };
    static const Check checks[] = {
        {"SELECT 代号,窗号 FROM PriceLc WHERE 线重 IS NULL LIMIT 1", {QStringLiteral("代号")}, 1},
        {"SELECT 名称,规格,窗号 FROM PricePj WHERE 单价 IS NULL LIMIT 1",
         {QStringLiteral("名称"), QStringLiteral("规格")}, 2},
        {"SELECT 名称,窗号 FROM PriceBl WHERE 单价 IS NULL LIMIT 1", {QStringLiteral("名称")}, 3},
    };
    QList<MissingPrice> missing;
    for (const Check &c : checks) {
        QSqlQuery q = conn.query(QString::fromUtf8(c.sql));
        if (!q.next())
            continue;
        QStringList parts;
        for (int i = 0; i <= c.labels.size(); ++i) {
            const QString value = q.value(i).isNull() ? QString() : fx::vb::CStr(q.value(i));
            if (!value.isEmpty())
                parts << (i < c.labels.size() ? c.labels[i] : QStringLiteral("窗号")) + QStringLiteral("“") + value
                        + QStringLiteral("”");
        }
        missing << MissingPrice{c.result, parts.join(QLatin1Char(','))};
    }
    return missing;
}

int DataCheck(fx::db::Connection &conn, QString *first)
{
    const QList<MissingPrice> missing = missingPrices(conn);
    if (missing.isEmpty())
        return 0;
    if (first)
        *first = missing.first().first;
    return missing.first().result;
}

QString dataCheckMessage(int result, const QString &first)
{
    QString text;
    switch (result) {
    case 1: text = QStringLiteral("主材数据中有记录末找到线重!"); break;
    case 2: text = QStringLiteral("附件数据中有记录末找到单价!"); break;
    case 3: text = QStringLiteral("玻璃数据中有记录末找到单价!"); break;
    default: return QString();
    }
    if (!first.isEmpty())
        text += QStringLiteral("\n首条记录:") + first;
    return text;
}

QString lcPricePrompt(const QVariant &category, bool insulated)
{
    return QStringLiteral("请输入第1种主材:") + (category.isNull() ? QString() : category.toString())
        + QStringLiteral(";") + (insulated ? QStringLiteral("隔热材的单价:") : QStringLiteral("非隔热材的单价:"));
}

CategoryPrices priceCategories(fx::db::Connection &conn)
{
    CategoryPrices prices;
    QSqlQuery q = conn.queryForward(QStringLiteral("SELECT 材料类别,隔热 FROM PriceLc GROUP BY 材料类别,隔热"));
    while (q.next()) {
        CategoryPrice p;
        p.category = q.value(0);
        p.insulated = !q.value(1).isNull() && fx::vb::CBool(q.value(1));
        prices << p;
    }
    return prices;
}

namespace {

QString categoryText(const CategoryPrice &price)
{
    return QStringLiteral("主材") + categoryLabel(price.category, price.insulated);
}

} // namespace

QString categoryPriceRefusal(const CategoryPrice &price, const QString &answer)
{
    QString typed = answer.trimmed();
    bool tooLarge = false;
    if (typed.isEmpty() || typedFigure(answer, &tooLarge))
        return QString();
    if (typed.size() > 30) // four hundred digits are not quoted whole
        typed = typed.left(20) + QStringLiteral("…");
    if (tooLarge)
        return QStringLiteral("%1的单价“%2”超出了可以计算的范围,请重新输入。").arg(categoryText(price), typed);
    return QStringLiteral("%1的单价“%2”不是数字,请重新输入。\n单价只能填写数字,例如 28.5,不要带单位或其他文字。")
        .arg(categoryText(price), typed);
}

QString categoryPriceDoubt(const CategoryPrice &price, const QString &answer)
{
    const QString typed = answer.trimmed();
    const std::optional<double> figure = typedFigure(answer);
    if (!typed.isEmpty() && (!figure || *figure > 0))
        return QString();
    const QString again = QStringLiteral("(选“否”重新输入单价)");
    if (typed.isEmpty())
        return categoryText(price)
            + QStringLiteral("的单价没有填写,将按0计:报价单中这种主材的单价和总价都将为0。\n是否仍按单价0计算?") + again;
    if (*figure == 0)
        return categoryText(price) + QStringLiteral("的单价为0:报价单中这种主材的单价和总价都将为0。\n是否仍按单价0计算?")
            + again;
    const QString shown = fx::vb::CStrDouble(*figure);
    return categoryText(price)
        + QStringLiteral("的单价为负数(%1):报价单中这种主材的单价和总价都将为负数。\n是否仍按单价%1计算?").arg(shown) + again;
}

std::optional<CategoryPrices> askCategoryPrices(CategoryPrices categories, const AskPrice &ask, const ConfirmPrice &confirm,
                                                const TellPrice &tell)
{
    for (CategoryPrice &p : categories) {
        // An answer is read whole: one that is no figure ("36abc", "1e3") is
        // refused and the box asked again, never priced by its leading
        // number. A price of 0 or below prints the category at nothing (or
        // less): taken only when the user says so, else the price is asked
        // again (Cancel still stops).
        for (;;) {
            const std::optional<QString> answer = ask(lcPricePrompt(p.category, p.insulated));
            if (!answer)
                return std::nullopt;
            if (const QString refusal = categoryPriceRefusal(p, *answer); !refusal.isEmpty()) {
                if (tell)
                    tell(refusal);
                continue;
            }
            p.price = fx::vb::CStrDouble(typedFigure(*answer).value_or(0));
            const QString doubt = categoryPriceDoubt(p, *answer);
            if (doubt.isEmpty() || (confirm && confirm(doubt)))
                break;
        }
    }
    return categories;
}

std::optional<CategoryPrices> lcPrice(fx::db::Connection &conn, const AskPrice &ask, const ConfirmPrice &confirm,
                                      const TellPrice &tell)
{
    // The groups are read whole before the first question: an open result
    // would keep the database locked for other programs while the user answers.
    return askCategoryPrices(priceCategories(conn), ask, confirm, tell);
}

QString changeTxt(const QString &txt)
{
    const qsizetype extra = fx::toGbk(txt).size() - txt.size();
    return extra > 0 ? txt + QString(extra, QLatin1Char(' ')) : txt;
}

qint32 rowEstimate(fx::db::Connection &conn, const QuoteOptions &options)
{
    const QString a = QStringLiteral(
        "SELECT COUNT(隔热) AS ID FROM(SELECT 隔热,材料类别 FROM PriceLc GROUP BY 隔热,材料类别)");
    qint32 total = 0;
    if (options.option[1]) {
        total += countOf(conn, a);
        total += countOf(conn, QStringLiteral("SELECT COUNT(名称) AS ID FROM(SELECT 名称 FROM PricePj GROUP BY 名称,IFNULL(规格,'') COLLATE NOCASE)"));
        total += countOf(conn, QStringLiteral("SELECT COUNT(名称) AS ID FROM(SELECT 名称 FROM PriceBl GROUP BY 名称)"));
    }
    for (int mode = 2; mode <= 3; ++mode) {
        if (!options.option[mode])
            continue;
        const QString key = mode == 2 ? QStringLiteral("门窗系列") : QStringLiteral("窗号");
        const qint32 k = countOf(conn, a);
        total += countOf(conn, QStringLiteral("SELECT COUNT(名称) AS ID FROM(SELECT %1,名称 FROM PricePj GROUP BY %1,名称,IFNULL(规格,'') COLLATE NOCASE)").arg(key));
        total += countOf(conn, QStringLiteral("SELECT COUNT(名称) AS ID FROM(SELECT %1,名称 FROM PriceBl GROUP BY %1,名称)").arg(key));
        total += k * countOf(conn, QStringLiteral("SELECT COUNT(%1) AS ID FROM(SELECT %1 FROM mjTemp GROUP BY %1)").arg(key));
    }
    return total;
}

void pricePaper(fx::preview::Pages &pages, const QuoteOptions &options, const QString &title, double bjmj,
                QSqlQuery &lcRs, QSqlQuery &pjRs, QSqlQuery &blRs, QSqlQuery &fyRs, const CategoryPrices &prices,
                const std::function<void()> &step)
{
    auto advance = [&] {
        if (step)
            step();
    };
    pages.add();
    Table t(pages);
    fx::preview::Page &first = t.page();
    first.setFont(QStringLiteral("宋体"), 16, true);
    first.drawText(changeTxt(title), 0.6, 0.6, 7.3, kRowH, AlignCentre);
    first.setFont(QStringLiteral("宋体"), 10, false);
    first.drawText(changeTxt(QStringLiteral("面积:") + fx::vb::CStrDouble(bjmj)), 0.6, 0.9, 7.3, kRowH, AlignLeft);
    first.drawLine(0.6, 1.1, 7.9, 1.1);
    drawHeadingRow(first, 1.2);
    first.drawLine(0.6, 1.4, 7.9, 1.4);
    first.drawText(changeTxt(QStringLiteral("一")), 0.6, 1.5, 0.6, kRowH, AlignCentre);
    first.drawText(changeTxt(QStringLiteral("直接材料费用")), 1.2, 1.5, 1.4, kRowH, AlignLeft);
    first.drawLine(0.6, 1.7, 7.9, 1.7);

    double direct = 0;
    int serial = 0;
    auto itemRow = [&](const QString &name, const QString &spec, double q, const QString &unit, double price,
                       double amount, const QVariant &remark) {
        for (double v : {q, price, amount})
            finite(v, spec.isEmpty() ? name : name + QLatin1Char(' ') + spec);
        t.endOfPageCheck();
        t.text(QString::number(++serial), kSerialX, kSerialW, AlignCentre);
        t.text(name, kNameX, kNameW, AlignLeft);
        if (!spec.isEmpty())
            t.text(spec, kSpecX, kSpecW, AlignLeft);
        t.number(fixed3(q), kQtyX, kQtyW);
        t.text(unit, kUnitX, kUnitW, AlignCentre);
        t.number(fixed3(price), kPriceX, kPriceW);
        t.number(fixed3(amount), kAmountX, kAmountW);
        if (remark.isValid() && !remark.isNull())
            t.text(fx::vb::CStr(remark), kRemarkX, kRemarkW, AlignLeft);
        direct += amount;
        t.next();
    };

    // Main material: one row per (insulation, category) at the price the
    // user gave for it; a category without a price stops the quotation with
    // its name rather than leaving its cost out.
    while (lcRs.next()) {
        const QVariant category = lcRs.value(2);
        const bool insulated = !lcRs.value(1).isNull() && fx::vb::CBool(lcRs.value(1));
        const CategoryPrice *match = nullptr;
        for (const CategoryPrice &p : prices)
            if (sameCategory(p.category, category) && p.insulated == insulated) {
                match = &p;
                break;
            }
        if (!match)
            throw VbError(13, QStringLiteral("主材类别%1没有单价").arg(categoryLabel(category, insulated)));
        const double p = fx::vb::Val(match->price);
        const double q = fx::vb::Round(divide(numberOf(lcRs.value(0)), bjmj) * lossOf(options, 1), 3);
        itemRow(category.isNull() ? QString() : category.toString(),
                insulated ? QStringLiteral("隔热材") : QStringLiteral("非隔热材"), q, QStringLiteral("Kg/m2"), p,
                fx::vb::Round(q * p, 3), QVariant());
        advance();
    }
    while (blRs.next()) {
        const QString name = textOf(blRs.value(0));
        const double q = fx::vb::Round(divide(numberOf(blRs.value(1)), bjmj) * lossOf(options, 3), 3);
        const double price = fx::vb::Round(numberOf(blRs.value(2)), 3);
        itemRow(name, QString(), q, QStringLiteral("m2/m2"), price, fx::vb::Round(q * price, 3), QVariant());
        advance();
    }
    while (pjRs.next()) {
        const QString name = textOf(pjRs.value(0));
        const QString spec = textOf(pjRs.value(1));
        const double q = fx::vb::Round(divide(numberOf(pjRs.value(2)), bjmj) * lossOf(options, 2), 3);
        const double price = fx::vb::Round(numberOf(pjRs.value(4)), 3);
        itemRow(name, spec, q, fx::vb::CStr(pjRs.value(3)) + QStringLiteral("/m2"), price,
                fx::vb::Round(q * price, 3), pjRs.value(5));
        advance();
    }

    // Fixed fees, on the direct material costs only. An empty fee table
    // gives a quotation without a fee section.
    QList<double> fees;
    for (int i = 0; fyRs.next(); ++i) {
        if (i == 0)
            t.keepWithNext();
        t.endOfPageCheck();
        if (i == 0) {
            t.text(QStringLiteral("二"), kSerialX, kSerialW, AlignCentre);
            t.text(QStringLiteral("固定费用"), kNameX, kNameW, AlignLeft);
            t.next();
            t.endOfPageCheck();
        }
        t.text(QString::number(i + 1), kSerialX, kSerialW, AlignCentre);
        t.text(textOf(fyRs.value(0)), kNameX, kNameW, AlignLeft);
        const double perSquareMetre = numberOf(fyRs.value(1));
        double amount = 0;
        if (perSquareMetre == 0) {
            const double percent = numberOf(fyRs.value(2));
            amount = fx::vb::Round(percent / 100 * direct, 3);
            t.number(fixed3(percent) + QStringLiteral("%"), kPriceX, kPriceW);
        } else {
            amount = perSquareMetre;
            t.number(fixed3(perSquareMetre), kPriceX, kPriceW);
        }
        t.number(fixed3(amount), kAmountX, kAmountW);
        fees << amount;
        t.next();
    }
    double feeTotal = 0;
    for (double f : fees)
        feeTotal += f;

    finite(fx::vb::Round((direct + feeTotal) * bjmj, 3), QStringLiteral("总价"));
    t.endOfPageCheck();
    t.text(QStringLiteral("单价"), kSerialX, kSerialW, AlignCentre);
    t.number(fixed3(fx::vb::Round(direct + feeTotal, 3)), kAmountX, kAmountW);
    t.next();
    t.endOfPageCheck();
    t.text(QStringLiteral("总价"), kSerialX, kSerialW, AlignCentre);
    t.number(fixed3(fx::vb::Round((direct + feeTotal) * bjmj, 3)), kAmountX, kAmountW);
    t.next();

    // The countersign line, below the table's last rule. A total on a page's
    // last row closes the page; the ticked countersigns go to a new page of
    // their own, without the column headings (they would head nothing), and
    // with none ticked no page is added (it would hold nothing).
    bool anyCountersign = false;
    for (int s = 0; s < 3; ++s)
        anyCountersign = anyCountersign || options.check[s + 2] == 1;
    if (t.pageFull()) {
        t.closePage();
        if (!anyCountersign)
            return;
        t.openPage();
    }
    const double signTop = 0.7 + 0.3 * t.position();
    static const double signX[] = {0.6, 3, 5.4};
    for (int s = 0; s < 3; ++s)
        if (options.check[s + 2] == 1)
            t.page().drawText(changeTxt(options.text[s + 6]), signX[s], signTop, 2.4, kRowH, AlignCentre);
    t.closingFrame();
}

namespace {

// The statements of one grouping. The export's walk takes each group's area
// as the plain sum of its windows' areas: it divides by none.
GroupQueries groupQueries(int mode, bool frameArea, bool forExport)
{
    const QString column = frameArea ? QStringLiteral("框面积") : QStringLiteral("洞口面积");
    const QString area = forExport ? QStringLiteral("SUM(%1)").arg(column) : pricedArea(column);
    const QString lc = QStringLiteral("SELECT SUM(长度*线重) AS 重量,隔热,材料类别 FROM PriceLc");
    // A size stored as Null (a file or database from before) is read as
    // empty, one item with the rows whose size is an empty text.
    const QString pj = QStringLiteral("SELECT 名称,IFNULL(规格,'') AS 规格,SUM(数量) AS 数量,FIRST(单位) AS 单位,"
                                      "FIRST(单价*折扣量) AS 单价,FIRST(技术要求) AS 要求 FROM PricePj");
    const QString bl = QStringLiteral("SELECT 名称,SUM(面积)AS 面积,FIRST(单价*折扣量) AS 单价 FROM PriceBl");
    if (mode == 1)
        return {QStringLiteral("SELECT %1 AS mj FROM mjTemp").arg(area), lc + QStringLiteral(" GROUP BY 隔热,材料类别"),
                pj + QStringLiteral(" GROUP BY 名称,IFNULL(规格,'') COLLATE NOCASE"), bl + QStringLiteral(" GROUP BY 名称")};
    const QString key = mode == 2 ? QStringLiteral("门窗系列") : QStringLiteral("窗号");
    // The group's key is bound, never written into the statement.
    const QString where = QStringLiteral(" WHERE %1=?").arg(key);
    return {QStringLiteral("SELECT %1 AS mj,%2 FROM mjTemp GROUP BY %2").arg(area, key),
            lc + where + QStringLiteral(" GROUP BY 隔热,材料类别"), pj + where + QStringLiteral(" GROUP BY 名称,IFNULL(规格,'') COLLATE NOCASE"),
            bl + where + QStringLiteral(" GROUP BY 名称")};
}

// Walks the groups of the selected grouping in the order the database gives
// them: whole job first, then per series, then per window number.
void forEachGroup(fx::db::Connection &conn, const QuoteOptions &options, bool forExport,
                  const std::function<void(const QString &title, double area, const GroupQueries &q,
                                           const QVariantList &key, const QString &name)> &draw)
{
    const QString plainTitle = options.projectName() + options.tableTitle();
    for (int mode = 1; mode <= 3; ++mode) {
        if (!options.option[mode])
            continue;
        const GroupQueries q = groupQueries(mode, options.option[4], forExport);
        QSqlQuery groups = conn.query(q.area);
        if (mode == 1) {
            groups.next();
            const double area = fx::vb::Round(numberOf(groups.value(0)), 2);
            draw(plainTitle, area, q, {}, QStringLiteral("报价表"));
            continue;
        }
        while (groups.next()) {
            const QString key = textOf(groups.value(1));
            const QString title =
                options.check[1] == 1 ? options.projectName() + key + options.tableTitle() : plainTitle;
            const double area = fx::vb::Round(numberOf(groups.value(0)), 2);
            draw(title, area, q, {key}, key);
        }
    }
}

} // namespace

void computeQuotation(fx::db::Connection &conn, const QuoteOptions &options, const CategoryPrices &prices,
                      fx::preview::Document &doc, const QuoteProgress &progress)
{
    const qint32 total = rowEstimate(conn, options);
    doc.cls();
    fx::preview::Pages &pages = doc.pages();
    pages.clear();
    pages.setScaleMode(5);
    // The rule under a row runs 0.2 inch into the row's box: row texts stand
    // at the top of their boxes, clear of it.
    pages.setTextFromBoxTop(true);
    pages.setWidth(8.5);
    pages.setHeight(11);
    if (progress.setMaximum)
        progress.setMaximum(total);
    forEachGroup(conn, options, false,
                 [&](const QString &title, double area, const GroupQueries &q, const QVariantList &key, const QString &) {
                     QSqlQuery lcRs = conn.query(q.lc, key);
                     QSqlQuery pjRs = conn.query(q.pj, key);
                     QSqlQuery blRs = conn.query(q.bl, key);
                     QSqlQuery fyRs = conn.query(QStringLiteral("SELECT * FROM FyTable"));
                     pricePaper(pages, options, title, area, lcRs, pjRs, blRs, fyRs, prices, progress.step);
                 });
    fx::preview::numberPages(pages);
}

void exportQuotation(fx::db::Connection &conn, const QuoteOptions &options, const CategoryPrices &prices,
                     fx::excel::Workbook &book, const std::function<void()> &step)
{
    fx::excel::Worksheet *sheet = book.sheets().value(0);
    if (!sheet)
        throw VbError::standard(9);
    static const std::pair<int, const char *> heads[] = {
        {1, "主材名"}, {2, "隔热"}, {3, "单价"}, {4, "损耗"}, {6, "附件名"}, {7, "规格"}, {8, "技术要求"}, {9, "单位"},
        {10, "单价"}, {11, "损耗"}, {13, "玻璃名称"}, {14, "单价"}, {15, "损耗"}, {17, "费用名"}, {18, "费用量"},
        {19, "百分比"}};
    for (const auto &[col, text] : heads)
        sheet->cells(1, col).setValue(QString::fromUtf8(text));
    sheet->setName(QStringLiteral("材料明细表"));

    auto put = [&](int row, int col, const QVariant &v) {
        if (row > std::numeric_limits<qint16>::max())
            throw VbError::standard(6);
        sheet->cells(row, col).setValue(v);
    };
    int row = 2;
    for (const CategoryPrice &p : prices) {
        put(row, 1, p.category.isNull() ? QString() : p.category.toString());
        put(row, 2, p.insulated ? QStringLiteral("True") : QStringLiteral("False"));
        put(row, 3, p.price);
        put(row, 4, lossText(options, 1));
        ++row;
    }
    auto block = [&](const QString &sql, const std::function<void(int, const QSqlQuery &)> &write) {
        QSqlQuery q = conn.query(sql);
        for (int r = 2; q.next(); ++r)
            write(r, q);
    };
    auto unlessNull = [&](int r, int col, const QVariant &v) {
        if (!v.isNull())
            put(r, col, v);
    };
    block(QStringLiteral("SELECT 名称,IFNULL(规格,'') AS 规格,FIRST(技术要求)AS 技术要求,FIRST(单位)AS 单位,"
                         "FIRST(单价*折扣量) AS 单价 FROM PricePj GROUP BY 名称,IFNULL(规格,'') COLLATE NOCASE"),
          [&](int r, const QSqlQuery &q) {
              put(r, 6, q.value(0));
              put(r, 7, q.value(1));
              unlessNull(r, 8, q.value(2));
              put(r, 9, q.value(3));
              unlessNull(r, 10, q.value(4));
              put(r, 11, lossText(options, 2));
          });
    block(QStringLiteral("SELECT 名称,FIRST(单价*折扣量) AS 单价 FROM PriceBl GROUP BY 名称"),
          [&](int r, const QSqlQuery &q) {
              put(r, 13, q.value(0));
              put(r, 14, q.value(1));
              put(r, 15, lossText(options, 3));
          });
    block(QStringLiteral("SELECT * FROM FyTable"), [&](int r, const QSqlQuery &q) {
        put(r, 17, q.value(0));
        unlessNull(r, 18, q.value(1));
        unlessNull(r, 19, q.value(2));
    });

    // The per-group step writes nothing; the walk still opens each group's
    // data, so an empty area or key ends the export with its error. The
    // progress moves by the group's rows, as the printed quotation's does.
    forEachGroup(conn, options, true,
                 [&](const QString &, double, const GroupQueries &q, const QVariantList &key, const QString &) {
                     for (const QString *sql : {&q.lc, &q.pj, &q.bl}) {
                         QSqlQuery rows = conn.query(*sql, key);
                         while (step && rows.next())
                             step();
                     }
                 });
}

} // namespace stockvault
