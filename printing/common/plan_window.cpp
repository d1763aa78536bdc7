#include "plan_window.h"

#include "common/paths.h"
#include "common/scratch.h"
#include "platform/ui/first_window.h"
#include "platform/ui/ui_services.h"
#include "printing/common/plan_common.h"

#include "platform/help/help.h"
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>


namespace printing {

namespace {

// Twips to pixels of the screen the window is on.
int px(int twips, const QWidget *w) { return int(twips * (w->logicalDpiX() > 0 ? w->logicalDpiX() : 96) / 1440.0); }

} // namespace

PlanWindow::PlanWindow(const PlanWindowConfig &config, const QString &programFolder, QWidget *parent)
    : QMainWindow(parent), m_config(config),
      m_folder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder),
      m_preview(std::make_unique<fx::preview::Preview>())
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(config.caption);

    auto *central = new QWidget(this);
    m_pi1 = new QWidget(central);
    m_pi1->setObjectName(QStringLiteral("Pi1"));
    if (config.fixedSize) {
        // Client area 15240 x 10830 twips, Pi1 at 120, 120 twips, 15135 x 10575 twips.
        central->setFixedSize(px(15240, this), px(10830, this));
        m_pi1->setGeometry(px(120, this), px(120, this), px(15135, this), px(10575, this));
        setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowMaximizeButtonHint);
    } else {
        auto *v = new QVBoxLayout(central);
        v->setContentsMargins(px(120, this), px(120, this), px(120, this), px(120, this));
        v->addWidget(m_pi1);
        resize(px(15240, this), px(10830, this) + menuBar()->sizeHint().height());
    }
    setCentralWidget(central);
    m_preview->setContainer(m_pi1);

    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("file"));
    struct Entry {
        const char *name;
        const char *caption;
        QKeySequence key;
    };
    const Entry entries[] = {
        {"open", "打开", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"outFile", "文件输出", QKeySequence()},
        {"save", "另存为", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"printf", "打印", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"exit", "退出", QKeySequence()},
    };
    for (const QString &name : config.menuOrder) {
        QAction *a = nullptr;
        for (const Entry &e : entries)
            if (name == QLatin1String(e.name)) {
                a = file->addAction(QString::fromUtf8(e.caption));
                a->setShortcut(e.key);
            }
        if (!a)
            a = file->addSeparator();
        a->setObjectName(name);
    }
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("help"));
    QAction *about = help->addAction(QStringLiteral("关于"));
    about->setObjectName(config.aboutName);
    fx::help::addHelpKey(this, QCoreApplication::applicationDirPath(), QString::fromLatin1(fx::help::kPlanPrint));

    auto on = [this](const char *name, auto handler) {
        if (QAction *a = action(QLatin1String(name)))
            connect(a, &QAction::triggered, this, [handler] { fx::guardHandler(handler); });
    };
    on("open", [this] { onOpen(); });
    on("save", [this] { onSave(); });
    on("outFile", [this] { onOutFile(); });
    on("printf", [this] { m_preview->printPages(); });
    on("exit", [this] { close(); });
    connect(about, &QAction::triggered, this, [this] { fx::guardHandler([this] { m_preview->aboutBox(); }); });

    enableFileEntries(false);
    if (config.fixedSize) {
        adjustSize();
        setFixedSize(sizeHint());
        if (QScreen *s = QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
    }
    fx::fitFirstWindow(this, [this](const QSize &by) { shrinkBy(by); });
}

PlanWindow::~PlanWindow() = default;

void PlanWindow::placeWithin(const QRect &free) { fx::fitWindowInto(this, free, [this](const QSize &by) { shrinkBy(by); }); }

void PlanWindow::shrinkBy(const QSize &by)
{
    if (!m_config.fixedSize) {
        resize(size() - by);
        return;
    }
    // The window keeps a fixed size, only a smaller one: the picture box and
    // the preview in it lose what the screen cannot show.
    QWidget *central = centralWidget();
    central->setFixedSize(central->size() - by);
    m_pi1->resize(m_pi1->size() - by);
    setFixedSize(size() - by);
}

QAction *PlanWindow::action(const QString &name) const { return findChild<QAction *>(name); }

void PlanWindow::enableFileEntries(bool on)
{
    for (const char *name : {"save", "printf", "outFile"})
        if (QAction *a = action(QLatin1String(name)))
            a->setEnabled(on);
}

void PlanWindow::load(const QString &commandLine)
{
    m_planFile = applyCommandLineRule(commandLine);
    enableFileEntries(false);
    if (m_planFile.isEmpty())
        return;
    if (QFileInfo(m_planFile).isFile())
        openFile(m_planFile);
    enableFileEntries(true);
}

void PlanWindow::openFile(const QString &path)
{
    // The plan shown is held open from before it is read, so that the
    // optimiser's report this window was started with (a file of its run's
    // own in its program's scratch folder) stays while it is shown, for
    // 另存为 and 文件输出, through that program's later runs and after it ended.
    m_planHold.hold(path);
    m_shownFile = path;
    if (m_config.layout)
        m_config.layout(m_preview->document(), path, m_planFile);
    // Save As PDF offers the suite's output folder (else the plan's own) and
    // the plan's name; the optimiser's report in the scratch folder, which
    // every run overwrites, goes by the name of its kind.
    const QFileInfo plan(path);
    const bool scratch = fx::inScratchFolder(fx::joinPath(m_folder, QStringLiteral("temp")), plan.absoluteFilePath());
    const QString output = fx::outputFolder(m_folder);
    m_preview->document().setSaveSuggestion(output.isEmpty() ? plan.absolutePath() : output,
                                            scratch ? m_config.reportName : plan.completeBaseName());
    m_preview->show();
}

void PlanWindow::onOpen()
{
    m_planFile = fileDialogOpen(QStringLiteral("打开文件"), m_config.filter, m_folder);
    if (m_planFile.isEmpty()) {
        systemMessage(QStringLiteral("请选择要打开的文件后重试!"));
        return;
    }
    openFile(m_planFile);
    enableFileEntries(true);
}

void PlanWindow::onSave()
{
    QString name = fileDialogSave(QStringLiteral("另存为"), m_config.filter, m_folder);
    if (name.isEmpty()) {
        systemMessage(QStringLiteral("请选择要另存的文件名后重试!"));
        return;
    }
    const QString ext = QLatin1Char('.') + m_config.extension;
    if (name.right(4).toLower() != ext)
        name += ext;
    // The plan as shown, read through the hold: a later optimisation run
    // publishing its report under the shown file's name (temp\temp.xxt)
    // does not change what this window saves.
    QByteArray shown;
    const bool held = !m_planFile.isEmpty() && m_planFile == m_shownFile && m_planHold.contents(shown);
    savePlanCopy(m_planFile, name, held ? &shown : nullptr);
}

void PlanWindow::onOutFile()
{
    const QString program = fx::joinPath(m_folder, m_config.documentProgram);
    const QStringList args = m_planFile.isEmpty() ? QStringList() : QStringList{m_planFile};
    // The message names the program looked for, so a missing document
    // program can be put in its place.
    if (!fx::ui().startProgram(program, args, fx::WindowStyle::MinimizedFocus))
        systemMessage(QStringLiteral("当前错误:文件未找到:") + fx::shownPath(program));
}

} // namespace printing
