#include "ui_fixture.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace alloydex;
using namespace alloydex::test;

namespace {

// A user category "铝材" with a table "板" of a user type of the given formula.
tshmatelData *tableOfType(TfrmMetalManual &w, fx::ScriptedUi &ui, const QString &formula,
                          const QList<QPair<QString, QString>> &params, const QString &density = QStringLiteral("7.85"))
{
    addUserType(w, QStringLiteral("板型"), formula, params);
    addCategory(w, ui, QStringLiteral("铝材"));
    addSubItem(w, ui, QStringLiteral("铝材"), QStringLiteral("板"), QStringLiteral("板型"), density);
    return w.CurrentTable;
}

void enter(QLineEdit *edit) { pressKey(edit, Qt::Key_Return, QStringLiteral("\r")); }

} // namespace

TEST(WeightPanel, ComputesGFromTheAreaFormula)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    ASSERT_NE(tableOfType(w, s.ui, QStringLiteral("a*b"), {{"a", "a(mm)"}, {"b", "b(mm)"}}), nullptr);
    // Two variables: a, b, P and G in one row of edits.
    EXPECT_EQ(w.EditLabels[0]->text(), QStringLiteral("a(mm)"));
    EXPECT_EQ(w.EditLabels[2]->text(), QStringLiteral("P(g/cm3)"));
    EXPECT_EQ(w.EditLabels[3]->text(), QStringLiteral("G(kg/m)"));
    EXPECT_TRUE(w.Edits[0]->text().isEmpty());   // a value of 0 shows empty
    EXPECT_EQ(w.Edits[2]->text(), QStringLiteral("7.85"));
    EXPECT_TRUE(w.Edits[3]->isReadOnly());
    EXPECT_TRUE(w.Edits[4]->isHidden());
    EXPECT_GE(w.PanelHeight, 93);
    EXPECT_LT(w.PanelHeight, 131);
    EXPECT_LE(w.lblMemo->geometry().bottom(), w.PanelHeight - 2);
    EXPECT_EQ(w.lblMemo->property("memoText").toString(),
              QStringLiteral("\nL:长度;P:密度;G:理论重量\n计算公式:(a*b)*P*L/1000"));

    struct Case {
        QString a, b, p, g;
    };
    const Case cases[] = {
        {QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("7.85"), QStringLiteral("0.3925")},
        {QStringLiteral("10"), QStringLiteral(""), QStringLiteral("7.85"), QStringLiteral("0")},
        {QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("7.85"), QStringLiteral("78.5")},
        {QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("2.7"), QStringLiteral("0.0567")},
        {QStringLiteral("10"), QStringLiteral("5"), QStringLiteral(""), QStringLiteral("0")},
    };
    for (const Case &c : cases) {
        w.Edits[0]->setText(c.a);
        w.Edits[1]->setText(c.b);
        w.Edits[2]->setText(c.p);
        enter(w.Edits[2]);   // Enter in P: no column of that caption
        EXPECT_EQ(w.Edits[3]->text(), c.g) << c.a.toStdString() << "*" << c.b.toStdString();
        EXPECT_EQ(s.ui.clipboardText(), c.g);
    }
    TshMatelType *t = w.CurrentType;
    EXPECT_DOUBLE_EQ(t->L, 1.0);
    EXPECT_DOUBLE_EQ(t->P, 0);
    EXPECT_EQ(t->Formulas.Items(0)->Calculator.Variables.Items(0)->Value().toReal(), 10.0);

    // Without automatic copy the clipboard keeps what it had.
    w.cbbAutoCopy->setChecked(false);
    s.ui.setClipboardText(QStringLiteral("x"));
    w.Edits[2]->setText(QStringLiteral("7.85"));
    enter(w.Edits[0]);
    EXPECT_EQ(w.Edits[3]->text(), QStringLiteral("0.3925"));
    EXPECT_EQ(s.ui.clipboardText(), QStringLiteral("x"));

    // The values typed last come back with the type.
    ASSERT_TRUE(clickItem(w, QStringLiteral("型钢"), QStringLiteral("圆钢")));
    ASSERT_TRUE(clickItem(w, QStringLiteral("铝材"), QStringLiteral("板")));
    EXPECT_EQ(w.Edits[0]->text(), QStringLiteral("10"));
}

TEST(WeightPanel, KeysAndFocus)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    tableOfType(w, s.ui, QStringLiteral("a*b"), {{"a", "a(mm)"}, {"b", "b(mm)"}});
    typeText(w.Edits[0], QStringLiteral("1.2.3x4"));
    EXPECT_EQ(w.Edits[0]->text(), QStringLiteral("1.234"));
    pressKey(w.Edits[0], Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(w.Edits[0]->text(), QStringLiteral("1.23"));
    enter(w.Edits[0]);
    EXPECT_EQ(w.focusWidget(), w.Edits[1]);
    enter(w.Edits[1]);   // the last variable: back to the first
    EXPECT_EQ(w.focusWidget(), w.Edits[0]);
    enter(w.Edits[2]);   // P
    EXPECT_EQ(w.focusWidget(), w.Edits[0]);
}

TEST(WeightPanel, EditsFollowTheFormulaAndSkipTheModelColumn)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    // 工字钢: x, h, b, d, t, r, r1; the built-in table has no edit for x.
    ASSERT_TRUE(clickItem(w, QStringLiteral("型钢"), QStringLiteral("工字钢")));
    EXPECT_EQ(w.ModelSkip(), 1);
    EXPECT_EQ(w.EditLabels[0]->text(), QStringLiteral("h(mm)"));
    EXPECT_EQ(w.EditLabels[6]->text(), QStringLiteral("P(g/cm3)"));
    EXPECT_FALSE(w.Edits[7]->isHidden());
    EXPECT_TRUE(w.Edits[8]->isHidden());
    // Two rows of edits, and room for the formula's three lines under them.
    EXPECT_GE(w.PanelHeight, 131);
    EXPECT_LT(w.PanelHeight, 172);
    EXPECT_LE(w.lblMemo->geometry().bottom(), w.PanelHeight - 2);

    // The same type in a user table shows every variable: nine edits.
    addCategory(w, s.ui, QStringLiteral("铝材"));
    addSubItem(w, s.ui, QStringLiteral("铝材"), QStringLiteral("自制工字钢"), QStringLiteral("工字钢"),
               QStringLiteral("7.85"));
    EXPECT_EQ(w.ModelSkip(), 0);
    EXPECT_EQ(w.EditLabels[0]->text(), QStringLiteral("型号"));
    EXPECT_FALSE(w.Edits[8]->isHidden());
    EXPECT_TRUE(w.Edits[9]->isHidden());
    EXPECT_GE(w.PanelHeight, 172);
    EXPECT_LE(w.lblMemo->geometry().bottom(), w.PanelHeight - 2);

    // A type with more variables than edits keeps P and G on the panel.
    QList<QPair<QString, QString>> many;
    QString formula;
    for (int i = 0; i < 12; ++i) {
        const QString n = QStringLiteral("v%1").arg(QChar('a' + i));
        many << qMakePair(n, n);
        formula += (i ? QStringLiteral("+") : QString()) + n;
    }
    addUserType(w, QStringLiteral("多参数"), formula, many);
    addSubItem(w, s.ui, QStringLiteral("铝材"), QStringLiteral("多"), QStringLiteral("多参数"), QStringLiteral("1"));
    EXPECT_EQ(w.EditLabels[10]->text(), QStringLiteral("P(g/cm3)"));
    EXPECT_EQ(w.EditLabels[11]->text(), QStringLiteral("G(kg/m)"));
}

TEST(WeightPanel, EnterMovesTheGridToTheNearestRow)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    ASSERT_TRUE(clickItem(w, QStringLiteral("型钢"), QStringLiteral("等边角钢")));
    // Edit 0 is b(mm), the table's second visible column.
    ASSERT_EQ(w.EditLabels[0]->text(), QStringLiteral("b(mm)"));
    w.Edits[0]->setText(QStringLiteral("37"));
    enter(w.Edits[0]);
    EXPECT_EQ(w.Grid->col(), 1);
    EXPECT_EQ(w.Grid->row(), w.ShownColumns->VisibleColumn(1)->NearestRow("37") + 1);
    EXPECT_EQ(U(w.ShownColumns->VisibleColumn(1)->GetValue(w.Grid->row() - 1)), QStringLiteral("36"));
    // Enter in G moves to the row whose G is nearest to the computed one.
    w.Edits[0]->setText(QStringLiteral("40"));
    w.Edits[1]->setText(QStringLiteral("4"));
    w.Edits[2]->setText(QStringLiteral("5"));
    w.Edits[3]->setText(QStringLiteral("1.7"));
    enter(w.Edits[0]);
    const QString g = w.Edits[5]->text();
    enter(w.Edits[5]);
    EXPECT_EQ(w.Grid->col(), 3);
    EXPECT_EQ(w.Grid->row(), w.ShownColumns->VisibleColumn(3)->NearestRow(G(g)) + 1);
}

TEST(WeightPanel, AddToListAppendsOrFillsTheCursorRow)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    tshmatelData *t = tableOfType(w, s.ui, QStringLiteral("a*b"), {{"a", "a(mm)"}, {"b", "b(mm)"}});
    w.PMenuPanelPopup();
    EXPECT_FALSE(w.MenuItem_Insert->isEnabled());   // no G yet
    w.Edits[0]->setText(QStringLiteral("10"));
    w.Edits[1]->setText(QStringLiteral("5"));
    enter(w.Edits[0]);
    w.PMenuPanelPopup();
    EXPECT_TRUE(w.MenuItem_Insert->isEnabled());
    w.Modified = false;
    w.MenuItem_InsertClick();
    ASSERT_EQ(t->RowCount(), 1);
    EXPECT_EQ(t->Columns.Items(1)->GetValue(0), QByteArray("10"));
    EXPECT_EQ(t->Columns.Items(2)->GetValue(0), QByteArray("5"));
    EXPECT_EQ(t->Columns.Items(3)->GetValue(0), QByteArray("0.3925"));
    EXPECT_TRUE(w.Modified);

    // The cursor's row holds values: a new row after it.
    w.Edits[0]->setText(QStringLiteral("20"));
    enter(w.Edits[0]);
    w.MenuItem_InsertClick();
    ASSERT_EQ(t->RowCount(), 2);
    EXPECT_EQ(w.Grid->row(), 2);
    EXPECT_EQ(t->Columns.Items(1)->GetValue(1), QByteArray("20"));
    EXPECT_EQ(t->Columns.Items(3)->GetValue(1), QByteArray("0.785"));

    // An empty row under the cursor is filled in place.
    w.Grid->setRow(1);
    w.N1Click();
    ASSERT_EQ(t->RowCount(), 3);
    ASSERT_EQ(w.Grid->row(), 2);
    w.MenuItem_InsertClick();
    EXPECT_EQ(t->RowCount(), 3);
    EXPECT_EQ(t->Columns.Items(1)->GetValue(1), QByteArray("20"));
    EXPECT_EQ(t->Columns.Items(1)->GetValue(2), QByteArray("20"));
}

TEST(WeightPanel, AFailingFormulaIsReportedAndGKeepsItsText)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    tableOfType(w, s.ui, QStringLiteral("a/b"), {{"a", "a(mm)"}, {"b", "b(mm)"}});
    w.Edits[0]->setText(QStringLiteral("10"));
    w.Edits[1]->setText(QStringLiteral("4"));
    enter(w.Edits[0]);
    EXPECT_EQ(w.Edits[3]->text(), QStringLiteral("0.0196"));
    s.ui.clearTranscript();
    w.Edits[1]->clear();
    enter(w.Edits[0]);
    ASSERT_EQ(s.ui.transcript().size(), 1);
    EXPECT_TRUE(s.ui.transcript().first().startsWith(QStringLiteral("msgbox 五金手册 | ")));
    EXPECT_EQ(w.Edits[3]->text(), QStringLiteral("0.0196"));
}
