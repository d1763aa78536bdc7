#pragma once
// xldItem: the two pick lists of the template library xltDb.mdb (folder
// path2) that the page-information dialog offers: project names (xmName)
// and profile colours (xcys). Add, modify and delete one entry of the list
// chosen by Option1/Option2; the entry modified or deleted is the row picked.
#include "platform/db/db.h"

#include <QVariant>
#include <QWidget>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace stockvault {

class XldItem : public QWidget {
    Q_OBJECT
public:
    explicit XldItem(QWidget *parent = nullptr);
    // False when the library could not be opened (the message was shown).
    bool loaded() const { return m_loaded; }
    void add();
    void remove();
    void modify();

private:
    bool load();
    void chooseList(bool projects);
    bool projects() const;
    QComboBox *combo() const;
    QString table() const;
    fx::db::Connection m_conn;
    QComboBox *m_combo1 = nullptr, *m_combo2 = nullptr;
    QRadioButton *m_option1 = nullptr, *m_option2 = nullptr;
    QPushButton *m_commands[4] = {};
    bool m_loaded = false;
};

} // namespace stockvault
