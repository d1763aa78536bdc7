/*
 * Turns a measured DXF region into section properties, box texts and a framed picture, and builds
 * the warning and note texts shown with them. MeasureRegion takes the mass properties and orders
 * the principal moments into Ix and Iy. It then finds the extreme fibre distances and the first
 * moments of the part beyond each centroid axis, and frames a picture window. SectionBoxTexts
 * scales those values into box strings, and SectionPicture renders the window. The remaining
 * functions only compose texts from what the dxf layer found: open chains, overlaps, unread entity
 * kinds, far entities, alternative readings and joined parts. Numbers shown go through BoxText's
 * three-decimal rounding.
 */
#include "sashmill/core/measure_section.h"

#include "common/vb.h"
#include "platform/dxf/render.h"

#include <QPainter>

#include <cmath>
#include <map>

namespace sashmill {

using fx::vb::Round;

SectionMeasure MeasureRegion(const fx::dxf::Region &region)
{
    SectionMeasure m;
    m.mass = fx::dxf::massProperties(region);
    m.area = m.mass.area;
    const double cx = m.mass.cx, cy = m.mass.cy;
    // The first principal axis more than 30° from the horizontal (|sin|
    // rounding to 1) puts the smaller moment into Ix; exactly 30° keeps the
    // order, and so does an angle within rounding of it (a millionth, as the
    // drawing's coordinates): identical profiles turned 30° in an array read
    // alike, whatever the last bits of their places.
    const double sine = std::abs(m.mass.dir1y);
    // Example: an axis at 45° has |sin| ≈ 0.707, which rounds to 1, so i2 becomes ix and i1
    // becomes iy. At 20°, |sin| ≈ 0.342 rounds to 0, and the order is kept.
    if (std::abs(sine - 0.5) > 1e-6 && std::abs(Round(sine)) == 1) {
        m.ix = m.mass.i2;
        m.iy = m.mass.i1;
    } else {
        m.ix = m.mass.i1;
        m.iy = m.mass.i2;
    }
    const QRectF b = m.mass.bounds; // top() is the lowest y
    // Distances from the centroid to the bounding box sides: xr and xl to the right and left, yt
    // to the largest y and yb to the smallest.
    m.xr = std::abs(b.right() - cx);
    m.xl = std::abs(b.left() - cx);
    m.yt = std::abs(b.bottom() - cy);
    m.yb = std::abs(b.top() - cy);
    // Each cut is a line through the centroid: horizontal at cy or vertical at cx, with a flag for
    // which side's part is taken.
    const struct {
        bool horizontal;
        double at;
        bool upper;
    } cuts[5] = {{}, {true, cy, true}, {true, cy, false}, {false, cx, false}, {false, cx, true}};
    for (int k = 1; k <= 4; ++k) {
        const fx::dxf::PartMoment p = fx::dxf::partBeyond(region, cuts[k].horizontal, cuts[k].at, cuts[k].upper);
        m.a[k] = p.area;
        // e is the distance from the cut to the part's centroid, its moment divided by its area.
        // An empty part gives 0 instead of a division by zero.
        m.e[k] = p.area > 0 ? p.moment / p.area : 0;
    }

    // The picture window: 10 units above and below the section and as wide as
    // the 296 : 216 frame asks. A section too wide for that gets 10 units
    // left and right and a taller window instead, so that it is never cut.
    const double w = b.width(), h = b.height();
    // d is the margin added on each side to make the window 296:216 with 10 units above and below.
    // Example: a 100 × 50 section gives (70 × 296 / 216 − 100) / 2 ≈ −2.04. That is negative, so
    // the other branch pads the height by (120 × 216 / 296 − 50) / 2 ≈ 18.78 instead.
    m.d = Round(((h + 20) * 296 / 216 - w) / 2, 2);
    if (m.d >= 0) {
        m.window = QRectF(QPointF(b.left() - m.d, b.top() - 10), QPointF(b.right() + m.d, b.bottom() + 10));
    } else {
        const double e = Round(((w + 20) * 216 / 296 - h) / 2, 2);
        m.window = QRectF(QPointF(b.left() - 10, b.top() - e), QPointF(b.right() + 10, b.bottom() + e));
    }
    return m;
}

// Rounds to three decimals, then gives the double's VB string form.
QString BoxText(double value) { return fx::vb::CStrDouble(Round(value, 3)); }

SectionTexts SectionBoxTexts(const SectionMeasure &m)
{
    // Section modulus I/y. The text is empty when the fibre distance is 0, instead of dividing by
    // zero.
    auto ratio = [](double x, double y, double scale) { return y == 0 ? QString() : BoxText(x / y / scale); };
    SectionTexts t;
    // Unit scaling from mm: area ÷ 100 to cm², moments ÷ 10000 to cm⁴, moduli and first moments ÷
    // 1000 to cm³.
    t.area = BoxText(m.area / 100);
    t.ix = BoxText(m.ix / 10000);
    t.iy = BoxText(m.iy / 10000);
    t.wx1 = ratio(m.ix, m.yt, 1000);
    t.wx2 = ratio(m.ix, m.yb, 1000);
    t.wy1 = ratio(m.iy, m.xr, 1000);
    t.wy2 = ratio(m.iy, m.xl, 1000);
    t.sx1 = BoxText(m.a[1] * m.e[1] / 1000);
    t.sx2 = BoxText(m.a[2] * m.e[2] / 1000);
    t.sy1 = BoxText(m.a[3] * m.e[3] / 1000);
    t.sy2 = BoxText(m.a[4] * m.e[4] / 1000);
    return t;
}

QString UnitNote(int insUnits)
{
    // Three cases by the factor: exactly 1 is millimetres, another positive value names the unit
    // that was converted, and anything else is read as a drawing without a unit.
    const double millimetres = fx::dxf::millimetresPerUnit(insUnits);
    if (millimetres == 1)
        return QStringLiteral("图形单位:毫米");
    if (millimetres > 0)
        return QStringLiteral("图形单位:%1,已换算为毫米").arg(fx::dxf::unitName(insUnits));
    return QStringLiteral("图形未注明单位,按毫米计算");
}

QString GapText(const fx::dxf::ClosedGap &gap)
{
    // The width is shown to three significant digits, the place to three decimals.
    return QStringLiteral("缺口 %1 毫米,在 (%2, %3) 处").arg(QString::number(gap.width, 'g', 3), BoxText(gap.x), BoxText(gap.y));
}

QString OpenChainPlace(const fx::dxf::OpenChain &chain)
{
    // A chain with gaps, or one with no vertices, is placed by its widest gap. A gap-free chain
    // that closes on itself is placed at its first vertex.
    if (!chain.outline.gaps.empty() || chain.outline.vertices.empty())
        return GapText(chain.widestGap());
    const fx::dxf::Vertex &at = chain.outline.vertices.front();
    return QStringLiteral("线首尾相接,在 (%1, %2) 处").arg(BoxText(at.x), BoxText(at.y));
}

QString OpenChainsNote(const std::vector<fx::dxf::OpenChain> &open)
{
    if (open.empty())
        return {};
    int lines = 0, nearly = 0, closing = 0;
    fx::dxf::ClosedGap widest;
    const fx::dxf::OpenChain *closed = nullptr;
    for (const fx::dxf::OpenChain &c : open) {
        // Counts every chain inside each open group, so the total can exceed open.size().
        lines += c.chains;
        if (c.outline.gaps.empty()) { // lines closing on themselves that no outline was read from
            ++closing;
            // Keeps the first self-closing chain; its place is the one the note shows.
            closed = closed ? closed : &c;
        } else if (c.nearlyClosed()) {
            ++nearly;
            // Only nearly closed chains compete for the widest gap. On equal widths the earlier
            // gap stays, because the test is strict.
            if (const fx::dxf::ClosedGap g = c.widestGap(); g.width > widest.width)
                widest = g;
        }
    }
    QString text = QStringLiteral("图中有 %1 条未闭合的线未计入截面").arg(lines);
    // The gap phrase differs for one nearly closed chain and for several; with none, it is left
    // out.
    if (nearly == 1)
        text += QStringLiteral(",其中 1 处几乎围成轮廓:") + GapText(widest);
    else if (nearly > 1)
        text += QStringLiteral(",其中 %1 处几乎围成轮廓,最宽的").arg(nearly) + GapText(widest);
    if (closing > 0)
        text += QStringLiteral(",%1 处首尾相接却没有读成截面轮廓(%2)").arg(closing).arg(OpenChainPlace(*closed));
    return text + QStringLiteral("。");
}

QString FigurePlace(const fx::dxf::OpenFigure &figure, const fx::dxf::Region &section)
{
    const fx::dxf::ClosedGap g = figure.openingNear(section);
    if (g.width > 0)
        return GapText(g);
    return QStringLiteral("线在 (%1, %2) 处").arg(BoxText(g.x), BoxText(g.y));
}

QString InOpenFigureWarning(int number, const fx::dxf::OpenFigure &figure, const fx::dxf::Region &section)
{
    // With no open lines, the figure consists only of outlines meeting at corners, and
    // figure.outlines counts them.
    if (figure.lines == 0)
        return QStringLiteral("截面 %1 在 %2 个角上相接的轮廓所及的范围内(%3):它们若是从一个没有画闭合的型材轮廓上引出的尺寸线围成的框,"
                              "截面 %1 可能是型材的腔或其中一部分,不是型材截面。请看清图中红圈处再选,或在绘图程序中把线闭合后再量取。")
            .arg(number)
            .arg(figure.outlines)
            .arg(FigurePlace(figure, section));
    // Wording depends on what the figure holds: open lines with joined outlines, several joined
    // lines, or a single line.
    const QString lines = figure.outlines > 0 ? QStringLiteral(" %1 条未闭合的线及与它们相接的 %2 个轮廓").arg(figure.lines).arg(figure.outlines)
                          : figure.lines > 1  ? QStringLiteral(" %1 条相接的未闭合的线").arg(figure.lines)
                                              : QStringLiteral("一条未闭合的线");
    return QStringLiteral("截面 %1 在%2所及的范围内(%3):这些线若是一个没有画闭合的型材轮廓的一部分,截面 %1 可能是它的腔或其中一部分,"
                          "不是型材截面。请看清图中红圈处再选,或在绘图程序中把线闭合后再量取。")
        .arg(number)
        .arg(lines, FigurePlace(figure, section));
}

fx::dxf::ClosedGap FramedGap(const fx::dxf::FramedOpening &o)
{
    // Treats the framed opening's two ends as a gap: their midpoint gives the place and their
    // distance gives the width.
    return {(o.from.x + o.to.x) / 2, (o.from.y + o.to.y) / 2, std::hypot(o.to.x - o.from.x, o.to.y - o.from.y)};
}

QString FramedOpeningWarning(int number, const fx::dxf::FramedOpening &opening)
{
    return QStringLiteral("截面 %1 的外轮廓有一段由三条直线围成(%2),像是从缺口两端引出的尺寸界线和尺寸线:型材若在这里少画了一段,"
                          "截面 %1 就是型材与尺寸线围成的,不是型材截面。请看清图中红圈处再选,或在绘图程序中把型材的线补全后再量取。")
        .arg(number)
        .arg(GapText(FramedGap(opening)));
}

QString InFramedWarning(int number, int around, const fx::dxf::FramedOpening &opening)
{
    return QStringLiteral("截面 %1 在截面 %2 的孔内,截面 %2 的外轮廓有一段由三条直线围成(%3),像是从缺口两端引出的尺寸界线和尺寸线:型材若在这里少画了一段,"
                          "截面 %1 就是它的腔,不是型材截面。请看清图中红圈处再选,或在绘图程序中把型材的线补全后再量取。")
        .arg(number)
        .arg(around)
        .arg(GapText(FramedGap(opening)));
}

QString InOpenRingWarning(int number, const fx::dxf::OpenRing &ring)
{
    return QStringLiteral("截面 %1 在一组首尾相接、却没有读成截面轮廓的线中(它们在 (%2, %3) 处三条以上交于一点):这些线若是型材的外轮廓,"
                          "截面 %1 就是它的腔,不是型材截面。请看清图中红圈处再选,或在绘图程序中重画这些线后再量取。")
        .arg(number)
        .arg(BoxText(ring.at.x), BoxText(ring.at.y));
}

QString HoldsOpenChainWarning(int number, const fx::dxf::OpenChain &chain)
{
    return QStringLiteral("截面 %1 的实体上有一条未闭合的线(%2):它可能是一个没有画闭合的型材轮廓,截面 %1 就不是要计算的型材截面。"
                          "请在绘图程序中把线闭合后再量取。")
        .arg(number)
        .arg(OpenChainPlace(chain));
}

QString InsideOpenChainsWarning(int number, const fx::dxf::Region &section, const std::vector<fx::dxf::OpenChain> &open,
                                const std::vector<int> &inside, const std::function<std::optional<fx::dxf::ClosedGap>(int)> &joinedOpening)
{
    // The opening that tells most where a profile was drawn open: of the
    // lines that nearly close, the widest; else of those drawn clear of the
    // section's outlines (not a title block's line against the border, a
    // leader from a corner), the chains of more than one straight line
    // first (a lone straight line's "opening" is the line itself), the
    // widest; else the widest of all.
    int lines = 0;
    // Ranks 3 for a nearly closed chain, 2 for a multi-segment or curved chain clear of the
    // section, 1 for a lone straight line clear of it, and 0 for a chain touching the section's
    // outlines.
    auto rank = [&](const fx::dxf::OpenChain &c) {
        if (c.nearlyClosed())
            return 3;
        if (fx::dxf::touchesSection(section, c))
            return 0;
        // Lone means one chain with two vertices and no bulge on the first, that is, a single
        // straight segment.
        const bool lone = c.chains == 1 && c.outline.vertices.size() == 2 && c.outline.vertices[0].bulge == 0;
        return lone ? 1 : 2;
    };
    const fx::dxf::OpenChain *telling = nullptr;
    int tellingRank = -1, tellingIndex = -1;
    for (int k : inside) {
        const fx::dxf::OpenChain &c = open[size_t(k)];
        lines += c.chains;
        const int r = rank(c);
        // A higher rank wins, and equal ranks go to the wider gap. The first of equal candidates
        // is kept.
        if (!telling || r > tellingRank || (r == tellingRank && c.widestGap().width > telling->widestGap().width)) {
            telling = &c;
            tellingRank = r;
            tellingIndex = k;
        }
    }
    // Where the lines it is joined with enclose an area across a narrower
    // opening, that opening is where the profile was drawn open.
    std::optional<fx::dxf::ClosedGap> opening;
    // The joined opening is requested only when the chosen chain is not nearly closed and a
    // callback was given. It is used only if narrower than the chain's own widest gap.
    if (telling && tellingRank < 3 && joinedOpening)
        opening = joinedOpening(tellingIndex);
    const bool joined = opening && opening->width < telling->widestGap().width;
    // Place text, in order of precedence: a self-closing chain by OpenChainPlace, a nearly closed
    // one by its gap, then the joined opening, then the widest gap. With no chains inside, the
    // text is empty.
    const QString where = !telling                         ? QString()
                          : telling->outline.gaps.empty() ? QStringLiteral("其中有的") + OpenChainPlace(*telling)
                          : tellingRank == 3               ? QStringLiteral("其中几乎围成轮廓处的") + GapText(telling->widestGap())
                          : joined                         ? QStringLiteral("与相接的线所围处的") + GapText(*opening)
                                                           : QStringLiteral("最宽的") + GapText(telling->widestGap());
    return QStringLiteral("截面 %1 内有 %2 条未闭合的线(%3):它们可能是一个没有画闭合的型材轮廓,截面 %1 就不是要计算的型材截面。"
                          "请看清图中红圈处再选,或在绘图程序中把线闭合后再量取。")
        .arg(number)
        .arg(lines)
        .arg(where);
}

OverlapTexts DescribeOverlaps(const fx::dxf::Overlaps &found, size_t count)
{
    OverlapTexts t;
    const std::vector<std::pair<int, int>> &overlaps = found.pairs;
    auto pairText = [](const std::pair<int, int> &o) {
        // A pair of a section with itself marks a hole that crosses its own outline. Section
        // numbers are shown 1-based.
        return o.first == o.second ? QStringLiteral("截面 %1 的孔超出了它的外轮廓").arg(o.first + 1)
                                   : QStringLiteral("截面 %1 与截面 %2 的轮廓相互交叠").arg(o.first + 1).arg(o.second + 1);
    };
    QStringList first;
    // At most kShownOverlaps pairs are spelled out; the others are only counted.
    for (size_t k = 0; k < overlaps.size() && k < size_t(kShownOverlaps); ++k)
        first << pairText(overlaps[k]);
    // Three forms: a stopped check, reported as a lower bound; few enough pairs to give one
    // warning each; or a total with the first ones listed.
    if (!found.complete) {
        // The check stopped short: what was found is a lower bound, and
        // the pairs not compared may overlap too.
        if (overlaps.empty())
            t.warning << QStringLiteral("轮廓交叠的检查因比较次数超出限度而中止,并非每对截面都已检查,请检查图形。");
        else
            t.warning << QStringLiteral("图中至少有 %1 处轮廓交叠(检查因比较次数超出限度而中止,并非每对截面都已检查),请检查图形。前 %2 处:%3……")
                             .arg(overlaps.size())
                             .arg(first.size())
                             .arg(first.join(QStringLiteral(";")));
    } else if (overlaps.size() <= size_t(kShownOverlaps)) {
        for (const QString &o : first)
            t.warning << o + QStringLiteral(",请检查图形。");
    } else {
        t.warning << QStringLiteral("图中有 %1 处轮廓交叠,请检查图形。前 %2 处:%3……")
                         .arg(overlaps.size())
                         .arg(kShownOverlaps)
                         .arg(first.join(QStringLiteral(";")));
    }
    // For each section: whether its hole reaches out, the first others it
    // overlaps and how many.
    std::vector<bool> holeOut(count, false);
    // Indexed by the 0-based section: a flag for a hole crossing its outline, up to kShownOverlaps
    // partner numbers (1-based), and the full partner count.
    std::vector<std::vector<int>> others(count);
    std::vector<size_t> many(count, 0);
    auto note = [&](int a, int b) {
        // Indexes at or past count are skipped, so marks always ends up with exactly count
        // entries.
        if (size_t(a) >= count)
            return;
        if (others[size_t(a)].size() < size_t(kShownOverlaps))
            others[size_t(a)].push_back(b + 1);
        ++many[size_t(a)];
    };
    for (const auto &[a, b] : overlaps) {
        if (a == b) {
            if (size_t(a) < count)
                holeOut[size_t(a)] = true;
            continue;
        }
        note(a, b);
        // Each pair counts for both sections.
        note(b, a);
    }
    for (size_t i = 0; i < count; ++i) {
        QStringList m;
        if (holeOut[i])
            m << QStringLiteral("孔超出外轮廓");
        // Up to the limit, each partner gets its own phrase. Beyond it, the first partners are
        // joined and given with the total, marked as a lower bound when the check stopped short.
        if (many[i] <= size_t(kShownOverlaps)) {
            for (int o : others[i])
                m << QStringLiteral("与截面 %1 交叠").arg(o);
        } else {
            QStringList numbers;
            for (int o : others[i])
                numbers << QString::number(o);
            m << (found.complete ? QStringLiteral("与截面 %1 等 %2 个截面交叠") : QStringLiteral("与截面 %1 等至少 %2 个截面交叠"))
                     .arg(numbers.join(QStringLiteral("、")))
                     .arg(many[i]);
        }
        // A section with no overlap gets an empty string.
        t.marks << m.join(QStringLiteral(","));
    }
    return t;
}

QString PassedOverNote(const std::vector<fx::dxf::PassedOver> &passedOver)
{
    // Empty when nothing was passed over, so MeasureNotice leaves the line out.
    if (passedOver.empty())
        return {};
    QStringList kinds;
    for (const fx::dxf::PassedOver &p : passedOver)
        kinds << QStringLiteral("%1 %2 个").arg(p.kind).arg(p.count);
    return QStringLiteral("图中有未读入的图元:%1。用它们画的轮廓不在读出的截面中;型材的轮廓若是这样画的,"
                          "请在绘图程序中把它转成多段线后再量取。")
        .arg(kinds.join(QStringLiteral("、")));
}

QString FarEntitiesNote(const fx::dxf::Drawing &drawing, const std::vector<fx::dxf::FarEntity> &far)
{
    if (far.empty())
        return {};
    // Only the first three far entities are described; a trailing ' 等' marks that there are more.
    constexpr size_t kShown = 3;
    QStringList named;
    for (size_t i = 0; i < far.size() && i < kShown; ++i) {
        const fx::dxf::Entity &e = drawing.entities[far[i].entity];
        // Any kind other than a line or an arc is named as a polyline.
        const QString kind = e.kind == fx::dxf::EntityKind::Line  ? QStringLiteral("直线")
                             : e.kind == fx::dxf::EntityKind::Arc ? QStringLiteral("圆弧")
                                                                  : QStringLiteral("多段线");
        const QRectF b = e.bounds();
        named << QStringLiteral("%1(图层 %2,外廓 %3×%4,一端在 (%5, %6) 处)")
                     .arg(kind, e.layer, BoxText(b.width()), BoxText(b.height()), BoxText(far[i].at.x), BoxText(far[i].at.y));
    }
    QString text = QStringLiteral("图中有 %1 个图元远大于它一端所在处的其余图元,已与它们分开连接,不与那里的线相接:%2")
                       .arg(far.size())
                       .arg(named.join(QStringLiteral("、")));
    if (far.size() > kShown)
        text += QStringLiteral(" 等");
    return text + QStringLiteral("。它若是截面轮廓的一段,请在绘图程序中改画后再量取。");
}

QString MeasureNotice(int insUnits, const fx::dxf::Region &section, const std::vector<fx::dxf::OpenChain> &leftOut,
                      const std::vector<fx::dxf::PassedOver> &passedOver, const QStringList &openWarnings, const QString &far)
{
    // Warnings come first, then the unit conversion, the first five gaps, open chains, unread
    // kinds and far entities, joined by newlines. An empty result means there is nothing to note.
    QStringList lines = openWarnings;
    const double millimetres = fx::dxf::millimetresPerUnit(insUnits);
    // The unit line appears only for a known unit other than millimetres.
    if (millimetres > 0 && millimetres != 1) {
        const QRectF b = section.bounds();
        lines << QStringLiteral("图形文件的单位为%1(1 %1 = %2 毫米),截面已换算为毫米计算,外廓 %3×%4 毫米。")
                     .arg(fx::dxf::unitName(insUnits), QString::number(millimetres, 'g', 12), BoxText(b.width()), BoxText(b.height()));
    }
    const std::vector<fx::dxf::ClosedGap> gaps = section.gaps();
    if (!gaps.empty()) {
        lines << QStringLiteral("截面轮廓有 %1 处缺口,已按闭合计算:").arg(gaps.size());
        constexpr size_t kShown = 5;
        for (size_t i = 0; i < gaps.size() && i < kShown; ++i)
            lines << QStringLiteral("    (%1, %2) 处,宽 %3 毫米")
                         .arg(BoxText(gaps[i].x), BoxText(gaps[i].y), QString::number(gaps[i].width, 'g', 3));
        if (gaps.size() > kShown)
            lines << QStringLiteral("    另有 %1 处").arg(gaps.size() - kShown);
    }
    if (const QString open = OpenChainsNote(leftOut); !open.isEmpty())
        lines << open;
    if (const QString skipped = PassedOverNote(passedOver); !skipped.isEmpty())
        lines << skipped;
    if (!far.isEmpty())
        lines << far;
    return lines.join(QLatin1Char('\n'));
}

ReadingTexts DescribeReadings(const fx::dxf::SectionChoices &choices)
{
    auto size = [](const QRectF &b) { return BoxText(b.width()) + QStringLiteral("×") + BoxText(b.height()); };
    ReadingTexts t;
    for (const QRectF &b : choices.twoWay)
        t.notes << QStringLiteral("%1 的外轮廓有两种读法:型材外壁(它与里面的轮廓之间是实体,孔内的轮廓各为截面),"
                                  "或图框线(单线或双线,不算截面,里面的轮廓各为截面)。"
                                  "两种读法的截面都已列出,浅绿色的是按单线图框读出的,请看清再选。")
                       .arg(size(b));
    for (const fx::dxf::SectionChoice &c : choices.sections) {
        // Each section gets one entry, empty when it has no two-way outline or is read as drawn,
        // so the list stays aligned with choices.sections.
        if (c.outline < 0 || c.reading == fx::dxf::Reading::AsDrawn) {
            t.sections << QString();
            continue;
        }
        // c.outline indexes choices.twoWay.
        const QString outline = size(choices.twoWay[size_t(c.outline)]);
        switch (c.reading) {
        case fx::dxf::Reading::Wall:
            t.sections << QStringLiteral("按 %1 为型材外壁").arg(outline);
            break;
        case fx::dxf::Reading::WallOrTwoLines:
            t.sections << QStringLiteral("按 %1 为型材外壁或双线图框").arg(outline);
            break;
        // Any reading other than the two named ones is described as a single-line frame.
        default:
            t.sections << QStringLiteral("按 %1 为单线图框").arg(outline);
            break;
        }
    }
    return t;
}

PartTexts DescribeParts(const fx::dxf::SectionChoices &choices)
{
    PartTexts t;
    const std::vector<fx::dxf::SectionChoice> &sections = choices.sections;
    // Pre-fills one empty text per section, so whole and part entries can be written in place.
    for (size_t i = 0; i < sections.size(); ++i)
        t.sections << QString();
    // Each whole's parts come one after another: named by the first and the last.
    std::map<int, std::pair<int, int>> partsOf;
    for (size_t i = 0; i < sections.size(); ++i)
        if (const int whole = sections[i].partOf; whole >= 0) {
            // try_emplace keeps the first index seen, and the next line moves the last index each
            // time. The pair therefore spans the first to the last part.
            const auto at = partsOf.try_emplace(whole, int(i), int(i)).first;
            at->second.second = int(i);
            t.sections[qsizetype(i)] = QStringLiteral("截面 %1 的一部分").arg(whole + 1);
        }
    for (const int whole : choices.wholes) {
        // Whole indexes outside the section list are skipped.
        if (whole < 0 || size_t(whole) >= sections.size())
            continue;
        const fx::dxf::SectionChoice &w = sections[size_t(whole)];
        const QRectF b = w.region.bounds();
        const QString named = QStringLiteral("截面 %1(%2×%3)由 %4 个并排相接的轮廓拼成")
                                  .arg(whole + 1)
                                  .arg(BoxText(b.width()), BoxText(b.height()))
                                  .arg(w.joined);
        const auto found = partsOf.find(whole);
        // A whole with no listed parts had too many outlines to list them one by one.
        if (found == partsOf.end()) {
            t.sections[whole] = QStringLiteral("由 %1 个轮廓拼成").arg(w.joined);
            t.notes << named + QStringLiteral(";轮廓太多,没有逐个列为截面,只列出拼成的整体。请看清再确定。");
            continue;
        }
        const auto [first, last] = found->second;
        // Two parts are named as a pair, more as a range.
        const QString parts = last == first + 1 ? QStringLiteral("截面 %1、%2").arg(first + 1).arg(last + 1)
                                                : QStringLiteral("截面 %1 至 %2").arg(first + 1).arg(last + 1);
        t.sections[whole] = QStringLiteral("由%1 拼成").arg(parts);
        // The whole with the outlines enclosed by the others read as chambers:
        // a third reading, which the note counts and names.
        QString hollow;
        // Every section read as a chamber of this whole is labelled, but the note names only the
        // last one found.
        for (size_t i = 0; i < sections.size(); ++i)
            if (sections[i].hollowOf == whole) {
                t.sections[qsizetype(i)] = QStringLiteral("截面 %1 中被围住的轮廓作空腔").arg(whole + 1);
                hollow = QStringLiteral("截面 %1").arg(i + 1);
            }
        if (hollow.isEmpty())
            t.notes << named + QStringLiteral(",有两种读法:拼成的整体(如画成两个矩形的 T 形材),或各个轮廓各自为截面(%1;"
                                              "贴在型材边上、由尺寸界线和尺寸线围成的框不是型材的一部分)。两种读法的截面都已列出,请看清再选。")
                                   .arg(parts);
        else
            t.notes << named + QStringLiteral(",有三种读法:拼成的整体(如画成两个矩形的 T 形材),各个轮廓各自为截面(%1;"
                                              "贴在型材边上、由尺寸界线和尺寸线围成的框不是型材的一部分),或被其他轮廓围住的轮廓作空腔"
                                              "(如画成直线、壁被截成几段的方管;%2)。三种读法的截面都已列出,请看清再选。")
                                   .arg(parts, hollow);
    }
    return t;
}

QImage SectionPicture(const fx::dxf::Drawing &drawing, const SectionMeasure &m, const QSize &size, const fx::dxf::Region *shade)
{
    fx::dxf::RenderStyle style;
    style.selectionWindow = m.window;
    // Line width scales with the picture width against the 296-unit frame, with a minimum of 1.
    style.lineWidth = std::max(1.0, size.width() / 296.0);
    QImage image = fx::dxf::renderImage(drawing, m.window, size, style);
    if (shade) {
        // Multiplied into the picture, so the lines stay black over it.
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 200, 200));
        // Maps the window onto the image so that the shaded path lands over the drawn section.
        p.setTransform(fx::dxf::fitTransform(m.window, QRectF(QPointF(0, 0), QSizeF(size))));
        p.drawPath(fx::dxf::regionPath(*shade));
    }
    return image;
}

} // namespace sashmill
