/*
 * Shows one of four price tables in a read-only grid, chosen once at construction from the shared
 * MyTable name. kTables gives each table its sort order, its key field and its empty-table
 * question. Ten toolbar positions send their position number to toolbarClick, and the grid's
 * signals drive dblClick, pick and rowHighlight. Adding and modifying go through openRecord, which
 * sets MyFrom, MyMode and MyTableNo in the shared state before it opens a record dialog. Every
 * change ends in toolbarClick(1), which clears the filter and runs a full reload.
 */
#include "stockvault/ui/dis_form.h"

#include "common/helpers.h"
#include "common/vb.h"
#include "platform/ui/ui_services.h"
#include "stockvault/ui/data_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/toolbar_icons.h"
#include "stockvault/ui/public_sub.h"
#include "stockvault/ui/record_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QTableWidget>

namespace stockvault {

namespace {

const QString kTitle = QStringLiteral("系统提示");

// Per table: the ORDER BY that fullLoad appends, the field whose value in the grid's first column
// picks the record to delete, and the question asked before the table is emptied.
struct TableInfo {
    const char *name;
    const char *order;
    const char *key;
    const char *emptyQuestion;
};

// tableInfo matches only these four names; any other MyTable value gets null.
const TableInfo kTables[] = {
    {"lcName", " ORDER BY 系列,名称", "编号", "是否确定清除'主材线重表'中所有记录?"},
    {"pjName", " ORDER BY 名称,规格", "编号", "是否确定清除'附件单价表'中所有记录?"},
    {"blName", " ORDER BY 名称", "编号", "是否确定清除'玻璃单价表'中所有记录?"},
    {"FyTable", " ORDER BY 费用名称", "费用名称", "是否确定清除'费用表'中所有记录?"},
};

// Linear search on the exact, case-sensitive name.
const TableInfo *tableInfo(const QString &name)
{
    for (const TableInfo &t : kTables)
        if (name == QLatin1String(t.name))
            return &t;
    return nullptr;
}

// Turns a field name into a double-quoted SQL identifier and doubles any inner quote, so a"b
// becomes "a""b".
QString quoted(const QString &field) { return QLatin1Char('"') + QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

} // namespace

// m_table is copied from the shared MyTable only here, so changing MyTable later does not retarget
// a form that is already open.
DisForm::DisForm(QWidget *parent) : QWidget(parent), m_table(shared().MyTable)
{
    setObjectName(QStringLiteral("DisForm"));
    registerForm(this);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("Toolbar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(24, 24));
    const QStringList captions{QStringLiteral("数据刷新"), QString(), QStringLiteral("添加数据"),
                               QStringLiteral("修改数据"), QStringLiteral("删除数据"), QStringLiteral("清空数据"),
                               QString(), QStringLiteral("导出数据"), QString(), QStringLiteral("关闭窗口")};
    // Separators also use up a position, so action numbers match the toolbarClick cases: the third
    // caption becomes Button3 and runs case 3, and the eighth becomes Button8 and runs case 8.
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
    layout->addWidget(bar);
    m_flex = new QTableWidget(this);
    m_flex->setObjectName(QStringLiteral("Flex"));
    // Cells can never be edited in place; every change goes through the record dialogs.
    m_flex->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_flex->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(m_flex);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("Combo1"));
    m_combo->setEditable(true);
    // The combo starts hidden, and the selection and scroll connections below hide it again.
    m_combo->hide();

    connect(m_flex, &QTableWidget::cellDoubleClicked, this, [this] { fx::guardHandler([&] { dblClick(); }); });
    // A double-click on a heading: the column, with its first data row current.
    connect(m_flex->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
        m_flex->setCurrentCell(0, column);
        fx::guardHandler([&] { dblClick(); });
    });
    connect(m_flex, &QTableWidget::currentCellChanged, this, [this] { rowHighlight(); });
    connect(m_flex, &QTableWidget::itemSelectionChanged, m_combo, &QWidget::hide);
    connect(m_flex->verticalScrollBar(), &QScrollBar::valueChanged, m_combo, &QWidget::hide);
    connect(m_combo, &QComboBox::textActivated, this, [this](const QString &t) { fx::guardHandler([&] { pick(t); }); });

    // Paired with removeGridWheel in the destructor; both take the same grid pointer.
    installGridWheel(m_flex);
    fullLoad();
}

DisForm::~DisForm()
{
    removeGridWheel(m_flex);
}

QString DisForm::FilterText() const { return m_filter.text(); }

void DisForm::fullLoad()
{
    try {
        const TableInfo *t = tableInfo(m_table);
        if (!t)
            throw fx::VbError::standard(5);
        // The table name and its order come from kTables and not from m_table, so only a listed
        // name reaches the SQL. An unknown name raises error 5, errorMessage shows it and the grid
        // keeps its old rows.
        QSqlQuery q = conn().query(QStringLiteral("SELECT * FROM ") + QString::fromUtf8(t->name) + QString::fromUtf8(t->order));
        FlexFill(m_flex, q);
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

// Has no catch of its own; pick catches its errors. The filter builds the WHERE text and its bound
// values, and the current column is restored afterwards (column 0 when there was none), so the
// cursor stays in the column that was filtered.
void DisForm::readData()
{
    QVariantList values;
    const QString where = m_filter.sql(values);
    QSqlQuery q = conn().query(QStringLiteral("SELECT * FROM ") + m_table + where, values);
    const int column = m_flex->currentColumn();
    FlexFill(m_flex, q);
    m_flex->setCurrentCell(0, qMax(column, 0));
}

void DisForm::toolbarClick(int index)
{
    try {
        switch (index) {
        case 1:
            // All rows are shown again: the filter goes with its words in the status bar.
            m_filter.clear();
            if (MainForm *m = mainForm())
                m->setPanelText(3, QString());
            fullLoad();
            // Resetting OldRow stops rowHighlight from repainting a row of the new fill with the
            // Base colour as if it were the old highlight.
            OldRow = 0;
            break;
        case 3: openRecord(1); break;
        case 4: openRecord(2); break;
        case 8: ExportGrid(m_flex); break;
        case 5: {
            if (fx::ui().messageBox(QStringLiteral("是否确定要删除当前记录?"), kTitle, fx::MsgButtons::YesNo,
                                    fx::MsgIcon::Question, fx::MsgDefault::Second)
                != fx::MsgAnswer::Yes)
                return;
            // The key is the first-column text of the current row; with no current row the key is
            // empty.
            const int row = m_flex->currentRow();
            QTableWidgetItem *item = row >= 0 ? m_flex->item(row, 0) : nullptr;
            const QString key = item ? item->text() : QString();
            const TableInfo *t = tableInfo(m_table);
            const QString table = QString::fromUtf8(t->name), field = quoted(QString::fromUtf8(t->key));
            // The first record with that key, as the recordset would have found it.
            const int n = conn().execute(QStringLiteral("DELETE FROM %1 WHERE rowid = (SELECT rowid FROM %1 WHERE %2 = ? "
                                                        "ORDER BY rowid LIMIT 1)")
                                             .arg(table, field),
                                         {key});
            // No row deleted is reported as error 3021 through the catch below.
            if (n == 0)
                throw fx::VbError(3021, QStringLiteral("找不到要删除的记录"));
            fx::ui().messageBox(QStringLiteral("数据删除成功!"), kTitle, fx::MsgButtons::OK, fx::MsgIcon::Information);
            // Re-enters case 1, so the filter is dropped and the grid reloads with the record
            // gone.
            toolbarClick(1);
            break;
        }
        case 6: {
            const TableInfo *t = tableInfo(m_table);
            if (fx::ui().messageBox(QString::fromUtf8(t->emptyQuestion), kTitle, fx::MsgButtons::YesNo,
                                    fx::MsgIcon::Question, fx::MsgDefault::Second)
                != fx::MsgAnswer::Yes)
                return;
            // Removes every row of the table; the grid is not re-read here.
            conn().execute(QStringLiteral("DELETE FROM ") + QString::fromUtf8(t->name));
            break;
        }
        case 10: unloadForm(this); break;
        default: break;
        }
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

void DisForm::dblClick()
{
    // currentRow() counts from 0, so only the first data row opens the filter list, as does a
    // heading double-click, which moves there first. Lower rows open the modify dialog, and with
    // no current row (-1) the filter list opens.
    if (m_flex->currentRow() > 0) {
        toolbarClick(4);
        return;
    }
    try {
        fillFilterList(m_combo, this, m_flex, m_table, m_filter);
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

void DisForm::openRecord(int mode)
{
    const int tableNo = m_table == QLatin1String("lcName")   ? 1
                      : m_table == QLatin1String("pjName")   ? 2
                      : m_table == QLatin1String("blName")   ? 3
                      : m_table == QLatin1String("FyTable") ? 4
                                                              : 0;
    if (tableNo == 0)
        return;
    // MyFrom is set only for the three priced tables; the fee table leaves it as it was.
    if (tableNo != 4)
        shared().MyFrom = 1;
    shared().MyMode = qint16(mode);
    shared().MyTableNo = qint16(tableNo);
    // Tables 1 and 2 each have their own dialog, and tables 3 and 4 share InData2.
    RecordDialog *dialog = tableNo == 1   ? static_cast<RecordDialog *>(new InData(this))
                         : tableNo == 2 ? static_cast<RecordDialog *>(new InData1(this))
                                        : static_cast<RecordDialog *>(new InData2(this));
    dialog->setWindowTitle(mode == 1 ? QStringLiteral("添加数据") : QStringLiteral("修改数据"));
    // When adding, the step buttons are hidden for tables 1 to 3; the fee table keeps them.
    if (mode == 1 && tableNo != 4)
        dialog->setStepButtonsVisible(false);
    // The dialog deletes itself when it closes: its name is taken first.
    const QString name = dialog->objectName();
    fx::ui().execDialog(dialog);
    if (QWidget *still = loadedForm(name))
        unloadForm(still);
    toolbarClick(1);
}

void DisForm::pick(const QString &entry)
{
    const int column = m_flex->currentColumn();
    // The heading of the current column names the field to filter on, using column 0 when there is
    // no current cell. Panel 3 of the main form then shows the new filter.
    QTableWidgetItem *heading = m_flex->horizontalHeaderItem(qMax(column, 0));
    m_filter.pick(heading ? heading->text() : QString(), entry);
    if (MainForm *m = mainForm())
        m->setPanelText(3, filterPanelText(m_filter));
    try {
        readData();
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
    // The refill can move the cursor, so the column it was in is set again.
    if (column >= 0)
        m_flex->setCurrentCell(m_flex->currentRow(), column);
}

// m_highlighting stops re-entry while items are created and coloured. OldRow and r count from 1
// and 0 means none. Moving from data row 1 to row 4 gives OldRow 2 and r 5: row 1 goes back to the
// Base colour, row 4 turns light yellow, and OldRow becomes 5.
void DisForm::rowHighlight()
{
    if (m_highlighting)
        return;
    const int r = m_flex->currentRow() + 1; // grid rows count the heading as row 0
    if (r == OldRow || r <= 0)
        return;
    m_highlighting = true;
    const QColor normal = palette().color(QPalette::Base);
    const QColor light(255, 255, 192);
    for (int c = 0; c < m_flex->columnCount(); ++c) {
        if (OldRow > 0 && OldRow <= m_flex->rowCount())
            if (QTableWidgetItem *it = m_flex->item(OldRow - 1, c))
                it->setBackground(normal);
        QTableWidgetItem *it = m_flex->item(r - 1, c);
        if (!it) {
            // Empty cells get an item so that the colour spans the whole row.
            it = new QTableWidgetItem;
            m_flex->setItem(r - 1, c, it);
        }
        it->setBackground(light);
    }
    OldRow = r;
    m_highlighting = false;
}

} // namespace stockvault
