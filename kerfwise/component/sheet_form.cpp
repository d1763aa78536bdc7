/*
 * The sheet dialog, laid out at fixed twip positions. It is filled from the current selection's
 * three-column rows and from the saved settings. Clicking the optimize button saves the entries
 * and checks them against m_input and the stock limits. It then hides the dialog and runs the
 * sheet search in a cancellable progress window. Inside that work the plan is written, the
 * printing programs are started, and the sheet count and average ratio go back into the selection.
 * A cancel sets m_reopen so the caller can show the dialog again; any other outcome closes it as
 * accepted.
 */
#include "kerfwise/component/sheet_form.h"

#include "kerfwise/component/form_util.h"
#include "kerfwise/component/module_state.h"
#include "kerfwise/component/runs.h"
#include "kerfwise/plan_reports.h"

#include "common/stock_limits.h"
#include "common/vb.h"
#include "platform/excel/application.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/text_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

namespace kerfwise {

namespace {

const QString kSection = QStringLiteral("Option2");
const QString kMsgTooLarge = QStringLiteral("优化板块中有比原板还大的板块!");
// The %1 placeholders are filled from the stock limits once, when these strings are built.
const QString kMsgBadSheet =
    QStringLiteral("板材长和板材宽必须是大于0且不大于%1的数字!请重新输入!").arg(qint64(fx::kMaxStockSize));
const QString kMsgBadKerf = QStringLiteral("锯口尺寸必须是0到%1之间的数字!请重新输入!").arg(qint64(fx::kMaxKerf));

// The boxes reach to the form's right margin: the sheet's name (a glass
// such as "5mm磨砂玻璃") is wider than the other values.
constexpr int kBoxWidth = 1335;

} // namespace

SheetForm::SheetForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("xsForm"));
    setWindowTitle(QStringLiteral("板材优化"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(twips(6480), twips(3600));

    Flex2 = placed<QTableWidget>(this, "Flex2", 240, 240, 3735, 3135);
    Label1 = placedLabel(this, "Label1", QStringLiteral("板材名称"), 4200, 300);
    Text1 = placed<QLineEdit>(this, "Text1", 5040, 240, kBoxWidth, 285);
    Label2 = placedLabel(this, "Label2", QStringLiteral("板材长"), 4200, 660);
    Text2 = placed<QLineEdit>(this, "Text2", 5040, 600, kBoxWidth, 285);
    Label3 = placedLabel(this, "Label3", QStringLiteral("板材宽"), 4200, 1020);
    Text3 = placed<QLineEdit>(this, "Text3", 5040, 960, kBoxWidth, 285);
    Label4 = placedLabel(this, "Label4", QStringLiteral("锯口尺寸"), 4200, 1380);
    Text4 = placed<QLineEdit>(this, "Text4", 5040, 1320, kBoxWidth, 285);
    Check1 = placed<QCheckBox>(this, "Check1", 4200, 1800);
    Check1->setText(QStringLiteral("是否可以转向"));
    Label5 = placedLabel(this, "Label5", QStringLiteral("速度"), 4200, 2280);
    Label6 = placedLabel(this, "Label6", QStringLiteral("优化率"), 5640, 2280);
    Bar1 = placed<QScrollBar>(this, "Bar1", 4200, 2520, 2055, 255);
    Bar1->setOrientation(Qt::Horizontal);
    Bar1->setRange(0, 200);
    Bar1->setValue(100);
    Command1 = placed<QPushButton>(this, "Command1", 4440, 3000, 855, 375);
    Command1->setText(QStringLiteral("优化"));
    Command2 = placed<QPushButton>(this, "Command2", 5400, 3000, 855, 375);
    Command2->setText(QStringLiteral("退出"));

    setupPieceGrid(Flex2, {QStringLiteral("序号"), QStringLiteral("长度"), QStringLiteral("宽度"), QStringLiteral("数量")},
                   {600, 1100, 1100, 600});

    const fx::excel::Application *app = moduleState().app;
    // With no Excel application an empty Range is read. It yields no rows, and so the no-pieces
    // error, which is shown only when the button is clicked.
    m_input = sheetInput(readPieceRows(app ? app->selectionRange() : fx::excel::Range(), 3));
    for (int i = 0; i < int(m_input.pieces.size()); ++i)
        showPieceRow(Flex2, i, {m_input.pieces[i].length, m_input.pieces[i].width, m_input.pieces[i].quantity});

    fx::setBoxText(Text1, readSetting(kSection, QStringLiteral("blmc")));
    fx::setBoxText(Text2, readSetting(kSection, QStringLiteral("blh")));
    fx::setBoxText(Text3, readSetting(kSection, QStringLiteral("blw")));
    fx::setBoxText(Text4, readSetting(kSection, QStringLiteral("blf")));
    // The stored flag is the inverse of the check box: blYh5 = "1" means unchecked, matching how
    // it is written back on the click.
    Check1->setChecked(!readTruthSetting(kSection, QStringLiteral("blYh5")));
    // The tooltip shows the slider value and follows every change through the connection below.
    Bar1->setToolTip(QString::number(Bar1->value()));

    connect(Bar1, &QScrollBar::valueChanged, this, [this](int v) { Bar1->setToolTip(QString::number(v)); });
    connect(Command1, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
}

bool SheetForm::checkEntries()
{
    // Errors from reading and checking the selection surface only now, at click time.
    if (!m_input.error.isEmpty()) {
        systemMessage(m_input.error);
        return false;
    }
    double length = 0, width = 0, kerf = 0;
    // Length and width must each lie in the range from just above 0 up to kMaxStockSize.
    if (!numericEntry(Text2->text(), length) || !numericEntry(Text3->text(), width) || !(length > 0)
        || !(width > 0) || length > fx::kMaxStockSize || width > fx::kMaxStockSize) {
        systemMessage(kMsgBadSheet);
        return false;
    }
    // The kerf may be 0 and at most kMaxKerf.
    if (!numericEntry(Text4->text(), kerf) || kerf < 0 || kerf > fx::kMaxKerf) {
        systemMessage(kMsgBadKerf);
        return false;
    }
    // Every piece must fit the sheet as given, also when it may be turned.
    for (const SheetPiece &p : m_input.pieces)
        if (p.length > length || p.width > width) {
            systemMessage(kMsgTooLarge);
            return false;
        }
    return true;
}

void SheetForm::Command1_Click()
{
    // The settings are written before validation, so even rejected entries are remembered for the
    // next opening.
    writeSetting(kSection, QStringLiteral("blmc"), Text1->text());
    writeSetting(kSection, QStringLiteral("blh"), Text2->text());
    writeSetting(kSection, QStringLiteral("blw"), Text3->text());
    writeSetting(kSection, QStringLiteral("blf"), Text4->text());
    writeSetting(kSection, QStringLiteral("blYh5"), Check1->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    if (!checkEntries())
        return;

    // Val gives the same numbers checkEntries accepted, since numericEntry requires Val and CDbl
    // to agree.
    const double SL = fx::vb::Val(Text2->text());
    const double SW = fx::vb::Val(Text3->text());
    SheetPieceList sorted = SortSheetTypes(m_input.pieces, SL, SW, m_input.totalQuantity);
    // Keeps the sorted list as it stood before the search, and the report uses this copy.
    const SheetPieceList reportList = sorted;
    // n counts piece types, not pieces. The bar gets 5 * n steps: 4 types give 20 steps and a bar
    // range of 0 to 21.
    const qint64 n = qint64(m_input.pieces.size());
    const int v = Bar1->value();
    const SheetSliderTargets targets = SheetTargetsForSlider(v);
    const double e = targets.targetRatio;
    const double f = targets.allowance;
    const double kerf = fx::vb::Val(Text4->text());
    const bool turning = Check1->isChecked();

    // The dialog is hidden during the run; done() below then closes it.
    hide();
    // The window can be cancelled: the run then ends with no report, the
    // sheet untouched, and the dialog comes back.
    const RunOutcome outcome = runWithProgress(5 * n, [&](SearchProgress *progress) {
        SheetPatternList plan;
        double ratioSum = 0;
        qint32 sheets = 0;
        SearchSheetPatterns(sorted, plan, SL, SW, kerf, turning, e, f, ratioSum, sheets, progress);
        // The average is 0 when no sheet was used, so there is no division by zero.
        const double average = sheets > 0 ? ratioSum / sheets : 0;
        const QString report = writeReport(Report::Sheet, [&](const QString &path, QString *error) {
            return WriteSheetPlan(Text1->text(), Text2->text(), Text3->text(), reportList, plan, kerf,
                                  m_input.totalQuantity, path, average, sheets, error);
        });
        // A report that could not be written ends the work early: no programs start and the
        // selection keeps its values, yet the run still returns Done.
        if (report.isEmpty())
            return;
        startSheetPrograms(report);
        const fx::excel::Application *app = moduleState().app;
        const fx::excel::Range sel = app ? app->selectionRange() : fx::excel::Range();
        if (!sel.isNull()) {
            // The selection is read again from the application at this point. The totals go into
            // its row n (the number of piece types), columns 4 and 5, whereas the bar totals go to
            // row n + 1.
            sel.cells(int(n), 4).setValue(double(sheets));
            sel.cells(int(n), 5).setValue(average);
        }
    }, kMsgSearchTooLarge, true);
    // On a cancel no report exists and the selection is unchanged.
    if (outcome == RunOutcome::Cancelled) {
        m_reopen = true;
        done(QDialog::Rejected);
        return;
    }
    // TooLarge also ends here as accepted, after its message has been shown.
    done(QDialog::Accepted);
}

} // namespace kerfwise
