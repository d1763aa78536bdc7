/*
 * Provides Qt dialogs for editing the handbook catalog: adding a category, adding a sub-item,
 * deleting a category or sub-item, editing a profile type, and finding text. Each dialog places
 * its controls at fixed pixel positions through MakeControl and has a fixed size. Each OK handler
 * checks the input and calls accept only when every check passes, so callers read the controls
 * only after an accepted exec. Category combos are filled from a GroupBar without its first and
 * last groups, so combo index i stands for group i + 1, kept in ChosenGroup. Callers must set Bar,
 * SystemTypes, UserTypes or the loaded type before the dialog's handlers run, since a null pointer
 * makes them skip work.
 */
#include "alloydex/ui/catalog_dialogs.h"

#include "alloydex/core/metal_factory.h"
#include "alloydex/ui/draw_grid.h"
#include "alloydex/ui/formula_editors.h"
#include "alloydex/ui/grid_functions.h"
#include "alloydex/ui/group_bar.h"
#include "alloydex/ui/form_helpers.h"
#include "alloydex/ui/texts.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/text_box.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

namespace alloydex {

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text, int x, int y, int w = 90)
{
    // Labels are always 16 px high; the width defaults to 90.
    auto *l = MakeControl<QLabel>(parent, name, x, y, w, 16);
    l->setText(text);
    return l;
}

void setupDialog(QDialog *d, const char *name, const QString &caption, int w, int h)
{
    d->setObjectName(QString::fromLatin1(name));
    d->setWindowTitle(caption);
    ApplyHandbookFont(d);
    // A fixed size matches the absolute control positions, which do not move on resize.
    d->setFixedSize(w, h);
}

void okCancel(QDialog *d, QPushButton *&ok, QPushButton *&cancel, int x, int y)
{
    ok = MakeControl<QPushButton>(d, "btnOk", x, y, 75, 25);
    ok->setText(QStringLiteral("确定(&O)"));
    ok->setDefault(true);
    cancel = MakeControl<QPushButton>(d, "btnCancel", x + 85, y, 75, 25);
    cancel->setText(QStringLiteral("取消(&C)"));
    // Only Cancel is wired here. Each dialog connects OK to its own handler, which calls accept
    // only after validation. Cancel sits 85 px right of OK.
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
}

// The number in a text, 0 when the text is not one.
double numberOrZero(const QString &text)
{
    double v = 0;
    // TextToFloat works on GBK bytes, so the text is converted first. A failed parse and a real 0
    // both return 0, so callers cannot tell them apart.
    return TextToFloat(G(text), v) ? v : 0;
}

} // namespace

QStringList CategoryCaptions(const GroupBar &bar)
{
    QStringList out;
    // The first and last groups are skipped. With 5 groups, the captions of groups 1, 2 and 3 are
    // returned, and combo index 0 maps to group 1. With fewer than 3 groups the list is empty.
    for (int g = 1; g < bar.groupCount() - 1; ++g)
        out << bar.groupCaption(g);
    return out;
}

// ----------------------------------------------------------- add a category

TfrmAddmetaltype::TfrmAddmetaltype(QWidget *parent) : QDialog(parent)
{
    setupDialog(this, "frmAddmetaltype", QStringLiteral("添加分类对话框"), 231, 104);
    RzGroupBox1 = MakeControl<QGroupBox>(this, "RzGroupBox1", 8, 6, 215, 55);
    RzGroupBox1->setTitle(QStringLiteral("分类名称"));
    edtType = MakeControl<QLineEdit>(RzGroupBox1, "edtType", 10, 22, 195, 20);
    okCancel(this, btnOk, btnCancel, 56, 70);
    connect(btnOk, &QPushButton::clicked, this, &TfrmAddmetaltype::btnOkClick);
}

void TfrmAddmetaltype::btnOkClick()
{
    // Trimming happens first, so a name made only of spaces counts as empty.
    const QString name = StripText(edtType->text());
    const QString kind = QStringLiteral("分类");
    if (name.isEmpty()) {
        ShowInfo(QStringLiteral("%1名称为空!请输入%1名称").arg(kind));
        edtType->setFocus();
        return;
    }
    // The duplicate check runs only when a bar was given; findGroup returns a negative index when
    // the name is absent.
    if (Bar && Bar->findGroup(name) >= 0) {
        ShowInfo(QStringLiteral("%1名称已经存在，请另输入一个%1名称").arg(kind));
        edtType->setFocus();
        return;
    }
    accept();
}

// ---------------------------------------------------------- add a sub-item

Tfrmzimu::Tfrmzimu(QWidget *parent) : QDialog(parent)
{
    setupDialog(this, "frmzimu", QStringLiteral("添加子目对话框"), 534, 240);
    RzGroupBox1 = MakeControl<QGroupBox>(this, "RzGroupBox1", 8, 8, 185, 190);
    Label1 = label(RzGroupBox1, "Label1", QStringLiteral("子目名称"), 10, 18);
    edtName = MakeControl<QLineEdit>(RzGroupBox1, "edtName", 10, 36, 165, 20);
    Label2 = label(RzGroupBox1, "Label2", QStringLiteral("子目类型"), 10, 60);
    cbbParent = MakeControl<QComboBox>(RzGroupBox1, "cbbParent", 10, 78, 165, 20);
    Label3 = label(RzGroupBox1, "Label3", QStringLiteral("子目截面计算公式"), 10, 102, 165);
    cbbType = MakeControl<QComboBox>(RzGroupBox1, "cbbType", 10, 120, 165, 20);
    Label4 = label(RzGroupBox1, "Label4", QStringLiteral("子目应用密度"), 10, 144);
    edtDensity = MakeControl<QLineEdit>(RzGroupBox1, "edtDensity", 10, 162, 165, 20);
    DrawGrid1 = MakeControl<DrawGrid>(this, "DrawGrid", 200, 9, 329, 222);
    DrawGrid1->horizontalHeader()->setDefaultSectionSize(106);
    okCancel(this, btnOk, btnCancel, 14, 207);
    // okCancel would put Cancel at 14 + 85 = 99; it is moved to 100 here.
    btnCancel->move(100, 207);
    connect(btnOk, &QPushButton::clicked, this, &Tfrmzimu::btnOkClick);
    // Lambdas drop the index argument, since the handlers read currentIndex themselves.
    connect(cbbParent, &QComboBox::currentIndexChanged, this, [this] { cbbParentChange(); });
    connect(cbbType, &QComboBox::currentIndexChanged, this, [this] { cbbTypeChange(); });

    DrawGrid1->headerText = [](int c) { return TypeHeaderText(c); };
    DrawGrid1->cellText = [this](int c, int r) {
        // Cells are blank until both type lists are set.
        return SystemTypes && UserTypes ? TypeCellText(c, r, *SystemTypes, *UserTypes) : QString();
    };
    DrawGrid1->drawCell = [this](QPainter &p, const QRect &rect, int c, int r, GridCellState st) {
        drawCell(p, rect, c, r, st.selected, st.focused);
    };
    DrawGrid1->selectCell = [this](int, int r) { DrawGridSelectCell(r); };
}

void Tfrmzimu::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // FormShow runs on every show, so the type list and category list are rebuilt from the current
    // data each time.
    FormShow();
}

void Tfrmzimu::FormShow()
{
    const int s = SystemTypes ? SystemTypes->Count() : 0;
    const int u = UserTypes ? UserTypes->Count() : 0;
    DrawGrid1->setColCount(4);
    // Row 0 is the header, rows 1..s are system types, and rows s+1..s+u are user types. For
    // example, 3 system types and 1 user type give 5 rows.
    DrawGrid1->setRowCount(s + u + 1);
    SetColumnWidths(QStringLiteral("类"), *DrawGrid1);
    DrawGrid1->repaintGrid();
    // The blockers stop the clears and refills below from triggering the change handlers. They
    // stay active until the function returns.
    const QSignalBlocker b1(cbbType), b2(cbbParent);
    cbbType->clear();
    for (int i = 0; i < s; ++i)
        cbbType->addItem(U(SystemTypes->Items(i)->Name));
    for (int i = 0; i < u; ++i)
        cbbType->addItem(U(UserTypes->Items(i)->Name));
    // No type or category is preselected, so btnOkClick forces the user to choose both.
    cbbType->setCurrentIndex(-1);
    cbbParent->clear();
    if (Bar)
        cbbParent->addItems(CategoryCaptions(*Bar));
    cbbParent->setCurrentIndex(-1);
}

void Tfrmzimu::cbbParentChange()
{
    if (cbbParent->currentIndex() >= 0)
        ChosenGroup = cbbParent->currentIndex() + 1;
}

void Tfrmzimu::cbbTypeChange()
{
    if (cbbType->currentIndex() < 0)
        return;
    // Combo index i maps to grid row i + 1 because row 0 is the header.
    DrawGrid1->setRow(cbbType->currentIndex() + 1);
    DrawGrid1->repaintGrid();
}

void Tfrmzimu::DrawGridSelectCell(int r)
{
    // This acts only when the grid has focus, so the setRow call in cbbTypeChange does not bounce
    // back into the combo. The index check avoids re-setting the same item.
    if (DrawGrid1->hasFocus() && cbbType->currentIndex() != r - 1)
        cbbType->setCurrentIndex(r - 1);
}

void Tfrmzimu::drawCell(QPainter &p, const QRect &rect, int c, int r, bool selected, bool focused)
{
    const int s = SystemTypes ? SystemTypes->Count() : 0;
    // Selected cells get a fixed highlight. User-type rows (r > s) keep a white background with
    // sky-blue text. The header and system-type rows take RowColour's background.
    QColor brush = Qt::white;
    QColor font = palette().color(QPalette::WindowText);
    if (selected) {
        brush = QColor(0xAB, 0xAA, 0xFF);   // FFAAAB as a Windows colour value
    } else if (r > s) {
        font = QColor(0xA6, 0xCA, 0xF0);     // sky blue
    } else {
        brush = RowColour(nullptr, r);
    }
    p.fillRect(rect, brush);
    p.setPen(font);
    // The text is inset 2 px on each side and clipped to one line.
    p.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               DrawGrid1->cellText(c, r));
    if (focused) {
        p.setPen(Qt::blue);
        p.setBrush(Qt::NoBrush);
        // The right and bottom edges are pulled in by 1 px so the focus frame stays inside the
        // cell.
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void Tfrmzimu::btnOkClick()
{
    if (StripText(edtName->text()).isEmpty()) {
        ShowInfo(QStringLiteral("子目名称不能为空!"));
        edtName->setFocus();
        return;
    }
    if (cbbParent->currentIndex() < 0) {
        ShowInfo(QStringLiteral("子目类型不能为空!"));
        cbbParent->setFocus();
        return;
    }
    if (cbbType->currentIndex() < 0) {
        ShowInfo(QStringLiteral("子目应用截面计算公式不能为空!"));
        cbbType->setFocus();
        return;
    }
    // Both a density of 0 and text that does not parse as a number are rejected here.
    if (numberOrZero(edtDensity->text()) == 0) {
        ShowInfo(QStringLiteral("子目密度不能为0!"));
        edtDensity->setFocus();
        return;
    }
    if (Bar) {
        // Names are compared only within the chosen group, so the same name may exist in another
        // category.
        for (int i = 0; i < Bar->itemCount(ChosenGroup); ++i) {
            if (SameTextAZ(Bar->itemCaption(ChosenGroup, i), edtName->text())) {
                ShowInfo(QStringLiteral("子目名称已经存在，请另输入一个子目名称"));
                edtName->setFocus();
                return;
            }
        }
    }
    accept();
}

// ------------------------------------------- delete a category or sub-item

TfrmDeleteMetalType::TfrmDeleteMetalType(QWidget *parent) : QDialog(parent)
{
    setupDialog(this, "frmDeleteMetalType", QStringLiteral("删除分类对话框"), 226, 194);
    GroupBoxFL = MakeControl<QGroupBox>(this, "GroupBoxFL", 8, 6, 210, 55);
    cbbFL = MakeControl<QComboBox>(GroupBoxFL, "cbbFL", 10, 22, 190, 20);
    GroupBoxZM = MakeControl<QGroupBox>(this, "GroupBoxZM", 8, 68, 210, 55);
    GroupBoxZM->setTitle(QStringLiteral("选择删除子目"));
    CbbZM = MakeControl<QComboBox>(GroupBoxZM, "CbbZM", 10, 22, 190, 20);
    okCancel(this, btnOk, btnCancel, 28, 160);
    connect(btnOk, &QPushButton::clicked, this, &TfrmDeleteMetalType::btnOkClick);
    connect(cbbFL, &QComboBox::currentIndexChanged, this, [this] { cbbFLChange(); });
}

void TfrmDeleteMetalType::placeButtons()
{
    // Keeps both buttons 34 px above the bottom edge after SetMode changes the height.
    btnOk->move(btnOk->x(), height() - 34);
    btnCancel->move(btnCancel->x(), height() - 34);
}

void TfrmDeleteMetalType::FillCategories(GroupBar *bar)
{
    // Bar must be set before cbbFLChange runs, or choosing a category fills nothing.
    Bar = bar;
    const QSignalBlocker b(cbbFL);
    cbbFL->clear();
    if (bar)
        cbbFL->addItems(CategoryCaptions(*bar));
    cbbFL->setCurrentIndex(-1);
}

void TfrmDeleteMetalType::SetMode(int mode)
{
    Mode = mode;
    // Mode 1 deletes a sub-item and shows both boxes. Mode 2 deletes a category, hides the
    // sub-item box and shrinks the dialog. Any other value keeps the current titles and height.
    if (mode == 1) {
        GroupBoxZM->setTitle(QStringLiteral("选择删除子目"));
        GroupBoxFL->setTitle(QStringLiteral("选择分类"));
        GroupBoxZM->show();
        setFixedHeight(194);
    } else if (mode == 2) {
        GroupBoxFL->setTitle(QStringLiteral("选择删除分类"));
        GroupBoxZM->hide();
        setFixedHeight(117);
    }
    placeButtons();
}

void TfrmDeleteMetalType::cbbFLChange()
{
    if (cbbFL->currentIndex() < 0 || !Bar)
        return;
    // Same index-to-group mapping as CategoryCaptions: combo index i is group i + 1.
    ChosenGroup = cbbFL->currentIndex() + 1;
    CbbZM->clear();
    for (int i = 0; i < Bar->itemCount(ChosenGroup); ++i) {
        const GroupData d = Bar->itemData(ChosenGroup, i);
        // Only sub-tables with BuiltIn 0 are offered, so built-in tables cannot be picked for
        // deletion here.
        if (d.kind == GroupData::SubTable && d.as<tshmatelData>()->BuiltIn == 0)
            CbbZM->addItem(Bar->itemCaption(ChosenGroup, i));
    }
    CbbZM->setCurrentIndex(-1);
}

void TfrmDeleteMetalType::btnOkClick()
{
    // In any other mode, OK accepts without checks.
    if (Mode != 1 && Mode != 2) {
        accept();
        return;
    }
    if (cbbFL->currentIndex() < 0) {
        ShowInfo(QStringLiteral("请选择要删除的分类结点!"));
        cbbFL->setFocus();
        return;
    }
    if (Mode == 2) {
        // A category can be deleted only when it is empty. Every item counts, including built-in
        // tables that mode 1 never lists.
        if (Bar && Bar->itemCount(ChosenGroup) > 0) {
            ShowInfo(QStringLiteral("请先删除它的子目!"));
            cbbFL->setFocus();
            return;
        }
        accept();
        return;
    }
    if (CbbZM->currentIndex() < 0) {
        ShowInfo(QStringLiteral("请选择要删除的子目"));
        CbbZM->setFocus();
        return;
    }
    accept();
}

// ---------------------------------------------------- profile type editor

TfrmMetalTypeEditor::TfrmMetalTypeEditor(QWidget *parent) : QDialog(parent)
{
    setupDialog(this, "frmMetalTypeEditor", QStringLiteral("型材编辑器"), 507, 292);
    auto *title = label(this, "Label4", QStringLiteral("型材参数设置"), 12, 8, 200);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    Label1 = label(this, "Label1", QStringLiteral("名称"), 12, 36, 40);
    edtName = MakeControl<QLineEdit>(this, "edtName", 56, 33, 160, 20);
    Label2 = label(this, "Label2", QStringLiteral("断面积"), 12, 64, 40);
    edtFormula = MakeControl<QLineEdit>(this, "edtFormula", 56, 61, 300, 20);
    edtFormula->setReadOnly(true);
    SpeedButton1 = MakeControl<QToolButton>(this, "SpeedButton1", 362, 60, 130, 22);
    SpeedButton1->setText(QStringLiteral("断面积公式编辑器"));
    SpeedButton1->setAutoRaise(true);

    GroupBox1 = MakeControl<QGroupBox>(this, "GroupBox1", 12, 92, 200, 160);
    GroupBox1->setTitle(QStringLiteral("理论重量计算公式"));
    HelpList = MakeControl<QListWidget>(GroupBox1, "HelpList", 6, 18, 188, 136);
    HelpList->addItems({QString(), QStringLiteral(" 基本公式：M=A*L*P/1000"), QStringLiteral(" 说明："),
                        QStringLiteral(" M--质量,kg;"), QStringLiteral(" A--断面积,mm2;"), QStringLiteral(" L--长度;m;"),
                        QStringLiteral(" P--密度;,g/cm3,钢材一般取"), QStringLiteral(" 7.85，其他材料参 见基本资"),
                        QStringLiteral(" 料里常用材料密度 ")});
    HelpList->setSelectionMode(QAbstractItemView::NoSelection);
    HelpList->setFocusPolicy(Qt::NoFocus);

    GroupBox2 = MakeControl<QGroupBox>(this, "GroupBox2", 218, 92, 160, 160);
    GroupBox2->setTitle(QStringLiteral("断面积代号"));
    ParamsSpec = MakeControl<QTreeWidget>(GroupBox2, "ParamsSpec", 6, 18, 148, 136);
    ParamsSpec->setColumnCount(2);
    ParamsSpec->setHeaderLabels({QStringLiteral("代号"), QStringLiteral("代号说明")});
    ParamsSpec->setRootIsDecorated(false);
    ParamsSpec->setColumnWidth(0, 44);

    GroupBox3 = MakeControl<QGroupBox>(this, "GroupBox3", 384, 92, 113, 160);
    GroupBox3->setTitle(QStringLiteral("示图"));
    Image = MakeControl<QLabel>(GroupBox3, "Image", 8, 18, 97, 84);
    Image->setAlignment(Qt::AlignCenter);
    SpeedButton2 = MakeControl<QToolButton>(GroupBox3, "SpeedButton2", 8, 110, 97, 22);
    SpeedButton2->setText(QStringLiteral("载入示图"));
    SpeedButton2->setAutoRaise(true);

    okCancel(this, btnOk, btnCancel, 330, 260);
    connect(btnOk, &QPushButton::clicked, this, &TfrmMetalTypeEditor::btnOkClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmMetalTypeEditor::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TfrmMetalTypeEditor::SpeedButton2Click);
}

void TfrmMetalTypeEditor::showPicture()
{
    const QImage &img = Picture.Image();
    if (img.isNull()) {
        Image->clear();
        return;
    }
    QPixmap pm = QPixmap::fromImage(img);
    // Only images larger than the label are scaled down, keeping the aspect ratio. Smaller images
    // are shown at their own size.
    if (pm.width() > Image->width() || pm.height() > Image->height())
        pm = pm.scaled(Image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Image->setPixmap(pm);
}

void TfrmMetalTypeEditor::LoadType(TshMatelType *type)
{
    // Type is stored even when null, so later handlers see the null and return early.
    Type = type;
    if (!type)
        return;
    fx::setBoxText(edtName, U(type->Name));
    fx::setBoxText(edtFormula, U(type->FormulaText()));
    SetDescription(U(type->Description));
    // Picture is the dialog's own member. SpeedButton2Click replaces it, and nothing here writes
    // it back to type->Picture.
    Picture = type->Picture;
    showPicture();
}

void TfrmMetalTypeEditor::SetDescription(const QString &text)
{
    // The description is written into the type immediately. The dialog keeps no undo, so Cancel
    // does not restore it.
    if (Type)
        Type->Description = G(text);
    ParamsSpec->clear();
    if (text.isEmpty())
        return;
    // A piece "a:边宽" becomes a row with code "a" and caption "边宽", and "a\t边宽" is stored as item
    // data. A piece without a colon fills only the code column and is stored unchanged.
    for (const QByteArray &piece : TMetalFactory::SplitFields(G(text))) {
        const QString line = U(piece);
        const int colon = int(line.indexOf(QLatin1Char(':')));
        auto *item = new QTreeWidgetItem(ParamsSpec);
        if (colon < 0) {
            item->setText(0, line);
        } else {
            item->setText(0, line.left(colon));
            item->setText(1, line.mid(colon + 1));
        }
        item->setData(0, Qt::UserRole, colon < 0 ? line : line.left(colon) + QLatin1Char('\t') + line.mid(colon + 1));
    }
}

QStringList TfrmMetalTypeEditor::ParamsSpecLines() const
{
    QStringList out;
    // Returns the tab-joined lines in tree order, which is the order of the description pieces.
    for (int i = 0; i < ParamsSpec->topLevelItemCount(); ++i)
        out << ParamsSpec->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return out;
}

void TfrmMetalTypeEditor::SetFormulaText(const QString &text)
{
    // System types keep their formula, and the edit box is not updated for them either.
    if (!Type || Type->System == 1)
        return;
    TshFormula *f = Type->Formulas.Items(0);
    if (!f)
        f = Type->Formulas.Add(std::make_unique<TshFormula>());
    f->SetText(G(text));
    fx::setBoxText(edtFormula, text);
}

void TfrmMetalTypeEditor::SpeedButton1Click()
{
    if (!Type)
        return;
    TshFormula *f = Type->Formulas.Items(0);
    // The formula is added before the expression dialog opens, so it remains even if that dialog
    // is cancelled.
    if (!f)
        f = Type->Formulas.Add(std::make_unique<TshFormula>());
    TfmExpr dlg(this);
    dlg.SetCalculator(&f->Calculator);
    dlg.ParamDescriptions.clear();
    for (QString line : ParamsSpecLines())
        dlg.ParamDescriptions << line.replace(QLatin1Char('\t'), QLatin1Char(':'));
    QString expr = edtFormula->text();
    // Line endings are normalised and a single trailing newline is dropped before the text goes
    // into the memo.
    expr.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (expr.endsWith(QLatin1Char('\n')))
        expr.chop(1);
    dlg.Memo_Expr->setPlainText(expr);
    if (fx::ui().execDialog(&dlg) != QDialog::Accepted)
        return;
    // The description is applied before the formula. SetFormulaText ignores system types, but
    // SetDescription does not.
    SetDescription(dlg.GetParamsText());
    SetFormulaText(dlg.MemoLinesText());
}

void TfrmMetalTypeEditor::SpeedButton2Click()
{
    const QString path = fx::ui().openFileName(QStringLiteral("载入示图"), QString(),
                                               QStringLiteral("图片 (*.gif *.bmp *.png *.jpg *.jpeg);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    // The file is loaded into a separate object, so a failed load leaves the current picture
    // untouched.
    GifPicture loaded;
    if (!loaded.LoadFromFile(path)) {
        ShowInfo(QStringLiteral("无法打开文件!"));
        return;
    }
    Picture = loaded;
    showPicture();
}

void TfrmMetalTypeEditor::btnOkClick()
{
    if (StripText(edtName->text()).isEmpty()) {
        ShowInfo(QStringLiteral("名称不能为空"));
        edtName->setFocus();
        return;
    }
    // There is no setFocus here, because the box is read-only and only the formula editor button
    // can fill it.
    if (StripText(edtFormula->text()).isEmpty()) {
        ShowInfo(QStringLiteral("断面积公式不能为空"));
        return;
    }
    accept();
}

// ------------------------------------------------------------------- find

TfrmSearch::TfrmSearch(QWidget *parent) : QDialog(parent)
{
    setupDialog(this, "frmSearch", QStringLiteral("查找对话框"), 303, 202);
    Label1 = label(this, "Label1", QStringLiteral("查找文本"), 12, 16, 60);
    cbbText = MakeControl<QComboBox>(this, "cbbText", 76, 12, 215, 20);
    cbbText->setEditable(true);
    // NoInsert stops typed text from being added automatically; entries are added only through
    // SetSearchText.
    cbbText->setInsertPolicy(QComboBox::NoInsert);
    Label2 = label(this, "Label2", QStringLiteral("查找列"), 12, 46, 60);
    cbbColumn = MakeControl<QComboBox>(this, "cbbColumn", 76, 42, 215, 20);
    GroupBox1 = MakeControl<QGroupBox>(this, "GroupBox1", 12, 74, 135, 80);
    GroupBox1->setTitle(QStringLiteral("开始处"));
    rdbfromcurr = MakeControl<QRadioButton>(GroupBox1, "rdbfromcurr", 12, 22, 110, 20);
    rdbfromcurr->setText(QStringLiteral("当前行"));
    rdbfromcurr->setChecked(true);
    rdbEntire = MakeControl<QRadioButton>(GroupBox1, "rdbEntire", 12, 48, 110, 20);
    rdbEntire->setText(QStringLiteral("全部"));
    GroupBox2 = MakeControl<QGroupBox>(this, "GroupBox2", 156, 74, 135, 80);
    GroupBox2->setTitle(QStringLiteral("查找方向"));
    rdbForward = MakeControl<QRadioButton>(GroupBox2, "rdbForward", 12, 22, 110, 20);
    rdbForward->setText(QStringLiteral("向前"));
    rdbForward->setChecked(true);
    rdbBackward = MakeControl<QRadioButton>(GroupBox2, "rdbBackward", 12, 48, 110, 20);
    rdbBackward->setText(QStringLiteral("向后"));
    okCancel(this, btnOk, btnCancel, 130, 166);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSearch::Button1Click);
}

void TfrmSearch::SetSearchText(const QString &text)
{
    SearchText = text;
    int found = -1;
    // The match is case-insensitive. With "AB" already listed, "ab" selects "AB", while SearchText
    // keeps "ab".
    for (int i = 0; i < cbbText->count(); ++i)
        if (cbbText->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    if (found < 0) {
        cbbText->addItem(text);
        found = cbbText->count() - 1;
    }
    cbbText->setCurrentIndex(found);
}

void TfrmSearch::Button1Click()
{
    // Only a truly empty text is rejected; text made only of spaces passes.
    if (cbbText->currentText().isEmpty()) {
        ShowInfo(QStringLiteral("查找不能为空！"));
        cbbText->setFocus();
        return;
    }
    accept();
}

} // namespace alloydex
