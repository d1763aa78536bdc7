#include "stockvault/ui/record_dialogs.h"

#include "common/gbk.h"
#include "common/typed_number.h"
#include "common/vb.h"
#include "platform/ui/ui_services.h"
#include "stockvault/ui/data_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_fun.h"
#include "stockvault/ui/public_sub.h"
#include "platform/ui/text_box.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

namespace stockvault {

namespace {

const QString kIncomplete = QStringLiteral("项目填写不完整!请填定完整后重试!");

QString trimmed(const QLineEdit *e) { return fx::vb::Trim(e->text()); }
QString trimmed(const QComboBox *c) { return fx::vb::Trim(c->currentText()); }

// A number cell of a grid shown as a single-precision number; a cell that
// holds no number (the blank row of an empty table) is shown as it stands.
QString singleText(const QString &cell)
{
    if (fx::vb::IsNumeric(QVariant(cell)))
        return fx::vb::CStrSingle(float(fx::vb::CDbl(QVariant(cell))));
    return cell;
}

// The next record number of a price table: the highest plus 1, 0 for an empty table.
qint32 nextNumber(const QString &table)
{
    const QVariant top = conn().scalar(QStringLiteral("SELECT MAX(编号) FROM %1").arg(table));
    return top.isValid() && !top.isNull() ? fx::vb::CLng(top) + 1 : 0;
}

void fillList(QComboBox *combo, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = conn().query(sql, values);
    while (q.next())
        combo->addItem(fx::vb::CStr(q.value(0)));
}

// Inserts one row with the columns given; a column left out keeps its default.
void insertRow(const QString &table, const QStringList &columns, const QVariantList &values)
{
    QStringList quoted, marks;
    for (const QString &c : columns) {
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    conn().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                   values);
}

// Changes the columns given of the rows the condition finds; none found is an error.
void updateRow(const QString &table, const QStringList &columns, QVariantList values, const QString &where,
               const QVariantList &whereValues, const QString &missing)
{
    QStringList sets;
    for (const QString &c : columns)
        sets << QLatin1Char('"') + c + QStringLiteral("\" = ?");
    values << whereValues;
    if (conn().execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QLatin1Char(',')), where), values) == 0)
        throw fx::VbError(3021, missing);
}

// The text of a data cell; no data row current (an empty table) gives blanks,
// never the field names of the heading.
QString rowText(QTableView *grid, int row, int column)
{
    return row >= 1 ? flexText(grid, row, column) : QString();
}

// A figure of a record as the price-table window shows it; Null as empty.
QString fieldValue(const QVariant &v)
{
    return v.isNull() ? QString() : fx::vb::CStr(v);
}

qint32 numberIn(const QLineEdit *box)
{
    return fx::vb::CLng(QVariant(trimmed(box)));
}

// Adds a record numbered after the highest (add mode) or changes the record
// whose 编号 the box holds (modify mode), and says which was done.
void saveNumberedRecord(const QString &table, QStringList cols, QVariantList values, const QLineEdit *numberBox)
{
    if (shared().MyMode == 1) {
        cols.prepend(QStringLiteral("编号"));
        values.prepend(nextNumber(table));
        insertRow(table, cols, values);
        infoMessage(QStringLiteral("记录添加成功!"));
    } else {
        const qint32 number = numberIn(numberBox);
        updateRow(table, cols, values, QStringLiteral("编号 = ?"), {number},
                  QStringLiteral("没有编号为%1的记录").arg(number));
        infoMessage(QStringLiteral("记录修改成功!"));
    }
}

// A key as the price records are kept apart by: full-width letters and
// digits read as their ASCII forms, blanks of both kinds (ASCII and the
// full-width U+3000) trimmed at both ends, letters A-Z without regard to case
// (the database's NOCASE rule, as the price queries join them). "５mm白玻　"
// and "5MM白玻" are the key "5mm白玻".
QString foldedKey(const QString &text)
{
    QString key = fx::foldWidth(text).trimmed();
    for (QChar &c : key)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return key;
}

// The key the price queries find a table's records by, and how the refusal
// of a second record names it.
struct KeyRule {
    const char *table;    // lcName
    const char *caption;  // 主材线重表
    QStringList fields;   // the key's fields
    const char *figure;   // the figure the quotation takes of the record
    const char *named;    // the key in words: %1, %2 its fields
    const char *by;       // 按代号
};

QString keyWords(const KeyRule &rule, const QStringList &key)
{
    const QString words = QString::fromUtf8(rule.named);
    return key.size() == 1 ? words.arg(key[0]) : words.arg(key.value(0), key.value(1));
}

// True, after telling the user, when another record of the table holds the
// key: the quotation uses the first record added, so a second one would be
// listed under "记录添加成功!" and never priced. Keys compare folded
// (foldedKey), so one that differs from a stored key only in width, case or
// blanks around it is refused too, and the refusal names the stored record
// in its own spelling. In modify mode the record shown may keep its own key.
bool keyTaken(const KeyRule &rule, const QStringList &typed, const QLineEdit *numberBox)
{
    QSqlQuery q = conn().query(QStringLiteral("SELECT 编号, %1, %2 FROM %3 ORDER BY rowid")
                                   .arg(rule.fields.join(QLatin1Char(',')), QString::fromUtf8(rule.figure),
                                        QString::fromUtf8(rule.table)));
    QStringList folded;
    for (const QString &t : typed)
        folded << foldedKey(t);
    while (q.next()) {
        QStringList stored;
        bool same = true;
        for (int i = 0; i < rule.fields.size(); ++i) {
            stored << fieldValue(q.value(i + 1));
            same = same && foldedKey(stored.last()) == folded[i];
        }
        if (!same || (shared().MyMode != 1 && fx::vb::CStr(q.value(0)) == trimmed(numberBox)))
            continue;
        QString text = QStringLiteral("数据库中已存在相同记录,请核对后重试!\n%1中已有%2的记录(编号%3,%4%5),报价%6只用一条记录。")
                           .arg(QString::fromUtf8(rule.caption), keyWords(rule, stored), fx::vb::CStr(q.value(0)),
                                QString::fromUtf8(rule.figure), fieldValue(q.value(rule.fields.size() + 1)),
                                QString::fromUtf8(rule.by));
        if (stored != typed)
            text += QStringLiteral("填写的“%1”与它只差全角半角、大小写或首尾的空格。").arg(typed.join(QStringLiteral("”“")));
        text += QStringLiteral("要改它的%1,请选中它用“修改数据”。").arg(QString::fromUtf8(rule.figure));
        warnMessage(text);
        return true;
    }
    return false;
}

const KeyRule kProfileKey{"lcName", "主材线重表", {QStringLiteral("代号")}, "线重", "代号为“%1”", "按代号"};
const KeyRule kHardwareKey{"pjName", "附件单价表", {QStringLiteral("名称"), QStringLiteral("规格")}, "单价",
                           "名称为“%1”、规格为“%2”", "按名称和规格"};
const KeyRule kGlassKey{"blName", "玻璃单价表", {QStringLiteral("名称")}, "单价", "名称为“%1”", "按名称"};

} // namespace

QTableWidget *priceGrid()
{
    QWidget *f = loadedForm(QStringLiteral("DisForm"));
    return f ? f->findChild<QTableWidget *>(QStringLiteral("Flex")) : nullptr;
}

QTableView *rawGrid(int tab)
{
    auto *f = qobject_cast<DataForm *>(loadedForm(QStringLiteral("dataForm")));
    return f ? f->grid(tab) : nullptr;
}

RecordDialog::RecordDialog(QWidget *parent, const QString &name) : QDialog(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    registerForm(this);
    addHelpKey(this);
    setWindowTitle(QStringLiteral("Form1"));
    m_grid = new QGridLayout(this);
}

QLabel *RecordDialog::addLabel(int row, const QString &name, const QString &caption)
{
    auto *l = new QLabel(caption, this);
    l->setObjectName(name);
    m_grid->addWidget(l, row, 0);
    return l;
}

QLineEdit *RecordDialog::addText(int row, const QString &name, const QString &caption)
{
    addLabel(row, QStringLiteral("Label%1").arg(row + 1), caption);
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    e->setMinimumWidth(160);
    m_grid->addWidget(e, row, 1);
    return e;
}

QComboBox *RecordDialog::addCombo(int row, const QString &name, const QString &caption)
{
    addLabel(row, QStringLiteral("Label%1").arg(row + 1), caption);
    auto *c = new QComboBox(this);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    m_grid->addWidget(c, row, 1);
    return c;
}

void RecordDialog::addButtons(int row)
{
    auto *line = new QHBoxLayout;
    const char *captions[] = {"上一条", "下一条", "确 定", "取 消"};
    for (int i = 0; i < 4; ++i) {
        m_commands[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        m_commands[i]->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        m_commands[i]->setAutoDefault(false);
        line->addWidget(m_commands[i]);
    }
    m_grid->addLayout(line, row, 0, 1, 2);
    connect(m_commands[0], &QPushButton::clicked, this, [this] { step(1); });
    connect(m_commands[1], &QPushButton::clicked, this, [this] { step(2); });
    connect(m_commands[2], &QPushButton::clicked, this, [this] { ok(); });
    connect(m_commands[3], &QPushButton::clicked, this, [this] { reject(); });
}

void RecordDialog::setStepButtonsVisible(bool visible)
{
    m_commands[0]->setVisible(visible);
    m_commands[1]->setVisible(visible);
}

void RecordDialog::stepButtonsFromRow()
{
    QTableWidget *g = priceGrid();
    if (!g)
        return;
    const int row = flexRow(g);
    if (row == flexRows(g) - 1)
        m_commands[1]->setEnabled(false);
    if (row == 1)
        m_commands[0]->setEnabled(false);
}

void RecordDialog::FlexMove(QTableWidget *Flex, int MyIndex)
{
    if (!Flex)
        return;
    const int from = flexRow(Flex);
    const int to = MyIndex == 1 ? from - 1 : from + 1;
    try {
        // The heading is no record: a step never leaves the data rows.
        if (to < 1)
            throw fx::VbError(30009, QStringLiteral("无效的行值"));
        setFlexRow(Flex, to);
    } catch (const fx::VbError &) {
    }
    const int row = flexRow(Flex), rows = flexRows(Flex);
    m_commands[0]->setEnabled(row > 1);
    m_commands[1]->setEnabled(row < rows - 1);
}

void RecordDialog::step(int MyIndex)
{
    FlexMove(priceGrid(), MyIndex);
    try {
        loadFromPriceGrid();
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

// ---- inData: profile weights --------------------------------------------

InData::InData(QWidget *parent) : RecordDialog(parent, QStringLiteral("inData"))
{
    Text1 = addText(0, QStringLiteral("Text1"), QStringLiteral("编  号"));
    Combo1 = addCombo(1, QStringLiteral("Combo1"), QStringLiteral("系  列"));
    Combo2 = addCombo(2, QStringLiteral("Combo2"), QStringLiteral("主材名称"));
    Text2 = addText(3, QStringLiteral("Text2"), QStringLiteral("主材代号"));
    Text3 = addText(4, QStringLiteral("Text3"), QStringLiteral("线  重"));
    addLabel(5, QStringLiteral("Label6"), QStringLiteral("隔热材"));
    auto *pair = new QHBoxLayout;
    Option1 = new QRadioButton(QStringLiteral("是"), this);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("否"), this);
    Option2->setObjectName(QStringLiteral("Option2"));
    pair->addWidget(Option1);
    pair->addWidget(Option2);
    m_grid->addLayout(pair, 5, 1);
    Option1->setChecked(true);
    Combo3 = addCombo(6, QStringLiteral("Combo3"), QStringLiteral("材料类别"));
    Text4 = addText(7, QStringLiteral("Text4"), QStringLiteral("备  注"));
    addButtons(8);
    // A series picked from the list (the current item changes) refills the
    // names; typing only changes the text. Leaving the box (a click into
    // 线重) makes the series typed or loaded current when the list holds it:
    // that is no pick, and the name stays.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_leavingSeries)
            fx::guardHandler([&] { fillNames(); });
    });
    Combo1->installEventFilter(this);

    const QSignalBlocker quiet(Combo1);
    Combo1->clear();
    fillList(Combo1, QStringLiteral("SELECT DISTINCT 系列 FROM lcName"));
    Combo1->setCurrentIndex(-1); // no entry picked: any pick is a change
    Combo1->setEditText(QString());
    Text1->clear();
    Text1->setEnabled(false);
    // The material categories: every line of cllb.txt beside the program, in file order.
    QStringList categories;
    if (MainForm *m = mainForm())
        fx::readGbkLines(QDir(m->programFolder()).filePath(QStringLiteral("cllb.txt")), categories);
    Combo3->addItems(categories);
    Combo3->setCurrentIndex(-1);
    Combo3->setEditText(QString());
    if (shared().MyFrom != 1) {
        if (QTableView *g = rawGrid(0)) {
            const int r = flexRow(g);
            Combo1->setEditText(rowText(g, r, 0));
            fillNames();
            Combo2->setEditText(QString());
            fx::setBoxText(Text2, rowText(g, r, 2));
        }
        return;
    }
    loadFromPriceGrid();
    if (shared().MyMode == 2)
        stepButtonsFromRow();
}

bool InData::eventFilter(QObject *watched, QEvent *event)
{
    // The series box ends its editing (it loses the focus, or Return) when
    // it handles these events (it hands them to its editor): what the list
    // makes current then, until the event is handled, is no pick.
    if (watched == Combo1
        && (event->type() == QEvent::FocusOut
            || (event->type() == QEvent::KeyPress
                && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                    || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter)))) {
        m_leavingSeries = true;
        QTimer::singleShot(0, this, [this] { m_leavingSeries = false; });
    }
    return RecordDialog::eventFilter(watched, event);
}

void InData::fillNames()
{
    const QString series = Combo1->currentText();
    Combo2->clear();
    fillList(Combo2, QStringLiteral("SELECT DISTINCT 名称 FROM lcName WHERE 系列 = ?"), {series});
    Combo2->setCurrentIndex(-1);
    Combo2->setEditText(QString());
}

void InData::loadFromPriceGrid()
{
    QTableWidget *g = priceGrid();
    if (!g)
        return;
    const int r = flexRow(g);
    const QSignalBlocker quiet(Combo1);
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(rowText(g, r, 1));
    fillNames();
    Combo2->setEditText(rowText(g, r, 2));
    fx::setBoxText(Text1, rowText(g, r, 0));
    fx::setBoxText(Text2, rowText(g, r, 3));
    fx::setBoxText(Text3, singleText(rowText(g, r, 4)));
    const QString insulated = rowText(g, r, 5);
    bool yes = false;
    try {
        yes = !insulated.isEmpty() && fx::vb::CBool(QVariant(insulated));
    } catch (const fx::VbError &) {
    }
    (yes ? Option1 : Option2)->setChecked(true);
    Combo3->setEditText(rowText(g, r, 6));
    fx::setBoxText(Text4, rowText(g, r, 7));
}

void InData::ok()
{
    try {
        if (trimmed(Combo1).isEmpty() || trimmed(Combo2).isEmpty() || trimmed(Combo3).isEmpty()
            || trimmed(Text2).isEmpty() || trimmed(Text3).isEmpty()) {
            warnMessage(kIncomplete);
            return;
        }
        // One weight per code: the quotation finds a profile's record by its code.
        if (keyTaken(kProfileKey, {trimmed(Text2)}, Text1))
            return;
        const double weight = singleOf(Text3->text(), QStringLiteral("线重"));
        // A weight of 0 or below takes the profile out of the kg/m² figure
        // (or from it) without a line that shows it.
        if (weight <= 0) {
            warnMessage(QStringLiteral("线重请输入大于0的数字!\n线重为0或负数时,这种主材的重量不计入报价(或从中减去)。"));
            return;
        }
        QStringList cols{QStringLiteral("系列"), QStringLiteral("名称"), QStringLiteral("代号"), QStringLiteral("线重"),
                         QStringLiteral("隔热"), QStringLiteral("材料类别")};
        QVariantList values{trimmed(Combo1), trimmed(Combo2), trimmed(Text2), weight, Option1->isChecked(), trimmed(Combo3)};
        if (!trimmed(Text4).isEmpty()) {
            cols << QStringLiteral("备注");
            values << trimmed(Text4);
        }
        saveNumberedRecord(QStringLiteral("lcName"), cols, values, Text1);
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

// ---- inData1: hardware prices -------------------------------------------

InData1::InData1(QWidget *parent) : RecordDialog(parent, QStringLiteral("inData1"))
{
    Text1 = addText(0, QStringLiteral("Text1"), QStringLiteral("编 号"));
    Combo1 = addCombo(1, QStringLiteral("Combo1"), QStringLiteral("附件类别"));
    Combo2 = addCombo(2, QStringLiteral("Combo2"), QStringLiteral("附件名称"));
    Text2 = addText(3, QStringLiteral("Text2"), QStringLiteral("附件规格"));
    Text3 = addText(4, QStringLiteral("Text3"), QStringLiteral("技术要求"));
    Text4 = addText(5, QStringLiteral("Text4"), QStringLiteral("单 位"));
    Text5 = addText(6, QStringLiteral("Text5"), QStringLiteral("单 价"));
    Text6 = addText(7, QStringLiteral("Text6"), QStringLiteral("折扣量"));
    Text7 = addText(8, QStringLiteral("Text7"), QStringLiteral("备 注"));
    addButtons(9);
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { fx::guardHandler([&] { fillNames(); }); });

    const QSignalBlocker quiet(Combo1);
    Combo1->clear();
    fillList(Combo1, QStringLiteral("SELECT DISTINCT 类别 FROM pjName"));
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
    Text1->clear();
    Text1->setEnabled(false);
    if (shared().MyFrom == 1) {
        loadFromPriceGrid();
        if (shared().MyMode == 2)
            stepButtonsFromRow();
    } else if (QTableView *g = rawGrid(1)) {
        const int r = flexRow(g);
        Combo2->setEditText(rowText(g, r, 2));
        fx::setBoxText(Text2, rowText(g, r, 3));
        fx::setBoxText(Text3, rowText(g, r, 4));
    }
}

void InData1::fillNames()
{
    // Picking a category keeps the name typed so far.
    const QString kept = Combo2->currentText();
    Combo2->clear();
    fillList(Combo2, QStringLiteral("SELECT DISTINCT 名称 FROM pjName WHERE 类别 = ?"), {Combo1->currentText()});
    Combo2->setCurrentIndex(-1);
    Combo2->setEditText(kept);
}

void InData1::loadFromPriceGrid()
{
    QTableWidget *g = priceGrid();
    if (!g)
        return;
    const int r = flexRow(g);
    const QSignalBlocker quiet(Combo1);
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(rowText(g, r, 1));
    Combo2->setEditText(QString());
    fillNames();
    Combo2->setEditText(rowText(g, r, 2));
    fx::setBoxText(Text1, rowText(g, r, 0));
    fx::setBoxText(Text2, rowText(g, r, 3));
    fx::setBoxText(Text3, rowText(g, r, 4));
    fx::setBoxText(Text4, rowText(g, r, 5));
    fx::setBoxText(Text5, singleText(rowText(g, r, 6)));
    fx::setBoxText(Text6, singleText(rowText(g, r, 7)));
    fx::setBoxText(Text7, rowText(g, r, 8));
}

void InData1::ok()
{
    try {
        if (trimmed(Combo1).isEmpty() || trimmed(Combo2).isEmpty() || trimmed(Text4).isEmpty()
            || trimmed(Text5).isEmpty() || trimmed(Text6).isEmpty() || trimmed(Text2).isEmpty()) {
            warnMessage(kIncomplete);
            return;
        }
        // One hardware record per name and size (规格).
        if (keyTaken(kHardwareKey, {trimmed(Combo2), trimmed(Text2)}, Text1))
            return;
        const double price = singleOf(Text5->text(), QStringLiteral("单价"));
        const double discount = singleOf(Text6->text(), QStringLiteral("折扣量"));
        QStringList cols{QStringLiteral("类别"), QStringLiteral("名称"), QStringLiteral("规格")};
        QVariantList values{trimmed(Combo1), trimmed(Combo2), trimmed(Text2)};
        if (!trimmed(Text3).isEmpty()) {
            cols << QStringLiteral("技术要求");
            values << trimmed(Text3);
        }
        cols << QStringLiteral("单位") << QStringLiteral("单价") << QStringLiteral("折扣量");
        values << trimmed(Text4) << price << discount;
        if (!trimmed(Text7).isEmpty()) {
            cols << QStringLiteral("备注");
            values << trimmed(Text7);
        }
        saveNumberedRecord(QStringLiteral("pjName"), cols, values, Text1);
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

// ---- inData2: glass prices and fixed fees --------------------------------

InData2::InData2(QWidget *parent) : RecordDialog(parent, QStringLiteral("inData2"))
{
    Text1 = addText(0, QStringLiteral("Text1"), QStringLiteral("编 号"));
    Text2 = addText(1, QStringLiteral("Text2"), QStringLiteral("名 称"));
    Text3 = addText(2, QStringLiteral("Text3"), QStringLiteral("单 价"));
    Text4 = addText(3, QStringLiteral("Text4"), QStringLiteral("折扣量"));
    Text5 = addText(4, QStringLiteral("Text5"), QStringLiteral("备 注"));
    addButtons(5);
    Label1 = findChild<QLabel *>(QStringLiteral("Label1"));
    Label2 = findChild<QLabel *>(QStringLiteral("Label2"));
    Label3 = findChild<QLabel *>(QStringLiteral("Label3"));
    Label4 = findChild<QLabel *>(QStringLiteral("Label4"));
    Label5 = findChild<QLabel *>(QStringLiteral("Label5"));

    m_fee = shared().MyTableNo != 3;
    if (m_fee) {
        Text4->setVisible(false);
        Label4->setVisible(false);
        Text5->setVisible(false);
        Label5->setVisible(false);
        Label1->setText(QStringLiteral("费用名"));
        Label2->setText(QStringLiteral("平米单价"));
        Label3->setText(QStringLiteral("百分比"));
        loadFromPriceGrid();
        if (shared().MyMode == 2)
            stepButtonsFromRow();
        return;
    }
    Text1->clear();
    Text1->setEnabled(false);
    if (shared().MyFrom == 1) {
        loadFromPriceGrid();
        if (shared().MyMode == 2)
            stepButtonsFromRow();
    } else if (QTableView *g = rawGrid(2)) {
        fx::setBoxText(Text2, rowText(g, flexRow(g), 2));
    }
}

void InData2::loadFromPriceGrid()
{
    QTableWidget *g = priceGrid();
    if (!g)
        return;
    const int r = flexRow(g);
    if (m_fee) {
        fx::setBoxText(Text1, rowText(g, r, 0));
        fx::setBoxText(Text2, rowText(g, r, 1));
        fx::setBoxText(Text3, rowText(g, r, 2));
        m_feeName = Text1->text();
        return;
    }
    fx::setBoxText(Text1, rowText(g, r, 0));
    fx::setBoxText(Text2, rowText(g, r, 1));
    fx::setBoxText(Text3, singleText(rowText(g, r, 2)));
    fx::setBoxText(Text4, singleText(rowText(g, r, 3)));
    fx::setBoxText(Text5, rowText(g, r, 4));
}

void InData2::ok()
{
    try {
        if (m_fee) {
            if (trimmed(Text1).isEmpty() || (trimmed(Text2).isEmpty() && trimmed(Text3).isEmpty())) {
                warnMessage(kIncomplete);
                return;
            }
            // Both amounts are always written: an empty box is 0 (no such
            // part of the fee), so an amount cleared when modifying is
            // cleared in the table too and never outlives the success message.
            auto amount = [](const QLineEdit *box, const QString &caption) {
                return trimmed(box).isEmpty() ? 0.0 : singleOf(box->text(), caption);
            };
            const QStringList cols{QStringLiteral("费用名称"), QStringLiteral("平米单价"), QStringLiteral("百分比")};
            const QVariantList values{Text1->text(), amount(Text2, QStringLiteral("平米单价")),
                                      amount(Text3, QStringLiteral("百分比"))};
            if (shared().MyMode == 1) {
                insertRow(QStringLiteral("FyTable"), cols, values);
                infoMessage(QStringLiteral("记录添加成功!"));
            } else {
                updateRow(QStringLiteral("FyTable"), cols, values,
                          QStringLiteral("rowid = (SELECT rowid FROM FyTable WHERE 费用名称 = ? ORDER BY rowid LIMIT 1)"),
                          {m_feeName}, QStringLiteral("没有名为“%1”的费用").arg(m_feeName));
                infoMessage(QStringLiteral("记录修改成功!"));
            }
            return;
        }
        if (trimmed(Text2).isEmpty() || trimmed(Text3).isEmpty() || trimmed(Text4).isEmpty()) {
            warnMessage(kIncomplete);
            return;
        }
        // One price per glass name: the quotation finds a glass's record by its name.
        if (keyTaken(kGlassKey, {trimmed(Text2)}, Text1))
            return;
        QStringList cols{QStringLiteral("名称"), QStringLiteral("单价"), QStringLiteral("折扣量")};
        QVariantList values{trimmed(Text2), singleOf(Text3->text(), QStringLiteral("单价")),
                            singleOf(Text4->text(), QStringLiteral("折扣量"))};
        if (!trimmed(Text5).isEmpty()) {
            cols << QStringLiteral("备注");
            values << trimmed(Text5);
        }
        saveNumberedRecord(QStringLiteral("blName"), cols, values, Text1);
    } catch (const fx::VbError &e) {
        errorMessage(e);
    }
}

} // namespace stockvault
