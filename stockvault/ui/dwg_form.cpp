/*
 * Manages the template library database in folder path2: a tree of series and template names, plus
 * pages of twenty thumbnails taken from the stored bitmaps. Expanding a top-level node fills
 * m_entries with that series, resets the paging and has readRecord write each slot's picture to a
 * scratch folder and show it. A click on a thumbnail reaches selectSlot through eventFilter, loads
 * that record into the three text boxes and sets m_currentId. modify and remove act on
 * m_currentId, and then refTree rebuilds the whole tree and reopens a series. m_building is held
 * while the tree is rebuilt or nodes open and close in code, so the expand and collapse handlers
 * ignore those changes.
 */
#include "stockvault/ui/dwg_form.h"

#include "common/scratch.h"
#include "common/vb.h"
#include "platform/ui/ui_services.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_fun.h"
#include "stockvault/ui/public_sub.h"
#include "platform/ui/text_box.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace stockvault {

namespace {
// Layout figures are twips at 15 per pixel, rounded down by integer division: the 15300 by 9900
// sheet becomes 1020 by 660 pixels.
int px(int twips) { return twips / 15; }
void place(QWidget *w, int l, int t, int width, int height) { w->setGeometry(px(l), px(t), px(width), px(height)); }

// Thumbnails per page; m_tu, m_la and m_slotIds each hold exactly twenty.
constexpr int kPageSize = 20;
constexpr int kSeriesRole = Qt::UserRole;     // a node's series
constexpr int kTemplateRole = Qt::UserRole + 1; // a template node's name (absent on series nodes)

QIcon folderIcon(bool open)
{
    return QApplication::style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
}
} // namespace

DwgForm::DwgForm(const QString &programFolder, QWidget *parent) : QWidget(parent), m_folder(programFolder)
{
    setObjectName(QStringLiteral("DwgForm"));
    registerForm(this);
    setWindowTitle(QStringLiteral("下料单图库管理"));

    // The controls stand on a sheet of the window's designed size; where the
    // window is smaller (the main window's inner area at its opening size)
    // the sheet scrolls, so the tree, the template's values with their
    // buttons and every thumbnail stay within reach.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sheetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("sheet"));
    sheet->setFixedSize(px(15300), px(9900));
    scroll->setWidget(sheet);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    auto *frame2 = new QGroupBox(QStringLiteral("数据选择"), sheet);
    frame2->setObjectName(QStringLiteral("Frame2"));
    place(frame2, 120, 240, 3015, 6015);
    m_tree = new QTreeWidget(frame2);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    place(m_tree, 120, 360, 2775, 5535);

    auto *frame3 = new QGroupBox(QStringLiteral("图纸信息"), sheet);
    frame3->setObjectName(QStringLiteral("Frame3"));
    place(frame3, 120, 6360, 3015, 3375);
    auto addLabel = [](QWidget *parent, const QString &name, int l, int t, int w, int h) {
        auto *lb = new QLabel(parent);
        lb->setObjectName(name);
        place(lb, l, t, w, h);
        return lb;
    };
    addLabel(frame3, QStringLiteral("Label1"), 240, 360, 1200, 240);
    m_text1 = new QLineEdit(frame3);
    m_text1->setObjectName(QStringLiteral("Text1"));
    place(m_text1, 240, 600, 2535, 300);
    addLabel(frame3, QStringLiteral("Label2"), 240, 960, 1200, 240);
    m_text2 = new QLineEdit(frame3);
    m_text2->setObjectName(QStringLiteral("Text2"));
    place(m_text2, 240, 1200, 2535, 300);
    addLabel(frame3, QStringLiteral("Label3"), 240, 1560, 1200, 240);
    m_text3 = new QPlainTextEdit(frame3);
    m_text3->setObjectName(QStringLiteral("Text3"));
    place(m_text3, 240, 1800, 2535, 855);
    const char *captions[] = {"修改", "删除", "清空", "首页", "前一页", "后一页", "尾页"};
    for (int i = 0; i < 7; ++i) {
        // Command1 to Command3 (modify, delete, clear) go in the details box. The four page
        // buttons start without a parent and are moved into the preview box once that box exists.
        m_commands[i] = new QPushButton(QString::fromUtf8(captions[i]), i < 3 ? frame3 : nullptr);
        m_commands[i]->setObjectName(QStringLiteral("Command%1").arg(i + 1));
    }
    for (int i = 0; i < 3; ++i)
        place(m_commands[i], 240 + 840 * i, 2800, 755, 350);

    auto *frame1 = new QGroupBox(QStringLiteral("立面图预览"), sheet);
    frame1->setObjectName(QStringLiteral("Frame1"));
    place(frame1, 3360, 240, 11775, 9495);
    const int lefts[] = {240, 2520, 4800, 7200, 9600};
    const int tops[] = {360, 2520, 4680, 6840};
    // Five columns by four rows: slot index i sits in column i%5 and row i/5. Index 7 lands at
    // left 4800, top 2520, with its caption 1680 twips lower at 4200.
    for (int i = 0; i < kPageSize; ++i) {
        m_tu[i] = new QLabel(frame1);
        m_tu[i]->setObjectName(QStringLiteral("Tu%1").arg(i + 1));
        m_tu[i]->setScaledContents(true);
        place(m_tu[i], lefts[i % 5], tops[i / 5], 2000, 1600);
        // Mouse presses on each thumbnail are caught in eventFilter.
        m_tu[i]->installEventFilter(this);
        m_la[i] = addLabel(frame1, QStringLiteral("La%1").arg(i + 1), lefts[i % 5], tops[i / 5] + 1680, 2000, 375);
    }
    for (int i = 3; i < 7; ++i) {
        m_commands[i]->setParent(frame1);
        place(m_commands[i], 3960 + 840 * (i - 3), 9000, 780, 350);
    }
    m_label4 = addLabel(frame1, QStringLiteral("Label4"), 7440, 9085, 900, 240);
    m_label5 = addLabel(frame1, QStringLiteral("Label5"), 8400, 9090, 900, 240);

    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) {
        if (!m_building)
            fx::guardHandler([&] { expandSeries(node); });
    });
    // Collapsing the open series by hand blanks the page and disables every button.
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *node) {
        if (m_building)
            return;
        node->setIcon(0, folderIcon(false));
        cntIni();
    });
    connect(m_commands[0], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { modify(); }); });
    connect(m_commands[1], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { remove(); }); });
    connect(m_commands[2], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { clearAll(); }); });
    // Button number b from 4 to 7 is also the movePage case, held in m_commands[b-1].
    for (int b = 4; b <= 7; ++b)
        connect(m_commands[b - 1], &QPushButton::clicked, this, [this, b] { fx::guardHandler([&] { movePage(b); }); });

    // Runs before the database is opened, so the page is blank and every button disabled even when
    // opening fails. In that case m_loaded stays false.
    cntIni();
    try {
        m_conn = fx::db::Connection::open(shared().path2, QStringLiteral("xltDb.mdb"));
        QSqlQuery q = m_conn.query(QStringLiteral("SELECT mc, xl FROM data ORDER BY rowid"));
        buildTree(q);
        m_loaded = true;
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

// Blanks all twenty slots, both page labels and the three text boxes, and disables all seven
// buttons. Each caller then re-enables only what its state allows.
void DwgForm::cntIni()
{
    for (int i = 0; i < kPageSize; ++i) {
        m_la[i]->clear();
        m_tu[i]->clear();
        m_tu[i]->hide();
        m_tu[i]->setToolTip(QString());
    }
    m_label4->clear();
    m_label5->clear();
    for (QPushButton *b : m_commands)
        b->setEnabled(false);
    findChild<QLabel *>(QStringLiteral("Label1"))->setText(QStringLiteral("门窗系列:"));
    findChild<QLabel *>(QStringLiteral("Label2"))->setText(QStringLiteral("模板名称:"));
    findChild<QLabel *>(QStringLiteral("Label3"))->setText(QStringLiteral("模板描述:"));
    m_text1->clear();
    m_text2->clear();
    m_text3->clear();
}

// One series node per series, one template node per series and name, in the
// order of the first record that names them. Nodes are told apart by the
// series and name they carry, so no two templates can hide each other.
void DwgForm::buildTree(QSqlQuery &q)
{
    // Held true so that clearing and refilling the tree do not run the expand and collapse
    // handlers.
    m_building = true;
    m_tree->clear();
    QHash<QString, QTreeWidgetItem *> series;
    QSet<QPair<QString, QString>> templates;
    // Records (A,x), (B,y), (A,x), (A,z) give series A with x and z, then series B with y. The
    // repeated pair is skipped through the set.
    while (q.next()) {
        const QString mc = fx::vb::CStr(q.value(0)), xl = fx::vb::CStr(q.value(1));
        QTreeWidgetItem *node = series.value(mc);
        if (!node) {
            node = new QTreeWidgetItem(m_tree, QStringList{mc});
            node->setData(0, kSeriesRole, mc);
            node->setIcon(0, folderIcon(false));
            series.insert(mc, node);
        }
        if (!templates.contains({mc, xl})) {
            templates.insert({mc, xl});
            auto *leaf = new QTreeWidgetItem(node, QStringList{xl});
            leaf->setData(0, kSeriesRole, mc);
            leaf->setData(0, kTemplateRole, xl);
            leaf->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_FileIcon));
        }
    }
    m_building = false;
}

void DwgForm::expandSeries(QTreeWidgetItem *node)
{
    // Only series nodes are handled; a null node or a template leaf is ignored.
    if (!node || node->parent())
        return;
    // One series at a time: another open series closes quietly.
    m_building = true;
    // Other series close under m_building, so their collapse handler does not blank the page in
    // the middle of this call.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *other = m_tree->topLevelItem(i);
        if (other != node && other->isExpanded()) {
            other->setExpanded(false);
            other->setIcon(0, folderIcon(false));
        }
    }
    if (!node->isExpanded())
        node->setExpanded(true);
    m_building = false;
    node->setIcon(0, folderIcon(true));
    cntIni();
    // Modify, delete and clear become usable. Of the page buttons, only next and last are enabled
    // further down, and only when there is more than one page.
    for (int i = 0; i < 3; ++i)
        m_commands[i]->setEnabled(true);
    try {
        m_entries.clear();
        QSqlQuery q = m_conn.query(QStringLiteral("SELECT ID, xl, bz FROM data WHERE mc = ? ORDER BY rowid"),
                                   {node->data(0, kSeriesRole)});
        while (q.next())
            m_entries.append({fx::vb::CLng(q.value(0)), fx::vb::CStr(q.value(1)), q.value(2)});
        if (m_entries.isEmpty())
            throw fx::VbError(3021, QStringLiteral("系列“%1”中已没有模板").arg(node->text(0)));
        // Ceiling division: 41 templates give 3 pages, and 20 give 1.
        m_pageTotal = int((m_entries.size() + kPageSize - 1) / kPageSize);
        m_pageNo = 1;
        m_label4->setText(QStringLiteral("共%1页").arg(m_pageTotal));
        m_label5->setText(QStringLiteral("第1页"));
        readRecord();
        // Slot 1 is visible only if readRecord filled it. It is then selected, so the text boxes
        // show the first template.
        if (m_tu[0]->isVisibleTo(this))
            selectSlot(1);
        if (m_pageTotal > 1) {
            m_commands[5]->setEnabled(true);
            m_commands[6]->setEnabled(true);
        }
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

void DwgForm::readRecord()
{
    // Each slot's bitmap is written to a file under temp1 and loaded back as a pixmap; mkpath
    // creates the folder when it is missing.
    const QString shared = QDir(m_folder).filePath(QStringLiteral("temp1"));
    QDir().mkpath(shared);
    // This program's own thumbnails: another Stockvault started from the same
    // folder writes its own, never into the files this page shows.
    const QString folder = fx::ownScratchFolder(shared);
    // Page 3 starts at entry 40. The loop stops at the end of the list, so page 3 of 41 templates
    // fills only slot 1, and the other slots stay hidden from cntIni.
    const int first = (m_pageNo - 1) * kPageSize;
    for (int i = 0; i < kPageSize && first + i < m_entries.size(); ++i) {
        const Entry &e = m_entries[first + i];
        // One query per template, by ID. Files are named Tu1 to Tu20 by slot and are overwritten
        // on each page.
        QSqlQuery q = m_conn.query(QStringLiteral("SELECT bmp FROM data WHERE ID = ?"), {e.id});
        const QString file = QDir(folder).filePath(QStringLiteral("Tu%1.bmp").arg(i + 1));
        if (q.next())
            fx::db::ReadBlobToFile(q.record().field(0), file, qMax<qint64>(q.value(0).toByteArray().size(), 1));
        // A picture that cannot be read leaves the slot blank but selectable.
        m_tu[i]->setPixmap(QPixmap(file));
        m_la[i]->setText(e.name);
        m_tu[i]->setToolTip(e.description.isNull() ? QString() : fx::vb::CStr(e.description));
        m_tu[i]->show();
        // selectSlot finds the record through this per-slot ID.
        m_slotIds[i] = e.id;
    }
}

void DwgForm::selectSlot(int k)
{
    if (k < 1 || k > kPageSize)
        return;
    for (int i = 0; i < kPageSize; ++i) {
        // A box frame marks the selected thumbnail; every other slot loses its frame.
        m_tu[i]->setFrameShape(i == k - 1 ? QFrame::Box : QFrame::NoFrame);
    }
    try {
        QSqlQuery q = m_conn.query(QStringLiteral("SELECT mc, xl, bz FROM data WHERE ID = ?"), {m_slotIds[k - 1]});
        // Set before the row is checked, so if the record is gone, modify and remove still aim at
        // this ID and report error 3021 themselves.
        m_currentId = m_slotIds[k - 1];
        if (!q.next())
            throw fx::VbError(3021, QStringLiteral("这个模板已不在图库中"));
        fx::setBoxText(m_text1, fx::vb::CStr(q.value(0)));
        fx::setBoxText(m_text2, fx::vb::CStr(q.value(1)));
        m_text3->setPlainText(q.value(2).isNull() ? QString() : fx::vb::CStr(q.value(2)));
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

void DwgForm::movePage(int button)
{
    // cntIni disables every button first; the lines after the read turn back on those that fit the
    // new page.
    cntIni();
    switch (button) {
    case 4: m_pageNo = 1; break;
    // Previous stops at page 1 and next stops at the last page.
    case 5: m_pageNo = qMax(1, m_pageNo - 1); break;
    case 6: m_pageNo = qMin(m_pageTotal, m_pageNo + 1); break;
    case 7: m_pageNo = m_pageTotal; break;
    default: return;
    }
    try {
        readRecord();
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
    // On page 2 of 3 all four page buttons are enabled; on page 1 only next and last are.
    m_commands[3]->setEnabled(m_pageNo != 1);
    m_commands[4]->setEnabled(m_pageNo != 1);
    m_commands[5]->setEnabled(m_pageNo != m_pageTotal);
    m_commands[6]->setEnabled(m_pageNo != m_pageTotal);
    m_label5->setText(QStringLiteral("第%1页").arg(m_pageNo));
    m_label4->setText(QStringLiteral("共%1页").arg(m_pageTotal));
    if (m_tu[0]->isVisibleTo(this))
        selectSlot(1);
    for (int i = 0; i < 3; ++i)
        m_commands[i]->setEnabled(true);
}

void DwgForm::refTree()
{
    QSqlQuery q = m_conn.query(QStringLiteral("SELECT mc, xl FROM data ORDER BY rowid"));
    // The first text box holds the series of the selected template, or the new series after
    // modify. The tree therefore reopens where the edited template now lives, or opens the first
    // series when no series matches.
    const QString remembered = m_text1->text();
    buildTree(q);
    if (m_tree->topLevelItemCount() == 0) {
        cntIni(); // an empty library shows nothing
        return;
    }
    QTreeWidgetItem *node = nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount() && !node; ++i)
        if (m_tree->topLevelItem(i)->data(0, kSeriesRole).toString() == remembered)
            node = m_tree->topLevelItem(i);
    expandSeries(node ? node : m_tree->topLevelItem(0));
}

void DwgForm::modify()
{
    try {
        // An empty description is stored as a null string, not as empty text, which matches
        // readRecord and selectSlot treating null as no description.
        const QVariant description = m_text3->toPlainText().isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                       : QVariant(m_text3->toPlainText());
        // Updating no row means the ID is no longer in the library, and this is reported as error
        // 3021.
        if (m_conn.execute(QStringLiteral("UPDATE data SET mc = ?, xl = ?, bz = ? WHERE ID = ?"),
                           {m_text1->text(), m_text2->text(), description, m_currentId})
            == 0)
            throw fx::VbError(3021, QStringLiteral("这个模板已不在图库中"));
        infoMessage(QStringLiteral("记录修改成功!"));
        refTree();
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

void DwgForm::remove()
{
    try {
        if (!askYesNo(QStringLiteral("确实要删除当前记录吗?"), fx::MsgDefault::Second))
            return;
        if (m_conn.execute(QStringLiteral("DELETE FROM data WHERE ID = ?"), {m_currentId}) == 0)
            throw fx::VbError(3021, QStringLiteral("这个模板已不在图库中"));
        infoMessage(QStringLiteral("记录删除成功!"));
        refTree();
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

void DwgForm::clearAll()
{
    try {
        if (!askYesNo(QStringLiteral("确实要清除所有记录吗?此操作是不可逆的,请谨慎使用!"), fx::MsgDefault::Second))
            return;
        // After every row is removed, refTree finds an empty tree and blanks the page.
        m_conn.execute(QStringLiteral("DELETE FROM data"));
        infoMessage(QStringLiteral("记录清除成功!"));
        refTree();
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

bool DwgForm::eventFilter(QObject *watched, QEvent *event)
{
    // A press on a thumbnail selects its slot and is consumed; every other event goes on to
    // QWidget.
    if (event->type() == QEvent::MouseButtonPress)
        for (int i = 0; i < kPageSize; ++i)
            if (watched == m_tu[i]) {
                fx::guardHandler([&] { selectSlot(i + 1); });
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

} // namespace stockvault
