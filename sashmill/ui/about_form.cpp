/*
 * Builds the About box as a fixed-size child widget: an information icon, title, version,
 * description and disclaimer labels, a sunken separator line and two buttons, each placed by its
 * design position in twips. The constructor first lays out every control with placeholder texts
 * and then fills them in. The title label copies the window title, so the title must be set before
 * it. The description and disclaimer add their texts after the placeholders. OK unloads the form
 * through MainForm, and the system-information button runs StartSysInfo under fx::guardHandler.
 */
#include "sashmill/ui/about_form.h"

#include "platform/ui/system_info.h"
#include "platform/ui/ui_services.h"
#include "sashmill/ui/form_kit.h"
#include "sashmill/ui/main_form.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace sashmill {

namespace {
// A label of several lines.
QLabel *label(QWidget *parent, const QString &name, const QString &text, int l, int t, int w, int h)
{
    QLabel *lb = addLabel(parent, name, text, l, t, w, h);
    // Wrapping and top alignment let a tall label fill from its top line instead of centring one
    // line vertically.
    lb->setWordWrap(true);
    lb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return lb;
}
} // namespace

void StartSysInfo()
{
    // The program's folder is passed so the information window can report on it.
    fx::showSystemInformation(QCoreApplication::applicationDirPath());
}

AboutForm::AboutForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    // The description's lines need more height in the Chinese fonts here than
    // the design's 1170 twips: everything below it moves down by 730.
    setFixedSize(px(6030), px(3600 + 730));

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("picIcon"));
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    place(icon, 240, 240, 540, 540);
    QLabel *title = label(this, QStringLiteral("lblTitle"), QStringLiteral("应用程序标题"), 1050, 240, 4725, 480);
    QLabel *version = label(this, QStringLiteral("lblVersion"), QStringLiteral("版本"), 1050, 780, 4725, 225);
    // The height grows with the shift, for example 1170 + 730 = 1900 twips, which is (1900 + 7) /
    // 15 = 127 pixels.
    QLabel *description = label(this, QStringLiteral("lblDescription"), QStringLiteral("应用程序描述"), 1050, 1125, 4725, 1170 + 730);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    place(line, 225, 2370 + 730, 5580, 30);
    QLabel *disclaimer = label(this, QStringLiteral("lblDisclaimer"), QStringLiteral("警告: "), 255, 2625 + 730, 3870, 825);
    auto *ok = new QPushButton(QStringLiteral("确  定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    place(ok, 4245, 2625 + 730, 1260, 345);
    auto *sysInfo = new QPushButton(QStringLiteral("系统信息(&S)"), this);
    sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    place(sysInfo, 4260, 3075 + 730, 1245, 345);
    // The form passes itself to MainForm, which removes it.
    connect(ok, &QPushButton::clicked, this, [this] { MainForm::unloadForm(this); });
    connect(sysInfo, &QPushButton::clicked, this, [] { fx::guardHandler(StartSysInfo); });

    // Load: the texts, in this order.
    setWindowTitle(QStringLiteral("关于Fenestrix--门窗强度计算系统"));
    version->setText(QStringLiteral("版本:V2.0"));
    // This reads the title set two lines above, so moving setWindowTitle below this line would
    // leave an empty title.
    title->setText(windowTitle());
    description->setText(description->text() + QStringLiteral("\r\n\r\n")
                         + QStringLiteral("    本软件可用作门窗幕墙企业辅助设计，可方便迅速的实现材料统计、汇总及报价，强")
                         + QStringLiteral("大的图库功能可以迅速的建立下料单，更多的自定义功能满足实际工作中的需要。"));
    disclaimer->setText(disclaimer->text()
                        + QStringLiteral("本软件仅供获得使用许可的用户在其企业内部使用，未经许可不得复制或传播。"
                                         "使用中的问题请与软件供应商联系以获得技术支持。"));
}

} // namespace sashmill
