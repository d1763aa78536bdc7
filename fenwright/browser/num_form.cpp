/*
 * Builds the quantity-linkage dialog, fills its check boxes and option buttons from section cs3 on
 * load, and on OK saves them back before turning them into LinkChoices for checkScope. The run
 * then writes the log. A VbError is shown as a message and ends the run. Otherwise the user is
 * told whether anything was found. When Check5 is 1 and there were findings, the dialog is hidden,
 * the error report is shown and the form is unloaded. Check and Option are indexed from 1, so the
 * setting keys Check1..Check5 and Option1..Option4 match their indices.
 */
#include "num_form.h"

#include "common/vb.h"
#include "fenwright/forms/rport_form.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "platform/ui/ui_services.h"
#include "quantity_link.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace fenwright::browser {

namespace {
const QString kSection = QStringLiteral("cs3");
const QString kTitle = QStringLiteral("系统提示");
// The form is laid out in twips; 15 twips make a pixel.
QRect twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }
} // namespace

NumForm::NumForm() : FormBase(QStringLiteral("NumForm"))
{
    setWindowTitle(QStringLiteral("数量关联"));
    // 4680 by 3000 twips gives a fixed window of 312 by 200 pixels.
    setFixedSize(4680 / 15, 3000 / 15);

    Frame1 = new QGroupBox(QStringLiteral("功能选择"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(120, 120, 2055, 1935));
    Frame2 = new QGroupBox(QStringLiteral("范围选择"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(twips(2400, 120, 2115, 1935));

    // Slot 0 of each array stays null, so loops that start at index 0 would reach a null pointer.
    Check[0] = nullptr;
    Option[0] = nullptr;
    const QString checks[5] = {QStringLiteral("主材数据"), QStringLiteral("玻璃数据"), QStringLiteral("配件数据"),
                               QStringLiteral("自动关联"), QStringLiteral("显示日志文件")};
    for (int i = 1; i <= 5; ++i) {
        // Check5 (show the log) sits on the form below the frames. Check1 to Check4 go inside
        // Frame1, 360 twips apart, so Check2 is at top 720 twips, which is 48 pixels.
        auto *box = new QCheckBox(checks[i - 1], i == 5 ? static_cast<QWidget *>(this) : Frame1);
        box->setObjectName(QStringLiteral("Check%1").arg(i));
        box->setGeometry(i == 5 ? twips(240, 2280, 1695, 255) : twips(240, 360 * i, 1575, 255));
        Check[i] = box;
    }
    const QString scopes[4] = {QStringLiteral("所有打开文件"), QStringLiteral("当前活动文件"),
                               QStringLiteral("当前工用表"), QStringLiteral("当前下料单")};
    for (int i = 1; i <= 4; ++i) {
        auto *rb = new QRadioButton(scopes[i - 1], Frame2);
        rb->setObjectName(QStringLiteral("Option%1").arg(i));
        rb->setGeometry(twips(240, 360 * i, 1695, 255));
        Option[i] = rb;
    }
    auto button = [this](const QString &name, const QString &caption, int left) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // With autoDefault off, neither button makes itself the default when it takes focus.
        b->setAutoDefault(false);
        b->setGeometry(twips(left, 2220, 975, 375));
        return b;
    };
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("确 定"), 2400);
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("取 消"), 3480);

    // The OK handler runs through fx::guardHandler rather than calling run directly.
    connect(Command1, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { run(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { unloadForm(); });
}

void NumForm::load()
{
    const QString pt = state().pt;
    // Keys are read from the install folder's settings. Per the header, a missing or malformed key
    // raises VbError, so loading stops at the first bad key.
    for (int i = 1; i <= 5; ++i)
        setBoxState(Check[i], readBoxSetting(pt, kSection, QStringLiteral("Check%1").arg(i)));
    for (int i = 1; i <= 4; ++i)
        setOptionState(Option[i], readTruthSetting(pt, kSection, QStringLiteral("Option%1").arg(i)));
}

void NumForm::run()
{
    const QString pt = state().pt;
    LinkChoices c;
    // Each box's value is kept for the run and written back at once, so the settings are saved
    // even when the check fails afterwards.
    for (int i = 1; i <= 5; ++i) {
        c.check[i] = boxValue(Check[i]);
        writeSetting(pt, kSection, QStringLiteral("Check%1").arg(i), QString::number(c.check[i]));
    }
    for (int i = 1; i <= 4; ++i)
        writeSetting(pt, kSection, QStringLiteral("Option%1").arg(i), optionText(Option[i]));
    // scope is the zero-based index of the checked option, so Option3 gives 2. If several options
    // read as checked, the last one wins; if none is checked, scope stays 0.
    c.scope = 0;
    for (int i = 1; i <= 4; ++i)
        if (Option[i]->isChecked())
            c.scope = qint16(i - 1);

    QString log;
    QStringList stopped;
    try {
        // The log is written only after checkScope returns. A VbError from either call skips
        // everything below.
        log = checkScope(c, &stopped);
        writeLinkageLog(pt, log);
    } catch (const fx::VbError &e) {
        // checkScope has switched screen updating back on; nothing more to undo.
        fx::ui().messageBox(QStringLiteral("当前错误:") + e.description(), kTitle, fx::MsgButtons::OK,
                            fx::MsgIcon::None);
        return;
    }

    // An empty log means no list had findings, so the report is not offered even when Check5 is
    // set.
    if (log.isEmpty()) {
        fx::ui().messageBox(QStringLiteral("当前任务完成!"), kTitle, fx::MsgButtons::OK, fx::MsgIcon::Information);
        return;
    }
    // A walk that ended early is named here too, not only in the log.
    fx::ui().messageBox((QStringList{QStringLiteral("当前任务完成,部分末关联的数量已改正或还存在错误!")}
                         + pages::shownPlaces(stopped, QStringLiteral("……另有%1处,见错误日志log.txt。"))).join(QLatin1Char('\n')),
                        kTitle, fx::MsgButtons::OK, fx::MsgIcon::Information);
    // Only the value 1 opens the report; any other value of Check5 leaves the dialog open.
    if (c.check[5] == 1) {
        hide();
        try {
            showErrorReport();
        } catch (...) {
            unloadForm(); // a hidden modal dialog must not stay behind
            throw;
        }
        // The form is unloaded after the report, both here and on the failure path above.
        unloadForm();
    }
}

} // namespace fenwright::browser
