// The quantity-linkage check: findings, colours and rewrites of one list
// (Numgl), and the dialog "数量关联" run through the scripted UI over a scope,
// with its settings, log file and messages.
#include "fenwright/browser/quantity_link.h"
#include "fixture.h"

#include "common/gbk.h"
#include "common/ini.h"
#include "common/vb.h"
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/public_class/main_sub.h"

#include <QDir>
#include <QFile>

using namespace fx::excel;
using namespace fenwright::pages;
using namespace wbtest;
using fenwright::browser::Numgl;

namespace {

class LinkTest : public browsertest::BrowserFixture {
protected:
    QString numgl(int first, int last, bool autoLink = true, bool glass = true, bool hardware = true, bool profiles = true)
    {
        CuttingList list{sheet, QString(), first, last, {}, {}};
        for (int top = first; top < last; top += kPageRows)
            list.pages << top;
        return Numgl(list, autoLink, glass, hardware, profiles);
    }
    QVariant font(const QString &address) { return sheet->range(address).font().colorIndex(); }
    QString formula(const QString &address) { return sheet->range(address).formula(); }

    // Runs xldNum with the dialog's boxes set as given ("Check1" -> "1" ...) and a click on OK.
    void runDialog(const QMap<QString, QString> &controls, const QStringList &answers = {"OK"})
    {
        for (auto it = controls.begin(); it != controls.end(); ++it)
            ui.ui.formSet("NumForm", it.key(), it.value());
        ui.ui.formClick("NumForm", "Command1");
        for (const QString &a : answers)
            ui.ui.answer(a);
        fenwright::MainSub().xldNum(QVariant::fromValue<QObject *>(&app), pt);
    }
    QString logText()
    {
        QString text;
        EXPECT_TRUE(fx::readGbkFile(pt + "/log.txt", text));
        return text;
    }
    QString setting(const QString &key) { return fx::ReadIni(fenwright::settingsPath(pt), "cs3", key); }
    void setSetting(const QString &key, const QString &value) { fx::WriteIni(fenwright::settingsPath(pt), "cs3", key, value); }
};

TEST_F(LinkTest, EachKindOfQuantityGetsItsMessageColourAndRewrite)
{
    struct Case {
        const char *quantity;
        bool glass;
        const char *message;   // "" when linked
        const char *after;     // formula after the check with automatic linking
        int colour;            // font colour index; 0 for untouched
    };
    const Case cases[] = {
        {"=2*I2", false, "", "=2*I2", 0},
        {"=2*$I$2", false, "", "=2*$I$2", 0},
        {"=SUM(H2:J2)", false, "", "=SUM(H2:J2)", 0},   // a range over the count cell
        {"12", false, "铝材栏中第1行中数量不是公式,已与总数关联", "=(12)*I2", 3},
        {"=2*3", false, "铝材栏中第1行中数量不是公式,已与总数关联", "=(2*3)*I2", 3},
        {"=2*A5", false, "铝材栏中第1行中数量末与总数相关联,已关联", "=(2*A5)*I2", 3},
        {"=2*A5", true, "玻璃栏中第1行中数量末与总数相关联,已关联", "=(2*A5)*I2", 33},
        {"=2*I20", false, "铝材栏中第1行中数量末与总数相关联,已关联", "=(2*I20)*I2", 3},
        {"=ABS(-3)", false, "铝材栏中第1行中数量末与总数相关联,已关联", "=(ABS(-3))*I2", 3},
        {"", false, "铝材栏中第1行中数量为非法数值", "", 3},
        {"", true, "玻璃栏中第1行中数量为非法数值", "", 3},
        {"abc", false, "铝材栏中第1行中数量为非法数值", "abc", 3},
    };
    for (const Case &c : cases) {
        sheet->range("A1:T40").clear();
        Page p = page("C1");
        p.hardware.clear();
        if (c.glass)
            p.profiles.clear();
        else
            p.glass.clear();
        writePage(*sheet, 1, p);
        const QString cell = c.glass ? "J5" : "Q3";
        sheet->range(cell).setValue(QString::fromUtf8(c.quantity));
        const QString result = numgl(1, 34);
        const QString message = QString::fromUtf8(c.message);
        SCOPED_TRACE(c.quantity);
        EXPECT_EQ(result, message.isEmpty() ? QString() : "窗号C1存在以下错误:" + message);
        EXPECT_EQ(formula(cell), QString::fromUtf8(c.after));
        EXPECT_EQ(font(cell), c.colour ? QVariant(c.colour) : font("A40"));
    }
}

TEST_F(LinkTest, WithoutAutomaticLinkingQuantitiesStayAndStillGetColoured)
{
    writePage(*sheet, 1, page("C1"));
    sheet->range("Q4").setValue(12);
    sheet->range("J5").setValue("=2*A5");
    EXPECT_EQ(numgl(1, 34, false), "窗号C1存在以下错误:铝材栏中第2行中数量不是公式,玻璃栏中第1行中数量末与总数相关联");
    EXPECT_EQ(formula("Q4"), "12");
    EXPECT_EQ(formula("J5"), "=2*A5");
    EXPECT_EQ(font("Q4"), QVariant(3));
    EXPECT_EQ(font("J5"), QVariant(33));
    // Sections left out are not looked at.
    sheet->range("Q4").font().setColorIndex(1);
    EXPECT_EQ(numgl(1, 34, false, false, true, false), "");
}

TEST_F(LinkTest, MessagesJoinInSectionOrderWithItemNumbers)
{
    Page p = page("C1");
    p.hardware = QList<HardwareRow>(9, HardwareRow{});
    writePage(*sheet, 1, p);
    sheet->range("Q4").setValue(12);          // profile item 2
    sheet->range("E24").clearContents();      // hardware slot B24: item 1
    EXPECT_EQ(numgl(1, 34), "窗号C1存在以下错误:铝材栏中第2行中数量不是公式,已与总数关联,配件栏中第1行中数量为非法数值");

    // H24 is item 1 of the second hardware column; B31 item 8.
    writePage(*sheet, 1, p);
    sheet->range("E24").setValue("=2*I2");
    sheet->range("E31").setValue(4);
    sheet->range("K24").setValue("x");
    EXPECT_EQ(numgl(1, 34, false),
              "窗号C1存在以下错误:配件栏中第8行中数量不是公式,配件栏中第1行中数量为非法数值");
}

TEST_F(LinkTest, AnEmptyNameEndsItsSection)
{
    Page p = page("C1");
    writePage(*sheet, 1, p);
    // N3 empty: no profile row is looked at, however many follow.
    sheet->range("N3").clearContents();
    sheet->range("Q4").setValue(5);
    // A glass name gap ends the glass section; a hardware gap at B26 ends before H24.
    sheet->range("K7").setValue("玻璃");
    sheet->range("J7").setValue(5);
    sheet->range("K6").clearContents();
    sheet->range("H24").setValue("铰链");
    sheet->range("K24").setValue(5);
    EXPECT_EQ(numgl(1, 34), "");
    EXPECT_EQ(formula("Q4"), "5");
}

TEST_F(LinkTest, LaterPagesLinkToTheirOwnOrTheListCountAndRewritesUseTheListCount)
{
    // A list of two pages at rows 35 to 102 (first page at 35).
    writePages(*sheet, {page("A0"), page("C7"), page("C7")});
    sheet->range("Q37").setValue(12);             // first page of the list
    sheet->range("Q71").setValue(3);              // second page
    sheet->range("Q72").setValue("=2*I36");       // list count: linked
    sheet->range("Q73").setValue("=2*I70");       // own page count: linked
    sheet->range("N73").setValue("中梃");
    EXPECT_EQ(numgl(35, 102),
              "窗号C7存在以下错误:铝材栏中第1行中数量不是公式,已与总数关联,铝材栏中第1行中数量不是公式,已与总数关联");
    EXPECT_EQ(formula("Q37"), "=(12)*I36");
    EXPECT_EQ(formula("Q71"), "=(3)*I36");
    EXPECT_EQ(font("Q72"), font("A1"));
    EXPECT_EQ(font("Q73"), font("A1"));
}

// A page copied from another list for a new window keeps its formulas'
// absolute references to that list's count cell: automatic linking points
// them at this list's count instead of multiplying them by it (=($I$36*2)*I70
// counted the other list's windows times this one's), and the areas of the
// page are looked at as its quantities are. A formula over no count cell is
// multiplied as before.
TEST_F(LinkTest, AQuantityReadingAnotherListsCountIsPointedAtThisListsCount)
{
    writePages(*sheet, {page("A0"), page("C7", 8), page("C8", 5)});
    sheet->range("Q71").setFormula("=$I$36*2");                 // C7's count, copied along
    sheet->range("Q72").setFormula("=ROUND($I$36*1.5,0)");
    sheet->range("J73").setFormula("=$I$36*4");                 // a glass quantity
    sheet->range("S70").setFormula("=ROUND(1.5*1.8*$I$36,2)");  // the areas
    sheet->range("T70").setFormula("=ROUND(1.48*1.78*I36,2)");
    sheet->range("Q73").setFormula("=$I$50*2");                 // no count cell: multiplied as before
    sheet->range("N73").setValue("中梃");
    sheet->range("O73").setValue("KC-02");
    sheet->range("P73").setValue(900);
    CuttingList list{sheet, QStringLiteral("C8"), 69, 102, {69}, {69}};
    EXPECT_EQ(Numgl(list, true, true, true, true),
              "窗号C8存在以下错误:第70行的洞口面积未与本下料单的数量相关联(读的是I36),已关联,"
              "第70行的铝框面积未与本下料单的数量相关联(读的是I36),已关联,"
              "铝材栏中第1行中数量末与总数相关联,已关联,铝材栏中第2行中数量末与总数相关联,已关联,"
              "铝材栏中第3行中数量末与总数相关联,已关联,玻璃栏中第1行中数量末与总数相关联,已关联");
    EXPECT_EQ(formula("Q71"), "=$I$70*2");
    EXPECT_EQ(formula("Q72"), "=ROUND($I$70*1.5,0)");
    EXPECT_EQ(formula("J73"), "=$I$70*4");
    EXPECT_EQ(formula("S70"), "=ROUND(1.5*1.8*$I$70,2)");
    EXPECT_EQ(formula("T70"), "=ROUND(1.48*1.78*I70,2)");
    EXPECT_EQ(formula("Q73"), "=($I$50*2)*I70");
    app.calculate();
    EXPECT_EQ(sheet->range("Q71").value(), QVariant(10.0));
    EXPECT_EQ(sheet->range("S70").value(), QVariant(13.5));
    // Checked again, the list is linked; the other lists' own areas were never named.
    EXPECT_EQ(Numgl(list, true, true, true, true), "");
    sheet->range("S36").setFormula("=ROUND(1.5*1.8*$I$36,2)");
    EXPECT_EQ(numgl(35, 68), "");
}

// ---------------------------------------------------------------- the dialog

TEST_F(LinkTest, DialogLoadsCs3AndARunWritesItBack)
{
    setSetting("Check1", "1");
    setSetting("Check2", "0");
    setSetting("Check3", "2");
    setSetting("Check4", "0");
    setSetting("Check5", "0");
    setSetting("Option1", "False");
    setSetting("Option2", "False");
    setSetting("Option3", "False");
    setSetting("Option4", "True");
    writePages(*sheet, {page("C1")});
    ui.ui.formClick("NumForm", "Command2");   // cancel saves nothing
    fenwright::MainSub().xldNum(QVariant::fromValue<QObject *>(&app), pt);
    EXPECT_EQ(setting("Option4"), "True");
    EXPECT_FALSE(fenwright::state().NumForm);

    runDialog({{"Check2", "1"}, {"Option3", "True"}});
    EXPECT_EQ(setting("Check1"), "1");
    EXPECT_EQ(setting("Check2"), "1");
    EXPECT_EQ(setting("Check3"), "2");   // the greyed box as it was loaded
    EXPECT_EQ(setting("Check5"), "0");
    EXPECT_EQ(setting("Option3"), "True");
    EXPECT_EQ(setting("Option4"), "False");
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 当前任务完成! -> OK"});
}

TEST_F(LinkTest, ALogThatCannotBeWrittenSaysWhichFileAndWhy)
{
    writePages(*sheet, {page("C1")});
    // The log's name is taken by a folder: the write really fails.
    ASSERT_TRUE(QDir().mkpath(pt + "/log.txt"));
    runDialog({{"Option1", "True"}});
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 当前错误:无法写入文件“" + QDir::toNativeSeparators(pt + "/log.txt")
                                      + "”：同名的是一个文件夹。原来的文件保持不变。 -> OK"});
}

TEST_F(LinkTest, AMissingKeyKeepsTheDialogFromShowing)
{
    QString ini;
    ASSERT_TRUE(fx::readGbkFile(fenwright::settingsPath(pt), ini));
    ini.replace("Option2=", "Gone=");
    ASSERT_TRUE(fx::writeGbkFile(fenwright::settingsPath(pt), ini));
    EXPECT_THROW(fenwright::MainSub().xldNum(QVariant::fromValue<QObject *>(&app), pt), fx::VbError);
    EXPECT_FALSE(ui.ui.transcript().join("\n").contains("dialog NumForm shown"));
}

TEST_F(LinkTest, RunOverTheActiveWorkbookWritesTheLogAndShowsTheViewer)
{
    // Sheet 1: C1 (faulty), blank window numbers (not examined), C2 (clean) and C3 whose
    // uncounted second page is examined with it. Sheet 2 holds no pages.
    Page blank = page("");
    blank.profiles[0].quantity = 9;
    Page c3second = page("C3", 0);
    c3second.profiles[0].quantity = 5;
    writePages(*sheet, {page("C1"), blank, page("C2"), page("C3"), c3second});
    sheet->range("Q3").setValue(4);
    QFile::remove(pt + "/log.txt");
    fx::writeGbkFile(pt + "/log.txt", "控制面板的旧日志");

    runDialog({{"Check1", "1"}, {"Check2", "1"}, {"Check3", "1"}, {"Check4", "1"}, {"Check5", "1"}, {"Option2", "True"}});
    EXPECT_EQ(logText(), "数量关联操作日志:\r\n"
                         "窗号C1存在以下错误:铝材栏中第1行中数量不是公式,已与总数关联.\r\n"
                         "窗号C3存在以下错误:铝材栏中第1行中数量不是公式,已与总数关联\r\n");
    EXPECT_EQ(formula("Q3"), "=(4)*I2");
    EXPECT_EQ(formula("Q139"), "=(5)*I104");
    EXPECT_EQ(formula("Q37"), "9");
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 当前任务完成,部分末关联的数量已改正或还存在错误! -> OK"});
    EXPECT_TRUE(ui.ui.transcript().contains("window RportForm shown"));
    EXPECT_FALSE(fenwright::state().NumForm);
    EXPECT_TRUE(app.screenUpdating());
    if (fenwright::state().RportForm)
        delete fenwright::state().RportForm.data();
}

TEST_F(LinkTest, ScopeThreeStartsAtTheActiveCellsPage)
{
    writePages(*sheet, {page("C1"), page("C1"), page("C1")});
    for (const char *cell : {"Q3", "Q37", "Q71"})
        sheet->range(cell).setValue(3);
    sheet->range("B40").select();
    runDialog({{"Check1", "1"}, {"Check4", "1"}, {"Check5", "0"}, {"Option4", "True"}});
    EXPECT_EQ(formula("Q3"), "3");
    EXPECT_EQ(formula("Q37"), "=(3)*I36");
    EXPECT_EQ(formula("Q71"), "=(3)*I36");
    EXPECT_TRUE(logText().startsWith("数量关联操作日志:\r\n窗号C1存在以下错误:"));
    EXPECT_TRUE(fenwright::state().NumForm.isNull());   // closed by the test's end of script
    EXPECT_FALSE(ui.ui.transcript().contains("window RportForm shown"));

    // A blank window number at the active cell: nothing checked, the log emptied.
    ui.ui.clearTranscript();
    sheet->range("G36").clearContents();
    sheet->range("Q37").setValue(3);
    sheet->range("B40").select();
    runDialog({{"Check4", "1"}, {"Option4", "True"}});
    EXPECT_EQ(formula("Q37"), "3");
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 当前任务完成! -> OK"});
}

// A row inserted inside C1's page moves C2 a row below the page grid: the
// check still ends there, and its log and closing message say where.
TEST_F(LinkTest, AWalkThatEndsOffTheGridIsLoggedAndTold)
{
    writePages(*sheet, {page("C1"), page("C2")});
    sheet->rows(33).insert();
    runDialog({{"Check1", "1"}, {"Check2", "1"}, {"Check3", "1"}, {"Check4", "0"}, {"Check5", "0"}, {"Option3", "True"}});
    const QString place = QStringLiteral("文件:%1中,工作表:Sheet1中,第35行应是一页下料单的首行,但A列没有“门窗立面”,而第36行的A列是“门窗立面”"
                          "(表中插入或删除了行,其后各页已不在每34行一页的位置上)")
                .arg(book->name()) + ",第35行以后的下料单没有检查数量关联";
    EXPECT_EQ(logText(), "数量关联操作日志:\r\n" + place + "\r\n");
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 当前任务完成,部分末关联的数量已改正或还存在错误!\\n" + place + " -> OK"});
}

} // namespace
