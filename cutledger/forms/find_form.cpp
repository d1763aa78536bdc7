/*
 * Runs the find-and-replace dialog. The constructor builds four separate radio groups: target,
 * operation and two insert directions. Form_Load and the option handlers keep the fields enabled
 * and labelled for the chosen operation. cmdOK_Click picks one of ReplaceStr, InsertStrMiddle and
 * InsertStr through a member pointer and visits every cell of every area of the selection once. It
 * reads either the text value or the formula according to TextMode, and writes a cell back only
 * when the operation changed it.
 */
#include "find_form.h"

#include "cutledger/modules/shared_state.h"
#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>

namespace cutledger {

namespace {

template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Every occurrence of find, left to right without overlap, becomes replacement;
// exact comparison; an empty find changes nothing.
QString replaceAll(const QString &text, const QString &find, const QString &replacement)
{
    if (find.isEmpty())
        return text;
    // QString::replace works in place, so a copy is changed; for example, replaceAll("aaa", "aa",
    // "b") gives "ba".
    QString result = text;
    return result.replace(find, replacement, Qt::CaseSensitive);
}

} // namespace

FindForm::FindForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindForm"));
    setWindowTitle(QStringLiteral("自定义查找替换"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    resize(324, 353);

    // These two have the dialog as parent, the operation options sit in Frame1, and the direction
    // options sit in Frame2 and Frame3; auto-exclusivity is per parent, so each set is its own
    // group.
    opChangeText = named(new QRadioButton(QStringLiteral("转换文本"), this), "opChangeText");
    opChangeFormula = named(new QRadioButton(QStringLiteral("转换公式"), this), "opChangeFormula");
    // Defaults are cell text, the replace operation and insertion before the marker or text.
    opChangeText->setChecked(true);
    auto *targets = new QHBoxLayout;
    targets->addWidget(opChangeText);
    targets->addWidget(opChangeFormula);

    auto *Frame1 = named(new QGroupBox(QStringLiteral("转换选项"), this), "Frame1");
    opReplace = named(new QRadioButton(QStringLiteral("将单元格的包含的文字替换为新的文字"), Frame1), "opReplace");
    opReplace->setChecked(true);
    auto *Label2 = named(new QLabel(QStringLiteral("原字符："), Frame1), "Label2");
    txtOldStr = named(new QLineEdit(Frame1), "txtOldStr");
    auto *Label3 = named(new QLabel(QStringLiteral("替换为："), Frame1), "Label3");
    txtNewStr = named(new QLineEdit(Frame1), "txtNewStr");

    opInsertMiddle = named(new QRadioButton(QStringLiteral("在单元格内指定文字的前后插入新文字"), Frame1), "opInsertMiddle");
    auto *Label4 = named(new QLabel(QStringLiteral("特征字符："), Frame1), "Label4");
    txtSpecialStr = named(new QLineEdit(Frame1), "txtSpecialStr");
    auto *Label5 = named(new QLabel(QStringLiteral("插入字符："), Frame1), "Label5");
    txtInsertStrMiddle = named(new QLineEdit(Frame1), "txtInsertStrMiddle");
    auto *Frame2 = named(new QGroupBox(QStringLiteral("范围"), Frame1), "Frame2");
    opFrontMiddle = named(new QRadioButton(QStringLiteral("向前插入"), Frame2), "opFrontMiddle");
    opBackMiddle = named(new QRadioButton(QStringLiteral("向后插入"), Frame2), "opBackMiddle");
    opFrontMiddle->setChecked(true);
    auto *f2 = new QHBoxLayout(Frame2);
    f2->addWidget(opFrontMiddle);
    f2->addWidget(opBackMiddle);

    opInsert = named(new QRadioButton(QStringLiteral("在单元格所含文本的前后插入新的文字"), Frame1), "opInsert");
    auto *Label6 = named(new QLabel(QStringLiteral("插入字符："), Frame1), "Label6");
    txtInserStr = named(new QLineEdit(Frame1), "txtInserStr");
    auto *Frame3 = named(new QGroupBox(QStringLiteral("范围"), Frame1), "Frame3");
    opFront = named(new QRadioButton(QStringLiteral("向前插入"), Frame3), "opFront");
    opBack = named(new QRadioButton(QStringLiteral("向后插入"), Frame3), "opBack");
    opFront->setChecked(true);
    auto *f3 = new QHBoxLayout(Frame3);
    f3->addWidget(opFront);
    f3->addWidget(opBack);

    auto *g = new QGridLayout(Frame1);
    int row = 0;
    g->addWidget(opReplace, row++, 0, 1, 2);
    g->addWidget(Label2, row, 0);
    g->addWidget(txtOldStr, row++, 1);
    g->addWidget(Label3, row, 0);
    g->addWidget(txtNewStr, row++, 1);
    g->addWidget(opInsertMiddle, row++, 0, 1, 2);
    g->addWidget(Label4, row, 0);
    g->addWidget(txtSpecialStr, row++, 1);
    g->addWidget(Label5, row, 0);
    g->addWidget(txtInsertStrMiddle, row++, 1);
    g->addWidget(Frame2, row++, 0, 1, 2);
    g->addWidget(opInsert, row++, 0, 1, 2);
    g->addWidget(Label6, row, 0);
    g->addWidget(txtInserStr, row++, 1);
    g->addWidget(Frame3, row++, 0, 1, 2);

    auto *cmdOK = named(new QPushButton(QStringLiteral("确定"), this), "cmdOK");
    auto *cmdCancel = named(new QPushButton(QStringLiteral("关闭"), this), "cmdCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *top = new QVBoxLayout(this);
    top->addLayout(targets);
    top->addWidget(Frame1);
    top->addLayout(buttons);

    // An option's Click comes when it becomes the selected one of its group.
    auto onSelected = [this](QRadioButton *b, void (FindForm::*handler)()) {
        connect(b, &QRadioButton::toggled, this, [this, handler](bool on) {
            if (on)
                fx::guardHandler([this, handler] { (this->*handler)(); });
        });
    };
    // Connected after the defaults were set, so construction runs no handler and Form_Load does
    // the first refresh.
    onSelected(opReplace, &FindForm::RefreshOptions);
    onSelected(opInsertMiddle, &FindForm::RefreshOptions);
    onSelected(opInsert, &FindForm::RefreshOptions);
    onSelected(opChangeText, &FindForm::targetClicked);
    onSelected(opChangeFormula, &FindForm::targetClicked);
    connect(cmdOK, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { cmdOK_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void FindForm::Form_Load()
{
    // With no workbook open, the fields keep their constructed state until an option is clicked.
    if (storedApplication().workbooks()->count() >= 1)
        RefreshOptions();
    // cmdOK_Click reads this copy of the target choice; every selection of a target updates it
    // too.
    TextMode = opChangeText->isChecked();
}

void FindForm::targetClicked()
{
    RefreshOptions();
    TextMode = opChangeText->isChecked();
}

void FindForm::RefreshOptions()
{
    const bool replace = opReplace->isChecked();
    const bool middle = opInsertMiddle->isChecked();
    const bool ends = opInsert->isChecked();
    txtOldStr->setEnabled(replace);
    txtNewStr->setEnabled(replace);
    txtInsertStrMiddle->setEnabled(middle);
    txtSpecialStr->setEnabled(middle);
    opFrontMiddle->setEnabled(middle);
    opBackMiddle->setEnabled(middle);
    txtInserStr->setEnabled(ends);
    opFront->setEnabled(ends);
    opBack->setEnabled(ends);

    // Enabled fields on the window background colour, the others on the menu colour.
    for (QLineEdit *field : {txtOldStr, txtNewStr, txtSpecialStr, txtInsertStrMiddle, txtInserStr}) {
        QPalette p = field->palette();
        const QPalette system;
        p.setColor(QPalette::Base, field->isEnabled() ? system.color(QPalette::Base) : system.color(QPalette::Window));
        field->setPalette(p);
        // Every refresh empties all five fields, so changing the operation or the target discards
        // whatever was typed.
        field->clear();
    }

    const bool text = opChangeText->isChecked();
    opReplace->setText(text ? QStringLiteral("将单元格中包含的文字替换为新的文字")
                            : QStringLiteral("将单元格公式中的部分字符替换为新的字符"));
    opInsertMiddle->setText(text ? QStringLiteral("在单元格内指定文字的前后插入新文字")
                                 : QStringLiteral("在单元格公式中指定字符的前后插入新字符"));
    opInsert->setText(text ? QStringLiteral("在单元格文本的前端或末尾插入新的文字")
                           : QStringLiteral("在单元格公式的前端或末尾插入新的字符"));
    setWindowTitle(QStringLiteral("替换文本或公式"));
}

QString FindForm::ReplaceStr(const QString &text) const
{
    // Example: "A-1-2" with "-" replaced by "_" gives "A_1_2".
    return replaceAll(text, txtOldStr->text(), txtNewStr->text());
}

QString FindForm::InsertStrMiddle(const QString &text) const
{
    const QString marker = txtSpecialStr->text();
    const QString insert = txtInsertStrMiddle->text();
    // Replacing each marker with itself plus the insert puts the insert at every occurrence:
    // marker "m", insert "x" and text "amam" give "axmaxm" before and "amxamx" after; an empty
    // marker changes nothing.
    return replaceAll(text, marker, opFrontMiddle->isChecked() ? insert + marker : marker + insert);
}

QString FindForm::InsertStr(const QString &text) const
{
    // Adds the text once at the start or end, whatever the cell holds: "abc" with "x" gives "xabc"
    // or "abcx".
    return opFront->isChecked() ? txtInserStr->text() + text : text + txtInserStr->text();
}

void FindForm::cmdOK_Click()
{
    const QVariant selection = storedApplication().selection();
    if (selection.metaType() != QMetaType::fromType<fx::excel::Range>())
        return; // a chart or a shape, or nothing open: no cells to work on
    const fx::excel::Range range = selection.value<fx::excel::Range>();
    // These early returns show no message.
    if (range.isNull())
        return;
    // InsertStr is the fallback, so with the third operation or none checked, the run inserts at
    // the ends.
    QString (FindForm::*operation)(const QString &) const = &FindForm::InsertStr;
    if (opReplace->isChecked())
        operation = &FindForm::ReplaceStr;
    else if (opInsertMiddle->isChecked())
        operation = &FindForm::InsertStrMiddle;

    fx::excel::Worksheet *sheet = range.worksheet();
    QSet<QPair<int, int>> done; // areas that overlap share cells: each is worked on once
    // Cells are addressed by sheet row and column, so the set catches a cell that two areas share,
    // whichever area reaches it first.
    for (const fx::excel::Area &area : range.areaList())
        for (int r = area.top; r <= area.bottom; ++r)
            for (int c = area.left; c <= area.right; ++c) {
                if (done.contains({r, c}))
                    continue;
                done.insert({r, c});
                const fx::excel::Range cell = sheet->cells(r, c);
                QString old;
                // In text mode, any value that is not a string, such as a number, is skipped; in
                // formula mode the formula text is taken whatever the value.
                if (TextMode) {
                    const QVariant v = cell.value();
                    if (v.typeId() != QMetaType::QString)
                        continue;
                    old = v.toString();
                } else {
                    old = cell.formula();
                }
                // vb::Trim strips spaces only, so a cell holding only spaces is skipped while one
                // holding a tab is passed on.
                if (fx::vb::Trim(old).isEmpty())
                    continue;
                const QString changed = (this->*operation)(old);
                // A cell the operation leaves as it was is not written again, so a
                // formula that returns the text keeps its formula.
                if (changed == old)
                    continue;
                if (TextMode)
                    cell.setValue(changed);
                else
                    cell.setFormula(changed);
            }
    // Shown after any run over a cell selection, even when no cell changed.
    showMessage(QStringLiteral("任务完成!"));
}

void FindForm::cmdCancel_Click() { reject(); }

} // namespace cutledger
