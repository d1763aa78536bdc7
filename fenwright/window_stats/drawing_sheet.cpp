// The per-window drawing sheet and the elevation picture transfer it uses.
#include "drawing_sheet.h"

#include "common/paths.h"
#include "common/vb.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/summaries/job_support.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/excel/excel.h"
#include "platform/excel/sheet_print.h"

#include <QPointer>

namespace fenwright {

using namespace fx::excel;
using namespace pages;

namespace {

const QString kSheetName = QStringLiteral("统计表_大样");
const QString kFileName = QStringLiteral("窗号大样统计.xls");

// Three slots a band, 17 rows a band, 5 columns a slot.
constexpr int kSlotsPerBand = 3;
constexpr int kBandRows = 17;
constexpr int kSlotColumns = 5;
constexpr int kCaptionRow = 16;   // the first caption row of a band, from its first row 0
constexpr double kPictureOffset = 3; // points between the anchor cell's corner and the picture

// The caption switches in the order their captions are written (数量 before 外形尺寸).
struct Caption {
    const char *key;
    QString text;
    int value;   // index into Header::values
};

struct Header {
    // series F1, window number G2, colour J2, count I2, size L2, drawing number G33
    QString values[6];
    QVariant count;   // I2 as it stands, for the taken-page test
};

const QList<Caption> &captions()
{
    static const QList<Caption> list = {
        {"chdy1", QStringLiteral("门窗系列"), 0}, {"chdy2", QStringLiteral("门窗编号"), 1},
        {"chdy3", QStringLiteral("颜色"), 2},     {"chdy5", QStringLiteral("数量"), 3},
        {"chdy4", QStringLiteral("外形尺寸"), 4}, {"chdy6", QStringLiteral("图纸编号"), 5},
    };
    return list;
}

bool captionOn(const char *key)
{
    return readTruthSetting(state().pt, QStringLiteral("Option3"), QString::fromLatin1(key));
}

Header readHeader(Worksheet &sheet, int top)
{
    Header h;
    h.values[0] = cellText(sheet, sheetRow(top, kTitleRow), colF);
    h.values[1] = cellText(sheet, sheetRow(top, kHeaderRow), colG);
    h.values[2] = cellText(sheet, sheetRow(top, kHeaderRow), colJ);
    h.values[3] = cellText(sheet, sheetRow(top, kHeaderRow), colI);
    h.values[4] = cellText(sheet, sheetRow(top, kHeaderRow), colL);
    h.values[5] = cellText(sheet, sheetRow(top, kDrawingNumberRow), colG);
    h.count = sheet.cellValue(sheetRow(top, kHeaderRow), colI);
    return h;
}

// I2 compared with the number 0: an empty cell is 0; a text that reads as a
// number is that number; any other text is a count that is not 0; an error
// value is no count.
bool countNotZero(const QVariant &count)
{
    if (isError(count))
        return false;
    if (!count.isValid() || count.isNull())
        return false;
    if (count.typeId() == QMetaType::QString) {
        const QString t = fx::vb::Trim(count.toString());
        if (t.isEmpty())
            return false;
        return !fx::vb::IsNumeric(t) || fx::vb::CDbl(t) != 0;
    }
    return fx::vb::CDbl(count) != 0;
}

// n from the number m of switches that are on: m / 2 rounded, halves to even.
int captionRows(int m)
{
    static const int n[] = {0, 0, 1, 2, 2, 2, 3};
    return n[qBound(0, m, 6)];
}

QString describe(const std::exception &e)
{
    const auto *vb = dynamic_cast<const fx::VbError *>(&e);
    return vb ? vb->description() : QString::fromUtf8(e.what());
}

void logLine(const QString &line) { appendErrorLine(state().errors.dyErr, line, kCrLf); }

class DrawingSheetRun {
public:
    DrawingSheetRun(Application &app, Workbook &out, Worksheet &outSheet) : m_app(app), m_out(out), m_outSheet(outSheet) {}

    // One taken page: its picture into slot k, then its captions.
    void take(Worksheet &source, int top, bool reselectSource)
    {
        const Header h = readHeader(source, top);
        const QString book = source.workbook() ? source.workbook()->name() : QString();
        const QString sheetName = source.name();

        bool hasPicture = false;
        try {
            hasPicture = CopyElevationPicture(top);
        } catch (const std::exception &e) {
            logLine(pictureFault(book, sheetName, top, e));
        }

        m_out.activate();
        m_outSheet.select();
        int m = 0;
        for (const Caption &c : captions())
            m += captionOn(c.key) ? 1 : 0;
        const int band = m_k / kSlotsPerBand;
        const int place = m_k % kSlotsPerBand;
        // The first band's anchor row is 0 when fewer than two captions are
        // on; it takes the sheet's first row then.
        const int anchorRow = std::max(1, kBandRows * band + captionRows(m));
        const int anchorColumn = kSlotColumns * place + 1;
        m_outSheet.cells(anchorRow, anchorColumn).select();
        try {
            PasteElevationPicture(anchorRow, anchorColumn, hasPicture);
            if (hasPicture)
                fitIntoSlot(band, anchorColumn);
        } catch (const std::exception &e) {
            logLine(pictureFault(book, sheetName, top, e));
            m_outSheet.cells(anchorRow, anchorColumn).select();
            PasteElevationPicture(anchorRow, anchorColumn, false);
        }
        m_captions = m;

        int c = 0;
        for (const Caption &cap : captions()) {
            if (!captionOn(cap.key))
                continue;
            const int row = kBandRows * band + kCaptionRow + c / 2;
            const int column = kSlotColumns * place + 2 * (c % 2) + 1;
            m_outSheet.cells(row, column).setValue(cap.text);
            m_outSheet.cells(row, column + 1).setValue(h.values[cap.value]);
            ++c;
        }

        if (reselectSource) {
            if (Workbook *b = source.workbook())
                b->activate();
            source.select();
        }
        ++m_k;
    }

    // The sheet prints landscape, fitted to one page across: a band's three
    // slots (fifteen columns, 720 points) on one page, the bands in window
    // order. Top and bottom margins of half an inch leave room for two bands
    // of six captions (35 rows, 498.75 points) on landscape A4.
    void setUpPages()
    {
        PageSetup ps = m_outSheet.pageSetup();
        ps.setOrientation(xlLandscape);
        ps.setTopMargin(36);
        ps.setBottomMargin(36);
        ps.setZoom(false);
        ps.setFitToPagesWide(1);
        ps.setFitToPagesTall(false);
    }

    // Page breaks between bands, so that a printed page holds whole bands:
    // the third caption row of a band lies in the next band's first row, and
    // the automatic page ends cut it off. A band starts a new page where it
    // would not end on the page of the bands before it.
    void keepBandsWhole()
    {
        const int bands = (m_k + kSlotsPerBand - 1) / kSlotsPerBand;
        const int rowsOfCaptions = (m_captions + 1) / 2;
        const double room = fx::excel::pageRoomHeight(m_outSheet);
        double pageTop = m_outSheet.cells(1, 1).top();
        for (int band = 1; band < bands; ++band) {
            const int first = kBandRows * band + captionRows(m_captions);
            const int last = kBandRows * band + kCaptionRow + std::max(0, rowsOfCaptions - 1);
            const Range lastRow = m_outSheet.cells(last, 1);
            if (lastRow.top() + lastRow.height() - pageTop > room) {
                m_outSheet.hPageBreaks().add(m_outSheet.cells(first, 1));
                pageTop = m_outSheet.cells(first, 1).top();
            }
        }
    }

private:
    // The pasted picture (the selection) is made smaller, keeping its
    // proportions, where it would reach the band's first caption row or the
    // next slot: no caption is covered, and a slot prints whole.
    void fitIntoSlot(int band, int anchorColumn)
    {
        Shape *picture = qobject_cast<Shape *>(m_app.selection().value<QObject *>());
        if (!picture || picture->height() <= 0 || picture->width() <= 0)
            return;
        const double bottom = m_outSheet.cells(kBandRows * band + kCaptionRow, 1).top() - kPictureOffset;
        const double right = m_outSheet.cells(1, anchorColumn + kSlotColumns).left() - kPictureOffset;
        const double scale = std::min({1.0, (bottom - picture->top()) / picture->height(),
                                       (right - picture->left()) / picture->width()});
        if (scale < 1 && scale > 0) {
            // Both sides, whether its aspect ratio is locked or not: a picture
            // pasted without the lock is as wide as set and must fit too.
            const double width = picture->width() * scale, height = picture->height() * scale;
            const bool lock = picture->lockAspectRatio();
            picture->setLockAspectRatio(false);
            picture->setWidth(width);
            picture->setHeight(height);
            picture->setLockAspectRatio(lock);
        }
    }

    static QString pictureFault(const QString &book, const QString &sheet, int top, const std::exception &e)
    {
        return QStringLiteral("文件:") + book + QStringLiteral("中,工作表:") + sheet + QStringLiteral("中,行:")
            + QString::number(top) + QStringLiteral("的门窗立面图无法复制:") + describe(e);
    }

    Application &m_app;
    Workbook &m_out;
    Worksheet &m_outSheet;
    int m_k = 0;
    int m_captions = 0;   // caption switches on at the last taken page
};

void runDrawingSheet(qint16 scope, const QString &workFolder)
{
    Application &app = storedApplication();
    const WalkStart start = WalkStart::remember(app);
    if (!start.sheet)
        throw fx::VbError::standard(13);

    Workbook *out = app.workbooks()->add();
    QPointer<Workbook> outGuard(out);
    out->saveAs(fx::joinPath(workFolder, QStringLiteral("\\") + kFileName), -4143);
    Worksheet *outSheet = out->sheet(QStringLiteral("Sheet1"));
    outSheet->setName(kSheetName);

    DrawingSheetRun run(app, *out, *outSheet);
    if (scope >= 0 && scope <= 2) {
        forEachSheet(start, scope, [&](Worksheet &sheet) {
            if (&sheet == outSheet)
                return;
            QString remembered;
            walkSheetPages(sheet, RowLimit::SixteenBit, [&](int top) {
                const QString number = windowNumber(sheet, top);
                const bool differs = number != remembered;
                const bool counts = countNotZero(sheet.cellValue(sheetRow(top, kHeaderRow), colI));
                if (!differs || !counts)
                    return;
                run.take(sheet, top, true);
                remembered = number;
            });
        });
    } else if (scope == 3) {
        if (selectStartSheet(start)) {
            const int top = PageTopRow(start.activeRow);
            if (framed(*start.sheet, top) && countNotZero(start.sheet->cellValue(sheetRow(top, kHeaderRow), colI)))
                run.take(*start.sheet, top, false);
        }
    }

    if (outGuard) {
        run.setUpPages();
        run.keepBandsWhole();
        out->activate();
        outSheet->select();
    }
}

} // namespace

bool CopyElevationPicture(int pageTopRow)
{
    Application &app = storedApplication();
    Worksheet *sheet = app.activeSheet();
    if (!sheet)
        throw fx::VbError::standard(91);
    const double pageTop = sheet->cells(pageTopRow, 1).top();
    const double nextTop = sheet->cells(summaries::checkedRow(pageTopRow + kPageRows), 1).top();
    Shapes shapes = sheet->shapes();
    const int n = shapes.count();
    for (int i = 1; i <= n; ++i) {
        Shape *shape = shapes.item(i);
        const QString name = shape->name();
        if (!name.startsWith(QStringLiteral("Object")) && !name.startsWith(QStringLiteral("Picture")))
            continue;
        if (shape->top() > pageTop && shape->top() + shape->height() < nextTop) {
            shape->select();
            shape->copy();
            return true;
        }
    }
    return false;
}

void PasteElevationPicture(int anchorRow, int anchorColumn, bool hasPicture)
{
    Application &app = storedApplication();
    Worksheet *sheet = app.activeSheet();
    if (!sheet)
        throw fx::VbError::standard(91);
    if (!hasPicture) {
        app.activeCell().setValue(QString());
        return;
    }
    sheet->paste();
    app.setCutCopyMode(false);
    Shape *picture = qobject_cast<Shape *>(app.selection().value<QObject *>());
    if (!picture)
        throw fx::VbError(438, QStringLiteral("对象不支持该属性或方法"));
    const Range anchor = sheet->cells(anchorRow, anchorColumn);
    picture->setTop(anchor.top() + kPictureOffset);
    picture->setLeft(anchor.left() + kPictureOffset);
    picture->setWidth(260);
    picture->setHeight(200);
    // Fill and outline as the recorded steps set them: an empty value for
    // Visible reads as false, and Solid makes the fill visible again.
    ShapeFill &fill = picture->fill();
    fill.setVisible(QVariant());
    fill.solid();
    fill.setForeSchemeColor(65);
    fill.transparency = 0.0;
    ShapeLine &line = picture->line();
    line.weight = 0.75;
    line.dashStyle = msoLineSolid;
    line.style = msoLineSingle;
    line.transparency = 0.0;
    line.setVisible(QVariant());
    line.setForeSchemeColor(64);
    line.backRgb = 0xFFFFFF;
}

void BuildWindowDrawingSheet(qint16 scope, const QString &workFolder)
{
    state().errors.dyErr.clear();
    try {
        runDrawingSheet(scope, workFolder);
    } catch (const std::exception &e) {
        summaries::recordJobError(e);
        logLine(QStringLiteral("窗号大样统计中止:") + describe(e));
    }
}

} // namespace fenwright
