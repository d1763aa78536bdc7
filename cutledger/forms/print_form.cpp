#include "print_form.h"

#include "cutledger/modules/page_walk.h"
#include "cutledger/modules/shared_state.h"
#include "common/ini.h"
#include "common/vb.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/ui/ui_services.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace cutledger {

namespace pages = fenwright::pages;
using fx::excel::Worksheet;

namespace {

const QString kSection = QStringLiteral("cs5");

QRadioButton *radio(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QRadioButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QString truthText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

double pageWindowCount(Worksheet &sheet, int pageTop)
{
    const QVariant v = sheet.cells(pageTop + 1, pages::colI).value();
    if (fx::excel::isError(v))
        throw fx::VbError::standard(13);
    return fx::vb::Val(fx::vb::CStr(v));
}

PrintForm::PrintForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintForm"));
    setWindowTitle(QStringLiteral("下料单打印"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    resize(332, 168);

    auto *Frame1 = new QGroupBox(QStringLiteral("打印范围"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Option1 = radio("Option1", QStringLiteral("所有打开文件"), Frame1);
    Option2 = radio("Option2", QStringLiteral("当前文件"), Frame1);
    Option3 = radio("Option3", QStringLiteral("当前工作表"), Frame1);
    auto *scope = new QVBoxLayout(Frame1);
    scope->addWidget(Option1);
    scope->addWidget(Option2);
    scope->addWidget(Option3);

    auto *Frame2 = new QGroupBox(QStringLiteral("打印选项"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Check1 = new QCheckBox(QStringLiteral("页面设置"), Frame2);
    Check1->setObjectName(QStringLiteral("Check1"));
    Option4 = radio("Option4", QStringLiteral("打印所有料单"), Frame2);
    Option5 = radio("Option5", QStringLiteral("打印数量不为零料单"), Frame2);
    auto *options = new QVBoxLayout(Frame2);
    options->addWidget(Check1);
    options->addWidget(Option4);
    options->addWidget(Option5);

    auto *Command1 = new QPushButton(QStringLiteral("确 定"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    auto *Command2 = new QPushButton(QStringLiteral("取 消"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addStretch();

    auto *top = new QHBoxLayout(this);
    top->addWidget(Frame1);
    top->addWidget(Frame2);
    top->addLayout(buttons);

    // Two groups of options, as on the original dialog: the scope and the page filter.
    for (QGroupBox *frame : {Frame1, Frame2})
        for (QRadioButton *b : frame->findChildren<QRadioButton *>())
            b->setAutoExclusive(true);

    connect(Command1, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void PrintForm::Form_Load()
{
    const QString ini = settingsFile();
    QRadioButton *options[] = {Option1, Option2, Option3, Option4, Option5};
    bool on[5];
    // A value that does not convert (a missing file or key reads as "") is
    // reported with the file, section and key it came from.
    for (int i = 0; i < 5; ++i)
        on[i] = fx::ReadIniAs(ini, kSection, QStringLiteral("Op%1").arg(i + 1), truthValue);
    const int check = fx::ReadIniAs(ini, kSection, QStringLiteral("Ch1"), wholeValue);
    // Only the options that are on are set, so that none unchecks another.
    for (int i = 0; i < 5; ++i)
        if (on[i])
            options[i]->setChecked(true);
    Check1->setChecked(check == 1);
}

void PrintForm::Command1_Click()
{
    const QString ini = settingsFile();
    QRadioButton *options[] = {Option1, Option2, Option3, Option4, Option5};
    for (int i = 0; i < 5; ++i)
        fx::WriteIni(ini, kSection, QStringLiteral("Op%1").arg(i + 1), truthText(options[i]->isChecked()));
    fx::WriteIni(ini, kSection, QStringLiteral("Ch1"), Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));

    fx::excel::Application &app = storedApplication();
    app.setScreenUpdating(false);
    m_stopped.clear();
    try {
        const std::pair<QRadioButton *, PageScope> scopes[] = {{Option1, PageScope::AllOpenWorkbooks},
                                                               {Option2, PageScope::ActiveWorkbook},
                                                               {Option3, PageScope::ActiveSheet}};
        for (const auto &[option, scope] : scopes)
            if (option->isChecked())
                forEachScopeSheet(app, scope, SheetPolicy::VisitAll, [this](Worksheet &sheet) { printPagesOf(sheet); });
    } catch (const fx::VbError &e) {
        app.setScreenUpdating(true);
        showMessage(QStringLiteral("出现错误:") + e.description(), fx::MsgIcon::Exclamation);
        return;
    }
    app.setScreenUpdating(true);
    if (!m_stopped.isEmpty()) {
        showMessage(QStringLiteral("任务完成,但有下料单没有打印:\n")
                        + pages::shownPlaces(m_stopped, QStringLiteral("……另有%1处同样没有打印的下料单。")).join(QLatin1Char('\n')),
                    fx::MsgIcon::Exclamation);
        return;
    }
    showMessage(QStringLiteral("任务完成!"));
}

void PrintForm::printPagesOf(Worksheet &sheet)
{
    // A chart sheet has no cells.
    if (sheet.isChartSheet())
        throw fx::VbError::standard(438);
    if (Check1->isChecked()) {
        fx::excel::PageSetup ps = sheet.pageSetup();
        ps.setLeftMargin(28);
        ps.setRightMargin(28);
        ps.setBottomMargin(30);
        ps.setTopMargin(30);
        ps.setFooterMargin(18);
        ps.setOrientation(fx::excel::xlLandscape);
    }
    bool fitted = false;
    const auto walk = forEachPage(sheet, [&](int r) {
        // The page row is a 16-bit number: a page whose last row passes 32767 overflows.
        if (r + pages::kPageRows - 1 > SHRT_MAX)
            throw fx::VbError::standard(6);
        if (Option5->isChecked()) {
            // A count cell holding an error value (its page's count deleted
            // under it) tells nothing of the page: it is named and not
            // printed, and the other pages are.
            const QVariant count = sheet.cells(r + 1, pages::colI).value();
            if (fx::excel::isError(count)) {
                m_stopped << QStringLiteral("文件:%1中,工作表:%2中,第%3行起的下料单中,数量I%4是错误值%5,这页下料单没有打印。")
                                 .arg(sheet.workbook() ? sheet.workbook()->name() : QString(), sheet.name())
                                 .arg(r)
                                 .arg(r + 1)
                                 .arg(count.value<fx::excel::CellError>().text());
                return;
            }
            if (!(pageWindowCount(sheet, r) > 0))
                return;
        }
        if (!fitted) {
            // A page prints on one sheet of paper, whole, in the sheet's
            // orientation: fitted to one page across and one down (at most
            // its own size). Eighteen columns are wider than portrait paper.
            fx::excel::PageSetup ps = sheet.pageSetup();
            ps.setZoom(false);
            ps.setFitToPagesWide(1);
            ps.setFitToPagesTall(1);
            fitted = true;
        }
        // The page's rows as the reader gives them: a page whose last row was
        // deleted ends before the next page's marker, which is not printed with it.
        const int last = std::min(r + pages::kPageRows - 1, pages::rowBeforeNextPage(sheet, r));
        const QString area = sheet.cells(r, pages::colA).address() + QLatin1Char(':') + sheet.cells(last, pages::colR).address();
        sheet.pageSetup().setPrintArea(area);
        sheet.application()->printSelectedSheets(1, true);
    });
    for (const pages::PagingFault &fault : walk)
        m_stopped << fault.line(QStringLiteral(",第%1行以后的下料单没有打印。"), QStringLiteral(",这页下料单没有打印。"));
}

void PrintForm::Command2_Click() { reject(); }

} // namespace cutledger
