/*
 * The docked side panel opened by ShowScreenMenu, with three tabs: a template tree, a list browser
 * and a material tree. ShowScreenMenu keeps at most one panel in a static guarded slot. It shows
 * that panel again while its command bar exists, and otherwise builds a new one and runs
 * Form_Load. Form_Load replaces any bar named kBarName with a new left-docked bar, hosts the panel
 * in that bar, and loads the first tab. Choosing a tab reloads that tab's content through
 * SSTab1_Click. ComClose_Click deletes the bar, empties the slot and schedules the panel's
 * deletion, so the next ShowScreenMenu builds a new panel.
 */
#include "screen_form.h"
#include "screen_form_p.h"

#include "cutledger/modules/shared_state.h"
#include "cutledger/modules/template_library.h"
#include "common/ini.h"
#include "common/paths.h"
#include "platform/excel/excel.h"
#include "platform/ui/ui_services.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

namespace cutledger {

using fx::excel::CommandBar;
using fx::excel::CommandBarControl;

namespace {

// The one bar name, used both to add the panel's bar and to find bars of that name to delete.
const QString kBarName = QStringLiteral("xlsExplorer");

// A QPointer turns null by itself once the panel is destroyed, so loadedScreenForm returns null
// after the deleteLater in ComClose_Click has run.
QPointer<screenForm> &panelSlot()
{
    static QPointer<screenForm> panel;
    return panel;
}

// Places in twips, as the form was designed (15 twips a pixel).
int px(int twips) { return (twips + 7) / 15; }
// Each of the four values is converted on its own, rounded to the nearest pixel: 350 twips gives
// (350 + 7) / 15 = 23, from 23.33.
QRect twips(int left, int top, int width, int height) { return QRect(px(left), px(top), px(width), px(height)); }

QPushButton *button(const char *name, const QString &caption, QWidget *parent, const QRect &at)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(at);
    return b;
}

QGroupBox *frame(const char *name, const QString &caption, QWidget *parent, const QRect &at)
{
    auto *f = new QGroupBox(caption, parent);
    f->setObjectName(QLatin1String(name));
    f->setGeometry(at);
    return f;
}

QLabel *label(const char *name, const QString &caption, QWidget *parent, const QRect &at)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    // Room for the text of the face in use: the designed height is that of a smaller face.
    QRect r = at;
    // The label grows to the face's line height plus 2 and moves up by half the growth, so its
    // text stays centred on the designed line. A 180-twip label (12 px) with a 17-px face becomes
    // 19 px high and moves up 3 px.
    r.setHeight(std::max(at.height(), l->fontMetrics().height() + 2));
    r.moveTop(at.top() - (r.height() - at.height()) / 2);
    l->setGeometry(r);
    return l;
}

QComboBox *combo(const char *name, QWidget *parent, const QRect &at)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    // With NoInsert, typed text is not added as an item, but currentText returns it. The browser's
    // select, copy and delete commands look up Combo3's currentText, so a typed window number
    // works as well.
    c->setEditable(true);          // typed text as well as a choice
    c->setInsertPolicy(QComboBox::NoInsert);
    QRect r = at;
    // The designed height is kept unless the style's combo box needs more.
    r.setHeight(std::max(at.height(), c->sizeHint().height()));
    c->setGeometry(r);
    return c;
}

QTreeWidget *tree(const char *name, QWidget *parent, const QRect &at)
{
    auto *t = new QTreeWidget(parent);
    t->setObjectName(QLatin1String(name));
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setIconSize(QSize(16, 16));
    // A double click both expands a group and runs the tree's double-click handler.
    t->setExpandsOnDoubleClick(true);
    t->setGeometry(at);
    return t;
}

} // namespace

// ImageList1: the six 16 × 16 pictures of the trees.
QIcon panelIcon(int picture)
{
    QStyle *style = QApplication::style();
    // The six picture ids map onto four standard icons. The closed and open forms of series and
    // groups share the folder icons, and an unknown id gives an empty icon.
    switch (picture) {
    case picSeries:
    case picGroup:
        return style->standardIcon(QStyle::SP_DirClosedIcon);
    case picSeriesOpen:
    case picGroupOpen:
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    case picTemplate:
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case picMaterial:
        return style->standardIcon(QStyle::SP_FileIcon);
    default:
        return QIcon();
    }
}

void setNodePicture(QTreeWidgetItem *node, int picture)
{
    // The picture id is kept in the item's data under rolePicture, so it can be read back; the
    // icon is always rebuilt from it.
    node->setData(0, rolePicture, picture);
    node->setIcon(0, panelIcon(picture));
}

QString materialSection(int row, int column)
{
    if (row < 1)
        return QString();
    // The place on a 34-row page decides the section. Row 40, column 11 gives pageRow (39 % 34) +
    // 1 = 6, so "1". Row 35 gives pageRow 1, which matches no region, so the result is empty, as
    // it is for any row below 1.
    const int pageRow = (row - 1) % 34 + 1;
    if (pageRow >= 3 && pageRow <= 34 && column >= 14 && column <= 18)
        return QStringLiteral("0");
    if (pageRow >= 5 && pageRow <= 16 && column == 11)
        return QStringLiteral("1");
    if (pageRow >= 24 && pageRow <= 31 && column >= 2 && column <= 12)
        return QStringLiteral("2");
    return QString();
}

screenForm::screenForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("screenForm"));
    setWindowTitle(QStringLiteral("屏幕菜单"));
    // The panel has no frame of its own; Form_Load puts it inside the command bar's window.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    buildLayout();
}

screenForm::~screenForm() = default;

void screenForm::buildLayout()
{
    // The designed form size in pixels: 3885 twips gives 259 and 9495 gives 633.
    setMinimumSize(px(3885), px(9495));

    auto *Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setLineWidth(2);
    Line1->setGeometry(0, 0, px(3840), 3);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(twips(120, 240, 3615, 8295));
    auto *tab0 = new QWidget;
    auto *tab1 = new QWidget;
    auto *tab2 = new QWidget;
    SSTab1->addTab(tab0, QStringLiteral("图库"));
    SSTab1->addTab(tab1, QStringLiteral("料单浏览"));
    SSTab1->addTab(tab2, QStringLiteral("材料名细"));
    // Places on a tab were designed relative to the whole tabbed control, tab row included.
    const int header = SSTab1->tabBar()->sizeHint().height() + 2;
    auto onTab = [header](int left, int top, int width, int height) {
        QRect r = twips(left, top, width, height);
        r.translate(0, -header);
        return r;
    };

    // 图库
    auto *Frame4 = frame("Frame4", QStringLiteral("立面预览"), tab0, onTab(120, 480, 3375, 2535));
    Image1 = new QLabel(Frame4);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setGeometry(twips(240, 240, 2895, 2175));
    auto *Frame3 = frame("Frame3", QStringLiteral("模板选择"), tab0, onTab(120, 3240, 3375, 4815));
    TreeView1 = tree("TreeView1", Frame3, twips(120, 240, 3135, 4455));

    // 料单浏览
    auto *Frame2 = frame("Frame2", QStringLiteral("立面预览"), tab1, onTab(120, 720, 3375, 3495));
    Picture1 = new QLabel(Frame2);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAlignment(Qt::AlignCenter);
    Picture1->setFrameShape(QFrame::StyledPanel);
    Picture1->setGeometry(twips(120, 360, 3135, 2895));
    auto *Frame1 = frame("Frame1", QStringLiteral("料单信息"), tab1, onTab(120, 4560, 3375, 2535));
    label("Label1", QStringLiteral("文件选择"), Frame1, twips(240, 360, 2655, 180));
    Combo1 = combo("Combo1", Frame1, twips(240, 600, 2655, 300));
    label("Label2", QStringLiteral("工作表选择"), Frame1, twips(240, 1080, 2655, 180));
    Combo2 = combo("Combo2", Frame1, twips(240, 1320, 2655, 300));
    label("Label3", QStringLiteral("下料单选择"), Frame1, twips(240, 1800, 2655, 180));
    Combo3 = combo("Combo3", Frame1, twips(240, 2040, 2655, 300));
    Command5 = button("Command5", QStringLiteral("选 择"), tab1, onTab(720, 7440, 855, 350));
    Command2 = button("Command2", QStringLiteral("复 制"), tab1, onTab(1680, 7440, 855, 350));
    Command3 = button("Command3", QStringLiteral("删 除"), tab1, onTab(2640, 7440, 855, 350));

    // 材料名细
    auto *Frame5 = frame("Frame5", QStringLiteral("材料列表"), tab2, onTab(120, 600, 3375, 7455));
    TreeView2 = tree("TreeView2", Frame5, twips(120, 360, 3135, 6975));

    // The material kind: kept in a label the user does not see.
    Label4 = new QLabel(QStringLiteral("Label4"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(twips(120, 8640, 615, 255));
    Label4->setVisible(false);
    ComRef = button("ComRef", QStringLiteral("刷 新"), this, twips(960, 8640, 855, 350));
    ComOk = button("ComOk", QStringLiteral("确 定"), this, twips(1920, 8640, 855, 350));
    ComClose = button("ComClose", QStringLiteral("关 闭"), this, twips(2880, 8640, 855, 350));
    ComRef->setEnabled(false);
    ComOk->setEnabled(false);

    // Each connected button runs its member handler inside fx::guardHandler, the same wrapper the
    // combo and tree connections use.
    auto guarded = [this](void (screenForm::*handler)()) {
        return [this, handler] { fx::guardHandler([&] { (this->*handler)(); }); };
    };
    connect(SSTab1, &QTabWidget::currentChanged, this, guarded(&screenForm::SSTab1_Click));
    connect(ComOk, &QPushButton::clicked, this, guarded(&screenForm::ComOk_Click));
    connect(ComClose, &QPushButton::clicked, this, guarded(&screenForm::ComClose_Click));
    connect(ComRef, &QPushButton::clicked, this, guarded(&screenForm::ComRef_Click));
    connect(Command5, &QPushButton::clicked, this, guarded(&screenForm::Command5_Click));
    connect(Command2, &QPushButton::clicked, this, guarded(&screenForm::Command2_Click));
    connect(Command3, &QPushButton::clicked, this, guarded(&screenForm::Command3_Click));

    // A choice in a box, by the user or by the program, runs its handler.
    auto onChoice = [this](void (screenForm::*handler)()) {
        return [this, handler](int index) {
            // Index -1 comes from clear() or setCurrentIndex(-1) and is skipped. Setting index 0
            // in code runs the handler, which chains Combo1 to Combo2 to Combo3.
            if (index >= 0)
                fx::guardHandler([&] { (this->*handler)(); });
        };
    };
    connect(Combo1, &QComboBox::currentIndexChanged, this, onChoice(&screenForm::Combo1_Click));
    connect(Combo2, &QComboBox::currentIndexChanged, this, onChoice(&screenForm::Combo2_Click));
    connect(Combo3, &QComboBox::currentIndexChanged, this, onChoice(&screenForm::Combo3_Click));

    // Trees: clicks, double clicks, and the pictures of expanded and collapsed groups.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) {
        fx::guardHandler([&] { TreeView1_NodeClick(node); });
    });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *node) {
        // The double-click handlers take no node and read the current item, so the clicked node is
        // made current first.
        TreeView1->setCurrentItem(node);
        fx::guardHandler([&] { TreeView1_DblClick(); });
    });
    connect(TreeView2, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *node) {
        TreeView2->setCurrentItem(node);
        fx::guardHandler([&] { TreeView2_DblClick(); });
    });
    // Only the template tree passes clearPreview: expanding or collapsing a series drops the
    // preview picture and disables ComOk.
    auto pictureOnToggle = [this](QTreeWidget *t, int closed, int open, bool clearPreview) {
        connect(t, &QTreeWidget::itemExpanded, this, [this, open, clearPreview](QTreeWidgetItem *node) {
            setNodePicture(node, open);
            if (clearPreview) {
                Image1->clear();
                ComOk->setEnabled(false);
            }
        });
        connect(t, &QTreeWidget::itemCollapsed, this, [this, closed, clearPreview](QTreeWidgetItem *node) {
            setNodePicture(node, closed);
            if (clearPreview) {
                Image1->clear();
                ComOk->setEnabled(false);
            }
        });
    };
    pictureOnToggle(TreeView1, picSeries, picSeriesOpen, true);
    pictureOnToggle(TreeView2, picGroup, picGroupOpen, false);
}

void screenForm::deleteExplorerBars()
{
    fx::excel::Application &app = storedApplication();
    QList<CommandBar *> found;
    // All bars of the name are collected before any is deleted, so the bar list is not changed
    // while it is walked. Duplicates left from earlier runs all go.
    for (CommandBar *bar : app.commandBars()->list())
        if (bar->name() == kBarName)
            found << bar;
    for (CommandBar *bar : found)
        bar->deleteBar();
}

void screenForm::Form_Load()
{
    fx::excel::Application &app = storedApplication();
    // A bar left behind by an earlier run goes first.
    deleteExplorerBars();
    CommandBar *bar = app.commandBars()->add(kBarName);
    m_dockBar = bar;
    // Disabled blank buttons give the bar its size; the panel covers them.
    const int widths[] = {320, 280, 280};
    for (int w : widths) {
        CommandBarControl *c = bar->controls()->add(fx::excel::msoControlButton, 1);
        c->setHeight(250);
        c->setWidth(w);
        c->setEnabled(false);
    }
    bar->setPosition(fx::excel::msoBarLeft);
    bar->setVisible(true);
    // The bar can be neither customised nor moved by the user.
    bar->setProtection(fx::excel::msoBarNoCustomize | fx::excel::msoBarNoMove);
    bar->setEnabled(true);
    // The bar's window becomes the panel's parent; the panel fills it.
    bar->setHostedWidget(this);

    // The template folder is fixed for each load from state().pt.
    m_templateFolder = templateLibraryFolder(state().pt);

    // The first tab is shown at load: its tree is loaded.
    if (SSTab1->currentIndex() != 0) {
        // The tab change is kept silent so that the explicit call below loads the tab exactly
        // once. A tab already at 0 would send no signal anyway.
        const QSignalBlocker quiet(SSTab1);
        SSTab1->setCurrentIndex(0);
    }
    SSTab1_Click();
}

void screenForm::SSTab1_Click()
{
    Image1->clear();
    ComOk->setEnabled(false);
    ComRef->setEnabled(false);
    switch (SSTab1->currentIndex()) {
    case 0:
        loadTemplateTree();
        break;
    case 1:
        ComOk->setEnabled(false);
        fillWorkbookList();
        break;
    case 2:
        // The material tab loads through ComRef_Click, the same refresh its button runs. That
        // button is enabled only on this tab.
        ComRef_Click();
        ComRef->setEnabled(true);
        break;
    default:
        break;
    }
}

void screenForm::ComOk_Click()
{
    // The list browser tab has no ComOk action; fillWorkbookList keeps ComOk disabled there.
    switch (SSTab1->currentIndex()) {
    case 0:
        insertTemplate();
        break;
    case 2:
        insertMaterial();
        break;
    default:
        break;
    }
}

void screenForm::ComClose_Click()
{
    closeTemplateLibrary();
    // The bar goes with its blank buttons, and the strip goes back to the sheets.
    if (m_dockBar)
        m_dockBar->deleteBar();
    // Other bars of the name are swept only when the stored Myapp holds an Application object.
    if (qobject_cast<fx::excel::Application *>(state().Myapp.value<QObject *>()))
        deleteExplorerBars();
    // Unload: the next ScreenMenu loads a fresh panel.
    hide();
    // Detaching from the bar's window keeps the panel from being destroyed as that window's child.
    // The slot is emptied only if it still names this panel.
    setParent(nullptr);
    if (panelSlot() == this)
        panelSlot() = nullptr;
    deleteLater();
}

void screenForm::showPicture(QLabel *control, const QImage &image)
{
    // A null image, such as an empty clipboard, leaves the control blank.
    if (image.isNull()) {
        control->clear();
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    const QSize room = control->contentsRect().size();
    // Pictures are only ever shrunk, never enlarged, keeping their aspect. A 400×300 image in a
    // 200×200 room becomes 200×150.
    if (pixmap.width() > room.width() || pixmap.height() > room.height())
        pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    control->setPixmap(pixmap);
}

screenForm *loadedScreenForm() { return panelSlot().data(); }

void ShowScreenMenu()
{
    QPointer<screenForm> &slot = panelSlot();
    // A loaded panel is reused only while its bar still exists.
    if (slot && slot->dockBar()) {
        // Already loaded: shown again, not loaded a second time.
        fx::ui().showHostedWindow(slot);
        return;
    }
    // A panel whose bar went without its close (the application closed) is unloaded.
    if (slot)
        delete slot.data();
    auto *panel = new screenForm;
    try {
        panel->Form_Load();
    } catch (...) {
        // On a failed load the panel is taken out of the bar it may already be hosted in, then
        // deleted, and the error goes on to the caller.
        if (CommandBar *bar = panel->dockBar())
            bar->setHostedWidget(nullptr);
        delete panel;
        throw;
    }
    // The slot takes the panel only after Form_Load has succeeded.
    slot = panel;
    fx::ui().showHostedWindow(panel);
}

} // namespace cutledger
