/*
 * Tests the expression editor dialog TfmExpr and the parameter dialog TfrmParams against a
 * TCalculator that holds two real variables, a and b. The Editor fixture builds that calculator
 * and hands it to the dialog. Its helpers set the memo text with a selection and pick a palette
 * entry by style row and exact name. Tests call the dialog's handler methods directly, then check
 * the memo, the parallel lists ParamNames, InsertTexts, Hints and Demos, and the calculator's
 * variables. Scripted-UI tests pre-fill frmParams fields and message-box answers before the
 * handler runs, and read the message boxes back from the transcript.
 */
#include "alloydex/ui/formula_editors.h"
#include "ui_fixture.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>

using namespace alloydex;
using namespace alloydex::test;

namespace {

// Appends a new variable to the calculator's list, names it, sets its caption and gives it the
// real value 0.
void addVariable(TCalculator &c, const char *name, const char *caption)
{
    TVariable *v = c.Variables.Add();
    v->SetName(name);
    v->Caption = caption;
    v->SetValue(Variant::real(0));
}

// Members are constructed in declaration order, so the application exists before calc, and calc
// exists before the dialog widget that receives its address.
struct Editor {
    Editor()
    {
        addVariable(calc, "a", "a(mm)");
        addVariable(calc, "b", "b(mm)");
        // Both variables exist before SetCalculator, and right after construction the dialog's
        // ParamNames already reads {a, b}.
        dlg.SetCalculator(&calc);
    }
    // The anchor goes to selStart and the cursor is dragged to selEnd, so equal positions such as
    // (2, 2) give a bare caret, and (1, 2) selects one character.
    void setMemo(const QString &text, int selStart, int selEnd)
    {
        dlg.Memo_Expr->setPlainText(text);
        QTextCursor cur = dlg.Memo_Expr->textCursor();
        cur.setPosition(selStart);
        cur.setPosition(selEnd, QTextCursor::KeepAnchor);
        dlg.Memo_Expr->setTextCursor(cur);
    }
    // Style rows follow the tests' data: row 0 lists parameters such as "b", row 1 operators such
    // as "*" and "Mod", row 2 functions such as "Sin" and "Abs". A failed ASSERT here returns only
    // from this helper, so the calling test goes on after logging the failure.
    void choose(int style, const QString &name)
    {
        dlg.ListBox_Style->setCurrentRow(style);
        const auto found = dlg.ListBox_Name->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        dlg.ListBox_Name->setCurrentItem(found.first());
    }
    // Declared first so that app() runs before the calculator and dialog are built.
    QApplication &application = app();
    TCalculator calc;
    TfmExpr dlg;
};

} // namespace

TEST(ExpressionEditor, InsertsAtTheCaretAndReplacesTheSelection)
{
    // The selection runs from selStart to selEnd in text, style is the palette row, entry the name
    // picked, and expected and caret describe the memo after the double-click.
    struct Case {
        QString text;
        int selStart, selEnd, style;
        QString entry, expected;
        int caret;
    };
    // Traced cases: "Sin" at caret 2 of "2+" gives "2+Sin()" with the caret at 6, between the
    // parentheses. PI inserts its numeric text and leaves the caret at the end (11). "*" replaces
    // the selected "+" of "a+b", caret 2. "b" replaces the selected "x", caret 1.
    const Case cases[] = {
        {QStringLiteral("2+"), 2, 2, 2, QStringLiteral("Sin"), QStringLiteral("2+Sin()"), 6},
        {QStringLiteral("2*"), 2, 2, 2, QStringLiteral("PI"), QStringLiteral("2*3.1415927"), 11},
        {QStringLiteral("a+b"), 1, 2, 1, QStringLiteral("*"), QStringLiteral("a*b"), 2},
        {QStringLiteral("x*2"), 0, 1, 0, QStringLiteral("b"), QStringLiteral("b*2"), 1},
    };
    for (const Case &c : cases) {
        // A fresh Editor per case, so every case starts from the same two variables and an
        // untouched dialog.
        Editor e;
        e.setMemo(c.text, c.selStart, c.selEnd);
        e.choose(c.style, c.entry);
        e.dlg.ListBox_NameDblClick();
        EXPECT_EQ(e.dlg.Memo_Expr->toPlainText(), c.expected);
        EXPECT_EQ(e.dlg.Memo_Expr->textCursor().position(), c.caret) << c.expected.toStdString();
        EXPECT_FALSE(e.dlg.Memo_Expr->textCursor().hasSelection());
    }
}

TEST(ExpressionEditor, EntriesFollowTheParametersAndShowTheirHints)
{
    Editor e;
    ASSERT_EQ(e.dlg.ParamNames, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    // Entries run parameters first, then operators, so with the two parameters a and b the first
    // operator "+" sits at global index 2.
    EXPECT_EQ(e.dlg.InsertTexts.at(2), QStringLiteral("+"));   // the third entry
    EXPECT_EQ(e.dlg.Hints.at(0), QStringLiteral("a(mm)"));
    // With no description given, a parameter's description is just its name.
    EXPECT_EQ(e.dlg.ParamDescriptions, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    e.choose(1, QStringLiteral("Mod"));
    // Mod is operator index 5, shifted by the two parameters in front of it.
    EXPECT_EQ(e.dlg.GetIndex(), 2 + 5);
    EXPECT_EQ(e.dlg.Label_Hint->text(), QStringLiteral("取模"));
    e.choose(2, QStringLiteral("Abs"));
    EXPECT_EQ(e.dlg.Label_Hint->text(), QStringLiteral("绝对值"));
    EXPECT_EQ(e.dlg.Edit_Demo->text(), QStringLiteral("Abs(表达式)"));
}

// Every function of the palette is one the calculator evaluates: its name,
// the text it inserts, its demo and its hint agree.
TEST(ExpressionEditor, EveryOfferedFunctionEvaluates)
{
    Editor e;
    // Expected hint for each function name; an unlisted name gets an empty QString from value()
    // and fails the comparison below.
    const QMap<QString, QString> hints = {{"PI", "圆周率"}, {"Abs", "绝对值"}, {"Sqr", "平方"}, {"Sqrt", "平方根"}, {"Sin", "正弦"}, {"Cos", "余弦"},
                                          {"Tan", "正切"},   {"CoTan", "余切"}, {"ArcSin", "反正弦"},
                                          {"ArcCos", "反余弦"}};
    // Equal sizes together with the per-name lookups tie the palette's functions one-to-one to
    // this map.
    ASSERT_EQ(e.dlg.FunctionNames.size(), hints.size());
    for (int k = 0; k < e.dlg.FunctionNames.size(); ++k) {
        const QString name = e.dlg.FunctionNames[k];
        // Global index of function k: all parameters, then all operators, then k.
        const int i = int(e.dlg.ParamNames.size() + e.dlg.OperatorNames.size()) + k;
        EXPECT_EQ(e.dlg.Hints[i], hints.value(name)) << name.toStdString();
        // Clearing the memo each round makes the text exactly the inserted entry.
        e.setMemo(QString(), 0, 0);
        e.choose(2, name);
        e.dlg.ListBox_NameDblClick();
        QString text = e.dlg.Memo_Expr->toPlainText();
        if (name != QStringLiteral("PI")) {
            EXPECT_EQ(e.dlg.InsertTexts[i], name + QStringLiteral("()"));
            EXPECT_EQ(e.dlg.Demos[i], name + QStringLiteral("(表达式)"));
            // Functions insert "Name()". Putting "0.5" before the final ")" gives an evaluable
            // call such as "Sqrt(0.5)". PI stays as its numeric text.
            text.insert(text.size() - 1, QStringLiteral("0.5"));
        }
        // (Parameters are read before functions, so a parameter named "a"
        // would hide Abs; the check uses a calculator without parameters.)
        TCalculator plain;
        Variant v;
        EXPECT_NO_THROW(Evaluate(plain, G(text), v)) << text.toStdString();
    }
    // The palette as the user sees it (build/test-tmp/alloydex_expression_palette.png).
    e.setMemo(QStringLiteral("Sqrt(a*a+b*b)"), 0, 0);
    e.choose(2, QStringLiteral("Sqrt"));
    // The screenshot is saved for inspection only; the save result is not checked.
    e.dlg.grab().save(QStringLiteral(FX_TEST_TMP "/alloydex_expression_palette.png"));
    // The operators too.
    for (const QString &op : e.dlg.OperatorNames) {
        Variant v;
        // Each operator is placed between 7 and 2, for example "7 + 2", and evaluated with the
        // fixture's calculator.
        EXPECT_NO_THROW(Evaluate(e.calc, G(QStringLiteral("7 %1 2").arg(op)), v)) << op.toStdString();
    }
}

TEST(ExpressionEditor, OkAcceptsOnlyAnExpressionTheCalculatorEvaluates)
{
    struct Case {
        QString text;
        bool ok;
    };
    // Rejected: empty text, a trailing operator, and the unknown function Cbrt. Accepted: a
    // multi-line expression and a comparison.
    const Case cases[] = {{QString(), false}, {QStringLiteral("a*b+"), false}, {QStringLiteral("Sqrt(a)"), true}, {QStringLiteral("Cbrt(a)"), false},
                          {QStringLiteral("a*b"), true}, {QStringLiteral("a*(b-1)\n+2"), true}, {QStringLiteral("a<b"), true}};
    for (const Case &c : cases) {
        // A new scripted UI per case keeps each case's transcript separate.
        fx::ScopedScriptedUi s;
        Editor e;
        e.dlg.Memo_Expr->setPlainText(c.text);
        e.dlg.BtnOkClick();
        EXPECT_EQ(e.dlg.result() == QDialog::Accepted, c.ok) << c.text.toStdString();
        // The error message appears exactly when the expression is refused.
        EXPECT_EQ(s.ui.transcript().contains(info(QStringLiteral("表达式不正确，请检查表达式!"))), !c.ok);
        // addVariable sets 0, so the 1.0 read here is left by BtnOkClick, whether the expression
        // is accepted or refused.
        EXPECT_EQ(e.calc.Variables.Items(0)->Value().toReal(), 1.0);   // values stay at 1
    }
    Editor e;
    e.dlg.Memo_Expr->setPlainText(QStringLiteral("a*b"));
    // MemoLinesText ends each memo line with CRLF, so the single line "a*b" gains "\r\n".
    EXPECT_EQ(e.dlg.MemoLinesText(), QStringLiteral("a*b\r\n"));
}

TEST(ExpressionEditor, AddsParametersThroughTheParameterDialog)
{
    fx::ScopedScriptedUi s;
    Editor e;
    // Row 0 selects the parameter list, where added parameters appear.
    e.dlg.ListBox_Style->setCurrentRow(0);
    // A name that differs from one in use only in case is refused.
    s.ui.formSet(QStringLiteral("frmParams"), QStringLiteral("edtName"), QStringLiteral("A"));
    // The form values and the click are queued first; MItem_AddClick then opens frmParams, which
    // consumes them.
    s.ui.formClick(QStringLiteral("frmParams"), QStringLiteral("btnOK"));
    e.dlg.MItem_AddClick();
    EXPECT_TRUE(contains(s.ui.transcript(), info(QStringLiteral("参数名称为\"A\"已经存在。请输入一个其它的名称"))));
    // The refused name adds nothing: the two fixture variables remain.
    EXPECT_EQ(e.calc.Variables.Count(), 2);

    // Leaving the name field fills the display name; the description loses a final ";".
    s.ui.clearTranscript();
    s.ui.formSet(QStringLiteral("frmParams"), QStringLiteral("edtName"), QStringLiteral("t"));
    s.ui.formSet(QStringLiteral("frmParams"), QStringLiteral("edtMemo"), QStringLiteral("厚度;"));
    s.ui.formClick(QStringLiteral("frmParams"), QStringLiteral("btnOK"));
    e.dlg.MItem_AddClick();
    // The new variable is appended at index 2.
    ASSERT_EQ(e.calc.Variables.Count(), 3);
    EXPECT_EQ(e.calc.Variables.Items(2)->Name(), QByteArray("t"));
    EXPECT_EQ(e.calc.Variables.Items(2)->Caption, QByteArray("t(mm)"));
    EXPECT_EQ(e.dlg.ParamDescriptions.at(2), QStringLiteral("t:厚度"));
    // Inserting t at index 2 pushes the operators along, so "+" moves from index 2 to 3.
    EXPECT_EQ(e.dlg.InsertTexts.at(2), QStringLiteral("t"));
    EXPECT_EQ(e.dlg.InsertTexts.at(3), QStringLiteral("+"));
    EXPECT_EQ(e.dlg.ListBox_Name->currentItem()->text(), QStringLiteral("t"));
    EXPECT_EQ(e.dlg.Label_Hint->text(), QStringLiteral("t(mm)"));
    // GetParamsText joins the descriptions with ";", a bare name standing for a parameter without
    // a description.
    EXPECT_EQ(e.dlg.GetParamsText(), QStringLiteral("a;b;t:厚度"));

    // A name with surrounding blanks passes on its trimmed form and keeps its blanks.
    s.ui.formSet(QStringLiteral("frmParams"), QStringLiteral("edtName"), QStringLiteral(" c "));
    s.ui.formClick(QStringLiteral("frmParams"), QStringLiteral("btnOK"));
    e.dlg.MItem_AddClick();
    ASSERT_EQ(e.calc.Variables.Count(), 4);
    EXPECT_EQ(e.calc.Variables.Items(3)->Name(), QByteArray(" c "));
    EXPECT_EQ(e.calc.Variables.Items(3)->Caption, QByteArray("c(mm)"));
    // All queued form values and answers were consumed.
    EXPECT_FALSE(s.ui.unanswered());
}

TEST(ExpressionEditor, ParameterDialogChecks)
{
    fx::ScopedScriptedUi s;
    Editor e;
    struct Case {
        int mode;
        QString name, caption, message;
    };
    // Mode 0 adds and mode 1 modifies the parameter whose OldName is "a". A blank-only name counts
    // as empty, "B" clashes with the existing "b" despite the case, and in modify mode "a" passes
    // as the parameter's own name while "b" clashes.
    const Case cases[] = {
        {0, QStringLiteral("  "), QStringLiteral("x"), QStringLiteral("参数名称不能为空")},
        {0, QStringLiteral("q"), QStringLiteral(" "), QStringLiteral("参数显示名称不能为空")},
        {0, QStringLiteral("B"), QStringLiteral("x"), QStringLiteral("参数名称为\"B\"已经存在。请输入一个其它的名称")},
        {1, QStringLiteral("a"), QStringLiteral("a(mm)"), QString()},   // modify keeps its own name
        {1, QStringLiteral("b"), QStringLiteral("b(mm)"), QStringLiteral("参数名称为\"b\"已经存在。请输入一个其它的名称")},
    };
    for (const Case &c : cases) {
        s.ui.clearTranscript();
        TfrmParams p;
        p.SetMode(c.mode);
        p.ParamList = &e.calc.Variables;
        p.OldName = QStringLiteral("a");
        p.edtName->setText(c.name);
        p.edtCaption->setText(c.caption);
        p.btnOkClick();
        // The dialog accepts exactly when no message is expected.
        EXPECT_EQ(p.result() == QDialog::Accepted, c.message.isEmpty()) << c.name.toStdString();
        if (!c.message.isEmpty()) {
            // A refusal shows its one message and nothing else.
            EXPECT_EQ(s.ui.transcript(), QStringList{info(c.message)});
        }
    }
}

TEST(ExpressionEditor, ModifiesAndDeletesParameters)
{
    fx::ScopedScriptedUi s;
    Editor e;
    // Descriptions are preset so the rename can be seen to keep "厚度" under the new name.
    e.dlg.ParamDescriptions = QStringList({QStringLiteral("a:边宽"), QStringLiteral("b:厚度")});
    e.dlg.ListBox_Style->setCurrentRow(0);
    e.dlg.ListBox_Name->setCurrentRow(1);
    // Opening the popup sets which menu items are enabled for the current selection.
    e.dlg.PMenu_ParamPopup();
    EXPECT_TRUE(e.dlg.MItem_Modify->isEnabled());
    s.ui.formSet(QStringLiteral("frmParams"), QStringLiteral("edtName"), QStringLiteral("d"));
    s.ui.formSet(QStringLiteral("frmParams"), QStringLiteral("edtCaption"), QStringLiteral("d(cm)"));
    s.ui.formClick(QStringLiteral("frmParams"), QStringLiteral("btnOK"));
    e.dlg.MItem_ModifyClick();
    EXPECT_EQ(e.calc.Variables.Items(1)->Name(), QByteArray("d"));
    EXPECT_EQ(e.calc.Variables.Items(1)->Caption, QByteArray("d(cm)"));
    EXPECT_EQ(e.dlg.ParamDescriptions.at(1), QStringLiteral("d:厚度"));
    EXPECT_EQ(e.dlg.ListBox_Name->item(1)->text(), QStringLiteral("d"));

    // Deleting asks first; Cancel keeps the parameter.
    s.ui.answer(QStringLiteral("Cancel"));
    e.dlg.MItem_DeleteClick();
    EXPECT_EQ(e.calc.Variables.Count(), 2);
    s.ui.answer(QStringLiteral("OK"));
    e.dlg.MItem_DeleteClick();
    EXPECT_EQ(e.calc.Variables.Count(), 1);
    EXPECT_EQ(e.dlg.ParamNames, QStringList{QStringLiteral("a")});
    EXPECT_EQ(e.dlg.ParamDescriptions, QStringList{QStringLiteral("a:边宽")});
    // After b is deleted, "+" moves up to global index 1.
    EXPECT_EQ(e.dlg.InsertTexts.at(1), QStringLiteral("+"));
    EXPECT_TRUE(contains(s.ui.transcript(), info(QStringLiteral("确定删除吗？"), QStringLiteral("OK"))));
    // With no row selected, Delete is disabled but Add stays available.
    e.dlg.ListBox_Name->setCurrentRow(-1);
    e.dlg.PMenu_ParamPopup();
    EXPECT_FALSE(e.dlg.MItem_Delete->isEnabled());
    EXPECT_TRUE(e.dlg.MItem_Add->isEnabled());
}
