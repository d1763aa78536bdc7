/*
 * Drives one spreadsheet Application on behalf of the window and the script runner. The
 * constructor points the application's macro runner, the Editing object, the question subject and
 * the output folder back at this Shell. Workbook commands look up the active workbook or sheet,
 * refuse to act while m_running names a macro, and pass engine calls through engine() so that a
 * VbError becomes a CommandError. guarded() brackets every macro, control click and the start-up's
 * MenuAdd: it sets m_running and m_runningBook, reports errors, turns screen updating back on and
 * starts a new undo history. startUp() and shutDown() restore and store the permanent command bars
 * through QSettings, and findControl() walks a slash-separated caption path using
 * captionMatches().
 */
#include "shell.h"

#include "editing.h"
#include "macros.h"
#include "page_setup_dialog.h"

#include "platform/excel/application.h"
#include "platform/excel/sheet_print.h"

#include "common/paths.h"
#include "common/vb.h"
#include "platform/ui/drawing_program.h"
#include "platform/ui/scripted_ui.h"
#include "platform/ui/ui_services.h"

#include "platform/com/com.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>

namespace fx::shell {

// The first argument that is not blank after trimming wins, in the order command line, setting,
// program folder, and is made absolute before normalFolder. For example ("", "  /opt/x ", "/prog")
// yields the normalised "/opt/x". When all three are blank the result is an empty string.
QString resolveInstallFolder(const QString &fromCommandLine, const QString &fromSettings, const QString &programFolder)
{
    for (const QString &f : {fromCommandLine, fromSettings, programFolder})
        if (!f.trimmed().isEmpty())
            return normalFolder(QDir(f.trimmed()).absolutePath());
    return QString();
}

namespace {
// Every read and write of the shell's own settings goes through this one organisation and
// application pair, so the install folder and the kept command bars share a single store.
QSettings shellSettings()
{
    return QSettings(QStringLiteral("Fenestrix"), QStringLiteral("fenestrix-shell"));
}
} // namespace

QString installFolderSetting()
{
    return shellSettings().value(QStringLiteral("InstallFolder")).toString();
}

void setInstallFolderSetting(const QString &folder)
{
    // The setting is written through a local QSettings, which Qt flushes to its store at the
    // latest when the object is destroyed at the end of the function.
    QSettings s = shellSettings();
    s.setValue(QStringLiteral("InstallFolder"), folder);
}

QString cadProgramSetting() { return fx::drawingProgramSetting(); }

void setCadProgramSetting(const QString &program) { fx::setDrawingProgramSetting(program); }

// m_app is built in the initialiser list, so the macro runner, Editing and the output-folder
// callback below can all use it.
Shell::Shell(const QString &installFolder) : m_installFolder(installFolder), m_app(std::make_unique<excel::Application>())
{
    // Application.Run and the clicks on command-bar controls reach the add-in workbook's macros.
    m_app->setMacroRunner([this](const QString &name) {
        // Reached from Application.Run and control clicks inside running VB code. It calls the
        // macro directly, without guarded(), so a macro can start another while m_running is set.
        // An unknown name throws VbError 1004 rather than CommandError, so the calling VB code
        // sees an ordinary run-time error.
        const MacroDef *macro = findMacro(name);
        if (!macro)
            throw VbError(1004, QStringLiteral("无法运行宏“%1”。").arg(name));
        fx::shell::runMacro(*macro, macroContext());
    });
    // Editing gets refuseWhileRunning as its guard, so the user's edits are refused with
    // busyMessage() while a macro runs.
    m_editing = std::make_unique<Editing>(m_app.get(), [this] { refuseWhileRunning(); });
    // Where the shell holds several workbooks, a question names the one it
    // is about: the workbook a command started on, else the active one.
    fx::setQuestionSubject([this] { return questionWorkbook(); });
    // The print preview saves PDF files into the output folder the settings name.
    m_app->setOutputFolder([this] { return fx::outputFolder(m_installFolder); });
}

// The global question-subject callback captures this Shell, so it is cleared before the Shell goes
// away.
Shell::~Shell() { fx::setQuestionSubject(nullptr); }

QString Shell::questionWorkbook() const
{
    // While a command runs, the workbook captured when it started wins, even if the macro has
    // since activated another one.
    if (!m_running.isEmpty())
        return m_runningBook;
    return questionWorkbook(m_app->activeWorkbook());
}

QString Shell::questionWorkbook(const excel::Workbook *book) const
{
    // Empty when there is no book or only one is open. With "A.xlsx" and "B.xlsx" open, asking
    // about A returns "A.xlsx".
    return book && m_app->workbooks()->list().size() > 1 ? book->name() : QString();
}

void Shell::setInstallFolder(const QString &folder) { m_installFolder = folder; }

void Shell::reportError(int number, const QString &description)
{
    // In script mode nothing modal may block the run, so the error goes only to the transcript.
    if (m_script) {
        m_script->record(QStringLiteral("error %1 %2").arg(number).arg(description));
        return;
    }
    ui().messageBox(QStringLiteral("运行时错误 '%1':\n\n%2").arg(number).arg(description), QStringLiteral("Fenestrix"),
                    MsgButtons::OK, MsgIcon::Critical);
}


namespace {
// Runs an engine call; an engine error becomes the command's failure.
template <typename F>
auto engine(F &&f)
{
    // Returns whatever f returns, so the callers that need no value return 0 to give the template
    // a result type. Only VbError is translated; any other exception passes through unchanged.
    try {
        return f();
    } catch (const VbError &e) {
        throw CommandError(e.description());
    }
}
} // namespace

QString Shell::busyMessage() const
{
    return QStringLiteral("宏 %1 正在运行，请等它结束后再试。").arg(m_running);
}

void Shell::refuseWhileRunning() const
{
    if (!m_running.isEmpty())
        throw CommandError(busyMessage());
}

excel::Workbook *Shell::activeWorkbook() const
{
    excel::Workbook *book = m_app->activeWorkbook();
    if (!book)
        throw CommandError(QStringLiteral("没有打开的工作簿"));
    return book;
}

excel::Worksheet *Shell::activeSheet() const
{
    // activeWorkbook() throws first when no workbook is open, so the message tells apart "no
    // workbook" and "not a worksheet".
    excel::Worksheet *sheet = activeWorkbook()->activeSheet();
    if (!sheet || sheet->isChartSheet())
        throw CommandError(QStringLiteral("活动工作表不是工作表"));
    return sheet;
}

excel::Workbook *Shell::openWorkbook(const QString &path)
{
    refuseWhileRunning();
    // The absolute path is used both for the duplicate check and for opening, so a relative path
    // typed twice still finds the open copy.
    const QString full = QFileInfo(path).absoluteFilePath();
    // A workbook already open is brought forward, as a spreadsheet program does.
    for (excel::Workbook *b : m_app->workbooks()->list())
        if (QFileInfo(b->fullName()) == QFileInfo(full)) {
            // Matching is done by QFileInfo equality on the full names, so opening a file that is
            // already open only activates it and never loads a second copy.
            b->activate();
            return b;
        }
    // Checked before the engine is asked, so a missing file gives this message instead of whatever
    // error the engine would raise.
    if (!QFileInfo::exists(full))
        throw CommandError(QStringLiteral("找不到文件 %1").arg(path));
    return engine([&] {
        excel::Workbook *b = m_app->workbooks()->open(full);
        // The new book is activated so that the following commands (select, setCell, save) act on
        // it.
        b->activate();
        return b;
    });
}

excel::Workbook *Shell::newWorkbook()
{
    refuseWhileRunning();
    return engine([&] {
        excel::Workbook *b = m_app->workbooks()->add();
        b->activate();
        return b;
    });
}

void Shell::activateSheet(const QString &name)
{
    excel::Workbook *book = activeWorkbook();
    excel::Worksheet *sheet = book->findSheet(name);
    if (!sheet)
        throw CommandError(QStringLiteral("没有工作表 %1").arg(name));
    // Activating can fail inside the engine, for example on a sheet the engine will not show;
    // engine() turns that into the command's failure.
    engine([&] { sheet->activate(); return 0; });
}

void Shell::select(const QString &address)
{
    excel::Worksheet *sheet = activeSheet();
    // A malformed address raises VbError in range(), which reaches the caller as CommandError.
    engine([&] { sheet->range(address).select(); return 0; });
}

void Shell::setCell(const QString &cell, const QString &typed)
{
    refuseWhileRunning();
    // The result is discarded; the call is there only for the exceptions it throws.
    activeSheet(); // a chart sheet or no workbook is refused here, as before
    m_editing->type(cell, typed);
}

void Shell::printToPdf(const QString &file)
{
    const QFileInfo fi(file);
    // An empty name or a folder that does not exist is refused before anything changes, so the
    // previous print target stays in force.
    if (file.isEmpty() || !fi.absoluteDir().exists())
        throw CommandError(QStringLiteral("打印文件的文件夹不存在：%1").arg(file));
    // Jobs of the old target are reported before it is replaced, so each job is announced under
    // the target that wrote it.
    announcePrintJobs();
    // The target is held here as well as by the application, so announcePrintJobs() can still read
    // its jobs after they are printed.
    m_pdfTarget = std::make_shared<excel::PdfPrintTarget>(fi.absoluteFilePath());
    m_app->setPrintTarget(m_pdfTarget);
}

void Shell::printActiveSheet()
{
    refuseWhileRunning();
    printSheet(activeSheet());
}

void Shell::announcePrintJobs()
{
    // Without a PDF target there is nothing to report. With a target but no script, the loop still
    // runs but records nothing.
    if (!m_pdfTarget)
        return;
    for (const excel::PdfPrintTarget::Job &job : m_pdfTarget->takeJobs())
        if (m_script)
            m_script->record(QStringLiteral("printed %1 %2 %3").arg(job.number).arg(job.file).arg(job.pages));
}

void Shell::save(const QString &path)
{
    refuseWhileRunning();
    excel::Workbook *book = activeWorkbook();
    engine([&] {
        // An empty path saves under the book's current name; any other path is made absolute and
        // saved as a new file.
        if (path.isEmpty())
            book->save();
        else
            book->saveAs(QFileInfo(path).absoluteFilePath());
        return 0;
    });
}

QStringList Shell::displayedRows(const QString &address) const
{
    excel::Worksheet *sheet = activeSheet();
    return engine([&] {
        QStringList rows;
        const excel::Range range = sheet->range(address);
        // Each area contributes its rows in turn, top to bottom. For example "A1:B2,D5" gives
        // three lines: two with two tab-separated texts and one with a single text.
        for (const excel::Area &a : range.areaList())
            for (int r = a.top; r <= a.bottom; ++r) {
                QStringList cells;
                for (int c = a.left; c <= a.right; ++c)
                    cells << sheet->cells(r, c).text();
                rows << cells.join(QLatin1Char('\t'));
            }
        return rows;
    });
}

// The context is built fresh on every call, so each macro sees the application's state at the
// moment it starts. activeSheet stays an empty QVariant when there is no workbook or it has no
// active sheet.
MacroContext Shell::macroContext() const
{
    MacroContext ctx;
    ctx.application = QVariant::fromValue<QObject *>(m_app.get());
    if (excel::Workbook *book = m_app->activeWorkbook())
        if (excel::Worksheet *sheet = book->activeSheet())
            ctx.activeSheet = QVariant::fromValue<QObject *>(sheet);
    ctx.selection = m_app->selection();
    ctx.installFolder = m_installFolder;
    ctx.cadProgram = cadProgramSetting();
    return ctx;
}

template <typename F>
void Shell::guarded(const QString &name, F &&run)
{
    // Refused before m_running is touched, so a second command while one runs throws CommandError
    // with busyMessage() and leaves the running name intact.
    refuseWhileRunning();
    // The guard clears m_running on every way out of this function, including an exception that
    // none of the catch clauses below handle.
    struct Running {
        QString &slot;
        ~Running() { slot.clear(); }
    } running{m_running};
    m_running = name;
    // The command's questions are about the workbook it started on, when
    // another is open beside it.
    const excel::Workbook *book = m_app->activeWorkbook();
    // Same rule as questionWorkbook(book), but captured once, so later workbook switches by the
    // macro do not change the title of its questions.
    m_runningBook = book && m_app->workbooks()->list().size() > 1 ? book->name() : QString();
    // After a VbError or a std::exception (CommandError included), screen updating is turned on
    // before the report as well as after it. The undo history is reset after every run, whether it
    // succeeded or failed.
    try {
        run();
    } catch (const VbError &e) {
        m_app->setScreenUpdating(true);
        reportError(e.number(), e.description());
    } catch (const std::exception &e) {
        m_app->setScreenUpdating(true);
        // Errors without a VB number are reported under 1004, with what() decoded as local 8-bit
        // text.
        reportError(1004, QString::fromLocal8Bit(e.what()));
    }
    // The spreadsheet program turns screen updating on again when a macro ends.
    m_app->setScreenUpdating(true);
    // A command starts a new undo history.
    m_editing->commandRan();
}

void Shell::runMacro(const QString &name)
{
    const MacroDef *macro = findMacro(name);
    if (!macro)
        throw CommandError(QStringLiteral("没有宏 %1").arg(name));
    guarded(macro->name, [&] { fx::shell::runMacro(*macro, macroContext()); });
}

void Shell::click(excel::CommandBarControl *control)
{
    // The control may be destroyed while its own macro runs, for example when the macro rebuilds
    // its menu, so it is held in a QPointer. The run's name is the on-action macro, else the
    // caption, else empty when the control is already gone.
    QPointer<excel::CommandBarControl> c(control);
    guarded(c && !c->onAction().isEmpty() ? c->onAction() : c ? c->caption() : QString(), [&] {
        if (c)
            c->execute();
    });
}

void Shell::startUp()
{
    // The bars are stored as compact JSON bytes. When nothing is stored, as on a first run,
    // nothing is restored.
    const QByteArray kept = shellSettings().value(QStringLiteral("CommandBars")).toByteArray();
    if (!kept.isEmpty())
        m_app->commandBars()->restorePermanentState(QJsonDocument::fromJson(kept).array());
    QSharedPointer<QObject> addIn;
    try {
        // createObject throws VbError when the class cannot be created. The early return then
        // skips MenuAdd, but the restored bars stay in place.
        addIn = com::createObject(QStringLiteral("Cutledger.dataClass"));
    } catch (const VbError &) {
        return; // the add-in is not installed: no menu to install
    }
    // MenuAdd runs under guarded() with the application object as its only argument, so its errors
    // are reported like a macro's and it counts as the running macro.
    guarded(QStringLiteral("MenuAdd"), [&] { com::callMethod(addIn.data(), QStringLiteral("MenuAdd"), {QVariant::fromValue<QObject *>(m_app.get())}); });
}

void Shell::shutDown()
{
    // Temporary bars are discarded before the state is read, so only permanent ones are written
    // back.
    m_app->commandBars()->discardTemporary();
    QSettings s = shellSettings();
    s.setValue(QStringLiteral("CommandBars"),
               QJsonDocument(m_app->commandBars()->permanentState()).toJson(QJsonDocument::Compact));
}

namespace {

// "&&" is parked as \x01 while single "&" markers are removed, then restored as a literal "&". For
// example "Save && &Close" becomes "Save & Close".
QString withoutAccessKeys(QString caption)
{
    caption.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QStringLiteral("\x01"), QLatin1String("&"));
    return caption;
}

bool captionMatches(const QString &caption, const QString &wanted)
{
    if (caption == wanted || withoutAccessKeys(caption) == wanted)
        return true;
    // "Fenestrix(&M)" is also found as "Fenestrix": an access key in brackets after the name.
    static const QRegularExpression accessKeySuffix(QStringLiteral("\\(&[^)]\\)$"));
    // The pattern allows exactly one character between "(&" and ")" at the very end, so
    // "Tools(&T)" matches "Tools" but "Tools(&Ta)" does not.
    if (QString(caption).remove(accessKeySuffix) == wanted)
        return true;
    // "主控面板     Ctrl+D" is also found as "主控面板".
    const int hint = int(caption.indexOf(QLatin1String("  ")));
    return hint > 0 && caption.left(hint).trimmed() == wanted;
}

// Written as VB spells booleans, for the describeCommandBars() lines.
QString yesNo(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

QString barKind(const excel::CommandBar *bar)
{
    // A menu bar is named by its type whatever its position. Any position other than the four
    // edges is reported as floating.
    if (bar->type() == excel::msoBarTypeMenuBar)
        return QStringLiteral("menubar");
    switch (bar->position()) {
    case excel::msoBarLeft: return QStringLiteral("left");
    case excel::msoBarTop: return QStringLiteral("top");
    case excel::msoBarRight: return QStringLiteral("right");
    case excel::msoBarBottom: return QStringLiteral("bottom");
    default: return QStringLiteral("floating");
    }
}

// Depth-first, in list order. Each popup extends the path with "/caption", so the children of
// popup "File" on bar "Std" carry the path "Std/File".
void describeControls(excel::CommandBarControls *controls, const QString &path, QStringList &out)
{
    for (excel::CommandBarControl *c : controls->list()) {
        out << QStringList{QStringLiteral("control"), path, c->caption(), c->onAction(), QString::number(c->faceId()),
                           yesNo(c->beginGroup())}
                   .join(QLatin1Char('\t'));
        if (c->type() == excel::msoControlPopup)
            describeControls(c->controls(), path + QLatin1Char('/') + c->caption(), out);
    }
}

} // namespace

QStringList Shell::describeCommandBars() const
{
    QStringList out;
    for (excel::CommandBar *bar : m_app->commandBars()->list()) {
        out << QStringList{QStringLiteral("bar"), bar->name(), barKind(bar), yesNo(bar->visible())}.join(QLatin1Char('\t'));
        describeControls(bar->controls(), bar->name(), out);
    }
    return out;
}

excel::CommandBarControl *Shell::findControl(const QString &barName, const QString &path) const
{
    // The bar has to exist, be visible and be enabled before any caption is looked at.
    excel::CommandBar *bar = m_app->commandBars()->find(barName);
    if (!bar)
        throw CommandError(QStringLiteral("没有工具栏 %1").arg(barName));
    if (!bar->visible() || !bar->enabled())
        throw CommandError(QStringLiteral("工具栏 %1 没有显示").arg(barName));
    excel::CommandBarControls *controls = bar->controls();
    excel::CommandBarControl *found = nullptr;
    // Each step is looked up only among the controls of the popup found at the step before, so
    // "File/Open" finds "Open" inside the first visible popup matching "File".
    const QStringList steps = path.split(QLatin1Char('/'));
    for (int i = 0; i < steps.size(); ++i) {
        // controls becomes null only after a step that found a non-popup control, so found is set
        // whenever this message uses it.
        if (!controls)
            throw CommandError(QStringLiteral("%1 不是弹出菜单").arg(found->caption()));
        found = nullptr;
        for (excel::CommandBarControl *c : controls->list())
            if (c->visible() && captionMatches(c->caption(), steps[i])) {
                found = c;
                break;
            }
        if (!found)
            throw CommandError(QStringLiteral("%1 上没有 %2").arg(barName, steps.mid(0, i + 1).join(QLatin1Char('/'))));
        if (!found->enabled())
            throw CommandError(QStringLiteral("%1 不可用").arg(found->caption()));
        controls = found->type() == excel::msoControlPopup ? found->controls() : nullptr;
    }
    // A path that ends on a popup has nothing to click, so it is refused rather than returned.
    if (found->type() == excel::msoControlPopup)
        throw CommandError(QStringLiteral("%1 是弹出菜单，请指定其中的命令").arg(found->caption()));
    return found;
}

} // namespace fx::shell
