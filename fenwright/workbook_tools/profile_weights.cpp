// Profile weight formulas: for the first ten profile rows of every page in
// scope, the code's linear weight (kg/m) from lcName of the quotation
// database goes into column S and a total-weight formula into column T. A
// code without a weight empties both and is named in wtErr and the run's
// final message.
#include "cutting_list_page.h"
#include "workbook_tools.h"

#include "common/vb.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "platform/db/db.h"

#include <QSqlQuery>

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
            if (q.next()) {
                const QVariant weight = q.value(0);
                // An empty weight leaves the weight cell empty; the formula still follows.
                if (weight.isNull())
                    sheet.cells(row, colS).setValue(QString());
                else
                    sheet.cells(row, colS).setValue(fx::vb::Round(weight.toDouble(), 3));
                sheet.cells(row, colT).setFormula(weightFormula(sheet, row));
            } else {
                // No weight: both cells are emptied, so no earlier weight or
                // formula stands for a code the price list does not know.
                sheet.cells(row, colS).setValue(QString());
                sheet.cells(row, colT).setValue(QString());
                appendErrorLine(state().errors.wtErr,
                                QStringLiteral("文件:") + sheet.workbook()->name() + QStringLiteral("中,工作表:")
                                    + sheet.name() + QStringLiteral("中,第") + QString::number(row)
                                    + QStringLiteral("行主材代号") + code
                                    + QStringLiteral("在报价数据库中没有线重,线重和重量已清空!"),
                                kCrLf);
                if (!m_missing.contains(code))
                    m_missing << code;
            }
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
