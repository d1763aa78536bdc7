#include "platform/excel/workbook.h"
#include "platform/excel/alert_title.h"
#include "platform/excel/sheet_print.h"
#include "platform/excel/application.h"
#include "platform/excel/file_lock.h"
#include "platform/excel/formula.h"
#include "platform/excel/sheet_notes.h"
#include "platform/excel/xlsx.h"

#include "common/paths.h"
#include "common/save_file.h"
#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace fx::excel {

Workbook::Workbook(Application *app)
    : QObject(app ? app->workbooks() : nullptr), m_app(app), m_styles(defaultWorkbookStyle())
{
}

Workbook::~Workbook()
{
    if (!m_lockedFile.isEmpty())
        releaseWorkbookLock(m_lockedFile);
}

Workbook::DiskStamp Workbook::diskStampOf(const QString &fileName)
{
    DiskStamp d;
    struct stat st;
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return d;
    d.valid = true;
    d.size = st.st_size;
    d.mtimeSec = st.st_mtim.tv_sec;
    d.mtimeNsec = st.st_mtim.tv_nsec;
    d.inode = st.st_ino;
    d.device = st.st_dev;
    return d;
}

void Workbook::confirmReplacingChangedFile()
{
    if (!m_diskStamp.valid)
        return;
    const DiskStamp now = diskStampOf(m_fullName);
    if (!now.valid || now == m_diskStamp)
        return; // unchanged, or gone: nothing of another program's is replaced
    if (m_app && m_app->displayAlerts()
        && ui().messageBox(QStringLiteral("“%1”在您打开或上次保存之后已被另一个程序修改并保存。\n\n"
                                          "若保存，您的版本将替换它，另一个程序保存的修改将丢失。是否替换？\n"
                                          "（选“否”不保存，可以用“另存为”换一个名称保存您的修改。）")
                               .arg(name()),
                           alertTitle(), MsgButtons::YesNo, MsgIcon::Exclamation, MsgDefault::Second)
               == MsgAnswer::Yes)
        return;
    throw VbError(1004, QStringLiteral("没有保存“%1”：磁盘上的文件在您打开或上次保存之后已被另一个程序修改。"
                                       "若要保留您的修改，请用“另存为”换一个名称保存。")
                            .arg(name()));
}

void Workbook::savedTo(const QString &fileName)
{
    m_diskStamp = diskStampOf(fileName);
    m_fileHoldsNothing = holdsNothing();
    if (QFileInfo(m_lockedFile) == QFileInfo(fileName))
        return;
    if (!m_lockedFile.isEmpty())
        releaseWorkbookLock(m_lockedFile);
    m_lockedFile.clear();
    if (takeWorkbookLock(fileName) == LockResult::Taken)
        m_lockedFile = fileName;
}

QString Workbook::name() const
{
    if (m_fullName.isEmpty())
        return m_defaultName;
    return QFileInfo(m_fullName).fileName();
}

QString Workbook::fullName() const { return m_fullName.isEmpty() ? m_defaultName : m_fullName; }

QString Workbook::path() const
{
    if (m_fullName.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QFileInfo(m_fullName).absolutePath());
}

Worksheet *Workbook::sheet(int index) const
{
    if (index < 1 || index > m_sheets.size())
        throw VbError::standard(9);
    return m_sheets[index - 1];
}

Worksheet *Workbook::findSheet(const QString &name) const
{
    for (Worksheet *s : m_sheets)
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

Worksheet *Workbook::sheet(const QString &name) const
{
    Worksheet *s = findSheet(name);
    if (!s)
        throw VbError::standard(9);
    return s;
}

QList<Worksheet *> Workbook::worksheets() const
{
    QList<Worksheet *> out;
    for (Worksheet *s : m_sheets)
        if (!s->isChartSheet())
            out.append(s);
    return out;
}

QString Workbook::uniqueSheetName(const QString &base) const
{
    if (!findSheet(base))
        return base;
    for (int i = 2;; ++i) {
        QString n = QStringLiteral("%1 (%2)").arg(base.left(25)).arg(i);
        if (!findSheet(n))
            return n;
    }
}

Worksheet *Workbook::addSheet(Worksheet *before, Worksheet *after)
{
    int n = 1;
    for (Worksheet *s : m_sheets) {
        if (s->name().startsWith(QLatin1String("Sheet"), Qt::CaseInsensitive)) {
            bool ok = false;
            int k = s->name().mid(5).toInt(&ok);
            if (ok)
                n = std::max(n, k + 1);
        }
    }
    QString name = QStringLiteral("Sheet%1").arg(n);
    while (findSheet(name))
        name = QStringLiteral("Sheet%1").arg(++n);
    auto *s = new Worksheet(this, name);
    s->setDefaultRowHeight(14.25);
    int pos;
    if (before)
        pos = before->index() - 1;
    else if (after)
        pos = after->index();
    else
        pos = m_active ? int(m_sheets.indexOf(m_active)) : 0;
    insertSheet(std::max(0, pos), s);
    setActiveSheet(s);
    touch();
    return s;
}

void Workbook::insertSheet(int position, Worksheet *sheet)
{
    if (sheet->parent() != this)
        sheet->setParent(this);
    sheet->m_workbook = this;
    position = std::clamp(position, 0, int(m_sheets.size()));
    const QList<Worksheet *> before = m_sheets;
    m_sheets.insert(position, sheet);
    if (position < before.size()) // a sheet added at the end (as the reader adds them) moves none
        rescopeDefinedNames(this, before);
    if (!m_active)
        m_active = sheet;
}

void Workbook::removeSheet(Worksheet *sheet)
{
    int i = int(m_sheets.indexOf(sheet));
    if (i < 0)
        return;
    const QList<Worksheet *> before = m_sheets;
    m_sheets.removeAt(i);
    rescopeDefinedNames(this, before);
    if (m_active == sheet) {
        m_active = nullptr;
        // The next visible sheet, else the previous one.
        for (int k = i; k < m_sheets.size() && !m_active; ++k)
            if (m_sheets[k]->visible() == xlSheetVisible)
                m_active = m_sheets[k];
        for (int k = i - 1; k >= 0 && !m_active; --k)
            if (m_sheets[k]->visible() == xlSheetVisible)
                m_active = m_sheets[k];
    }
    sheet->detach();
}

void Workbook::moveSheet(Worksheet *sheet, int position)
{
    int i = int(m_sheets.indexOf(sheet));
    if (i < 0)
        return;
    const QList<Worksheet *> before = m_sheets;
    m_sheets.removeAt(i);
    m_sheets.insert(std::clamp(position, 0, int(m_sheets.size())), sheet);
    rescopeDefinedNames(this, before);
    touch();
}

Worksheet *Workbook::activeSheet() const { return m_active; }

void Workbook::setActiveSheet(Worksheet *sheet)
{
    if (sheet && m_sheets.contains(sheet))
        m_active = sheet;
}

void Workbook::activate()
{
    if (m_app)
        m_app->setActiveWorkbook(this);
}

static VbError readOnlyError(const QString &name, bool inUseElsewhere)
{
    if (inUseElsewhere)
        return VbError(1004, QStringLiteral("“%1”正由另一个程序编辑，已以只读方式打开。若要保存修改，请用“另存为”换一个名称保存。").arg(name));
    return VbError(1004, QStringLiteral("“%1”为只读文件。若要保存修改，请用“另存为”换一个名称保存。").arg(name));
}

namespace {

// Takes the lock of the file a save writes: a workbook another running
// program has open for editing is never replaced under it, and the refusal
// names the holder. A holder that seems to have ended is the user's to
// judge, when a question may be asked. True when this process now holds the
// lock (false where no lock can be made: nobody else holds one either).
bool takeSaveTargetLock(const QString &file, bool mayAsk)
{
    LockOwner who;
    LockResult result = takeWorkbookLock(file, &who);
    if (result == LockResult::HeldByOther && who.possiblyStale && mayAsk)
        result = askToTakeOverStaleLock(file, who, alertTitle(), &who);
    switch (result) {
    case LockResult::Taken: return true;
    case LockResult::NotPossible: return false;
    case LockResult::HeldByOther: break;
    }
    throw VbError(1004, QStringLiteral("无法保存“%1”：它正由另一个程序打开编辑%2。请换一个名称保存，或等那个程序关闭它后再试。%3")
                            .arg(QFileInfo(file).fileName(), lockOwnerNote(who),
                                 QFileInfo::exists(file) ? QStringLiteral("磁盘上原来的文件保持不变。") : QString()));
}

// The lock of the file a save writes, taken for the write (and handed on to
// the workbook by savedTo). Taken after every question the save asks, just
// before the file is written: another program may have taken the file while
// a question waited.
class SaveTargetLock {
public:
    SaveTargetLock(const QString &file, bool mayAsk) : m_file(file), m_taken(takeSaveTargetLock(file, mayAsk)) {}
    ~SaveTargetLock()
    {
        if (m_taken)
            releaseWorkbookLock(m_file);
    }
    SaveTargetLock(const SaveTargetLock &) = delete;
    SaveTargetLock &operator=(const SaveTargetLock &) = delete;

private:
    QString m_file;
    bool m_taken = false;
};

// A save never replaces a file the user may not write (see fx::isReadOnlyFile).
VbError readOnlyTargetError(const QString &file)
{
    return VbError(1004, QStringLiteral("无法保存“%1”：它是只读文件，不能替换。请换一个名称保存。磁盘上原来的文件保持不变。")
                             .arg(QFileInfo(file).fileName()));
}

} // namespace

void Workbook::refuseHeldSaveTarget(const QString &file)
{
    if (takeSaveTargetLock(file, true))
        releaseWorkbookLock(file);
}

void Workbook::refuseReadOnlyFile()
{
    // Its file was made read-only since it was opened: the workbook is read-only from now on.
    if (!fx::isReadOnlyFile(m_fullName))
        return;
    m_readOnly = true;
    m_inUseElsewhere = false;
    throw readOnlyError(name(), false);
}

void Workbook::save()
{
    if (m_fullName.isEmpty()) {
        saveAs(m_defaultName + QStringLiteral(".xlsx"));
        return;
    }
    if (m_readOnly)
        throw readOnlyError(name(), m_inUseElsewhere);
    refuseReadOnlyFile();
    confirmReplacingChangedFile();
    const SaveTargetLock lock(m_fullName, m_app && m_app->displayAlerts());
    writeXlsx(this, m_fullName);
    savedTo(m_fullName);
    m_saved = true;
}

void Workbook::saveAs(const QString &fileName, const QVariant &fileFormat)
{
    (void)fileFormat; // every format is written as Office Open XML
    QString target = QDir::fromNativeSeparators(fileName);
    if (target.isEmpty())
        throw VbError(1004, QStringLiteral("方法“SaveAs”作用于对象“_Workbook”时失败"));
    QFileInfo fi(target);
    QString abs = fi.absoluteFilePath();
    if (m_app) {
        for (Workbook *b : m_app->workbooks()->list()) {
            if (b != this && !b->m_fullName.isEmpty()
                && QFileInfo(b->m_fullName).absoluteFilePath().compare(abs, Qt::CaseInsensitive) == 0)
                throw VbError(1004, QStringLiteral("不能以与打开的工作簿“%1”相同的名称保存。").arg(b->name()));
        }
    }
    bool sameFile = !m_fullName.isEmpty() && QFileInfo(m_fullName).absoluteFilePath() == abs;
    if (sameFile && m_readOnly)
        throw readOnlyError(name(), m_inUseElsewhere);
    if (sameFile)
        refuseReadOnlyFile();
    else if (fx::isReadOnlyFile(abs))
        throw readOnlyTargetError(abs);
    if (sameFile)
        confirmReplacingChangedFile();
    if (fi.exists() && !sameFile && m_app && m_app->displayAlerts()) {
        refuseHeldSaveTarget(abs);
        MsgAnswer a = ui().messageBox(QStringLiteral("此位置中已经存在名为“%1”的文件。是否替换该文件？").arg(fi.fileName()),
                                      alertTitle(), MsgButtons::YesNo, MsgIcon::Exclamation, MsgDefault::Second);
        if (a != MsgAnswer::Yes)
            throw VbError(1004, QStringLiteral("方法“SaveAs”作用于对象“_Workbook”时失败"));
    }
    const SaveTargetLock lock(abs, m_app && m_app->displayAlerts());
    writeXlsx(this, abs);
    m_fullName = abs;
    savedTo(abs);
    m_saved = true;
    m_readOnly = false;
    m_inUseElsewhere = false;
}

void Workbook::saveCopyAs(const QString &fileName)
{
    const QString abs = QFileInfo(QDir::fromNativeSeparators(fileName)).absoluteFilePath();
    if (fx::isReadOnlyFile(abs))
        throw readOnlyTargetError(abs);
    const SaveTargetLock lock(abs, m_app && m_app->displayAlerts());
    writeXlsx(this, abs);
}

void Workbook::close(const QVariant &saveChanges)
{
    if (saveChanges.isValid() && !saveChanges.isNull()) {
        if (saveChanges.toBool())
            save();
    } else if (!m_saved && m_app && m_app->displayAlerts()) {
        MsgAnswer a = ui().messageBox(saveChangesQuestion(), alertTitle(), MsgButtons::YesNoCancel, MsgIcon::Exclamation);
        if (a == MsgAnswer::Cancel)
            throw VbError(1004, QStringLiteral("方法“Close”作用于对象“_Workbook”时失败"));
        if (a == MsgAnswer::Yes)
            save();
    }
    if (m_app)
        m_app->workbooks()->remove(this);
    else
        deleteLater();
}

QString Workbook::saveChangesQuestion() const
{
    QString text = QStringLiteral("是否保存对“%1”的更改？").arg(name());
    if (!m_fullName.isEmpty() && m_fileHoldsNothing && m_diskStamp.valid && diskStampOf(m_fullName) == m_diskStamp
        && !holdsNothing())
        text += QStringLiteral("\n\n磁盘上的文件“%1”还没有任何内容：这里的内容都还没有保存，选“否”将全部丢失。")
                    .arg(fx::shownPath(m_fullName));
    return text;
}

bool Workbook::holdsNothing(int headingRows) const
{
    for (const Worksheet *sheet : m_sheets) {
        if (sheet->isChartSheet() || !sheet->shapeList().isEmpty() || !sheetNotes(sheet).isEmpty())
            return false;
        for (const auto &row : sheet->rowMap())
            if (row.first > headingRows && !row.second.cells.empty())
                return false;
        if (sheet->fileData && !sheet->fileData->drawingRawAnchors.isEmpty())
            return false;
    }
    return true;
}

void Workbook::calculate()
{
    for (Worksheet *s : m_sheets)
        for (const auto &[r, row] : s->rowMap())
            for (const Cell &c : row.cells)
                if (c.hasFormula() && !c.isCurrent(m_generation))
                    s->cellValue(r, c.col);
}

bool Workbook::anyCellsCleared() const
{
    for (const Worksheet *s : m_sheets)
        if (s->m_clearedMany || !s->m_cleared.empty())
            return true;
    return false;
}

void Workbook::startGenerationRound()
{
    // The low 32 bits of the generation came round to 0, the mark of a stale
    // cell: every formula is stale, so no cell calculated 2^32 generations ago
    // reads as current.
    ++m_generation;
    for (Worksheet *s : m_sheets)
        for (const auto &[r, row] : s->rowMap())
            for (const Cell &c : row.cells)
                c.markStale();
}

void Workbook::reportCircularReference(const Worksheet *sheet, int row, int column) const
{
    const QString where = formula::sheetPrefix(sheet->name()) + columnLetters(column) + QString::number(row);
    if (m_reportedCycles.contains(where) || (m_app && !m_app->displayAlerts()))
        return;
    m_reportedCycles.insert(where);
    ui().messageBox(QStringLiteral("循环引用：单元格 %1 的公式直接或间接地引用了它自己的结果，循环中的单元格按 0 计算。请检查并改正这个公式。")
                        .arg(where),
                    alertTitle(), MsgButtons::OK, MsgIcon::Exclamation);
}

void Workbook::reportUnfollowedReferences(bool cellsMoved)
{
    if (!fileData || (m_app && !m_app->displayAlerts()))
        return;
    QStringList kinds;
    for (const QString &type : std::as_const(fileData->overrideTypes)) {
        // A form control's linked cell and list (its properties part) may
        // name their sheet, as a pivot table's source does.
        const QString kind = type.endsWith(QLatin1String(".table+xml")) && cellsMoved     ? QStringLiteral("表格")
                           : type.endsWith(QLatin1String(".pivotTable+xml"))             ? QStringLiteral("数据透视表")
                           : type == u"application/vnd.ms-excel.controlproperties+xml" ? QStringLiteral("表单控件")
                                                                                          : QString();
        if (!kind.isEmpty() && !kinds.contains(kind) && !m_reportedUnfollowed.contains(kind))
            kinds << kind;
    }
    if (kinds.isEmpty())
        return;
    m_reportedUnfollowed += kinds;
    ui().messageBox(QStringLiteral("“%1”中的%2不随插入、删除或剪切的单元格、重命名或删除的工作表移动，仍指向原来的单元格。"
                                   "请在电子表格程序中检查它们的区域。")
                        .arg(name(), kinds.join(QStringLiteral("和"))),
                    alertTitle(), MsgButtons::OK, MsgIcon::Exclamation);
}

bool Workbook::definesNames() const
{
    return fileData && std::any_of(fileData->workbookFragments.begin(), fileData->workbookFragments.end(), [](const auto &f) {
               return f.first == QLatin1String("definedNames") && !f.second.isEmpty();
           });
}

void Workbook::renameSheetReferences(const QString &oldName, const QString &newName)
{
    auto onSheet = [&](const formula::RefSpec &ref) { return ref.hasSheet && ref.sheet.compare(oldName, Qt::CaseInsensitive) == 0; };
    // A sheet deleted: a formula reading it through a defined name reads
    // nothing there now (marked before the names are rewritten), as one
    // reading it directly (marked below).
    const bool deleted = newName.isEmpty();
    if (deleted && definesNames())
        for (Worksheet *s : m_sheets)
            for (auto &[r, row] : s->rowMap())
                for (const Cell &c : row.cells) {
                    const formula::Expr *expr = c.hasFormula() ? c.sharedFormula()->expr() : nullptr;
                    if (!expr)
                        continue;
                    QList<formula::RefSpec> named;
                    formula::collectNameReferences(*expr, named, s);
                    if (std::any_of(named.begin(), named.end(), onSheet))
                        c.setChangedSinceRead(true);
                }
    // A reference, or a name written with its sheet ('1#楼'!rate), into the
    // sheet: renamed with it; when it goes, #REF! (#NAME? for the name).
    auto renamed = [&](bool &hasSheet, QString &sheet) {
        if (!hasSheet || sheet.compare(oldName, Qt::CaseInsensitive) != 0)
            return true;
        if (deleted) {
            hasSheet = false; // written #REF!, as a spreadsheet program writes a reference that lost its sheet
            return false;
        }
        sheet = newName;
        return true;
    };
    auto renamedName = [&](formula::NameSpec &n) { return renamed(n.hasSheet, n.sheet); };
    KeptReferenceEdit edit;
    edit.reference = [&](formula::RefSpec &ref, const Worksheet *) { return renamed(ref.hasSheet, ref.sheet); };
    edit.name = renamedName;
    rewriteKeptReferences(this, edit);
    reportUnfollowedReferences(false);
    for (Worksheet *s : m_sheets) {
        for (auto &[r, row] : s->rowMap()) {
            for (Cell &c : row.cells) {
                if (!c.hasFormula() || !formula::mayReferToSheet(c.sharedFormula()->text(), oldName))
                    continue;
                const QString old = c.formula();
                QString f = formula::rewriteReferences(
                    old, [&](formula::RefSpec &ref) { return renamed(ref.hasSheet, ref.sheet); }, renamedName);
                if (f != old) {
                    s->setFormulaAt(r, c, f);
                    // What it read went with the sheet: it gives another
                    // figure now (#REF!, or the next program's), also where
                    // the engine does not evaluate it.
                    if (deleted)
                        c.setChangedSinceRead(true);
                }
            }
        }
    }
}

QStringList Workbook::followMovedCells(Worksheet *from, const Area &source, Worksheet *to, const Area &target,
                                       const QHash<QPair<int, int>, QString> &movedFormulas)
{
    const int dr = target.top - source.top, dc = target.left - source.left;
    auto names = [](const QString &a, const Worksheet *s) { return a.compare(s->name(), Qt::CaseInsensitive) == 0; };
    // Whether a reference into the source sheet lies wholly inside the cut
    // area: whole columns (rows) only when whole columns (rows) were cut.
    const bool columnsCut = source.top == 1 && source.bottom == kMaxRows, rowsCut = source.left == 1 && source.right == kMaxColumns;
    auto inside = [&](const formula::RefSpec &ref) {
        const bool columnsIn = std::min(ref.c1, ref.c2) >= source.left && std::max(ref.c1, ref.c2) <= source.right;
        const bool rowsIn = std::min(ref.r1, ref.r2) >= source.top && std::max(ref.r1, ref.r2) <= source.bottom;
        if (ref.wholeColumns)
            return columnsCut && columnsIn;
        if (ref.wholeRows)
            return rowsCut && rowsIn;
        return rowsIn && columnsIn;
    };
    auto shift = [&](formula::RefSpec &ref) {
        if (!ref.wholeColumns) {
            ref.r1 += dr;
            ref.r2 += dr;
        }
        if (!ref.wholeRows) {
            ref.c1 += dc;
            ref.c2 += dc;
        }
    };
    // `on`: the sheet whose formula it is; `own`: the sheet it was written on.
    auto follow = [&](formula::RefSpec &ref, const Worksheet *on, const Worksheet *own) {
        const bool intoSource = ref.hasSheet ? names(ref.sheet, from) : own == from;
        if (intoSource && inside(ref)) {
            shift(ref);
            // Written with its sheet's name, it keeps one (a copy of its
            // sheet then still reads these cells, as before the cut).
            ref.hasSheet = on != to || ref.hasSheet;
            ref.sheet = ref.hasSheet ? to->name() : QString();
        } else if (!ref.hasSheet && on != own) {
            ref.hasSheet = true;
            ref.sheet = own->name();
        }
        return true;
    };
    // A defined name over cut cells goes with them; its references name their sheet.
    auto nameFollows = [&](const formula::RefSpec &ref) { return ref.hasSheet && names(ref.sheet, from) && inside(ref); };
    const bool namesDefined = definesNames();
    for (Worksheet *s : m_sheets)
        for (auto &[r, row] : s->rowMap())
            for (Cell &c : row.cells) {
                const bool pasted = s == to && r >= target.top && r <= target.bottom && c.col >= target.left && c.col <= target.right;
                if (!c.hasFormula() || pasted)
                    continue;
                // ROW(rate) now names the cell's new place (looked at before the names move below).
                if (const formula::Expr *expr = namesDefined ? c.sharedFormula()->expr() : nullptr) {
                    QList<formula::RefSpec> named;
                    formula::collectNameReferences(*expr, named, s);
                    if (std::any_of(named.cbegin(), named.cend(), nameFollows))
                        Worksheet::noteRepositioned(c, dr != 0, dc != 0);
                }
                const QString old = c.formula();
                const QString f = formula::rewriteReferences(old, [&](formula::RefSpec &ref) { return follow(ref, s, s); });
                if (f != old) {
                    s->setFormulaAt(r, c, f);
                    Worksheet::noteRepositioned(c, dr != 0, dc != 0); // ROW(A5) now names the cell's new place
                }
                c.markStale();
            }
    // A moved formula reading a name of its sheet's own scope ("=A2*rate")
    // keeps reading that sheet's name on another sheet ('1#楼'!rate).
    auto ownNameFollows = [&](formula::NameSpec &n) {
        if (!n.hasSheet && to != from && formula::hasOwnName(from, n.name)) {
            n.hasSheet = true;
            n.sheet = from->name();
        }
        return true;
    };
    for (auto it = movedFormulas.begin(); it != movedFormulas.end(); ++it) {
        const int r = it.key().first + dr, col = it.key().second + dc;
        if (r < 1 || r > kMaxRows || col < 1 || col > kMaxColumns)
            continue;
        Cell &c = to->cellAt(r, col);
        to->setFormulaAt(r, c, formula::rewriteReferences(it.value(), [&](formula::RefSpec &ref) { return follow(ref, to, from); }, ownNameFollows));
    }
    // What the workbook keeps outside the cells follows as the references of
    // formulas do; an element of the source sheet (a conditional format, a
    // validation, a hyperlink, the auto filter) moves with the cells when it
    // lies wholly inside them on their sheet, and stays where it was, told to
    // the user, when it covers cells cut to another sheet or only some of it
    // was cut.
    QList<QPair<SheetElement, QList<Area>>> stayed; // the elements that stayed, with their cells
    KeptReferenceEdit edit;
    edit.movedSheet = from;
    edit.movedCells = source;
    edit.reference = [&](formula::RefSpec &ref, const Worksheet *own) {
        if (!own) {
            if (nameFollows(ref)) {
                shift(ref);
                ref.sheet = to->name();
            }
            return true;
        }
        // A reference written with its sheet's name keeps one (a sparkline's range).
        const bool named = ref.hasSheet;
        follow(ref, own, own);
        if (named && !ref.hasSheet) {
            ref.hasSheet = true;
            ref.sheet = own->name();
        }
        return true;
    };
    const QList<Area> cut{source};
    // The hyperlinks of cells cut to another sheet are copied there (and go
    // from here below); false when one could not be.
    const bool linksCopied = from != to && copySheetHyperlinks(from, source, to, target);
    // What becomes of an element over cut cells: the part over them goes with them.
    auto movedParts = [&](const QList<Area> &areas, const Worksheet *own, SheetElement element) -> QList<ElementPart> {
        const auto [top, left] = firstCellOf(areas);
        const ElementPart unchanged{areas, top, left};
        if (own != from)
            return {unchanged};
        const QList<Area> outside = areasMinus(areas, cut);
        // The cells pasted over on the sheet lose their links.
        if (element == SheetElement::Hyperlink && from == to && outside == areas && areasMinus(areas, {target}) != areas)
            return {};
        if (outside == areas)
            return {unchanged};
        const QList<Area> over = areasMinus(areas, outside);
        // A hyperlink or the auto filter over more than the cut cells stays,
        // as in a spreadsheet program; one wholly inside moves with them on
        // their sheet (a link copied to another sheet goes from here).
        if (element == SheetElement::Hyperlink && outside.isEmpty() && from != to && linksCopied)
            return {};
        if (element == SheetElement::Hyperlink || element == SheetElement::AutoFilter) {
            if (outside.isEmpty() && from != to)
                stayed.append({element, areas});
            if (!outside.isEmpty() || from != to)
                return {unchanged};
        }
        // A conditional format or a validation over some of them is split
        // there: the part over the cut cells goes with them, its formulas
        // reading as from its new first cell.
        QList<ElementPart> parts;
        if (!outside.isEmpty()) {
            const auto [r, c] = firstCellOf(outside);
            parts.append(ElementPart{outside, r, c});
        }
        QList<Area> moved;
        for (const Area &a : over)
            moved.append(Area{a.top + dr, a.left + dc, a.bottom + dr, a.right + dc});
        // Its references follow the cut as formulas do; the relative parts
        // of one over cells that stayed keep reading from where its cells
        // are (a row's highlight reads the row it landed on, as LibreOffice
        // pastes it), on the sheet they landed on; a reference all absolute
        // keeps reading its cell.
        const auto [r, c] = firstCellOf(over);
        ElementPart part{moved, r, c, from != to ? to : nullptr};
        part.reference = [&](formula::RefSpec &ref) {
            const bool named = ref.hasSheet;
            const bool followed = ref.hasSheet ? names(ref.sheet, from) && inside(ref) : inside(ref);
            const bool relative = (!ref.wholeColumns && !(ref.absR1 && ref.absR2)) || (!ref.wholeRows && !(ref.absC1 && ref.absC2));
            follow(ref, to, from);
            if (!followed) {
                if (!ref.wholeColumns) {
                    ref.r1 += ref.absR1 ? 0 : dr;
                    ref.r2 += ref.absR2 ? 0 : dr;
                }
                if (!ref.wholeRows) {
                    ref.c1 += ref.absC1 ? 0 : dc;
                    ref.c2 += ref.absC2 ? 0 : dc;
                }
                if (!named && relative) {
                    ref.hasSheet = false;
                    ref.sheet.clear();
                }
            }
            if (named && !ref.hasSheet) {
                ref.hasSheet = true;
                ref.sheet = to->name();
            }
            return true;
        };
        parts.append(part);
        return parts;
    };
    edit.areas = [&](const QList<Area> &areas, const Worksheet *own, SheetElement element) -> QList<ElementPart> {
        QList<ElementPart> parts = movedParts(areas, own, element);
        // The cells pasted over take the cut cells' formats and checks, and
        // lose their own (the part that came with the cut cells lands there).
        if ((element == SheetElement::ConditionalFormat || element == SheetElement::Validation) && own == to)
            for (qsizetype i = 0; i < parts.size(); ++i) {
                ElementPart &p = parts[i];
                if ((p.sheet && p.sheet != to) || p.reference)
                    continue;
                const QList<Area> rest = areasMinus(p.areas, {target});
                if (rest == p.areas)
                    continue;
                if (rest.isEmpty()) {
                    parts.removeAt(i--);
                    continue;
                }
                p.areas = rest;
                std::tie(p.fromRow, p.fromColumn) = firstCellOf(rest);
            }
        return parts;
    };
    edit.keptAsRead = [&](SheetElement element, const QList<Area> &cells) { stayed.append({element, cells}); };
    rewriteKeptReferences(this, edit);
    touch();
    reportUnfollowedReferences(true);
    // Each element that stayed, named with its cells: "迷你图（L!K5）".
    const std::map<SheetElement, const char *> words = {
        {SheetElement::ConditionalFormat, "条件格式"}, {SheetElement::Validation, "数据有效性"}, {SheetElement::Hyperlink, "超链接"},
        {SheetElement::AutoFilter, "自动筛选"},        {SheetElement::Sparkline, "迷你图"},
        {SheetElement::PrintArea, "打印区域"},         {SheetElement::ProtectedRange, "保护区域"}};
    QStringList named;
    for (const auto &[element, cells] : stayed) {
        QStringList areas;
        for (const Area &a : cells)
            areas << formula::refText(formula::areaRef(a));
        const QString text = QStringLiteral("%1（%2%3）").arg(QString::fromUtf8(words.at(element)), formula::sheetPrefix(from->name()),
                                                             areas.join(QLatin1Char(' ')));
        if (!named.contains(text))
            named << text;
    }
    return named;
}

// ---------------------------------------------------------------- Workbooks

Workbooks::Workbooks(Application *app) : QObject(app), m_app(app) {}

Workbooks::~Workbooks() = default;

Workbook *Workbooks::item(int index) const
{
    if (index < 1 || index > m_books.size())
        throw VbError::standard(9);
    return m_books[index - 1];
}

Workbook *Workbooks::find(const QString &name) const
{
    for (Workbook *b : m_books)
        if (b->name().compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

Workbook *Workbooks::item(const QString &name) const
{
    Workbook *b = find(name);
    if (!b)
        throw VbError::standard(9);
    return b;
}

Workbook *Workbooks::add()
{
    auto *b = new Workbook(m_app);
    b->m_defaultName = QStringLiteral("工作簿%1").arg(nextBookNumber());
    for (int i = 1; i <= 3; ++i) {
        auto *s = new Worksheet(b, QStringLiteral("Sheet%1").arg(i));
        b->insertSheet(i - 1, s);
    }
    b->setActiveSheet(b->sheets().first());
    b->m_saved = true;
    m_books.append(b);
    m_app->setActiveWorkbook(b);
    return b;
}

Workbook *Workbooks::open(const QString &fileName, bool readOnly)
{
    QString abs = QFileInfo(QDir::fromNativeSeparators(fileName)).absoluteFilePath();
    for (Workbook *b : m_books)
        if (!b->m_fullName.isEmpty() && QFileInfo(b->m_fullName).absoluteFilePath() == abs) {
            b->activate();
            return b;
        }
    QString name = QFileInfo(abs).fileName();
    for (Workbook *b : m_books)
        if (b->name().compare(name, Qt::CaseInsensitive) == 0)
            throw VbError(1004, QStringLiteral("不能同时打开两个名称均为“%1”的文档，即使它们位于不同的文件夹中。").arg(name));
    // A workbook another running program has open for editing is opened
    // read-only when the user (or, without alerts, the macro) does not insist.
    bool locked = false, inUseElsewhere = false;
    // A file the user may not write opens read-only (no lock, no question),
    // as a spreadsheet program opens one: its Save goes to Save As.
    if (!readOnly && fx::isReadOnlyFile(abs))
        readOnly = true;
    if (!readOnly) {
        LockOwner who;
        switch (takeWorkbookLock(abs, &who)) {
        case LockResult::Taken: locked = true; break;
        case LockResult::NotPossible: break;
        case LockResult::HeldByOther: {
            inUseElsewhere = readOnly = true;
            if (!m_app->displayAlerts())
                break;
            if (who.possiblyStale) {
                // As a spreadsheet program asks about a lock its holder may have left behind.
                const MsgAnswer a = ui().messageBox(
                    QStringLiteral("“%1”正由另一个程序打开编辑%2。\n\n若您确定没有程序在编辑它，可以删除锁定文件后照常打开编辑。\n"
                                   "（选“是”以只读方式打开；选“否”删除锁定文件并照常打开编辑；选“取消”不打开。）")
                        .arg(name, lockOwnerNote(who)),
                    alertTitle(), MsgButtons::YesNoCancel, MsgIcon::Exclamation);
                if (a == MsgAnswer::No && takeOverStaleLock(abs, who) == LockResult::Taken) {
                    locked = true;
                    inUseElsewhere = readOnly = false;
                } else if (a != MsgAnswer::Yes) {
                    throw VbError(1004, QStringLiteral("没有打开“%1”：它正由另一个程序编辑。").arg(name));
                }
                break;
            }
            const MsgAnswer a = ui().messageBox(
                QStringLiteral("“%1”正由另一个程序打开编辑%2。\n\n两个程序都修改并保存时，先保存的修改会丢失。"
                               "是否以只读方式打开？\n（选“是”以只读方式打开，修改后可用“另存为”换一个名称保存；选“否”不打开。）")
                    .arg(name, lockOwnerNote(who)),
                alertTitle(), MsgButtons::YesNo, MsgIcon::Exclamation);
            if (a != MsgAnswer::Yes)
                throw VbError(1004, QStringLiteral("没有打开“%1”：它正由另一个程序编辑。").arg(name));
            break;
        }
        }
    }
    auto *b = new Workbook(m_app);
    if (locked)
        b->m_lockedFile = abs; // released by the book, also when the read below fails
    const Workbook::DiskStamp stamp = Workbook::diskStampOf(abs); // as read: taken before the reading
    try {
        readXlsx(b, abs);
    } catch (...) {
        delete b;
        throw;
    }
    b->m_fullName = abs;
    b->m_diskStamp = stamp;
    b->m_fileHoldsNothing = b->holdsNothing();
    b->m_saved = true;
    b->m_readOnly = readOnly;
    b->m_inUseElsewhere = inUseElsewhere;
    m_books.append(b);
    m_app->setActiveWorkbook(b);
    return b;
}

void Workbooks::close()
{
    const auto books = m_books;
    for (Workbook *b : books)
        remove(b);
}

void Workbooks::remove(Workbook *book)
{
    if (!m_books.removeOne(book))
        return;
    m_app->workbookClosed(book);
    delete book;
}

void Workbook::printOut(int from, int to, int copies, bool preview, bool collate)
{
    QList<Worksheet *> shown;
    for (Worksheet *s : m_sheets)
        if (s->visible() == xlSheetVisible)
            shown.append(s);
    if (!shown.isEmpty())
        printSheets(shown, from, to, copies, preview, collate);
}

} // namespace fx::excel
