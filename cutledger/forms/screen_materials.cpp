// The panel's material tab, "材料名细": the materials of one price table of the
// quotation database newdb.mdb (folder: Option/Text2), chosen by the page
// section of the active cell, written into the active row.
#include "screen_form_p.h"

#include "cutledger/modules/shared_state.h"
#include "fenwright/workbook_tools/page_grid.h"
#include "cutledger/modules/template_library.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/vb.h"
#include "platform/db/db.h"
#include "platform/excel/excel.h"
#include "platform/ui/ui_services.h"

#include <QHash>
#include <QSqlRecord>

namespace cutledger {

namespace {

fx::db::Connection openPriceDatabase()
{
    const QString folder = databaseFolderSetting(state().pt, QStringLiteral("Text2"), QStringLiteral("newdb.mdb"));
    return fx::db::Connection::open(folder, QStringLiteral("newdb.mdb"));
}

QString fieldText(const QSqlQuery &q, int i)
{
    const QVariant v = q.value(i);
    return v.isNull() ? QString() : v.toString();
}

// The page section of the active cell; none while no worksheet is active.
QString activeSection(const fx::excel::Range &cell)
{
    return cell.isNull() ? QString() : materialSection(cell.row(), cell.column());
}

} // namespace

void screenForm::ComRef_Click()
{
    TreeView2->clear();
    fx::db::Connection conn = openPriceDatabase();
    ComOk->setEnabled(true);

    const QString kind = activeSection(storedApplication().activeCell());
    if (kind.isEmpty()) {
        ComOk->setEnabled(false);
        return;
    }

    // Levels of each table's tree: the fields whose texts make them; the
    // glass tree repeats the name as its material level.
    QString sql;
    QList<int> levels;
    if (kind == QLatin1String("0")) {
        sql = QStringLiteral("SELECT 系列,名称,代号 FROM lcName");
        levels = {0, 1, 2};
    } else if (kind == QLatin1String("1")) {
        sql = QStringLiteral("SELECT 名称 FROM blName");
        levels = {0, 0};
    } else {
        sql = QStringLiteral("SELECT 类别,名称,规格 FROM pjName");
        levels = {0, 1, 2};
    }

    // Nodes by the texts of their levels: a row whose path is there already adds nothing.
    QHash<QStringList, QTreeWidgetItem *> nodes;
    QSqlQuery rs = conn.query(sql);
    while (rs.next()) {
        QStringList path;
        QTreeWidgetItem *parent = nullptr;
        for (int level = 0; level < levels.size(); ++level) {
            path << fieldText(rs, levels[level]);
            QTreeWidgetItem *&node = nodes[path];
            if (!node) {
                const bool leaf = level == levels.size() - 1;
                node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView2);
                node->setText(0, path.last());
                node->setData(0, roleRecord, path);
                node->setData(0, roleLeaf, leaf);
                setNodePicture(node, leaf ? picMaterial : picGroup);
            }
            parent = node;
        }
    }
    Label4->setText(kind);
}

void screenForm::TreeView2_DblClick()
{
    const QString kind = materialKind();
    if (kind != QLatin1String("0") && kind != QLatin1String("1") && kind != QLatin1String("2")) {
        ComOk->setEnabled(false);
        return;
    }
    // A group node only opens or closes.
    QTreeWidgetItem *node = TreeView2->currentItem();
    if (node && node->data(0, roleLeaf).toBool())
        insertMaterial();
}

void screenForm::insertMaterial()
{
    fx::excel::Application &app = storedApplication();
    const fx::excel::Range cell = app.activeCell();
    const QString kind = materialKind();
    const QString section = activeSection(cell);
    if (section.isEmpty() || kind != section) {
        // The tree is of another section than the active cell's: refresh first.
        ComOk->setEnabled(false);
        return;
    }
    QTreeWidgetItem *node = TreeView2->currentItem();
    if (!node || !node->data(0, roleLeaf).toBool()) {
        showMessage(QStringLiteral("请先在材料列表中选择一种材料!"));
        return;
    }
    const QStringList record = node->data(0, roleRecord).toStringList();
    fx::excel::Worksheet *sheet = app.activeSheet();
    const int row = cell.row();
    const int column = cell.column();
    // The section is told by the page row: on a page whose rows are out of
    // place the row may hold a heading or the title block, not a material line.
    namespace pages = fenwright::pages;
    if (const auto off = pages::rowsOutOfPlace(*sheet, (row - 1) / pages::kPageRows * pages::kPageRows + 1)) {
        showMessage(off->text() + QStringLiteral(",所选单元格不能按这页下料单的行写入材料,请改正后重新选择!"),
                    fx::MsgIcon::Exclamation);
        return;
    }

    if (kind == QLatin1String("0")) {
        sheet->cells(row, 14).setValue(record.value(1));   // N: name
        sheet->cells(row, 15).setValue(record.value(2));   // O: code
    } else if (kind == QLatin1String("1")) {
        sheet->cells(row, 11).setValue(record.value(1));   // K: glass name
    } else {
        fx::db::Connection conn = openPriceDatabase();
        QSqlQuery rs = conn.query(QStringLiteral("SELECT 名称,规格,技术要求,单位 FROM pjName WHERE 类别=? AND 名称=? AND 规格=?"),
                                  {record.value(0), record.value(1), record.value(2)});
        // A material no longer in the price table writes nothing.
        if (!rs.next())
            return;
        const int first = column <= 7 ? 2 : 8;   // block B..F or H..L
        sheet->cells(row, first).setValue(rs.value(0));
        sheet->cells(row, first + 1).setValue(rs.value(1));
        sheet->cells(row, first + 2).setValue(rs.value(3));
        if (!rs.value(2).isNull())
            sheet->cells(row, first + 4).setValue(rs.value(2));
    }
    // Consecutive choices fill consecutive rows.
    sheet->cells(row + 1, column).select();
}

} // namespace cutledger
