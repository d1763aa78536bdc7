// Open and save of a large job workbook as a library writes it (inline
// strings, formulas without values, a few formats, merges, page setup and a
// picture): 3 sheets x 17,000 rows x 12 columns, a third of them formulas.
// Reports the cells, the heap bytes the open workbook holds a cell, the
// peak resident memory of the open + save and the file's size. And the
// small hostile packages of the reader's tests: how long and how much
// memory until each is opened or refused, in this process and by the shell
// (the CPU time and peak resident memory of its whole process).
#include "common/vb.h"
#include "platform/excel/excel.h"
#include "platform/ui/scripted_ui.h"
#include "../tests/hostile_packages.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace fx::excel;

namespace {

// Three sheets of 17,000 rows, each row with 12 columns A–L, so writeLargeJob reports 3 × 17,000 ×
// 12 = 612,000 cells.
constexpr int kLargeSheets = 3;
constexpr int kLargeRows = 17000;

// A 1x1 PNG picture.
const QByteArray kPng = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");

// Appends the XML for sheet row r = i + 1 to out. It is handed to GeneratedPart together with
// kLargeRows as the generator of each sheet's rows.
void largeSheetRow(qint64 i, QByteArray &out)
{
    const qint64 r = i + 1;
    const QByteArray n = QByteArray::number(r);
    QByteArray x = "<row r=\"" + n + "\">";
    // Rows 1, 35, 69, … are header rows: a bold label in A, text in B and constant numbers in C–L.
    // For r = 35 the label number is 35 / 34 + 1 = 2. The merges written in writeLargeJob use the
    // same 34-row step, so each header's B:D is merged.
    if (r % 34 == 1) {
        x += "<c r=\"A" + n + "\" s=\"1\" t=\"inlineStr\"><is><t>窗号C" + QByteArray::number(r / 34 + 1) + "</t></is></c>";
        x += "<c r=\"B" + n + "\" t=\"inlineStr\"><is><t>门窗立面</t></is></c>";
        for (int c = 3; c <= 12; ++c)
            x += "<c r=\"" + QByteArray(1, char('A' + c - 1)) + n + "\" t=\"n\"><v>" + QByteArray::number(c * 1.5) + "</v></c>";
        out += x + "</row>";
        return;
    }
    // Even rows carry style 2, the thin-bordered format, on A, D and I.
    const char *grid = r % 2 == 0 ? " s=\"2\"" : "";
    auto num = [&](char col, const QByteArray &v, const char *s = "") {
        x += QByteArray("<c r=\"") + col + n + "\"" + s + " t=\"n\"><v>" + v + "</v></c>";
    };
    auto text = [&](char col, const QByteArray &v) { x += QByteArray("<c r=\"") + col + n + "\" t=\"inlineStr\"><is><t>" + v + "</t></is></c>"; };
    // A formula is written with an empty cached value, so the reader has to compute it; the
    // workbook's calcPr also asks for a full calculation on load.
    auto formula = [&](char col, const QByteArray &f, const char *s = "") {
        x += QByteArray("<c r=\"") + col + n + "\"" + s + "><f>" + f + "</f><v></v></c>";
    };
    num('A', n, grid);
    text('B', "LC" + QByteArray::number(100 + r % 40));
    text('C', "框料");
    // (r * 37) % 900 spreads column D over 600–1499; r = 2 gives 674.
    num('D', QByteArray::number(600 + (r * 37) % 900), grid);
    num('E', QByteArray::number(2 + r % 5));
    num('F', "1.235");
    num('G', QByteArray::number(0.5 * double(r % 7)));
    num('H', QByteArray::number(r % 3));
    // Four of the twelve columns (I–L) are formulas on each data row. Header rows have none, so
    // the share is a little under a third.
    formula('I', "D" + n + "*E" + n, grid);
    formula('J', "F" + n + "*I" + n + "/1000");
    formula('K', "SUM(D" + n + ":H" + n + ")");
    // '>' must be escaped in XML text; the cell's formula reads IF(E>3, …).
    formula('L', "IF(E" + n + "&gt;3,J" + n + "*2,J" + n + ")");
    out += x + "</row>";
}

// Writes the large job; its cells.
qint64 writeLargeJob(const QString &path)
{
    using excel_test::fixedPart;
    using excel_test::GeneratedPart;
    // Default types cover rels, xml and png parts; an override for each sheet is added in the loop
    // below.
    QByteArray types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                       "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                       "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>";
    QByteArray sheets, wbRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    QByteArray names;
    std::vector<GeneratedPart> parts;
    // Each sheet k adds a content-type override, a sheet entry, relationship rId<k>, and print
    // titles repeating row 1. localSheetId is the 0-based sheet index, k - 1.
    for (int s = 1; s <= kLargeSheets; ++s) {
        const QByteArray k = QByteArray::number(s);
        types += "<Override PartName=\"/xl/worksheets/sheet" + k + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        sheets += "<sheet name=\"门窗" + k + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
        wbRels += "<Relationship Id=\"rId" + k + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" + k + ".xml\"/>";
        names += "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"" + QByteArray::number(s - 1) + "\">'门窗" + k + "'!1:1</definedName>";
        QByteArray tail = "</sheetData><mergeCells>";
        // One merge per header row, for r = 1 + 34m with m = 0…499 (r = 16,967 is the last),
        // giving 500 merges.
        for (int r = 1; r <= kLargeRows; r += 34)
            tail += "<mergeCell ref=\"B" + QByteArray::number(r) + ":D" + QByteArray::number(r) + "\"/>";
        tail += "</mergeCells><pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.5\" footer=\"0.5\"/>"
                "<pageSetup orientation=\"landscape\"/>";
        // Only the first sheet carries the drawing with the picture.
        if (s == 1)
            tail += "<drawing r:id=\"rIdD\"/>";
        tail += "</worksheet>";
        parts.push_back(GeneratedPart{"xl/worksheets/sheet" + QString::number(s) + ".xml",
                                      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                      "<dimension ref=\"A1:L17000\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
                                      "<sheetFormatPr baseColWidth=\"8\" defaultRowHeight=\"15\"/><sheetData>",
                                      largeSheetRow, kLargeRows, tail, {}});
    }
    types += "</Types>";
    wbRels += "</Relationships>";
    parts.push_back(fixedPart("[Content_Types].xml", types));
    parts.push_back(fixedPart("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                             "</Relationships>"));
    parts.push_back(fixedPart("xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                                                 + sheets + "</sheets><definedNames>" + names + "</definedNames><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>"));
    parts.push_back(fixedPart("xl/_rels/workbook.xml.rels", wbRels));
    parts.push_back(fixedPart("xl/styles.xml",
                              "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                              "<fonts count=\"2\"><font><name val=\"Calibri\"/><sz val=\"11\"/></font><font><b val=\"1\"/></font></fonts>"
                              "<fills count=\"2\"><fill><patternFill/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
                              "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
                              "<border><left style=\"thin\"/><right style=\"thin\"/><top style=\"thin\"/><bottom style=\"thin\"/></border></borders>"
                              "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                              "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                              "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                              "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\"/></cellXfs>"
                              "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>"));
    parts.push_back(fixedPart("xl/worksheets/_rels/sheet1.xml.rels",
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rIdD\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" Target=\"../drawings/drawing1.xml\"/>"
                              "</Relationships>"));
    parts.push_back(fixedPart("xl/drawings/drawing1.xml",
                              "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                              "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                              "<xdr:oneCellAnchor><xdr:from><xdr:col>13</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
                              "<xdr:ext cx=\"952500\" cy=\"952500\"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"1\" name=\"Image 1\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
                              "<xdr:blipFill><a:blip r:embed=\"rIdP\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
                              "<xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:pic><xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>"));
    parts.push_back(fixedPart("xl/drawings/_rels/drawing1.xml.rels",
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rIdP\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"../media/image1.png\"/>"
                              "</Relationships>"));
    parts.push_back(fixedPart("xl/media/image1.png", kPng));
    // A failed write reports zero cells.
    if (!excel_test::writeGeneratedPackage(path, parts))
        return 0;
    return qint64(kLargeSheets) * kLargeRows * 12;
}

// Members initialise in declaration order: the directory exists before path is taken from it, and
// cells is computed by writing the file there.
struct LargeJob {
    QTemporaryDir dir;
    QString path = dir.filePath("large-job.xlsx");
    qint64 cells = writeLargeJob(path);
};

LargeJob &largeJob()
{
    // The package is written once, on first use, and shared by every repetition; the temporary
    // directory goes when the static is destroyed at exit.
    static LargeJob job;
    return job;
}

// The resident memory the process has reached since the last reset.
qint64 peakResidentBytes()
{
    // VmHWM is given in kB, e.g. "VmHWM:  123456 kB" gives 123456 × 1024 bytes. Where the file
    // cannot be read, the result is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Starts the peak of resident memory again from what the process holds now.
void resetPeakResident()
{
    // Writing 5 to clear_refs resets the kernel's high-water mark to the current resident size. If
    // the file cannot be opened, the peak carries on from earlier.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

qint64 heapInUse()
{
    malloc_trim(0);
    // uordblks is the bytes in chunks the allocator has handed out and not yet freed.
    return qint64(mallinfo2().uordblks);
}

void BM_OpenAndSaveLargeJob(benchmark::State &state)
{
    // The scripted UI keeps any dialog from waiting on a person.
    fx::ScopedScriptedUi scripted;
    LargeJob &job = largeJob();
    const QString out = job.dir.filePath("saved.xlsx");
    double perCell = 0, peak = 0;
    for (auto _ : state) {
        // Each repetition saves to a file that does not exist yet.
        QFile::remove(out);
        resetPeakResident();
        const qint64 heapBefore = heapInUse();
        // The Application is built inside the timed loop, so its construction and its destruction
        // at the end of each iteration are timed too.
        Application app;
        app.setDisplayAlerts(false);
        Workbook *book = app.workbooks()->open(job.path);
        // Timing is paused so that the heap measurement, including malloc_trim, is not counted.
        state.PauseTiming();
        // Heap growth over the cell count: a growth of 300 MB gives 314,572,800 / 612,000 ≈ 514
        // bytes a cell.
        perCell = double(heapInUse() - heapBefore) / double(job.cells);
        state.ResumeTiming();
        book->saveAs(out);
        book->close(false);
        peak = double(peakResidentBytes());
    }
    state.counters["cells"] = double(job.cells);
    state.counters["bytes_per_cell"] = perCell;
    state.counters["peak_MB"] = peak / (1 << 20);
    // This is the size of the generated input package, not of saved.xlsx.
    state.counters["file_MB"] = double(QFile(job.path).size()) / (1 << 20);
}
// Each iteration is a full open and save, so there is one iteration per run and three repetitions.
BENCHMARK(BM_OpenAndSaveLargeJob)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Each hostile package of the reader's tests, opened or refused.
void BM_OpenHostilePackage(benchmark::State &state)
{
    fx::ScopedScriptedUi scripted;
    // state.range(0) indexes the hostile packages; DenseRange below registers one run per package.
    const auto all = excel_test::hostilePackages();
    const auto &hostile = all[size_t(state.range(0))];
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.xlsx"));
    excel_test::writeGeneratedPackage(path, excel_test::workbookParts(hostile.replacing));
    bool refused = false;
    double peak = 0;
    // The time until the package is open or refused; the workbook is closed after.
    auto app = std::make_unique<Application>();
    for (auto _ : state) {
        resetPeakResident();
        const double before = double(peakResidentBytes());
        try {
            // A refusal arrives as VbError; other exception types propagate out of the benchmark.
            app->workbooks()->open(path);
        } catch (const fx::VbError &) {
            refused = true;
        }
        // The extra peak is the rise above the resident size measured right after the reset.
        peak = double(peakResidentBytes()) - before;
    }
    app.reset();
    state.SetLabel(std::string(hostile.name) + (refused ? " refused" : " opened"));
    state.counters["file_KB"] = double(QFile(path).size()) / 1024;
    state.counters["extra_peak_MB"] = peak / (1 << 20);
}
BENCHMARK(BM_OpenHostilePackage)->DenseRange(0, int(excel_test::hostilePackages().size()) - 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each hostile package opened or refused by the shell (fenestrix-shell
// --script on "open FILE"): the CPU time (user and system) and the peak
// resident memory of that whole process, start and exit included.
void BM_HostilePackageInTheShell(benchmark::State &state)
{
    const auto all = excel_test::hostilePackages();
    const auto &hostile = all[size_t(state.range(0))];
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.xlsx"));
    excel_test::writeGeneratedPackage(path, excel_test::workbookParts(hostile.replacing));
    const QString script = dir.filePath(QStringLiteral("open.txt"));
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("script");
            return;
        }
        // The script has one command: open, followed by the quoted package path.
        f.write("open \"" + path.toUtf8() + "\"\n");
    }
    const QByteArray shell = FX_INSTALL_DIR "/fenestrix-shell";
    const QByteArray scriptPath = QFile::encodeName(script);
    const QByteArray transcript = QFile::encodeName(dir.filePath(QStringLiteral("transcript.txt")));
    // The child's configuration, data and runtime folders all lie inside the temporary directory,
    // so nothing it writes outlives the run.
    const QByteArray config = "XDG_CONFIG_HOME=" + QFile::encodeName(dir.filePath(QStringLiteral("config")));
    const QByteArray data = "XDG_DATA_HOME=" + QFile::encodeName(dir.filePath(QStringLiteral("data")));
    const QByteArray runtime = "XDG_RUNTIME_DIR=" + QFile::encodeName(dir.path());
    bool refused = false;
    double cpu = 0, peak = 0, floor = 0;
    for (auto _ : state) {
        // The child's peak starts from what this process holds when it is
        // spawned (Linux keeps the high-water mark across exec): that is made
        // as small as it can be, and reported.
        malloc_trim(0);
        resetPeakResident();
        // Reported as floor_MB: the resident size the child's peak starts from.
        floor = double(peakResidentBytes()) / (1 << 20);
        char *argv[] = {const_cast<char *>(shell.constData()), const_cast<char *>("--script"), const_cast<char *>(scriptPath.constData()),
                        nullptr};
        // The child gets only these four variables. The offscreen platform lets it run without a
        // display.
        char *envp[] = {const_cast<char *>("QT_QPA_PLATFORM=offscreen"), const_cast<char *>(config.constData()),
                        const_cast<char *>(data.constData()), const_cast<char *>(runtime.constData()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout goes to the transcript file, and its stderr is duplicated onto it.
        posix_spawn_file_actions_addopen(&actions, 1, transcript.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = 0;
        // posix_spawn returns an error number rather than setting errno; nonzero means no child
        // was started.
        const int spawned = posix_spawn(&child, shell.constData(), &actions, nullptr, argv, envp);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("the shell did not start");
            return;
        }
        int status = 0;
        rusage usage{};
        // wait4 reaps the child and fills in its resource usage. On Linux ru_maxrss is in
        // kilobytes, so dividing by 1024 gives MB.
        wait4(child, &status, 0, &usage);
        // User plus system time: 1 s + 200,000 µs of user and 0 s + 300,000 µs of system gives 1 +
        // 0.5 = 1.5 s.
        cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        peak = double(usage.ru_maxrss) / 1024;
        QFile out(QString::fromLocal8Bit(transcript));
        out.open(QIODevice::ReadOnly);
        // The run is labelled refused when the transcript contains that marker text.
        refused = out.readAll().contains("损坏");
    }
    state.SetLabel(std::string(hostile.name) + (refused ? " refused" : " opened"));
    state.counters["file_KB"] = double(QFile(path).size()) / 1024;
    state.counters["cpu_s"] = cpu;
    state.counters["peak_MB"] = peak;
    state.counters["floor_MB"] = floor;
}
// One run per hostile package, each a single iteration, because every iteration starts a whole
// process.
BENCHMARK(BM_HostilePackageInTheShell)
    ->DenseRange(0, int(excel_test::hostilePackages().size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
