/*
 * Runs the modeless template browser: it builds a tree of series and template names from the
 * library, pages through the records of the expanded series six at a time, and shows each record's
 * picture and name in its own box. Each record on a page is written to that box's scratch picture
 * and workbook files, and a click on a box or a tree name frames that box and remembers its
 * workbook file for applying. The page cursor m_pos and the box counter m_boxNo are shared by
 * loadPage, the paging buttons and chooseTemplate, which all reckon the current page's first
 * record as m_pos - (m_boxNo - 1). Only one browser exists at a time, tracked by a guarded pointer
 * that empties when the window deletes itself on close.
 */
#include "out_form.h"
#include "common/gbk.h"

#include "cutledger/modules/shared_state.h"
#include "cutledger/modules/template_apply.h"
#include "cutledger/modules/template_library.h"
#include "screen_form.h"
#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace cutledger {

namespace {

// Layout figures are in twips at 15 twips a pixel, so the full width of 9150 twips becomes 610 px;
// the division truncates.
int px(int twips) { return twips / 15; }
void place(QWidget *w, int l, int t, int width, int height) { w->setGeometry(px(l), px(t), px(width), px(height)); }

constexpr int kFullWidth = 9150, kFullHeight = 6075;   // inside, twips
constexpr int kRolledWidth = 2000, kRolledHeight = 450;
constexpr int kBoxHeight = 1455;

// The values double as the picture numbers of the tree nodes: series nodes switch between 1 and 2
// as they collapse and expand, and template leaves use 3.
enum Picture { CollapsedSeries = 1, ExpandedSeries = 2, TemplateNode = 3 };

QIcon nodePicture(Picture p)
{
    QStyle *style = QApplication::style();
    switch (p) {
    case CollapsedSeries: return style->standardIcon(QStyle::SP_DirClosedIcon);
    case ExpandedSeries: return style->standardIcon(QStyle::SP_DirOpenIcon);
    case TemplateNode: return style->standardIcon(QStyle::SP_FileIcon);
    }
    // Reached only for a value outside the enum, giving an empty icon.
    return {};
}

// A node's full path: its series, or series "\" name.
QString fullPath(const QTreeWidgetItem *node)
{
    return node->parent() ? node->parent()->text(0) + QLatin1Char('\\') + node->text(0) : node->text(0);
}

// The static pointer outlives each window, and QPointer turns null once the window deletes itself
// on close, so showTemplateBrowser knows when to build a new one.
QPointer<OutForm> &openBrowser()
{
    static QPointer<OutForm> form;
    return form;
}

} // namespace

TemplateBox::TemplateBox(QWidget *parent) : QAbstractButton(parent) {}

void TemplateBox::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void TemplateBox::setFramed(bool on)
{
    m_framed = on;
    update();
}

void TemplateBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A null image leaves the box unpainted apart from the frame.
    if (!m_image.isNull())
        p.drawImage(rect(), m_image);   // stretched to the box
    if (m_framed) {
        p.setPen(QPen(Qt::black, 1));
        // The one-pixel shrink keeps the right and bottom edges of the frame inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TemplateBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler runs first, so the button's own click handling still happens before
    // doubleClicked is emitted.
    QAbstractButton::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

OutForm::OutForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("OutForm"));
    setWindowTitle(QStringLiteral("模板应用"));
    // With this attribute, closing deletes the window, which closes the library in the destructor
    // and empties the pointer kept by openBrowser.
    setAttribute(Qt::WA_DeleteOnClose);
    m_fullSize = QSize(px(kFullWidth), px(kFullHeight));
    resize(m_fullSize);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    place(TreeView1, 120, 240, 2295, 5655);

    auto *frame1 = new QGroupBox(QStringLiteral("立面图预览"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    place(frame1, 2520, 120, 6495, 4695);
    const int lefts[3] = {120, 2220, 4320};
    const int labelLefts[3] = {120, 2280, 4320};
    // Six boxes in two rows of three; the bottom row starts at 2520 twips, and box 6 and its label
    // have slightly different widths. k is 1-based, matching the box numbers used by chooseBox,
    // zoomBox and the scratch file names.
    for (int i = 0; i < 6; ++i) {
        Tu[i] = new TemplateBox(frame1);
        Tu[i]->setObjectName(QStringLiteral("Tu%1").arg(i + 1));
        place(Tu[i], lefts[i % 3], i < 3 ? 360 : 2520, i == 5 ? 1995 : 2000, kBoxHeight);
        La[i] = new QLabel(frame1);
        La[i]->setObjectName(QStringLiteral("La%1").arg(i + 1));
        La[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        La[i]->setWordWrap(true);
        place(La[i], labelLefts[i % 3], i < 3 ? 1920 : 4080, i == 5 ? 2055 : 1935, 495);
        const int k = i + 1;
        connect(Tu[i], &QAbstractButton::clicked, this, [this, k] { chooseBox(k); });
        connect(Tu[i], &TemplateBox::doubleClicked, this, [this, k] { zoomBox(k); });
    }
    Label7 = new QLabel(QStringLiteral("模板描述:"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    place(Label7, 2520, 4920, 1810, 240);
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    place(Text1, 2520, 5160, 3255, 735);
    auto button = [this](const char *name, const QString &caption, int l, int t, int w, int h) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        place(b, l, t, w, h);
        return b;
    };
    Command1 = button("Command1", QStringLiteral("上一页"), 7080, 4920, 735, 300);
    Command2 = button("Command2", QStringLiteral("下一页"), 7800, 4920, 735, 300);
    Command3 = button("Command3", QStringLiteral("引 用"), 6120, 5520, 855, 350);
    Command4 = button("Command4", QStringLiteral("隐 藏"), 7080, 5520, 855, 350);
    Command5 = button("Command5", QStringLiteral("关 闭"), 8040, 5520, 855, 350);

    connect(TreeView1, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { fx::guardHandler([&] { expandSeries(node); }); });
    connect(TreeView1, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *node) { fx::guardHandler([&] { collapseSeries(node); }); });
    connect(TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *node) { fx::guardHandler([&] { chooseTemplate(node); }); });
    connect(Command1, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { Command2_Click(); }); });
    connect(Command3, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { Command3_Click(); }); });
    // Roll-up and close are connected without guardHandler, unlike the handlers above.
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
}

OutForm::~OutForm() { closeLibrary(); }

void OutForm::closeLibrary()
{
    // Dropping the ids and clearing m_pageOpen makes the paging buttons return at once until a
    // series is expanded again.
    m_pageIds.clear();
    m_pageOpen = false;
    m_lib.reset();
}

QString OutForm::scratchFolder() const { return scratchFile(QStringLiteral("OutForm")); }
QString OutForm::pictureFile(int k) const { return scratchFolder() + QStringLiteral("/Tu%1.bmp").arg(k); }
QString OutForm::workbookFile(int k) const { return scratchFolder() + QStringLiteral("/Tu%1.xls").arg(k); }

void OutForm::clearPreviews()
{
    for (int i = 0; i < 6; ++i) {
        La[i]->clear();
        Tu[i]->setImage(QImage());
        Tu[i]->hide();
    }
    Label7->setText(QStringLiteral("模板描述:"));
    Text1->clear();
}

void OutForm::clearChoice()
{
    for (TemplateBox *box : Tu)
        box->setFramed(false);
    m_chosenXls.clear();
}

void OutForm::Form_Load()
{
    clearPreviews();
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    closeLibrary();
    // Any tree from an earlier load is left as it is; open may raise VbError, which reaches the
    // caller of Form_Load.
    m_lib = std::make_unique<TemplateLibrary>(TemplateLibrary::open(state().pt));
    const QList<TemplateEntry> entries = m_lib->entries();
    if (entries.isEmpty())
        return;
    // One series node at its first row, one template node per series and name.
    QHash<QString, QTreeWidgetItem *> series;
    QSet<QString> templates;
    for (const TemplateEntry &e : entries) {
        // The reference inserts a null entry for a new series, so each series node is made once,
        // at the first entry that names it, and the tree keeps the entries' order.
        QTreeWidgetItem *&node = series[e.series];
        if (!node) {
            node = new QTreeWidgetItem(TreeView1, {e.series});
            node->setIcon(0, nodePicture(CollapsedSeries));
        }
        // A repeated series and name pair gets no second leaf, though it still counts among the
        // series' records when the series is expanded.
        if (templates.contains(e.series + QLatin1Char('\\') + e.name))
            continue;
        templates.insert(e.series + QLatin1Char('\\') + e.name);
        auto *leaf = new QTreeWidgetItem(node, {e.name});
        leaf->setIcon(0, nodePicture(TemplateNode));
        leaf->setToolTip(0, e.name);
    }
    fitTreeToNames();
}

void OutForm::fitTreeToNames()
{
    const QFontMetrics fm(TreeView1->font());
    const int icon = TreeView1->iconSize().isValid() ? TreeView1->iconSize().width()
                                                      : style()->pixelMetric(QStyle::PM_SmallIconSize);
    int needed = 0;
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *series = TreeView1->topLevelItem(i);
        // Series names sit one indentation in and template names two, each after an icon.
        needed = std::max(needed, TreeView1->indentation() + icon + fm.horizontalAdvance(series->text(0)));
        for (int j = 0; j < series->childCount(); ++j)
            needed = std::max(needed, 2 * TreeView1->indentation() + icon + fm.horizontalAdvance(series->child(j)->text(0)));
    }
    needed += 16 + 2 * TreeView1->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Growth is capped at px(3000), that is 200 px; for example a tree of 153 px that needs 400 px
    // grows by 200 px, not 247 px.
    const int grow = std::min(needed - TreeView1->width(), px(3000));
    if (grow <= 0)
        return;
    const int right = TreeView1->geometry().right();
    // Only direct children to the right of the tree's old right edge move, so everything beside
    // the tree keeps its distance from it.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != TreeView1 && w->x() > right)
            w->move(w->x() + grow, w->y());
    TreeView1->resize(TreeView1->width() + grow, TreeView1->height());
    m_fullSize.rwidth() += grow;
    // A rolled-up strip keeps its size; the wider m_fullSize is used when restore runs.
    if (!rolledUp())
        resize(m_fullSize);
}

void OutForm::expandSeries(QTreeWidgetItem *node)
{
    // Expanding a template leaf does nothing; only series nodes load a page.
    if (node->parent())
        return;
    node->setIcon(0, nodePicture(ExpandedSeries));
    TreeView1->setCurrentItem(node);
    clearPreviews();
    clearChoice();
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    if (!m_lib)
        m_lib = std::make_unique<TemplateLibrary>(TemplateLibrary::open(state().pt));
    m_pageSeries = fullPath(node);
    // Ids and names are gathered separately, the names in library-entry order; chooseTemplate
    // relies on both lists lining up one to one.
    m_pageIds = m_lib->templateIds(m_pageSeries);
    m_pageNames.clear();
    for (const TemplateEntry &e : m_lib->entries())
        if (e.series == m_pageSeries)
            m_pageNames << e.name;
    m_pageOpen = true;
    m_pos = 0;
    m_boxNo = 1;
    loadPage();
    // After the first page m_pos is min(6, count), so Next is enabled only when the series has
    // more than six records.
    if (m_pos < m_pageIds.size())
        Command2->setEnabled(true);
}

void OutForm::collapseSeries(QTreeWidgetItem *node)
{
    if (node->parent())
        return;
    node->setIcon(0, nodePicture(CollapsedSeries));
    // The previews are cleared only when the current item is the series node itself.
    if (TreeView1->currentItem() && fullPath(TreeView1->currentItem()) == fullPath(node)) {
        clearPreviews();
        clearChoice();
    }
    Label7->setText(QStringLiteral("模板描述:"));
    Text1->clear();
    Command1->setEnabled(false);
    Command2->setEnabled(false);
}

void OutForm::loadPage()
{
    if (!QDir().mkpath(scratchFolder()))
        throw fx::VbError(76, QStringLiteral("无法建立文件夹 %1").arg(scratchFolder()));
    Text1->clear();
    // Fills boxes m_boxNo to 6 from the cursor; a record that cannot be read leaves its box hidden
    // but still uses up its box and its place in the list.
    while (m_boxNo < 7 && m_pos < m_pageIds.size()) {
        const int k = m_boxNo;
        const auto rec = m_lib->record(m_pageIds.at(m_pos));
        if (rec) {
            auto write = [](const QString &path, const QByteArray &bytes) { fx::writeFileOrThrow(path, bytes); };
            write(pictureFile(k), rec->bmp);
            write(workbookFile(k), rec->xls);
            QImage image;
            image.loadFromData(rec->bmp);
            Tu[k - 1]->setImage(image);
            La[k - 1]->setText(rec->name);
            // The description is kept per box and shown in Text1 only once the box is chosen.
            m_boxDesc[k - 1] = rec->description.toString();
            Tu[k - 1]->show();
            Tu[k - 1]->setToolTip(rec->name);
        }
        ++m_pos;
        ++m_boxNo;
    }
}

void OutForm::Command2_Click()
{
    if (!m_pageOpen)
        return;
    clearPreviews();
    clearChoice();
    Command1->setEnabled(true);
    m_boxNo = 1;
    loadPage();
    // When this page reaches the end of the list, Next is turned off; Previous is on because this
    // page is at least the second.
    if (m_pos >= m_pageIds.size())
        Command2->setEnabled(false);
}

void OutForm::Command1_Click()
{
    if (!m_pageOpen)
        return;
    clearPreviews();
    clearChoice();
    Command2->setEnabled(true);
    // Back over the boxes of this page, the six of the page before and one more.
    m_pos -= m_boxNo + 6;
    // Going below zero means the page shown is the first, so the cursor is set so that the
    // increment brings it to record 0.
    if (m_pos < 0) {
        m_pos = -1;
        Command1->setEnabled(false);
    }
    ++m_pos;
    m_boxNo = 1;
    loadPage();
}

void OutForm::chooseBox(int k)
{
    for (TemplateBox *box : Tu)
        box->setFramed(false);
    Tu[k - 1]->setFramed(true);
    // The scratch workbook written for this box by loadPage is what Command3 applies, whatever was
    // chosen before.
    Text1->setPlainText(m_boxDesc.at(k - 1));
    m_chosenXls = workbookFile(k);
}

void OutForm::chooseTemplate(QTreeWidgetItem *node)
{
    if (!node || !node->parent())
        return;
    QTreeWidgetItem *series = node->parent();
    if (!m_pageOpen || m_pageSeries != fullPath(series)) {
        // An already expanded series emits no itemExpanded, so its page is loaded directly;
        // otherwise expandItem fires the signal and expandSeries runs through the connection.
        if (series->isExpanded())
            expandSeries(series);
        else
            TreeView1->expandItem(series); // expands it as the user's click on its sign does
    }
    // When the series holds a record that did not appear among the entries, or a duplicate entry,
    // the name's position would not be its record's position, so no box is chosen.
    if (!m_pageOpen || m_pageSeries != fullPath(series) || m_pageNames.size() != m_pageIds.size())
        return;
    const int index = int(m_pageNames.indexOf(node->text(0)));
    if (index < 0)
        return;
    // Pages hold six records from the series' first; the one holding it is shown.
    const int first = index / 6 * 6;
    if (first != m_pos - (m_boxNo - 1)) {
        clearPreviews();
        clearChoice();
        m_pos = first;
        m_boxNo = 1;
        loadPage();
        Command1->setEnabled(first > 0);
        Command2->setEnabled(m_pos < m_pageIds.size());
    }
    chooseBox(index - first + 1);
    TreeView1->setCurrentItem(node);
}

void OutForm::keepOffPanel()
{
    screenForm *panel = loadedScreenForm();
    if (!panel || !panel->isVisible())
        return;
    // The panel's rectangle in global coordinates, compared with the frame geometry, which
    // includes the title bar.
    const QRect covered(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    // Beside the panel and no higher than its top: a browser not placed on
    // the screen yet stands at the top edge, where its title bar would be
    // out of sight.
    if (frameGeometry().intersects(covered))
        move(covered.right() + 8, std::max(y(), covered.top()));
}

void OutForm::zoomBox(int k)
{
    TemplateBox *box = Tu[k - 1];
    const int left1 = px(2220), left3 = px(4320);
    // The box's height tells the two states apart: at its normal height of 97 px it is doubled,
    // and otherwise it is halved back.
    if (box->height() == px(kBoxHeight)) {
        const int h = box->height() * 2;
        box->resize(box->width() * 2, h);
        // When enlarged, box 3 moves left to the middle column, and the bottom-row boxes move up
        // by their old height, so the doubled box stays inside the preview frame. Shrinking undoes
        // both moves.
        if (k == 3)
            box->move(left1, box->y());
        if (k >= 4)
            box->move(k == 6 ? left1 : box->x(), box->y() - h / 2);
        box->raise();
    } else {
        const int h = box->height() / 2;
        box->resize(box->width() / 2, h);
        if (k == 3)
            box->move(left3, box->y());
        if (k >= 4)
            box->move(k == 6 ? left3 : box->x(), box->y() + h);
    }
}

void OutForm::Command3_Click()
{
    // Nothing chosen (or the choice cleared by a page change): say so before anything happens.
    if (m_chosenXls.isEmpty()) {
        showMessage(QStringLiteral("请先单击选择要引用的模板!"));
        return;
    }
    // The window rolls up before the template is applied. When ApplyTemplate calls the callback,
    // the page state is dropped, so paging does nothing until a series is expanded again.
    Command4_Click();
    ApplyTemplate(m_chosenXls, [this] {
        m_pageIds.clear();
        m_pageOpen = false;
    });
}

void OutForm::Command4_Click()
{
    // The position is saved so restore can put the window back where it was.
    m_saved = pos();
    // The minimum size is lifted so that the resize to the strip is not held back.
    setMinimumSize(0, 0);
    // The strip is wide enough for the whole title beside the title bar's buttons.
    QFont font = this->font();
    font.setBold(true);
    resize(std::max(px(kRolledWidth), QFontMetrics(font).horizontalAdvance(windowTitle()) + 120), px(kRolledHeight));
    // Mouse tracking lets plain pointer moves over the strip reach event() and restore the window.
    setMouseTracking(true);
    keepOffPanel();
}

// A window counts as rolled up exactly when its height equals the strip's, so any other height
// counts as full size.
bool OutForm::rolledUp() const { return height() == px(kRolledHeight); }

void OutForm::restore()
{
    if (!rolledUp())
        return;
    move(m_saved);
    resize(m_fullSize);
}

bool OutForm::event(QEvent *e)
{
    // Either the pointer entering the strip or moving over it restores the full window before
    // normal event handling.
    if ((e->type() == QEvent::MouseMove || e->type() == QEvent::Enter) && rolledUp())
        restore();
    return QWidget::event(e);
}

void OutForm::Command5_Click() { close(); }

void showTemplateBrowser()
{
    QPointer<OutForm> &form = openBrowser();
    if (!form) {
        auto *f = new OutForm;
        try {
            f->Form_Load();
        } catch (...) {
            delete f;
            throw;
        }
        form = f;
        fx::ui().showWindow(form);
        form->keepOffPanel();
    } else {
        // An existing browser is only shown and raised here; its tree is not reloaded.
        fx::ui().showWindow(form);
    }
    form->raise();
    form->activateWindow();
}

OutForm *templateBrowser() { return openBrowser(); }

} // namespace cutledger
