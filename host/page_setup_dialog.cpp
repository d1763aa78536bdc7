/*
 * Builds a four-tab page-setup dialog for one worksheet and writes the values back to the sheet;
 * it also runs Print Preview and Print for that sheet. The constructor fills the controls from the
 * sheet's PageSetup, and only apply() writes them back. apply() first tries the print-area and
 * title references on the sheet, then sets every value. OK and Print Preview both go through
 * apply() and close only when it succeeds; Preview also sets the flag that pageSetupOfActiveSheet
 * reads before going on to printPreviewOfSheet. The free functions lay the sheet out into a
 * preview document and hand it to the application's print target, asking for a printer first when
 * that target is the system's.
 */
#include "page_setup_dialog.h"

#include "platform/excel/application.h"
#include "platform/excel/sheet_print.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"

#include "common/vb.h"
#include "platform/preview/render.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/text_box.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace fx::shell {

namespace {

// One title is shared by the dialog window and every message apply() shows.
const QString kTitle = QStringLiteral("页面设置");

// Paper sizes offered, by their size codes.
const QList<QPair<int, QString>> &papers()
{
    static const QList<QPair<int, QString>> list = {
        {9, QStringLiteral("A4")}, {8, QStringLiteral("A3")}, {11, QStringLiteral("A5")},
        {13, QStringLiteral("B5 (JIS)")}, {12, QStringLiteral("B4 (JIS)")}, {1, QStringLiteral("Letter")},
        {5, QStringLiteral("Legal")}};
    return list;
}

// There are 72 points per inch and 2.54 cm per inch, so about 28.35 points per centimetre. A
// 72-point margin shows as 2.54 cm, and 1 cm entered is stored as about 28.35 points.
constexpr double kPointsPerCm = 72 / 2.54;

// Takes a margin in points and shows it in centimetres, limited to 0–40 cm with two decimals and
// 0.1 cm steps. The object name makes the box findable by name.
QDoubleSpinBox *marginBox(QWidget *parent, const char *name, double points)
{
    auto *b = new QDoubleSpinBox(parent);
    b->setObjectName(QLatin1String(name));
    b->setRange(0, 40);
    b->setDecimals(2);
    b->setSingleStep(0.1);
    b->setSuffix(QStringLiteral(" 厘米"));
    b->setValue(points / kPointsPerCm);
    return b;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &text)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    fx::setBoxText(e, text);
    return e;
}

} // namespace

// The dialog and every control get an object name, so each can be found by name rather than by
// position.
PageSetupDialog::PageSetupDialog(excel::Worksheet *sheet, QWidget *parent) : QDialog(parent), m_sheet(sheet)
{
    setObjectName(QStringLiteral("PageSetupForm"));
    setWindowTitle(kTitle);
    // The page setup is read once here; from then on the controls hold the values until apply()
    // writes them.
    const excel::PageSetup ps = sheet->pageSetup();
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));

    // Page.
    auto *page = new QWidget(tabs);
    auto *pageLayout = new QVBoxLayout(page);
    auto *orient = new QGroupBox(QStringLiteral("方向"), page);
    auto *orientRow = new QHBoxLayout(orient);
    m_portrait = new QRadioButton(QStringLiteral("纵向(&T)"), orient);
    m_portrait->setObjectName(QStringLiteral("portrait"));
    m_landscape = new QRadioButton(QStringLiteral("横向(&L)"), orient);
    m_landscape->setObjectName(QStringLiteral("landscape"));
    (ps.orientation() == excel::xlLandscape ? m_landscape : m_portrait)->setChecked(true);
    orientRow->addWidget(m_portrait);
    orientRow->addWidget(m_landscape);
    orientRow->addStretch(1);
    pageLayout->addWidget(orient);

    auto *scaling = new QGroupBox(QStringLiteral("缩放"), page);
    auto *grid = new QGridLayout(scaling);
    m_zoomMode = new QRadioButton(QStringLiteral("缩放比例(&A):"), scaling);
    m_zoomMode->setObjectName(QStringLiteral("zoomMode"));
    m_fitMode = new QRadioButton(QStringLiteral("调整为(&F):"), scaling);
    m_fitMode->setObjectName(QStringLiteral("fitMode"));
    m_zoom = new QSpinBox(scaling);
    m_zoom->setObjectName(QStringLiteral("zoom"));
    m_zoom->setRange(10, 400);
    m_zoom->setSuffix(QStringLiteral(" %"));
    const QVariant zoom = ps.zoom();
    // A zoom that reads as a bool means the sheet is in fit-to-pages mode. The zoom box then shows
    // 100, and fit mode is checked below instead of zoom mode.
    m_zoom->setValue(zoom.typeId() == QMetaType::Bool ? 100 : zoom.toInt());
    m_wide = new QSpinBox(scaling);
    m_wide->setObjectName(QStringLiteral("pagesWide"));
    // Zero shows the special-value text. A bool read from the page setup maps to 0, and apply()
    // writes 0 back as false.
    m_wide->setRange(0, 32767);
    m_wide->setSpecialValueText(QStringLiteral("自动"));
    m_wide->setValue(ps.fitToPagesWide().typeId() == QMetaType::Bool ? 0 : ps.fitToPagesWide().toInt());
    m_tall = new QSpinBox(scaling);
    m_tall->setObjectName(QStringLiteral("pagesTall"));
    m_tall->setRange(0, 32767);
    m_tall->setSpecialValueText(QStringLiteral("自动"));
    m_tall->setValue(ps.fitToPagesTall().typeId() == QMetaType::Bool ? 0 : ps.fitToPagesTall().toInt());
    (zoom.typeId() == QMetaType::Bool ? m_fitMode : m_zoomMode)->setChecked(true);
    grid->addWidget(m_zoomMode, 0, 0);
    grid->addWidget(m_zoom, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("正常尺寸"), scaling), 0, 2, 1, 3);
    grid->addWidget(m_fitMode, 1, 0);
    grid->addWidget(m_wide, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("页宽"), scaling), 1, 2);
    grid->addWidget(m_tall, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("页高"), scaling), 1, 4);
    // The group keeps the two scaling modes exclusive of each other.
    auto *scaleGroup = new QButtonGroup(this);
    scaleGroup->addButton(m_zoomMode);
    scaleGroup->addButton(m_fitMode);
    pageLayout->addWidget(scaling);

    auto *paperRow = new QFormLayout;
    m_paper = new QComboBox(page);
    m_paper->setObjectName(QStringLiteral("paper"));
    for (const auto &[code, name] : papers())
        m_paper->addItem(name, code);
    // A paper size not in the list is added as an extra item carrying its own code. The combo can
    // then show it, and apply() writes the same code back unchanged; a sheet with code 70, for
    // example, gets a last item labelled with 70.
    int at = m_paper->findData(ps.paperSize());
    if (at < 0) {
        m_paper->addItem(QStringLiteral("纸张 %1").arg(ps.paperSize()), ps.paperSize());
        at = m_paper->count() - 1;
    }
    m_paper->setCurrentIndex(at);
    paperRow->addRow(QStringLiteral("纸张大小(&Z):"), m_paper);
    pageLayout->addLayout(paperRow);
    pageLayout->addStretch(1);
    tabs->addTab(page, QStringLiteral("页面"));

    // Margins.
    auto *margins = new QWidget(tabs);
    auto *mForm = new QFormLayout(margins);
    m_top = marginBox(margins, "topMargin", ps.topMargin());
    m_bottom = marginBox(margins, "bottomMargin", ps.bottomMargin());
    m_left = marginBox(margins, "leftMargin", ps.leftMargin());
    m_right = marginBox(margins, "rightMargin", ps.rightMargin());
    m_header = marginBox(margins, "headerMargin", ps.headerMargin());
    m_footer = marginBox(margins, "footerMargin", ps.footerMargin());
    mForm->addRow(QStringLiteral("上(&T):"), m_top);
    mForm->addRow(QStringLiteral("下(&B):"), m_bottom);
    mForm->addRow(QStringLiteral("左(&L):"), m_left);
    mForm->addRow(QStringLiteral("右(&R):"), m_right);
    mForm->addRow(QStringLiteral("页眉(&A):"), m_header);
    mForm->addRow(QStringLiteral("页脚(&F):"), m_footer);
    tabs->addTab(margins, QStringLiteral("页边距"));

    // Header and footer.
    auto *hf = new QWidget(tabs);
    auto *hfForm = new QFormLayout(hf);
    // The three arrays run left, centre, right, so index i pairs an object name, the current text
    // and a label part. m_headers and m_footers keep that order, which apply() relies on when
    // writing the sections.
    const char *headerNames[3] = {"leftHeader", "centerHeader", "rightHeader"};
    const char *footerNames[3] = {"leftFooter", "centerFooter", "rightFooter"};
    const QString headers[3] = {ps.leftHeader(), ps.centerHeader(), ps.rightHeader()};
    const QString footers[3] = {ps.leftFooter(), ps.centerFooter(), ps.rightFooter()};
    const QString parts[3] = {QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")};
    for (int i = 0; i < 3; ++i) {
        m_headers[i] = lineEdit(hf, headerNames[i], headers[i]);
        hfForm->addRow(QStringLiteral("页眉（%1）:").arg(parts[i]), m_headers[i]);
    }
    for (int i = 0; i < 3; ++i) {
        m_footers[i] = lineEdit(hf, footerNames[i], footers[i]);
        hfForm->addRow(QStringLiteral("页脚（%1）:").arg(parts[i]), m_footers[i]);
    }
    // Plain text format makes the field codes appear exactly as typed here.
    auto *codes = new QLabel(QStringLiteral("&P 页码，&N 总页数，&D 日期，&T 时间，&F 文件名，&A 工作表名"), hf);
    codes->setTextFormat(Qt::PlainText);
    hfForm->addRow(codes);
    tabs->addTab(hf, QStringLiteral("页眉/页脚"));

    // Sheet.
    auto *sh = new QWidget(tabs);
    auto *shForm = new QFormLayout(sh);
    m_area = lineEdit(sh, "printArea", ps.printArea());
    m_titleRows = lineEdit(sh, "printTitleRows", ps.printTitleRows());
    m_titleColumns = lineEdit(sh, "printTitleColumns", ps.printTitleColumns());
    shForm->addRow(QStringLiteral("打印区域(&A):"), m_area);
    shForm->addRow(QStringLiteral("顶端标题行(&R):"), m_titleRows);
    shForm->addRow(QStringLiteral("左端标题列(&C):"), m_titleColumns);
    tabs->addTab(sh, QStringLiteral("工作表"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    QPushButton *preview = buttons->addButton(QStringLiteral("打印预览(&W)"), QDialogButtonBox::ActionRole);
    preview->setObjectName(QStringLiteral("previewButton"));
    // OK closes only when apply() succeeded. On a refused value the message has already been
    // shown, and the dialog stays open with the user's input.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (apply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Preview applies in the same way, then sets m_preview before closing as Accepted;
    // previewAsked() reports that flag.
    connect(preview, &QPushButton::clicked, this, [this] {
        if (apply()) {
            m_preview = true;
            accept();
        }
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

bool PageSetupDialog::apply()
{
    // The sheet's PageSetup is fetched again, so the writes go to the sheet's current setup.
    excel::PageSetup ps = m_sheet->pageSetup();
    // Checked first, so that nothing is written when one value is refused.
    try {
        // Each reference is resolved with range() only to test it, with '$' removed first, so
        // "$A$1:$H$30" is tried as "A1:H30". An empty field is not tested and is later written as
        // empty.
        if (!m_area->text().trimmed().isEmpty())
            m_sheet->range(m_area->text().trimmed().remove('$'));
        for (QLineEdit *e : {m_titleRows, m_titleColumns}) {
            QString t = e->text().trimmed().remove('$');
            if (!t.isEmpty())
                m_sheet->range(t.contains(':') ? t : t + ':' + t);
        }
    } catch (const VbError &) {
        // A refused reference gives one message and returns false before any value has been
        // written.
        ui().messageBox(QStringLiteral("引用无效：请输入如 $A$1:$H$30 的打印区域、如 $1:$2 的标题行或如 $A:$B 的标题列。"), kTitle,
                        MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    // Values are written in the order below. A VbError from a setter stops the sequence there and
    // shows its description, so the setters before the failing one have already taken effect.
    try {
        ps.setOrientation(m_landscape->isChecked() ? excel::xlLandscape : excel::xlPortrait);
        ps.setPaperSize(m_paper->currentData().toInt());
        // In fit mode the zoom is set to false first, then each page count, with 0 written as
        // false. In zoom mode only the percentage is written, and the fit counts are left as they
        // were.
        if (m_fitMode->isChecked()) {
            ps.setZoom(false);
            ps.setFitToPagesWide(m_wide->value() > 0 ? QVariant(m_wide->value()) : QVariant(false));
            ps.setFitToPagesTall(m_tall->value() > 0 ? QVariant(m_tall->value()) : QVariant(false));
        } else {
            ps.setZoom(m_zoom->value());
        }
        // Centimetres go back to points, so 2.00 cm is stored as about 56.69 points.
        ps.setTopMargin(m_top->value() * kPointsPerCm);
        ps.setBottomMargin(m_bottom->value() * kPointsPerCm);
        ps.setLeftMargin(m_left->value() * kPointsPerCm);
        ps.setRightMargin(m_right->value() * kPointsPerCm);
        ps.setHeaderMargin(m_header->value() * kPointsPerCm);
        ps.setFooterMargin(m_footer->value() * kPointsPerCm);
        ps.setLeftHeader(m_headers[0]->text());
        ps.setCenterHeader(m_headers[1]->text());
        ps.setRightHeader(m_headers[2]->text());
        ps.setLeftFooter(m_footers[0]->text());
        ps.setCenterFooter(m_footers[1]->text());
        ps.setRightFooter(m_footers[2]->text());
        // The three references are written as typed, '$' signs included.
        ps.setPrintArea(m_area->text());
        ps.setPrintTitleRows(m_titleRows->text());
        ps.setPrintTitleColumns(m_titleColumns->text());
    } catch (const VbError &e) {
        ui().messageBox(e.description(), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    return true;
}

namespace {

// This gate is shared by all three commands: a null sheet or a chart sheet gets a message and
// false.
bool haveSheet(excel::Worksheet *sheet)
{
    if (sheet && !sheet->isChartSheet())
        return true;
    ui().messageBox(QStringLiteral("没有可打印的工作表。"), QStringLiteral("打印"), MsgButtons::OK, MsgIcon::Information);
    return false;
}

void nothingToPrint()
{
    ui().messageBox(QStringLiteral("未发现打印内容。"), QStringLiteral("打印"), MsgButtons::OK, MsgIcon::Information);
}

} // namespace

// The dialog runs through ui().execDialog, so the installed ui service decides how it is shown;
// under main's script mode that service is the scripted UI.
void pageSetupOfActiveSheet(excel::Worksheet *sheet, QWidget *parent)
{
    if (!haveSheet(sheet))
        return;
    PageSetupDialog dialog(sheet, parent);
    // Preview follows only when the dialog was accepted through its Preview button; plain OK only
    // applies the values.
    if (ui().execDialog(&dialog) == QDialog::Accepted && dialog.previewAsked())
        printPreviewOfSheet(sheet);
}

void printPreviewOfSheet(excel::Worksheet *sheet)
{
    if (!haveSheet(sheet))
        return;
    try {
        preview::Document doc;
        // A zero result from the layout shows the no-content message, and no preview opens.
        if (excel::layoutSheets({sheet}, doc) == 0)
            return nothingToPrint();
        excel::suggestSaving(doc, *sheet->workbook());
        // The preview is titled with the workbook's name.
        sheet->application()->printTarget()->preview(doc, sheet->workbook()->name());
    } catch (const VbError &e) {
        // A VbError from the layout or the preview becomes a message instead of reaching the
        // caller.
        ui().messageBox(e.description(), QStringLiteral("打印"), MsgButtons::OK, MsgIcon::Exclamation);
    }
}

void printSheet(excel::Worksheet *sheet)
{
    if (!haveSheet(sheet))
        return;
    try {
        preview::Document doc;
        if (excel::layoutSheets({sheet}, doc) == 0)
            return nothingToPrint();
        excel::PrintTarget *target = sheet->application()->printTarget();
        // A print target other than the system one gets the document directly, with no printer
        // dialog.
        if (!dynamic_cast<excel::SystemPrintTarget *>(target)) {
            target->print(doc, sheet->workbook()->name(), 1, true);
            return;
        }
        // On the system's printers the user chooses the printer and the copies first.
        if (QPrinterInfo::availablePrinters().isEmpty())
            throw VbError(1004, QStringLiteral("没有安装打印机，无法打印。请先在系统中添加打印机。"));
        // The printer job is named after the workbook. The dialog runs through ui().execDialog,
        // and cancelling it ends with nothing printed.
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(sheet->workbook()->name());
        QPrintDialog dialog(&printer);
        dialog.setObjectName(QStringLiteral("PrintDialog"));
        dialog.setWindowTitle(QStringLiteral("打印"));
        if (ui().execDialog(&dialog) != QDialog::Accepted)
            return;
        // A false result from printDocument becomes a VbError. The same catch as the no-printer
        // case then reports it in a message.
        if (!preview::printDocument(doc, printer))
            throw VbError(1004, QStringLiteral("打印“%1”时出错：打印机没有接受该作业。").arg(sheet->workbook()->name()));
    } catch (const VbError &e) {
        ui().messageBox(e.description(), QStringLiteral("打印"), MsgButtons::OK, MsgIcon::Exclamation);
    }
}

} // namespace fx::shell
