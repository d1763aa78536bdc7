#include "stockvault/ui/main_form.h"

#include "common/gbk.h"

#include "common/ini.h"
#include "common/paths.h"
#include "common/save_file.h"
#include "common/vb.h"
#include "platform/db/hand_over.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/first_window.h"
#include "stockvault/core/xdt_file.h"
#include "stockvault/ui/bj_form.h"
#include "stockvault/ui/data_form.h"
#include "stockvault/ui/dis_form.h"
#include "stockvault/ui/public_sub.h"
#include "stockvault/ui/about_form.h"
#include "stockvault/ui/dwg_form.h"
#include "stockvault/ui/own_hand_over.h"
#include "stockvault/ui/public_fun.h"
#include "stockvault/ui/set_form.h"
#include "stockvault/ui/toolbar_icons.h"
#include "stockvault/ui/xld_item.h"

#include "platform/help/help.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace stockvault {

namespace {

const QString kTitle = QStringLiteral("系统提示");

QPointer<MainForm> &current()
{
    static QPointer<MainForm> form;
    return form;
}

int twips(int t) { return t / 15; }

void message(const QString &text, fx::MsgIcon icon)
{
    fx::ui().messageBox(text, kTitle, fx::MsgButtons::OK, icon);
}

} // namespace

SharedState &shared()
{
    static SharedState s;
    return s;
}

MainForm *mainForm() { return current(); }

MainForm::MainForm(const QString &programFolder, const QString &commandLine, QWidget *parent)
    : QMainWindow(parent), m_folder(programFolder)
{
    current() = this;
    setObjectName(QStringLiteral("MainForm"));
    // Every window of the program, its child windows too, shows the program's picture.
    QApplication::setWindowIcon(programIcon());
    registerForm(this);
    fx::help::addHelpKey(this, programFolder, QString::fromLatin1(fx::help::kStockvault));
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_area);

    auto *bar = addToolBar(QStringLiteral("Toolbar1"));
    bar->setObjectName(QStringLiteral("Toolbar1"));
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const QStringList captions{
        QStringLiteral("检索数据"), QStringLiteral("打开文件"), QStringLiteral("保  存"), QStringLiteral("另存为"),
        QString(),                  QStringLiteral("主材线重"), QStringLiteral("配件单价"), QStringLiteral("玻璃单价"),
        QStringLiteral("固定费用"), QString(),                  QStringLiteral("成本计算"), QStringLiteral(" "),
        QStringLiteral("图库管理"), QStringLiteral("料单项目"), QStringLiteral(" "),        QStringLiteral("系统帮助"),
        QStringLiteral("系统设置"), QString(),                  QStringLiteral("关于程序"), QString(),
        QStringLiteral("退出系统")};
    for (int i = 0; i < captions.size(); ++i) {
        const int index = i + 1;
        if (captions[i].isEmpty()) {
            bar->addSeparator();
        } else if (captions[i] == QLatin1String(" ")) {
            auto *gap = new QWidget(bar); // placeholder: an empty gap
            gap->setFixedWidth(12);
            bar->addWidget(gap);
        } else {
            QAction *a = bar->addAction(toolbarIcon(index), captions[i]);
            a->setObjectName(QStringLiteral("Button%1").arg(index));
            connect(a, &QAction::triggered, this, [this, index] { fx::guardHandler([&] { toolbarClick(index); }); });
            m_buttons.insert(index, a);
        }
    }
    // Buttons of one width, the widest caption's with a narrow margin (the
    // style's own margins made the toolbar 1090 pixels wide): all of them,
    // 退出系统 too, show on a screen 1024 pixels wide.
    int widest = bar->iconSize().width();
    for (const QAction *a : std::as_const(m_buttons))
        widest = std::max(widest, bar->fontMetrics().horizontalAdvance(a->text()));
    for (QAction *a : std::as_const(m_buttons))
        if (QWidget *button = bar->widgetForAction(a))
            button->setFixedWidth(widest + 8);

    QStatusBar *status = statusBar();
    status->setObjectName(QStringLiteral("Bar1"));
    for (int p = 1; p <= 5; ++p) {
        auto *label = new QLabel(status);
        label->setObjectName(QStringLiteral("Panel%1").arg(p));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status->addWidget(label);
        m_panels << label;
    }
    // Panels 4 and 5 keep today's date and the time of day.
    auto tick = [this] {
        const QDateTime now = QDateTime::currentDateTime();
        m_panels[3]->setText(now.date().toString(QStringLiteral("yyyy-M-d")));
        m_panels[4]->setText(now.time().toString(QStringLiteral("H:mm:ss")));
    };
    auto *clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, tick);
    clock->start(1000);
    tick();

    // The inner area starts at 10410 × 7410 twips; the frame is made wider
    // where the toolbar needs it, so that all of its buttons show.
    resize(qMax(twips(10410), bar->sizeHint().width()), twips(7410));
    // The first showing fits the screen's free area, frame included; on a
    // screen narrower than the toolbar its last buttons go to its » menu.
    fx::fitFirstWindow(this);
    m_area->viewport()->installEventFilter(this);
    endProgram = [] { QApplication::exit(0); };
    startUp(commandLine);
}

MainForm::~MainForm()
{
    CloseChildForms();
    // The tables' content is no longer held by this program.
    if (shared().MyConn && shared().MyConn->isOpen()) {
        try {
            fx::db::releaseHandOver(*shared().MyConn);
        } catch (const fx::VbError &) {
        }
    }
}

void MainForm::startUp(const QString &commandLine)
{
    shared().connFailure.clear();
    try {
        const QString ini = QDir(m_folder).filePath(QStringLiteral("cs.ini"));
        // Relative folders name folders of the program's own install folder.
        shared().path1 = fx::settingFolder(m_folder, fx::ReadIni(ini, QStringLiteral("sysPath"), QStringLiteral("path1")));
        shared().path2 = fx::settingFolder(m_folder, fx::ReadIni(ini, QStringLiteral("sysPath"), QStringLiteral("path2")));

        const QString picture = QDir(m_folder).filePath(QStringLiteral("pic/1.jpg"));
        if (!QFileInfo(picture).isFile())
            throw fx::VbError::standard(53);
        const QImage background(picture);
        if (background.isNull())
            throw fx::VbError::standard(481);
        m_background = background;
        fitBackground();

        setWindowTitle(QStringLiteral("报价及数据管理系统"));
        const int widths[] = {1200, 1600, 9760, 1400, 1400};
        for (int p = 0; p < 5; ++p)
            m_panels[p]->setFixedWidth(twips(widths[p]));
        for (int b : {3, 4, 11})
            m_buttons[b]->setEnabled(false);

        // The one connection to the quotation database, by folder and file name.
        try {
            shared().MyConn = std::make_unique<fx::db::Connection>(
                fx::db::Connection::open(shared().path1, QStringLiteral("newdb.mdb")));
        } catch (const fx::VbError &e) {
            // The folder comes from cs.ini: say which setting points nowhere.
            shared().connFailure = fx::IniValueError(ini, QStringLiteral("sysPath"), QStringLiteral("path1"),
                                                     shared().path1, e.description());
            throw fx::VbError(e.number(), shared().connFailure);
        }
        // An older database gets the indexes its queries need; one that
        // cannot take them (read-only) still works, only slower.
        try {
            shared().MyConn->createMissingIndexes(fx::db::quotationIndexes());
        } catch (const fx::VbError &) {
        }
        // And the mark of who has the hand-over tables' content.
        try {
            fx::db::createHandOverTables(*shared().MyConn);
        } catch (const fx::VbError &) {
        }

        // The job file by its whole path, links resolved: every message and
        // caption names it so, as other programs name it ("j2.xdt" given in
        // one folder is ".../sub/j2.xdt" to a program started in another, a
        // linked folder is the folder it links to).
        shared().XdtFileName = commandLinePath(commandLine);
        if (!shared().XdtFileName.isEmpty())
            shared().XdtFileName = fx::resolvedFilePath(shared().XdtFileName);
        // A name without a file: a save writes there unasked, as long as no
        // other program has made the file meanwhile.
        shared().xdtFile = XdtFileState{};
        if (!shared().XdtFileName.isEmpty() && QFileInfo(shared().XdtFileName).isFile()
            && loadJob(shared().XdtFileName) != LoadResult::Loaded)
            shared().XdtFileName.clear(); // not loaded: a later save must not write the tables' content there
    } catch (const fx::VbError &e) {
        message(QStringLiteral("当前错误:") + e.description(), fx::MsgIcon::Exclamation);
    }
}

void MainForm::fitBackground()
{
    // The picture covers the inner area once: laid side by side it showed a
    // seam where its dark bottom met its light top.
    const QSize inner = m_area->viewport()->size();
    if (m_background.isNull() || inner.isEmpty())
        return;
    m_area->setBackground(QBrush(m_background.scaled(inner, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void MainForm::setPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= m_panels.size())
        m_panels[panel - 1]->setText(text);
}

QString MainForm::panelText(int panel) const
{
    return panel >= 1 && panel <= m_panels.size() ? m_panels[panel - 1]->text() : QString();
}

QWidget *MainForm::placeChild(QWidget *form)
{
    QMdiSubWindow *sub = m_area->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    connect(form, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    return sub;
}

void MainForm::place(QWidget *sub, Placement how)
{
    const QSize inner = m_area->viewport()->size();
    m_placing = true;
    if (how == Placement::Fill) {
        sub->setGeometry(QRect(QPoint(0, 0), inner));
    } else {
        sub->move((inner.width() - sub->width()) / 2, (inner.height() - sub->height()) / 2);
    }
    m_placing = false;
    // Before the frame is first shown its inner area has no size yet (a file
    // named on the command line loads during start-up): such a child is
    // placed again whenever the area changes its size, until the user moves
    // or resizes it.
    if (!isVisible() && !m_pending.contains(sub)) {
        m_pending.append(sub);
        m_pendingHow.insert(sub, how);
        sub->installEventFilter(this);
    }
}

bool MainForm::eventFilter(QObject *watched, QEvent *event)
{
    const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        fitBackground();
    if (watched == m_area->viewport() && event->type() == QEvent::Resize) {
        m_pending.removeAll(nullptr);
        for (const QPointer<QWidget> &sub : std::as_const(m_pending))
            place(sub, m_pendingHow.value(sub.data()));
    } else if (moved && !m_placing && m_pending.contains(watched)) {
        // Moved or resized by the user once shown: the child keeps its place.
        auto *sub = static_cast<QWidget *>(watched);
        if (sub->isVisible() && isVisible()) {
            m_pending.removeAll(sub);
            m_pendingHow.remove(sub);
            sub->removeEventFilter(this);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainForm::showFill(QWidget *form)
{
    QWidget *sub = placeChild(form);
    place(sub, Placement::Fill);
    sub->show();
    fx::ui().showWindow(form);
}

void MainForm::showCentred(QWidget *form)
{
    QWidget *sub = placeChild(form);
    sub->adjustSize();
    place(sub, Placement::Centred);
    sub->show();
    fx::ui().showWindow(form);
}

void MainForm::toolbarClick(int index)
{
    // The user's next act after another program replaced the content whose
    // changes he had not saved: he is told (保存, 另存为 and 成本计算 tell
    // it with their refusal).
    if (index != 3 && index != 4 && index != 11)
        tellUnsavedChangesGone();
    switch (index) {
    case 1:
        // The tables' content becomes this program's when it has no job of
        // its own yet; a job loaded from a file stays that file's, so a save
        // after another program replaced the tables still finds that out.
        retrieveData(shared().XdtFileName.isEmpty() || shared().handOverGeneration == 0);
        break;
    case 2: openCommand(); break;
    case 3: SaveFile(); break;
    case 4: SaveasFile(); break;
    case 6: case 7: case 8: case 9: {
        static const char *const tables[] = {"lcName", "pjName", "blName", "FyTable"};
        static const char *const captions[] = {"主材线重属性编辑", "配件价格编辑", "玻璃价格编辑", "固定费用编辑"};
        shared().MyTable = QString::fromLatin1(tables[index - 6]);
        CloseChildForms();
        auto *form = new DisForm;
        form->setWindowTitle(QString::fromUtf8(captions[index - 6]));
        showFill(form);
        break;
    }
    case 11: {
        if (!handOverCurrent(QStringLiteral("成本计算")))
            break;
        bool reload = false;
        {
            BjForm form(QDir(m_folder).filePath(QStringLiteral("cs.ini")), this);
            fx::ui().execDialog(&form);
            reload = form.reloadWanted();
        }
        if (reload)
            reloadJob();
        break;
    }
    case 13: {
        CloseChildForms();
        auto *form = new DwgForm(m_folder);
        if (!form->loaded()) {
            unloadForm(form); // the library could not be opened: the message was shown
            break;
        }
        showFill(form);
        break;
    }
    case 14: {
        CloseChildForms();
        auto *form = new XldItem;
        if (!form->loaded()) {
            unloadForm(form);
            break;
        }
        showCentred(form);
        break;
    }
    case 17:
        CloseChildForms();
        showCentred(new SetForm(m_folder));
        break;
    case 19: {
        // A window of its own: a second click shows the same box again.
        QWidget *about = loadedForm(QStringLiteral("frmAbout"));
        if (!about)
            about = new AboutForm(this);
        fx::ui().showWindow(about);
        about->raise();
        break;
    }
    case 16:
        fx::help::showHelp(m_folder, QString::fromLatin1(fx::help::kStockvault));
        break;
    case 21:
        if (!changesSavedOrDropped())
            break;
        m_ending = true;
        CloseChildForms();
        if (endProgram)
            endProgram();
        break;
    default: break;
    }
}

QString MainForm::chooseFileName(bool forOpen, const QString &title, const QString &emptyMessage)
{
    const QString filter = QStringLiteral("报价数据 (*.xdt)");
    const QString name = forOpen ? fx::ui().openFileName(title, m_folder, filter)
                                 : fx::ui().saveFileName(title, m_folder, filter);
    if (name.isEmpty()) {
        message(emptyMessage, fx::MsgIcon::Exclamation);
        return QString();
    }
    // Named as the holders and every other program name it (links resolved).
    return fx::resolvedFilePath(withXdtExtension(name));
}

void MainForm::openCommand()
{
    const QString name = chooseFileName(true, QStringLiteral("打开"), QStringLiteral("请选择要打开的文件名后重试!"));
    if (name.isEmpty())
        return;
    // The job open now is replaced: its unsaved changes first.
    if (!changesSavedOrDropped())
        return;
    const QString before = shared().XdtFileName;
    shared().XdtFileName = name;
    // Declined, or the file could not be read (the tables keep the job open
    // before): that job stays the current one, so a save never writes it
    // into the file that failed to open.
    if (loadJob(shared().XdtFileName) != LoadResult::Loaded)
        shared().XdtFileName = before; // its file state was kept with it
}

void MainForm::retrieveData(bool hold)
{
    if (hold) {
        try {
            holdPresentTables();
        } catch (const fx::db::BusyError &e) {
            // Which content the tables hold is not known: the editor is not
            // opened on it (its commands would take it for another program's).
            message(fx::db::handOverBusyError(*shared().MyConn, QStringLiteral("“检索数据”"), e).description(),
                    fx::MsgIcon::Exclamation);
            return;
        }
    }
    // The caption says whose data the editor shows: the job's file, or the
    // export (workbooks and time) the tables hold.
    QString origin;
    try {
        if (shared().MyConn)
            origin = handOverOriginText(*shared().MyConn);
    } catch (const fx::VbError &) {
        // Not known (another program keeps the database): the caption alone.
    }
    CloseChildForms();
    auto *form = new DataForm;
    form->setWindowTitle(origin.isEmpty() ? QStringLiteral("报价原始数据编辑") : QStringLiteral("报价原始数据编辑-") + origin);
    showFill(form);
}

void MainForm::holdPresentTables()
{
    if (!shared().MyConn)
        return;
    // Another program keeping the database past the wait (BusyError) leaves
    // the content unknown: it goes to the caller, and nothing is taken up.
    qint64 generation = 0;
    try {
        generation = fx::db::handOverMark(*shared().MyConn).generation;
    } catch (const fx::db::BusyError &) {
        throw;
    } catch (const fx::VbError &) {
        return; // a database without the mark: nothing can be told apart
    }
    try {
        fx::db::holdHandOver(*shared().MyConn, generation, shared().XdtFileName);
    } catch (const fx::db::BusyError &) {
        throw;
    } catch (const fx::VbError &) {
        // A database this program may not write: it holds the content unnamed.
    }
    // Content of another generation is new to this program: nothing of it is
    // changed yet. Its own content keeps its unsaved changes.
    if (generation != shared().handOverGeneration)
        shared().handOverChanged = false;
    shared().handOverGeneration = generation;
}

bool MainForm::handOverCurrent(const QString &command)
{
    switch (onOwnHandOver(command, HandOverUse::Read)) {
    case HandOverRun::Done: return true;
    case HandOverRun::ReloadWanted: reloadJob(); return false;
    case HandOverRun::Refused: return false;
    }
    return false;
}

void MainForm::reloadJob()
{
    const QString file = shared().XdtFileName;
    if (!file.isEmpty() && QFileInfo(file).isFile())
        loadJob(file);
    else
        retrieveData(true);
}

void MainForm::SaveFile()
{
    saveCommand(QStringLiteral("保存"), QStringLiteral("请输入要保存的文件名后重试!"), false);
}

void MainForm::SaveasFile()
{
    // Always asks a name: the job goes to the file chosen, which becomes the
    // current one; the file open before stays as it was.
    saveCommand(QStringLiteral("另存为"), QStringLiteral("请输入要另存的文件名后重试!"), true);
}

QString MainForm::chooseSaveName(const QString &title, const QString &emptyMessage, XdtFileState &asked)
{
    const QString name = chooseFileName(false, title, emptyMessage);
    if (name.isEmpty())
        return QString();
    // The file as the question shows it: changed before the write, it is asked about again.
    asked = xdtFileState(name);
    // Another running quotation program that has this file open: its job
    // would exist nowhere once written over (the tables no longer hold it
    // when this program can save). Named, as opening a job names them.
    QList<fx::db::HandOverHolder> holders;
    try {
        holders = fx::db::handOverHoldersOfFile(conn(), name);
    } catch (const fx::db::BusyError &e) {
        throw fx::db::handOverBusyError(conn(), QStringLiteral("“%1”").arg(title), e);
    } catch (const fx::VbError &) {
        // A database without the mark: nobody can be named.
    }
    QString question;
    if (!holders.isEmpty())
        question = QStringLiteral("文件“%1”正由另一个报价程序打开着:\n%2\n覆盖后,这个文件中那个程序打开的任务将被本程序的数据替换。\n"
                                  "是否将其覆盖?")
                       .arg(fx::shownPath(name), fx::db::handOverHoldersText(holders));
    else if (asked.exists)
        question = QStringLiteral("文件:") + name + QStringLiteral("已存在,是否将其覆盖?");
    if (!question.isEmpty()
        && fx::ui().messageBox(question, kTitle, fx::MsgButtons::YesNo, fx::MsgIcon::Question, fx::MsgDefault::Second)
               == fx::MsgAnswer::No)
        return QString();
    return name;
}

bool MainForm::replaceChangedFile(const QString &file, bool chosen, bool existed)
{
    QString holders;
    try {
        holders = fx::db::handOverHoldersText(fx::db::handOverHoldersOfFile(conn(), file));
    } catch (const fx::VbError &) {
    }
    QString text = QStringLiteral("文件“%1”%2已被另一个程序%3。\n")
                       .arg(fx::shownPath(file),
                            chosen ? QStringLiteral("在您选择它之后") : QStringLiteral("在本程序打开或上次保存之后"),
                            !existed ? QStringLiteral("建立") : QStringLiteral("改动并保存"));
    if (!holders.isEmpty())
        text += QStringLiteral("打开着这个文件的报价程序:\n%1\n").arg(holders);
    text += QStringLiteral("若保存,本程序的数据将替换它,另一个程序保存的内容将丢失。是否替换?\n"
                           "(选“否”不保存,可以用“另存为”换一个名称保存本程序的数据。)");
    return fx::ui().messageBox(text, kTitle, fx::MsgButtons::YesNo, fx::MsgIcon::Exclamation, fx::MsgDefault::Second)
        == fx::MsgAnswer::Yes;
}

bool MainForm::saveCommand(const QString &title, const QString &emptyMessage, bool askName)
{
    XdtFileState written;
    try {
        QString file = shared().XdtFileName;
        // What the file held when this program last read or wrote it; for a
        // name chosen now, what it held when the user was asked.
        XdtFileState expected = shared().xdtFile;
        bool chosen = false;
        if (file.isEmpty() || askName) {
            // Checked before the file dialog too, so that nobody names a file for another job …
            if (!handOverCurrent(title))
                return false;
            file = chooseSaveName(title, emptyMessage, expected);
            if (file.isEmpty())
                return false;
            chosen = true;
        }
        // Every road that writes the job file comes here (保存, 另存为, the
        // questions before another job or the end, the offer after a failed
        // write). The check of the tables, their reading and the writing of
        // the file are one transaction under the database's write lock, after
        // every question: no other program replaces the tables, or loads a
        // job file, in between. The file is compared with what this program
        // knew of it first: another program's save since is asked about.
        for (;;) {
            XdtFileState now;
            bool changed = false;
            QString failure;
            const HandOverRun run = onOwnHandOver(title, HandOverUse::ReadLocked, [&](fx::db::Connection &c) {
                now = xdtFileState(file);
                if (now.exists && !(now == expected)) {
                    changed = true;
                    return;
                }
                const QByteArray bytes = xdtFileBytes(c);
                if (fx::writeFileAtomic(file, bytes, &failure)) // the old file stays when it fails
                    written = xdtFileStateOf(bytes);
            });
            if (run == HandOverRun::ReloadWanted)
                reloadJob();
            if (run != HandOverRun::Done)
                return false;
            if (changed) {
                if (!replaceChangedFile(file, chosen, expected.exists))
                    return false;
                expected = now; // replaced as the user saw it; changed again, asked again
                continue;
            }
            if (failure.isEmpty())
                break;
            // The file could not be written (read-only, a folder he may not
            // write or that is gone, a full disk …) and stays as it was: as
            // a spreadsheet program does, he may save the job under another name.
            if (fx::ui().messageBox(QStringLiteral("保存文件出错:") + failure + QStringLiteral("\n是否另存为其他文件?"), kTitle,
                                    fx::MsgButtons::YesNo, fx::MsgIcon::Exclamation)
                != fx::MsgAnswer::Yes)
                return false;
            file = chooseSaveName(QStringLiteral("另存为"), QStringLiteral("请输入要另存的文件名后重试!"), expected);
            if (file.isEmpty())
                return false;
            chosen = true;
        }
        // Only a file written becomes the current one: after a save that
        // failed, 保存 still writes the job's own file and the questions name it.
        shared().XdtFileName = file;
        shared().xdtFile = written;
    } catch (const fx::VbError &e) {
        message(QStringLiteral("保存文件出错:") + e.description(), fx::MsgIcon::Exclamation);
        return false;
    }
    // The tables' content is now this file's.
    shared().handOverChanged = false;
    try {
        const qint64 generation = shared().handOverGeneration;
        fx::db::holdHandOver(*shared().MyConn, generation, shared().XdtFileName);
        fx::db::recordHandOverSaved(*shared().MyConn, generation, shared().XdtFileName);
    } catch (const fx::VbError &) {
    }
    // The data editor's caption names the file the job is now in: the one
    // the next 保存 writes.
    if (QWidget *data = loadedForm(QStringLiteral("dataForm")))
        data->setWindowTitle(data->windowTitle().section(QLatin1Char('-'), 0, 0) + QStringLiteral("-") + shared().XdtFileName);
    message(QStringLiteral("保存文件成功!"), fx::MsgIcon::Information);
    return true;
}

void MainForm::tellUnsavedChangesGone()
{
    if (!shared().handOverChanged || !shared().MyConn)
        return;
    fx::db::HandOverMark mark;
    try {
        mark = fx::db::handOverMark(*shared().MyConn);
    } catch (const fx::VbError &) {
        return; // not known now (busy, or a database without the mark): told at a later command
    }
    const QString text = unsavedChangesGoneText(mark);
    if (!text.isEmpty())
        message(text, fx::MsgIcon::Exclamation);
}

bool MainForm::changesSavedOrDropped()
{
    if (!shared().handOverChanged || !shared().MyConn)
        return true;
    // Only while the tables still hold this program's content: once another
    // program replaced or changed it, it is no longer this program's to save
    // (its commands are refused and offer to reload); the user is told.
    try {
        const fx::db::HandOverMark mark = fx::db::handOverMark(*shared().MyConn);
        if (mark.generation != shared().handOverGeneration) {
            const QString gone = unsavedChangesGoneText(mark);
            if (!gone.isEmpty())
                message(gone, fx::MsgIcon::Exclamation);
            return true;
        }
    } catch (const fx::VbError &) {
        // Not known (a database without the mark, or busy): asked as the program's own.
    }
    const QString file = shared().XdtFileName;
    const QString text = file.isEmpty() ? QStringLiteral("当前报价数据已修改,尚未保存为文件。\n是否保存修改?")
                                        : QStringLiteral("当前报价数据已修改,尚未保存到文件“%1”。\n是否保存修改?")
                                              .arg(fx::shownPath(file));
    switch (fx::ui().messageBox(text, kTitle, fx::MsgButtons::YesNoCancel, fx::MsgIcon::Question)) {
    case fx::MsgAnswer::Yes: return saveCommand(QStringLiteral("保存"), QStringLiteral("请输入要保存的文件名后重试!"), false);
    case fx::MsgAnswer::No: return true;
    default: return false;
    }
}

void MainForm::OpenFile(const QString &MyFileName)
{
    loadJob(MyFileName);
}

MainForm::LoadResult MainForm::loadJob(const QString &MyFileName)
{
    XdtLoad load;
    try {
        conn(); // without the database: why it is not open
        // Another running quotation program that has the tables' present
        // content loaded is asked about before it is replaced; the load
        // checks under the database's write lock that the answer still
        // covers what it replaces (asked again when not).
        load = loadXdtFile(*shared().MyConn, MyFileName, [&](const QString &held) {
            return fx::ui().messageBox(QStringLiteral("报价数据表中的数据正由另一个报价程序打开着:\n%1\n"
                                                      "打开“%2”将替换这些数据,那个程序随后不能再保存或计算它打开的任务,须重新打开。\n"
                                                      "是否继续打开?")
                                           .arg(held, fx::shownPath(MyFileName)),
                                       kTitle, fx::MsgButtons::YesNo, fx::MsgIcon::Question, fx::MsgDefault::Second)
                == fx::MsgAnswer::Yes;
        });
        if (load.declined)
            return LoadResult::Declined;
        shared().handOverGeneration = load.generation;
        shared().handOverChanged = false;
        // The file as read is what a save of it compares with.
        if (MyFileName == shared().XdtFileName)
            shared().xdtFile = load.file;
        try {
            fx::db::holdHandOver(*shared().MyConn, load.generation, MyFileName);
        } catch (const fx::VbError &) {
        }
    } catch (const fx::VbError &e) {
        message(QStringLiteral("打开文件出错:") + e.description(), fx::MsgIcon::Exclamation);
        return LoadResult::Failed;
    }
    CloseChildForms();
    auto *form = new DataForm;
    form->setWindowTitle(QStringLiteral("报价原始数据编辑-") + MyFileName);
    showFill(form);
    // What of the file was not read (a later save would not write it back),
    // and a file that may be cut short, are told before anything is saved.
    const QString notes = xdtLoadNotes(MyFileName, load);
    if (!notes.isEmpty())
        message(notes, fx::MsgIcon::Exclamation);
    return LoadResult::Loaded;
}

void MainForm::closeEvent(QCloseEvent *event)
{
    // Asked once: button 21 asked before it ended the program.
    if (!m_ending && !changesSavedOrDropped()) {
        event->ignore();
        return;
    }
    CloseChildForms();
    event->accept();
}

} // namespace stockvault
