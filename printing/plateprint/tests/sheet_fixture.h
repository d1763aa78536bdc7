/*
 * Builds a sheet plan report as a list of text lines, so the tests can read a plan without running
 * a search. sheetPlan first sums the piece quantities, the sheet count and the repeat-weighted
 * ratios for the header. It then lists the piece types four to a line. For each pattern it writes
 * a "star" line, the piece count of each type, the board outline, one rectangle per piece and two
 * dimension texts for the first piece of each block, then closes with "end". threePatternPlan
 * calls it with one fixed job.
 */
#pragma once
// Sheet plan reports and tagged plans for the tests, written the way the
// optimiser writes them: header, piece types, and per pattern its text
// lines, board, pieces and dimension texts.
#include "common/gbk.h"
#include "common/vb.h"

#include <QStringList>
#include <vector>

namespace fixture {

// quantity is held as a double but is summed as an int for the header total.
struct Piece {
    double length, width, quantity;
};

// A block is a grid of cx by cy pieces of one type, laid out from its corner; turned swaps the
// piece's length and width on the sheet.
struct Block {
    double bx, by;  // corner on the sheet
    int type;       // row of the piece list
    int cx, cy;     // pieces along the length and along the width
    bool turned;
};

// repeat is the number of sheets cut this way. ratio is a fraction such as 0.9675, which is
// printed as a percentage.
struct Pattern {
    int repeat;
    double ratio;
    std::vector<Block> blocks;
};

// Any zero, negative zero included, is passed on as a plain 0, so the text never depends on the
// sign of a zero. The first row's y0 of -(0 + 0) is such a case.
inline QString num(double v) { return fx::vb::CStrDouble(v == 0 ? 0 : v); }

inline QStringList sheetPlan(const QString &material, const QString &sl, const QString &sw,
                             const std::vector<Piece> &pieces, const std::vector<Pattern> &patterns, double kerf)
{
    // ratioSum weights each pattern's ratio by its repeat, so the header shows a per-sheet
    // average. For threePatternPlan: 2·0.9675 + 3·0.8774 + 2·0.9673 = 6.5018 over 7 sheets, which
    // gives 92.88. The average divides by sheets, so the patterns must hold at least one sheet.
    int total = 0, sheets = 0;
    double ratioSum = 0;
    for (const Piece &p : pieces)
        total += int(p.quantity);
    for (const Pattern &p : patterns) {
        sheets += p.repeat;
        ratioSum += p.ratio * p.repeat;
    }
    QStringList l;
    l << QStringLiteral("inside") << QStringLiteral("                        板 材 优 化 下 料 方 案 ")
      << QStringLiteral(" ")
      << QStringLiteral("材料名称:%1        板材数量:%2块        锯口尺寸:%3").arg(material).arg(total).arg(num(kerf))
      << QStringLiteral("共用尺寸为%1×%2(长×宽)的原材料%3块,平均优化率:%4%")
             .arg(sl, sw)
             .arg(sheets)
             .arg(num(fx::vb::Round(ratioSum / sheets * 100, 2)))
      << QStringLiteral("材料种类:");
    // Numbers piece rows from 1; row 0 of threePatternPlan gives "(1)1000×500×6".
    auto item = [&](size_t r) {
        return QStringLiteral("(%1)%2×%3×%4")
            .arg(r + 1)
            .arg(num(pieces[r].length), num(pieces[r].width), num(pieces[r].quantity));
    };
    // Puts four types on each line, joined by two spaces; three types fit on a single line.
    for (size_t j = 0; j < pieces.size(); j += 4) {
        QString line = item(j);
        for (size_t k = j + 1; k < j + 4 && k < pieces.size(); ++k)
            line += QStringLiteral("  ") + item(k);
        l << line;
    }
    l << QStringLiteral(" ") << QStringLiteral("下料方式:");
    for (size_t j = 0; j < patterns.size(); ++j) {
        const Pattern &p = patterns[j];
        l << QStringLiteral("star")
          << QStringLiteral("%1#下料方式,共需:%2张,优化率:%3%")
                 .arg(j + 1)
                 .arg(p.repeat)
                 .arg(num(100 * fx::vb::Round(p.ratio, 4)));
        // order keeps the types in the order they first appear in the pattern, and counts adds up
        // their cx·cy over all blocks. Pattern 2 of threePatternPlan gives type 0 with 2·2 = 4
        // pieces and type 2 with 1·2 = 2.
        std::vector<int> order, counts;
        for (const Block &b : p.blocks) {
            auto it = std::find(order.begin(), order.end(), b.type);
            if (it == order.end()) {
                order.push_back(b.type);
                counts.push_back(b.cx * b.cy);
            } else {
                counts[size_t(it - order.begin())] += b.cx * b.cy;
            }
        }
        for (size_t i = 0; i < order.size(); ++i)
            l << QStringLiteral("%1×%2×%3")
                     .arg(num(pieces[size_t(order[i])].length), num(pieces[size_t(order[i])].width))
                     .arg(counts[i]);
        l << QStringLiteral("B0,0;%1,0;%1,%2;0,%2").arg(sl, sw);
        for (const Block &b : p.blocks) {
            const Piece &pc = pieces[size_t(b.type)];
            // h is the piece's extent along x and v its extent along y, swapped when the block is
            // turned.
            const double h = b.turned ? pc.width : pc.length, v = b.turned ? pc.length : pc.width;
            for (int m = 1; m <= b.cx; ++m)
                for (int i = 1; i <= b.cy; ++i) {
                    // Each step moves by one piece plus one kerf, and y runs negative downward. In
                    // pattern 2 the turned block at bx 2010 has h = 400 and v = 600, so its second
                    // piece spans y from -605 to -1205.
                    const double x0 = b.bx + (m - 1) * h + (m - 1) * kerf;
                    const double y0 = -(b.by + (i - 1) * v + (i - 1) * kerf);
                    l << QStringLiteral("R%1,%2;%3,%2;%3,%4;%1,%4")
                             .arg(num(x0), num(y0), num(x0 + h), num(y0 - v));
                    // Only the block's first piece gets dimension texts: TL at the middle of its
                    // top edge with h, and TW at the middle of its left edge with v.
                    if (m == 1 && i == 1)
                        l << QStringLiteral("TL%1,%2;%3").arg(num(x0 + h / 2), num(y0), num(h))
                          << QStringLiteral("TW%1,%2;%3").arg(num(x0), num(y0 - v / 2), num(v));
                }
        }
        l << QStringLiteral("end");
    }
    return l;
}

// A job of three patterns on 2440 x 1220 sheets, kerf 5.
inline QStringList threePatternPlan()
{
    const std::vector<Piece> pieces = {{1000, 500, 6}, {800, 300, 24}, {600, 400, 30}};
    // Every block fits its sheet with the kerfs counted. The first block, 4 by 3 pieces of
    // 600×400, spans 4·600 + 3·5 = 2415 by 3·400 + 2·5 = 1210.
    const std::vector<Pattern> patterns = {
        {2, 0.9675, {{0, 0, 2, 4, 3, false}}},
        {3, 0.8774, {{0, 0, 0, 2, 2, false}, {2010, 0, 2, 1, 2, true}}},
        {2, 0.9673, {{0, 0, 1, 3, 4, false}}},
    };
    return sheetPlan(QStringLiteral("5厘白玻"), QStringLiteral("2440"), QStringLiteral("1220"), pieces, patterns, 5);
}

} // namespace fixture
