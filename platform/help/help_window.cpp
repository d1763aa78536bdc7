/*
 * Builds and runs the manual's window: a contents tree and a search pane in tabs beside a
 * QTextBrowser, with back, forward, contents-page and print actions. Every way of choosing a page
 * ends in showPage, which resolves the name against the manual's folder and loads it, and the
 * browser's sourceChanged keeps the tree's selection on the page shown. g_window holds the one
 * window per process, which is deleted on close, so the next instance() builds a fresh one.
 * followModalDialog and eventFilter together keep the window the transient of whichever modal
 * dialog is open.
 */
#include "platform/help/help_window.h"
#include "platform/help/help.h"
#include "platform/preview/fonts.h"
#include "platform/preview/pdf_text.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace fx::help {

namespace {
// This guarded pointer turns null when the window, which is deleted on close, goes away.
QPointer<HelpWindow> g_window;
}

HelpWindow::HelpWindow(const QString &folder, QWidget *parent) : QMainWindow(parent), m_folder(folder)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Fenestrix 使用手册"));
    resize(1000, 700);

    m_browser = new QTextBrowser;
    m_browser->setObjectName(QStringLiteral("page"));
    m_browser->setOpenExternalLinks(true);
    // Relative links and pictures resolve against the manual's folder; external links open outside
    // this window.
    m_browser->setSearchPaths({m_folder});

    m_contents = new QTreeWidget;
    m_contents->setObjectName(QStringLiteral("contents"));
    m_contents->setHeaderHidden(true);
    // Both activation and a single click open the page, so one click in the tree is enough.
    connect(m_contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        showPage(item->data(0, Qt::UserRole).toString());
    });
    connect(m_contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        showPage(item->data(0, Qt::UserRole).toString());
    });

    auto *searchPane = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchPane);
    searchLayout->addWidget(new QLabel(QStringLiteral("要查找的词(多个词用空格分开):")));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("searchText"));
    searchLayout->addWidget(m_search);
    auto *go = new QPushButton(QStringLiteral("查找"));
    searchLayout->addWidget(go);
    m_results = new QListWidget;
    m_results->setObjectName(QStringLiteral("searchResults"));
    searchLayout->addWidget(m_results);
    connect(go, &QPushButton::clicked, this, &HelpWindow::runSearch);
    connect(m_search, &QLineEdit::returnPressed, this, &HelpWindow::runSearch);
    connect(m_results, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        showPage(item->data(Qt::UserRole).toString());
    });
    connect(m_results, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        showPage(item->data(Qt::UserRole).toString());
    });

    auto *tabs = new QTabWidget;
    tabs->addTab(m_contents, QStringLiteral("目录"));
    tabs->addTab(searchPane, QStringLiteral("搜索"));

    auto *split = new QSplitter;
    split->addWidget(tabs);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 740});
    setCentralWidget(split);

    QToolBar *bar = addToolBar(QStringLiteral("帮助"));
    bar->setObjectName(QStringLiteral("helpBar"));
    bar->setMovable(false);
    m_back = bar->addAction(QStringLiteral("后退"), m_browser, &QTextBrowser::backward);
    m_back->setShortcut(QKeySequence::Back);
    m_forward = bar->addAction(QStringLiteral("前进"), m_browser, &QTextBrowser::forward);
    m_forward->setShortcut(QKeySequence::Forward);
    bar->addAction(QStringLiteral("目录页"), this, [this] { showPage(QStringLiteral("index.html")); });
    QAction *printAction = bar->addAction(QStringLiteral("打印"), this, &HelpWindow::print);
    printAction->setShortcut(QKeySequence::Print);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    // Back, forward and links inside a page change the source without going through showPage; this
    // keeps the tree in step for them too.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] { selectCurrentInContents(); });

    loadContents();
}

void HelpWindow::loadContents()
{
    QList<QTreeWidgetItem *> parents;
    for (const ContentsEntry &e : readContents(m_folder)) {
        // parents is a stack of open ancestors: for level L, deeper entries are dropped and the
        // last one left is the parent. Levels 0,1,2,1 give a, then b under a, c under b and d
        // under a. A jump from 0 to 2 only nests one level deeper.
        while (parents.size() > e.level)
            parents.removeLast();
        QTreeWidgetItem *item = parents.isEmpty() ? new QTreeWidgetItem(m_contents)
                                                  : new QTreeWidgetItem(parents.last());
        item->setText(0, e.title);
        item->setData(0, Qt::UserRole, e.file);
        parents.append(item);
    }
    m_contents->expandAll();
}

void HelpWindow::selectCurrentInContents()
{
    // Only the bare file name is compared with each entry's file, and the first match wins. When
    // nothing matches, the previous selection stays.
    const QString current = QFileInfo(m_browser->source().toLocalFile()).fileName();
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == current) {
            m_contents->setCurrentItem(*it);
            return;
        }
    }
}

void HelpWindow::showPage(const QString &path)
{
    // Relative names are taken inside the manual's folder, which is how the contents entries and
    // the contents-page action give them.
    const QString file = QFileInfo(path).isAbsolute() ? path : QDir(m_folder).filePath(path);
    m_browser->setSource(QUrl::fromLocalFile(file));
    selectCurrentInContents();
}

void HelpWindow::runSearch()
{
    m_results->clear();
    const QStringList files = searchPages(m_folder, m_search->text());
    const QList<ContentsEntry> entries = readContents(m_folder);
    for (const QString &f : files) {
        QString title = f;
        // Each result is titled with the title of its first contents entry; a file without an
        // entry shows its own name.
        for (const ContentsEntry &e : entries)
            if (e.file == f) {
                title = e.title;
                break;
            }
        auto *item = new QListWidgetItem(title, m_results);
        item->setData(Qt::UserRole, f);
    }
    // The placeholder appears only for a non-blank query and carries no page data.
    if (files.isEmpty() && !m_search->text().trimmed().isEmpty())
        new QListWidgetItem(QStringLiteral("(没有找到含这些词的页面)"), m_results);
}

void HelpWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The dialog is parented to this window, which lets followModalDialog tell it apart from other
    // modal dialogs.
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印帮助页面"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer);
}

bool HelpWindow::printTo(QPrinter &printer)
{
    fx::preview::usePlainGlyphs(*m_browser->document());
    m_browser->document()->print(&printer);
    // Printed to a PDF file: its Chinese text is made searchable and copyable.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return fx::preview::repairPdfTextFile(printer.outputFileName());
    // Paper printers and unnamed outputs have nothing to repair, so they always count as done.
    return true;
}

void HelpWindow::showInFront()
{
    // The transient parent is set before show, so the window comes up above an open modal dialog
    // and is not blocked by it.
    followModalDialog();
    show();
    raise();
    activateWindow();
}

void HelpWindow::followModalDialog()
{
    // A modal dialog blocks every window but its own: the help window is
    // made the transient of the dialog on top so that it stays usable and in
    // front of it. When that dialog closes, the next one (or none) takes it.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == this || (modal && modal->window() == this))
        modal = nullptr; // the help window's own print dialog
    // Stops watching the previous dialog when another dialog, or none, takes over.
    if (m_owner && m_owner != modal)
        m_owner->removeEventFilter(this);
    // winId() creates the native window so that windowHandle() is not null; the comma expression
    // below does the same for the dialog.
    winId();
    if (QWindow *handle = windowHandle()) {
        QWindow *owner = modal ? (modal->winId(), modal->windowHandle()) : nullptr;
        if (handle->transientParent() != owner)
            handle->setTransientParent(owner);
    }
    // The new owner is watched so that its hiding or closing moves the window on.
    if (modal && m_owner != modal)
        modal->installEventFilter(this);
    m_owner = modal;
}

bool HelpWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
        // After the dialog has gone (it may still be the modal widget now).
        QPointer<HelpWindow> self(this);
        // This runs on the next event-loop pass. self guards against the window having been
        // deleted in the meantime, and a hidden window keeps its parent until the next
        // showInFront.
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible())
                self->followModalDialog();
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

HelpWindow *HelpWindow::instance(const QString &folder)
{
    // folder counts only when the window is created; an existing window keeps its own folder.
    if (!g_window) {
        g_window = new HelpWindow(folder);
        // Closing deletes the window, which clears g_window.
        g_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    return g_window;
}

HelpWindow *HelpWindow::existing()
{
    return g_window;
}

} // namespace fx::help
