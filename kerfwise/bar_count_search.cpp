#include "kerfwise/bar_count_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

namespace kerfwise {

namespace {

constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();

// Units of the exact model, finest last: halves and sixteenths are exact in
// binary, so the tree's own arithmetic on them is exact too; tenths and finer
// are decided exactly here where the tree's doubles carry rounding noise.
constexpr double kScales[] = {1, 2, 4, 8, 16, 10, 20, 40, 100, 200, 1000, 10000, 100000, 1000000};

// Largest magnitude of a value in units (sums of a bar stay far from overflow).
constexpr double kMaxUnits = double(std::int64_t(1) << 40);

bool whole(double v, double scale)
{
    if (!std::isfinite(v))
        return false;
    const double x = v * scale;
    // A decimal of that unit is off a whole number by its rounding only.
    return std::fabs(x) <= kMaxUnits && std::fabs(x - std::nearbyint(x)) <= 1e-11 * std::max(1.0, std::fabs(x));
}

// v in units of 1/scale, rounded down or up; a value within the rounding
// noise of a whole unit counts as that unit.
std::int64_t unitsDown(double v, double scale)
{
    const double x = v * scale;
    const double n = std::nearbyint(x);
    return std::int64_t(std::fabs(x - n) <= 1e-11 * std::max(1.0, std::fabs(x)) ? n : std::floor(x));
}

std::int64_t unitsUp(double v, double scale) { return -unitsDown(-v, scale); }

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

} // namespace

namespace {

bool validInputs(const BarPieceList &sorted, double stockLength, double kerf, double wasteLimit, double threshold)
{
    for (const BarPiece &p : sorted) {
        const double q = p.quantity;
        if (!std::isfinite(q) || q < 0 || q != std::floor(q) || q > 2147483647.0)
            return false;
        if (!std::isfinite(p.length) || p.length <= 0 || p.length > kMaxUnits)
            return false;
    }
    return stockLength > 0 && stockLength <= kMaxUnits && kerf >= 0 && kerf <= kMaxUnits
        && std::isfinite(wasteLimit) && std::fabs(wasteLimit) <= kMaxUnits && threshold > 0
        && threshold <= kMaxUnits;
}

} // namespace

bool CountBarSearch::prepareExact(const BarPieceList &sorted, double stockLength, double kerf, double wasteLimit,
                                  double threshold, std::size_t maxTableBytes)
{
    if (!validInputs(sorted, stockLength, kerf, wasteLimit, threshold))
        return false;
    for (double s : kScales) {
        bool all = whole(stockLength, s) && whole(kerf, s) && whole(wasteLimit, s) && whole(threshold, s);
        for (std::size_t i = 0; all && i < sorted.size(); ++i)
            all = whole(sorted[i].length, s);
        if (!all)
            continue;
        m_scale = s;
        m_L = std::llround(stockLength * s);
        m_K = std::llround(kerf * s);
        m_lim = std::llround(wasteLimit * s);
        m_thr = std::llround(threshold * s);
        m_len.resize(sorted.size());
        for (std::size_t i = 0; i < sorted.size(); ++i)
            m_len[i] = std::llround(sorted[i].length * s);
        return prepareUnits(sorted, maxTableBytes);
    }
    return false;
}

bool CountBarSearch::prepareRounded(const BarPieceList &sorted, double stockLength, double kerf,
                                    double wasteLimit, double threshold, double scale, std::size_t maxTableBytes)
{
    if (!validInputs(sorted, stockLength, kerf, wasteLimit, threshold) || stockLength * scale > kMaxUnits)
        return false;
    m_scale = scale;
    m_L = unitsDown(stockLength, scale);
    if (m_L < 1)
        return false;
    m_K = unitsUp(kerf, scale);
    m_lim = unitsDown(wasteLimit, scale);
    // A piece that fits the stock keeps fitting: rounded up, it is at most
    // the rounded stock (then it fills a bar alone, as it does in truth).
    const auto piece = [&](double len) {
        const std::int64_t u = unitsUp(len, scale);
        return len <= stockLength ? std::min(u, m_L) : u;
    };
    m_thr = piece(threshold);
    m_len.resize(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        m_len[i] = piece(sorted[i].length);
    return prepareUnits(sorted, maxTableBytes);
}

// The tables of the model in m_L, m_K and m_len: one bit per multiple of the
// greatest common divisor of the pieces with their kerfs, up to the longest
// sum a bar can take (the stock, or all the pieces when they are less).
bool CountBarSearch::prepareUnits(const BarPieceList &sorted, std::size_t maxTableBytes)
{
    m_maxTableBytes = maxTableBytes;
    m_m = int(sorted.size());
    m_w.resize(m_m);
    m_G = 0;
    std::int64_t all = 0;
    for (int i = 0; i < m_m; ++i) {
        m_w[i] = m_len[i] + m_K;
        if (m_w[i] <= 0)
            return false;
        m_G = std::gcd(m_G, m_w[i]);
        const double most = std::min(sorted[i].quantity, double(m_L / m_w[i] + 1));
        all = std::min(m_L, all + std::int64_t(most) * m_w[i]);
    }
    if (m_G == 0)
        m_G = 1;
    m_bits = all / m_G + 1;
    m_words = std::size_t((m_bits + 63) / 64);
    // Tables are built as the walks ask for them, mostly far fewer than one
    // per type and end; the bound on what they hold is checked as they are
    // made, the case of every table only against the larger kMaxTableBytes.
    const double bytes = double(2 * m_m + 2) * double(m_words) * 8;
    return bytes <= double(kMaxTableBytes) && double(m_words) * 8 * 3 <= double(maxTableBytes);
}

void CountBarSearch::release()
{
    std::vector<Bits>().swap(m_prefix);
    std::vector<Bits>().swap(m_suffix);
    Bits().swap(m_scratch);
    m_lastWords = 0;
}

// A table about to be given its words: the tables of one search may hold
// at most m_maxTableBytes (the bound of prepare is the case of every table).
void CountBarSearch::reserveTable(Bits &b) const
{
    if (b.capacity() >= m_words)
        return;
    m_heldBytes += (m_words - b.capacity()) * sizeof(std::uint64_t);
    if (m_heldBytes > m_maxTableBytes) {
        m_outOfTables = true;
        throw WorkBudgetExceeded();
    }
}

void CountBarSearch::spend(std::uint64_t n) const
{
    m_work += n;
    if (m_budget != 0 && m_work > m_budget)
        throw WorkBudgetExceeded();
}

// ---------------------------------------------------------------------------
// Bit sets of reachable sums, in units of m_G.

void CountBarSearch::clear(Bits &b) const
{
    spend(m_words);
    reserveTable(b);
    b.assign(m_words, 0);
}

namespace {

// GCC's default cost model at -O2 leaves these loops scalar.
#if defined(__GNUC__) && !defined(__clang__)
#define FX_VECTORIZE __attribute__((optimize("vect-cost-model=dynamic")))
#else
#define FX_VECTORIZE
#endif

// out = in | in shifted up by ws words and bs bits; in and out apart, so
// that the loops run on whole vectors.
FX_VECTORIZE void shiftOr(std::uint64_t *__restrict out, const std::uint64_t *__restrict in, std::size_t words, std::size_t ws,
             unsigned bs)
{
    const std::size_t low = std::min(ws, words);
    for (std::size_t i = 0; i < low; ++i)
        out[i] = in[i];
    if (ws >= words)
        return;
    if (bs == 0) {
        for (std::size_t i = ws; i < words; ++i)
            out[i] = in[i] | in[i - ws];
        return;
    }
    out[ws] = in[ws] | (in[0] << bs);
    const unsigned rs = 64 - bs;
    for (std::size_t i = ws + 1; i < words; ++i)
        out[i] = in[i] | (in[i - ws] << bs) | (in[i - ws - 1] >> rs);
}

} // namespace

// b = sums of `from` plus 0 .. q pieces of the type (binary splitting of
// q); `from` may be b itself. Each step reads one of b and a scratch table
// and writes the other; the first reads `from`, so a new table costs no
// separate copy.
void CountBarSearch::addType(Bits &b, const Bits &from, int type) const
{
    std::int64_t q = m_q[type];
    const std::int64_t w = m_w[type] / m_G;
    const Bits *src = &from;
    if (&b != &from) {
        reserveTable(b);
        b.resize(m_words);
    }
    if (m_scratch.size() != m_words) {
        reserveTable(m_scratch);
        m_scratch.resize(m_words);
    }
    std::int64_t chunk = 1;
    while (q > 0) {
        const std::int64_t c = std::min(chunk, q);
        const std::int64_t sh = c * w;
        if (sh >= m_bits)
            break;
        Bits &dst = src == &b ? m_scratch : b;
        spend(m_words);
        shiftOr(dst.data(), src->data(), m_words, std::size_t(sh / 64), unsigned(sh % 64));
        src = &dst;
        q -= c;
        chunk *= 2;
    }
    if (src == &m_scratch) {
        b.swap(m_scratch);
    } else if (src != &b) {
        spend(m_words);
        b = *src;
    }
    if (m_bits % 64 != 0)
        b[m_words - 1] &= (std::uint64_t(1) << (m_bits % 64)) - 1;
}

bool CountBarSearch::anyIn(const Bits &b, std::int64_t lo, std::int64_t hi) const
{
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min<std::int64_t>(hi, m_bits - 1);
    if (lo > hi)
        return false;
    const std::size_t a = std::size_t(lo / 64), z = std::size_t(hi / 64);
    for (std::size_t i = a; i <= z; ++i) {
        spend(1);
        std::uint64_t v = b[i];
        if (i == a)
            v &= ~std::uint64_t(0) << (lo % 64);
        if (i == z && hi % 64 != 63)
            v &= (std::uint64_t(1) << (hi % 64 + 1)) - 1;
        if (v != 0)
            return true;
    }
    return false;
}

bool CountBarSearch::has(const Bits &b, std::int64_t s) const
{
    return s >= 0 && s < m_bits && ((b[std::size_t(s / 64)] >> (s % 64)) & 1) != 0;
}

std::int64_t CountBarSearch::lastAtMost(const Bits &b, std::int64_t s) const
{
    if (s < 0)
        return -1;
    s = std::min<std::int64_t>(s, m_bits - 1);
    for (std::int64_t i = s / 64; i >= 0; --i) {
        spend(1);
        std::uint64_t v = b[std::size_t(i)];
        if (i == s / 64 && s % 64 != 63)
            v &= (std::uint64_t(1) << (s % 64 + 1)) - 1;
        if (v != 0)
            return i * 64 + 63 - std::countl_zero(v);
    }
    return -1;
}

// ---------------------------------------------------------------------------
// The tree of type f, as the tree search would build it.

std::int64_t CountBarSearch::fits(std::int64_t r, int type) const
{
    if (r < 0)
        return 0;
    return std::min(r / m_w[type], m_q[type]);
}

std::int64_t CountBarSearch::firstRemainder(qint32 l) const
{
    return m_L - std::int64_t(l) * m_len[m_f] - std::int64_t(l - 1) * m_K;
}

// A first-level bar is finished when it is within the limit, when no piece
// fits any more or no type follows, or when the last type follows and none
// of its pieces fits.
bool CountBarSearch::firstIsLeaf(std::int64_t r0) const
{
    return r0 <= m_lim || m_f == m_m - 1 || r0 < m_thr + m_K || (m_f == m_m - 2 && fits(r0, m_m - 1) == 0);
}

void CountBarSearch::startTree(int f, qint32 g)
{
    m_f = f;
    m_g = g;
    for (int j = 0; j < m_m; ++j)
        m_q[j] = std::int64_t((*m_pieces)[j].quantity);
    Bits &first = m_prefix[0];
    clear(first);
    first[0] = 1;
    m_prefixBuilt = 1;
    m_suffixP = -1;
    m_haveR = false;
}

// Sums of the types f+1 .. i, built when first asked for in this tree: a
// take found on an early level never needs the later ones.
const CountBarSearch::Bits &CountBarSearch::prefix(int i) const
{
    while (m_prefixBuilt <= i - m_f) {
        const int k = m_prefixBuilt;
        addType(m_prefix[k], m_prefix[k - 1], m_f + k);
        ++m_prefixBuilt;
    }
    return m_prefix[i - m_f];
}

// m_suffix[j - f] = sums of the types j+1 .. p for j = f .. p-1; with
// lastNonZero at least one piece of type p.
void CountBarSearch::suffixTables(int p, bool lastNonZero)
{
    if (m_suffixP == p && m_suffixLast == lastNonZero)
        return;
    m_suffixP = p;
    m_suffixLast = lastNonZero;
    Bits &b = m_suffix[p - 1 - m_f];
    clear(b);
    const std::int64_t w = m_w[p] / m_G;
    if (!lastNonZero) {
        b[0] = 1;
        addType(b, b, p);
    } else {
        for (std::int64_t n = 1; n <= m_q[p] && n * w < m_bits; ++n) {
            spend(1);
            b[std::size_t(n * w / 64)] |= std::uint64_t(1) << (n * w % 64);
        }
    }
    for (int j = p - 2; j >= m_f; --j) {
        addType(m_suffix[j - m_f], m_suffix[j + 1 - m_f], j + 1);
    }
}

// The bar the tree search would cut at once: in the first subtree that has
// one, at its smallest level, below the first parent of that level.
bool CountBarSearch::findTake(Leaf &leaf)
{
    for (qint32 l = m_g; l >= 1; --l) {
        const std::int64_t r0 = firstRemainder(l);
        if (firstIsLeaf(r0))
            continue;
        const std::int64_t lo = ceilDiv(r0 - m_lim, m_G), hi = floorDiv(r0, m_G);
        int level = -1;
        for (int i = m_f + 1; i < m_m && level < 0; ++i)
            if (anyIn(prefix(i), lo, hi))
                level = i;
        if (level < 0)
            continue;
        suffixTables(level, false);
        m_counts[m_f] = l;
        if (takeWalk(m_f, r0, level)) {
            leaf = {l, level};
            return true;
        }
    }
    return false;
}

// Below the node of type j with remainder r: the first parent of the given
// level (in the tree's order) with a child within the limit; that child is
// the one with the fewest pieces.
bool CountBarSearch::takeWalk(int j, std::int64_t r, int level)
{
    const int t = j + 1;
    const std::int64_t c = fits(r, t);
    if (t == level) {
        if (r - c * m_w[t] > m_lim)
            return false;
        m_counts[t] = r <= m_lim ? 0 : ceilDiv(r - m_lim, m_w[t]);
        return true;
    }
    for (std::int64_t n = c; n >= 0; --n) {
        spend(1);
        const std::int64_t r1 = r - n * m_w[t];
        if (r1 <= m_lim || r1 < m_thr + m_K)
            continue; // a finished bar: nothing below it
        if (!anyIn(m_suffix[t - m_f], ceilDiv(r1 - m_lim, m_G), floorDiv(r1, m_G)))
            continue;
        if (takeWalk(t, r1, level)) {
            m_counts[t] = n;
            return true;
        }
    }
    return false;
}

// Some count vector of the types f+1 .. p summing to s (units of m_G), with
// at least one piece of type p when lastNonZero.
bool CountBarSearch::leafExists(std::int64_t s, int p, bool lastNonZero) const
{
    if (!lastNonZero)
        return has(prefix(p), s);
    const std::int64_t w = m_w[p] / m_G;
    for (std::int64_t n = 1; n <= m_q[p] && n * w <= s; ++n) {
        spend(1);
        if (has(prefix(p - 1), s - n * w))
            return true;
    }
    return false;
}

// The least remainder of a finished bar above R, or kNone.
std::int64_t CountBarSearch::nextRemainderAbove(std::int64_t R) const
{
    std::int64_t best = kNone;
    const Bits &all = prefix(m_m - 1);
    for (qint32 l = m_g; l >= 1; --l) {
        const std::int64_t r0 = firstRemainder(l);
        if (firstIsLeaf(r0)) {
            if (r0 > R)
                best = std::min(best, r0);
            continue;
        }
        // Every count vector below an open first-level bar ends in a
        // finished bar with its remainder.
        const std::int64_t room = R == std::numeric_limits<std::int64_t>::min() ? r0 : r0 - R - 1;
        const std::int64_t s = lastAtMost(all, floorDiv(room, m_G));
        if (s >= 0)
            best = std::min(best, r0 - s * m_G);
    }
    return best;
}

// The finished bars of the whole tree by least remainder, then by their place
// in the node list: first-level count falling, level rising, counts falling.
bool CountBarSearch::nextLeaf(Leaf &leaf)
{
    for (;;) {
        if (!m_haveR) {
            m_haveR = true;
            m_R = nextRemainderAbove(std::numeric_limits<std::int64_t>::min());
            m_l = m_g;
            m_p = m_f;
            m_havePrev = false;
        }
        if (m_R == kNone)
            return false;
        for (; m_l >= 1; --m_l, m_p = m_f, m_havePrev = false) {
            spend(1);
            const std::int64_t r0 = firstRemainder(m_l);
            if (firstIsLeaf(r0)) {
                if (m_p == m_f && r0 == m_R) {
                    m_p = m_f + 1;
                    m_counts[m_f] = m_l;
                    leaf = {m_l, m_f};
                    return true;
                }
                continue;
            }
            if (m_p == m_f)
                m_p = m_f + 1;
            const std::int64_t S = r0 - m_R;
            if (S < 0 || S % m_G != 0)
                continue;
            for (; m_p <= m_m - 1; ++m_p, m_havePrev = false) {
                spend(1);
                // Which nodes of type p with remainder R are finished bars.
                bool lastNonZero;
                if (m_R < m_thr + m_K)
                    lastNonZero = true; // closed where its last piece was added
                else if (m_p == m_m - 1)
                    lastNonZero = fits(m_R, m_m - 1) == 0; // else its parent closed itself
                else if (m_p == m_m - 2 && fits(m_R, m_m - 1) == 0)
                    lastNonZero = false; // no piece of the last type fits
                else
                    continue;
                if (!m_havePrev && !leafExists(S / m_G, m_p, lastNonZero))
                    continue;
                suffixTables(m_p, lastNonZero);
                m_counts[m_f] = m_l;
                if (leafWalk(m_f, r0, m_havePrev)) {
                    m_havePrev = true;
                    leaf = {m_l, m_p};
                    return true;
                }
            }
        }
        m_R = nextRemainderAbove(m_R);
        m_l = m_g;
        m_p = m_f;
        m_havePrev = false;
    }
}

// Below the node of type j with remainder r: the first finished bar of type
// m_p with remainder m_R in the tree's order; with `tight`, the first one
// after the counts in m_counts.
bool CountBarSearch::leafWalk(int j, std::int64_t r, bool tight)
{
    const int t = j + 1;
    const std::int64_t c = fits(r, t);
    if (t == m_p) {
        const std::int64_t d = r - m_R;
        if (d < 0 || d % m_w[t] != 0)
            return false;
        const std::int64_t n = d / m_w[t];
        if (n > c || (m_suffixLast && n < 1) || (tight && n >= m_counts[t]))
            return false;
        m_counts[t] = n;
        return true;
    }
    const std::int64_t start = tight ? std::min(m_counts[t], c) : c;
    for (std::int64_t n = start; n >= 0; --n) {
        spend(1);
        const std::int64_t r1 = r - n * m_w[t];
        if (r1 <= m_lim || r1 < m_thr + m_K)
            continue; // finished before type p
        const std::int64_t d = r1 - m_R;
        if (d < 0 || d % m_G != 0 || !has(m_suffix[t - m_f], d / m_G))
            continue;
        if (leafWalk(t, r1, tight && n == start)) {
            m_counts[t] = n;
            return true;
        }
    }
    return false;
}

// Cuts the bar as the tree search would cut its node.
void CountBarSearch::cut(const Leaf &leaf)
{
    BarPieceList &pieces = *m_pieces;
    BarPattern pat;
    // The remainder with the tree's own arithmetic, node by node.
    const qint32 l = leaf.first;
    double remainder = m_stock - l * pieces[m_f].length - (l - 1) * m_kerf;
    for (int t = m_f + 1; t <= leaf.depth; ++t) {
        const qint32 n = qint32(m_counts[t]);
        remainder = remainder - n * pieces[t].length - n * m_kerf;
    }
    for (int t = leaf.depth; t >= m_f; --t) {
        pat.lengths.push_back(pieces[t].length);
        pat.counts.push_back(t == m_f ? l : qint32(m_counts[t]));
        pat.types.push_back(qint16(t));
    }
    pat.remainder = remainder;
    AppendBarPattern(pieces, *m_patterns, std::move(pat));
}

BarPatternList CountBarSearch::SearchBarPatterns(BarPieceList &sorted, double stockLength, double kerf,
                                                 double wasteLimit, double threshold, SearchProgress *progress,
                                                 std::uint64_t workBudget)
{
    BarPatternList patterns(1);
    m_work = 0;
    m_budget = workBudget;
    m_outOfTables = false;
    (void)wasteLimit;
    (void)threshold;
    m_pieces = &sorted;
    m_patterns = &patterns;
    m_stock = stockLength;
    m_kerf = kerf;
    m_q.assign(m_m, 0);
    m_counts.assign(m_m, 0);
    // Tables of the same size are reused from the last search; others are
    // given back first.
    if (m_words != m_lastWords) {
        m_prefix.clear();
        m_suffix.clear();
        Bits().swap(m_scratch);
        m_lastWords = m_words;
    }
    m_prefix.resize(m_m);
    m_suffix.resize(m_m);
    m_heldBytes = m_scratch.capacity() * sizeof(std::uint64_t);
    for (const Bits &b : m_prefix)
        m_heldBytes += b.capacity() * sizeof(std::uint64_t);
    for (const Bits &b : m_suffix)
        m_heldBytes += b.capacity() * sizeof(std::uint64_t);
    const int e = progress ? progress->value() : 0;
    // The tables' size is known also when the budget ends the search.
    struct Finish {
        CountBarSearch &s;
        ~Finish()
        {
            std::size_t bytes = s.m_scratch.capacity() * sizeof(std::uint64_t);
            for (const Bits &b : s.m_prefix)
                bytes += b.capacity() * sizeof(std::uint64_t);
            for (const Bits &b : s.m_suffix)
                bytes += b.capacity() * sizeof(std::uint64_t);
            s.m_tableBytes = bytes;
            s.m_pieces = nullptr;
            s.m_patterns = nullptr;
        }
    } finish{*this};

    int f = 0;
    while (f <= m_m - 1) {
        if (progress)
            progress->setValue(e + (f + 1) * 5);
        const double quantity = sorted[f].quantity;
        if (quantity == 0) {
            ++f;
            continue;
        }
        std::int64_t g = (m_L + m_K) / m_w[f];
        if (g == 0) {
            ++f;
            continue;
        }
        if (quantity < double(g))
            g = std::int64_t(quantity);
        startTree(f, qint32(g));
        Leaf leaf;
        if (findTake(leaf)) {
            cut(leaf);
            if (sorted[f].quantity == 0)
                ++f;
            continue;
        }
        // No bar within the limit: the finished bars from the least waste up.
        double previous = 0;
        bool again = false;
        while (sorted[f].quantity != 0) {
            const bool have = nextLeaf(leaf);
            if (previous == sorted[f].quantity) {
                again = true;
                break;
            }
            previous = sorted[f].quantity;
            if (have)
                cut(leaf);
        }
        if (progress)
            progress->keepAlive();
        if (!again)
            ++f;
    }
    return patterns;
}

} // namespace kerfwise
