/*
 * Keeps the registry of open forms and the row-by-row wheel scrolling of the grids. registerForm
 * adds forms to a static list of guarded pointers, so a destroyed form reads as null: loadedForms
 * skips it and the next registration prunes it. Lookups by objectName and CloseChildForms go
 * through that list. installGridWheel puts a GridWheelFilter on a grid's viewport. The filter
 * swallows every wheel event and instead scrolls the grids of DisForm and dataForm by one row.
 */
#include "stockvault/ui/public_sub.h"

#include "platform/help/help.h"
#include "stockvault/ui/main_form.h"

#include <QCoreApplication>

#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QWheelEvent>

namespace stockvault {

namespace {

QList<QPointer<QWidget>> &forms()
{
    // A QPointer entry turns null when its form is destroyed, so no entry dangles.
    static QList<QPointer<QWidget>> list;
    return list;
}

QList<QWidget *> loadedForms()
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &f : forms())
        if (f)
            out << f.data();
    return out;
}

void scrollGrid(QTableView *grid, int delta)
{
    if (!grid)
        return;
    // -120 moves down one row. 120 moves up only while scrolled past row 1. Any other delta,
    // including the 0 of a refused event, does nothing.
    if (delta == -120)
        setTopRow(grid, topRow(grid) + 1);
    else if (delta == 120 && topRow(grid) > 1)
        setTopRow(grid, topRow(grid) - 1);
}

class GridWheelFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // Only a single notch with no modifier key and no mouse button acts.
        int delta = 0;
        if (wheel->modifiers() == Qt::NoModifier && wheel->buttons() == Qt::NoButton
            && wheel->angleDelta().x() == 0)
            delta = wheel->angleDelta().y();
        // These grids scroll whichever grid received the wheel.
        if (QWidget *dis = loadedForm(QStringLiteral("DisForm")))
            scrollGrid(dis->findChild<QTableView *>(QStringLiteral("Flex")), delta);
        if (QWidget *data = loadedForm(QStringLiteral("dataForm"))) {
            auto *tab = data->findChild<QTabWidget *>(QStringLiteral("Tab1"));
            const int index = tab ? tab->currentIndex() : -1;
            // Only tabs 0 to 3 have grids, named Flex1 to Flex4.
            if (index >= 0 && index <= 3)
                scrollGrid(data->findChild<QTableView *>(QStringLiteral("Flex%1").arg(index + 1)), delta);
        }
        // Every wheel event is consumed, even one that scrolled nothing.
        return true;
    }
};

} // namespace

void addHelpKey(QWidget *window)
{
    const QString folder = mainForm() ? mainForm()->programFolder() : QCoreApplication::applicationDirPath();
    fx::help::addHelpKey(window, folder, QString::fromLatin1(fx::help::kStockvault));
}

void registerForm(QWidget *form)
{
    // A form registered twice is listed twice.
    forms().removeAll(nullptr);
    forms() << form;
}

void unloadForm(QWidget *form)
{
    if (!form)
        return;
    forms().removeAll(form);
    // A dialog is a window of its own: only a child window has an MDI frame.
    QWidget *frame = form->isWindow() ? nullptr : form->parentWidget();
    while (frame && !qobject_cast<QMdiSubWindow *>(frame))
        frame = frame->parentWidget();
    if (frame) {
        // Deleting the frame deletes the form with it.
        frame->close();
        delete frame;
    } else {
        form->close();
        delete form;
    }
}

void CloseChildForms()
{
    // Iterates a copy, so removing forms does not disturb the loop.
    for (QWidget *f : loadedForms())
        if (f->objectName() != QLatin1String("MainForm"))
            unloadForm(f);
}

QWidget *loadedForm(const QString &name)
{
    for (QWidget *f : loadedForms())
        if (f->objectName() == name)
            return f;
    return nullptr;
}

bool IsFormLoaded(const QString &name) { return loadedForm(name) != nullptr; }

// Under ScrollPerItem, which installGridWheel sets, scroll value 0 is data row 1.
int topRow(QTableView *grid) { return grid->verticalScrollBar()->value() + 1; }

void setTopRow(QTableView *grid, int row)
{
    // The scroll bar keeps the view within the grid's range.
    grid->verticalScrollBar()->setValue(row - 1);
}

void installGridWheel(QTableView *grid)
{
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    auto *filter = new GridWheelFilter(grid);
    // The name lets removeGridWheel find the filter among the grid's direct children. As the
    // grid's child, it is deleted with the grid.
    filter->setObjectName(QStringLiteral("GridWheelProc"));
    grid->viewport()->installEventFilter(filter);
}

void removeGridWheel(QTableView *grid)
{
    if (auto *filter = grid->findChild<QObject *>(QStringLiteral("GridWheelProc"), Qt::FindDirectChildrenOnly)) {
        grid->viewport()->removeEventFilter(filter);
        delete filter;
    }
}

} // namespace stockvault
