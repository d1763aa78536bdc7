/*
 * Edits the two database folder settings kept in section sysPath of cs.ini. The constructor lays
 * the window out at fixed twip positions converted to pixels and fills both boxes from path1 and
 * path2. The "..." buttons fill a box from a folder picker, and 确定 checks both entries before
 * writing either key.
 */
#include "stockvault/ui/set_form.h"
#include "common/paths.h"

#include "common/ini.h"
#include "common/vb.h"
#include "platform/ui/ui_services.h"
#include "stockvault/ui/public_fun.h"
#include "stockvault/ui/public_sub.h"
#include "platform/ui/text_box.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace stockvault {

namespace {
// Twips to pixels at 15 twips per pixel, by integer division: 5355 twips gives 357 pixels and 3090
// gives 206.
int px(int twips) { return twips / 15; }
void place(QWidget *w, int l, int t, int width, int height) { w->setGeometry(px(l), px(t), px(width), px(height)); }
} // namespace

SetForm::SetForm(const QString &programFolder, QWidget *parent)
    : QWidget(parent), m_ini(QDir(programFolder).filePath(QStringLiteral("cs.ini")))
{
    setObjectName(QStringLiteral("setForm"));
    registerForm(this);
    setWindowTitle(QStringLiteral("系统设置"));
    setFixedSize(px(5355), px(3090));
    // Pointers to the members let one loop build both frames and store each box in m_text1 or
    // m_text2.
    QLineEdit **boxes[] = {&m_text1, &m_text2};
    const char *captions[] = {"报价数据库路径", "图库数据库路径"};
    for (int i = 0; i < 2; ++i) {
        auto *frame = new QGroupBox(QString::fromUtf8(captions[i]), this);
        // save looks the captions up by these names, Frame1 and Frame2.
        frame->setObjectName(QStringLiteral("Frame%1").arg(i + 1));
        // The second frame sits 1080 twips (72 pixels) below the first; the boxes and buttons
        // inside use positions relative to their frame.
        place(frame, 240, i == 0 ? 360 : 1440, 4815, 855);
        auto *box = new QLineEdit(frame);
        box->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        place(box, 120, 360, 3975, 300);
        *boxes[i] = box;
        auto *pick = new QPushButton(QStringLiteral("..."), frame);
        // The pick buttons take the names Command3 and Command4, after Command1 and Command2 of
        // the OK and close buttons.
        pick->setObjectName(QStringLiteral("Command%1").arg(i + 3));
        place(pick, 4080, 360, 450, 300);
        // Each lambda captures its own box, so one browse method serves both frames.
        connect(pick, &QPushButton::clicked, this, [this, box] { fx::guardHandler([&] { browse(box); }); });
    }
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    place(ok, 3480, 2520, 750, 350);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("Command2"));
    place(close, 4320, 2520, 750, 350);
    connect(ok, &QPushButton::clicked, this, [this] { fx::guardHandler([&] { save(); }); });
    connect(close, &QPushButton::clicked, this, [this] { unloadForm(this); });

    // The boxes start with whatever cs.ini holds under sysPath.
    fx::setBoxText(m_text1, fx::ReadIni(m_ini, QStringLiteral("sysPath"), QStringLiteral("path1")));
    fx::setBoxText(m_text2, fx::ReadIni(m_ini, QStringLiteral("sysPath"), QStringLiteral("path2")));
}

void SetForm::browse(QLineEdit *box)
{
    const QString folder = fx::ui().browseFolder(QStringLiteral("请选择所需要的路径:"));
    // An empty result, as from cancelling the picker, leaves the box as it was.
    if (!folder.isEmpty())
        fx::setBoxText(box, QDir::toNativeSeparators(folder));
}

void SetForm::save()
{
    // A folder that is not there is refused by name before anything is
    // written: the program would not find its database at the next start.
    const QString programFolder = QFileInfo(m_ini).absolutePath();
    const QGroupBox *frames[] = {findChild<QGroupBox *>(QStringLiteral("Frame1")),
                                 findChild<QGroupBox *>(QStringLiteral("Frame2"))};
    const QLineEdit *boxes[] = {m_text1, m_text2};
    // Checking stops at the first bad entry, path1 before path2, so neither key is written unless
    // both entries pass.
    for (int i = 0; i < 2; ++i) {
        const QString value = boxes[i]->text().trimmed();
        // A frame that cannot be found gives an empty caption in the message, not a failure.
        const QString caption = frames[i] ? frames[i]->title() : QString();
        if (value.isEmpty()) {
            warnMessage(QStringLiteral("“%1”没有填写,设置没有保存。").arg(caption));
            return;
        }
        const QString folder = fx::settingFolder(programFolder, value);
        if (!QFileInfo(folder).isDir()) {
            warnMessage(QStringLiteral("“%1”的文件夹“%2”不存在,设置没有保存。请选择一个存在的文件夹。")
                            .arg(caption, fx::shownPath(folder)));
            return;
        }
    }
    // Each write replaces one line of the file atomically and keeps the rest.
    try {
        // If the second write throws, path1 already holds its new value.
        fx::WriteIni(m_ini, QStringLiteral("sysPath"), QStringLiteral("path1"), m_text1->text());
        fx::WriteIni(m_ini, QStringLiteral("sysPath"), QStringLiteral("path2"), m_text2->text());
    } catch (const fx::VbError &e) {
        warnMessage(e.description());
        return;
    }
    // Shown only once both writes have gone through.
    infoMessage(QStringLiteral("设置成功!重新启动软件后生效!"));
}

} // namespace stockvault
