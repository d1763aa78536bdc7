#pragma once
// The catalogue's group bar: a column of groups, each a caption bar over a
// list of items. Each group opens and closes on its own (a click on its
// caption), any number of them open at once. A group and each item carry a
// data object (a category, a table, the formula list ...); an item may
// instead run an action.
#include <QList>
#include <QScrollArea>
#include <QString>

class QAction;
class QListWidget;
class QToolButton;
class QVBoxLayout;

namespace alloydex {

class TshMaterialList;
class TshMaterialData;
class TshMatelDataList;
class tshmatelData;
class tshmateltypelist;

struct GroupData {
    enum Kind { None, BasicList, BasicTable, TypeList, Category, SubTable };
    Kind kind = None;
    void *ptr = nullptr;

    static GroupData of(TshMaterialList *p) { return {BasicList, p}; }
    static GroupData of(TshMaterialData *p) { return {BasicTable, p}; }
    static GroupData of(tshmateltypelist *p) { return {TypeList, p}; }
    static GroupData of(TshMatelDataList *p) { return {Category, p}; }
    static GroupData of(tshmatelData *p) { return {SubTable, p}; }
    template <class T> T *as() const { return static_cast<T *>(ptr); }
};

class GroupBar : public QScrollArea {
    Q_OBJECT
public:
    explicit GroupBar(QWidget *parent = nullptr);

    int groupCount() const { return int(m_groups.size()); }
    QString groupCaption(int g) const;
    GroupData groupData(int g) const;
    // Index of the first group whose caption equals caption, folding A to Z; -1 when none.
    int findGroup(const QString &caption) const;
    // Inserts a group at position (at the end when position is -1), closed
    // unless open is true.
    int insertGroup(int position, const QString &caption, GroupData data, bool open = false);
    void removeGroup(int g);

    int itemCount(int g) const;
    QString itemCaption(int g, int i) const;
    GroupData itemData(int g, int i) const;
    int addItem(int g, const QString &caption, GroupData data);
    int addActionItem(int g, QAction *action);
    void deleteItem(int g, int i);
    // The item whose data object is ptr, as (group, item); (-1, -1) when none.
    QPair<int, int> findItem(const void *ptr) const;

    // Item selection: the marked item of a group, shown selected.
    void markItem(int g, int i);
    void unmarkGroup(int g);
    bool groupShowsSelection(int g) const;
    int markedItem(int g) const;

    bool isOpen(int g) const;
    void openGroup(int g) { setGroupOpen(g, true); }
    void setGroupOpen(int g, bool open);
    QListWidget *groupList(int g) const;
    QToolButton *groupCaptionBar(int g) const; // clicked: the group opens or closes

    // As a click on the item: runs the item's action or reports itemClicked.
    void clickItem(int g, int i);

Q_SIGNALS:
    void itemClicked(int group, int item);

private:
    struct Item {
        QString caption;
        GroupData data;
        QAction *action = nullptr;
    };
    struct Group {
        QString caption;
        GroupData data;
        QListWidget *list = nullptr;
        QToolButton *bar = nullptr;
        QList<Item> items;
        int marked = -1;
    };
    int groupOfList(const QListWidget *list) const;
    void fitList(int g); // the list as tall as its items
    QList<Group> m_groups;
    QVBoxLayout *m_column = nullptr;
};

} // namespace alloydex
