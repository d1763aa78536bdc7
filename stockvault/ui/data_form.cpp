#include "stockvault/ui/data_form.h"

#include "common/vb.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_sub.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace stockvault {

namespace {

const char *const kSources[] = {"PriceLc", "PricePj", "PriceBl", "MjTemp"};

void setMainButtons(bool enabled)
{
    if (MainForm *m = mainForm())
        for (int b : {3, 4, 11})
            if (QAction *a = m->button(b))
                a->setEnabled(enabled);
}

QString cellText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return fx::vb::CStr(v);
}

} // namespace

void FlexFill(QTableWidget *grid, QSqlQuery &query)
{
    const QSqlRecord rec = query.record();
    grid->clear();
    grid->setColumnCount(rec.count());
    QStringList names;
    for (int c = 0; c < rec.count(); ++c)
        names << rec.fieldName(c);
    grid->setHorizontalHeaderLabels(names);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    int rows = 0;
    grid->setRowCount(0);
    while (query.next()) {
        grid->insertRow(rows);
        for (int c = 0; c < rec.count(); ++c)
            grid->setItem(rows, c, new QTableWidgetItem(cellText(query.value(c))));
        ++rows;
    }
    if (rows == 0)
        grid->setRowCount(1); // one blank row under the field names
    if (MainForm *m = mainForm())
        m->setPanelText(2, QStringLiteral("当前记录数:%1").arg(rows));
    grid->setCurrentCell(rows > 0 ? 0 : -1, 0);
}

DataForm::DataForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dataForm"));
    registerForm(this);
    auto *layout = new QVBoxLayout(this);
    m_tab = new QTabWidget(this);
    m_tab->setObjectName(QStringLiteral("Tab1"));
    const QStringList titles{QStringLiteral("主材"), QStringLiteral("配件"), QStringLiteral("玻璃"),
                             QStringLiteral("门窗")};
    for (int t = 0; t < 4; ++t) {
        auto *g = new QTableWidget(m_tab);
        g->setObjectName(QStringLiteral("Flex%1").arg(t + 1));
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->verticalHeader()->setDefaultSectionSize(20);
        m_tab->addTab(g, titles[t]);
    }
    layout->addWidget(m_tab);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("Combo1"));
    m_combo->hide();

    if (shared().MyConn) {
        // The last grid filled writes the count: the first tab's, the one in view.
        for (int t = 3; t >= 0; --t) {
            QSqlQuery q = shared().MyConn->query(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(kSources[t])));
            FlexFill(grid(t), q);
        }
    }
    setMainButtons(true);
    for (int t = 0; t < 4; ++t)
        installGridWheel(grid(t));
    connect(m_tab, &QTabWidget::currentChanged, this, [this] { tabClick(); });
}

DataForm::~DataForm()
{
    setMainButtons(false);
    for (int t = 0; t < 4; ++t)
        removeGridWheel(grid(t));
}

QTableWidget *DataForm::grid(int tab) const
{
    return findChild<QTableWidget *>(QStringLiteral("Flex%1").arg(tab + 1));
}

void DataForm::tabClick()
{
    m_filterText.clear();
    if (MainForm *m = mainForm())
        m->setPanelText(3, QString());
    m_combo->hide();
    OldRow = 1;
    const int t = m_tab->currentIndex();
    if (t < 0 || t > 3 || !shared().MyConn)
        return;
    QSqlQuery q = shared().MyConn->query(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(kSources[t])));
    FlexFill(grid(t), q);
}

} // namespace stockvault
