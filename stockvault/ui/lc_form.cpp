#include "stockvault/ui/lc_form.h"

#include "common/vb.h"
#include "stockvault/ui/data_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/own_hand_over.h"
#include "stockvault/ui/public_sub.h"
#include "platform/ui/text_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <cmath>

namespace stockvault {

namespace {

int px(int twips) { return twips / 15; }

struct Field {
    const char *caption;
    int column;
    bool editable;
    bool required;
};

// Per tab: the boxes in order (box i shows grid column `column`).
const QList<QList<Field>> &layouts()
{
    static const QList<QList<Field>> l{
        {{"门窗系列", 0, false, false}, {"门窗代号", 1, false, false}, {"主材代号", 2, true, true},
         {"主材长度", 3, true, true},   {"主材线重", 4, false, false}, {"隔热材", 5, false, false},
         {"材料类别", 6, false, false}, {"备 注", 7, false, false}},
        {{"门窗系列", 0, false, false}, {"门窗代号", 1, false, false}, {"附件名称", 2, true, true},
         {"附件规格", 3, true, false},  {"技术要求", 4, true, false},  {"数 量", 5, true, true},
         {"单 位", 6, false, false},    {"单 价", 7, false, false},    {"折扣量", 8, false, false},
         {"备 注", 9, false, false}},
        {{"门窗系列", 0, false, false}, {"门窗代号", 1, false, false}, {"玻璃名称", 2, true, true},
         {"面 积", 3, true, true},      {"单 价", 4, false, false},    {"折扣量", 5, false, false},
         {"备 注", 6, false, false}},
        {{"数据ID", 0, false, false}, {"门窗系列", 1, true, true}, {"门窗代号", 2, true, true},
         {"框面积", 3, true, true},   {"洞口面积", 4, true, true}},
    };
    return l;
}

// The top of the button row per tab (tab 1 keeps the design).
const int kButtonTops[] = {3480, 4320, 3120, 2280};

// A box's text without the blanks and line ends around it. A line end the
// box does not show (a requirement brought from a cell of two lines ending
// in CR) goes with them, so that 修改数据 takes it away as the refusal to
// save such a text advises.
QString trimmed(QLineEdit *e)
{
    const QString t = e->text();
    auto around = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    qsizetype from = 0, to = t.size();
    while (from < to && around(t[from]))
        ++from;
    while (to > from && around(t[to - 1]))
        --to;
    // Never a null text: the database takes that for Null.
    return from == to ? QStringLiteral("") : t.mid(from, to - from);
}

// The smallest whole number above the largest window ID, as an integer
// while a double holds it exactly.
QVariant nextWindowId(const QVariant &largest)
{
    bool ok = false;
    const double next = std::floor(largest.toDouble(&ok)) + 1;
    if (!ok || !std::isfinite(next))
        throw fx::VbError(13, QStringLiteral("门窗面积数据的ID“%1”不是数字").arg(largest.toString()));
    if (std::fabs(next) <= 9007199254740992.0)
        return qint64(next);
    return next;
}

} // namespace

LcForm::LcForm(DataForm *editor) : QDialog(editor), m_editor(editor)
{
    setObjectName(QStringLiteral("LcForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    registerForm(this);
    addHelpKey(this);
    setWindowTitle(QStringLiteral("Form1"));
    for (int i = 0; i < 10; ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        m_labels[i]->setGeometry(px(360), px(300 + 400 * i), px(840), px(240));
        m_texts[i] = new QLineEdit(this);
        m_texts[i]->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        m_texts[i]->setGeometry(px(1200), px(240 + 400 * i), px(2175), px(300) + 2);
    }
    const char *captions[] = {"确 定", "取 消", "上一条", "下一条"};
    const int lefts[] = {1880, 2640, 360, 1120};
    for (int i = 0; i < 4; ++i) {
        m_commands[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        m_commands[i]->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        m_commands[i]->setAutoDefault(false);
        m_commands[i]->setGeometry(px(lefts[i]), px(4320), px(735), px(350));
    }
    setFixedSize(px(3720), px(4800));
    connect(m_commands[0], &QPushButton::clicked, this, [this] { ok(); });
    connect(m_commands[1], &QPushButton::clicked, this, [this] { reject(); });
    connect(m_commands[2], &QPushButton::clicked, this, [this] { step(1); });
    connect(m_commands[3], &QPushButton::clicked, this, [this] { step(2); });

    m_mode = shared().MyEditMode;
    const int t = m_editor->currentTab();
    ReadFlex(m_editor->grid(t), t);
}

void LcForm::setOkCaption(const QString &caption) { m_commands[0]->setText(caption); }

void LcForm::ReadFlex(QTableView *Flex, int dbIndex)
{
    OldValues = QStringList(4, QString());
    m_key = QVariant();
    if (dbIndex < 0 || dbIndex > 3 || !Flex)
        return;
    const int R = flexRow(Flex), N = flexRows(Flex);
    const QList<Field> &fields = layouts()[dbIndex];
    const int top = kButtonTops[dbIndex];
    if (m_mode == 1) {
        m_commands[2]->setVisible(false);
        m_commands[3]->setVisible(false);
    } else {
        m_commands[2]->setVisible(true);
        m_commands[3]->setVisible(true);
        if (R < 2)
            m_commands[2]->setEnabled(false);
        if (R == N - 1)
            m_commands[3]->setEnabled(false);
    }
    for (int i = 0; i < 10; ++i) {
        const bool used = i < fields.size();
        m_labels[i]->setVisible(used);
        m_texts[i]->setVisible(used);
    }
    for (QPushButton *b : m_commands)
        b->move(b->x(), px(top));
    setFixedSize(px(3720), px(top + 480));
    for (int i = 0; i < fields.size(); ++i) {
        m_labels[i]->setText(QString::fromUtf8(fields[i].caption));
        if (!fields[i].editable)
            m_texts[i]->setEnabled(false);
        fx::setBoxText(m_texts[i], R > 0 ? flexText(Flex, R, fields[i].column) : QString());
    }
    // The row chosen: the row 修改数据 changes, and for 添加数据 of an item
    // the row whose window the item joins.
    m_key = flexKey(Flex, R);
    if (m_mode == 2) {
        static const int keyBoxes[4][4] = {{2, 3, -1, -1}, {2, 3, 4, 5}, {2, 3, -1, -1}, {0, -1, -1, -1}};
        for (int k = 0; k < 4; ++k)
            if (keyBoxes[dbIndex][k] >= 0)
                OldValues[k] = trimmed(m_texts[keyBoxes[dbIndex][k]]);
    }
}

void LcForm::FlexMove(QTableView *Flex, int MyIndex)
{
    int R = flexRow(Flex);
    try {
        setFlexRow(Flex, MyIndex == 1 ? R - 1 : R + 1);
    } catch (const fx::VbError &) {
    }
    R = flexRow(Flex);
    const int N = flexRows(Flex);
    if (R <= 1)
        m_commands[2]->setEnabled(false);
    if (R < N - 1)
        m_commands[3]->setEnabled(true);
    if (R == N - 1)
        m_commands[3]->setEnabled(false);
    if (R > 1 && R < N - 1)
        m_commands[2]->setEnabled(true);
}

void LcForm::step(int MyIndex)
{
    const int t = m_editor->currentTab();
    FlexMove(m_editor->grid(t), MyIndex);
    ReadFlex(m_editor->grid(t), t);
}

QVariant LcForm::windowId(fx::db::Connection &c, int t)
{
    // The window of the row chosen, by the row's own ID: two sheets of one
    // job may each hold a window of the same series and number, and the
    // item belongs to the one whose row was chosen.
    static const char *const items[] = {"LcTemp", "PjTemp", "BlTemp"};
    QVariant id;
    if (m_key.isValid() && !m_key.isNull())
        id = c.scalar(QStringLiteral("SELECT m.ID FROM %1 t JOIN MjTemp m ON m.ID = t.ID WHERE t.rowid = ? LIMIT 1")
                          .arg(QString::fromLatin1(items[t])),
                      {m_key});
    else // no row chosen: the window the boxes name
        id = c.scalar(QStringLiteral("SELECT ID FROM MjTemp WHERE 门窗系列 = ? AND 窗号 = ? ORDER BY rowid LIMIT 1"),
                      {m_texts[0]->text(), m_texts[1]->text()});
    if (!id.isValid())
        throw fx::VbError(3021, QStringLiteral("没有门窗系列为“%1”、窗号为“%2”的门窗")
                                    .arg(m_texts[0]->text(), m_texts[1]->text()));
    return id;
}

void LcForm::ok()
{
    const int t = m_editor->currentTab();
    if (m_mode != 1 && m_mode != 2)
        return;
    const QString command = m_mode == 1 ? QStringLiteral("添加数据") : QStringLiteral("修改数据");
    bool incomplete = false;
    HandOverRun run = HandOverRun::Done;
    try {
        // The look-up and the write are one transaction that holds the
        // database's write lock from the check that the tables still hold
        // this program's job.
        run = onOwnHandOver(command, HandOverUse::Write, [&](fx::db::Connection &c) { write(c, t, incomplete); });
    } catch (const fx::VbError &e) {
        errorMessage(e);
        return;
    }
    if (run != HandOverRun::Done) {
        // The rows this dialog shows are no longer in the tables.
        m_editor->refusedInDialog();
        if (run == HandOverRun::ReloadWanted)
            reloadJobLater();
        reject();
        return;
    }
    if (incomplete)
        warnMessage(QStringLiteral("项目填写不完整!请填定完整后重试!"));
    else
        infoMessage(m_mode == 1 ? QStringLiteral("数据添加成功!") : QStringLiteral("数据修改成功!"));
}

void LcForm::write(fx::db::Connection &c, int t, bool &incomplete)
{
    QVariant id = 0;
    if (t >= 0 && t <= 2) {
        id = windowId(c, t);
    } else if (m_mode == 1) {
        // The next window number, a whole number above every ID the table
        // holds (those of a file need not be whole nor 32-bit); the first
        // window of an empty table gets 1.
        const QVariant top = c.scalar(QStringLiteral("SELECT MAX(ID) FROM MjTemp"));
        id = top.isValid() && !top.isNull() ? nextWindowId(top) : QVariant(1);
    }
    const QList<Field> &fields = layouts()[t];
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].required && trimmed(m_texts[i]).isEmpty()) {
            incomplete = true;
            return;
        }
    auto text = [this](int box) { return trimmed(m_texts[box]); };
    auto number = [this, &fields](int box) { return numberOf(m_texts[box]->text(), QString::fromUtf8(fields[box].caption)); };
    auto singleNumber = [this, &fields](int box) {
        return singleOf(m_texts[box]->text(), QString::fromUtf8(fields[box].caption));
    };
    auto optional = [this](int box, bool nullWhenBlank) -> QVariant {
        const QString v = trimmed(m_texts[box]);
        if (nullWhenBlank)
            return v.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v);
        return m_texts[box]->text().isEmpty() ? QVariant() : QVariant(v);
    };
    if (m_mode == 1) {
        switch (t) {
        case 0:
            c.execute(QStringLiteral("INSERT INTO LcTemp (ID, 代号, 长度) VALUES (?, ?, ?)"), {id, text(2), number(3)});
            break;
        case 1: {
            const QVariant spec = optional(3, false), req = optional(4, false);
            const double qty = number(5);
            QStringList cols{QStringLiteral("ID"), QStringLiteral("名称")};
            QVariantList values{id, text(2)};
            if (spec.isValid()) {
                cols << QStringLiteral("规格");
                values << spec;
            }
            if (req.isValid()) {
                cols << QStringLiteral("技术要求");
                values << req;
            }
            cols << QStringLiteral("数量");
            values << qty;
            c.execute(QStringLiteral("INSERT INTO PjTemp (%1) VALUES (%2)")
                          .arg(cols.join(QLatin1Char(',')), QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                      values);
            break;
        }
        case 2:
            c.execute(QStringLiteral("INSERT INTO BlTemp (ID, 名称, 面积) VALUES (?, ?, ?)"), {id, text(2), number(3)});
            break;
        case 3:
            c.execute(QStringLiteral("INSERT INTO MjTemp (ID, 门窗系列, 窗号, 框面积, 洞口面积) VALUES (?, ?, ?, ?, ?)"),
                      {id, text(1), text(2), number(3), number(4)});
            break;
        default: break;
        }
        return;
    }
    if (!m_key.isValid() || m_key.isNull())
        throw fx::VbError(3021, QStringLiteral("没有选中要修改的记录"));
    int changed = 0;
    switch (t) {
    case 0:
        changed = c.execute(QStringLiteral("UPDATE LcTemp SET 代号 = ?, 长度 = ? WHERE rowid = ?"),
                            {text(2), singleNumber(3), m_key});
        break;
    case 1: {
        // An empty size is stored as an empty text: a Null 规格 ended every
        // later quotation in "无效使用 Null" once the prices had been asked.
        const double qty = number(5);
        changed = c.execute(QStringLiteral("UPDATE PjTemp SET 名称 = ?, 规格 = ?, 技术要求 = ?, 数量 = ? WHERE rowid = ?"),
                            {text(2), text(3), optional(4, true), qty, m_key});
        break;
    }
    case 2:
        changed = c.execute(QStringLiteral("UPDATE BlTemp SET 名称 = ?, 面积 = ? WHERE rowid = ?"),
                            {text(2), number(3), m_key});
        break;
    case 3:
        changed = c.execute(QStringLiteral("UPDATE MjTemp SET 门窗系列 = ?, 窗号 = ?, 框面积 = ?, 洞口面积 = ? WHERE rowid = ?"),
                            {text(1), text(2), number(3), number(4), m_key});
        break;
    default: return;
    }
    if (changed == 0)
        throw fx::VbError(3021, QStringLiteral("要修改的记录已不存在"));
}

} // namespace stockvault
