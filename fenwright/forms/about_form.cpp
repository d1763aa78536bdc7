/*
 * Builds and fills the about dialog. The constructor creates the icon, the text labels and two
 * buttons, places them in a grid, and wires the buttons. load() then appends the real texts to the
 * placeholders set here. Because it appends, it relies on running once per instance, which
 * showFormModal ensures by loading only a newly created form. OK unloads the form through
 * FormBase. The system-info button calls StartSysInfo, which opens the system information window
 * for the folder in state().pt.
 */
#include "about_form.h"

#include "fenwright/modules/shared_state.h"
#include "platform/ui/system_info.h"
#include "platform/ui/ui_services.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace fenwright {

frmAbout::frmAbout() : FormBase(QStringLiteral("frmAbout"))
{
    // Every label is parented to the dialog, so it is deleted with the form. Word wrap lets the
    // long description and disclaimer grow in height instead of widening the dialog past its
    // minimum width.
    auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setWordWrap(true);
        return l;
    };
    picIcon = label(QStringLiteral("picIcon"), QString());
    // picIcon is a text-less label that holds the style's information icon at 32 by 32 pixels.
    picIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    lblTitle = label(QStringLiteral("lblTitle"), QStringLiteral("应用程序标题"));
    lblVersion = label(QStringLiteral("lblVersion"), QStringLiteral("版本"));
    lblDescription = label(QStringLiteral("lblDescription"), QStringLiteral("应用程序描述"));
    lblDisclaimer = label(QStringLiteral("lblDisclaimer"), QStringLiteral("警告: "));
    cmdOK = new QPushButton(QStringLiteral("确  定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // As the default button, OK is the one Enter presses.
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("系统信息(&S)"), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));

    auto line = [this] {
        auto *f = new QFrame(this);
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        return f;
    };
    auto *grid = new QGridLayout(this);
    // The icon spans rows 0 to 2 of column 0 and sits at the top, so title, version and
    // description stack beside it. The separators, disclaimer and button row span both columns.
    grid->addWidget(picIcon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(lblTitle, 0, 1);
    grid->addWidget(lblVersion, 1, 1);
    grid->addWidget(lblDescription, 2, 1);
    grid->addWidget(line(), 3, 0, 1, 2);
    grid->addWidget(lblDisclaimer, 4, 0, 1, 2);
    grid->addWidget(line(), 5, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    grid->addLayout(buttons, 6, 0, 1, 2);
    setMinimumWidth(420);

    // unloadForm ends the modal show without the hidden flag, so showFormModal deletes the
    // instance afterwards.
    connect(cmdOK, &QPushButton::clicked, this, [this] { unloadForm(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [] { StartSysInfo(); });
}

void frmAbout::load()
{
    setWindowTitle(QStringLiteral("关于Fenestrix"));
    lblVersion->setText(QStringLiteral("版本:V3.1"));
    lblTitle->setText(QStringLiteral("关于Fenestrix"));
    // The description is appended after two CR LF pairs, which leave a blank line under the
    // placeholder text.
    lblDescription->setText(
        lblDescription->text() + QStringLiteral("\r\n\r\n")
        + QStringLiteral("    本软件可用作门窗幕墙企业辅助设计，可方便迅速的实现材料统计、汇总及报价，强")
        + QStringLiteral("大的图库功能可以迅速的建立下料单，更多的自定义功能满足实际工作中的需要。"));
    lblDisclaimer->setText(lblDisclaimer->text()
                           + QStringLiteral("本软件受著作权法保护。未经授权，不得复制、传播或修改本软件的全部或部分内容。"));
}

void StartSysInfo()
{
    fx::showSystemInformation(state().pt);
}

} // namespace fenwright
