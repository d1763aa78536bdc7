// "型材计算" the whole way on drawings of outlines sharing edges: reading,
// joining, nesting, looking for overlaps and lines left open, and the pick
// dialog built when it shows (then cancelled), as the form runs it.
#include "platform/ui/scripted_ui.h"
#include "sashmill/core/pub_function.h"
#include "sashmill/ui/measure_section_ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

struct Box {
    double x0, y0, x1, y1;
};

// A drawing in millimetres of rectangles, each a closed polyline or four LINEs.
QString writeDrawing(const QString &name, const std::vector<Box> &boxes, bool lines = false)
{
    QByteArray out("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n");
    for (const Box &b : boxes) {
        const std::pair<double, double> corners[] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
        if (lines) {
            for (int k = 0; k < 4; ++k) {
                const auto [x0, y0] = corners[k];
                const auto [x1, y1] = corners[(k + 1) % 4];
                out += "0\nLINE\n8\n0\n10\n" + QByteArray::number(x0) + "\n20\n" + QByteArray::number(y0) + "\n11\n" +
                    QByteArray::number(x1) + "\n21\n" + QByteArray::number(y1) + "\n";
            }
            continue;
        }
        out += "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n";
        for (auto [x, y] : corners)
            out += "10\n" + QByteArray::number(x) + "\n20\n" + QByteArray::number(y) + "\n";
    }
    out += "0\nENDSEC\n0\nEOF\n";
    const QString path = QDir::tempPath() + QStringLiteral("/fx_sashmill_bench_") + name + QStringLiteral(".dxf");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(out);
    return path;
}

// Kind 0: 100 × 100 unit squares side by side (one section when joined);
// kind 1: 2,000 strips 2000 × 1, a thousand across crossing a thousand up
// (a million overlapping pairs); kind 2: the squares and a rectangle over
// the corner one sharing an edge with its neighbour (the set does not join:
// 10,001 sections, more than the dialog offers). Kinds 3 and 4: the squares
// and the strips of kinds 0 and 1 drawn as LINEs (the squares' shared sides
// twice), joined into outlines as a drawing's lines are.
QString drawing(int kind)
{
    std::vector<Box> boxes;
    if (kind % 3 == 1) {
        for (int i = 0; i < 1000; ++i) {
            boxes.push_back({0, 2 * i + 0.5, 2000, 2 * i + 1.5});
            boxes.push_back({2 * i + 0.5, 0, 2 * i + 1.5, 2000});
        }
    } else {
        for (int i = 0; i < 100 * 100; ++i)
            boxes.push_back({double(i % 100), double(i / 100), double(i % 100 + 1), double(i / 100 + 1)});
        if (kind == 2)
            boxes.push_back({-1, 0, 0.5, 1});
    }
    return writeDrawing(QString::number(kind), boxes, kind >= 3);
}

void ensureApp()
{
    static int argc = 1;
    static char arg0[] = "sashmill_bench";
    static char *argv[] = {arg0, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
    const QString folder = QDir::tempPath() + QStringLiteral("/fx_sashmill_bench");
    QDir().mkpath(folder + QStringLiteral("/temp"));
    sashmill::setProgramFolder(folder);
}

} // namespace

static void BM_MeasureSharedEdges(benchmark::State &state)
{
    ensureApp();
    const QString path = drawing(int(state.range(0)));
    QLineEdit area;
    QLabel picture;
    sashmill::MeasureTargets targets;
    targets.area = &area;
    targets.image = &picture;
    for (auto _ : state) {
        fx::ScopedScriptedUi s;
        s.ui.answer(path);
        s.ui.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnCancel"));
        benchmark::DoNotOptimize(sashmill::MeasureSection(nullptr, targets));
        state.counters["dialog"] = s.ui.transcript().filter(QStringLiteral("frmPickSection")).isEmpty() ? 0 : 1;
        state.counters["refused"] = s.ui.transcript().filter(QStringLiteral("msgbox")).isEmpty() ? 0 : 1;
    }
}
BENCHMARK(BM_MeasureSharedEdges)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);
