#include "kerfwise/bar_runs.h"
#include "kerfwise/bar_count_search.h"
#include "kerfwise/bar_search.h"
#include "kerfwise/plan_reports.h"
#include "kerfwise/tests/qt_print.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <random>

using namespace kerfwise;

namespace {

struct RecordingProgress : SearchProgress {
    int v = 0;
    QList<int> seen;
    int value() const override { return v; }
    void setValue(int value) override
    {
        v = value;
        seen << value;
    }
};

// "1500x2 2000x1 r497.2 *12" per pattern from element 1 on.
QStringList describe(const BarPatternList &plan)
{
    QStringList out;
    for (std::size_t p = 1; p < plan.size(); ++p) {
        QStringList items;
        for (std::size_t i = 0; i < plan[p].counts.size(); ++i)
            items << QStringLiteral("%1x%2").arg(plan[p].lengths[i]).arg(plan[p].counts[i]);
        out << QStringLiteral("%1 r%2 *%3").arg(items.join(QLatin1Char(' '))).arg(plan[p].remainder).arg(plan[p].repeat);
    }
    return out;
}

qint32 total(const BarPieceList &list)
{
    double t = 0;
    for (const BarPiece &p : list)
        t += p.quantity;
    return qint32(t);
}

BarPatternList run(const BarPieceList &list, double stock, double kerf, double limit)
{
    SortedBarList s = SortBarTypes(list, stock, total(list));
    return SearchBarPatterns(s.pieces, stock, kerf, limit, s.threshold);
}

// The search written down step by step, without the shortcuts of the real
// one (level ranges, presorted leaves): scans the whole node list each time.
struct LiteralBarSearch {
    BarPieceList &P;
    double L, kerf, limit, thr;
    std::vector<BarNode> nodes{};
    BarPatternList pats = BarPatternList(1);

    void take(int k)
    {
        BarPattern pat;
        for (int j = k;; j = nodes[j].parent) {
            pat.lengths.push_back(P[nodes[j].type].length);
            pat.counts.push_back(nodes[j].count);
            pat.types.push_back(nodes[j].type);
            if (nodes[j].parent == -1)
                break;
        }
        pat.remainder = nodes[k].remainder;
        double rep = -1;
        for (std::size_t i = 0; i < pat.counts.size(); ++i)
            if (pat.counts[i] > 0) {
                double r = std::floor(P[pat.types[i]].quantity / pat.counts[i]);
                if (rep < 0 || r < rep)
                    rep = r;
            }
        pat.repeat = qint32(rep);
        for (std::size_t i = 0; i < pat.counts.size(); ++i)
            P[pat.types[i]].quantity -= pat.repeat * pat.counts[i];
        pats.push_back(pat);
    }
    void expand(int j, double r, int i, int q, int m)
    {
        double c = std::floor(r / (P[i].length + kerf));
        if (c > P[i].quantity)
            c = P[i].quantity;
        if (c == 0 && i == m - 1) {
            nodes[j].closed = -1;
            return;
        }
        for (int n = int(c); n >= 0; --n) {
            BarNode b{q, j, qint16(i), 0, n, r - n * P[i].length - n * kerf};
            if (b.remainder <= limit || b.remainder < thr + kerf || i == m - 1)
                b.closed = -1;
            nodes.push_back(b);
        }
    }
    BarPatternList go()
    {
        const int m = int(P.size());
        int f = 0;
        while (f <= m - 1) {
            if (P[f].quantity == 0) {
                ++f;
                continue;
            }
            double g = std::floor((L + kerf) / (P[f].length + kerf));
            if (g == 0) {
                ++f;
                continue;
            }
            if (P[f].quantity < g)
                g = P[f].quantity;
            nodes.clear();
            int q = 0;
            bool took = false;
            for (int l = int(g); l >= 1 && !took; --l) {
                nodes.push_back(BarNode{q, -1, qint16(f), 0, l, L - l * P[f].length - (l - 1) * kerf});
                BarNode &b = nodes.back();
                if (b.remainder <= limit || f == m - 1 || b.remainder < thr + kerf) {
                    b.closed = -1;
                    continue;
                }
                for (int i = f + 1; i <= m - 1 && !took; ++i) {
                    ++q;
                    const int count = int(nodes.size());
                    for (int j = 0; j < count && !took; ++j) {
                        if (nodes[j].level != q - 1 || nodes[j].closed)
                            continue;
                        if (nodes[j].remainder < thr + kerf) {
                            nodes[j].closed = -1;
                            continue;
                        }
                        expand(j, nodes[j].remainder, i, q, m);
                        for (int s = int(nodes.size()) - 1; s >= 0; --s)
                            if (nodes[s].level == q && nodes[s].remainder <= limit && nodes[s].closed) {
                                take(s);
                                took = true;
                                break;
                            }
                    }
                }
            }
            if (took) {
                if (P[f].quantity == 0)
                    ++f;
                continue;
            }
            std::vector<bool> used(nodes.size());
            double p = 0;
            bool restart = false;
            while (P[f].quantity != 0) {
                int choice = -1;
                double b = L;
                for (int s = int(nodes.size()) - 1; s >= 0; --s)
                    if (nodes[s].closed && !used[s] && nodes[s].remainder <= b) {
                        choice = s;
                        b = nodes[s].remainder;
                    }
                if (choice >= 0)
                    used[choice] = true;
                if (p == P[f].quantity) {
                    restart = true;
                    break;
                }
                p = P[f].quantity;
                if (choice >= 0)
                    take(choice);
            }
            if (!restart)
                ++f;
        }
        return pats;
    }
};

// The values a count on units of `unit` mm works on, as whole numbers of
// units (so that the tree's arithmetic on them is exact): the stock rounded
// down, kerf and lengths rounded up, a piece that fits at most the stock.
struct Units {
    BarPieceList pieces;
    double stock, kerf, limit, threshold;
};
Units inUnits(const BarPieceList &sorted, double stock, double kerf, double limit, double threshold, double unit,
              bool exact)
{
    const double s = std::round(1 / unit);
    const auto down = [&](double v) { return exact ? std::round(v * s) : std::floor(v * s + 1e-7); };
    const auto up = [&](double v) { return exact ? std::round(v * s) : std::ceil(v * s - 1e-7); };
    Units u{{}, down(stock), up(kerf), down(limit), std::min(up(threshold), down(stock))};
    for (const BarPiece &p : sorted)
        u.pieces.push_back({std::min(up(p.length), u.stock), p.quantity});
    return u;
}

// Pattern by pattern: the same items, counts and repeats.
void expectSamePatterns(const BarPatternList &a, const BarPatternList &b, const std::string &what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 1; i < a.size(); ++i) {
        ASSERT_EQ(a[i].types, b[i].types) << what << " pattern " << i;
        ASSERT_EQ(a[i].counts, b[i].counts) << what << " pattern " << i;
        ASSERT_EQ(a[i].repeat, b[i].repeat) << what << " pattern " << i;
    }
}

// Every piece is cut once, and every pattern's remainder is the stock less
// its pieces and the kerfs between them, not below 0.
void expectCompletePlan(const BarPieceList &sorted, const BarPatternList &plan, double stock, double kerf,
                        const std::string &what)
{
    std::vector<double> cut(sorted.size());
    for (std::size_t p = 1; p < plan.size(); ++p) {
        double used = 0;
        int pieces = 0;
        for (std::size_t i = 0; i < plan[p].counts.size(); ++i) {
            cut[plan[p].types[i]] += double(plan[p].counts[i]) * plan[p].repeat;
            used += sorted[plan[p].types[i]].length * plan[p].counts[i];
            pieces += plan[p].counts[i];
        }
        EXPECT_NEAR(stock - used - (pieces - 1) * kerf, plan[p].remainder, 1e-6) << what << " pattern " << p;
        EXPECT_GE(plan[p].remainder, -1e-9) << what << " pattern " << p;
    }
    for (std::size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(cut[i], sorted[i].quantity) << what << " type " << i;
}

} // namespace

TEST(BarSearch, SortsByScoreAndKeepsEqualScoresInOrder)
{
    // 3000 on 6000: no waste share, score 0.5 + 2/6; 2000: 1/3 + 2/6; 2500: (1 - 5000/6000)*5 ...
    BarPieceList list{{2000, 2}, {3000, 2}, {2500, 1}, {2000, 2}};
    SortedBarList s = SortBarTypes(list, 6000, 7);
    ASSERT_EQ(s.pieces.size(), 4u);
    EXPECT_EQ(s.pieces[0].length, 2500);
    EXPECT_EQ(s.pieces[1].length, 3000);
    EXPECT_EQ(s.pieces[2].length, 2000);
    EXPECT_EQ(s.pieces[3].length, 2000);
    EXPECT_EQ(s.threshold, 2000);
    EXPECT_EQ(list[0].length, 2000); // the source is not changed
}

TEST(BarSearch, WorkedExamples)
{
    struct Case {
        const char *name;
        BarPieceList list;
        double stock, kerf, limit;
        QStringList plan;
    };
    const Case cases[] = {
        // A single type: the full bar first with Int(qty / g), then fewer pieces;
        // the bar of 5 finds only 1 piece left and gets repeat 0.
        {"single type", {{1000, 13}}, 6000, 0, 10,
         {"1000x6 r0 *2", "1000x5 r1000 *0", "1000x1 r5000 *1"}},
        // A first-level bar within the limit is not cut at once.
        {"first level within limit", {{3000, 2}, {2000, 2}}, 6000, 0, 0,
         {"3000x2 r0 *1", "2000x2 r2000 *1"}},
        // Remainder equal to threshold + kerf is expanded: the leaf 1000 + 5000 is cut at once.
        {"remainder equals threshold", {{5000, 1}, {1000, 1}}, 6000, 0, 0, {"1000x1 5000x1 r0 *1"}},
        // Just below threshold + kerf the first-level node is closed.
        {"remainder below threshold", {{5000, 1}, {1000, 1}}, 6000, 0.1, 0,
         {"5000x1 r1000 *1", "1000x1 r5000 *1"}},
        // A remainder equal to the waste limit counts as within it.
        {"remainder equals limit", {{5000, 1}, {900, 1}}, 6000, 0, 100, {"900x1 5000x1 r100 *1"}},
        // Just above the limit the tree is complete; the leaves are cut by waste.
        {"remainder above limit", {{5000, 1}, {900, 1}}, 6000, 0, 99.9,
         {"900x1 5000x1 r100 *1"}},
        // Immediate take: among the children within the limit the one with the fewest pieces.
        {"fewest pieces within limit", {{4000, 1}, {500, 4}}, 6000, 0, 1000,
         {"500x2 4000x1 r1000 *1", "500x2 r5000 *1"}},
        // A type of quantity 0 stays in the list and adds only count-0 children.
        {"zero quantity type", {{4000, 2}, {2500, 0}, {1900, 2}}, 6000, 0, 100,
         {"1900x1 2500x0 4000x1 r100 *2"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(run(c.list, c.stock, c.kerf, c.limit)), c.plan) << c.name;
}

TEST(BarSearch, EqualSmallestRemaindersCutInTheOrderAppended)
{
    // Type 4000 sorts first; its tree has two leaves without waste: 4000 + 1000 x 2
    // (a leaf on level 1, the node list's second node) and 4000 + 2000 (level 2).
    BarPieceList list{{4000, 2}, {1000, 2}, {2000, 1}};
    SortedBarList s = SortBarTypes(list, 6000, 5);
    QStringList order;
    for (const BarPiece &p : s.pieces)
        order << QString::number(p.length);
    ASSERT_EQ(order, QStringList({"4000", "1000", "2000"}));
    // Limit -1: no leaf is ever within it, the complete tree is cut by waste.
    BarPatternList plan = SearchBarPatterns(s.pieces, 6000, 0, -1, s.threshold);
    EXPECT_EQ(describe(plan), QStringList({"1000x2 4000x1 r0 *1", "2000x1 1000x0 4000x1 r0 *1"}));
}

TEST(BarSearch, ProgressEndsAtEntryPlusFivePerType)
{
    BarPieceList list{{3000, 2}, {2000, 2}, {1000, 0}};
    SortedBarList s = SortBarTypes(list, 6000, 4);
    RecordingProgress pr;
    pr.v = 40;
    SearchBarPatterns(s.pieces, 6000, 3, 10, s.threshold, &pr);
    EXPECT_EQ(pr.v, 40 + 5 * 3);
    EXPECT_EQ(pr.seen.first(), 45);
}

TEST(BarSearch, RatioIsPiecesAndInnerKerfsOverStock)
{
    BarPatternList plan(1);
    BarPattern a;
    a.lengths = {1500, 2000};
    a.counts = {2, 1};
    a.types = {1, 0};
    a.remainder = 497.2;
    a.repeat = 12;
    BarPattern unused = a;
    unused.repeat = 0;
    plan.push_back(a);
    plan.push_back(unused);
    BarPlanTotals t = BarPlanSums(plan, 1.4, 5500);
    EXPECT_EQ(t.bars, 12);
    EXPECT_EQ(t.pieces, 36);
    EXPECT_DOUBLE_EQ(t.ratio, (12 * 5000 + 24 * 1.4) / (12 * 5500.0));
    EXPECT_EQ(BarPlanRatio(BarPatternList(1), 3, 6000), 0); // no bar: no division by zero
}

TEST(BarSearch, EveryPieceIsCutExactlyOnce)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        BarPieceList list;
        const int types = 1 + int(rng() % 12);
        for (int i = 0; i < types; ++i)
            list.push_back({double(300 + rng() % 2700), double(rng() % 6)});
        list[0].quantity += 1;
        const double kerf = 3 + rng() % 3;
        for (double limit : {0.0, 10.0, 50.0, 200.0}) {
            SortedBarList s = SortBarTypes(list, 6000, total(list));
            const BarPieceList before = s.pieces;
            BarPatternList plan = SearchBarPatterns(s.pieces, 6000, kerf, limit, s.threshold);
            expectCompletePlan(before, plan, 6000, kerf, "round " + std::to_string(round));
            for (const BarPiece &p : s.pieces)
                EXPECT_EQ(p.quantity, 0);
        }
    }
}

TEST(BarSearch, SameAsTheAlgorithmWrittenLiterally)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        BarPieceList list;
        const int types = 1 + int(rng() % 9);
        for (int i = 0; i < types; ++i)
            list.push_back({double(300 + (rng() % 54) * 50), double(rng() % 5)});
        list[0].quantity += 1;
        const double kerf = double(rng() % 6);
        for (double limit : {0.0, 10.0, 50.0, 100.0, 200.0}) {
            SortedBarList s = SortBarTypes(list, 6000, total(list));
            BarPieceList mine = s.pieces, theirs = s.pieces;
            BarPatternList a = SearchBarPatterns(mine, 6000, kerf, limit, s.threshold);
            LiteralBarSearch lit{theirs, 6000, kerf, limit, s.threshold};
            EXPECT_EQ(describe(a), describe(lit.go())) << "round " << round << " limit " << limit;
        }
    }
}

TEST(BarSearch, NodeLimitRaisesInsteadOfExhaustingMemory)
{
    BarPieceList list;
    for (int i = 0; i < 40; ++i)
        list.push_back({double(301 + i * 37), 3});
    SortedBarList s = SortBarTypes(list, 6000, total(list));
    TreeBarSearch search(1000);
    EXPECT_THROW(search.SearchBarPatterns(s.pieces, 6000, 3, -1, s.threshold), SearchLimitError);
}

// The counting search against the tree built node by node, on random lists
// small enough for the tree: every search of the slider schedules and of the
// reverse mode, compared pattern by pattern (items, remainder, repeat) and
// then as the report of the run.
TEST(BarSearch, CountingGivesTheTreesPlanOnRandomLists)
{
    std::mt19937 rng(26);
    const double kerfs[] = {0, 2.5, 3, 4};
    int compared = 0, skipped = 0;
    for (int round = 0; round < 240; ++round) {
        const bool shortPieces = round % 2 == 0;
        const int step = round % 4 < 2 ? 1 : 5;
        const int types = 1 + int(rng() % (shortPieces ? 9 : 14));
        BarPieceList list;
        for (int i = 0; i < types; ++i) {
            const int lo = shortPieces ? 150 : 300, span = shortPieces ? 450 : 2700;
            list.push_back({double(lo + step * int(rng() % (span / step + 1))), double(rng() % 5)});
        }
        list[0].quantity += 1;
        const double kerf = kerfs[rng() % 4];
        const double stock = round % 5 == 4 ? 3000 + 5 * int(rng() % 700) : 6000;
        // Every slider position across the rounds: the three or four waste
        // limits of one position, plus the reverse mode's 50.
        std::vector<double> limits = BarWasteLimits(int(round * 37 % 201)).limits;
        limits.push_back(50);
        const SortedBarList s = SortBarTypes(list, stock, total(list));
        for (double limit : limits) {
            BarPieceList mine = s.pieces, theirs = s.pieces;
            BarSearch counting;
            TreeBarSearch tree(std::size_t(1) << 20);
            BarPatternList b;
            try {
                b = tree.SearchBarPatterns(theirs, stock, kerf, limit, s.threshold);
            } catch (const SearchLimitError &) {
                ++skipped;
                continue;
            }
            const BarPatternList a = counting.SearchBarPatterns(mine, stock, kerf, limit, s.threshold);
            ASSERT_FALSE(counting.usedTree());
            ASSERT_EQ(describe(a), describe(b)) << "round " << round << " limit " << limit << " kerf " << kerf;
            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_EQ(a[i].types, b[i].types) << "round " << round;
            ++compared;
        }
        // The whole runs, as reports.
        const int v = int(rng() % 201);
        BarSearch tree(std::size_t(1) << 20, BarSearch::Method::Tree), counting;
        try {
            const BarRunResult rt = RunBarSliderMode(list, total(list), stock, kerf, v, nullptr, &tree);
            const BarRunResult rc = RunBarSliderMode(list, total(list), stock, kerf, v, nullptr, &counting);
            ASSERT_EQ(BarPlanReportLines(list, rc.plan, kerf, stock, QStringLiteral("料")),
                      BarPlanReportLines(list, rt.plan, kerf, stock, QStringLiteral("料")))
                << "round " << round << " slider " << v;
            const BarReverseResult qt = RunBarReverseMode(list, total(list), 5800, 6200, 100, kerf, nullptr, &tree);
            const BarReverseResult qc =
                RunBarReverseMode(list, total(list), 5800, 6200, 100, kerf, nullptr, &counting);
            ASSERT_EQ(qc.stockLength, qt.stockLength) << "round " << round;
            ASSERT_EQ(BarPlanReportLines(list, qc.plan, kerf, qc.stockLength, QStringLiteral("料")),
                      BarPlanReportLines(list, qt.plan, kerf, qt.stockLength, QStringLiteral("料")))
                << "round " << round << " reverse";
        } catch (const SearchLimitError &) {
            ++skipped;
        }
    }
    EXPECT_GT(compared, 20 * skipped); // the tree fitted for nearly every list
}

// Where the tree outgrows any node limit, the counting search still gives a
// plan that cuts every piece once, with every bar within the stock.
TEST(BarSearch, CountingFindsPlansBeyondTheTreesReach)
{
    struct Case {
        const char *name;
        int rows;
        double kerf;
        double limit;
    };
    const Case cases[] = {{"37 mm steps, 40 rows", 40, 2.5, 0},
                          {"37 mm steps, 199 rows", 199, 2.5, 0},
                          {"199 rows, limit 10", 199, 3, 10}};
    for (const Case &c : cases) {
        BarPieceList list;
        for (int i = 0; i < c.rows; ++i)
            list.push_back({double(150 + (37 * i) % 451), double(1 + i % 4)});
        SortedBarList s = SortBarTypes(list, 6000, total(list));
        const BarPieceList before = s.pieces;
        BarSearch search;
        const BarPatternList plan = search.SearchBarPatterns(s.pieces, 6000, c.kerf, c.limit, s.threshold);
        EXPECT_FALSE(search.usedTree()) << c.name;
        EXPECT_LT(search.workingBytes(), std::size_t(64) << 20) << c.name;
        expectCompletePlan(before, plan, 6000, c.kerf, c.name);
    }
}

// Lengths in tenths of a millimetre: the tree's doubles make 6000 - 2 x 2874.9
// come out just under 2 x 125.1, so it cuts the bar with one piece of 125.1
// and wastes 125.1 mm; the counting search, working in tenths, finds the
// exact fit.
TEST(BarSearch, TenthsAreDecidedExactly)
{
    const BarPieceList list{{2874.9, 3}, {125.1, 3}};
    SortedBarList s = SortBarTypes(list, 6000, 6);
    BarPieceList copy = s.pieces;
    BarSearch search;
    const BarPatternList plan = search.SearchBarPatterns(s.pieces, 6000, 0, 0, s.threshold);
    ASSERT_FALSE(search.usedTree());
    ASSERT_GE(plan.size(), 2u);
    EXPECT_EQ(plan[1].counts, std::vector<qint32>({2, 2}));
    EXPECT_EQ(plan[1].repeat, 1);
    EXPECT_NEAR(plan[1].remainder, 0, 1e-9);
    EXPECT_TRUE(BarPlanReportLines(list, plan, 0, 6000, QString()).join('\n').contains(QStringLiteral("余0  需1支")));
    TreeBarSearch tree;
    const BarPatternList treePlan = tree.SearchBarPatterns(copy, 6000, 0, 0, s.threshold);
    EXPECT_EQ(treePlan[1].counts, std::vector<qint32>({1, 2}));
    EXPECT_NEAR(treePlan[1].remainder, 125.1, 1e-9);
}

// Kerfs that are not whole tenths, counted (the tree left out): the count is
// exact where its tables and work fit (then it is the tree's plan on the
// values in whole units), else rounded (then it is the tree's plan on the
// rounded values); either way the patterns carry the true remainders and cut
// every piece.
TEST(BarSearch, FineKerfsGiveTheTreesPlanOnTheValuesCounted)
{
    std::mt19937 rng(35);
    const double kerfs[] = {2.3333, 2.345, 1.0 / 3, 2.5};
    int compared = 0, skipped = 0, proven = 0, rounded = 0;
    for (int round = 0; round < 32; ++round) {
        const int types = 1 + int(rng() % 10);
        BarPieceList list;
        for (int i = 0; i < types; ++i)
            list.push_back({double(30 + int(rng() % 2000)) + (round % 3 == 0 ? double(rng() % 10) / 10 : 0),
                            double(rng() % 5)});
        list[0].quantity += 1;
        const double kerf = kerfs[round % 4];
        const double stock = round % 5 == 4 ? 6000.5 : 6000;
        const SortedBarList s = SortBarTypes(list, stock, total(list));
        for (double limit : {0.0, 10.0, 50.0, 200.0}) {
            const std::string what = "round " + std::to_string(round) + " limit " + std::to_string(limit);
            BarPieceList mine = s.pieces;
            BarSearchBudgets noTree;
            noTree.treeNodes = 0;
            BarSearch counting(TreeBarSearch::kDefaultMaxNodes, BarSearch::Method::Auto, noTree);
            const BarPatternList a = counting.SearchBarPatterns(mine, stock, kerf, limit, s.threshold);
            ASSERT_FALSE(counting.usedTree()) << what;
            expectCompletePlan(s.pieces, a, stock, kerf, what);
            const double unit = counting.proven() ? 1e-4 : counting.roundedUnit();
            (counting.proven() ? proven : rounded) += 1;
            Units u = inUnits(s.pieces, stock, kerf, limit, s.threshold, unit, counting.proven());
            TreeBarSearch tree(std::size_t(1) << 20);
            BarPatternList b;
            try {
                b = tree.SearchBarPatterns(u.pieces, u.stock, u.kerf, u.limit, u.threshold);
            } catch (const SearchLimitError &) {
                ++skipped;
                continue;
            }
            expectSamePatterns(a, b, what);
            ++compared;
        }
    }
    EXPECT_GT(compared, 10 * skipped);
    EXPECT_GT(proven, 20);
    EXPECT_GT(rounded, 20);
}

// The lists of the reports: 199 lengths of 30-228 mm, near-equal
// lengths, lengths that just fit twice, with kerfs 2.3333 and 2.345 at both
// ends of the slider: every run gives a plan that cuts every piece, within
// 64 MB and its work budgets; where a search cannot be proven the run says
// so.
TEST(BarSearch, EveryKerfStaysWithinItsBounds)
{
    const auto job = [](int kind) {
        BarPieceList list;
        for (int i = 0; i < 199; ++i)
            list.push_back({kind == 0 ? 30.0 + i : kind == 1 ? 1500 + i / 10.0 : 2979 + i / 10.0, double(1 + i % 4)});
        return list;
    };
    for (int kind = 0; kind < 3; ++kind)
        for (double kerf : {2.3333, 2.345})
            for (int slider : {0, 200}) {
                const std::string what =
                    "job " + std::to_string(kind) + " kerf " + std::to_string(kerf) + " slider " + std::to_string(slider);
                const BarPieceList list = job(kind);
                const SortedBarList s = SortBarTypes(list, 6000, total(list));
                BarRunResult r;
                for (double limit : BarWasteLimits(slider).limits) {
                    BarPieceList copy = s.pieces;
                    BarSearch search;
                    BarPatternList plan;
                    ASSERT_TRUE(RecordedBarSearch(search, copy, 6000, kerf, limit, s.threshold, nullptr, plan, r.runs))
                        << what;
                    const BarSearchBudgets b;
                    EXPECT_LE(search.workingBytes(), std::size_t(16) << 20) << what;
                    EXPECT_LE(search.work(), b.exactWork + 4 * b.roundedWork) << what;
                    expectCompletePlan(s.pieces, plan, 6000, kerf, what);
                }
                EXPECT_EQ(BarRunNotes(r.runs, BarRunKind::Slider).isEmpty(), r.proven()) << what;
            }
}

// Values no unit holds exactly, or whose exact tables are too large: the
// tree, where it stays small, else a count on rounded values, said to be.
TEST(BarSearch, ValuesWithoutAUnitGoToTheTreeOrARoundedCount)
{
    struct Case {
        double length, kerf;
        bool exact;
    };
    const Case cases[] = {{1234, 2.5, true}, {1234.3, 3, true}, {1234.5, 2.0625, true},
                          {1234.56789, 3, false}, {1234, 1.0 / 3, false}};
    BarSearchBudgets noTree;
    noTree.treeNodes = 0;
    for (const Case &c : cases) {
        BarPieceList list{{c.length, 3}, {800, 2}};
        const SortedBarList s = SortBarTypes(list, 6000, 5);
        BarPieceList copy = s.pieces;
        const QStringList literal = describe(TreeBarSearch().SearchBarPatterns(copy, 6000, c.kerf, 10, s.threshold));
        for (bool tree : {true, false}) {
            BarSearch search(TreeBarSearch::kDefaultMaxNodes, BarSearch::Method::Auto, tree ? BarSearchBudgets() : noTree);
            copy = s.pieces;
            const BarPatternList a = search.SearchBarPatterns(copy, 6000, c.kerf, 10, s.threshold);
            EXPECT_EQ(search.usedTree(), tree && !c.exact) << c.length << " " << c.kerf;
            EXPECT_EQ(search.proven(), tree || c.exact) << c.length << " " << c.kerf;
            EXPECT_EQ(search.roundedUnit() > 0, !search.proven()) << c.length << " " << c.kerf;
            expectCompletePlan(s.pieces, a, 6000, c.kerf, "case");
            if (search.proven()) {
                EXPECT_EQ(describe(a), literal) << c.length << " " << c.kerf;
            }
        }
    }
}

// The two layouts of the counting tables (one bit per sum, or per length
// and count of pieces) are separate encodings of the same sets: on lists
// with fine kerfs, where the second is the smaller, both give the same plan,
// for every kind of limit.
TEST(BarSearch, BothTableLayoutsGiveTheSamePlan)
{
    std::mt19937 rng(46);
    const double kerfs[] = {2.3333, 2.345, 0.001, 2.33, 0.05, 3};
    int compared = 0, byPairs = 0;
    for (int round = 0; round < 36; ++round) {
        const int types = 2 + int(rng() % 24);
        const bool tenths = round % 4 == 3;
        const bool shortPieces = round % 2 == 0;
        BarPieceList list;
        for (int i = 0; i < types; ++i) {
            const double length = shortPieces ? 30 + int(rng() % 200) : 300 + int(rng() % 2700);
            list.push_back({length + (tenths ? double(rng() % 10) / 10 : 0), double(1 + rng() % 4)});
        }
        const double kerf = kerfs[round % 6];
        const SortedBarList s = SortBarTypes(list, 6000, total(list));
        for (double limit : {0.0, 10.0, 50.0, 200.0}) {
            const std::string what = "round " + std::to_string(round) + " limit " + std::to_string(limit);
            BarPieceList a = s.pieces, b = s.pieces;
            CountBarSearch bySum, byPair;
            const std::size_t bound = std::size_t(48) << 20;
            if (!bySum.prepareExact(a, 6000, kerf, limit, s.threshold, bound, CountBarSearch::Layout::BySum)
                || !byPair.prepareExact(b, 6000, kerf, limit, s.threshold, bound,
                                        CountBarSearch::Layout::ByLengthAndCount))
                continue;
            ASSERT_TRUE(byPair.byLengthAndCount());
            BarPatternList pa, pb;
            try {
                pa = bySum.SearchBarPatterns(a, 6000, kerf, limit, s.threshold, nullptr, 100'000'000);
                pb = byPair.SearchBarPatterns(b, 6000, kerf, limit, s.threshold, nullptr, 100'000'000);
            } catch (const WorkBudgetExceeded &) {
                continue;
            }
            expectSamePatterns(pa, pb, what);
            expectCompletePlan(s.pieces, pb, 6000, kerf, what);
            ++compared;
            // Auto takes the by-length layout where it is at most half the size.
            CountBarSearch chosen;
            ASSERT_TRUE(chosen.prepareExact(s.pieces, 6000, kerf, limit, s.threshold));
            byPairs += chosen.byLengthAndCount();
        }
    }
    EXPECT_GT(compared, 100);
    EXPECT_GT(byPairs, 45);
}

// Searches whose exact plan once needed a tree of 700K nodes or exact
// tables of 28 MB (pieces of 150-600 mm with kerfs of 1/3 and 2.345 mm): the
// tree now lies in the memory the tables use, and the tables are laid out by
// length and count, so both end with the exact plan within 16 MiB.
TEST(BarSearch, LargeTreesAndTablesStillGiveTheExactPlan)
{
    std::mt19937 rng(7);
    const auto draw = [&](int rows) {
        BarPieceList list;
        for (int i = 0; i < rows; ++i)
            list.push_back({double(150 + int(rng() % 451)), double(1 + i % 4)});
        return list;
    };
    rng.discard(40 + 100 + 199 + 40);
    const BarPieceList hundred = draw(100);
    rng.discard(199 + (40 + 100 + 199) + 40 + 100);
    const BarPieceList long199 = draw(199);
    struct Case {
        const char *name;
        const BarPieceList &list;
        double kerf, limit;
        bool tree;
    };
    const Case cases[] = {{"100 rows, kerf 2.345, limit 0", hundred, 2.345, 0, false},
                          {"199 rows, kerf 1/3, limit 50", long199, 1.0 / 3, 50, true}};
    for (const Case &c : cases) {
        const SortedBarList s = SortBarTypes(c.list, 6000, total(c.list));
        BarPieceList mine = s.pieces, reference = s.pieces;
        BarSearch search;
        const BarPatternList plan = search.SearchBarPatterns(mine, 6000, c.kerf, c.limit, s.threshold);
        EXPECT_TRUE(search.proven()) << c.name;
        EXPECT_EQ(search.usedTree(), c.tree) << c.name;
        EXPECT_LE(search.workingBytes(), std::size_t(16) << 20) << c.name;
        if (c.tree) {
            EXPECT_GT(search.peakNodes(), std::size_t(600'000)) << c.name;
            TreeBarSearch tree;
            expectSamePatterns(plan, tree.SearchBarPatterns(reference, 6000, c.kerf, c.limit, s.threshold), c.name);
        } else {
            CountBarSearch bySum;
            ASSERT_TRUE(bySum.prepareExact(reference, 6000, c.kerf, c.limit, s.threshold, std::size_t(48) << 20,
                                           CountBarSearch::Layout::BySum));
            expectSamePatterns(plan, bySum.SearchBarPatterns(reference, 6000, c.kerf, c.limit, s.threshold), c.name);
            EXPECT_GT(bySum.tableBytes(), std::size_t(24) << 20) << c.name;
        }
    }
}

// One BarSearch lends its arena to the tree, the exact count and the
// rounded counts in turn: a search gives the same plan whatever the
// searches before it left there.
TEST(BarSearch, ASearchDoesNotDependOnTheOnesBefore)
{
    const auto job = [](int kind) {
        BarPieceList list;
        for (int i = 0; i < 199; ++i)
            list.push_back({kind == 0 ? 30.0 + i : kind == 1 ? 1500 + i / 10.0 : 150.0 + (37 * i) % 451,
                            double(1 + i % 4)});
        return list;
    };
    // The rounded count, the tree and the exact count, then again the other
    // way round.
    struct Search {
        int kind;
        double kerf, limit;
    };
    const Search order[] = {{0, 2.3333, 10}, {1, 2.345, 0}, {2, 2.5, 0}, {1, 2.345, 50}, {0, 0.001, 0}};
    BarSearch shared;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 5; ++i) {
            const Search &c = order[pass == 0 ? i : 4 - i];
            const std::string what = "kind " + std::to_string(c.kind) + " limit " + std::to_string(c.limit);
            const BarPieceList list = job(c.kind);
            const SortedBarList s = SortBarTypes(list, 6000, total(list));
            BarPieceList a = s.pieces, b = s.pieces;
            BarSearch fresh;
            const BarPatternList expected = fresh.SearchBarPatterns(a, 6000, c.kerf, c.limit, s.threshold);
            expectSamePatterns(shared.SearchBarPatterns(b, 6000, c.kerf, c.limit, s.threshold), expected, what);
            EXPECT_EQ(shared.usedTree(), fresh.usedTree()) << what;
            EXPECT_EQ(shared.proven(), fresh.proven()) << what;
        }
}
