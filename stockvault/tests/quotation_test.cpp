// The quotation without widgets: price check, category prices, the pages of
// one quotation and the whole computation on a small price list.
#include "stockvault/core/quotation.h"
#include "host/testing/test_files.h"
#include "platform/preview/render.h"
#include "platform/excel/application.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"
#include "platform/excel/range.h"

#include "common/vb.h"
#include "fixture.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTextStream>

#include <cmath>

namespace stockvault::test {
namespace {

using fx::preview::LineItem;
using fx::preview::Page;
using fx::preview::TextItem;

class Quotation : public ProgramFolder {
protected:
    void exec(const QString &sql, const QVariantList &values = {}) { conn.execute(sql, values); }

    // Two windows in two series: profiles A1 (insulated) and B1, one glass,
    // one handle, a fee per square metre and a 10 % fee.
    void smallPriceList()
    {
        exec(QStringLiteral("INSERT INTO MjTemp VALUES (1,'S1','C1',2,2.5),(2,'S2','C2',3,4)"));
        exec(QStringLiteral("INSERT INTO LcTemp VALUES (1,'A1',4),(2,'B1',6)"));
        exec(QStringLiteral("INSERT INTO BlTemp VALUES (1,'玻璃5',1.5),(2,'玻璃5',2.5)"));
        exec(QStringLiteral("INSERT INTO PjTemp VALUES (1,'执手','大',NULL,2),(2,'执手','大',NULL,1)"));
        exec(QStringLiteral("INSERT INTO lcName VALUES (1,'S','型材A','A1',1,1,'铝材',NULL),"
                            "(2,'S','型材B','B1',0.5,0,'铝材',NULL)"));
        exec(QStringLiteral("INSERT INTO pjName VALUES (1,'五金','执手','大',NULL,'个',10,0.9,NULL)"));
        exec(QStringLiteral("INSERT INTO blName VALUES (1,'玻璃5',40,1,NULL)"));
        exec(QStringLiteral("INSERT INTO FyTable VALUES ('安装费',20,0),('管理费',0,10)"));
    }

    // One window of 1 m² with `rows` glass names of 1 m² each at 10 a m²
    // ("玻璃01" …): one item row each on the quotation.
    void glassRows(int rows)
    {
        exec(QStringLiteral("INSERT INTO MjTemp VALUES (1,'S1','C1',1,1)"));
        for (int i = 1; i <= rows; ++i) {
            const QString name = QStringLiteral("玻璃%1").arg(i, 2, 10, QLatin1Char('0'));
            exec(QStringLiteral("INSERT INTO BlTemp VALUES (1,?,1)"), {name});
            exec(QStringLiteral("INSERT INTO blName VALUES (?,?,10,1,NULL)"), {i, name});
        }
    }

    static CategoryPrices aluminiumPrices()
    {
        return {{QStringLiteral("铝材"), true, QStringLiteral("26")}, {QStringLiteral("铝材"), false, QStringLiteral("18.5")}};
    }

    static QuoteOptions options(int mode, bool frameArea)
    {
        QuoteOptions o;
        o.text[1] = o.text[2] = o.text[3] = QStringLiteral("1");
        o.text[4] = QStringLiteral("工程");
        o.text[5] = QStringLiteral("报价单");
        for (int i = 1; i <= 3; ++i)
            o.option[i] = i == mode;
        o.option[4] = frameArea;
        o.option[5] = !frameArea;
        return o;
    }
};

QString trimmed(const TextItem &t)
{
    return t.text.trimmed();
}

// The texts of a page whose box top is y (within a hundredth of an inch).
QStringList textsAt(const Page &page, double y)
{
    QStringList out;
    for (const TextItem &t : page.texts())
        if (std::abs(t.y - y) < 0.01)
            out << trimmed(t);
    return out;
}

bool hasLine(const Page &page, double x1, double y1, double x2, double y2)
{
    for (const LineItem &l : page.lines())
        if (std::abs(l.x1 - x1) < 0.001 && std::abs(l.y1 - y1) < 0.001 && std::abs(l.x2 - x2) < 0.001
            && std::abs(l.y2 - y2) < 0.001)
            return true;
    return false;
}

// One row of each quotation: label -> amount, and the title and area.
struct Summary {
    QString title, area, unitPrice, total;
};

QList<Summary> summaries(const fx::preview::Pages &pages)
{
    QList<Summary> out;
    for (int i = 1; i <= pages.count(); ++i) {
        const auto texts = pages.item(i).texts();
        for (size_t k = 0; k < texts.size(); ++k) {
            const QString t = trimmed(texts[k]);
            if (texts[k].font.size == 16)
                out << Summary{t, {}, {}, {}};
            else if (t.startsWith(QStringLiteral("面积:")))
                out.back().area = t.mid(3);
            else if ((t == QStringLiteral("单价") || t == QStringLiteral("总价")) && texts[k].x == 0.6)
                (t == QStringLiteral("单价") ? out.back().unitPrice : out.back().total) = trimmed(texts[k + 1]);
        }
    }
    return out;
}

// A text dump of the pages, one line per drawing call, for reading.
QString dump(const fx::preview::Pages &pages)
{
    QString s;
    QTextStream out(&s);
    for (int i = 1; i <= pages.count(); ++i) {
        out << "page " << i << "\n";
        for (const auto &item : pages.item(i).items()) {
            if (const auto *t = std::get_if<TextItem>(&item))
                out << QStringLiteral("  text %1 %2 %3 %4 a%5 %6%7 \"%8\"\n")
                           .arg(t->x).arg(t->y).arg(t->width).arg(t->height).arg(t->align)
                           .arg(t->font.size).arg(t->font.bold ? QStringLiteral("b") : QString()).arg(t->text);
            else if (const auto *l = std::get_if<LineItem>(&item))
                out << QStringLiteral("  line %1 %2 %3 %4\n").arg(l->x1).arg(l->y1).arg(l->x2).arg(l->y2);
        }
    }
    return s;
}

// The pages as printed: saved as the PDF, the page's rows as pdftotext reads
// them (words split at blanks), and the page drawn beside the PDF as PNG to
// look at.
QList<QStringList> printedRows(const fx::preview::Document &doc, const QString &pdf, int page)
{
    QList<QStringList> out;
    if (!fx::preview::savePdf(doc, pdf))
        return out;
    const QString number = QString::number(page);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), number, QStringLiteral("-l"), number, QStringLiteral("-layout"),
                                             QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(fx::shelltest::kTestWaitMs))
        return out;
    for (const QString &row : QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!row.trimmed().isEmpty())
            out << row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                   QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                                                   QStringLiteral("-singlefile"), pdf, pdf.chopped(4)});
    return out;
}

TEST(QuotationText, ChangeTxtPadsDoubleByteCharacters)
{
    struct Case {
        const char *in, *out;
    } cases[] = {{"面积:12.5", "面积:12.5  "}, {"0.000", "0.000"}, {"隔热材", "隔热材   "}, {"", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(changeTxt(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(QuotationText, LossBoxesMustHoldNumbersAboveZero)
{
    struct Case {
        const char *a, *b, *c;
        const char *refusal; // "" when the losses price a quotation
    } cases[] = {
        {"1.05", "1", " 1.02 ", ""},
        {"0.5", "1", "1", ""},
        // Each box by its own name, the first that fails.
        {"", "1", "1", "主材损耗请输入数字!"},
        {"1", "abc", "1", "附件损耗请输入数字!"},
        {"1", "1", "1.05x", "玻璃损耗请输入数字!"},
        {"1", "0", "x", "玻璃损耗请输入数字!"},
        {"0", "1", "1", "主材损耗请输入大于0的数字!"},
        {"1", "0.00", "1", "附件损耗请输入大于0的数字!"},
        {"1", "1", "-1.05", "玻璃损耗请输入大于0的数字!"},
        {"1", "-0", "0", "附件损耗请输入大于0的数字!"},
        // Read as the pages read it: "nan" is no factor above 0.
        {"nan", "1", "1", "主材损耗请输入数字!"},
        // Read as every figure box reads it: whole, full-width forms as the
        // figure they show; an exponent or a unit is no figure.
        {"１．０５", "1。02", " １ ", ""},
        {"1e0", "1", "1", "主材损耗请输入数字!"},
        {"1", "1.05倍", "1", "附件损耗请输入数字!"},
        {"1", "1", "０", "玻璃损耗请输入大于0的数字!"},
    };
    for (const Case &c : cases) {
        QuoteOptions o;
        o.text[1] = QString::fromUtf8(c.a);
        o.text[2] = QString::fromUtf8(c.b);
        o.text[3] = QString::fromUtf8(c.c);
        EXPECT_EQ(lossRefusal(o), QString::fromUtf8(c.refusal)) << c.a << "|" << c.b << "|" << c.c;
    }
}

// A factor from 1 to 2 is priced unasked; below 1 or above 2 it is most
// likely a rate, and the question names each such box and what it would price.
TEST(QuotationText, ALossFactorBelowOneOrAboveTwoIsQuestioned)
{
    const QString hint = QStringLiteral("\n损耗系数是用量所乘的倍数:1.05 表示损耗 5%。\n");
    struct Case {
        const char *a, *b, *c;
        QString doubt;
    } cases[] = {
        {"1", "2", " 1.05 ", ""},
        {"0.05", "1", "1",
         QStringLiteral("损耗系数 0.05 小于 1(主材损耗):主材将只按用量的 5% 计价。") + hint + QStringLiteral("是否仍按这个系数计算?")},
        {"1", "0.999", "2.01",
         QStringLiteral("损耗系数 0.999 小于 1(附件损耗):附件将只按用量的 99.9% 计价。\n"
                        "损耗系数 2.01 大于 2(玻璃损耗):玻璃将按用量的 2.01 倍计价。")
             + hint + QStringLiteral("是否仍按这些系数计算?")},
        {"5", "1", "1",
         QStringLiteral("损耗系数 5 大于 2(主材损耗):主材将按用量的 5 倍计价。") + hint + QStringLiteral("是否仍按这个系数计算?")},
        // The factor as read: "1,050" is a thousand and fifty, "０。０５" 0.05.
        {"1", "1,050", "０。０５",
         QStringLiteral("损耗系数 1050 大于 2(附件损耗):附件将按用量的 1050 倍计价。\n"
                        "损耗系数 0.05 小于 1(玻璃损耗):玻璃将只按用量的 5% 计价。")
             + hint + QStringLiteral("是否仍按这些系数计算?")},
    };
    for (const Case &c : cases) {
        QuoteOptions o;
        o.text[1] = QString::fromUtf8(c.a);
        o.text[2] = QString::fromUtf8(c.b);
        o.text[3] = QString::fromUtf8(c.c);
        EXPECT_EQ(lossDoubt(o), c.doubt) << c.a << "|" << c.b << "|" << c.c;
    }
}

TEST_F(Quotation, DataCheckReportsTheFirstMissingPriceAndNamesItsRecord)
{
    smallPriceList();
    QString first = QStringLiteral("stale");
    EXPECT_EQ(DataCheck(conn, &first), 0);
    // A glass and a handle without price: the hardware check runs first.
    exec(QStringLiteral("INSERT INTO BlTemp VALUES (2,'玻璃9',1)"));
    EXPECT_EQ(DataCheck(conn, &first), 3);
    EXPECT_EQ(first, QStringLiteral("名称“玻璃9”,窗号“C2”"));
    // The first record in hand-over order; an empty size is left out.
    exec(QStringLiteral("INSERT INTO PjTemp VALUES (2,'合页','',NULL,1),(1,'合页','小',NULL,1)"));
    EXPECT_EQ(DataCheck(conn, &first), 2);
    EXPECT_EQ(first, QStringLiteral("名称“合页”,窗号“C2”"));
    exec(QStringLiteral("INSERT INTO LcTemp VALUES (2,'Z9',1),(1,'Y9',1)"));
    EXPECT_EQ(DataCheck(conn, &first), 1);
    EXPECT_EQ(first, QStringLiteral("代号“Z9”,窗号“C2”"));
    EXPECT_EQ(DataCheck(conn), 1);
    EXPECT_EQ(dataCheckMessage(1, first), QStringLiteral("主材数据中有记录末找到线重!\n首条记录:代号“Z9”,窗号“C2”"));
    EXPECT_EQ(dataCheckMessage(2), QStringLiteral("附件数据中有记录末找到单价!"));
    exec(QStringLiteral("DELETE FROM LcTemp WHERE 代号 = 'Z9'"));
    EXPECT_EQ(DataCheck(conn, &first), 1);
    EXPECT_EQ(first, QStringLiteral("代号“Y9”,窗号“C1”"));
}

TEST_F(Quotation, CategoryPricesAskEveryCategoryAndStopOnCancel)
{
    smallPriceList();
    QStringList prompts;
    QStringList answers = {QStringLiteral("18.50"), QStringLiteral("２６")};
    auto prices = lcPrice(conn, [&](const QString &p) -> std::optional<QString> {
        prompts << p;
        return answers.takeFirst();
    });
    ASSERT_TRUE(prices);
    EXPECT_EQ(prompts, QStringList({QStringLiteral("请输入第1种主材:铝材;非隔热材的单价:"),
                                    QStringLiteral("请输入第1种主材:铝材;隔热材的单价:")}));
    EXPECT_EQ(categoryPricesText(*prices), QStringLiteral("铝材/False/18.5\\铝材/True/26"));

    // Answers read whole, as every figure box reads them: a Chinese input
    // method's digits and points as the figure they show.
    struct Case {
        const char *answer, *price;
    } cases[] = {{"12", "12"},     {"３６。８", "36.8"}, {"36．8", "36.8"}, {"1,200", "1200"}, {" 0.5 ", "0.5"},
                 {"-5", "-5"},     {"", "0"},            {"\u300018\u3000", "18"}, {"－２", "-2"}};
    for (const Case &c : cases) {
        auto p = lcPrice(
            conn, [&](const QString &) -> std::optional<QString> { return QString::fromUtf8(c.answer); },
            [](const QString &) { return true; });
        ASSERT_TRUE(p);
        EXPECT_EQ(p->first().price, QString::fromUtf8(c.price)) << c.answer;
    }
    // Anything not wholly a figure is refused, never read as its prefix
    // (VB's Val read "36。8" as 36, "1,200" as 1, "&H10" as 16): the box is
    // asked again, and the refusal names the answer.
    for (const char *refused : {"36。8。", "12元", "abc", "1 2", "1e3", "&H10", "1,2", "0元", "36abc", "１ｅ３"}) {
        QStringList given{QString::fromUtf8(refused), QStringLiteral("7"), QString::fromUtf8(refused), QStringLiteral("7")},
            told;
        auto p = lcPrice(
            conn,
            [&](const QString &) -> std::optional<QString> {
                if (given.isEmpty())
                    return std::nullopt;
                return given.takeFirst();
            },
            {}, [&](const QString &t) { told << t; });
        ASSERT_TRUE(p) << refused;
        EXPECT_EQ(p->first().price, QStringLiteral("7")) << refused;
        ASSERT_EQ(told.size(), 2) << refused; // once for each category
        EXPECT_EQ(told[0], QStringLiteral("主材“铝材”(非隔热材)的单价“%1”不是数字,请重新输入。\n"
                                          "单价只能填写数字,例如 28.5,不要带单位或其他文字。")
                               .arg(QString::fromUtf8(refused).trimmed()));
    }
    // A figure beyond what can be computed is refused the same way.
    {
        QStringList given{QStringLiteral("1") + QString(400, QLatin1Char('0')), QStringLiteral("7"), QStringLiteral("7")}, told;
        auto p = lcPrice(
            conn, [&](const QString &) -> std::optional<QString> { return given.takeFirst(); }, {},
            [&](const QString &t) { told << t; });
        ASSERT_TRUE(p);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0], QStringLiteral("主材“铝材”(非隔热材)的单价“1") + QString(19, QLatin1Char('0'))
                               + QStringLiteral("…”超出了可以计算的范围,请重新输入。"));
    }

    int asked = 0;
    EXPECT_FALSE(lcPrice(conn, [&](const QString &) -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    }));
    EXPECT_EQ(asked, 1);
}

// A price of 0 (the box's "0" taken as it stands, an empty answer) or below
// would print the category at nothing or less: it is asked about, and only
// 是 takes it; 否 (or no one to ask) asks the price again.
TEST_F(Quotation, APriceOfZeroIsTakenOnlyWhenConfirmed)
{
    exec(QStringLiteral("INSERT INTO MjTemp VALUES (1,'S1','C1',1,1)"));
    exec(QStringLiteral("INSERT INTO LcTemp VALUES (1,'A1',1)"));
    exec(QStringLiteral("INSERT INTO lcName VALUES (1,'S','型材A','A1',1,0,'普通铝材',NULL)"));
    const QString asked = QStringLiteral("主材“普通铝材”(非隔热材)%1:报价单中这种主材的单价和总价都将为0。\n"
                                         "是否仍按单价0计算?(选“否”重新输入单价)");
    const QString negative = QStringLiteral("主材“普通铝材”(非隔热材)的单价为负数(%1):报价单中这种主材的单价和总价都将为负数。\n"
                                            "是否仍按单价%1计算?(选“否”重新输入单价)");
    struct Case {
        QStringList answers;  // to the price box, in turn
        QList<bool> confirms; // to the question, in turn
        const char *price;    // nullptr: cancelled
        QStringList questions;
    } cases[] = {
        {{"0", "18.5"}, {false}, "18.5", {asked.arg(QStringLiteral("的单价为0"))}},
        {{"0"}, {true}, "0", {asked.arg(QStringLiteral("的单价为0"))}},
        // A text that is no figure is refused (not asked about) and the box asked again.
        {{"", "abc", "20"}, {false},  "20", {asked.arg(QStringLiteral("的单价没有填写,将按0计"))}},
        {{"0.00"}, {true}, "0", {asked.arg(QStringLiteral("的单价为0"))}},
        {{"０", "26"}, {false}, "26", {asked.arg(QStringLiteral("的单价为0"))}},
        {{"0元", "0", "26"}, {false}, "26", {asked.arg(QStringLiteral("的单价为0"))}},
        {{"0"}, {false}, nullptr, {asked.arg(QStringLiteral("的单价为0"))}}, // the box cancelled at the second asking
        // Below 0 is asked as 0 is: 否 asks again, 是 takes it.
        {{"-28", "28"}, {false}, "28", {negative.arg(QStringLiteral("-28"))}},
        {{"－２８"}, {true}, "-28", {negative.arg(QStringLiteral("-28"))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answers.join('|').toStdString());
        QStringList answers = c.answers, questions;
        QList<bool> confirms = c.confirms;
        const auto p = lcPrice(
            conn,
            [&](const QString &) -> std::optional<QString> {
                if (answers.isEmpty())
                    return std::nullopt;
                return answers.takeFirst();
            },
            [&](const QString &q) {
                questions << q;
                return !confirms.isEmpty() && confirms.takeFirst();
            });
        EXPECT_EQ(questions, c.questions);
        ASSERT_EQ(p.has_value(), c.price != nullptr);
        if (p)
            EXPECT_EQ(p->first().price, QString::fromUtf8(c.price));
    }
    // Without anyone to confirm it a 0 is never taken.
    int asking = 0;
    EXPECT_FALSE(lcPrice(conn, [&](const QString &) -> std::optional<QString> {
        if (++asking > 2)
            return std::nullopt;
        return QStringLiteral("0");
    }));
    EXPECT_EQ(asking, 3);
}

// A single main-material row of 1 kg on 1 m² priced 8.25, and one fee.
class OneRow : public Quotation {
protected:
    fx::preview::Document doc;
    QuoteOptions o = options(1, true);

    void draw(double bjmj, const QString &fees)
    {
        exec(QStringLiteral("INSERT INTO MjTemp VALUES (1,'S1','C1',1,1)"));
        exec(QStringLiteral("INSERT INTO LcTemp VALUES (1,'A1',1)"));
        exec(QStringLiteral("INSERT INTO lcName VALUES (1,'S','型材A','A1',1,1,'铝材',NULL)"));
        if (!fees.isEmpty())
            exec(QStringLiteral("INSERT INTO FyTable VALUES ") + fees);
        auto lc = conn.query(QStringLiteral("SELECT SUM(长度*线重) AS 重量,隔热,材料类别 FROM PriceLc GROUP BY 隔热,材料类别"));
        auto pj = conn.query(QStringLiteral("SELECT 名称,规格,数量,单位,单价,技术要求 FROM PricePj"));
        auto bl = conn.query(QStringLiteral("SELECT 名称,面积,单价 FROM PriceBl"));
        auto fy = conn.query(QStringLiteral("SELECT * FROM FyTable"));
        o.check[2] = o.check[4] = 1;
        o.text[6] = QStringLiteral("编制");
        o.text[8] = QStringLiteral("审核");
        pricePaper(doc.pages(), o, QStringLiteral("报价"), bjmj, lc, pj, bl, fy,
                   {{QStringLiteral("铝材"), true, QStringLiteral("8.25")}});
    }
};

TEST_F(OneRow, RowsRulesAndPercentageFeeOnTheFirstPage)
{
    draw(1, QStringLiteral("('管理费',0,25)"));
    const auto &pages = doc.pages();
    ASSERT_EQ(pages.count(), 1);
    const Page &p = pages.item(1);
    EXPECT_EQ(textsAt(p, 0.6), QStringList{QStringLiteral("报价")});
    EXPECT_EQ(textsAt(p, 0.9), QStringList{QStringLiteral("面积:1")});
    EXPECT_EQ(textsAt(p, 1.5), QStringList({QStringLiteral("一"), QStringLiteral("直接材料费用")}));
    EXPECT_EQ(textsAt(p, 1.8), QStringList({"1", QStringLiteral("铝材"), QStringLiteral("隔热材"), "1.000", "Kg/m2",
                                            "8.250", "8.250"}));
    EXPECT_EQ(textsAt(p, 2.1), QStringList({QStringLiteral("二"), QStringLiteral("固定费用")}));
    // 25 % of 8.25 is 2.0625, to the even neighbour.
    EXPECT_EQ(textsAt(p, 2.4), QStringList({"1", QStringLiteral("管理费"), "25.000%", "2.062"}));
    EXPECT_EQ(textsAt(p, 2.7), QStringList({QStringLiteral("单价"), "10.312"}));
    EXPECT_EQ(textsAt(p, 3.0), QStringList({QStringLiteral("总价"), "10.312"}));
    EXPECT_EQ(textsAt(p, 3.4), QStringList({QStringLiteral("编制"), QStringLiteral("审核")}));
    for (double y : {1.1, 1.4, 1.7, 2.0, 2.3, 2.6, 2.9, 3.2})
        EXPECT_TRUE(hasLine(p, 0.6, y, 7.9, y)) << y;
    EXPECT_FALSE(hasLine(p, 0.6, 3.5, 7.9, 3.5));
    for (double x : {0.6, 1.15, 2.45, 3.75, 4.55, 5.35, 5.95, 6.95, 7.9})
        EXPECT_TRUE(hasLine(p, x, 3.2, x, 1.1)) << x;
}

TEST_F(OneRow, FeesPerSquareMetreWinOverPercentagesAndAnEmptyFeeTableGivesNoFeeSection)
{
    draw(1, QStringLiteral("('安装费',3,50)"));
    EXPECT_EQ(textsAt(doc.pages().item(1), 2.4), QStringList({"1", QStringLiteral("安装费"), "3.000", "3.000"}));
    EXPECT_EQ(textsAt(doc.pages().item(1), 2.7), QStringList({QStringLiteral("单价"), "11.250"}));

    exec(QStringLiteral("DELETE FROM FyTable"));
    exec(QStringLiteral("DELETE FROM MjTemp"));
    exec(QStringLiteral("DELETE FROM LcTemp"));
    exec(QStringLiteral("DELETE FROM lcName"));
    doc.pages().clear();
    draw(2, QString());
    const Page &p = doc.pages().item(1);
    EXPECT_EQ(textsAt(p, 1.8), QStringList({"1", QStringLiteral("铝材"), QStringLiteral("隔热材"), "0.500", "Kg/m2",
                                            "8.250", "4.125"}));
    EXPECT_EQ(textsAt(p, 2.1), QStringList({QStringLiteral("单价"), "4.125"}));
    EXPECT_EQ(textsAt(p, 2.4), QStringList({QStringLiteral("总价"), "8.250"}));
}

TEST_F(OneRow, ZeroAreaIsADivisionErrorAndAnUnpricedCategoryIsReported)
{
    try {
        draw(0, QStringLiteral("('安装费',3,0)"));
        FAIL() << "no error";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 11);
    }
    auto lc = conn.query(QStringLiteral("SELECT SUM(长度*线重) AS 重量,隔热,材料类别 FROM PriceLc GROUP BY 隔热,材料类别"));
    auto pj = conn.query(QStringLiteral("SELECT 名称,规格,数量,单位,单价,技术要求 FROM PricePj"));
    auto bl = conn.query(QStringLiteral("SELECT 名称,面积,单价 FROM PriceBl"));
    auto fy = conn.query(QStringLiteral("SELECT * FROM FyTable"));
    try {
        pricePaper(doc.pages(), o, QStringLiteral("报价"), 1, lc, pj, bl, fy,
                   {{QStringLiteral("铝材"), false, QStringLiteral("8")}});
        FAIL() << "no error";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.description(), QStringLiteral("主材类别“铝材”(隔热材)没有单价"));
    }
}

TEST_F(Quotation, TwentyEightGlassRowsFillTheFirstPageAndTheFeesBreakToTheNext)
{
    glassRows(28);
    exec(QStringLiteral("INSERT INTO FyTable VALUES ('安装费',5,0)"));
    fx::preview::Document doc;
    QuoteOptions o = options(1, true);
    int steps = 0;
    computeQuotation(conn, o, {}, doc, {[](int) {}, [&] { ++steps; }});
    EXPECT_EQ(steps, 28);
    const auto &pages = doc.pages();
    ASSERT_EQ(pages.count(), 2);
    const Page &p1 = pages.item(1), &p2 = pages.item(2);
    EXPECT_EQ(textsAt(p1, 9.9).value(0), QStringLiteral("28"));
    EXPECT_TRUE(hasLine(p1, 0.6, 9.8, 7.9, 9.8));   // under the 27th
    EXPECT_TRUE(hasLine(p1, 0.6, 10.1, 7.9, 10.1)); // the bottom rule of the full page
    for (double x : {0.6, 1.15, 2.45, 3.75, 4.55, 5.35, 5.95, 6.95, 7.9})
        EXPECT_TRUE(hasLine(p1, x, 10.1, x, 1.1)) << x;
    const auto lines2 = p2.lines();
    ASSERT_FALSE(lines2.empty());
    EXPECT_EQ(lines2.front().y1, 0.5);
    // The continued table opens with its column headings and a rule under them.
    const QStringList heads = {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("规格"),
                               QStringLiteral("用量"), QStringLiteral("单位"), QStringLiteral("单价"),
                               QStringLiteral("总价"), QStringLiteral("备注")};
    EXPECT_EQ(textsAt(p2, 0.6), heads);
    EXPECT_TRUE(hasLine(p2, 0.6, 0.8, 7.9, 0.8));
    EXPECT_EQ(textsAt(p2, 0.9), QStringList({QStringLiteral("二"), QStringLiteral("固定费用")}));
    EXPECT_EQ(textsAt(p2, 1.2), QStringList({"1", QStringLiteral("安装费"), "5.000", "5.000"}));
    // 28 × 10 + 5; the page footers count both pages.
    EXPECT_EQ(textsAt(p2, 1.5), QStringList({QStringLiteral("单价"), "285.000"}));
    EXPECT_EQ(textsAt(p1, 10.5), QStringList{QStringLiteral("共2页,第1页")});
    EXPECT_EQ(textsAt(p2, 10.5), QStringList{QStringLiteral("共2页,第2页")});
    EXPECT_EQ(p2.texts().back().text, QStringLiteral("共2页,第2页    "));
    for (double x : {0.6, 7.9})
        EXPECT_TRUE(hasLine(p2, x, 0.5 + 0.3 * 5, x, 0.5)) << x;
}

// Where the first page ends: the rows a second page opens with, under the
// repeated column headings; the fee section's title never ends a page alone.
TEST_F(Quotation, ASecondPageOpensWithTheHeadingsAndASectionTitleStaysWithItsRows)
{
    struct Case {
        int glassRows;
        bool fee;
        QStringList lastOfFirst; // the texts of the first page's last row
        QStringList firstOfSecond; // the texts of the second page's first row under the headings
    };
    const Case cases[] = {
        // The item rows fill the first page: only the totals go on, under the headings.
        {28, false, {"28", QStringLiteral("玻璃28"), "1.000", "m2/m2", "10.000", "10.000"}, {QStringLiteral("单价"), "280.000"}},
        // One row short of a full page: the fee title would be the last row; it opens the next page.
        {27, true, {}, {QStringLiteral("二"), QStringLiteral("固定费用")}},
        // Item rows go on with their own numbers after the break.
        {30, false, {"28", QStringLiteral("玻璃28"), "1.000", "m2/m2", "10.000", "10.000"}, {"29", QStringLiteral("玻璃29"), "1.000", "m2/m2", "10.000", "10.000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.glassRows);
        exec(QStringLiteral("DELETE FROM MjTemp"));
        exec(QStringLiteral("DELETE FROM BlTemp"));
        exec(QStringLiteral("DELETE FROM blName"));
        exec(QStringLiteral("DELETE FROM FyTable"));
        glassRows(c.glassRows);
        if (c.fee)
            exec(QStringLiteral("INSERT INTO FyTable VALUES ('安装费',5,0)"));
        fx::preview::Document doc;
        computeQuotation(conn, options(1, true), {}, doc, {});
        ASSERT_EQ(doc.pages().count(), 2);
        const Page &p1 = doc.pages().item(1), &p2 = doc.pages().item(2);
        EXPECT_EQ(textsAt(p1, 9.9), c.lastOfFirst);
        EXPECT_EQ(textsAt(p2, 0.6).value(0), QStringLiteral("序号"));
        EXPECT_EQ(textsAt(p2, 0.9), c.firstOfSecond);

        // As printed: the second page reads the headings, then its first row.
        const QList<QStringList> rows =
            printedRows(doc, QStringLiteral(FX_TEST_TMP "/stockvault/continued-%1.pdf").arg(c.glassRows), 2);
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows[0], textsAt(p2, 0.6));
        EXPECT_EQ(rows[1], c.firstOfSecond);
    }
}

// A total on the first page's last row (26 item rows, no fee): the page is
// closed there. The ticked countersigns go to the next page, which holds its
// top rule and them only, without headings over nothing; with none ticked no
// page is added.
TEST_F(Quotation, ATotalEndingAPageLeavesNoHeadingsOverNothing)
{
    glassRows(26);
    for (const bool countersigned : {true, false}) {
        SCOPED_TRACE(countersigned);
        QuoteOptions o = options(1, true);
        o.check[2] = countersigned ? 1 : 0;
        o.text[6] = QStringLiteral("制表:王工");
        fx::preview::Document doc;
        computeQuotation(conn, o, {}, doc, {});
        const Page &p1 = doc.pages().item(1);
        EXPECT_EQ(textsAt(p1, 9.9), QStringList({QStringLiteral("总价"), "260.000"}));
        EXPECT_TRUE(hasLine(p1, 0.6, 10.1, 7.9, 10.1));
        for (double x : {0.6, 5.95, 7.9})
            EXPECT_TRUE(hasLine(p1, x, 10.1, x, 1.1)) << x;
        ASSERT_EQ(doc.pages().count(), countersigned ? 2 : 1);
        if (!countersigned) {
            EXPECT_EQ(textsAt(p1, 10.5), QStringList{QStringLiteral("共1页,第1页")});
            continue;
        }
        const Page &p2 = doc.pages().item(2);
        QStringList texts;
        for (const TextItem &t : p2.texts())
            texts << QStringLiteral("%1@%2").arg(trimmed(t)).arg(t.y);
        EXPECT_EQ(texts, (QStringList{QStringLiteral("制表:王工@0.7"), QStringLiteral("共2页,第2页@10.5")}));
        EXPECT_TRUE(hasLine(p2, 0.6, 0.5, 7.9, 0.5));
        for (const LineItem &l : p2.lines())
            EXPECT_TRUE(l.y1 == 0.5 && l.y2 == 0.5) << l.x1 << " " << l.y1 << " " << l.x2 << " " << l.y2;

        // As printed: the second page reads the countersign alone.
        EXPECT_EQ(printedRows(doc, QStringLiteral(FX_TEST_TMP "/stockvault/total-ends-page.pdf"), 2),
                  (QList<QStringList>{{QStringLiteral("制表:王工")}, {QStringLiteral("共2页,第2页")}}));
    }
}

TEST_F(Quotation, WholeJobPerSeriesAndPerWindowNumber)
{
    smallPriceList();
    struct Case {
        int mode;
        bool frameArea;
        int check1;
        QList<Summary> expected;
    } cases[] = {
        // Whole job on frame areas, 5 m²: main 11.1 + 20.8, glass 32, handle 5.4;
        // fees 20 + 10 % of 69.3.
        {1, true, 1, {{QStringLiteral("工程报价单"), "5", "96.230", "481.150"}}},
        // S1 (2 m²): 52 + 30 + 9, fees 20 + 9.1; S2 (3 m²): 18.5 + 33.32 + 2.997,
        // fees 20 + 5.482.
        {2, true, 1,
         {{QStringLiteral("工程S1报价单"), "2", "120.100", "240.200"},
          {QStringLiteral("工程S2报价单"), "3", "80.299", "240.897"}}},
        {2, true, 0,
         {{QStringLiteral("工程报价单"), "2", "120.100", "240.200"},
          {QStringLiteral("工程报价单"), "3", "80.299", "240.897"}}},
        // C1 (2.5 m² opening): 41.6 + 24 + 7.2, fees 20 + 7.28; C2 (4 m²):
        // 13.875 + 25 + 2.25, fees 20 + 4.112 (4.1125 to the even neighbour).
        {3, false, 1,
         {{QStringLiteral("工程C1报价单"), "2.5", "100.080", "250.200"},
          {QStringLiteral("工程C2报价单"), "4", "65.237", "260.948"}}},
    };
    for (const Case &c : cases) {
        QuoteOptions o = options(c.mode, c.frameArea);
        o.check[1] = c.check1;
        fx::preview::Document doc;
        int maximum = -1;
        computeQuotation(conn, o, aluminiumPrices(), doc, {[&](int m) { maximum = m; }, [] {}});
        const QList<Summary> got = summaries(doc.pages());
        ASSERT_EQ(got.size(), c.expected.size()) << c.mode;
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].title, c.expected[i].title) << c.mode;
            EXPECT_EQ(got[i].area, c.expected[i].area) << c.mode;
            EXPECT_EQ(got[i].unitPrice, c.expected[i].unitPrice) << c.mode << " " << got[i].title.toStdString();
            EXPECT_EQ(got[i].total, c.expected[i].total) << c.mode << " " << got[i].title.toStdString();
        }
        // Whole job: 2 profile groups + 1 handle + 1 glass; per group: 1 + 1 per
        // group for handles and glass, plus 2 profile groups for each of 2 groups.
        EXPECT_EQ(maximum, c.mode == 1 ? 4 : 8);
    }

    // The item rows of the whole job, in the order main material, glass, hardware.
    QuoteOptions o = options(1, true);
    fx::preview::Document doc;
    computeQuotation(conn, o, aluminiumPrices(), doc);
    const Page &p = doc.pages().item(1);
    EXPECT_EQ(textsAt(p, 1.8), QStringList({"1", QStringLiteral("铝材"), QStringLiteral("非隔热材"), "0.600", "Kg/m2",
                                            "18.500", "11.100"}));
    EXPECT_EQ(textsAt(p, 2.1), QStringList({"2", QStringLiteral("铝材"), QStringLiteral("隔热材"), "0.800", "Kg/m2",
                                            "26.000", "20.800"}));
    EXPECT_EQ(textsAt(p, 2.4), QStringList({"3", QStringLiteral("玻璃5"), "0.800", "m2/m2", "40.000", "32.000"}));
    EXPECT_EQ(textsAt(p, 2.7), QStringList({"4", QStringLiteral("执手"), QStringLiteral("大"), "0.600",
                                            QStringLiteral("个/m2"), "9.000", "5.400"}));
    EXPECT_EQ(textsAt(p, 3.3), QStringList({"1", QStringLiteral("安装费"), "20.000", "20.000"}));
    EXPECT_EQ(textsAt(p, 3.6), QStringList({"2", QStringLiteral("管理费"), "10.000%", "6.930"}));

    QFile f(QStringLiteral(FX_TEST_TMP "/stockvault/quotation_pages.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dump(doc.pages()).toUtf8());
}

// On screen (96 dots an inch) every row's text stands clear of the rules
// above and below it: between two horizontal rules, the pixel rows next to a
// rule hold nothing but the vertical rules.
TEST_F(Quotation, RowTextsStandClearOfTheRules)
{
    smallPriceList();
    fx::preview::Document doc;
    computeQuotation(conn, options(1, true), aluminiumPrices(), doc);
    const Page &page = doc.pages().item(1);
    const double dpi = 96;
    const QImage image = fx::preview::renderPage(page, dpi).convertToFormat(QImage::Format_Grayscale8);
    QList<int> verticals;
    for (const LineItem &l : page.lines())
        if (l.x1 == l.x2)
            verticals << int(std::lround(l.x1 * dpi));
    int checked = 0;
    for (const LineItem &l : page.lines()) {
        if (l.y1 != l.y2 || l.y1 < 1.1)
            continue;
        const int y = int(std::lround(l.y1 * dpi));
        for (int dy : {-2, 2}) {
            int ink = 0;
            for (int x = int(0.65 * dpi); x < int(7.85 * dpi); ++x) {
                bool nearRule = false;
                for (int v : verticals)
                    nearRule = nearRule || std::abs(x - v) <= 2;
                if (!nearRule && qGray(image.pixel(x, y + dy)) < 160)
                    ++ink;
            }
            EXPECT_EQ(ink, 0) << "rule at " << l.y1 << " in, " << dy << " px";
        }
        ++checked;
    }
    EXPECT_GE(checked, 8);
}

// One category spelt "铝材A" in one series and "铝材a" in the other: the
// database groups them as one, so one price is asked, and every quotation
// (whole job, per series, per window) finds that price for either spelling.
TEST_F(Quotation, CategoryPricesMatchWithoutRegardToLetterCase)
{
    exec(QStringLiteral("INSERT INTO MjTemp VALUES (1,'S1','C1',2,2),(2,'S2','C2',1,1)"));
    exec(QStringLiteral("INSERT INTO LcTemp VALUES (1,'A1',4),(2,'B1',2)"));
    exec(QStringLiteral("INSERT INTO lcName VALUES (1,'S','型材A','A1',1,0,'铝材A',NULL),"
                        "(2,'S','型材B','B1',1,0,'铝材a',NULL)"));
    exec(QStringLiteral("INSERT INTO FyTable VALUES ('安装费',1,0)"));
    QStringList prompts;
    const std::optional<CategoryPrices> prices = lcPrice(conn, [&](const QString &p) -> std::optional<QString> {
        prompts << p;
        return QStringLiteral("10");
    });
    ASSERT_TRUE(prices);
    EXPECT_EQ(prompts.size(), 1) << qPrintable(prompts.join('\n'));
    for (int mode = 1; mode <= 3; ++mode) {
        fx::preview::Document doc;
        ASSERT_NO_THROW(computeQuotation(conn, options(mode, true), *prices, doc)) << mode;
        // S1: 4 kg on 2 m² at 10 = 20, + 1; S2: 2 kg on 1 m² = 20, + 1; whole job: 6 kg on 3 m².
        for (const Summary &s : summaries(doc.pages()))
            EXPECT_EQ(s.unitPrice, QStringLiteral("21.000")) << mode << " " << s.title.toStdString();
    }
}

TEST_F(Quotation, LossesMultiplyQuantitiesAndAKeyIsBoundAsItStands)
{
    exec(QStringLiteral("INSERT INTO MjTemp VALUES (1,'60''A','C1',2,2)"));
    exec(QStringLiteral("INSERT INTO LcTemp VALUES (1,'A1',4)"));
    exec(QStringLiteral("INSERT INTO lcName VALUES (1,'S','型材A','A1',1,1,'铝材',NULL)"));
    exec(QStringLiteral("INSERT INTO FyTable VALUES ('安装费',1,0)"));
    QuoteOptions o = options(2, true);
    o.text[1] = QStringLiteral("1.05");
    fx::preview::Document doc;
    computeQuotation(conn, o, aluminiumPrices(), doc);
    const Page &p = doc.pages().item(1);
    EXPECT_EQ(textsAt(p, 0.6), QStringList{QStringLiteral("工程60'A报价单")});
    // 4 kg / 2 m² × 1.05 = 2.1 kg/m² at 26.
    EXPECT_EQ(textsAt(p, 1.8).value(3), QStringLiteral("2.100"));
    EXPECT_EQ(textsAt(p, 1.8).value(6), QStringLiteral("54.600"));
}

// A window of negative area among others is asked about as one whose
// materials are priced over the other windows' area: the quotation divides
// by that area, the windows' areas above 0 (9.84 m², not the sum 8.22 with
// the window of -1.62 m², which made every figure per m² 20 % high). 9.84 kg
// of profile at 26 a kg: 1 kg/m², 26 a m², 255.84 in all.
TEST_F(Quotation, AWindowBelowZeroIsPricedOverTheOtherWindowsArea)
{
    exec(QStringLiteral("INSERT INTO MjTemp VALUES (1,'S1','C1',6,6),(2,'S1','C2',3.84,3.84),(3,'S1','C3',-1.62,-1.62),"
                        "(4,'S1','C4',NULL,0)"));
    exec(QStringLiteral("INSERT INTO LcTemp VALUES (1,'A1',6000),(2,'A1',3840),(3,'A1',1000)"));
    exec(QStringLiteral("INSERT INTO lcName VALUES (1,'S','型材A','A1',0.001,1,'铝材',NULL)"));
    // 10.84 kg over 9.84 m²: 1.102 kg/m² (the window of -1.62 m² has 1 kg).
    struct Case {
        int mode;
        bool frameArea;
        QList<Summary> expected;
    } cases[] = {
        {1, true, {{QStringLiteral("工程报价单"), "9.84", "28.652", "281.936"}}},
        {2, false, {{QStringLiteral("工程S1报价单"), "9.84", "28.652", "281.936"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        QuoteOptions o = options(c.mode, c.frameArea);
        o.check[1] = 1;
        // Asked about, not refused.
        const AreaCheck check = areaCheck(conn, o);
        EXPECT_TRUE(check.refusal.isEmpty()) << qPrintable(check.refusal);
        EXPECT_TRUE(check.doubt.contains(QStringLiteral("窗号“C3”(门窗系列“S1”),%1-1.62").arg(c.frameArea ? "框面积" : "洞口面积")))
            << qPrintable(check.doubt);
        fx::preview::Document doc;
        computeQuotation(conn, o, aluminiumPrices(), doc);
        const QList<Summary> got = summaries(doc.pages());
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].title, c.expected[0].title);
        EXPECT_EQ(got[0].area, c.expected[0].area);
        EXPECT_EQ(got[0].unitPrice, c.expected[0].unitPrice);
        EXPECT_EQ(got[0].total, c.expected[0].total);
    }
    // A window number whose only window is below 0 has nothing to divide by: refused.
    EXPECT_TRUE(areaCheck(conn, options(3, true)).refusal.contains(QStringLiteral("窗号“C3”的框面积合计为-1.62")));
}

// A quotation per series (per window number) puts each window in the group
// of its series (number): a window without one, Null (the walk ended in
// "当前错误:无效使用 Null" after the prices were asked) or, where the title
// carries it, of blanks only (the quotation was titled as the whole job's),
// is named by its row of 门窗数据 before anything is asked.
TEST_F(Quotation, AWindowWithoutItsGroupsKeyIsNamedBeforeAnythingIsAsked)
{
    exec(QStringLiteral("INSERT INTO MjTemp VALUES (1,'S1','C1',1,1),(2,NULL,'C2',1,1),(3,'S1',' ',1,1),(4,'S2',NULL,1,1)"));
    const QString fix = QStringLiteral("\n请在“报价原始数据编辑”的“门窗数据”中用“修改数据”填写%1后再%2。");
    struct Case {
        int mode;
        int check1;
        bool forExport;
        QString refusal;
    } cases[] = {
        {1, 1, false, {}},
        {2, 1, false,
         QStringLiteral("无法按门窗系列计算报价:以下门窗的门窗系列为空:\n“门窗数据”第2行:窗号“C2”,ID 2")
             + fix.arg(QStringLiteral("门窗系列"), QStringLiteral("计算"))},
        {2, 1, true,
         QStringLiteral("无法按门窗系列输出报价数据:以下门窗的门窗系列为空:\n“门窗数据”第2行:窗号“C2”,ID 2")
             + fix.arg(QStringLiteral("门窗系列"), QStringLiteral("输出"))},
        {3, 1, false,
         QStringLiteral("无法按门窗编号计算报价:以下门窗的窗号为空:\n“门窗数据”第3行:门窗系列“S1”,ID 3\n"
                        "“门窗数据”第4行:门窗系列“S2”,ID 4")
             + fix.arg(QStringLiteral("窗号"), QStringLiteral("计算"))},
        // Blanks only are a group of their own where the title does not carry it.
        {3, 0, false,
         QStringLiteral("无法按门窗编号计算报价:以下门窗的窗号为空:\n“门窗数据”第4行:门窗系列“S2”,ID 4")
             + fix.arg(QStringLiteral("窗号"), QStringLiteral("计算"))},
        {3, 1, true,
         QStringLiteral("无法按门窗编号输出报价数据:以下门窗的窗号为空:\n“门窗数据”第4行:门窗系列“S2”,ID 4")
             + fix.arg(QStringLiteral("窗号"), QStringLiteral("输出"))},
    };
    for (const Case &c : cases) {
        QuoteOptions o = options(c.mode, true);
        o.check[1] = c.check1;
        EXPECT_EQ(groupKeyRefusal(conn, o, c.forExport), c.refusal) << c.mode << " " << c.check1 << " " << c.forExport;
    }
}

// An item whose key finds two price records is priced by the first one
// added, which the question names: a glass of 38 with a second record of
// 99 (the price the shop meant) printed 38 without a word.
TEST_F(Quotation, ItemsWithSeveralPriceRecordsAreNamedWithTheRecordUsed)
{
    exec(QStringLiteral("INSERT INTO MjTemp VALUES (1,'S1','C1',1,1)"));
    exec(QStringLiteral("INSERT INTO LcTemp VALUES (1,'A1',1),(1,'B1',1)"));
    exec(QStringLiteral("INSERT INTO BlTemp VALUES (1,'5mm白玻',1)"));
    exec(QStringLiteral("INSERT INTO PjTemp VALUES (1,'执手','',NULL,2)"));
    exec(QStringLiteral("INSERT INTO lcName VALUES (1,'S','型材A','A1',1,1,'铝材',NULL),(2,'S','型材B','B1',0.5,0,'铝材',NULL)"));
    exec(QStringLiteral("INSERT INTO blName VALUES (3,'5mm白玻',38,1,NULL),(4,'6mm白玻',45,1,NULL)"));
    exec(QStringLiteral("INSERT INTO pjName VALUES (1,'五金','执手',NULL,NULL,'个',10,1,NULL)"));
    EXPECT_EQ(priceDuplicates(conn), QString());
    // Letter case aside, as the price queries join them; a record no item uses is not named.
    exec(QStringLiteral("INSERT INTO lcName VALUES (7,'S','型材A','a1',1.2,1,'铝材',NULL),(8,'S','型材C','C9',1,1,'铝材',NULL),"
                        "(9,'S','型材C','C9',1,1,'铝材',NULL)"));
    exec(QStringLiteral("INSERT INTO blName VALUES (7,'5mm白玻',99,1,NULL)"));
    exec(QStringLiteral("INSERT INTO pjName VALUES (2,'五金','执手','',NULL,'个',12,1,NULL)"));
    EXPECT_EQ(priceDuplicates(conn),
              QStringLiteral("以下材料在价格表中有不止一条记录,报价和输出只用每种最先添加的一条:\n"
                             "主材代号“A1”:主材线重表中有2条记录(编号1 线重1、编号7 线重1.2),报价用编号1的一条\n"
                             "配件“执手”:附件单价表中有2条记录(编号1 单价10、编号2 单价12),报价用编号1的一条\n"
                             "玻璃“5mm白玻”:玻璃单价表中有2条记录(编号3 单价38、编号7 单价99),报价用编号3的一条\n"
                             "请在价格表中删除不用的记录,或用“修改数据”改正。\n是否仍按这些记录计算?"));
    // The price the quotation takes is the one the question names.
    fx::preview::Document doc;
    computeQuotation(conn, options(1, true), aluminiumPrices(), doc);
    EXPECT_EQ(textsAt(doc.pages().item(1), 2.4).value(4), QStringLiteral("38.000"));
}

// A weight, price or discount factor of the record an item is priced by that
// a shop can hardly mean is named before anything is priced: a weight of 0
// or below, a price of 0 or below, a discount of 0 or below or above 1. A
// record no item uses, or a later record of the same key, is not named.
TEST_F(Quotation, FiguresAShopCanHardlyMeanAreNamedBeforePricing)
{
    exec(QStringLiteral("INSERT INTO MjTemp VALUES (1,'S1','C1',1,1)"));
    exec(QStringLiteral("INSERT INTO LcTemp VALUES (1,'A1',1),(1,'B1',1),(1,'C1',1)"));
    exec(QStringLiteral("INSERT INTO BlTemp VALUES (1,'5mm白玻',1),(1,'6mm白玻',1),(1,'8mm白玻',1)"));
    exec(QStringLiteral("INSERT INTO PjTemp VALUES (1,'执手','A',NULL,2),(1,'合页',NULL,NULL,2),(1,'锁','',NULL,1)"));
    exec(QStringLiteral("INSERT INTO lcName VALUES (1,'S','型材A','A1',1,1,'铝材',NULL),(2,'S','型材B','B1',0,0,'铝材',NULL),"
                        "(3,'S','型材C','C1',-0.5,0,'铝材',NULL),(4,'S','型材D','D1',0,0,'铝材',NULL),"
                        "(5,'S','型材A','A1',0,1,'铝材',NULL)"));
    exec(QStringLiteral("INSERT INTO blName VALUES (3,'5mm白玻',38,9.5,NULL),(4,'6mm白玻',45,1,NULL),(5,'8mm白玻',0,0,NULL),"
                        "(6,'6mm白玻',0,1,NULL)"));
    exec(QStringLiteral("INSERT INTO pjName VALUES (1,'五金','执手','a',NULL,'个',-3,1,NULL),(2,'五金','合页','',NULL,'个',10,-1,NULL),"
                        "(3,'五金','锁',NULL,NULL,'个',10,1,NULL),(4,'五金','拉手','',NULL,'个',0,0,NULL)"));
    EXPECT_EQ(priceFigureDoubt(conn),
              QStringLiteral("以下材料在价格表中的数值可能填错了:\n"
                             "主材代号“B1”(主材线重表编号2):线重为0,这种主材的重量不计入报价。\n"
                             "主材代号“C1”(主材线重表编号3):线重为负数(-0.5),这种主材的重量将从报价中减去。\n"
                             "配件“执手”(规格“a”)(附件单价表编号1):单价为负数(-3),报价单中它的总价将为负数。\n"
                             "配件“合页”(附件单价表编号2):折扣量为负数(-1),报价单中它的总价将为负数。\n"
                             "玻璃“5mm白玻”(玻璃单价表编号3):折扣量9.5大于1,将按单价的9.5倍计价(九五折应填0.95)。\n"
                             "玻璃“8mm白玻”(玻璃单价表编号5):单价为0,报价单中它的单价和总价都将为0;"
                             "折扣量为0,报价单中它的单价和总价都将为0(不打折应填1)。\n"
                             "请在价格表中用“修改数据”改正。\n是否仍按这些数值计算?"));
    exec(QStringLiteral("UPDATE lcName SET 线重 = 0.5 WHERE 线重 <= 0"));
    exec(QStringLiteral("UPDATE pjName SET 单价 = 10, 折扣量 = 1"));
    exec(QStringLiteral("UPDATE blName SET 单价 = 10, 折扣量 = 0.95"));
    EXPECT_EQ(priceFigureDoubt(conn), QString());
    // The discount factor 1 (no discount) is no doubt either.
    exec(QStringLiteral("UPDATE blName SET 折扣量 = 1"));
    EXPECT_EQ(priceFigureDoubt(conn), QString());
}

// Every kind without a price is found with its first record, so the export's
// question names the glass as well as the hardware.
TEST_F(Quotation, EveryKindWithoutPriceIsFound)
{
    smallPriceList();
    EXPECT_TRUE(missingPrices(conn).isEmpty());
    exec(QStringLiteral("INSERT INTO BlTemp VALUES (2,'玻璃9',1)"));
    exec(QStringLiteral("INSERT INTO PjTemp VALUES (1,'合页','小',NULL,1)"));
    const QList<MissingPrice> missing = missingPrices(conn);
    ASSERT_EQ(missing.size(), 2);
    EXPECT_EQ(missing[0].result, 2);
    EXPECT_EQ(missing[0].first, QStringLiteral("名称“合页”,规格“小”,窗号“C1”"));
    EXPECT_EQ(missing[1].result, 3);
    EXPECT_EQ(missing[1].first, QStringLiteral("名称“玻璃9”,窗号“C2”"));
}

// A size stored as Null (by an earlier 修改数据, or a file) is read as an
// empty one: the item prints once with the rows of an empty size, where the
// quotation ended in "无效使用 Null" after the prices were asked.
TEST_F(Quotation, ANullSizeIsReadAsEmpty)
{
    exec(QStringLiteral("INSERT INTO MjTemp VALUES (1,'S1','C1',1,1),(2,'S1','C2',1,1)"));
    exec(QStringLiteral("INSERT INTO PjTemp VALUES (1,'执手',NULL,NULL,2),(2,'执手','',NULL,1)"));
    exec(QStringLiteral("INSERT INTO pjName VALUES (1,'五金','执手','',NULL,'个',10,0.9,NULL)"));
    EXPECT_EQ(DataCheck(conn), 0);
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        fx::preview::Document doc;
        computeQuotation(conn, options(mode, true), {}, doc);
        // 3 of 执手 over 2 m² at 10 × 0.9.
        const QStringList row = textsAt(doc.pages().item(1), 1.8);
        if (mode == 1)
            EXPECT_EQ(row, QStringList({"1", QStringLiteral("执手"), "1.500", QStringLiteral("个/m2"), "9.000", "13.500"}));
        else
            EXPECT_EQ(row.value(1), QStringLiteral("执手"));
        EXPECT_NE(textsAt(doc.pages().item(1), 2.1).value(0), QStringLiteral("2")); // no second 执手 row
    }
    fx::excel::Application app;
    fx::excel::Workbook *book = app.workbooks()->add();
    exportQuotation(conn, options(1, true), {}, *book);
    EXPECT_EQ(book->sheets().value(0)->cells(2, 6).value().toString(), QStringLiteral("执手"));
    EXPECT_EQ(book->sheets().value(0)->cells(3, 6).value().toString(), QString());
    // Sizes still group without regard to letter case, as the database keeps them.
    exec(QStringLiteral("INSERT INTO PjTemp VALUES (1,'执手','B',NULL,1),(2,'执手','b',NULL,1)"));
    exec(QStringLiteral("INSERT INTO pjName VALUES (2,'五金','执手','B',NULL,'个',10,1,NULL)"));
    fx::preview::Document doc;
    computeQuotation(conn, options(1, true), {}, doc);
    EXPECT_EQ(textsAt(doc.pages().item(1), 2.1).mid(1, 2), QStringList({QStringLiteral("执手"), QStringLiteral("B")}));
    EXPECT_EQ(textsAt(doc.pages().item(1), 2.1).value(3), QStringLiteral("1.000"));
    EXPECT_NE(textsAt(doc.pages().item(1), 2.4).value(1), QStringLiteral("执手"));
}

TEST_F(Quotation, EmptyGroupingsAndNullAreas)
{
    fx::preview::Document doc;
    // Per series without windows: no quotation, no page.
    computeQuotation(conn, options(2, true), {}, doc);
    EXPECT_EQ(doc.pages().count(), 0);
    // Whole job without windows: the area sum is Null.
    try {
        computeQuotation(conn, options(1, true), {}, doc);
        FAIL() << "no error";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 94);
    }
}

} // namespace
} // namespace stockvault::test
