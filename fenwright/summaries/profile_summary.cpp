// The main-profile summary: one line per block of the profile statistics
// sheet with its stock length (plus the end allowance), bar count, angle,
// utilisation and the code's linear weight from the quotation database; on
// request every block is optimised first, through the cutting optimiser
// component or the outside optimiser.
#include "fenwright/modules/run_progress.h"
#include "job_support.h"
#include "summaries.h"

#include "common/ini.h"
#include "common/vb.h"
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/optimiser/front_ends.h"
#include "fenwright/optimiser/outside_exchange.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "fenwright/workbook_tools/workbook_tools.h"
#include "platform/db/db.h"
#include "platform/excel/workbook_helpers.h"
#include "platform/ui/ui_services.h"

#include <QHash>
#include <QSqlQuery>

#include <cmath>
#include <functional>
#include <optional>

namespace fenwright {

using namespace fx::excel;
using namespace summaries;

namespace {

const QString kSummaryName = QStringLiteral("汇总表_主材");

struct Block {
    int first;   // first item row
    int last;    // last item row; the closing row is the next one
    int closing() const { return last + 1; }
};

// The blocks of the statistics sheet: item rows while column C is filled, the
// closing row below the last of them, one empty row, the next block. They are
// taken once, before any optimisation: an optimiser that merges equal lengths
// empties the last item rows of a block but leaves its closing row in place.
QList<Block> blocksOf(Worksheet &sheet)
{
    QList<Block> blocks;
    int s = 2;
    for (int r = 2; !pages::cellText(sheet, checkedRow(r), 3).isEmpty();) {
        if (!pages::cellText(sheet, checkedRow(r + 1), 3).isEmpty()) {
            ++r;
            continue;
        }
        blocks.append(Block{s, r});
        r = checkedRow(r + 3);
        s = r;
    }
    return blocks;
}

// A cell's value as a number the way VB's arithmetic takes it: empty is 0,
// a number or numeric text its value, anything else a type mismatch.
double numberOf(const QVariant &value)
{
    if (isError(value))
        throw fx::VbError::standard(13);
    if (!value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return 0;
    if (!fx::vb::IsNumeric(value))
        throw fx::VbError::standard(13);
    return fx::vb::Val(fx::vb::CStr(value).trimmed());
}

void showPanel(bool visible)
{
    if (QDialog *panel = state().MainForm.data())
        panel->setVisible(visible);
}

// A cell of a block as the bar plan reads a number: a number, or a text
// that is one; a blank cell is none (VB's number test takes it for 0).
bool pieceNumber(const QVariant &value, double &out)
{
    if (!value.isValid() || value.isNull() || isError(value) || value.typeId() == QMetaType::Bool
        || !fx::vb::IsNumeric(value))
        return false;
    if (value.typeId() == QMetaType::QString && fx::vb::Trim(value.toString()).isEmpty())
        return false;
    out = fx::vb::CDbl(value);
    return std::isfinite(out);
}

QString shownNumber(double n) { return fx::vb::CStr(n); }

// Where the run's collection took the pieces of a block row: the rows of the
// profile `code` whose length reads `length`; `which` narrows them (the
// rows whose own quantity is at fault). At most three are named.
QString collectedAt(const QString &code, const QString &length,
                    const std::function<bool(const CollectedProfile &)> &which = {})
{
    QList<const CollectedProfile *> rows;
    for (const CollectedProfile &p : state().collectedProfiles)
        if (p.code == code && p.length == length && (!which || which(p)))
            rows << &p;
    if (rows.isEmpty() && which)
        return collectedAt(code, length);
    QStringList places;
    for (const CollectedProfile *p : rows.mid(0, 3))
        places << QStringLiteral("文件:%1中,工作表:%2中,第%3行").arg(p->workbook, p->sheet).arg(p->row);
    if (rows.size() > 3)
        places << QStringLiteral("另有%1处").arg(rows.size() - 3);
    return places.isEmpty() ? QString() : QStringLiteral("(") + places.join(QStringLiteral(";")) + QStringLiteral(")");
}

// The pieces of a block as the bar plan checks them before it plans: the
// stock length above 0, each length a number above 0 and not above the
// stock, each quantity a whole number of 0 or more, some piece in all. Each
// fault names the piece and the rows it was collected from.
QStringList blockFaults(Worksheet &sheet, const Block &b, const QString &code, double stock)
{
    QStringList faults;
    if (!(stock > 0))
        faults << QStringLiteral("原料长度%1不是大于0的数").arg(shownNumber(stock));
    double total = 0;
    for (int r = b.first; r <= b.last; ++r) {
        const QVariant lengthCell = sheet.cellValue(r, 3), quantityCell = sheet.cellValue(r, 4);
        const QString lengthText = pages::valueText(lengthCell);
        if (lengthText.isEmpty() && !isError(lengthCell))
            continue;
        double length = 0, quantity = 0;
        if (!pieceNumber(lengthCell, length) || !(length > 0))
            faults << QStringLiteral("下料长度“%1”不是大于0的数%2").arg(lengthText, collectedAt(code, lengthText));
        else if (stock > 0 && length > stock)
            faults << QStringLiteral("下料长度%1大于原料长度%2%3")
                          .arg(lengthText, shownNumber(stock), collectedAt(code, lengthText));
        const auto badQuantity = [](double q) { return q < 0 || q != std::floor(q); };
        if (!pieceNumber(quantityCell, quantity) || badQuantity(quantity)) {
            faults << QStringLiteral("长度%1的数量“%2”不是0或正的整数%3")
                          .arg(lengthText, pages::valueText(quantityCell),
                               collectedAt(code, lengthText,
                                           [&](const CollectedProfile &p) { return badQuantity(p.quantity); }));
            continue;
        }
        total += quantity;
        // The block sums the rows of a length: a row's own quantity of −24
        // would take 24 pieces off another window's count unseen.
        for (const CollectedProfile &p : state().collectedProfiles)
            if (p.code == code && p.length == lengthText && badQuantity(p.quantity)) {
                faults << QStringLiteral("长度%1的数量“%2”不是0或正的整数%3")
                              .arg(lengthText, shownNumber(p.quantity),
                                   collectedAt(code, lengthText,
                                               [&](const CollectedProfile &q) { return badQuantity(q.quantity); }));
                break;
            }
    }
    if (faults.isEmpty() && total == 0)
        faults << QStringLiteral("没有数量大于0的下料");
    return faults;
}

// Whether the optimisation gave the block's closing row its bar count and
// utilisation: both numbers.
bool optimised(Worksheet &sheet, const Block &b)
{
    double count = 0, ratio = 0;
    return pieceNumber(sheet.cellValue(b.closing(), 7), count) && pieceNumber(sheet.cellValue(b.closing(), 8), ratio);
}

// Optimises every block whose pieces the bar plan takes; returns, by block,
// the faults of those not optimised (refused before the optimiser was asked,
// or without a result from it). The closing rows' bar count and utilisation
// are emptied first, so that what stands there afterwards is this pass's.
QHash<int, QStringList> optimiseBlocks(const QVariant &app, const QVariant &sheetArg, Worksheet &sheet,
                                       const QList<Block> &blocks)
{
    QHash<int, QStringList> refused;
    const QString option1 = QStringLiteral("Option1");
    if (readTruthSetting(state().pt, option1, QStringLiteral("lcYh6")))
        showPanel(false);
    // A message about the outside optimiser (its folder, ...) comes once a run.
    optimiser::ExchangeNotices notices;
    int number = 0;
    for (int i = 0; i < blocks.size(); ++i) {
        const Block &b = blocks[i];
        const QString code = pages::valueText(sheet.cellValue(b.closing(), 2));
        reportStep(QStringLiteral("主材优化:第 %1 组，共 %2 组(%3)").arg(++number).arg(blocks.size()).arg(code));
        const Range range = sheet.range(sheet.cells(b.first, 3), sheet.cells(b.last, 4));
        const double stock = numberOf(sheet.cellValue(b.closing(), 6));
        const bool outside = readTruthSetting(state().pt, option1, QStringLiteral("lcYh6"));
        // A kerf that is no whole number of the 16-bit range is named with its setting.
        std::optional<qint16> kerf;
        if (outside)
            kerf = fx::ReadIniAs(settingsPath(state().pt), option1, QStringLiteral("lcjf"), [](const QString &text) {
                if (!fx::vb::IsNumeric(text))
                    throw fx::VbError::standard(13);
                const double k = fx::vb::Round(fx::vb::Val(text));
                if (k > 32767 || k < -32768)
                    throw fx::VbError::standard(6);
                return qint16(k);
            });
        if (const QStringList faults = blockFaults(sheet, b, code, stock); !faults.isEmpty()) {
            refused.insert(i, faults);
            continue;
        }
        sheet.cells(b.closing(), 7).clearContents();
        sheet.cells(b.closing(), 8).clearContents();
        if (outside)
            optimiser::OptimiseBarsExternal(app, sheetArg, QVariant::fromValue(range), code, stock, *kerf, &notices);
        else
            optimiser::OptimiseBars(false, QVariant::fromValue(range));
        if (!optimised(sheet, b))
            refused.insert(i, {QStringLiteral("优化程序没有给出原料数量和优化率")});
    }
    if (readTruthSetting(state().pt, option1, QStringLiteral("lcYh6")))
        showPanel(true);
    return refused;
}

} // namespace

ProfileSummaryGaps BuildProfileSummary(const QVariant &appArg, const QVariant &sheetArg, bool optimise)
{
    auto *app = qobject_cast<Application *>(appArg.value<QObject *>());
    auto *source = qobject_cast<Worksheet *>(sheetArg.value<QObject *>());
    if (!app || !source)
        throw fx::VbError::standard(91);
    Worksheet &sheet = *source;

    if (pages::untrimmedValueText(sheet.cellValue(1, 1)) != QStringLiteral("主材名称")) {
        fx::ui().messageBox(QStringLiteral("当前工作表不为主材统计表,请重试!"), kSystemTitle);
        return {};
    }
    const QList<Block> blocks = blocksOf(sheet);
    QHash<int, QStringList> refused;
    if (optimise)
        refused = optimiseBlocks(appArg, sheetArg, sheet, blocks);

    Workbook *book = app->activeWorkbook();
    if (!book)
        throw fx::VbError::standard(91);
    for (int i = 1; i <= book->sheetsCount(); ++i)
        if (book->sheet(i)->name() == kSummaryName) {
            fx::ui().messageBox(QStringLiteral("当前文件中'汇总表_主材'已经存存,请删除或改名后重试!"), kSystemTitle);
            return {};
        }

    Worksheet &out = *book->addSheet();
    out.setName(kSummaryName);
    out.cells(1, 1).setValue(QStringLiteral("主材汇总表"));
    out.range(QStringLiteral("A1:J1")).merge();
    const QStringList headers{QStringLiteral("序号"), QStringLiteral("主材名称"), QStringLiteral("主材代号"),
                              QStringLiteral("原料长"), QStringLiteral("数量"),     QStringLiteral("切角"),
                              QStringLiteral("优化率"), QStringLiteral("线重"),     QStringLiteral("总重"),
                              QStringLiteral("备注")};
    for (int c = 0; c < headers.size(); ++c)
        out.cells(2, c + 1).setValue(headers[c]);
    formatTitle(out);

    fx::db::Connection db = fx::db::Connection::open(readFolderSetting(state().pt, QStringLiteral("Option"), QStringLiteral("Text2")),
                                                     QStringLiteral("newdb.mdb"));
    ProfileSummaryGaps gaps;
    int r = 3;
    for (int i = 0; i < blocks.size(); ++i) {
        const Block &b = blocks[i];
        const int t = b.closing();
        // A block the pass did not optimise has no bar count, utilisation or
        // total weight of this run: none is printed.
        const auto notOptimised = refused.constFind(i);
        const bool computed = notOptimised == refused.constEnd();
        out.cells(r, 1).setValue(r - 2);
        out.cells(r, 2).setValue(sheet.cellValue(t, 1));
        out.cells(r, 3).setValue(sheet.cellValue(t, 2));
        const double allowance = fx::vb::Val(setting(QStringLiteral("Option1"), QStringLiteral("lclt")));
        out.cells(r, 4).setValue(numberOf(sheet.cellValue(t, 6)) + allowance);
        if (computed)
            out.cells(r, 5).setValue(sheet.cellValue(t, 7));
        out.cells(r, 6).setValue(sheet.cellValue(t, 5));
        if (computed) {
            out.cells(r, 7).setValue(sheet.cellValue(t, 8));
        } else {
            out.cells(r, 10).setValue(QStringLiteral("未优化"));
            gaps.unoptimised.append({r, pages::valueText(sheet.cellValue(t, 2)), *notOptimised});
        }
        // The code is a bound value (an apostrophe in it cannot break the
        // statement), compared without regard to letter case; the first row
        // in the table's order gives the weight.
        QSqlQuery q = db.query(QStringLiteral("SELECT 线重 FROM lcName WHERE ") + fx::db::sameText(QStringLiteral("代号"))
                                   + QStringLiteral(" ORDER BY rowid"),
                               {pages::untrimmedValueText(sheet.cellValue(t, 2))});
        bool weighed = false;
        if (q.next()) {
            if (!q.value(0).isNull())
                out.cells(r, 8).setValue(fx::vb::Round(q.value(0).toDouble(), 3));
            auto at = [&](int column) { return out.cells(r, column).address(false, false); };
            if (computed)
                out.cells(r, 9).setFormula(QStringLiteral("=") + at(8) + '*' + at(4) + '*' + at(5) + QStringLiteral("/1000"));
            weighed = usableProfileWeight(q.value(0)).has_value();
        }
        q.finish();
        // A line without a usable weight (no row, or a weight that is empty,
        // not a number or 0) shows no total or one of 0 kg: it is named.
        if (!weighed)
            gaps.unweighed.append({r, pages::valueText(sheet.cellValue(t, 2))});
        r = checkedRow(r + 1);
    }
    db.close();

    fx::SetGridBorders(out.range(out.cells(2, 1), out.cells(std::max(2, r - 1), 10)));
    formatColumns(out, {{5.5, true}, {10, false}, {10, false}, {6.5, true}, {5.5, true},
                        {6.5, true}, {8, true}, {5, false}, {8, false}, {8, false}});
    const Range rate = out.columns(7);
    rate.setStyle(QStringLiteral("Percent"));
    rate.setNumberFormatLocal(QStringLiteral("0.0%"));
    return gaps;
}

QString unweighedLogLine(const UnweighedLine &line)
{
    const QString where = kSummaryName + QStringLiteral(",第") + QString::number(line.row) + QStringLiteral("行:");
    return line.code.isEmpty() ? where + QStringLiteral("没有主材代号,总重无法计算!")
                               : where + QStringLiteral("主材代号") + line.code
                                     + QStringLiteral("在报价数据库中没有可用的线重,总重无法计算!");
}

QString unweighedNote(const QList<UnweighedLine> &lines)
{
    QStringList codes;
    for (const UnweighedLine &l : lines)
        if (!l.code.isEmpty() && !codes.contains(l.code, Qt::CaseInsensitive))
            codes << l.code;
    if (codes.isEmpty())
        return QString();
    return kSummaryName + QStringLiteral(":报价数据库中没有以下代号的可用线重,其总重无法计算:")
        + codes.join(QStringLiteral("、"));
}

QStringList unoptimisedLogLines(const UnoptimisedLine &line)
{
    QStringList lines;
    for (const QString &fault : line.faults)
        lines << kSummaryName + QStringLiteral(",第") + QString::number(line.row) + QStringLiteral("行:主材代号") + line.code
                     + QStringLiteral("没有优化,") + fault + QStringLiteral(",原料数量、优化率和总重没有计算!");
    return lines;
}

QString unoptimisedNote(const QList<UnoptimisedLine> &lines)
{
    QStringList codes;
    for (const UnoptimisedLine &l : lines)
        codes << l.code + QStringLiteral("(") + l.faults.value(0)
                     + (l.faults.size() > 1 ? QStringLiteral("等%1处").arg(l.faults.size()) : QString())
                     + QStringLiteral(")");
    if (codes.isEmpty())
        return QString();
    return kSummaryName + QStringLiteral(":以下主材没有优化,其原料数量、优化率和总重没有计算:") + codes.join(QStringLiteral("、"));
}

void installSummaryCommands(LaterCommands &commands)
{
    // The command has no run to report to: the codes it could not weigh or
    // optimise are named in a message of their own.
    commands.buildProfileSummary = [](const QVariant &app, const QVariant &sheet, bool optimise) {
        const ProfileSummaryGaps gaps = BuildProfileSummary(app, sheet, optimise);
        QStringList notes;
        for (const QString &note : {unoptimisedNote(gaps.unoptimised), unweighedNote(gaps.unweighed)})
            if (!note.isEmpty())
                notes << note;
        if (!notes.isEmpty())
            fx::ui().messageBox(notes.join(QLatin1Char('\n')), kSystemTitle, fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
    };
}

} // namespace fenwright
