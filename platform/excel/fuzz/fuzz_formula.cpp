// Fuzz target for the formula parser and evaluator: each input line is a
// formula (or a value) entered into A1, A2, ... of a sheet that also holds
// numbers, texts and blanks, so formulas can read each other and form cycles.
// Every cell is read back, and the reference rewriting of copies and renames
// runs over each formula.
#include "fuzz_support.h"
#include "platform/excel/formula.h"

#include <cstddef>
#include <cstdint>

using namespace fx::excel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 20000)
        return 0;
    excel_fuzz::useScriptedUi();
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');
    Application app;
    app.setDisplayAlerts(false);
    Workbook *book = app.workbooks()->add();
    Worksheet *ws = book->sheet(1);
    ws->range("C1").setValue(3);
    ws->range("C2").setValue(QStringLiteral("门窗"));
    ws->range("C3").setValue(QStringLiteral("1,234"));
    ws->range("D1").setValue(true);
    book->sheet(2)->range("A1").setValue(-2.5);
    int row = 0;
    for (const QString &line : lines) {
        if (++row > 16)
            break;
        excel_fuzz::engineStep([&] { ws->cells(row, 1).setFormula(line); });
        QList<formula::Token> toks;
        formula::tokenize(line, toks);
        (void)formula::offsetFormula(line, 3, -2);
        (void)formula::rewriteReferences(line, [](formula::RefSpec &r) { return r.r1 != 5; });
        if (auto e = formula::parse(line)) {
            QList<formula::RefSpec> refs;
            formula::collectReferences(*e, refs);
        }
    }
    for (int r = 1; r <= row; ++r)
        excel_fuzz::engineStep([&] {
            (void)ws->cells(r, 1).value();
            (void)ws->cells(r, 1).text();
        });
    // A write makes every formula stale; reading from the last one walks the rest in order.
    excel_fuzz::engineStep([&] { ws->range("C1").setValue(4); });
    excel_fuzz::engineStep([&] { (void)ws->cells(row, 1).value(); });
    excel_fuzz::engineStep([&] { book->sheet(2)->setName(QStringLiteral("改名")); });
    excel_fuzz::engineStep([&] { ws->range("A1:A3").entireRow().insert(); });
    excel_fuzz::engineStep([&] { book->calculate(); });
    return 0;
}
