#pragma once
// The preview window: one page at a time, at a chosen zoom, with buttons to
// go through the pages, print them and save them as a PDF file.
#include "platform/preview/page_model.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace fx::preview {

class PageCanvas;

// Before a file is replaced: true when the path names no file yet, or when
// the user agrees to replace it.
bool confirmReplace(const QString &path);

class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWidget(const Document *doc, QWidget *parent = nullptr);

    // Re-reads the pages (after a new layout) and shows the given page.
    void refresh(int page = 1);
    int currentPage() const { return m_page; }
    int pageCount() const;
    void setPage(int page);
    // Zoom as a factor of the page's real size; 0 fits the page's width, -1 the whole page.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // Pixels per inch the page is drawn with now.
    double pixelsPerInch() const;

    // Asks for a file name, starting at pdfStartPath, and writes the pages as
    // PDF (asking before a file is replaced); then names the file written.
    void savePdfInteractive();
    // The document's save folder and name (Document::setSaveSuggestion) as a
    // path to a .pdf file; the home folder without a save folder.
    QString pdfStartPath() const;
    // Print dialog, then every page; false when cancelled or failed.
    bool printInteractive();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void update_();
    const Document *m_doc;
    int m_page = 1;
    double m_zoom = 0;
    QToolButton *m_first, *m_prev, *m_next, *m_last, *m_print, *m_pdf;
    QLabel *m_label;
    QComboBox *m_zoomBox;
    QScrollArea *m_scroll;
    PageCanvas *m_canvas;
};

} // namespace fx::preview
