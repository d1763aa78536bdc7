#include "kerfwise/bar_search.h"

#include "kerfwise/bar_count_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kerfwise {

namespace {

double barScore(const BarPiece &p, double stockLength, qint32 totalQuantity)
{
    const double x = p.length;
    const double share = 1 - std::floor(stockLength / x) * x / stockLength;
    const double byQuantity = totalQuantity != 0 ? p.quantity / totalQuantity : 0;
    return share * 5 + x / stockLength + byQuantity;
}

constexpr std::size_t kKeepAliveEvery = std::size_t(1) << 16;
// A tree bounded to at most this many nodes reserves them at once.
constexpr std::size_t kReservedNodes = std::size_t(1) << 20;

} // namespace

SortedBarList SortBarTypes(const BarPieceList &source, double stockLength, qint32 totalQuantity)
{
    SortedBarList out;
    out.pieces = source;
    BarPieceList &p = out.pieces;
    const int n = int(p.size());
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (barScore(p[i], stockLength, totalQuantity) < barScore(p[j], stockLength, totalQuantity))
                std::swap(p[i], p[j]);
    if (n > 0) {
        out.threshold = p[0].length;
        for (const BarPiece &r : p)
            out.threshold = std::min(out.threshold, r.length);
    }
    return out;
}

TreeBarSearch::TreeBarSearch(std::size_t maxNodes, std::size_t totalNodes)
    : m_maxNodes(maxNodes), m_totalBudget(totalNodes)
{
}

// The node counts of the search so far, taken from the current tree.
void TreeBarSearch::settle()
{
    m_total = m_totalBefore + m_nodes.size();
    m_peak = std::max(m_peak, m_nodes.size());
}

// The list size at which the next append must look at the limits or let the
// window repaint: the node limit, the search's budget, or every
// kKeepAliveEvery nodes.
std::size_t TreeBarSearch::nextCheck(std::size_t from) const
{
    std::size_t at = m_maxNodes;
    if (m_totalBudget != 0)
        at = std::min(at, m_totalBudget > m_totalBefore ? m_totalBudget - m_totalBefore : 0);
    if (m_progress)
        at = std::min(at, (from + kKeepAliveEvery) / kKeepAliveEvery * kKeepAliveEvery - 1);
    return at;
}

void TreeBarSearch::checkAppend()
{
    const std::size_t n = m_nodes.size();
    if (n >= m_maxNodes || (m_totalBudget != 0 && m_totalBefore + n >= m_totalBudget)) {
        settle();
        throw SearchLimitError("bar search tree exceeds its node limit");
    }
    if (m_progress && (n + 1) % kKeepAliveEvery == 0)
        m_progress->keepAlive();
    m_check = nextCheck(n + 1);
}

void TreeBarSearch::ExpandBarNode(qint32 node, double remainder, qint16 type)
{
    BarPieceList &pieces = *m_pieces;
    const double len = pieces[type].length;
    double c = std::floor(remainder / (len + m_kerf));
    if (c > pieces[type].quantity)
        c = pieces[type].quantity;
    const bool lastType = type == m_last;
    if (c == 0 && lastType) {
        m_nodes[node].close();
        return;
    }
    for (qint32 n = qint32(c); n >= 0; --n) {
        const double r = remainder - n * len - n * m_kerf;
        appendNode(r, node, n, r <= m_limit || r < m_threshold + m_kerf || lastType);
    }
}

void *SearchArena::take(std::size_t bytes)
{
    if (bytes > m_bytes || !m_data) {
        m_data.reset();
        const std::size_t words = std::max<std::size_t>(1, (bytes + 7) / 8);
        // Left uninitialised: a large block is mapped lazily, page by page.
        m_data.reset(new std::uint64_t[words]);
        m_bytes = words * 8;
    }
    return m_data.get();
}

void SearchArena::release()
{
    m_data.reset();
    m_bytes = 0;
}

void TreeBarSearch::NodeList::reserve(std::size_t n)
{
    if (n <= m_capacity)
        return;
    std::unique_ptr<Node[]> more(new Node[n]);
    if (m_size != 0)
        std::memcpy(static_cast<void *>(more.get()), m_data, m_size * sizeof(Node));
    m_own = std::move(more);
    m_data = m_own.get();
    m_capacity = n;
}

void TreeBarSearch::NodeList::grow()
{
    if (!m_own && m_data)
        throw SearchLimitError("bar search tree exceeds its storage");
    reserve(std::max<std::size_t>(1024, m_capacity * 2));
}

void TreeBarSearch::NodeList::attach(Node *data, std::size_t capacity)
{
    m_own.reset();
    m_data = data;
    m_capacity = capacity;
    m_size = 0;
}

void TreeBarSearch::NodeList::release()
{
    m_own.reset();
    m_data = nullptr;
    m_capacity = 0;
    m_size = 0;
}

void TreeBarSearch::release()
{
    m_nodes.release();
    // Assigning {} would keep the capacity.
    std::vector<qint32>().swap(m_leafOrder);
}

void TreeBarSearch::TakeBarPattern(qint32 leaf)
{
    BarPieceList &pieces = *m_pieces;
    BarPattern pat;
    for (qint32 j = leaf;;) {
        const Node &n = m_nodes[j];
        pat.counts.push_back(n.count());
        if (n.parent == -1)
            break;
        j = n.parent;
    }
    // The first-level node has the tree's type, each level below the next.
    const qint16 depth = qint16(pat.counts.size() - 1);
    for (qint16 d = depth; d >= 0; --d) {
        pat.types.push_back(qint16(m_f + d));
        pat.lengths.push_back(pieces[m_f + d].length);
    }
    pat.remainder = m_nodes[leaf].remainder;
    AppendBarPattern(pieces, *m_patterns, std::move(pat));
}

void AppendBarPattern(BarPieceList &pieces, BarPatternList &patterns, BarPattern pat)
{
    bool first = true;
    double repeat = 0;
    for (std::size_t i = 0; i < pat.counts.size(); ++i) {
        if (pat.counts[i] <= 0)
            continue;
        const double r = std::floor(pieces[pat.types[i]].quantity / pat.counts[i]);
        if (first || r < repeat)
            repeat = r;
        first = false;
    }
    pat.repeat = qint32(repeat);
    for (std::size_t i = 0; i < pat.counts.size(); ++i)
        pieces[pat.types[i]].quantity -= double(pat.repeat) * pat.counts[i];
    patterns.push_back(std::move(pat));
}

// Builds the levels below the first-level node just appended (the tail of
// the node list). Levels only grow along the list, so the open nodes of the
// previous level are the nodes appended by the previous level's pass, and
// the nodes of the new level are the ones appended in this pass: an immediate
// take scans only the children just appended, from the last one down.
// Returns true when a bar within the waste limit was cut.
bool TreeBarSearch::expandLevels(qint16 f)
{
    std::size_t begin = m_nodes.size() - 1;
    for (int i = f + 1; i <= m_last; ++i) {
        const std::size_t end = m_nodes.size();
        for (std::size_t j = begin; j < end; ++j) {
            const Node n = m_nodes[j];
            if (n.closed())
                continue;
            if (n.remainder < m_threshold + m_kerf) {
                m_nodes[j].close();
                continue;
            }
            const std::size_t before = m_nodes.size();
            ExpandBarNode(qint32(j), n.remainder, qint16(i));
            for (std::size_t s = m_nodes.size(); s > before; --s) {
                const Node &c = m_nodes[s - 1];
                if (c.closed() && c.remainder <= m_limit) {
                    TakeBarPattern(qint32(s - 1));
                    return true;
                }
            }
        }
        begin = end;
    }
    return false;
}

// Cuts the finished bars of a complete tree from the least waste up (equal
// wastes: the node appended first). Returns true when type f must be taken
// up again with a new tree (a cut used no piece of it), false when its
// quantity is used up.
bool TreeBarSearch::cutBestLeaves(qint16 f)
{
    BarPieceList &pieces = *m_pieces;
    const double stock = m_stockLength;
    // A heap of the leaves by (remainder, index): most trees are left after
    // a few cuts, so the leaves are not sorted in full.
    // The heap lies in the arena behind the nodes, else in storage of its own.
    qint32 *order = m_leafSpace;
    if (!order) {
        m_leafOrder.resize(m_nodes.size());
        order = m_leafOrder.data();
    }
    std::size_t leaves = 0;
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].closed() && m_nodes[i].remainder <= stock)
            order[leaves++] = qint32(i);
    const auto later = [this](qint32 a, qint32 b) {
        return m_nodes[a].remainder > m_nodes[b].remainder
            || (m_nodes[a].remainder == m_nodes[b].remainder && a > b);
    };
    std::make_heap(order, order + leaves, later);
    double previous = 0;
    while (pieces[f].quantity != 0) {
        qint32 choice = -1;
        if (leaves != 0) {
            std::pop_heap(order, order + leaves, later);
            choice = order[--leaves];
        }
        if (previous == pieces[f].quantity)
            return true;
        previous = pieces[f].quantity;
        if (choice >= 0)
            TakeBarPattern(choice);
    }
    return false;
}

BarPatternList TreeBarSearch::SearchBarPatterns(BarPieceList &sorted, double stockLength, double kerf,
                                            double wasteLimit, double threshold, SearchProgress *progress)
{
    BarPatternList patterns(1);
    m_pieces = &sorted;
    m_patterns = &patterns;
    m_progress = progress;
    m_kerf = kerf;
    m_limit = wasteLimit;
    m_threshold = threshold;
    m_stockLength = stockLength;
    m_peak = 0;
    m_total = 0;
    m_totalBefore = 0;
    m_nodes.clear();
    m_leafSpace = nullptr;
    if (m_arena) {
        // The nodes, then room for the heap of their leaves.
        Node *nodes = static_cast<Node *>(m_arena->take(m_maxNodes * kArenaBytesPerNode));
        m_nodes.attach(nodes, m_maxNodes);
        m_leafSpace = reinterpret_cast<qint32 *>(nodes + m_maxNodes);
    }
    const int m = int(sorted.size());
    m_last = qint16(m - 1);
    const int e = progress ? progress->value() : 0;

    int f = 0;
    while (f <= m - 1) {
        if (progress)
            progress->setValue(e + (f + 1) * 5);
        BarPiece &type = sorted[f];
        if (type.quantity == 0) {
            ++f;
            continue;
        }
        double g = std::floor((stockLength + kerf) / (type.length + kerf));
        if (g == 0) {
            ++f;
            continue;
        }
        if (type.quantity < g)
            g = type.quantity;
        settle();
        m_totalBefore = m_total;
        m_nodes.clear();
        m_check = nextCheck(0);
        if (m_nodes.capacity() == 0 && m_maxNodes <= kReservedNodes)
            m_nodes.reserve(m_maxNodes); // touched as it fills, never moved
        m_f = qint16(f);
        bool took = false;
        for (qint32 l = qint32(g); l >= 1; --l) {
            const double r0 = stockLength - l * type.length - (l - 1) * kerf;
            const bool leaf = r0 <= wasteLimit || f == m - 1 || r0 < threshold + kerf;
            appendNode(r0, -1, l, leaf);
            if (leaf)
                continue;
            if (expandLevels(qint16(f))) {
                took = true;
                break;
            }
        }
        if (took) {
            if (sorted[f].quantity == 0)
                ++f;
            continue;
        }
        if (!cutBestLeaves(qint16(f)))
            ++f;
    }
    settle();
    m_pieces = nullptr;
    m_patterns = nullptr;
    m_progress = nullptr;
    return patterns;
}

BarSearch::BarSearch(std::size_t maxNodes, Method method, const BarSearchBudgets &budgets)
    : m_tree(maxNodes), m_boundedTree(std::min(maxNodes, budgets.treeNodes), budgets.treeTotal),
      m_count(new CountBarSearch), m_method(method), m_budgets(budgets)
{
    m_boundedTree.useArena(&m_arena);
    m_count->useArena(&m_arena);
}

BarSearch::~BarSearch() { delete m_count; }

namespace {

// The progress of one search as its attempts see it: each attempt starts
// again from the value on entry, while the window only ever goes forward.
class ForwardProgress : public SearchProgress {
public:
    explicit ForwardProgress(SearchProgress *window) : m_window(window), m_value(window ? window->value() : 0) {}
    int value() const override { return m_value; }
    void setValue(int value) override
    {
        m_value = value;
        if (value > m_window->value())
            m_window->setValue(value);
        else
            m_window->keepAlive();
    }
    void keepAlive() override { m_window->keepAlive(); }

private:
    SearchProgress *m_window;
    int m_value;
};

// Units of the rounded counts, finest first: 1/1000000 mm to 10 m.
constexpr double kRoundedScales[] = {1e6, 1e5, 1e4, 1e3, 1e2, 1e1, 1, 1e-1, 1e-2, 1e-3, 1e-4};

} // namespace

BarPatternList BarSearch::SearchBarPatterns(BarPieceList &sorted, double stockLength, double kerf,
                                            double wasteLimit, double threshold, SearchProgress *progress)
{
    m_usedTree = false;
    m_lastTree = nullptr;
    m_proven = true;
    m_roundedUnit = 0;
    m_peakBytes = 0;
    m_work = 0;
    if (m_method == Method::Tree) {
        m_usedTree = true;
        m_lastTree = &m_tree;
        BarPatternList plan = m_tree.SearchBarPatterns(sorted, stockLength, kerf, wasteLimit, threshold, progress);
        m_peakBytes = m_tree.peakNodes() * TreeBarSearch::kNodeBytes;
        return plan;
    }
    // The arena at the size of the largest attempt at once: taken larger
    // later, the pages written so far would be given up.
    m_arena.take(std::max({m_budgets.exactTableBytes, m_budgets.roundedTableBytes,
                           m_budgets.treeNodes * TreeBarSearch::kArenaBytesPerNode}));
    // An attempt that runs out of budget leaves the arena to the next; that
    // one starts from the same list and the same place of the search's own
    // count of steps, while the window's bar stands where the attempt given
    // up had taken it until the next one passes that place.
    const BarPieceList start = sorted;
    ForwardProgress forward(progress);
    if (progress)
        progress = &forward;
    const int e = progress ? progress->value() : 0;
    const auto restart = [&] {
        sorted = start;
        if (progress)
            progress->setValue(e);
    };
    const auto count = [&](std::uint64_t budget, BarPatternList &plan) {
        try {
            plan = m_count->SearchBarPatterns(sorted, stockLength, kerf, wasteLimit, threshold, progress, budget);
        } catch (const WorkBudgetExceeded &) {
            restart();
        }
        m_work += m_count->work();
        m_peakBytes = std::max(m_peakBytes, m_count->tableBytes());
        if (plan.empty())
            m_count->release();
        return !plan.empty();
    };
    BarPatternList plan;
    double finest = kRoundedScales[0] * 10;
    // The exact count first within a part of its budget; where that is not
    // enough the tree often finishes sooner, and the count has the rest of
    // its budget after a tree given up.
    bool exactAgain = false;
    if (m_count->prepareExact(sorted, stockLength, kerf, wasteLimit, threshold, m_budgets.exactTableBytes)) {
        finest = 1 / m_count->unit();
        const std::uint64_t budget = m_count->tableWords() <= kUnbudgetedWords ? 0 : m_budgets.exactWork;
        // Tables that stay small whatever the walks ask for are cheap to
        // count through (and its plan is exact, where the tree's doubles
        // carry rounding noise): the slice is for larger ones.
        const double allTables = double(2 * sorted.size() + 2) * double(m_count->tableWords()) * 8;
        const bool slice = budget != 0 && m_budgets.treeNodes != 0 && m_budgets.exactFirstWork != 0
            && m_budgets.exactFirstWork < budget && allTables > double(kSmallTableBytes);
        if (count(slice ? m_budgets.exactFirstWork : budget, plan))
            return plan;
        exactAgain = slice && !m_count->outOfTables();
    }
    // The tree itself, while it stays small; its nodes lie in the arena
    // where the tables lay.
    if (m_budgets.treeNodes != 0) {
        m_count->release();
        try {
            m_usedTree = true;
            m_lastTree = &m_boundedTree;
            plan = m_boundedTree.SearchBarPatterns(sorted, stockLength, kerf, wasteLimit, threshold, progress);
            m_peakBytes = std::max(m_peakBytes, m_boundedTree.peakNodes() * TreeBarSearch::kNodeBytes);
            return plan;
        } catch (const SearchLimitError &) {
            m_peakBytes = std::max(m_peakBytes, m_boundedTree.peakNodes() * TreeBarSearch::kNodeBytes);
            m_usedTree = false;
            m_lastTree = nullptr;
            restart();
        }
    }
    if (exactAgain && m_count->prepareExact(sorted, stockLength, kerf, wasteLimit, threshold, m_budgets.exactTableBytes)
        && count(m_budgets.exactWork, plan))
        return plan;
    m_proven = false;
    for (double scale : kRoundedScales) {
        if (scale >= finest || !m_count->prepareRounded(sorted, stockLength, kerf, wasteLimit, threshold, scale,
                                                                   m_budgets.roundedTableBytes))
            continue;
        if (count(m_count->tableWords() <= kUnbudgetedWords ? 0 : m_budgets.roundedWork, plan)) {
            m_roundedUnit = m_count->unit();
            return plan;
        }
    }
    m_usedTree = true;
    m_lastTree = &m_tree;
    m_proven = true;
    m_count->release();
    plan = m_tree.SearchBarPatterns(sorted, stockLength, kerf, wasteLimit, threshold, progress);
    m_peakBytes = std::max(m_peakBytes, m_tree.peakNodes() * TreeBarSearch::kNodeBytes);
    m_tree.release();
    return plan;
}

std::size_t BarSearch::workingBytes() const { return m_peakBytes; }

BarPatternList SearchBarPatterns(BarPieceList &sorted, double stockLength, double kerf, double wasteLimit,
                                 double threshold, SearchProgress *progress)
{
    BarSearch search;
    return search.SearchBarPatterns(sorted, stockLength, kerf, wasteLimit, threshold, progress);
}

BarPlanTotals BarPlanSums(const BarPatternList &patterns, double kerf, double stockLength)
{
    BarPlanTotals t;
    ForEachCutItem(
        patterns,
        [&](double length, qint32 count, qint32 repeat) {
            t.used += length * count * repeat;
            t.pieces += qint64(count) * repeat;
        },
        [&](qint32 repeat) { t.bars += repeat; });
    if (t.bars != 0 && stockLength != 0)
        t.ratio = (t.used + double(t.pieces - t.bars) * kerf) / (double(t.bars) * stockLength);
    return t;
}

double BarPlanRatio(const BarPatternList &patterns, double kerf, double stockLength)
{
    return BarPlanSums(patterns, kerf, stockLength).ratio;
}

} // namespace kerfwise
