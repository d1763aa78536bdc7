// The panel's template tab, "图库": the template library (table data of
// xltDb.mdb in the folder of Option/Text1) as a tree of series and templates;
// a template's elevation picture and description, and its insertion.
#include "screen_form_p.h"

#include "cutledger/modules/shared_state.h"
#include "cutledger/modules/template_apply.h"
#include "common/vb.h"
#include "platform/db/db.h"
#include "platform/ui/ui_services.h"

#include <QHash>
#include <QImage>
#include <QSqlField>
#include <QSqlRecord>

namespace cutledger {

namespace {

// A long binary field holding the bytes of a record.
QSqlField blobField(const QString &name, const QByteArray &bytes)
{
    QSqlField field(name, QMetaType::fromType<QByteArray>());
    field.setValue(bytes);
    return field;
}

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
        m_library = std::make_unique<LibraryState>();
    closeTemplateLibrary();
    m_library->conn = TemplateLibrary::openFolder(m_templateFolder);

    const QList<TemplateEntry> entries = m_library->conn->entries();
    if (entries.isEmpty())
        return;   // an empty library keeps the tree as it was
    TreeView1->clear();
    QHash<QString, QTreeWidgetItem *> series;
    QHash<QStringList, QTreeWidgetItem *> templates;
    for (const TemplateEntry &e : entries) {
        QTreeWidgetItem *&root = series[e.series];
        if (!root) {
            root = new QTreeWidgetItem(TreeView1);
            root->setText(0, e.series);
            root->setData(0, roleRecord, QStringList{e.series});
            root->setData(0, roleLeaf, false);
            setNodePicture(root, picSeries);
        }
        QTreeWidgetItem *&node = templates[QStringList{e.series, e.name}];
        if (!node) {
            node = new QTreeWidgetItem(root);
            node->setText(0, e.name);
            node->setData(0, roleRecord, QStringList{e.series, e.name});
            node->setData(0, roleLeaf, true);
            setNodePicture(node, picTemplate);
        }
    }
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
    m_library->rs = m_library->conn->find(record.value(0), record.value(1));
    if (!m_library->rs) {
        // Deleted from the library since the tree was loaded.
        showMessage(QStringLiteral("图库中已没有模板“%1”,请切换到其他页后再回到图库刷新!").arg(record.value(1)),
                    fx::MsgIcon::Exclamation);
        return;
    }
    const TemplateRecord &rs = *m_library->rs;
    // The pick is this program's own: another shell started from the same
    // install folder keeps its own Tu1.xls.
    const QString picture = scratchFile(QStringLiteral("Tu1.bmp"));
    const QString workbook = scratchFile(QStringLiteral("Tu1.xls"));
    fx::db::ReadBlobToFile(blobField(QStringLiteral("bmp"), rs.bmp), picture, rs.bmp.size());
    fx::db::ReadBlobToFile(blobField(QStringLiteral("xls"), rs.xls), workbook, rs.xls.size());
    showPicture(Image1, QImage(picture));
    // A description that is Null leaves the tooltip as it was.
    if (!rs.description.isNull())
        Image1->setToolTip(rs.description.toString());
    ComOk->setEnabled(true);
}

void screenForm::TreeView1_DblClick()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    // Only a template whose click wrote its files: after a failed click
    // Tu1.xls still holds the one picked before.
    if (node && node->data(0, roleLeaf).toBool() && ComOk->isEnabled())
        insertTemplate();
}

void screenForm::insertTemplate()
{
    // Whatever Tu1.xls holds: the template clicked last in this program.
    QPointer<screenForm> self(this);
    ApplyTemplate(scratchFile(QStringLiteral("Tu1.xls")), [self] {
        if (self && self->m_library)
            self->m_library->rs.reset();
    });
}

} // namespace cutledger
