/*
 * Runs the drawing-number dialog. Form_Load fills the start list and restores the choices saved in
 * cs4. Command1_Click saves the current choices, converts the start number and calls numberPages
 * with screen updating off. numberPages walks every page of each sheet in the chosen scope and
 * writes drawingNumberText into column G, one number per page across all sheets. Paging faults
 * come back as message lines, while a counter overflow stops the run with VbError 6.
 */
#include "bh_form.h"

#include "cutledger/modules/page_walk.h"
#include "cutledger/modules/shared_state.h"
#include "common/ini.h"
#include "common/vb.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/text_box.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <climits>

namespace cutledger {

namespace pages = fenwright::pages;
using fx::excel::Worksheet;

namespace {

// Section shared by Form_Load and saveChoices: Op1 to Op3 hold the scope options, Txt1 the prefix
// and Txt2 the start number.
const QString kSection = QStringLiteral("cs4");
constexpr int kMaxRow = SHRT_MAX; // row and running numbers are 16-bit

// Radio buttons sharing a parent are auto-exclusive, so the three scope options created in Frame1
// form one group.
QRadioButton *radio(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QRadioButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QString truthText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

// Example: prefix " A " with 7 gives "A07" and with 12 gives "A12"; a number of three or more
// digits is written as it is.
QString drawingNumberText(const QString &prefix, int number)
{
    return fx::vb::Trim(prefix) + (number < 10 ? QStringLiteral("0") : QString()) + QString::number(number);
}

bhForm::bhForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("bhForm"));
    setWindowTitle(QStringLiteral("下料单编号"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    resize(323, 168);

    auto *Frame1 = new QGroupBox(QStringLiteral("编号范围"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Option1 = radio("Option1", QStringLiteral("所有开打文件"), Frame1);
    Option2 = radio("Option2", QStringLiteral("当前文件"), Frame1);
    Option3 = radio("Option3", QStringLiteral("当前工作表"), Frame1);
    auto *scope = new QVBoxLayout(Frame1);
    scope->addWidget(Option1);
    scope->addWidget(Option2);
    scope->addWidget(Option3);

    auto *Frame2 = new QGroupBox(QStringLiteral("编号选项"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto *Label1 = new QLabel(QStringLiteral("编号标识"), Frame2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(Frame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    auto *Label2 = new QLabel(QStringLiteral("起始序号"), Frame2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Combo1 = new QComboBox(Frame2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    auto *fields = new QGridLayout(Frame2);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(Text1, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(Combo1, 1, 1);

    auto *Command1 = new QPushButton(QStringLiteral("确 定"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    auto *Command2 = new QPushButton(QStringLiteral("关 闭"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addStretch();

    auto *top = new QHBoxLayout(this);
    top->addWidget(Frame1);
    top->addWidget(Frame2);
    top->addLayout(buttons);

    // Only the OK handler runs under fx::guardHandler, which receives whatever Command1_Click lets
    // escape; the close button calls its handler directly.
    connect(Command1, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void bhForm::Form_Load()
{
    // Offers 01 to 40, zero-padded like the page numbers; the box is editable, so any other start
    // can be typed.
    for (int n = 1; n <= 40; ++n)
        Combo1->addItem((n < 10 ? QStringLiteral("0") : QString()) + QString::number(n));
    const QString ini = settingsFile();
    // All three may be off; only the one that is on is set, so nothing unchecks another.
    // A value that does not convert (a missing file or key reads as "") is
    // reported with the file, section and key it came from.
    const bool op1 = fx::ReadIniAs(ini, kSection, QStringLiteral("Op1"), truthValue);
    const bool op2 = fx::ReadIniAs(ini, kSection, QStringLiteral("Op2"), truthValue);
    const bool op3 = fx::ReadIniAs(ini, kSection, QStringLiteral("Op3"), truthValue);
    Option1->setChecked(op1);
    Option2->setChecked(op2);
    Option3->setChecked(op3);
    fx::setBoxText(Text1, fx::ReadIni(ini, kSection, QStringLiteral("Txt1")));
    Combo1->setEditText(fx::ReadIni(ini, kSection, QStringLiteral("Txt2")));
}

void bhForm::saveChoices()
{
    const QString ini = settingsFile();
    fx::WriteIni(ini, kSection, QStringLiteral("Op1"), truthText(Option1->isChecked()));
    fx::WriteIni(ini, kSection, QStringLiteral("Op2"), truthText(Option2->isChecked()));
    fx::WriteIni(ini, kSection, QStringLiteral("Op3"), truthText(Option3->isChecked()));
    fx::WriteIni(ini, kSection, QStringLiteral("Txt1"), Text1->text());
    fx::WriteIni(ini, kSection, QStringLiteral("Txt2"), Combo1->currentText());
}

void bhForm::Command1_Click()
{
    // Saved first, so the choices persist even when the start number is refused or the run fails.
    saveChoices();
    // The start number is converted to the 16-bit counter: a fraction is
    // rounded (a half to the even neighbour, 9.5 gives 10); a text that is no
    // number, or one the counter cannot hold, is refused.
    int start = 0;
    try {
        // Examples: " 12 " gives 12 after trimming, "9.5" gives 10, "40000" raises error 6 and
        // "abc" error 13; both errors end here with the same message.
        start = fx::vb::CInt(QVariant(fx::vb::Trim(Combo1->currentText())));
    } catch (const fx::VbError &) {
        showMessage(QStringLiteral("起始序号必须是-32768到32767之间的整数!"), fx::MsgIcon::Exclamation);
        return;
    }
    fx::excel::Application &app = storedApplication();
    // Screen updating stays off for the whole run and is restored on both the VbError path and the
    // normal path; pages numbered before an error keep their numbers.
    app.setScreenUpdating(false);
    QStringList stopped;
    try {
        stopped = numberPages(start);
    } catch (const fx::VbError &e) {
        app.setScreenUpdating(true);
        showMessage(QStringLiteral("出现错误:") + e.description(), fx::MsgIcon::Critical);
        return;
    }
    app.setScreenUpdating(true);
    // A walk that stopped early still counts as finished, but each such sheet is listed one line
    // per place, as pages::shownPlaces returns them.
    if (!stopped.isEmpty()) {
        showMessage(QStringLiteral("任务完成,但有下料单没有编号:\n")
                        + pages::shownPlaces(stopped, QStringLiteral("……另有%1处同样没有编号的下料单。")).join(QLatin1Char('\n')),
                    fx::MsgIcon::Exclamation);
        return;
    }
    showMessage(QStringLiteral("任务完成!"));
}

QStringList bhForm::numberPages(int start)
{
    fx::excel::Application &app = storedApplication();
    const QString prefix = Text1->text();
    // One counter runs through every sheet of the scope: start 5 with three pages on the first
    // sheet and two on the second gives 5, 6, 7, then 8, 9.
    int number = start;
    QStringList stopped;

    // Past the 16-bit row and number counters the run stops with an overflow.
    auto numberSheet = [&](Worksheet &sheet) {
        const auto walk = forEachPage(sheet, [&](int top) {
            // Checked before anything is written, so the page that would not fit is left
            // untouched; start 32767 numbers one page and stops at the second.
            if (pages::sheetRow(top, pages::kDrawingNumberRow) > kMaxRow || number > SHRT_MAX)
                throw fx::VbError::standard(6);
            fx::excel::Range cell = sheet.cells(pages::sheetRow(top, pages::kDrawingNumberRow), pages::colG);
            cell.setValue(drawingNumberText(prefix, number));
            // The font is reset on every page to the same colour index, face, size and weight,
            // whatever formatting the cell had.
            cell.font().setColorIndex(0);
            cell.font().setName(QStringLiteral("仿宋_GB2312"));
            cell.font().setSize(10);
            cell.font().setBold(false);
            ++number;
        });
        // Each paging fault of the walk becomes one line built from the two texts;
        // PagingFault::line picks which text applies.
        for (const pages::PagingFault &fault : walk)
            stopped << fault.line(QStringLiteral(",第%1行以后的下料单没有编号。"), QStringLiteral(",这页下料单没有编号。"));
    };
    // Sheets that cannot be selected (chart sheets, hidden sheets) hold no pages to number.
    const std::pair<QRadioButton *, PageScope> scopes[] = {{Option1, PageScope::AllOpenWorkbooks},
                                                           {Option2, PageScope::ActiveWorkbook},
                                                           {Option3, PageScope::ActiveSheet}};
    // Each checked option walks its scope; with none checked nothing is numbered and the list
    // comes back empty.
    for (const auto &[option, scope] : scopes)
        if (option->isChecked())
            forEachScopeSheet(app, scope, SheetPolicy::SkipUnselectable, numberSheet);
    return stopped;
}

void bhForm::Command2_Click() { reject(); }

} // namespace cutledger
