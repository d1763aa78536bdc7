// The parameter dialogs of the outside optimiser, driven through the scripted
// UI from the bar and sheet commands: what they load from the settings and
// the sheet, what OK hands on and writes, and the preview box's settings.
#include "optimiser_fixture.h"

#include "common/gbk.h"
#include "common/vb.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/optimiser/yh_forms.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

using namespace opttest;
using fenwright::optimiser::yhForm;

namespace {

// Each test starts with an optimiser folder made and the settings the dialogs read; "lccd" and
// "lcjf" are the bar dialog's stock length and kerf when nothing below the list supplies them
// (6500 and 4, as the load test expects).
class DialogsTest : public OptimiserTest {
protected:
    void SetUp() override
    {
        OptimiserTest::SetUp();
        makeOptimiserFolder();
        setSetting("Option1", "lcYh6", "1");
        setSetting("Option2", "blYh7", "True");
        setSetting("Option1", "lccd", "6500");
        setSetting("Option1", "lcjf", "4");
    }
    // The bar dialog as it loads for a range.
    QStringList loaded(const QString &address)
    {
        // The dialog reads its range and pt from the shared state, so both must be set before
        // load(); the result is name, stock length, kerf and the preview box as "ticked" or
        // "clear".
        fenwright::state().yhRange = rangeVar(address);
        fenwright::state().pt = pt;
        yhForm form;
        form.load();
        return {form.Text1->text(), form.Text2->text(), form.Text3->text(), form.Check1->isChecked() ? "ticked" : "clear"};
    }
    void xcyh(const QString &address) { callMainSub("xcyh", {appVar(), sheetVar(), rangeVar(address), pt}); }
    void bcyh(const QString &address) { callMainSub("bcyh", {appVar(), sheetVar(), rangeVar(address), pt}); }
    // The first three lines of the written input list are name, stock length and kerf, each as the
    // optimiser reads them.
    QStringList inputLines()
    {
        QStringList lines;
        fx::readGbkLines(bladeon + "/cad_file/xdata.txt", lines);
        return lines;
    }
};

// The remembered values sit in the row below the list: the stock length three columns right of its
// first column, the name one column left of it.
TEST_F(DialogsTest, BarDialogLoadsFromTheRowBelowTheRangeOrTheSettings)
{
    setSetting("Option1", "lcYh3", "0");
    setSetting("Option1", "lcYh4", "0");
    // B5:C9: no remembered name for a list this far left.
    EXPECT_EQ(loaded("B5:C9"), (QStringList{"Hd001", "6500", "4", "clear"}));
    // A number in E10, the cell three columns right of B in row 10, replaces the setting's 6500.
    sheet->range("E10").setValue(5800);
    sheet->range("A10").setValue("旧名");
    EXPECT_EQ(loaded("B5:C9"), (QStringList{"Hd001", "5800", "4", "clear"}));
    // Only a number counts as a remembered length; a text falls back to the setting.
    sheet->range("E10").setValue("abc");
    EXPECT_EQ(loaded("B5:C9"), (QStringList{"Hd001", "6500", "4", "clear"}));

    // F5:G9 remembers name (E10) and stock length (I10) together.
    sheet->range("I10").setValue(6000);
    sheet->range("E10").clearContents();
    // With a remembered length the empty name cell is taken as it is, "" rather than the default
    // "Hd001".
    EXPECT_EQ(loaded("F5:G9"), (QStringList{"", "6000", "4", "clear"}));
    sheet->range("E10").setValue("6063-1");
    // With "lcYh4" set, the preview box opens ticked.
    setSetting("Option1", "lcYh4", "1");
    EXPECT_EQ(loaded("F5:G9"), (QStringList{"6063-1", "6000", "4", "ticked"}));
    // Without a remembered length the name in E10 is ignored too and both fall back to the
    // defaults.
    sheet->range("I10").clearContents();
    EXPECT_EQ(loaded("F5:G9"), (QStringList{"Hd001", "6500", "4", "ticked"}));
    // The right edge of the sheet: no cell two columns to the right.
    EXPECT_EQ(loaded("XFC1:XFD2").mid(0, 2), (QStringList{"Hd001", "6500"}));
}

TEST_F(DialogsTest, BarDialogOkHandsOnRoundedKerfAndRemembersNameAndLength)
{
    struct Case {
        const char *kerf, *line;
    };
    // The kerf is rounded half to even (2.5 to 2, 3.5 to 4) after only its leading number is read,
    // so "3.49mm" gives 3 and "" gives 0.
    for (const Case &k : {Case{"2.5", "2.0"}, Case{"3.5", "4.0"}, Case{"3.49mm", "3.0"}, Case{"", "0.0"}}) {
        sheet->cells().clearContents();
        fill("F5", {{1200, 3}, {1500, 1}});
        // The scripted answers are queued before the command runs; the dialog takes them when it
        // opens.
        select("F5:G6");
        s.ui.formSet("yhForm", "Text1", "6063-1");
        s.ui.formSet("yhForm", "Text2", "6000mm");
        s.ui.formSet("yhForm", "Text3", k.kerf);
        s.ui.formClick("yhForm", "Command1");
        xcyh("F5:G6");
        EXPECT_EQ(inputLines().mid(0, 3), (QStringList{"6063-1", "6000.0", k.line})) << k.kerf;
        EXPECT_EQ(sheet->range("E7").value(), QVariant("6063-1"));
        // The stock length is remembered as typed, text included, while the input list holds its
        // number.
        EXPECT_EQ(sheet->range("I7").value(), QVariant("6000mm"));
        // Every queued answer was used, so no dialog opened more than expected.
        EXPECT_FALSE(s.ui.unanswered());
    }
    EXPECT_EQ(fenwright::state().yhForm, nullptr); // OK unloads the dialog

    // A two-column list in B:C writes no name; a refused list gets nothing below it.
    sheet->cells().clearContents();
    fill("B5", {{1200, 3}});
    s.ui.formClick("yhForm", "Command1");
    xcyh("B5:C5");
    // For a list in B:C only the stock length (E6) is remembered; A6, left of the list, stays
    // empty.
    EXPECT_EQ(values("A6:E6"), (QList<QVariantList>{{{}, {}, {}, {}, num(6500)}}));
    sheet->cells().clearContents();
    // A three-column list is refused before the dialog writes anything below it.
    fill("F5", {{1200, 3, 1}});
    const QStringList before = snapshot();
    s.ui.clearTranscript();
    s.ui.formClick("yhForm", "Command1");
    xcyh("F5:H5");
    EXPECT_TRUE(transcript().contains("msgbox 系统提示 | 所选列不为两列,请重新选择后重试! -> OK"));
    EXPECT_EQ(snapshot(), before);

    // A stock length or kerf no shop has is refused in the dialog, which
    // stays open until cancelled.
    const QString badStock = "msgbox 系统提示 | 原料长度必须大于0且不大于100000,请重新输入! -> OK";
    const QString badKerf = "msgbox 系统提示 | 锯缝尺寸超出范围(0到100),请重新输入! -> OK";
    const struct {
        const char *stock, *kerf;
        QString message;
    } refused[] = {{"1e20", "4", badStock}, {"0", "4", badStock}, {"6000", "40000", badKerf}, {"6000", "-3", badKerf}};
    for (const auto &c : refused) {
        s.ui.clearTranscript();
        QFile::remove(bladeon + "/cad_file/xdata.txt");
        sheet->cells().clearContents();
        fill("F5", {{1200, 3}});
        s.ui.formSet("yhForm", "Text2", c.stock);
        s.ui.formSet("yhForm", "Text3", c.kerf);
        s.ui.formClick("yhForm", "Command1");
        // After the refusal the dialog stays open, so Command2 is clicked to close it; the
        // transcript holds exactly one message.
        s.ui.formClick("yhForm", "Command2");
        xcyh("F5:G5");
        EXPECT_EQ(transcript(), (QStringList{"dialog yhForm shown", c.message, "dialog yhForm closed"})) << c.stock;
        // A refused value writes no input list and remembers nothing below the list.
        EXPECT_FALSE(QFile::exists(bladeon + "/cad_file/xdata.txt"));
        EXPECT_EQ(sheet->range("I6").value(), QVariant()) << c.stock; // nothing remembered below the list
    }
}

TEST_F(DialogsTest, SheetDialogRefusesSizesNoShopHas)
{
    fill("A1", {{2000, 1000, 1}});
    const QStringList before = snapshot();
    // Each case breaks one bound: a length far over 100000, a width of 0, a width just over
    // 100000.
    for (const auto &[length, width] : {std::pair{"1e20", "1220"}, {"2440", "0"}, {"2440", "100001"}}) {
        s.ui.clearTranscript();
        s.ui.formSet("yhForm2", "Text5", length);
        s.ui.formSet("yhForm2", "Text4", width);
        s.ui.formClick("yhForm2", "Command1");
        s.ui.formClick("yhForm2", "Command2");
        bcyh("A1:C1");
        EXPECT_EQ(transcript(), (QStringList{"dialog yhForm2 shown",
                                             "msgbox 系统提示 | 板材长和板材宽必须大于0且不大于100000,请重新输入! -> OK",
                                             "dialog yhForm2 closed"}))
            << length << " " << width;
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(DialogsTest, PreviewBoxSwitchesThePlanOutputs)
{
    struct Case {
        const char *form, *command, *section, *first, *second;
    };
    for (const Case &k : {Case{"yhForm", "xcyh", "Option1", "lcYh3", "lcYh4"},
                          Case{"yhForm2", "bcyh", "Option2", "blYh3", "blYh4"}}) {
        setSetting(k.section, k.first, "1");
        setSetting(k.section, k.second, "0");
        s.ui.clearTranscript();
        // The box is stepped off and on before the dialog is closed with Command2, so the settings
        // show only what the box writes itself.
        s.ui.formSet(k.form, "Check1", "0");
        s.ui.formSet(k.form, "Check1", "1");
        s.ui.formClick(k.form, "Command2");
        callMainSub(k.command, {appVar(), sheetVar(), rangeVar("C2:D3"), pt});
        // Opened ticked (nothing written), cleared: both off, ticked again: the first on.
        EXPECT_EQ(setting(k.section, k.first), "1") << k.form;
        EXPECT_EQ(setting(k.section, k.second), "0") << k.form;
        EXPECT_EQ(transcript(), (QStringList{QString("dialog %1 shown").arg(k.form), QString("dialog %1 closed").arg(k.form)}));

        // With both settings on, clearing the box turns both off even though the dialog is closed
        // without OK.
        setSetting(k.section, k.second, "1");
        s.ui.formSet(k.form, "Check1", "0");
        s.ui.formClick(k.form, "Command2");
        callMainSub(k.command, {appVar(), sheetVar(), rangeVar("C2:D3"), pt});
        EXPECT_EQ(setting(k.section, k.first), "0") << k.form;
        EXPECT_EQ(setting(k.section, k.second), "0") << k.form;
    }
}

TEST_F(DialogsTest, SheetDialogLoadsItsBoxesAndHandsLengthAndWidthOn)
{
    setSetting("Option2", "blmc", "玻璃");
    setSetting("Option2", "blhd", "5");
    setSetting("Option2", "blys", "白");
    setSetting("Option2", "blh", "1220");
    setSetting("Option2", "blw", "2440");
    setSetting("Option2", "blYh2", "0");
    fill("A1", {{2000, 1000, 1}});
    for (const char *blYh5 : {"0", "1"}) {
        setSetting("Option2", "blYh5", blYh5);
        s.ui.clearTranscript();
        // Only OK is clicked, so the dialog runs with the sizes it loaded from "blh" and "blw".
        s.ui.formClick("yhForm2", "Command1");
        bcyh("A1:C1");
        // Turnable material: the stock sides are exchanged and 2000 x 1000 fits;
        // with a direction the length 2000 exceeds the stock length 1220.
        const QStringList expected =
            QStringList{"dialog yhForm2 shown"}
            + (QString(blYh5) == "1" ? QStringList{"msgbox 运行提示 | 您选择的区域第一列里比包含比整板还长的尺寸 -> OK"}
                                     : QStringList())
            + QStringList{"dialog yhForm2 closed"};
        EXPECT_EQ(transcript(), expected) << blYh5;
    }
    // The boxes, and the direction box's state is not saved.
    fenwright::state().pt = pt;
    fenwright::optimiser::yhForm2 form;
    form.load();
    EXPECT_EQ((QStringList{form.Text1->text(), form.Text2->text(), form.Text3->text(), form.Text4->text(),
                           form.Text5->text()}),
              (QStringList{"玻璃", "5", "白", "2440", "1220"}));
    // The direction box opens ticked because the loop left "blYh5" at "1".
    EXPECT_TRUE(form.Check2->isChecked());
    EXPECT_EQ(setting("Option2", "blYh5"), "1");
}

TEST_F(DialogsTest, AMissingSwitchKeepsTheDialogClosed)
{
    // Without "lcYh3" the command fails with VbError 13 before the dialog is shown, so the
    // transcript stays empty and no form is left loaded.
    removeSetting("Option1", "lcYh3");
    try {
        xcyh("C2:D3");
        ADD_FAILURE();
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 13);
    }
    EXPECT_TRUE(transcript().isEmpty());
    EXPECT_EQ(fenwright::state().yhForm, nullptr);
}

} // namespace
