#pragma once
// The print-preview component the programs create (Barprint, Plateprint, the
// quotation): a page model plus a preview window placed into a host widget
// (its Container). Layouts draw on pages(); Show() displays them with page
// navigation and zoom; PrintPages() prints them; the window can save them as
// a PDF file.
#include "platform/preview/page_model.h"
#include "platform/preview/preview_widget.h"

#include <QPointer>

class QWidget;

namespace fx::preview {

class Preview {
public:
    Preview();
    ~Preview();
    Preview(const Preview &) = delete;
    Preview &operator=(const Preview &) = delete;

    // Container: the pages are shown inside this widget (which gets a layout
    // holding the preview view). Setting the same host again changes nothing.
    void setContainer(QWidget *host);
    QWidget *container() const { return m_host; }

    void cls() { m_doc.cls(); }
    Pages &pages() { return m_doc.pages(); }
    Document &document() { return m_doc; }
    const Document &document() const { return m_doc; }
    Page &activePage() { return m_doc.pages().activePage(); }

    // Show: the view displays the pages from the first one.
    void show();
    // PrintPages: every page, on a printer chosen in the print dialog.
    // False when cancelled or when printing failed.
    bool printPages();
    // AboutBox: the component's own about box.
    void aboutBox();

    PreviewWidget *view() const { return m_view; }

private:
    Document m_doc;
    QPointer<QWidget> m_host;
    QPointer<PreviewWidget> m_view;
};

} // namespace fx::preview
