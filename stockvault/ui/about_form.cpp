/*
 * Builds the About dialog from positions in twips: px divides by 15 to get pixels, place sets a
 * widget's geometry, and label adds a wrapping, top-left label. The constructor lays out the icon,
 * four labels, a sunken rule and two buttons, then replaces or extends the labels' first texts
 * with the title, version, description and disclaimer. OK unloads the form, and the
 * system-information button runs StartSysInfo through fx::guardHandler.
 */
#include "stockvault/ui/about_form.h"

#include "platform/ui/system_info.h"
#include "platform/ui/ui_services.h"
#include "stockvault/ui/public_sub.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace stockvault {

namespace {
// Integer division truncates, so the dialog's 6030 by 4320 twips become 402 by 288 pixels.
int px(int twips) { return twips / 15; }
void place(QWidget *w, int l, int t, int width, int height) { w->setGeometry(px(l), px(t), px(width), px(height)); }
QLabel *label(QWidget *parent, const QString &name, const QString &text, int l, int t, int w, int h)
{
    auto *lb = new QLabel(text, parent);
    lb->setObjectName(name);
    lb->setWordWrap(true);
    lb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(lb, l, t, w, h);
    return lb;
}
} // namespace

void StartSysInfo()
{
    fx::showSystemInformation(QCoreApplication::applicationDirPath());
}

AboutForm::AboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Qt deletes the dialog once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    registerForm(this);
    addHelpKey(this);
    setFixedSize(px(6030), px(4320)); // tall enough for the whole description
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("picIcon"));
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    place(icon, 240, 240, 540, 540);
    QLabel *title = label(this, QStringLiteral("lblTitle"), QStringLiteral("应用程序标题"), 1050, 240, 4725, 480);
    QLabel *version = label(this, QStringLiteral("lblVersion"), QStringLiteral("版本"), 1050, 780, 4725, 225);
    QLabel *description = label(this, QStringLiteral("lblDescription"), QStringLiteral("应用程序描述"), 1050, 1125, 4725, 1890);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    place(line, 225, 3090, 5580, 30);
    QLabel *disclaimer = label(this, QStringLiteral("lblDisclaimer"), QStringLiteral("警告: "), 255, 3345, 3870, 825);
    auto *ok = new QPushButton(QStringLiteral("确  定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    place(ok, 4245, 3345, 1260, 345);
    auto *sysInfo = new QPushButton(QStringLiteral("系统信息(&S)"), this);
    sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    place(sysInfo, 4260, 3795, 1245, 345);
    connect(ok, &QPushButton::clicked, this, [this] { unloadForm(this); });
    connect(sysInfo, &QPushButton::clicked, this, [] { fx::guardHandler(StartSysInfo); });

    setWindowTitle(QStringLiteral("关于Fenestrix--报价及数据管理系统"));
    version->setText(QStringLiteral("版本:V1.01"));
    // Must come after setWindowTitle, because the title label copies the window's title as it is
    // at this point.
    title->setText(windowTitle());
    // The description is appended to the label's first text, which stays at the top, followed by a
    // blank line.
    description->setText(description->text() + QStringLiteral("\r\n\r\n")
                         + QStringLiteral("    本软件可用作门窗幕墙企业辅助设计，可方便迅速的实现材料统计、汇总及报价，强")
                         + QStringLiteral("大的图库功能可以迅速的建立下料单，更多的自定义功能满足实际工作中的需要。"));
    // The disclaimer likewise keeps its first text as a prefix.
    disclaimer->setText(disclaimer->text()
                        + QStringLiteral("本软件仅供获得使用许可的用户在其企业内部使用，未经许可不得复制或传播。"
                                         "使用中的问题请与软件供应商联系以获得技术支持。"));
    // Kept above all other windows while it is open.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

} // namespace stockvault
