// The custom find and replace through its dialog on small fixture sheets.
#include "cutledger/forms/find_form.h"
#include "cutledger/modules/shared_state.h"
#include "test_support.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {

using fx::excel::Worksheet;

// Each test gets a fresh workbook; the helpers read and write its first sheet.
class FindReplace : public cltest::CutledgerTest {
protected:
    void SetUp() override
    {
        CutledgerTest::SetUp();
        sheet = excel.workbooks()->add()->sheet(1);
    }
    // Chooses target and operation, fills the fields, presses 确定.
    void run(const QString &target, const QString &operation, const QList<QPair<QString, QString>> &fields)
    {
        // Target and operation are chosen before the fields are filled because choosing either one
        // empties the text fields, as the last test shows; filling first would lose the entries.
        s.ui.formSet("FindForm", target, "True");
        s.ui.formSet("FindForm", operation, "True");
        for (const auto &f : fields)
            s.ui.formSet("FindForm", f.first, f.second);
        // Choices and the click are scripted before the command runs, since the dialog exists only
        // inside xldFind; the transcript then records it shown and closed.
        s.ui.formClick("FindForm", "cmdOK");
        call("xldFind", {appArg()});
    }
    // For a constant cell the formula is the value as text ("1200", "TRUE"), so one helper checks
    // both constants and formulas.
    QString formula(const char *address) { return sheet->range(QString::fromLatin1(address)).formula(); }
    Worksheet *sheet = nullptr;
};

TEST_F(FindReplace, TextTargetRewritesTextValuesOnly)
{
    sheet->range("A1").setValue(QStringLiteral("banana"));
    sheet->range("A2").setValue(1200);
    sheet->range("A3").setFormula(QStringLiteral("=\"ban\"&\"ana\""));
    sheet->range("A4").setValue(QStringLiteral("   "));
    sheet->range("A5").setValue(true);
    sheet->range("A6").setFormula(QStringLiteral("=1/0"));
    sheet->range("A7").setValue(QStringLiteral("BANANA"));
    sheet->range("A8").setFormula(QStringLiteral("=\"xyz\""));
    sheet->range("A1:A9").select();

    run("opChangeText", "opReplace", {{"txtOldStr", "a"}, {"txtNewStr", "A"}});
    // The completion message comes while the dialog is still open, before it closes.
    EXPECT_EQ(transcript(), QStringList({"dialog FindForm shown", "msgbox 系统提示 | 任务完成! -> OK",
                                         "dialog FindForm closed"}));
    EXPECT_EQ(formula("A1"), "bAnAnA");
    EXPECT_EQ(formula("A2"), "1200");
    EXPECT_EQ(formula("A3"), "bAnAnA"); // the formula's text result became a constant
    EXPECT_EQ(formula("A4"), "   ");
    EXPECT_EQ(formula("A5"), "TRUE");
    EXPECT_EQ(formula("A6"), "=1/0");
    EXPECT_EQ(formula("A7"), "BANANA"); // exact comparison
    EXPECT_EQ(formula("A8"), "=\"xyz\""); // unchanged text keeps its formula
    EXPECT_EQ(formula("A9"), "");
}

// The formula target edits the formula text of each cell: 1200 becomes the number 2200, =A1+C1
// becomes =A2+C2, and the text A1 becomes A2.
TEST_F(FindReplace, FormulaTargetWorksOnFormulasAndConstants)
{
    sheet->range("A1").setValue(1200);
    sheet->range("B1").setFormula(QStringLiteral("=A1+C1"));
    sheet->range("C1").setValue(QStringLiteral("A1"));
    sheet->range("A1:C1").select();
    run("opChangeFormula", "opReplace", {{"txtOldStr", "1"}, {"txtNewStr", "2"}});
    EXPECT_EQ(sheet->range("A1").value(), QVariant(2200.0));
    EXPECT_EQ(formula("B1"), "=A2+C2");
    EXPECT_EQ(formula("C1"), "A2");

    sheet->range("B1").select();
    run("opChangeFormula", "opReplace", {{"txtOldStr", "A"}, {"txtNewStr", "C"}});
    // Every occurrence is replaced, cell references included: =A2+C2 with A to C gives =C2+C2.
    EXPECT_EQ(formula("B1"), "=C2+C2");
}

TEST_F(FindReplace, InsertAtTheMarkerAndAtTheEnds)
{
    sheet->range("A1").setValue(QStringLiteral("1-2-3"));
    sheet->range("A2").setValue(QStringLiteral("1-2-3"));
    sheet->range("A3").setValue(QStringLiteral("C1"));
    sheet->range("A4").setValue(QStringLiteral("C2"));

    sheet->range("A1").select();
    // By default the text goes in before each marker, 1-2-3 giving 1x-2x-3; with opBackMiddle it
    // goes after each, giving 1-x2-x3.
    run("opChangeText", "opInsertMiddle", {{"txtSpecialStr", "-"}, {"txtInsertStrMiddle", "x"}});
    EXPECT_EQ(formula("A1"), "1x-2x-3");
    sheet->range("A2").select();
    run("opChangeText", "opInsertMiddle",
        {{"opBackMiddle", "True"}, {"txtSpecialStr", "-"}, {"txtInsertStrMiddle", "x"}});
    EXPECT_EQ(formula("A2"), "1-x2-x3");

    // Two overlapping areas: every cell once.
    sheet->range("A3:A4,A4").select();
    run("opChangeText", "opInsert", {{"txtInserStr", "No."}});
    EXPECT_EQ(formula("A3"), "No.C1");
    EXPECT_EQ(formula("A4"), "No.C2");
    sheet->range("A3").select();
    // opBack appends at the end where the default prefixes at the start.
    run("opChangeText", "opInsert", {{"opBack", "True"}, {"txtInserStr", " 号"}});
    EXPECT_EQ(formula("A3"), "No.C1 号");
}

TEST_F(FindReplace, EmptyFindTextAndNoWorkbookChangeNothing)
{
    sheet->range("A1").setValue(QStringLiteral("banana"));
    sheet->range("A1").select();
    // An empty find text leaves the cell unchanged.
    run("opChangeText", "opReplace", {{"txtOldStr", ""}, {"txtNewStr", "x"}});
    EXPECT_EQ(formula("A1"), "banana");

    excel.workbooks()->close();
    s.ui.clearTranscript();
    s.ui.formClick("FindForm", "cmdOK");
    // With no workbook open the dialog still shows and closes, but no completion message follows.
    call("xldFind", {appArg()});
    EXPECT_EQ(transcript(), QStringList({"dialog FindForm shown", "dialog FindForm closed"}));
}

TEST_F(FindReplace, ChoosingAnotherOperationOrTargetEmptiesTheFields)
{
    // The form is built directly as showModal builds it, with the application stored first as a
    // command would store it.
    cutledger::state().Myapp = appArg();
    cutledger::FindForm form;
    form.Form_Load();
    auto *oldStr = form.findChild<QLineEdit *>("txtOldStr");
    auto *marker = form.findChild<QLineEdit *>("txtSpecialStr");
    auto *opReplace = form.findChild<QRadioButton *>("opReplace");
    EXPECT_EQ(form.windowTitle(), "替换文本或公式");
    EXPECT_TRUE(oldStr->isEnabled());
    EXPECT_FALSE(marker->isEnabled());

    oldStr->setText("a");
    form.findChild<QRadioButton *>("opInsertMiddle")->setChecked(true);
    EXPECT_FALSE(oldStr->isEnabled());
    EXPECT_TRUE(marker->isEnabled());
    marker->setText("-");
    // Returning to replace empties both fields, the one the other operation used as well.
    opReplace->setChecked(true);
    EXPECT_EQ(oldStr->text(), "");
    EXPECT_EQ(marker->text(), "");

    // The target sets TextMode and rewords the replace option.
    form.findChild<QRadioButton *>("opChangeFormula")->setChecked(true);
    EXPECT_FALSE(form.TextMode);
    EXPECT_EQ(opReplace->text(), "将单元格公式中的部分字符替换为新的字符");
    form.findChild<QRadioButton *>("opChangeText")->setChecked(true);
    EXPECT_TRUE(form.TextMode);
    EXPECT_EQ(opReplace->text(), "将单元格中包含的文字替换为新的文字");
}

} // namespace
