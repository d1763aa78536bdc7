// "型材计算" over generated drawings (profile_drawings.h): no section lying
// in the true outline of a profile drawn open is measured without the pick
// or listed without its mark, and every profile drawn whole is offered with
// its own figures. RapidCheck shrinks a failing drawing to its smallest;
// the cases it found stand in the table below.
#include "sashmill/core/measure_section.h"
#include "sashmill/core/member_check.h"
#include "sashmill/core/section_offer.h"
#include "sashmill/tests/profile_drawings.h"

#include "common/gbk.h"
#include "platform/dxf/section.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <iostream>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace sashmill;
using namespace sashmill::test;

namespace {

// Whether the section's material and the inside of the outline share an
// area: a point of both with room around it, on a grid over where their
// boxes meet.
bool overlaps(const fx::dxf::Region &section, const fx::dxf::Loop &outline)
{
    const QRectF a = section.bounds(), b = outline.bounds(), m = a.intersected(b);
    if (m.width() <= 0 || m.height() <= 0)
        return false;
    const double room = std::max(b.width(), b.height()) * 2e-3;
    constexpr int kSteps = 24;
    for (int i = 0; i < kSteps; ++i)
        for (int j = 0; j < kSteps; ++j) {
            const double x = m.left() + m.width() * (i + 0.5) / kSteps, y = m.top() + m.height() * (j + 0.5) / kSteps;
            bool inBoth = true;
            for (const auto &[dx, dy] : {std::pair{0.0, 0.0}, {room, 0.0}, {-room, 0.0}, {0.0, room}, {0.0, -room}})
                inBoth = inBoth && section.contains(x + dx, y + dy) && outline.contains(x + dx, y + dy);
            if (inBoth)
                return true;
        }
    return false;
}

// What the member check certifies of a section measured, with the warnings
// it was measured with, as its report (gj.txt, which the 计算书 types):
// the lines from the section's figures to the strength verdict; empty
// where the check refuses the figures.
std::string certificate(const fx::dxf::Region &section, const QStringList &warnings)
{
    const SectionTexts x = SectionBoxTexts(MeasureRegion(section));
    MemberInputs in;
    in.measured = QStringLiteral("实测截面 case.dxf");
    in.measuredWarnings = warnings;
    in.box[1] = QStringLiteral("85.4");
    in.box[2] = in.box[3] = QStringLiteral("1000");
    in.box[4] = QStringLiteral("1500");
    in.box[5] = QStringLiteral("49.6");
    in.box[6] = QStringLiteral("70000");
    in.box[7] = QStringLiteral("1.4");
    in.box[8] = x.ix;
    in.box[9] = x.iy;
    in.box[10] = x.wx1;
    in.box[11] = x.wx2;
    in.box[12] = x.sx1;
    in.box[13] = x.sx2;
    in.box[14] = x.area;
    if (!RefusedMemberCheck(true, in).isEmpty())
        return {};
    QDir().mkpath(QStringLiteral(FX_TEST_TMP));
    const QString path = QStringLiteral(FX_TEST_TMP "/open_profiles_gj_%1.txt").arg(QCoreApplication::applicationPid());
    QString result;
    try {
        CheckVertical(in, 1.0, false, path, result);
    } catch (const std::exception &) {
        return {};
    }
    QString text;
    if (!fx::readGbkFile(path, text))
        return {};
    const qsizetype from = text.indexOf(QStringLiteral("(3).")), to = text.indexOf(QStringLiteral("(5)."));
    return text.mid(from, to - from).toStdString();
}

// The numbers of a certificate, in order (the figures, σ and the verdict's).
std::vector<double> numbersOf(const std::string &text)
{
    std::vector<double> out;
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?(e[-+]?\\d+)?"));
    for (auto it = number.globalMatch(QString::fromStdString(text)); it.hasNext();)
        out.push_back(it.next().captured().toDouble());
    return out;
}

// How far the lines drawn from a profile (leaders, frames) reach beyond it.
constexpr double kReach = 45;

bool alike(double a, double b, double scale) { return std::abs(a - b) <= 1e-6 * std::max(1.0, scale); }

// What is wrong with the way the case's drawing is read and offered; empty
// where nothing is. Both sides of the rule: no section sharing an area
// with the true outline of the profile drawn open goes unmarked or is
// measured without the pick; a profile drawn whole (and every profile
// drawn whole beside it) is offered with its own figures, unmarked, and a
// drawing of whole profiles carries no warning of lines left open.
std::string faultOf(const ProfileCase &c)
{
    const ProfileDrawing d = drawProfile(c);
    SectionReading r;
    try {
        ReadSections(fx::dxf::parse(dxfText(d.drawing)), r);
    } catch (const fx::dxf::DxfError &e) {
        // A bulge whose chord is a millionth of its arc's diameter or less
        // is no arc the reading can place: the drawing is refused, saying so.
        if (d.refusedBulge && e.message().contains(QStringLiteral("凸度")))
            return {};
        return "refused: " + e.message().toStdString();
    }
    if (d.refusedBulge)
        return "a bulge too large to read was taken";
    if (r.choices.sections.empty())
        return d.whole ? "no section read from the profile drawn whole" : std::string();
    if (r.tooMany > 0)
        return "too many sections";
    const SectionOffer offer(r.findings());
    const double scale = std::clamp(c.scale, 10, 1000) / 100.0;
    // The section offered with a true section's own figures: area,
    // centroid, Ixx, Iyy, Ixy to a millionth.
    auto offeredAs = [&](const fx::dxf::Region &t) {
        const fx::dxf::MassProperties truth = fx::dxf::massProperties(t);
        const QRectF tb = t.bounds();
        const double size = std::max(tb.width(), tb.height());
        for (size_t i = 0; i < offer.count(); ++i) {
            const fx::dxf::MassProperties m = fx::dxf::massProperties(r.sections[i]);
            if (alike(m.area, truth.area, truth.area) && alike(m.cx, truth.cx, size) && alike(m.cy, truth.cy, size) &&
                alike(m.ixx, truth.ixx, truth.ixx) && alike(m.iyy, truth.iyy, truth.iyy) && alike(m.ixy, truth.ixy, truth.ixx))
                return int(i);
        }
        return -1;
    };
    auto describe = [&](size_t i) {
        std::ostringstream s;
        s << "section " << i + 1 << " of " << offer.count() << " (" << r.sections[i].bounds().width() << "×" << r.sections[i].bounds().height()
          << ", area " << r.sections[i].area() << ", " << offer.marks(i).join(QStringLiteral(",")).toStdString() << ")";
        return s.str();
    };
    std::ostringstream out;
    // A whole profile: offered with its figures, unmarked and unwarned.
    auto whole = [&](const fx::dxf::Region &t, const char *what) {
        const int i = offeredAs(t);
        if (i < 0) {
            out << what << " drawn whole (area " << t.area() << ") is not among the sections offered:";
            for (size_t k = 0; k < offer.count(); ++k)
                out << " " << describe(k);
            out << "; ";
            return;
        }
        // Marked as lying in lines left open (outlines drawn over each
        // other are another matter: an arrowhead drawn across a curved side).
        QStringList marks = offer.warningMarks(size_t(i));
        marks.removeIf([](const QString &m) { return m.contains(QStringLiteral("交叠")) || m.contains(QStringLiteral("孔超出")); });
        if (!marks.isEmpty() || !offer.warnings(size_t(i)).isEmpty())
            out << what << " drawn whole is marked: " << describe(size_t(i)) << " " << offer.warnings(size_t(i)).join(' ').toStdString() << "; ";
        // Picked and checked, it is certified with its own figures and no
        // word of lines left open.
        const std::string got = certificate(r.sections[size_t(i)], offer.warnings(size_t(i))), want = certificate(t, {});
        const std::vector<double> a = numbersOf(got), b = numbersOf(want);
        bool same = a.size() == b.size() && got.find("注意:") == std::string::npos;
        for (size_t k = 0; k < a.size() && same; ++k)
            same = std::abs(a[k] - b[k]) <= 0.0011 + 1e-5 * std::abs(b[k]);
        if (!same)
            out << what << " drawn whole is certified otherwise: " << got << " for " << want << "; ";
    };
    for (const fx::dxf::Region &o : d.others)
        whole(o, "a profile beside it");
    // A piece left out no wider than a gap the reading bridges (an arc's
    // short line of a hundredth of a millimetre), or drawn again by a line
    // from its end: the profile reads whole.
    const bool readWhole = d.whole || offeredAs(d.truth) >= 0;
    if (readWhole) {
        whole(d.truth, "the profile");
        // Alone and bare, a solid is measured at once.
        if (offer.count() == 1 && !c.sheet && c.others == 0 && c.junctions.empty() && d.solid &&
            !offer.mustShowFirst(0, Acceptance::Alone, std::nullopt, {}).isEmpty())
            out << "the bare solid is not measured at once; ";
        // Nothing in a drawing of whole profiles warns of lines left open,
        // nor names an opening.
        if (d.whole) {
            for (size_t i = 0; i < offer.count(); ++i)
                if (!offer.warnings(i).isEmpty())
                    out << describe(i) << " is warned: " << offer.warnings(i).join(' ').toStdString() << "; ";
            for (const fx::dxf::ClosedGap &g : offer.rings().points)
                out << "an opening is ringed at (" << g.x << ", " << g.y << "), " << g.width << " wide; ";
        }
        return out.str();
    }
    // Every section sharing an area with what the outline left open
    // encloses, within the reach of the lines drawn from it (a sheet's
    // border around it reads so, marked or not, whatever is drawn in it): a
    // chamber of the profile drawn open, the profile read with a chamber
    // drawn open as material, the profile read with a frame its lines
    // close against.
    const double reachOut = kReach * scale;
    const QRectF reach = d.open.bounds().adjusted(-reachOut, -reachOut, reachOut, reachOut);
    for (size_t i = 0; i < offer.count(); ++i) {
        if (!reach.contains(r.sections[i].bounds()) || !overlaps(r.sections[i], d.open))
            continue;
        if (offer.warningMarks(i).isEmpty())
            out << describe(i) << " lies in the outline drawn open, unmarked; ";
        if (offer.count() == 1 && offer.mustShowFirst(0, Acceptance::Alone, std::nullopt, {}).isEmpty())
            out << "measured without the pick; ";
        // Picked all the same, its certificate says so.
        if (const std::string got = certificate(r.sections[i], offer.warnings(i)); !got.empty() && got.find("注意:") == std::string::npos)
            out << describe(i) << " is certified without a word of the lines left open; ";
    }
    return out.str();
}

// A case of the families, styles, removals and junctions, placed alone or
// in a sheet among other profiles, at any scale.
rc::Gen<ProfileCase> genProfileCase()
{
    return rc::gen::exec([] {
        ProfileCase c;
        c.family = *rc::gen::element(Family::Rect, Family::Rounded, Family::Obround, Family::Round, Family::Arched, Family::Oval, Family::Channel,
                                     Family::Angle, Family::TwoChamber, Family::ThreeChamber);
        c.w = *rc::gen::inRange(20, 101);
        c.h = *rc::gen::inRange(12, 81);
        c.t = *rc::gen::inRange(1, 7);
        c.shape = *rc::gen::inRange(0, 1001);
        c.splits = *rc::gen::inRange(2, 7);
        c.split0 = *rc::gen::inRange(0, 360);
        c.outer = *rc::gen::element(Style::Lines, Style::Polyline, Style::Segments);
        c.inner = *rc::gen::element(Style::Lines, Style::Polyline, Style::Segments);
        c.step = *rc::gen::element(2, 5, 10);
        c.removal = *rc::gen::element(Removal::Whole, Removal::Piece, Removal::Piece, Removal::Gap);
        c.outline = *rc::gen::element(0, 0, 0, 1, 2);
        c.piece = *rc::gen::inRange(0, 64);
        c.gapAt = *rc::gen::inRange(0, 1001);
        c.gapShare = *rc::gen::inRange(20, 961);
        const int count = *rc::gen::inRange(0, 4);
        for (int k = 0; k < count; ++k) {
            Junction j;
            j.kind = *rc::gen::element(JunctionKind::Leader, JunctionKind::Landing, JunctionKind::Extension, JunctionKind::Frame,
                                       JunctionKind::OvershotFrame, JunctionKind::UprightFrame, JunctionKind::SlantedFrame, JunctionKind::CentreLine,
                                       JunctionKind::Hatch, JunctionKind::GappedFrame);
            j.site = *rc::gen::inRange(0, 64);
            j.length = *rc::gen::inRange(3, 41);
            j.angle = *rc::gen::inRange(-75, 76);
            j.arrow = *rc::gen::element(0, 0, 1, 2);
            c.junctions.push_back(j);
        }
        c.turn = *rc::gen::inRange(0, 360);
        c.sheet = *rc::gen::arbitrary<bool>();
        c.more = *rc::gen::weightedElement<int>({{6, 0}, {2, 1}, {1, 2}, {1, 3}});
        c.every = *rc::gen::inRange(1, 5);
        c.scale = *rc::gen::weightedOneOf<int>({{2, rc::gen::just(100)}, {1, rc::gen::inRange(10, 1001)}});
        c.others = *rc::gen::weightedElement<int>({{6, 0}, {1, 1}, {1, 2}});
        c.residue = *rc::gen::weightedOneOf<int>({{2, rc::gen::just(0)}, {1, rc::gen::inRange(-330, -6)}});
        c.bow = *rc::gen::weightedOneOf<int>({{3, rc::gen::just(0)}, {1, rc::gen::inRange(-330, 9)}});
        return c;
    });
}

} // namespace

RC_GTEST_PROP(OpenProfilesProperty, NoSectionInAProfileDrawnOpenGoesUnmarkedAndWholeOnesReadTheirFigures, ())
{
    const ProfileCase c = *genProfileCase();
    // The share of whole profiles with lines drawn from them among the
    // cases run (each warned one fails the property).
    RC_TAG(c.removal == Removal::Whole ? (c.junctions.empty() ? "whole, bare" : "whole, with junctions") : "drawn open");
    const std::string fault = faultOf(c);
    RC_LOG() << fault;
    RC_ASSERT(fault.empty());
}

// The cases the generator found, shrunk, each where a part of the rule was
// wanting: read and offered as the property asks.
TEST(OpenProfiles, CasesFoundByTheGenerator)
{
    using J = JunctionKind;
    const ProfileCase cases[] = {
        // An obround tube drawn whole, its arcs as short lines, with its
        // centre line through two of their corners: it was cut into halves
        // (a solid whole, a chamber over both), the tube offered nowhere.
        {Family::Obround, 20, 12, 1, 0, 2, 0, Style::Segments, Style::Polyline, 10, Removal::Whole, 1, 0, 0, 20, {{J::CentreLine, 5, 3, -75}}, 0, false},
        // An oval tube with a gap in an arc, a frame drawn from the arc's
        // ends: the frame closes the profile, the arc's rest runs into it
        // from its corner; the profile with the frame was unmarked.
        {Family::Oval, 20, 12, 1, 0, 2, 0, Style::Polyline, Style::Segments, 2, Removal::Gap, 0, 5, 0, 20, {{J::Frame, 25, 3, -75}}, 0, false},
        // A two-chamber profile without its right side, frames against its
        // top and bottom: its left side runs from one frame's corner to the
        // other's, and was taken for a hatch's stroke; the chambers unmarked.
        {Family::TwoChamber, 20, 12, 1, 0, 2, 0, Style::Lines, Style::Polyline, 2, Removal::Piece, 0, 1, 0, 20,
         {{J::Frame, 46, 3, -75}, {J::Frame, 0, 3, -75}}, 0, false},
        // An oval with a gap in an arc, frames against it: the profile with
        // the frame across the gap, joined with the other frame, unmarked.
        {Family::Oval, 20, 14, 1, 80, 2, 0, Style::Lines, Style::Polyline, 5, Removal::Gap, 0, 6, 0, 20,
         {{J::Frame, 0, 3, -75}, {J::SlantedFrame, 26, 3, -75}}, 0, false},
        // An obround tube without an end arc, turned 26°, in a sheet, a
        // landing from the corner beside: the leader's shoulder moves the
        // hull off the missing arc; the chamber unmarked.
        {Family::Obround, 33, 18, 1, 0, 2, 0, Style::Lines, Style::Lines, 10, Removal::Piece, 0, 3, 0, 20, {{J::Landing, 1, 9, -75}}, 26, true},
        // An obround tube without its top side, a slanted frame on it.
        {Family::Obround, 43, 12, 1, 0, 2, 0, Style::Lines, Style::Lines, 10, Removal::Piece, 0, 5, 0, 20, {{J::SlantedFrame, 4, 3, -75}}, 0, false},
        // A round tube without the larger of its two arcs (306°), as arcs
        // and as a polyline: only the circle of the arc left holds the chamber.
        {Family::Round, 20, 12, 1, 0, 2, 0, Style::Lines, Style::Polyline, 10, Removal::Piece, 0, 1, 0, 20, {}, 0, false},
        {Family::Round, 20, 12, 1, 0, 2, 0, Style::Polyline, Style::Segments, 2, Removal::Piece, 2, 3, 0, 20, {}, 0, false},
        // A three-chamber profile without its bottom side, turned 1°, an
        // upright frame from its bottom corners closing it: its sides run a
        // degree off straight into the frame; profile and chambers unmarked.
        {Family::ThreeChamber, 20, 12, 1, 0, 2, 0, Style::Segments, Style::Lines, 10, Removal::Piece, 0, 0, 0, 20, {{J::UprightFrame, 0, 3, -75}}, 1, false},
        // Whole profiles with a centre line through the feet of two lines
        // drawn from their sides (a leader, a frame's extension line): the
        // centre line was split at both feet and cut the profile in two,
        // offered nowhere whole.
        {Family::Rect, 20, 12, 1, 0, 2, 0, Style::Lines, Style::Segments, 10, Removal::Whole, 0, 0, 0, 20,
         {{J::SlantedFrame, 12, 3, -75}, {J::Leader, 38, 3, -75}, {J::CentreLine, 14, 3, -75}}, 0, false},
        {Family::TwoChamber, 20, 21, 1, 0, 2, 0, Style::Segments, Style::Polyline, 10, Removal::Whole, 0, 0, 0, 20,
         {{J::SlantedFrame, 38, 3, -75}, {J::Leader, 12, 3, -75}, {J::CentreLine, 0, 3, -75}}, 0, false},
        // A rounded tube drawn as an open polyline without its right side,
        // a frame from the middle of its left side to the corner below and
        // an upright frame from that corner round the arc: the frames close
        // faces there, leaving the lines open in two stretches, each
        // touching one frame; the chamber both surround was unmarked.
        {Family::Rounded, 20, 22, 1, 461, 2, 0, Style::Polyline, Style::Polyline, 2, Removal::Piece, 0, 26, 0, 20,
         {{J::Frame, 30, 3, -75}, {J::UprightFrame, 7, 3, -75}}, 0, false},
        // A two-chamber profile whose left chamber lacks both its short
        // sides, alone and in a sheet beside a profile drawn whole: the
        // figure of the two lines left reaches over the chamber only, and
        // the profile read with that chamber as material was unmarked and
        // certified without a word.
        {Family::TwoChamber, 20, 12, 1, 0, 2, 0, Style::Lines, Style::Polyline, 10, Removal::Piece, 1, 3, 0, 20, {}, 0, false, 3, 2},
        {Family::TwoChamber, 20, 12, 1, 0, 2, 0, Style::Lines, Style::Polyline, 10, Removal::Piece, 1, 3, 0, 20, {}, 0, false, 3, 2, 100, 1, 0, -330},
        // A two-chamber profile drawn whole, an extension line from the
        // middle of its right side lying along its centre line drawn past
        // it: the two lines over each other were taken for lines left open
        // around the profile, which was warned.
        {Family::TwoChamber, 20, 12, 1, 0, 2, 0, Style::Polyline, Style::Segments, 5, Removal::Whole, 0, 0, 0, 20,
         {{J::Extension, 21, 5, -75, 0}, {J::CentreLine, 0, 3, -75, 1}}, 0, false, 3, 1, 100, 0, 0, 0},
        // A channel without the inner side of one arm, in a sheet, hatched:
        // a stroke cut short where the side is missing closes the channel
        // across a gap the sheet's size lets the reading bridge; the
        // strokes hanging in the air from the arm left tell that a line is
        // missing, so the channel so closed was unmarked.
        {Family::Channel, 20, 12, 2, 0, 2, 0, Style::Segments, Style::Segments, 2, Removal::Piece, 0, 11, 0, 20, {{J::Hatch, 18, 3, -67, 0}}, 0, true, 0, 1, 100, 0, 0, 0},
        // An oval drawn whole with an upright and a slanted frame from the
        // same two points of its arc, crossing each other: the frames'
        // lines close on themselves with no opening, and were ringed (0
        // wide) and warned on the faces where they cross; turned, their
        // closed arrowheads lay in the ring they make and were warned.
        {Family::Oval, 20, 12, 1, 0, 2, 0, Style::Segments, Style::Lines, 5, Removal::Whole, 1, 0, 0, 20, {{J::UprightFrame, 5, 3, -75, 1}, {J::SlantedFrame, 29, 3, -75, 2}}, 0, false, 0, 1, 100, 0, 0, 0},
        {Family::Oval, 20, 12, 1, 39, 2, 0, Style::Segments, Style::Lines, 5, Removal::Whole, 1, 0, 0, 20, {{J::UprightFrame, 5, 3, -75, 1}, {J::SlantedFrame, 29, 3, -75, 2}}, 0, false, 0, 1, 100, 0, 0, 0},
        {Family::Oval, 20, 12, 1, 39, 2, 0, Style::Segments, Style::Lines, 5, Removal::Whole, 1, 0, 0, 20, {{J::UprightFrame, 5, 3, -75, 1}, {J::SlantedFrame, 29, 3, -75, 2}}, 260, false, 0, 1, 100, 0, 0, 0},
        // A two-chamber profile without its top and bottom lines, its left
        // wall hatched: the right side, left alone beside the right
        // chamber, touched nothing and faced only lines leaving an outline;
        // the right chamber was unmarked and certified.
        {Family::TwoChamber, 28, 12, 1, 0, 2, 0, Style::Polyline, Style::Polyline, 2, Removal::Piece, 0, 0, 0, 20, {{J::Hatch, 0, 3, -75, 0}}, 0, false, 1, 2, 100, 0, 0, -330},
        // A tube at a tenth of its size without its two short sides, an
        // overshot frame with closed arrowheads across them, in a sheet:
        // each long side passed through an arrowhead's corner and was taken
        // for a line drawn across it, leaving it; apart, neither reached
        // over the chamber, which was unmarked.
        {Family::Rect, 20, 12, 1, 0, 2, 0, Style::Segments, Style::Segments, 10, Removal::Piece, 0, 3, 0, 20, {{J::OvershotFrame, 3, 3, -75, 2}, {J::CentreLine, 0, 3, -75, 2}}, 0, false, 3, 2, 10, 2, 0, 0},
        // An obround tube without its right end arc, a leader drawn from the
        // corner of its top side nearly along it: the side and the leader,
        // alike in length and 15° apart, were taken for an open arrowhead
        // beside the arc running on from that corner, and joined nothing;
        // the chamber was unmarked.
        {Family::Obround, 61, 35, 1, 0, 2, 0, Style::Lines, Style::Segments, 2, Removal::Piece, 2, 5, 0, 20, {{J::Leader, 3, 21, -75, 0}}, 0, false, 0, 1, 100, 0, -330, 0},
        // A three-chamber profile drawn whole with a frame, a frame whose
        // extension lines are gapped off the profile and an extension line,
        // all from its bottom corners: the gapped extension lines, drawn
        // over the other frame's, were taken for a hatch's strokes hanging
        // in the air, and the profile was warned.
        {Family::ThreeChamber, 20, 12, 1, 0, 2, 0, Style::Polyline, Style::Lines, 5, Removal::Whole, 0, 0, 0, 20,
         {{J::GappedFrame, 0, 3, -75, 1}, {J::Extension, 0, 3, -75, 0}, {J::Frame, 0, 3, -75, 0}}, 0, false, 1, 1, 100, 0, 0, -330},
        {Family::ThreeChamber, 20, 12, 1, 0, 2, 0, Style::Segments, Style::Segments, 2, Removal::Whole, 0, 0, 0, 20, {{J::OvershotFrame, 15, 3, -75, 2}, {J::CentreLine, 0, 3, -75, 1}}, 0, false, 1, 1, 100, 0, 0, 0},
        // A three-chamber profile without its long outer sides, one short
        // side hatched: each short side reaches over the chamber beside
        // it, none over the middle chamber, which was unmarked; it lies a
        // wall apart from them and is marked with them.
        {Family::ThreeChamber, 26, 22, 1, 20, 2, 54, Style::Lines, Style::Polyline, 10, Removal::Piece, 0, 0, 110, 184, {{J::Hatch, 5, 7, -50, 2}}, 34, false, 1, 2, 100, 0, 0, -265},
        // A rounded tube without its long sides, in a sheet, a frame drawn
        // from one end: that end leaves the frame, the other touches
        // nothing, and neither reached over the chamber; their free ends
        // face each other along the sides missing.
        {Family::Rounded, 53, 21, 3, 515, 2, 39, Style::Segments, Style::Segments, 5, Removal::Piece, 0, 6, 314, 172, {{J::Frame, 43, 25, -43, 1}}, 55, true, 1, 2, 100, 0, 0, -167},
        // An angle drawn whole in a sheet, an overshot frame and a slanted
        // frame from the same two points: the lines of both frames close on
        // the overshot extension lines past its dimension line, and were
        // taken for an outline left open by 2 mm lying in the sheet, which
        // was warned.
        {Family::Angle, 54, 47, 1, 370, 3, 29, Style::Polyline, Style::Lines, 2, Removal::Whole, 0, 30, 206, 206, {{J::OvershotFrame, 21, 7, -15, 0}, {J::SlantedFrame, 33, 20, -15, 2}}, 130, true, 2, 2, 100, 0, -239, 0},
        // A tube turned 91° with a gap cut in its top side, in a sheet
        // beside a profile drawn whole, an upright frame and a frame from
        // that side: the frames close the tube around the gap, the two
        // stubs of the side face each other across it, and the tube so
        // closed, taken for a frame's, held its chamber unmarked.
        {Family::Rect, 20, 12, 1, 0, 2, 0, Style::Segments, Style::Segments, 5, Removal::Gap, 2, 5, 613, 141,
         {{J::UprightFrame, 21, 3, -75, 0}, {J::Frame, 25, 3, -75, 0}}, 91, false, 0, 1, 100, 1, 0, 0},
        // A three-chamber profile without its left and bottom sides, at two
        // thirds of its size, a slanted frame closing the one and an upright
        // frame the other, from the corner they share: the frames, one from
        // the other's foot, close the profile, which read whole.
        {Family::ThreeChamber, 35, 21, 1, 398, 3, 166, Style::Polyline, Style::Polyline, 2, Removal::Piece, 0, 27, 182, 500,
         {{J::UprightFrame, 32, 15, -55, 0}, {J::SlantedFrame, 19, 15, -19, 1}}, 8, false, 2, 1, 67, 0, -297, 0},
        // A round tube drawn whole in a sheet, an upright frame and an
        // overshot frame with open arrowheads from the same two points: the
        // wings at the overshot dimension line's ends, beside its extension
        // lines running on, joined them, and lying in the upright frame's
        // outline they had it warned.
        {Family::Round, 53, 19, 2, 666, 5, 153, Style::Polyline, Style::Polyline, 2, Removal::Whole, 0, 37, 631, 121,
         {{J::UprightFrame, 45, 4, -41, 0}, {J::OvershotFrame, 45, 23, 32, 1}}, 260, true, 0, 2, 100, 0, 0, -313},
        // An angle drawn whole, a leader from its inner corner whose landing
        // runs across the end of one leg: the only section was warned of a
        // line lying in it, though the line runs on out of it.
        {Family::Angle, 22, 12, 2, 0, 2, 0, Style::Polyline, Style::Lines, 5, Removal::Whole, 0, 0, 0, 20, {{J::Landing, 3, 12, -34, 0}}, 23, false, 3, 1, 100, 0, -330, 0},
        // An arched tube with four pieces missing, in a sheet beside two
        // profiles drawn whole: what is left of its outer wall runs beside
        // the chamber a wall apart, turning with it, and touches nothing.
        {Family::Arched, 50, 12, 1, 0, 2, 0, Style::Segments, Style::Polyline, 5, Removal::Piece, 2, 0, 0, 20, {}, 0, false, 3, 1, 100, 2, -330, 0},
        // An obround without its outer end arcs, a leader with a closed
        // arrowhead from one straight side: the straight sides run exactly
        // as far as the chamber's, between its arcs.
        {Family::Obround, 20, 12, 1, 0, 2, 0, Style::Polyline, Style::Lines, 5, Removal::Piece, 2, 3, 0, 20, {{J::Leader, 0, 3, -75, 2}}, 0, false, 1, 2, 100, 0, 0, 0},
        // An obround without its top side and right end arc, a frame from
        // its bottom side: the left arc and the bottom side run on from the
        // frame round the chamber, a wall apart.
        {Family::Obround, 54, 12, 1, 0, 2, 0, Style::Polyline, Style::Segments, 5, Removal::Piece, 0, 21, 0, 20, {{J::Frame, 4, 3, -75, 0}}, 0, false, 1, 1, 100, 0, -330, -330},
        // A tube drawn whole, an overshot frame and a frame with open
        // arrowheads from its bottom corners: the longer extension lines run
        // over the overshot ones past their ends, which were taken for the
        // feet of a frame closing an opening, and the tube was warned.
        {Family::Rect, 20, 12, 1, 0, 2, 0, Style::Segments, Style::Lines, 10, Removal::Whole, 2, 0, 0, 20,
         {{J::OvershotFrame, 0, 3, -75, 0}, {J::CentreLine, 0, 3, -75, 0}, {J::Frame, 0, 9, -75, 1}}, 0, false, 0, 1, 100, 0, 0, 0},
        // A three-chamber profile without its left and right sides, at a
        // tenth of its size: its top and bottom sides each run beside three
        // chambers, none of them half as long.
        {Family::ThreeChamber, 20, 12, 1, 0, 2, 0, Style::Lines, Style::Polyline, 2, Removal::Piece, 0, 1, 0, 20, {{J::Leader, 9, 3, -75, 2}}, 0, false, 3, 2, 10, 0, -330, 0},
        // An arched tube without its left side in a sheet, an upright frame
        // on its right and a centre line across it: the centre line crosses
        // the chamber, which was taken for an outline the lines only leave.
        {Family::Arched, 20, 20, 1, 97, 2, 0, Style::Segments, Style::Lines, 2, Removal::Piece, 0, 5, 0, 20, {{J::UprightFrame, 29, 3, -75, 0}, {J::CentreLine, 0, 3, -75, 0}}, 0, true, 0, 1, 100, 0, 0, 0},
        // A tube without its right and bottom sides, hatched, a slanted
        // frame closed on its left side: its top side runs from the frame's
        // corner into the air beside the chamber.
        {Family::Rect, 20, 16, 1, 0, 2, 0, Style::Segments, Style::Polyline, 5, Removal::Piece, 0, 5, 0, 20,
         {{J::Hatch, 0, 3, -75, 2}, {J::SlantedFrame, 51, 3, -75, 1}}, 0, false, 3, 3, 100, 2, -330, -330},
        // Profiles drawn whole with a centre line running from a frame's
        // line through the chamber, beside another outline's side: a line
        // across outlines is no outer wall.
        {Family::Arched, 29, 33, 2, 664, 5, 4, Style::Segments, Style::Segments, 5, Removal::Whole, 2, 4, 204, 193,
         {{J::CentreLine, 9, 18, 18, 2}, {J::Frame, 4, 6, -70, 0}, {J::SlantedFrame, 37, 16, 62, 2}}, 345, true, 3, 3, 100, 0, -182, 0},
        {Family::Rect, 20, 31, 1, 0, 2, 0, Style::Segments, Style::Lines, 2, Removal::Whole, 0, 0, 0, 20,
         {{J::Frame, 20, 3, -75, 0}, {J::CentreLine, 0, 3, -75, 0}, {J::UprightFrame, 27, 3, -75, 2}}, 0, false, 1, 1, 100, 0, -330, -330},
        // An obround without its outer right end arc and bottom side, a
        // landing with a closed arrowhead on the top side and a centre
        // line: the points of the top side on the arrowhead's outline made
        // it no wall's outer side running beside the chamber, which was
        // unmarked.
        {Family::Obround, 20, 12, 1, 0, 2, 0, Style::Polyline, Style::Lines, 10, Removal::Piece, 2, 0, 0, 20,
         {{J::Landing, 22, 3, -75, 2}, {J::CentreLine, 0, 3, -75, 1}}, 0, false, 3, 1, 100, 0, -330, 0},
        // An arched tube without its bottom side, a slanted frame with open
        // arrowheads from its bottom corners: the right side runs on from
        // the frame into the arc, and was taken for an arc drawn as short
        // lines; the chamber was unmarked.
        {Family::Arched, 20, 12, 1, 669, 2, 0, Style::Segments, Style::Lines, 5, Removal::Piece, 0, 0, 0, 20, {{J::SlantedFrame, 0, 3, -75, 1}}, 0, false, 0, 1, 100, 0, 0, 0},
        // A tube turned 140° without its right side, a frame closing it and
        // a slanted frame from its top side: the top side, cut at the
        // slanted frame's feet, was taken for an arc drawn as short lines
        // running into the frame; unmarked.
        {Family::Rect, 21, 18, 1, 0, 2, 0, Style::Segments, Style::Lines, 10, Removal::Piece, 0, 23, 0, 20,
         {{J::SlantedFrame, 20, 3, -75, 2}, {J::Frame, 43, 3, -75, 1}}, 140, false, 0, 1, 100, 1, 0, 0},
        // A hatched channel with a gap in its inner bottom side, a stroke
        // from the gap's end: the stroke closes the right of the channel,
        // the rest runs from its foot round the left arm to the gap, facing
        // the side cut; the part closed was unmarked.
        {Family::Channel, 37, 12, 2, 0, 2, 0, Style::Segments, Style::Segments, 5, Removal::Gap, 0, 12, 348, 249, {{J::Hatch, 17, 3, -38, 0}}, 0, false, 0, 1, 100, 2, -330, -330},
        // A rounded tube drawn whole at 2.7 times its size, two landings
        // from it and a frame from the end of a corner arc: the frame's
        // corners on the arc were read apart from the tube's by a rounding,
        // so the frame was no outline of the landings' figure, and the tube
        // with it was warned of an opening 107 mm wide.
        {Family::Rounded, 38, 12, 1, 72, 2, 0, Style::Lines, Style::Segments, 5, Removal::Whole, 0, 0, 0, 20,
         {{J::Landing, 0, 3, -75, 1}, {J::Landing, 42, 3, -75, 0}, {J::Frame, 1, 3, -75, 0}}, 0, false, 1, 1, 272, 0, 0, -330},
        // A two-chamber profile drawn whole at a tenth of its size, a leader
        // with a closed arrowhead at its side and a centre line through the
        // arrowhead's tip: the leader and centre line, leaving the profile
        // and the arrowhead, were taken for lines leaving two outlines, and
        // the profile was warned of openings of 0.09 and 0.78 mm.
        {Family::TwoChamber, 20, 12, 1, 0, 2, 0, Style::Polyline, Style::Segments, 10, Removal::Whole, 0, 0, 0, 20,
         {{J::Leader, 31, 3, -14, 2}, {J::CentreLine, 0, 3, -75, 0}}, 0, false, 1, 1, 10, 1, 0, 0},
        // An angle drawn whole, a centre line across its upright leg
        // running above the other leg: taken for a wall's outer side left
        // alone beside that leg, and the angle was warned.
        {Family::Angle, 54, 16, 1, 0, 2, 0, Style::Segments, Style::Lines, 2, Removal::Whole, 1, 0, 0, 20, {{J::CentreLine, 0, 3, -75, 1}}, 0, false, 1, 1, 100, 0, -330, 0},
        // An obround without its bottom side and right end arc, a slanted
        // frame with closed arrowheads from its top side: the left arc runs
        // round the chamber a wall apart, but its points at the frame's
        // corner lie nearer the frame; the chamber was unmarked.
        {Family::Obround, 65, 12, 1, 0, 2, 0, Style::Lines, Style::Segments, 2, Removal::Piece, 0, 5, 0, 20, {{J::SlantedFrame, 46, 3, -75, 2}}, 0, false, 2, 3, 100, 0, 0, -330},
        // A hatched two-chamber profile with a gap in its top side: a stroke
        // cuts off the top left corner, the rest of the outline running on
        // from it round to the gap; the corner was taken for a closed
        // arrowhead on that line, no part of what it leaves open, and was
        // unmarked.
        {Family::TwoChamber, 36, 30, 5, 0, 2, 0, Style::Lines, Style::Segments, 5, Removal::Gap, 0, 46, 636, 278, {{J::Hatch, 22, 3, -13, 0}}, 0, false, 0, 1, 100, 0, -330, 0},
    };
    for (const ProfileCase &c : cases) {
        std::ostringstream name;
        name << c;
        SCOPED_TRACE(name.str());
        EXPECT_EQ(faultOf(c), "");
    }
}
