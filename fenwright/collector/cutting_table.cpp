// The cutting table: one section per profile group of "统计表_主材" with the
// group's stock, allowance, kerf, angle, bar count, usage and piece total,
// then its lengths and quantities eight to a row pair. The table is built in
// columns K..S beside a copy of the statistics and moved to A..I at the end.
#include "collector.h"

#include "common/vb.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/excel/excel.h"
#include "platform/excel/xlsx.h"
#include "platform/ui/ui_services.h"

#include <QRegularExpression>

namespace fenwright::collector {

using namespace fx::excel;

namespace {

const int kBuildColumn = 11; // K: first column of the table while the copy stands in A:H

// Page P of N in words, the numbers in Times New Roman, the words in 宋体.
const QString kLeftHeader = QStringLiteral(
    "第&\"Times New Roman,常规\" &P &\"宋体,常规\"页，共&\"Times New Roman,常规\" &N &\"宋体,常规\"页");

// The 16-bit counters of the table: beyond them the command stops with an overflow.
qint16 counter(double v)
{
    if (v < -32768 || v > 32767)
        throw fx::VbError::standard(6);
    return qint16(v);
}

QString trimmed(Worksheet &sheet, int row, int column) { return pages::cellText(sheet, counter(row), column); }

// A number taken from a cell for arithmetic: blank is 0, text must read as a number.
double number(const QVariant &v)
{
    if (!v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return 0;
    return fx::vb::CDbl(v);
}

QString text(const QVariant &v) { return v.isValid() ? fx::vb::CStr(v) : QString(); }

// The length as the table prints it: a number in the pattern "0.0", kept as
// text so that it shows as formatted; a text that is no number stays as it is.
QVariant lengthText(const QVariant &v)
{
    if (!fx::vb::IsNumeric(v))
        return text(v);
    return QStringLiteral("'") + fx::vb::Format(fx::vb::CDbl(v), QStringLiteral("0.0"));
}

QString xmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

// The sheet's page setup as the printed table wants it: the left header
// "第 P 页，共 N 页", top and bottom margins of 50 points and a header margin
// of 28 points; left, right and footer margins stay as they were. The engine
// models the margins; the header is kept as the sheet's file element.
void setTablePageSetup(Worksheet &sheet)
{
    PageSetup setup = sheet.pageSetup();
    setup.setTopMargin(50);
    setup.setBottomMargin(50);
    setup.setHeaderMargin(28);
    if (!sheet.fileData)
        sheet.fileData = std::make_shared<SheetFileData>();
    auto &fragments = sheet.fileData->fragments;
    for (int i = int(fragments.size()) - 1; i >= 0; --i)
        if (fragments[i].first == QLatin1String("headerFooter"))
            fragments.removeAt(i);
    fragments.append({QStringLiteral("headerFooter"),
                      QStringLiteral("<headerFooter><oddHeader>%1</oddHeader></headerFooter>")
                          .arg(xmlEscaped(QStringLiteral("&L") + kLeftHeader))});
}

void refuse(Application &app, const QString &message)
{
    app.setScreenUpdating(true);
    fx::ui().messageBox(message, QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
}

} // namespace

void BuildCuttingSchedule(const QVariant &appArg)
{
    auto *app = qobject_cast<Application *>(appArg.value<QObject *>());
    if (!app)
        throw fx::VbError::standard(91);
    app->setScreenUpdating(false);
    Workbook *book = app->activeWorkbook();
    if (!book)
        throw fx::VbError::standard(91);

    const QList<Worksheet *> sheets = book->sheets();
    for (Worksheet *s : sheets) {
        if (s->name() == QStringLiteral("下料表")) {
            refuse(*app, QStringLiteral("当前文件中已存在下料表,请移除或改名后重试!"));
            return;
        }
    }
    Worksheet *source = nullptr;
    for (Worksheet *s : sheets) {
        if (s->name() == QStringLiteral("统计表_主材")) {
            source = s;
            break;
        }
    }
    if (!source) {
        refuse(*app, QStringLiteral("当前文件中不存在主材清单,请完成主材统计后重试!"));
        return;
    }

    source->select();
    source->range(QStringLiteral("A:H")).select();
    source->range(QStringLiteral("A1")).activate();
    if (pages::cellText(*source, 1, 1) != QStringLiteral("主材名称")) {
        refuse(*app, QStringLiteral("未找到统计源数据表！"));
        return;
    }

    source->range(QStringLiteral("A:H")).copy();
    Worksheet *sheet = book->addSheet();
    sheet->cells(1, 1).select();
    sheet->paste();
    app->setCutCopyMode(false);
    sheet->setName(QStringLiteral("下料表"));

    auto put = [&](int row, int column, const QVariant &v) { sheet->cells(counter(row), column).setValue(v); };
    const int K = kBuildColumn, M = K + 2, N = K + 3, O = K + 4, Q = K + 6;
    put(3, K, QStringLiteral("项目名称及批注："));
    put(3, M, QString(""));
    const QString titles[] = {QStringLiteral("型"), QStringLiteral("材"), QStringLiteral("下"), QStringLiteral("料"),
                              QStringLiteral("表")};
    for (int i = 0; i < 5; ++i)
        put(1, K + 1 + i, titles[i]);

    const QString pt = state().pt;
    qint16 r = 0, g = 0, b = 0;
    while (!trimmed(*sheet, r + 2, 3).isEmpty()) {
        g = counter(g + 1);
        qint16 k = 0, t = 0;
        while (trimmed(*sheet, r + 2, 2).isEmpty() && !trimmed(*sheet, r + 2, 3).isEmpty()) {
            k = counter(k + 1);
            if (k % 8 == 1) {
                b = counter(b + 1);
                put(3 * b + 5 * g, K, QStringLiteral("规 格："));
                put(3 * b + 5 * g + 1, K, QStringLiteral("数 量："));
            }
            const int c = 12 + (k - 1) % 8;
            const int row = counter(r + 2);
            put(3 * b + 5 * g, c, lengthText(sheet->cells(row, 3).value()));
            const QVariant quantity = sheet->cells(row, 4).value();
            put(3 * b + 5 * g + 1, c, quantity);
            // CInt: nearest whole number, halves to even, 16 bits.
            t = fx::vb::CInt(number(quantity) + t);
            r = counter(r + 1);
        }

        const int total = counter(r + 2);
        Border edge = sheet->range(sheet->cells(counter(3 * b + 5 * g + 2), K), sheet->cells(counter(3 * b + 5 * g + 2), K + 8))
                          .borders(xlEdgeBottom);
        edge.setLineStyle(xlContinuous);
        edge.setWeight(xlThin);
        edge.setColorIndex(xlAutomatic);

        auto cell = [&](int column) { return sheet->cells(total, column).value(); };
        const int R = 3 * b + 5 * g - 3 * int(fx::vb::Int((k - 1) / 8.0));
        put(R - 1, K, QStringLiteral("下 料 规 格："));
        put(R - 2, K, QStringLiteral("原材料总数 ") + text(cell(7)) + QStringLiteral(" 支"));
        put(R - 2, M, QStringLiteral("利用率 ") + fx::vb::CStr(100 * number(cell(8))) + QStringLiteral("%"));
        put(R - 2, O, QStringLiteral("下料总数 ") + QString::number(t) + QStringLiteral("支"));
        const double allowance = fx::vb::Val(readSetting(pt, QStringLiteral("Option1"), QStringLiteral("lclt")));
        put(R - 3, K, QStringLiteral("原材料长= ") + fx::vb::CStr(number(cell(6)) + allowance) + QStringLiteral("mm"));
        put(R - 3, M, QStringLiteral("料头= ") + readSetting(pt, QStringLiteral("Option1"), QStringLiteral("lclt")) +
                          QStringLiteral("mm"));
        // The kerf the shop set for its saws ("lcjf"), where a fixed 10 was printed before.
        put(R - 3, O, QStringLiteral("锯缝= ") + readSetting(pt, QStringLiteral("Option1"), QStringLiteral("lcjf")) +
                          QStringLiteral("mm"));
        put(R - 3, Q, QStringLiteral("下料角度= ") + text(cell(5)));
        put(R - 4, K, QStringLiteral("型 材 代 号："));
        put(R - 4, M, cell(2));
        put(R - 4, N, QStringLiteral("(") + text(cell(1)) + QStringLiteral(")"));
        r = counter(r + 2);
    }

    sheet->range(QStringLiteral("A:J")).select();
    sheet->range(QStringLiteral("A:J")).deleteCells(xlShiftToLeft);
    const Range all = sheet->cells();
    all.select();
    all.font().setSize(10);
    all.setHorizontalAlignment(xlLeft);
    const Range title = sheet->range(QStringLiteral("1:1"));
    title.select();
    title.font().setSize(12);
    title.font().setBold(true);
    const Range columns = sheet->range(QStringLiteral("A:I"));
    columns.select();
    columns.setColumnWidth(8);
    setTablePageSetup(*sheet);
    sheet->range(QStringLiteral("A1")).select();

    app->setScreenUpdating(true);
    fx::ui().messageBox(QStringLiteral("任务完成!"), QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Information);
}

} // namespace fenwright::collector
