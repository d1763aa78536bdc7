/*
 * Implements the shared message boxes, the connection accessor, grid access that counts the
 * heading as row 0, number reading for input boxes, export of a grid to a workbook, and the column
 * filter. flexText, flexRows and setFlexRow translate between the 1-based rows callers use and the
 * model's 0-based rows, and gridTable builds on them to feed ExportTable. ColumnFilter keeps an
 * ordered list of conditions. fillFilterList asks it for a placeholder WHERE clause and its
 * values, then lists the column's distinct values under that clause.
 */
#include "stockvault/ui/public_fun.h"
#include "common/paths.h"

#include "common/helpers.h"
#include "common/typed_number.h"
#include "common/vb.h"
#include "platform/excel/application.h"
#include "platform/excel/show_workbook.h"
#include "platform/ui/ui_services.h"
#include "stockvault/ui/main_form.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QTableView>

#include <cmath>

namespace stockvault {

namespace {
const QString kTitle = QStringLiteral("系统提示");

QString quoted(const QString &field)
{
    // Doubles each embedded quote and wraps the result in quotes, so a name holding a quote stays
    // one identifier: a"b becomes "a""b".
    return QLatin1Char('"') + QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
} // namespace

void infoMessage(const QString &text)
{
    fx::ui().messageBox(text, kTitle, fx::MsgButtons::OK, fx::MsgIcon::Information);
}

void warnMessage(const QString &text)
{
    fx::ui().messageBox(text, kTitle, fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
}

void errorMessage(const fx::VbError &e)
{
    warnMessage(QStringLiteral("当前错误:") + e.description());
}

bool askYesNo(const QString &text, fx::MsgDefault defaultButton)
{
    return fx::ui().messageBox(text, kTitle, fx::MsgButtons::YesNo, fx::MsgIcon::Question, defaultButton)
        == fx::MsgAnswer::Yes;
}

fx::db::Connection &conn()
{
    if (!shared().MyConn) {
        // The start-up could not open it: the cause is said again, not
        // "object variable not set".
        if (!shared().connFailure.isEmpty())
            throw fx::VbError(91, QStringLiteral("报价数据库没有打开:") + shared().connFailure);
        throw fx::VbError::standard(91);
    }
    return *shared().MyConn;
}

// An invalid current index has row -1, so no current cell gives 0, the heading.
int flexRow(QTableView *grid) { return grid->currentIndex().row() + 1; }

// Counts the heading too, so an empty grid gives 1.
int flexRows(QTableView *grid) { return grid->model()->rowCount() + 1; }

QString flexText(QTableView *grid, int row, int column)
{
    const QAbstractItemModel *m = grid->model();
    if (column < 0 || column >= m->columnCount())
        return QString();
    if (row == 0)
        return m->headerData(column, Qt::Horizontal).toString();
    // Data row r reads model row r-1. A row past the model gives an invalid index, whose data
    // converts to an empty text.
    return m->index(row - 1, column).data().toString();
}

void setFlexRow(QTableView *grid, int row)
{
    // Row 0 passes and maps to model row -1, which makes no cell current. With 3 data rows, 0 to 3
    // are accepted and 4 raises 30009.
    if (row < 0 || row > grid->model()->rowCount())
        throw fx::VbError(30009, QStringLiteral("无效的行值"));
    setCurrentCell(grid, row - 1, qMax(grid->currentIndex().column(), 0));
}

void setCurrentCell(QTableView *grid, int row, int column)
{
    grid->setCurrentIndex(grid->model()->index(row, column));
}

QVariant flexKey(QTableView *grid, int row)
{
    // The key lives as UserRole data on column 0 of the row.
    return row > 0 ? grid->model()->index(row - 1, 0).data(Qt::UserRole) : QVariant();
}

QString fieldText(const QSqlRecord &record, int column, const QVariant &value)
{
    if (value.isNull())
        return QString();
    // The field's declared type decides, not the value's own type.
    if (record.field(column).metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return fx::vb::CStr(value);
}

double numberOf(const QString &text, const QString &caption)
{
    // A caption spaced for layout, such as "单 价", is named as "单价" in the message.
    const QString box = QString(caption).remove(QLatin1Char(' '));
    bool tooLarge = false;
    const std::optional<fx::TypedNumber> n = fx::readTypedNumber(text, &tooLarge);
    // Overflow is checked first, so a figure too large reports error 6 rather than 13.
    if (tooLarge)
        throw fx::VbError(6, QStringLiteral("溢出:“%1”的数值超出了可以计算的范围").arg(box));
    if (!n)
        throw fx::VbError(13, QStringLiteral("“%1”必须填写数字").arg(box));
    return n->value == 0 ? 0.0 : n->value; // "-0" is 0
}

double singleOf(const QString &text, const QString &caption)
{
    const double v = numberOf(text, caption);
    const float f = float(v);
    if (!std::isfinite(f))
        throw fx::VbError(6, QStringLiteral("溢出:“%1”的数值超出了可以保存的范围(单精度数,最大约为3.4E+38)")
                                 .arg(QString(caption).remove(QLatin1Char(' '))));
    // Round-trips through the single's text, so a typed 0.1 comes back as the double of that text,
    // not of the nearest float.
    return fx::vb::CStrSingle(f).toDouble();
}

QVariantList gridTable(QTableView *grid)
{
    const int rows = flexRows(grid), cols = grid->model()->columnCount();
    QVariantList table;
    for (int r = 0; r < rows; ++r) {
        QVariantList line;
        for (int c = 0; c < cols; ++c)
            line << flexText(grid, r, c);
        table << QVariant(line);
    }
    return table;
}

void ExportGrid(QTableView *grid) { ExportTable(gridTable(grid)); }

void ExportTable(const QVariantList &table)
{
    // The column count comes from the first row. An empty table writes no cells but still creates
    // and saves a workbook.
    const int rows = int(table.size()), cols = rows > 0 ? int(table[0].toList().size()) : 0;
    const QString folder = mainForm() ? mainForm()->programFolder() : QDir::currentPath();
    // The shell's window comes up after the message that names the file.
    fx::ProgramStartsAfterQuestions shellAfterMessage;
    // Filled only when the save succeeds. Its path and notes make up the success message.
    fx::excel::HandedOver handedOver;
    try {
        fx::excel::Application app;
        fx::excel::Workbook *book = app.workbooks()->add();
        fx::excel::Worksheet *sheet = book->activeSheet();
        if (cols > 0)
            sheet->range(sheet->cells(1, 1), sheet->cells(rows, cols)).setValue(table);
        handedOver = fx::excel::saveAndShowWorkbook(book, QDir(folder).filePath(QStringLiteral("temp")), folder);
    } catch (const fx::VbError &e) {
        warnMessage(QStringLiteral("数据导出至Excel失败:") + e.description());
        return;
    }
    infoMessage((QStringList{QStringLiteral("数据导出至Excel成功!\n文件:") + fx::shownPath(handedOver.path)}
                 + handedOver.notes)
                    .join(QLatin1Char('\n')));
}

void ColumnFilter::pick(const QString &field, const QString &entry)
{
    // Finds the field's condition. at stays -1 when the field has none.
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_conditions.size() && at < 0; ++i)
        if (m_conditions[i].field == field)
            at = i;
    if (entry != QStringLiteral("全部")) {
        // By default the shown literal is the entry as fx::SqlText renders it, and the bound value
        // is the entry's text.
        Condition c{field, entry, fx::SqlText(entry), entry, QString()};
        if (entry == QLatin1String("True") || entry == QLatin1String("False")) {
            c.value = entry == QLatin1String("True");
            c.literal = entry;
        } else if (fx::vb::IsNumeric(QVariant(entry))) {
            c.literal = entry; // shown bare, bound as the text it is
        }
        // Keeps only the conditions before this field. With A, B, C picked, a new pick on B leaves
        // A and then the new B.
        if (at >= 0)
            m_conditions = m_conditions.mid(0, at);
        m_conditions << c;
    } else if (at > 0) {
        m_conditions = m_conditions.mid(0, at);
        m_conditions.last().trail += QLatin1Char(' ');
    } else {
        m_conditions.clear();
    }
}

QString ColumnFilter::text() const
{
    QStringList parts;
    for (const Condition &c : m_conditions)
        parts << c.field + QLatin1Char('=') + c.literal + c.trail;
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

QString ColumnFilter::words() const
{
    QStringList parts;
    for (const Condition &c : m_conditions)
        parts << c.field + QStringLiteral("为“") + c.shown + QStringLiteral("”");
    return parts.join(QStringLiteral("，"));
}

QString ColumnFilter::sql(QVariantList &values) const
{
    QStringList parts;
    for (const Condition &c : m_conditions) {
        // Fields are quoted here, while text() writes them bare. Values are appended in condition
        // order, matching the placeholders.
        parts << quoted(c.field) + QStringLiteral(" = ?");
        values << c.value;
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

QString filterPanelText(const ColumnFilter &filter)
{
    const QString words = filter.words();
    return words.isEmpty() ? QString() : QStringLiteral("当前筛选:") + words;
}

void fillFilterList(QComboBox *combo, QWidget *over, QTableView *grid, const QString &source, const ColumnFilter &filter)
{
    // No current cell is clamped to row 0, column 0 for placement.
    const int column = qMax(grid->currentIndex().column(), 0);
    const int row = qMax(grid->currentIndex().row(), 0);
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    // Maps the cell's corner from the viewport into the widget the combo is placed on.
    const QPoint at = grid->viewport()->mapTo(over, cell.topLeft());
    combo->setGeometry(at.x(), at.y(), qMax(cell.width(), 60), combo->sizeHint().height());
    combo->clear();
    // row+1 turns the model row into flexText's numbering.
    const QString current = fx::vb::Trim(flexText(grid, row + 1, column));
    combo->setEditText(current);
    combo->raise();
    combo->show();
    const QString field = quoted(flexText(grid, 0, column));
    QVariantList values;
    const QString where = filter.sql(values);
    // The heading is quoted as the field name and only the filter's values are bound. Under A=1,
    // the list holds the column's values among rows with A=1, so it narrows with each pick.
    QSqlQuery q = conn().query(QStringLiteral("SELECT DISTINCT %1 FROM %2%3 ORDER BY %1").arg(field, source, where), values);
    combo->addItem(QStringLiteral("全部"));
    while (q.next())
        if (!q.value(0).isNull())
            combo->addItem(fieldText(q.record(), 0, q.value(0)));
    // Set again because adding the first item to an empty editable combo makes it current and
    // replaces the edit text.
    combo->setEditText(current);
}

} // namespace stockvault
