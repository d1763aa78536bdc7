// Table definitions shared by the add-ins and the quotation workspace. Field
// order is part of the format: readers take "SELECT *" columns by position.
// Text columns compare without regard to letter case, as codes always did.
#include "db.h"
#include "hand_over.h"

namespace fx::db {

namespace {
const char *const kText = "TEXT COLLATE NOCASE";

QString cols(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QStringList out;
    for (const auto &[name, type] : list)
        out << QStringLiteral("\"%1\" %2").arg(QString::fromUtf8(name), QString::fromUtf8(type));
    return out.join(QStringLiteral(", "));
}
} // namespace

QList<TableSchema> quotationTables()
{
    QList<TableSchema> tables{
        // Hand-over tables, filled by the quotation export, one row a window
        // (MjTemp) or an item linked to its window by ID.
        {QStringLiteral("MjTemp"),
         cols({{"ID", "INTEGER"}, {"门窗系列", kText}, {"窗号", kText}, {"框面积", "REAL"}, {"洞口面积", "REAL"}})},
        {QStringLiteral("LcTemp"), cols({{"ID", "INTEGER"}, {"代号", kText}, {"长度", "REAL"}})},
        {QStringLiteral("BlTemp"), cols({{"ID", "INTEGER"}, {"名称", kText}, {"面积", "REAL"}})},
        {QStringLiteral("PjTemp"),
         cols({{"ID", "INTEGER"}, {"名称", kText}, {"规格", kText}, {"技术要求", kText}, {"数量", "REAL"}})},
        // Price tables. 编号 is the record number (highest + 1 for a new record).
        {QStringLiteral("lcName"),
         cols({{"编号", "INTEGER NOT NULL PRIMARY KEY"},
               {"系列", kText},
               {"名称", kText},
               {"代号", kText},
               {"线重", "REAL"},
               {"隔热", "BOOLEAN DEFAULT 0"},
               {"材料类别", kText},
               {"备注", kText}})},
        {QStringLiteral("pjName"),
         cols({{"编号", "INTEGER NOT NULL PRIMARY KEY"},
               {"类别", kText},
               {"名称", kText},
               {"规格", kText},
               {"技术要求", kText},
               {"单位", kText},
               {"单价", "REAL"},
               {"折扣量", "REAL"},
               {"备注", kText}})},
        {QStringLiteral("blName"),
         cols({{"编号", "INTEGER NOT NULL PRIMARY KEY"},
               {"名称", kText},
               {"单价", "REAL"},
               {"折扣量", "REAL"},
               {"备注", kText}})},
        // Fixed fees: an amount the user leaves out reads as 0.
        {QStringLiteral("FyTable"),
         cols({{"费用名称", kText}, {"平米单价", "REAL DEFAULT 0"}, {"百分比", "REAL DEFAULT 0"}})},
    };
    // The mark of who has the hand-over tables' content (hand_over.h).
    tables << handOverTables();
    return tables;
}

QList<ViewSchema> quotationViews()
{
    // Each hand-over item row gives exactly one row with its window's series
    // and number and, when one exists, the first price record that matches it
    // (profiles by code, hardware by name and size (规格), glass by name);
    // an item without a price record keeps Null price columns.
    const QString window = QStringLiteral(
        "LEFT JOIN MjTemp m ON m.rowid = (SELECT w.rowid FROM MjTemp w WHERE w.ID = t.ID "
        "ORDER BY w.rowid LIMIT 1) ");
    return {
        {QStringLiteral("PriceLc"),
         QStringLiteral("SELECT m.门窗系列 AS 门窗系列, m.窗号 AS 窗号, t.代号 AS 代号, t.长度 AS 长度, "
                        "p.线重 AS 线重, p.隔热 AS 隔热, p.材料类别 AS 材料类别, p.备注 AS 备注 "
                        "FROM LcTemp t ")
             + window
             + QStringLiteral("LEFT JOIN lcName p ON p.rowid = (SELECT q.rowid FROM lcName q "
                              "WHERE q.代号 = t.代号 ORDER BY q.rowid LIMIT 1) ORDER BY t.rowid")},
        {QStringLiteral("PricePj"),
         QStringLiteral("SELECT m.门窗系列 AS 门窗系列, m.窗号 AS 窗号, t.名称 AS 名称, t.规格 AS 规格, "
                        "t.技术要求 AS 技术要求, t.数量 AS 数量, p.单位 AS 单位, p.单价 AS 单价, "
                        "p.折扣量 AS 折扣量, p.备注 AS 备注 FROM PjTemp t ")
             + window
             + QStringLiteral("LEFT JOIN pjName p ON p.rowid = (SELECT q.rowid FROM pjName q "
                              "WHERE q.名称 = t.名称 AND IFNULL(q.规格, '') = IFNULL(t.规格, '') "
                              "COLLATE NOCASE ORDER BY q.rowid LIMIT 1) ORDER BY t.rowid")},
        {QStringLiteral("PriceBl"),
         QStringLiteral("SELECT m.门窗系列 AS 门窗系列, m.窗号 AS 窗号, t.名称 AS 名称, t.面积 AS 面积, "
                        "p.单价 AS 单价, p.折扣量 AS 折扣量, p.备注 AS 备注 FROM BlTemp t ")
             + window
             + QStringLiteral("LEFT JOIN blName p ON p.rowid = (SELECT q.rowid FROM blName q "
                              "WHERE q.名称 = t.名称 ORDER BY q.rowid LIMIT 1) ORDER BY t.rowid")},
    };
}

QList<IndexSchema> quotationIndexes()
{
    auto index = [](const char *name, const char *table, const char *columns) {
        return IndexSchema{QString::fromUtf8(name), QString::fromUtf8(table), QString::fromUtf8(columns)};
    };
    return {
        index("MjTemp_ID", "MjTemp", "ID"),
        index("MjTemp_窗号", "MjTemp", "门窗系列, 窗号"),
        index("LcTemp_ID", "LcTemp", "ID, 代号"),
        index("PjTemp_ID", "PjTemp", "ID, 名称"),
        index("BlTemp_ID", "BlTemp", "ID, 名称"),
        index("lcName_代号", "lcName", "代号"),
        index("lcName_系列", "lcName", "系列, 名称"),
        index("pjName_名称", "pjName", "名称, 规格"),
        index("pjName_类别", "pjName", "类别"),
        index("blName_名称", "blName", "名称"),
    };
}

QList<TableSchema> templateTables()
{
    return {
        // One record a template: series, name, elevation picture (BMP bytes),
        // the template's workbook and its description (Null when none).
        {QStringLiteral("data"),
         cols({{"ID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
               {"mc", kText},
               {"xl", kText},
               {"bmp", "BLOB"},
               {"xls", "BLOB"},
               {"bz", kText}})},
        // The pick lists: one value a row, in the order they were added.
        {QStringLiteral("xmName"), cols({{"xmName", kText}})},
        {QStringLiteral("xcys"), cols({{"xcys", kText}})},
    };
}

QList<TableSchema> scratchTables()
{
    // One row a collected item; the quantity columns are numbers (a quoted
    // literal is converted on insertion), everything else text.
    return {
        {QStringLiteral("lcTemp"),
         cols({{"lcmc", kText}, {"lcdh", kText}, {"lcgg", kText}, {"lcsl", "REAL"}, {"lcjd", kText}})},
        {QStringLiteral("blTemp"), cols({{"blmc", kText}, {"blw", kText}, {"blh", kText}, {"blsl", "REAL"}})},
        {QStringLiteral("pjTemp"),
         cols({{"pjmc", kText}, {"pjdh", kText}, {"pjdw", kText}, {"pjsl", "REAL"}, {"pjjs", kText}})},
    };
}

} // namespace fx::db
