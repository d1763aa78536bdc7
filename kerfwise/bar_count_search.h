#pragma once
// The bar search by counting: the same plan as the tree of partial bars
// (TreeBarSearch), found without building the tree.
//
// A node of a type's tree is a vector of counts (first type f, then f+1, ...)
// and the tree's order is known in advance: first-level nodes by falling
// count, below each one level after level, and within a level the vectors in
// falling lexicographic order. Both decisions of the tree search are searched
// for directly in that order:
//   - the first bar within the waste limit: the smallest level that can reach
//     the limit at all, then the first parent of that level that can;
//   - with none, the finished bars by least remainder and then by their
//     place in the tree, produced one at a time as they are cut.
// Reachability tables (bounded knapsack bit sets over the counts still
// allowed, per suffix of types) prune every branch that cannot lead to what
// is looked for, so the walk goes straight to the answer.
//
// Lengths, kerf, stock and limit are taken as whole multiples of a unit.
// The exact model uses a unit of which every value is a whole multiple (1,
// 1/2, ... 1/16, 1/10, ... 1/1000000 mm): its plan is the tree's. The rounded
// model uses a coarser unit and rounds towards a safe bar: the stock length
// down, the kerf and the piece lengths up. Its remainders are never above the
// true ones, so every bar it cuts fits the real stock; the plan is the tree's
// for the rounded values, not necessarily for the true ones. The patterns
// keep the true lengths and remainders.
#include "kerfwise/bar_search.h"

#include <cstdint>
#include <vector>

namespace kerfwise {

// Raised out of a search that needs more work than its budget allows.
class WorkBudgetExceeded : public std::exception {
public:
    const char *what() const noexcept override { return "bar search work budget exceeded"; }
};

class CountBarSearch {
public:
    // How the tables are laid out: the smaller of the two (Auto), or one of
    // them (tests compare them).
    enum class Layout { Auto, BySum, ByLengthAndCount };

    // The exact model; false when the inputs are not whole multiples of a
    // unit, or its tables could pass kMaxTableBytes. The tables one search
    // builds may hold at most maxTableBytes: beyond, WorkBudgetExceeded.
    bool prepareExact(const BarPieceList &sorted, double stockLength, double kerf, double wasteLimit,
                      double threshold, std::size_t maxTableBytes = kMaxTableBytes, Layout layout = Layout::Auto);
    // The rounded model in units of 1/scale mm; false when its tables could
    // pass kMaxTableBytes or the stock is below one unit; maxTableBytes as
    // for the exact model.
    bool prepareRounded(const BarPieceList &sorted, double stockLength, double kerf, double wasteLimit,
                        double threshold, double scale, std::size_t maxTableBytes = kMaxTableBytes,
                        Layout layout = Layout::Auto);

    // Same contract as TreeBarSearch::SearchBarPatterns; call a prepare
    // first. A budget above 0 bounds the work (words of the tables and steps
    // of the walks); past it WorkBudgetExceeded, the quantities then partly
    // used up.
    BarPatternList SearchBarPatterns(BarPieceList &sorted, double stockLength, double kerf, double wasteLimit,
                                     double threshold, SearchProgress *progress = nullptr,
                                     std::uint64_t workBudget = 0);

    // Bytes of the reachability tables of the last search.
    std::size_t tableBytes() const { return m_tableBytes; }
    // The model's unit in millimetres and the 64-bit words of one table.
    double unit() const { return 1 / m_scale; }
    std::size_t tableWords() const { return m_words; }
    // Work done by the last search, in the budget's measure.
    std::uint64_t work() const { return m_work; }
    // Whether the last search ended because its tables passed their bound
    // (more work would not have helped).
    bool outOfTables() const { return m_outOfTables; }
    // Whether the tables are laid out by length and count.
    bool byLengthAndCount() const { return m_pairs; }

    // Gives the tables' memory back.
    void release();
    // Keeps the tables in `arena` (taken when a search starts) instead of
    // storage of the search's own.
    void useArena(SearchArena *arena) { m_arena = arena; }

    // Memory bound of the tables.
    static constexpr std::size_t kMaxTableBytes = std::size_t(48) << 20;

private:
    // A table: m_words words in the arena, given when first written.
    struct Bits {
        std::uint64_t *w = nullptr;
        std::uint64_t &operator[](std::size_t i) const { return w[i]; }
        std::uint64_t *data() const { return w; }
    };

    // One leaf or take of the tree: first-level count, the type of its last
    // level, and the counts of the types f+1 .. depth.
    struct Leaf {
        qint32 first = 0;
        int depth = 0;
    };

    bool prepareUnits(const BarPieceList &sorted, std::size_t maxTableBytes, Layout layout);
    void reserveTable(Bits &b) const;
    void spend(std::uint64_t n) const;
    std::int64_t fits(std::int64_t r, int type) const;
    std::int64_t firstRemainder(qint32 l) const;
    bool firstIsLeaf(std::int64_t r0) const;

    void clear(Bits &b) const;
    void addType(Bits &b, const Bits &from, int type) const;
    bool anyIn(const Bits &b, std::int64_t lo, std::int64_t hi) const;
    bool has(const Bits &b, std::int64_t s) const;
    std::int64_t lastAtMost(const Bits &b, std::int64_t s) const;
    std::int64_t lastIn(const Bits &b, std::int64_t lo, std::int64_t hi) const;
    bool hasSum(const Bits &b, std::int64_t s) const;
    bool anySum(const Bits &b, std::int64_t lo, std::int64_t hi) const;
    std::int64_t lastSumAtMost(const Bits &b, std::int64_t s) const;
    bool maySum(std::int64_t s) const;

    void startTree(int f, qint32 g);
    const Bits &prefix(int i) const;
    bool findTake(Leaf &leaf);
    bool takeWalk(int j, std::int64_t r, int level);
    void suffixTables(int p, bool lastNonZero);
    bool nextLeaf(Leaf &leaf);
    bool leafWalk(int j, std::int64_t r, bool tight);
    bool leafExists(std::int64_t s, int p, bool lastNonZero) const;
    std::int64_t nextRemainderAbove(std::int64_t R) const;
    void cut(const Leaf &leaf);

    // Model of one search, in units.
    int m_m = 0;
    double m_scale = 1;
    std::int64_t m_L = 0, m_K = 0, m_lim = 0, m_thr = 0, m_G = 1;
    std::vector<std::int64_t> m_len, m_w; // piece length, piece + kerf
    std::vector<std::int64_t> m_step;     // bits one piece moves a sum
    // The layout by length and count: length unit, bits per length, the
    // longest length (in U), gcd(K, U), U / gcd(K, U) and (K / gcd)^-1 mod M.
    bool m_pairs = false;
    std::int64_t m_U = 1, m_P = 1, m_lengths = 0, m_kg = 1, m_M = 1, m_kInverse = 0;
    std::size_t m_words = 0;
    std::int64_t m_bits = 0;
    std::size_t m_tableBytes = 0;
    std::size_t m_maxTableBytes = kMaxTableBytes;
    // Where the tables lie: the arena given, or one of the search's own;
    // tables handed out so far (each m_words words).
    SearchArena *m_arena = nullptr;
    SearchArena m_ownArena;
    std::uint64_t *m_base = nullptr;
    mutable std::size_t m_slots = 0;
    mutable bool m_outOfTables = false;
    mutable std::uint64_t m_work = 0;
    std::uint64_t m_budget = 0;

    // The current tree.
    BarPieceList *m_pieces = nullptr;
    BarPatternList *m_patterns = nullptr;
    double m_stock = 0, m_kerf = 0;
    int m_f = 0;
    qint32 m_g = 0;
    std::vector<std::int64_t> m_q; // quantities when the tree was started
    mutable std::vector<Bits> m_prefix; // m_prefix[i - f]: sums of the types f+1 .. i
    mutable int m_prefixBuilt = 0;      // how many of them this tree has built
    std::vector<Bits> m_suffix;    // m_suffix[j - f]: sums of the types j+1 .. p
    mutable Bits m_scratch;        // the other half of addType's steps
    int m_suffixP = -1;
    bool m_suffixLast = false;
    std::vector<std::int64_t> m_counts; // counts of the walk, by type

    // Leaf order state: remainder, first-level count, depth, and whether
    // m_counts holds the last leaf given at that place.
    std::int64_t m_R = 0;
    qint32 m_l = 0;
    int m_p = 0;
    bool m_havePrev = false;
    bool m_haveR = false;
    std::int64_t m_target = 0; // remainder or limit the walk looks for
};

// Compares the utilisation of two plans (BarPlanRatio) exactly: below 0, 0 or
// above 0 as a's is below, equal to or above b's. Piece lengths, kerf and both
// stock lengths are counted in the first unit of the exact count that holds
// them all whole, so two plans that use the material equally well tie,
// whatever order their doubles were summed in. Values no unit holds are
// compared by their ratios as doubles. A plan without a bar rates 0.
int CompareBarPlanRatios(const BarPatternList &a, double stockA, const BarPatternList &b, double stockB,
                         double kerf);

} // namespace kerfwise
