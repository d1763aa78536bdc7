/*
 * Builds the text of the bar and sheet cutting reports as lists of lines and writes them through
 * fx::writeGbkLines. The bar report gives totals, the piece types seven to a line, one line per
 * used pattern, and optional notes. Those notes come from BarRunNotes or BarRunDroppedNotes and
 * describe searches that were dropped, rounded or cancelled. The sheet report has a header and the
 * types four to a line. Each pattern then gets a block framed by "star" and "end", holding the
 * per-type counts, the sheet outline and one rectangle per piece. Both reports skip index 0 of
 * their pattern lists.
 */
#include "kerfwise/plan_reports.h"

#include "common/gbk.h"
#include "common/vb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kerfwise {

namespace {

// Doubles are printed through the VB-style conversion, integers as plain decimals.
QString num(double v) { return fx::vb::CStrDouble(v); }
QString num(qint64 v) { return QString::number(v); }

const QString kTimes = QStringLiteral("×");

// Round half to even on the value held: the decimal digits of the double
// itself decide, so 92.38500000000002 (a ratio that is 92.385 on paper) is
// above the half and goes up. The library's printf rounds the exact binary
// value, ties to even.
double roundHeld(double v, int decimals)
{
    if (!std::isfinite(v))
        return v;
    // 512 characters hold any finite double printed with "%f" at few decimals; a failed or
    // truncated print falls back to fx::vb::Round.
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    if (n <= 0 || n >= int(sizeof buf))
        return fx::vb::Round(v, decimals);
    // strtod reads back the printed digits. Adding 0.0 turns -0.0 into +0.0, so a small negative
    // value that rounds to zero is not printed as "-0".
    return std::strtod(buf, nullptr) + 0.0; // no "-0"
}

} // namespace

QStringList BarPlanReportLines(const BarPieceList &pieces, const BarPatternList &plan, double kerf,
                               double stockLength, const QString &material, const QStringList &notes)
{
    const BarPlanTotals t = BarPlanSums(plan, kerf, stockLength);
    QStringList lines;
    lines << QStringLiteral("                        线 材 优 化 下 料 方 案 ");
    lines << QStringLiteral(" ");
    lines << QStringLiteral("材料代号:") + material + QStringLiteral("        材料数量:") + num(t.pieces)
            + QStringLiteral("支") + QStringLiteral("        锯口尺寸:") + num(kerf);
    lines << QStringLiteral("共用长度为") + num(stockLength) + QStringLiteral("的原材料") + num(t.bars)
            + QStringLiteral("支,优化率:") + num(roundHeld(t.ratio * 100, 2)) + QStringLiteral("%");
    lines << QStringLiteral("材料种类:");
    QStringList items;
    for (const BarPiece &p : pieces) {
        items << num(p.length) + kTimes + num(p.quantity);
        // Seven types per line, joined by four spaces: 10 types give a line of 7 and a line of 3.
        if (items.size() == 7) {
            lines << QStringLiteral("  ") + items.join(QStringLiteral("    "));
            items.clear();
        }
    }
    if (!items.isEmpty())
        lines << QStringLiteral("  ") + items.join(QStringLiteral("    "));
    lines << QStringLiteral(" ");
    lines << QStringLiteral("下料方式:");
    qint64 number = 0;
    // Starts at 1, so plan[0] is never printed. Patterns with no repeat are skipped and the number
    // counts only printed lines, so the numbers stay consecutive.
    for (std::size_t p = 1; p < plan.size(); ++p) {
        const BarPattern &pat = plan[p];
        if (pat.repeat <= 0)
            continue;
        QStringList parts;
        // lengths and counts are parallel arrays, and zero counts are left out.
        for (std::size_t i = 0; i < pat.counts.size(); ++i)
            if (pat.counts[i] != 0)
                parts << num(pat.lengths[i]) + kTimes + num(qint64(pat.counts[i]));
        lines << num(++number) + QStringLiteral("#方式    ") + parts.join(QStringLiteral("  "))
                + QStringLiteral("   余") + num(roundHeld(pat.remainder, 1)) + QStringLiteral("  需")
                + num(qint64(pat.repeat)) + QStringLiteral("支");
    }
    if (!notes.isEmpty()) {
        lines << QStringLiteral(" ");
        lines << QStringLiteral("说明:");
        for (const QString &note : notes)
            lines << QStringLiteral("  ") + note;
    }
    return lines;
}

bool WriteBarPlan(const BarPieceList &pieces, const BarPatternList &plan, double kerf, double stockLength,
                  const QString &material, const QString &path, const QStringList &notes, QString *error)
{
    return fx::writeGbkLines(path, BarPlanReportLines(pieces, plan, kerf, stockLength, material, notes), error);
}

namespace {

QString runName(const BarRunRecord &r, std::size_t index, BarRunKind kind)
{
    // index is 0-based and printed from 1. Single, or any value not listed, falls through to the
    // generic name.
    switch (kind) {
    case BarRunKind::Slider:
        return QStringLiteral("第%1次优化(余料限度%2)").arg(index + 1).arg(num(r.wasteLimit));
    case BarRunKind::Reverse:
        return QStringLiteral("原料长%1的优化").arg(num(r.stockLength));
    case BarRunKind::Single:
        break;
    }
    return QStringLiteral("本次优化");
}

const QString kDroppedText = QStringLiteral(":计算量过大,已放弃,方案取自其余各次优化。");
const QString kCancelledText = QStringLiteral(":已取消,此后的优化均未进行,方案取自此前完成的优化。");

QString roundedText(double unit)
{
    return QStringLiteral(":精确搜索计算量过大,已按") + num(unit) + QStringLiteral("毫米取整近似搜索,方案未经精确搜索验证。");
}

// The stock lengths of the searches picked, runs of neighbouring searches
// written as "first至last", at most kMaxNamed runs named before "等".
QString candidateNames(const std::vector<BarRunRecord> &runs, const std::vector<bool> &picked)
{
    // Beyond 12 groups the names stop, but count still includes every picked length.
    constexpr int kMaxNamed = 12;
    QStringList named;
    int count = 0, groups = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!picked[i])
            continue;
        std::size_t j = i;
        // j grows over the run of consecutive picked entries, and i = j then skips that run so
        // each group is named once. Picks at 0, 1, 2 and 5 name "a至c、f" with a count of 4.
        while (j + 1 < runs.size() && picked[j + 1])
            ++j;
        count += int(j - i + 1);
        if (++groups <= kMaxNamed)
            named << (j == i ? num(runs[i].stockLength)
                             : num(runs[i].stockLength) + QStringLiteral("至") + num(runs[j].stockLength));
        i = j;
    }
    QString text = QStringLiteral("原料长") + named.join(QStringLiteral("、"));
    if (groups > kMaxNamed)
        text += QStringLiteral("等");
    // The count is added only when more than one length was picked.
    if (count > 1)
        text += QStringLiteral("共%1个长度").arg(count);
    return text + QStringLiteral("的优化");
}

// Reverse mode: one note for all the candidates that ended alike (dropped,
// or rounded to one unit), however many there are.
QStringList reverseNotes(const std::vector<BarRunRecord> &runs, bool rounded, bool cancelled)
{
    using O = BarRunRecord::Outcome;
    QStringList lines;
    std::vector<bool> picked(runs.size());
    const auto pick = [&](auto &&test) {
        bool any = false;
        for (std::size_t i = 0; i < runs.size(); ++i)
            any = (picked[i] = test(runs[i])) || any;
        return any;
    };
    if (pick([](const BarRunRecord &r) { return r.outcome == O::Dropped; }))
        lines << candidateNames(runs, picked) + kDroppedText;
    if (rounded) {
        // Distinct rounding units in first-seen order, compared exactly as doubles; each unit gets
        // one note line.
        std::vector<double> units;
        for (const BarRunRecord &r : runs)
            if (r.outcome == O::Rounded && std::find(units.begin(), units.end(), r.roundedUnit) == units.end())
                units.push_back(r.roundedUnit);
        for (double unit : units) {
            pick([unit](const BarRunRecord &r) { return r.outcome == O::Rounded && r.roundedUnit == unit; });
            lines << candidateNames(runs, picked) + roundedText(unit);
        }
    }
    // Only the last run can get the cancelled note, and only when that run itself was cancelled.
    if (cancelled && !runs.empty() && runs.back().outcome == O::Cancelled)
        lines << QStringLiteral("原料长") + num(runs.back().stockLength) + QStringLiteral("的优化") + kCancelledText;
    return lines;
}

QStringList runNotes(const std::vector<BarRunRecord> &runs, BarRunKind kind, bool rounded, bool cancelled)
{
    if (kind == BarRunKind::Reverse)
        return reverseNotes(runs, rounded, cancelled);
    QStringList lines;
    // Other kinds get one note per matching run, in run order. The chained tests mean Dropped is
    // checked first.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const BarRunRecord &r = runs[i];
        if (r.outcome == BarRunRecord::Outcome::Dropped)
            lines << runName(r, i, kind) + kDroppedText;
        else if (rounded && r.outcome == BarRunRecord::Outcome::Rounded)
            lines << runName(r, i, kind) + roundedText(r.roundedUnit);
        else if (cancelled && r.outcome == BarRunRecord::Outcome::Cancelled)
            lines << runName(r, i, kind) + kCancelledText;
    }
    return lines;
}

} // namespace

QStringList BarRunNotes(const std::vector<BarRunRecord> &runs, BarRunKind kind)
{
    // Both rounded and cancelled notes are included. The rounding explanation line is added once,
    // after them, when any run was rounded.
    QStringList lines = runNotes(runs, kind, true, true);
    const bool rounded = std::any_of(runs.begin(), runs.end(), [](const BarRunRecord &r) {
        return r.outcome == BarRunRecord::Outcome::Rounded;
    });
    if (rounded)
        lines << QStringLiteral("近似搜索时原料长向下取整,锯缝和材料长度向上取整,每支料都不超过原料长,余料按实际尺寸计算。");
    return lines;
}

QStringList BarRunDroppedNotes(const std::vector<BarRunRecord> &runs, BarRunKind kind)
{
    // Only dropped searches get a note here.
    return runNotes(runs, kind, false, false);
}

QStringList SheetPlanReportLines(const QString &material, const QString &sheetLengthText,
                                 const QString &sheetWidthText, const SheetPieceList &pieces,
                                 const SheetPatternList &patterns, double kerf, qint32 totalQuantity,
                                 double averageRatio, qint32 totalSheets)
{
    QStringList lines;
    lines << QStringLiteral("inside");
    lines << QStringLiteral("                        板 材 优 化 下 料 方 案 ");
    lines << QStringLiteral(" ");
    lines << QStringLiteral("材料名称:") + material + QStringLiteral("        板材数量:") + num(qint64(totalQuantity))
            + QStringLiteral("块") + QStringLiteral("        锯口尺寸:") + num(kerf);
    lines << QStringLiteral("共用尺寸为") + sheetLengthText + kTimes + sheetWidthText
            + QStringLiteral("(长×宽)的原材料") + num(qint64(totalSheets)) + QStringLiteral("块,平均优化率:")
            + num(fx::vb::Round(averageRatio * 100, 2)) + QStringLiteral("%");
    lines << QStringLiteral("材料种类:");
    auto item = [&](std::size_t r) {
        return QStringLiteral("(") + num(qint64(r + 1)) + QStringLiteral(")") + num(pieces[r].length) + kTimes
            + num(pieces[r].width) + kTimes + num(pieces[r].quantity);
    };
    // Four types per line, each numbered from (1): 6 types give a line of 4 and a line of 2.
    for (std::size_t j = 0; j < pieces.size(); j += 4) {
        QString line = item(j);
        for (std::size_t r = j + 1; r < j + 4 && r < pieces.size(); ++r)
            line += QStringLiteral("  ") + item(r);
        lines << line;
    }
    lines << QStringLiteral(" ");
    lines << QStringLiteral("下料方式:");
    const double k = kerf;
    for (std::size_t j = 1; j < patterns.size(); ++j) {
        const SheetPattern &p = patterns[j];
        lines << QStringLiteral("star");
        lines << num(qint64(j)) + QStringLiteral("#下料方式,共需:") + num(qint64(p.repeat))
                + QStringLiteral("张,优化率:") + num(100 * fx::vb::Round(p.ratio, 4)) + QStringLiteral("%");
        // Pieces per type on one sheet, in order of first appearance.
        std::vector<std::pair<int, qint64>> perType;
        for (std::size_t b = 0; b < p.blocks.size(); ++b) {
            // Each block holds countsLength × countsWidth pieces, multiplied in qint64; blocks of
            // the same type add up.
            const qint64 n = qint64(p.countsLength[b]) * p.countsWidth[b];
            auto it = std::find_if(perType.begin(), perType.end(),
                                   [&](const auto &e) { return e.first == p.typeIndices[b]; });
            if (it == perType.end())
                perType.emplace_back(p.typeIndices[b], n);
            else
                it->second += n;
        }
        for (const auto &[type, n] : perType)
            lines << num(pieces[type].length) + kTimes + num(pieces[type].width) + kTimes + num(n);
        // The sheet outline has the corners (0,0), (L,0), (L,W) and (0,W), with L and W as typed
        // in the entry boxes.
        lines << QStringLiteral("B0,0;") + sheetLengthText + QStringLiteral(",0;") + sheetLengthText
                + QStringLiteral(",") + sheetWidthText + QStringLiteral(";0,") + sheetWidthText;
        for (std::size_t b = 0; b < p.blocks.size(); ++b) {
            const SheetRect &r = p.blocks[b];
            // A turned block swaps its piece's sizes: h is the horizontal extent and v the
            // vertical.
            const double h = p.turned[b] ? r.width : r.length;
            const double v = p.turned[b] ? r.length : r.width;
            for (qint32 m = 1; m <= p.countsLength[b]; ++m) {
                for (qint32 i = 1; i <= p.countsWidth[b]; ++i) {
                    // Pieces step by their size plus the kerf, and y is negated so rows run
                    // downward. With x = 0, h = 500 and k = 4, the second column starts at 504.
                    const double x0 = r.x + (m - 1) * h + (m - 1) * k;
                    const double y0 = -(r.y + (i - 1) * v + (i - 1) * k);
                    lines << QStringLiteral("R") + num(x0) + QStringLiteral(",") + num(y0) + QStringLiteral(";")
                            + num(x0 + h) + QStringLiteral(",") + num(y0) + QStringLiteral(";") + num(x0 + h)
                            + QStringLiteral(",") + num(y0 - v) + QStringLiteral(";") + num(x0)
                            + QStringLiteral(",") + num(y0 - v);
                    // Only the first piece of each block is labelled. TL sits at the middle of its
                    // top edge with the horizontal size, and TW at the middle of its left edge
                    // with the vertical size.
                    if (m == 1 && i == 1) {
                        lines << QStringLiteral("TL") + num(x0 + ((x0 + h) - x0) / 2) + QStringLiteral(",")
                                + num(y0) + QStringLiteral(";") + num(h);
                        lines << QStringLiteral("TW") + num(x0) + QStringLiteral(",")
                                + num(y0 + ((y0 - v) - y0) / 2) + QStringLiteral(";") + num(v);
                    }
                }
            }
        }
        lines << QStringLiteral("end");
    }
    return lines;
}

bool WriteSheetPlan(const QString &material, const QString &sheetLengthText, const QString &sheetWidthText,
                    const SheetPieceList &pieces, const SheetPatternList &patterns, double kerf,
                    qint32 totalQuantity, const QString &path, double averageRatio, qint32 totalSheets,
                    QString *error)
{
    return fx::writeGbkLines(path,
                             SheetPlanReportLines(material, sheetLengthText, sheetWidthText, pieces, patterns, kerf,
                                                  totalQuantity, averageRatio, totalSheets),
                             error);
}

} // namespace kerfwise
