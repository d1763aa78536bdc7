#include "common/gbk.h"
#include "common/scratch.h"
#include "host/testing/test_files.h"
#include "platform/preview/preview_widget.h"
#include "platform/preview/measure.h"
#include "platform/preview/render.h"
#include "platform/ui/scripted_ui.h"
#include "printing/barprint/bar_layout.h"
#include "printing/barprint/main_form.h"

#include <QAction>
#include "printing/common/tests/test_support.h"

#include <QApplication>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using namespace fx::preview;

namespace {
using printing_test::app;
using printing_test::body;
QString tmp(const QString &name) { return printing_test::tmpPath(QStringLiteral("barprint"), name); }

// A bar plan report as the optimiser writes it.
QStringList barPlan()
{
    return {
        QStringLiteral("                        线 材 优 化 下 料 方 案 "),
        QStringLiteral(" "),
        QStringLiteral("材料代号:LC-60框        材料数量:86支        锯口尺寸:1.4"),
        QStringLiteral("共用长度为5500的原材料21支,优化率:93.57%"),
        QStringLiteral("材料种类:"),
        QStringLiteral("  2000×12    1500×24    1200×30    980×20"),
        QStringLiteral(" "),
        QStringLiteral("下料方式:"),
        QStringLiteral("1#方式    1500×2  2000×1   余497.2  需12支"),
        QStringLiteral("2#方式    1200×4  980×0   余695.8  需6支"),
        QStringLiteral("3#方式    980×5  余590.4  需3支"),
    };
}

QString writePlan(const QString &name, const QStringList &lines) { return printing_test::writePlanFile(tmp(name), lines); }

// A pattern line of `pieces` lengths (150, 161 ...), wider than the paper.
QString longPattern(const QString &name, int pieces, const QString &tail)
{
    QStringList items;
    for (int i = 0; i < pieces; ++i)
        items << QStringLiteral("%1×1").arg(150 + 11 * i);
    return name + QStringLiteral("    ") + items.join(QStringLiteral("  ")) + QStringLiteral("   ") + tail;
}

QStringList numbered(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral("第%1行").arg(i);
    return lines;
}
} // namespace

TEST(BarLayout, ThirtyLinesOnThePageOneThirtyOneOnEachFurther)
{
    const struct {
        int lines, pages;
    } cases[] = {{1, 1}, {30, 1}, {31, 2}, {61, 2}, {62, 3}, {92, 3}, {93, 4}};
    for (const auto &c : cases) {
        Document doc;
        barprint::layoutBarPlan(doc, writePlan(QStringLiteral("n.xxt"), numbered(c.lines)));
        EXPECT_EQ(doc.pages().count(), c.pages) << c.lines;
    }
    Document doc;
    barprint::layoutBarPlan(doc, writePlan(QStringLiteral("n.xxt"), numbered(62)));
    const auto p1 = body(doc.pages().item(1)), p2 = body(doc.pages().item(2)), p3 = body(doc.pages().item(3));
    ASSERT_EQ(p1.size(), 30u);
    ASSERT_EQ(p2.size(), 31u);
    ASSERT_EQ(p3.size(), 1u);
    EXPECT_DOUBLE_EQ(p1.front().y, 0.625);
    EXPECT_DOUBLE_EQ(p1.back().y, 10.05);
    EXPECT_EQ(p2.front().text, QStringLiteral("第31行  ")); // two double-byte characters
    EXPECT_DOUBLE_EQ(p2.front().y, 0.3);
    EXPECT_EQ(p3.front().text.trimmed(), QStringLiteral("第62行"));
    const TextItem &t = p1.front();
    EXPECT_DOUBLE_EQ(t.x, 0.6);
    EXPECT_DOUBLE_EQ(t.width, 7.3);
    EXPECT_DOUBLE_EQ(t.height, 0.3);
    EXPECT_EQ(t.align, AlignLeft);
    EXPECT_EQ(t.font, (Font{QStringLiteral("宋体"), 11, false, 0}));
    // Every page names the final page count.
    const TextItem footer = doc.pages().item(2).texts().back();
    EXPECT_EQ(footer.text, QStringLiteral("共3页,第2页    "));
    EXPECT_EQ(footer.font.size, 9);
    EXPECT_DOUBLE_EQ(footer.x, 0.6);
    EXPECT_DOUBLE_EQ(footer.y, 10.5);
    EXPECT_EQ(footer.align, AlignFooter);
}

TEST(BarLayout, PlanLinesAsTheyStandWithBlanksForDoubleByteCharacters)
{
    Document doc;
    barprint::layoutBarPlan(doc, writePlan(QStringLiteral("plan.xxt"), barPlan()));
    ASSERT_EQ(doc.pages().count(), 1);
    const auto texts = body(doc.pages().item(1));
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts[4].text, QStringLiteral("材料种类:    "));
    EXPECT_EQ(texts[8].text, QStringLiteral("1#方式    1500×2  2000×1   余497.2  需12支") + QString(7, QLatin1Char(' ')));
    EXPECT_EQ(texts[1].text, QStringLiteral(" "));
    EXPECT_DOUBLE_EQ(texts[8].y, 0.3 + 0.325 * 9);
}

// Lines wider than the box are broken at blanks, continuations indented
// under the second word; nothing of the line is lost or reordered.
TEST(BarLayout, LongLinesGoOnOverIndentedContinuationRows)
{
    app();
    const QString pattern = longPattern(QStringLiteral("12#方式"), 40, QStringLiteral("余3.5  需7支"));
    const struct {
        QString line;
        int rows;
        QString indent;
    } cases[] = {
        {QStringLiteral("1#方式    1500×2  2000×1   余497.2  需12支"), 1, QString()},
        {QStringLiteral("                        线 材 优 化 下 料 方 案 "), 1, QString()},
        {pattern, 0, QString(9, QLatin1Char(' '))}, // "12#方式" and its four blanks
        {QString(400, QLatin1Char('8')), 0, QString(4, QLatin1Char(' '))}, // one word wider than the box
    };
    for (const auto &c : cases) {
        const QStringList rows = barprint::fitPlanLine(c.line);
        if (c.rows == 1) {
            EXPECT_EQ(rows, QStringList{c.line});
            continue;
        }
        ASSERT_GT(rows.size(), 2);
        QString joined = rows.first();
        for (qsizetype i = 1; i < rows.size(); ++i) {
            EXPECT_TRUE(rows[i].startsWith(c.indent) && rows[i].at(c.indent.size()) != QLatin1Char(' '))
                << i << qPrintable(rows[i]);
            joined += rows[i].mid(c.indent.size());
        }
        auto words = [](const QString &t) { return t.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QString()); };
        EXPECT_EQ(words(joined), words(c.line)) << qPrintable(rows.join(QLatin1Char('|')));
        for (const QString &r : rows)
            EXPECT_LE(fx::preview::textWidthInches(Font{QStringLiteral("宋体"), 11, false, 0}, r), 7.3);
    }
}

// A wrapped pattern line is printed whole on one page: one that would run
// past the foot of a page starts the next page, one that ends on the last row
// stays. Read back from the PDF as printed.
TEST(BarLayout, WrappedLineIsKeptOnOnePage)
{
    app();
    const QString pattern = longPattern(QStringLiteral("43#方式"), 30, QStringLiteral("余1.5  需1支"));
    const qsizetype rows = barprint::fitPlanLine(pattern).size();
    ASSERT_GE(rows, 2);
    const struct {
        qsizetype before; // lines ahead of the pattern
        int page;         // where the pattern is printed
    } cases[] = {{30 - rows, 1}, {31 - rows, 2}, {30 - 1, 2}};
    for (const auto &c : cases) {
        QStringList lines = numbered(int(c.before));
        lines << pattern << QStringLiteral("44#方式    1500×2   余2999  需2支");
        Document doc;
        barprint::layoutBarPlan(doc, writePlan(QStringLiteral("wrap.xxt"), lines));
        ASSERT_EQ(doc.pages().count(), 2) << c.before;
        const auto onPage = body(doc.pages().item(c.page));
        const auto first = std::find_if(onPage.begin(), onPage.end(),
                                        [](const TextItem &t) { return t.text.startsWith(QStringLiteral("43#方式")); });
        ASSERT_NE(first, onPage.end()) << c.before;
        ASSERT_GE(onPage.end() - first, rows) << c.before;
        if (c.page == 2) {
            EXPECT_EQ(body(doc.pages().item(1)).size(), size_t(c.before)) << c.before;
            EXPECT_DOUBLE_EQ(first->y, 0.3) << c.before; // at the top of the next page
        }

        const QString pdf = tmp(QStringLiteral("wrap-%1.pdf").arg(c.before));
        ASSERT_TRUE(savePdf(doc, pdf));
        const QStringList pages = printing_test::pdfText(pdf).split(QLatin1Char('\f'));
        ASSERT_GE(pages.size(), doc.pages().count());
        for (int p = 1; p <= doc.pages().count(); ++p) {
            const QString &text = pages[p - 1];
            const bool here = p == c.page;
            EXPECT_EQ(text.contains(QStringLiteral("43#方式")), here) << c.before << " page " << p;
            EXPECT_EQ(text.contains(QStringLiteral("余1.5")) && text.contains(QStringLiteral("需1支")), here)
                << c.before << " page " << p << text.toStdString();
        }
        printing_test::renderPdfPage(pdf, c.page);
    }
}

// A heading never ends a page: "说明:" or "下料方式:" on the page's last row
// goes to the next page with the line it heads; one row earlier it stays.
// Read back from the PDF as printed.
TEST(BarLayout, HeadingStaysWithTheLineItHeads)
{
    app();
    const struct {
        QString heading, first; // the heading and the line under it
        int before;              // numbered lines ahead of the heading
        int page;                // where the heading is printed
    } cases[] = {
        {QStringLiteral("说明:"), QStringLiteral("  原料长6000的优化:精确搜索计算量过大"), 29, 2},
        {QStringLiteral("说明:"), QStringLiteral("  原料长6000的优化:精确搜索计算量过大"), 28, 1},
        {QStringLiteral("下料方式:"), QStringLiteral("1#方式    1500×2  2000×1   余497.2  需12支"), 29, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.heading.toStdString() + " after " + std::to_string(c.before));
        QStringList lines = numbered(c.before);
        lines << c.heading << c.first << QStringLiteral("  末行");
        Document doc;
        barprint::layoutBarPlan(doc, writePlan(QStringLiteral("heading.xxt"), lines));
        ASSERT_EQ(doc.pages().count(), 2);
        const QString pdf = tmp(QStringLiteral("heading-%1-%2.pdf").arg(&c - cases).arg(c.before));
        ASSERT_TRUE(savePdf(doc, pdf));
        const QStringList pages = printing_test::pdfText(pdf).split(QLatin1Char('\f'));
        ASSERT_GE(pages.size(), 2);
        const QString head = c.heading.chopped(1);
        for (int p = 1; p <= 2; ++p) {
            const QString &text = pages[p - 1];
            EXPECT_EQ(text.contains(head), p == c.page) << "page " << p << text.toStdString();
            if (p == c.page) {
                const qsizetype at = text.indexOf(head);
                EXPECT_LT(at, text.indexOf(c.first.trimmed().left(4))) << text.toStdString();
            }
        }
        if (c.page == 2)
            EXPECT_EQ(body(doc.pages().item(1)).size(), size_t(c.before));
        printing_test::renderPdfPage(pdf, c.page);
    }
}

TEST(BarLayout, RefusedAndMissingFilesLeaveOneNumberedEmptyPage)
{
    app();
    fx::ScopedScriptedUi s;
    for (const QString &path : {writePlan(QStringLiteral("plan.txt"), barPlan()), tmp(QStringLiteral("none.xxt"))}) {
        Document doc;
        barprint::layoutBarPlan(doc, path);
        ASSERT_EQ(doc.pages().count(), 1);
        ASSERT_EQ(doc.pages().item(1).texts().size(), 1u);
        EXPECT_EQ(doc.pages().item(1).texts()[0].text, QStringLiteral("共1页,第1页    "));
    }
    const QStringList expected = {QStringLiteral("msgbox 系统提示 | 非法文件!请重新选择后重试! -> OK"),
                                  QStringLiteral("msgbox 系统提示 | 当前错误:文件未找到 -> OK")};
    EXPECT_EQ(s.ui.transcript(), expected);
}

TEST(BarWindow, StartOpenSaveAndDocumentProgram)
{
    app();
    const QString plan = writePlan(QStringLiteral("temp.xxt"), barPlan());
    printing::PlanWindow form(barprint::mainFormConfig(), tmp(QString()));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("线材优化打印"));
    EXPECT_EQ(form.objectName(), QStringLiteral("MainForm"));
    EXPECT_FALSE(form.action(QStringLiteral("save"))->isEnabled());
    ASSERT_TRUE(form.action(QStringLiteral("About")));
    EXPECT_EQ(form.action(QStringLiteral("printf"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));

    // A quoted path loses its quotes and is shown.
    form.load(QLatin1Char('"') + plan + QLatin1Char('"'));
    EXPECT_EQ(form.planFile(), plan);
    EXPECT_EQ(form.preview().pages().count(), 1);
    EXPECT_EQ(form.preview().pages().item(1).texts().size(), 12u);
    for (const char *name : {"save", "printf", "outFile"})
        EXPECT_TRUE(form.action(QLatin1String(name))->isEnabled()) << name;

    QFile::remove(tmp(QStringLiteral("copy.xxt")));
    fx::ScopedScriptedUi s;
    // 文件输出 starts Bardoc from the program folder with the plan's path.
    form.action(QStringLiteral("outFile"))->trigger();
    // Save As adds the extension; an extension in capitals stays.
    s.ui.answer(tmp(QStringLiteral("copy")));
    form.action(QStringLiteral("save"))->trigger();
    QFile::remove(tmp(QStringLiteral("copy2.XXT")));
    s.ui.answer(tmp(QStringLiteral("copy2.XXT")));
    form.action(QStringLiteral("save"))->trigger();
    EXPECT_TRUE(QFile::exists(tmp(QStringLiteral("copy2.XXT"))));
    // Cancelled dialogs.
    s.ui.answerCancel();
    form.action(QStringLiteral("save"))->trigger();
    s.ui.answerCancel();
    form.action(QStringLiteral("open"))->trigger();
    EXPECT_EQ(form.planFile(), QString());
    EXPECT_EQ(form.preview().pages().item(1).texts().size(), 12u); // the pages stay
    // Opening a file that is not there gives a message, no crash.
    s.ui.answer(tmp(QStringLiteral("gone.xxt")));
    form.action(QStringLiteral("open"))->trigger();
    EXPECT_EQ(form.preview().pages().count(), 1);
    // Bardoc missing from the folder.
    s.ui.programStarts = [](const QString &, const QStringList &) { return false; };
    form.action(QStringLiteral("outFile"))->trigger();
    EXPECT_FALSE(s.ui.unanswered());

    const QString dir = printing_test::tmpPath(QStringLiteral("barprint"));
    const QStringList expected = {
        QStringLiteral("start %1/Bardoc %2").arg(dir, plan),
        QStringLiteral("save-file 另存为 -> %1/copy").arg(dir),
        QStringLiteral("save-file 另存为 -> %1/copy2.XXT").arg(dir),
        QStringLiteral("save-file 另存为 -> <cancel>"),
        QStringLiteral("msgbox 系统提示 | 请选择要另存的文件名后重试! -> OK"),
        QStringLiteral("open-file 打开文件 -> <cancel>"),
        QStringLiteral("msgbox 系统提示 | 请选择要打开的文件后重试! -> OK"),
        QStringLiteral("open-file 打开文件 -> %1/gone.xxt").arg(dir),
        QStringLiteral("msgbox 系统提示 | 当前错误:文件未找到 -> OK"),
        QStringLiteral("start %1/Bardoc %1/gone.xxt").arg(dir),
        // The message names the program looked for.
        QStringLiteral("msgbox 系统提示 | 当前错误:文件未找到:%1/Bardoc -> OK").arg(dir),
    };
    EXPECT_EQ(s.ui.transcript(), expected);
    EXPECT_TRUE(QFile::exists(tmp(QStringLiteral("copy.xxt"))));
}

TEST(BarWindow, PathThatDoesNotExistShowsNothingYetEnablesTheEntries)
{
    app();
    fx::ScopedScriptedUi s;
    printing::PlanWindow form(barprint::mainFormConfig(), tmp(QString()));
    form.load(tmp(QStringLiteral("missing.xxt")));
    EXPECT_EQ(form.preview().pages().count(), 0);
    EXPECT_TRUE(form.action(QStringLiteral("save"))->isEnabled());
    EXPECT_TRUE(s.ui.transcript().isEmpty());
}

// The bar plan as a PDF, saved from the program's preview window as a user
// would: tests/../test-tmp/barprint/bar-plan.pdf.
// Save As PDF starts in the suite's output folder with the plan's name (the
// optimiser's report in the scratch folder by its kind's name), and names the
// file written.
TEST(BarWindow, PdfSaveStartsInTheOutputFolderWithThePlansName)
{
    app();
    const QString install = tmp(QStringLiteral("install"));
    QDir(install).removeRecursively();
    QDir().mkpath(install + QStringLiteral("/temp"));
    const QString report = printing_test::writePlanFile(install + QStringLiteral("/temp/temp.xxt"), barPlan());
    const QString own = writePlan(QStringLiteral("1#楼型材.xxt"), barPlan());
    printing::PlanWindow form(barprint::mainFormConfig(), install);
    auto startPath = [&] { return form.preview().view()->pdfStartPath(); };

    // Without the setting: the plan's own folder.
    form.load(report);
    EXPECT_EQ(startPath(), install + QStringLiteral("/temp/线材优化报告.pdf"));
    QFile ini(install + QStringLiteral("/sysInfo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Option]\r\nText4=output\r\n");
    ini.close();
    form.load(report);
    EXPECT_EQ(startPath(), install + QStringLiteral("/output/线材优化报告.pdf"));
    EXPECT_TRUE(QFileInfo(install + QStringLiteral("/output")).isDir()); // made for the dialog
    // The report a run wrote in its program's own scratch folder, as the optimiser starts the window.
    const QString programs = printing_test::writePlanFile(fx::ownScratchFile(install + QStringLiteral("/temp"), QStringLiteral("temp.xxt")), barPlan());
    form.load(programs);
    EXPECT_EQ(startPath(), install + QStringLiteral("/output/线材优化报告.pdf"));
    form.load(own);
    EXPECT_EQ(startPath(), install + QStringLiteral("/output/1#楼型材.pdf"));

    fx::ScopedScriptedUi s;
    s.ui.answer(install + QStringLiteral("/output/1#楼型材"));
    form.preview().view()->findChild<QToolButton *>(QStringLiteral("savePdf"))->click();
    const QString pdf = install + QStringLiteral("/output/1#楼型材.pdf");
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(s.ui.transcript().value(1), QStringLiteral("msgbox 系统提示 | PDF文件已保存:\\n%1 -> OK").arg(pdf));
}

// The report a window was started with stays while the window shows it,
// though the program that wrote it has ended: the next program's tidying of
// temp passes over its folder, and removes it once the window has closed.
TEST(BarWindow, AShownReportOfAnEndedRunStaysUntilTheWindowCloses)
{
    app();
    const QString install = tmp(QStringLiteral("install-held"));
    QDir(install).removeRecursively();
    const QString ended = install + QStringLiteral("/temp/.~scratch.fenestrix-shell.Ab12Cd");
    QDir().mkpath(ended);
    const QString report = printing_test::writePlanFile(ended + QStringLiteral("/temp.xxt"), barPlan());
    // Written two minutes ago by a program no longer running (nothing holds the folder's lock).
    for (const QString &path : {report, ended}) {
        struct timespec times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    {
        fx::ScopedScriptedUi s;
        printing::PlanWindow form(barprint::mainFormConfig(), install);
        form.load(report);
        ASSERT_GT(form.preview().pages().count(), 0);
        fx::ownScratchFolder(install + QStringLiteral("/temp")); // this program's first scratch use tidies
        EXPECT_TRUE(QFile::exists(report));
        // 另存为 still copies it.
        QFile::remove(tmp(QStringLiteral("held-copy.xxt")));
        s.ui.answer(tmp(QStringLiteral("held-copy")));
        form.action(QStringLiteral("save"))->trigger();
        EXPECT_TRUE(QFile::exists(tmp(QStringLiteral("held-copy.xxt"))));
    }
    // The window closed: a later program's tidying removes the folder.
    QDir(fx::ownScratchFolder(install + QStringLiteral("/temp"))).removeRecursively();
    fx::ownScratchFolder(install + QStringLiteral("/temp"));
    EXPECT_FALSE(QFileInfo::exists(ended));
}

// A window opened (打开) on the report under its shared name, temp\temp.xxt,
// which every optimisation run publishes anew: after a later run put its
// plan there, 另存为 saves the 6000 mm plan the window shows, not the
// 6500 mm plan the name now holds.
TEST(BarWindow, TheSharedReportPublishedAnewAfterItWasOpenedSavesThePlanShown)
{
    app();
    const QString install = tmp(QStringLiteral("install-shared"));
    QDir(install).removeRecursively();
    QDir().mkpath(install + QStringLiteral("/temp"));
    QStringList first = barPlan(), later = barPlan();
    first[3] = QStringLiteral("共用长度为6000的原材料54支,优化率:97.92%");
    later[3] = QStringLiteral("共用长度为6500的原材料51支,优化率:95.71%");
    const QString shared = printing_test::writePlanFile(install + QStringLiteral("/temp/temp.xxt"), first);
    fx::ScopedScriptedUi s;
    printing::PlanWindow form(barprint::mainFormConfig(), install);
    s.ui.answer(shared);
    form.action(QStringLiteral("open"))->trigger();
    ASSERT_GT(form.preview().pages().count(), 0);

    const QString run = printing_test::writePlanFile(fx::newRunScratchFile(install + QStringLiteral("/temp"), QStringLiteral("temp.xxt")), later);
    ASSERT_TRUE(fx::publishScratchFile(run, shared));
    const QString copy = tmp(QStringLiteral("shown-copy.xxt"));
    QFile::remove(copy);
    s.ui.answer(copy);
    form.action(QStringLiteral("save"))->trigger();
    QStringList saved;
    ASSERT_TRUE(fx::readGbkLines(copy, saved));
    EXPECT_EQ(saved.value(3), first[3]) << saved.value(3).toStdString();
    EXPECT_FALSE(s.ui.unanswered());
}

TEST(BarWindow, SavesThePlanAsPdfFromThePreview)
{
    app();
    QStringList lines = barPlan();
    for (int i = 4; i <= 40; ++i)
        lines << QStringLiteral("%1#方式    1500×2  2000×1   余497.2  需%2支").arg(i).arg(i % 7 + 1);
    const QString plan = writePlan(QStringLiteral("long.xxt"), lines);
    printing::PlanWindow form(barprint::mainFormConfig(), tmp(QString()));
    form.load(plan);
    ASSERT_EQ(form.preview().pages().count(), 2);
    const QString pdf = tmp(QStringLiteral("bar-plan.pdf"));
    QFile::remove(pdf);
    fx::ScopedScriptedUi s;
    s.ui.answer(pdf);
    form.preview().view()->findChild<QToolButton *>(QStringLiteral("savePdf"))->click();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Two pages on A4 paper (595 x 842 points), their text searchable as laid out.
    EXPECT_EQ(f.readAll().count("/MediaBox [0 0 595"), 2);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(fx::shelltest::kTestWaitMs));
    const QString got = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(got.contains(QStringLiteral("下料方式"))) << got.toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("40#方式"))) << got.toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("共2页,第2页"))) << got.toStdString();
}

// On a screen smaller than the window's designed size, the window's first
// showing is made to fit the screen's free area (the preview scrolls).
TEST(BarWindow, FirstShowingFitsTheScreen)
{
    app();
    printing::PlanWindow form(barprint::mainFormConfig(), tmp(QString()));
    form.load(writePlan(QStringLiteral("plan.xxt"), barPlan()));
    // The free area of a small screen (1024 x 600), lower than the window.
    const QRect free(0, 0, 1024, 600);
    ASSERT_LT(free.height(), form.height());
    form.show();
    QApplication::processEvents();
    form.placeWithin(free);
    EXPECT_TRUE(free.contains(form.frameGeometry())) << form.frameGeometry().height();
    EXPECT_TRUE(form.findChild<QWidget *>(QStringLiteral("Pi1"))->isVisible());
}
