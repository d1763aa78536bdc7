// Reading large drawings: parsing, joining loose lines into outlines,
// nesting them into sections, and the mass properties of a section with arcs.
#include "platform/dxf/dxf.h"
#include "platform/dxf/render.h"
#include "platform/dxf/section.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace fx::dxf;

namespace {

// A grid of n framed panes: each an outer square of loose lines (in
// scrambled order) with a square hole as a closed polyline, as an elevation
// drawing of many windows would be. Drawn open: the bottom line of each
// outer square left out and a leader running on at 45° from its bottom
// right corner, beside the missing line (the path between the free ends
// cuts through the hole; what holds it is a stretch between two corners).
QByteArray panes(int n, bool drawnOpen = false)
{
    QByteArray out("0\nSECTION\n2\nENTITIES\n");
    auto line = [&](double x0, double y0, double x1, double y1) {
        out += "0\nLINE\n8\n0\n10\n" + QByteArray::number(x0) + "\n20\n" + QByteArray::number(y0) + "\n11\n" +
            QByteArray::number(x1) + "\n21\n" + QByteArray::number(y1) + "\n";
    };
    for (int i = 0; i < n; ++i) {
        const double x = (i % 100) * 1200.0, y = (i / 100) * 1500.0;
        line(x + 1000, y, x + 1000, y + 1400);
        if (drawnOpen)
            line(x + 1000, y, x + 1100, y + 100);
        else
            line(x, y, x + 1000, y);
        line(x, y + 1400, x, y);
        line(x + 1000, y + 1400, x, y + 1400);
        out += "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n";
        for (auto [px, py] : {std::pair{60.0, 60.0}, {940.0, 60.0}, {940.0, 1340.0}, {60.0, 1340.0}})
            out += "10\n" + QByteArray::number(x + px) + "\n20\n" + QByteArray::number(y + py) + "\n";
    }
    out += "0\nENDSEC\n0\nEOF\n";
    return out;
}

// A round tube whose outer circle is n lines, a quarter of them left out,
// with a leader running on from the end beside them, and its chamber a
// circle: every corner of the lines is a corner a stretch may run between.
QByteArray openPolygonTube(int n)
{
    QByteArray out("0\nSECTION\n2\nENTITIES\n");
    auto at = [&](int i) { return std::pair{25 * std::cos(2 * M_PI * i / n), 25 * std::sin(2 * M_PI * i / n)}; };
    auto line = [&](std::pair<double, double> a, std::pair<double, double> b) {
        out += "0\nLINE\n8\n0\n10\n" + QByteArray::number(a.first, 'g', 17) + "\n20\n" + QByteArray::number(a.second, 'g', 17) +
            "\n11\n" + QByteArray::number(b.first, 'g', 17) + "\n21\n" + QByteArray::number(b.second, 'g', 17) + "\n";
    };
    for (int i = n / 4; i < n; ++i)
        line(at(i), at(i + 1));
    line(at(0), {45, -20});
    out += "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n23\n0\nENDSEC\n0\nEOF\n";
    return out;
}

// A million vertices: one polyline tracing a jagged wave (kind 0), or half
// a million loose lines in a grid (kind 1).
QByteArray millionVertices(int kind)
{
    QByteArray out("0\nSECTION\n2\nENTITIES\n");
    constexpr int n = 1000000;
    if (kind == 0) {
        out += "0\nLWPOLYLINE\n8\n0\n90\n" + QByteArray::number(n) + "\n70\n0\n";
        for (int i = 0; i < n; ++i)
            out += "10\n" + QByteArray::number(i * 0.01, 'f', 2) + "\n20\n" +
                QByteArray::number(50 + 40 * std::sin(i * 0.001) + (i % 2), 'f', 4) + "\n";
    } else {
        for (int i = 0; i < n / 2; ++i) {
            const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
            out += "0\nLINE\n8\n0\n10\n" + QByteArray::number(x) + "\n20\n" + QByteArray::number(y) + "\n11\n" +
                QByteArray::number(x + 7) + "\n21\n" + QByteArray::number(y + 3) + "\n";
        }
    }
    out += "0\nENDSEC\n0\nEOF\n";
    return out;
}

// An open polyline of n random vertices over a 1000 x 1000 field: every
// piece crosses hundreds of others.
QByteArray crossingPolyline(int n)
{
    QByteArray out = "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n" + QByteArray::number(n) + "\n70\n0\n";
    std::mt19937 rng(50);
    std::uniform_real_distribution<double> u(0, 1000);
    for (int i = 0; i < n; ++i)
        out += "10\n" + QByteArray::number(u(rng), 'f', 3) + "\n20\n" + QByteArray::number(u(rng), 'f', 3) + "\n";
    return out + "0\nENDSEC\n0\nEOF\n";
}

// A hatch exploded into loose LINEs: 45° lines 10 apart over a 1000 x 1000
// square, each in dashes 8 long with gaps of 0.5 (some 20,000 LINEs).
QByteArray explodedHatch()
{
    QByteArray out("0\nSECTION\n2\nENTITIES\n");
    const double r = std::sqrt(0.5);
    for (double c = -1000; c <= 1000; c += 10) // the line x - y = c
        for (double t = 0; t < 1500; t += 8.5) {
            const double x0 = c + t * r, y0 = t * r, x1 = x0 + 8 * r, y1 = y0 + 8 * r;
            if (x0 < 0 || y0 < 0 || x1 > 1000 || y1 > 1000)
                continue;
            out += "0\nLINE\n8\n0\n10\n" + QByteArray::number(x0, 'f', 3) + "\n20\n" + QByteArray::number(y0, 'f', 3) + "\n11\n" +
                QByteArray::number(x1, 'f', 3) + "\n21\n" + QByteArray::number(y1, 'f', 3) + "\n";
        }
    return out + "0\nENDSEC\n0\nEOF\n";
}

// The drawing just under the 64 MiB a drawing file may have (a million loose
// strokes), written once by platform/dxf/bench/make_near_limit_drawing.py.
QString nearLimitDrawing()
{
    const QString path = QDir::tempPath() + QStringLiteral("/fx_dxf_bench_near_limit.dxf");
    if (!QFile::exists(path))
        QProcess::execute(QStringLiteral("python3"), {QStringLiteral(FX_SOURCE_DIR "/platform/dxf/bench/make_near_limit_drawing.py"), path});
    return path;
}

void ensureApp()
{
    static int argc = 1;
    static char arg0[] = "dxf_bench";
    static char *argv[] = {arg0, nullptr};
    static QGuiApplication *app = new QGuiApplication(argc, argv); // fonts for the painter
    (void)app;
}

// What 插入大样 does with a drawing: parse it, measure the line it would
// draw, and (under the limit the page's picture allows) draw it 880 pixels
// high, at most 6000 wide, with lines two pixels wide.
void insertDrawing(benchmark::State &state, const QByteArray &bytes)
{
    ensureApp();
    for (auto _ : state) {
        const Drawing d = parse(bytes);
        const QRectF b = d.bounds();
        const double scale = std::min(880 / b.height(), 6000 / b.width());
        const QSize size(int(b.width() * scale) + 1, int(b.height() * scale) + 1);
        RenderStyle style;
        style.lineWidth = 2;
        const double drawn = drawnLength(d, fitTransform(b, QRectF(QPointF(0, 0), QSizeF(size))));
        state.counters["drawn_Mpx"] = drawn / 1e6;
        if (drawn <= 50e6) // refused above (fenwright's kMaxDrawnPixels)
            benchmark::DoNotOptimize(renderImage(d, b, size, style).width());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// What 型材计算 does with a drawing: parse it, join its outlines (or refuse
// it), read its sections every way, and (when the pick dialog can list them:
// at most 2000, Sashmill's kMaxOfferedSections) look for overlaps and for
// sections inside lines left open.
void measureDrawing(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        const Drawing d = parse(bytes);
        try {
            const Outlines o = outlines(d);
            SectionChoices choices = sectionChoices(o.loops);
            if (choices.sections.size() > 2000) // the parts of the sections joined side by side, offered only where all fit
                std::erase_if(choices.sections, [](const SectionChoice &c) { return c.partOf >= 0; });
            state.counters["sections"] = double(choices.sections.size());
            if (choices.sections.size() <= 2000) {
                std::vector<Region> rs;
                for (const SectionChoice &c : choices.sections)
                    rs.push_back(c.region);
                benchmark::DoNotOptimize(overlappingSections(rs).pairs.size());
                benchmark::DoNotOptimize(sectionsInOpenChains(rs, o.open).size());
                benchmark::DoNotOptimize(sectionsInOpenFigures(rs, o.figures).size());
            }
        } catch (const DxfError &) {
            state.counters["sections"] = -1; // refused
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// 100,000 closed outlines (about 12 MB): kind 0 squares 8 × 6 side by side
// in a grid, kind 1 the same as 50,000 tubes (each square with a hole),
// kind 2 squares one inside the other (100,000 deep), kind 3 a sheet border
// with a title block around 49,998 tubes and the title block's line.
QByteArray closedOutlines(int kind)
{
    QByteArray out("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n");
    auto square = [&](double x0, double y0, double x1, double y1) {
        out += "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n";
        for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
            out += "10\n" + QByteArray::number(x, 'f', 2) + "\n20\n" + QByteArray::number(y, 'f', 2) + "\n";
    };
    constexpr int n = 100000;
    if (kind == 3) {
        square(-10, -100, 2510, 2010);
        square(2010, -100, 2510, -10);
        out += "0\nLINE\n8\n0\n10\n2010\n20\n-50\n11\n2510\n21\n-50\n";
    }
    for (int i = 0; i < (kind == 3 ? n - 4 : n); ++i) {
        if (kind == 2) {
            square(-i * 0.5, -i * 0.5, 8 + i * 0.5, 6 + i * 0.5);
            continue;
        }
        const int cell = kind == 0 ? i : i / 2;
        const double x = (cell % 250) * 10.0, y = (cell / 250) * 10.0;
        if (kind == 0 || i % 2 == 0)
            square(x, y, x + 8, y + 6);
        else
            square(x + 1, y + 1, x + 7, y + 5);
    }
    return out + "0\nENDSEC\n0\nEOF\n";
}

} // namespace

// Inserting a polyline of 10,000 or 100,000 random vertices crossing each other.
static void BM_InsertCrossingPolyline(benchmark::State &state) { insertDrawing(state, crossingPolyline(int(state.range(0)))); }
BENCHMARK(BM_InsertCrossingPolyline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_InsertExplodedHatch(benchmark::State &state) { insertDrawing(state, explodedHatch()); }
BENCHMARK(BM_InsertExplodedHatch)->Unit(benchmark::kMillisecond);

static void BM_MeasureExplodedHatch(benchmark::State &state) { measureDrawing(state, explodedHatch()); }
BENCHMARK(BM_MeasureExplodedHatch)->Unit(benchmark::kMillisecond);

// 型材计算 on 100,000 closed outlines: refused or measured (the pick dialog
// refuses more than 2000 sections).
static void BM_MeasureClosedOutlines(benchmark::State &state) { measureDrawing(state, closedOutlines(int(state.range(0)))); }
BENCHMARK(BM_MeasureClosedOutlines)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_InsertNearLimitDrawing(benchmark::State &state)
{
    QFile f(nearLimitDrawing());
    f.open(QIODevice::ReadOnly);
    insertDrawing(state, f.readAll());
}
BENCHMARK(BM_InsertNearLimitDrawing)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_MeasureNearLimitDrawing(benchmark::State &state)
{
    QFile f(nearLimitDrawing());
    f.open(QIODevice::ReadOnly);
    measureDrawing(state, f.readAll());
}
BENCHMARK(BM_MeasureNearLimitDrawing)->Unit(benchmark::kMillisecond)->Iterations(1);

// Inserting a drawing into a page: parsing it and drawing it into a picture
// 880 pixels high (at most 6000 wide) with lines two pixels wide, as the
// page's drawing command does.
static void BM_MillionVerticesToPicture(benchmark::State &state)
{
    ensureApp();
    const QByteArray bytes = millionVertices(int(state.range(0)));
    for (auto _ : state) {
        const Drawing d = parse(bytes);
        const QRectF b = d.bounds();
        const double scale = std::min(880 / b.height(), 6000 / b.width());
        RenderStyle style;
        style.lineWidth = 2;
        benchmark::DoNotOptimize(renderImage(d, b, QSize(int(b.width() * scale) + 1, int(b.height() * scale) + 1), style).width());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_MillionVerticesToPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_ParsePanes(benchmark::State &state)
{
    const QByteArray bytes = panes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(bytes).entities.size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParsePanes)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_SectionsOfPanes(benchmark::State &state)
{
    const Drawing d = parse(panes(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(regions(d).size());
}
BENCHMARK(BM_SectionsOfPanes)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

// 型材计算 on the panes drawn open (every hole within the lines left open
// around it), and on a round tube drawn open with its circle of n lines.
static void BM_MeasurePanesDrawnOpen(benchmark::State &state) { measureDrawing(state, panes(int(state.range(0)), true)); }
BENCHMARK(BM_MeasurePanesDrawnOpen)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
static void BM_MeasureOpenPolygonTube(benchmark::State &state) { measureDrawing(state, openPolygonTube(int(state.range(0)))); }
BENCHMARK(BM_MeasureOpenPolygonTube)->Arg(360)->Arg(3000)->Unit(benchmark::kMillisecond);

// The check for outlines drawn over each other that the section pick runs
// on every drawing (no pane overlaps another).
static void BM_OverlapsOfPanes(benchmark::State &state)
{
    const std::vector<Region> sections = regions(parse(panes(int(state.range(0)))));
    for (auto _ : state)
        benchmark::DoNotOptimize(overlappingSections(sections).pairs.size());
}
BENCHMARK(BM_OverlapsOfPanes)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_MassPropertiesOfATube(benchmark::State &state)
{
    Region tube;
    tube.outer.vertices = {{3, 0, 0}, {57, 0, 0.41421356237309503}, {60, 3, 0}, {60, 37, 0.41421356237309503},
                           {57, 40, 0}, {3, 40, 0.41421356237309503}, {0, 37, 0}, {0, 3, 0.41421356237309503}};
    Loop hole{{{2, 2, 0}, {58, 2, 0}, {58, 38, 0}, {2, 38, 0}}};
    hole.reverse();
    tube.holes.push_back(hole);
    for (auto _ : state) {
        benchmark::DoNotOptimize(massProperties(tube).ixx);
        benchmark::DoNotOptimize(partBeyond(tube, true, 20, true).moment);
    }
}
BENCHMARK(BM_MassPropertiesOfATube)->Unit(benchmark::kMicrosecond);
