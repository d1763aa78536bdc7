#pragma once
// Fixture of the optimiser front-ends' tests: a workbook application with one
// sheet, a stand-in "Kerfwise1.Kerfwise" that records its calls, and helpers
// to fill and read cells.
#include "fenwright/tests/test_support.h"
#include "platform/excel/excel.h"

#include <QList>
#include <QVariantList>

namespace opttest {

struct KerfwiseCall {
    QString method;
    QVariantList args;
    QString selection; // the application's selection when the call came
    QList<QVariantList> values;                // its values, row by row
    fx::excel::Worksheet *sheet = nullptr;     // its sheet (the user's, or the optimiser's copy)
    QString material;                          // the cell below it and left of it (the bar dialog's name)
    QString sheetMaterial;                     // "blmc" of "Option2" when the call came (the sheet dialog's name)
};

// Records every call; bound to the application of the test.
class FakeKerfwise : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void xcyh(QVariant myObj, QVariant myStr);
    Q_INVOKABLE void bcyh(QVariant myObj, QVariant myStr);
    Q_INVOKABLE void xcyh1(QVariant myObj, QVariant lc, QVariant jf, QVariant xcName, QVariant myStr);

    static QList<KerfwiseCall> calls;
    static bool available;
    static bool writesTotals; // writes totals beside the selection as Kerfwise does

private:
    void record(const QString &method, const QVariantList &args);
};

class OptimiserTest : public fwtest::FenwrightTest {
protected:
    void SetUp() override;

    QVariant appVar() { return QVariant::fromValue<QObject *>(&app); }
    QVariant sheetVar() { return QVariant::fromValue<QObject *>(sheet); }
    QVariant rangeVar(const QString &address) { return QVariant::fromValue(sheet->range(address)); }
    // Writes rows of values from the top-left cell on.
    void fill(const QString &topLeft, const QList<QVariantList> &rows);
    // The values of a block, row by row (blank cells as invalid QVariants).
    QList<QVariantList> values(const QString &address);
    // Every non-empty cell of the sheet as "A1=formula-or-value".
    QStringList snapshot();
    // Selects a block on the sheet.
    void select(const QString &address) { sheet->range(address).select(); }
    // Calls a method of a new MainSub through the registry.
    void callMainSub(const char *method, const QVariantList &args);

    // The outside optimiser's folder pt/Bladeon with cad_file and cad_dbf,
    // named by the settings, and the install folder's scratch folder.
    void makeOptimiserFolder();

    fx::excel::Application app;
    fx::excel::Workbook *book = nullptr;
    fx::excel::Worksheet *sheet = nullptr;
    QString bladeon;
};

inline QVariant num(double v) { return QVariant(v); }

} // namespace opttest
