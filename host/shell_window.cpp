/*
 * Builds the main window around a SheetView grid: name box, formula bar, sheet tabs, menus and the
 * application's command bars, plus small dialogs for macros, find and replace, sort and number
 * format. refresh() rebuilds the tabs and view from the active workbook and records the
 * generation, workbook count and sheet count. poll() compares those values every 400 ms, so
 * changes made by add-in windows after their command returned still appear. applyLocks() disables
 * commands and editing while a macro runs or a range is being picked. User edits go through
 * doEdit() and the shell's Editing, so they join the undo history and their errors become message
 * boxes. runWindow() wires the ShellUi callbacks to the window and runs start-up, the event loop
 * and shutdown in that order.
 */
#include "shell_window.h"
#include "page_setup_dialog.h"

#include "bar_view.h"
#include "editing.h"
#include "macros.h"
#include "sheet_view.h"
#include "shell.h"
#include "shell_ui.h"

#include "common/vb.h"
#include "platform/com/com.h"
#include "platform/help/help.h"
#include "platform/excel/application.h"
#include "platform/ui/first_window.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/text_box.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextCharFormat>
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

// A name is quoted as soon as it holds a blank or any of the listed punctuation characters, with
// inner quotes doubled. For example "My Sheet" becomes 'My Sheet', "O'Neil" becomes 'O''Neil', and
// "Data" is returned unchanged.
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

// Lists macroNames() and lets the user type or pick one. The dialog is accepted only for a name
// that findMacro() knows.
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
    // An unknown name shows a message and keeps the dialog open, so chosenMacro() is only read for
    // a name that exists.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (findMacro(m_name->text()))
            accept();
        else
            ui().messageBox(QStringLiteral("没有宏 %1").arg(m_name->text()), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The name box offers the chosen macro selected, so typing a name
    // replaces it ("bj" runs bj, not Aboutbj).
    connect(m_list, &QListWidget::currentTextChanged, m_name, [this](const QString &name) {
        m_name->setText(name);
        m_name->selectAll();
    });
    // Double-clicking copies the name and accepts at once, without the existence check the Run
    // button does.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        m_name->setText(item->text());
        accept();
    });
    // The first row is made current, so the name box starts with a runnable name already selected.
    if (m_list->count())
        m_list->setCurrentRow(0);
    m_name->setFocus();
    resize(360, 420);
}

QString MacrosDialog::chosenMacro() const { return m_name->text().trimmed(); }

// Serves both Find and Replace; showReplace() toggles the replace-only widgets. Find Next and
// Replace All are action-role buttons that emit this dialog's findNext and replaceAll signals and
// leave it open; only Close rejects.
FindReplaceDialog::FindReplaceDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindReplaceDialog"));
    auto *grid = new QGridLayout(this);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindWhat"));
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("ReplaceWith"));
    m_replaceLabel = new QLabel(QStringLiteral("替换为(&E):"), this);
    m_replaceLabel->setBuddy(m_replace);
    auto *findLabel = new QLabel(QStringLiteral("查找内容(&N):"), this);
    findLabel->setBuddy(m_find);
    m_within = new QComboBox(this);
    m_within->setObjectName(QStringLiteral("Within"));
    m_within->addItems({QStringLiteral("工作表"), QStringLiteral("工作簿")});
    m_case = new QCheckBox(QStringLiteral("区分大小写(&C)"), this);
    m_case->setObjectName(QStringLiteral("MatchCase"));
    m_whole = new QCheckBox(QStringLiteral("单元格匹配(&O)"), this);
    m_whole->setObjectName(QStringLiteral("WholeCell"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("Result"));
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1, 1, 2);
    grid->addWidget(m_replaceLabel, 1, 0);
    grid->addWidget(m_replace, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("范围(&H):"), this), 2, 0);
    grid->addWidget(m_within, 2, 1);
    grid->addWidget(m_case, 3, 1);
    grid->addWidget(m_whole, 4, 1);
    m_result->setWordWrap(true);
    grid->addWidget(m_result, 6, 0, 1, 4); // under the buttons too: "已在选定区域中…" is long
    auto *buttons = new QDialogButtonBox(Qt::Vertical, this);
    m_replaceAll = buttons->addButton(QStringLiteral("全部替换(&A)"), QDialogButtonBox::ActionRole);
    m_replaceAll->setObjectName(QStringLiteral("ReplaceAll"));
    QPushButton *next = buttons->addButton(QStringLiteral("查找下一个(&F)"), QDialogButtonBox::ActionRole);
    next->setObjectName(QStringLiteral("FindNext"));
    next->setDefault(true);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Close"));
    // The button column spans rows 0 to 5 in grid column 3, beside the fields and above the result
    // label.
    grid->addWidget(buttons, 0, 3, 6, 1);
    connect(next, &QPushButton::clicked, this, &FindReplaceDialog::findNext);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindReplaceDialog::replaceAll);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showReplace(false);
}

// Switching modes also clears the last result and selects the search text, so typing replaces it.
void FindReplaceDialog::showReplace(bool on)
{
    setWindowTitle(on ? QStringLiteral("替换") : QStringLiteral("查找"));
    m_replace->setVisible(on);
    m_replaceLabel->setVisible(on);
    m_replaceAll->setVisible(on);
    m_result->clear();
    m_find->setFocus();
    m_find->selectAll();
}

QString FindReplaceDialog::findText() const { return m_find->text(); }
QString FindReplaceDialog::replaceText() const { return m_replace->text(); }
// Index 1 is the second entry of the scope box, the workbook; anything else searches only the
// sheet.
bool FindReplaceDialog::wholeWorkbook() const { return m_within->currentIndex() == 1; }
bool FindReplaceDialog::matchCase() const { return m_case->isChecked(); }
bool FindReplaceDialog::wholeCell() const { return m_whole->isChecked(); }
void FindReplaceDialog::setResult(const QString &text) { m_result->setText(text); }

// letters and headers run in parallel, one entry per column of the range to be sorted. headers are
// the texts of the range's first row.
SortDialog::SortDialog(const QStringList &letters, const QStringList &headers, QWidget *parent)
    : QDialog(parent), m_letters(letters), m_headers(headers)
{
    setObjectName(QStringLiteral("SortDialog"));
    setWindowTitle(QStringLiteral("排序"));
    auto *form = new QFormLayout(this);
    m_column = new QComboBox(this);
    m_column->setObjectName(QStringLiteral("SortColumn"));
    form->addRow(QStringLiteral("主要关键字(&S):"), m_column);
    auto *ascending = new QRadioButton(QStringLiteral("升序(&A)"), this);
    ascending->setObjectName(QStringLiteral("Ascending"));
    ascending->setChecked(true);
    m_descending = new QRadioButton(QStringLiteral("降序(&D)"), this);
    m_descending->setObjectName(QStringLiteral("Descending"));
    auto *order = new QHBoxLayout;
    order->addWidget(ascending);
    order->addWidget(m_descending);
    form->addRow(QStringLiteral("次序:"), order);
    m_header = new QCheckBox(QStringLiteral("有标题行(&R)"), this);
    m_header->setObjectName(QStringLiteral("HasHeader"));
    form->addRow(QString(), m_header);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Toggling the header option relabels the columns between their header texts and their
    // letters.
    connect(m_header, &QCheckBox::toggled, this, [this] { fillColumns(); });
    fillColumns();
}

// The current choice survives the rebuild and is clamped to the new count. With letters B,C,
// headers "Name","" and the header box checked, the entries are "Name" and "列 C". With no letters
// the index becomes -1.
void SortDialog::fillColumns()
{
    const int at = std::max(0, m_column->currentIndex());
    m_column->clear();
    for (int i = 0; i < m_letters.size(); ++i) {
        const QString head = m_header->isChecked() ? m_headers.value(i).trimmed() : QString();
        m_column->addItem(head.isEmpty() ? QStringLiteral("列 %1").arg(m_letters[i]) : head);
    }
    m_column->setCurrentIndex(std::min(at, int(m_column->count()) - 1));
}

// One-based position within the sorted range, as Editing::sort takes it, not a sheet column
// number.
int SortDialog::column() const { return m_column->currentIndex() + 1; }
bool SortDialog::descending() const { return m_descending->isChecked(); }
bool SortDialog::header() const { return m_header->isChecked(); }

NumberFormatDialog::NumberFormatDialog(const QString &current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NumberFormatDialog"));
    setWindowTitle(QStringLiteral("单元格格式"));
    auto *form = new QFormLayout(this);
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("NumberFormat"));
    m_format->setEditable(true);
    m_format->addItems({QStringLiteral("General"), QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("#,##0"),
                        QStringLiteral("#,##0.00"), QStringLiteral("0%"), QStringLiteral("0.00%"),
                        QStringLiteral("yyyy-m-d"), QStringLiteral("yyyy\"年\"m\"月\"d\"日\""), QStringLiteral("@")});
    // An empty current format is shown as General. The box is editable, so any typed format is
    // returned as well.
    m_format->setCurrentText(current.isEmpty() ? QStringLiteral("General") : current);
    form->addRow(QStringLiteral("数字格式(&T):"), m_format);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(360, 100);
}

QString NumberFormatDialog::format() const { return m_format->currentText().trimmed(); }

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
    // Save and Save As do nothing when no workbook is open. Save without a name may still ask for
    // one through userSave().
    file->addAction(QStringLiteral("保存(&S)"), QKeySequence::Save, this, [this] {
        if (excel::Workbook *b = m_shell.application()->activeWorkbook())
            fileSave(b, false);
    })->setObjectName(QStringLiteral("FileSave"));
    file->addAction(QStringLiteral("另存为(&A)..."), QKeySequence(Qt::Key_F12), this, [this] {
        if (excel::Workbook *b = m_shell.application()->activeWorkbook())
            fileSave(b, true);
    })->setObjectName(QStringLiteral("FileSaveAs"));
    file->addSeparator();
    // Page setup may change the sheet, so the window refreshes afterwards.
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
    buildEditMenus(tools);
    m_windowMenu = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    helpMenu->addAction(QStringLiteral("使用手册(&H)"), QKeySequence::HelpContents, this, [this] {
        guardHandler([this] { help::showHelp(m_shell.installFolder(), QString::fromLatin1(help::kShell)); });
    })->setObjectName(QStringLiteral("HelpManual"));
    // The Window menu is rebuilt each time it opens. The freeze entry's label follows the shown
    // sheet's frozen state, and each open workbook gets a numbered, checkable entry, checked for
    // the active one.
    connect(m_windowMenu, &QMenu::aboutToShow, this, [this] {
        m_windowMenu->clear();
        m_windowMenu->addAction(m_freeze);
        int rows = 0, columns = 0;
        if (m_shownSheet)
            Editing::frozen(m_shownSheet, rows, columns);
        m_freeze->setText(rows || columns ? QStringLiteral("取消冻结窗格(&F)") : QStringLiteral("冻结窗格(&F)"));
        m_windowMenu->addSeparator();
        excel::Application *app = m_shell.application();
        int i = 0;
        for (excel::Workbook *b : app->workbooks()->list()) {
            QAction *a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(++i).arg(b->name()));
            a->setCheckable(true);
            a->setChecked(b == app->activeWorkbook());
            // A book closed while the menu is open leaves a null QPointer, and its entry then does
            // nothing.
            QPointer<excel::Workbook> book(b);
            connect(a, &QAction::triggered, this, [this, book] {
                if (book) {
                    book->activate();
                    refresh();
                }
            });
        }
    });

    // Only the File and Tools actions are collected here; buildEditMenus() adds its own actions to
    // m_commandActions as it creates them.
    for (QMenu *menu : {file, tools})
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                m_commandActions << a;

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // Tab changes made by refresh() itself are ignored, and so is the -1 index emitted while
        // the tabs are being removed.
        if (m_updatingTabs || index < 0)
            return;
        auto *sheet = qobject_cast<excel::Worksheet *>(m_tabs->tabData(index).value<QObject *>());
        if (sheet)
            guardHandler([&] { sheet->activate(); });
        refresh();
    });
    // A new selection updates the name box and formula bar and tells a waiting range input box,
    // through the watcher it registered.
    connect(m_view, &SheetView::selectionStored, this, [this] {
        updateCellBars();
        if (m_selectionWatcher)
            m_selectionWatcher();
    });
    connect(m_view->sheetModel(), &SheetModel::cellEdited, this, [this] { refresh(); });
    // Typing and Delete go through the edit history.
    m_view->sheetModel()->setTyper([this](int row, int column, const QString &typed) {
        // Typing goes through doEdit, so a refused edit shows a message and the window refreshes
        // in every case.
        doEdit([&] { m_shell.editing().type(excel::Range(m_shownSheet, excel::Area{row, column, row, column}).address(false, false), typed); });
    });
    m_view->setClearer([this] { doEdit([this] { m_shell.editing().clearContents(); }); });
    // A dragged border becomes the column's width (or row's height) once the drag has rested.
    m_resizeTimer.setSingleShot(true);
    m_resizeTimer.setInterval(250);
    connect(&m_resizeTimer, &QTimer::timeout, this, [this] { commitResizes(); });
    connect(m_view, &SheetView::columnResized, this, [this](int column, int pixels) {
        // Later moves of the same border overwrite its pending size. The timer restarts on each
        // move, so the sizes are committed 250 ms after the last one.
        m_pendingColumns[column] = pixels;
        m_resizeTimer.start();
    });
    connect(m_view, &SheetView::rowResized, this, [this](int row, int pixels) {
        m_pendingRows[row] = pixels;
        m_resizeTimer.start();
    });
    // Each step is ten percent, clamped to 10 to 400. For example 100% and two steps give 120%,
    // and 395% plus one step gives 400%.
    connect(m_view, &SheetView::zoomStep, this, [this](int steps) {
        if (m_shownSheet)
            setZoom(std::clamp(Editing::zoom(m_shownSheet) + steps * 10, 10, 400));
    });
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { showCellMenu(at); });
    m_tabs->setMovable(true);
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tabs, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { showTabMenu(at); });
    connect(m_tabs, &QTabBar::tabMoved, this, [this](int, int to) { moveTab(to); });
    connect(m_tabs, &QTabBar::tabBarDoubleClicked, this, [this](int) { renameSheet(); });
    connect(m_formula, &QLineEdit::textEdited, this, [this](const QString &text) { highlightFormula(text); });
    connect(m_formula, &QLineEdit::editingFinished, this, [this] { m_view->setOutlines({}); });
    connect(m_view, &SheetView::editorTextChanged, this, [this](const QString &text) { highlightFormula(text); });
    // A bad reference is reported and the window is refreshed anyway; focus then returns to the
    // grid.
    connect(m_nameBox, &QLineEdit::returnPressed, this, [this] {
        try {
            m_shell.select(m_nameBox->text().trimmed());
        } catch (const CommandError &e) {
            ui().messageBox(QStringLiteral("引用无效：%1").arg(e.message()), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
        }
        refresh();
        m_view->setFocus();
    });
    // The text is stored through the model, whose typer sends it into the edit history like typing
    // in the cell.
    connect(m_formula, &QLineEdit::returnPressed, this, [this] {
        const QModelIndex cur = m_view->currentIndex();
        if (cur.isValid())
            m_view->sheetModel()->setData(cur, m_formula->text(), Qt::EditRole);
        m_view->setFocus();
    });
    // The application's command bars: the suite's menu after the window menu, its toolbars.
    m_barView = new CommandBarView(this, m_shell.application()->commandBars(),
                                   [this](excel::CommandBarControl *c) { runControl(c); });

    // Polling runs for the window's whole life; each tick also re-applies the locks.
    m_pollTimer.setInterval(400);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { poll(); });
    m_pollTimer.start();
}

// Brings the tabs, grid, frozen panes, zoom, edit actions, title and cell bars in line with the
// active workbook and sheet, and records what poll() compares against.
void ShellWindow::refresh()
{
    excel::Application *app = m_shell.application();
    excel::Workbook *book = app->activeWorkbook();
    excel::Worksheet *sheet = book ? book->activeSheet() : nullptr;

    // The flag keeps the currentChanged handler from activating sheets while the tabs are rebuilt.
    m_updatingTabs = true;
    while (m_tabs->count())
        m_tabs->removeTab(0);
    if (book)
        for (excel::Worksheet *s : book->sheets()) {
            // Sheets that are not plainly visible get no tab, so tab indices do not match sheet
            // positions when any sheet is hidden.
            if (s->visible() != excel::xlSheetVisible)
                continue;
            const int i = m_tabs->addTab(s->name());
            m_tabs->setTabData(i, QVariant::fromValue<QObject *>(s));
            if (s == sheet)
                m_tabs->setCurrentIndex(i);
        }
    m_updatingTabs = false;

    // A different sheet is loaded into the view afresh; the same sheet only has its cells redrawn.
    if (sheet != m_shownSheet) {
        m_shownSheet = sheet;
        m_view->showSheet(sheet);
    } else {
        m_view->refresh();
    }
    // The snapshot is what poll() compares to detect changes made outside the window's own
    // commands.
    m_shownGeneration = book ? book->generation() : 0;
    m_shownBooks = app->workbooks()->count();
    m_shownSheets = book ? book->sheetsCount() : 0;
    int frozenRows = 0, frozenColumns = 0;
    if (sheet && !sheet->isChartSheet())
        Editing::frozen(sheet, frozenRows, frozenColumns);
    m_view->setFrozen(frozenRows, frozenColumns);
    // Zoom is stored in percent and the model takes a factor: 150 becomes 1.5, and no sheet gives
    // 1.0. The view is redrawn only when the factor actually changed.
    const double zoom = sheet ? Editing::zoom(sheet) / 100.0 : 1.0;
    if (!qFuzzyCompare(zoom, m_view->sheetModel()->zoom())) {
        m_view->sheetModel()->setZoom(zoom);
        m_view->refresh();
    }
    updateEditActions();
    setWindowTitle(book ? QStringLiteral("%1 - %2%3").arg(kTitle, book->name(), book->readOnly() ? QStringLiteral(" [只读]") : QString())
                        : kTitle);
    updateCellBars();
}

void ShellWindow::applyLocks()
{
    // Commands stay off while a macro runs or a range is picked. Cell editing and the formula bar
    // are locked only while a macro runs.
    const bool running = !m_shell.runningMacro().isEmpty();
    const bool commands = !running && !m_picking;
    menuBar()->setEnabled(commands);
    for (QAction *a : m_commandActions)
        a->setEnabled(commands);
    m_view->sheetModel()->setReadOnly(running);
    m_formula->setReadOnly(running);
    m_tabs->setMovable(!running && !m_picking);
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
    // Nothing is redrawn while a macro has screen updating off, or while a popup such as a menu is
    // open.
    if (!app->screenUpdating() || QApplication::activePopupWidget())
        return;
    excel::Workbook *book = app->activeWorkbook();
    excel::Worksheet *sheet = book ? book->activeSheet() : nullptr;
    // A refresh is triggered by a different active sheet, a change in the number of workbooks, or
    // a change in the active book's generation or sheet count.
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
    // The name box shows the active cell's relative address, and the formula bar shows that cell's
    // formula through setBoxText.
    const excel::Range cell = sheet->cells(sheet->activeRow(), sheet->activeColumn());
    m_nameBox->setText(cell.address(false, false));
    fx::setBoxText(m_formula, cell.formula());
}

QString ShellWindow::selectionAddress() const
{
    excel::Worksheet *sheet = m_shownSheet;
    if (!sheet)
        return QString();
    const QString address = excel::Range(sheet, sheet->selectionAreas()).address();
    // When a pick has moved to another sheet, the address is prefixed with that sheet's quoted
    // name and "!", so the macro gets a reference to the right sheet.
    if (!m_pickSheet.isEmpty() && sheet->name() != m_pickSheet)
        return quotedSheetName(sheet->name()) + QLatin1Char('!') + address;
    return address;
}

void ShellWindow::setPicking(bool on)
{
    m_picking = on;
    applyLocks();
    // The sheet the pick started on is recorded after the locks are set, so selectionAddress() can
    // tell when the user has moved away from it.
    m_pickSheet = on && m_shownSheet ? m_shownSheet->name() : QString();
    if (on)
        m_view->setFocus();
}

// An opening failure is shown as a message; the window refreshes either way.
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
    // The file dialog starts in the active book's folder, or in the dialog's own default when the
    // book has never been saved.
    const QString dir = book && !book->path().isEmpty() ? book->path() : QString();
    const QString path = ui().openFileName(QStringLiteral("打开"), dir, kFilter);
    if (!path.isEmpty())
        openFile(path);
}

bool ShellWindow::fileSave(excel::Workbook *book, bool askName)
{
    // The save may close or replace the book, so the window refreshes only when it still exists.
    QPointer<excel::Workbook> b(book);
    try {
        // Returns false when the user cancels the save or the engine raises an error, which is
        // shown here. Callers such as confirmClose() then keep the book open.
        if (!(askName ? m_shell.application()->dialogSaveAs(book) : m_shell.application()->userSave(book)))
            return false;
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
    // Yes closes only if the save succeeds, No closes without saving, and Cancel or any other
    // answer keeps the book open.
    switch (ui().messageBox(book->saveChangesQuestion(), kTitle, MsgButtons::YesNoCancel,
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
    // close(false) is used because the save question has already been answered by confirmClose().
    guardHandler([&] { book->close(false); });
    refresh();
}

void ShellWindow::closeEvent(QCloseEvent *event)
{
    // While a macro runs its dialogs keep events flowing, so closing is refused with the busy
    // message instead of pulling the workbooks away from it.
    if (!m_shell.runningMacro().isEmpty()) {
        ui().messageBox(m_shell.busyMessage(), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
        event->ignore();
        return;
    }
    // Each question (and the save it may lead to) is titled with the
    // workbook it asks about, not the active one.
    for (excel::Workbook *b : m_shell.application()->workbooks()->list()) {
        // Books are asked in list order; the first one whose question is cancelled, or whose save
        // fails, keeps the window open.
        const QuestionsAbout about(m_shell.questionWorkbook(b));
        if (!confirmClose(b)) {
            event->ignore();
            return;
        }
    }
    // The bar places are kept before all windows close, and runWindow keeps them again after the
    // event loop ends.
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
    // Checked here as well as in the shell, so a busy click leaves the status bar and locks
    // untouched.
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
    // After the run the locks are lifted, the status bar says that the earlier edits can no longer
    // be undone, and the window shows whatever the macro changed.
    applyLocks();
    statusBar()->showMessage(QStringLiteral("宏 %1 已运行；之前的编辑不能再撤消。").arg(name));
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
    // The status text after the run uses the on-action name, or the caption when the control has
    // none, matching the name the shell runs it under.
    const QString name = control->onAction().isEmpty() ? control->caption() : control->onAction();
    try {
        m_shell.click(control);
    } catch (const CommandError &e) {
        ui().messageBox(e.message(), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
    }
    applyLocks();
    statusBar()->showMessage(QStringLiteral("宏 %1 已运行；之前的编辑不能再撤消。").arg(name));
    refresh();
}

void ShellWindow::keepBarPlaces() { m_barView->keepPlaces(); }

// Right-clicking the menu or tool bar area shows the command-bar view's menu instead of Qt's
// default list of dock widgets and toolbars.
QMenu *ShellWindow::createPopupMenu() { return m_barView->contextMenu(this); }

void ShellWindow::chooseCadProgram()
{
    const QString current = cadProgramSetting();
    const QString program = ui().openFileName(QStringLiteral("选择图形程序"), current, QStringLiteral("程序 (*)"));
    if (program.isEmpty())
        return;
    // Only an executable file is stored, as an absolute path.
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
    // Passing the chosen folder as the first argument trims and normalises it the same way as a
    // folder given on the command line.
    const QString resolved = resolveInstallFolder(folder, QString(), QString());
    setInstallFolderSetting(resolved);
    m_shell.setInstallFolder(resolved);
    // The new folder takes effect at once: in the settings for later runs, in the shell for the
    // next macros, and as the COM search path.
    com::setSearchPath({resolved});
}

int runWindow(const QString &installFolder, const QStringList &files)
{
    // The ShellUi wraps the current UI services and replaces them for the whole run; it is removed
    // only after the Shell and window are gone.
    ShellUi shellUi(ui());
    setUi(&shellUi);
    int status = 0;
    {
        // The inner block destroys the window and then the Shell before setUi(nullptr), so the
        // lambdas below, which capture the window by reference, can never outlive it.
        Shell shell(installFolder);
        ShellWindow window(shell);
        shellUi.selectionAddress = [&window] { return window.selectionAddress(); };
        shellUi.watchSelection = [&window](std::function<void()> f) { window.setSelectionWatcher(std::move(f)); };
        shellUi.picking = [&window](bool on) { window.setPicking(on); };
        for (const QString &f : files)
            window.openFile(f);
        // When no file opened, or none was given, an empty workbook is created.
        if (!shell.application()->activeWorkbook())
            shell.newWorkbook(); // a spreadsheet program starts with an empty workbook
        window.resize(1280, 820);
        fx::fitFirstWindow(&window);
        window.refresh();
        window.show();
        // Start-up runs once the window is shown and the ShellUi callbacks are set, so MenuAdd's
        // bars and any questions appear over a live window.
        shell.startUp();
        status = QApplication::exec();
        // After the event loop ends, the bar places are kept before shutDown() writes the
        // permanent bars to the settings.
        window.keepBarPlaces();
        shell.shutDown();
    }
    setUi(nullptr);
    return status;
}

// ---------------------------------------------------------------- everyday editing

void ShellWindow::doEdit(const std::function<void()> &edit)
{
    // Both kinds of failure become an exclamation message box, and the window refreshes whether
    // the edit ran or not. Exceptions of other types are not caught here.
    try {
        edit();
    } catch (const CommandError &e) {
        ui().messageBox(e.message(), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
    } catch (const VbError &e) {
        ui().messageBox(e.description(), kTitle, MsgButtons::OK, MsgIcon::Exclamation);
    }
    refresh();
}

void ShellWindow::buildEditMenus(QMenu *tools)
{
    Editing &e = m_shell.editing();
    // Each action runs its function through doEdit and joins m_commandActions, so applyLocks()
    // disables it while a macro runs or a range is picked.
    auto add = [this](QMenu *menu, const QString &text, const QString &name, const QKeySequence &key,
                      std::function<void()> f) {
        QAction *a = menu->addAction(text, this, [this, f] { doEdit(f); });
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        m_commandActions << a;
        return a;
    };
    // Edit, View, Insert and Format are inserted before Tools, in that order.
    QAction *before = tools->menuAction();

    auto *edit = new QMenu(QStringLiteral("编辑(&E)"), this);
    edit->setObjectName(QStringLiteral("EditMenu"));
    menuBar()->insertMenu(before, edit);
    // The status bar names the undone step for five seconds.
    m_undo = add(edit, QStringLiteral("撤消(&U)"), QStringLiteral("EditUndo"), QKeySequence::Undo, [this] {
        const QString label = m_shell.editing().undo();
        statusBar()->showMessage(QStringLiteral("已撤消：%1").arg(label), 5000);
    });
    m_redo = add(edit, QStringLiteral("恢复(&R)"), QStringLiteral("EditRedo"), QKeySequence(Qt::CTRL | Qt::Key_Y), [this] {
        const QString label = m_shell.editing().redo();
        statusBar()->showMessage(QStringLiteral("已恢复：%1").arg(label), 5000);
    });
    edit->addSeparator();
    // The Editing object belongs to the Shell, which outlives the window in runWindow, so
    // capturing it by reference is valid for the window's life.
    add(edit, QStringLiteral("剪切(&T)"), QStringLiteral("EditCut"), QKeySequence::Cut, [this, &e] {
        e.cut();
        statusBar()->showMessage(QStringLiteral("选定目标区域，然后按 Ctrl+V 粘贴。"));
    });
    add(edit, QStringLiteral("复制(&C)"), QStringLiteral("EditCopy"), QKeySequence::Copy, [this, &e] {
        e.copy();
        statusBar()->showMessage(QStringLiteral("选定目标区域，然后按 Ctrl+V 粘贴。"));
    });
    add(edit, QStringLiteral("粘贴(&P)"), QStringLiteral("EditPaste"), QKeySequence::Paste, [this, &e] {
        e.paste();
        statusBar()->showMessage(QStringLiteral("就绪"));
    });
    edit->addSeparator();
    QMenu *fill = edit->addMenu(QStringLiteral("填充(&I)"));
    add(fill, QStringLiteral("向下填充(&D)"), QStringLiteral("EditFillDown"), QKeySequence(Qt::CTRL | Qt::Key_D), [&e] { e.fillDown(); });
    add(fill, QStringLiteral("向右填充(&R)"), QStringLiteral("EditFillRight"), QKeySequence(Qt::CTRL | Qt::Key_R), [&e] { e.fillRight(); });
    add(edit, QStringLiteral("清除内容(&A)"), QStringLiteral("EditClear"), QKeySequence(), [&e] { e.clearContents(); });
    add(edit, QStringLiteral("删除行(&D)"), QStringLiteral("EditDeleteRows"), QKeySequence(), [&e] { e.deleteRows(); });
    add(edit, QStringLiteral("删除列(&L)"), QStringLiteral("EditDeleteColumns"), QKeySequence(), [&e] { e.deleteColumns(); });
    add(edit, QStringLiteral("删除工作表(&K)"), QStringLiteral("EditDeleteSheet"), QKeySequence(), [this] { deleteSheet(); });
    edit->addSeparator();
    add(edit, QStringLiteral("查找(&F)..."), QStringLiteral("EditFind"), QKeySequence::Find, [this] { showFind(false); });
    add(edit, QStringLiteral("替换(&E)..."), QStringLiteral("EditReplace"), QKeySequence(Qt::CTRL | Qt::Key_H), [this] { showFind(true); });
    connect(edit, &QMenu::aboutToShow, this, [this] { updateEditActions(); });

    auto *view = new QMenu(QStringLiteral("视图(&V)"), this);
    view->setObjectName(QStringLiteral("ViewMenu"));
    menuBar()->insertMenu(before, view);
    QMenu *zoom = view->addMenu(QStringLiteral("显示比例(&Z)"));
    // Each preset sets the shown sheet's zoom through setZoom(), which does nothing when no sheet
    // is shown.
    for (int percent : {200, 150, 100, 75, 50, 25})
        add(zoom, QStringLiteral("%1%").arg(percent), QStringLiteral("ViewZoom%1").arg(percent), QKeySequence(),
            [this, percent] { setZoom(percent); });
    add(zoom, QStringLiteral("自定义(&C)..."), QStringLiteral("ViewZoomCustom"), QKeySequence(), [this] { askZoom(); });

    auto *insert = new QMenu(QStringLiteral("插入(&I)"), this);
    insert->setObjectName(QStringLiteral("InsertMenu"));
    menuBar()->insertMenu(before, insert);
    add(insert, QStringLiteral("行(&R)"), QStringLiteral("InsertRows"), QKeySequence(), [&e] { e.insertRows(); });
    add(insert, QStringLiteral("列(&C)"), QStringLiteral("InsertColumns"), QKeySequence(), [&e] { e.insertColumns(); });
    add(insert, QStringLiteral("工作表(&W)"), QStringLiteral("InsertSheet"), QKeySequence(), [&e] { e.insertSheet(); });

    auto *format = new QMenu(QStringLiteral("格式(&O)"), this);
    format->setObjectName(QStringLiteral("FormatMenu"));
    menuBar()->insertMenu(before, format);
    add(format, QStringLiteral("单元格(&E)..."), QStringLiteral("FormatCells"), QKeySequence(Qt::CTRL | Qt::Key_1), [this] { numberFormat(); });
    QMenu *row = format->addMenu(QStringLiteral("行(&R)"));
    add(row, QStringLiteral("行高(&E)..."), QStringLiteral("FormatRowHeight"), QKeySequence(), [this] { askSize(false); });
    QMenu *column = format->addMenu(QStringLiteral("列(&C)"));
    add(column, QStringLiteral("列宽(&W)..."), QStringLiteral("FormatColumnWidth"), QKeySequence(), [this] { askSize(true); });
    QMenu *sheet = format->addMenu(QStringLiteral("工作表(&H)"));
    add(sheet, QStringLiteral("重命名(&R)"), QStringLiteral("FormatRenameSheet"), QKeySequence(), [this] { renameSheet(); });
    add(sheet, QStringLiteral("隐藏(&H)"), QStringLiteral("FormatHideSheet"), QKeySequence(), [&e] { e.hideSheet(); });
    add(sheet, QStringLiteral("取消隐藏(&U)..."), QStringLiteral("FormatUnhideSheet"), QKeySequence(), [this] { unhideSheet(); });

    auto *data = new QMenu(QStringLiteral("数据(&D)"), this);
    data->setObjectName(QStringLiteral("DataMenu"));
    // Inserting, removing and then adding Data at the end places it right after Tools; Window and
    // Help are added after this call, so they follow it.
    menuBar()->insertMenu(tools->menuAction(), data);
    menuBar()->removeAction(data->menuAction());
    menuBar()->addMenu(data); // after Tools, as in a spreadsheet program
    add(data, QStringLiteral("排序(&S)..."), QStringLiteral("DataSort"), QKeySequence(), [this] { sortSelection(); });

    m_freeze = new QAction(QStringLiteral("冻结窗格(&F)"), this);
    m_freeze->setObjectName(QStringLiteral("WindowFreeze"));
    // The action toggles: it freezes when nothing is frozen and unfreezes otherwise, judged from
    // the shown sheet at the moment of the click.
    connect(m_freeze, &QAction::triggered, this, [this] {
        doEdit([this] {
            int rows = 0, columns = 0;
            if (m_shownSheet)
                Editing::frozen(m_shownSheet, rows, columns);
            m_shell.editing().freezePanes(!(rows || columns));
        });
    });
    m_commandActions << m_freeze;

    // The grid's context menu and the sheet tabs' menu.
    m_cellMenu = new QMenu(this);
    // The context menus reuse the menu actions found by object name, so they share their
    // shortcuts, handlers and enabled state.
    m_cellMenu->setObjectName(QStringLiteral("CellMenu"));
    for (const char *name : {"EditCut", "EditCopy", "EditPaste"})
        m_cellMenu->addAction(findChild<QAction *>(QString::fromLatin1(name)));
    m_cellMenu->addSeparator();
    m_cellMenu->addAction(findChild<QAction *>(QStringLiteral("InsertRows")));
    m_cellMenu->addAction(findChild<QAction *>(QStringLiteral("InsertColumns")));
    m_cellMenu->addAction(findChild<QAction *>(QStringLiteral("EditDeleteRows")));
    m_cellMenu->addAction(findChild<QAction *>(QStringLiteral("EditDeleteColumns")));
    m_cellMenu->addAction(findChild<QAction *>(QStringLiteral("EditClear")));
    m_cellMenu->addSeparator();
    m_cellMenu->addAction(findChild<QAction *>(QStringLiteral("DataSort")));
    m_cellMenu->addAction(findChild<QAction *>(QStringLiteral("FormatCells")));
    m_tabMenu = new QMenu(this);
    m_tabMenu->setObjectName(QStringLiteral("TabMenu"));
    m_tabMenu->addAction(findChild<QAction *>(QStringLiteral("InsertSheet")));
    m_tabMenu->addAction(findChild<QAction *>(QStringLiteral("EditDeleteSheet")));
    m_tabMenu->addAction(findChild<QAction *>(QStringLiteral("FormatRenameSheet")));
    m_tabMenu->addAction(findChild<QAction *>(QStringLiteral("FormatHideSheet")));
    m_tabMenu->addAction(findChild<QAction *>(QStringLiteral("FormatUnhideSheet")));
}

void ShellWindow::updateEditActions()
{
    // Nothing is done until buildEditMenus() has created the undo and redo actions.
    if (!m_undo)
        return;
    EditHistory &h = m_shell.editing().history();
    // The actions are enabled only when commands are allowed and the history has a step. Their
    // labels name the step even while locked, or say that nothing can be undone or redone.
    const bool commands = m_shell.runningMacro().isEmpty() && !m_picking;
    m_undo->setEnabled(commands && h.canUndo());
    m_undo->setText(h.canUndo() ? QStringLiteral("撤消%1(&U)").arg(h.undoLabel()) : QStringLiteral("无法撤消(&U)"));
    m_redo->setEnabled(commands && h.canRedo());
    m_redo->setText(h.canRedo() ? QStringLiteral("恢复%1(&R)").arg(h.redoLabel()) : QStringLiteral("无法恢复(&R)"));
}

void ShellWindow::showFind(bool replace)
{
    // The dialog is created once and reused. It is modeless, so it stays open beside the grid
    // between searches.
    if (!m_find) {
        m_find = new FindReplaceDialog(this);
        connect(m_find, &FindReplaceDialog::findNext, this, [this] {
            doEdit([this] {
                // Whether the search is limited to the selection is read before searching, so the
                // not-found and replaced messages can say so.
                const bool within = m_shell.editing().searchesSelection();
                const bool found = m_shell.editing().find(m_find->findText(), m_find->wholeWorkbook(), m_find->matchCase(),
                                                          m_find->wholeCell());
                m_find->setResult(found    ? QString()
                                  : within ? QStringLiteral("在选定区域中找不到“%1”。").arg(m_find->findText())
                                           : QStringLiteral("找不到“%1”。").arg(m_find->findText()));
            });
        });
        connect(m_find, &FindReplaceDialog::replaceAll, this, [this] {
            doEdit([this] {
                const bool within = m_shell.editing().searchesSelection();
                const int n = m_shell.editing().replaceAll(m_find->findText(), m_find->replaceText(), m_find->wholeWorkbook(),
                                                           m_find->matchCase(), m_find->wholeCell());
                m_find->setResult(within ? QStringLiteral("已在选定区域中完成搜索并进行了 %1 处替换。").arg(n)
                                         : QStringLiteral("已完成搜索并进行了 %1 处替换。").arg(n));
            });
        });
    }
    // Switching mode on an already open dialog clears its last result and brings it to the front.
    m_find->showReplace(replace);
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
}

void ShellWindow::sortSelection()
{
    excel::Worksheet *sheet = m_shownSheet;
    // A missing sheet and a multi-area selection are both refused with the multiple-selection
    // message; the exception reaches doEdit through the menu action.
    if (!sheet || sheet->selectionAreas().size() != 1)
        throw CommandError(QStringLiteral("不能对多重选定区域使用此命令。"));
    excel::Range range(sheet, sheet->selectionAreas().first());
    // A single cell grows to its current region, as a spreadsheet program does before sorting.
    if (range.rowsCount() == 1 && range.columnsCount() == 1)
        range = range.currentRegion();
    excel::Area a = range.firstArea();
    excel::Area used;
    // The right edge is cut back to the used range but never left of the range's first column. For
    // example A1:Z10 with data up to column D offers columns A to D.
    if (sheet->usedBounds(used))
        a.right = std::min(a.right, std::max(a.left, used.right));
    QStringList letters, headers;
    // At most 256 columns are offered; the header texts come from the range's top row.
    for (int c = a.left; c <= a.right && c - a.left < 256; ++c) {
        letters << excel::columnLetters(c);
        headers << sheet->cells(a.top, c).text();
    }
    SortDialog dialog(letters, headers, this);
    if (ui().execDialog(&dialog) != QDialog::Accepted)
        return;
    // The sort acts on the current selection through Editing, not on the range computed here.
    m_shell.editing().sort(dialog.column(), dialog.descending(), dialog.header());
}

void ShellWindow::numberFormat()
{
    excel::Worksheet *sheet = m_shownSheet;
    if (!sheet)
        return;
    // The active cell's style index selects the workbook style whose number format the dialog
    // shows.
    const QString current = sheet->workbook()->styles().at(sheet->styleAt(sheet->activeRow(), sheet->activeColumn())).numberFormat;
    NumberFormatDialog dialog(current, this);
    if (ui().execDialog(&dialog) != QDialog::Accepted)
        return;
    m_shell.editing().setNumberFormat(dialog.format());
}

namespace {
// A number the user typed into an input box; false when it is not one.
bool typedNumber(const InputResult &r, double &value)
{
    // The text is trimmed before parsing, so " 12.5 " counts as a number.
    bool ok = false;
    value = r.text.trimmed().toDouble(&ok);
    return ok;
}
} // namespace

void ShellWindow::askSize(bool columns)
{
    excel::Worksheet *sheet = m_shownSheet;
    if (!sheet)
        return;
    const QString caption = columns ? QStringLiteral("列宽") : QStringLiteral("行高");
    const double current = columns ? sheet->columnWidthAt(sheet->activeColumn()) : sheet->rowHeightAt(sheet->activeRow());
    const InputResult r = ui().inputBox(caption + QStringLiteral(":"), caption, QString::number(current));
    if (r.cancelled)
        return;
    double size = 0;
    // Only text that is not a number is rejected here; the messages quote the allowed ranges, but
    // the limits themselves are left to Editing.
    if (!typedNumber(r, size))
        throw CommandError(columns ? QStringLiteral("列宽必须在 0 到 255 之间。") : QStringLiteral("行高必须在 0 到 409 之间。"));
    if (columns)
        m_shell.editing().setColumnWidth(size);
    else
        m_shell.editing().setRowHeight(size);
}

void ShellWindow::askZoom()
{
    if (!m_shownSheet)
        return;
    const InputResult r = ui().inputBox(QStringLiteral("显示比例（10 到 400）:"), QStringLiteral("显示比例"),
                                        QString::number(Editing::zoom(m_shownSheet)));
    if (r.cancelled)
        return;
    double percent = 0;
    if (!typedNumber(r, percent))
        throw CommandError(QStringLiteral("显示比例必须在 10% 到 400% 之间。"));
    // Rounded to the nearest whole percent, so 87.6 becomes 88.
    setZoom(int(percent + 0.5));
}

void ShellWindow::setZoom(int percent)
{
    if (!m_shownSheet)
        return;
    // The status bar reads the zoom back after the edit, so it shows the value actually stored.
    doEdit([&] { Editing::setZoom(m_shownSheet, percent); });
    statusBar()->showMessage(QStringLiteral("显示比例 %1%").arg(Editing::zoom(m_shownSheet)), 3000);
}

void ShellWindow::renameSheet()
{
    // A tab double-click bypasses the locked actions, so the running-macro and picking checks are
    // made here.
    if (!m_shownSheet || !m_shell.runningMacro().isEmpty() || m_picking)
        return;
    const InputResult r = ui().inputBox(QStringLiteral("工作表名称:"), QStringLiteral("重命名工作表"), m_shownSheet->name());
    // Cancelling or keeping the same name does nothing, so no step enters the undo history.
    if (r.cancelled || r.text == m_shownSheet->name())
        return;
    doEdit([&] { m_shell.editing().renameSheet(r.text); });
}

void ShellWindow::deleteSheet()
{
    if (!m_shownSheet)
        return;
    // The question defaults to its second button, so pressing Enter does not delete the sheet.
    if (ui().messageBox(QStringLiteral("要删除工作表“%1”吗？（可以用“撤消”恢复。）").arg(m_shownSheet->name()), kTitle,
                        MsgButtons::OKCancel, MsgIcon::Exclamation, MsgDefault::Second) != MsgAnswer::OK)
        return;
    m_shell.editing().deleteSheet();
}

void ShellWindow::unhideSheet()
{
    excel::Workbook *book = m_shell.application()->activeWorkbook();
    if (!book)
        return;
    QStringList hidden;
    // Only sheets in the plain hidden state are listed; the first is offered as the default name.
    for (excel::Worksheet *s : book->sheets())
        if (s->visible() == excel::xlSheetHidden)
            hidden << s->name();
    if (hidden.isEmpty())
        throw CommandError(QStringLiteral("没有隐藏的工作表。"));
    const InputResult r = ui().inputBox(QStringLiteral("取消隐藏工作表（%1）:").arg(hidden.join(QStringLiteral("、"))),
                                        QStringLiteral("取消隐藏"), hidden.first());
    if (r.cancelled)
        return;
    m_shell.editing().unhideSheet(r.text.trimmed());
}

void ShellWindow::moveTab(int to)
{
    // Moves triggered while refresh() rebuilds the tabs are ignored.
    if (m_updatingTabs)
        return;
    auto *sheet = qobject_cast<excel::Worksheet *>(m_tabs->tabData(to).value<QObject *>());
    excel::Workbook *book = sheet ? sheet->workbook() : nullptr;
    if (!book)
        return;
    // The sheet goes beside the tab it was dropped next to (hidden sheets keep their places).
    QList<excel::Worksheet *> others = book->sheets();
    // Positions are counted among the book's sheets without the moved one, so a hidden sheet keeps
    // its place between the visible ones.
    others.removeOne(sheet);
    int position = 0;
    // Dropped after another tab, the sheet goes just after that tab's sheet. For example with S1,
    // hidden H, S2 and S3 dragged to tab 1, others is S1,H,S2, the left tab is S1 at 0, the
    // position is 1, and S3 lands between S1 and H.
    if (to > 0) {
        auto *left = qobject_cast<excel::Worksheet *>(m_tabs->tabData(to - 1).value<QObject *>());
        position = int(others.indexOf(left)) + 1;
    } else if (m_tabs->count() > 1) {
        // Dropped first, the sheet goes just before the sheet of the tab now to its right.
        auto *right = qobject_cast<excel::Worksheet *>(m_tabs->tabData(1).value<QObject *>());
        position = int(others.indexOf(right));
    }
    // Refreshing the tabs while the tab bar is still handling the drop would confuse it.
    QTimer::singleShot(0, this, [this, sheet = QPointer<excel::Worksheet>(sheet), position] {
        // The sheet may have been deleted, or moved out of its book, before the deferred move
        // runs.
        if (!sheet || !sheet->workbook())
            return;
        doEdit([&] {
            sheet->activate();
            // moveSheet takes a one-based position, hence the added one.
            m_shell.editing().moveSheet(position + 1);
        });
    });
}

void ShellWindow::showTabMenu(const QPoint &at)
{
    const int index = m_tabs->tabAt(at);
    // The right-clicked tab becomes current first, so the menu acts on that sheet.
    if (index >= 0 && index != m_tabs->currentIndex())
        m_tabs->setCurrentIndex(index);
    m_tabMenu->exec(m_tabs->mapToGlobal(at));
}

void ShellWindow::showCellMenu(const QPoint &at)
{
    m_cellMenu->exec(m_view->viewport()->mapToGlobal(at));
}

void ShellWindow::commitResizes()
{
    excel::Worksheet *sheet = m_shownSheet;
    // The pending sizes are copied and cleared first, so drags made while this edit runs start a
    // new batch.
    const QMap<int, int> columns = m_pendingColumns, rows = m_pendingRows;
    m_pendingColumns.clear();
    m_pendingRows.clear();
    if (!sheet || (columns.isEmpty() && rows.isEmpty()))
        return;
    // The conversion factors are read from the view at commit time, together with the current zoom
    // factor.
    const double perCharacter = m_view->pixelsPerCharacter(), perPoint = m_view->pixelsPerPoint();
    const double zoom = m_view->sheetModel()->zoom();
    doEdit([&] {
        // Pending columns and rows go in as one undoable step, labelled as a column-width change
        // whenever any column is pending.
        m_shell.editing().edit(columns.isEmpty() ? QStringLiteral("行高") : QStringLiteral("列宽"), EditScope::Sheet,
                               [&](excel::Worksheet *s) {
            // The edit may be applied to other sheets in its scope; only the sheet that was
            // dragged is resized.
            if (s != sheet)
                return;
            for (auto it = columns.begin(); it != columns.end(); ++it) {
                // For example 69 px at zoom 1.0 with 8 px per character gives (69 - 5) / 8 = 8.00
                // characters, rounded to hundredths and clamped to 0..255. View columns count from
                // zero, so the key gets one added.
                const double width = std::clamp(std::round((it.value() - 5 * zoom) / perCharacter * 100) / 100, 0.0, 255.0);
                s->columns(it.key() + 1).setColumnWidth(width);
            }
            for (auto it = rows.begin(); it != rows.end(); ++it) {
                // Row heights are kept in quarter points: 20 px at 1.3333 px per point gives 15.0,
                // and the result is clamped to 0..409.
                const double height = std::clamp(std::round(it.value() / perPoint * 4) / 4, 0.0, 409.0);
                s->rows(it.key() + 1).setRowHeight(height);
            }
        });
    });
}

namespace {

// The colours the references of a formula are shown in, in order.
const QColor kReferenceColours[] = {QColor(0, 0, 255), QColor(0, 128, 0), QColor(153, 0, 204), QColor(128, 0, 0),
                                    QColor(0, 153, 153), QColor(204, 102, 0), QColor(204, 0, 102)};

} // namespace

void ShellWindow::highlightFormula(const QString &text)
{
    QList<SheetView::Outline> outlines;
    QList<QInputMethodEvent::Attribute> formats;
    // Only a formula, text starting with "=", is analysed; otherwise the outlines and the formula
    // bar colours are cleared.
    if (text.startsWith(QLatin1Char('=')) && m_shownSheet) {
        // Cell references (A1, $B$2, C3:D9), with a sheet name only when it names this sheet;
        // texts in quotes are skipped.
        static const QRegularExpression re(QStringLiteral(
            "\"[^\"]*\"|(?:('(?:[^']|'')+'|[^\\s!:=+\\-*/^&(),;<>\"']+)!)?(\\$?[A-Za-z]{1,3}\\$?[0-9]{1,7}(?::\\$?[A-Za-z]{1,3}\\$?[0-9]{1,7})?)(?![A-Za-z0-9_(])"));
        int colour = 0;
        QHash<QString, QColor> given;
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // Quoted texts match the first alternative with no reference captured, which makes
            // references written inside quotes be skipped.
            if (m.captured(2).isEmpty())
                continue;
            // A match that follows a letter, digit, "_" or "." is part of a longer name, so "XA1"
            // or "T.A1" is not taken as a reference.
            if (m.capturedStart(0) > 0) {
                const QChar before = text.at(m.capturedStart(0) - 1);
                if (before.isLetterOrNumber() || before == QLatin1Char('_') || before == QLatin1Char('.'))
                    continue;
            }
            // A quoted sheet name loses its outer quotes and its doubled inner quotes become
            // single ones, before it is compared with the shown sheet's name without regard to
            // case.
            QString sheetName = m.captured(1);
            if (sheetName.startsWith(QLatin1Char('\'')))
                sheetName = sheetName.mid(1, sheetName.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
            if (!sheetName.isEmpty() && sheetName.compare(m_shownSheet->name(), Qt::CaseInsensitive) != 0)
                continue;
            excel::Range r;
            // A match that the sheet cannot turn into a range is skipped instead of stopping the
            // highlighting.
            try {
                r = m_shownSheet->range(m.captured(2));
            } catch (const VbError &) {
                continue;
            }
            // The colour key ignores "$" and letter case, so "=A1+$a$1" draws both references in
            // the same colour. New keys take the palette in order and wrap after the last colour.
            const QString key = m.captured(2).remove(QLatin1Char('$')).toUpper();
            if (!given.contains(key))
                given.insert(key, kReferenceColours[colour++ % std::size(kReferenceColours)]);
            outlines << SheetView::Outline{r.firstArea(), given.value(key)};
            QTextCharFormat f;
            f.setForeground(given.value(key));
            // QLineEdit reads these attribute starts relative to the cursor, hence the cursor
            // position is subtracted from each match start.
            formats << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                    m.capturedStart(0) - m_formula->cursorPosition(),
                                                    m.capturedLength(0), f);
        }
    }
    m_view->setOutlines(outlines);
    // The formula bar shows each reference in its colour.
    QInputMethodEvent event(QString(), formats);
    // An input method event with empty preedit text and only format attributes colours the line
    // edit's text without changing it; an empty list removes the colours.
    QCoreApplication::sendEvent(m_formula, &event);
}

} // namespace fx::shell
