// The reports the optimiser writes after a real search, shown by Barprint
// and Plateprint: every report line on the bar pages, every piece of the
// sheet plan drawn to scale inside its board.
#include "kerfwise/plan_reports.h"
#include "platform/preview/render.h"
#include "printing/barprint/bar_layout.h"
#include "printing/plateprint/sheet_layout.h"

#include "printing/common/tests/test_support.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace fx::preview;

namespace {
using printing_test::app;
QString tmp(const QString &name) { return printing_test::tmpPath(QStringLiteral("printing"), name); }
} // namespace

TEST(OptimiserReports, BarPlanLinesAllReachThePages)
{
    app();
    const kerfwise::BarPieceList pieces = {{2350, 16}, {1480, 32}, {1200, 20}, {860, 44}, {640, 18}, {455, 26}};
    qint32 total = 0;
    for (const auto &p : pieces)
        total += qint32(p.quantity);
    kerfwise::SortedBarList sorted = kerfwise::SortBarTypes(pieces, 6000, total);
    const kerfwise::BarPatternList plan = kerfwise::SearchBarPatterns(sorted.pieces, 6000, 3, 30, sorted.threshold);
    const QString path = tmp(QStringLiteral("temp.xxt"));
    ASSERT_TRUE(kerfwise::WriteBarPlan(pieces, plan, 3, 6000, QStringLiteral("断桥60框"), path));
    const QStringList lines = kerfwise::BarPlanReportLines(pieces, plan, 3, 6000, QStringLiteral("断桥60框"));

    Document doc;
    barprint::layoutBarPlan(doc, path);
    QStringList shown;
    for (int i = 1; i <= doc.pages().count(); ++i) {
        auto texts = doc.pages().item(i).texts();
        texts.pop_back(); // footer
        for (const TextItem &t : texts)
            shown << t.text;
    }
    ASSERT_EQ(shown.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(shown[i].startsWith(lines[i])) << i;
    EXPECT_EQ(doc.pages().count(), lines.size() <= 30 ? 1 : 2 + int((lines.size() - 31) / 31));
    ASSERT_TRUE(savePdf(doc, tmp(QStringLiteral("optimiser-bar-plan.pdf"))));
}

TEST(OptimiserReports, SheetPiecesDrawnToScaleInsideTheirBoards)
{
    app();
    const kerfwise::SheetPieceList pieces = {{1180, 560, 14}, {760, 420, 30}, {600, 400, 24}, {450, 300, 40},
                                             {980, 240, 12}};
    qint32 total = 0;
    for (const auto &p : pieces)
        total += qint32(p.quantity);
    kerfwise::SheetPieceList sorted = kerfwise::SortSheetTypes(pieces, 2440, 1830, total);
    const kerfwise::SheetPieceList asRead = sorted;
    kerfwise::SheetPatternList plan;
    double ratioSum = 0;
    qint32 sheets = 0;
    kerfwise::SearchSheetPatterns(sorted, plan, 2440, 1830, 4, true, 0.95, 10, ratioSum, sheets);
    ASSERT_GT(plan.size(), 3u);
    const QString path = tmp(QStringLiteral("temp1.bxt"));
    ASSERT_TRUE(kerfwise::WriteSheetPlan(QStringLiteral("铝单板"), QStringLiteral("2440"), QStringLiteral("1830"),
                                         asRead, plan, 4, total, path, ratioSum / sheets, sheets));

    Document doc;
    QString planFile;
    plateprint::openPlan(doc, path, planFile);
    const double scale = 3.5 / 2440;
    const double boardHeight = 1830 * scale;
    int pieceCount = 0, boardCount = 0;
    for (int i = 1; i <= doc.pages().count(); ++i) {
        const auto lines = doc.pages().item(i).lines();
        ASSERT_EQ(lines.size() % 4, 0u);
        // Rectangles in drawing order: each board is followed by its pieces.
        double bx = 0, by = 0;
        for (size_t r = 0; r < lines.size(); r += 4) {
            const double x0 = std::min(lines[r].x1, lines[r].x2), y0 = lines[r].y1;
            const double w = std::fabs(lines[r].x2 - lines[r].x1), h = std::fabs(lines[r + 1].y2 - lines[r + 1].y1);
            if (std::fabs(w - 3.5) < 1e-9 && std::fabs(h - boardHeight) < 1e-6) {
                bx = x0;
                by = y0;
                ++boardCount;
                EXPECT_TRUE(std::fabs(bx - 0.5) < 1e-9 || std::fabs(bx - 4.5) < 1e-9);
                EXPECT_LE(by + h, 10.1 + 1e-6);
                continue;
            }
            ++pieceCount;
            EXPECT_GE(x0, bx - 1e-9);
            EXPECT_LE(x0 + w, bx + 3.5 + 1e-9);
            EXPECT_GE(y0, by - 1e-9);
            EXPECT_LE(y0 + h, by + boardHeight + 1e-6);
            // Each piece keeps its size to scale, one way or the other.
            bool known = false;
            for (const auto &p : pieces)
                known = known || (std::fabs(w - p.length * scale) < 1e-6 && std::fabs(h - p.width * scale) < 1e-6) ||
                        (std::fabs(w - p.width * scale) < 1e-6 && std::fabs(h - p.length * scale) < 1e-6);
            EXPECT_TRUE(known) << w / scale << " x " << h / scale;
        }
    }
    qint32 perSheet = 0;
    for (size_t p = 1; p < plan.size(); ++p) {
        for (size_t b = 0; b < plan[p].blocks.size(); ++b)
            perSheet += plan[p].countsLength[b] * plan[p].countsWidth[b];
    }
    EXPECT_EQ(boardCount, int(plan.size()) - 1);
    EXPECT_EQ(pieceCount, perSheet);
    ASSERT_TRUE(savePdf(doc, tmp(QStringLiteral("optimiser-sheet-plan.pdf"))));
}
