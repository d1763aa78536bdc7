#pragma once
// The settings editor "选项设置": every key of the sections "Option" to
// "Option4" of sysInfo.ini on four tab pages; OK saves all four pages and
// leaves the dialog open, close drops what was not saved.
#include "form_base.h"

#include <QMap>

class QPushButton;
class QTabWidget;

namespace fenwright {

class SetForm : public FormBase {
    Q_OBJECT
public:
    SetForm();
    // Reads every key into its control; fails (VbError) at the first key
    // whose text does not fit its control.
    void load() override;
    // Writes the keys of every page, page by page in their order.
    void saveAllPages();

    QTabWidget *SSTab1;
    QPushButton *Command1, *Command2, *Command3, *Command6; // folder pickers of Text1..Text4
    QPushButton *Command4, *Command5;                       // OK, close
    // The editing control of each key (object name = key).
    QWidget *control(const QString &key) const { return m_controls.value(key); }

    // The keys in the order the load reads them, as (section, key).
    static QList<std::pair<QString, QString>> loadOrder();
    // The keys of a page as OK writes them, in order.
    static QList<std::pair<QString, QString>> saveOrder(int page);

private:
    void browse(const QString &key);
    QMap<QString, QWidget *> m_controls;
};

} // namespace fenwright
