#include "optimiser_fixture.h"

#include "platform/com/com.h"

#include <QDir>

namespace opttest {

QList<KerfwiseCall> FakeKerfwise::calls;
bool FakeKerfwise::available = true;

void FakeKerfwise::record(const QString &method, const QVariantList &args)
{
    KerfwiseCall c{method, args, QString()};
    if (auto *app = qobject_cast<fx::excel::Application *>(args.value(0).value<QObject *>()))
        c.selection = app->selectionRange().address(false, false);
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
