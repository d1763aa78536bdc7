/*
 * Implements the spreadsheet application object. It works out the active workbook, sheet, cell and
 * selection from the Workbooks list. It parses addresses that may name another sheet or workbook,
 * and it drives the user's save, input and wait dialogs through ui(). The save dialogs switch
 * m_displayAlerts off around the workbook's own save, so the user is asked only once, and restore
 * it on success and on exception. The clipboard marker and the active workbook are QPointer-held,
 * and workbookClosed clears both for a closing book. The WorksheetFunction aggregates scan only
 * the cells stored in a sheet's row map, not every address in a range.
 */
#include "platform/excel/application.h"
#include "platform/excel/alert_title.h"
#include "platform/excel/sheet_print.h"
#include "platform/excel/formula.h"
#include "platform/excel/shape.h"

#include "common/save_file.h"
#include "common/vb.h"
#include "platform/com/com.h"
#include "platform/ui/ui_services.h"

#include <QDateTime>
#include <QFileInfo>

namespace fx::excel {

Application::Application(QObject *parent)
    : QObject(parent), m_workbooks(new Workbooks(this)), m_commandBars(new CommandBars(this))
{
    // Runtime registration lets code that looks types up by name or id, as late-bound calls do,
    // handle Range and CellError inside a QVariant.
    qRegisterMetaType<fx::excel::Range>();
    qRegisterMetaType<fx::excel::CellError>();
}

Application::~Application()
{
    // Clears the clipboard cell marker and releases the clipboard shape before the workbooks go.
    // Deleting the workbooks in this body, rather than leaving them to QObject's child cleanup,
    // destroys them while this object's members still exist. Deleting a child also removes it from
    // the parent's list, so there is no second delete.
    m_clipboard = ClipboardCells();
    m_clipboardShape.reset();
    delete m_workbooks;
    m_workbooks = nullptr;
}

void Application::run(const QString &macro)
{
    // Without a runner installed by setMacroRunner, every Run raises 1004 with the macro's name in
    // the message.
    if (!m_macroRunner)
        throw VbError(1004, QStringLiteral("无法运行宏“%1”。").arg(macro));
    m_macroRunner(macro);
}

Workbook *Application::activeWorkbook() const
{
    // A QPointer reads as null once its workbook is deleted, and the contains check also rejects
    // one that is alive but no longer listed. Otherwise the last workbook in the list is used, or
    // null when none is open.
    if (m_active && m_workbooks->list().contains(m_active.data()))
        return m_active;
    return m_workbooks->list().isEmpty() ? nullptr : m_workbooks->list().last();
}

void Application::setActiveWorkbook(Workbook *book) { m_active = book; }

bool Application::dialogSaveAs(Workbook *book)
{
    // A book with a path starts the dialog at its full file name; one never saved starts at its
    // name plus ".xlsx", e.g. "Book1" gives "Book1.xlsx".
    const QString start = book->path().isEmpty() ? book->name() + QStringLiteral(".xlsx") : book->fullName();
    const QString name = ui().saveFileName(QStringLiteral("另存为"), start,
                                           QStringLiteral("工作簿 (*.xlsx *.xls *.xlsm);;所有文件 (*)"));
    // An empty result means the user cancelled the dialog.
    if (name.isEmpty())
        return false;
    const QFileInfo chosen(name);
    // Choosing the book's own file asks nothing. Any other existing file is first checked for
    // being held, then the user is asked to replace it, with the second button (No) as default.
    if (chosen.exists() && chosen != QFileInfo(book->fullName())) {
        // A file another program holds is refused before the user is asked to replace it.
        Workbook::refuseHeldSaveTarget(chosen.absoluteFilePath());
        if (ui().messageBox(QStringLiteral("此位置中已经存在名为“%1”的文件。是否替换该文件？").arg(chosen.fileName()),
                            alertTitle(), MsgButtons::YesNo, MsgIcon::Exclamation, MsgDefault::Second)
            != MsgAnswer::Yes)
            return false;
    }
    // Asked once: the save itself does not ask again.
    const bool alerts = m_displayAlerts;
    m_displayAlerts = false;
    // Restores the caller's DisplayAlerts before rethrowing, so a failing saveAs does not leave
    // alerts switched off.
    try {
        book->saveAs(name);
    } catch (...) {
        m_displayAlerts = alerts;
        throw;
    }
    m_displayAlerts = alerts;
    return true;
}

bool Application::userSave(Workbook *book)
{
    // A book with an empty path has never been saved and goes straight to Save As.
    if (!book->path().isEmpty()) {
        try {
            book->save();
            return true;
        } catch (const VbError &e) {
            // Refused for want of permission (a read-only workbook, or a
            // folder the user may not write): he may save it under another name.
            if (!book->readOnly() && !fx::isWriteProtected(book->fullName()))
                throw;
            // Only the permission case reaches this point: the message is shown, then control
            // falls through to Save As. Other VbErrors are rethrown, and other exception types are
            // not caught here.
            ui().messageBox(e.description(), alertTitle(), MsgButtons::OK, MsgIcon::Exclamation);
        }
    }
    return dialogSaveAs(book);
}

void Application::workbookClosed(Workbook *book)
{
    // Forgets copied cells whose source sheet belongs to the closing book, so a later paste cannot
    // read from it. Resetting m_active makes activeWorkbook fall back to the list.
    if (m_clipboard.source && m_clipboard.source->workbook() == book)
        m_clipboard = ClipboardCells();
    if (m_active == book)
        m_active = nullptr;
}

Worksheet *Application::activeSheet() const
{
    Workbook *b = activeWorkbook();
    return b ? b->activeSheet() : nullptr;
}

Range Application::activeCell() const
{
    Worksheet *s = activeSheet();
    // A chart sheet has no cells, so it gives a null Range, as does having no sheet.
    if (!s || s->isChartSheet())
        return Range();
    // A one-cell Area: top and bottom are both the active row, left and right both the active
    // column.
    return Range(s, Area{s->activeRow(), s->activeColumn(), s->activeRow(), s->activeColumn()});
}

Range Application::selectionRange() const
{
    Worksheet *s = activeSheet();
    if (!s || s->isChartSheet() || s->selectionAreas().isEmpty())
        return Range();
    return Range(s, s->selectionAreas());
}

QVariant Application::selection() const
{
    // A selected shape takes precedence over the cell selection. It is returned as a QObject* so
    // late-bound callers can qobject_cast it.
    if (Worksheet *s = activeSheet())
        if (Shape *sh = s->selectedShape())
            return QVariant::fromValue<QObject *>(sh);
    Range r = selectionRange();
    if (r.isNull())
        return QVariant();
    return QVariant::fromValue(r);
}

void Application::setCutCopyMode(const QVariant &mode)
{
    // Only a false value clears the marker. A true value leaves the clipboard as it is and cannot
    // create one.
    if (!mode.toBool())
        m_clipboard = ClipboardCells();
}

bool Application::wait(const QVariant &untilOrSeconds)
{
    double seconds = 0;
    QDateTime now = QDateTime::currentDateTime();
    if (untilOrSeconds.typeId() == QMetaType::QDateTime)
        seconds = now.msecsTo(untilOrSeconds.toDateTime()) / 1000.0;
    else if (untilOrSeconds.typeId() == QMetaType::QTime)
        seconds = now.time().msecsTo(untilOrSeconds.toTime()) / 1000.0;
    else
        seconds = untilOrSeconds.toDouble();
    if (seconds < 0)
        seconds = 0;
    ui().wait(seconds);
    return true;
}

QVariant Application::inputBox(const QString &prompt, const QString &title, const QString &defaultText, int type)
{
    QString t = title.isEmpty() ? QStringLiteral("输入") : title;
    // An invalid entry reopens the box. After 100 rejected attempts the result is false, as on
    // cancel.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Bit 8 of type selects the range picker; any other type uses the plain text box.
        InputResult r = (type & 8) ? ui().rangeInputBox(prompt, t, defaultText) : ui().inputBox(prompt, t, defaultText);
        if (r.cancelled)
            return QVariant(false);
        QString text = r.text.trimmed();
        if (type & 8) {
            Range picked;
            try {
                // A leading '=' is dropped, e.g. "=Sheet2!A1:B3" becomes "Sheet2!A1:B3". An
                // unparseable address raises VbError, which is swallowed so the user is told and
                // asked again.
                picked = range(text.startsWith('=') ? text.mid(1) : text);
            } catch (const VbError &) {
            }
            if (!picked.isNull())
                return QVariant::fromValue(picked);
            ui().messageBox(QStringLiteral("输入的引用无效。"), alertTitle(), MsgButtons::OK, MsgIcon::Exclamation);
            continue;
        }
        if (type & 1) {
            double d;
            // With bit 1 (and not bit 8), the trimmed text must parse as a number, e.g. "12.5"
            // returns the double 12.5.
            if (formula::textToNumber(text, d))
                return d;
            ui().messageBox(QStringLiteral("数字无效。"), alertTitle(), MsgButtons::OK, MsgIcon::Exclamation);
            continue;
        }
        // Any other type returns the text as typed, untrimmed.
        return r.text;
    }
    return QVariant(false);
}

Range Application::range(const QString &address) const
{
    Workbook *b = activeWorkbook();
    if (!b)
        throw VbError(1004, QStringLiteral("方法“Range”作用于对象“_Global”时失败"));
    // Splitting at the last '!' keeps a sheet name that itself contains '!' whole.
    QString a = address.trimmed();
    int bang = a.lastIndexOf('!');
    Worksheet *s = b->activeSheet();
    if (bang >= 0) {
        QString name = a.left(bang);
        // Surrounding quotes are removed and doubled quotes undone, e.g. "'It''s'!A1" names the
        // sheet "It's".
        if (name.startsWith('\'') && name.endsWith('\'') && name.size() >= 2)
            name = name.mid(1, name.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        // "[Book1]Sheet1" names a workbook too.
        if (name.startsWith('[')) {
            // When name starts with '[', a ']' can only be found at index 1 or later. With no ']',
            // close is -1, and the whole text is looked up as a sheet name in the current book.
            int close = name.indexOf(']');
            if (close > 0) {
                Workbook *other = m_workbooks->find(name.mid(1, close - 1));
                if (!other)
                    throw VbError(1004, QStringLiteral("方法“Range”作用于对象“_Global”时失败"));
                b = other;
                name = name.mid(close + 1);
            }
        }
        s = b->findSheet(name);
        a = a.mid(bang + 1);
    }
    // s is null when there is no active sheet or the named sheet does not exist.
    if (!s)
        throw VbError(1004, QStringLiteral("方法“Range”作用于对象“_Global”时失败"));
    return s->range(a);
}

Range Application::unionOf(const Range &a, const Range &b) const { return a.unionWith(b); }

Range Application::intersect(const Range &a, const Range &b) const
{
    // Null ranges, or ranges on different sheets, have no intersection.
    if (a.isNull() || b.isNull() || a.worksheet() != b.worksheet())
        return Range();
    QList<Area> out;
    for (const Area &x : a.areaList())
        for (const Area &y : b.areaList()) {
            // Each pair of areas is clipped to its overlap. A1:C3 (1,1,3,3) with B2:D4 (2,2,4,4)
            // gives (2,2,3,3), which is B2:C3. Disjoint pairs give top > bottom or left > right
            // and are dropped.
            Area z{std::max(x.top, y.top), std::max(x.left, y.left), std::min(x.bottom, y.bottom), std::min(x.right, y.right)};
            if (z.top <= z.bottom && z.left <= z.right)
                out.append(z);
        }
    if (out.isEmpty())
        return Range();
    return Range(a.worksheet(), out);
}

void Application::calculate()
{
    for (Workbook *b : m_workbooks->list())
        b->calculate();
}

void registerComClass()
{
    // Each object made through the ProgID is a new, parentless Application that starts hidden.
    fx::com::registerClass(QStringLiteral("Excel.Application"), [] {
        auto *app = new Application();
        app->setVisible(false);
        return app;
    });
}

// ---------------------------------------------------------------- WorksheetFunction

double WorksheetFunction::countBlank(const Range &range) const
{
    if (range.isNull())
        throw VbError(1004, QStringLiteral("不能取得类 WorksheetFunction 的 CountBlank 属性"));
    // Only the first area is counted.
    Worksheet *s = range.worksheet();
    Area a = range.firstArea();
    double filled = 0;
    // Uses lower_bound to walk only the stored rows from top to bottom, and only the stored cells
    // in each row. An invalid value or an empty string counts as blank. Blanks are the area size
    // minus the filled cells: A1:B3 with 2 filled gives 6 - 2 = 4.
    for (auto it = s->rowMap().lower_bound(a.top); it != s->rowMap().end() && it->first <= a.bottom; ++it) {
        for (const Cell &c : it->second.cells) {
            if (c.col < a.left || c.col > a.right || c.isEmpty())
                continue;
            QVariant v = s->cellValue(it->first, c.col);
            if (v.isValid() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty()))
                filled += 1;
        }
    }
    return double(a.rows()) * a.columns() - filled;
}

double WorksheetFunction::sum(const Range &range) const
{
    double s = 0;
    Worksheet *ws = range.worksheet();
    // Covers every area. An error value in any stored cell fails the whole call, and only Double
    // values are added, so text and booleans contribute nothing.
    for (const Area &a : range.areaList())
        for (auto it = ws->rowMap().lower_bound(a.top); it != ws->rowMap().end() && it->first <= a.bottom; ++it)
            for (const Cell &c : it->second.cells) {
                if (c.col < a.left || c.col > a.right)
                    continue;
                QVariant v = ws->cellValue(it->first, c.col);
                if (isError(v))
                    throw VbError(1004, QStringLiteral("不能取得类 WorksheetFunction 的 Sum 属性"));
                if (v.typeId() == QMetaType::Double)
                    s += v.toDouble();
            }
    return s;
}

double WorksheetFunction::countA(const Range &range) const
{
    double n = 0;
    Worksheet *ws = range.worksheet();
    // Judges each stored cell by Cell::isEmpty alone, without reading its value, unlike
    // countBlank.
    for (const Area &a : range.areaList())
        for (auto it = ws->rowMap().lower_bound(a.top); it != ws->rowMap().end() && it->first <= a.bottom; ++it)
            for (const Cell &c : it->second.cells)
                if (c.col >= a.left && c.col <= a.right && !c.isEmpty())
                    n += 1;
    return n;
}

// Records the desktop clipboard's serial after the engine's own copy. Any later change of serial
// counts as a replacement made outside.
void Application::noteOwnClipboard() { m_ownClipboardSerial = ui().clipboardSerial(); }

bool Application::clipboardReplacedOutside() const { return ui().clipboardSerial() != m_ownClipboardSerial; }

PrintTarget *Application::printTarget()
{
    // Created on first use when no target was set; a target given to setPrintTarget is returned as
    // it is.
    if (!m_printTarget)
        m_printTarget = std::make_shared<SystemPrintTarget>();
    return m_printTarget.get();
}

int Application::printSelectedSheets(int copies, bool collate, bool preview)
{
    Worksheet *sheet = activeSheet();
    // Error 91 when no workbook, and so no sheet, is active.
    if (!sheet)
        throw VbError(91, QStringLiteral("对象变量或 With 块变量未设置"));
    // Prints just the active sheet. Note that printSheets takes preview before collate, the
    // reverse of this method's parameters.
    return printSheets({sheet}, 0, 0, copies, preview, collate);
}

} // namespace fx::excel
