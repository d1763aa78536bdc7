#include "sashmill/core/section_offer.h"

#include "sashmill/core/measure_section.h"

#include <algorithm>
#include <cmath>

namespace sashmill {

namespace {

constexpr qsizetype kShown = 3; // of each kind of warning

QString sizeText(const QRectF &b) { return QStringLiteral("%1×%2").arg(BoxText(b.width()), BoxText(b.height())); }

// Whether two solid sections lie a wall apart, as the chambers of one
// profile do: a straight side of each facing one of the other, parallel, no
// further apart than a quarter of the shorter and running beside it for at
// least half its length.
bool WallApart(const fx::dxf::Region &a, const fx::dxf::Region &b)
{
    const std::vector<fx::dxf::Vertex> &p = a.outer.vertices, &q = b.outer.vertices;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i].bulge != 0)
            continue;
        const fx::dxf::Vertex &a0 = p[i], &a1 = p[(i + 1) % p.size()];
        const double la = std::hypot(a1.x - a0.x, a1.y - a0.y);
        if (!(la > 0))
            continue;
        const double ux = (a1.x - a0.x) / la, uy = (a1.y - a0.y) / la;
        for (size_t j = 0; j < q.size(); ++j) {
            if (q[j].bulge != 0)
                continue;
            const fx::dxf::Vertex &b0 = q[j], &b1 = q[(j + 1) % q.size()];
            const double lb = std::hypot(b1.x - b0.x, b1.y - b0.y), shorter = std::min(la, lb);
            if (!(lb > 0) || std::abs((b1.x - b0.x) * uy - (b1.y - b0.y) * ux) > 1e-6 * lb)
                continue;
            // Across: how far b's side lies from a's line; along: where it
            // runs beside it.
            const double across = (b0.x - a0.x) * uy - (b0.y - a0.y) * ux;
            const double t0 = (b0.x - a0.x) * ux + (b0.y - a0.y) * uy, t1 = (b1.x - a0.x) * ux + (b1.y - a0.y) * uy;
            const double beside = std::min(la, std::max(t0, t1)) - std::max(0.0, std::min(t0, t1));
            if (std::abs(across) > 1e-9 * la && std::abs(across) <= shorter / 4 && beside >= shorter / 2)
                return true;
        }
    }
    return false;
}

} // namespace

SectionFindings SectionReading::findings() const
{
    return {.choices = &choices,
            .open = &lines.open,
            .figures = &lines.figures,
            .overlaps = overlaps,
            .inOpen = inOpen,
            .holdsOpen = holdsOpen,
            .rings = &lines.rings,
            .inRing = inRing,
            .lyingIn = lyingIn,
            .framed = &lines.framed,
            .onFramed = onFramed,
            .inFramed = inFramed,
            .nearOpen = nearOpen,
            .passedOver = passedOver,
            .refused = refused};
}

bool FiguresCanBe(const fx::dxf::Region &section)
{
    const fx::dxf::MassProperties m = fx::dxf::massProperties(section);
    for (const double v : {m.area, m.cx, m.cy, m.ixx, m.iyy, m.ixy, m.i1, m.i2})
        if (!std::isfinite(v))
            return false;
    // A moment below zero beyond the rounding of the larger one.
    return m.area > 0 && m.i2 >= -1e-9 * m.i1 && m.ixx >= -1e-9 * m.i1 && m.iyy >= -1e-9 * m.i1;
}

void RefuseImpossibleSections(fx::dxf::SectionChoices &choices, std::vector<fx::dxf::Vertex> &refused)
{
    std::vector<fx::dxf::SectionChoice> &sections = choices.sections;
    std::vector<int> index(sections.size(), -1);
    int kept = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (FiguresCanBe(sections[i].region)) {
            index[i] = kept++;
        } else {
            const fx::dxf::Vertex &at = sections[i].region.outer.vertices.front();
            refused.push_back({at.x, at.y, 0});
        }
    }
    if (size_t(kept) == sections.size())
        return;
    // The rest keep naming each other: a whole its parts, a reading its whole.
    auto moved = [&](int i) { return i >= 0 && size_t(i) < index.size() ? index[size_t(i)] : -1; };
    std::vector<fx::dxf::SectionChoice> keep;
    for (size_t i = 0; i < sections.size(); ++i)
        if (index[i] >= 0) {
            fx::dxf::SectionChoice c = std::move(sections[i]);
            c.partOf = moved(c.partOf);
            c.hollowOf = moved(c.hollowOf);
            keep.push_back(std::move(c));
        }
    sections = std::move(keep);
    std::vector<int> wholes;
    for (const int w : choices.wholes)
        if (moved(w) >= 0)
            wholes.push_back(moved(w));
    choices.wholes = std::move(wholes);
}

QString RefusedSectionsNote(const std::vector<fx::dxf::Vertex> &refused)
{
    if (refused.empty())
        return {};
    QStringList at;
    for (size_t i = 0; i < refused.size() && i < size_t(kShown); ++i)
        at << QStringLiteral("(%1, %2)").arg(BoxText(refused[i].x), BoxText(refused[i].y));
    QString text = QStringLiteral("图中有 %1 个轮廓算不出截面特性(面积或惯性矩为负,或不是数;轮廓可能自相交叉),没有列为截面:在 %2 处")
                       .arg(refused.size())
                       .arg(at.join(QStringLiteral("、")));
    if (refused.size() > size_t(kShown))
        text += QStringLiteral("等");
    return text + QStringLiteral("。请在绘图程序中检查这些轮廓。");
}

void ReadSections(const fx::dxf::Drawing &drawing, SectionReading &r, const fx::dxf::Progress &progress)
{
    auto stage = [&](double from, double to) -> fx::dxf::Progress {
        if (!progress)
            return {};
        return [&progress, from, to](double done) { progress(from + (to - from) * done); };
    };
    r = SectionReading{};
    r.passedOver = !drawing.passedOver.empty();
    r.lines = fx::dxf::outlines(drawing, {}, stage(0, 0.43));
    r.choices = fx::dxf::sectionChoices(r.lines.loops, -1, stage(0.43, 0.86));
    if (r.choices.sections.empty())
        return;
    // The parts of the sections joined side by side are offered each on
    // its own only where the dialog can list them all: 10,000 squares side
    // by side are offered whole (and not with the parts enclosed by the
    // others read as chambers).
    if (r.choices.sections.size() > kMaxOfferedSections)
        std::erase_if(r.choices.sections, [](const fx::dxf::SectionChoice &c) { return c.partOf >= 0 || c.hollowOf >= 0; });
    if (r.choices.sections.size() > kMaxOfferedSections) {
        r.tooMany = r.choices.sections.size();
        return;
    }
    RefuseImpossibleSections(r.choices, r.refused);
    if (r.choices.sections.empty())
        return;
    r.sections.reserve(r.choices.sections.size());
    for (const fx::dxf::SectionChoice &c : r.choices.sections)
        r.sections.push_back(c.region);
    r.overlaps = fx::dxf::overlappingSections(r.sections, -1, stage(0.86, 0.94));
    if (progress)
        progress(0.94);
    // Within what the lines left open reach, with the outlines they touch;
    // a section joined from outlines side by side (and its reading with
    // the enclosed ones as chambers) as any of its parts is: it is made of
    // that part.
    r.inOpen = fx::dxf::sectionsInOpenFigures(r.sections, r.lines.figures);
    for (size_t i = 0; i < r.sections.size(); ++i)
        if (const int whole = r.choices.sections[i].partOf; whole >= 0 && r.inOpen[i] >= 0) {
            for (size_t k = 0; k < r.sections.size(); ++k)
                if ((int(k) == whole || r.choices.sections[k].hollowOf == whole) && r.inOpen[k] < 0)
                    r.inOpen[k] = r.inOpen[i];
        }
    // A section around a chamber drawn open, holding its lines in its
    // material, shares the chamber's area however far the figure reaches.
    {
        const std::vector<int> holding = fx::dxf::sectionsHoldingFigures(r.sections, r.lines.figures, r.lines.open);
        for (size_t i = 0; i < r.sections.size(); ++i)
            if (r.inOpen[i] < 0)
                r.inOpen[i] = holding[i];
    }
    // A chamber a wall apart from one within what the lines left open
    // reach is of the same profile (the middle chamber of three whose outer
    // outline lacks its long sides lies between the two lines left): it is
    // marked with it.
    {
        // Each section marked is looked beside once, those it marks after it.
        std::vector<size_t> marked;
        for (size_t i = 0; i < r.sections.size(); ++i)
            if (r.inOpen[i] >= 0)
                marked.push_back(i);
        while (!marked.empty()) {
            const size_t i = marked.back();
            marked.pop_back();
            if (!r.sections[i].holes.empty())
                continue;
            const QRectF bi = r.sections[i].bounds();
            const double reach = std::max(bi.width(), bi.height()) / 4;
            const QRectF near = bi.adjusted(-reach, -reach, reach, reach);
            for (size_t k = 0; k < r.sections.size(); ++k)
                if (r.inOpen[k] < 0 && r.sections[k].holes.empty() && near.intersects(r.sections[k].bounds()) &&
                    WallApart(r.sections[i], r.sections[k])) {
                    r.inOpen[k] = r.inOpen[i];
                    marked.push_back(k);
                }
        }
    }
    r.inRing = fx::dxf::sectionsInOpenRings(r.sections, r.lines.rings, -1, r.lines.arrowheads);
    r.onFramed = fx::dxf::sectionsOnFramedOpenings(r.sections, r.lines.framed);
    r.inFramed = fx::dxf::sectionsInFramedHoles(r.sections, r.onFramed);
    r.holdsOpen = fx::dxf::sectionsHoldingOpenChains(r.sections, r.lines.open, -1, stage(0.96, 0.98));
    // The lines left open lying in each section offered (a chamber of a
    // profile drawn with a line missing, lying in the profile read without
    // it); in the only section, every line reaching into it (a line drawn
    // across a profile), as it would be measured unseen, and whether any
    // lies near it at all.
    if (r.sections.size() == 1) {
        r.lyingIn = {fx::dxf::openChainsInside(r.sections[0], r.lines.open)};
        const QRectF b = r.sections[0].bounds();
        r.nearOpen = !fx::dxf::openChainsNear(r.sections[0], r.lines.open, std::max(b.width(), b.height()) * kNearOpenShare).empty();
    } else {
        // A lone straight line judged with others it faces counts (a chamber
        // drawn without two opposite sides), not one leaving an outline (a
        // centre line, an extension line).
        std::vector<bool> together(r.lines.open.size(), false);
        for (const fx::dxf::OpenFigure &f : r.lines.figures)
            if (f.lines > 1 && !f.leaves)
                for (const int k : f.runsAlong)
                    if (k >= 0 && size_t(k) < together.size())
                        together[size_t(k)] = true;
        r.lyingIn = fx::dxf::openChainsLyingIn(r.sections, r.lines.open, -1, stage(0.98, 1), together);
    }
}

QStringList FirstLines(const QStringList &lines, qsizetype shown, const std::function<QString(qsizetype)> &more)
{
    if (lines.size() <= shown + 1)
        return lines;
    return lines.first(shown) << more(lines.size() - shown);
}

int SectionHoleAround(const std::vector<fx::dxf::Region> &sections, const QPointF &at)
{
    // Inside the outer outline but not in the section: in one of its holes.
    // The innermost such section has the smallest outer outline.
    int best = -1;
    double bestArea = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        const fx::dxf::Region &r = sections[i];
        if (!r.outer.contains(at.x(), at.y()) || r.contains(at.x(), at.y()))
            continue;
        const double a = std::abs(r.outer.signedArea());
        if (best < 0 || a < bestArea) {
            best = int(i);
            bestArea = a;
        }
    }
    return best;
}

SectionOffer::SectionOffer(SectionFindings findings) : m_findings(std::move(findings))
{
    const fx::dxf::SectionChoices &choices = *m_findings.choices;
    const size_t n = choices.sections.size();
    m_sections.reserve(n);
    m_partOf.assign(n, -1);
    m_hollowOf.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        m_sections.push_back(choices.sections[i].region);
        m_partOf[i] = choices.sections[i].partOf;
        m_hollowOf[i] = choices.sections[i].hollowOf;
    }
    m_findings.inOpen.resize(n, -1);
    m_findings.holdsOpen.resize(n, -1);
    m_findings.lyingIn.resize(n);
    m_findings.inRing.resize(n, -1);
    m_findings.onFramed.resize(n, -1);
    m_findings.inFramed.resize(n, -1);
    if (!m_findings.figures)
        m_findings.inOpen.assign(n, -1);
    if (!m_findings.framed) {
        m_findings.onFramed.assign(n, -1);
        m_findings.inFramed.assign(n, -1);
    }
    // A line named as lying in a section's material that nearly closes is
    // not named again among the lines lying in it.
    for (size_t i = 0; i < n; ++i)
        std::erase(m_findings.lyingIn[i], m_findings.holdsOpen[i]);
    // The figures of lines left open that a section lies within, by the
    // lines they run along: where such a line tells that a profile was drawn
    // open, the opening named is theirs (see openingToName).
    if (m_findings.open && m_findings.figures) {
        m_figuresAlong.resize(m_findings.open->size());
        std::vector<bool> holding(m_findings.figures->size(), false);
        for (const int f : m_findings.inOpen)
            if (f >= 0 && size_t(f) < holding.size() && !holding[size_t(f)]) {
                holding[size_t(f)] = true;
                for (int k : (*m_findings.figures)[size_t(f)].runsAlong)
                    if (k >= 0 && size_t(k) < m_figuresAlong.size())
                        m_figuresAlong[size_t(k)].push_back(f);
            }
    }
    m_marks.resize(n);
    m_reading.resize(n);
    // An outline that reads two ways: every section names its reading.
    if (!choices.twoWay.empty()) {
        const ReadingTexts readings = DescribeReadings(choices);
        for (size_t i = 0; i < n && i < size_t(readings.sections.size()); ++i) {
            m_reading[i] = readings.sections[qsizetype(i)];
            if (!m_reading[i].isEmpty())
                m_marks[i] << m_reading[i];
        }
    }
    // Each section joined from outlines side by side: the whole and its
    // parts name each other.
    if (!choices.wholes.empty()) {
        const PartTexts parts = DescribeParts(choices);
        for (size_t i = 0; i < n && i < size_t(parts.sections.size()); ++i) {
            const QString &part = parts.sections[qsizetype(i)];
            if (part.isEmpty())
                continue;
            m_marks[i] << part;
            m_reading[i] = m_reading[i].isEmpty() ? part : m_reading[i] + QStringLiteral(",") + part;
        }
    }
    const OverlapTexts overlapping = DescribeOverlaps(m_findings.overlaps, n);
    m_overlapWarning = overlapping.warning;
    m_overlapMarks.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_overlapMarks[i] = overlapping.marks.value(qsizetype(i));
        m_marks[i] << warningMarks(i);
    }
}

QStringList SectionOffer::warningMarks(size_t i) const
{
    QStringList m;
    if (!m_overlapMarks[i].isEmpty())
        m << m_overlapMarks[i];
    if (m_findings.open) {
        if (m_findings.inOpen[i] >= 0)
            m << QStringLiteral("在未闭合的线所及范围内");
        if (m_findings.rings && m_findings.inRing[i] >= 0)
            m << QStringLiteral("在未读成截面的线中");
        if (m_findings.holdsOpen[i] >= 0)
            m << QStringLiteral("其上有未闭合的线");
        if (!m_findings.lyingIn[i].empty())
            m << QStringLiteral("内有未闭合的线");
    }
    if (m_findings.framed && m_findings.onFramed[i] >= 0)
        m << QStringLiteral("缺口由尺寸线围成");
    else if (m_findings.framed && m_findings.inFramed[i] >= 0)
        m << QStringLiteral("在缺口由尺寸线围成的轮廓内");
    return m;
}

bool SectionOffer::bordered(size_t i) const { return choices().sections[i].reading == fx::dxf::Reading::OneLine; }

SectionOffer::Warnings SectionOffer::warningsOf(size_t i) const
{
    Warnings w;
    const int number = int(i) + 1;
    if (m_findings.open) {
        const std::vector<fx::dxf::OpenChain> &open = *m_findings.open;
        if (m_findings.inOpen[i] >= 0)
            w.inside << InOpenFigureWarning(number, (*m_findings.figures)[size_t(m_findings.inOpen[i])], m_sections[i]);
        if (m_findings.rings && m_findings.inRing[i] >= 0)
            w.inside << InOpenRingWarning(number, (*m_findings.rings)[size_t(m_findings.inRing[i])]);
        if (m_findings.holdsOpen[i] >= 0)
            w.holding = HoldsOpenChainWarning(number, open[size_t(m_findings.holdsOpen[i])]);
        if (!m_findings.lyingIn[i].empty())
            w.lying = InsideOpenChainsWarning(number, m_sections[i], open, m_findings.lyingIn[i], [this, i](int k) { return openingToName(i, k); });
    }
    if (m_findings.framed && m_findings.onFramed[i] >= 0) {
        w.joined = FramedOpeningWarning(number, (*m_findings.framed)[size_t(m_findings.onFramed[i])]);
    } else if (const int around = m_findings.framed ? m_findings.inFramed[i] : -1; around >= 0) {
        const int at = m_findings.onFramed[size_t(around)];
        w.joined = InFramedWarning(number, around + 1, (*m_findings.framed)[size_t(at)]);
    }
    return w;
}

QStringList SectionOffer::warnings(size_t i) const
{
    const Warnings w = warningsOf(i);
    QStringList all = w.inside;
    for (const QString &one : {w.holding, w.lying, w.joined})
        if (!one.isEmpty())
            all << one;
    return all;
}

QString SectionOffer::overlapWarning(size_t i) const
{
    if (i >= m_overlapMarks.size() || m_overlapMarks[i].isEmpty())
        return {};
    return QStringLiteral("截面 %1 %2,请检查图形。").arg(i + 1).arg(m_overlapMarks[i]);
}

QStringList SectionOffer::warningNotes() const
{
    QStringList notes = m_overlapWarning;
    if (const QString refused = RefusedSectionsNote(m_findings.refused); !refused.isEmpty())
        notes << refused;
    QStringList lying, inside, holding, joined;
    for (size_t i = 0; i < count(); ++i) {
        const Warnings w = warningsOf(i);
        inside << w.inside;
        for (auto [one, list] : {std::pair{&w.lying, &lying}, {&w.holding, &holding}, {&w.joined, &joined}})
            if (!one->isEmpty())
                *list << *one;
    }
    notes << FirstLines(lying, kShown, [](qsizetype more) { return QStringLiteral("另有 %1 个截面内也有未闭合的线。").arg(more); });
    notes << FirstLines(inside, kShown, [](qsizetype more) { return QStringLiteral("另有 %1 个截面也在未闭合的线所及范围内。").arg(more); });
    notes << FirstLines(holding, kShown, [](qsizetype more) { return QStringLiteral("另有 %1 个截面上也有未闭合的线。").arg(more); });
    notes << FirstLines(joined, kShown, [](qsizetype more) { return QStringLiteral("另有 %1 个截面的缺口也由尺寸线围成,或在这样的截面的孔内。").arg(more); });
    return notes;
}

std::optional<fx::dxf::ClosedGap> SectionOffer::openingToName(size_t i, int k) const
{
    // Of the figures the line is joined in that a section lies within, the
    // one with the narrowest opening off this section's outlines.
    std::optional<fx::dxf::ClosedGap> named;
    if (k < 0 || size_t(k) >= m_figuresAlong.size())
        return named;
    const fx::dxf::Region &r = m_sections[i];
    const QRectF b = r.bounds();
    const double t = std::max(b.width(), b.height()) * 1e-6;
    for (int f : m_figuresAlong[size_t(k)]) {
        const fx::dxf::ClosedGap g = (*m_findings.figures)[size_t(f)].openingNear(r);
        if (!(g.width > 0))
            continue;
        if (named && g.width >= named->width)
            continue;
        fx::dxf::OpenChain at;
        at.outline.vertices = {{g.x, g.y, 0}};
        if (!fx::dxf::touchesSection(r, at, t))
            named = g;
    }
    return named;
}

SectionOffer::Rings SectionOffer::rings(size_t most) const
{
    Rings out;
    // Each place once: a figure may be a line left open as it is.
    auto point = [&](const fx::dxf::ClosedGap &g) {
        const bool again = std::any_of(out.points.begin(), out.points.end(),
                                       [&](const fx::dxf::ClosedGap &o) { return o.x == g.x && o.y == g.y && o.width == g.width; });
        if (!again && out.points.size() < most)
            out.points.push_back(g);
    };
    // Where an outline is closed across an opening by a frame: the opening.
    if (m_findings.framed)
        for (size_t i = 0; i < count(); ++i)
            if (const int j = m_findings.onFramed[i]; j >= 0)
                point(FramedGap((*m_findings.framed)[size_t(j)]));
    if (!m_findings.open)
        return out;
    const std::vector<fx::dxf::OpenChain> &open = *m_findings.open;
    std::vector<bool> marked(open.size(), false), ring(m_findings.rings ? m_findings.rings->size() : 0, false);
    std::vector<bool> figure(m_findings.figures ? m_findings.figures->size() : 0, false);
    for (size_t i = 0; i < count(); ++i) {
        if (const int k = m_findings.inOpen[i]; k >= 0 && size_t(k) < figure.size()) {
            figure[size_t(k)] = true;
            // Where its line is missing beside the section.
            point((*m_findings.figures)[size_t(k)].openingNear(m_sections[i]));
        }
        if (const int k = m_findings.holdsOpen[i]; k >= 0)
            marked[size_t(k)] = true;
        for (int k : m_findings.lyingIn[i])
            marked[size_t(k)] = true;
        if (m_findings.inRing[i] >= 0 && size_t(m_findings.inRing[i]) < ring.size())
            ring[size_t(m_findings.inRing[i])] = true;
    }
    // A line's openings; of a line lying in a section that does not nearly
    // close, the opening the section's warning names (that of the lines it
    // is joined with, where they enclose an area: not the line across a
    // chamber from one end of it to the other).
    auto chain = [&](const fx::dxf::OpenChain &c, const fx::dxf::ClosedGap *named) {
        const fx::dxf::Loop &outline = c.outline;
        if (const QRectF b = outline.bounds(); std::find(out.areas.begin(), out.areas.end(), b) == out.areas.end())
            out.areas.push_back(b);
        if (named && !outline.gaps.empty() && !c.nearlyClosed()) {
            point(*named);
            return;
        }
        for (const fx::dxf::ClosedGap &g : outline.gaps)
            point(g);
        if (outline.gaps.empty() && !outline.vertices.empty()) // lines closing on themselves: where they are
            point({outline.vertices.front().x, outline.vertices.front().y, 0});
    };
    // A figure a section lies in: what it reaches.
    for (size_t k = 0; k < figure.size(); ++k)
        if (figure[k]) {
            const fx::dxf::OpenFigure &f = (*m_findings.figures)[k];
            if (std::find(out.areas.begin(), out.areas.end(), f.bounds) == out.areas.end())
                out.areas.push_back(f.bounds);
        }
    // The lines lying in a section, at the opening its warning names.
    for (size_t i = 0; i < count(); ++i)
        for (int k : m_findings.lyingIn[i])
            if (const std::optional<fx::dxf::ClosedGap> named = openingToName(i, k);
                named && size_t(k) < open.size() && named->width < open[size_t(k)].widestGap().width) {
                chain(open[size_t(k)], &*named);
                marked[size_t(k)] = false;
            }
    // Lines nearly closed are ringed where they are open; lines closing on
    // themselves exactly with no section in them (two frames from the same
    // two corners crossing each other) are open nowhere.
    for (size_t k = 0; k < open.size(); ++k)
        if (marked[k] || (open[k].nearlyClosed() && open[k].widestGap().width > 0))
            chain(open[k], nullptr);
    for (size_t k = 0; k < ring.size(); ++k)
        if (ring[k]) {
            const fx::dxf::OpenRing &r = (*m_findings.rings)[k];
            out.areas.push_back(r.bounds);
            point({r.at.x, r.at.y, 0});
        }
    return out;
}

int SectionOffer::holeAround(const QPointF &at) const { return SectionHoleAround(m_sections, at); }

QString SectionOffer::describe(size_t i) const
{
    const fx::dxf::Region &r = m_sections[i];
    QString t = QStringLiteral("已选截面 %1: %2  面积 %3").arg(i + 1).arg(sizeText(r.bounds()), BoxText(r.area()));
    if (!m_reading[i].isEmpty())
        t += QStringLiteral("  (%1)").arg(m_reading[i]);
    return t;
}

QString SectionOffer::clickNote(size_t i, std::optional<QPointF> at) const
{
    QStringList lines;
    // A click that picks a solid section lying in a hole of another section
    // offered (a tube's chamber read as a section of its own) says so: the
    // section chosen is not the one around. So does a click on a part of
    // a section joined side by side: a click takes the smallest section
    // there, never the whole, which is chosen from the list. The whole read
    // with the outlines the others enclose as chambers is chosen from the
    // list too: a click on its wall picks a part, so a click in its chamber
    // or on a part along its wall names it.
    if (at) {
        if (const int around = holeAround(*at); around >= 0 && size_t(around) != i && m_sections[i].holes.empty()) {
            // What was clicked and how to take it come first; the section
            // around it, how to take that instead.
            QString t = QStringLiteral("单击处是截面 %1(%2),在截面 %3(%4)的孔内。要计算截面 %1,请按“确 定”;")
                            .arg(i + 1)
                            .arg(sizeText(m_sections[i].bounds()))
                            .arg(around + 1)
                            .arg(sizeText(m_sections[size_t(around)].bounds()));
            t += m_hollowOf[size_t(around)] >= 0 ? QStringLiteral("要计算截面 %1,请在列表中选择。").arg(around + 1)
                                                 : QStringLiteral("要计算截面 %1,请单击它的壁或在列表中选择。").arg(around + 1);
            lines << t;
        } else if (const int whole = m_partOf[i]; whole >= 0) {
            QString t = QStringLiteral("单击处也在拼成的截面 %1(%2)内,选中的是其中的截面 %3;要计算拼成的整体,请在列表中选择截面 %1")
                            .arg(whole + 1)
                            .arg(sizeText(m_sections[size_t(whole)].bounds()))
                            .arg(i + 1);
            for (size_t k = 0; k < count(); ++k)
                if (m_hollowOf[k] == whole && m_sections[k].contains(at->x(), at->y()))
                    t += QStringLiteral(";把被围住的轮廓作空腔读出的是截面 %1").arg(k + 1);
            lines << t + QStringLiteral("。");
        }
    }
    // Its warnings stand in red above: the line under the picture points there.
    if (const QStringList w = warningMarks(i); !w.isEmpty())
        lines << QStringLiteral("注意:截面 %1 %2,见上方红字。").arg(i + 1).arg(w.join(QStringLiteral(",")));
    return lines.join(QLatin1Char('\n'));
}

QString SectionOffer::selectionNote(size_t i, std::optional<QPointF> at) const
{
    const QString note = clickNote(i, at);
    return note.isEmpty() ? describe(i) : describe(i) + QLatin1Char('\n') + note;
}

QString SectionOffer::mustShowFirst(size_t i, Acceptance way, std::optional<QPointF> at, const QString &shown) const
{
    if (i >= count())
        return QStringLiteral("尚未选择截面。");
    switch (way) {
    case Acceptance::Alone: {
        // The pick dialog shows whatever there is to note.
        QStringList notes;
        if (count() > 1)
            notes << QStringLiteral("图中读出 %1 个截面。").arg(count());
        if (!m_reading[i].isEmpty())
            notes << m_reading[i];
        notes << warningNotes();
        if (m_findings.open && std::any_of(m_findings.open->begin(), m_findings.open->end(), [](const fx::dxf::OpenChain &c) { return c.nearlyClosed(); }))
            notes << OpenChainsNote(*m_findings.open);
        // A line left open touching the section: a leader or an extension
        // line, or a line of a profile drawn open that the section is a
        // part of; the user sees which.
        if (m_findings.nearOpen)
            notes << QStringLiteral("图中截面近旁有未闭合的线。");
        if (m_findings.passedOver)
            notes << QStringLiteral("图中有未读入的图元。");
        return notes.join(QLatin1Char('\n'));
    }
    case Acceptance::DoubleClick:
        // Accepted at once only where a click says nothing but which section it is.
        if (m_reading[i].isEmpty() && clickNote(i, at).isEmpty())
            return {};
        return selectionNote(i, at);
    case Acceptance::ListAndOk:
    case Acceptance::ClickAndOk:
    case Acceptance::Enter:
        break;
    }
    const QString note = selectionNote(i, at);
    return shown == note ? QString() : note;
}

} // namespace sashmill
