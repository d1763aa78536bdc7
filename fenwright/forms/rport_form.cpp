/*
 * Shows, saves and prints the error log in a non-modal viewer. The constructor builds a File menu
 * with save, print and close, and a read-only plain-text box. load() copies the log kept in
 * state().ownLog into the box with its line ends made uniform. save() writes the box text as a GBK
 * file with CR LF line ends; print() sends it to the default printer with one-inch margins.
 * showErrorReport keeps at most one viewer in state().RportForm and reloads it when it is already
 * open.
 */
#include "rport_form.h"

#include "common/gbk.h"
#include "common/vb.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/modules/prepare_save.h"
#include "fenwright/modules/shared_state.h"
#include "platform/preview/fonts.h"
#include "platform/preview/pdf_text.h"
#include "platform/ui/ui_services.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QVBoxLayout>

namespace fenwright {

namespace {
const QString kTitle = QStringLiteral("系统提示");
}

RportForm::RportForm() : FormBase(QStringLiteral("RportForm"))
{
    setWindowTitle(QStringLiteral("错误报告"));
    // Closing deletes the viewer; the QPointer slot in shared state then reads null, so
    // showErrorReport builds a new one next time.
    setAttribute(Qt::WA_DeleteOnClose);
    // Esc ends the window as its close box does.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    resize(600, 420);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    File = bar->addMenu(QStringLiteral("文件&F"));
    File->setObjectName(QStringLiteral("File"));
    FileSave = File->addAction(QStringLiteral("保存"));
    FileSave->setObjectName(QStringLiteral("FileSave"));
    FileSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    File->addSeparator();
    FilePrint = File->addAction(QStringLiteral("打印"));
    FilePrint->setObjectName(QStringLiteral("FilePrint"));
    File->addSeparator();
    FileClose = File->addAction(QStringLiteral("关闭"));
    FileClose->setObjectName(QStringLiteral("FileClose"));
    FileClose->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));

    RtBox = new QTextEdit(this);
    RtBox->setObjectName(QStringLiteral("RtBox"));
    RtBox->setReadOnly(true);
    RtBox->setAcceptRichText(false);
    // Without wrapping, each log line stays on one screen line and long lines scroll sideways.
    RtBox->setLineWrapMode(QTextEdit::NoWrap);
    layout->addWidget(RtBox);

    connect(FileSave, &QAction::triggered, this, [this] { fx::guardHandler([this] { save(); }); });
    connect(FilePrint, &QAction::triggered, this, [this] { print(); });
    connect(FileClose, &QAction::triggered, this, [this] { close(); });
}

void RportForm::load()
{
    // The log this program wrote: log.txt may hold another program's since.
    if (!state().ownLog)
        throw fx::VbError::standard(53);
    QString text = *state().ownLog;
    // One line per CR or CR LF, as the log's texts join their lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    RtBox->setPlainText(text);
}

QString ShowSave(const QString &title, const QString &filter, const QString &initialFolder)
{
    // An empty filter falls back to text files plus all files.
    const QString f = filter.isEmpty() ? QStringLiteral("Text Files (*.txt);;All Files (*.*)") : filter;
    const QString dir = QFileInfo(initialFolder).isDir() ? initialFolder : QDir::currentPath();
    return fx::ui().saveFileName(title, dir, f);
}

void RportForm::save()
{
    QString path = ShowSave(QStringLiteral("保存报告"), QStringLiteral("文本文件 (*.txt);;所有类型 (*.*)"),
                            QStringLiteral("C:\\"));
    // An empty path means the dialog was cancelled; the user is asked to pick a name and nothing
    // is written.
    if (path.isEmpty()) {
        fx::ui().messageBox(QStringLiteral("请选择要保存的文件名后重试!"), kTitle, fx::MsgButtons::OK,
                            fx::MsgIcon::Exclamation);
        return;
    }
    // Only a path with no suffix gets one: "report" becomes "report.txt", while "report.log" is
    // kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    // The overwrite question defaults to its second button, so Enter does not overwrite; any
    // answer but Yes returns without writing.
    if (QFileInfo::exists(path)
        && fx::ui().messageBox(path + QStringLiteral("已经存在!是否覆盖?"), kTitle, fx::MsgButtons::YesNo,
                               fx::MsgIcon::Question, fx::MsgDefault::Second)
            != fx::MsgAnswer::Yes)
        return;
    QString text = RtBox->toPlainText();
    // The box holds LF line ends, so they are turned back into CR LF for the file; a failed write
    // raises error 75 to fx::guardHandler from the menu connection.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (!fx::writeGbkFile(path, text))
        throw fx::VbError::standard(75);
}

void PrintRichText(QTextEdit *box, int left, int top, int right, int bottom, QPrinter &printer)
{
    // Full-page mode makes the margins count from the paper's edge. Each margin is twips / 1440
    // inches times the printer dpi, so 1440 twips at 600 dpi gives 600 device pixels.
    printer.setFullPage(true);
    // A clone is laid out and has its fonts changed, so the text on screen is left untouched; the
    // unique_ptr frees the clone on return.
    std::unique_ptr<QTextDocument> doc(box->document()->clone());
    fx::preview::usePlainGlyphs(*doc);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const double dpiX = printer.logicalDpiX(), dpiY = printer.logicalDpiY();
    // The layout uses the printer as its paint device so text is measured at printer resolution,
    // and the page is the whole paper in device pixels.
    doc->documentLayout()->setPaintDevice(&printer);
    doc->setPageSize(paper.size());
    QTextFrameFormat fmt = doc->rootFrame()->frameFormat();
    fmt.setLeftMargin(left / 1440.0 * dpiX);
    fmt.setRightMargin(right / 1440.0 * dpiX);
    fmt.setTopMargin(top / 1440.0 * dpiY);
    fmt.setBottomMargin(bottom / 1440.0 * dpiY);
    doc->rootFrame()->setFrameFormat(fmt);
    doc->print(&printer);
    // Printed to a PDF file: its Chinese text is made searchable and copyable.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        fx::preview::repairPdfTextFile(printer.outputFileName());
}

void RportForm::print()
{
    try {
        // A missing default printer raises 482 at once. VbErrors from here are shown by
        // showCurrentError instead of leaving print().
        if (QPrinterInfo::defaultPrinter().isNull())
            throw fx::VbError(482, QStringLiteral("打印机错误"));
        QPrinter printer;
        // 1440 twips make one inch on each side.
        PrintRichText(RtBox, 1440, 1440, 1440, 1440, printer);
    } catch (const fx::VbError &e) {
        showCurrentError(e.description(), true);
    }
}

void showErrorReport()
{
    QPointer<QDialog> &slot = state().RportForm;
    // An open viewer is reloaded and brought forward; if load throws, showWindow is not reached.
    if (slot) {
        static_cast<RportForm *>(slot.data())->load();
        fx::ui().showWindow(slot);
        return;
    }
    std::unique_ptr<RportForm> form(new RportForm);
    form->load();
    slot = form.release();
    fx::ui().showWindow(slot);
}

} // namespace fenwright
