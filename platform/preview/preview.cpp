/*
 * Holds the page model and at most one preview view, which setContainer builds inside the host's
 * layout and replaces on a new host; show redraws it from page 1.
 */
#include "preview.h"

#include "platform/preview/preview_widget.h"
#include "platform/ui/ui_services.h"

#include <QLayout>
#include <QVBoxLayout>

namespace fx::preview {

Preview::Preview() = default;

Preview::~Preview()
{
    delete m_view.data();
}

void Preview::setContainer(QWidget *host)
{
    if (host == m_host && m_view)
        return;
    delete m_view.data();
    m_host = host;
    if (!host)
        return;
    QLayout *layout = host->layout();
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    m_view = new PreviewWidget(&m_doc, host);
    layout->addWidget(m_view);
}

void Preview::show()
{
    if (m_view) {
        m_view->refresh(1);
        m_view->show();
    }
}

bool Preview::printPages()
{
    if (m_view)
        return m_view->printInteractive();
    // Without a container, a parentless view on the same document runs the print dialog and is
    // destroyed when the call returns.
    PreviewWidget view(&m_doc);
    return view.printInteractive();
}

void Preview::aboutBox()
{
    ui().messageBox(QStringLiteral("打印预览组件\n\n页面预览、打印和输出PDF文件。"), QStringLiteral("关于"),
                    MsgButtons::OK, MsgIcon::Information);
}

} // namespace fx::preview
