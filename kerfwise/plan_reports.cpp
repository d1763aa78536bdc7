#include "kerfwise/plan_reports.h"

#include "common/gbk.h"
#include "common/vb.h"

#include <algorithm>

namespace kerfwise {

namespace {

QString num(double v) { return fx::vb::CStrDouble(v); }
QString num(qint64 v) { return QString::number(v); }

const QString kTimes = QStringLiteral("×");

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
            + QStringLiteral("支,优化率:") + num(fx::vb::Round(t.ratio * 100, 2)) + QStringLiteral("%");
    lines << QStringLiteral("材料种类:");
    QStringList items;
    for (const BarPiece &p : pieces) {
        items << num(p.length) + kTimes + num(p.quantity);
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
    for (std::size_t p = 1; p < plan.size(); ++p) {
        const BarPattern &pat = plan[p];
        if (pat.repeat <= 0)
            continue;
        QStringList parts;
        for (std::size_t i = 0; i < pat.counts.size(); ++i)
            if (pat.counts[i] != 0)
                parts << num(pat.lengths[i]) + kTimes + num(qint64(pat.counts[i]));
        lines << num(++number) + QStringLiteral("#方式    ") + parts.join(QStringLiteral("  "))
                + QStringLiteral("   余") + num(fx::vb::Round(pat.remainder, 1)) + QStringLiteral("  需")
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
                  const QString &material, const QString &path, const QStringList &notes)
{
    return fx::writeGbkLines(path, BarPlanReportLines(pieces, plan, kerf, stockLength, material, notes));
}

namespace {

QString runName(const BarRunRecord &r, std::size_t index, BarRunKind kind)
{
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

QStringList runNotes(const std::vector<BarRunRecord> &runs, BarRunKind kind, bool rounded)
{
    QStringList lines;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const BarRunRecord &r = runs[i];
        if (r.outcome == BarRunRecord::Outcome::Dropped)
            lines << runName(r, i, kind) + QStringLiteral(":计算量过大,已放弃,方案取自其余各次优化。");
        else if (rounded && r.outcome == BarRunRecord::Outcome::Rounded)
            lines << runName(r, i, kind) + QStringLiteral(":精确搜索计算量过大,已按") + num(r.roundedUnit)
                    + QStringLiteral("毫米取整近似搜索,方案未经精确搜索验证。");
    }
    return lines;
}

} // namespace

QStringList BarRunNotes(const std::vector<BarRunRecord> &runs, BarRunKind kind)
{
    QStringList lines = runNotes(runs, kind, true);
    const bool rounded = std::any_of(runs.begin(), runs.end(), [](const BarRunRecord &r) {
        return r.outcome == BarRunRecord::Outcome::Rounded;
    });
    if (rounded)
        lines << QStringLiteral("近似搜索时原料长向下取整,锯缝和材料长度向上取整,每支料都不超过原料长,余料按实际尺寸计算。");
    return lines;
}

QStringList BarRunDroppedNotes(const std::vector<BarRunRecord> &runs, BarRunKind kind)
{
    return runNotes(runs, kind, false);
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
        lines << QStringLiteral("B0,0;") + sheetLengthText + QStringLiteral(",0;") + sheetLengthText
                + QStringLiteral(",") + sheetWidthText + QStringLiteral(";0,") + sheetWidthText;
        for (std::size_t b = 0; b < p.blocks.size(); ++b) {
            const SheetRect &r = p.blocks[b];
            const double h = p.turned[b] ? r.width : r.length;
            const double v = p.turned[b] ? r.length : r.width;
            for (qint32 m = 1; m <= p.countsLength[b]; ++m) {
                for (qint32 i = 1; i <= p.countsWidth[b]; ++i) {
                    const double x0 = r.x + (m - 1) * h + (m - 1) * k;
                    const double y0 = -(r.y + (i - 1) * v + (i - 1) * k);
                    lines << QStringLiteral("R") + num(x0) + QStringLiteral(",") + num(y0) + QStringLiteral(";")
                            + num(x0 + h) + QStringLiteral(",") + num(y0) + QStringLiteral(";") + num(x0 + h)
                            + QStringLiteral(",") + num(y0 - v) + QStringLiteral(";") + num(x0)
                            + QStringLiteral(",") + num(y0 - v);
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
                    qint32 totalQuantity, const QString &path, double averageRatio, qint32 totalSheets)
{
    return fx::writeGbkLines(path, SheetPlanReportLines(material, sheetLengthText, sheetWidthText, pieces, patterns,
                                                        kerf, totalQuantity, averageRatio, totalSheets));
}

} // namespace kerfwise
