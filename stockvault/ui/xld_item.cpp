/*
 * Keeps two pick lists in a database library: a window with two editable combo boxes, radio
 * buttons that choose which list is active, and add, delete, modify and close buttons. load()
 * opens the connection, refills both combos from their tables with each row's rowid as item data,
 * and sets the choice back to the first list. It runs at construction and after every successful
 * change. Picking an entry stores its text and rowid in one of two static slots, and delete and
 * modify act on that stored row, matched by both key and text.
 */
#include "stockvault/ui/xld_item.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_fun.h"
#include "stockvault/ui/public_sub.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace stockvault {

namespace {
// Twips to pixels at 15 twips per pixel; integer division truncates, e.g. 5295 → 353.
int px(int twips) { return twips / 15; }
void place(QWidget *w, int l, int t, int width, int height) { w->setGeometry(px(l), px(t), px(width), px(height)); }

// The picked entry of a list: its text and the row it stands for.
struct Picked {
    QString text;
    QVariant row;
};
// A function-local static, so it outlives the window and is shared by every XldItem; a reload that
// leaves the list empty does not clear it.
Picked &oldXmName()
{
    static Picked p;
    return p;
}
Picked &oldXcys()
{
    static Picked p;
    return p;
}
} // namespace

XldItem::XldItem(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("xldItem"));
    registerForm(this);
    setWindowTitle(QStringLiteral("料单项目管理"));
    setFixedSize(px(5295), px(1890));
    auto *frame1 = new QGroupBox(QStringLiteral("       "), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    place(frame1, 240, 240, 2655, 855);
    m_combo1 = new QComboBox(frame1);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    place(m_combo1, 120, 360, 2415, 300);
    auto *frame2 = new QGroupBox(QStringLiteral("     "), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    place(frame2, 3120, 240, 1935, 855);
    m_combo2 = new QComboBox(frame2);
    m_combo2->setObjectName(QStringLiteral("Combo2"));
    place(m_combo2, 120, 360, 1695, 300);
    // Editable, so a new name can be typed for add or modify; NoInsert stops Enter from adding the
    // typed text as an item, so the list holds only rows from the table.
    for (QComboBox *c : {m_combo1, m_combo2}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    m_option1 = new QRadioButton(QStringLiteral("项目名称"), this);
    m_option1->setObjectName(QStringLiteral("Option1"));
    place(m_option1, 360, 180, 1095, 255);
    m_option2 = new QRadioButton(QStringLiteral("型材颜色"), this);
    m_option2->setObjectName(QStringLiteral("Option2"));
    place(m_option2, 3240, 180, 1095, 255);
    const char *captions[] = {"添加", "删除", "修改", "关闭"};
    for (int i = 0; i < 4; ++i) {
        m_commands[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        m_commands[i]->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        place(m_commands[i], 1800 + 840 * i, 1320, 755, 350);
    }
    // Option2 has no handler of its own: both buttons share a parent, so checking Option2 unchecks
    // Option1, and this fires with false.
    connect(m_option1, &QRadioButton::toggled, this, [this](bool on) { chooseList(on); });
    // A pick from a list (the current item changes) names the row to delete or modify.
    connect(m_combo1, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1 (no entry) leaves the previous pick in place.
        if (i >= 0)
            oldXmName() = {m_combo1->itemText(i), m_combo1->itemData(i)};
    });
    connect(m_combo2, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            oldXcys() = {m_combo2->itemText(i), m_combo2->itemData(i)};
    });
    connect(m_commands[0], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { add(); }); });
    connect(m_commands[1], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { remove(); }); });
    connect(m_commands[2], &QPushButton::clicked, this, [this] { fx::guardHandler([&] { modify(); }); });
    connect(m_commands[3], &QPushButton::clicked, this, [this] { unloadForm(this); });
    // The result is kept for loaded(); a failed load still leaves the window built, so the caller
    // must check it.
    m_loaded = load();
}

bool XldItem::projects() const { return m_option1->isChecked(); }
// combo() and table() both follow Option1, so add, remove and modify act on the list the radio
// buttons chose.
QComboBox *XldItem::combo() const { return projects() ? m_combo1 : m_combo2; }
QString XldItem::table() const { return projects() ? QStringLiteral("xmName") : QStringLiteral("xcys"); }

void XldItem::chooseList(bool projects)
{
    m_combo1->setEnabled(projects);
    m_combo2->setEnabled(!projects);
}

bool XldItem::load()
{
    try {
        m_conn = fx::db::Connection::open(shared().path2, QStringLiteral("xltDb.mdb"));
        for (int list = 0; list < 2; ++list) {
            QComboBox *c = list == 0 ? m_combo1 : m_combo2;
            const QString name = list == 0 ? QStringLiteral("xmName") : QStringLiteral("xcys");
            // Signals are blocked while the list is cleared and refilled, so the index changes
            // along the way do not overwrite the saved pick.
            c->blockSignals(true);
            c->clear();
            // Column 0 is the rowid, stored as item data; column 1 is taken as the entry's text.
            QSqlQuery q = m_conn.query(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(name));
            while (q.next()) {
                // A null text aborts the whole load with standard error 94, and load returns
                // false.
                if (q.value(1).isNull())
                    throw fx::VbError::standard(94);
                c->addItem(fx::vb::CStr(q.value(1)), q.value(0));
            }
            // Resetting to -1 makes the setCurrentIndex(0) below a real change, so it emits
            // currentIndexChanged and records the first entry as the pick.
            c->setCurrentIndex(-1);
            c->blockSignals(false);
            if (c->count() > 0)
                c->setCurrentIndex(0); // the first entry: its text and the picked row
            else
                c->setEditText(QString());
            // Only after the project list: it selects Option1, and if that list is empty it
            // disables delete and modify.
            if (list == 0) {
                m_option1->setChecked(true);
                chooseList(true);
                if (c->count() == 0) {
                    m_commands[1]->setEnabled(false);
                    m_commands[2]->setEnabled(false);
                }
            }
        }
        m_combo2->setEnabled(false);
        return true;
    } catch (const fx::VbError &e) {
        errorMessage(e);
        return false;
    }
}

void XldItem::add()
{
    const QString text = combo()->currentText();
    if (text.isEmpty()) {
        fx::ui().messageBox(QStringLiteral("添加内容为空,请重试!"), QStringLiteral(" 系统提示"), fx::MsgButtons::OK,
                            fx::MsgIcon::Question);
        return;
    }
    try {
        // The table and its column share a name, e.g. INSERT INTO xcys (xcys) VALUES (?), with the
        // text bound as a parameter.
        m_conn.execute(QStringLiteral("INSERT INTO %1 (%1) VALUES (?)").arg(table()), {text});
    } catch (const fx::VbError &e) {
        errorMessage(e);
        return;
    }
    infoMessage(QStringLiteral("记录添加成功!"));
    // After each change both lists are reloaded; if that fails, the window closes.
    if (!load())
        unloadForm(this);
}

void XldItem::remove()
{
    const Picked old = projects() ? oldXmName() : oldXcys();
    // The second button is the default, so pressing Enter does not confirm the delete.
    if (!askYesNo(QStringLiteral("是否确定要删除“%1”?").arg(old.text), fx::MsgDefault::Second))
        return;
    try {
        // The row picked, by its own key; none left (deleted elsewhere) is an error.
        if (m_conn.execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ? AND %1 = ?").arg(table()), {old.row, old.text}) == 0)
            throw fx::VbError(3021, QStringLiteral("没有“%1”这一项").arg(old.text));
    } catch (const fx::VbError &e) {
        errorMessage(e);
        return;
    }
    infoMessage(QStringLiteral("记录删除成功!"));
    if (!load())
        unloadForm(this);
}

void XldItem::modify()
{
    // An empty edit text is refused with the same message add uses.
    const QString text = combo()->currentText();
    if (text.isEmpty()) {
        fx::ui().messageBox(QStringLiteral("添加内容为空,请重试!"), QStringLiteral(" 系统提示"), fx::MsgButtons::OK,
                            fx::MsgIcon::Question);
        return;
    }
    const Picked old = projects() ? oldXmName() : oldXcys();
    try {
        // E.g. picked {"红", rowid 3} and typed "白" gives UPDATE xcys SET xcys = '白' WHERE rowid =
        // 3 AND xcys = '红'; if the row was renamed or removed since it was picked, no row matches
        // and the 0 count becomes error 3021.
        if (m_conn.execute(QStringLiteral("UPDATE %1 SET %1 = ? WHERE rowid = ? AND %1 = ?").arg(table()),
                           {text, old.row, old.text})
            == 0)
            throw fx::VbError(3021, QStringLiteral("没有“%1”这一项").arg(old.text));
    } catch (const fx::VbError &e) {
        errorMessage(e);
        return;
    }
    infoMessage(QStringLiteral("记录修改成功!"));
    if (!load())
        unloadForm(this);
}

} // namespace stockvault
