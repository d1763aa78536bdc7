/*
 * Builds the program's frame: a multiple-document area with a stretched background picture and a
 * five-button toolbar whose clicks reach toolbarClick, which calls the show functions. Each show
 * function passes a form name and a factory to showChild, which reuses a visible sub-window whose
 * widget has that object name, or else makes, frames and centres a new one. The constructor
 * records itself as the window mainForm returns, so the last one built wins.
 */
#include "sashmill/ui/main_form.h"

#include "platform/help/help.h"
#include "platform/ui/ui_services.h"
#include "sashmill/core/calc_document.h"
#include "sashmill/core/pub_function.h"
#include "sashmill/ui/about_form.h"
#include "sashmill/ui/gj_form.h"
#include "sashmill/ui/toolbar_pictures.h"
#include "sashmill/ui/xc_form.h"
#include "sashmill/ui/win_form.h"

#include <QEvent>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>

namespace sashmill {

namespace {
// Keeps a picture stretched over the whole work area: a brush of the picture
// itself would tile it, with a seam wherever the area is larger.
class StretchedBackground : public QObject {
public:
    // Until the first resize, the unscaled picture is set as the brush. Because the area is the
    // filter's parent, the filter is deleted with the area.
    StretchedBackground(QMdiArea *area, const QImage &picture) : QObject(area), m_area(area), m_picture(picture)
    {
        m_area->setBackground(QBrush(m_picture));
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            const QSize size = m_area->viewport()->size();
            // An empty viewport is skipped, and an unchanged size keeps the brush already scaled,
            // so the picture is rescaled only when the size really changes.
            if (!size.isEmpty() && size != m_size) {
                m_size = size;
                m_area->setBackground(QBrush(m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
            }
        }
        // Returning false lets the viewport still handle its own resize.
        return false;
    }

private:
    QMdiArea *m_area;
    QImage m_picture;
    // Size last scaled to; it starts invalid (-1×-1), so the first non-empty resize always scales.
    QSize m_size;
};
} // namespace

namespace {
QPointer<MainForm> &current()
{
    // A QPointer turns null when the form is destroyed, so mainForm returns null once the window
    // is gone.
    static QPointer<MainForm> form;
    return form;
}
} // namespace

MainForm *mainForm() { return current(); }

MainForm::MainForm(QWidget *parent) : QMainWindow(parent)
{
    current() = this;
    // The program starts: what ended runs left in temp goes.
    ClearEndedRuns();
    setObjectName(QStringLiteral("mainForm"));
    fx::help::addHelpKey(this, programFolder(), QString::fromLatin1(fx::help::kSashmill));
    // 8325/15 = 555 and 6075/15 = 405, so the window opens at 555×405 pixels.
    resize(8325 / 15, 6075 / 15);
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_area);

    m_toolbar = addToolBar(QStringLiteral("Toolbar1"));
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(24, 24));
    const QStringList texts{QStringLiteral("新建文件"), QStringLiteral("型材管理"), QStringLiteral("关于软件"),
                            QStringLiteral("帮助文件"), QStringLiteral("退出系统")};
    for (int i = 0; i < texts.size(); ++i) {
        // Button numbers are one-based: entry 0 gets picture 1, the name Button1 and
        // toolbarClick(1).
        QAction *a = m_toolbar->addAction(toolbarPicture(i + 1), texts[i]);
        a->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        // i is captured by value, so each button keeps its own number.
        connect(a, &QAction::triggered, this, [this, i] { fx::guardHandler([&] { toolbarClick(i + 1); }); });
    }

    endProgram = [] { QApplication::exit(0); };

    // Load: caption and background picture; a missing picture leaves the background empty.
    setWindowTitle(QStringLiteral("门窗强度计算 V2.0版"));
    const QImage background(programPath(QStringLiteral("\\pic\\1.jpg")));
    // A missing or unreadable file gives a null image, so no filter is installed and the area
    // keeps its default background.
    if (!background.isNull())
        m_area->viewport()->installEventFilter(new StretchedBackground(m_area, background));
}

void MainForm::toolbarClick(int button)
{
    switch (button) {
    case 1: showWinForm(); break;
    case 2: showXcForm(); break;
    case 3: showAbout(); break;
    case 4:
        fx::help::showHelp(programFolder(), QString::fromLatin1(fx::help::kSashmill));
        break;
    case 5:
        if (endProgram)
            endProgram();
        break;
    default: break;
    }
}

QMdiSubWindow *MainForm::subWindowOf(const QString &formName) const
{
    for (QMdiSubWindow *s : m_area->subWindowList())
        if (!s->isHidden() && s->widget() && s->widget()->objectName() == formName) // a closed one is on its way out
            return s;
    return nullptr;
}

QWidget *MainForm::child(const QString &formName) const
{
    QMdiSubWindow *s = subWindowOf(formName);
    return s ? s->widget() : nullptr;
}

QWidget *MainForm::showChild(const QString &formName, const std::function<QWidget *()> &make)
{
    QMdiSubWindow *sub = subWindowOf(formName);
    if (!sub) {
        // The factory runs only when no visible copy exists, so each form name has at most one
        // open window.
        QWidget *form = make();
        // A tool-window frame: a small title bar with a close button only.
        // A form of fixed size gets a fixed frame; one that may grow (the
        // calculation windows) opens at its own size and may be made larger.
        sub = m_area->addSubWindow(form, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                             | Qt::WindowCloseButtonHint);
        // Closing the frame deletes it and the form inside, so a later show makes a fresh form.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(form->windowTitle());
        sub->adjustSize();
        // Equal minimum and maximum sizes mark a form of fixed size.
        if (form->minimumSize() == form->maximumSize())
            sub->setFixedSize(sub->size());
        else
            sub->setMinimumSize(sub->size());
        const QSize client = m_area->viewport()->size();
        // Centres the frame in the viewport; for example, a 400×300 frame in an 800×600 viewport
        // goes to (200,150). A frame larger than the viewport gets negative coordinates.
        sub->move((client.width() - sub->width()) / 2, (client.height() - sub->height()) / 2);
        sub->show();
    }
    // Reached for both new and existing windows, so a second click only brings the open copy to
    // the front.
    m_area->setActiveSubWindow(sub);
    sub->raise();
    fx::ui().showWindow(sub->widget());
    return sub->widget();
}

void MainForm::unloadForm(QWidget *form)
{
    QWidget *w = form;
    // Climbs the parent chain to the enclosing sub-window, so that closing it removes the frame as
    // well as the form. A form outside the area is closed by itself.
    while (w && !qobject_cast<QMdiSubWindow *>(w))
        w = w->parentWidget();
    if (w)
        w->close();
    else
        form->close();
}

void MainForm::showWinForm()
{
    showChild(QStringLiteral("winForm"), [] { return new WinForm; });
}

void MainForm::showXcForm()
{
    showChild(QStringLiteral("xcForm"), [] { return new XcForm; });
}

void MainForm::showGjForm()
{
    showChild(QStringLiteral("gjForm"), [] { return new GjForm; });
}

void MainForm::showAbout()
{
    showChild(QStringLiteral("frmAbout"), [] { return new AboutForm; });
}

} // namespace sashmill
