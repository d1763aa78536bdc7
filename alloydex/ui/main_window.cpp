/*
 * Implements the handbook's main window: a group bar on the left listing the basic data tables,
 * the formula list and the category tables, and on the right a toolbar, a DrawGrid and a bottom
 * panel. The system and user data files are loaded into Data at construction and saved on close,
 * after the user is asked. A click on an item sets Selected, and ShowSelected switches the grid
 * between a basic table, a sub-table and the formula list, setting ShownColumns, the current table
 * pointers, the popup menu and whether cells can be edited. The grid reads through callbacks into
 * CellText and DrawGridDrawCell and writes through DrawGridSetEditText, which sets the row's
 * hidden flag column. Commands change Data and the group bar together and call setModified. The
 * find state persists between Find and Find Next.
 */
#include "alloydex/ui/main_window.h"

#include "alloydex/core/byte_stream.h"
#include "alloydex/ui/catalog_dialogs.h"
#include "alloydex/ui/draw_grid.h"
#include "alloydex/ui/grid_functions.h"
#include "alloydex/ui/form_helpers.h"
#include "alloydex/ui/group_bar.h"
#include "alloydex/ui/texts.h"
#include "platform/ui/ui_services.h"

#include "platform/help/help.h"
#include <QFileInfo>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace alloydex {

namespace {

// Caption of the formula-list item, the last item BuildGroupBar adds to the basic data group.
const QString kFormulaListCaption = QStringLiteral("常用型材计算公式");

// Every table of a category tree.
void forEachTable(TshMatelDataList *cat, const std::function<void(tshmatelData &)> &fn)
{
    // Walks depth first: a category's own tables come before each child's tree. A null category
    // does nothing.
    if (!cat)
        return;
    for (int i = 0; i < cat->TableCount(); ++i)
        fn(*cat->Tables(i));
    for (int i = 0; i < cat->ChildCount(); ++i)
        forEachTable(cat->Children(i), fn);
}

QByteArray typeSnapshot(TshMatelType &t)
{
    // Streams the type into bytes so that two states can be compared. Any exception yields an
    // empty array, so two snapshots that both fail compare equal.
    try {
        ByteStream s;
        t.StreamData(1, s);
        return s.data();
    } catch (...) {
        return QByteArray();
    }
}

// Key filter of the density box of the add-sub-item dialog: digits, one
// point and backspace; Enter is left to the dialog.
class DensityKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        // Only key presses on a line edit are filtered; every other event passes.
        if (!edit || event->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(event);
        const QString t = k->text();
        // Keys that produce no text, such as the arrows, pass, and so do Enter and Backspace, so
        // cursor movement, deleting and the dialog's default button keep working.
        if (t.isEmpty() || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Backspace)
            return false;
        // Only ASCII digits are accepted. The check below 128 rejects digits of other scripts that
        // isDigit would also accept.
        if (t.size() == 1 && t.at(0).isDigit() && t.at(0).unicode() < 128)
            return false;
        // A point passes only while the box holds none, so typing "." into "7.8" is swallowed.
        if (t == QStringLiteral(".") && !edit->text().contains(QLatin1Char('.')))
            return false;
        // Returning true consumes the key, so letters, signs and other punctuation never reach the
        // edit.
        return true;
    }
};

} // namespace

// The order matters: createControls must come first, because LoadDataFile fills Memo1 and
// ResetSearchStart reads the grid. BuildGroupBar inserts its groups before the command group that
// createControls already added. SelectFirstItem needs the finished bar.
TfrmMetalManual::TfrmMetalManual(const QString &programFile, QWidget *parent) : QWidget(parent)
{
    m_systemFile = DataFileName(programFile, SystemFile);
    m_userFile = DataFileName(programFile, UserFile);
    createControls();
    Search = new TfrmSearch(this);
    fx::help::addHelpKey(this, QFileInfo(programFile).absolutePath(), QString::fromLatin1(fx::help::kAlloydex));

    // Create the data (HandbookData holds the five objects), then load.
    FromCurrent = true;
    // With FromCurrent set, the search starts at the grid's current row.
    ResetSearchStart();
    // A failed load shows a message, but construction goes on with whatever Data holds.
    LoadDataFile(m_systemFile, SystemFile);
    LoadDataFile(m_userFile, UserFile);
    BuildGroupBar();
    SelectFirstItem();
    // An application-wide filter sees the grid's resizes and the key presses of every widget;
    // eventFilter narrows these to this window.
    qApp->installEventFilter(this);
}

TfrmMetalManual::~TfrmMetalManual()
{
    // Removing the filter stops the application from calling eventFilter on a window that is being
    // destroyed.
    qApp->removeEventFilter(this);
}

void TfrmMetalManual::createControls()
{
    setObjectName(QStringLiteral("frmMetalManual"));
    setWindowTitle(kProgramTitle);
    ApplyHandbookFont(this);
    resize(680, 462);
    setMinimumSize(680, 462);

    auto *top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    RzSizePanel1 = new QWidget(this);
    RzSizePanel1->setObjectName(QStringLiteral("RzSizePanel1"));
    // The left panel has a fixed width; its 7-pixel right margin below leaves a gap beside the
    // group bar.
    RzSizePanel1->setFixedWidth(214);
    auto *left = new QHBoxLayout(RzSizePanel1);
    left->setContentsMargins(0, 0, 7, 0);   // the locked size bar
    RzGroupBar = new GroupBar(RzSizePanel1);
    RzGroupBar->setObjectName(QStringLiteral("RzGroupBar"));
    RzGroupBar->setStyleSheet(QStringLiteral(
        "QToolButton#GroupCaption { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f4f4, stop:1 #c8c8c8);"
        " border: 1px solid #a0a0a0; border-radius: 2px; color: #202020; padding: 3px; text-align: left; }"
        "QToolButton#GroupCaption:hover { color: #654f9a; }"
        "QWidget#GroupColumn { background: #a0a0a0; }"));
    left->addWidget(RzGroupBar);
    top->addWidget(RzSizePanel1);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *right = new QVBoxLayout(Panel3);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    top->addWidget(Panel3);

    Panel4 = new QWidget(Panel3);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(25);
    auto *bar = new QHBoxLayout(Panel4);
    bar->setContentsMargins(0, 0, 0, 0);
    RzToolbar1 = new QToolBar(Panel4);
    RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
    RzToolbar1->setIconSize(QSize(16, 16));
    RzToolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(RzToolbar1);
    right->addWidget(Panel4);

    actFind = new QAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("查找(&F)"), this);
    actFind->setObjectName(QStringLiteral("actFind"));
    actFindNext = new QAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("下一个(F3)"), this);
    actFindNext->setObjectName(QStringLiteral("actFindNext"));
    // Find Next starts disabled. btnSearchClick enables it for non-empty search text, and FindNext
    // keeps it enabled only while searches find a row.
    actFindNext->setEnabled(false);
    RzToolbar1->addAction(actFind);
    RzToolbar1->addAction(actFindNext);
    // The toolbar creates these buttons for the actions, so they can only be fetched after
    // addAction.
    btnSearch = qobject_cast<QToolButton *>(RzToolbar1->widgetForAction(actFind));
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnNext = qobject_cast<QToolButton *>(RzToolbar1->widgetForAction(actFindNext));
    btnNext->setObjectName(QStringLiteral("btnNext"));
    auto *spacer = new QWidget(RzToolbar1);
    spacer->setFixedWidth(12);
    RzToolbar1->addWidget(spacer);
    cbbAutoCopy = new QCheckBox(QStringLiteral("自动复制"), RzToolbar1);
    cbbAutoCopy->setObjectName(QStringLiteral("cbbAutoCopy"));
    cbbAutoCopy->setChecked(true);
    // The returned action is kept because a widget inside a toolbar is shown and hidden through
    // its action; ShowSelected shows the checkbox only for sub-tables.
    m_autoCopyAction = RzToolbar1->addWidget(cbbAutoCopy);
    connect(actFind, &QAction::triggered, this, [this] { fx::guardHandler([this] { btnSearchClick(); }); });
    connect(actFindNext, &QAction::triggered, this, [this] { fx::guardHandler([this] { btnNextClick(); }); });

    Grid = new DrawGrid(Panel3);
    Grid->setObjectName(QStringLiteral("DrawGrid"));
    right->addWidget(Grid, 1);
    // In the formula list the fixed headers are used; otherwise column c is the c-th visible
    // column of ShownColumns, and there are no headers when nothing is shown.
    Grid->headerText = [this](int c) {
        if (m_formulaList)
            return TypeHeaderText(c);
        const TshColumn *col = ShownColumns ? ShownColumns->VisibleColumn(c) : nullptr;
        return col ? U(col->Caption) : QString();
    };
    // The grid holds no data itself: text, drawing and cell editing all call back into this window
    // and read the current ShownColumns.
    Grid->cellText = [this](int c, int r) { return CellText(c, r); };
    Grid->drawCell = [this](QPainter &p, const QRect &rect, int c, int r, GridCellState st) {
        DrawGridDrawCell(p, rect, c, r, st);
    };
    Grid->getEditText = [this](int c, int r) { return DrawGridGetEditText(c, r); };
    Grid->setEditText = [this](int c, int r, const QString &t) { DrawGridSetEditText(c, r, t); };
    // The menu is whatever ShowSelected last put in m_gridMenu; when it is null, showPopup shows
    // nothing.
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { showPopup(m_gridMenu, Grid->viewport(), pos); });

    Memo1 = new QPlainTextEdit(Panel3);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Memo1 is never shown, but it holds the user file's notes between loading and saving.
    Memo1->hide();

    // createPanel must create PnlBottom, which is added to the layout next.
    createPanel();
    right->addWidget(PnlBottom);

    // Popup menus, attached as the view changes.
    auto menu = [this](const char *name) {
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // Every menu item calls its member function through fx::guardHandler.
    auto item = [this](QMenu *m, const char *name, const QString &text, void (TfrmMetalManual::*fn)()) {
        QAction *a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, fn] { fx::guardHandler([this, fn] { (this->*fn)(); }); });
        return a;
    };
    PMenu_MaterialData = menu("PMenu_MaterialData");
    N2 = item(PMenu_MaterialData, "N2", QStringLiteral("插入记录"), &TfrmMetalManual::N2Click);
    N3 = item(PMenu_MaterialData, "N3", QStringLiteral("删除记录"), &TfrmMetalManual::N3Click);
    // Just before each menu opens, its Delete item is enabled only when the current table has
    // rows.
    connect(PMenu_MaterialData, &QMenu::aboutToShow, this, &TfrmMetalManual::PMenu_MaterialDataPopup);
    PMenu_MetalData = menu("PMenu_MetalData");
    N1 = item(PMenu_MetalData, "N1", QStringLiteral("插入记录"), &TfrmMetalManual::N1Click);
    N6 = item(PMenu_MetalData, "N6", QStringLiteral("删除记录"), &TfrmMetalManual::N6Click);
    connect(PMenu_MetalData, &QMenu::aboutToShow, this, &TfrmMetalManual::PMenu_MetalDataPopup);
    PMenuPanel = menu("PMenuPanel");
    MenuItem_Insert = item(PMenuPanel, "MenuItem_Insert", QStringLiteral("加入列表"), &TfrmMetalManual::MenuItem_InsertClick);
    connect(PMenuPanel, &QMenu::aboutToShow, this, &TfrmMetalManual::PMenuPanelPopup);
    PMenuMetaltype = menu("PMenuMetaltype");
    mItem_AddMetaltype = item(PMenuMetaltype, "mItem_AddMetaltype", QStringLiteral("增加型材"),
                              &TfrmMetalManual::mItem_AddMetaltypeClick);
    Mitem_DeleteMetaltype = item(PMenuMetaltype, "Mitem_DeleteMetaltype", QStringLiteral("删除型材"),
                                 &TfrmMetalManual::Mitem_DeleteMetaltypeClick);
    Mitem_ModifyMetalType = item(PMenuMetaltype, "Mitem_ModifyMetalType", QStringLiteral("修改型材"),
                                 &TfrmMetalManual::Mitem_ModifyMetalTypeClick);
    connect(PMenuMetaltype, &QMenu::aboutToShow, this, &TfrmMetalManual::PMenuMetaltypePopup);

    // The catalogue commands, the items of the last group "自定义".
    auto command = [this](const char *name, const QString &text, QStyle::StandardPixmap icon,
                          void (TfrmMetalManual::*fn)()) {
        auto *a = new QAction(style()->standardIcon(icon), text, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, fn] { fx::guardHandler([this, fn] { (this->*fn)(); }); });
        return a;
    };
    actAddFL = command("actAddFL", QStringLiteral("增加分类"), QStyle::SP_FileDialogNewFolder, &TfrmMetalManual::sdhhf1Click);
    actAddZM = command("actAddZM", QStringLiteral("增加子目"), QStyle::SP_FileIcon, &TfrmMetalManual::sds1Click);
    actDeleteFL = command("actDeleteFL", QStringLiteral("删除分类"), QStyle::SP_TrashIcon,
                          &TfrmMetalManual::TrvMenuItem_DeleteTypeClick);
    actDeleteZM = command("actDeleteZM", QStringLiteral("删除子目"), QStyle::SP_DialogDiscardButton,
                          &TfrmMetalManual::TrvMenuItem_DeletezimuClick);
    // This group is created before any data group and stays last: AddGroup inserts before
    // groupCount() - 1, and TrvMenuItem_DeleteTypeClick never removes the last group.
    const int g = RzGroupBar->insertGroup(-1, QStringLiteral("自定义"), GroupData(), true);
    RzGroupBar->addActionItem(g, actAddFL);
    RzGroupBar->addActionItem(g, actAddZM);
    RzGroupBar->addActionItem(g, actDeleteFL);
    RzGroupBar->addActionItem(g, actDeleteZM);
    connect(RzGroupBar, &GroupBar::itemClicked, this,
            [this](int gr, int it) { fx::guardHandler([this, gr, it] { ItemClick(gr, it); }); });
}

// pos is in the coordinates of on and is mapped to the screen. A null menu shows nothing.
void TfrmMetalManual::showPopup(QMenu *menu, QWidget *on, const QPoint &pos)
{
    if (menu)
        menu->exec(on->mapToGlobal(pos));
}

void TfrmMetalManual::info(const QString &text) { ShowInfo(text); }

bool TfrmMetalManual::askYesNo(const QString &text)
{
    // Its questions delete: 否 is the default, Enter keeps the record.
    return fx::ui().messageBox(text, kInfoTitle, fx::MsgButtons::YesNo, fx::MsgIcon::Information, fx::MsgDefault::Second)
        == fx::MsgAnswer::Yes;
}

void TfrmMetalManual::programError(const QString &text)
{
    fx::ui().messageBox(text, kProgramTitle, fx::MsgButtons::OK, fx::MsgIcon::None);
}

// ------------------------------------------------------------ data files

bool TfrmMetalManual::LoadDataFile(const QString &path, int flag)
{
    // The notes go into Memo1 even when loading fails, taken from whatever Data.Notes holds then.
    const bool ok = Data.LoadDataFile(path, flag);
    if (flag == UserFile) {
        QStringList lines;
        for (const QByteArray &l : Data.Notes)
            lines << U(l);
        // The notes are joined with '\n', and SaveDataFile splits on '\n', so the lines come back
        // unchanged.
        Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    }
    if (!ok)
        info(QStringLiteral("无法打开文件!"));
    return ok;
}

GuardedSave TfrmMetalManual::SaveDataFile(const QString &path, int flag)
{
    if (flag == UserFile) {
        Data.Notes.clear();
        const QString text = Memo1->toPlainText();
        // An empty memo gives no notes at all; splitting an empty string would give one empty
        // line.
        if (!text.isEmpty())
            for (const QString &l : text.split(QLatin1Char('\n')))
                Data.Notes << G(l);
    }
    QString error;
    const GuardedSave saved = Data.SaveDataFileGuarded(
        path, flag,
        [](const QString &question) {
            // 否 is the default: Enter keeps the other program's save.
            switch (fx::ui().messageBox(question, kInfoTitle, fx::MsgButtons::YesNoCancel, fx::MsgIcon::Information, fx::MsgDefault::Second)) {
            case fx::MsgAnswer::Yes: return ReplaceAnswer::Replace;
            case fx::MsgAnswer::No: return ReplaceAnswer::Keep;
            // Any other answer, including closing the box, cancels the save.
            default: return ReplaceAnswer::Cancel;
            }
        },
        &error);
    if (saved == GuardedSave::Failed)
        info(error.isEmpty() ? QStringLiteral("无法保存文件!") : QStringLiteral("无法保存文件!\n") + error);
    return saved;
}

bool TfrmMetalManual::FormCloseQuery()
{
    // An unchanged window closes without asking.
    if (!Modified)
        return true;
    const fx::MsgAnswer a = fx::ui().messageBox(QStringLiteral("数据已经修改过，是否要保存？"), kInfoTitle,
                                                fx::MsgButtons::YesNoCancel, fx::MsgIcon::Information);
    if (a == fx::MsgAnswer::No)
        return true;
    // Cancel, or closing the question box, keeps the window open without saving.
    if (a != fx::MsgAnswer::Yes)
        return false;
    // Both files are saved (each only when this window changed it); when
    // either fails the window stays open with the changes, so the user can
    // try again or close without saving. Cancel at the question about a
    // file another program saved meanwhile saves nothing more and keeps the
    // window open.
    const GuardedSave system = SaveDataFile(m_systemFile, SystemFile);
    // Cancelling at the system file skips the user file as well.
    if (system == GuardedSave::Cancelled)
        return false;
    const GuardedSave user = SaveDataFile(m_userFile, UserFile);
    return system != GuardedSave::Failed && user != GuardedSave::Failed && user != GuardedSave::Cancelled;
}

void TfrmMetalManual::closeEvent(QCloseEvent *e)
{
    bool close = false;
    // close stays false unless FormCloseQuery returns true, so in every other case the event is
    // ignored and the window stays open.
    fx::guardHandler([&] { close = FormCloseQuery(); });
    if (close)
        e->accept();
    else
        e->ignore();
}

// ------------------------------------------------------------ group bar

int TfrmMetalManual::AddGroup(const QString &caption, GroupData data)
{
    // An existing group with an equal caption (matched with A to Z folded) is reused, and its
    // GroupData stays that of the first category. A user category named like a system one
    // therefore lists its tables in the system category's group.
    const int g = RzGroupBar->findGroup(caption);
    if (g >= 0)
        return g;
    // The new group goes before the last group, the commands. Example: with groups [basic data,
    // 自定义] the count is 2 and the insert is at 1.
    return RzGroupBar->insertGroup(RzGroupBar->groupCount() - 1, caption, data);
}

void TfrmMetalManual::BuildGroupBar()
{
    TshMaterialList *basic = Data.BasicData.get();
    int g = AddGroup(U(basic->Name), GroupData::of(basic));
    for (int i = 0; i < basic->Count(); ++i)
        RzGroupBar->addItem(g, U(basic->Items(i)->Name), GroupData::of(basic->Items(i)));
    // The formula-list item's data is the system type list. Its kind, TypeList, makes ShowSelected
    // show the system and user types together.
    RzGroupBar->addItem(g, kFormulaListCaption, GroupData::of(Data.SystemTypes.get()));

    auto addCategories = [this](TshMatelDataList *root) {
        if (!root)
            return;
        for (int c = 0; c < root->ChildCount(); ++c) {
            TshMatelDataList *cat = root->Children(c);
            const int gr = AddGroup(U(cat->Name), GroupData::of(cat));
            for (int t = 0; t < cat->TableCount(); ++t)
                RzGroupBar->addItem(gr, U(cat->Tables(t)->Name), GroupData::of(cat->Tables(t)));
        }
    };
    // The window lists the system categories of the catalogue's first item.
    addCategories(Data.SystemCatalog->Items(0));
    // User categories whose captions are new get groups of their own; the others join the matching
    // group through AddGroup.
    addCategories(Data.UserRoot.get());
    RzGroupBar->openGroup(0); // the basic data open; the categories closed
}

void TfrmMetalManual::SelectFirstItem()
{
    // Group 0 is the basic data group. When it has no items, nothing is selected and the grid
    // keeps its previous state.
    if (RzGroupBar->itemCount(0) > 0)
        ItemClick(0, 0);
}

void TfrmMetalManual::ItemClick(int group, int item)
{
    // The previous group is unmarked only when it differs from the clicked group, because markItem
    // in the same group replaces marked anyway. On the first call Selected.ptr is null and nothing
    // is unmarked.
    const QPair<int, int> old = RzGroupBar->findItem(Selected.ptr);
    if (Selected.ptr && old.first >= 0 && old.first != group)
        RzGroupBar->unmarkGroup(old.first);
    // Selected holds both kind and pointer; ShowSelected chooses the view from the kind.
    Selected = RzGroupBar->itemData(group, item);
    RzGroupBar->markItem(group, item);
    ShowSelected();
}

void TfrmMetalManual::SetShownColumns(TshColumns *columns)
{
    ShownColumns = columns;
    // Find and Find Next have no columns to search in the formula list, so they are hidden there.
    actFind->setVisible(columns != nullptr);
    actFindNext->setVisible(columns != nullptr);
}

int TfrmMetalManual::rowsOfShown() const { return ShownColumns ? ShownColumns->RowCount() : 0; }

void TfrmMetalManual::ShowSelected()
{
    try {
        Grid->show();
        Memo1->hide();
        // The open cell editor is closed, and editing and the menus are cleared, before any case
        // below points the grid at different data.
        Grid->closeCellEditor();
        m_gridMenu = nullptr;
        Grid->setCellEditing(false);
        m_autoCopyAction->setVisible(false);
        QString layout;
        switch (Selected.kind) {
        case GroupData::BasicTable: {
            CurrentBasicTable = Selected.as<TshMaterialData>();
            SetShownColumns(&CurrentBasicTable->Columns);
            CurrentTable = nullptr;
            m_formulaList = false;
            Grid->setColCount(ShownColumns->VisibleCount());
            // One row per data row plus the header row: a table of 10 rows gives 11 grid rows.
            Grid->setRowCount(ShownColumns->RowCount() + 1);
            m_gridMenu = PMenu_MaterialData;
            PnlBottom->hide();
            Grid->setCellEditing(true);
            const TshColumn *first = ShownColumns->VisibleColumn(0);
            // The first visible caption becomes the width layout; SetColumnWidths treats only "类"
            // specially.
            layout = first ? U(first->Caption) : QString();
            break;
        }
        case GroupData::SubTable: {
            m_autoCopyAction->setVisible(true);
            CurrentTable = Selected.as<tshmatelData>();
            SetShownColumns(&CurrentTable->Columns);
            CurrentBasicTable = nullptr;
            m_formulaList = false;
            Grid->setColCount(ShownColumns->VisibleCount());
            Grid->setRowCount(ShownColumns->RowCount() + 1);
            m_panelMenu = nullptr;
            // Only tables with BuiltIn 0 can be edited and get the row and panel menus. Built-in
            // tables stay read-only, with no grid menu.
            if (CurrentTable->BuiltIn == 0) {
                Grid->setCellEditing(true);
                m_panelMenu = PMenuPanel;
                m_gridMenu = PMenu_MetalData;
            }
            CurrentType = Data.TypeOf(*CurrentTable);
            // An empty table still shows one blank row to type into; DrawGridSetEditText turns it
            // into a real row.
            if (Grid->rowCount() == 1)
                Grid->setRowCount(2);
            // The picture comes from the table's profile type. When there is no type or its image
            // is empty, the old picture is cleared.
            if (CurrentType && !CurrentType->Picture.Image().isNull()) {
                Image1->setPixmap(QPixmap::fromImage(CurrentType->Picture.Image()));
                Image1->adjustSize();
            } else {
                Image1->clear();
            }
            ShowWeightPanel();
            PnlBottom->show();
            break;
        }
        case GroupData::TypeList:
            layout = QStringLiteral("类");
            CurrentTable = nullptr;
            CurrentBasicTable = nullptr;
            m_formulaList = true;
            Grid->setColCount(4);
            m_gridMenu = PMenuMetaltype;
            // Grid rows: the header, then all system types, then all user types. Example: 4 system
            // and 2 user types give 7 rows.
            Grid->setRowCount(Data.UserTypes->Count() + Data.SystemTypes->Count() + 1);
            PnlBottom->hide();
            SetShownColumns(nullptr);
            break;
        default:
            // Other kinds leave the view as it is and skip the common steps below.
            return;
        }
        Grid->setCurrentIndex(Grid->model()->index(0, 0));
        // The layout is remembered so that eventFilter can apply the widths again when the grid is
        // resized.
        m_columnLayout = layout;
        SetColumnWidths(layout, *Grid);
        Grid->repaintGrid();
    } catch (...) {
        // Any exception shows a message and leaves the view as far as it had been switched.
        programError(QStringLiteral("error"));
    }
}

// ------------------------------------------------------------------ grid

QString TfrmMetalManual::CellText(int c, int r) const
{
    if (m_formulaList)
        return TypeCellText(c, r, *Data.SystemTypes, *Data.UserTypes);
    // Column c is the c-th visible column, and grid row r reads data row r - 1.
    const TshColumn *col = ShownColumns ? ShownColumns->VisibleColumn(c) : nullptr;
    return col ? U(col->GetValue(r - 1)) : QString();
}

void TfrmMetalManual::DrawGridDrawCell(QPainter &p, const QRect &rect, int c, int r, GridCellState st)
{
    QColor brush;
    QColor font = palette().color(QPalette::WindowText);
    if (st.selected)
        brush = Qt::white;
    else
        brush = RowColour(m_formulaList ? nullptr : ShownColumns, r);
    p.fillRect(rect, brush);
    int align = Qt::AlignLeft;
    if (m_formulaList) {
        // User types are drawn in teal text: with 4 system types, grid rows 5 and later.
        if (r > Data.SystemTypes->Count())
            font = QColor(0, 128, 128);
    } else if (const TshColumn *col = ShownColumns ? ShownColumns->VisibleColumn(c) : nullptr) {
        // Column alignment 1 is right, 2 centred, anything else left.
        align = col->Alignment == 1 ? Qt::AlignRight : col->Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    }
    p.setPen(font);
    p.drawText(rect.adjusted(2, 0, -2, 0), align | Qt::AlignVCenter | Qt::TextSingleLine, CellText(c, r));
    // The focused cell gets a one-pixel frame drawn inside its rectangle.
    if (st.focused) {
        p.setPen(QColor(58, 110, 165));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

QString TfrmMetalManual::DrawGridGetEditText(int c, int r)
{
    // When the table has no rows, the editor opens empty on the blank row.
    if (!ShownColumns || ShownColumns->RowCount() == 0)
        return QString();
    const TshColumn *col = ShownColumns->VisibleColumn(c);
    Grid->repaintRow(r);
    return col ? U(col->GetValue(r - 1)) : QString();
}

void TfrmMetalManual::DrawGridSetEditText(int c, int r, const QString &text)
{
    if (!ShownColumns)
        return;
    const int i = r - 1;
    TshColumn *col = ShownColumns->VisibleColumn(c);
    TshColumn *flag = ShownColumns->Items(0);
    // An empty table only gains a row once the typed text is not blank after StripText. The row is
    // inserted at index 0, which the blank grid row 1 maps to (i = 0).
    if (ShownColumns->RowCount() == 0) {
        if (!StripText(text).isEmpty() && col) {
            ShownColumns->InsertRow(0);
            col->SetValue(i, G(text));
            flag->SetValue(i, "1");
            setModified();
        }
    } else if (col && col->GetValue(i) != G(text)) {
        col->SetValue(i, G(text));
        // Column 0 is the hidden flag that BuildColumns creates; "1" marks the row edited, and
        // RowColour then paints it teal.
        flag->SetValue(i, "1");
        setModified();
    }
    Grid->repaintRow(r);
}

// ------------------------------------------------------------------ rows

void TfrmMetalManual::insertRow(bool basic)
{
    TshColumns *cols = basic ? (CurrentBasicTable ? &CurrentBasicTable->Columns : nullptr)
                             : (CurrentTable ? &CurrentTable->Columns : nullptr);
    if (!cols)
        return;
    // The current grid row, used as a table index, names the row after the current one. With the
    // cursor on grid row 3 (data row 2), the new row goes in at index 3, which is grid row 4. An
    // empty table inserts at 0.
    const int pos = cols->RowCount() > 0 ? Grid->row() : 0;
    if (basic)
        CurrentBasicTable->InsertRow(pos);
    else
        CurrentTable->InsertRow(pos);
    Grid->setRowCount(cols->RowCount() + 1);
    // Moves the cursor onto the inserted row, as long as a row lies below it.
    if (Grid->row() < Grid->rowCount() - 1)
        Grid->setRow(Grid->row() + 1);
    Grid->repaintGrid();
    setModified();
}

void TfrmMetalManual::deleteRow(bool basic)
{
    TshColumns *cols = basic ? (CurrentBasicTable ? &CurrentBasicTable->Columns : nullptr)
                             : (CurrentTable ? &CurrentTable->Columns : nullptr);
    // Nothing is deleted when there is no table or no row, or when the answer is not Yes; the
    // question defaults to No.
    if (!cols || cols->RowCount() == 0 || !askYesNo(QStringLiteral("确定删除当前记录吗？")))
        return;
    Grid->closeCellEditor();
    // Grid row to data row: the header takes grid row 0.
    const int r = Grid->row() - 1;
    if (basic)
        CurrentBasicTable->DeleteRow(r);
    else
        CurrentTable->DeleteRow(r);
    // When the last row has been deleted, an empty row is put back instead of shrinking the grid,
    // so a blank row is left to type into.
    if (cols->RowCount() > 0)
        Grid->setRowCount(Grid->rowCount() - 1);
    else
        cols->InsertRow(0);
    Grid->repaintGrid();
    setModified();
}

void TfrmMetalManual::N2Click() { insertRow(true); }
void TfrmMetalManual::N3Click() { deleteRow(true); }
void TfrmMetalManual::N1Click() { insertRow(false); }
void TfrmMetalManual::N6Click() { deleteRow(false); }

void TfrmMetalManual::PMenu_MaterialDataPopup()
{
    N3->setEnabled(CurrentBasicTable && CurrentBasicTable->RowCount() > 0);
}

void TfrmMetalManual::PMenu_MetalDataPopup() { N6->setEnabled(CurrentTable && CurrentTable->RowCount() > 0); }

// ----------------------------------------------------------- formula list

void TfrmMetalManual::PMenuMetaltypePopup()
{
    // Rows after the system types are user types; only those can be deleted or changed. Example:
    // with 4 system types, grid row 5 is user type 0.
    const bool user = Grid->row() > Data.SystemTypes->Count();
    Mitem_DeleteMetaltype->setEnabled(user);
    Mitem_ModifyMetalType->setEnabled(user);
}

void TfrmMetalManual::mItem_AddMetaltypeClick()
{
    auto type = std::make_unique<TshMatelType>();
    // A new type starts as a user type with one empty formula. When the dialog is cancelled, the
    // unique_ptr destroys it.
    type->Formulas.Add(std::make_unique<TshFormula>());
    type->System = 0;
    TfrmMetalTypeEditor dlg(this);
    dlg.LoadType(type.get());
    if (fx::ui().execDialog(&dlg) != QDialog::Accepted)
        return;
    type->Picture = dlg.Picture;
    // Picture and name come from the dialog's fields; the formula was edited in the type itself
    // through LoadType.
    type->Name = G(dlg.edtName->text());
    Data.UserTypes->Add(std::move(type));
    // The new user type is appended, so the grid gains one row at the end.
    Grid->setRowCount(Grid->rowCount() + 1);
    Grid->repaintGrid();
    setModified();
}

void TfrmMetalManual::Mitem_DeleteMetaltypeClick()
{
    const int s = Data.SystemTypes->Count();
    // Example: 4 system types with the cursor on grid row 6 give k = 1, the second user type.
    const int k = Grid->row() - s - 1;
    TshMatelType *type = Data.UserTypes->Items(k);
    if (!type || !askYesNo(QStringLiteral("确定删除吗？")))
        return;
    // A type is in use when tables were created with it or a table still
    // refers to it.
    const int index = s + k;
    bool referenced = false;
    auto check = [&](tshmatelData &t) { referenced = referenced || t.TypeIndex == index; };
    forEachTable(Data.UserRoot.get(), check);
    for (int i = 0; i < Data.SystemCatalog->Count(); ++i)
        forEachTable(Data.SystemCatalog->Items(i), check);
    // UsageCount is raised by sds1Click for each table created with the type.
    if (type->UsageCount > 0 || referenced) {
        info(QStringLiteral("有自定义的数据是该种型材，无法删除！"));
        return;
    }
    Data.UserTypes->Delete(k);
    // The later user types move forward by one; so do the tables that refer to them.
    auto shift = [index](tshmatelData &t) {
        if (t.TypeIndex > index)
            --t.TypeIndex;
    };
    forEachTable(Data.UserRoot.get(), shift);
    for (int i = 0; i < Data.SystemCatalog->Count(); ++i)
        forEachTable(Data.SystemCatalog->Items(i), shift);
    Grid->setRowCount(Grid->rowCount() - 1);
    Grid->repaintGrid();
    setModified();
}

void TfrmMetalManual::Mitem_ModifyMetalTypeClick()
{
    TshMatelType *type = Data.UserTypes->Items(Grid->row() - Data.SystemTypes->Count() - 1);
    if (!type)
        return;
    // The state before the dialog opens is kept so that changes can be detected even when the
    // dialog is cancelled.
    const QByteArray before = typeSnapshot(*type);
    TfrmMetalTypeEditor dlg(this);
    dlg.LoadType(type);
    if (fx::ui().execDialog(&dlg) == QDialog::Accepted) {
        type->Picture = dlg.Picture;
        type->Name = G(dlg.edtName->text());
        setModified();
    } else if (typeSnapshot(*type) != before) {
        // The formula editor changes the type at once, also when the type
        // editor is cancelled afterwards; those changes are saved too.
        setModified();
    }
    // Repainted in every case, because the formula text shown in the grid may have changed even
    // after Cancel.
    Grid->repaintGrid();
}

// ------------------------------------------------------- catalogue commands

void TfrmMetalManual::sdhhf1Click()
{
    TfrmAddmetaltype dlg(this);
    dlg.Bar = RzGroupBar;
    if (fx::ui().execDialog(&dlg) != QDialog::Accepted)
        return;
    auto cat = std::make_unique<TshMatelDataList>();
    cat->Name = G(dlg.edtType->text());
    // The new category is appended to the user root. AddGroup gives it a closed group before the
    // command group, or reuses a group with the same caption.
    TshMatelDataList *added = Data.UserRoot->AddChild(std::move(cat));
    AddGroup(U(added->Name), GroupData::of(added));
    setModified();
}

void TfrmMetalManual::sds1Click()
{
    Tfrmzimu dlg(this);
    dlg.Bar = RzGroupBar;
    dlg.SystemTypes = Data.SystemTypes.get();
    dlg.UserTypes = Data.UserTypes.get();
    // The filter lives on the stack only for the dialog's run and limits the density box to a
    // decimal number.
    DensityKeyFilter filter;
    dlg.edtDensity->installEventFilter(&filter);
    if (fx::ui().execDialog(&dlg) != QDialog::Accepted)
        return;
    const int g = dlg.ChosenGroup;
    const GroupData groupData = RzGroupBar->groupData(g);
    // Tables can only be added to a group backed by a category; otherwise nothing is created.
    if (groupData.kind != GroupData::Category)
        return;
    auto table = std::make_unique<tshmatelData>();
    table->BuiltIn = 0;
    double density = 0;
    TextToFloat(G(dlg.edtDensity->text()), density);
    table->Density = density;
    // The combo's row becomes TypeIndex directly, so its entries must follow TypeIndex order:
    // system types, then user types.
    table->TypeIndex = dlg.cbbType->currentIndex();
    table->Name = G(dlg.edtName->text());

    // The previously selected item's group is unmarked, even when it is the target group.
    const QPair<int, int> old = RzGroupBar->findItem(Selected.ptr);
    if (old.first >= 0)
        RzGroupBar->unmarkGroup(old.first);
    // The table joins the category held by the group's data. For a group whose caption is shared,
    // that is the first category that got the caption.
    tshmatelData *t = groupData.as<TshMatelDataList>()->AddTable(std::move(table));
    const int item = RzGroupBar->addItem(g, U(t->Name), GroupData::of(t));
    RzGroupBar->openGroup(g);
    // A table with a known type raises its UsageCount, which keeps the type from being deleted,
    // and gets its columns from the type.
    if (TshMatelType *type = Data.TypeOf(*t)) {
        ++type->UsageCount;
        BuildColumns(*t, *type);
    }
    // The new table is selected and shown.
    ItemClick(g, item);
    setModified();
}

void TfrmMetalManual::BuildColumns(tshmatelData &table, TshMatelType &type)
{
    // Columns: the hidden ModifyFlag at index 0, which DrawGridSetEditText and RowColour expect
    // there, then one right-aligned visible column per variable of the first formula, then G.
    // Example: variables h and b give ModifyFlag, h, b, G(kg/m).
    table.ClearColumns();
    TshColumn *flag = table.Columns.Add();
    flag->Name = "ModifyFlag";
    flag->Caption = "ModifyFlag";
    flag->Visible = 0;
    flag->Alignment = 0;
    if (TshFormula *f = type.Formulas.Items(0)) {
        for (int i = 0; i < f->Calculator.Variables.Count(); ++i) {
            const TVariable *v = f->Calculator.Variables.Items(i);
            TshColumn *c = table.Columns.Add();
            c->Name = v->Name();
            c->Caption = v->Caption;
            c->Alignment = 1;
            c->Visible = 1;
        }
    }
    TshColumn *g = table.Columns.Add();
    g->Name = "G";
    g->Caption = "G(kg/m)";
    g->Alignment = 1;
    g->Visible = 1;
}

void TfrmMetalManual::TrvMenuItem_DeletezimuClick()
{
    TfrmDeleteMetalType dlg(this);
    dlg.FillCategories(RzGroupBar);
    dlg.SetMode(1);
    if (fx::ui().execDialog(&dlg) != QDialog::Accepted)
        return;
    const int g = dlg.ChosenGroup;
    const QString name = dlg.CbbZM->currentText();
    int item = -1;
    // The item is found by caption in the chosen group; the first match, with A to Z folded, is
    // used.
    for (int i = 0; i < RzGroupBar->itemCount(g); ++i)
        if (SameTextAZ(RzGroupBar->itemCaption(g, i), name)) {
            item = i;
            break;
        }
    if (item < 0)
        return;
    const GroupData d = RzGroupBar->itemData(g, item);
    if (d.kind != GroupData::SubTable)
        return;
    tshmatelData *table = d.as<tshmatelData>();
    std::unique_ptr<tshmatelData> owned;
    // The table is taken out of the data only when the group is backed by a category. owned keeps
    // it alive until the selection has moved and the bar item is gone.
    if (RzGroupBar->groupData(g).kind == GroupData::Category)
        owned = RzGroupBar->groupData(g).as<TshMatelDataList>()->RemoveTable(table);
    if (Selected.ptr == table) {
        // When the deleted table is the one shown, another item is selected first: the group's
        // other first item (1 when deleting item 0, else 0), or the first item of group 0 when
        // this table is the group's only item.
        if (RzGroupBar->itemCount(g) < 2) {
            SelectFirstItem();
        } else {
            RzGroupBar->unmarkGroup(g);
            ItemClick(g, item == 0 ? 1 : 0);
        }
    }
    RzGroupBar->deleteItem(g, item);
    // The table is freed only here, after nothing still shows it.
    owned.reset();
    setModified();
}

void TfrmMetalManual::TrvMenuItem_DeleteTypeClick()
{
    TfrmDeleteMetalType dlg(this);
    dlg.FillCategories(RzGroupBar);
    dlg.SetMode(2);
    if (fx::ui().execDialog(&dlg) != QDialog::Accepted)
        return;
    const int g = dlg.ChosenGroup;
    // Group 0 (basic data) and the last group (the commands) are never removed.
    if (g <= 0 || g >= RzGroupBar->groupCount() - 1)
        return;
    const GroupData d = RzGroupBar->groupData(g);
    // The group, with its items, leaves the bar before its data is checked; a group without a
    // category is removed from the bar only.
    RzGroupBar->removeGroup(g);
    if (d.kind != GroupData::Category)
        return;
    // The category leaves the list that holds it: the user categories, or
    // the system catalogue for an emptied system category.
    TshMatelDataList *cat = d.as<TshMatelDataList>();
    std::unique_ptr<TshMatelDataList> owned = Data.UserRoot->RemoveChild(cat);
    if (!owned)
        if (TshMatelDataList *system = Data.SystemCatalog->Items(0))
            owned = system->RemoveChild(cat);
    // owned is destroyed when this function returns, and the category with its tables goes with
    // it.
    setModified();
}

// ------------------------------------------------------------------ find

void TfrmMetalManual::ResetSearchStart()
{
    // From current uses the grid row itself, which as a table index is the row after the current
    // one. Otherwise the start is 0 forward, or the last row backward.
    if (FromCurrent)
        SearchPosition = Grid->row();
    else if (Forward)
        SearchPosition = 0;
    else
        SearchPosition = rowsOfShown() - 1;
}

void TfrmMetalManual::btnSearchClick()
{
    if (!ShownColumns)
        return;
    Search->cbbColumn->clear();
    // The combo lists the visible columns in order, so its index is the visible column index.
    for (int i = 0; i < ShownColumns->VisibleCount(); ++i)
        Search->cbbColumn->addItem(U(ShownColumns->VisibleColumn(i)->Caption));
    Search->cbbColumn->setCurrentIndex(Grid->col());
    const TshColumn *col = ShownColumns->VisibleColumn(Grid->col());
    // The search text is prefilled with the current cell's value.
    Search->SetSearchText(col ? U(col->GetValue(Grid->row() - 1)) : QString());
    if (fx::ui().execDialog(Search) != QDialog::Accepted)
        return;
    SearchText = Search->cbbText->currentText();
    actFindNext->setEnabled(!SearchText.isEmpty());
    SearchColumn = Search->cbbColumn->currentIndex();
    Forward = Search->rdbForward->isChecked();
    ResetSearchStart();
    FromCurrent = Search->rdbfromcurr->isChecked();
    // The first call still uses the previous FromCurrent; this second call sets the start that is
    // used.
    ResetSearchStart();
    Grid->setCol(SearchColumn);
    // The first search starts at the chosen start and does not advance.
    FindNext(false);
}

void TfrmMetalManual::FindNext(bool advance)
{
    if (!ShownColumns || SearchText.isEmpty())
        return;
    const int count = ShownColumns->RowCount();
    if (advance) {
        // Forward moves one row on but never past the cursor's grid row. After a find at data row
        // 5 (grid row 6), min(6, 6) = 6. If the cursor was moved up to grid row 2, the next search
        // starts at index 2.
        if (Forward)
            SearchPosition = qMin(SearchPosition + 1, Grid->row());
        else
            SearchPosition = qMax(SearchPosition - 1, -1);
    }
    // A backward search starts within the table even when the start lies
    // past its last row.
    if (!Forward && SearchPosition > count - 1)
        SearchPosition = count - 1;
    const TshColumn *col = ShownColumns->VisibleColumn(SearchColumn);
    // FindValue gives the matching data row or -1. When nothing is found, Find Next is disabled
    // until the next Find.
    SearchPosition = col ? col->FindValue(G(SearchText), SearchPosition, Forward) : -1;
    actFindNext->setEnabled(SearchPosition >= 0);
    if (SearchPosition >= 0)
        Grid->setRow(SearchPosition + 1);
}

void TfrmMetalManual::btnNextClick() { FindNext(true); }

void TfrmMetalManual::FormKeyDown(int key)
{
    // F3 only searches while Find Next is enabled.
    if (key == Qt::Key_F3 && actFindNext->isEnabled())
        FindNext(true);
}

bool TfrmMetalManual::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid && event->type() == QEvent::Resize) {
        // The widths are applied again with the last layout. Returning false lets the grid handle
        // its own resize too.
        SetColumnWidths(m_columnLayout, *Grid);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // Only key presses on widgets in this window are handled; other windows, such as dialogs, keep
    // their keys.
    if (!w || w->window() != this)
        return false;
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_F3) {
        fx::guardHandler([&] { FormKeyDown(k->key()); });
        // F3 is always consumed, even when Find Next is disabled.
        return true;
    }
    for (int i = 0; i < 12; ++i) {
        if (watched == Edits[i] && Edits[i]->property("panelKeys").toBool()) {
            bool pass = true;
            fx::guardHandler([&] { pass = PanelEditKeyPress(Edits[i], k); });
            // Only the panel edits that carry the panelKeys property are checked.
            // PanelEditKeyPress says whether the key passes, and a key that does not pass is
            // consumed.
            return !pass;
        }
    }
    return false;
}

} // namespace alloydex
