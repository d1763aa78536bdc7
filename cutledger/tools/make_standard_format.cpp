// Writes the standard-format workbook of the install folder: sheet "gs" with
// one empty cutting-list page in rows 1 to 34, the page that the new-empty-page
// command copies onto a sheet.
//
//   cutledger_mkformat OUTPUT
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/excel/excel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

using namespace fx::excel;
namespace pages = fenwright::pages;

// Sets bold explicitly, so passing false clears bold rather than leaving it unchanged; every label
// is centred.
void label(Worksheet *s, int row, int column, const QString &text, bool bold = false)
{
    Range c = s->cells(row, column);
    c.setValue(text);
    c.font().setBold(bold);
    c.setHorizontalAlignment(xlCenter);
}

void writeEmptyPage(Worksheet *s)
{
    // Eighteen widths, one per column A to R, set through the row-1 cell of each column.
    const QList<double> widths = {6, 9, 7, 5, 6, 9, 9, 7, 7, 6, 14, 10, 2, 10, 10, 7, 6, 6};
    for (int c = 0; c < widths.size(); ++c)
        s->cells(1, c + 1).setColumnWidth(widths[c]);
    // Font name and size cover the whole page block A1:R34 before any label is written.
    s->range(QStringLiteral("A1:R34")).font().setName(QStringLiteral("宋体"));
    s->range(QStringLiteral("A1:R34")).font().setSize(9);

    // Header: labels of row 1 stand above the values of row 2 (F1 holds the series).
    label(s, 1, pages::colA, QStringLiteral("门窗立面"), true);
    label(s, 1, pages::colE, QStringLiteral("系列"));
    label(s, 1, pages::colG, QStringLiteral("窗号"));
    label(s, 1, pages::colI, QStringLiteral("樘数"));
    label(s, 1, pages::colJ, QStringLiteral("颜色"));
    const char *profile[] = {"名称", "代号", "长度", "数量", "角度"};
    // Profile headings fill row 2 from column N through N+4, matching the bordered block N2:R34.
    for (int i = 0; i < 5; ++i)
        label(s, 2, pages::colN + i, QString::fromUtf8(profile[i]), true);
    const char *glass[] = {"宽", "高", "数量", "玻璃名称"};
    // Glass headings sit in row 4 from H to K, the top of the bordered block H4:K16.
    for (int i = 0; i < 4; ++i)
        label(s, 4, pages::colH + i, QString::fromUtf8(glass[i]), true);
    label(s, 17, pages::colA, QStringLiteral("技术要求"), true);
    const char *hardware[] = {"五金名称", "规格", "单位", "数量", "技术要求"};
    for (int i = 0; i < 5; ++i) {
        // The same five hardware headings head two side-by-side tables, B to F and H to L,
        // matching blocks B23:F31 and H23:L31.
        label(s, 23, pages::colB + i, QString::fromUtf8(hardware[i]), true);
        label(s, 23, pages::colH + i, QString::fromUtf8(hardware[i]), true);
    }
    // Footer: project, window number and drawing number beside their labels.
    label(s, 32, pages::colA, QStringLiteral("工程名称"));
    label(s, 32, pages::colF, QStringLiteral("窗号"));
    label(s, 33, pages::colA, QStringLiteral("设计"));
    label(s, 33, pages::colF, QStringLiteral("图号"));
    label(s, 34, pages::colA, QStringLiteral("审核"));
    label(s, 34, pages::colF, QStringLiteral("日期"));

    // Each block gets thin continuous lines on its outer edges and on every inner grid line.
    for (const char *block : {"N2:R34", "H4:K16", "B23:F31", "H23:L31", "A32:L34"}) {
        const Range r = s->range(QString::fromLatin1(block));
        for (int edge : {xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight, xlInsideVertical, xlInsideHorizontal})
            r.borders(edge).setLineStyle(xlContinuous);
    }
    const Range page = s->range(QStringLiteral("A1:R34"));
    // Only the outer edges of the whole page get the medium weight, framing the thin inner blocks.
    for (int edge : {xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight}) {
        page.borders(edge).setLineStyle(xlContinuous);
        page.borders(edge).setWeight(xlMedium);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exit code 2 marks wrong usage and 1 a failure while building or saving.
    if (argc != 2) {
        std::fprintf(stderr, "usage: cutledger_mkformat OUTPUT\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    try {
        Application excel;
        Workbook *book = excel.workbooks()->add();
        // Turned off before deleting sheets and saving, so neither step stops for a confirmation.
        excel.setDisplayAlerts(false);
        // Always deletes sheet 2, because the sheets after it move down one place each time, until
        // only sheet 1 is left.
        while (book->sheetsCount() > 1)
            book->sheet(2)->deleteSheet();
        Worksheet *gs = book->sheet(1);
        gs->setName(QStringLiteral("gs"));
        writeEmptyPage(gs);
        // Leaves A1 selected, so the saved book opens at the top of the page.
        gs->cells(1, 1).select();
        // Creates any missing parent folders of the output path; the result of mkpath is not
        // checked.
        QDir().mkpath(QFileInfo(out).absolutePath());
        book->saveAs(out);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(out), e.what());
        return 1;
    }
    return 0;
}
