#pragma once
// One-dimensional cutting search: piece lengths with quantities, a stock bar
// length, a saw kerf and a waste limit give the cutting patterns of a plan,
// each with the number of stock bars cut that way.
//
// For each piece type in the order of SortBarTypes a tree of partial bars is
// grown level by level, one further piece type per level. The first finished
// bar whose waste is within the limit is cut as often as the quantities allow;
// when the tree is complete without one, its finished bars are cut from the
// least waste up.
//
// BarSearch finds that plan by counting (CountBarSearch, bar_count_search.h)
// in bounded time and memory. Where the exact count would pass its bounds it
// counts on lengths rounded to a coarser unit towards a safe bar and says so
// (proven() false). TreeBarSearch builds the tree node by node in one flat
// array: the reference of the tests.
#include "kerfwise/search_progress.h"

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kerfwise {

// One row of the piece list: length and quantity (whole, not negative).
struct BarPiece {
    double length = 0;
    double quantity = 0;
};
using BarPieceList = std::vector<BarPiece>;

// One partial bar of a search tree.
struct BarNode {
    qint32 level = 0;     // round of the tree building that created the node
    qint32 parent = -1;   // index of the parent node, -1 on the first level
    qint16 type = 0;      // row of the sorted list whose pieces the node adds
    qint16 closed = 0;    // -1 for a leaf (finished bar), 0 while open
    qint32 count = 0;     // pieces of that type the node adds (0 below the first level)
    double remainder = 0; // stock length left after this node and its ancestors
};

// One cutting pattern. Item 0 comes from the leaf, the last item from the
// first-level node (the type the bar was started with).
struct BarPattern {
    std::vector<double> lengths;
    std::vector<qint32> counts;
    std::vector<qint16> types;
    double remainder = 0; // waste of one bar
    qint32 repeat = 0;    // bars cut this way; 0 when the quantities allowed none
};
// Element 0 is an empty record; patterns follow from element 1 in the order cut.
using BarPatternList = std::vector<BarPattern>;

// Raised when a search tree outgrows the node limit (the tree is bounded only
// by the remainders, so a small waste limit on many piece types can explode).
class SearchLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SortedBarList {
    BarPieceList pieces;
    double threshold = 0; // the shortest piece length
};

// Sorts a copy of the list by descending score: the share of a stock bar
// wasted when cut into this length alone (weighted 5), plus length / stock,
// plus quantity / total quantity. Rows of equal score keep their order.
SortedBarList SortBarTypes(const BarPieceList &source, double stockLength, qint32 totalQuantity);

// Appends a pattern just found (items from the leaf up, remainder set): its
// repeat is the least Int(quantity / count) over the items with a count, and
// the quantities are decreased by repeat × count.
void AppendBarPattern(BarPieceList &pieces, BarPatternList &patterns, BarPattern pat);

// Memory the attempts of a bar search take in turn (the tree's nodes, or a
// count's tables; never two at once): pages once written stay with the
// arena for the next attempt and search, since touching fresh pages again
// costs more than many a search. Its contents belong to whoever took it
// last.
class SearchArena {
public:
    SearchArena() = default;
    SearchArena(const SearchArena &) = delete;
    SearchArena &operator=(const SearchArena &) = delete;
    // At least `bytes`, 64-bit aligned; a larger request replaces the
    // storage. Pages are touched only as they are written.
    void *take(std::size_t bytes);
    std::size_t bytes() const { return m_bytes; }
    void release();

private:
    std::unique_ptr<std::uint64_t[]> m_data;
    std::size_t m_bytes = 0;
};

// The tree of partial bars, built node by node.
class TreeBarSearch {
public:
    // maxNodes bounds one tree (16 bytes a node, 64 MiB by default), and
    // totalNodes, when above 0, the nodes of all trees of one search; beyond
    // either SearchLimitError. The node list keeps its memory from search
    // to search until release().
    explicit TreeBarSearch(std::size_t maxNodes = kDefaultMaxNodes, std::size_t totalNodes = 0);

    // Consumes the quantities of `sorted`; returns the pattern list.
    BarPatternList SearchBarPatterns(BarPieceList &sorted, double stockLength, double kerf,
                                     double wasteLimit, double threshold, SearchProgress *progress = nullptr);

    // Largest number of nodes one tree reached in the last search, and the
    // nodes of all its trees.
    std::size_t peakNodes() const { return m_peak; }
    std::size_t totalNodes() const { return m_total; }
    // Gives the node list's memory back.
    void release();
    // Keeps the nodes in `arena` (at most maxNodes of them, taken when a
    // search starts) instead of storage of the tree's own.
    void useArena(SearchArena *arena) { m_arena = arena; }

    static constexpr std::size_t kDefaultMaxNodes = std::size_t(1) << 22;
    // Bytes of one node as the tree keeps it.
    static constexpr std::size_t kNodeBytes = 16;
    // Bytes of the arena a node takes: itself and its place in the heap of
    // leaves.
    static constexpr std::size_t kArenaBytesPerNode = kNodeBytes + sizeof(qint32);

private:
    // A BarNode as kept: the level and type follow from the node's place
    // (the levels of one tree are appended one after another, and the type
    // of a node is the tree's type plus its depth), and a leaf keeps its
    // count complemented (~count < 0).
    struct Node {
        double remainder;
        qint32 parent;
        qint32 countOrLeaf;
        bool closed() const { return countOrLeaf < 0; }
        qint32 count() const { return countOrLeaf < 0 ? ~countOrLeaf : countOrLeaf; }
        void close()
        {
            if (countOrLeaf >= 0)
                countOrLeaf = ~countOrLeaf;
        }
    };
    static_assert(sizeof(Node) == kNodeBytes);

    void ExpandBarNode(qint32 node, double remainder, qint16 type);
    void TakeBarPattern(qint32 leaf);
    void appendNode(double remainder, qint32 parent, qint32 count, bool closed)
    {
        if (m_nodes.size() >= m_check)
            checkAppend();
        m_nodes.push_back(Node{remainder, parent, closed ? ~count : count});
    }
    void checkAppend();
    std::size_t nextCheck(std::size_t from) const;

    // The node list: in storage of its own that grows, or in an arena, fixed
    // at the node limit (the limit is checked before every append).
    class NodeList {
    public:
        std::size_t size() const { return m_size; }
        std::size_t capacity() const { return m_capacity; }
        void clear() { m_size = 0; }
        Node &operator[](std::size_t i) { return m_data[i]; }
        const Node &operator[](std::size_t i) const { return m_data[i]; }
        void push_back(const Node &n)
        {
            if (m_size == m_capacity)
                grow();
            m_data[m_size++] = n;
        }
        void reserve(std::size_t n);
        void attach(Node *data, std::size_t capacity);
        void release();

    private:
        void grow();
        Node *m_data = nullptr;
        std::size_t m_size = 0, m_capacity = 0;
        std::unique_ptr<Node[]> m_own;
    };
    void settle();
    bool expandLevels(qint16 f);
    bool cutBestLeaves(qint16 f);

    NodeList m_nodes;
    SearchArena *m_arena = nullptr;
    qint32 *m_leafSpace = nullptr; // behind the nodes in the arena
    std::vector<qint32> m_leafOrder;
    BarPieceList *m_pieces = nullptr;
    BarPatternList *m_patterns = nullptr;
    SearchProgress *m_progress = nullptr;
    double m_kerf = 0;
    double m_limit = 0;
    double m_threshold = 0;
    double m_stockLength = 0;
    qint16 m_f = 0;
    qint16 m_last = 0;
    std::size_t m_maxNodes;
    std::size_t m_totalBudget;
    std::size_t m_peak = 0;
    std::size_t m_total = 0;
    std::size_t m_totalBefore = 0; // nodes of the search's earlier trees
    std::size_t m_check = 0;       // list size of the next checkAppend
};

class CountBarSearch;

// The bounds of BarSearch's attempts, chosen so that a whole dialog run of
// up to four searches stays within about 0.3 s and 32 MB. Work of a count:
// words of the tables and steps of the walks, about one nanosecond each;
// tables: the most their bit sets could take. The tree: nodes of one tree
// and of all trees of one search; 0 skips the tree. Tables and nodes take
// the search's arena in turn, so it holds the largest of them.
struct BarSearchBudgets {
    std::uint64_t exactWork = 250'000'000;
    // The exact count's first try before the tree (the rest after a tree
    // given up); 0: all of its budget at once.
    std::uint64_t exactFirstWork = 8'000'000;
    std::size_t exactTableBytes = std::size_t(16) << 20;
    // 16 MiB of nodes with their leaves' places (20 bytes each).
    std::size_t treeNodes = (std::size_t(16) << 20) / TreeBarSearch::kArenaBytesPerNode;
    std::size_t treeTotal = 3'000'000;
    std::uint64_t roundedWork = 120'000'000;
    std::size_t roundedTableBytes = std::size_t(4) << 20;
};

// The bar search. Auto counts exactly first (the tree's plan, decided in
// exact decimal arithmetic) within a work budget; where that needs more
// memory or work it builds the tree within a node budget; where that is too
// large as well it counts on values rounded to ever coarser units (1/1000,
// 1/100 ... mm) until one finishes; the last of these runs without a budget
// on tables of at most a few thousand bits. The tree without a budget is only
// the last resort for inputs no unit can hold (not finite, lengths of 0), and
// raises SearchLimitError beyond its node limit. The attempts' tables and
// nodes lie in one arena kept for the object's life: a dialog run's searches
// touch its pages once.
class BarSearch {
public:
    // Tree: always build the tree (the reference the counting search is
    // measured against).
    enum class Method { Auto, Tree };
    explicit BarSearch(std::size_t maxNodes = TreeBarSearch::kDefaultMaxNodes, Method method = Method::Auto,
                       const BarSearchBudgets &budgets = {});
    ~BarSearch();
    BarSearch(const BarSearch &) = delete;
    BarSearch &operator=(const BarSearch &) = delete;

    BarPatternList SearchBarPatterns(BarPieceList &sorted, double stockLength, double kerf, double wasteLimit,
                                     double threshold, SearchProgress *progress = nullptr);

    // The last search: whether it built the tree, and its working memory
    // (the tree's largest node list, or the largest tables of its counts).
    bool usedTree() const { return m_usedTree; }
    std::size_t peakNodes() const { return m_lastTree ? m_lastTree->peakNodes() : 0; }
    std::size_t workingBytes() const;
    // Whether the plan is the tree's (false: counted on rounded values), and
    // the unit in millimetres the plan was counted in when it is not.
    bool proven() const { return m_proven; }
    double roundedUnit() const { return m_roundedUnit; }
    // Work of the last search in the counting search's measure (every
    // attempt), for the benchmarks.
    std::uint64_t work() const { return m_work; }

    // Tables of at most this many 64-bit words are counted without a budget.
    static constexpr std::size_t kUnbudgetedWords = 128;
    // An exact count whose tables could take at most this much in all gets
    // its whole budget before the tree, not only the first slice.
    static constexpr std::size_t kSmallTableBytes = std::size_t(4) << 20;

private:
    SearchArena m_arena;
    TreeBarSearch m_tree, m_boundedTree;
    const TreeBarSearch *m_lastTree = nullptr;
    CountBarSearch *m_count;
    Method m_method;
    BarSearchBudgets m_budgets;
    bool m_usedTree = false;
    bool m_proven = true;
    double m_roundedUnit = 0;
    std::size_t m_peakBytes = 0;
    std::uint64_t m_work = 0;
};

// Convenience: one search with a fresh BarSearch.
BarPatternList SearchBarPatterns(BarPieceList &sorted, double stockLength, double kerf, double wasteLimit,
                                 double threshold, SearchProgress *progress = nullptr);

// Walks the cut of a plan: for each pattern with repeat > 0, item(length,
// count, repeat) for each of its items with count > 0, then bars(repeat).
template <class Item, class Bars>
void ForEachCutItem(const BarPatternList &patterns, Item item, Bars bars)
{
    for (std::size_t p = 1; p < patterns.size(); ++p) {
        const BarPattern &pat = patterns[p];
        if (pat.repeat <= 0)
            continue;
        for (std::size_t i = 0; i < pat.counts.size(); ++i)
            if (pat.counts[i] > 0)
                item(pat.lengths[i], pat.counts[i], pat.repeat);
        bars(pat.repeat);
    }
}

// Totals of a plan over the patterns with repeat > 0 and their items with
// count > 0: bars, pieces, the length of the pieces, and the utilisation
// (pieces and the kerfs between neighbouring pieces of a bar over the stock
// used; 0 for a plan without any bar).
struct BarPlanTotals {
    qint64 bars = 0;
    qint64 pieces = 0;
    double used = 0;
    double ratio = 0;
};
BarPlanTotals BarPlanSums(const BarPatternList &patterns, double kerf, double stockLength);
double BarPlanRatio(const BarPatternList &patterns, double kerf, double stockLength);

} // namespace kerfwise
