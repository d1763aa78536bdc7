#include "alloydex/ui/group_bar.h"

#include "alloydex/ui/texts.h"

#include <QAction>
#include <QListWidget>

namespace alloydex {

GroupBar::GroupBar(QWidget *parent) : QToolBox(parent) {}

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

int GroupBar::insertGroup(int position, const QString &caption, GroupData data)
{
    if (position < 0 || position > groupCount())
        position = groupCount();
    Group gr;
    gr.caption = caption;
    gr.data = data;
    gr.list = new QListWidget;
    gr.list->setObjectName(QStringLiteral("GroupList"));
    gr.list->setFrameShape(QFrame::NoFrame);
    gr.list->setSelectionMode(QAbstractItemView::SingleSelection);
    QListWidget *list = gr.list;
    connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem *it) {
        const int g = groupOfList(list);
        if (g >= 0)
            clickItem(g, list->row(it));
    });
    m_groups.insert(position, gr);
    const bool keepCurrent = count() > 0;
    const int current = currentIndex();
    insertItem(position, list, caption);
    if (keepCurrent)
        setCurrentIndex(current >= position ? current + 1 : current);
    return position;
}

void GroupBar::removeGroup(int g)
{
    if (g < 0 || g >= groupCount())
        return;
    QListWidget *list = m_groups[g].list;
    m_groups.removeAt(g);
    removeItem(g);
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
    m_groups[g].items.append({caption, data, nullptr});
    m_groups[g].list->addItem(caption);
    return int(m_groups[g].items.size()) - 1;
}

int GroupBar::addActionItem(int g, QAction *action)
{
    if (g < 0 || g >= groupCount())
        return -1;
    m_groups[g].items.append({action->text(), GroupData(), action});
    auto *it = new QListWidgetItem(action->icon(), action->text());
    m_groups[g].list->addItem(it);
    return int(m_groups[g].items.size()) - 1;
}

void GroupBar::deleteItem(int g, int i)
{
    if (i < 0 || i >= itemCount(g))
        return;
    Group &gr = m_groups[g];
    gr.items.removeAt(i);
    delete gr.list->takeItem(i);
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
        m_groups[g].list->setCurrentRow(m_groups[g].marked);
        a->trigger();
        return;
    }
    Q_EMIT itemClicked(g, i);
}

} // namespace alloydex
