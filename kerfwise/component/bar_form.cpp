/*
 * Runs the bar-cutting dialog. It takes the pieces from the workbook selection and the stock
 * length, kerf, reverse range and slider value from its boxes, runs the bar searches and writes
 * the plan report. The constructor lays out the widgets, fills the grid, restores the stored
 * entries and connects the signals. Command1_Click saves the entries, validates them through
 * checkEntries, which also sets m_start, m_end and m_step for runReverse, and then runs either
 * runSlider or runReverse. Both runs end in writeAndTell, which stores m_report; a RunEnd::Reopen
 * result sets m_reopen so the caller shows the dialog again.
 */
#include "kerfwise/component/bar_form.h"

#include "kerfwise/bar_runs.h"
#include "kerfwise/component/form_util.h"
#include "kerfwise/component/module_state.h"
#include "kerfwise/component/runs.h"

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
#include <QToolTip>
#include <cmath>

namespace kerfwise {

namespace {

// Every entry of this dialog is read and written under this one settings section.
const QString kSection = QStringLiteral("Option1");
// The limits pass through qint64, so any fraction is dropped from the text of these messages.
const QString kMsgBadStock =
    QStringLiteral("原料长必须是大于0且不大于%1的数字!请重新输入!").arg(qint64(fx::kMaxStockSize));
const QString kMsgBadKerf = QStringLiteral("锯缝必须是0到%1之间的数字!请重新输入!").arg(qint64(fx::kMaxKerf));
const QString kMsgBadRange =
    QStringLiteral("开始值、结束值和步长必须是-32768到32767之间的数字,步长不能为0!请重新输入!");
const QString kMsgBadDirection = QStringLiteral("按步长从开始值到不了结束值!请重新输入!");
const QString kMsgNoCandidate = QStringLiteral("开始值到结束值之间没有比最长的材料更长的原料长度!请重新输入!");

// Every entry box has the same size in twips; only its position differs.
QLineEdit *textBox(QWidget *parent, const char *name, int left, int top)
{
    QLineEdit *t = placed<QLineEdit>(parent, name, left, top, 1215, 285);
    return t;
}

} // namespace

BarForm::BarForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("xcForm"));
    setWindowTitle(QStringLiteral("线材优化"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // twips divides by 15, so 5160 by 4470 twips gives a 344 by 298 pixel dialog.
    setFixedSize(twips(5160), twips(4470));

    Flex1 = placed<QTableWidget>(this, "Flex1", 240, 240, 2535, 3975);
    Label6 = placedLabel(this, "Label6", QStringLiteral("材料名"), 3000, 300);
    Text6 = textBox(this, "Text6", 3720, 240);
    Label1 = placedLabel(this, "Label1", QStringLiteral("原料长"), 3000, 660);
    Text1 = textBox(this, "Text1", 3720, 600);
    Label2 = placedLabel(this, "Label2", QStringLiteral("锯缝"), 3000, 1020);
    Text2 = textBox(this, "Text2", 3720, 960);
    Check1 = placed<QCheckBox>(this, "Check1", 3120, 1440);
    Check1->setText(QStringLiteral("反向定尺"));
    Label3 = placedLabel(this, "Label3", QStringLiteral("开始值"), 3000, 1860);
    Text3 = textBox(this, "Text3", 3720, 1800);
    Label4 = placedLabel(this, "Label4", QStringLiteral("结束值"), 3000, 2220);
    Text4 = textBox(this, "Text4", 3720, 2160);
    Label5 = placedLabel(this, "Label5", QStringLiteral("步长"), 3000, 2580);
    Text5 = textBox(this, "Text5", 3720, 2520);
    Label7 = placedLabel(this, "Label7", QStringLiteral("速度"), 3000, 3000);
    Label8 = placedLabel(this, "Label8", QStringLiteral("优化率"), 4440, 3000);
    Bar1 = placed<QScrollBar>(this, "Bar1", 3000, 3240, 1935, 255);
    Bar1->setOrientation(Qt::Horizontal);
    // The value v goes to both BarWasteLimits and RunBarSliderMode; it starts in the middle of 0
    // to 200.
    Bar1->setRange(0, 200);
    Bar1->setValue(100);
    Command1 = placed<QPushButton>(this, "Command1", 3120, 3840, 855, 375);
    Command1->setText(QStringLiteral("优化"));
    Command2 = placed<QPushButton>(this, "Command2", 4080, 3840, 855, 375);
    Command2->setText(QStringLiteral("关闭"));

    // Row 0 holds the headers, so piece i is shown in row i + 1.
    setupPieceGrid(Flex1, {QStringLiteral("序号"), QStringLiteral("长度"), QStringLiteral("数量")}, {600, 1000, 600});

    // The selection.
    const fx::excel::Application *app = moduleState().app;
    // With no application object, a default Range is read instead of the selection.
    const fx::excel::Range sel = app ? app->selectionRange() : fx::excel::Range();
    fx::setBoxText(Text6, barMaterialName(sel));
    // Any reading error is kept in m_input and reported only when 优化 is pressed, so the dialog
    // still opens on a bad selection.
    m_input = barInput(readPieceRows(sel, 2));
    for (int i = 0; i < int(m_input.pieces.size()); ++i)
        showPieceRow(Flex1, i, {m_input.pieces[i].length, m_input.pieces[i].quantity});

    // Stored defaults.
    fx::setBoxText(Text1, readSetting(kSection, QStringLiteral("lccd")));
    fx::setBoxText(Text2, readSetting(kSection, QStringLiteral("lcjf")));
    // Command1_Click stores "1" or "0", so any nonzero number restores a checked box.
    Check1->setChecked(fx::vb::Val(readSetting(kSection, QStringLiteral("auto"))) != 0);
    fx::setBoxText(Text3, readSetting(kSection, QStringLiteral("star")));
    fx::setBoxText(Text4, readSetting(kSection, QStringLiteral("end")));
    fx::setBoxText(Text5, readSetting(kSection, QStringLiteral("step")));
    // The call is made once here because setChecked runs before the toggled signal is connected,
    // so the enabled states would not otherwise follow the restored check.
    Check1_Click();
    Bar1->setToolTip(QString::number(Bar1->value()));

    connect(Bar1, &QScrollBar::valueChanged, this, [this](int v) { Bar1->setToolTip(QString::number(v)); });
    connect(Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { Command1_Click(); }); });
    // Close rejects without setting m_reopen, so the caller's loop ends.
    connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
}

// Forward mode uses the stock length box; reverse mode uses the three range boxes instead. The
// kerf box stays enabled in both modes.
void BarForm::Check1_Click()
{
    const bool reverse = Check1->isChecked();
    Text1->setEnabled(!reverse);
    Text3->setEnabled(reverse);
    Text4->setEnabled(reverse);
    Text5->setEnabled(reverse);
}

bool BarForm::checkEntries(bool reverse)
{
    double d = 0;
    // The selection error is checked first, so no entry is checked when the pieces could not be
    // read.
    if (!m_input.error.isEmpty()) {
        systemMessage(m_input.error);
        return false;
    }
    // !(d > 0) also rejects NaN. The stock length is checked only in forward mode.
    if (!reverse && (!numericEntry(Text1->text(), d) || !(d > 0) || d > fx::kMaxStockSize)) {
        systemMessage(kMsgBadStock);
        return false;
    }
    if (!numericEntry(Text2->text(), d) || d < 0 || d > fx::kMaxKerf) {
        systemMessage(kMsgBadKerf);
        return false;
    }
    if (reverse) {
        double v[3];
        QLineEdit *boxes[3] = {Text3, Text4, Text5};
        for (int i = 0; i < 3; ++i) {
            // Values are rounded before the range test, so 32767.4 passes as 32767 and 32767.6
            // fails.
            if (!numericEntry(boxes[i]->text(), v[i]) || std::nearbyint(v[i]) < -32768
                || std::nearbyint(v[i]) > 32767) {
                systemMessage(kMsgBadRange);
                return false;
            }
        }
        m_start = qint16(std::nearbyint(v[0]));
        m_end = qint16(std::nearbyint(v[1]));
        m_step = qint16(std::nearbyint(v[2]));
        // The zero test comes after rounding, so a step of 0.4 rounds to 0 and is rejected.
        if (m_step == 0) {
            systemMessage(kMsgBadRange);
            return false;
        }
        // The product is negative when the step points away from the end. For example, start 6000,
        // end 5000 and step 100 give -1000 * 100 < 0 and are rejected, while start equal to end
        // gives 0 and passes.
        if ((m_end - m_start) * m_step < 0) {
            systemMessage(kMsgBadDirection);
            return false;
        }
        double longest = 0;
        for (const BarPiece &p : m_input.pieces)
            longest = std::max(longest, p.length);
        bool any = false;
        // A candidate must be positive and at least the longest piece. With a longest piece of
        // 2500 and a range of 1000 to 3000 in steps of 1000, only t = 3000 qualifies.
        for (int t = m_start; m_step > 0 ? t <= m_end : t >= m_end; t += m_step)
            any = any || (t >= longest && t > 0);
        if (!any) {
            systemMessage(kMsgNoCandidate);
            return false;
        }
    }
    return true;
}

void BarForm::Command1_Click()
{
    // The entries are saved before validation, so even rejected input comes back when the dialog
    // next opens.
    writeSetting(kSection, QStringLiteral("lccd"), Text1->text());
    writeSetting(kSection, QStringLiteral("lcjf"), Text2->text());
    writeSetting(kSection, QStringLiteral("auto"), Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    writeSetting(kSection, QStringLiteral("star"), Text3->text());
    writeSetting(kSection, QStringLiteral("end"), Text4->text());
    writeSetting(kSection, QStringLiteral("step"), Text5->text());

    const bool reverse = Check1->isChecked();
    if (!checkEntries(reverse))
        return;
    const double stock = fx::vb::Val(Text1->text());
    for (const BarPiece &p : m_input.pieces)
        if (p.length > stock) {
            systemMessage(kMsgLongerThanStock);
            return;
        }

    // The dialog is hidden while the search runs and closed with done() afterwards.
    hide();
    const RunEnd end = reverse ? runReverse() : runSlider();
    // Reopen ends the dialog as rejected with m_reopen set; xcyh's loop then shows the same form
    // again.
    if (end == RunEnd::Reopen) {
        m_reopen = true;
        done(QDialog::Rejected);
        return;
    }
    // The dialog closes before the programs start, and the programs start only when a report was
    // written.
    done(QDialog::Accepted);
    if (end == RunEnd::Written)
        startBarPrograms(m_report);
}

BarForm::RunEnd BarForm::runSlider()
{
    const double stock = fx::vb::Val(Text1->text());
    const double kerf = fx::vb::Val(Text2->text());
    const int v = Bar1->value();
    const qint64 n = qint64(m_input.pieces.size());
    // At the "速度" end moving the slider changes nothing.
    const QString tooLarge = v > 0 ? kMsgSearchTooLarge : kMsgSearchTooLargeNoSlider;
    BarRunResult best;
    // The progress total is progressFactor times the piece count. Any outcome other than Done
    // returns to the dialog without a message here.
    if (runWithProgress(
            BarWasteLimits(v).progressFactor * n,
            [&](SearchProgress *progress) {
                BarSearch search(moduleState().barNodeLimit, moduleState().barMethod);
                best = RunBarSliderMode(m_input.pieces, m_input.totalQuantity, stock, kerf, v, progress, &search);
            },
            tooLarge, true)
        != RunOutcome::Done)
        return RunEnd::Reopen;
    // A cancelled run that still has a plan goes on to be written; writeAndTell then puts the
    // cancelled note first.
    if (best.cancelled && !best.planned) {
        systemMessage(kMsgCancelledNoPlan);
        return RunEnd::Reopen;
    }
    // A run too large is left out; only when every run was, nothing is written.
    if (!best.planned) {
        systemMessage(tooLarge);
        return RunEnd::Reopen;
    }
    return writeAndTell(best, kerf, BarRunKind::Slider);
}

// Writes the best plan of the runs with the notes on their searches; the
// runs that were dropped are also told in a message.
BarForm::RunEnd BarForm::writeAndTell(const BarRunResult &best, double kerf, BarRunKind kind)
{
    const fx::excel::Application *app = moduleState().app;
    // The selection is read again at write time, and the piece count is passed as the row count.
    m_report = writeBarResult(m_input.pieces, best.plan, kerf, best.stockLength, Text6->text(),
                              app ? app->selectionRange() : fx::excel::Range(), int(m_input.pieces.size()),
                              BarRunNotes(best.runs, kind));
    // An empty name means nothing was written: no dropped-run notes are shown and the caller
    // starts no programs.
    if (m_report.isEmpty())
        return RunEnd::NotWritten;
    QStringList told = BarRunDroppedNotes(best.runs, kind);
    if (best.cancelled)
        told.prepend(kMsgCancelledWithPlan);
    if (!told.isEmpty())
        systemMessage(told.join(QStringLiteral("\r\n")));
    return RunEnd::Written;
}

BarForm::RunEnd BarForm::runReverse()
{
    const double kerf = fx::vb::Val(Text2->text());
    const qint64 n = qint64(m_input.pieces.size());
    // The candidate count is worked out in qint64, and it also works for negative steps. Start
    // 1000, end 3000, step 500 gives 2000 / 500 + 1 = 5; start 3000, end 1000, step -500 gives
    // -2000 / -500 + 1 = 5.
    const qint64 candidates = (qint64(m_end) - m_start) / m_step + 1;
    BarReverseResult best;
    if (runWithProgress(
            5 * n * candidates,
            [&](SearchProgress *progress) {
                BarSearch search(moduleState().barNodeLimit, moduleState().barMethod);
                best = RunBarReverseMode(m_input.pieces, m_input.totalQuantity, m_start, m_end, m_step, kerf,
                                         progress, &search);
            },
            kMsgSearchTooLargeNoSlider, true)
        != RunOutcome::Done)
        return RunEnd::Reopen;
    if (best.cancelled && !best.found) {
        systemMessage(kMsgCancelledNoPlan);
        return RunEnd::Reopen;
    }
    if (!best.found) {
        // The slider plays no part in this mode.
        if (best.failedRuns > 0) {
            systemMessage(kMsgSearchTooLargeNoSlider);
            return RunEnd::Reopen;
        }
        systemMessage(kMsgNoCandidate);
        return RunEnd::NotWritten;
    }
    return writeAndTell(best, kerf, BarRunKind::Reverse);
}

} // namespace kerfwise
