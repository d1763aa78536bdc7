// The reports the optimiser writes after a real search, shown by Barprint
// and Plateprint: every report line on the bar pages, every piece of the
// sheet plan drawn to scale inside its board.
#include "common/vb.h"
#include "kerfwise/plan_reports.h"
#include "platform/preview/measure.h"
#include "platform/preview/preview_widget.h"
#include "platform/preview/render.h"
#include "platform/ui/scripted_ui.h"
#include "printing/barprint/bar_layout.h"
#include "printing/barprint/main_form.h"
#include "printing/plateprint/main_form.h"
#include "printing/plateprint/sheet_layout.h"

#include "printing/common/tests/test_support.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>
#include <gtest/gtest.h>


using namespace fx::preview;

namespace {
using printing_test::app;
QString tmp(const QString &name) { return printing_test::tmpPath(QStringLiteral("printing"), name); }

// A shop's plan of 199 lengths from lo to hi mm, packed first fit in the
// order of the list onto 6000 mm bars with a 3 mm kerf, so that each bar
// mixes many lengths as an optimiser's patterns do; bar b is cut 1 + b mod 4
// times, and each length's quantity is what the patterns cut of it.
kerfwise::BarPatternList packedPlan(int lo, int hi, kerfwise::BarPieceList &pieces)
{
    quint32 seed = 44;
    // A fixed seed and a linear congruential step give the same 199 lengths on every run. The
    // shift drops the weakest low bits before the modulo maps them into lo..hi inclusive.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    std::vector<double> lengths;
    for (int i = 0; i < 199; ++i)
        lengths.push_back(lo + double(next() % quint32(hi - lo + 1)));
    std::vector<std::vector<size_t>> bars; // indices into lengths
    // used[b] is bar b's consumed length, with 3 mm of kerf counted after each piece.
    std::vector<double> used;
    for (size_t i = 0; i < lengths.size(); ++i) {
        size_t b = 0;
        // First fit: the piece goes on the first bar that stays within 6000 with its kerf, else on
        // a new bar. With used 5800, a 300 piece needs 6103 and moves on.
        while (b < bars.size() && used[b] + lengths[i] + 3 > 6000)
            ++b;
        if (b == bars.size()) {
            bars.emplace_back();
            used.push_back(0);
        }
        bars[b].push_back(i);
        used[b] += lengths[i] + 3;
    }
    std::vector<double> quantity(lengths.size(), 0);
    // The list starts with one default pattern, so the real patterns begin at index 1; the tests
    // loop from p = 1 to match.
    kerfwise::BarPatternList plan(1);
    for (size_t b = 0; b < bars.size(); ++b) {
        kerfwise::BarPattern p;
        // Repeats cycle 1, 2, 3, 4 over the bars.
        p.repeat = qint32(1 + b % 4);
        for (size_t i : bars[b]) {
            p.lengths.push_back(lengths[i]);
            p.counts.push_back(1);
            p.types.push_back(qint16(i));
            // Adding the repeat makes each piece quantity equal exactly what the patterns cut of
            // it.
            quantity[i] += p.repeat;
        }
        p.remainder = 6000 - used[b];
        plan.push_back(p);
    }
    for (size_t i = 0; i < lengths.size(); ++i)
        pieces.push_back({lengths[i], quantity[i]});
    return plan;
}
} // namespace

// Patterns of many pieces are wider than the paper: their rows go on over
// continuation rows that fit the box, and every count of bars to cut and
// every remainder reaches the PDF saved from Barprint's own preview.
TEST(OptimiserReports, LongPatternLinesKeepEveryCountOnPaper)
{
    app();
    const struct {
        int lo, hi;
    } lists[] = {{150, 600}, {30, 228}};
    for (const auto &list : lists) {
        SCOPED_TRACE(list.lo);
        kerfwise::BarPieceList pieces;
        const kerfwise::BarPatternList plan = packedPlan(list.lo, list.hi, pieces);
        const QString name = QStringLiteral("bars-%1-%2").arg(list.lo).arg(list.hi);
        const QString path = tmp(name + QStringLiteral(".xxt"));
        ASSERT_TRUE(kerfwise::WriteBarPlan(pieces, plan, 3, 6000, QStringLiteral("断桥60框"), path));
        QStringList counts, remainders;
        // Expected values come from index 1 on, one per pattern, with each remainder rounded to
        // one decimal as the report prints it.
        for (size_t p = 1; p < plan.size(); ++p) {
            counts << QString::number(plan[p].repeat);
            remainders << fx::vb::CStrDouble(fx::vb::Round(plan[p].remainder, 1));
        }
        // At least five patterns are needed for the continuation-row check below to mean anything.
        ASSERT_GT(counts.size(), 4);

        printing::PlanWindow form(barprint::mainFormConfig(), tmp(QString()));
        form.load(path);
        const Pages &pages = form.preview().pages();
        const Font font{QStringLiteral("宋体"), 11, false, 0};
        int rows = 0;
        for (int i = 1; i <= pages.count(); ++i) {
            const auto texts = printing_test::body(pages.item(i));
            // A page body holds at most 31 rows, and each trimmed row must fit its box width and
            // end above 10.5 inches.
            EXPECT_LE(texts.size(), 31u);
            for (const TextItem &t : texts) {
                EXPECT_LE(textWidthInches(font, t.text.trimmed()), t.width) << t.text.toStdString();
                EXPECT_LE(t.y + t.height, 10.5);
            }
            rows += int(texts.size());
        }
        const QStringList lines = kerfwise::BarPlanReportLines(pieces, plan, 3, 6000, QStringLiteral("断桥60框"));
        // Rows beyond the report's own lines, at least half the pattern count more, can only be
        // continuation rows.
        EXPECT_GT(rows, lines.size() + counts.size() / 2); // patterns did go on over continuation rows

        const QString pdf = tmp(name + QStringLiteral(".pdf"));
        QFile::remove(pdf);
        // The scripted UI answers the save request with pdf, so clicking savePdf writes the file
        // there.
        fx::ScopedScriptedUi s;
        s.ui.answer(pdf);
        form.preview().view()->findChild<QToolButton *>(QStringLiteral("savePdf"))->click();
        const QString text = printing_test::pdfText(pdf);
        QStringList gotCounts, gotRemainders;
        // Matches are collected in document order, so comparing whole lists checks that no count
        // or remainder was lost, split or reordered.
        static const QRegularExpression need(QStringLiteral("需(\\d+)支")), rest(QStringLiteral("余([0-9.]+)"));
        for (const auto &m : need.globalMatch(text))
            gotCounts << m.captured(1);
        for (const auto &m : rest.globalMatch(text))
            gotRemainders << m.captured(1);
        EXPECT_EQ(gotCounts, counts) << text.toStdString();
        EXPECT_EQ(gotRemainders, remainders);
        // The last heading carries the pattern count as its number.
        EXPECT_TRUE(text.contains(QStringLiteral("%1#方式").arg(counts.size())));
        printing_test::renderPdfPage(pdf, 1);
    }
}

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
        // The last text on each page is the footer, so it is dropped before comparing.
        texts.pop_back(); // footer
        for (const TextItem &t : texts)
            shown << t.text;
    }
    ASSERT_EQ(shown.size(), lines.size());
    // A prefix match, because a shown row may carry more text after its report line.
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(shown[i].startsWith(lines[i])) << i;
    // The first page takes 30 lines and each later page 31. So 31 to 61 lines fill two pages, and
    // 62 lines start a third.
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
    // A copy of the sorted types taken before the search, so the written plan lists them as they
    // stood when sorted.
    const kerfwise::SheetPieceList asRead = sorted;
    kerfwise::SheetPatternList plan;
    double ratioSum = 0;
    qint32 sheets = 0;
    // ratioSum and sheets are filled in by the search; their quotient is the average ratio written
    // to the header.
    kerfwise::SearchSheetPatterns(sorted, plan, 2440, 1830, 4, true, 0.95, 10, ratioSum, sheets);
    ASSERT_GT(plan.size(), 3u);
    const QString path = tmp(QStringLiteral("temp1.bxt"));
    ASSERT_TRUE(kerfwise::WriteSheetPlan(QStringLiteral("铝单板"), QStringLiteral("2440"), QStringLiteral("1830"),
                                         asRead, plan, 4, total, path, ratioSum / sheets, sheets));

    Document doc;
    QString planFile;
    plateprint::openPlan(doc, path, planFile);
    // A 2440 mm board is drawn 3.5 inches wide, so 1830 mm becomes 1830·3.5/2440 ≈ 2.625 inches
    // high.
    const double scale = 3.5 / 2440;
    const double boardHeight = 1830 * scale;
    int pieceCount = 0, boardCount = 0;
    for (int i = 1; i <= doc.pages().count(); ++i) {
        const auto lines = doc.pages().item(i).lines();
        // Each rectangle is four lines. The first is a horizontal edge giving the x span, and the
        // second a vertical edge giving the height.
        ASSERT_EQ(lines.size() % 4, 0u);
        // Rectangles in drawing order: each board is followed by its pieces.
        double bx = 0, by = 0;
        for (size_t r = 0; r < lines.size(); r += 4) {
            const double x0 = std::min(lines[r].x1, lines[r].x2), y0 = lines[r].y1;
            const double w = std::fabs(lines[r].x2 - lines[r].x1), h = std::fabs(lines[r + 1].y2 - lines[r + 1].y1);
            // A rectangle of the board's scaled size starts a new board. Boards sit in two
            // columns, at 0.5 or 4.5 inches, and end by 10.1 inches.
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
            // A piece counts as known if it matches some type's scaled size in either orientation.
            for (const auto &p : pieces)
                known = known || (std::fabs(w - p.length * scale) < 1e-6 && std::fabs(h - p.width * scale) < 1e-6) ||
                        (std::fabs(w - p.width * scale) < 1e-6 && std::fabs(h - p.length * scale) < 1e-6);
            EXPECT_TRUE(known) << w / scale << " x " << h / scale;
        }
    }
    qint32 perSheet = 0;
    // Each pattern is drawn once, so pieces are summed per sheet and not multiplied by repeat.
    for (size_t p = 1; p < plan.size(); ++p) {
        for (size_t b = 0; b < plan[p].blocks.size(); ++b)
            perSheet += plan[p].countsLength[b] * plan[p].countsWidth[b];
    }
    // One board per pattern; index 0 of the plan is not a pattern.
    EXPECT_EQ(boardCount, int(plan.size()) - 1);
    EXPECT_EQ(pieceCount, perSheet);
    ASSERT_TRUE(savePdf(doc, tmp(QStringLiteral("optimiser-sheet-plan.pdf"))));
}

// A plan of small pieces: every size label is inked inside its piece, clear
// of every other label and text row, and each pattern's heading is on the
// page of its drawing.
TEST(OptimiserReports, SheetLabelsClearOfEachOtherAndHeadingsWithTheirDrawings)
{
    app();
    const kerfwise::SheetPieceList pieces = {{300, 200, 40}, {150, 120, 60}, {240, 100, 50},
                                             {180, 90, 30},  {500, 350, 20}, {120, 80, 40}};
    qint32 total = 0;
    for (const auto &p : pieces)
        total += qint32(p.quantity);
    kerfwise::SheetPieceList sorted = kerfwise::SortSheetTypes(pieces, 2440, 1220, total);
    const kerfwise::SheetPieceList asRead = sorted;
    kerfwise::SheetPatternList plan;
    double ratioSum = 0;
    qint32 sheets = 0;
    kerfwise::SearchSheetPatterns(sorted, plan, 2440, 1220, 4, true, 0.95, 10, ratioSum, sheets);
    ASSERT_GT(plan.size(), 2u);
    const QString path = tmp(QStringLiteral("small-pieces.bxt"));
    ASSERT_TRUE(kerfwise::WriteSheetPlan(QStringLiteral("铝单板"), QStringLiteral("2440"), QStringLiteral("1220"),
                                         asRead, plan, 4, total, path, ratioSum / sheets, sheets));

    printing::PlanWindow form(plateprint::mainFormConfig(), tmp(QString()));
    form.load(path);
    const Pages &pages = form.preview().pages();
    int headings = 0;
    for (int i = 1; i <= pages.count(); ++i) {
        int onPage = 0, boards = 0;
        for (const TextItem &t : pages.item(i).texts())
            onPage += t.text.contains(QStringLiteral("#下料方式")) ? 1 : 0;
        for (const LineItem &l : pages.item(i).lines())
            boards += std::fabs(std::fabs(l.x2 - l.x1) - 3.5) < 1e-6 ? 1 : 0;
        EXPECT_EQ(onPage * 2, boards) << "page " << i; // a board has a top and a bottom edge
        headings += onPage;
    }
    EXPECT_EQ(headings, int(plan.size()) - 1);

    // Where each label's characters are inked: inside a piece, clear of
    // every other label and of the rows of text.
    int labels = 0;
    for (int i = 1; i <= pages.count(); ++i) {
        const Page &page = pages.item(i);
        std::vector<QRectF> pieces, inks, rows;
        const auto lines = page.lines();
        // Groups of four lines give the rectangles; the bound skips any incomplete group at the
        // end.
        for (size_t r = 0; r + 3 < lines.size(); r += 4)
            pieces.push_back(QRectF(QPointF(std::min(lines[r].x1, lines[r].x2), lines[r].y1),
                                    QPointF(std::max(lines[r].x1, lines[r].x2), lines[r + 1].y2))
                                 .normalized());
        for (const TextItem &t : page.texts()) {
            // Texts that are not corner-aligned are the rows, boxed by their measured width.
            // Corner-aligned texts are the piece labels.
            if (t.align != AlignCorner) {
                rows.push_back(QRectF(t.x, t.y, textWidthInches(t.font, t.text.trimmed()), t.height));
                continue;
            }
            const QRectF ink = inkInches(t.font, t.text).translated(t.x, t.y);
            bool inPiece = false;
            // Boards are recognised by their 3.5-inch width and excluded; 0.01 inch of slack
            // absorbs rounding at the piece edges.
            for (size_t k = 0; k < pieces.size(); ++k) // the board itself comes first in each figure
                inPiece = inPiece || (std::fabs(pieces[k].width() - 3.5) > 1e-6 &&
                                      pieces[k].adjusted(-0.01, -0.01, 0.01, 0.01).contains(ink));
            EXPECT_TRUE(inPiece) << "page " << i << ": " << t.text.toStdString();
            // Each label is checked only against earlier labels, so every pair is compared once.
            for (const QRectF &other : inks)
                EXPECT_FALSE(ink.intersects(other)) << "page " << i << ": " << t.text.toStdString();
            for (const QRectF &row : rows)
                EXPECT_FALSE(ink.intersects(row)) << "page " << i << ": " << t.text.toStdString();
            inks.push_back(ink);
            ++labels;
        }
    }
    // More than two labels per pattern, so the checks above covered real content.
    EXPECT_GT(labels, 2 * (int(plan.size()) - 1));

    // The printed road: every label comes back from the PDF saved from the preview.
    const QString pdf = tmp(QStringLiteral("small-pieces.pdf"));
    QFile::remove(pdf);
    fx::ScopedScriptedUi s;
    s.ui.answer(pdf);
    form.preview().view()->findChild<QToolButton *>(QStringLiteral("savePdf"))->click();
    // Every whitespace-separated PDF word made only of digits is taken as a label, and that total
    // must equal the labels found on the pages.
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    int printed = 0;
    for (const QString &word : printing_test::pdfText(pdf).split(QRegularExpression(QStringLiteral("\\s+"))))
        printed += number.match(word).hasMatch() ? 1 : 0;
    EXPECT_EQ(printed, labels);
    printing_test::renderPdfPage(pdf, 1);
}
