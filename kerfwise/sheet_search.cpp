/*
 * Lays out rectangular pieces on sheets: SearchSheetPatterns takes the sorted types one at a time
 * and, through runTrials, builds candidates that hold a corner block of u × v equal pieces plus
 * two free rectangles (makeCandidate). FillFreeRects then runs fillStep on every free rectangle of
 * every candidate; fillStep places one strip, splits the rest, and may fork the candidate into a
 * second split. The best result becomes a pattern, and TakeSheetPattern sets how many sheets
 * repeat it and takes those pieces from the sorted quantities. Index 0 of the candidate, result
 * and pattern lists holds an empty record, and the candidate list is shared by both block
 * orientations of one type.
 */
#include "kerfwise/sheet_search.h"

#include "common/vb.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kerfwise {

namespace {

// CLng: nearest whole number, a half to the even one; overflow is VB error 6.
qint32 clng(double v)
{
    // nearbyint rounds in the default mode, to nearest with halves to even: 2.5 gives 2 and 3.5
    // gives 4. The negated range test also sends NaN to error 6.
    const double r = std::nearbyint(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw fx::VbError::standard(6);
    return qint32(r);
}

// Mod of two whole numbers; the sign follows the dividend; 0 divisor is error 11.
qint32 vbMod(qint32 a, qint32 b)
{
    if (b == 0)
        throw fx::VbError::standard(11);
    // Widening to 64 bits keeps INT_MIN % -1 from overflowing; -7 mod 3 gives -1.
    return qint32(qint64(a) % qint64(b));
}

SheetRect rect(double x, double y, double length, double width)
{
    // The area is stored so that makeCandidate can sum free areas without multiplying again.
    return SheetRect{x, y, length, width, length * width};
}

// Pieces of this type already in the candidate; fillStep subtracts them from the quantity, so a
// strip is offered only from what is still left of the type.
qint64 piecesOfType(const SheetPattern &p, int type)
{
    qint64 sum = 0;
    for (std::size_t b = 0; b < p.blocks.size(); ++b)
        if (p.typeIndices[b] == type)
            sum += qint64(p.countsLength[b]) * p.countsWidth[b];
    return sum;
}

// All five per-block vectors grow together so that one index describes one block.
void appendBlock(SheetPattern &p, const SheetRect &r, int type, qint32 alongLength, qint32 alongWidth, bool turned)
{
    p.blocks.push_back(r);
    p.typeIndices.push_back(qint16(type));
    p.countsLength.push_back(alongLength);
    p.countsWidth.push_back(alongWidth);
    p.turned.push_back(turned);
}

void charge(SheetPattern &p, double stripArea)
{
    p.freeArea = p.freeArea - stripArea;
    // Example: a 2000 × 1000 sheet with 200000 still free gives 1 - 0.1 = 0.9.
    p.ratio = 1 - p.freeArea / (p.sheetLength * p.sheetWidth);
}

// One step of the filler on free rectangle r of candidate `cand`: choose a
// strip, place it as a block, split the rest of the rectangle. Returns true
// when the step stays on index r (the candidate was split both ways; the
// other way is handed back in `copy`).
bool fillStep(const SheetPieceList &pieces, SheetPattern &cand, int r, double k, bool turningAllowed,
              double allowance, int firstType, std::optional<SheetPattern> &copy, bool mayCopy)
{
    // Taken by value because split overwrites freeRects[r] and push_back may reallocate the
    // vector.
    const SheetRect F = cand.freeRects[r];
    if (int(cand.freeRects.size()) >= kMaxFreeRects)
        return false;
    // A rectangle touching x = 0 counts only as an x edge, even at the corner; yEdge is set only
    // off the left edge, and inner means neither.
    const bool leftEdge = F.x == 0;
    const bool xEdge = leftEdge;
    const bool yEdge = !leftEdge && F.y == 0;
    const bool inner = !leftEdge && !yEdge;

    // A choice must leave less than the sheet length; the strict < further down keeps the earliest
    // type and direction on ties.
    double best = cand.sheetLength;
    int bt = -1;
    int bd = 0;
    qint32 bn = 0;
    const int last = int(pieces.size()) - 1;
    // d = 0 row, 1 column, 2 turned row, 3 turned column; a row runs along x.
    const int directions = turningAllowed ? 4 : 2;
    for (int t = firstType; t <= last; ++t) {
        const SheetPiece &pc = pieces[t];
        if (!(pc.quantity > 0))
            continue;
        const double L = pc.length;
        const double W = pc.width;
        if (!((L <= F.length && W <= F.width) || (W <= F.length && L <= F.width)))
            continue;
        const qint32 q = clng(pc.quantity - double(piecesOfType(cand, t)));
        if (q <= 0)
            continue;
        for (int d = 0; d < directions; ++d) {
            const bool turned = d >= 2;
            const bool row = d == 0 || d == 2;
            const double ax = turned ? W : L; // piece extent along x
            const double ay = turned ? L : W; // piece extent along y
            const double a = row ? ax : ay;
            const double c = row ? ay : ax;
            const double Ea = row ? F.length : F.width;
            const double Ec = row ? F.width : F.length;
            const bool alongEdge = row ? xEdge : yEdge;
            const bool acrossEdge = row ? yEdge : xEdge;
            // At an edge the first piece needs no kerf. With Ea = 910, a = 300 and k = 5, an edge
            // gives floor(915 / 305) = 3 pieces, an inner side floor(910 / 305) = 2.
            const double n = alongEdge ? std::floor((Ea + k) / (a + k)) : std::floor(Ea / (a + k));
            bool acrossOk = acrossEdge ? Ec >= c : Ec >= c + k;
            double leftover;
            qint32 count;
            bool taken;
            if (q >= n) {
                count = qint32(n);
                // A full strip's leftover is the Mod of rounded whole numbers: 915 mod 305 = 0 in
                // the example above.
                leftover = alongEdge ? vbMod(clng(Ea + k), clng(a + k)) : vbMod(clng(Ea), clng(a + k));
                taken = n > 0 && acrossOk;
            } else {
                // A short column on the left edge is held to the kerf across as well, though it
                // lies on an edge.
                if (leftEdge && !row)
                    acrossOk = Ec >= c + k;
                count = q;
                // A partial strip's leftover is exact: Ea = 1000, q = 2, a = 300, k = 5 at an edge
                // leaves 1000 - 600 - 5 = 395.
                leftover = alongEdge ? Ea - q * a - (q - 1) * k : Ea - q * (a + k);
                taken = acrossOk;
            }
            if (taken && leftover < best) {
                best = leftover;
                bt = t;
                bd = d;
                bn = count;
            }
        }
    }
    // No type fits or has pieces left: the candidate is unchanged and the caller moves to the next
    // index.
    if (bt < 0)
        return false;

    const double L = pieces[bt].length;
    const double W = pieces[bt].width;
    const bool turned = bd >= 2;
    const bool row = bd == 0 || bd == 2;
    const double ax = turned ? W : L;
    const double ay = turned ? L : W;
    const double a = row ? ax : ay;
    const double c = row ? ay : ax;

    // Off an edge the block starts one kerf inside the free rectangle, leaving room for the cut.
    const double xb = xEdge ? F.x : F.x + k;
    const double yb = yEdge ? F.y : F.y + k;
    // The block keeps the piece's own L × W; the counts say how many sit along x and y, and
    // `turned` how they lie.
    appendBlock(cand, rect(xb, yb, L, W), bt, row ? bn : 1, row ? 1 : bn, turned);

    double sl, sw;
    // The strip's extent along its run and, below, its thickness, each with a kerf unless that
    // side is on an edge.
    const double run = (row ? xEdge : yEdge) ? bn * a + (bn - 1) * k : bn * (a + k);
    if (row) {
        sl = run;
        sw = yEdge ? c : c + k;
    } else {
        sl = xEdge ? c : c + k;
        sw = run;
    }
    // The two guillotine splits: a cut across the whole length (rightStrip beside the strip,
    // topFull above it) or across the whole width (topStrip above the strip, rightFull beside it).
    const SheetRect topFull = rect(F.x, F.y + sw, F.length, F.width - sw);
    const SheetRect topStrip = rect(F.x, F.y + sw, sl, F.width - sw);
    const SheetRect rightStrip = rect(F.x + sl, F.y, F.length - sl, sw);
    const SheetRect rightFull = rect(F.x + sl, F.y, F.length - sl, F.width);

    // Strip area and the kerf lines it needs: one per piece across the
    // strip (one fewer at an edge axis), and one per piece along it when the
    // strip's near side is a cut.
    double kerfLines;
    // Example: a row on the x edge, off the y edge, with bn = 3, a = 300, c = 200 needs 2 × 200 +
    // 3 × 300 = 1300 of kerf line, so stripArea = 3LW + 1300k.
    if (row)
        kerfLines = (xEdge ? bn - 1 : bn) * c + (yEdge ? 0 : bn * a);
    else
        kerfLines = (yEdge ? bn - 1 : bn) * c + (xEdge ? 0 : bn * a);
    const double stripArea = bn * L * W + k * kerfLines;

    auto split = [](SheetPattern &p, int index, const SheetRect &replace, const SheetRect &append) {
        p.freeRects[index] = replace;
        p.freeRects.push_back(append);
    };

    // A leftover within the allowance is not worth a fork: one split is chosen by the strip's
    // direction alone.
    if (best <= allowance) {
        if (row) {
            SheetRect keep = rightStrip;
            // An unturned row in an inner rectangle keeps a right strip only W high instead of sw.
            if (inner && bd == 0)
                keep = rect(keep.x, keep.y, keep.length, W);
            split(cand, r, keep, topFull);
        } else {
            split(cand, r, topStrip, rightFull);
        }
        charge(cand, stripArea);
        return false;
    }

    // The fit tests start at firstType and look only at widths, as AnyTypeFits does.
    const int m = firstType;
    const bool fitTopFull = AnyTypeFits(pieces, m, topFull.x, topFull.y, topFull.length, topFull.width, k);
    const bool fitTopStrip = AnyTypeFits(pieces, m, topStrip.x, topStrip.y, topStrip.length, topStrip.width, k);
    const bool fitRightStrip =
        AnyTypeFits(pieces, m, rightStrip.x, rightStrip.y, rightStrip.length, rightStrip.width, k);
    const bool fitRightFull = AnyTypeFits(pieces, m, rightFull.x, rightFull.y, rightFull.length, rightFull.width, k);

    // All four remainders can take a piece: the copy gets the horizontal split, cand the vertical
    // one, and true makes the caller run index r again, which now holds rightFull.
    if (fitTopFull && fitTopStrip && fitRightStrip && fitRightFull) {
        // At the candidate limit only the vertical split is kept.
        if (mayCopy) {
            copy = cand;
            split(*copy, r, rightStrip, topFull);
            charge(*copy, stripArea);
        }
        split(cand, r, rightFull, topStrip);
        charge(cand, stripArea);
        return true;
    }
    // The vertical split is chosen only when nothing fits above the strip but both right-hand
    // rectangles take a piece; every other case splits horizontally.
    if (!fitTopFull && !fitTopStrip && fitRightStrip && fitRightFull)
        split(cand, r, topStrip, rightFull);
    else
        split(cand, r, rightStrip, topFull);
    charge(cand, stripArea);
    return false;
}

SheetPattern makeCandidate(double SL, double SW, int type, const SheetRect &block, qint32 u, qint32 v, double H,
                           double J, bool layoutA)
{
    SheetPattern p;
    p.sheetLength = SL;
    p.sheetWidth = SW;
    appendBlock(p, block, type, u, v, false);
    // The free rectangles start exactly at H and J; fillStep adds the kerf at their inner sides.
    // With SL = 2000, SW = 1000, H = 1200, J = 600, layout A leaves 800000 + 480000 free, a ratio
    // of 0.36.
    if (layoutA) {
        p.freeRects.push_back(rect(0, J, SL, SW - J));
        p.freeRects.push_back(rect(H, 0, SL - H, J));
    } else {
        p.freeRects.push_back(rect(0, J, H, SW - J));
        p.freeRects.push_back(rect(H, 0, SL - H, SW));
    }
    p.freeArea = p.freeRects[0].area + p.freeRects[1].area;
    p.ratio = 1 - p.freeArea / (SL * SW);
    return p;
}

} // namespace

SheetSliderTargets SheetTargetsForSlider(int v)
{
    // Slider 0 gives (0.9, 0), 100 gives (0.95, 10), 200 gives (1.0, 20).
    return SheetSliderTargets{0.9 + (0.1 / 200) * v, (20.0 / 200) * v};
}

bool AnyTypeFits(const SheetPieceList &pieces, int first, double x, double y, double length, double width,
                 double kerf)
{
    // On an edge one side needs the kerf and the other not, either way round; inside both need it.
    const bool edge = x == 0 || y == 0;
    for (int r = first; r < int(pieces.size()); ++r) {
        const double w = pieces[r].width;
        if (edge) {
            if ((length >= w + kerf && width >= w) || (width >= w + kerf && length >= w))
                return true;
        } else if (length >= w + kerf && width >= w + kerf) {
            return true;
        }
    }
    return false;
}

SheetPieceList SortSheetTypes(const SheetPieceList &pieces, double sheetLength, double sheetWidth,
                              qint32 totalQuantity)
{
    SheetPieceList p = pieces;
    // The key is recomputed at every comparison because exchanges change the rows. Example: a 500
    // × 400 piece on a 2000 × 1000 sheet, 10 of 40 pieces, scores 0.1 + 0.25 = 0.35. A total of 0
    // drops the quantity term.
    auto key = [&](const SheetPiece &r) {
        const double byQuantity = totalQuantity != 0 ? r.quantity / totalQuantity : 0;
        return r.length * r.width / (sheetLength * sheetWidth) + byQuantity;
    };
    const int n = int(p.size());
    // Each later row with a larger key is swapped in at once, so row i ends with the largest key
    // of rows i onward.
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (key(p[i]) < key(p[j])) {
                const SheetPiece oldI = p[i];
                p[i].length = p[j].length;
                p[i].width = p[j].width;
                p[i].quantity = clng(p[j].quantity);
                p[j] = oldI;
            }
    return p;
}

bool AllTypesPlaced(int index, const SheetPieceList &pieces)
{
    for (int r = index + 1; r < int(pieces.size()); ++r)
        if (pieces[r].quantity > 0)
            return false;
    return true;
}

void TakeSheetPattern(SheetPieceList &pieces, SheetPattern &pattern)
{
    // Piece counts per type, in the order the blocks first name them, found by a linear search.
    std::vector<std::pair<int, qint64>> perType;
    for (std::size_t b = 0; b < pattern.blocks.size(); ++b) {
        const int t = pattern.typeIndices[b];
        const qint64 n = qint64(pattern.countsLength[b]) * pattern.countsWidth[b];
        auto it = perType.begin();
        while (it != perType.end() && it->first != t)
            ++it;
        if (it == perType.end())
            perType.emplace_back(t, n);
        else
            it->second += n;
    }
    // With 6 pieces of type 0 and 2 of type 3 left at 20 and 5, floor(20 / 6) = 3 and floor(5 / 2)
    // = 2 give repeat 2, taking 12 and 4. A first type with 0 pieces leaves r at 0.
    double r = 0;
    if (!perType.empty() && perType[0].second != 0)
        r = std::floor(pieces[perType[0].first].quantity / double(perType[0].second));
    for (const auto &[t, n] : perType)
        if (n > 0)
            r = std::min(r, std::floor(pieces[t].quantity / double(n)));
    pattern.repeat = qint32(r);
    for (std::size_t b = 0; b < pattern.blocks.size(); ++b)
        pieces[pattern.typeIndices[b]].quantity -=
            double(qint64(pattern.countsLength[b]) * pattern.countsWidth[b]) * pattern.repeat;
}

void FillFreeRects(const SheetPieceList &pieces, SheetPatternList &candidates, SheetPatternList &results,
                   double kerf, bool turningAllowed, double targetRatio, double allowance, int firstType)
{
    std::optional<SheetPattern> copy;
    // size() is read on every pass, so copies appended during the loop are filled too; each call
    // starts again at index 1 and refills candidates from earlier trials alongside the new ones.
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        for (int r = 0; r < int(candidates[i].freeRects.size());) {
            copy.reset();
            // The size less one, because index 0 is the empty record.
            const bool mayCopy = int(candidates.size()) - 1 < kMaxSheetCandidates;
            const bool stay =
                fillStep(pieces, candidates[i], r, kerf, turningAllowed, allowance, firstType, copy, mayCopy);
            // When fillStep returns true, index r holds a new rectangle and is filled again.
            if (!stay)
                ++r;
            if (copy)
                candidates.push_back(std::move(*copy));
        }
        if (candidates[i].ratio >= targetRatio) {
            results.push_back(candidates[i]);
            return;
        }
    }
    // No candidate reached the target: the first with the highest ratio wins, since only a
    // strictly larger one replaces it.
    std::size_t best = 1;
    for (std::size_t i = 2; i < candidates.size(); ++i)
        if (candidates[i].ratio > candidates[best].ratio)
            best = i;
    results.push_back(candidates[best]);
}

namespace {

struct TrialSetup {
    // SL and SW are the sheet sizes, k the kerf, e the target ratio and f the allowance, as
    // SearchSheetPatterns fills them.
    double SL, SW, k, e, f;
    bool turning;
};

// Trials of one orientation of the first block (piece extents P along x and
// Q along y): every trial appends fresh candidates of the full u × v block
// and, unless both leftovers are within the allowance, fills the whole
// candidate list. Ends early when the last result's ratio is above e.
void runTrials(const TrialSetup &s, SheetPieceList &sorted, int t, double P, double Q, double q,
               SheetPatternList &candidates, SheetPatternList &results, SearchProgress *progress)
{
    const double k = s.k;
    double u = std::min(std::floor((s.SL + k) / (P + k)), q);
    double v = std::min(std::floor((s.SW + k) / (Q + k)), q);
    double Lx = s.SL - u * P - (u - 1) * k;
    double Ly = s.SW - v * Q - (v - 1) * k;
    // The count on the side with the smaller leftover is kept and the other is cut so that u × v ≤
    // q. Example: SL = 2000, SW = 1000, P = 500, Q = 400, k = 0, q = 5 gives u = 4, v = 2, Lx = 0,
    // Ly = 200, so v becomes floor(5 / 4) = 1, J = 400.
    if (Lx <= Ly) {
        if (v > std::floor(q / u))
            v = std::floor(q / u);
    } else if (u > std::floor(q / v)) {
        u = std::floor(q / v);
    }
    Lx = s.SL - u * P - (u - 1) * k;
    Ly = s.SW - v * Q - (v - 1) * k;
    const double H = u * P + (u - 1) * k;
    const double J = v * Q + (v - 1) * k;
    const SheetRect first = rect(0, 0, P, Q);
    const qint32 cu = qint32(u), cv = qint32(v);
    auto add = [&](bool layoutA) {
        if (int(candidates.size()) - 1 < kMaxSheetCandidates)
            candidates.push_back(makeCandidate(s.SL, s.SW, t, first, cu, cv, H, J, layoutA));
    };
    // Up to cu × cv passes; each one adds fresh candidates of the same block and fills the whole
    // list again.
    for (qint32 outer = cu; outer >= 1; --outer) {
        for (qint32 inner = cv; inner >= 1; --inner) {
            // Both leftovers are within the allowance: the bare block is a result as it stands,
            // with no filling.
            if (Lx <= s.f && Ly <= s.f) {
                const SheetPattern c = makeCandidate(s.SL, s.SW, t, first, cu, cv, H, J, false);
                if (int(candidates.size()) - 1 < kMaxSheetCandidates)
                    candidates.push_back(c);
                results.push_back(c);
            } else {
                // A narrow right leftover gets layout A, with its full-length top rectangle; a
                // narrow top leftover gets layout B.
                if (Lx <= s.f)
                    add(true);
                else if (Ly <= s.f)
                    add(false);
                else {
                    add(false);
                    add(true);
                }
                // The filler uses only the later types, unless none of them has pieces left, when
                // type t itself may fill the space.
                const int m = AllTypesPlaced(t, sorted) ? t : t + 1;
                FillFreeRects(sorted, candidates, results, k, s.turning, s.e, s.f, m);
            }
            if (progress)
                progress->keepAlive();
            // results always holds at least the empty record; a result strictly above e ends every
            // pass of this orientation.
            if (results.back().ratio > s.e)
                return;
        }
    }
}

} // namespace

void SearchSheetPatterns(SheetPieceList &sorted, SheetPatternList &patterns, double sheetLength,
                         double sheetWidth, double kerf, bool turningAllowed, double targetRatio,
                         double allowance, double &ratioSum, qint32 &totalSheets, SearchProgress *progress)
{
    patterns.assign(1, SheetPattern());
    // The window's value on entry is the base; type t sets base + 5t + 5, so type 2 on base 0
    // shows 15.
    const int s = progress ? progress->value() : 0;
    const int last = int(sorted.size()) - 1;
    const TrialSetup setup{sheetLength, sheetWidth, kerf, targetRatio, allowance, turningAllowed};
    SheetPatternList candidates;
    SheetPatternList results;
    int t = 0;
    while (t <= last) {
        if (progress)
            progress->setValue(s + 5 * t + 5);
        const double q = sorted[t].quantity;
        if (q == 0) {
            ++t;
            continue;
        }
        const double L = sorted[t].length;
        const double W = sorted[t].width;
        // Fresh lists for each pattern, shared by both orientations of this type.
        candidates.assign(1, SheetPattern());
        results.assign(1, SheetPattern());
        runTrials(setup, sorted, t, L, W, q, candidates, results, progress);
        // The turned block is tried only when at least one piece fits turned each way.
        if (turningAllowed) {
            const double u2 = std::min(std::floor((sheetLength + kerf) / (W + kerf)), q);
            const double v2 = std::min(std::floor((sheetWidth + kerf) / (L + kerf)), q);
            if (u2 > 0 && v2 > 0)
                runTrials(setup, sorted, t, W, L, q, candidates, results, progress);
        }
        // The first result with the highest ratio becomes the pattern.
        std::size_t best = 1;
        for (std::size_t i = 2; i < results.size(); ++i)
            if (results[i].ratio > results[best].ratio)
                best = i;
        patterns.push_back(results[best]);
        TakeSheetPattern(sorted, patterns.back());
        if (patterns.back().repeat <= 0) // cannot happen with whole quantities; never loop forever
            throw fx::VbError::standard(5);
        totalSheets += patterns.back().repeat;
        // Weighted by the sheets cut: 3 sheets at 0.9 add 2.7.
        ratioSum += patterns.back().repeat * patterns.back().ratio;
        // t advances only once its type is used up; otherwise the next pattern starts from the
        // same type again.
        if (!(sorted[t].quantity > 0))
            ++t;
    }
}

} // namespace kerfwise
