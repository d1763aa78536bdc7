/*
 * Builds a scrollable column in which each group is a checkable caption button over a list widget,
 * stored in m_groups in layout order: group g's bar at layout index 2g, its list at 2g + 1, and
 * one stretch after the last pair. Each item lives both in Group::items and as a row of the list
 * widget, and the add and delete calls keep the two in step and refit the list's height. A click
 * on a row goes through clickItem, which triggers the item's action or emits itemClicked. Per
 * group, marked holds the one item shown as selected.
 */
#include "alloydex/ui/group_bar.h"

#include "alloydex/ui/texts.h"

#include <QAction>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace alloydex {

GroupBar::GroupBar(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("GroupColumn"));
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(8, 8, 8, 8); // the group border
    m_column->setSpacing(8);
    // The stretch stays below every bar and list pair, because insertGroup places each pair at 2p
    // and 2p + 1, so the groups stay packed at the top.
    m_column->addStretch(1);
    setWidget(inner);
}

bool GroupBar::isOpen(int g) const { return g >= 0 && g < groupCount() && !m_groups[g].list->isHidden(); }

void GroupBar::setGroupOpen(int g, bool open)
{
    if (g < 0 || g >= groupCount())
        return;
    m_groups[g].list->setHidden(!open);
    m_groups[g].bar->setArrowType(open ? Qt::UpArrow : Qt::DownArrow);
    m_groups[g].bar->setChecked(open);
}

QToolButton *GroupBar::groupCaptionBar(int g) const { return g >= 0 && g < groupCount() ? m_groups[g].bar : nullptr; }

void GroupBar::fitList(int g)
{
    QListWidget *list = m_groups[g].list;
    const int rows = list->count();
    const int row = rows > 0 ? list->sizeHintForRow(0) : 0;
    // Height is the row count times the first row's height, plus the frame on both sides and 4
    // pixels: 5 rows of 18 with a 1-pixel frame give 96. Every row is taken to be as tall as row
    // 0.
    list->setFixedHeight(rows * row + 2 * list->frameWidth() + 4);
}

QString GroupBar::groupCaption(int g) const { return g >= 0 && g < groupCount() ? m_groups[g].caption : QString(); }
GroupData GroupBar::groupData(int g) const { return g >= 0 && g < groupCount() ? m_groups[g].data : GroupData(); }

int GroupBar::findGroup(const QString &caption) const
{
    for (int g = 0; g < groupCount(); ++g)
        if (SameTextAZ(m_groups[g].caption, caption))
            return g;
    return -1;
}

int GroupBar::groupOfList(const QListWidget *list) const
{
    for (int g = 0; g < groupCount(); ++g)
        if (m_groups[g].list == list)
            return g;
    return -1;
}

int GroupBar::insertGroup(int position, const QString &caption, GroupData data, bool open)
{
    // Any position out of range appends, not only -1.
    if (position < 0 || position > groupCount())
        position = groupCount();
    Group gr;
    gr.caption = caption;
    gr.data = data;
    gr.bar = new QToolButton;
    gr.bar->setObjectName(QStringLiteral("GroupCaption"));
    gr.bar->setText(caption);
    gr.bar->setCheckable(true);
    gr.bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    gr.bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    gr.list = new QListWidget;
    gr.list->setObjectName(QStringLiteral("GroupList"));
    gr.list->setFrameShape(QFrame::NoFrame);
    gr.list->setSelectionMode(QAbstractItemView::SingleSelection);
    gr.list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gr.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QListWidget *list = gr.list;
    // The lambdas capture the list rather than g and look the index up at click time, because
    // inserting or removing a group shifts the indexes of the groups after it.
    connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem *it) {
        const int g = groupOfList(list);
        if (g >= 0)
            clickItem(g, list->row(it));
    });
    connect(gr.bar, &QToolButton::clicked, this, [this, list] {
        const int g = groupOfList(list);
        if (g >= 0)
            setGroupOpen(g, !isOpen(g));
    });
    m_groups.insert(position, gr);
    m_column->insertWidget(2 * position, gr.bar);
    m_column->insertWidget(2 * position + 1, gr.list);
    fitList(position);
    setGroupOpen(position, open);
    return position;
}

void GroupBar::removeGroup(int g)
{
    if (g < 0 || g >= groupCount())
        return;
    QListWidget *list = m_groups[g].list;
    QToolButton *bar = m_groups[g].bar;
    // Deleting the two widgets also takes them out of the column layout, so the remaining groups
    // keep their 2g and 2g + 1 slots.
    m_groups.removeAt(g);
    delete bar;
    delete list;
}

int GroupBar::itemCount(int g) const { return g >= 0 && g < groupCount() ? int(m_groups[g].items.size()) : 0; }

QString GroupBar::itemCaption(int g, int i) const
{
    return i >= 0 && i < itemCount(g) ? m_groups[g].items[i].caption : QString();
}

GroupData GroupBar::itemData(int g, int i) const
{
    return i >= 0 && i < itemCount(g) ? m_groups[g].items[i].data : GroupData();
}

int GroupBar::addItem(int g, const QString &caption, GroupData data)
{
    if (g < 0 || g >= groupCount())
        return -1;
    // Items and list rows are appended in step, so item index i is list row i; markItem,
    // deleteItem and the click handler rely on that.
    m_groups[g].items.append({caption, data, nullptr});
    m_groups[g].list->addItem(caption);
    fitList(g);
    return int(m_groups[g].items.size()) - 1;
}

int GroupBar::addActionItem(int g, QAction *action)
{
    if (g < 0 || g >= groupCount())
        return -1;
    // The caption and icon are copied from the action at this point. The item's data stays empty,
    // so findItem never returns it for a non-null pointer.
    m_groups[g].items.append({action->text(), GroupData(), action});
    auto *it = new QListWidgetItem(action->icon(), action->text());
    m_groups[g].list->addItem(it);
    fitList(g);
    return int(m_groups[g].items.size()) - 1;
}

void GroupBar::deleteItem(int g, int i)
{
    if (i < 0 || i >= itemCount(g))
        return;
    Group &gr = m_groups[g];
    gr.items.removeAt(i);
    delete gr.list->takeItem(i);
    fitList(g);
    // Keeps marked on the same item: marked 3 becomes 2 when item 1 is deleted, and deleting item
    // 3 itself clears it.
    if (gr.marked == i)
        gr.marked = -1;
    else if (gr.marked > i)
        --gr.marked;
}

QPair<int, int> GroupBar::findItem(const void *ptr) const
{
    for (int g = 0; g < groupCount(); ++g)
        for (int i = 0; i < itemCount(g); ++i)
            if (m_groups[g].items[i].data.ptr == ptr)
                return {g, i};
    return {-1, -1};
}

void GroupBar::markItem(int g, int i)
{
    if (i < 0 || i >= itemCount(g))
        return;
    // marked is kept apart from the widget's own selection, so it survives the clearing that a
    // command item does.
    m_groups[g].marked = i;
    m_groups[g].list->setCurrentRow(i);
    m_groups[g].list->item(i)->setSelected(true);
}

void GroupBar::unmarkGroup(int g)
{
    if (g < 0 || g >= groupCount())
        return;
    m_groups[g].marked = -1;
    m_groups[g].list->clearSelection();
    m_groups[g].list->setCurrentRow(-1);
}

bool GroupBar::groupShowsSelection(int g) const { return g >= 0 && g < groupCount() && m_groups[g].marked >= 0; }
int GroupBar::markedItem(int g) const { return g >= 0 && g < groupCount() ? m_groups[g].marked : -1; }
QListWidget *GroupBar::groupList(int g) const { return g >= 0 && g < groupCount() ? m_groups[g].list : nullptr; }

void GroupBar::clickItem(int g, int i)
{
    if (i < 0 || i >= itemCount(g))
        return;
    if (QAction *a = m_groups[g].items[i].action) {
        // Command items do not stay selected.
        m_groups[g].list->clearSelection();
        // Puts the current row back on the marked item, or on no row for -1, so running a command
        // leaves the group's selection as it was.
        m_groups[g].list->setCurrentRow(m_groups[g].marked);
        a->trigger();
        return;
    }
    Q_EMIT itemClicked(g, i);
}

} // namespace alloydex
