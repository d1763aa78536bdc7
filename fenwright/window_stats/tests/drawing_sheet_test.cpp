// The per-window drawing sheet: which pages are taken, the grid of slots and
// captions, the picture found on a page and how it is pasted, the scopes, and
// errors that end the job without ending the control panel's run.
#include "stats_fixture.h"
#include "host/testing/test_files.h"

#include "fenwright/modules/shared_state.h"
#include "fenwright/window_stats/drawing_sheet.h"

#include "platform/excel/sheet_print.h"
#include "platform/preview/render.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>

using namespace fx::excel;
using namespace fenwright::pages;
using namespace statstest;

namespace {

const QString kFile = QStringLiteral("窗号大样统计.xls");
const QString kSheet = QStringLiteral("统计表_大样");
const char *kKeys[] = {"chdy1", "chdy2", "chdy3", "chdy4", "chdy5", "chdy6"};

QByteArray pngBytes(int w, int h, QColor colour = Qt::blue)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class DrawingSheet : public StatsTest {
protected:
    // Only the given caption switches on.
    void switchesOn(const QStringList &on)
    {
        for (const char *k : kKeys)
            setSetting(k, on.contains(QString::fromLatin1(k)) ? "1" : "0");
    }
    Worksheet *run(qint16 scope)
    {
        fenwright::BuildWindowDrawingSheet(scope, folder());
        Workbook *book = app.workbooks()->find(kFile);
        return book ? book->findSheet(kSheet) : nullptr;
    }
    // A picture inside the page at top (a few rows below its first row), named as given.
    Shape *picture(Worksheet &sheet, int top, const QString &name = QString(), int offsetRows = 3)
    {
        Shape *p = sheet.shapes().addPicture(pngBytes(40, 30), "png", 10, sheet.cells(top + offsetRows, 1).top(), 120, 90);
        if (!name.isEmpty())
            p->setName(name);
        return p;
    }
    static QList<Shape *> pictures(Worksheet &out)
    {
        QList<Shape *> all;
        for (int i = 1; i <= out.shapes().count(); ++i)
            all << out.shapes().item(i);
        return all;
    }
    static QString at(Worksheet &out, const QString &address) { return valueText(out.range(address).value()); }
};

} // namespace

TEST_F(DrawingSheet, OneSlotPerListWithPictureAndSixCaptions)
{
    switchesOn({"chdy1", "chdy2", "chdy3", "chdy4", "chdy5", "chdy6"});
    Workbook *book = newBook();
    Worksheet &src = *book->sheet(1);
    Page c1 = wbtest::page("C1515", 2);
    c1.size = QStringLiteral("1500*1500");
    Page c2 = wbtest::page("C1815", 4);
    c2.series = QStringLiteral("90推拉");
    c2.drawingNumber = QStringLiteral("T-02");
    writePages(src, {c1, c1, c1, c2, c2});
    Shape *first = picture(src, 1);
    picture(src, 1 + 3 * kPageRows);
    book->activate();
    src.select();

    Worksheet *out = run(1);
    ASSERT_TRUE(out);
    EXPECT_EQ(app.activeSheet(), out);
    EXPECT_EQ(fenwright::state().errors.dyErr, QString());
    // Slot 0 in columns A-D, slot 1 in F-I; both anchors in row 3 (n = 3).
    const QList<std::pair<QString, QString>> cells = {
        {"A16", "门窗系列"}, {"B16", "70平开"},    {"C16", "门窗编号"}, {"D16", "C1515"},
        {"A17", "颜色"},     {"B17", "白色"},      {"C17", "数量"},     {"D17", "2"},
        {"A18", "外形尺寸"}, {"B18", "1500*1500"}, {"C18", "图纸编号"}, {"D18", "T-01"},
        {"F16", "门窗系列"}, {"G16", "90推拉"},    {"H16", "门窗编号"}, {"I16", "C1815"},
        {"H17", "数量"},     {"I17", "4"},         {"H18", "图纸编号"}, {"I18", "T-02"},
        {"K16", ""},         {"A20", ""},          {"E16", ""},
    };
    for (const auto &[address, text] : cells)
        EXPECT_EQ(at(*out, address), text) << address.toStdString();

    const QList<Shape *> pics = pictures(*out);
    ASSERT_EQ(pics.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const Range anchor = out->cells(3, i == 0 ? 1 : 6);
        EXPECT_DOUBLE_EQ(pics[i]->top(), anchor.top() + 3);
        EXPECT_DOUBLE_EQ(pics[i]->left(), anchor.left() + 3);
        // 200 high would reach the first caption row (row 16, 213.75 points
        // down) and, at 4:3, the next slot (five columns of 48 points): the
        // picture keeps 3 points from both, 240 - 3 - 3 wide and 234 × 3 / 4 high.
        EXPECT_DOUBLE_EQ(pics[i]->width(), 234);
        EXPECT_DOUBLE_EQ(pics[i]->height(), 175.5);
        EXPECT_TRUE(pics[i]->fill().visible);
        EXPECT_EQ(pics[i]->fill().foreRgb, 0xFFFFFFu);
        EXPECT_FALSE(pics[i]->line().visible);   // an empty Visible turns the outline off
        EXPECT_EQ(pics[i]->line().backRgb, 0xFFFFFFu);
    }
    EXPECT_EQ(pics[0]->imageData(), first->imageData());
    // The source pictures stay where they were.
    EXPECT_EQ(src.shapes().count(), 2);
    EXPECT_TRUE(QFileInfo::exists(folder() + "/" + kFile));
}

TEST_F(DrawingSheet, TakenPages)
{
    switchesOn({"chdy2"});
    struct Case {
        const char *what;
        QList<Page> pages;
        QStringList taken;   // window numbers of the slots, in order
    };
    Page blankFirst = wbtest::page("", 2);
    Page zero = wbtest::page("C1", 0);
    Page empty = wbtest::page("C1", QVariant());
    Page spaced = wbtest::page("C1 ", 2);
    Page text = wbtest::page("C9", QStringLiteral("两樘"));
    const QList<Case> cases = {
        {"empty G2 first is not taken, after a page it is", {blankFirst, wbtest::page("C1"), blankFirst}, {"C1", ""}},
        {"I2 of 0 or empty skips and keeps the remembered number", {zero, empty, wbtest::page("C1"), wbtest::page("C1")}, {"C1"}},
        {"trailing blank", {wbtest::page("C1"), spaced}, {"C1"}},
        {"a list repeated after another", {wbtest::page("C1"), wbtest::page("C2"), wbtest::page("C1")}, {"C1", "C2", "C1"}},
        {"a text count that is no number", {text}, {"C9"}},
    };
    for (const Case &c : cases) {
        Workbook *book = newBook();
        writePages(*book->sheet(1), c.pages);
        Worksheet *out = run(2);
        ASSERT_TRUE(out) << c.what;
        QStringList taken;
        // One caption on (m = 1): slot k's value stands in row 16 + 17 * band.
        for (int k = 0; k < 6; ++k) {
            const int row = 16 + 17 * (k / 3), column = 5 * (k % 3) + 1;
            if (at(*out, out->cells(row, column).address(false, false)) == "门窗编号")
                taken << valueText(out->cellValue(row, column + 1));
        }
        EXPECT_EQ(taken, c.taken) << c.what;
        discard(kFile);
        book->close(false);
    }
}

TEST_F(DrawingSheet, AnchorRowFollowsTheCaptionsOn)
{
    struct Case {
        QStringList on;
        int anchorRow0, anchorRow3;   // slot 0 and slot 3 (band 1)
        QList<std::pair<QString, QString>> cells;
    };
    const QList<Case> cases = {
        {{"chdy2", "chdy6"}, 1, 18, {{"A16", "门窗编号"}, {"B16", "C4"}, {"C16", "图纸编号"}, {"D16", "T-01"}, {"A33", "门窗编号"}}},
        {{"chdy1", "chdy2", "chdy3", "chdy4", "chdy5"}, 2, 19, {{"A18", "外形尺寸"}, {"C18", ""}, {"C17", "数量"}}},
        // No caption: the first band's anchor takes row 1.
        {{}, 1, 17, {{"A16", ""}}},
    };
    for (const Case &c : cases) {
        switchesOn(c.on);
        Workbook *book = newBook();
        QList<Page> pages;
        for (const char *n : {"C4", "C5", "C6", "C7"})
            pages << wbtest::page(n);
        writePages(*book->sheet(1), pages);
        picture(*book->sheet(1), 1);
        picture(*book->sheet(1), 1 + 3 * kPageRows);
        Worksheet *out = run(2);
        ASSERT_TRUE(out);
        const QList<Shape *> pics = pictures(*out);
        ASSERT_EQ(pics.size(), 2);
        EXPECT_DOUBLE_EQ(pics[0]->top(), out->cells(c.anchorRow0, 1).top() + 3) << c.on.join(',').toStdString();
        EXPECT_DOUBLE_EQ(pics[1]->top(), out->cells(c.anchorRow3, 1).top() + 3) << c.on.join(',').toStdString();
        EXPECT_DOUBLE_EQ(pics[1]->left(), 3);
        for (const auto &[address, text] : c.cells)
            EXPECT_EQ(at(*out, address), text) << address.toStdString();
        discard(kFile);
        book->close(false);
    }
}

TEST_F(DrawingSheet, ThePictureOfAPage)
{
    switchesOn({"chdy2"});
    Workbook *book = newBook();
    Worksheet &src = *book->sheet(1);
    writePages(src, {wbtest::page("P1"), wbtest::page("P2"), wbtest::page("P3"), wbtest::page("P4")});
    const double page2 = src.cells(35, 1).top(), page3 = src.cells(69, 1).top();
    auto add = [&](const QString &name, double top, double height, QColor colour) {
        Shape *s = src.shapes().addPicture(pngBytes(8, 8, colour), "png", 5, top, 50, height);
        s->setName(name);
        return s;
    };
    // Page 1: names that never pass, then two that do; the earlier one is taken.
    add("picture 1", 40, 20, Qt::red);
    add("Pict", 40, 20, Qt::red);
    add("Obj 2", 40, 20, Qt::red);
    add("Rectangle 5", 40, 20, Qt::red);
    Shape *taken1 = add("ObjectFrame", 60, 20, Qt::green);
    add("Picture99", 80, 20, Qt::red);
    // Page 2: one on its first row's top edge, one ending on the next page's top; neither is taken.
    add("Picture 2", page2, 20, Qt::red);
    add("Picture 3", page3 - 30, 30, Qt::red);
    // Page 3: one spanning pages 3 and 4 is taken by neither; page 4 has none of its own.
    add("Picture 4", page3 + 300, 300, Qt::red);
    Worksheet *out = run(2);
    ASSERT_TRUE(out);
    const QList<Shape *> pics = pictures(*out);
    ASSERT_EQ(pics.size(), 1);
    EXPECT_EQ(pics[0]->imageData(), taken1->imageData());
    // Slots 1 to 3 have an empty anchor cell (row 1, n = 0) and their captions.
    for (const char *a : {"F1", "K1", "A18"})
        EXPECT_EQ(at(*out, a), "") << a;
    EXPECT_EQ(at(*out, "B33"), "P4");
}

// A page's drawing as the drawing command leaves it (220 points high, 96
// points of white band cropped each side) and a picture without an aspect
// lock: made smaller for their slots, the first keeps its crops as the same
// share of the picture and its square shape, the second fits the slot's width
// as well as its height.
TEST_F(DrawingSheet, APictureMadeSmallerShowsWhatThePageShowed)
{
    switchesOn({"chdy1", "chdy2", "chdy3", "chdy4", "chdy5", "chdy6"});
    Workbook *book = newBook();
    Worksheet &src = *book->sheet(1);
    writePages(src, {wbtest::page("C1"), wbtest::page("C2")});
    Shape *square = src.shapes().addPicture(pngBytes(412, 220), "png", 3, src.cells(2, 1).top() + 3, 412, 220);
    square->setCropRight(96);
    square->setCropLeft(96);
    ASSERT_DOUBLE_EQ(square->width(), 220);
    Shape *loose = picture(src, 1 + kPageRows);
    loose->setLockAspectRatio(false);
    Worksheet *out = run(2);
    ASSERT_TRUE(out);
    const QList<Shape *> pics = pictures(*out);
    ASSERT_EQ(pics.size(), 2);

    // Pasted 260 wide (so 260 high), then 200 high (so 200 wide); the room
    // above the captions is row 16's top (213.75) less 3, less the top (31.5).
    const double fitted = 213.75 - 3 - 31.5;
    EXPECT_DOUBLE_EQ(pics[0]->height(), fitted);
    EXPECT_DOUBLE_EQ(pics[0]->width(), fitted);
    EXPECT_DOUBLE_EQ(pics[0]->cropLeft(), 96 * fitted / 220);
    EXPECT_DOUBLE_EQ(pics[0]->cropRight(), 96 * fitted / 220);
    EXPECT_DOUBLE_EQ(pics[0]->cropLeft() / (pics[0]->width() + pics[0]->cropLeft() + pics[0]->cropRight()), 96.0 / 412);

    // 260 by 200 as set, then both sides by the same factor: its height fits (234 / 260 would fit its width).
    EXPECT_DOUBLE_EQ(pics[1]->height(), fitted);
    EXPECT_DOUBLE_EQ(pics[1]->width(), 260 * fitted / 200);
    EXPECT_LE(pics[1]->left() + pics[1]->width(), out->cells(1, 11).left() - 3);
    EXPECT_FALSE(pics[1]->lockAspectRatio());
}

TEST_F(DrawingSheet, ScopesZeroAndThree)
{
    switchesOn({"chdy2"});
    Workbook *a = newBook();
    writePages(*a->sheet(1), {wbtest::page("C1")});
    Workbook *b = newBook();
    writePages(*b->sheet(1), {wbtest::page("C1"), wbtest::page("C2", 0), wbtest::page("C3")});
    Worksheet *out = run(0);
    ASSERT_TRUE(out);
    EXPECT_EQ(at(*out, "B16"), "C1");
    EXPECT_EQ(at(*out, "G16"), "C1");
    EXPECT_EQ(at(*out, "L16"), "C3");
    discard(kFile);

    // Scope 3: only the page of the active cell; a page whose I2 is 0 gives an empty sheet.
    b->activate();
    b->sheet(1)->select();
    b->sheet(1)->cells(80, 3).select();
    out = run(3);
    ASSERT_TRUE(out);
    EXPECT_EQ(at(*out, "B16"), "C3");
    EXPECT_EQ(at(*out, "G16"), "");
    discard(kFile);
    b->activate();
    b->sheet(1)->select();
    b->sheet(1)->cells(40, 3).select();
    out = run(3);
    ASSERT_TRUE(out);
    EXPECT_EQ(at(*out, "A16"), "");
    EXPECT_EQ(app.activeSheet(), out);
}

TEST_F(DrawingSheet, AnErrorEndsTheJobKeptForTheRunAndALogLine)
{
    switchesOn({"chdy2"});
    setSetting("chdy4", "");
    Workbook *book = newBook();
    writePages(*book->sheet(1), {wbtest::page("C1")});
    fenwright::state().errors.trappedErrors.clear();
    EXPECT_NO_THROW(run(2));
    EXPECT_TRUE(ui.transcript().filter("当前错误:").isEmpty());
    EXPECT_EQ(fenwright::state().errors.trappedErrors.size(), 1);
    EXPECT_TRUE(fenwright::state().errors.dyErr.startsWith("窗号大样统计中止:"));
    // The output workbook was made and stays open.
    EXPECT_TRUE(app.workbooks()->find(kFile));
}

// The first sheet of the sample job (eight cutting lists), read from disk,
// each page given an elevation picture, with the six shipped captions: on
// screen every picture ends above its captions; printed, a band's slots stay
// whole on one page with all their caption rows, no page is blank, and the
// PDF gives back every window number of the sheet.
TEST_F(DrawingSheet, CaptionsStayVisibleAndPrintedBandsStayWhole)
{
    switchesOn({"chdy1", "chdy2", "chdy3", "chdy4", "chdy5", "chdy6"});
    Workbook *book = app.workbooks()->open(fx::shelltest::sampleJob());
    Worksheet &src = *book->findSheet(QStringLiteral("1#楼"));
    QStringList numbers;
    for (int top = 1; at(src, QStringLiteral("A%1").arg(top)) == QStringLiteral("门窗立面"); top += kPageRows) {
        picture(src, top, QStringLiteral("Picture %1").arg(top));
        const QString number = at(src, QStringLiteral("G%1").arg(top + 1));
        if (numbers.isEmpty() || numbers.last() != number)
            numbers << number;
    }
    ASSERT_EQ(numbers.size(), 8);   // three bands, the last with two slots
    book->activate();
    src.select();
    Worksheet *out = run(2);
    ASSERT_TRUE(out);
    ASSERT_EQ(fenwright::state().errors.dyErr, QString());

    const QList<Shape *> pics = pictures(*out);
    ASSERT_EQ(pics.size(), 8);
    for (int k = 0; k < 8; ++k) {
        const double captions = out->cells(17 * (k / 3) + 16, 1).top();
        EXPECT_LE(pics[k]->top() + pics[k]->height(), captions - 3) << k;
        EXPECT_GT(pics[k]->height(), 150) << k;
    }

    fx::preview::Document doc;
    const int pages = layoutSheets({out}, doc);
    // Landscape, one page across: bands 0 and 1 (slots 0-5) on the first
    // page, band 2 (slots 6 and 7) on the second, in window order.
    ASSERT_EQ(pages, 2);
    EXPECT_GT(doc.pages().width(), doc.pages().height());
    const int slotsOnPage[] = {6, 2};
    int slot = 0;
    for (int p = 1; p <= pages; ++p) {
        QStringList texts;
        for (const auto &t : doc.pages().item(p).texts())
            texts << t.text;
        const auto count = [&](const char *caption) { return texts.count(QString::fromUtf8(caption)); };
        for (const char *caption : {"门窗系列", "门窗编号", "颜色", "数量", "外形尺寸", "图纸编号"})
            EXPECT_EQ(count(caption), slotsOnPage[p - 1]) << p << " " << caption << ": " << texts.join('|').toStdString();
        for (int k = 0; k < slotsOnPage[p - 1]; ++k, ++slot)
            EXPECT_TRUE(texts.contains(numbers[slot])) << p << " " << numbers[slot].toStdString();
    }
    const QString pdf = folder() + QStringLiteral("/大样.pdf");
    ASSERT_TRUE(fx::preview::savePdf(doc, pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(fx::shelltest::kTestWaitMs));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString &number : numbers)
        EXPECT_TRUE(printed.contains(number)) << number.toStdString() << "\n" << printed.toStdString();
}
