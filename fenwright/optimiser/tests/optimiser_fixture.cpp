#include "optimiser_fixture.h"

#include "common/ini.h"
#include "common/vb.h"
#include "platform/com/com.h"

#include <QDir>

namespace opttest {

QList<KerfwiseCall> FakeKerfwise::calls;
bool FakeKerfwise::available = true;

bool FakeKerfwise::writesTotals = false;

void FakeKerfwise::record(const QString &method, const QVariantList &args)
{
    // Only the method, args and sheetMaterial are set when the first argument is not an
    // application; the selection fields then stay empty.
    KerfwiseCall c{method, args, QString(), {}, nullptr, QString(), QString()};
    // The sheet dialog's material name, as the dialog would read it.
    c.sheetMaterial = fx::ReadIni(args.value(1).toString() + QStringLiteral("/sysInfo.ini"), QStringLiteral("Option2"),
                                  QStringLiteral("blmc"));
    if (auto *app = qobject_cast<fx::excel::Application *>(args.value(0).value<QObject *>())) {
        const fx::excel::Range sel = app->selectionRange();
        c.selection = sel.address(false, false);
        c.sheet = sel.worksheet();
        for (int i = 1; i <= sel.rowsCount(); ++i) {
            QVariantList row;
            for (int j = 1; j <= sel.columnsCount(); ++j)
                row << sel.cells(i, j).value();
            c.values << row;
        }
        // cells(rowsCount+1, 0) is relative to the selection: one row below its last row, one
        // column left of its first. For example, C2:D3 reads B4.
        if (sel.column() > 1)
            c.material = fx::vb::CStr(sel.cells(sel.rowsCount() + 1, 0).value());
        // As Kerfwise does: the totals beside the last piece (rows whose first
        // cell is not blank are pieces).
        if (writesTotals) {
            // n counts the pieces. bcyh writes its totals on row n, the others one row lower. For
            // example, two pieces in C2:D3 put 6000, 5, 0.9 in F4:H4.
            int n = 0;
            for (int i = 1; i <= sel.rowsCount(); ++i)
                n += !fx::vb::CStr(sel.cells(i, 1).value()).trimmed().isEmpty();
            if (method == QLatin1String("bcyh")) {
                sel.cells(n, 4).setValue(7);
                sel.cells(n, 5).setValue(0.85);
            } else {
                sel.cells(n + 1, 4).setValue(6000);
                sel.cells(n + 1, 5).setValue(5);
                sel.cells(n + 1, 6).setValue(0.9);
            }
        }
    }
    calls << c;
}

void FakeKerfwise::xcyh(QVariant myObj, QVariant myStr) { record(QStringLiteral("xcyh"), {myObj, myStr}); }
void FakeKerfwise::bcyh(QVariant myObj, QVariant myStr) { record(QStringLiteral("bcyh"), {myObj, myStr}); }
void FakeKerfwise::xcyh1(QVariant myObj, QVariant lc, QVariant jf, QVariant xcName, QVariant myStr)
{
    record(QStringLiteral("xcyh1"), {myObj, lc, jf, xcName, myStr});
}

void OptimiserTest::SetUp()
{
    fwtest::FenwrightTest::SetUp();
    FakeKerfwise::calls.clear();
    FakeKerfwise::available = true;
    FakeKerfwise::writesTotals = false;
    // The flag is read at each creation, so a test can clear available after SetUp to make
    // creation yield null.
    fx::com::registerClass(QStringLiteral("Kerfwise1.Kerfwise"),
                           []() -> QObject * { return FakeKerfwise::available ? new FakeKerfwise : nullptr; });
    book = app.workbooks()->add();
    sheet = book->sheet(1);
    sheet->activate();
}

void OptimiserTest::makeOptimiserFolder()
{
    bladeon = pt + "/Bladeon";
    QDir().mkpath(bladeon + "/cad_file");
    QDir().mkpath(bladeon + "/cad_dbf");
    QDir().mkpath(pt + "/temp");
    setSetting("Option", "Text3", bladeon);
}

void OptimiserTest::fill(const QString &topLeft, const QList<QVariantList> &rows)
{
    const fx::excel::Range start = sheet->range(topLeft);
    for (int i = 0; i < rows.size(); ++i)
        for (int j = 0; j < rows[i].size(); ++j)
            if (rows[i][j].isValid())
                start.cells(i + 1, j + 1).setValue(rows[i][j]);
}

QList<QVariantList> OptimiserTest::values(const QString &address)
{
    const fx::excel::Range r = sheet->range(address);
    QList<QVariantList> out;
    for (int i = 1; i <= r.rowsCount(); ++i) {
        QVariantList row;
        for (int j = 1; j <= r.columnsCount(); ++j)
            row << r.cells(i, j).value();
        out << row;
    }
    return out;
}

QStringList OptimiserTest::snapshot()
{
    QStringList out;
    const fx::excel::Range used = sheet->usedRange();
    for (int i = 1; i <= used.rowsCount(); ++i)
        for (int j = 1; j <= used.columnsCount(); ++j) {
            const fx::excel::Range c = used.cells(i, j);
            // Each entry joins address, formula and number format, so a change of format alone
            // also changes the snapshot.
            if (c.value().isValid() || c.hasFormula())
                out << c.address(false, false) + QLatin1Char('=') + c.formula() + QLatin1Char('|') + c.numberFormat();
        }
    return out;
}

void OptimiserTest::callMainSub(const char *method, const QVariantList &args)
{
    auto obj = fx::com::createObject(QStringLiteral("Fenwright.MainSub"));
    fx::com::callMethod(obj.get(), QString::fromLatin1(method), args);
}

} // namespace opttest
