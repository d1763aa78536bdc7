// Sheets added to or copied into a workbook read from a file, in any place
// among its own sheets, each keep their own content through a save: the file
// is written by another program, changed by the engine, saved and read back
// by that program and by the engine.
#include "platform/excel/excel.h"

#include "host/testing/shell_run.h"
#include "platform/ui/scripted_ui.h"
#include "zip_parts.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace fx::excel;

namespace {

struct SheetChange {
    const char *what;
    std::function<void(Workbook *)> change;
    QStringList order;                 // the sheets after the change, left to right
};

// Each sheet's own content, by name: the name itself in A1, a number in B2.
QStringList expectedCells(const QStringList &order)
{
    QStringList lines;
    for (const QString &name : order)
        lines << QStringLiteral("sheet\t%1\tvisible").arg(name);
    for (const QString &name : order) {
        QString own = name;
        if (own.startsWith(QStringLiteral("副本")))
            own = own.mid(2);              // a copy holds what its source held
        lines << QStringLiteral("%1!A1\t'%2'").arg(name, own);
        lines << QStringLiteral("%1!B2\t%2").arg(name).arg(own.size() * 100);
    }
    return lines;
}

void fill(Worksheet *ws)
{
    ws->range("A1").setValue(ws->name());
    ws->range("B2").setValue(double(ws->name().size() * 100));
}

Worksheet *added(Workbook *b, const QString &name, Worksheet *before = nullptr, Worksheet *after = nullptr)
{
    Worksheet *ws = b->addSheet(before, after);
    ws->setName(name);
    fill(ws);
    return ws;
}

} // namespace

TEST(SheetParts, EverySheetOfASaveKeepsItsOwnContentWhateverTheOrderOfAdding)
{
    QTemporaryDir tmp;
    const QString source = tmp.filePath("job.xlsx");
    // Three sheets whose names differ in length, so B2 tells them apart as well.
    const auto w = fx::shelltest::writeXlsxWithOpenpyxl(
        source, "[('甲', [['甲'], [None, 100]]), ('乙乙', [['乙乙'], [None, 200]]), ('丙丙丙', [['丙丙丙'], [None, 300]])]");
    ASSERT_EQ(w.status, 0) << w.err.toStdString();

    const SheetChange cases[] = {
        {"add before the active first sheet",
         [](Workbook *b) { b->sheet(1)->activate(); added(b, "新一"); },
         {"新一", "甲", "乙乙", "丙丙丙"}},
        {"add before the active middle sheet, twice",
         [](Workbook *b) {
             b->sheet(2)->activate();
             added(b, "新一");
             added(b, "新二二");
         },
         {"甲", "新二二", "新一", "乙乙", "丙丙丙"}},
        {"add after the last sheet",
         [](Workbook *b) { added(b, "新一", nullptr, b->sheet(3)); },
         {"甲", "乙乙", "丙丙丙", "新一"}},
        {"copy the last sheet before the first",
         [](Workbook *b) { b->sheet(3)->copy(b->sheet(1))->setName("副本丙丙丙"); },
         {"副本丙丙丙", "甲", "乙乙", "丙丙丙"}},
        {"delete the first sheet, then add before the new first",
         [](Workbook *b) {
             b->application()->setDisplayAlerts(false);
             b->sheet(1)->deleteSheet();
             b->sheet(1)->activate();
             added(b, "新一");
         },
         {"新一", "乙乙", "丙丙丙"}},
    };
    int n = 0;
    for (const SheetChange &c : cases) {
        SCOPED_TRACE(c.what);
        fx::ScopedScriptedUi scripted;
        Application app;
        Workbook *book = app.workbooks()->open(source);
        c.change(book);
        const QString saved = tmp.filePath(QStringLiteral("saved-%1.xlsx").arg(++n));
        book->saveAs(saved);

        EXPECT_EQ(fx::shelltest::readXlsxWithOpenpyxl(saved), expectedCells(c.order));

        const QMap<QString, QByteArray> parts = excel_test::zipParts(saved);
        int sheetParts = 0;
        for (auto it = parts.begin(); it != parts.end(); ++it)
            sheetParts += it.key().startsWith("xl/worksheets/sheet") && it.key().endsWith(".xml");
        EXPECT_EQ(sheetParts, c.order.size());

        Application again;
        Workbook *reread = again.workbooks()->open(saved);
        ASSERT_EQ(reread->sheetsCount(), c.order.size());
        for (int i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(reread->sheet(i + 1)->name(), c.order[i]);
    }
}
