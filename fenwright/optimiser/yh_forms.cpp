/*
 * Builds and drives the two parameter dialogs of the outside optimiser, one for bars and one for
 * sheets. Each constructor lays out labelled text boxes, check boxes and an OK/cancel row on one
 * grid. It then wires the preview box to previewClicked, OK to onOk through guardHandler, and
 * cancel straight to unloadForm. load fills the boxes from the settings in the shared state's
 * folder pt, and for bars also from the cells just below the stored range. onOk checks the entered
 * sizes, refuses a bad one while the dialog stays open, passes the shared state's MyApp, dbSheet
 * and yhRange to the external optimiser, and then closes the dialog.
 */
#include "yh_forms.h"

#include "common/stock_limits.h"
#include "common/vb.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "outside_exchange.h"
#include "piece_list.h"
#include "platform/excel/excel.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/text_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace fenwright::optimiser {

using fx::excel::Range;

namespace {

// Appends one labelled row at the bottom of the grid: rowCount is the next free row, the caption
// goes in column 0 and the box in column 1. Both widgets are parented to the form, so the form
// owns them.
QLineEdit *addBox(QWidget *form, QGridLayout *grid, const QString &name, const QString &caption)
{
    const int row = grid->rowCount();
    auto *label = new QLabel(caption, form);
    auto *box = new QLineEdit(form);
    box->setObjectName(name);
    label->setBuddy(box);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

// The check box takes a new row of its own and spans both grid columns.
QCheckBox *addCheck(QWidget *form, QGridLayout *grid, const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption, form);
    box->setObjectName(name);
    grid->addWidget(box, grid->rowCount(), 0, 1, 2);
    return box;
}

QPushButton *addButton(QWidget *form, QHBoxLayout *row, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, form);
    b->setObjectName(name);
    // With autoDefault off, a focused button does not become the dialog's default, so Enter goes
    // only to a button set as default explicitly.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// The last row and column of a range (the cell at its bottom-right corner).
void lastCell(const Range &r, int &row, int &column)
{
    // Example: a range starting at row 5, column 3, with 4 rows and 2 columns gives row 8 and
    // column 4.
    row = r.row() + r.rowsCount() - 1;
    column = r.column() + r.columnsCount() - 1;
}

// A cell of the worksheet that may lie beyond its last column: a null range.
Range cellAt(fx::excel::Worksheet *sheet, int row, int column)
{
    // Rows and columns count from 1. Outside the sheet's bounds, cells is never called and a null
    // Range comes back, which callers test with isNull or read through valueOf.
    if (column < 1 || column > fx::excel::kMaxColumns || row < 1 || row > fx::excel::kMaxRows)
        return Range();
    return sheet->cells(row, column);
}

// A null range reads as an empty QVariant.
QVariant valueOf(const Range &cell) { return cell.isNull() ? QVariant() : cell.value(); }

// An error value gives the empty text rather than its display text.
QString textOf(const QVariant &v) { return fx::excel::isError(v) ? QString() : fx::vb::CStr(v); }

// The preview box of either dialog: clearing it switches both plan outputs
// off, ticking it while both are off switches on the first.
void previewClicked(bool ticked, const QString &section, const QString &first, const QString &second)
{
    // Both settings are read before any write. If either is on and the box is cleared, both become
    // 0. If both are off and the box is ticked, only the first becomes 1. Ticking while one is on,
    // or clearing while both are off, writes nothing.
    const QString pt = state().pt;
    const bool a = readTruthSetting(pt, section, first);
    const bool b = readTruthSetting(pt, section, second);
    if (a || b) {
        if (!ticked) {
            writeSetting(pt, section, first, QStringLiteral("0"));
            writeSetting(pt, section, second, QStringLiteral("0"));
        }
    } else if (ticked) {
        writeSetting(pt, section, first, QStringLiteral("1"));
    }
}

// A value of the dialog refused: the dialog stays open for another try.
void refuseEntry(const QString &text)
{
    // The message has only an OK button. The caller returns afterwards, so the boxes keep what was
    // typed.
    fx::ui().messageBox(text, QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
}

void layoutButtons(QWidget *form, QGridLayout *grid, QPushButton *&ok, QPushButton *&cancel)
{
    // The stretch pushes both buttons to the right. The row must be added after the fields so that
    // rowCount puts it at the bottom.
    auto *row = new QHBoxLayout;
    row->addStretch();
    ok = addButton(form, row, QStringLiteral("Command1"), QStringLiteral("确 定"));
    cancel = addButton(form, row, QStringLiteral("Command2"), QStringLiteral("取 消"));
    grid->addLayout(row, grid->rowCount(), 0, 1, 2);
}

} // namespace

// ---------------------------------------------------------------- bars

yhForm::yhForm() : FormBase(QStringLiteral("yhForm"))
{
    setWindowTitle(QStringLiteral("线材优化"));
    auto *grid = new QGridLayout(this);
    Text1 = addBox(this, grid, QStringLiteral("Text1"), QStringLiteral("线材名称"));
    Text2 = addBox(this, grid, QStringLiteral("Text2"), QStringLiteral("原料长度(mm)"));
    Text3 = addBox(this, grid, QStringLiteral("Text3"), QStringLiteral("锯缝尺寸(mm)"));
    Check1 = addCheck(this, grid, QStringLiteral("Check1"), QStringLiteral("预览优化报告"));
    layoutButtons(this, grid, Command1, Command2);
    Command1->setDefault(true); // Enter presses OK
    // Esc closes the dialog as cancel does (QDialog's reject).

    connect(Check1, &QCheckBox::toggled, this, [this](bool on) {
        // toggled also fires when load calls setChecked. Load ticks the box only when an output is
        // already on, so this path writes nothing then.
        fx::guardHandler([&] { previewClicked(on, QStringLiteral("Option1"), QStringLiteral("lcYh3"), QStringLiteral("lcYh4")); });
    });
    connect(Command1, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { onOk(); }); });
    // Cancel closes without reading the boxes or writing any setting.
    connect(Command2, &QPushButton::clicked, this, [this] { unloadForm(); });
}

void yhForm::load()
{
    const SharedState &s = state();
    const Range range = rangeOf(s.yhRange);
    fx::excel::Worksheet *sheet = range.worksheet();
    int r = 0, c = 0;
    lastCell(range, r, c);
    // The cell one row below the range and two columns right of its last column holds a remembered
    // stock length. It counts only when its leading number is positive.
    const QVariant length = valueOf(cellAt(sheet, r + 1, c + 2));
    const bool earlier = leadingNumber(length) > 0;
    // Example: a range ending at row 20, column 8 reads the length at (21, 10) and the name at
    // (21, 6). The remembered name is used only past column 4 and only with a length. Otherwise
    // the name is Hd001, and the length comes from the cell if one was found, else from the lccd
    // setting.
    if (c > 4 && earlier) {
        fx::setBoxText(Text1, textOf(valueOf(cellAt(sheet, r + 1, c - 2))));
        fx::setBoxText(Text2, textOf(length));
    } else {
        fx::setBoxText(Text1, QStringLiteral("Hd001"));
        fx::setBoxText(Text2, earlier ? textOf(length) : readSetting(s.pt, QStringLiteral("Option1"), QStringLiteral("lccd")));
    }
    // The kerf always comes from the settings, never from the sheet.
    fx::setBoxText(Text3, readSetting(s.pt, QStringLiteral("Option1"), QStringLiteral("lcjf")));
    const bool preview = readTruthSetting(s.pt, QStringLiteral("Option1"), QStringLiteral("lcYh4"))
                         || readTruthSetting(s.pt, QStringLiteral("Option1"), QStringLiteral("lcYh3"));
    Check1->setChecked(preview);
}

void yhForm::onOk()
{
    // Val gives 0 for empty or non-numeric text, which the first test refuses. The test is written
    // as !(x > 0) so that every value not above zero fails.
    const double stockLength = fx::vb::Val(Text2->text());
    // The kerf is rounded before its range check, and the check keeps it within the qint16 it is
    // narrowed to below.
    const double kerfEntry = fx::vb::Round(fx::vb::Val(Text3->text()));
    if (!(stockLength > 0) || stockLength > fx::kMaxStockSize) {
        refuseEntry(QStringLiteral("原料长度必须大于0且不大于%1,请重新输入!").arg(qint64(fx::kMaxStockSize)));
        return;
    }
    if (kerfEntry < 0 || kerfEntry > fx::kMaxKerf) {
        refuseEntry(QStringLiteral("锯缝尺寸超出范围(0到%1),请重新输入!").arg(qint64(fx::kMaxKerf)));
        return;
    }
    const SharedState &s = state();
    QList<CellWrite> results;
    // The plan window comes up after the question about the results' cells.
    fx::ProgramStartsAfterQuestions planWindowAfterQuestion;
    // The cell writes returned through results are used only when the outcome is Sent.
    const ExchangeOutcome outcome = OptimiseBarsExternal(s.MyApp, s.dbSheet, s.yhRange, Text1->text(), stockLength,
                                                         qint16(kerfEntry), nullptr, &results);
    // The name and stock length are remembered below the list for the next
    // run, unless the list was refused (a refusal leaves the sheet as it was).
    // With the results beside them they replace nothing without one question.
    if (outcome == ExchangeOutcome::Sent) {
        // The same cells as in load: the name at (r+1, c-2) only past column 4, and the length at
        // (r+1, c+2). Each is skipped when the cell lies beyond the sheet.
        const Range range = rangeOf(state().yhRange);
        int r = 0, c = 0;
        lastCell(range, r, c);
        fx::excel::Worksheet *sheet = range.worksheet();
        QList<CellWrite> writes;
        if (c > 4 && !cellAt(sheet, r + 1, c - 2).isNull())
            writes.append({r + 1, c - 2, Text1->text(), QString()});
        if (!cellAt(sheet, r + 1, c + 2).isNull())
            writes.append({r + 1, c + 2, Text2->text(), QString()});
        writes += results;
        // The remembered values and the results go through one writeAskingFirst call, so a single
        // question covers them all.
        writeAskingFirst(*sheet, writes);
    }
    // The dialog closes whatever the outcome; only a refused entry above keeps it open.
    unloadForm();
}

// ---------------------------------------------------------------- sheets

yhForm2::yhForm2() : FormBase(QStringLiteral("yhForm2"))
{
    setWindowTitle(QStringLiteral("板材优化"));
    auto *grid = new QGridLayout(this);
    Text1 = addBox(this, grid, QStringLiteral("Text1"), QStringLiteral("板材名称"));
    Text2 = addBox(this, grid, QStringLiteral("Text2"), QStringLiteral("板材厚度"));
    Text3 = addBox(this, grid, QStringLiteral("Text3"), QStringLiteral("板材颜色"));
    Text4 = addBox(this, grid, QStringLiteral("Text4"), QStringLiteral("板材宽(mm)"));
    Text5 = addBox(this, grid, QStringLiteral("Text5"), QStringLiteral("板材长(mm)"));
    Check1 = addCheck(this, grid, QStringLiteral("Check1"), QStringLiteral("预览优化报告"));
    Check2 = addCheck(this, grid, QStringLiteral("Check2"), QStringLiteral("带方向性优化"));
    layoutButtons(this, grid, Command1, Command2);

    connect(Check1, &QCheckBox::toggled, this, [this](bool on) {
        // The same preview rule as the bar dialog, over the Option2 keys.
        fx::guardHandler([&] { previewClicked(on, QStringLiteral("Option2"), QStringLiteral("blYh3"), QStringLiteral("blYh4")); });
    });
    connect(Command1, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { onOk(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { unloadForm(); });
}

void yhForm2::load()
{
    const QString pt = state().pt;
    const QString section = QStringLiteral("Option2");
    // Every box of this dialog comes from the Option2 settings; no sheet cells are read.
    fx::setBoxText(Text1, readSetting(pt, section, QStringLiteral("blmc")));
    fx::setBoxText(Text2, readSetting(pt, section, QStringLiteral("blhd")));
    fx::setBoxText(Text3, readSetting(pt, section, QStringLiteral("blys")));
    fx::setBoxText(Text4, readSetting(pt, section, QStringLiteral("blw")));
    fx::setBoxText(Text5, readSetting(pt, section, QStringLiteral("blh")));
    if (readTruthSetting(pt, section, QStringLiteral("blYh4")) || readTruthSetting(pt, section, QStringLiteral("blYh3")))
        Check1->setChecked(true);
    // onOk treats every state other than Unchecked as on, so a partial state also means
    // directional optimisation.
    setBoxState(Check2, readBoxSetting(pt, section, QStringLiteral("blYh5")));
}

void yhForm2::onOk()
{
    const double length = fx::vb::Val(Text5->text());
    const double width = fx::vb::Val(Text4->text());
    // Only the two sizes are checked. The name, thickness and colour go to the optimiser as typed.
    if (!(length > 0) || !(width > 0) || length > fx::kMaxStockSize || width > fx::kMaxStockSize) {
        refuseEntry(QStringLiteral("板材长和板材宽必须大于0且不大于%1,请重新输入!").arg(qint64(fx::kMaxStockSize)));
        return;
    }
    const SharedState &s = state();
    // The call's result is not examined, and the dialog closes right after it.
    OptimiseSheetsExternal(s.MyApp, s.dbSheet, s.yhRange, Text1->text(), Text2->text(), Text3->text(), length, width,
                           Check2->checkState() != Qt::Unchecked);
    unloadForm();
}

} // namespace fenwright::optimiser
