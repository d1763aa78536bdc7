/*
 * Builds and drives the control panel. The constructor places its widgets at fixed twip positions
 * converted to pixels: fourteen job check boxes, four scope radio buttons, and Run, Help and Close
 * buttons. load() restores the boxes and options from the settings sections cs1 and cs2 of the
 * folder in state().pt, and tidies the outputs of killed runs. run() copies the choices into
 * PanelChoices and runs them with a progress window, keeping Run and Close disabled meanwhile.
 * When the run ends with errors and Check13 is ticked, it swaps the panel for the error report
 * viewer.
 */
#include "main_form.h"

#include "common/paths.h"
#include "fenwright/modules/control_panel_run.h"
#include "fenwright/modules/prepare_save.h"
#include "platform/excel/excel.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "platform/ui/ui_services.h"
#include "rport_form.h"
#include "run_form.h"
#include "fenwright/modules/run_progress.h"

#include "platform/help/help.h"

#include <QShortcut>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace fenwright {

namespace {
// The form is laid out in twips; 15 twips make a pixel.
QRect twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }
} // namespace

MainForm::MainForm() : FormBase(QStringLiteral("MainForm"))
{
    setWindowTitle(QStringLiteral("主控面板"));
    // Integer division: 4695 by 5895 twips gives a fixed 313 by 393 pixel dialog.
    setFixedSize(4695 / 15, 5895 / 15);

    Frame1 = new QGroupBox(QStringLiteral("功能选项"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(240, 240, 1935, 5175));
    Frame2 = new QGroupBox(QStringLiteral("统计范围"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(twips(2400, 240, 2055, 1935));

    // Index 0 is left empty so that captions[i] and tops[i] line up with the names Check1 to
    // Check14.
    const QString captions[15] = {QString(),
                                  QStringLiteral("主材统计"),     QStringLiteral("玻璃统计"),
                                  QStringLiteral("配件统计"),     QStringLiteral("创建门窗表"),
                                  QStringLiteral("门窗数量输入"), QStringLiteral("报价数据导出"),
                                  QStringLiteral("格式化下料单"), QStringLiteral("窗号主材统计"),
                                  QStringLiteral("窗号玻璃统计"), QStringLiteral("窗号配件统计"),
                                  QStringLiteral("窗号大样"),     QStringLiteral("表格格式检查"),
                                  QStringLiteral("预览错误报告"), QStringLiteral("主材线重检索")};
    // Switch tops inside Frame1, in twips.
    const int tops[15] = {0, 360, 720, 1080, 1440, 1800, 2160, 2520, 3360, 3720, 4080, 4440, 4800, 0, 2880};
    for (int i = 1; i <= 14; ++i) {
        // Check13 alone is parented to the dialog instead of Frame1, placed at twips (2760, 5040),
        // which is pixels (184, 336), below the buttons, so tops[13] is never read. Check14 takes
        // the 2880 gap between Check7 and Check8.
        auto *box = new QCheckBox(captions[i], i == 13 ? static_cast<QWidget *>(this) : Frame1);
        box->setObjectName(QStringLiteral("Check%1").arg(i));
        box->setGeometry(i == 13 ? twips(2760, 5040, 1695, 255) : twips(240, tops[i], 1575, 255));
        Check[i] = box;
    }

    const QString scopes[5] = {QString(), QStringLiteral("所有打开文件"), QStringLiteral("当前活动文件"),
                               QStringLiteral("当前活动工作表"), QStringLiteral("当前下料单")};
    for (int i = 1; i <= 4; ++i) {
        auto *rb = new QRadioButton(scopes[i], Frame2);
        rb->setObjectName(QStringLiteral("Option%1").arg(i));
        // Options stack 360 twips apart inside Frame2; Option4 sits at 1440 twips, which is 96
        // pixels.
        rb->setGeometry(twips(240, 360 * i, 1695, 255));
        Option[i] = rb;
    }

    auto button = [this](const QString &name, const QString &caption, int top) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Auto-default is turned off so that focusing a button does not make it the one Enter
        // presses.
        b->setAutoDefault(false);
        b->setGeometry(twips(3000, top, 855, 350));
        return b;
    };
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("确 定"), 3360);
    Command3 = button(QStringLiteral("Command3"), QStringLiteral("帮 助"), 3840);
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("关 闭"), 4320);

    connect(Command1, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { run(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { unloadForm(); });
    connect(Command3, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { help(); }); });
    // The standard help key sequence (F1 on most platforms) reaches the same help handler as the
    // Help button.
    auto *f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] { fx::guardHandler([this] { help(); }); });
}

void MainForm::load()
{
    const QString pt = state().pt;
    for (int i = 1; i <= 14; ++i)
        setBoxState(Check[i], readBoxSetting(pt, QStringLiteral("cs1"), QStringLiteral("Check%1").arg(i)));
    for (int i = 1; i <= 4; ++i)
        setOptionState(Option[i], readTruthSetting(pt, QStringLiteral("cs2"), QStringLiteral("Option%1").arg(i)));
    // Earlier outputs a killed run left set aside are put back as the panel starts.
    tidyKilledRuns(qobject_cast<fx::excel::Application *>(state().MyApp.value<QObject *>()),
                   readFolderSetting(pt, QStringLiteral("Option"), QStringLiteral("Text4")));
}

void MainForm::run()
{
    PanelChoices c;
    for (int i = 1; i <= 14; ++i)
        c.check[i] = boxValue(Check[i]);
    for (int i = 1; i <= 4; ++i)
        c.option[i] = Option[i]->isChecked();
    // While the run lets the screen repaint, the panel takes no second run and does not close.
    RunForm progress;
    const ScopedRunProgress reporting(&progress);
    // The destructor re-enables Run and Close on every way out of run(), including an exception
    // from runControlPanel or showErrorReport.
    struct Buttons {
        MainForm *form;
        ~Buttons()
        {
            form->Command1->setEnabled(true);
            form->Command2->setEnabled(true);
        }
    } buttons{this};
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    const RunOutcome outcome = runControlPanel(c);
    // The report replaces the panel only when the run completed with errors and Check13's value is
    // exactly 1.
    if (outcome == RunOutcome::CompletedErrors && c.check[13] == 1) {
        // The panel is hidden before the non-modal viewer opens, and unloading it afterwards ends
        // its modal show, so only the viewer stays on screen.
        hide();
        try {
            showErrorReport();
        } catch (...) {
            unloadForm(); // a hidden modal panel must not stay behind
            throw;
        }
        unloadForm();
    }
}

// Help opens the control panel topic for the folder in state().pt.
void MainForm::help() { fx::help::showHelp(state().pt, QString::fromLatin1(fx::help::kControlPanel)); }

} // namespace fenwright
