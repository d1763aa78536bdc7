// The weight panel under the handbook window's grid: one edit per variable
// of the selected table's profile type, the density P and the weight per
// metre G = area × L × P / 1000 with L = 1 m.
#include "alloydex/ui/draw_grid.h"
#include "alloydex/ui/main_window.h"
#include "alloydex/ui/texts.h"
#include "platform/ui/ui_services.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>

namespace alloydex {

namespace {

// Edits: three rows of four.
constexpr int kEditX[4] = {16, 88, 168, 248};
// Edit rows sit at these tops; each edit's label is placed 15 pixels above its edit, at y - 15.
constexpr int kEditY[3] = {23, 63, 100};
// With 12 edits, variables are capped at 10 so that indexes 10 and 11 are always left for P and G;
// a type with 12 variables shows its first ten, P at edit 10 and G at edit 11.
constexpr int kMaxVariableEdits = 10;   // two edits stay for P and G

// Empty or unparsable text counts as 0, so a blank edit enters the formula as zero rather than
// failing.
double numberIn(const QLineEdit *edit)
{
    double v = 0;
    return TextToFloat(G(edit->text()), v) ? v : 0;
}

// The pattern "#0.####": at least one integer digit, at most four
// decimals, no trailing zeros and no point without decimals.
QString weightText(double v)
{
    // Worked cases: 78.5 becomes "78.5000", then "78.5"; 2 becomes "2.0000", then "2.", then "2";
    // -0.00001 becomes "-0.0000", then "-0", which is returned as "0".
    QString t = QString::number(v, 'f', 4);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t == QStringLiteral("-0") ? QStringLiteral("0") : t;
}

} // namespace

// Builds all twelve edits, their labels and the memo hidden; ShowWeightPanel later decides which
// are shown and how tall the panel is.
void TfrmMetalManual::createPanel()
{
    PnlBottom = new QFrame(Panel3);
    PnlBottom->setObjectName(QStringLiteral("PnlBottom"));
    PnlBottom->setFrameShape(QFrame::Panel);
    PnlBottom->setFrameShadow(QFrame::Sunken);
    PnlBottom->setFixedHeight(93);
    PnlBottom->hide();
    PnlBottom->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PnlBottom, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { showPopup(m_panelMenu, PnlBottom, pos); });

    Image1 = new QLabel(PnlBottom);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(336, 8);
    const QString navy = QStringLiteral("color: #000080;");
    Label2 = new QLabel(QStringLiteral("公式说明："), PnlBottom);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(navy + QStringLiteral(" font-weight: bold;"));
    Label2->move(6, 129);
    Label2->adjustSize();
    Label2->hide();
    lblMemo = new QLabel(PnlBottom);
    lblMemo->setObjectName(QStringLiteral("lblMemo"));
    lblMemo->setStyleSheet(navy);
    lblMemo->move(69, 129);
    lblMemo->hide();
    // Index i goes to column i % 4 and row i / 4, so edit 5 lands at x 88, y 63.
    for (int i = 0; i < 12; ++i) {
        const int x = kEditX[i % 4], y = kEditY[i / 4];
        Edits[i] = new QLineEdit(PnlBottom);
        Edits[i]->setObjectName(QStringLiteral("edt%1").arg(i + 1));
        Edits[i]->setGeometry(x, y, 57, 18);
        Edits[i]->hide();
        EditLabels[i] = new QLabel(PnlBottom);
        EditLabels[i]->setObjectName(QStringLiteral("edt%1Label").arg(i + 1));
        EditLabels[i]->setStyleSheet(navy);
        EditLabels[i]->setGeometry(x, y - 15, 72, 14);
        EditLabels[i]->hide();
        connect(Edits[i], &QLineEdit::returnPressed, this, [] {});
    }
}

// Only a built-in table whose type's first variable of the first formula is named x (in any case)
// skips that variable; it is the model column and gets no edit, while user tables show every
// variable.
int TfrmMetalManual::ModelSkip() const
{
    if (!CurrentTable || CurrentTable->BuiltIn != 1 || !CurrentType)
        return 0;
    const TshFormula *f = CurrentType->Formulas.Items(0);
    const TVariable *v = f ? f->Calculator.Variables.Items(0) : nullptr;
    return v && v->Name().toLower() == "x" ? 1 : 0;
}

void TfrmMetalManual::ShowWeightPanel()
{
    if (!CurrentType)
        return;
    TshFormula *f = CurrentType->Formulas.Items(0);
    const int count = f ? f->Calculator.Variables.Count() : 0;
    const int s = ModelSkip();
    // m_shownVars counts the variable edits after the skip; m_panelTag keeps the full variable
    // count, which MenuItem_InsertClick uses as the G column's index.
    m_shownVars = qMin(count - s, kMaxVariableEdits);
    m_panelTag = count;
    // Description, a line feed, the symbols of the weight, a carriage
    // return and the whole formula: three lines.
    const QString memo = U(CurrentType->Description) + QLatin1Char('\n') + QStringLiteral("L:长度;P:密度;G:理论重量")
        + QLatin1Char('\n') + QStringLiteral("计算公式:(") + U(CurrentType->FormulaText()).trimmed()
        + QStringLiteral(")*P*L/1000");
    lblMemo->setProperty("memoText", memo);
    // Lines set as closely as the form's small font would set them.
    lblMemo->setText(QStringLiteral("<div style=\"line-height:80%\">") + memo.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))
                     + QStringLiteral("</div>"));
    lblMemo->adjustSize();
    // Hides from index m_shownVars + 2 upward, leaving the variable edits, P and G; this also
    // hides the memo and its caption, which are shown again below.
    HidePanelEdits(m_shownVars + 1);
    for (int i = 0; i < m_shownVars; ++i) {
        const TVariable *v = f->Calculator.Variables.Items(s + i);
        SetPanelEdit(U(v->Caption), U(v->Value().toText()), i);
    }
    SetPanelEdit(QStringLiteral("P(g/cm3)"), U(FloatToText(CurrentTable ? CurrentTable->Density : 0)), m_shownVars);
    SetPanelEdit(QStringLiteral("G(kg/m)"), QString(), m_shownVars + 1);
    // Must follow SetPanelEdit, which always clears read-only.
    Edits[m_shownVars + 1]->setReadOnly(true);
    // n is every visible edit: a*b gives 2 + 2 = 4, one row, height 93; 工字钢 in a built-in table
    // gives 6 + 2 = 8, two rows, height 131; up to 12 gives three rows, height 172.
    const int n = m_shownVars + 2;
    if (n <= 4)
        SetPanelHeight(93, 48);
    else if (n <= 8)
        SetPanelHeight(131, 88);
    else if (n <= 12)
        SetPanelHeight(172, 129);
    lblMemo->show();
    Label2->show();
    lblMemo->move(lblMemo->x(), Label2->y());
    // The heights above fit the memo's three lines in the form's small font;
    // in the screen's font the last one ran below the window's edge. The
    // panel grows to hold them whole.
    const int needed = Label2->y() + lblMemo->height() + 4;
    if (PnlBottom->height() < needed)
        SetPanelHeight(needed, Label2->y());
}

void TfrmMetalManual::SetPanelEdit(const QString &caption, const QString &text, int index)
{
    if (index < 0 || index >= 12)
        return;
    QLineEdit *e = Edits[index];
    e->setText(text);
    // A value of 0 is shown as an empty edit.
    if (e->text() == QStringLiteral("0"))
        e->clear();
    // The tag is the edit's index; ComputeWeight uses it to pick the next edit and
    // PanelEditKeyPress to find the edit's label.
    e->setProperty("tag", index);
    EditLabels[index]->setText(caption);
    EditLabels[index]->show();
    e->show();
    e->setProperty("panelKeys", true);
    e->setReadOnly(false);
}

void TfrmMetalManual::HidePanelEdits(int k)
{
    // A k of 0 hides every edit; otherwise hiding starts at k + 1.
    for (int i = k == 0 ? 0 : k + 1; i < 12; ++i) {
        Edits[i]->hide();
        EditLabels[i]->hide();
        Edits[i]->setProperty("panelKeys", false);
    }
    Label2->hide();
    lblMemo->hide();
}

void TfrmMetalManual::SetPanelHeight(int h, int t)
{
    PnlBottom->setFixedHeight(h);
    Label2->move(Label2->x(), t);
    Image1->move(Image1->x(), 8);
    PanelHeight = h;
}

// True lets the edit handle the key, false swallows it: typing "1.2.3x4" leaves "1.234", because
// the second point, the third point and the x are dropped.
bool TfrmMetalManual::PanelEditKeyPress(QLineEdit *edit, QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (ShownColumns) {
            // Enter looks for a grid column whose caption equals the edit's label; P has none, so
            // only the weight is computed.
            const int k = ShownColumns->IndexOfCaption(G(EditLabels[edit->property("tag").toInt()]->text()));
            if (k != -1) {
                Grid->setCol(k);
                const int row = ShownColumns->VisibleColumn(k)->NearestRow(G(edit->text()));
                // Grid rows sit one below table rows, hence the + 1.
                if (row != -1)
                    Grid->setRow(row + 1);
            }
        }
        ComputeWeight(edit);
        return false;
    }
    const QString t = event->text();
    if (key == Qt::Key_Backspace)
        return true;
    // Keys that type nothing (arrows, Tab, Delete ...) are the edit's own.
    if (t.isEmpty())
        return true;
    if (t.size() == 1 && t.at(0).unicode() >= '0' && t.at(0).unicode() <= '9')
        return true;
    if (t == QStringLiteral("."))
        return !edit->text().contains(QLatin1Char('.'));
    return false;
}

void TfrmMetalManual::ComputeWeight(QLineEdit *edit)
{
    const int tag = edit->property("tag").toInt();
    // Enter in the last variable, in P or in G moves focus back to edit 0.
    QLineEdit *next = tag < m_shownVars - 1 ? Edits[tag + 1] : Edits[0];
    next->setFocus();
    next->selectAll();
    if (!CurrentType)
        return;
    TshFormula *f = CurrentType->Formulas.Items(0);
    const int s = ModelSkip();
    // Edit i feeds variable s + i, matching the skip used when the edits were filled.
    for (int i = 0; i < m_shownVars && f; ++i)
        if (TVariable *v = f->Calculator.Variables.Items(s + i))
            v->SetValue(Variant::real(numberIn(Edits[i])));
    // L = 1 makes Weight give the weight per metre; P comes from the P edit.
    CurrentType->L = 1.0;
    CurrentType->P = numberIn(Edits[m_shownVars]);
    QLineEdit *gEdit = Edits[m_shownVars + 1];
    // If Weight throws, the error is reported and G keeps its previous text.
    try {
        gEdit->setText(weightText(CurrentType->Weight()));
    } catch (const std::exception &e) {
        programError(QString::fromLocal8Bit(e.what()));
        return;
    }
    if (cbbAutoCopy->isChecked()) {
        gEdit->selectAll();
        fx::ui().setClipboardText(gEdit->text());
    }
}

void TfrmMetalManual::PMenuPanelPopup()
{
    // Insert is offered only once G shows a computed value.
    MenuItem_Insert->setEnabled(!Edits[m_shownVars + 1]->text().isEmpty());
}

void TfrmMetalManual::MenuItem_InsertClick()
{
    if (!CurrentTable || !ShownColumns)
        return;
    // The G value goes into visible column m, right after the variables' columns.
    const int m = m_panelTag;
    if (CurrentTable->RowCount() > 0) {
        const int r = Grid->row() - 1;
        bool filled = false;
        for (int c = 0; c < ShownColumns->VisibleCount(); ++c)
            filled = filled || !ShownColumns->VisibleColumn(c)->GetValue(r).isEmpty();
        // A cursor row with any non-empty visible cell is kept: a new row is inserted after it and
        // the cursor moves there; an empty row is filled in place.
        if (filled) {
            CurrentTable->InsertRow(Grid->row());
            Grid->setRowCount(Grid->rowCount() + 1);
            Grid->setRow(Grid->row() + 1);
        }
    } else {
        // An empty table gets its first row, and the cursor row then maps to it.
        CurrentTable->InsertRow(0);
    }
    const int r = Grid->row() - 1;
    for (int i = 0; i < qMin(m, m_shownVars); ++i)
        if (TshColumn *c = ShownColumns->VisibleColumn(i))
            c->SetValue(r, G(Edits[i]->text()));
    if (TshColumn *c = ShownColumns->VisibleColumn(m))
        c->SetValue(r, G(weightText(numberIn(Edits[m_shownVars + 1]))));
    Grid->repaintGrid();
    setModified();
}

} // namespace alloydex
