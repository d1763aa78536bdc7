#pragma once
// The priced quotation of the hand-over data, without widgets: the price
// check, the category prices the user gives, the quotation pages laid out on
// the print-preview page model (whole job, per series or per window number)
// and the price-detail sheet of the Excel export. The quotation dialog
// (ui/bj_form.h) gathers the options, asks the prices and shows the pages.
#include "platform/db/db.h"
#include "platform/preview/page_model.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace fx::excel {
class Workbook;
}

namespace stockvault {

// The dialog's options, indexed like its controls: text[1] … text[8] (losses,
// project name, table title, countersign texts), option[1] … option[5]
// (grouping, frame area), check[1] … check[4] (0, 1 or 2).
struct QuoteOptions {
    QString text[9];
    bool option[6] = {false, true, false, false, false, false};
    int check[5] = {0, 1, 0, 0, 0};

    QString projectName() const { return text[4]; }
    QString tableTitle() const { return text[5]; }
};

// Why the loss boxes (Text1 … Text3) cannot price a quotation, or "" when
// each holds a number above 0, naming the first box that cannot:
// "主材损耗请输入数字!" for an empty box or one that is not a number,
// "主材损耗请输入大于0的数字!" for 0 or below, which would price that
// material at nothing.
QString lossRefusal(const QuoteOptions &options);

// True for a loss box's text that lossDoubt asks about: a number above 0
// but below 1 or above 2.
bool lossDoubtful(const QString &text);

// A loss factor the user can hardly have meant (one that lossRefusal lets
// through): below 1, a rate typed as the factor ("0.05" for 5 %, which would
// price that material at a twentieth of its quantity), or above 2 ("5" for
// 5 %). The question asked before anything is priced, a line for each such
// box ("损耗系数 0.05 小于 1(主材损耗):…"), or "" when every factor lies
// from 1 to 2.
QString lossDoubt(const QuoteOptions &options);

// What the loss boxes tell the user: the factor multiplies the quantity.
QString lossBoxHint();

// The windows whose area (the column the options choose) cannot spread
// their materials' quantities, for each grouping the options select: a
// quotation whose area is 0, below 0 or empty (the whole job, a series or a
// window number whose windows add up to no area, as the pages round it)
// cannot be priced at all: `refusal` names its windows. Windows of area 0,
// below 0 or empty in a quotation that has an area would have their
// materials priced over the other windows' area: `doubt` names them and asks
// whether to go on. Both are "" when every window has an area. `windows` is
// the number of windows.
// The export (`forExport`) divides by no area, but its walk of the groups
// takes each group's area as a number: only a group whose area is empty
// (no window of it has one) is refused, and nothing is asked.
struct AreaCheck {
    qint64 windows = 0;
    QString refusal;
    QString doubt;
};
AreaCheck areaCheck(fx::db::Connection &conn, const QuoteOptions &options, bool forExport = false);

// The windows a quotation per series or per window number cannot put in a
// group: a series (window number) that is Null, which the group walk cannot
// take (the run ended in "当前错误:无效使用 Null" after the prices were
// asked), and for 计算报价 with the series or window number in the title
// (Check1) one of blanks only, whose quotation would be titled as the whole
// job's. The refusal names the rows of the data editor's 门窗数据 and what
// to do, or "" when every window has its key. The export (`forExport`)
// refuses Null keys only.
QString groupKeyRefusal(fx::db::Connection &conn, const QuoteOptions &options, bool forExport = false);

// Items of the hand-over that find more than one price record (a profile
// code in lcName, a hardware name and size in pjName, a glass name in
// blName): the quotation and the export take the first one added. The
// question names each item, its records and the one used, and asks whether
// to go on; "" when every item has one record.
QString priceDuplicates(fx::db::Connection &conn);

// Figures of the price records the job's items are priced by (the first
// record of each key, as the price queries join them) that a shop can hardly
// mean: a profile weight of 0 or below (the profile would drop out of the
// kg/m² figure), a hardware or glass price of 0 or below, a discount factor
// of 0 or below (0 typed to mean "no discount" prices the item at nothing)
// or above 1 (9.5 typed for 九五折 prices it at 9.5 times). The question
// names each record and what it would print, and asks whether to go on
// ("以下材料在价格表中的数值可能填错了:\n玻璃“5mm白玻”(玻璃单价表编号3):折扣量
// 9.5大于1,将按单价的9.5倍计价(九五折应填0.95)。…是否仍按这些数值计算?");
// "" when every figure is plausible.
QString priceFigureDoubt(fx::db::Connection &conn);

// One main-material category price: the category as stored (Null possible),
// insulated or not, and the price text the user's answer gave.
struct CategoryPrice {
    QVariant category;
    bool insulated = false;
    QString price;
};
using CategoryPrices = QList<CategoryPrice>;

// The category prices as one text: records joined by "\", fields by "/".
QString categoryPricesText(const CategoryPrices &prices);

// 0 complete, 1 a profile without line weight, 2 a hardware item without
// unit price, 3 a glass name without unit price (the first failing check).
// first, when given, receives the first hand-over record concerned, in
// hand-over order: "代号“FK-30”,窗号“ZC3618”" (hardware: 名称, 规格 when
// not empty and 窗号; glass: 名称 and 窗号).
int DataCheck(fx::db::Connection &conn, QString *first = nullptr);
// Every check that fails, in that order, each with its first record: the
// export asks about a hardware item and a glass without price in one question.
struct MissingPrice {
    int result = 0;
    QString first;
};
QList<MissingPrice> missingPrices(fx::db::Connection &conn);
// The text the caller shows for DataCheck's results 1 to 3, with the first
// record concerned on a line of its own when one is given.
QString dataCheckMessage(int result, const QString &first = {});

// The prompt for one category: "请输入第1种主材:A;隔热材的单价:".
QString lcPricePrompt(const QVariant &category, bool insulated);
// Why an answer to a category's price box cannot be its price, or "": an
// answer that is not wholly a figure as the boxes read it
// (fx::readTypedNumber: "36abc", "0元", "1e3", "&H10", "1,2"), which the Part's
// reading took by its leading number, or one beyond what can be computed.
// "主材“普通铝材”(非隔热材)的单价“36abc”不是数字,请重新输入。\n…". An
// empty answer is no refusal: it is asked about as 0.
QString categoryPriceRefusal(const CategoryPrice &price, const QString &answer);
// The question asked when the answer for a category prices it at 0 (an
// answer that is 0 or empty) or below 0: that main material would print at
// nothing, or less. "" for any other answer.
// "主材“普通铝材”(非隔热材)的单价为0:报价单中这种主材的单价和总价都将为0。\n
// 是否仍按单价0计算?(选“否”重新输入单价)"
QString categoryPriceDoubt(const CategoryPrice &price, const QString &answer);

// Asks the unit price of every (category, insulation) pair of PriceLc in the
// order the database groups them. ask returns the answer, or nothing when the
// user cancelled: then the whole question ends with nothing. An answer is
// read whole (full-width digits and points as the figure they show); one
// categoryPriceRefusal refuses is told through tell and the price asked
// again. A price of 0 or below is taken only once confirm says yes to
// categoryPriceDoubt's question; otherwise (no confirm given included) the
// price is asked again.
using AskPrice = std::function<std::optional<QString>(const QString &)>;
using ConfirmPrice = std::function<bool(const QString &)>;
using TellPrice = std::function<void(const QString &)>;
std::optional<CategoryPrices> lcPrice(fx::db::Connection &conn, const AskPrice &ask, const ConfirmPrice &confirm = {},
                                      const TellPrice &tell = {});
// The two halves of lcPrice: the pairs of PriceLc, without prices, read whole
// (no result stays open while the user answers), and the questions.
CategoryPrices priceCategories(fx::db::Connection &conn);
std::optional<CategoryPrices> askCategoryPrices(CategoryPrices categories, const AskPrice &ask,
                                                const ConfirmPrice &confirm = {}, const TellPrice &tell = {});

// " " appended for every character that takes two bytes in code page 936.
QString changeTxt(const QString &txt);

// Progress of a run: the maximum is set once, step() once per item row read.
struct QuoteProgress {
    std::function<void(int)> setMaximum;
    std::function<void()> step;
};

// Number of progress steps of the selected grouping (never below the rows
// the pages read); 0 with no grouping selected.
qint32 rowEstimate(fx::db::Connection &conn, const QuoteOptions &options);

// Draws one quotation from a new page on: title, area, the table of direct
// material costs (main material, glass, hardware), the fixed fees, unit price
// and total per the area, and the countersign line. The queries are read
// forward from where they stand. Errors raise fx::VbError; pages drawn so far
// stay.
void pricePaper(fx::preview::Pages &pages, const QuoteOptions &options, const QString &title, double bjmj,
                QSqlQuery &lcRs, QSqlQuery &pjRs, QSqlQuery &blRs, QSqlQuery &fyRs, const CategoryPrices &prices,
                const std::function<void()> &step = {});

// The whole computation: clears the document, sets 8.5 × 11 inch pages, draws
// the quotation of the whole job, of each series or of each window number and
// numbers every page. Errors raise fx::VbError.
void computeQuotation(fx::db::Connection &conn, const QuoteOptions &options, const CategoryPrices &prices,
                      fx::preview::Document &doc, const QuoteProgress &progress = {});

// The price-detail sheet "材料明细表" on the workbook's first sheet: category
// prices, hardware, glass and fee prices, with the loss texts; then the
// groups of the selected grouping are walked (an empty area or key raises
// the error the export reports), step() once per row of each group's
// profile, hardware and glass data. Errors raise fx::VbError.
void exportQuotation(fx::db::Connection &conn, const QuoteOptions &options, const CategoryPrices &prices,
                     fx::excel::Workbook &book, const std::function<void()> &step = {});

} // namespace stockvault
