#include "stockvault/ui/dis_form.h"

#include "common/helpers.h"
#include "common/vb.h"
#include "platform/ui/ui_services.h"
#include "stockvault/ui/data_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_sub.h"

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

struct TableInfo {
    const char *name;
    const char *order;
    const char *key;
    const char *emptyQuestion;
};

const TableInfo kTables[] = {
    {"lcName", " ORDER BY 系列,名称", "编号", "是否确定清除'主材线重表'中所有记录?"},
    {"pjName", " ORDER BY 名称,规格", "编号", "是否确定清除'附件单价表'中所有记录?"},
    {"blName", " ORDER BY 名称", "编号", "是否确定清除'玻璃单价表'中所有记录?"},
    {"FyTable", " ORDER BY 费用名称", "费用名称", "是否确定清除'费用表'中所有记录?"},
};

const TableInfo *tableInfo(const QString &name)
{
    for (const TableInfo &t : kTables)
        if (name == QLatin1String(t.name))
            return &t;
    return nullptr;
}

QString quoted(const QString &field) { return QLatin1Char('"') + QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

void errorMessage(const fx::VbError &e)
{
    fx::ui().messageBox(QStringLiteral("当前错误:") + e.description(), kTitle, fx::MsgButtons::OK,
                        fx::MsgIcon::Exclamation);
}

fx::db::Connection &conn()
{
    if (!shared().MyConn)
        throw fx::VbError::standard(91);
    return *shared().MyConn;
}

} // namespace

DisForm::DisForm(QWidget *parent) : QWidget(parent), m_table(shared().MyTable)
{
    setObjectName(QStringLiteral("DisForm"));
    registerForm(this);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("Toolbar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const QStringList captions{QStringLiteral("数据刷新"), QString(), QStringLiteral("添加数据"),
                               QStringLiteral("修改数据"), QStringLiteral("删除数据"), QStringLiteral("清空数据"),
                               QString(), QStringLiteral("导出数据"), QString(), QStringLiteral("关闭窗口")};
    for (int i = 0; i < captions.size(); ++i) {
        const int index = i + 1;
        if (captions[i].isEmpty()) {
            bar->addSeparator();
            continue;
        }
        QAction *a = bar->addAction(captions[i]);
        a->setObjectName(QStringLiteral("Button%1").arg(index));
        connect(a, &QAction::triggered, this, [this, index] { fx::guardHandler([&] { toolbarClick(index); }); });
    }
    layout->addWidget(bar);
    m_flex = new QTableWidget(this);
    m_flex->setObjectName(QStringLiteral("Flex"));
    m_flex->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_flex->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(m_flex);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("Combo1"));
    m_combo->setEditable(true);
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

    installGridWheel(m_flex);
    fullLoad();
}

DisForm::~DisForm()
{
    removeGridWheel(m_flex);
}

QString DisForm::FilterText() const
{
    QStringList parts;
    for (const Condition &c : m_conditions)
        parts << c.field + QLatin1Char('=') + c.literal;
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

QString DisForm::whereSql(QVariantList &values) const
{
    QStringList parts;
    for (const Condition &c : m_conditions) {
        parts << quoted(c.field) + QStringLiteral(" = ?");
        values << c.value;
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

void DisForm::fullLoad()
{
    try {
        const TableInfo *t = tableInfo(m_table);
        if (!t)
            throw fx::VbError::standard(5);
        QSqlQuery q = conn().query(QStringLiteral("SELECT * FROM ") + QString::fromUtf8(t->name) + QString::fromUtf8(t->order));
        FlexFill(m_flex, q);
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

void DisForm::readData()
{
    QVariantList values;
    const QString where = whereSql(values);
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
            fullLoad();
            OldRow = 0;
            break;
        case 3:
        case 4:
        case 8:
            fx::ui().messageBox(findChild<QAction *>(QStringLiteral("Button%1").arg(index))->text()
                                    + QStringLiteral("功能在本版本中暂不可用!"),
                                kTitle, fx::MsgButtons::OK, fx::MsgIcon::Information);
            break;
        case 5: {
            if (fx::ui().messageBox(QStringLiteral("是否确定要删除当前记录?"), kTitle, fx::MsgButtons::YesNo,
                                    fx::MsgIcon::Question)
                != fx::MsgAnswer::Yes)
                return;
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
            if (n == 0)
                throw fx::VbError(3021, QStringLiteral("找不到要删除的记录"));
            fx::ui().messageBox(QStringLiteral("数据删除成功!"), kTitle, fx::MsgButtons::OK, fx::MsgIcon::Information);
            toolbarClick(1);
            break;
        }
        case 6: {
            const TableInfo *t = tableInfo(m_table);
            if (fx::ui().messageBox(QString::fromUtf8(t->emptyQuestion), kTitle, fx::MsgButtons::YesNo,
                                    fx::MsgIcon::Question)
                != fx::MsgAnswer::Yes)
                return;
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
    if (m_flex->currentRow() > 0) {
        toolbarClick(4);
        return;
    }
    const int column = qMax(m_flex->currentColumn(), 0);
    const QRect cell = m_flex->visualRect(m_flex->model()->index(0, column));
    const QPoint at = m_flex->viewport()->mapTo(this, cell.topLeft());
    m_combo->setGeometry(at.x(), at.y(), cell.width(), m_combo->sizeHint().height());
    m_combo->clear();
    QTableWidgetItem *item = m_flex->item(0, column);
    m_combo->setEditText(item ? item->text().trimmed() : QString());
    m_combo->raise();
    m_combo->show();
    try {
        QTableWidgetItem *heading = m_flex->horizontalHeaderItem(column);
        const QString field = quoted(heading ? heading->text() : QString());
        QVariantList values;
        const QString where = whereSql(values);
        QSqlQuery q = conn().query(QStringLiteral("SELECT DISTINCT %1 FROM %2%3 ORDER BY %1").arg(field, m_table, where),
                                   values);
        m_combo->addItem(QStringLiteral("全部"));
        while (q.next())
            if (!q.value(0).isNull())
                m_combo->addItem(fx::vb::CStr(q.value(0)));
        m_combo->setEditText(item ? item->text().trimmed() : QString());
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

void DisForm::pick(const QString &entry)
{
    const int column = m_flex->currentColumn();
    QTableWidgetItem *heading = m_flex->horizontalHeaderItem(qMax(column, 0));
    const QString field = heading ? heading->text() : QString();
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_conditions.size(); ++i)
        if (m_conditions[i].field == field)
            at = i;
    if (entry != QStringLiteral("全部")) {
        // Numbers and the Boolean words go in as such, other texts as texts.
        Condition c{field, entry, fx::SqlText(entry)};
        if (entry == QLatin1String("True") || entry == QLatin1String("False")) {
            c.value = entry == QLatin1String("True");
            c.literal = entry;
        } else if (fx::vb::IsNumeric(QVariant(entry))) {
            const double d = fx::vb::CDbl(QVariant(entry));
            c.value = d == qint64(d) ? QVariant(qint64(d)) : QVariant(d);
            c.literal = entry;
        }
        // A new condition on a column that has one replaces it and drops the ones behind it.
        if (at >= 0)
            m_conditions = m_conditions.mid(0, at);
        m_conditions << c;
    } else if (at > 0) {
        m_conditions = m_conditions.mid(0, at);
    } else {
        m_conditions.clear();
    }
    if (MainForm *m = mainForm())
        m->setPanelText(3, QStringLiteral("当前筛选:") + FilterText());
    try {
        readData();
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
    if (column >= 0)
        m_flex->setCurrentCell(m_flex->currentRow(), column);
}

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
            it = new QTableWidgetItem;
            m_flex->setItem(r - 1, c, it);
        }
        it->setBackground(light);
    }
    OldRow = r;
    m_highlighting = false;
}

} // namespace stockvault
