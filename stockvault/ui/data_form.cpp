/*
 * Implements the raw quotation data editor: four tabs of KeyedRowsModel grids, a toolbar
 * dispatched through toolbarClick, and an editable combo used as a column's filter list. Every
 * command that touches the hand-over tables runs its work through own, which wraps onOwnHandOver:
 * a refused run leaves the grid and filter untouched, a wanted reload is scheduled, and only a
 * completed run lets the command go on. After an add, modify, delete or price entry, refresh
 * reloads the current tab and drops the filter. m_painting and OldRow are shared by the fills and
 * the current-cell handler, so a fill can move the current cell without highlight bookkeeping.
 */
#include "stockvault/ui/data_form.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"
#include "stockvault/ui/keyed_rows_model.h"
#include "stockvault/ui/lc_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/toolbar_icons.h"
#include "stockvault/ui/public_sub.h"
#include "stockvault/ui/record_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace stockvault {

namespace {

// The three arrays are indexed by tab 0 … 3. Tab 3's source and item table are both MjTemp.
const char *const kSources[] = {"PriceLc", "PricePj", "PriceBl", "MjTemp"};
const char *const kItemTables[] = {"LcTemp", "PjTemp", "BlTemp", "MjTemp"};
const char *const kCaptions[] = {"主材数据", "附件数据", "玻璃数据", "门窗面积数据"};

// Enables or disables the main window's buttons 3, 4 and 11. The constructor enables them and the
// destructor disables them; without a main window nothing happens.
void setMainButtons(bool enabled)
{
    if (MainForm *m = mainForm())
        for (int b : {3, 4, 11})
            if (QAction *a = m->button(b))
                a->setEnabled(enabled);
}

void setPanel(int panel, const QString &text)
{
    if (MainForm *m = mainForm())
        m->setPanelText(panel, text);
}

// The static_cast relies on every grid holding the KeyedRowsModel that the constructor set on it.
KeyedRowsModel *rowsOf(QTableView *grid)
{
    return static_cast<KeyedRowsModel *>(grid->model());
}

} // namespace

QString keyedSource(int tab)
{
    // MjTemp is read directly, and its own rowid is the key.
    if (tab == 3)
        return QStringLiteral("SELECT *, rowid AS fx_key FROM MjTemp");
    // The stored query's own statement with the hand-over row's rowid added
    // as the last column; its rows and their order are the stored query's.
    const QString view = QString::fromLatin1(kSources[tab]);
    // For tab 0 this is " FROM LcTemp t ". The stored query must alias its hand-over table as t
    // for the key to be added.
    const QString from = QStringLiteral(" FROM %1 t ").arg(QString::fromLatin1(kItemTables[tab]));
    for (const fx::db::ViewSchema &v : fx::db::quotationViews())
        if (v.name == view) {
            QString select = v.select;
            // Only the first occurrence is changed. For example, "SELECT a, b FROM LcTemp t LEFT
            // JOIN …" becomes "SELECT a, b, t.rowid AS fx_key FROM LcTemp t LEFT JOIN …".
            select.replace(select.indexOf(from), from.size(), QStringLiteral(", t.rowid AS fx_key") + from);
            return QStringLiteral("SELECT * FROM (%1)").arg(select);
        }
    // When no stored query has that name, the rows come without keys (fx_key NULL), so they cannot
    // be deleted one by one.
    return QStringLiteral("SELECT *, NULL AS fx_key FROM %1").arg(view);
}

void FlexFill(QTableWidget *grid, QSqlQuery &query)
{
    const QSqlRecord rec = query.record();
    const int shown = rec.count();
    // Painting stays off while the grid is rebuilt. All items are built first, and then the row
    // count is set once.
    grid->setUpdatesEnabled(false);
    grid->clear();
    grid->setRowCount(0);
    grid->setColumnCount(shown);
    QStringList names;
    for (int c = 0; c < shown; ++c)
        names << rec.fieldName(c);
    grid->setHorizontalHeaderLabels(names);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    QList<QList<QTableWidgetItem *>> rows;
    while (query.next()) {
        QList<QTableWidgetItem *> line;
        for (int c = 0; c < shown; ++c) {
            auto *item = new QTableWidgetItem(fieldText(rec, c, query.value(c)));
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            line << item;
        }
        rows << line;
    }
    grid->setRowCount(rows.isEmpty() ? 1 : int(rows.size())); // one blank row under the field names
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid->setItem(r, c, rows[r][c]);
    if (MainForm *m = mainForm())
        m->setPanelText(2, QStringLiteral("当前记录数:%1").arg(rows.size()));
    // With no records, row -1 leaves the grid with no current cell.
    grid->setCurrentCell(rows.isEmpty() ? -1 : 0, 0);
    grid->setUpdatesEnabled(true);
}

DataForm::DataForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dataForm"));
    registerForm(this);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("Toolbar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(24, 24));
    // Empty captions become separators but still use up an index. This makes the Button numbers
    // positions 1 … 11, with separators at 2, 7 and 10, matching the cases in toolbarClick.
    const QStringList captions{QStringLiteral("数据刷新"), QString(), QStringLiteral("添加数据"),
                               QStringLiteral("修改数据"), QStringLiteral("删除数据"), QStringLiteral("清空数据"),
                               QString(), QStringLiteral("导出数据"), QStringLiteral("入单价库"), QString(),
                               QStringLiteral("关闭窗口")};
    for (int i = 0; i < captions.size(); ++i) {
        const int index = i + 1;
        if (captions[i].isEmpty()) {
            bar->addSeparator();
            continue;
        }
        QAction *a = bar->addAction(editorToolbarIcon(captions[i]), captions[i]);
        a->setObjectName(QStringLiteral("Button%1").arg(index));
        connect(a, &QAction::triggered, this, [this, index] { fx::guardHandler([&] { toolbarClick(index); }); });
    }
    // 入单价库 starts disabled. Below and in the current-cell handler, it is enabled only for a tab-0
    // row whose column 4 is empty.
    button(9)->setEnabled(false);
    layout->addWidget(bar);

    m_tab = new QTabWidget(this);
    m_tab->setObjectName(QStringLiteral("Tab1"));
    for (int t = 0; t < 4; ++t) {
        auto *g = new QTableView(m_tab);
        g->setObjectName(QStringLiteral("Flex%1").arg(t + 1));
        g->setModel(new KeyedRowsModel(g));
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->verticalHeader()->setDefaultSectionSize(20);
        g->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        m_tab->addTab(g, QString::fromUtf8(kCaptions[t]));
        connect(g, &QTableView::doubleClicked, this, [this] { fx::guardHandler([&] { dblClick(); }); });
        // A double-click on a heading: the column, with its first data row current.
        connect(g->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this, g](int column) {
            setCurrentCell(g, 0, column);
            fx::guardHandler([&] { dblClick(); });
        });
        // On tab 0, each move of the current cell re-checks column 4 of the new row. On other tabs
        // the button keeps the state refresh gave it.
        connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, g, t] {
            changeColor(g);
            if (t == 0 && g->currentIndex().row() >= 0)
                button(9)->setEnabled(flexText(g, flexRow(g), 4).isEmpty());
        });
        // The filter list is hidden whenever the selection changes or the grid scrolls.
        connect(g->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { m_combo->hide(); });
        connect(g->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_combo->hide(); });
    }
    layout->addWidget(m_tab);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("Combo1"));
    m_combo->setEditable(true);
    m_combo->hide();
    connect(m_combo, &QComboBox::textActivated, this, [this](const QString &t) { fx::guardHandler([&] { pick(t); }); });

    // Without a connection the grids stay empty.
    if (shared().MyConn) {
        // The last grid filled writes the count: the first tab's, the one in view.
        for (int t = 3; t >= 0; --t)
            fillTab(t, false);
    }
    setMainButtons(true);
    // This is the same rule as the current-cell handler, applied to the row the first fill made
    // current.
    if (flexRow(grid(0)) > 0 && flexText(grid(0), flexRow(grid(0)), 4).isEmpty())
        button(9)->setEnabled(true);
    for (int t = 0; t < 4; ++t)
        installGridWheel(grid(t));
    // With OldRow 0, the first move of the current row is painted by changeColor.
    OldRow = 0;
    // This is connected after the tabs were added, since adding the first tab already changes the
    // current index, and that must not run tabClick.
    connect(m_tab, &QTabWidget::currentChanged, this, [this] { fx::guardHandler([&] { tabClick(); }); });
}

DataForm::~DataForm()
{
    setMainButtons(false);
    for (int t = 0; t < 4; ++t)
        removeGridWheel(grid(t));
}

QTableView *DataForm::grid(int tab) const
{
    // The grid is found by object name. Any other tab index gives null.
    return findChild<QTableView *>(QStringLiteral("Flex%1").arg(tab + 1));
}

int DataForm::currentTab() const { return m_tab->currentIndex(); }

QAction *DataForm::button(int index) const
{
    return findChild<QAction *>(QStringLiteral("Button%1").arg(index));
}

void DataForm::fillTab(int tab, bool withFilter)
{
    QVariantList values;
    // Without a filter the WHERE clause is empty and values stays empty.
    const QString where = withFilter ? m_filter.sql(values) : QString();
    showRows(grid(tab), tab, where, values);
}

void DataForm::showRows(QTableView *g, int tab, const QString &where, const QVariantList &values)
{
    // The flag is reset on both paths, so a failing fill does not leave highlighting switched off.
    m_painting = true; // the fill moves the current cell: no highlight bookkeeping for it
    try {
        KeyedRowsModel *rows = rowsOf(g);
        rows->fill(keyedSource(tab), where, values);
        setPanel(2, QStringLiteral("当前记录数:%1").arg(rows->records()));
        setCurrentCell(g, rows->records() > 0 ? 0 : -1, 0);
    } catch (...) {
        m_painting = false;
        throw;
    }
    m_painting = false;
}

bool DataForm::own(const QString &command, HandOverUse use, const std::function<void(fx::db::Connection &)> &work)
{
    HandOverRun run = HandOverRun::Refused;
    try {
        run = onOwnHandOver(command, use, work);
    } catch (const fx::db::BusyError &e) {
        // Another program kept the tables past the wait: said in the
        // program's own box, as a refusal (not as a run-time error number).
        warnMessage(e.description());
        return false;
    }
    // A wanted reload is only scheduled here. The command itself still reports false.
    if (run == HandOverRun::ReloadWanted)
        reloadJobLater();
    return run == HandOverRun::Done;
}

void DataForm::tabClick()
{
    // The filter was the former tab's: it goes whether or not the new tab's
    // rows can be read.
    m_filter.clear();
    setPanel(3, QString());
    const int t = currentTab();
    // The command name, for example "显示主材数据", is the one the refusal message shows.
    refresh(QStringLiteral("显示") + (t >= 0 && t <= 3 ? m_tab->tabText(t) : QString()));
}

void DataForm::refresh(const QString &command)
{
    m_combo->hide();
    // An open raw row editor is closed before the rows under it change.
    if (QWidget *editor = loadedForm(QStringLiteral("LcForm")))
        unloadForm(editor);
    const int t = currentTab();
    if (t < 0 || t > 3)
        return;
    // Refused, the grid keeps the rows it showed and their filter (rows of
    // another job are never shown under this program's job).
    if (!own(command, HandOverUse::Read, [&](fx::db::Connection &) { fillTab(t, false); }))
        return;
    m_filter.clear();
    setPanel(3, QString());
    // The fill made the first row current while changeColor was skipped, so OldRow records that
    // row as already painted.
    OldRow = 1;
    // MjTemp has no price table, so 入单价库 stays off on tab 3.
    button(9)->setEnabled(t != 3);
}

void DataForm::changeColor(QTableView *g)
{
    if (m_painting)
        return;
    const int r = flexRow(g);
    // A move within the same row does not repaint. setHighlightRow takes r - 1.
    if (r == OldRow)
        return;
    rowsOf(g)->setHighlightRow(r - 1);
    OldRow = r;
}

void DataForm::dblClick()
{
    QTableView *g = currentGrid();
    if (!g)
        return;
    try {
        // The filter list is built from the current tab's stored query, not from its hand-over
        // table.
        if (flexRow(g) <= 1) {
            own(QStringLiteral("数据筛选"), HandOverUse::Read, [&](fx::db::Connection &) {
                fillFilterList(m_combo, this, g, QString::fromLatin1(kSources[currentTab()]), m_filter);
            });
            return;
        }
        openRawEditor(2);
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

void DataForm::pick(const QString &entry)
{
    QTableView *g = currentGrid();
    const int column = qMax(g->currentIndex().column(), 0);
    // A copy is taken, so a refused run leaves m_filter as it was.
    ColumnFilter picked = m_filter;
    // Row 0 of flexText is read as the column's heading, which names the filtered field.
    picked.pick(flexText(g, 0, column), entry);
    QVariantList values;
    const QString where = picked.sql(values);
    try {
        // Refused, neither the filter nor the grid changes; a query the
        // database refuses keeps the new filter over the former rows.
        if (!own(QStringLiteral("数据筛选"), HandOverUse::Read,
                 [&](fx::db::Connection &) { showRows(g, currentTab(), where, values); }))
            return;
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
    // This is reached after a completed run and also after a VbError.
    m_filter = picked;
    setPanel(3, filterPanelText(m_filter));
    setCurrentCell(g, 0, column);
}

void DataForm::openRawEditor(int mode)
{
    const QString command = mode == 1 ? QStringLiteral("添加数据") : QStringLiteral("修改数据");
    // Nobody types a row for another job; the write checks again (LcForm).
    if (!own(command, HandOverUse::Read))
        return;
    // LcForm reads the mode from shared state: 1 adds a row, 2 modifies the current one.
    shared().MyEditMode = qint16(mode);
    // This is reset before the dialog opens. The dialog sets it through refusedInDialog when the
    // tables were replaced.
    m_refusedInDialog = false;
    auto *editor = new LcForm(this);
    editor->setWindowTitle(command);
    editor->setOkCaption(mode == 1 ? QStringLiteral("添 加") : QStringLiteral("修 改"));
    fx::ui().execDialog(editor);
    if (QWidget *still = loadedForm(QStringLiteral("LcForm")))
        unloadForm(still);
    // A refusal inside the dialog skips the refresh, since refresh would ask about the tables
    // again.
    if (!m_refusedInDialog)
        refresh(QStringLiteral("数据刷新"));
}

void DataForm::enterPrice()
{
    const int t = currentTab();
    // The price dialog takes its values from this job's row.
    if (t >= 0 && t <= 2 && !own(QStringLiteral("入单价库"), HandOverUse::Read))
        return;
    // Tab 3 has no price dialog; only the refresh below runs.
    if (t >= 0 && t <= 2) {
        shared().MyFrom = 2;
        shared().MyMode = 1;
        // MyTableNo counts from 1: tab 1 gives 2, together with the dialog InData1.
        shared().MyTableNo = qint16(t + 1);
        RecordDialog *dialog = t == 0 ? static_cast<RecordDialog *>(new InData(this))
                             : t == 1 ? static_cast<RecordDialog *>(new InData1(this))
                                      : static_cast<RecordDialog *>(new InData2(this));
        dialog->setWindowTitle(QStringLiteral("添加数据"));
        dialog->setStepButtonsVisible(false);
        // The dialog deletes itself when it closes: its name is taken first.
        const QString name = dialog->objectName();
        fx::ui().execDialog(dialog);
        if (QWidget *still = loadedForm(name))
            unloadForm(still);
    }
    // The refresh runs for every tab, whether or not a dialog was shown.
    refresh(QStringLiteral("数据刷新"));
}

void DataForm::exportGrid()
{
    QTableView *g = currentGrid();
    QVariantList table;
    // The cells are read from the tables as the grid shows them.
    if (own(QStringLiteral("导出数据"), HandOverUse::Read, [&](fx::db::Connection &) { table = gridTable(g); }))
        ExportTable(table);
}

void DataForm::toolbarClick(int index)
{
    switch (index) {
    case 1: refresh(QStringLiteral("数据刷新")); break;
    case 3: openRawEditor(1); break;
    case 4: openRawEditor(2); break;
    case 5:
        // False means the tables were refused, so there is nothing to refresh.
        if (FlexDel(1))
            refresh(QStringLiteral("数据刷新"));
        break;
    case 6:
        if (FlexDel(2))
            refresh(QStringLiteral("数据刷新"));
        break;
    case 8: exportGrid(); break;
    case 9: enterPrice(); break;
    case 11: unloadForm(this); break;
    default: break;
    }
}

bool DataForm::FlexDel(int DelIndex)
{
    const int t = currentTab();
    // An out-of-range tab deletes nothing, but the caller still refreshes.
    if (t < 0 || t > 3)
        return true;
    const QString command = DelIndex == 1 ? QStringLiteral("删除数据") : QStringLiteral("清空数据");
    const QString question = DelIndex == 1 ? QStringLiteral("是否确定要删除当前记录?")
                                           : QStringLiteral("是否确定清除") + m_tab->tabText(t) + QStringLiteral("中所有记录?");
    try {
        // Before the question, and again where the rows are deleted, after it.
        if (!own(command, HandOverUse::Read))
            return false;
        // Answering no also returns true, so the grid is refreshed.
        if (!askYesNo(question, fx::MsgDefault::Second))
            return true;
        const bool done = own(command, HandOverUse::Write, [&](fx::db::Connection &c) {
            const QString table = QString::fromLatin1(kItemTables[t]);
            if (DelIndex != 1) {
                // Emptying deletes only the tab's own table. On tab 3 that is MjTemp alone.
                c.execute(QStringLiteral("DELETE FROM ") + table);
                return;
            }
            QTableView *g = grid(t);
            const int r = flexRow(g);
            const QVariant key = flexKey(g, r);
            // An r below 1 means no data row is current. A null key comes from a source without
            // fx_key.
            if (r < 1 || !key.isValid() || key.isNull())
                throw fx::VbError(3021, QStringLiteral("没有选中要删除的记录"));
            if (t == 3) {
                // A window goes together with its items (one transaction):
                // items left behind would still be priced.
                const QVariant id = c.scalar(QStringLiteral("SELECT ID FROM MjTemp WHERE rowid = ?"), {key});
                if (!id.isValid())
                    throw fx::VbError(3021, QStringLiteral("要删除的记录已不存在"));
                c.execute(QStringLiteral("DELETE FROM MjTemp WHERE rowid = ?"), {key});
                // Items go only when no window with that ID is left. With two MjTemp rows of ID 7,
                // deleting one keeps their items, and deleting the second removes them.
                if (!id.isNull() && !c.scalar(QStringLiteral("SELECT 1 FROM MjTemp WHERE ID = ?"), {id}).isValid())
                    for (const char *items : {"LcTemp", "PjTemp", "BlTemp"})
                        c.execute(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(QString::fromLatin1(items)), {id});
            } else if (c.execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(table), {key}) == 0) {
                throw fx::VbError(3021, QStringLiteral("要删除的记录已不存在"));
            }
        });
        if (!done)
            return false;
    } catch (const fx::VbError &e) {
        errorMessage(e);
        // After an error the caller still refreshes, so the grid shows what is left.
        return true;
    }
    infoMessage(QStringLiteral("记录删除成功!"));
    return true;
}

} // namespace stockvault
