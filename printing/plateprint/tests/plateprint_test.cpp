#include "common/gbk.h"
#include "platform/preview/preview_widget.h"
#include "platform/preview/render.h"
#include "platform/ui/scripted_ui.h"
#include "printing/plateprint/main_form.h"
#include "printing/plateprint/sheet_layout.h"
#include "sheet_fixture.h"

#include <QAction>
#include "printing/common/tests/test_support.h"

#include <QApplication>

#include <algorithm>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace fx::preview;
using plateprint::layoutSheetPlan;

namespace {
using printing_test::app;
using printing_test::body;
QString dir() { return printing_test::tmpPath(QStringLiteral("plateprint")); }
QString tmp(const QString &name) { return printing_test::tmpPath(QStringLiteral("plateprint"), name); }
QString writePlan(const QString &name, const QStringList &lines) { return printing_test::writePlanFile(tmp(name), lines); }
std::unique_ptr<Document> laidOut(const QStringList &lines, const QString &name = QStringLiteral("plan.bxt"))
{
    auto doc = std::make_unique<Document>();
    layoutSheetPlan(*doc, writePlan(name, lines));
    return doc;
}
const TextItem *findText(const Page &p, const QString &text)
{
    static std::vector<TextItem> keep;
    keep = p.texts();
    for (const TextItem &t : keep)
        if (fx::vb::RTrim(t.text) == text)
            return &t;
    return nullptr;
}
QStringList header(int rows)
{
    QStringList l{QStringLiteral("inside")};
    for (int i = 1; i <= rows; ++i)
        l << QStringLiteral("header %1").arg(i);
    return l;
}
// One pattern block on a sheet 2440 x 1220 holding the piece 600 x 400 at the corner.
QStringList onePattern(const QString &title = QStringLiteral("1#下料方式,共需:1张,优化率:8.06%"),
                       const QString &board = QStringLiteral("B0,0;2440,0;2440,1220;0,1220"))
{
    return {QStringLiteral("star"), title, QStringLiteral("600×400×1"), board,
            QStringLiteral("R0,0;600,0;600,-400;0,-400"), QStringLiteral("TL300,0;600"), QStringLiteral("TW0,-200;400"),
            QStringLiteral("end")};
}
} // namespace

TEST(SheetLayout, OnePatternTextFigureAndDimensionsToScale)
{
    const auto docHolder = laidOut(header(2) + onePattern());
    const Document &doc = *docHolder;
    ASSERT_EQ(doc.pages().count(), 1);
    const Page &p = doc.pages().item(1);
    const auto texts = body(p);
    ASSERT_EQ(texts.size(), 6u);
    // Header rows at 0.4 and 0.65, x 0.5; then the pattern's rows at x 0.6.
    EXPECT_DOUBLE_EQ(texts[0].x, 0.5);
    EXPECT_FLOAT_EQ(float(texts[0].y), 0.4f);
    EXPECT_DOUBLE_EQ(texts[0].width, 7.5);
    EXPECT_FLOAT_EQ(float(texts[1].y), 0.65f);
    EXPECT_DOUBLE_EQ(texts[2].x, 0.6);
    EXPECT_FLOAT_EQ(float(texts[2].y), 0.9f);
    EXPECT_DOUBLE_EQ(texts[2].width, 3.5);
    EXPECT_EQ(texts[3].text, QStringLiteral("600×400×1  ")); // × takes two bytes
    const double y = 1.4; // below two pattern rows

    // Board and piece: 4 lines each; the board is 3.5 inches long, drawn to scale.
    const auto lines = p.lines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_DOUBLE_EQ(lines[0].x1, 0.5);
    EXPECT_NEAR(lines[0].x2, 4.0, 1e-9);
    EXPECT_NEAR(lines[1].y2, y + 1.75, 1e-6);
    const LineItem &top = lines[4], &right = lines[5];
    EXPECT_DOUBLE_EQ(top.x1, 0.5);
    EXPECT_NEAR(top.x2, 1.3607, 1e-4);
    EXPECT_NEAR(top.y1, y, 1e-6);
    EXPECT_NEAR(right.y2, y + 0.5738, 1e-4);
    for (const LineItem &l : lines)
        EXPECT_LE(std::max(l.x1, l.x2), 4.0 + 1e-9);

    // Dimension texts: 600 along the top edge, 400 turned beside the left edge.
    const TextItem &l600 = texts[4], &w400 = texts[5];
    EXPECT_EQ(l600.text, QStringLiteral("600"));
    EXPECT_NEAR(l600.x, 0.7203, 1e-4);
    EXPECT_NEAR(l600.y, y + 0.02, 1e-6);
    EXPECT_EQ(l600.font, (Font{QStringLiteral("宋体"), 8, false, 0}));
    EXPECT_EQ(l600.align, AlignCorner);
    EXPECT_DOUBLE_EQ(l600.width, 0.4);
    EXPECT_EQ(w400.text, QStringLiteral("400"));
    EXPECT_NEAR(w400.x, 0.52, 1e-9);
    EXPECT_NEAR(w400.y, y + 0.1369, 1e-4);
    EXPECT_EQ(w400.font.angle, -90);
    // Nothing in the right half.
    for (const TextItem &t : texts)
        EXPECT_LT(t.x, 4.5);
}

TEST(SheetLayout, ThreePatternsTwoSideBySideThenOneAlone)
{
    const auto docHolder = laidOut(fixture::threePatternPlan());
    const Document &doc = *docHolder;
    ASSERT_EQ(doc.pages().count(), 1);
    const Page &p = doc.pages().item(1);
    const TextItem *t1 = findText(p, QStringLiteral("1#下料方式,共需:2张,优化率:96.75%"));
    ASSERT_TRUE(t1);
    const double y1 = t1->y;
    EXPECT_DOUBLE_EQ(t1->x, 0.6);
    const TextItem *t2 = findText(p, QStringLiteral("2#下料方式,共需:3张,优化率:87.74%"));
    ASSERT_TRUE(t2);
    EXPECT_DOUBLE_EQ(t2->x, 4.6);
    EXPECT_DOUBLE_EQ(t2->y, y1);
    const TextItem *t3 = findText(p, QStringLiteral("3#下料方式,共需:2张,优化率:96.73%"));
    ASSERT_TRUE(t3);
    EXPECT_DOUBLE_EQ(t3->x, 0.6);
    // Pattern 2 has three text rows (title and two types): its figures start
    // three rows down; the pair's figures are 1.75 in high, so the third
    // pattern's rows begin 1.9 in below them.
    EXPECT_NEAR(t3->y, y1 + 3 * 0.25 + 1.75 + 0.15, 1e-5);
    // Right-hand figures are drawn from x 4.5, 3.5 in long, with font 7 dimensions.
    double maxX = 0;
    for (const LineItem &l : p.lines())
        maxX = std::max({maxX, l.x1, l.x2});
    EXPECT_NEAR(maxX, 8.0, 1e-9);
    const TextItem *d1000 = findText(p, QStringLiteral("1000"));
    ASSERT_TRUE(d1000);
    EXPECT_EQ(d1000->font.size, 7);
    EXPECT_NEAR(d1000->x, 500 * 3.5 / 2440 + 4.5 - 0.28, 1e-6);
    // 12 + 6 + 12 pieces and 3 boards, four lines each.
    EXPECT_EQ(p.lines().size(), size_t((12 + 6 + 12 + 3) * 4));
    EXPECT_EQ(p.texts().back().text, QStringLiteral("共1页,第1页    "));
}

TEST(SheetLayout, ThirtyNineHeaderRowsFillThePage)
{
    const auto docHolder = laidOut(header(40));
    const Document &doc = *docHolder;
    ASSERT_EQ(doc.pages().count(), 2);
    const auto first = body(doc.pages().item(1)), second = body(doc.pages().item(2));
    ASSERT_EQ(first.size(), 39u);
    EXPECT_NEAR(first.back().y, 9.9, 1e-5);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_FLOAT_EQ(float(second[0].y), 0.4f);
    EXPECT_EQ(doc.pages().item(1).texts().back().text, QStringLiteral("共2页,第1页    "));
}

TEST(SheetLayout, APatternWhoseFigureDoesNotFitStartsTheNextPageWithItsHeading)
{
    // 33 header rows end at y 8.65; two pattern rows and the 1.75 in figure
    // would reach 10.9: the pattern's rows go with the figure to the next page.
    const auto docHolder = laidOut(header(33) + onePattern());
    const Document &doc = *docHolder;
    ASSERT_EQ(doc.pages().count(), 2);
    const Page &p1 = doc.pages().item(1), &p2 = doc.pages().item(2);
    EXPECT_EQ(body(p1).size(), 33u);
    EXPECT_TRUE(p1.lines().empty());
    const auto texts = body(p2);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_TRUE(texts[0].text.startsWith(QStringLiteral("1#下料方式")));
    EXPECT_FLOAT_EQ(float(texts[0].y), 0.4f);
    EXPECT_FLOAT_EQ(float(texts[1].y), 0.65f);
    ASSERT_EQ(p2.lines().size(), 8u);
    EXPECT_FLOAT_EQ(float(p2.lines()[0].y1), 0.9f);
    EXPECT_NEAR(texts[2].y, 0.92, 1e-6);

    // A pattern too tall for any page keeps the old order: its rows where
    // they fall, its figure from the top of the next page.
    QStringList tall = onePattern();
    tall.insert(2, QStringList(12, QStringLiteral("600×400×1")).join(QLatin1Char('\n')));
    tall = tall.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
    tall.replace(tall.indexOf(QStringLiteral("B0,0;2440,0;2440,1220;0,1220")), QStringLiteral("B0,0;1000,0;1000,2000;0,2000"));
    const auto tallHolder = laidOut(header(2) + tall);
    ASSERT_EQ(tallHolder->pages().count(), 2);
    EXPECT_EQ(body(tallHolder->pages().item(1)).size(), 2u + 14u);
    EXPECT_FLOAT_EQ(float(tallHolder->pages().item(2).lines()[0].y1), 0.4f);
}

// A plan of 70 sizes: the header ends with "下料方式:" at y 6.4, and the
// first pattern (its title, ten size rows and a 1.75 in figure) does not fit
// below it. The heading goes with the pattern to the next page; it ended
// page 1 alone.
TEST(SheetLayout, AHeadingStartsThePageOfWhatItHeads)
{
    std::vector<fixture::Piece> pieces;
    for (int i = 0; i < 70; ++i)
        pieces.push_back({double(300 + 10 * i), double(200 + 5 * i), 2});
    fixture::Pattern first{1, 0.81, {}};
    for (int i = 0; i < 10; ++i)
        first.blocks.push_back({double(i * 230), 0, i, 1, 1, false});
    const auto docHolder = laidOut(fixture::sheetPlan(QStringLiteral("5厘白玻"), QStringLiteral("2440"),
                                                      QStringLiteral("1220"), pieces, {first}, 5));
    const Document &doc = *docHolder;
    ASSERT_EQ(doc.pages().count(), 2);
    app();
    savePdf(doc, QStringLiteral(FX_TEST_TMP "/plateprint_heading.pdf"));
    const auto page1 = body(doc.pages().item(1)), page2 = body(doc.pages().item(2));
    ASSERT_EQ(page1.size(), 24u);
    EXPECT_EQ(fx::vb::Trim(page1.back().text), QString()); // the blank row before the heading
    ASSERT_GE(page2.size(), 2u);
    EXPECT_EQ(fx::vb::RTrim(page2[0].text), QStringLiteral("下料方式:"));
    EXPECT_FLOAT_EQ(float(page2[0].y), 0.4f);
    EXPECT_TRUE(page2[1].text.startsWith(QStringLiteral("1#下料方式")));
    EXPECT_FLOAT_EQ(float(page2[1].y), 0.65f);
    EXPECT_FLOAT_EQ(float(doc.pages().item(2).lines()[0].y1), float(0.65 + 11 * 0.25));

    // With 38 sizes the pattern fits below the heading: nothing moves.
    pieces.resize(38);
    const auto fitting = laidOut(fixture::sheetPlan(QStringLiteral("5厘白玻"), QStringLiteral("2440"),
                                                    QStringLiteral("1220"), pieces, {first}, 5));
    ASSERT_EQ(fitting->pages().count(), 1);
    const auto rows = body(fitting->pages().item(1));
    const auto heading = std::find_if(rows.begin(), rows.end(),
                                      [](const TextItem &t) { return fx::vb::RTrim(t.text) == QStringLiteral("下料方式:"); });
    ASSERT_NE(heading, rows.end());
    EXPECT_FLOAT_EQ(float(heading->y), float(0.4 + 16 * 0.25));
}

TEST(SheetLayout, NoEmptyTrailingPageAfterTheLastAdvance)
{
    // A board 2440 x 1300 is drawn 1.8648 in high. After 29 header rows and
    // the pattern's two rows y is 8.15: the figure fits (10.0148), and the
    // advance to 10.1648 opens a page that nothing is drawn on. That page is
    // not kept: the plan has one page, and its footer says so.
    const QStringList pattern = onePattern(QStringLiteral("1#"), QStringLiteral("B0,0;2440,0;2440,1300;0,1300"));
    const auto docHolder = laidOut(header(29) + pattern);
    const Document &doc = *docHolder;
    ASSERT_EQ(doc.pages().count(), 1);
    EXPECT_EQ(doc.pages().item(1).lines().size(), 8u);
    EXPECT_EQ(doc.pages().item(1).texts().back().text, QStringLiteral("共1页,第1页    "));
    // One header row more and the figure goes to page 2, which is kept.
    const auto moreHolder = laidOut(header(30) + pattern);
    ASSERT_EQ(moreHolder->pages().count(), 2);
    EXPECT_EQ(moreHolder->pages().item(2).lines().size(), 8u);
}

TEST(SheetLayout, BlockLinesAndSlotsFollowTheStarCounter)
{
    // A lower-case r, t or b line is a text line; a right-hand pattern
    // without a board line keeps the scale of the last one read into it.
    QStringList l = header(0);
    l << QStringLiteral("star") << QStringLiteral("r lower") << QStringLiteral("B0,0;1000,0;1000,500;0,500")
      << QStringLiteral("end") << QStringLiteral("star") << QStringLiteral("B0,0;2000,0;2000,1000;0,1000")
      << QStringLiteral("end") << QStringLiteral("star") << QStringLiteral("end") << QStringLiteral("star")
      << QStringLiteral("R0,0;1000,0;1000,-500;0,-500") << QStringLiteral("end");
    const auto docHolder = laidOut(l);
    const Document &doc = *docHolder;
    const Page &p = doc.pages().item(1);
    EXPECT_TRUE(findText(p, QStringLiteral("r lower")));
    const auto lines = p.lines();
    // Pair 1: both boards; pair 2: only the right slot's piece.
    ASSERT_EQ(lines.size(), 3u * 4);
    // That piece, 1000 long, is drawn at the kept scale 3.5 / 2000.
    EXPECT_NEAR(lines[8].x2 - lines[8].x1, 1.75, 1e-9);
    EXPECT_NEAR(lines[8].x1, 4.5, 1e-9);
}

TEST(SheetLayout, AFileEndingInsideARightHandPatternDrawsNoPair)
{
    QStringList l = header(1);
    l << onePattern().mid(0, 7) << QStringLiteral("end") << QStringLiteral("star") << QStringLiteral("R0,0;1,0;1,-1;0,-1");
    const auto docHolder = laidOut(l);
    const Document &doc = *docHolder;
    EXPECT_TRUE(doc.pages().item(1).lines().empty());
    // A file ending inside the left pattern draws it alone.
    const auto loneHolder = laidOut(header(1) + onePattern().mid(0, 7));
    const Document &lone = *loneHolder;
    EXPECT_EQ(lone.pages().item(1).lines().size(), 8u);
}

TEST(TaggedPlan, LineTags)
{
    const struct {
        const char *line, *tag;
    } cases[] = {{" TS", "TS"}, {"xTC", "TC"}, {" TE,1", "TE"}, {" TX", "TX"}, {" B9,1,2,3,4", "B0"},
                 {" Q0", "Q0"}, {" Q2", "Q2"},  {" M,1,2", "M"},  {" H,abc", "H"}, {" E", "E"},
                 {"T", ""},     {"", ""},       {"ab", ""},       {"BT", "T"}}; // a T without a second letter means nothing
    for (const auto &c : cases)
        EXPECT_EQ(plateprint::lineTag(QString::fromUtf8(c.line)), QString::fromUtf8(c.tag)) << c.line;
    EXPECT_FLOAT_EQ(plateprint::pointCoord(QStringLiteral("2440,-1220"), 1), -1220.f);
    EXPECT_FLOAT_EQ(plateprint::pointCoord(QStringLiteral("2440"), 1), 0.f);
}

TEST(TaggedPlan, RowsFiguresTextsAndColumns)
{
    app();
    fx::ScopedScriptedUi s;
    const QStringList lines = {
        QStringLiteral(" TS"),
        QStringLiteral("板材切割图"),
        QStringLiteral(" TC"),
        QStringLiteral(" Q0"),
        QStringLiteral("右栏"),
        QStringLiteral(" E"), // before any figure: moves by 0
        QStringLiteral(" B0,0,0,2440,1220"),
        QStringLiteral(" B0,0,0,600,400"),
        QStringLiteral(" M,300,10"),
        QStringLiteral(" H,600"),
        QStringLiteral(" Q1"),
        QStringLiteral(" M,10,200"),
        QStringLiteral(" H,400,ignored"),
        QStringLiteral(" E"),
        QStringLiteral(" TX text"),
    };
    Document doc;
    QString planFile;
    plateprint::openPlan(doc, writePlan(QStringLiteral("tagged.BXT"), lines), planFile);
    EXPECT_EQ(planFile, tmp(QStringLiteral("tagged.BXT")));
    ASSERT_EQ(doc.pages().count(), 1);
    const Page &p = doc.pages().item(1);
    const auto t = body(p);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].text, QStringLiteral("板材切割图     "));
    EXPECT_FLOAT_EQ(float(t[0].y), 0.65f);
    EXPECT_DOUBLE_EQ(t[0].x, 0.6);
    EXPECT_EQ(t[1].text, QStringLiteral("右栏  "));
    EXPECT_DOUBLE_EQ(t[1].x, 4.85);
    EXPECT_FLOAT_EQ(float(t[1].y), 0.65f); // beside the previous row
    EXPECT_DOUBLE_EQ(t[1].width, 3.65);
    // Figure at top 0.65: x = 0.8 + 0.0055 x, y = top + 0.0055 y, to three decimals.
    const auto l = p.lines();
    ASSERT_EQ(l.size(), 8u);
    EXPECT_FLOAT_EQ(float(l[0].x1), 0.8f);
    EXPECT_FLOAT_EQ(float(l[0].x2), 14.22f);
    EXPECT_FLOAT_EQ(float(l[1].y2), 7.36f);
    // H at angle 0: at the pen, 0.3 x 0.3, code 4, 宋体 7.
    EXPECT_EQ(t[2].text, QStringLiteral("600"));
    EXPECT_FLOAT_EQ(float(t[2].x), 2.45f);
    EXPECT_FLOAT_EQ(float(t[2].y), 0.705f);
    EXPECT_EQ(t[2].align, AlignLeft);
    EXPECT_EQ(t[2].font, (Font{QStringLiteral("宋体"), 7, false, 0}));
    // H after Q1: 0.15 left of the pen, 0.4 x 0.3, code 6, turned.
    EXPECT_EQ(t[3].text, QStringLiteral("400"));
    EXPECT_FLOAT_EQ(float(t[3].x), float(0.855 - 0.15));
    EXPECT_DOUBLE_EQ(t[3].width, 0.4);
    EXPECT_EQ(t[3].align, AlignCorner);
    EXPECT_EQ(t[3].font.angle, -90);
    // E moved top by the figure's height 1220 x 0.0055 = 6.71: the next row at 7.61.
    EXPECT_EQ(t[4].text, QStringLiteral(" TX text"));
    EXPECT_NEAR(t[4].y, 0.65 + 6.71 + 0.25, 1e-5);
    EXPECT_TRUE(s.ui.transcript().isEmpty());
}

TEST(TaggedPlan, AFigureThatDoesNotFitStartsAPageOnlyAtItsFirstBoard)
{
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("row %1").arg(i); // top ends at 7.9
    lines << QStringLiteral(" B0,0,0,1000,500") // 2.75 in high: 7.9 + 2.75 > 10.1
          << QStringLiteral(" B0,0,0,100,2000") // inside the figure: no page test
          << QStringLiteral(" E") << QStringLiteral("after");
    Document doc;
    QString planFile;
    plateprint::openPlan(doc, writePlan(QStringLiteral("t.bxt"), lines), planFile);
    ASSERT_EQ(doc.pages().count(), 2);
    const auto l = doc.pages().item(2).lines();
    ASSERT_EQ(l.size(), 8u);
    EXPECT_FLOAT_EQ(float(l[0].y1), 0.4f);
    EXPECT_FLOAT_EQ(float(l[5].y2), 11.4f); // the inner board only draws
    // The row after the figure starts at 0.4 + 2.75 on page 2, and both
    // footers name two pages.
    EXPECT_NEAR(body(doc.pages().item(2)).back().y, 0.4 + 2.75 + 0.25, 1e-5);
    EXPECT_EQ(doc.pages().item(1).texts().back().text, QStringLiteral("共2页,第1页    "));
}

// A heading of a tagged plan ("材料种类:") stays with what follows it: a
// figure that starts the next page, or a row that would.
TEST(TaggedPlan, AHeadingStaysWithTheFigureOrRowUnderIt)
{
    const struct {
        int rows;           // text rows before the heading
        QStringList after;  // what follows the heading
        double firstOnPage2; // where the heading stands on page 2
    } cases[] = {
        {35, {QStringLiteral(" TS"), QStringLiteral(" B0,0,0,1000,500"), QStringLiteral(" E")}, 0.65},
        {38, {QStringLiteral("(1)600×400×2")}, 0.65},
    };
    for (const auto &c : cases) {
        QStringList lines;
        for (int i = 0; i < c.rows; ++i)
            lines << QStringLiteral("row %1").arg(i);
        lines << QStringLiteral("材料种类:") << c.after;
        Document doc;
        QString planFile;
        plateprint::openPlan(doc, writePlan(QStringLiteral("heading.bxt"), lines), planFile);
        ASSERT_EQ(doc.pages().count(), 2) << c.rows;
        EXPECT_EQ(body(doc.pages().item(1)).size(), size_t(c.rows)) << c.rows;
        const auto page2 = body(doc.pages().item(2));
        ASSERT_FALSE(page2.empty()) << c.rows;
        EXPECT_EQ(fx::vb::RTrim(page2[0].text), QStringLiteral("材料种类:")) << c.rows;
        EXPECT_FLOAT_EQ(float(page2[0].y), float(c.firstOnPage2)) << c.rows;
    }
    // The figure hangs from the heading's row on page 2.
    QStringList lines;
    for (int i = 0; i < 35; ++i)
        lines << QStringLiteral("row %1").arg(i);
    lines << QStringLiteral("材料种类:") << QStringLiteral(" B0,0,0,1000,500") << QStringLiteral(" E");
    Document doc;
    QString planFile;
    plateprint::openPlan(doc, writePlan(QStringLiteral("heading.bxt"), lines), planFile);
    ASSERT_EQ(doc.pages().item(2).lines().size(), 4u);
    EXPECT_FLOAT_EQ(float(doc.pages().item(2).lines()[0].y1), 0.65f);
}

TEST(PlateOpen, FirstLineChoosesTheFormatAndTheNameTheRefusal)
{
    app();
    fx::ScopedScriptedUi s;
    const QStringList body = QStringList{QStringLiteral("star")} + onePattern().mid(1);
    struct {
        QString name;
        QString first;
        int lines;     // drawn lines expected
        bool refused;
    } cases[] = {
        {QStringLiteral("a.bxt"), QStringLiteral("  inside "), 8, false},   // report, blanks trimmed
        {QStringLiteral("b.bxt"), QStringLiteral("Inside"), 0, false},      // tagged: text rows only
        {QStringLiteral("c.txt"), QStringLiteral("Inside"), 0, true},       // neither
        {QStringLiteral("d.xxt"), QStringLiteral("inside"), 8, false},      // a report whatever the name
    };
    for (const auto &c : cases) {
        s.ui.clearTranscript();
        Document doc;
        QString planFile = QStringLiteral("before");
        plateprint::openPlan(doc, writePlan(c.name, QStringList{c.first} + body), planFile);
        EXPECT_EQ(doc.pages().item(1).lines().size(), size_t(c.lines)) << c.name.toStdString();
        EXPECT_EQ(s.ui.transcript().size(), c.refused ? 1 : 0) << c.name.toStdString();
        if (c.refused) {
            EXPECT_EQ(s.ui.transcript()[0], QStringLiteral("msgbox 系统提示 | 非法文件!请重新选择后重试! -> OK"));
            EXPECT_EQ(doc.pages().count(), 1);
            EXPECT_EQ(doc.pages().item(1).texts().size(), 1u);
        }
        EXPECT_EQ(planFile, c.lines ? QStringLiteral("before") : tmp(c.name));
    }
    // A file that is not there: a message and one numbered empty page.
    s.ui.clearTranscript();
    Document doc;
    QString planFile;
    plateprint::openPlan(doc, tmp(QStringLiteral("gone.bxt")), planFile);
    EXPECT_EQ(s.ui.transcript(), QStringList{QStringLiteral("msgbox 系统提示 | 当前错误:文件未找到 -> OK")});
    EXPECT_EQ(doc.pages().count(), 1);
    EXPECT_EQ(doc.pages().item(1).paperSize(), 9);
}

TEST(PlateWindow, StartSaveDocumentProgramAndPdf)
{
    app();
    const QString plan = writePlan(QStringLiteral("temp1.bxt"), fixture::threePatternPlan());
    printing::PlanWindow form(plateprint::mainFormConfig(), dir());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("板材优化打印"));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    ASSERT_TRUE(form.action(QStringLiteral("about")));
    EXPECT_FALSE(form.action(QStringLiteral("outFile"))->isEnabled());
    form.load(QLatin1Char('"') + plan + QLatin1Char('"'));
    EXPECT_EQ(form.planFile(), plan);
    EXPECT_EQ(form.preview().pages().count(), 1);
    EXPECT_TRUE(form.action(QStringLiteral("outFile"))->isEnabled());

    QFile::remove(tmp(QStringLiteral("copy.bxt")));
    fx::ScopedScriptedUi s;
    form.action(QStringLiteral("outFile"))->trigger();
    s.ui.answer(tmp(QStringLiteral("copy")));
    form.action(QStringLiteral("save"))->trigger();
    s.ui.answer(plan); // the plan shown is not its own target
    form.action(QStringLiteral("save"))->trigger();
    const QString pdf = tmp(QStringLiteral("sheet-plan.pdf"));
    QFile::remove(pdf);
    s.ui.answer(pdf);
    form.preview().view()->findChild<QToolButton *>(QStringLiteral("savePdf"))->click();
    const QStringList expected = {
        QStringLiteral("start %1/Platedoc %2").arg(dir(), plan),
        QStringLiteral("save-file 另存为 -> %1/copy").arg(dir()),
        QStringLiteral("save-file 另存为 -> %1").arg(plan),
        QStringLiteral("msgbox 系统提示 | 不能另存为正在显示的文件!请选择其他文件名后重试! -> OK"),
        QStringLiteral("save-file 另存为PDF -> %1").arg(pdf),
        QStringLiteral("msgbox 系统提示 | PDF文件已保存:\\n%1 -> OK").arg(pdf),
    };
    EXPECT_EQ(s.ui.transcript(), expected);
    EXPECT_TRUE(QFile::exists(tmp(QStringLiteral("copy.bxt"))));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
}

TEST(PlateWindow, MissingPathEnablesTheEntriesAndSaveReportsTheCopyError)
{
    app();
    fx::ScopedScriptedUi s;
    printing::PlanWindow form(plateprint::mainFormConfig(), dir());
    form.load(tmp(QStringLiteral("missing.bxt")));
    EXPECT_EQ(form.preview().pages().count(), 0);
    EXPECT_TRUE(form.action(QStringLiteral("save"))->isEnabled());
    s.ui.answer(tmp(QStringLiteral("x.bxt")));
    form.action(QStringLiteral("save"))->trigger();
    EXPECT_EQ(s.ui.transcript().last(), QStringLiteral("msgbox 系统提示 | 当前错误:文件未找到 -> OK"));
}

TEST(SheetLayout, MalformedLinesAreDrawnAsFarAsTheyGo)
{
    // Too few corners or fields, numbers that are none, a board without
    // length: nothing fails, missing values count as 0, and a board without
    // length keeps the scale of the board before it.
    QStringList l = header(1);
    l << QStringLiteral("star") << QStringLiteral("B0,0;2440,0;2440,1220;0,1220") << QStringLiteral("end")
      << QStringLiteral("star") << QStringLiteral("B") << QStringLiteral("R1,2") << QStringLiteral("T")
      << QStringLiteral("TLx,y;abc") << QStringLiteral("Rq,w;e,r;t,y;u,i") << QStringLiteral("end");
    const auto docHolder = laidOut(l);
    const Page &p = docHolder->pages().item(1);
    EXPECT_EQ(p.lines().size(), 4u * 4);
    for (const LineItem &line : p.lines())
        EXPECT_TRUE(std::isfinite(line.x1) && std::isfinite(line.y1) && std::isfinite(line.x2) && std::isfinite(line.y2));

    Document doc;
    doc.pages().add();
    plateprint::drawTaggedPlan(doc, {QStringLiteral(" B0"), QStringLiteral(" M,x,y"), QStringLiteral(" H"),
                                     QStringLiteral(" B0,1,2"), QStringLiteral(" E")});
    ASSERT_EQ(doc.pages().count(), 1);
    EXPECT_EQ(doc.pages().item(1).lines().size(), 8u);
    ASSERT_EQ(doc.pages().item(1).texts().size(), 1u);
    EXPECT_FLOAT_EQ(float(doc.pages().item(1).texts()[0].x), 0.8f);
    EXPECT_FLOAT_EQ(float(doc.pages().item(1).texts()[0].y), 0.4f);
}

// The fixed-size window keeps a fixed size, made smaller to fit a smaller
// screen at its first showing.
TEST(PlateWindow, FirstShowingFitsTheScreen)
{
    app();
    printing::PlanWindow form(plateprint::mainFormConfig(), dir());
    // The free area of a small screen (1024 x 600), lower than the window.
    const QRect free(0, 0, 1024, 600);
    ASSERT_LT(free.height(), form.height());
    form.show();
    QApplication::processEvents();
    form.placeWithin(free);
    EXPECT_TRUE(free.contains(form.frameGeometry())) << form.frameGeometry().height();
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    auto *pi1 = form.findChild<QWidget *>(QStringLiteral("Pi1"));
    EXPECT_TRUE(form.centralWidget()->rect().contains(pi1->geometry().adjusted(0, 0, -2, -2)));
}
