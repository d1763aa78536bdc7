/*
 * Two formula dialogs: TfrmParams collects a parameter's name, caption and memo and checks the
 * name against a variable list, and TfmExpr edits an expression with a palette of parameters,
 * operators and functions. TfmExpr keeps parallel lists (Hints, Demos, InsertTexts, CaretBacks)
 * indexed with parameters first, then operators, then functions; GetIndex maps the two list boxes
 * onto that index. SetCalculator inserts the calculator's variables at the front of those lists,
 * and each later add, delete or rename changes every list and the calculator's Variables at the
 * same index. On OK the expression is test-evaluated with every variable set to 1.
 */
#include "alloydex/ui/formula_editors.h"

#include "alloydex/ui/form_helpers.h"
#include "alloydex/ui/texts.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/text_box.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>

#include <cmath>

namespace alloydex {

namespace {

// A flat group box serving as a caption above the control placed under it.
QGroupBox *heading(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    auto *g = MakeControl<QGroupBox>(parent, name, x, y, w, h);
    g->setTitle(caption);
    g->setFlat(true);
    return g;
}

// Palette entries beside the parameters: operators, then functions. Every
// function offered is one the calculator evaluates, and its hint and the
// text it inserts name that same function.
struct Entry {
    // name is listed, hint and demo are shown when picked, insert is put into the expression, and
    // back is how many characters the caret moves back afterwards.
    const char *name, *hint, *demo, *insert;
    int back;
};
const Entry kOperators[] = {
    {"+", "加法", "+", "+", 0},       {"-", "减法", "-", "-", 0},       {"*", "乘法", "*", "*", 0},
    {"/", "除法", "/", "/", 0},       {"Div", "做商", "Div", "Div", 0}, {"Mod", "取模", "Mod", "Mod", 0},
    {"^", "指数", "^", "^", 0},
};
const Entry kFunctions[] = {
    {"PI", "圆周率", "PI", "PI", 0},
    {"Abs", "绝对值", "Abs(表达式)", "Abs()", 1},
    {"Sqr", "平方", "Sqr(表达式)", "Sqr()", 1},
    {"Sqrt", "平方根", "Sqrt(表达式)", "Sqrt()", 1},
    {"Sin", "正弦", "Sin(表达式)", "Sin()", 1},
    {"Cos", "余弦", "Cos(表达式)", "Cos()", 1},
    {"Tan", "正切", "Tan(表达式)", "Tan()", 1},
    {"CoTan", "余切", "CoTan(表达式)", "CoTan()", 1},
    {"ArcSin", "反正弦", "ArcSin(表达式)", "ArcSin()", 1},
    {"ArcCos", "反余弦", "ArcCos(表达式)", "ArcCos()", 1},
};

} // namespace

// ---------------------------------------------------------------- TfrmParams

TfrmParams::TfrmParams(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmParams"));
    setWindowTitle(QStringLiteral("公式参数对话框"));
    ApplyHandbookFont(this);
    setFixedSize(319, 171);
    RzGroupBox1 = MakeControl<QGroupBox>(this, "RzGroupBox1", 7, 13, 305, 113);
    RzGroupBox1->setTitle(QStringLiteral("参数属性"));
    Label1 = MakeControl<QLabel>(RzGroupBox1, "Label1", 8, 28, 54, 20);
    Label1->setText(QStringLiteral("名称"));
    edtName = MakeControl<QLineEdit>(RzGroupBox1, "edtName", 64, 24, 81, 20);
    Label2 = MakeControl<QLabel>(RzGroupBox1, "Label2", 152, 28, 54, 20);
    Label2->setText(QStringLiteral("显示名称"));
    edtCaption = MakeControl<QLineEdit>(RzGroupBox1, "edtCaption", 208, 24, 81, 20);
    Label3 = MakeControl<QLabel>(RzGroupBox1, "Label3", 8, 72, 54, 20);
    Label3->setText(QStringLiteral("参数说明"));
    edtMemo = MakeControl<QLineEdit>(RzGroupBox1, "edtMemo", 64, 72, 225, 20);
    btnOK = MakeControl<QPushButton>(this, "btnOK", 148, 136, 75, 25);
    btnOK->setText(QStringLiteral("确定(&O)"));
    btnOK->setDefault(true);
    btnCancel = MakeControl<QPushButton>(this, "btnCancel", 234, 136, 75, 25);
    btnCancel->setText(QStringLiteral("取消(&C)"));
    // editingFinished fires when edtName loses focus or Return is pressed, so a clashing name is
    // reported as soon as the field is left.
    connect(btnOK, &QPushButton::clicked, this, &TfrmParams::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtName, &QLineEdit::editingFinished, this, &TfrmParams::edtNameExit);
}

void TfrmParams::done(int r)
{
    // Set before closing, so the editingFinished that fires as edtName loses focus does not run
    // the name check on a dialog going away.
    m_closing = true;
    QDialog::done(r);
}

bool TfrmParams::NameExists()
{
    const QString name = StripText(edtName->text());
    bool exists = false;
    // Mode 0 checks every name; Mode 1 only a name that differs from OldName, so keeping the old
    // name is no clash; other modes or a null ParamList skip the check.
    if (ParamList && (Mode == 0 || (Mode == 1 && name != OldName)))
        exists = ParamList->Find(G(name)) != nullptr;
    if (exists)
        ShowInfo(QStringLiteral("参数名称为\"%1\"已经存在。请输入一个其它的名称").arg(name));
    return exists;
}

void TfrmParams::edtNameExit()
{
    if (m_closing)
        return;
    if (NameExists()) {
        // Focus goes back to the name so the clash is corrected first.
        edtName->setFocus();
        return;
    }
    if (StripText(edtCaption->text()).isEmpty())
        edtCaption->setText(StripText(edtName->text()) + QStringLiteral("(mm)"));
}

bool TfrmParams::CheckName()
{
    if (StripText(edtName->text()).isEmpty()) {
        ShowInfo(QStringLiteral("参数名称不能为空"));
        edtName->setFocus();
        return false;
    }
    // An empty name stops before the duplicate check, so one message at most appears.
    return !NameExists();
}

bool TfrmParams::CheckCaption()
{
    if (StripText(edtCaption->text()).isEmpty()) {
        ShowInfo(QStringLiteral("参数显示名称不能为空"));
        edtCaption->setFocus();
        return false;
    }
    return true;
}

// The caption is checked only once the name has passed.
bool TfrmParams::CheckInput() { return CheckName() && CheckCaption(); }

void TfrmParams::btnOkClick()
{
    if (CheckInput())
        accept();
}

// ------------------------------------------------------------------ TfmExpr

TfmExpr::TfmExpr(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmExpr"));
    setWindowTitle(QStringLiteral("表达式编辑器"));
    ApplyHandbookFont(this);
    setFixedSize(467, 252);

    RzGroupBox3 = heading(this, "RzGroupBox3", QStringLiteral("表达式"), 16, 8, 313, 17);
    Memo_Expr = MakeControl<QPlainTextEdit>(this, "Memo_Expr", 16, 27, 313, 73);
    RzGroupBox4 = heading(this, "RzGroupBox4", QStringLiteral("数据源"), 16, 110, 441, 17);
    RzGroupBox1 = heading(this, "RzGroupBox1", QStringLiteral("类别"), 16, 132, 121, 113);
    ListBox_Style = MakeControl<QListWidget>(RzGroupBox1, "ListBox_Style", 0, 16, 121, 93);
    ListBox_Style->addItems({QStringLiteral("参数列表"), QStringLiteral("计算符号"), QStringLiteral("函数名称")});
    // No category is current at start, so the name list starts empty.
    ListBox_Style->setCurrentRow(-1);
    RzGroupBox2 = heading(this, "RzGroupBox2", QStringLiteral("名称"), 176, 131, 121, 113);
    ListBox_Name = MakeControl<QListWidget>(RzGroupBox2, "ListBox_Name", 0, 16, 121, 96);
    Label5 = MakeControl<QLabel>(this, "Label5", 344, 130, 60, 16);
    Label5->setText(QStringLiteral("提示"));
    Image1 = MakeControl<QLabel>(this, "Image1", 326, 131, 13, 13);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(13, 13));
    Label_Hint = MakeControl<QLabel>(this, "Label_Hint", 330, 165, 130, 16);
    Edit_Demo = MakeControl<QLineEdit>(this, "Edit_Demo", 322, 200, 135, 20);
    Edit_Demo->setFrame(false);
    Edit_Demo->setReadOnly(true);
    Edit_Demo->setStyleSheet(QStringLiteral("background: palette(button);"));
    btnOk = MakeControl<QPushButton>(this, "btnOk", 350, 27, 90, 25);
    btnOk->setText(QStringLiteral("确定(&O)"));
    btnCancel = MakeControl<QPushButton>(this, "btnCancel", 350, 62, 90, 25);
    btnCancel->setText(QStringLiteral("取消(&C)"));

    PMenu_Param = new QMenu(this);
    PMenu_Param->setObjectName(QStringLiteral("PMenu_Param"));
    MItem_Add = PMenu_Param->addAction(QStringLiteral("增加参数"));
    MItem_Add->setObjectName(QStringLiteral("MItem_Add"));
    MItem_Delete = PMenu_Param->addAction(QStringLiteral("删除参数"));
    MItem_Delete->setObjectName(QStringLiteral("MItem_Delete"));
    MItem_Modify = PMenu_Param->addAction(QStringLiteral("修改参数"));
    MItem_Modify->setObjectName(QStringLiteral("MItem_Modify"));
    connect(PMenu_Param, &QMenu::aboutToShow, this, &TfmExpr::PMenu_ParamPopup);
    connect(MItem_Add, &QAction::triggered, this, &TfmExpr::MItem_AddClick);
    connect(MItem_Delete, &QAction::triggered, this, &TfmExpr::MItem_DeleteClick);
    connect(MItem_Modify, &QAction::triggered, this, &TfmExpr::MItem_ModifyClick);

    ListBox_Name->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens only while m_nameMenu is set, which ListBox_StyleClick does for the parameter
    // category alone.
    connect(ListBox_Name, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (m_nameMenu)
            m_nameMenu->exec(ListBox_Name->mapToGlobal(pos));
    });
    // currentRowChanged drives the lists, so keyboard moves update them as clicks do.
    connect(ListBox_Style, &QListWidget::currentRowChanged, this, [this] { ListBox_StyleClick(); });
    connect(ListBox_Name, &QListWidget::currentRowChanged, this, [this] { ListBox_NameClick(); });
    connect(ListBox_Name, &QListWidget::itemDoubleClicked, this, [this] { ListBox_NameDblClick(); });
    connect(btnOk, &QPushButton::clicked, this, &TfmExpr::BtnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Operators then functions are appended; parameters are later inserted ahead of them, giving
    // the order GetIndex expects. CaretBacks are kept as text and read back with toInt.
    for (const Entry &e : kOperators) {
        OperatorNames << QString::fromUtf8(e.name);
        Hints << QString::fromUtf8(e.hint);
        Demos << QString::fromUtf8(e.demo);
        InsertTexts << QString::fromUtf8(e.insert);
        CaretBacks << QString::number(e.back);
    }
    for (const Entry &e : kFunctions) {
        FunctionNames << QString::fromUtf8(e.name);
        Hints << QString::fromUtf8(e.hint);
        Demos << QString::fromUtf8(e.demo);
        InsertTexts << QString::fromUtf8(e.insert);
        CaretBacks << QString::number(e.back);
    }
}

void TfmExpr::SetCalculator(TCalculator *calculator)
{
    Calculator = calculator;
    if (!calculator)
        return;
    // Each variable goes in at index i, ahead of the operator entries: its name is listed, shown
    // as demo and inserted, its caption becomes the hint, and its description starts as the bare
    // name.
    for (int i = 0; i < calculator->Variables.Count(); ++i) {
        const TVariable *v = calculator->Variables.Items(i);
        const QString name = U(v->Name());
        ParamNames.insert(i, name);
        Demos.insert(i, name);
        InsertTexts.insert(i, name);
        Hints.insert(i, U(v->Caption));
        CaretBacks.insert(i, QStringLiteral("0"));
        ParamDescriptions.insert(i, name);
    }
}

// Entries are joined by ';', e.g. "a:width" and "b" give "a:width;b".
QString TfmExpr::GetParamsText() const { return ParamDescriptions.join(QLatin1Char(';')); }

QString TfmExpr::MemoLinesText() const
{
    const QString t = Memo_Expr->toPlainText();
    if (t.isEmpty())
        return QString();
    // Every line, the last included, ends with CR LF: "a+b" newline "c" gives "a+b\r\nc\r\n";
    // empty text stays empty.
    QStringList lines = t.split(QLatin1Char('\n'));
    QString out;
    for (const QString &l : lines)
        out += l + QStringLiteral("\r\n");
    return out;
}

int TfmExpr::GetIndex() const
{
    const int style = ListBox_Style->currentRow();
    const int name = ListBox_Name->currentRow();
    // -1 when either list has no current row.
    if (style < 0 || name < 0)
        return -1;
    // With 3 parameters and the 7 operators, function row 2 gives 2 + 3 + 7 = 12, the third
    // function's entry.
    if (style == 1)
        return name + int(ParamNames.size());
    if (style == 2)
        return name + int(ParamNames.size()) + int(OperatorNames.size());
    return name;
}

void TfmExpr::ListBox_StyleClick()
{
    // The menu is cleared first so it is offered only for the parameter category.
    m_nameMenu = nullptr;
    ListBox_Name->clear();
    switch (ListBox_Style->currentRow()) {
    case 0:
        ListBox_Name->addItems(ParamNames);
        m_nameMenu = PMenu_Param;
        break;
    case 1: ListBox_Name->addItems(OperatorNames); break;
    case 2: ListBox_Name->addItems(FunctionNames); break;
    default: break;
    }
}

void TfmExpr::showEntry(int index)
{
    // Ignores -1 and any index past the lists.
    if (index < 0 || index >= Hints.size())
        return;
    Label_Hint->setText(Hints[index]);
    fx::setBoxText(Edit_Demo, Demos[index]);
}

void TfmExpr::ListBox_NameClick() { showEntry(GetIndex()); }

void TfmExpr::ListBox_NameDblClick()
{
    const int index = GetIndex();
    if (index < 0 || index >= InsertTexts.size())
        return;
    const QString text = Memo_Expr->toPlainText();
    QTextCursor cur = Memo_Expr->textCursor();
    // The selection is replaced, or the text goes in at the caret, by rebuilding the whole text
    // from the parts before and after it.
    const QString before = text.left(cur.selectionStart());
    const QString after = text.mid(cur.selectionEnd());
    QString insert = InsertTexts[index];
    // An insert text equal to pi in any letter case is swapped for the number.
    if (insert.compare(QStringLiteral("pi"), Qt::CaseInsensitive) == 0)
        insert = QStringLiteral("3.1415927");  // π as "#0.0000000"
    const QString full = before + insert + after;
    Memo_Expr->setPlainText(full);
    cur = Memo_Expr->textCursor();
    // The caret goes to the end of the inserted text less the entry's back count, so Sqrt() with
    // back 1 leaves it between the parentheses.
    cur.setPosition(qMax(0, int(full.size() - after.size()) - CaretBacks[index].toInt()));
    Memo_Expr->setTextCursor(cur);
    Memo_Expr->setFocus();
}

void TfmExpr::PMenu_ParamPopup()
{
    // Add is always offered; delete and modify need a selected name.
    const bool selected = ListBox_Name->currentRow() >= 0;
    MItem_Add->setEnabled(true);
    MItem_Delete->setEnabled(selected);
    MItem_Modify->setEnabled(selected);
}

QString TfmExpr::paramEntry(const QString &name, const QString &memo) const
{
    QString entry = name + QLatin1Char(':') + memo;
    if (entry.endsWith(QLatin1Char(';')))
        entry.chop(1);
    return entry;
}

void TfmExpr::MItem_AddClick()
{
    if (!Calculator)
        return;
    TfrmParams dlg(this);
    // Mode 0 makes TfrmParams reject any name already in Variables.
    dlg.SetMode(0);
    dlg.ParamList = &Calculator->Variables;
    if (fx::ui().execDialog(&dlg) != QDialog::Accepted)
        return;
    // Add appends, so a failing SetName is undone by deleting the entry at Count() - 1.
    TVariable *v = Calculator->Variables.Add();
    try {
        v->SetName(G(dlg.edtName->text()));
    } catch (const CalcError &) {
        // The dialog checked the name; a clash here leaves the formula as it was.
        Calculator->Variables.Delete(Calculator->Variables.Count() - 1);
        return;
    }
    v->Caption = G(dlg.edtCaption->text());
    // A new parameter's value starts at 0.
    v->SetValue(Variant::real(0));
    const QString name = dlg.edtName->text();
    // The new parameter goes at the end of the parameter block, just before the first operator, so
    // every list gets it at index i and operator and function indices move up by one.
    const int i = int(ParamNames.size());
    ParamNames.append(name);
    ListBox_Name->addItem(name);
    Hints.insert(i, dlg.edtCaption->text());
    Demos.insert(i, name);
    InsertTexts.insert(i, name);
    CaretBacks.insert(i, QStringLiteral("0"));
    ParamDescriptions.insert(i, paramEntry(name, dlg.edtMemo->text()));
    // The new name is selected and its hint and demo shown.
    ListBox_Name->setCurrentRow(i);
    showEntry(i);
}

void TfmExpr::MItem_DeleteClick()
{
    const int i = ListBox_Name->currentRow();
    // Acts only in the parameter category with a row selected.
    if (!Calculator || ListBox_Style->currentRow() != 0 || i < 0)
        return;
    // Cancel is the default button.
    if (fx::ui().messageBox(QStringLiteral("确定删除吗？"), kInfoTitle, fx::MsgButtons::OKCancel,
                            fx::MsgIcon::Information, fx::MsgDefault::Second) != fx::MsgAnswer::OK)
        return;
    // The entry leaves the list box, every parallel list and Variables at the same index so they
    // stay aligned.
    delete ListBox_Name->takeItem(i);
    ParamNames.removeAt(i);
    Hints.removeAt(i);
    Demos.removeAt(i);
    InsertTexts.removeAt(i);
    CaretBacks.removeAt(i);
    if (i < ParamDescriptions.size())
        ParamDescriptions.removeAt(i);
    Calculator->Variables.Delete(i);
}

void TfmExpr::MItem_ModifyClick()
{
    const int i = ListBox_Name->currentRow();
    if (!Calculator || ListBox_Style->currentRow() != 0 || i < 0)
        return;
    TVariable *v = Calculator->Variables.Items(i);
    if (!v)
        return;
    TfrmParams dlg(this);
    dlg.SetMode(1);
    dlg.ParamList = &Calculator->Variables;
    // OldName lets Mode 1 accept the unchanged name.
    dlg.OldName = U(v->Name());
    fx::setBoxText(dlg.edtName, U(v->Name()));
    fx::setBoxText(dlg.edtCaption, U(v->Caption));
    const QString desc = i < ParamDescriptions.size() ? ParamDescriptions[i] : QString();
    // The memo is what follows the first colon, so "d:diameter" gives diameter; with no colon the
    // whole entry is used, then cut to 255 characters.
    const int colon = int(desc.indexOf(QLatin1Char(':')));
    fx::setBoxText(dlg.edtMemo, (colon >= 0 ? desc.mid(colon + 1) : desc).left(255));
    if (fx::ui().execDialog(&dlg) != QDialog::Accepted)
        return;
    const QString name = dlg.edtName->text();
    try {
        // SetName runs only for a changed name; if it throws, nothing else, not even the caption,
        // is updated.
        if (G(name) != v->Name())
            v->SetName(G(name));
    } catch (const CalcError &) {
        return;
    }
    v->Caption = G(dlg.edtCaption->text());
    ParamNames[i] = name;
    ListBox_Name->item(i)->setText(name);
    Demos[i] = name;
    InsertTexts[i] = name;
    Hints[i] = dlg.edtCaption->text();
    // Pads ParamDescriptions so index i exists before it is written.
    while (ParamDescriptions.size() <= i)
        ParamDescriptions.append(QString());
    ParamDescriptions[i] = paramEntry(name, dlg.edtMemo->text());
    showEntry(i);
}

bool TfmExpr::CheckExpression()
{
    TCalculator none;
    TCalculator &calc = Calculator ? *Calculator : none;
    // Every variable is set to 1 before the trial, so the check does not depend on earlier values;
    // the values stay 1 afterwards.
    for (int i = 0; i < calc.Variables.Count(); ++i)
        calc.Variables.Items(i)->SetValue(Variant::real(1));
    try {
        Variant result;
        Evaluate(calc, G(MemoLinesText()), result);
        return true;
    } catch (...) {
        return false;
    }
}

void TfmExpr::BtnOkClick()
{
    // Only a valid expression closes the dialog; otherwise a message shows and focus returns to
    // the expression.
    if (CheckExpression()) {
        accept();
        return;
    }
    ShowInfo(QStringLiteral("表达式不正确，请检查表达式!"));
    Memo_Expr->setFocus();
}

} // namespace alloydex
