// Profile weight formulas: for the first ten profile rows of every page in
// scope, the code's linear weight (kg/m) from lcName of the quotation
// database goes into column S and a total-weight formula into column T. A
// code without a usable weight (none, empty, not a number, 0) empties both
// and is named in wtErr and the run's final message; a row without a code
// is a line of wtErr only.
#include "cutting_list_page.h"
#include "workbook_tools.h"

#include "common/vb.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "platform/db/db.h"

#include <QSqlQuery>

#include <cmath>
#include <optional>

namespace fenwright {

using namespace fx::excel;
using namespace pages;

namespace {

constexpr int kWeightFirstRow = 3;
constexpr int kWeightLastRow = 12;

// =S5*P5*Q5/1000 for sheet row 5: relative references to the row's weight,
// length and quantity.
QString weightFormula(Worksheet &sheet, int row)
{
    auto address = [&](int column) { return sheet.cells(row, column).address(false, false); };
    return QStringLiteral("=") + address(colS) + QStringLiteral("*") + address(colP) + QStringLiteral("*")
        + address(colQ) + QStringLiteral("/1000");
}

} // namespace

std::optional<double> usableProfileWeight(const QVariant &value)
{
    if (value.isNull() || !fx::vb::IsNumeric(value))
        return std::nullopt;
    double weight = 0;
    try {
        weight = fx::vb::Round(fx::vb::CDbl(value), 3);
    } catch (const fx::VbError &) {
        return std::nullopt;
    }
    if (!std::isfinite(weight) || !(weight > 0))
        return std::nullopt;
    return weight;
}

namespace {

class WeightLookup {
public:
    explicit WeightLookup(const QString &folder)
        : m_db(fx::db::Connection::open(folder, QStringLiteral("newdb.mdb")))
    {
    }

    void page(Worksheet &sheet, int top)
    {
        for (int p = kWeightFirstRow; p <= kWeightLastRow; ++p) {
            const int row = sheetRow(top, p);
            if (cellText(sheet, row, colP).isEmpty())
                return;
            const QString code = cellText(sheet, row, colO);
            // The code is a bound value, compared without regard to letter
            // case; the first row in the table's order wins.
            QSqlQuery q = m_db.query(QStringLiteral("SELECT 线重 FROM lcName WHERE ") + fx::db::sameText(QStringLiteral("代号"))
                                         + QStringLiteral(" ORDER BY rowid"),
                                     {code});
            // A code without a usable weight is treated as one the list lacks.
            const std::optional<double> weight = q.next() ? usableProfileWeight(q.value(0)) : std::nullopt;
            if (weight) {
                sheet.cells(row, colS).setValue(*weight);
                sheet.cells(row, colT).setFormula(weightFormula(sheet, row));
                continue;
            }
            // No usable weight: both cells are emptied, so no earlier weight
            // or formula stands for a code the price list does not weigh.
            sheet.cells(row, colS).setValue(QString());
            sheet.cells(row, colT).setValue(QString());
            const QString where = QStringLiteral("文件:") + sheet.workbook()->name() + QStringLiteral("中,工作表:")
                + sheet.name() + QStringLiteral("中,第") + QString::number(row) + QStringLiteral("行");
            appendErrorLine(state().errors.wtErr,
                            code.isEmpty() ? where + QStringLiteral("没有主材代号,线重和重量已清空!")
                                           : where + QStringLiteral("主材代号") + code
                                                 + QStringLiteral("在报价数据库中没有线重,线重和重量已清空!"),
                            kCrLf);
            if (!code.isEmpty() && !m_missing.contains(code, Qt::CaseInsensitive))
                m_missing << code;
        }
    }

    void close() { m_db.close(); }
    const QStringList &missing() const { return m_missing; }

private:
    fx::db::Connection m_db;
    QStringList m_missing;
};

} // namespace

void LookupProfileWeights(qint16 scope)
{
    Application &app = storedApplication();
    const WalkStart start = WalkStart::remember(app);
    state().errors.wtErr.clear();
    WeightLookup lookup(readFolderSetting(state().pt, QStringLiteral("Option"), QStringLiteral("Text2")));
    forEachPage(start, scope, CountTest::Off, [&](Worksheet &sheet, int top) { lookup.page(sheet, top); });
    lookup.close();
    if (!lookup.missing().isEmpty())
        state().errors.notes << QStringLiteral("主材线重检索:报价数据库中没有以下代号的线重,其线重和重量单元格已清空:")
                                    + lookup.missing().join(QStringLiteral("、"));
}

} // namespace fenwright
