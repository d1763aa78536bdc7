// The DXF reader on files written by a real CAD library (ezdxf), the
// outlines and sections it finds, their mass properties against the closed
// formulas of each shape, and the renderer.
#include "host/testing/shell_run.h"
#include "platform/dxf/dxf.h"
#include "platform/dxf/render.h"
#include "platform/dxf/section.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <tuple>

using namespace fx::dxf;

namespace {

constexpr double kPi = std::numbers::pi;

QString scratch(const QString &name)
{
    const QString dir = QStringLiteral(FX_TEST_TMP "/dxf");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Runs a Python snippet with ezdxf imported and `path` set to the file to write.
Drawing writeWithEzdxf(const QString &name, const QString &body)
{
    const QString path = scratch(name);
    QFile::remove(path);
    const QString code = QStringLiteral("import sys, math, ezdxf\npath = sys.argv[1]\n") + body;
    const auto run = fx::shelltest::runPython(code, {path});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return readFile(path);
}

// Runs a Python snippet that writes drawings into a scratch folder of the
// given name, with ezdxf imported, `folder` set to the folder and
// rect(msp, x0, y0, x1, y1) drawing a closed rectangle. Gives the folder.
QString writeDrawings(const QString &name, const QString &body)
{
    const QString dir = scratch(name);
    QDir().mkpath(dir);
    const QString code = QStringLiteral("import sys, math, ezdxf\nfolder = sys.argv[1]\n"
                                        "def rect(msp, x0, y0, x1, y1):\n"
                                        "    msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)\n") +
        body;
    const auto run = fx::shelltest::runPython(code, {dir});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return dir;
}

Drawing fromText(const char *text) { return parse(QByteArray(text)); }

// Composite section of rectangles (x0, y0, x1, y1), by the parallel-axis
// theorem: the closed formulas the reader's integration is checked against;
// hollow sections of rectangles added (sign +1) and taken away (−1).
struct SignedRect {
    double sign, x0, y0, x1, y1;
};
struct Rect {
    double x0, y0, x1, y1;
};
struct Expected {
    double area, cx, cy, ixx, iyy, ixy;
};
Expected compositeOf(const std::vector<SignedRect> &rects)
{
    Expected e{};
    double sx = 0, sy = 0;
    for (const SignedRect &r : rects) {
        const double a = r.sign * (r.x1 - r.x0) * (r.y1 - r.y0);
        e.area += a;
        sx += a * (r.x0 + r.x1) / 2;
        sy += a * (r.y0 + r.y1) / 2;
    }
    e.cx = sx / e.area;
    e.cy = sy / e.area;
    for (const SignedRect &r : rects) {
        const double w = r.x1 - r.x0, h = r.y1 - r.y0, a = r.sign * w * h;
        const double dx = (r.x0 + r.x1) / 2 - e.cx, dy = (r.y0 + r.y1) / 2 - e.cy;
        e.ixx += r.sign * w * h * h * h / 12 + a * dy * dy;
        e.iyy += r.sign * h * w * w * w / 12 + a * dx * dx;
        e.ixy += a * dx * dy;
    }
    return e;
}
Expected composite(std::initializer_list<Rect> rects)
{
    std::vector<SignedRect> all;
    for (const Rect &r : rects)
        all.push_back({1, r.x0, r.y0, r.x1, r.y1});
    return compositeOf(all);
}
Expected hollow(std::initializer_list<SignedRect> rects) { return compositeOf(rects); }

void expectNear(double actual, double expected, const char *what, const std::string &shape)
{
    EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::abs(expected))) << shape << ": " << what;
}

// The mass properties of a section against the expected ones; the product of
// inertia only when asked.
void expectProperties(const MassProperties &m, const Expected &e, const std::string &shape, bool withIxy = true)
{
    expectNear(m.area, e.area, "area", shape);
    expectNear(m.cx, e.cx, "cx", shape);
    expectNear(m.cy, e.cy, "cy", shape);
    expectNear(m.ixx, e.ixx, "ixx", shape);
    expectNear(m.iyy, e.iyy, "iyy", shape);
    if (withIxy)
        expectNear(m.ixy, e.ixy, "ixy", shape);
}

} // namespace

// Shapes of every kind of outline: a closed lightweight polyline, two
// circles (a tube), a chain of loose lines in scrambled order and direction,
// an old-style polyline turned by 30°, bulge arcs and a chain of lines and
// ARC entities. Each against its closed formulas.
TEST(DxfSection, MassPropertiesMatchClosedFormulas)
{
    const Drawing d = writeWithEzdxf(QStringLiteral("shapes.dxf"), QStringLiteral(R"PY(
doc = ezdxf.new("R2000")
msp = doc.modelspace()
# rectangle 50 wide, 100 high, corner at (10, 20)
msp.add_lwpolyline([(10, 20), (60, 20), (60, 120), (10, 120)], close=True)
# tube: outer radius 30, wall 4, centre (200, 50)
msp.add_circle((200, 50), 30)
msp.add_circle((200, 50), 26)
# L-section 60 x 80, thickness 8, corner at (300, 0), as loose lines
pts = [(300, 0), (360, 0), (360, 8), (308, 8), (308, 80), (300, 80)]
order = [3, 0, 5, 2, 4, 1]
for k in order:
    a, b = pts[k], pts[(k + 1) % 6]
    if k % 2:
        a, b = b, a
    msp.add_line(a, b)
# the same L turned by 30 degrees about (500, 0), as a 2D POLYLINE
c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
rot = [(500 + (x - 300) * c - y * s, (x - 300) * s + y * c) for x, y in pts]
msp.add_polyline2d(rot, close=True)
# a disc of radius 20 from two bulge arcs, centre (700, 50)
msp.add_lwpolyline([(720, 50, 0, 0, 1), (680, 50, 0, 0, 1)], format="xyseb", close=True)
# a half disc of radius 20 (flat side down): one bulge arc and its diameter
msp.add_lwpolyline([(780, 0, 0, 0, 1), (740, 0, 0, 0, 0)], format="xyseb", close=True)
# a rectangle 40 x 30 with corners rounded to radius 5, from lines and ARCs, at (900, 0)
x0, y0, w, h, r = 900, 0, 40, 30, 5
msp.add_line((x0 + r, y0), (x0 + w - r, y0))
msp.add_arc((x0 + w - r, y0 + r), r, 270, 360)
msp.add_line((x0 + w, y0 + r), (x0 + w, y0 + h - r))
msp.add_arc((x0 + w - r, y0 + h - r), r, 0, 90)
msp.add_line((x0 + w - r, y0 + h), (x0 + r, y0 + h))
msp.add_arc((x0 + r, y0 + h - r), r, 90, 180)
msp.add_line((x0, y0 + h - r), (x0, y0 + r))
msp.add_arc((x0 + r, y0 + r), r, 180, 270)
# an open chain is no outline
msp.add_line((0, -50), (40, -50))
msp.add_line((40, -50), (40, -10))
msp.add_text("SECTIONS", dxfattribs={"height": 5}).set_placement((0, -80))
doc.saveas(path)
)PY"));
    const std::vector<Region> sections = regions(d);
    ASSERT_EQ(sections.size(), 7u);

    const Expected rect = composite({{10, 20, 60, 120}});
    const Expected ell = composite({{300, 0, 308, 80}, {308, 0, 360, 8}});
    const double R = 30, r = 26, disc = 20, hw = 40, hh = 30, rc = 5;
    const double tubeA = kPi * (R * R - r * r), tubeI = kPi / 4 * (R * R * R * R - r * r * r * r);
    const double discI = kPi * std::pow(disc, 4) / 4;
    // Half disc: centroid 4r/3π above the diameter; about its own centroid axis.
    const double halfA = kPi * disc * disc / 2, halfE = 4 * disc / (3 * kPi);
    const double halfIxx = kPi * std::pow(disc, 4) / 8 - halfA * halfE * halfE;
    // Rounded rectangle: the rectangle less four corner pieces (square r² less a quarter disc).
    const double cornerA = (4 - kPi) / 4 * rc * rc;
    const double roundA = hw * hh - 4 * cornerA;
    struct Case {
        std::string shape;
        size_t index, holes;
        Expected e;
    } cases[] = {
        {"rectangle", 0, 0, rect},
        {"tube", 1, 1, {tubeA, 200, 50, tubeI, tubeI, 0}},
        {"L", 2, 0, ell},
        {"disc", 4, 0, {kPi * disc * disc, 700, 50, discI, discI, 0}},
        {"half disc", 5, 0, {halfA, 760, halfE, halfIxx, kPi * std::pow(disc, 4) / 8, 0}},
    };
    for (const Case &c : cases) {
        ASSERT_LT(c.index, sections.size());
        const Region &s = sections[c.index];
        EXPECT_EQ(s.holes.size(), c.holes) << c.shape;
        expectProperties(massProperties(s), c.e, c.shape);
    }
    // The worked rectangle in the units of the property boxes.
    const MassProperties rm = massProperties(sections[0]);
    EXPECT_DOUBLE_EQ(std::round(rm.ixx / 10000 * 1000) / 1000, 416.667);
    EXPECT_DOUBLE_EQ(std::round(rm.iyy / 10000 * 1000) / 1000, 104.167);
    EXPECT_NEAR(rm.i1, rm.ixx, 1e-6);
    EXPECT_NEAR(rm.dir1y, 0.0, 1e-12);

    // The turned L: the same area and principal moments as the upright one;
    // its first principal axis turned by the same 30°.
    const MassProperties up = massProperties(sections[2]), turned = massProperties(sections[3]);
    const double mean = (ell.ixx + ell.iyy) / 2, rad = std::hypot((ell.ixx - ell.iyy) / 2, ell.ixy);
    expectNear(turned.area, ell.area, "area", "turned L");
    expectNear(up.i1, mean + rad, "i1", "L");
    expectNear(up.i2, mean - rad, "i2", "L");
    expectNear(turned.i1, mean + rad, "i1", "turned L");
    expectNear(turned.i2, mean - rad, "i2", "turned L");
    const double upAngle = std::atan2(up.dir1y, up.dir1x), turnedAngle = std::atan2(turned.dir1y, turned.dir1x);
    EXPECT_NEAR(std::remainder(turnedAngle - upAngle - kPi / 6, kPi), 0, 1e-12);
    // Its centroid is the upright one's turned about (500, 0).
    const double c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6);
    expectNear(turned.cx, 500 + (ell.cx - 300) * c30 - ell.cy * s30, "cx", "turned L");
    expectNear(turned.cy, (ell.cx - 300) * s30 + ell.cy * c30, "cy", "turned L");

    // Lines and ARC entities joined into one outline.
    const MassProperties round = massProperties(sections[6]);
    expectNear(round.area, roundA, "area", "rounded rectangle");
    expectNear(round.cx, 920, "cx", "rounded rectangle");
    expectNear(round.cy, 15, "cy", "rounded rectangle");
    EXPECT_EQ(sections[6].bounds(), QRectF(900, 0, 40, 30));
}

// The parts beyond the centroid's axes: half areas and first moments.
TEST(DxfSection, PartsBeyondAnAxis)
{
    Region rect;
    rect.outer.vertices = {{0, 0, 0}, {50, 0, 0}, {50, 100, 0}, {0, 100, 0}};
    Region tube;
    tube.outer.vertices = {{30, 0, 1}, {-30, 0, 1}};
    Loop hole{{{26, 0, 1}, {-26, 0, 1}}};
    hole.reverse();
    tube.holes.push_back(hole);
    const double R = 30, r = 26;
    struct Case {
        const char *what;
        const Region &region;
        bool horizontal;
        double at;
        bool upper;
        double area, moment;
    } cases[] = {
        {"rectangle above", rect, true, 50, true, 2500, 2500 * 25},
        {"rectangle below", rect, true, 50, false, 2500, 2500 * 25},
        {"rectangle right", rect, false, 25, true, 2500, 2500 * 12.5},
        {"rectangle left", rect, false, 25, false, 2500, 2500 * 12.5},
        {"rectangle off-centre", rect, true, 80, true, 1000, 1000 * 10},
        {"tube above", tube, true, 0, true, kPi / 2 * (R * R - r * r), 2.0 / 3 * (R * R * R - r * r * r)},
        {"tube left", tube, false, 0, false, kPi / 2 * (R * R - r * r), 2.0 / 3 * (R * R * R - r * r * r)},
    };
    for (const Case &c : cases) {
        const PartMoment p = partBeyond(c.region, c.horizontal, c.at, c.upper);
        EXPECT_NEAR(p.area, c.area, 1e-9 * c.area) << c.what;
        EXPECT_NEAR(p.moment, c.moment, 1e-9 * c.moment) << c.what;
    }
}

// Nesting: holes inside sections, an island inside a hole is a section of
// its own; sections come left to right.
TEST(DxfSection, OutlinesNestIntoSectionsWithHoles)
{
    std::vector<Loop> loops;
    auto square = [&](double x, double y, double s) {
        loops.push_back(Loop{{{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y + s, 0}}});
    };
    square(100, 0, 10);   // a lone square, right
    square(0, 0, 60);     // a hollow section …
    square(10, 10, 40);   // … its hole …
    square(52, 10, 5);    // … and a second hole
    square(200, 0, 40);   // a section whose hole
    square(205, 0, 30);   // touches its outline and holds an island
    square(210, 5, 10);
    const std::vector<Region> rs = regions(loops);
    ASSERT_EQ(rs.size(), 4u);
    EXPECT_EQ(rs[0].bounds(), QRectF(0, 0, 60, 60));
    EXPECT_EQ(rs[0].holes.size(), 2u);
    EXPECT_EQ(rs[1].holes.size(), 0u);
    EXPECT_EQ(rs[2].bounds(), QRectF(200, 0, 40, 40));
    EXPECT_EQ(rs[2].holes.size(), 1u);
    EXPECT_EQ(rs[3].bounds(), QRectF(210, 5, 10, 10));
    EXPECT_DOUBLE_EQ(rs[0].area(), 3600 - 1600 - 25);
    for (const Region &r : rs) {
        EXPECT_GT(r.outer.signedArea(), 0);
        for (const Loop &h : r.holes)
            EXPECT_LT(h.signedArea(), 0);
    }
    EXPECT_TRUE(rs[0].contains(5, 5));
    EXPECT_FALSE(rs[0].contains(15, 15));
    EXPECT_FALSE(rs[0].contains(53, 11));
}

// Many outlines nest as a few do (the nesting looks only at outlines filed
// near each other): 3,000 cells each holding one to five squares one inside
// the other, 90, 70, 50, 30 and 10 wide, give by depth a solid 90 (8100), a
// ring 90 − 70 (3200), a ring and a solid 50 (2500), two rings (3200, 1600),
// two rings and a solid 10 (100); the first cell also holds a tube a
// hundredth wide, whose hole is a hole of the 90 and whose island is a
// section. Reading reports its progress, and a report that throws stops it.
TEST(DxfSection, ManyOutlinesNestAsFewDo)
{
    std::vector<Loop> loops;
    auto square = [&](double cx, double cy, double s) {
        loops.push_back(Loop{{{cx - s / 2, cy - s / 2, 0}, {cx + s / 2, cy - s / 2, 0}, {cx + s / 2, cy + s / 2, 0}, {cx - s / 2, cy + s / 2, 0}}});
    };
    constexpr int kCells = 3000;
    std::multiset<double> expected;
    for (int i = 0; i < kCells; ++i) {
        const double cx = (i % 60) * 100 + 50, cy = (i / 60) * 100 + 50;
        const int depth = i % 5 + 1;
        for (int k = 0; k < depth; ++k)
            square(cx, cy, 90 - 20 * k);
        const double sizes[] = {90, 70, 50, 30, 10};
        for (int k = 0; k < depth; k += 2)
            expected.insert(sizes[k] * sizes[k] - (k + 1 < depth ? sizes[k + 1] * sizes[k + 1] : 0));
    }
    square(20, 20, 0.02);
    square(20, 20, 0.01);
    expected.erase(expected.find(8100));
    expected.insert(8100 - 0.0004);
    expected.insert(0.0001);
    std::reverse(loops.begin(), loops.end()); // no help from the order drawn
    std::vector<double> reports;
    const std::vector<Region> rs = regions(loops, -1, [&](double done) { reports.push_back(done); });
    ASSERT_EQ(rs.size(), expected.size());
    std::multiset<double> got;
    for (const Region &r : rs)
        got.insert(std::round(r.area() * 1e6) / 1e6);
    EXPECT_EQ(got, expected);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_LE(reports.back(), 1);
    struct Stop {};
    EXPECT_THROW(sectionChoices(loops, -1, [](double done) { if (done > 0.3) throw Stop{}; }), Stop);
}

// A hollow profile keeps its wall whatever lies in its chamber, and a sheet
// border is never silently a section: an outermost outline free of the
// outlines inside it, one of which holds outlines of its own, reads two ways
// (a profile's wall with islands in its chamber, or a border of one or two
// lines), and every reading's sections are offered, each saying which it is.
// The tube 60 × 40 × 2 at (100, 100) with a bar, a steel liner or a screw
// port in its chamber, alone and inside a sheet border of one line and of two.
//
// Worked by hand (mm, mm⁴; centroidal axes):
//   tube 60 × 40 less its chamber 56 × 36:  A = 2400 − 2016 = 384,
//     Ix = (60·40³ − 56·36³)/12 = 320000 − 217728 = 102272,
//     Iy = (40·60³ − 36·56³)/12 = 720000 − 526848 = 193152, centroid (130, 120);
//   bar 20 × 10 in the middle: A = 200, Ix = 20·10³/12 = 1666.667,
//     Iy = 10·20³/12 = 6666.667, centroid (130, 120);
//   liner 52 × 32 × 2 in the middle: A = 1664 − 1344 = 320,
//     Ix = (52·32³ − 48·28³)/12 = 141994.667 − 87808 = 54186.667,
//     Iy = (32·52³ − 28·48³)/12 = 374954.667 − 258048 = 116906.667;
//   screw port ⌀5 at (110, 110): A = π·2.5² = 19.635, Ix = Iy = π·2.5⁴/4 = 30.680;
//   chamber less bar 2016 − 200 = 1816 (Ix 217728 − 1666.667 = 216061.333,
//     the figures that were measured for the tube with a bar); chamber less
//     liner 2016 − 1664 = 352; the liner's own chamber 48 × 28 = 1344;
//     chamber less port 2016 − 6.25π;
//   one border line 420 × 297 less the tube: 124740 − 2400 = 122340;
//   two border lines 420 × 297 and 400 × 277: 124740 − 110800 = 13940;
//     the inner one less the tube: 110800 − 2400 = 108400.
TEST(DxfSection, ProfilesKeepTheirWallAndBordersReadBothWays)
{
    const QString dir = writeDrawings(QStringLiteral("chambers"), QStringLiteral(R"PY(
for inside in ("bar", "liner", "port"):
    for border in (0, 1, 2):
        doc = ezdxf.new("R2000", units=4)
        msp = doc.modelspace()
        if border >= 1:
            rect(msp, 0, 0, 420, 297)
            msp.add_text("截面图", dxfattribs={"height": 5}).set_placement((300, 20))
        if border == 2:
            rect(msp, 10, 10, 410, 287)
        rect(msp, 100, 100, 160, 140); rect(msp, 102, 102, 158, 138)
        if inside == "bar":
            rect(msp, 120, 115, 140, 125)
        elif inside == "liner":
            rect(msp, 104, 104, 156, 136); rect(msp, 106, 106, 154, 134)
        else:
            msp.add_circle((110, 110), 2.5)
        doc.saveas("%s/%s%d.dxf" % (folder, inside, border))
)PY"));

    constexpr double port = kPi * 2.5 * 2.5;
    using R = Reading;
    struct Choice {
        R reading;
        QRectF bounds;
        double area;
    };
    const QRectF tube(100, 100, 60, 40), chamber(102, 102, 56, 36), bar(120, 115, 20, 10), liner(104, 104, 52, 32),
        linerChamber(106, 106, 48, 28), circle(107.5, 107.5, 5, 5), sheet(0, 0, 420, 297), inner(10, 10, 400, 277);
    const struct {
        const char *file;
        QRectF twoWay;
        std::vector<Choice> choices; // as drawn, then with the border line left out
    } cases[] = {
        {"bar0", tube, {{R::Wall, tube, 384}, {R::WallOrTwoLines, bar, 200}, {R::OneLine, chamber, 1816}}},
        {"liner0", tube, {{R::Wall, tube, 384}, {R::WallOrTwoLines, liner, 320}, {R::OneLine, chamber, 352}, {R::OneLine, linerChamber, 1344}}},
        {"port0", tube, {{R::Wall, tube, 384}, {R::WallOrTwoLines, circle, port}, {R::OneLine, chamber, 2016 - port}}},
        {"bar1", sheet, {{R::Wall, sheet, 122340}, {R::WallOrTwoLines, chamber, 1816}, {R::OneLine, tube, 384}, {R::OneLine, bar, 200}}},
        {"liner1", sheet,
         {{R::Wall, sheet, 122340}, {R::WallOrTwoLines, chamber, 352}, {R::WallOrTwoLines, linerChamber, 1344}, {R::OneLine, tube, 384},
          {R::OneLine, liner, 320}}},
        {"port1", sheet, {{R::Wall, sheet, 122340}, {R::WallOrTwoLines, chamber, 2016 - port}, {R::OneLine, tube, 384}, {R::OneLine, circle, port}}},
        {"bar2", sheet,
         {{R::Wall, sheet, 13940}, {R::WallOrTwoLines, tube, 384}, {R::WallOrTwoLines, bar, 200}, {R::OneLine, inner, 108400},
          {R::OneLine, chamber, 1816}}},
        {"liner2", sheet,
         {{R::Wall, sheet, 13940}, {R::WallOrTwoLines, tube, 384}, {R::WallOrTwoLines, liner, 320}, {R::OneLine, inner, 108400},
          {R::OneLine, chamber, 352}, {R::OneLine, linerChamber, 1344}}},
        {"port2", sheet,
         {{R::Wall, sheet, 13940}, {R::WallOrTwoLines, tube, 384}, {R::WallOrTwoLines, circle, port}, {R::OneLine, inner, 108400},
          {R::OneLine, chamber, 2016 - port}}},
    };
    const Expected tubeFigures{384, 130, 120, 102272, 193152, 0};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const Drawing d = readFile(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf"));
        const SectionChoices got = sectionChoices(d);
        ASSERT_EQ(got.twoWay, std::vector<QRectF>{c.twoWay});
        ASSERT_EQ(got.sections.size(), c.choices.size());
        size_t asDrawn = 0;
        for (size_t i = 0; i < c.choices.size(); ++i) {
            const SectionChoice &s = got.sections[i];
            EXPECT_EQ(s.reading, c.choices[i].reading) << i;
            EXPECT_EQ(s.outline, 0) << i;
            EXPECT_LT(std::abs(s.region.bounds().left() - c.choices[i].bounds.left()) + std::abs(s.region.bounds().width() - c.choices[i].bounds.width())
                          + std::abs(s.region.bounds().top() - c.choices[i].bounds.top()) + std::abs(s.region.bounds().height() - c.choices[i].bounds.height()),
                      1e-9)
                << i;
            EXPECT_NEAR(s.region.area(), c.choices[i].area, 1e-6 * c.choices[i].area) << i;
            asDrawn += s.reading != R::OneLine;
            if (s.region.bounds() == tube)
                expectProperties(massProperties(s.region), tubeFigures, std::string(c.file) + " tube");
        }
        // regions() is the drawing as drawn: the first choices.
        const std::vector<Region> plain = regions(d);
        ASSERT_EQ(plain.size(), asDrawn);
        for (size_t i = 0; i < asDrawn; ++i)
            EXPECT_EQ(plain[i].area(), got.sections[i].region.area());
        // The readings never overlap.
        std::vector<Region> all;
        for (const SectionChoice &s : got.sections)
            all.push_back(s.region);
        EXPECT_TRUE(overlappingSections(all).pairs.empty());
    }
    // The islands' own figures.
    const Drawing d0 = readFile(dir + QStringLiteral("/bar0.dxf")), d1 = readFile(dir + QStringLiteral("/liner0.dxf")),
                  d2 = readFile(dir + QStringLiteral("/port0.dxf"));
    expectProperties(massProperties(sectionChoices(d0).sections[1].region), {200, 130, 120, 20000.0 / 12, 80000.0 / 12, 0}, "bar");
    expectProperties(massProperties(sectionChoices(d1).sections[1].region), {320, 130, 120, 650240.0 / 12, 1402880.0 / 12, 0}, "liner");
    const MassProperties p = massProperties(sectionChoices(d2).sections[1].region);
    EXPECT_NEAR(p.area, port, 1e-9);
    EXPECT_NEAR(p.ixx, kPi * std::pow(2.5, 4) / 4, 1e-9);
    EXPECT_NEAR(p.cx, 110, 1e-9);

    // A tube beside a solid bar: the tube reads two ways (its wall, or its
    // outline a border line around its chamber as a solid), the bar one way.
    // Tubes nested in tubes are each a section as drawn (not the innermost
    // alone), the outermost reading two ways.
    std::vector<Loop> loops;
    auto square = [&](double x, double y, double s) {
        loops.push_back(Loop{{{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y + s, 0}}});
    };
    square(0, 0, 60);
    square(2, 2, 56);
    square(100, 0, 20);
    SectionChoices plain = sectionChoices(loops);
    EXPECT_EQ(plain.twoWay, std::vector<QRectF>{QRectF(0, 0, 60, 60)});
    ASSERT_EQ(plain.sections.size(), 3u);
    EXPECT_EQ(plain.sections[0].reading, R::Wall);
    EXPECT_EQ(plain.sections[0].region.holes.size(), 1u);
    EXPECT_EQ(plain.sections[1].reading, R::AsDrawn);
    EXPECT_DOUBLE_EQ(plain.sections[1].region.area(), 400);
    EXPECT_EQ(plain.sections[2].reading, R::OneLine);
    EXPECT_DOUBLE_EQ(plain.sections[2].region.area(), 56 * 56);
    loops.clear();
    for (int i = 0; i < 4; ++i)
        square(10.0 * i, 10.0 * i, 100 - 20.0 * i); // 100, 80, 60, 40 wide
    const std::vector<Region> nested = regions(loops);
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[0].bounds(), QRectF(0, 0, 100, 100));
    EXPECT_DOUBLE_EQ(nested[0].area(), 10000 - 6400);
    EXPECT_EQ(nested[1].bounds(), QRectF(20, 20, 60, 60));
    EXPECT_DOUBLE_EQ(nested[1].area(), 3600 - 1600);
    const SectionChoices rings = sectionChoices(loops);
    ASSERT_EQ(rings.sections.size(), 4u);
    EXPECT_EQ(rings.sections[1].reading, R::WallOrTwoLines);
    EXPECT_EQ(rings.sections[2].reading, R::OneLine);
    EXPECT_DOUBLE_EQ(rings.sections[2].region.area(), 6400 - 3600);
    EXPECT_EQ(rings.sections[3].reading, R::OneLine);
    EXPECT_DOUBLE_EQ(rings.sections[3].region.area(), 1600);
}

// Sheets as a drawing office sends them: a border of one line or of two
// whose title block (a closed outline with divider lines and texts) sits on
// the border's bottom edge or in its corner, dimension lines (exploded into
// lines, or as dimension entities), and a profile in the middle: a tube, a
// window profile with its steel, a thermal-break profile. The profile's
// outline with its holes is always among the sections offered, with the
// figures worked by hand; the steel is offered too.
//
// By hand (parallel-axis theorem on the rectangles, mm, mm⁴):
//   tube 60 × 40 × 2 at (100, 100): A = 2400 − 2016 = 384, Ix = 102272, Iy = 193152;
//   window profile 70 × 50 at (100, 100) less its chambers 30 × 46 and
//     34 × 46: A = 3500 − 1380 − 1564 = 556, centroid x 134.669,
//     Ix = (70·50³ − 30·46³ − 34·46³)/12 = 210041.333, Iy = 327436.441;
//   its steel 26 × 40 less 23 × 37: A = 1040 − 851 = 189, Ix = 41581.75, Iy = 21071.75;
//   thermal-break profile: halves 30 × 40 × 2 at x 100 and 150 joined by
//     strips 20 × 4 at y 104 and 132: A = 2·264 + 2·80 = 688, Ix = 149397.333,
//     Iy = 409877.333, with three holes (the chambers and the space between the strips).
TEST(DxfSection, ProfilesAreOfferedWhateverSurroundsThem)
{
    const QString dir = writeDrawings(QStringLiteral("sheets"), QStringLiteral(R"PY(
def title_block(msp, x0, y0, x1, y1):
    rect(msp, x0, y0, x1, y1)
    h = (y1 - y0) / 3
    msp.add_line((x0, y0 + h), (x1, y0 + h))
    msp.add_line((x0, y0 + 2 * h), (x1, y0 + 2 * h))
    msp.add_line((x0 + 50, y0), (x0 + 50, y1))
    msp.add_text("设计", dxfattribs={"height": 3.5}).set_placement((x0 + 5, y0 + 3))
    msp.add_text("型材截面图", dxfattribs={"height": 5}).set_placement((x0 + 60, y0 + 2 * h + 3))
def tube(msp):
    rect(msp, 100, 100, 160, 140); rect(msp, 102, 102, 158, 138)
def window_profile(msp):
    rect(msp, 100, 100, 170, 150); rect(msp, 102, 102, 132, 148); rect(msp, 134, 102, 168, 148)
    rect(msp, 138, 105, 164, 145); rect(msp, 139.5, 106.5, 162.5, 143.5)
def thermal_break(msp):
    rect(msp, 100, 100, 130, 140); rect(msp, 102, 102, 128, 138)
    rect(msp, 150, 100, 180, 140); rect(msp, 152, 102, 178, 138)
    rect(msp, 130, 104, 150, 108); rect(msp, 130, 132, 150, 136)
def dims(msp, explode):
    for d in (msp.add_linear_dim(base=(100, 85), p1=(100, 100), p2=(160, 100)),
              msp.add_linear_dim(base=(185, 100), p1=(160, 100), p2=(160, 140), angle=90)):
        d.render()
        if explode:
            d.dimension.explode()
for name, border, block, profile, explode in (
        ("corner", 1, (240, 0, 420, 56), tube, True),
        ("edge", 1, (120, 0, 300, 40), tube, False),
        ("double", 2, (230, 10, 410, 66), tube, True),
        ("steel", 1, (240, 0, 420, 56), window_profile, True),
        ("break", 1, (240, 0, 420, 56), thermal_break, True)):
    doc = ezdxf.new("R2000", units=4, setup=True)
    msp = doc.modelspace()
    rect(msp, 0, 0, 420, 297)
    if border == 2:
        rect(msp, 10, 10, 410, 287)
    title_block(msp, *block)
    profile(msp)
    dims(msp, explode)
    doc.saveas("%s/%s.dxf" % (folder, name))
)PY"));

    const Expected tube = hollow({{1, 100, 100, 160, 140}, {-1, 102, 102, 158, 138}});
    const Expected window = hollow({{1, 100, 100, 170, 150}, {-1, 102, 102, 132, 148}, {-1, 134, 102, 168, 148}});
    const Expected steel = hollow({{1, 138, 105, 164, 145}, {-1, 139.5, 106.5, 162.5, 143.5}});
    const Expected thermal = hollow({{1, 100, 100, 130, 140}, {-1, 102, 102, 128, 138}, {1, 150, 100, 180, 140}, {-1, 152, 102, 178, 138},
                                        {1, 130, 104, 150, 108}, {1, 130, 132, 150, 136}});
    // The hand figures above, against the formulas.
    EXPECT_NEAR(window.iyy, 327436.441, 1e-3);
    EXPECT_NEAR(thermal.ixx, 149397.333, 1e-3);
    struct Offered {
        QRectF bounds;
        size_t holes;
        Expected figures;
    };
    const QRectF tubeBox(100, 100, 60, 40);
    const struct {
        const char *file;
        std::vector<Offered> offered;
    } cases[] = {
        {"corner", {{tubeBox, 1, tube}}},
        {"edge", {{tubeBox, 1, tube}}},
        {"double", {{tubeBox, 1, tube}}},
        {"steel", {{QRectF(100, 100, 70, 50), 2, window}, {QRectF(138, 105, 26, 40), 1, steel}}},
        {"break", {{QRectF(100, 100, 80, 40), 3, thermal}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const Drawing d = readFile(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf"));
        const SectionChoices got = sectionChoices(d);
        ASSERT_EQ(got.twoWay, std::vector<QRectF>{QRectF(0, 0, 420, 297)});
        for (const Offered &o : c.offered) {
            const auto it = std::find_if(got.sections.begin(), got.sections.end(), [&](const SectionChoice &s) {
                const QRectF b = s.region.bounds();
                return std::abs(b.left() - o.bounds.left()) + std::abs(b.right() - o.bounds.right()) + std::abs(b.top() - o.bounds.top()) +
                           std::abs(b.bottom() - o.bounds.bottom()) < 1e-9 &&
                       s.region.holes.size() == o.holes;
            });
            ASSERT_NE(it, got.sections.end()) << o.bounds.width() << "x" << o.bounds.height();
            expectProperties(massProperties(it->region), o.figures, c.file);
        }
        // The sections of the readings never overlap; the title block is offered as a section of its own.
        std::vector<Region> all;
        for (const SectionChoice &s : got.sections)
            all.push_back(s.region);
        EXPECT_TRUE(overlappingSections(all).pairs.empty());
    }
    // The tube's chamber is offered too, as read with the border as a
    // profile's wall: the reading says so.
    const SectionChoices corner = sectionChoices(readFile(dir + QStringLiteral("/corner.dxf")));
    std::vector<std::pair<Reading, double>> readings;
    for (const SectionChoice &s : corner.sections)
        readings.push_back({s.reading, s.region.area()});
    const double sheet = 420 * 297 - 180 * 56 - 2400;
    EXPECT_EQ(readings, (std::vector<std::pair<Reading, double>>{
                            {Reading::Wall, sheet}, {Reading::Wall, 2016}, {Reading::OneLine, 2400 - 2016}, {Reading::OneLine, 180 * 56}}));
}

// A solid profile (an angle, a T, a channel, an I, a Z, a 50 × 10 flat
// bar) alone in a single 420 × 297 sheet border, with and without a title
// block, drawn as a closed polyline, as lines, as a block, and as blocks
// side by side (a unit square scaled to each rectangle; the flat bar an
// array of five 10 × 10 squares): the border reads two ways, so the profile
// is offered as a section of its own (the border read as one line) with the
// figures of its rectangles, beside the sheet (the border read as a
// profile's wall), and the title block. The sheet was the one section.
// Drawn as blocks side by side the profile is joined from its rectangles,
// each also offered on its own after the rest.
TEST(DxfSection, SolidProfilesInASingleSheetAreOffered)
{
    const QString dir = scratch(QStringLiteral("solids"));
    QDir().mkpath(dir);
    const auto run = fx::shelltest::runPython(QStringLiteral("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')\n"),
                                              {QStringLiteral(FX_SOURCE_DIR "/platform/dxf/tests/solids_in_a_sheet.py"), dir});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    const struct {
        const char *name;
        Expected figures;
        QRectF bounds;
        size_t blocks; // placed by the blocks style
    } shapes[] = {
        {"angle", composite({{100, 100, 140, 104}, {100, 104, 104, 130}}), QRectF(100, 100, 40, 30), 2},
        {"tee", composite({{100, 136, 140, 140}, {118, 100, 122, 136}}), QRectF(100, 100, 40, 40), 2},
        {"channel", composite({{100, 100, 104, 140}, {104, 100, 120, 104}, {104, 136, 120, 140}}), QRectF(100, 100, 20, 40), 3},
        {"i", composite({{100, 100, 140, 104}, {100, 146, 140, 150}, {118, 104, 122, 146}}), QRectF(100, 100, 40, 50), 3},
        {"z", composite({{116, 100, 120, 140}, {120, 100, 136, 104}, {100, 136, 116, 140}}), QRectF(100, 100, 36, 40), 3},
        {"flat", composite({{100, 100, 150, 110}}), QRectF(100, 100, 50, 10), 5},
    };
    const QRectF sheet(0, 0, 420, 297);
    for (const auto &shape : shapes)
        for (const char *style : {"polyline", "lines", "block", "blocks"})
            for (int title : {0, 1}) {
                const std::string file = std::string(shape.name) + "_" + style + "_" + std::to_string(title);
                SCOPED_TRACE(file);
                const SectionChoices got = sectionChoices(readFile(dir + QLatin1Char('/') + QString::fromStdString(file) + QStringLiteral(".dxf")));
                ASSERT_EQ(got.twoWay, std::vector<QRectF>{sheet});
                // The sheet, the profile and the title block; the blocks the profile is joined from.
                const size_t parts = std::string(style) == "blocks" ? shape.blocks : 0;
                ASSERT_EQ(got.sections.size(), (title ? 3u : 2u) + parts);
                EXPECT_EQ(got.wholes, parts ? std::vector<int>{1} : std::vector<int>{});
                double partsArea = 0;
                for (size_t k = got.sections.size() - parts; k < got.sections.size(); ++k) {
                    EXPECT_EQ(got.sections[k].partOf, 1) << k;
                    EXPECT_EQ(got.sections[k].reading, Reading::OneLine) << k;
                    partsArea += got.sections[k].region.area();
                }
                if (parts)
                    EXPECT_NEAR(partsArea, shape.figures.area, 1e-6);
                EXPECT_EQ(got.sections[0].reading, Reading::Wall);
                EXPECT_EQ(got.sections[0].region.bounds(), sheet);
                const SectionChoice &profile = got.sections[1];
                EXPECT_EQ(profile.reading, Reading::OneLine);
                EXPECT_EQ(profile.region.holes.size(), 0u);
                EXPECT_LT((profile.region.bounds().topLeft() - shape.bounds.topLeft()).manhattanLength() +
                              (profile.region.bounds().bottomRight() - shape.bounds.bottomRight()).manhattanLength(),
                          1e-9);
                expectProperties(massProperties(profile.region), shape.figures, file);
                EXPECT_NEAR(got.sections[0].region.area(), 420 * 297 - shape.figures.area - (title ? 180 * 56 : 0), 1e-6);
            }
}

// An entity far from the profile, or far larger than it, changes nothing in
// how the profile's lines are joined and read: the 60 × 40 × 2 tube drawn
// as lines, with a 10 mm line 10 km away (which read it as a solid 60 × 40),
// a circle there, a 10 km line drawn from its corner (alone, or linking the
// tube with a 10 mm line at its far end), or two 20 km centre lines crossing
// it, gives the tube's outlines as it does alone. The line from the corner
// is named as joined apart, at that end. Two 20 × 10 bars
// 0.005 apart stay two beside a circle 10 km away (side by side within a
// millionth of 10 km they were joined into one).
TEST(DxfSection, FarEntitiesChangeNothing)
{
    const QString dir = writeDrawings(QStringLiteral("far"), QStringLiteral(R"PY(
def tube(msp):
    for x0, y0, x1, y1 in ((100, 100, 160, 140), (102, 102, 158, 138)):
        for a, b in (((x0, y0), (x1, y0)), ((x1, y0), (x1, y1)), ((x1, y1), (x0, y1)), ((x0, y1), (x0, y0))):
            msp.add_line(a, b)
extras = {
    "alone": [],
    "line": [lambda msp: msp.add_line((10000100, 100), (10000110, 100))],
    "circle": [lambda msp: msp.add_circle((10000100, 100), 5)],
    "corner": [lambda msp: msp.add_line((160, 140), (10000160, 140))],
    "linked": [lambda msp: msp.add_line((160, 140), (10000160, 140)), lambda msp: msp.add_line((10000160, 140), (10000160, 150))],
    "centres": [lambda msp: msp.add_line((-10000000, 120), (10000000, 120)), lambda msp: msp.add_line((130, -10000000), (130, 10000000))],
}
for name, draws in extras.items():
    doc = ezdxf.new("R2000", units=4)
    msp = doc.modelspace()
    tube(msp)
    for draw in draws:
        draw(msp)
    doc.saveas("%s/%s.dxf" % (folder, name))
for name, far in (("bars", 0), ("bars_far", 1)):
    doc = ezdxf.new("R2000", units=4)
    msp = doc.modelspace()
    rect(msp, 0, 0, 20, 10); rect(msp, 20.005, 0, 40.005, 10)
    if far:
        msp.add_circle((10000000, 0), 5)
    doc.saveas("%s/%s.dxf" % (folder, name))
)PY"));
    const QRectF tubeBox(100, 100, 60, 40);
    for (const char *name : {"alone", "line", "circle", "corner", "linked", "centres"}) {
        SCOPED_TRACE(name);
        const Drawing d = readFile(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".dxf"));
        const Outlines o = outlines(d);
        std::vector<double> areas;
        for (const Loop &l : o.loops)
            if (tubeBox.contains(l.bounds())) {
                areas.push_back(std::abs(l.signedArea()));
                EXPECT_TRUE(l.gaps.empty());
            }
        std::sort(areas.begin(), areas.end());
        EXPECT_EQ(areas, (std::vector<double>{2016, 2400}));
        const SectionChoices got = sectionChoices(o.loops);
        const auto tube = std::find_if(got.sections.begin(), got.sections.end(),
                                       [&](const SectionChoice &c) { return c.region.bounds() == tubeBox && c.region.holes.size() == 1; });
        ASSERT_NE(tube, got.sections.end());
        expectProperties(massProperties(tube->region), hollow({{1, 100, 100, 160, 140}, {-1, 102, 102, 158, 138}}), name);
        if (std::string(name) == "corner" || std::string(name) == "linked") {
            ASSERT_EQ(o.far.size(), 1u);
            EXPECT_EQ(d.entities[o.far[0].entity].bounds().width(), 10000000);
            EXPECT_EQ(QPointF(o.far[0].at.x, o.far[0].at.y), QPointF(160, 140));
        } else {
            EXPECT_TRUE(o.far.empty());
        }
    }
    const struct {
        const char *name;
        std::vector<double> areas; // rounded, by left edge
    } bars[] = {{"bars", {200, 200}}, {"bars_far", {200, 200, std::round(kPi * 25)}}};
    for (const auto &c : bars) {
        const std::vector<Region> rs = regions(readFile(dir + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".dxf")));
        std::vector<double> areas;
        for (const Region &r : rs)
            areas.push_back(std::round(r.area()));
        EXPECT_EQ(areas, c.areas) << c.name;
        EXPECT_TRUE(overlappingSections(rs).pairs.empty()) << c.name;
    }
}

// Outlines drawn over each other are named: two that cross, two that share
// a stretch of edge while one reaches into the other, a small one reaching
// out of a larger one, a thin bar across another, and a hole of an L reaching
// out through its notch. Outlines that touch along an edge (joined into
// one), at a corner or not at all are not.
TEST(DxfSection, OverlappingOutlinesAreNamed)
{
    std::vector<Loop> loops;
    auto rect = [&](double x0, double y0, double x1, double y1) {
        loops.push_back(Loop{{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}});
    };
    rect(0, 10, 30, 20);     // 0 ┐ a cross
    rect(10, 0, 20, 30);     // 1 ┘
    rect(100, 0, 110, 10);   // 2 ┐ along one edge, into the other
    rect(105, 0, 115, 10);   // 3 ┘
    rect(200, 0, 240, 40);   // 4 ┐ a small one reaching out of a larger one
    rect(220, 10, 250, 20);  // 5 ┘
    rect(300, 14, 330, 16);  // 6 ┐ a thin bar across another, no corner inside
    rect(301, 0, 303, 30);   // 7 ┘
    rect(400, 0, 410, 10);   // 8: two side by side, joined
    rect(410, 0, 420, 10);
    rect(500, 0, 510, 10);   // 9 ┐ corner to corner
    rect(510, 10, 520, 20);  // 10 ┘
    rect(600, 0, 610, 10);   // 11 ┐ apart
    rect(611, 0, 620, 10);   // 12 ┘
    loops.push_back(Loop{{{700, 0, 0}, {740, 0, 0}, {740, 20, 0}, {720, 20, 0}, {720, 40, 0}, {700, 40, 0}}}); // 13: an L
    rect(705, 15, 730, 25);  // its hole, out through the notch
    const std::vector<Region> rs = regions(loops);
    ASSERT_EQ(rs.size(), 14u);
    EXPECT_EQ(rs[8].bounds(), QRectF(400, 0, 20, 10));
    EXPECT_EQ(rs[13].holes.size(), 1u);
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {13, 13}};
    const Overlaps got = overlappingSections(rs);
    EXPECT_EQ(got.pairs, expected);
    EXPECT_TRUE(got.complete);
}

// Strips 1 wide, n across crossing n up, every one across crossing every
// one up: n² overlaps. 2,000 strips are counted whole (a million pairs);
// 2,200 need more comparisons than the check may make, so it says it
// stopped short, and what it found is fewer than the 1,210,000 there are,
// each a strip across and one up.
TEST(DxfSection, OverlapsBeyondTheBudgetAreSaidToBeALowerBound)
{
    for (const int n : {1000, 1100}) {
        std::vector<Loop> loops;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * i + 0.5, b = 2 * i + 1.5, len = 2 * n;
            loops.push_back(Loop{{{0, a, 0}, {len, a, 0}, {len, b, 0}, {0, b, 0}}});
            loops.push_back(Loop{{{a, 0, 0}, {b, 0, 0}, {b, len, 0}, {a, len, 0}}});
        }
        const std::vector<Region> rs = regions(loops);
        ASSERT_EQ(rs.size(), size_t(2 * n));
        const Overlaps got = overlappingSections(rs);
        auto across = [&](int k) { return rs[size_t(k)].bounds().left() == 0; };
        for (const auto &[i, j] : got.pairs)
            ASSERT_NE(across(i), across(j)) << i << " " << j;
        if (n == 1000) {
            EXPECT_TRUE(got.complete);
            EXPECT_EQ(got.pairs.size(), 1'000'000u);
        } else {
            EXPECT_FALSE(got.complete);
            EXPECT_GT(got.pairs.size(), 0u);
            EXPECT_LT(got.pairs.size(), 1'210'000u);
        }
    }
}

// Lines drawn twice (once each way) and an outline drawn twice: each
// counts once, and the square of loose lines still closes.
TEST(DxfSection, DuplicatedEntitiesCountOnce)
{
    Drawing d;
    auto line = [&](double x0, double y0, double x1, double y1) {
        Entity e;
        e.kind = EntityKind::Line;
        e.vertices = {{x0, y0, 0}, {x1, y1, 0}};
        d.entities.push_back(e);
    };
    line(0, 0, 40, 0);
    line(40, 0, 0, 0);
    line(40, 0, 40, 40);
    line(40, 40, 0, 40);
    line(0, 40, 0, 0);
    Entity hole;
    hole.kind = EntityKind::Polyline;
    hole.closed = true;
    hole.vertices = {{10, 10, 0}, {30, 10, 0}, {30, 30, 0}, {10, 30, 0}};
    d.entities.push_back(hole);
    std::reverse(hole.vertices.begin(), hole.vertices.end());
    d.entities.push_back(hole);
    const std::vector<Region> rs = regions(d);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].holes.size(), 1u);
    EXPECT_DOUBLE_EQ(rs[0].area(), 1600 - 400);
}

// Texts in the drawing's code page (GB 2312 before the 2007 format, UTF-8
// from it on), MTEXT formatting, and the entity kinds a CAD library writes.
TEST(DxfReader, TextsAndEntitiesFromACadLibrary)
{
    const QString body = QStringLiteral(R"PY(
for version, name in (("R2000", "_r2000"), ("R2010", "_r2010")):
    doc = ezdxf.new(version)
    if version == "R2000":
        doc.header["$DWGCODEPAGE"] = "ANSI_936"
    doc.layers.add("轮廓")
    msp = doc.modelspace()
    msp.add_text("型材 60系列", dxfattribs={"height": 3.5, "layer": "轮廓"}).set_placement((5, 6))
    msp.add_mtext("{\\fSimSun|b0;第一行}\\P第二行 %%c20", dxfattribs={"char_height": 2.5}).set_location((0, 50))
    msp.add_arc((0, 0), 10, 0, 90)
    msp.add_line((1, 2), (3, 4), dxfattribs={"layer": "轮廓"})
    msp.add_point((9, 9))
    doc.saveas(path.replace(".dxf", name + ".dxf"))
)PY");
    const QString path = scratch(QStringLiteral("texts.dxf"));
    const auto run = fx::shelltest::runPython(QStringLiteral("import sys, ezdxf\npath = sys.argv[1]\n") + body, {path});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    for (const char *suffix : {"_r2000", "_r2010"}) {
        const Drawing d = readFile(scratch(QStringLiteral("texts%1.dxf").arg(QLatin1String(suffix))));
        ASSERT_EQ(d.entities.size(), 4u) << suffix; // the point is passed over
        EXPECT_EQ(d.entities[0].kind, EntityKind::Text);
        EXPECT_EQ(d.entities[0].text, QStringLiteral("型材 60系列")) << suffix;
        EXPECT_EQ(d.entities[0].layer, QStringLiteral("轮廓")) << suffix;
        EXPECT_DOUBLE_EQ(d.entities[0].cx, 5);
        EXPECT_DOUBLE_EQ(d.entities[0].height, 3.5);
        EXPECT_EQ(d.entities[1].text, QStringLiteral("第一行\n第二行 Ø20")) << suffix;
        EXPECT_EQ(d.entities[1].alignV, 2); // top left
        EXPECT_EQ(d.entities[2].kind, EntityKind::Arc);
        EXPECT_EQ(d.entities[2].bounds(), QRectF(0, 0, 10, 10));
        EXPECT_EQ(d.entities[3].kind, EntityKind::Line);
    }
}

// Hand-written files: mirrored arcs and polylines (extrusion 0,0,-1), and the
// faults a user's file may have.
TEST(DxfReader, MirroredEntitiesAndBrokenFiles)
{
    const Drawing d = fromText("0\nSECTION\n2\nENTITIES\n"
                               "0\nARC\n8\n0\n10\n-10\n20\n0\n40\n5\n50\n0\n51\n90\n230\n-1\n"
                               "0\nLWPOLYLINE\n90\n2\n70\n1\n10\n-20\n20\n0\n42\n1\n10\n-40\n20\n0\n42\n1\n230\n-1.0\n"
                               "0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(d.entities.size(), 2u);
    // The arc from 0° to 90° about (-10, 0) seen from below is the arc about
    // (10, 0) from 90° to 180°.
    EXPECT_DOUBLE_EQ(d.entities[0].cx, 10);
    EXPECT_DOUBLE_EQ(d.entities[0].startAngle, 90);
    EXPECT_DOUBLE_EQ(d.entities[0].endAngle, 180);
    // A byte order mark before the first group code is no fault.
    EXPECT_EQ(fromText("\xEF\xBB\xBF" "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n10\n0\n20\n0\n40\n1\n0\nENDSEC\n").entities.size(), 1u);
    const std::vector<Loop> loops = closedLoops(d);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_NEAR(loops[0].signedArea(), -kPi * 100, 1e-9); // a disc, now clockwise
    EXPECT_EQ(loops[0].bounds(), QRectF(20, -10, 20, 20));

    struct Bad {
        const char *what;
        QByteArray bytes;
        const char *message;
    } bad[] = {
        {"binary", QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22), "二进制"},
        {"no entities", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n", "ENTITIES"},
        {"code not a number", "0\nSECTION\n2\nENTITIES\nX\nLINE\n", "第 5 行"},
        {"bad coordinate", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1.5.5\n0\nENDSEC\n", "第 8 行"},
        {"cut short", "0\nSECTION\n2\nENTITIES\n0\n", "缺少值"},
        {"empty", "", "ENTITIES"},
    };
    for (const Bad &b : bad) {
        try {
            parse(b.bytes);
            ADD_FAILURE() << b.what;
        } catch (const DxfError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(b.message))) << b.what << ": " << e.what();
        }
    }
    EXPECT_THROW(readFile(scratch(QStringLiteral("missing.dxf"))), DxfError);
}

// A polyline side whose bulge is a round-off residue (as a drawing program
// writes a straight side) is straight: a 60 × 40 bar and a 60 × 40 × 2 tube
// keep their own figures (taken for arcs of a radius of 10^17 they gave Ix of
// 43 cm⁴ for 32, or a negative one). A bulge too large to place an arc refuses
// the file, naming its line, instead of dropping the outline without a word.
TEST(DxfSection, BulgeResiduesAreStraightSidesAndBulgesBeyondAnArcAreRefused)
{
    auto rectangle = [](double x0, double y0, double x1, double y1, const char *bulge) {
        QByteArray t = "0\nLWPOLYLINE\n90\n4\n70\n1\n";
        const double pts[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (const auto &p : pts)
            t += "10\n" + QByteArray::number(p[0]) + "\n20\n" + QByteArray::number(p[1]) + "\n42\n" + bulge + "\n";
        return t;
    };
    auto file = [](const QByteArray &entities) { return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n"; };
    for (const char *residue : {"6.1e-17", "1.2e-16", "-1.2e-16", "1e-200", "2e-6"}) {
        SCOPED_TRACE(residue);
        const std::vector<Region> bar = regions(parse(file(rectangle(0, 0, 60, 40, residue))));
        ASSERT_EQ(bar.size(), 1u);
        expectProperties(massProperties(bar[0]), composite({{0, 0, 60, 40}}), "bar");
        const std::vector<Region> tube =
            regions(parse(file(rectangle(0, 0, 60, 40, residue) + rectangle(2, 2, 58, 38, residue))));
        ASSERT_EQ(tube.size(), 1u);
        EXPECT_EQ(tube[0].holes.size(), 1u);
        expectProperties(massProperties(tube[0]), hollow({{1, 0, 0, 60, 40}, {-1, 2, 2, 58, 38}}), "tube");
    }
    for (const char *huge : {"1e7", "-1e160", "2e6"}) {
        SCOPED_TRACE(huge);
        try {
            parse(file(rectangle(0, 0, 60, 40, huge)));
            ADD_FAILURE() << "read";
        } catch (const DxfError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("凸度太大"))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("第 16 行"))) << e.what();
        }
    }
}

// The picture: lines where the outline is, white inside and outside, and the
// window selection leaving out what does not lie wholly inside.
TEST(DxfRender, DrawsTheOutlineInItsWindow)
{
    int argc = 1;
    char arg0[] = "dxf_tests";
    char *argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);
    const Drawing d = fromText("0\nSECTION\n2\nENTITIES\n"
                               "0\nLWPOLYLINE\n90\n4\n70\n1\n10\n0\n20\n0\n10\n100\n20\n0\n10\n100\n20\n50\n10\n0\n20\n50\n"
                               "0\nCIRCLE\n10\n300\n20\n25\n40\n10\n"
                               "0\nENDSEC\n0\nEOF\n");
    const QImage all = renderImage(d, d.bounds(), QSize(320, 100));
    const QImage part = renderImage(d, QRectF(-10, -10, 120, 70), QSize(240, 140), {Qt::black, Qt::black, 1, QRectF(-10, -10, 120, 70), {}});
    auto dark = [](const QImage &img, int x, int y) { return qGray(img.pixel(x, y)) < 160; };
    // 320 px for 310 units across: the rectangle's left edge at x≈0, bottom at y≈99.
    EXPECT_TRUE(dark(all, 0, 60) || dark(all, 1, 60));
    EXPECT_FALSE(dark(all, 50, 60));
    // Only the rectangle: 2 px per unit, the window 10 units wider on each side.
    EXPECT_TRUE(dark(part, 20, 60) || dark(part, 21, 60));
    EXPECT_FALSE(dark(part, 120, 70));
    EXPECT_TRUE(dark(part, 120, 120) || dark(part, 120, 119));
    int darkRight = 0;
    for (int x = 221; x < 240; ++x)
        for (int y = 0; y < 140; ++y)
            darkRight += dark(part, x, y);
    EXPECT_EQ(darkRight, 0);
    all.save(scratch(QStringLiteral("render_all.png")));
}

// The length a picture draws, worked by hand: a 30-40-50 line, a circle of
// radius 10, a quarter arc of radius 4 and a polyline's half circle of
// radius 1, at a scale of 2 (texts draw no line).
TEST(DxfRender, LengthDrawnAndCrossingPolylines)
{
    const Drawing d = fromText("0\nSECTION\n2\nENTITIES\n"
                               "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n30\n21\n40\n"
                               "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n10\n"
                               "0\nARC\n8\n0\n10\n0\n20\n0\n40\n4\n50\n0\n51\n90\n"
                               "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n"
                               "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n5\n1\nA\n"
                               "0\nENDSEC\n0\nEOF\n");
    QTransform t;
    t.scale(2, -2);
    EXPECT_NEAR(drawnLength(d, t), 2 * (50 + 2 * kPi * 10 + 2 * kPi + kPi), 1e-9);

    // An open polyline of 3000 random vertices crossing itself everywhere is
    // drawn (black and white, not one patch), telling its progress on the way.
    QByteArray text = "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n3000\n70\n0\n";
    unsigned seed = 1;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) / 65536u % 1000u; };
    for (int i = 0; i < 3000; ++i)
        text += "10\n" + QByteArray::number(next()) + "\n20\n" + QByteArray::number(next()) + "\n";
    text += "0\nENDSEC\n0\nEOF\n";
    const Drawing crossing = parse(text);
    std::vector<double> reports;
    RenderStyle style;
    style.progress = [&](double done) { reports.push_back(done); };
    const QImage image = renderImage(crossing, crossing.bounds(), QSize(400, 400), style);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(ink, image.width() * image.height() / 4);
    EXPECT_LT(ink, image.width() * image.height());
    ASSERT_EQ(reports.size(), 3u); // after each thousand lines
    EXPECT_NEAR(reports.back(), 1, 1e-9);
    // A report that throws stops the drawing there.
    struct Stop {};
    style.progress = [](double done) { if (done > 0.5) throw Stop{}; };
    EXPECT_THROW(renderImage(crossing, crossing.bounds(), QSize(400, 400), style), Stop);
}

// Outlines as shops draw them: ends that miss each other by a hair close,
// and the gaps wider than rounding are named on the outline; gaps that are
// a real opening in the drawing stay open.
TEST(DxfSection, SmallGapsCloseAndAreNamed)
{
    // A 100 mm square of loose lines whose top line stops 0.001 mm short of
    // the corner, as a file written by a CAD library.
    const Drawing d = writeWithEzdxf(QStringLiteral("gap.dxf"), QStringLiteral(R"PY(
doc = ezdxf.new("R2000")
msp = doc.modelspace()
msp.add_line((0, 0), (100, 0))
msp.add_line((100, 0), (100, 100))
msp.add_line((100, 100), (0.001, 100))
msp.add_line((0, 100), (0, 0))
doc.saveas(path)
)PY"));
    const std::vector<Region> rs = regions(d);
    ASSERT_EQ(rs.size(), 1u);
    ASSERT_EQ(rs[0].gaps().size(), 1u);
    EXPECT_NEAR(rs[0].gaps()[0].width, 0.001, 1e-12);
    EXPECT_NEAR(rs[0].gaps()[0].x, 0.0005, 1e-12);
    EXPECT_NEAR(rs[0].gaps()[0].y, 100, 1e-12);
    EXPECT_NEAR(rs[0].area(), 10000, 0.1);

    // Squares 100 wide as open polylines or loose lines, with gaps of several widths.
    auto openSquare = [](double gap) {
        Entity e;
        e.kind = EntityKind::Polyline;
        e.vertices = {{gap, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}};
        return e;
    };
    auto line = [](double x0, double y0, double x1, double y1) {
        Entity e;
        e.kind = EntityKind::Line;
        e.vertices = {{x0, y0, 0}, {x1, y1, 0}};
        return e;
    };
    struct Case {
        const char *what;
        std::vector<Entity> entities;
        size_t loops;
        std::vector<double> gaps; // widths named
    } cases[] = {
        {"a polyline ending short of its start", {openSquare(0.001)}, 1, {0.001}},
        {"a gap at the level of rounding", {openSquare(1e-5)}, 1, {}},
        {"a gap of a tenth of a millimetre", {openSquare(0.1)}, 1, {0.1}},
        {"an opening of a millimetre", {openSquare(1)}, 0, {}},
        {"two corners missed", {line(0, 0, 99.998, 0), line(100, 0, 100, 100), line(100, 100, 0, 100), line(0, 100, 0, 0.003)}, 1, {0.002, 0.003}},
        // Each end lies on the other line's side, which runs on past it by a
        // hair: the outline closes there, with no gap to name.
        {"two corners overshot", {line(0, 0, 100, 0.002), line(100, 0, 100, 100), line(100, 100, 0, 100), line(0, 100.003, 0, 0)}, 1, {}},
        // In a drawing 150 high, a line shorter than the widest gap that closes.
        {"a short line is no outline of its own", {line(0, 0, 0.05, 0), line(200, 0, 200, 150)}, 0, {}},
    };
    for (const Case &c : cases) {
        Drawing dc;
        dc.entities = c.entities;
        const std::vector<Loop> loops = closedLoops(dc);
        ASSERT_EQ(loops.size(), c.loops) << c.what;
        if (loops.empty())
            continue;
        std::vector<double> widths;
        for (const ClosedGap &g : loops[0].gaps)
            widths.push_back(g.width);
        std::sort(widths.begin(), widths.end());
        ASSERT_EQ(widths.size(), c.gaps.size()) << c.what;
        for (size_t k = 0; k < widths.size(); ++k)
            EXPECT_NEAR(widths[k], c.gaps[k], 1e-9) << c.what;
        EXPECT_NEAR(std::abs(loops[0].signedArea()), 10000, 1) << c.what;
    }
}

// Lines that do not close are told, never dropped unseen: a 60 × 40 × 2
// tube whose outer outline is four LINEs missing its top left corner by
// 0.05, 0.2 or 1 mm, its chamber a closed polyline, alone (gaps up to
// 60/1000 = 0.06 mm close) and in a 420 × 297 border with a title block
// and its divider lines (up to 0.42 mm close). A gap that closes is named
// on the tube; one that does not leaves an open chain that nearly closes,
// with its opening, and the chamber alone lies inside it (in the border the
// chamber is a hole of the border's section: the chain that nearly closes
// is all there is to tell, and it lies in the material of the border's
// section, which says so). Also: two corners missed, a side missing (a U,
// no outline at all), a bar in the chamber; three ends at a point (lines
// drawn from the tube's corners, a border of lines broken at its title block).
TEST(DxfSection, OpenLinesAreToldWithTheSectionsInsideThem)
{
    const QString dir = writeDrawings(QStringLiteral("open"), QStringLiteral(R"PY(
def tube(msp, gap, second=0, side=False, bar=False):
    msp.add_line((100, 100), (160, 100))
    msp.add_line((160, 100), (160, 140))
    if not side:
        msp.add_line((160, 140), (100 + gap, 140))
    msp.add_line((100, 140), (100, 100 + second))
    rect(msp, 102, 102, 158, 138)
    if bar:
        rect(msp, 120, 115, 140, 125)
for gap in ("0.05", "0.2", "1"):
    for sheet in (0, 1):
        doc = ezdxf.new("R2000", units=4)
        msp = doc.modelspace()
        if sheet:
            rect(msp, 0, 0, 420, 297)
            rect(msp, 240, 0, 420, 56)
            msp.add_line((240, 28), (420, 28)); msp.add_line((290, 0), (290, 56))
            msp.add_text("截面图", dxfattribs={"height": 5}).set_placement((300, 35))
        tube(msp, float(gap))
        doc.saveas("%s/gap%s_%d.dxf" % (folder, gap, sheet))
for name, args in (("two", dict(gap=0.2, second=0.3)), ("side", dict(gap=0, side=True)), ("bar", dict(gap=0.2, bar=True))):
    doc = ezdxf.new("R2000", units=4)
    tube(doc.modelspace(), **args)
    doc.saveas("%s/%s.dxf" % (folder, name))
# Three ends at a point: extension lines drawn from the tube's bottom corners;
# a sheet border of lines broken where the title block's lines meet it.
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
tube(msp, 0)
msp.add_line((100, 100), (100, 85)); msp.add_line((160, 100), (160, 85)); msp.add_line((100, 88), (160, 88))
doc.saveas("%s/corner.dxf" % folder)
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
for a, b in (((0, 0), (240, 0)), ((240, 0), (420, 0)), ((420, 0), (420, 56)), ((420, 56), (420, 297)), ((420, 297), (0, 297)), ((0, 297), (0, 0)),
             ((240, 0), (240, 56)), ((240, 56), (420, 56)), ((240, 28), (420, 28))):
    msp.add_line(a, b)
rect(msp, 100, 150, 160, 190); rect(msp, 102, 152, 158, 188)
doc.saveas("%s/broken_border.dxf" % folder)
)PY"));

    constexpr double kNone = -1;
    const struct {
        const char *file;
        double closedGap;      // the gap named on the tube when it closes, else kNone
        size_t lines;          // lines left open
        double opening;        // the widest opening of the chain that nearly closes, else kNone
        QPointF at;            // where it is
        std::vector<double> inside; // areas of the sections inside it
        std::vector<double> holding = {}; // areas of the sections whose material holds it
    } cases[] = {
        {"gap0.05_0", 0.05, 0, kNone, {}, {}},
        {"gap0.2_0", kNone, 1, 0.2, {100.1, 140}, {2016}},
        {"gap1_0", kNone, 1, 1, {100.5, 140}, {2016}},
        {"gap0.05_1", 0.05, 2, kNone, {}, {}},
        {"gap0.2_1", 0.2, 2, kNone, {}, {}},
        // The sheet less the title block and the chamber: 124740 − 10080 − 2016;
        // with the border read as a line, the chamber lies inside the tube left open.
        {"gap1_1", kNone, 3, 1, {100.5, 140}, {2016}, {112644}},
        // Two chains (the left line alone, the rest), missing two corners.
        {"two", kNone, 2, 0.3, {100, 100.15}, {2016}},
        // The chamber with the bar as its hole (as drawn, with no wall
        // around), and the bar with the chamber's outline read as a line.
        {"bar", kNone, 1, 0.2, {100.1, 140}, {1816, 200}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const Drawing d = readFile(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf"));
        const Outlines o = outlines(d);
        std::vector<Region> rs;
        for (const SectionChoice &choice : sectionChoices(o.loops).sections)
            rs.push_back(choice.region);
        const auto tube = std::find_if(rs.begin(), rs.end(), [](const Region &r) { return r.bounds() == QRectF(100, 100, 60, 40); });
        if (c.closedGap != kNone) {
            ASSERT_NE(tube, rs.end());
            ASSERT_EQ(tube->gaps().size(), 1u);
            EXPECT_NEAR(tube->gaps()[0].width, c.closedGap, 1e-9);
            EXPECT_NEAR(tube->area(), 384, 0.05);
        } else {
            EXPECT_EQ(tube, rs.end());
        }
        int lines = 0, nearly = 0;
        for (const OpenChain &chain : o.open) {
            lines += chain.chains;
            if (chain.nearlyClosed()) {
                ++nearly;
                EXPECT_NEAR(chain.widestGap().width, c.opening, 1e-9);
                EXPECT_NEAR(chain.widestGap().x, c.at.x(), 1e-9);
                EXPECT_NEAR(chain.widestGap().y, c.at.y(), 1e-9);
            }
        }
        EXPECT_EQ(size_t(lines), c.lines);
        EXPECT_EQ(nearly, c.opening == kNone ? 0 : 1);
        std::vector<double> inside;
        const std::vector<int> in = sectionsInOpenChains(rs, o.open);
        ASSERT_EQ(in.size(), rs.size());
        for (size_t i = 0; i < rs.size(); ++i)
            if (in[i] >= 0) {
                inside.push_back(rs[i].area());
                EXPECT_TRUE(o.open[size_t(in[i])].nearlyClosed());
            }
        std::sort(inside.rbegin(), inside.rend());
        EXPECT_EQ(inside, c.inside);
        std::vector<double> holding;
        const std::vector<int> holds = sectionsHoldingOpenChains(rs, o.open);
        ASSERT_EQ(holds.size(), rs.size());
        for (size_t i = 0; i < rs.size(); ++i)
            if (holds[i] >= 0) {
                holding.push_back(std::round(rs[i].area()));
                EXPECT_NEAR(o.open[size_t(holds[i])].widestGap().width, c.opening, 1e-9);
            }
        EXPECT_EQ(holding, c.holding);
    }
    // A tube with a side missing is no outline that nearly closes, but its
    // chamber lies inside it all the same.
    const Outlines side = outlines(readFile(dir + QStringLiteral("/side.dxf")));
    ASSERT_EQ(side.open.size(), 1u);
    EXPECT_FALSE(side.open[0].nearlyClosed());
    EXPECT_NEAR(side.open[0].widestGap().width, 60, 1e-9);
    EXPECT_EQ(sectionsInOpenChains(regions(side.loops), side.open), std::vector<int>{0});

    // Where a third line ends at an outline's corner the outline may stay
    // open: then its chamber is never offered as if it stood alone.
    const Outlines corner = outlines(readFile(dir + QStringLiteral("/corner.dxf")));
    const std::vector<Region> cornerSections = regions(corner.loops);
    const std::vector<int> cornerIn = sectionsInOpenChains(cornerSections, corner.open);
    bool tubeClosed = false, chamberTold = false;
    for (size_t i = 0; i < cornerSections.size(); ++i) {
        const Region &r = cornerSections[i];
        tubeClosed = tubeClosed || (r.bounds() == QRectF(100, 100, 60, 40) && std::abs(r.area() - 384) < 1e-6);
        if (std::abs(r.area() - 2016) < 1e-6) {
            EXPECT_GE(cornerIn[i], 0) << "the chamber offered as a section of its own";
            chamberTold = cornerIn[i] >= 0;
        }
    }
    EXPECT_TRUE(tubeClosed || chamberTold);
    // A border of lines broken at the title block: the tube inside is offered whole.
    const SectionChoices broken = sectionChoices(closedLoops(readFile(dir + QStringLiteral("/broken_border.dxf"))));
    EXPECT_TRUE(std::any_of(broken.sections.begin(), broken.sections.end(), [](const SectionChoice &c) {
        return c.region.bounds() == QRectF(100, 150, 60, 40) && c.region.holes.size() == 1 && std::abs(c.region.area() - 384) < 1e-6;
    }));
}

// A line left open that nearly closes and crosses a section's material or
// lies in it is told on that section, as it may be a profile drawn open;
// lines that touch or only run beside the material or lie in its holes are
// not, nor lines that are no outline: a centre line, a leader with a
// shoulder, an L-shaped centre mark, a U (they enclose an area across their
// opening, but do not nearly close). A plate 100 × 20 (a tube 100 × 20 × 2
// where it has a hole) and one open polyline or arc.
TEST(DxfSection, OpenLinesInASectionsMaterialAreTold)
{
    auto polyline = [](std::vector<Vertex> v, bool closed = false) {
        Entity e;
        e.kind = EntityKind::Polyline;
        e.vertices = std::move(v);
        e.closed = closed;
        return e;
    };
    const Entity plate = polyline({{0, 0, 0}, {100, 0, 0}, {100, 20, 0}, {0, 20, 0}}, true);
    const Entity chamber = polyline({{2, 2, 0}, {98, 2, 0}, {98, 18, 0}, {2, 18, 0}}, true);
    const struct {
        const char *what;
        std::vector<Entity> entities;
        bool held;
    } cases[] = {
        {"an outline open at a corner across the top edge", {plate, polyline({{40, 10, 0}, {40, 50, 0}, {60, 50, 0}, {60, 10, 0}, {41, 10, 0}})}, true},
        {"an outline open at a corner in the plate", {plate, polyline({{40, 5, 0}, {40, 15, 0}, {60, 15, 0}, {60, 5, 0}, {41, 5, 0}})}, true},
        {"a circle drawn as an arc with an opening in the plate", {plate, polyline({{46, 10, 1}, {54, 10, 0.9}, {46.1, 10.9, 0}})}, true},
        {"an outline open at a corner across the tube's wall into its chamber",
         {plate, chamber, polyline({{40, 10, 0}, {40, 30, 0}, {60, 30, 0}, {60, 10, 0}, {41, 10, 0}})}, true},
        {"an outline open at a corner standing on the top edge",
         {plate, polyline({{40, 20, 0}, {40, 50, 0}, {60, 50, 0}, {60, 20, 0}, {41, 20, 0}})}, false},
        {"an outline open at a corner along the plate's edges, outside",
         {plate, polyline({{0, 30, 0}, {0, 0, 0}, {100, 0, 0}, {100, 30, 0}, {1, 30, 0}})}, false},
        {"an outline open at a corner in the tube's chamber", {plate, chamber, polyline({{40, 5, 0}, {40, 15, 0}, {60, 15, 0}, {60, 5, 0}, {41, 5, 0}})}, false},
        {"a centre line across", {plate, polyline({{50, -10, 0}, {50, 30, 0}})}, false},
        {"a leader with a shoulder across", {plate, polyline({{30, 10, 0}, {70, 40, 0}, {90, 40, 0}})}, false},
        {"an L-shaped centre mark across", {plate, polyline({{50, -10, 0}, {50, 10, 0}, {110, 10, 0}})}, false},
        {"a U across the top edge, its ends in the plate", {plate, polyline({{40, 10, 0}, {40, 50, 0}, {60, 50, 0}, {60, 10, 0}})}, false},
        {"a half circle in the plate", {plate, polyline({{40, 5, 1}, {60, 5, 0}})}, false},
    };
    for (const auto &c : cases) {
        Drawing d;
        d.entities = c.entities;
        const Outlines o = outlines(d);
        const std::vector<Region> rs = regions(o.loops);
        ASSERT_EQ(rs.size(), 1u) << c.what;
        ASSERT_EQ(o.open.size(), 1u) << c.what;
        EXPECT_EQ(sectionsHoldingOpenChains(rs, o.open), std::vector<int>{c.held ? 0 : -1}) << c.what;
    }
}

// Gaps are bridged where an outline's two ends face each other alone: a
// rectangle with every corner missed is still measured, while loose strokes
// lying near each other (a sketch, an exploded hatch), a ring of strokes that
// is more gap than line and a gap with a third end beside it close nothing.
TEST(DxfSection, StrayStrokesAreNoSectionsWhileGappedOutlinesClose)
{
    const Drawing d = writeWithEzdxf(QStringLiteral("strokes.dxf"), QStringLiteral(R"PY(
import random
doc = ezdxf.new("R2000")
msp = doc.modelspace()
rng = random.Random(7)
for i in range(6000):  # strokes 1 to 6 long over 200 x 200
    x, y, a, l = rng.uniform(0, 200), rng.uniform(0, 200), rng.uniform(0, 2 * math.pi), rng.uniform(1, 6)
    msp.add_line((x, y), (x + l * math.cos(a), y + l * math.sin(a)))
# 100 x 50 with each corner missed (joined at its own size: gaps up to 0.1 close)
msp.add_line((850.03, 0), (950, 0))
msp.add_line((950, 0.02), (950, 50))
msp.add_line((949.96, 50), (850, 50))
msp.add_line((850, 49.975), (850, 0))
# a ring of six strokes 2 long with gaps of 0.78 between them
for k in range(6):
    a0, a1 = k * math.pi / 3, (k + 1) * math.pi / 3
    mid = (a0 + a1) / 2
    cx, cy = 900 + 2.51 * math.cos(mid), 300 + 2.51 * math.sin(mid)
    dx, dy = -math.sin(mid), math.cos(mid)
    msp.add_line((cx - dx, cy - dy), (cx + dx, cy + dy))
# a square whose one gap has a stray stroke's end beside it
msp.add_lwpolyline([(800.5, 500), (850, 500), (850, 550), (800, 550), (800, 500)])
msp.add_line((800.2, 500.6), (790, 510))
msp.add_line((0, 1000), (1000, 1000))  # far above the rest: it widens no gap
doc.saveas(path)
)PY"));
    ASSERT_EQ(d.entities.size(), 6000u + 4 + 6 + 3);
    const std::vector<Region> rs = regions(d);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_NEAR(rs[0].area(), 5000, 1);
    EXPECT_NEAR(rs[0].bounds().left(), 850, 1e-9);
    std::vector<double> widths;
    for (const ClosedGap &g : rs[0].gaps())
        widths.push_back(g.width);
    std::sort(widths.begin(), widths.end());
    ASSERT_EQ(widths.size(), 4u);
    const double expected[] = {0.02, 0.025, 0.03, 0.04};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(widths[k], expected[k], 1e-9);

    // The joining reports its progress, and a report that throws ends it.
    std::vector<double> reports;
    closedLoops(d, {}, [&](double done) { reports.push_back(done); });
    ASSERT_GE(reports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GE(reports.front(), 0);
    EXPECT_LE(reports.back(), 1);
    struct Stop {};
    EXPECT_THROW(closedLoops(d, {}, [](double done) { if (done >= 0.5) throw Stop{}; }), Stop);

    // More pieces than a section drawing has, loose lines and closed
    // outlines alike: refused, saying how many; texts do not count.
    Drawing many;
    for (size_t i = 0; i <= kMaxPieces; ++i) {
        Entity e;
        if (i % 2) {
            e.kind = EntityKind::Circle;
            e.cx = double(i % 1000);
            e.cy = double(i / 1000);
            e.radius = 0.25;
        } else {
            e.vertices = {{double(i % 1000), double(i / 1000), 0}, {i % 1000 + 0.5, double(i / 1000), 0}};
        }
        many.entities.push_back(e);
    }
    Entity text;
    text.kind = EntityKind::Text;
    text.text = QStringLiteral("截面");
    many.entities.push_back(text);
    try {
        closedLoops(many);
        ADD_FAILURE() << "not refused";
    } catch (const DxfError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("图形中有 100001 条直线、圆弧、多段线和圆,多于截面图形可有的 100000 条,不能从中找出截面。"));
    }
    many.entities.erase(many.entities.end() - 2);
    EXPECT_EQ(closedLoops(many).size(), kMaxPieces / 2);
}

// Outlines drawn side by side, sharing a piece of an edge, are one section
// (two rectangles, a T of a flange on a web, a ring of four bars, an L with
// its notch filled); outlines touching at a corner stay apart, and an
// outline inside another touching its edge is a hole open to that edge.
TEST(DxfSection, TouchingOutlinesJoinIntoOneSection)
{
    const Drawing d = writeWithEzdxf(QStringLiteral("touching.dxf"), QStringLiteral(R"PY(
doc = ezdxf.new("R2000")
msp = doc.modelspace()
def rect(x0, y0, x1, y1):
    msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)
rect(0, 0, 50, 100); rect(50, 0, 80, 100)                       # side by side
rect(200, 90, 260, 100); rect(225, 0, 235, 90)                  # T
rect(400, 0, 460, 10); rect(400, 50, 460, 60); rect(400, 10, 410, 50); rect(450, 10, 460, 50)  # ring
msp.add_lwpolyline([(600, 0), (660, 0), (660, 20), (620, 20), (620, 60), (600, 60)], close=True)
rect(620, 20, 660, 60)                                          # the L's notch
rect(800, 0, 820, 20); rect(820, 20, 840, 40)                   # corner to corner
rect(900, 0, 960, 40); rect(905, 5, 955, 40)                    # a channel open at the top
doc.saveas(path)
)PY"));
    const std::vector<Region> rs = regions(d);
    ASSERT_EQ(rs.size(), 7u);
    struct Case {
        const char *shape;
        size_t index, holes;
        Expected e;
    } cases[] = {
        {"side by side", 0, 0, composite({{0, 0, 80, 100}})},
        {"T", 1, 0, composite({{200, 90, 260, 100}, {225, 0, 235, 90}})},
        {"ring", 2, 1, composite({{400, 0, 460, 10}, {400, 50, 460, 60}, {400, 10, 410, 50}, {450, 10, 460, 50}})},
        {"L and notch", 3, 0, composite({{600, 0, 660, 60}})},
        {"channel", 6, 1, composite({{900, 0, 905, 40}, {955, 0, 960, 40}, {905, 0, 955, 5}})},
    };
    for (const Case &c : cases) {
        const Region &s = rs[c.index];
        EXPECT_EQ(s.holes.size(), c.holes) << c.shape;
        expectProperties(massProperties(s), c.e, c.shape, false);
    }
    EXPECT_EQ(rs[4].bounds(), QRectF(800, 0, 20, 20));
    EXPECT_EQ(rs[5].bounds(), QRectF(820, 20, 20, 20));
    EXPECT_TRUE(rs[2].contains(405, 30));
    EXPECT_FALSE(rs[2].contains(430, 30)); // the ring's hole
}

// Ten thousand unit squares side by side (one left out: a hole) join into
// one section, each set of outlines tried once: with a rectangle over the
// corner square sharing an edge with its neighbour above, the set does not
// join cleanly and every outline stays a section of its own (trying the set
// again for each of them took minutes). The joining reports its progress
// all along and a report that throws ends it. Two outlines of 8,000
// corners each side by side would take more comparisons than the reader
// allows: refused with a message.
TEST(DxfSection, ManyOutlinesSideBySideJoinOnceWithinTheBudget)
{
    auto square = [](double x0, double y0, double x1, double y1) {
        return Loop{{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}};
    };
    std::vector<Loop> grid;
    for (int i = 0; i < 100 * 100; ++i)
        if (i != 50 * 100 + 50)
            grid.push_back(square(i % 100, i / 100, i % 100 + 1, i / 100 + 1));
    std::vector<double> reports;
    const std::vector<Region> joined = regions(grid, -1, [&](double done) { reports.push_back(done); });
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].bounds(), QRectF(0, 0, 100, 100));
    ASSERT_EQ(joined[0].holes.size(), 1u);
    EXPECT_EQ(joined[0].holes[0].bounds(), QRectF(50, 50, 1, 1));
    EXPECT_NEAR(joined[0].area(), 9999, 1e-9);
    // Nesting and grouping report a few times; the joining of the 40,000
    // edges every thousand or so.
    EXPECT_GE(reports.size(), 100u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    struct Stop {};
    size_t calls = 0;
    EXPECT_THROW(regions(grid, -1, [&](double) { if (++calls == 50) throw Stop{}; }), Stop);

    std::vector<Loop> over = grid;
    over.push_back(square(-1, 0, 0.5, 1));
    EXPECT_EQ(regions(over).size(), grid.size() + 1);

    // Both counter-clockwise, sharing the edge from (0, 0) to (100, 0).
    Loop below{{{0, 0, 0}}}, above{{{100, 0, 0}}};
    for (int k = 0; k <= 8000; ++k) {
        below.vertices.push_back({k / 80.0, -1.0 - (k % 2), 0});
        above.vertices.push_back({100.0 - k / 80.0, 1.0 + (k % 2), 0});
    }
    below.vertices.push_back({100, 0, 0});
    above.vertices.push_back({0, 0, 0});
    try {
        regions({below, above});
        ADD_FAILURE() << "two outlines of 8,000 corners side by side were joined";
    } catch (const DxfError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("图形中并排相接的轮廓太多"))) << e.what();
    }
}

// $INSUNITS: the unit's size and name, and a drawing taken into millimetres.
TEST(DxfReader, UnitsOfTheHeader)
{
    struct Case {
        int code;
        double millimetres;
        const char *name;
    } cases[] = {{0, 0, ""}, {1, 25.4, "英寸"}, {2, 304.8, "英尺"}, {4, 1, "毫米"}, {5, 10, "厘米"}, {6, 1000, "米"}, {99, 0, ""}};
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(millimetresPerUnit(c.code), c.millimetres) << c.code;
        EXPECT_EQ(unitName(c.code), QString::fromUtf8(c.name)) << c.code;
    }
    Drawing d = writeWithEzdxf(QStringLiteral("inches.dxf"), QStringLiteral(R"PY(
doc = ezdxf.new("R2000", units=1)
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (2, 0), (2, 4), (0, 4)], close=True)
msp.add_circle((5, 1), 0.5)
msp.add_text("2x4", dxfattribs={"height": 0.25}).set_placement((0, 5))
doc.saveas(path)
)PY"));
    EXPECT_EQ(d.insUnits, 1);
    scale(d, millimetresPerUnit(d.insUnits));
    const std::vector<Region> rs = regions(d);
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[0].bounds(), QRectF(0, 0, 50.8, 101.6));
    EXPECT_NEAR(rs[1].area(), kPi * 12.7 * 12.7, 1e-9);
    EXPECT_DOUBLE_EQ(d.entities[2].height, 6.35);
}

// Drawings whose coordinates lie far beyond their own size: the grid that
// finds meeting ends must not overflow (a fuzzing finding), and nothing
// closes.
TEST(DxfSection, CoordinatesFarBeyondTheDrawingsSize)
{
    QFile f(QStringLiteral(FX_SOURCE_DIR "/platform/dxf/tests/data/far_from_its_size.dxf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray cases[] = {
        f.readAll(), // two lines of no length at x = 10¹²
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n-1e308\n20\n0\n11\n1e308\n21\n1e308\n0\nLINE\n10\n1e308\n20\n1e308\n11\n-1e308\n21\n0\n0\nENDSEC\n",
        "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n70\n0\n10\n1e18\n20\n-1e18\n10\n1e18\n20\n-1e18\n42\n1\n10\n1e18\n20\n-1e18\n0\nENDSEC\n",
    };
    for (const QByteArray &bytes : cases) {
        const Drawing d = parse(bytes);
        EXPECT_TRUE(closedLoops(d).empty()) << bytes.toStdString();
        EXPECT_TRUE(regions(d).empty());
    }
}

// Block references written by ezdxf, read as the entities they place: the
// 60 × 40 × 2 tube (block base point at its centre) placed as it is, scaled,
// turned, inside another block and arrayed; a quarter disc (an arc, or a
// polyline's bulge) mirrored, so its arc must turn the other way; a circle
// scaled unequally (an ellipse). Expected figures by hand.
TEST(DxfReader, BlockReferencesPlaceTheirEntities)
{
    const QString dir = writeDrawings(QStringLiteral("blocks"), QStringLiteral(R"PY(
def new():
    doc = ezdxf.new("R2000")
    doc.layers.add("型材")
    tube = doc.blocks.new("TUBE", base_point=(30, 20))
    rect(tube, 0, 0, 60, 40); rect(tube, 2, 2, 58, 38)
    tube.add_text("60x40", dxfattribs={"height": 2}).set_placement((2, 42))
    quarter = doc.blocks.new("QUARTER")
    quarter.add_arc((0, 0), 10, 0, 90); quarter.add_line((0, 10), (0, 0)); quarter.add_line((0, 0), (10, 0))
    quarterp = doc.blocks.new("QUARTERP")
    quarterp.add_lwpolyline([(0, 0, 0, 0, 0), (10, 0, 0, 0, math.tan(math.pi / 8)), (0, 10, 0, 0, 0)], format="xyseb", close=True)
    nest = doc.blocks.new("NEST")
    nest.add_blockref("TUBE", (100, 0), dxfattribs={"rotation": 90})
    circ = doc.blocks.new("CIRC")
    circ.add_circle((0, 0), 10)
    return doc
cases = {
    "plain": ("TUBE", (200, 100), {"layer": "型材"}),
    "scaled": ("tube", (0, 0), {"xscale": 2, "yscale": 2}),
    "rotated": ("TUBE", (50, 50), {"rotation": 90}),
    "nested": ("NEST", (10, 10), {"xscale": 0.5, "yscale": 0.5}),
    "array": ("TUBE", (0, 0), {"rotation": 90, "xscale": 0.5, "yscale": 0.5, "column_count": 3, "row_count": 2,
                               "column_spacing": 100, "row_spacing": 80}),
    "quarter": ("QUARTER", (300, 0), {}),
    "mirrored": ("QUARTER", (400, 0), {"xscale": -1}),
    "mirrored_turned": ("QUARTER", (500, 0), {"xscale": -1, "rotation": 90}),
    "mirrored_bulge": ("QUARTERP", (600, 0), {"xscale": -1}),
    "unequal": ("CIRC", (0, 0), {"xscale": 2, "yscale": 1}),
}
for name, (block, at, attribs) in cases.items():
    doc = new()
    doc.modelspace().add_blockref(block, at, dxfattribs=attribs)
    doc.saveas("%s/%s.dxf" % (folder, name))
)PY"));
    auto read = [&](const char *name) { return readFile(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".dxf")); };
    // The tube centred at (x, y), w wide and h high, its wall t thick.
    auto tube = [](double x, double y, double w, double h, double t) {
        return hollow({{1, x - w / 2, y - h / 2, x + w / 2, y + h / 2}, {-1, x - w / 2 + t, y - h / 2 + t, x + w / 2 - t, y + h / 2 - t}});
    };
    struct Case {
        const char *file;
        Expected e;
    } tubes[] = {
        {"plain", tube(200, 100, 60, 40, 2)},  // A 384, Ix 102272, Iy 193152
        {"scaled", tube(0, 0, 120, 80, 4)},     // the block's name in other letters
        {"rotated", tube(50, 50, 40, 60, 2)},   // Ix and Iy change places
        {"nested", tube(60, 10, 20, 30, 1)},    // turned in its block at (100, 0), the block halved at (10, 10)
    };
    for (const Case &c : tubes) {
        const std::vector<Region> rs = regions(read(c.file));
        ASSERT_EQ(rs.size(), 1u) << c.file;
        EXPECT_EQ(rs[0].holes.size(), 1u) << c.file;
        expectProperties(massProperties(rs[0]), c.e, c.file);
    }
    EXPECT_NEAR(massProperties(regions(read("plain"))[0]).ixx, 102272, 1e-6);
    // The block's texts and layers: entities on layer 0 take the reference's.
    const Drawing plain = read("plain");
    ASSERT_EQ(plain.entities.size(), 3u);
    EXPECT_EQ(plain.entities[0].layer, QStringLiteral("型材"));
    const Drawing turned = read("rotated");
    const Entity &label = turned.entities[2];
    ASSERT_EQ(label.kind, EntityKind::Text);
    // (2, 42) from the base point (30, 20) is (−28, 22); turned by 90° (−22, −28).
    EXPECT_NEAR(label.cx, 28, 1e-9);
    EXPECT_NEAR(label.cy, 22, 1e-9);
    EXPECT_NEAR(label.rotation, 90, 1e-9);
    EXPECT_DOUBLE_EQ(read("scaled").entities[2].height, 4);
    EXPECT_TRUE(plain.passedOver.empty());

    // Three columns 100 apart and two rows 80 apart (the spacing is not
    // scaled), turned by 90° with the tubes at half size: cell (c, r) lies at
    // (−80 r, 100 c).
    const std::vector<Region> array = regions(read("array"));
    ASSERT_EQ(array.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const int row = 1 - i / 3, column = i % 3;
        expectProperties(massProperties(array[size_t(i)]), tube(-80.0 * row, 100.0 * column, 20, 30, 1), "array cell");
    }

    // Quarter discs of radius 10 (0° to 90°): the centroid lies 4r/3π from
    // each straight side; mirrored in x the quarter lies from 90° to 180°.
    const double off = 40 / (3 * kPi);
    struct Quarter {
        const char *file;
        double cx, cy;
    } quarters[] = {
        {"quarter", 300 + off, off},
        {"mirrored", 400 - off, off},
        {"mirrored_turned", 500 - off, -off}, // mirrored, then turned by 90°
        {"mirrored_bulge", 600 - off, off},
    };
    for (const Quarter &h : quarters) {
        const std::vector<Region> rs = regions(read(h.file));
        ASSERT_EQ(rs.size(), 1u) << h.file;
        const MassProperties m = massProperties(rs[0]);
        expectNear(m.area, 25 * kPi, "area", h.file);
        expectNear(m.cx, h.cx, "cx", h.file);
        expectNear(m.cy, h.cy, "cy", h.file);
    }

    // A circle scaled 2 : 1 is an ellipse, drawn in 1° pieces: its area
    // within 1e-4 of π·20·10.
    const std::vector<Region> ellipse = regions(read("unequal"));
    ASSERT_EQ(ellipse.size(), 1u);
    EXPECT_NEAR(ellipse[0].area(), kPi * 200, kPi * 200 * 1e-4);
    EXPECT_NEAR(ellipse[0].bounds().width(), 40, 1e-9);
    EXPECT_NEAR(ellipse[0].bounds().height(), 20, 1e-9);
}

// Blocks that would place more than the reader takes are refused before
// anything is placed (a small file of nested arrays), as are blocks that
// insert themselves or nest too deep; entities passed over that may bound an
// outline are counted by kind, every placement counted.
TEST(DxfReader, BlockLimitsAndEntitiesPassedOver)
{
    auto refusal = [](const QByteArray &bytes) {
        try {
            parse(bytes);
        } catch (const DxfError &e) {
            return e.message();
        }
        return QString();
    };
    // A line in A, A in B 100 × 100 times, B in C 100 × 100 times: 10⁸ lines
    // from a file of a few hundred bytes, told as the number placed (the
    // references were counted too: "200010001").
    const QByteArray nested = "0\nSECTION\n2\nBLOCKS\n"
                              "0\nBLOCK\n2\nA\n70\n0\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDBLK\n"
                              "0\nBLOCK\n2\nB\n70\n0\n10\n0\n20\n0\n0\nINSERT\n2\nA\n10\n0\n20\n0\n70\n100\n71\n100\n44\n2\n45\n2\n0\nENDBLK\n"
                              "0\nBLOCK\n2\nC\n70\n0\n10\n0\n20\n0\n0\nINSERT\n2\nB\n10\n0\n20\n0\n70\n100\n71\n100\n44\n300\n45\n300\n0\nENDBLK\n"
                              "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nC\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
    EXPECT_TRUE(refusal(nested).startsWith(QStringLiteral("图形中的块参照共放置 100000000 个图元,多于可以读入的 100000 个")))
        << refusal(nested).toStdString();
    // One line arrayed 300 × 300 times places 90,000 lines, within the
    // limit (it was told as 180,000 and refused); 317 × 317 = 100,489 are not.
    auto lines = [](int side) {
        return "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n70\n0\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDBLK\n0\nENDSEC\n"
               "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA\n10\n0\n20\n0\n70\n" +
            QByteArray::number(side) + "\n71\n" + QByteArray::number(side) + "\n44\n2\n45\n2\n0\nENDSEC\n0\nEOF\n";
    };
    EXPECT_EQ(parse(lines(300)).entities.size(), 90000u);
    EXPECT_TRUE(refusal(lines(317)).startsWith(QStringLiteral("图形中的块参照共放置 100489 个图元,多于可以读入的 100000 个")))
        << refusal(lines(317)).toStdString();
    // An empty block arrayed 10⁹ × 10⁹ times places nothing, yet is refused
    // for the number of times it is placed, told as a whole number (it was
    // "1e+18"); arrays of it nested ten deep (10¹⁸⁰ placements and more)
    // too, their count held within the range of numbers.
    EXPECT_TRUE(refusal("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nE\n70\n0\n0\nENDBLK\n0\nENDSEC\n"
                        "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nE\n70\n1000000000\n71\n1000000000\n0\nENDSEC\n")
                    .startsWith(QStringLiteral("图形中的块参照共插入块 1000000000000000000 次,多于可以读入的 100000 次")));
    QByteArray deepArrays = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA0\n70\n0\n0\nLINE\n11\n1\n0\nENDBLK\n";
    for (int level = 1; level <= 10; ++level)
        deepArrays += "0\nBLOCK\n2\nA" + QByteArray::number(level) + "\n70\n0\n0\nINSERT\n2\nA" + QByteArray::number(level - 1) +
            "\n70\n1000000000\n71\n1000000000\n0\nENDBLK\n";
    deepArrays += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA10\n0\nENDSEC\n";
    const QRegularExpression whole(QStringLiteral("^图形中的块参照共放置 [0-9]{181,} 个图元,多于可以读入的 100000 个"));
    EXPECT_TRUE(whole.match(refusal(deepArrays)).hasMatch()) << refusal(deepArrays).toStdString();
    deepArrays.replace("A0\n70\n0\n0\nLINE\n11\n1\n0\nENDBLK", "A0\n70\n0\n0\nENDBLK");
    for (int level = 11; level <= 40; ++level)
        deepArrays.replace("0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA" + QByteArray::number(level - 1),
                           "0\nBLOCK\n2\nA" + QByteArray::number(level) + "\n70\n0\n0\nINSERT\n2\nA" + QByteArray::number(level - 1) +
                               "\n70\n1000000000\n71\n1000000000\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA" +
                               QByteArray::number(level));
    const QRegularExpression topped(QStringLiteral("^图形中的块参照共插入块 [0-9]{300,} 次,"));
    EXPECT_TRUE(topped.match(refusal(deepArrays)).hasMatch()) << refusal(deepArrays).toStdString();
    // A polyline of 20,000 vertices placed 60 times.
    QByteArray many = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nP\n70\n0\n10\n0\n20\n0\n0\nLWPOLYLINE\n70\n0\n";
    for (int i = 0; i < 20000; ++i)
        many += "10\n" + QByteArray::number(i) + "\n20\n0\n";
    many += "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nP\n70\n60\n44\n1\n0\nENDSEC\n";
    EXPECT_TRUE(refusal(many).startsWith(QStringLiteral("图形中的块参照共放置 1200000 个多段线顶点,多于可以读入的 1000000 个")))
        << refusal(many).toStdString();
    // A block inserting itself, directly or through another.
    for (const QByteArray &blocks : {QByteArray("0\nBLOCK\n2\nS\n70\n0\n0\nINSERT\n2\nS\n0\nENDBLK\n"),
                                     QByteArray("0\nBLOCK\n2\nS\n70\n0\n0\nINSERT\n2\nT\n0\nENDBLK\n"
                                                "0\nBLOCK\n2\nT\n70\n0\n0\nLINE\n11\n1\n0\nINSERT\n2\ns\n0\nENDBLK\n")})
        EXPECT_TRUE(refusal("0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nS\n0\nENDSEC\n")
                        .contains(QStringLiteral("插入了它自身")))
            << blocks.toStdString();
    // Scales multiplied through nested blocks beyond the range of numbers.
    EXPECT_TRUE(refusal("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nL\n0\nLINE\n11\n1\n0\nENDBLK\n"
                        "0\nBLOCK\n2\nM\n0\nINSERT\n2\nL\n41\n1e200\n42\n1e200\n0\nENDBLK\n0\nENDSEC\n"
                        "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nM\n41\n1e200\n42\n1e200\n0\nENDSEC\n")
                    .contains(QStringLiteral("超出数值范围")));
    // Blocks nested 100 deep are read, 101 deep refused.
    auto chain = [](int depth) {
        QByteArray b = "0\nSECTION\n2\nBLOCKS\n";
        for (int i = 1; i < depth; ++i)
            b += "0\nBLOCK\n2\nB" + QByteArray::number(i) + "\n0\nINSERT\n2\nB" + QByteArray::number(i + 1) + "\n10\n1\n0\nENDBLK\n";
        b += "0\nBLOCK\n2\nB" + QByteArray::number(depth) + "\n0\nLINE\n11\n1\n0\nENDBLK\n0\nENDSEC\n";
        return b + "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB1\n0\nENDSEC\n";
    };
    const Drawing deep = parse(chain(kMaxBlockDepth));
    ASSERT_EQ(deep.entities.size(), 1u);
    EXPECT_DOUBLE_EQ(deep.entities[0].vertices[0].x, kMaxBlockDepth - 1); // each level moved 1 along x
    EXPECT_TRUE(refusal(chain(kMaxBlockDepth + 1)).contains(QStringLiteral("块嵌套超过 100 层")));

    // Passed over: a hatch and a spline in a block placed 2 × 2 times, an
    // ellipse drawn, an external reference arrayed 3 times, a block never
    // defined; a point and a dimension are no outline and are not counted.
    const Drawing skipped = parse("0\nSECTION\n2\nBLOCKS\n"
                                  "0\nBLOCK\n2\nH\n70\n0\n0\nHATCH\n8\n0\n0\nSPLINE\n8\n0\n0\nLINE\n11\n1\n0\nENDBLK\n"
                                  "0\nBLOCK\n2\nX\n70\n4\n1\nother.dwg\n0\nENDBLK\n0\nENDSEC\n"
                                  "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nH\n70\n2\n71\n2\n44\n5\n45\n5\n"
                                  "0\nELLIPSE\n0\nPOINT\n0\nDIMENSION\n0\nINSERT\n2\nX\n70\n3\n0\nINSERT\n2\nNOPE\n0\nENDSEC\n");
    std::vector<std::pair<QString, size_t>> counts;
    for (const PassedOver &p : skipped.passedOver)
        counts.emplace_back(p.kind, p.count);
    EXPECT_EQ(counts, (std::vector<std::pair<QString, size_t>>{{QStringLiteral("填充图案(HATCH)"), 4},
                                                                {QStringLiteral("样条曲线(SPLINE)"), 4},
                                                                {QStringLiteral("椭圆(ELLIPSE)"), 1},
                                                                {QStringLiteral("外部参照(INSERT)"), 3},
                                                                {QStringLiteral("未定义的块参照(INSERT)"), 1}}));
    EXPECT_EQ(skipped.entities.size(), 4u); // the block's line, 2 × 2 times
}

// Lines ending on a profile's corner leave its outline closed: the 40 × 30 ×
// 4 angle, the 50 × 10 flat bar, the 40 × 40 × 4 T and the 60 × 40 × 2 tube,
// each drawn as one LINE a side, with a 28 mm leader from a corner, with a
// leader with a shoulder (two lines) or with a hand-drawn dimension
// (extension lines from the two ends of the bottom edge, running on below
// the dimension line drawn between them), alone and in a 420 × 297 sheet
// with a title block. Each offers the profile with the figures of its
// rectangles; the leader, the shoulder and the dimension's three lines are
// told as lines left open, none of them as an outline that nearly closes.
// Where three ends met at the corner the profile stayed open, and the
// sheet (or the tube's chamber) was the section.
TEST(DxfSection, LinesEndingOnACornerLeaveTheOutlineClosed)
{
    const QString dir = scratch(QStringLiteral("corners"));
    QDir().mkpath(dir);
    const struct {
        const char *name;
        Expected figures;
        QRectF bounds;
        size_t holes;
    } shapes[] = {
        {"angle", composite({{100, 100, 140, 104}, {100, 104, 104, 130}}), QRectF(100, 100, 40, 30), 0},
        {"flat", composite({{100, 100, 150, 110}}), QRectF(100, 100, 50, 10), 0},
        {"tee", composite({{100, 136, 140, 140}, {118, 100, 122, 136}}), QRectF(100, 100, 40, 40), 0},
        {"tube", hollow({{1, 100, 100, 160, 140}, {-1, 102, 102, 158, 138}}), QRectF(100, 100, 60, 40), 1},
    };
    const struct {
        const char *extra;
        int lines; // told as left open
    } extras[] = {{"leader", 1}, {"shoulder", 1}, {"extension", 3}};
    QStringList names;
    for (const auto &shape : shapes)
        for (const auto &extra : extras)
            for (const char *frame : {"n", "1"})
                names << QStringLiteral("%1_lines_%2_%3").arg(QLatin1String(shape.name), QLatin1String(frame), QLatin1String(extra.extra));
    const auto run = fx::shelltest::runPython(QStringLiteral("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')\n"),
                                              QStringList{QStringLiteral(FX_SOURCE_DIR "/platform/dxf/tests/solids_in_a_sheet.py"), dir} + names);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QRectF sheet(0, 0, 420, 297);
    for (const auto &shape : shapes)
        for (const auto &extra : extras)
            for (const bool inSheet : {false, true}) {
                const QString file = QStringLiteral("%1_lines_%2_%3").arg(QLatin1String(shape.name), QLatin1String(inSheet ? "1" : "n"),
                                                                          QLatin1String(extra.extra));
                SCOPED_TRACE(file.toStdString());
                const Outlines o = outlines(readFile(dir + QLatin1Char('/') + file + QStringLiteral(".dxf")));
                const SectionChoices got = sectionChoices(o.loops);
                const bool tube = shape.holes > 0;
                // Alone a solid is the one section as drawn; a tube, or a
                // sheet, reads two ways.
                if (inSheet)
                    EXPECT_EQ(got.twoWay, std::vector<QRectF>{sheet});
                else if (tube)
                    EXPECT_EQ(got.twoWay, std::vector<QRectF>{shape.bounds});
                else
                    EXPECT_TRUE(got.twoWay.empty());
                // Sheet (and the tube's chamber), profile, title block; alone
                // the profile (and its chamber).
                EXPECT_EQ(got.sections.size(), size_t(inSheet ? (tube ? 4 : 3) : (tube ? 2 : 1)));
                const auto profile = std::find_if(got.sections.begin(), got.sections.end(), [&](const SectionChoice &c) {
                    return c.region.bounds() == shape.bounds && c.region.holes.size() == shape.holes;
                });
                ASSERT_NE(profile, got.sections.end());
                EXPECT_TRUE(profile->region.gaps().empty());
                expectProperties(massProperties(profile->region), shape.figures, file.toStdString());
                int lines = 0;
                for (const OpenChain &c : o.open) {
                    lines += c.chains;
                    EXPECT_FALSE(c.nearlyClosed());
                }
                EXPECT_EQ(lines, extra.lines + (inSheet ? 3 : 0)); // and the title block's three dividers
                std::vector<Region> rs;
                for (const SectionChoice &c : got.sections)
                    rs.push_back(c.region);
                EXPECT_EQ(sectionsInOpenChains(rs, o.open), std::vector<int>(rs.size(), -1));
                EXPECT_EQ(sectionsHoldingOpenChains(rs, o.open), std::vector<int>(rs.size(), -1));
            }
}

// A frame closed against a profile's edge: the 40 × 30 × 4 angle, the
// 50 × 10 flat bar and the 60 × 40 × 2 tube drawn as lines, each with a
// dimension whose extension lines run 12 mm down from the two ends of its
// bottom edge and stop at the dimension line's ends, and the 40 × 40 × 4 T
// drawn as two touching rectangles. The frame is a face joined to the
// profile as the T's flange is to its web, and nothing tells the two
// apart: each section joined so is offered whole (the angle and its 40 ×
// 12 frame: 264 + 480 = 744 mm²; the flat bar 50 × 22; the tube 60 × 52
// less its 56 × 36 chamber, 1104; the T 160 + 144 = 304) and each part on
// its own in the whole's reading, after every reading (the frame below the
// profile first, by bottom edge; the tube with its chamber as a hole).
// Drawn alone the whole is the one section as drawn. In a 420 × 297 sheet
// with a title block (180 × 56 in its corner, its three dividers left
// open) the sheet as drawn holds the profile and frame as holes, and with
// the border left out the whole stands beside the title block; the T in a
// sheet border alone the same. The parts of the whole read with the border
// left out are offered as those of the whole alone are.
TEST(DxfSection, AFrameClosedAgainstAProfileReadsWholeAndInParts)
{
    const QString dir = scratch(QStringLiteral("snapped"));
    QDir().mkpath(dir);
    const QStringList names{QStringLiteral("angle_lines_n_snapped"), QStringLiteral("flat_lines_n_snapped"),
                            QStringLiteral("tube_lines_n_snapped"),  QStringLiteral("tee_rects_n"),
                            QStringLiteral("angle_lines_1_snapped"), QStringLiteral("flat_lines_1_snapped"),
                            QStringLiteral("tube_lines_1_snapped"),  QStringLiteral("tee_rects_0")};
    const auto run = fx::shelltest::runPython(QStringLiteral("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')\n"),
                                              QStringList{QStringLiteral(FX_SOURCE_DIR "/platform/dxf/tests/solids_in_a_sheet.py"), dir} + names);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    struct Offered {
        Expected figures;
        QRectF bounds;
        Reading reading;
        int partOf;
        size_t joined, holes;
    };
    const Expected angle = composite({{100, 100, 140, 104}, {100, 104, 104, 130}});
    const Expected tube = hollow({{1, 100, 100, 160, 140}, {-1, 102, 102, 158, 138}});
    const Expected titleBlock = composite({{240, 0, 420, 56}});
    const QRectF sheet(0, 0, 420, 297), block(240, 0, 180, 56);
    const struct {
        const char *file;
        std::vector<Offered> sections;
        std::vector<int> wholes;
        size_t drawn; // sections as drawn, those of regions()
    } cases[] = {
        {"angle_lines_n_snapped",
         {{composite({{100, 88, 140, 100}, {100, 100, 140, 104}, {100, 104, 104, 130}}), QRectF(100, 88, 40, 42), Reading::AsDrawn, -1, 2, 0},
          {composite({{100, 88, 140, 100}}), QRectF(100, 88, 40, 12), Reading::AsDrawn, 0, 1, 0},
          {angle, QRectF(100, 100, 40, 30), Reading::AsDrawn, 0, 1, 0}},
         {0},
         1},
        {"flat_lines_n_snapped",
         {{composite({{100, 88, 150, 110}}), QRectF(100, 88, 50, 22), Reading::AsDrawn, -1, 2, 0},
          {composite({{100, 88, 150, 100}}), QRectF(100, 88, 50, 12), Reading::AsDrawn, 0, 1, 0},
          {composite({{100, 100, 150, 110}}), QRectF(100, 100, 50, 10), Reading::AsDrawn, 0, 1, 0}},
         {0},
         1},
        {"tube_lines_n_snapped",
         {{hollow({{1, 100, 88, 160, 140}, {-1, 102, 102, 158, 138}}), QRectF(100, 88, 60, 52), Reading::Wall, -1, 2, 1},
          {composite({{102, 102, 158, 138}}), QRectF(102, 102, 56, 36), Reading::OneLine, -1, 1, 0},
          {composite({{100, 88, 160, 100}}), QRectF(100, 88, 60, 12), Reading::AsDrawn, 0, 1, 0},
          {tube, QRectF(100, 100, 60, 40), Reading::Wall, 0, 1, 1}},
         {0},
         1},
        {"tee_rects_n",
         {{composite({{100, 136, 140, 140}, {118, 100, 122, 136}}), QRectF(100, 100, 40, 40), Reading::AsDrawn, -1, 2, 0},
          {composite({{100, 136, 140, 140}}), QRectF(100, 136, 40, 4), Reading::AsDrawn, 0, 1, 0},
          {composite({{118, 100, 122, 136}}), QRectF(118, 100, 4, 36), Reading::AsDrawn, 0, 1, 0}},
         {0},
         1},
        // The sheet less the title block, the profile and the frame: 124740 − 10080 − 264 − 480.
        {"angle_lines_1_snapped",
         {{hollow({{1, 0, 0, 420, 297}, {-1, 240, 0, 420, 56}, {-1, 100, 88, 140, 104}, {-1, 100, 104, 104, 130}}), sheet, Reading::Wall, -1, 1, 3},
          {composite({{100, 88, 140, 100}, {100, 100, 140, 104}, {100, 104, 104, 130}}), QRectF(100, 88, 40, 42), Reading::OneLine, -1, 2, 0},
          {titleBlock, block, Reading::OneLine, -1, 1, 0},
          {composite({{100, 88, 140, 100}}), QRectF(100, 88, 40, 12), Reading::OneLine, 1, 1, 0},
          {angle, QRectF(100, 100, 40, 30), Reading::OneLine, 1, 1, 0}},
         {1},
         1},
        {"flat_lines_1_snapped",
         {{hollow({{1, 0, 0, 420, 297}, {-1, 240, 0, 420, 56}, {-1, 100, 88, 150, 110}}), sheet, Reading::Wall, -1, 1, 3},
          {composite({{100, 88, 150, 110}}), QRectF(100, 88, 50, 22), Reading::OneLine, -1, 2, 0},
          {titleBlock, block, Reading::OneLine, -1, 1, 0},
          {composite({{100, 88, 150, 100}}), QRectF(100, 88, 50, 12), Reading::OneLine, 1, 1, 0},
          {composite({{100, 100, 150, 110}}), QRectF(100, 100, 50, 10), Reading::OneLine, 1, 1, 0}},
         {1},
         1},
        // As drawn the tube's chamber is an island in the sheet; with the
        // border left out it is the hole of the tube joined with its frame.
        {"tube_lines_1_snapped",
         {{hollow({{1, 0, 0, 420, 297}, {-1, 240, 0, 420, 56}, {-1, 100, 88, 160, 140}}), sheet, Reading::Wall, -1, 1, 3},
          {composite({{102, 102, 158, 138}}), QRectF(102, 102, 56, 36), Reading::Wall, -1, 1, 0},
          {hollow({{1, 100, 88, 160, 140}, {-1, 102, 102, 158, 138}}), QRectF(100, 88, 60, 52), Reading::OneLine, -1, 2, 1},
          {titleBlock, block, Reading::OneLine, -1, 1, 0},
          {composite({{100, 88, 160, 100}}), QRectF(100, 88, 60, 12), Reading::OneLine, 2, 1, 0},
          {tube, QRectF(100, 100, 60, 40), Reading::OneLine, 2, 1, 1}},
         {2},
         2},
        {"tee_rects_0",
         {{hollow({{1, 0, 0, 420, 297}, {-1, 100, 136, 140, 140}, {-1, 118, 100, 122, 136}}), sheet, Reading::Wall, -1, 1, 2},
          {composite({{100, 136, 140, 140}, {118, 100, 122, 136}}), QRectF(100, 100, 40, 40), Reading::OneLine, -1, 2, 0},
          {composite({{100, 136, 140, 140}}), QRectF(100, 136, 40, 4), Reading::OneLine, 1, 1, 0},
          {composite({{118, 100, 122, 136}}), QRectF(118, 100, 4, 36), Reading::OneLine, 1, 1, 0}},
         {1},
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const Outlines o = outlines(readFile(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf")));
        const SectionChoices got = sectionChoices(o.loops);
        EXPECT_EQ(got.wholes, c.wholes);
        ASSERT_EQ(got.sections.size(), c.sections.size());
        for (size_t k = 0; k < c.sections.size(); ++k) {
            const SectionChoice &s = got.sections[k];
            const Offered &e = c.sections[k];
            expectProperties(massProperties(s.region), e.figures, c.file + std::to_string(k), false);
            EXPECT_EQ(s.region.bounds(), e.bounds) << k;
            EXPECT_EQ(s.reading, e.reading) << k;
            EXPECT_EQ(s.partOf, e.partOf) << k;
            EXPECT_EQ(s.joined, e.joined) << k;
            EXPECT_EQ(s.region.holes.size(), e.holes) << k;
        }
        // regions() reads as drawn, without parts.
        const std::vector<Region> drawn = regions(o.loops);
        ASSERT_EQ(drawn.size(), c.drawn);
        for (size_t k = 0; k < drawn.size(); ++k)
            EXPECT_EQ(drawn[k].bounds(), c.sections[k].bounds) << k;
    }
}

// How lines meet in drawings as shops make them. A line whose end lies on
// another's side joins it there (a T drawn as a flange and a web ending on
// its underside, a rectangle whose sides each run on past a corner, a polyline
// ending on its own body, a line ending on an arc), lines that cross pass over
// each other (a centre line across a tube drawn as lines), and lines bounding
// no face are left open: a line linking two outlines, a line across a tube's
// wall from its outer corner to its inner one, a straight line from one
// line's side to another's (a hatch's strokes across a tube's wall, which
// would have filled its chamber).
TEST(DxfSection, LinesJoinWhereTheyEndOnOthers)
{
    auto line = [](double x0, double y0, double x1, double y1) {
        Entity e;
        e.vertices = {{x0, y0, 0}, {x1, y1, 0}};
        return e;
    };
    auto polyline = [](std::vector<Vertex> v) {
        Entity e;
        e.kind = EntityKind::Polyline;
        e.vertices = std::move(v);
        return e;
    };
    auto rectangle = [&](double x0, double y0, double x1, double y1) {
        return std::vector<Entity>{line(x0, y0, x1, y0), line(x1, y0, x1, y1), line(x1, y1, x0, y1), line(x0, y1, x0, y0)};
    };
    auto join = [](std::vector<Entity> a, const std::vector<Entity> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Entity> tube = join(rectangle(100, 100, 160, 140), rectangle(102, 102, 158, 138));
    std::vector<Entity> hatch = tube;
    for (double x = 104; x < 160; x += 6) // strokes across the bottom and top walls
        for (double y : {100.0, 138.0})
            hatch.push_back(line(x, y, x + 1, y + 2));
    const struct {
        const char *what;
        std::vector<Entity> entities;
        std::vector<double> areas; // of the sections of each reading, parts aside, by left edge
        int open;                  // lines left open
    } cases[] = {
        {"a web ending on the flange's underside",
         join(rectangle(100, 136, 140, 140), {line(118, 136, 118, 100), line(118, 100, 122, 100), line(122, 100, 122, 136)}), {304}, 0},
        {"sides running on past a corner",
         {line(0, 0, 51, 0), line(50, 0, 50, 31), line(50, 30, -1, 30), line(0, 30, 0, -1)}, {1500}, 4},
        {"a polyline ending on its own body", {polyline({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {10, 20, 0}, {10, 0, 0}})}, {200}, 1},
        {"a line ending on an arc",
         {polyline({{-10, 0, -1}, {10, 0, 0}}), line(-10, 0, 0, 0), line(0, 0, 10, 0), line(0, 0, 0, 10)}, {50 * kPi}, 0},
        {"a centre line across", join(tube, {line(90, 120, 170, 120)}), {384, 2016}, 1},
        {"a line linking two outlines", join(rectangle(0, 0, 10, 10), join(rectangle(20, 0, 30, 10), {line(10, 10, 20, 10)})), {100, 100}, 1},
        {"a line across the wall from corner to corner", join(tube, {line(100, 100, 102, 102)}), {384, 2016}, 1},
        {"a hatch's strokes across the walls", hatch, {384, 2016}, 20},
        // Two faces of one bounds and area, no copies of each other: both
        // halves kept and joined (one was dropped as a copy, and the other
        // was the one section, half the bar).
        {"a bar cut along its diagonal", join(rectangle(0, 0, 50, 10), {line(0, 0, 50, 10)}), {500}, 0},
        // A chamber that is a face of the lines, enclosed by the parts of
        // the wall: the whole as one solid (60 × 40 = 2400), then, after
        // the parts, the whole with it left out as a hole (2400 − 56 × 36 =
        // 384); the chamber was only ever read as material.
        {"a tube's wall cut at two opposite corners", join(tube, {line(100, 100, 102, 102), line(160, 140, 158, 138)}), {2400, 384}, 0},
        {"a tube drawn as two channels face to face",
         {polyline({{130, 100, 0}, {100, 100, 0}, {100, 140, 0}, {130, 140, 0}}), polyline({{130, 102, 0}, {102, 102, 0}, {102, 138, 0}, {130, 138, 0}}),
          polyline({{130, 100, 0}, {160, 100, 0}, {160, 140, 0}, {130, 140, 0}}), polyline({{130, 102, 0}, {158, 102, 0}, {158, 138, 0}, {130, 138, 0}}),
          line(130, 100, 130, 102), line(130, 138, 130, 140)},
         {2400, 384}, 0},
        // A thermal-break profile drawn as lines: halves 30 × 40 × 2 joined
        // by strips 20 × 4; the space between the strips (20 × 24) is
        // enclosed: 2 · 264 + 2 · 80 + 480 = 1168 whole, 688 without it
        // (between them the halves' chambers, 26 × 36 = 936, each half's
        // outline read as a border line).
        {"a thermal-break profile drawn as lines",
         join(join(join(rectangle(100, 100, 130, 140), rectangle(102, 102, 128, 138)), join(rectangle(150, 100, 180, 140), rectangle(152, 102, 178, 138))),
              join(rectangle(130, 104, 150, 108), rectangle(130, 132, 150, 136))),
         {1168, 936, 936, 688}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d;
        d.entities = c.entities;
        const Outlines o = outlines(d);
        std::vector<Region> rs;
        for (const SectionChoice &s : sectionChoices(o.loops).sections)
            if (s.partOf < 0)
                rs.push_back(s.region);
        std::vector<double> areas;
        for (const Region &r : rs)
            areas.push_back(r.area());
        ASSERT_EQ(areas.size(), c.areas.size());
        for (size_t k = 0; k < areas.size(); ++k)
            EXPECT_NEAR(areas[k], c.areas[k], 1e-9 * c.areas[k]);
        int open = 0;
        for (const OpenChain &chain : o.open)
            open += chain.chains;
        EXPECT_EQ(open, c.open);
    }
}


namespace {

// The drawings named, written by solids_in_a_sheet.py into the scratch
// folder of that name: the folder.
QString drawSolids(const QString &folder, const QStringList &names)
{
    const QString dir = scratch(folder);
    QDir().mkpath(dir);
    const auto run = fx::shelltest::runPython(QStringLiteral("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')\n"),
                                              QStringList{QStringLiteral(FX_SOURCE_DIR "/platform/dxf/tests/solids_in_a_sheet.py"), dir} + names);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return dir;
}

std::vector<Region> regionsOf(const SectionChoices &choices)
{
    std::vector<Region> rs;
    for (const SectionChoice &c : choices.sections)
        rs.push_back(c.region);
    return rs;
}

} // namespace

// Lines left open lying in each section offered, whatever their openings:
// a 60 × 40 × 2 profile with a 2 mm wall across its middle (chambers 27 ×
// 36) drawn as lines with the top line of one chamber left out, alone: the
// profile read without that chamber (2400 − 972 = 1428 mm²) holds its
// three lines (the closed chamber, read as a solid, none); the 60 × 40 × 2
// tube so drawn in a 420 × 297 sheet with a title block: the tube read
// solid with the border left out (2400) holds them, the sheet (they lie in
// its hole) and the title block (its dividers run from its edge to its
// edge) none. Lines drawn against a section hold nothing: a leader from a
// corner or with a shoulder, extension and dimension lines, a bent leader
// and an L-shaped centre mark across a tube, a hatch's strokes across its
// wall; a solid with a line missing lies in the sheet's material. Those
// running out of the tube from its outline make a figure with it, within
// which it lies with its chamber; those running into it (a hatch's
// strokes) join nothing.
TEST(DxfSection, LinesLeftOpenLyingInEachSectionOffered)
{
    const QString dir = drawSolids(QStringLiteral("lying"), {QStringLiteral("chambers_lines_n_chamber"), QStringLiteral("tube_lines_1_chamber"),
                                                             QStringLiteral("tube_lines_1_leader"), QStringLiteral("tube_lines_1_shoulder"),
                                                             QStringLiteral("tube_lines_1_extension"), QStringLiteral("angle_lines_1_missing")});
    auto line = [](double x0, double y0, double x1, double y1) {
        Entity e;
        e.vertices = {{x0, y0, 0}, {x1, y1, 0}};
        return e;
    };
    auto polyline = [](std::vector<Vertex> v, bool closed = false) {
        Entity e;
        e.kind = EntityKind::Polyline;
        e.vertices = std::move(v);
        e.closed = closed;
        return e;
    };
    std::vector<Entity> tube{polyline({{100, 100, 0}, {160, 100, 0}, {160, 140, 0}, {100, 140, 0}}, true),
                             polyline({{102, 102, 0}, {158, 102, 0}, {158, 138, 0}, {102, 138, 0}}, true)};
    std::vector<Entity> across = tube, hatched = tube;
    across.push_back(polyline({{130, 101, 0}, {200, 170, 0}, {240, 170, 0}}));
    across.push_back(polyline({{80, 120, 0}, {130, 120, 0}, {130, 160, 0}}));
    for (double x = 104; x < 160; x += 6)
        hatched.push_back(line(x, 100, x + 1, 102));
    const struct {
        const char *what;
        Drawing drawing;
        std::vector<std::pair<double, int>> held; // area of a section holding lines, how many lines
        int within = 0;                           // sections within a figure of lines left open
    } cases[] = {
        {"chambers_lines_n_chamber", readFile(dir + QStringLiteral("/chambers_lines_n_chamber.dxf")), {{1428, 3}}, 0},
        {"tube_lines_1_chamber", readFile(dir + QStringLiteral("/tube_lines_1_chamber.dxf")), {{2400, 3}}, 0},
        {"tube_lines_1_leader", readFile(dir + QStringLiteral("/tube_lines_1_leader.dxf")), {}, 0},
        {"tube_lines_1_shoulder", readFile(dir + QStringLiteral("/tube_lines_1_shoulder.dxf")), {}, 0},
        {"tube_lines_1_extension", readFile(dir + QStringLiteral("/tube_lines_1_extension.dxf")), {}, 0},
        // The sheet less the title block: 124740 − 10080.
        {"angle_lines_1_missing", readFile(dir + QStringLiteral("/angle_lines_1_missing.dxf")), {{114660, 5}}, 0},
        // Lines touching nothing at their ends drawn across the whole tube
        // leave the outline they cross: neither the tube nor its chamber
        // lies within them (both were marked).
        {"a bent leader and a centre mark across a tube", Drawing{}, {}, 0},
        // The last stroke ends in the wall, in the air, but runs into the
        // tube from its outline: it joins nothing.
        {"a hatch's strokes across a tube's wall", Drawing{}, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d = c.drawing;
        if (std::string(c.what).starts_with("a bent"))
            d.entities = across;
        else if (std::string(c.what).starts_with("a hatch"))
            d.entities = hatched;
        const Outlines o = outlines(d);
        const std::vector<Region> rs = regionsOf(sectionChoices(o.loops));
        // Lines leaving a whole profile and ending in the air (a leader,
        // an extension line) make it no suspect: nothing lies within them.
        const std::vector<int> in = sectionsInOpenFigures(rs, o.figures);
        EXPECT_EQ(std::count_if(in.begin(), in.end(), [](int k) { return k >= 0; }), c.within);
        const std::vector<std::vector<int>> lying = openChainsLyingIn(rs, o.open);
        ASSERT_EQ(lying.size(), rs.size());
        std::vector<std::pair<double, int>> held;
        for (size_t i = 0; i < rs.size(); ++i)
            if (!lying[i].empty()) {
                int lines = 0;
                for (int k : lying[i])
                    lines += o.open[size_t(k)].chains == 1 ? int(o.open[size_t(k)].outline.vertices.size()) - 1 : o.open[size_t(k)].chains;
                held.push_back({std::round(rs[i].area()), lines});
            }
        EXPECT_EQ(held, c.held);
    }
}

// A profile with rounded corners drawn as lines and arcs (the 60 × 40 × 2
// tube, corner radii 5 outside and 3 inside) with a width dimension whose
// extension lines start where its sides run on into the corner arcs, and
// a round tube (Ø50 × 2) drawn as two arcs each, split at 30° and 210°,
// with a diameter frame whose extension lines run on tangent to the
// circle: at those points a line leaves as an arc does, and their order
// round the point followed the last bits of their directions (off the
// axes, and on them where an arc's direction is worked from its chord).
// The rounded tube turned 30° lost its outer outline and its chamber was
// the one section (measured at once); the round tube drawn straight lost
// its outer circle. Now each reads as drawn, alone and in a sheet, turned
// or not: the tube is offered with its figures worked by hand (joined
// with the frame its dimension closes, and on its own; the round one's
// frame shares arcs with it, and stood apart), whatever the turn (its
// principal moments).
//   Rounded tube: A = (60·40 − (4 − π)·5²) − (56·36 − (4 − π)·3²) = 370.265;
//   about its long axis Ix = Σ ± (w·h³/12 − 4·corner), the corner piece (an
//   r × r square less the quarter circle at y0 = h/2 − r) about that axis
//   r·((h/2)³ − y0³)/3 − (π·r⁴/16 + 2·y0·r³/3 + π·r²·y0²/4):
//   312329.0 − 215405.3 = 96923.7; about the other axis alike with w, h
//   swapped.
//   Round tube: A = π·(25² − 23²) = 301.593, I = π·(50⁴ − 46⁴)/64 = 87008.6.
TEST(DxfSection, LinesRunningOnTangentToArcsJoinAtAnyTurn)
{
    QStringList names;
    for (const char *shape : {"rounded_lines_%1_width", "round_lines_%1_diameter"})
        for (const char *frame : {"n", "1"})
            for (const char *turn : {"", "_turned"})
                names << QString::fromLatin1(shape).arg(QLatin1String(frame)) + QLatin1String(turn);
    const QString dir = drawSolids(QStringLiteral("tangent"), names);
    auto roundedIx = [](double w, double h, double r) {
        const double y0 = h / 2 - r;
        const double corner = r * (std::pow(h / 2, 3) - std::pow(y0, 3)) / 3 - (kPi * std::pow(r, 4) / 16 + 2 * y0 * std::pow(r, 3) / 3 + kPi * r * r * y0 * y0 / 4);
        return w * h * h * h / 12 - 4 * corner;
    };
    const double roundedArea = (2400 - (4 - kPi) * 25) - (2016 - (4 - kPi) * 9);
    const double roundedI1 = roundedIx(40, 60, 5) - roundedIx(36, 56, 3), roundedI2 = roundedIx(60, 40, 5) - roundedIx(56, 36, 3);
    EXPECT_NEAR(roundedI2, 96923.7, 0.05);
    const double roundArea = kPi * (25 * 25 - 23 * 23), roundI = kPi * (std::pow(50, 4) - std::pow(46, 4)) / 64;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const Outlines o = outlines(readFile(dir + QLatin1Char('/') + name + QStringLiteral(".dxf")));
        const SectionChoices got = sectionChoices(o.loops);
        const bool round = name.startsWith(QStringLiteral("round_"));
        const auto tube = std::find_if(got.sections.begin(), got.sections.end(), [&](const SectionChoice &c) {
            return c.region.holes.size() == 1 && std::abs(c.region.area() - (round ? roundArea : roundedArea)) < 1e-6;
        });
        ASSERT_NE(tube, got.sections.end());
        EXPECT_TRUE(tube->region.gaps().empty());
        const MassProperties m = massProperties(tube->region);
        EXPECT_NEAR(m.i1, round ? roundI : roundedI1, 1e-6 * m.i1);
        EXPECT_NEAR(m.i2, round ? roundI : roundedI2, 1e-6 * m.i2);
        // The tube and its dimension's frame, against a straight edge or
        // the circle: also the whole.
        EXPECT_GE(tube->partOf, 0);
        // Nothing of the drawing left open but the title block's dividers.
        int lines = 0;
        for (const OpenChain &c : o.open)
            lines += c.chains;
        EXPECT_EQ(lines, name.contains(QStringLiteral("_1_")) ? 3 : 0);
        EXPECT_TRUE(o.rings.empty());
    }
}

// Lines left open that close all the same where no outline was read from
// them (a figure drawn with its lines crossing: faces of no area, set aside)
// are told with where they are, never as an opening of width 0 at the
// drawing's origin; a section lying within them is told so: a bowtie (two
// lines crossing from corner to corner of a 60 × 40 box, its sides closing
// it) with a 5 × 10 bar in its left lobe, and two bowties sharing their
// middle side, the bar in the right lobe, where three chains run between
// the two ends of that side.
TEST(DxfSection, ASectionWithinLinesSetAsideIsTold)
{
    auto line = [](double x0, double y0, double x1, double y1) {
        Entity e;
        e.vertices = {{x0, y0, 0}, {x1, y1, 0}};
        return e;
    };
    auto bar = [](double x0, double y0, double x1, double y1) {
        Entity e;
        e.kind = EntityKind::Polyline;
        e.closed = true;
        e.vertices = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
        return e;
    };
    Drawing bowtie, twoBowties;
    bowtie.entities = {line(0, 0, 60, 40), line(60, 40, 60, 0), line(60, 0, 0, 40), line(0, 40, 0, 0), bar(5, 15, 10, 25)};
    twoBowties.entities = {line(0, 0, 0, 40),   line(0, 0, 60, 40),   line(60, 40, 60, 0), line(60, 0, 0, 40),
                           line(0, 0, -60, 40), line(-60, 40, -60, 0), line(-60, 0, 0, 40), bar(50, 15, 55, 25)};
    {
        const Outlines o = outlines(bowtie);
        ASSERT_EQ(o.open.size(), 1u);
        EXPECT_EQ(o.open[0].chains, 1);
        EXPECT_TRUE(o.open[0].outline.gaps.empty());
        EXPECT_EQ(sectionsInOpenChains(regions(o.loops), o.open), std::vector<int>{0});
    }
    {
        const Outlines o = outlines(twoBowties);
        ASSERT_EQ(o.rings.size(), 1u);
        EXPECT_EQ(o.rings[0].bounds, QRectF(-60, 0, 120, 40));
        EXPECT_TRUE((o.rings[0].at.x == 0 && (o.rings[0].at.y == 0 || o.rings[0].at.y == 40)));
        EXPECT_EQ(sectionsInOpenRings(regions(o.loops), o.rings), std::vector<int>{0});
    }
}

// What lines left open may belong to is decided from what is drawn alone
// (solids_in_a_sheet.py): the lines left open meeting one another, with the
// outlines they touch, are one figure, and a section lying within what the
// figure reaches (its hull, discs across its undrawn sides, the circles of
// its arcs) is told, whatever the missing piece was. Where a leader ends
// on a corner of a profile drawn with a line missing the lines are split
// there, and none of them alone held the chamber (the 60 × 40 × 2 tube
// without its bottom line, the rounded one without its bottom right corner
// arc, the two-chamber profile without its bottom line); the Ø50/46 round
// tube without its lower outer half holds its chamber within its arc's
// circle. The opening named is where the line is missing: the nearest
// corner to a free end that no drawn line runs to from it (not the chord
// to a leader's tip), along the circle where both are ends of arcs of one
// (a round tube drawn as lines of 5°, an arc exploded, too: the chamber a
// 72-gon, ½·72·23²·sin 5° = 1659.79). The tube without its right side
// beside a dimension's frame against its bottom side touches the frame,
// which joins the figure. The same profiles drawn whole with a leader or
// a line running on from a corner lie within nothing: lines leaving a
// whole profile and ending in the air make it no suspect. The 30 × 50 × 3 channel without
// its bottom line, with a dimension's extension lines from its bottom
// corners and the dimension line between their ends, is one face of the
// profile and the frame, nothing left open: its sides run straight on into
// the extension lines at those corners, which is told; drawn whole, its
// corners join three lines, and nothing is told. The tube without its
// bottom side closed by such a frame is the wall of an outline whose sides
// run straight on; its chamber lies in that outline's hole.
TEST(DxfSection, WhatLinesLeftOpenReachIsJudgedFromWhatIsDrawn)
{
    const QString dir =
        drawSolids(QStringLiteral("surround"),
                   {QStringLiteral("tube_lines_n_openleader"), QStringLiteral("rounded_lines_n_openleader"), QStringLiteral("round_lines_n_open"),
                    QStringLiteral("chambers_lines_n_openleader"), QStringLiteral("tube_lines_1_openleader"), QStringLiteral("tube_lines_n_leader"),
                    QStringLiteral("rounded_lines_n_leader"), QStringLiteral("round_lines_n"), QStringLiteral("deepchannel_lines_n_opensnapped"),
                    QStringLiteral("deepchannel_lines_n_snapped"), QStringLiteral("tube_lines_n_openrun"), QStringLiteral("chambers_lines_n_openrun"),
                    QStringLiteral("tube_lines_1_openrun"), QStringLiteral("tube_lines_n_run"), QStringLiteral("round_lines_n_openrun"),
                    QStringLiteral("round_segments_n_open"), QStringLiteral("round_segments_n_openrun"), QStringLiteral("round_segments_n"),
                    QStringLiteral("tube_lines_n_openside"), QStringLiteral("tube_lines_n_opensnapped")});
    const double polygon = 36 * 23 * 23 * std::sin(kPi / 36);
    const ClosedGap lowerHalf{125 + 25 * std::cos(kPi * 5 / 3), 125 + 25 * std::sin(kPi * 5 / 3), 50};
    const double rounded = 2400 - (4 - kPi) * 25 - (2016 - (4 - kPi) * 9);
    const ClosedGap tipOfTheLeader{(160 + 160 + 14 * std::sqrt(2.0)) / 2, (100 + 140 + 14 * std::sqrt(2.0)) / 2,
                                   std::hypot(14 * std::sqrt(2.0), 40 + 14 * std::sqrt(2.0))};
    const struct {
        const char *file;
        std::vector<double> within; // the areas of the sections within a figure
        ClosedGap opening;          // where the figure holding the last of them is open
        std::vector<std::pair<double, double>> joins; // where an outline runs on from one line into another
        std::vector<double> inJoined = {};            // the areas of the sections in the hole of one whose outline so runs on
    } cases[] = {
        {"tube_lines_n_openleader", {2016}, {130, 100, 60}, {}},
        // The corner arc's chord: (155, 100) to (160, 105).
        {"rounded_lines_n_openleader", {2016 - (4 - kPi) * 9}, {157.5, 102.5, 5 * std::sqrt(2.0)}, {}},
        // Along the circle from 210° to 30°: its middle at 300°.
        {"round_lines_n_open", {kPi * 23 * 23}, lowerHalf, {}},
        {"chambers_lines_n_openleader", {972, 972}, {130, 100, 60}, {}},
        {"tube_lines_1_openleader", {2016}, {130, 100, 60}, {}},
        // Whole, with a 28 mm leader from its top right corner: a line
        // leaving a whole profile and ending in the air makes it no suspect.
        {"tube_lines_n_leader", {}, {}, {}},
        {"rounded_lines_n_leader", {}, {}, {}},
        {"round_lines_n", {}, {}, {}},
        {"deepchannel_lines_n_opensnapped", {}, {}, {{100, 100}, {130, 100}}},
        {"deepchannel_lines_n_snapped", {}, {}, {}},
        {"tube_lines_n_openrun", {2016}, {130, 100, 60}, {}},
        {"chambers_lines_n_openrun", {972, 972}, {130, 100, 60}, {}},
        {"tube_lines_1_openrun", {2016}, {130, 100, 60}, {}},
        {"tube_lines_n_run", {}, {}, {}},
        {"round_lines_n_openrun", {kPi * 23 * 23}, lowerHalf, {}},
        {"round_segments_n_open", {polygon}, lowerHalf, {}},
        {"round_segments_n_openrun", {polygon}, lowerHalf, {}},
        {"round_segments_n", {}, {}, {}},
        // The chamber; the frame (60 × 12) the open lines touch shares no
        // area with the tube.
        {"tube_lines_n_openside", {2016}, {160, 120, 40}, {}},
        {"tube_lines_n_opensnapped", {}, {}, {{100, 100}, {160, 100}}, {2016}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const Outlines o = outlines(readFile(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf")));
        const std::vector<Region> rs = regionsOf(sectionChoices(o.loops));
        const std::vector<int> in = sectionsInOpenFigures(rs, o.figures);
        std::vector<double> within;
        ClosedGap last;
        for (size_t i = 0; i < rs.size(); ++i)
            if (in[i] >= 0) {
                within.push_back(rs[i].area());
                const OpenFigure &f = o.figures[size_t(in[i])];
                last = f.openingNear(rs[i]);
                for (int k : f.runsAlong)
                    EXPECT_LT(size_t(k), o.open.size());
            }
        ASSERT_EQ(within.size(), c.within.size());
        for (size_t k = 0; k < within.size(); ++k)
            EXPECT_NEAR(within[k], c.within[k], 1e-6);
        if (c.opening.width > 0) {
            EXPECT_NEAR(last.x, c.opening.x, 1e-6);
            EXPECT_NEAR(last.y, c.opening.y, 1e-6);
            EXPECT_NEAR(last.width, c.opening.width, 1e-6);
        }
        std::vector<std::pair<double, double>> joins;
        for (const FramedOpening &f : o.framed)
            for (const Vertex &v : {f.from, f.to})
                joins.push_back({v.x, v.y});
        std::sort(joins.begin(), joins.end());
        EXPECT_EQ(joins, c.joins);
        const std::vector<int> on = sectionsOnFramedOpenings(rs, o.framed);
        EXPECT_EQ(std::count_if(on.begin(), on.end(), [](int k) { return k >= 0; }), c.joins.empty() ? 0 : 1);
        const std::vector<int> inJoined = sectionsInFramedHoles(rs, on);
        std::vector<double> inJoinedAreas;
        for (size_t i = 0; i < rs.size(); ++i)
            if (inJoined[i] >= 0) {
                inJoinedAreas.push_back(rs[i].area());
                EXPECT_GE(on[size_t(inJoined[i])], 0);
            }
        EXPECT_EQ(inJoinedAreas, c.inJoined);
    }
}

// A frame hanging from one corner of the 40 × 30 × 4 angle (an extension
// line 12 to the right, the dimension line up 30, a line back ending in the
// air) is what may be left of a larger profile: the angle lies within what
// it reaches with the angle it touches, and is told. Lines left open turning
// at many corners are judged without a walk and without a refusal: a circle
// of 1,000 lines without a quarter, with a leader, and 40 squares within
// the circle in that quarter (off the chord across it: within the circle
// its lines bend along) were refused as "未闭合的线转折太多"; now every square
// is told. A whole tube beside one open polyline of 2,500 vertices (a
// zigzag) was refused with it; now the tube is read, and told only where
// the zigzag reaches it.
TEST(DxfSection, LinesLeftOpenAreJudgedWithoutAWalk)
{
    auto line = [](double x0, double y0, double x1, double y1) {
        Entity e;
        e.vertices = {{x0, y0, 0}, {x1, y1, 0}};
        return e;
    };
    auto square = [](double x, double y, double side) {
        Entity e;
        e.kind = EntityKind::Polyline;
        e.closed = true;
        e.vertices = {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
        return e;
    };
    Drawing hanging;
    Entity angle;
    angle.kind = EntityKind::Polyline;
    angle.closed = true;
    angle.vertices = {{100, 100, 0}, {140, 100, 0}, {140, 104, 0}, {104, 104, 0}, {104, 130, 0}, {100, 130, 0}};
    hanging.entities = {angle, line(140, 100, 152, 100), line(152, 100, 152, 130), line(152, 130, 140, 130)};
    {
        const Outlines o = outlines(hanging);
        const std::vector<Region> rs = regionsOf(sectionChoices(o.loops));
        ASSERT_EQ(rs.size(), 1u);
        ASSERT_EQ(o.figures.size(), 1u);
        EXPECT_EQ(o.figures[0].outlines, 1);
        // A frame hanging from the whole angle's corner makes it no suspect.
        EXPECT_EQ(sectionsInOpenFigures(rs, o.figures), std::vector<int>{-1});
        // The free end (140, 130) is open to the angle's corner (140, 104).
        const ClosedGap g = o.figures[0].openingNear(rs[0]);
        EXPECT_EQ(g.x, 140);
        EXPECT_EQ(g.y, 117);
        EXPECT_EQ(g.width, 26);
    }

    Drawing dense;
    for (int i = 250; i < 1000; ++i) {
        const double a = 2 * kPi * i / 1000, b = 2 * kPi * (i + 1) / 1000;
        dense.entities.push_back(line(500 * std::cos(a), 500 * std::sin(a), 500 * std::cos(b), 500 * std::sin(b)));
    }
    dense.entities.push_back(line(500, 0, 520, -20));
    for (int k = 0; k < 40; ++k) // in the quarter left out, off the chord across it
        dense.entities.push_back(square(290 + (k % 8) * 8, 290 + (k / 8) * 8, 4));
    {
        const Outlines o = outlines(dense);
        const std::vector<Region> rs = regionsOf(sectionChoices(o.loops));
        ASSERT_EQ(rs.size(), 40u);
        const std::vector<int> in = sectionsInOpenFigures(rs, o.figures);
        EXPECT_EQ(std::count(in.begin(), in.end(), -1), 0);
    }

    Drawing beside;
    beside.entities = {square(0, 0, 60), square(2, 2, 56)};
    Entity zigzag;
    zigzag.kind = EntityKind::Polyline;
    for (int i = 0; i < 2500; ++i)
        zigzag.vertices.push_back({100 + i * 0.1, i % 2 ? 10.0 : 0.0, 0});
    beside.entities.push_back(zigzag);
    {
        const Outlines o = outlines(beside);
        const std::vector<Region> rs = regionsOf(sectionChoices(o.loops));
        ASSERT_EQ(rs.size(), 2u); // the tube, and its chamber read solid
        EXPECT_EQ(sectionsInOpenFigures(rs, o.figures), std::vector<int>(2, -1));
        EXPECT_TRUE(openChainsNear(rs[0], o.open, 30).empty());
        EXPECT_EQ(openChainsNear(rs[0], o.open, 40), std::vector<int>{0});
    }
}
