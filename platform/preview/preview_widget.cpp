/*
 * Shows one page of a Document at a time. The toolbar buttons, the keys and the zoom box all go
 * through setPage or setZoom, which store m_page or m_zoom and call update_. update_ clamps the
 * page, refreshes the label and button states, and hands the page and its pixels per inch to
 * PageCanvas, which sizes itself to the page plus margins and paints it. The two fit zooms depend
 * on the scroll area's size, so a resize recomputes them. Printing and saving as PDF run from the
 * buttons through guardHandler.
 */
#include "preview_widget.h"
#include "common/paths.h"

#include "platform/preview/render.h"
#include "platform/ui/ui_services.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace fx::preview {

// Asks only when the file exists, with the second button as the default; any answer but Yes keeps
// the file.
bool confirmReplace(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    return ui().messageBox(QStringLiteral("文件%1已存在,要替换它吗?").arg(fx::shownPath(path)),
                           QStringLiteral("系统提示"), MsgButtons::YesNo, MsgIcon::Question, MsgDefault::Second)
        == MsgAnswer::Yes;
}

// The drawing surface: the current page on a grey desk, with a small margin.
class PageCanvas : public QWidget {
public:
    static constexpr int kMargin = 16;
    explicit PageCanvas(QWidget *parent) : QWidget(parent) {}
    // The size is rounded up to whole pixels: an 8.5 x 11 in page at 96 ppi is 816 x 1056, so the
    // canvas is fixed at 848 x 1088 with the margins.
    void setPage(const Page *page, double ppi)
    {
        m_pageModel = page;
        m_ppi = ppi;
        const QSize sz = page ? QSize(int(std::ceil(page->width() * ppi)), int(std::ceil(page->height() * ppi)))
                              : QSize(0, 0);
        setFixedSize(sz + QSize(2 * kMargin, 2 * kMargin));
        // Without a page there is nothing on the desk (the margins alone were a stray grey square).
        setVisible(page != nullptr);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (!m_pageModel)
            return;
        // The shadow, offset by 3 px, is filled before the paper so only its right and bottom
        // edges show; the translation puts paintPage's origin at the paper's corner, and the clip
        // keeps items that run past the page off the desk.
        const QRectF paper(kMargin, kMargin, m_pageModel->width() * m_ppi, m_pageModel->height() * m_ppi);
        p.fillRect(paper.translated(3, 3), QColor(64, 64, 64));
        p.fillRect(paper, Qt::white);
        p.translate(paper.topLeft());
        p.setClipRect(QRectF(QPointF(0, 0), paper.size()));
        paintPage(p, *m_pageModel, m_ppi);
    }

private:
    const Page *m_pageModel = nullptr;
    double m_ppi = 96;
};

namespace {

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

PreviewWidget::PreviewWidget(const Document *doc, QWidget *parent) : QWidget(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("PreviewWidget"));
    setFocusPolicy(Qt::StrongFocus);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    m_first = toolButton(this, "firstPage", QStringLiteral("|<"), QStringLiteral("第一页"));
    m_prev = toolButton(this, "prevPage", QStringLiteral("<"), QStringLiteral("上一页"));
    m_next = toolButton(this, "nextPage", QStringLiteral(">"), QStringLiteral("下一页"));
    m_last = toolButton(this, "lastPage", QStringLiteral(">|"), QStringLiteral("最后一页"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("pageLabel"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    // Each item's data is the zoom value: 0 fits the width, -1 the whole page, and the rest are
    // factors. setZoom finds the item by this data.
    m_zoomBox->addItem(QStringLiteral("页宽"), 0.0);
    m_zoomBox->addItem(QStringLiteral("整页"), -1.0);
    for (int pct : {50, 75, 100, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(pct), pct / 100.0);
    m_print = toolButton(this, "printPages", QStringLiteral("打印"), QStringLiteral("打印全部页"));
    m_pdf = toolButton(this, "savePdf", QStringLiteral("PDF"), QStringLiteral("另存为PDF文件"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_first, m_prev, m_label, m_next, m_last})
        bar->addWidget(w);
    bar->addSpacing(12);
    bar->addWidget(m_zoomBox);
    bar->addStretch(1);
    bar->addWidget(m_print);
    bar->addWidget(m_pdf);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageArea"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_canvas = new PageCanvas(m_scroll);
    m_scroll->setWidget(m_canvas);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addLayout(bar);
    v->addWidget(m_scroll, 1);

    connect(m_first, &QToolButton::clicked, this, [this] { setPage(1); });
    // On page 1 this asks for page 0, and setPage clamps it back to 1.
    connect(m_prev, &QToolButton::clicked, this, [this] { setPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setPage(m_page + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { setPage(pageCount()); });
    // activated fires only on the user's choice, so setZoom's setCurrentIndex does not call this
    // again.
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
    connect(m_print, &QToolButton::clicked, this, [this] { guardHandler([this] { printInteractive(); }); });
    connect(m_pdf, &QToolButton::clicked, this, [this] { guardHandler([this] { savePdfInteractive(); }); });
    update_();
}

// A null document counts as no pages, which disables every button.
int PreviewWidget::pageCount() const { return m_doc ? m_doc->pages().count() : 0; }

// Stores the page unclamped; update_ clamps it against the page count as it is now.
void PreviewWidget::refresh(int page)
{
    m_page = page;
    update_();
}

void PreviewWidget::setPage(int page)
{
    // The max(1, ...) keeps the range valid with no pages, where std::clamp needs a low bound no
    // higher than the high one.
    m_page = std::clamp(page, 1, std::max(1, pageCount()));
    update_();
    m_scroll->verticalScrollBar()->setValue(0);
}

void PreviewWidget::setZoom(double zoom)
{
    m_zoom = zoom;
    // A zoom not in the list, such as 1.25, leaves the box's choice as it was but is still used.
    const int idx = m_zoomBox->findData(zoom);
    if (idx >= 0)
        m_zoomBox->setCurrentIndex(idx);
    update_();
}

double PreviewWidget::pixelsPerInch() const
{
    const double screen = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // With a factor, 1.5 at 96 dpi gives 144 ppi; a fit zoom with no pages falls back to the
    // screen's dpi.
    if (m_zoom > 0 || pageCount() == 0)
        return screen * (m_zoom > 0 ? m_zoom : 1);
    // m_page may still be out of range after refresh, before update_ clamps it, so it is clamped
    // here too.
    const Page &pg = m_doc->pages().item(std::clamp(m_page, 1, pageCount()));
    // The room inside the scroll area, less a vertical scroll bar, which a
    // page fitted to the width usually needs.
    const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize avail = m_scroll->maximumViewportSize() -
                        QSize(2 * PageCanvas::kMargin + 4 + (m_zoom < 0 ? 0 : bar), 2 * PageCanvas::kMargin + 4);
    // For example, an 800 px wide viewport with a 17 px scroll bar leaves 800 - 53 = 747 px, which
    // gives about 87.9 ppi for an 8.5 in page. The floor of 8 keeps a tiny viewport from giving a
    // zero or negative scale.
    double ppi = avail.width() / pg.width();
    if (m_zoom < 0)
        ppi = std::min(ppi, avail.height() / pg.height());
    return std::max(ppi, 8.0);
}

void PreviewWidget::update_()
{
    const int n = pageCount();
    // The page count may have shrunk since m_page was set, as when a new layout has fewer pages.
    m_page = std::clamp(m_page, 1, std::max(1, n));
    m_label->setText(n ? QStringLiteral("第 %1 页 / 共 %2 页").arg(m_page).arg(n) : QStringLiteral("无页"));
    m_first->setEnabled(m_page > 1);
    m_prev->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < n);
    m_last->setEnabled(m_page < n);
    m_print->setEnabled(n > 0);
    m_pdf->setEnabled(n > 0);
    // pixelsPerInch runs after the clamp, so the fit zooms measure the page actually shown.
    m_canvas->setPage(n ? &m_doc->pages().item(m_page) : nullptr, pixelsPerInch());
}

void PreviewWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: setPage(m_page + 1); break;
    case Qt::Key_PageUp: setPage(m_page - 1); break;
    case Qt::Key_Home: setPage(1); break;
    case Qt::Key_End: setPage(pageCount()); break;
    // Only the four paging keys are accepted; End with no pages asks for page 0, which is clamped
    // to 1.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void PreviewWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the fit zooms (0 and -1) depend on the viewport's size.
    if (m_zoom <= 0)
        update_();
}

void PreviewWidget::savePdfInteractive()
{
    if (!m_doc || pageCount() == 0)
        return;
    QString name = ui().saveFileName(QStringLiteral("另存为PDF"), pdfStartPath(), QStringLiteral("PDF 文件 (*.pdf)"));
    if (name.isEmpty())
        return;
    // The suffix is added before confirmReplace, so "asked" is checked and written as "asked.pdf".
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    if (!confirmReplace(name))
        return;
    QString error;
    if (!savePdf(*m_doc, name, &error)) {
        ui().messageBox(QStringLiteral("当前错误:") + error, QStringLiteral("系统提示"), MsgButtons::OK,
                        MsgIcon::Exclamation);
        return;
    }
    ui().messageBox(QStringLiteral("PDF文件已保存:\n%1").arg(fx::shownPath(name)), QStringLiteral("系统提示"),
                    MsgButtons::OK, MsgIcon::Information);
}

QString PreviewWidget::pdfStartPath() const
{
    // The document's folder (made when missing, as the output folder is by
    // the runs that write there), else the home folder; with its name.
    QString folder = m_doc ? m_doc->saveFolder() : QString();
    // mkpath also succeeds on a folder that already exists; when it fails, the dialog starts in
    // the home folder.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QDir::homePath();
    const QString name = m_doc ? m_doc->saveName() : QString();
    // Without a save name, the dialog starts at the folder alone.
    return name.isEmpty() ? folder : QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

bool PreviewWidget::printInteractive()
{
    if (!m_doc || pageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // The page range choice is turned off because printDocument prints every page.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (ui().execDialog(&dialog) != QDialog::Accepted)
        return false;
    // A cancelled dialog returns false silently; only a failed print shows a message.
    if (!printDocument(*m_doc, printer)) {
        ui().messageBox(QStringLiteral("当前错误:打印失败"), QStringLiteral("系统提示"), MsgButtons::OK,
                        MsgIcon::Exclamation);
        return false;
    }
    return true;
}

} // namespace fx::preview
