#include "kerfwise/bar_count_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <tuple>
#include <utility>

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
                                  double threshold, std::size_t maxTableBytes, Layout layout)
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
        return prepareUnits(sorted, maxTableBytes, layout);
    }
    return false;
}

bool CountBarSearch::prepareRounded(const BarPieceList &sorted, double stockLength, double kerf,
                                    double wasteLimit, double threshold, double scale, std::size_t maxTableBytes,
                                    Layout layout)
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
    return prepareUnits(sorted, maxTableBytes, layout);
}

// The tables of the model in m_L, m_K and m_len, in the smaller of two
// layouts, each of them up to the longest sum a bar can take (the stock, or
// all the pieces when they are less):
//   - by sum: one bit per multiple of the greatest common divisor of the
//     pieces with their kerfs;
//   - by length and count: a sum of pieces is their length A (a multiple of
//     the lengths' common divisor U) plus one kerf per piece N; bit
//     (A / U) x P + N, with P above the most pieces any length can hold, so
//     adding c pieces of a type is one shift by c x (length / U x P + 1) and
//     never carries into the next length. Where the kerf is much finer than
//     the lengths (2.345 mm on whole millimetres) the sums are far apart and
//     this layout is several times smaller. A sum is found again from its
//     count: K x N = sum modulo U fixes N modulo U / gcd(K, U).
bool CountBarSearch::prepareUnits(const BarPieceList &sorted, std::size_t maxTableBytes, Layout layout)
{
    m_maxTableBytes = maxTableBytes;
    m_m = int(sorted.size());
    m_w.resize(m_m);
    m_step.resize(m_m);
    m_G = 0;
    std::int64_t all = 0, allLength = 0, U = 0, shortest = kNone;
    for (int i = 0; i < m_m; ++i) {
        m_w[i] = m_len[i] + m_K;
        if (m_w[i] <= 0)
            return false;
        m_G = std::gcd(m_G, m_w[i]);
        const double most = std::min(sorted[i].quantity, double(m_L / m_w[i] + 1));
        all = std::min(m_L, all + std::int64_t(most) * m_w[i]);
        allLength = std::min(m_L, allLength + std::int64_t(most) * std::max<std::int64_t>(m_len[i], 0));
        U = std::gcd(U, m_len[i]);
        shortest = std::min(shortest, m_len[i]);
    }
    if (m_G == 0)
        m_G = 1;
    const double bySum = double(all / m_G + 1);
    m_pairs = false;
    if (m_K > 0 && m_m > 0 && shortest > 0 && layout != Layout::BySum) {
        const std::int64_t lengths = allLength / U;
        const std::int64_t period = lengths / (shortest / U) + 1;
        const std::int64_t g = std::gcd(m_K, U);
        const double byPair = double(lengths + 1) * double(period);
        // The counts a sum can have, tried one by one when it is looked up.
        const std::int64_t counts = (period - 1) / (U / g) + 1;
        // Sums and kerfs of the layout stay far from overflow.
        const bool fits = byPair <= 64.0 * double(kMaxTableBytes) && double(m_K) * double(period) < 0x1p62;
        if (fits && (layout == Layout::ByLengthAndCount || (byPair * 2 <= bySum && counts <= 8))) {
            m_pairs = true;
            m_U = U;
            m_P = period;
            m_lengths = lengths;
            m_kg = g;
            m_M = U / g;
            // (K / g)^-1 modulo M, by the extended Euclidean algorithm.
            std::int64_t a = (m_K / g) % m_M, b = m_M, x = 1, y = 0;
            while (b != 0) {
                const std::int64_t q = a / b;
                std::tie(a, b) = std::make_pair(b, a - q * b);
                std::tie(x, y) = std::make_pair(y, x - q * y);
            }
            m_kInverse = m_M == 1 ? 0 : ((x % m_M) + m_M) % m_M;
        }
    }
    if (layout == Layout::ByLengthAndCount && !m_pairs)
        return false;
    if (m_pairs) {
        m_bits = (m_lengths + 1) * m_P;
        for (int i = 0; i < m_m; ++i)
            m_step[i] = m_len[i] / m_U * m_P + 1;
    } else {
        m_bits = all / m_G + 1;
        for (int i = 0; i < m_m; ++i)
            m_step[i] = m_w[i] / m_G;
    }
    if (double(m_bits) > 64 * double(kMaxTableBytes))
        return false;
    m_words = std::size_t((m_bits + 63) / 64);
    // Tables are built as the walks ask for them, mostly far fewer than one
    // per type and end; the bound on what they hold is checked as they are
    // made, the case of every table only against the larger kMaxTableBytes.
    const double bytes = double(2 * m_m + 2) * double(m_words) * 8;
    return bytes <= double(kMaxTableBytes) && double(m_words) * 8 * 3 <= double(maxTableBytes);
}

void CountBarSearch::release()
{
    m_prefix.clear();
    m_suffix.clear();
    m_scratch = {};
    m_slots = 0;
    m_ownArena.release();
}

// A table about to be written is given its words: the tables of one search
// may hold at most m_maxTableBytes (the bound of prepare is the case of
// every table).
void CountBarSearch::reserveTable(Bits &b) const
{
    if (b.w)
        return;
    if ((m_slots + 1) * m_words * sizeof(std::uint64_t) > m_maxTableBytes) {
        m_outOfTables = true;
        throw WorkBudgetExceeded();
    }
    b.w = m_base + m_slots * m_words;
    ++m_slots;
}

void CountBarSearch::spend(std::uint64_t n) const
{
    m_work += n;
    if (m_budget != 0 && m_work > m_budget)
        throw WorkBudgetExceeded();
}

// ---------------------------------------------------------------------------
// Bit sets of reachable sums, in either layout.

void CountBarSearch::clear(Bits &b) const
{
    spend(m_words);
    reserveTable(b);
    std::memset(b.w, 0, m_words * sizeof(std::uint64_t));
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
    const std::int64_t w = m_step[type];
    const Bits *src = &from;
    // Every step writes every word of its table, so neither needs clearing.
    if (&b != &from)
        reserveTable(b);
    reserveTable(m_scratch);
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
        std::swap(b.w, m_scratch.w);
    } else if (src != &b) {
        spend(m_words);
        std::memcpy(b.w, src->w, m_words * sizeof(std::uint64_t));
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

// The highest bit set in [lo, hi], or -1.
std::int64_t CountBarSearch::lastIn(const Bits &b, std::int64_t lo, std::int64_t hi) const
{
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min<std::int64_t>(hi, m_bits - 1);
    for (std::int64_t i = hi / 64; lo <= hi && i >= lo / 64; --i) {
        spend(1);
        std::uint64_t v = b[std::size_t(i)];
        if (i == hi / 64 && hi % 64 != 63)
            v &= (std::uint64_t(1) << (hi % 64 + 1)) - 1;
        if (i == lo / 64)
            v &= ~std::uint64_t(0) << (lo % 64);
        if (v != 0)
            return i * 64 + 63 - std::countl_zero(v);
    }
    return -1;
}

// Whether some count vector of the table's types sums to s (units).
bool CountBarSearch::hasSum(const Bits &b, std::int64_t s) const
{
    if (s < 0)
        return false;
    if (!m_pairs)
        return s % m_G == 0 && has(b, s / m_G);
    if (s % m_kg != 0)
        return false;
    // The least count N with K x N = s modulo U, then every M-th.
    const std::int64_t first = std::int64_t((__int128((s / m_kg) % m_M) * m_kInverse) % m_M);
    for (std::int64_t n = first; n < m_P; n += m_M) {
        spend(1);
        const std::int64_t a = s - m_K * n;
        if (a < 0)
            break;
        if (a / m_U <= m_lengths && has(b, a / m_U * m_P + n))
            return true;
    }
    return false;
}

// Whether some sum of the table lies in [lo, hi] (units).
bool CountBarSearch::anySum(const Bits &b, std::int64_t lo, std::int64_t hi) const
{
    lo = std::max<std::int64_t>(lo, 0);
    if (lo > hi)
        return false;
    if (!m_pairs)
        return anyIn(b, ceilDiv(lo, m_G), floorDiv(hi, m_G));
    // A narrow range: its few possible sums one by one.
    const std::int64_t first = ceilDiv(lo, m_kg) * m_kg;
    if ((hi - first) / m_kg < 4) {
        for (std::int64_t v = first; v <= hi; v += m_kg)
            if (hasSum(b, v))
                return true;
        return false;
    }
    // Else length by length (the counts whose kerfs bring it into the
    // range), or count by count (the lengths that do), whichever is fewer.
    const std::int64_t top = std::min(m_lengths, floorDiv(hi, m_U));
    const std::int64_t bottom = std::max<std::int64_t>(0, ceilDiv(lo - m_K * (m_P - 1), m_U));
    const double byLength = double(top - bottom + 1);
    const double byCount = double(m_P) * double((hi - lo) / m_U + 1);
    if (byLength <= byCount) {
        for (std::int64_t a = top; a >= bottom; --a) {
            spend(1);
            const std::int64_t length = a * m_U;
            const std::int64_t nlo = std::max<std::int64_t>(0, ceilDiv(lo - length, m_K));
            const std::int64_t nhi = std::min(m_P - 1, floorDiv(hi - length, m_K));
            if (nlo <= nhi && anyIn(b, a * m_P + nlo, a * m_P + nhi))
                return true;
        }
        return false;
    }
    for (std::int64_t n = 0; n < m_P; ++n) {
        const std::int64_t alo = std::max<std::int64_t>(0, ceilDiv(lo - m_K * n, m_U));
        const std::int64_t ahi = std::min(m_lengths, floorDiv(hi - m_K * n, m_U));
        if (ahi < 0)
            break;
        for (std::int64_t a = alo; a <= ahi; ++a) {
            spend(1);
            if (has(b, a * m_P + n))
                return true;
        }
    }
    return false;
}

// The greatest sum of the table at most s (units), or -1.
std::int64_t CountBarSearch::lastSumAtMost(const Bits &b, std::int64_t s) const
{
    if (s < 0)
        return -1;
    if (!m_pairs) {
        const std::int64_t i = lastAtMost(b, floorDiv(s, m_G));
        return i < 0 ? -1 : i * m_G;
    }
    // From the longest length down, until no count can reach the best sum.
    std::int64_t best = -1;
    for (std::int64_t a = std::min(m_lengths, s / m_U); a >= 0; --a) {
        spend(1);
        const std::int64_t length = a * m_U;
        if (length + m_K * (m_P - 1) <= best)
            break;
        const std::int64_t nhi = std::min(m_P - 1, (s - length) / m_K);
        const std::int64_t i = lastIn(b, a * m_P, a * m_P + nhi);
        if (i >= 0)
            best = std::max(best, length + m_K * (i - a * m_P));
    }
    return best;
}

// Whether s can be a sum of pieces at all (a quick test before the tables).
bool CountBarSearch::maySum(std::int64_t s) const { return s >= 0 && s % (m_pairs ? m_kg : m_G) == 0; }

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
    const std::int64_t w = m_step[p];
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
        int level = -1;
        for (int i = m_f + 1; i < m_m && level < 0; ++i)
            if (anySum(prefix(i), r0 - m_lim, r0))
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
        if (!anySum(m_suffix[t - m_f], r1 - m_lim, r1))
            continue;
        if (takeWalk(t, r1, level)) {
            m_counts[t] = n;
            return true;
        }
    }
    return false;
}

// Some count vector of the types f+1 .. p summing to s (units), with at
// least one piece of type p when lastNonZero.
bool CountBarSearch::leafExists(std::int64_t s, int p, bool lastNonZero) const
{
    if (!lastNonZero)
        return hasSum(prefix(p), s);
    const std::int64_t w = m_w[p];
    for (std::int64_t n = 1; n <= m_q[p] && n * w <= s; ++n) {
        spend(1);
        if (hasSum(prefix(p - 1), s - n * w))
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
        const std::int64_t s = lastSumAtMost(all, room);
        if (s >= 0)
            best = std::min(best, r0 - s);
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
            if (!maySum(S))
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
                if (!m_havePrev && !leafExists(S, m_p, lastNonZero))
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
        if (!hasSum(m_suffix[t - m_f], d))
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
    // The tables start again in the arena; its pages written by earlier
    // searches are written again without faulting.
    SearchArena &arena = m_arena ? *m_arena : m_ownArena;
    m_base = static_cast<std::uint64_t *>(arena.take(m_maxTableBytes));
    m_slots = 0;
    m_prefix.assign(m_m, Bits{});
    m_suffix.assign(m_m, Bits{});
    m_scratch = {};
    const int e = progress ? progress->value() : 0;
    // The tables' size is known also when the budget ends the search.
    struct Finish {
        CountBarSearch &s;
        ~Finish()
        {
            s.m_tableBytes = s.m_slots * s.m_words * sizeof(std::uint64_t);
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

namespace {

using Wide = unsigned __int128;

// The plan's ratio as a fraction in units of 1/scale mm: the pieces and the
// kerfs between them over the stock of its bars.
struct PlanFraction {
    Wide used = 0;
    Wide stock = 0;
};

PlanFraction planFraction(const BarPatternList &patterns, double stockLength, double kerf, double scale)
{
    PlanFraction f;
    Wide pieces = 0, bars = 0;
    ForEachCutItem(
        patterns,
        [&](double length, qint32 count, qint32 repeat) {
            const Wide n = Wide(std::uint64_t(count)) * std::uint64_t(repeat);
            f.used += Wide(std::uint64_t(std::llround(length * scale))) * n;
            pieces += n;
        },
        [&](qint32 repeat) { bars += std::uint64_t(repeat); });
    if (pieces > bars)
        f.used += (pieces - bars) * std::uint64_t(std::llround(kerf * scale));
    f.stock = bars * std::uint64_t(std::llround(stockLength * scale));
    return f;
}

// Compares a/b with c/d (b, d above 0) by their continued fractions, so no
// product can overflow.
int compareFractions(Wide a, Wide b, Wide c, Wide d)
{
    for (int sign = 1;; sign = -sign) {
        const Wide qa = a / b, qc = c / d;
        if (qa != qc)
            return qa < qc ? -sign : sign;
        const Wide ra = a % b, rc = c % d;
        if (ra == 0 || rc == 0)
            return ra == rc ? 0 : (ra == 0 ? -sign : sign);
        // ra/b against rc/d is d/rc against b/ra.
        a = b;
        b = ra;
        c = d;
        d = rc;
    }
}

bool plansWhole(const BarPatternList &plan, double scale)
{
    bool all = true;
    ForEachCutItem(
        plan, [&](double length, qint32, qint32) { all = all && length > 0 && whole(length, scale); }, [](qint32) {});
    return all;
}

} // namespace

int CompareBarPlanRatios(const BarPatternList &a, double stockA, const BarPatternList &b, double stockB, double kerf)
{
    for (double s : kScales) {
        if (!(stockA > 0 && stockB > 0 && kerf >= 0 && whole(stockA, s) && whole(stockB, s) && whole(kerf, s)
              && plansWhole(a, s) && plansWhole(b, s)))
            continue;
        const PlanFraction fa = planFraction(a, stockA, kerf, s), fb = planFraction(b, stockB, kerf, s);
        if (fa.stock == 0 || fb.stock == 0) // a plan without a bar rates 0
            return fa.stock != 0 && fa.used != 0 ? 1 : (fb.stock != 0 && fb.used != 0 ? -1 : 0);
        return compareFractions(fa.used, fa.stock, fb.used, fb.stock);
    }
    const double ra = BarPlanRatio(a, kerf, stockA), rb = BarPlanRatio(b, kerf, stockB);
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

} // namespace kerfwise
