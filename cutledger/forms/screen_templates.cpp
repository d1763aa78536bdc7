// The panel's template tab, "图库": the template library (table data of
// xltDb.mdb in the folder of Option/Text1) as a tree of series and templates;
// a template's elevation picture and description, and its insertion.
#include "screen_form_p.h"

#include "cutledger/modules/shared_state.h"
#include "common/paths.h"
#include "common/vb.h"
#include "platform/db/db.h"
#include "platform/ui/ui_services.h"

#include <QHash>
#include <QImage>
#include <QSqlField>
#include <QSqlRecord>

namespace cutledger {

namespace {

QString tempFile(const QString &name) { return fx::joinPath(state().pt, QStringLiteral("\\temp\\") + name); }

} // namespace

void screenForm::closeTemplateLibrary()
{
    if (!m_library)
        return;
    m_library->rs.reset();
    m_library->conn.reset();
}

void screenForm::loadTemplateTree()
{
    if (!m_library)
        m_library = std::make_unique<TemplateLibrary>();
    closeTemplateLibrary();
    m_library->conn = fx::db::Connection::open(m_templateFolder, QStringLiteral("xltDb.mdb"));

    QSqlQuery rs = m_library->conn->query(QStringLiteral("SELECT mc,xl FROM data"));
    if (!rs.next())
        return;   // an empty library keeps the tree as it was
    TreeView1->clear();
    QHash<QString, QTreeWidgetItem *> series;
    QHash<QStringList, QTreeWidgetItem *> templates;
    do {
        const QString mc = rs.value(0).isNull() ? QString() : rs.value(0).toString();
        const QString xl = rs.value(1).isNull() ? QString() : rs.value(1).toString();
        QTreeWidgetItem *&root = series[mc];
        if (!root) {
            root = new QTreeWidgetItem(TreeView1);
            root->setText(0, mc);
            root->setData(0, roleRecord, QStringList{mc});
            root->setData(0, roleLeaf, false);
            setNodePicture(root, picSeries);
        }
        QTreeWidgetItem *&node = templates[QStringList{mc, xl}];
        if (!node) {
            node = new QTreeWidgetItem(root);
            node->setText(0, xl);
            node->setData(0, roleRecord, QStringList{mc, xl});
            node->setData(0, roleLeaf, true);
            setNodePicture(node, picTemplate);
        }
    } while (rs.next());
}

void screenForm::TreeView1_NodeClick(QTreeWidgetItem *node)
{
    Image1->clear();
    ComOk->setEnabled(false);
    if (!node || !node->data(0, roleLeaf).toBool())
        return;   // a series
    if (!m_library || !m_library->conn)
        throw fx::VbError::standard(91);
    const QStringList record = node->data(0, roleRecord).toStringList();
    m_library->rs.reset();
    m_library->rs = std::make_unique<QSqlQuery>(
        m_library->conn->query(QStringLiteral("SELECT xl,bmp,xls,bz FROM data WHERE mc=? AND xl=?"), {record.value(0), record.value(1)}));
    QSqlQuery &rs = *m_library->rs;
    if (!rs.next()) {
        // Deleted from the library since the tree was loaded.
        showMessage(QStringLiteral("图库中已没有模板“%1”,请切换到其他页后再回到图库刷新!").arg(record.value(1)),
                    fx::MsgIcon::Exclamation);
        return;
    }
    const QSqlRecord fields = rs.record();
    const QString picture = tempFile(QStringLiteral("Tu1.bmp"));
    const QString workbook = tempFile(QStringLiteral("Tu1.xls"));
    fx::db::ReadBlobToFile(fields.field(QStringLiteral("bmp")), picture, fields.value(QStringLiteral("bmp")).toByteArray().size());
    fx::db::ReadBlobToFile(fields.field(QStringLiteral("xls")), workbook, fields.value(QStringLiteral("xls")).toByteArray().size());
    showPicture(Image1, QImage(picture));
    // A description that is Null leaves the tooltip as it was.
    if (!fields.value(QStringLiteral("bz")).isNull())
        Image1->setToolTip(fields.value(QStringLiteral("bz")).toString());
    ComOk->setEnabled(true);
}

void screenForm::TreeView1_DblClick()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    if (node && node->data(0, roleLeaf).toBool())
        insertTemplate();
}

void screenForm::insertTemplate()
{
    reportNotAvailable(QStringLiteral("图库料单引用"));
}

} // namespace cutledger
