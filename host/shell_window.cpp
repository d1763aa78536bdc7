#include "shell_window.h"
#include "page_setup_dialog.h"

#include "bar_view.h"
#include "macros.h"
#include "sheet_view.h"
#include "shell.h"
#include "shell_ui.h"

#include "common/vb.h"
#include "platform/com/com.h"
#include "platform/help/help.h"
#include "platform/excel/application.h"
#include "platform/ui/ui_services.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

namespace fx::shell {

namespace {

const QString kTitle = QStringLiteral("Fenestrix");
const QString kFilter = QStringLiteral("工作簿 (*.xlsx *.xls *.xlsm);;所有文件 (*)");

QString quotedSheetName(const QString &name)
{
    for (const QChar c : name)
        if (c.isSpace() || QStringLiteral("-+()&,;'!#%^").contains(c)) {
            QString n = name;
            n.replace(QLatin1Char('\''), QLatin1String("''"));
            return QLatin1Char('\'') + n + QLatin1Char('\'');
        }
    return name;
}

} // namespace

MacrosDialog::MacrosDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MacrosDialog"));
    setWindowTitle(QStringLiteral("宏"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("宏名(&M):"), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("MacroName"));
    layout->addWidget(m_name);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("MacroList"));
    m_list->addItems(macroNames());
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *run = buttons->addButton(QStringLiteral("执行(&R)"), QDialogButtonBox::AcceptRole);
    run->setObjectName(QStringLiteral("Run"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Cancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (findMacro(m_name->text()))
            accept();
        else
            ui().messageBox(QStringLiteral("没有宏 %1").arg(m_name->text()), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentTextChanged, m_name, &QLineEdit::setText);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        m_name->setText(item->text());
        accept();
    });
    if (m_list->count())
        m_list->setCurrentRow(0);
    resize(360, 420);
}

QString MacrosDialog::chosenMacro() const { return m_name->text().trimmed(); }

ShellWindow::ShellWindow(Shell &shell) : m_shell(shell)
{
    setObjectName(QStringLiteral("ShellWindow"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 3, 4, 3);
    m_nameBox = new QLineEdit(central);
    m_nameBox->setObjectName(QStringLiteral("NameBox"));
    m_nameBox->setFixedWidth(110);
    m_formula = new QLineEdit(central);
    m_formula->setObjectName(QStringLiteral("FormulaBar"));
    bar->addWidget(m_nameBox);
    bar->addWidget(new QLabel(QStringLiteral(" fx "), central));
    bar->addWidget(m_formula, 1);
    layout->addLayout(bar);

    m_view = new SheetView(central);
    layout->addWidget(m_view, 1);
    m_tabs = new QTabBar(central);
    m_tabs->setObjectName(QStringLiteral("SheetTabs"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    layout->addLayout(tabRow);
    setCentralWidget(central);
    statusBar()->showMessage(QStringLiteral("就绪"));

    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(QStringLiteral("新建(&N)"), QKeySequence::New, this, [this] { fileNew(); })->setObjectName(QStringLiteral("FileNew"));
    file->addAction(QStringLiteral("打开(&O)..."), QKeySequence::Open, this, [this] { fileOpen(); })->setObjectName(QStringLiteral("FileOpen"));
    file->addAction(QStringLiteral("关闭(&C)"), this, [this] { fileClose(); })->setObjectName(QStringLiteral("FileClose"));
    file->addSeparator();
    file->addAction(QStringLiteral("保存(&S)"), QKeySequence::Save, this, [this] {
        if (excel::Workbook *b = m_shell.application()->activeWorkbook())
            fileSave(b, false);
    })->setObjectName(QStringLiteral("FileSave"));
    file->addAction(QStringLiteral("另存为(&A)..."), QKeySequence(Qt::Key_F12), this, [this] {
        if (excel::Workbook *b = m_shell.application()->activeWorkbook())
            fileSave(b, true);
    })->setObjectName(QStringLiteral("FileSaveAs"));
    file->addSeparator();
    file->addAction(QStringLiteral("页面设置(&U)..."), this, [this] {
        pageSetupOfActiveSheet(m_shell.application()->activeSheet(), this);
        refresh();
    })->setObjectName(QStringLiteral("FilePageSetup"));
    file->addAction(QStringLiteral("打印预览(&V)"), this, [this] { printPreviewOfSheet(m_shell.application()->activeSheet()); })
        ->setObjectName(QStringLiteral("FilePrintPreview"));
    file->addAction(QStringLiteral("打印(&P)..."), QKeySequence::Print, this, [this] { printSheet(m_shell.application()->activeSheet()); })
        ->setObjectName(QStringLiteral("FilePrint"));
    file->addSeparator();
    file->addAction(QStringLiteral("退出(&X)"), this, &QWidget::close)->setObjectName(QStringLiteral("FileExit"));
    QMenu *tools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
    tools->addAction(QStringLiteral("宏(&M)..."), QKeySequence(Qt::ALT | Qt::Key_F8), this, [this] { showMacros(); })
        ->setObjectName(QStringLiteral("ToolsMacros"));
    tools->addAction(QStringLiteral("安装文件夹(&I)..."), this, [this] { chooseInstallFolder(); })
        ->setObjectName(QStringLiteral("ToolsInstallFolder"));
    tools->addAction(QStringLiteral("图形程序(&G)..."), this, [this] { chooseCadProgram(); })
        ->setObjectName(QStringLiteral("ToolsCadProgram"));
    m_windowMenu = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    helpMenu->addAction(QStringLiteral("使用手册(&H)"), QKeySequence::HelpContents, this, [this] {
        guardHandler([this] { help::showHelp(m_shell.installFolder(), QString::fromLatin1(help::kShell)); });
    })->setObjectName(QStringLiteral("HelpManual"));
    connect(m_windowMenu, &QMenu::aboutToShow, this, [this] {
        m_windowMenu->clear();
        excel::Application *app = m_shell.application();
        int i = 0;
        for (excel::Workbook *b : app->workbooks()->list()) {
            QAction *a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(++i).arg(b->name()));
            a->setCheckable(true);
            a->setChecked(b == app->activeWorkbook());
            QPointer<excel::Workbook> book(b);
            connect(a, &QAction::triggered, this, [this, book] {
                if (book) {
                    book->activate();
                    refresh();
                }
            });
        }
    });

    for (QMenu *menu : {file, tools})
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                m_commandActions << a;

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_updatingTabs || index < 0)
            return;
        auto *sheet = qobject_cast<excel::Worksheet *>(m_tabs->tabData(index).value<QObject *>());
        if (sheet)
            guardHandler([&] { sheet->activate(); });
        refresh();
    });
    connect(m_view, &SheetView::selectionStored, this, [this] {
        updateCellBars();
        if (m_selectionWatcher)
            m_selectionWatcher();
    });
    connect(m_view->sheetModel(), &SheetModel::cellEdited, this, [this] { refresh(); });
    connect(m_nameBox, &QLineEdit::returnPressed, this, [this] {
        try {
            m_shell.select(m_nameBox->text().trimmed());
        } catch (const CommandError &e) {
            ui().messageBox(QStringLiteral("引用无效：%1").arg(e.message()), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
        }
        refresh();
        m_view->setFocus();
    });
    connect(m_formula, &QLineEdit::returnPressed, this, [this] {
        const QModelIndex cur = m_view->currentIndex();
        if (cur.isValid())
            m_view->sheetModel()->setData(cur, m_formula->text(), Qt::EditRole);
        m_view->setFocus();
    });
    // The application's command bars: the suite's menu after the window menu, its toolbars.
    m_barView = new CommandBarView(this, m_shell.application()->commandBars(),
                                   [this](excel::CommandBarControl *c) { runControl(c); });

    m_pollTimer.setInterval(400);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { poll(); });
    m_pollTimer.start();
}

void ShellWindow::refresh()
{
    excel::Application *app = m_shell.application();
    excel::Workbook *book = app->activeWorkbook();
    excel::Worksheet *sheet = book ? book->activeSheet() : nullptr;

    m_updatingTabs = true;
    while (m_tabs->count())
        m_tabs->removeTab(0);
    if (book)
        for (excel::Worksheet *s : book->sheets()) {
            if (s->visible() != excel::xlSheetVisible)
                continue;
            const int i = m_tabs->addTab(s->name());
            m_tabs->setTabData(i, QVariant::fromValue<QObject *>(s));
            if (s == sheet)
                m_tabs->setCurrentIndex(i);
        }
    m_updatingTabs = false;

    if (sheet != m_shownSheet) {
        m_shownSheet = sheet;
        m_view->showSheet(sheet);
    } else {
        m_view->refresh();
    }
    m_shownGeneration = book ? book->generation() : 0;
    m_shownBooks = app->workbooks()->count();
    m_shownSheets = book ? book->sheetsCount() : 0;
    setWindowTitle(book ? QStringLiteral("%1 - %2%3").arg(kTitle, book->name(), book->readOnly() ? QStringLiteral(" [只读]") : QString())
                        : kTitle);
    updateCellBars();
}

void ShellWindow::applyLocks()
{
    const bool running = !m_shell.runningMacro().isEmpty();
    const bool commands = !running && !m_picking;
    menuBar()->setEnabled(commands);
    for (QAction *a : m_commandActions)
        a->setEnabled(commands);
    m_view->sheetModel()->setReadOnly(running);
    m_formula->setReadOnly(running);
    // Picking a range for a macro may go to another sheet; otherwise a running
    // macro keeps the sheet and selection it works on.
    m_nameBox->setEnabled(!running || m_picking);
    m_tabs->setEnabled(!running || m_picking);
}

void ShellWindow::poll()
{
    applyLocks();
    // Windows of the add-ins that stay open change the workbooks after their command returned.
    excel::Application *app = m_shell.application();
    if (!app->screenUpdating() || QApplication::activePopupWidget())
        return;
    excel::Workbook *book = app->activeWorkbook();
    excel::Worksheet *sheet = book ? book->activeSheet() : nullptr;
    if (sheet != m_shownSheet || app->workbooks()->count() != m_shownBooks
        || (book && (book->generation() != m_shownGeneration || book->sheetsCount() != m_shownSheets)))
        refresh();
}

void ShellWindow::updateCellBars()
{
    excel::Worksheet *sheet = m_shownSheet;
    if (!sheet || sheet->isChartSheet()) {
        m_nameBox->clear();
        m_formula->clear();
        return;
    }
    const excel::Range cell = sheet->cells(sheet->activeRow(), sheet->activeColumn());
    m_nameBox->setText(cell.address(false, false));
    m_formula->setText(cell.formula());
}

QString ShellWindow::selectionAddress() const
{
    excel::Worksheet *sheet = m_shownSheet;
    if (!sheet)
        return QString();
    const QString address = excel::Range(sheet, sheet->selectionAreas()).address();
    if (!m_pickSheet.isEmpty() && sheet->name() != m_pickSheet)
        return quotedSheetName(sheet->name()) + QLatin1Char('!') + address;
    return address;
}

void ShellWindow::setPicking(bool on)
{
    m_picking = on;
    applyLocks();
    m_pickSheet = on && m_shownSheet ? m_shownSheet->name() : QString();
    if (on)
        m_view->setFocus();
}

void ShellWindow::openFile(const QString &path)
{
    try {
        m_shell.openWorkbook(path);
    } catch (const CommandError &e) {
        ui().messageBox(e.message(), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
    }
    refresh();
}

void ShellWindow::fileNew()
{
    try {
        m_shell.newWorkbook();
    } catch (const CommandError &e) {
        ui().messageBox(e.message(), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
    }
    refresh();
}

void ShellWindow::fileOpen()
{
    excel::Workbook *book = m_shell.application()->activeWorkbook();
    const QString dir = book && !book->path().isEmpty() ? book->path() : QString();
    const QString path = ui().openFileName(QStringLiteral("打开"), dir, kFilter);
    if (!path.isEmpty())
        openFile(path);
}

bool ShellWindow::fileSave(excel::Workbook *book, bool askName)
{
    QPointer<excel::Workbook> b(book);
    try {
        if (askName || book->path().isEmpty() || book->readOnly()) {
            const QString start = book->path().isEmpty() ? book->name() + QStringLiteral(".xlsx") : book->fullName();
            const QString name = ui().saveFileName(QStringLiteral("另存为"), start, kFilter);
            if (name.isEmpty())
                return false;
            if (QFileInfo::exists(name) && QFileInfo(name) != QFileInfo(book->fullName())
                && ui().messageBox(QStringLiteral("“%1”已存在。要替换它吗？").arg(QFileInfo(name).fileName()), kTitle,
                                   MsgButtons::YesNo, MsgIcon::Exclamation) != MsgAnswer::Yes)
                return false;
            book->saveAs(name);
        } else {
            book->save();
        }
    } catch (const VbError &e) {
        ui().messageBox(e.description(), kTitle, MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    if (b)
        refresh();
    return true;
}

bool ShellWindow::confirmClose(excel::Workbook *book)
{
    if (book->saved())
        return true;
    switch (ui().messageBox(QStringLiteral("是否保存对“%1”的更改？").arg(book->name()), kTitle, MsgButtons::YesNoCancel,
                            MsgIcon::Exclamation)) {
    case MsgAnswer::Yes: return fileSave(book, false);
    case MsgAnswer::No: return true;
    default: return false;
    }
}

void ShellWindow::fileClose()
{
    excel::Workbook *book = m_shell.application()->activeWorkbook();
    if (!book || !confirmClose(book))
        return;
    guardHandler([&] { book->close(false); });
    refresh();
}

void ShellWindow::closeEvent(QCloseEvent *event)
{
    if (!m_shell.runningMacro().isEmpty()) {
        ui().messageBox(m_shell.busyMessage(), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
        event->ignore();
        return;
    }
    for (excel::Workbook *b : m_shell.application()->workbooks()->list())
        if (!confirmClose(b)) {
            event->ignore();
            return;
        }
    event->accept();
    keepBarPlaces();
    QApplication::closeAllWindows();
}

void ShellWindow::showMacros()
{
    MacrosDialog dialog(this);
    if (ui().execDialog(&dialog) == QDialog::Accepted)
        runMacro(dialog.chosenMacro());
}

void ShellWindow::runMacro(const QString &name)
{
    if (!m_shell.runningMacro().isEmpty()) {
        ui().messageBox(m_shell.busyMessage(), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    statusBar()->showMessage(QStringLiteral("正在运行宏 %1 ...").arg(name));
    // The locks go on as soon as the macro has started (its first dialog or
    // progress window keeps events flowing) and off when it has ended.
    QTimer::singleShot(0, this, [this] { applyLocks(); });
    try {
        m_shell.runMacro(name);
    } catch (const CommandError &e) {
        ui().messageBox(e.message(), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
    }
    applyLocks();
    statusBar()->showMessage(QStringLiteral("就绪"));
    refresh();
}

void ShellWindow::runControl(excel::CommandBarControl *control)
{
    if (!m_shell.runningMacro().isEmpty()) {
        ui().messageBox(m_shell.busyMessage(), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    statusBar()->showMessage(QStringLiteral("正在运行宏 %1 ...").arg(control->onAction()));
    QTimer::singleShot(0, this, [this] { applyLocks(); });
    try {
        m_shell.click(control);
    } catch (const CommandError &e) {
        ui().messageBox(e.message(), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
    }
    applyLocks();
    statusBar()->showMessage(QStringLiteral("就绪"));
    refresh();
}

void ShellWindow::keepBarPlaces() { m_barView->keepPlaces(); }

QMenu *ShellWindow::createPopupMenu() { return m_barView->contextMenu(this); }

void ShellWindow::chooseCadProgram()
{
    const QString current = cadProgramSetting();
    const QString program = ui().openFileName(QStringLiteral("选择图形程序"), current, QStringLiteral("程序 (*)"));
    if (program.isEmpty())
        return;
    if (!QFileInfo(program).isExecutable()) {
        ui().messageBox(QStringLiteral("“%1”不是可以运行的程序。").arg(program), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    setCadProgramSetting(QFileInfo(program).absoluteFilePath());
}

void ShellWindow::chooseInstallFolder()
{
    const QString folder = ui().browseFolder(QStringLiteral("选择安装文件夹（当前：%1）").arg(m_shell.installFolder()));
    if (folder.isEmpty())
        return;
    const QString resolved = resolveInstallFolder(folder, QString(), QString());
    setInstallFolderSetting(resolved);
    m_shell.setInstallFolder(resolved);
    com::setSearchPath({resolved});
}

int runWindow(const QString &installFolder, const QStringList &files)
{
    ShellUi shellUi(ui());
    setUi(&shellUi);
    int status = 0;
    {
        Shell shell(installFolder);
        ShellWindow window(shell);
        shellUi.selectionAddress = [&window] { return window.selectionAddress(); };
        shellUi.watchSelection = [&window](std::function<void()> f) { window.setSelectionWatcher(std::move(f)); };
        shellUi.picking = [&window](bool on) { window.setPicking(on); };
        for (const QString &f : files)
            window.openFile(f);
        if (!shell.application()->activeWorkbook())
            shell.newWorkbook(); // a spreadsheet program starts with an empty workbook
        window.resize(1280, 820);
        window.refresh();
        window.show();
        shell.startUp();
        status = QApplication::exec();
        window.keepBarPlaces();
        shell.shutDown();
    }
    setUi(nullptr);
    return status;
}

} // namespace fx::shell
