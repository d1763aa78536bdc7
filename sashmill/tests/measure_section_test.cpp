// Section properties from a drawing file: the worked rectangle in the
// boxes' texts, the rule that turns principal moments into Ix and Iy, and
// the picture window.
#include "host/testing/shell_run.h"
#include "platform/dxf/dxf.h"
#include "sashmill/core/measure_section.h"

#include <QDir>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

using namespace sashmill;

namespace {

fx::dxf::Region rectangle(double w, double h, double degrees = 0, double x0 = 0, double y0 = 0)
{
    const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    fx::dxf::Region r;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}})
        r.outer.vertices.push_back({x0 + x * c - y * s, y0 + x * s + y * c, 0});
    return r;
}

} // namespace

// The shipped sample of the worked example: a solid rectangle 50 wide and
// 100 high, drawn in millimetres.
TEST(MeasureSection, WorkedRectangleGivesTheBoxTexts)
{
    const fx::dxf::Drawing d = fx::dxf::readFile(QStringLiteral(FX_INSTALL_DIR "/dxf/rect_50x100.dxf"));
    const std::vector<fx::dxf::Region> sections = fx::dxf::regions(d);
    ASSERT_EQ(sections.size(), 1u);
    const SectionMeasure m = MeasureRegion(sections[0]);
    EXPECT_NEAR(m.area, 5000, 1e-9);
    const SectionTexts t = SectionBoxTexts(m);
    const QStringList got{t.area, t.ix, t.iy, t.wx1, t.wx2, t.wy1, t.wy2, t.sx1, t.sx2, t.sy1, t.sy2};
    // The area box is in cm² like the rest of the library (5000 mm²).
    EXPECT_EQ(got, (QStringList{"50", "416.667", "104.167", "83.333", "83.333", "41.667", "41.667", "62.5", "62.5", "31.25",
                                "31.25"}));
    EXPECT_DOUBLE_EQ(m.d, 57.22);
    EXPECT_DOUBLE_EQ(m.window.left(), -57.22);
    EXPECT_DOUBLE_EQ(m.window.right(), 107.22);
    EXPECT_DOUBLE_EQ(m.window.top(), -10);
    EXPECT_DOUBLE_EQ(m.window.bottom(), 110);
    const QImage picture = SectionPicture(d, m);
    EXPECT_EQ(picture.size(), QSize(592, 432));
}

// Ix takes the principal moment whose axis lies nearer the horizontal: the
// first principal direction (the larger moment's) with |y| above 0.5 swaps
// them. A 50 × 100 rectangle turned by the angle has its larger moment's axis
// at that angle.
TEST(MeasureSection, PrincipalMomentsIntoIxAndIy)
{
    const double big = 50.0 * 100 * 100 * 100 / 12, small = 100.0 * 50 * 50 * 50 / 12;
    struct Case {
        double w, h, degrees, ix, iy;
    } cases[] = {
        {50, 100, 0, big, small},   {50, 100, 20, big, small},  {50, 100, 29.9, big, small},
        {50, 100, 30.1, small, big}, {50, 100, 90, small, big}, {50, 100, -45, small, big},
        {100, 50, 0, small, big},   {100, 50, 75, big, small},
    };
    for (const Case &c : cases) {
        const SectionMeasure m = MeasureRegion(rectangle(c.w, c.h, c.degrees, 200, -30));
        EXPECT_NEAR(m.ix, c.ix, 1e-6) << c.w << "x" << c.h << " at " << c.degrees;
        EXPECT_NEAR(m.iy, c.iy, 1e-6) << c.w << "x" << c.h << " at " << c.degrees;
    }
}

// Half sections and extreme fibres of an unsymmetrical section (a T), and
// a section wider than the frame: its picture window grows in height instead
// of cutting it off.
TEST(MeasureSection, UnsymmetricalSectionAndWideWindow)
{
    // T: flange 60 × 10 on a web 10 × 50; centroid 40 − ... computed by hand:
    // A = 600 + 500 = 1100, ȳ = (600·55 + 500·25) / 1100 = 41.3636…
    fx::dxf::Region t;
    t.outer.vertices = {{25, 0, 0}, {35, 0, 0}, {35, 50, 0}, {60, 50, 0}, {60, 60, 0}, {0, 60, 0}, {0, 50, 0}, {25, 50, 0}};
    const SectionMeasure m = MeasureRegion(t);
    const double ybar = (600.0 * 55 + 500.0 * 25) / 1100;
    EXPECT_NEAR(m.yt, 60 - ybar, 1e-9);
    EXPECT_NEAR(m.yb, ybar, 1e-9);
    EXPECT_NEAR(m.xr, 30, 1e-9);
    // Below the axis: the web from 0 to ȳ.
    EXPECT_NEAR(m.a[2], 10 * ybar, 1e-9);
    EXPECT_NEAR(m.e[2], ybar / 2, 1e-9);
    // Both halves have the same first moment about the centroid's axis.
    EXPECT_NEAR(m.a[1] * m.e[1], m.a[2] * m.e[2], 1e-6);
    EXPECT_NEAR(m.a[3] * m.e[3], m.a[4] * m.e[4], 1e-6);
    const SectionTexts x = SectionBoxTexts(m);
    EXPECT_EQ(x.sx1, x.sx2);

    const SectionMeasure wide = MeasureRegion(rectangle(200, 20));
    EXPECT_LT(wide.d, 0);
    EXPECT_DOUBLE_EQ(wide.window.left(), -10);
    EXPECT_DOUBLE_EQ(wide.window.right(), 210);
    EXPECT_LT(wide.window.top(), 0);
    EXPECT_GT(wide.window.bottom(), 20);
    EXPECT_NEAR(wide.window.width() / wide.window.height(), 296.0 / 216, 1e-3);
}

// Overlaps found by a check that stopped short are said to be at least so
// many, with not every pair checked; none found still says so. A check run
// to the end names the pairs as they are.
TEST(MeasureSection, OverlapsOfACheckCutShortAreALowerBound)
{
    struct Case {
        fx::dxf::Overlaps found;
        QStringList warning;
        QString firstMark;
    };
    const std::vector<std::pair<int, int>> five = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 1}};
    const QString cutShort = QStringLiteral("(检查因比较次数超出限度而中止,并非每对截面都已检查),请检查图形。");
    const Case cases[] = {
        {{{}, false}, {QStringLiteral("轮廓交叠的检查因比较次数超出限度而中止,并非每对截面都已检查,请检查图形。")}, QString()},
        {{{{0, 1}}, false},
         {QStringLiteral("图中至少有 1 处轮廓交叠") + cutShort + QStringLiteral("前 1 处:截面 1 与截面 2 的轮廓相互交叠……")},
         QStringLiteral("与截面 2 交叠")},
        {{five, false},
         {QStringLiteral("图中至少有 5 处轮廓交叠") + cutShort +
          QStringLiteral("前 3 处:截面 1 与截面 2 的轮廓相互交叠;截面 1 与截面 3 的轮廓相互交叠;截面 1 与截面 4 的轮廓相互交叠……")},
         QStringLiteral("与截面 2、3、4 等至少 4 个截面交叠")},
        {{five, true},
         {QStringLiteral("图中有 5 处轮廓交叠,请检查图形。前 3 处:截面 1 与截面 2 的轮廓相互交叠;截面 1 与截面 3 的轮廓相互交叠;"
                         "截面 1 与截面 4 的轮廓相互交叠……")},
         QStringLiteral("与截面 2、3、4 等 4 个截面交叠")},
        {{{{0, 1}}, true}, {QStringLiteral("截面 1 与截面 2 的轮廓相互交叠,请检查图形。")}, QStringLiteral("与截面 2 交叠")},
    };
    for (const Case &c : cases) {
        const OverlapTexts t = DescribeOverlaps(c.found, 5);
        EXPECT_EQ(t.warning, c.warning) << t.warning.join('\n').toStdString();
        ASSERT_EQ(t.marks.size(), 5);
        EXPECT_EQ(t.marks[0], c.firstMark);
    }
    // The mark of a section whose hole reaches out, among the overlaps.
    EXPECT_EQ(DescribeOverlaps({five, false}, 5).marks[1], QStringLiteral("孔超出外轮廓,与截面 1 交叠"));
}

// A line drawn from the tube's corner 10 km away is joined apart from the
// tube (the tube still closes) and named with its layer, size and the end
// among the tube's lines; a line far away that touches nothing is not named.
TEST(MeasureSection, AnEntityJoinedApartIsNamed)
{
    fx::dxf::Drawing d;
    auto line = [&](double x0, double y0, double x1, double y1, const char *layer = "0") {
        fx::dxf::Entity e;
        e.layer = QString::fromLatin1(layer);
        e.vertices = {{x0, y0, 0}, {x1, y1, 0}};
        d.entities.push_back(e);
    };
    for (const auto &[x0, y0, x1, y1] : {std::array{100.0, 100.0, 160.0, 140.0}, std::array{102.0, 102.0, 158.0, 138.0}}) {
        line(x0, y0, x1, y0);
        line(x1, y0, x1, y1);
        line(x1, y1, x0, y1);
        line(x0, y1, x0, y0);
    }
    line(10000100, 100, 10000110, 100);
    EXPECT_EQ(FarEntitiesNote(d, fx::dxf::outlines(d).far), QString());
    line(160, 140, 10000160, 140, "DIM");
    const fx::dxf::Outlines o = fx::dxf::outlines(d);
    EXPECT_EQ(o.loops.size(), 2u);
    EXPECT_EQ(FarEntitiesNote(d, o.far),
              QStringLiteral("图中有 1 个图元远大于它一端所在处的其余图元,已与它们分开连接,不与那里的线相接:"
                             "直线(图层 DIM,外廓 10000000×0,一端在 (160, 140) 处)。它若是截面轮廓的一段,请在绘图程序中改画后再量取。"));
}

// Identical profiles of one array turned exactly 30°, written by ezdxf: a
// block of a 50 × 100 rectangle placed in 4 × 4 cells 300 apart, the
// reference turned 30°. Each copy's first principal axis (the larger
// moment's, about the long side's direction) lies at 30° within rounding, a
// tie that keeps the order: every copy reads Ix = 50 · 100³ / 12 = 416.667
// cm⁴ and Iy = 100 · 50³ / 12 = 104.167 cm⁴. The copies read both ways as
// the last bits of their places fell.
TEST(MeasureSection, AnArrayTurned30DegreesReadsAlike)
{
    QDir().mkpath(QStringLiteral(FX_TEST_TMP));
    const QString path = QStringLiteral(FX_TEST_TMP "/array_turned_30.dxf");
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
doc = ezdxf.new("R2000", units=4)
doc.blocks.new("BAR").add_lwpolyline([(0, 0), (50, 0), (50, 100), (0, 100)], close=True)
doc.modelspace().add_blockref("BAR", (1234.567, 89.123), dxfattribs={
    "rotation": 30, "column_count": 4, "row_count": 4, "column_spacing": 300, "row_spacing": 300})
doc.saveas(sys.argv[1])
)PY"), {path});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const std::vector<fx::dxf::Region> copies = fx::dxf::regions(fx::dxf::readFile(path));
    ASSERT_EQ(copies.size(), 16u);
    for (const fx::dxf::Region &r : copies) {
        const SectionTexts t = SectionBoxTexts(MeasureRegion(r));
        EXPECT_EQ(t.ix, QStringLiteral("416.667")) << r.bounds().left() << ", " << r.bounds().top();
        EXPECT_EQ(t.iy, QStringLiteral("104.167"));
    }
}
