#include "platform/excel/worksheet.h"
#include "platform/excel/alert_title.h"
#include "platform/excel/shape.h"
#include "platform/excel/sheet_print.h"
#include "platform/excel/application.h"
#include "platform/excel/formula.h"
#include "platform/excel/workbook.h"
#include "platform/excel/drawing_xml.h"
#include "platform/excel/xlsx.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <QBuffer>
#include <QSet>
#include <algorithm>
#include <unordered_map>

namespace fx::excel {

namespace {
thread_local int g_depth = 0;
thread_local bool g_ordered = false; // inside evaluateInOrder: cells read are calculated already
// Set when the cells read since the formula being calculated began include one
// changed since the file was read (Cell::changedSinceRead).
thread_local bool g_readChanged = false;
// Set when they include a formula whose figure the engine does not know
// (Cell::isOutdated, Cell::restsOnUnknown).
thread_local bool g_readUnknown = false;

bool figureUnknown(const Cell &c)
{
    return c.isOutdated() || c.restsOnUnknown();
}
constexpr size_t kMaxClearedAreas = 4096;
constexpr int kMaxDepth = 250;
} // namespace

Worksheet::Worksheet(Workbook *book, const QString &name, Type type)
    : QObject(book), m_workbook(book), m_name(name), m_type(type)
{
}

Worksheet::~Worksheet() = default;

Application *Worksheet::application() const { return m_workbook ? m_workbook->application() : nullptr; }

static bool validSheetName(const QString &name)
{
    if (name.isEmpty() || name.size() > 31 || name.startsWith('\'') || name.endsWith('\''))
        return false;
    for (QChar c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            return false;
    return true;
}

void Worksheet::setName(const QString &name)
{
    if (name == m_name)
        return;
    if (!validSheetName(name))
        throw VbError(1004, QStringLiteral("工作表名称“%1”无效。").arg(name));
    if (m_workbook) {
        Worksheet *other = m_workbook->findSheet(name);
        if (other && other != this)
            throw VbError(1004, QStringLiteral("不能将工作表重命名为与其他工作表相同的名称。"));
        QString old = m_name;
        m_name = name;
        m_workbook->renameSheetReferences(old, name);
        m_workbook->touch();
    } else
        m_name = name;
}

int Worksheet::index() const { return m_workbook ? int(m_workbook->sheets().indexOf(const_cast<Worksheet *>(this))) + 1 : 0; }

void Worksheet::setVisible(int state)
{
    if (state == 1 || state == -1 || state == xlSheetVisible)
        state = xlSheetVisible;
    if (state != xlSheetVisible && m_workbook) {
        int visibleCount = 0;
        for (Worksheet *s : m_workbook->sheets())
            if (s->visible() == xlSheetVisible)
                ++visibleCount;
        if (visibleCount <= 1 && m_visible == xlSheetVisible)
            throw VbError(1004, QStringLiteral("工作簿中至少要含有一张可视工作表。"));
    }
    m_visible = state;
    if (m_workbook)
        m_workbook->touch();
}

Range Worksheet::cells(int row, int column)
{
    if (row < 1 || column < 1 || row > kMaxRows || column > kMaxColumns)
        throw VbError(1004, QStringLiteral("应用程序定义或对象定义错误"));
    return Range(this, Area{row, column, row, column});
}

Range Worksheet::cells() { return Range(this, Area{1, 1, kMaxRows, kMaxColumns}); }

static QList<Area> parseAddress(const QString &address, QString *sheetName = nullptr)
{
    QList<Area> out;
    const QStringList parts = address.split(',', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QList<formula::Token> toks;
        if (!formula::tokenize(part.trimmed(), toks))
            return {};
        toks.erase(std::remove_if(toks.begin(), toks.end(),
                                  [](const formula::Token &t) { return t.kind == formula::TokKind::Space; }),
                   toks.end());
        if (toks.size() != 1 || toks[0].kind != formula::TokKind::Ref)
            return {};
        const formula::RefSpec &r = toks[0].ref;
        if (r.hasSheet) {
            if (!sheetName)
                return {};
            *sheetName = r.sheet;
        }
        out.append(Area{std::min(r.r1, r.r2), std::min(r.c1, r.c2), std::max(r.r1, r.r2), std::max(r.c1, r.c2)});
    }
    return out;
}

Range Worksheet::range(const QString &address)
{
    QList<Area> areas = parseAddress(address);
    if (areas.isEmpty())
        throw VbError(1004, QStringLiteral("方法“Range”作用于对象“_Worksheet”时失败"));
    return Range(this, areas);
}

Range Worksheet::range(const Range &first, const Range &last)
{
    if (first.isNull() || last.isNull())
        throw VbError(1004, QStringLiteral("方法“Range”作用于对象“_Worksheet”时失败"));
    Area a = first.firstArea();
    for (const Area &x : first.areaList() + last.areaList()) {
        a.top = std::min(a.top, x.top);
        a.left = std::min(a.left, x.left);
        a.bottom = std::max(a.bottom, x.bottom);
        a.right = std::max(a.right, x.right);
    }
    return Range(this, a);
}

Range Worksheet::usedRange()
{
    Area a;
    if (!usedBounds(a))
        return Range(this, Area{1, 1, 1, 1});
    return Range(this, a);
}

Range Worksheet::rows() { return cells(); }
Range Worksheet::rows(int index) { return Range(this, Area{index, 1, index, kMaxColumns}); }
Range Worksheet::columns() { return cells(); }
Range Worksheet::columns(int index) { return Range(this, Area{1, index, kMaxRows, index}); }

void Worksheet::select(bool replace)
{
    (void)replace; // one sheet is selected at a time: selecting makes it the active sheet
    activate();
}

void Worksheet::activate()
{
    if (!m_workbook)
        throw VbError(424, QStringLiteral("要求对象"));
    if (m_visible != xlSheetVisible)
        throw VbError(1004, QStringLiteral("方法“Activate”作用于对象“_Worksheet”时失败"));
    m_workbook->activate();
    m_workbook->setActiveSheet(this);
}

void Worksheet::deleteSheet()
{
    if (!m_workbook)
        throw VbError(424, QStringLiteral("要求对象"));
    int visibleCount = 0;
    for (Worksheet *s : m_workbook->sheets())
        if (s->visible() == xlSheetVisible && s != this)
            ++visibleCount;
    if (visibleCount == 0)
        throw VbError(1004, QStringLiteral("工作簿中至少要含有一张可视工作表。"));
    Application *app = application();
    if (app && app->displayAlerts()) {
        bool hasData = !m_rows.empty();
        if (hasData) {
            MsgAnswer a = ui().messageBox(QStringLiteral("选定的工作表将被永久删除。\n• 若要删除选定的工作表，请单击“删除”。\n• 若要取消删除，请单击“取消”。"),
                                          alertTitle(), MsgButtons::OKCancel, MsgIcon::Exclamation, MsgDefault::Second);
            if (a != MsgAnswer::OK)
                return;
        }
    }
    Workbook *book = m_workbook;
    QString name = m_name;
    book->removeSheet(this);
    book->renameSheetReferences(name, QString());
    book->touch();
}

void Worksheet::detach()
{
    m_workbook = nullptr;
    setParent(nullptr);
    deleteLater();
}

Worksheet *Worksheet::copy(Worksheet *before, Worksheet *after)
{
    if (!m_workbook)
        throw VbError(424, QStringLiteral("要求对象"));
    Workbook *book = m_workbook;
    if (before && before->workbook())
        book = before->workbook();
    else if (after && after->workbook())
        book = after->workbook();
    Workbook *target = book;
    if (!before && !after) {
        // Copy without a place: into a new workbook.
        target = application()->workbooks()->add();
        while (target->sheetsCount() > 0) {
            Worksheet *s = target->sheets().first();
            target->removeSheet(s);
        }
    }
    QString base = m_name;
    QString name = target->findSheet(base) ? target->uniqueSheetName(base) : base;
    auto *copy = new Worksheet(target, name, m_type);
    copy->m_rows = m_rows;
    copy->m_columns = m_columns;
    copy->m_merges = m_merges;
    copy->m_selection = m_selection;
    copy->m_activeRow = m_activeRow;
    copy->m_activeColumn = m_activeColumn;
    copy->m_defaultRowHeight = m_defaultRowHeight;
    copy->m_defaultColumnWidth = m_defaultColumnWidth;
    copy->m_visible = xlSheetVisible;
    copy->m_pageSetup = m_pageSetup;
    copy->m_pageSetup.otherSetupAttributes.clear();   // may name the sheet part's relationships
    for (Shape *sh : m_shapes) {
        Shape *c = sh->cloneTo(copy);
        copy->m_shapes.append(c);
        copy->m_lastShapeId = std::max(copy->m_lastShapeId, c->id());
    }
    if (fileData) {
        copy->fileData = copySheetFileData(*fileData);
        pointSparklinesAtCopy(*copy->fileData, m_name, name);
        // Charts and the like come along within the workbook, whose package holds their parts.
        if (target == m_workbook && m_workbook->fileData)
            copyKeptDrawing(*m_workbook->fileData, *fileData, *copy->fileData);
    }
    if (target != m_workbook) {
        // Styles belong to the workbook: translate the indices.
        QHash<quint32, quint32> map;
        auto tr = [&](quint32 s) {
            auto it = map.find(s);
            if (it != map.end())
                return it.value();
            quint32 n = target->styles().intern(m_workbook->styles().at(s));
            map.insert(s, n);
            return n;
        };
        for (auto &[r, row] : copy->m_rows) {
            row.style = tr(row.style);
            for (Cell &c : row.cells) {
                c.style = tr(c.style);
                c.markStale();
            }
        }
        for (auto &[c, col] : copy->m_columns)
            col.style = tr(col.style);
    } else {
        for (auto &[r, row] : copy->m_rows)
            for (const Cell &c : row.cells)
                c.markStale();
    }
    int pos = before ? before->index() - 1 : after ? after->index() : target->sheetsCount();
    target->insertSheet(pos, copy);
    if (target == m_workbook)
        copyDefinedNames(target, this, copy);
    target->setActiveSheet(copy);
    target->activate();
    target->touch();
    return copy;
}

void Worksheet::paste(const Range &destination)
{
    Range dest = destination;
    if (dest.isNull()) {
        dest = Range(this, Area{m_activeRow, m_activeColumn, m_activeRow, m_activeColumn});
        if (!m_selection.isEmpty())
            dest = Range(this, m_selection.first());
    }
    Application *app = application();
    const bool outside = app && app->clipboardReplacedOutside();
    if (app && (outside || (!app->clipboardShape() && app->clipboard().source.isNull()))) {
        pasteDesktopClipboard(dest);
        return;
    }
    if (app && app->clipboardShape()) {
        if (isChartSheet())
            throw VbError(1004, QStringLiteral("Worksheet 类的 Paste 方法无效"));
        Shape *c = app->clipboardShape()->cloneTo(this);
        c->setName(QString());
        Range at = dest.cells(1, 1);
        c->setLeft(at.left());
        c->setTop(at.top());
        addShapeObject(c);
        c->select();
        if (m_workbook)
            m_workbook->touch();
        return;
    }
    dest.pasteSpecial(xlPasteAll);
}

void Worksheet::pasteDesktopClipboard(const Range &dest)
{
    if (isChartSheet())
        throw VbError(1004, QStringLiteral("Worksheet 类的 Paste 方法无效"));
    const QImage image = ui().clipboardImage();
    if (!image.isNull()) {
        // A picture copied in another program: a PNG picture at the cell, its size
        // from the image's pixels at 96 per inch.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        Range at = dest.cells(1, 1);
        Shape *pic = Shapes(this).addPicture(png, QStringLiteral("png"), at.left(), at.top(), image.width() * 0.75,
                                             image.height() * 0.75);
        pic->select();
        return;
    }
    const QString text = ui().clipboardText();
    if (text.isEmpty())
        throw VbError(1004, QStringLiteral("Worksheet 类的 Paste 方法无效"));
    // Text: a row a line, cells separated by tabs, each typed into its cell.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    const Area a = dest.firstArea();
    int widest = 1;
    QList<QStringList> rows;
    QList<Area> written;                        // the cells typed into
    for (int i = 0; i < lines.size() && a.top + i <= kMaxRows; ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        rows.append(line.split(QLatin1Char('\t')));
        widest = std::max(widest, int(rows.back().size()));
        for (int j = 0; j < rows.back().size() && a.left + j <= kMaxColumns; ++j)
            if (!rows.back()[j].isEmpty())
                written.append(Area{a.top + i, a.left + j, a.top + i, a.left + j});
    }
    // Typing into part of an array is refused before any cell is written.
    releaseArrays(written);
    for (const Area &cell : written)
        this->cells(cell.top, cell.left).setValue(rows[cell.top - a.top][cell.left - a.left]);
    setSelection({Area{a.top, a.left, std::min(kMaxRows, a.top + int(lines.size()) - 1), std::min(kMaxColumns, a.left + widest - 1)}},
                 a.top, a.left);
}

Shapes Worksheet::shapes() { return Shapes(this); }
Shapes Worksheet::pictures() { return Shapes(this, true); }

void Worksheet::addShapeObject(Shape *shape)
{
    shape->attachTo(this);
    if (shape->id() <= 0 || std::any_of(m_shapes.begin(), m_shapes.end(), [&](Shape *o) { return o->id() == shape->id(); }))
        shape->setId(m_lastShapeId + 1);
    m_lastShapeId = std::max(m_lastShapeId, shape->id());
    if (shape->name().isEmpty()) {
        QString base = shape->type() == msoPicture ? QStringLiteral("Picture")
                     : shape->type() == msoLine ? QStringLiteral("Line")
                     : shape->type() == msoTextBox ? QStringLiteral("TextBox")
                     : shape->autoShapeType() == msoShapeOval ? QStringLiteral("Oval") : QStringLiteral("Rectangle");
        int n = shape->id();
        auto taken = [&](const QString &nm) {
            return std::any_of(m_shapes.begin(), m_shapes.end(), [&](Shape *o) { return o->name() == nm; });
        };
        while (taken(base + ' ' + QString::number(n)))
            ++n;
        shape->setName(base + ' ' + QString::number(n));
    }
    m_shapes.append(shape);
}

void Worksheet::removeShape(Shape *shape)
{
    if (!m_shapes.removeOne(shape))
        return;
    if (m_selectedShape == shape) {
        m_selectedShape = nullptr;
        // The selection goes back to the active cell.
        m_selection = {Area{m_activeRow, m_activeColumn, m_activeRow, m_activeColumn}};
    }
    delete shape;
    if (m_workbook)
        m_workbook->touch();
}

Shape *Worksheet::selectedShape() const { return m_selectedShape.data(); }
void Worksheet::setSelectedShape(Shape *shape) { m_selectedShape = shape; }

void Worksheet::setSelection(const QList<Area> &areas, int activeRow, int activeColumn)
{
    m_selection = areas;
    m_selectedShape = nullptr;
    m_activeRow = activeRow;
    m_activeColumn = activeColumn;
}

// ---------------------------------------------------------------- cell store

static std::vector<Cell>::iterator lowerCol(std::vector<Cell> &v, int column)
{
    return std::lower_bound(v.begin(), v.end(), column, [](const Cell &c, int col) { return c.col < col; });
}

const Cell *Worksheet::findCell(int row, int column) const
{
    auto it = m_rows.find(row);
    if (it == m_rows.end())
        return nullptr;
    const auto &v = it->second.cells;
    auto c = std::lower_bound(v.begin(), v.end(), column, [](const Cell &c, int col) { return c.col < col; });
    if (c == v.end() || c->col != column)
        return nullptr;
    return &*c;
}

Cell &Worksheet::cellAt(int row, int column)
{
    RowData &rd = m_rows[row];
    auto it = lowerCol(rd.cells, column);
    if (it != rd.cells.end() && it->col == column)
        return *it;
    Cell c;
    c.col = column;
    c.style = styleAt(row, column);
    it = rd.cells.insert(it, std::move(c));
    return *it;
}

void Worksheet::setFormulaAt(int row, Cell &cell, QStringView text)
{
    // The same text as above ("=2*$I$2" down a page), or the one above moved down a row.
    const Cell *above = row > 1 ? findCell(row - 1, cell.col) : nullptr;
    if (above && above->hasFormula() && (cell.shareFormula(*above, 0, 0, text) || cell.shareFormula(*above, 1, 0, text)))
        return;
    cell.setFormula(text);
}

void Worksheet::removeCell(int row, int column)
{
    auto rit = m_rows.find(row);
    if (rit == m_rows.end())
        return;
    auto &v = rit->second.cells;
    auto it = lowerCol(v, column);
    if (it != v.end() && it->col == column) {
        if (!it->isEmpty())
            noteCleared(Area{row, column, row, column});
        v.erase(it);
    }
    if (rit->second.empty())
        m_rows.erase(rit);
}

quint32 Worksheet::styleAt(int row, int column) const
{
    auto it = m_rows.find(row);
    if (it != m_rows.end()) {
        const auto &v = it->second.cells;
        auto c = std::lower_bound(v.begin(), v.end(), column, [](const Cell &c, int col) { return c.col < col; });
        if (c != v.end() && c->col == column)
            return c->style;
        if (it->second.customStyle)
            return it->second.style;
    }
    auto ci = m_columns.find(column);
    if (ci != m_columns.end() && ci->second.customStyle)
        return ci->second.style;
    return 0;
}

void Worksheet::noteRepositioned(const Cell &cell, bool rows, bool columns)
{
    if (!cell.hasFormula() || cell.changedSinceRead())
        return;
    const QStringView text = cell.sharedFormula()->text();
    if (!(rows && text.contains(QLatin1String("ROW"), Qt::CaseInsensitive))
        && !(columns && text.contains(QLatin1String("COLUMN"), Qt::CaseInsensitive)))
        return;
    if (const formula::Expr *expr = cell.sharedFormula()->expr(); expr && formula::readsPosition(*expr, rows, columns))
        cell.setChangedSinceRead(true);
}

void Worksheet::noteCleared(const Area &area)
{
    if (m_clearedMany)
        return;
    m_cleared.push_back(area);
    m_clearedMany = m_cleared.size() > kMaxClearedAreas;
}

bool Worksheet::clearedSinceRead(const Area &a) const
{
    if (m_clearedMany)
        return true;
    for (const Area &c : m_cleared) {
        const Area both{std::max(a.top, c.top), std::max(a.left, c.left), std::min(a.bottom, c.bottom), std::min(a.right, c.right)};
        if (both.top > both.bottom || both.left > both.right)
            continue;
        // Cleared where no cell stands now.
        qint64 cells = 0;
        for (auto rit = m_rows.lower_bound(both.top); rit != m_rows.end() && rit->first <= both.bottom; ++rit)
            for (const Cell &cell : rit->second.cells)
                if (cell.col >= both.left && cell.col <= both.right)
                    ++cells;
        if (cells < qint64(both.rows()) * both.columns())
            return true;
    }
    return false;
}

namespace {

// Whether the cells a formula refers to (through defined names too) hold a
// value changed since the file was read: reads them (calculating stale
// formulas among them, which note their own marks) and looks for cells cleared.
bool readsChangedCells(const Worksheet *sheet, const formula::Expr &expr, int dRows, int dColumns, bool readAll)
{
    QList<formula::RefSpec> refs;
    formula::collectReferences(expr, refs, dRows, dColumns, sheet);
    for (const formula::RefSpec &ref : refs) {
        const Worksheet *s = sheet;
        if (ref.hasSheet)
            s = sheet->workbook() ? sheet->workbook()->findSheet(ref.sheet) : nullptr;
        if (!s)
            continue;
        const Area a{std::min(ref.r1, ref.r2), std::min(ref.c1, ref.c2), std::max(ref.r1, ref.r2), std::max(ref.c1, ref.c2)};
        if (s->clearedSinceRead(a))
            return true;
        if (!readAll)
            continue;
        const auto &rows = s->rowMap();
        for (auto rit = rows.lower_bound(a.top); rit != rows.end() && rit->first <= a.bottom; ++rit)
            for (const Cell &c : rit->second.cells) {
                if (c.col < a.left || c.col > a.right)
                    continue;
                if (c.hasFormula() || c.isArrayMember())
                    s->cellValue(rit->first, c.col); // calculates it, which sets its mark
                if (c.changedSinceRead())
                    return true;
            }
    }
    return false;
}

// Caches a calculated value; the cell's mark is what its calculation found, not the write's.
void storeCalculated(const Cell *cell, const QVariant &v, bool changed, quint64 gen)
{
    cell->setValue(v);
    cell->setChangedSinceRead(changed);
    cell->markCurrent(gen);
}

// Writes the elements of an array formula's result (row by row over area,
// its first cell left out) to the cells of its extent that still belong to
// it; without elements every such cell shows whole (the formula's error).
void storeArrayElements(const Worksheet *sheet, const Area &area, const std::vector<QVariant> &elements,
                        const QVariant &whole, bool changed)
{
    const auto &rows = sheet->rowMap();
    for (auto rit = rows.lower_bound(area.top); rit != rows.end() && rit->first <= area.bottom; ++rit)
        for (const Cell &c : rit->second.cells) {
            if (c.col < area.left || c.col > area.right || !c.isArrayMember())
                continue;
            const size_t i = size_t(rit->first - area.top) * size_t(area.columns()) + size_t(c.col - area.left);
            c.setValue(i < elements.size() ? elements[i] : whole);
            c.setChangedSinceRead(changed);
            c.setArrayMember(true);
        }
}

} // namespace

namespace {

bool meets(const Area &a, const Area &b)
{
    return a.top <= b.bottom && b.top <= a.bottom && a.left <= b.right && b.left <= a.right;
}

bool within(const Area &a, const Area &outer)
{
    return a.top >= outer.top && a.bottom <= outer.bottom && a.left >= outer.left && a.right <= outer.right;
}


// Whether the extent's first cell still holds its array formula.
bool standing(const Worksheet *sheet, const Area &extent)
{
    const Cell *first = sheet->findCell(extent.top, extent.left);
    return first && first->hasFormula() && first->isArrayFormula();
}

// Whether the areas together hold every cell of the extent.
bool coveredBy(const Area &extent, const QList<Area> &areas)
{
    for (const Area &a : areas)
        if (within(extent, a))
            return true;
    if (qint64(extent.rows()) * extent.columns() > kMaxArrayMembers)
        return false;
    for (int r = extent.top; r <= extent.bottom; ++r)
        for (int c = extent.left; c <= extent.right; ++c)
            if (std::none_of(areas.begin(), areas.end(), [&](const Area &a) { return a.contains(r, c); }))
                return false;
    return true;
}

// Whether any extent kept for the sheet (standing or not) meets the areas: a
// quick test before the extents are looked at, as every write asks.
bool anyExtentMeets(const std::shared_ptr<SheetFileData> &fileData, const QList<Area> &areas)
{
    if (!fileData)
        return false;
    for (const Area &x : std::as_const(fileData->arrayAreas))
        if (std::any_of(areas.begin(), areas.end(), [&](const Area &a) { return meets(x, a); }))
            return true;
    return false;
}

// The cells of an extent but its first are no longer members of an array.
void releaseMembers(Worksheet *sheet, const Area &extent)
{
    auto &rows = sheet->rowMap();
    for (auto it = rows.lower_bound(extent.top); it != rows.end() && it->first <= extent.bottom; ++it)
        for (const Cell &c : it->second.cells)
            if (c.col >= extent.left && c.col <= extent.right)
                c.setArrayMember(false);
}

} // namespace

void refuseArrayPart()
{
    throw VbError(1004, QStringLiteral("不能更改数组的某一部分。"));
}

const Area *Worksheet::arrayAreaOf(int row, int column) const
{
    if (!fileData)
        return nullptr;
    for (const Area &a : std::as_const(fileData->arrayAreas))
        if (a.contains(row, column) && qint64(a.rows()) * a.columns() <= kMaxArrayMembers && standing(this, a))
            return &a;
    return nullptr;
}

QList<Area> Worksheet::arrayExtents() const
{
    QList<Area> out;
    if (fileData)
        for (const Area &a : std::as_const(fileData->arrayAreas))
            if (standing(this, a))
                out.append(a);
    return out;
}

void Worksheet::setArrayExtents(const QList<Area> &extents)
{
    if (!fileData && extents.isEmpty())
        return;
    if (!fileData) {
        fileData = std::make_shared<SheetFileData>();
        fileData->fromCopy = true; // a sheet made here: its part is named when saved
    }
    fileData->arrayAreas = extents;
}

void Worksheet::releaseArrays(const QList<Area> &areas)
{
    if (!anyExtentMeets(fileData, areas))
        return;
    const QList<Area> extents = arrayExtents();
    QList<Area> kept, released;
    for (const Area &x : extents) {
        const bool met = std::any_of(areas.begin(), areas.end(), [&](const Area &a) { return meets(x, a); });
        if (!met)
            kept.append(x);
        else if (coveredBy(x, areas))
            released.append(x);
        else
            refuseArrayPart();
    }
    if (released.isEmpty() && (!fileData || kept.size() == fileData->arrayAreas.size()))
        return;
    for (const Area &x : released)
        releaseMembers(this, x);
    setArrayExtents(kept);
}

void Worksheet::refuseArrayCells(const Area &area) const
{
    if (!anyExtentMeets(fileData, {area}))
        return;
    for (const Area &x : arrayExtents())
        if (meets(x, area))
            refuseArrayPart();
}

QList<Area> Worksheet::takeArrays(const Area &area)
{
    QList<Area> kept, taken;
    for (const Area &x : arrayExtents()) {
        if (!meets(x, area))
            kept.append(x);
        else if (within(x, area))
            taken.append(x);
        else
            refuseArrayPart();
    }
    if (taken.isEmpty())
        return taken;
    for (const Area &x : taken)
        releaseMembers(this, x);
    setArrayExtents(kept);
    return taken;
}

void Worksheet::addArray(const Area &extent)
{
    const Cell *first = findCell(extent.top, extent.left);
    if (!first || !first->hasFormula() || (extent.rows() == 1 && extent.columns() == 1))
        return;
    Cell &cell = cellAt(extent.top, extent.left);
    cell.setArrayFormula(true);
    cell.markStale();
    QList<Area> extents = arrayExtents();
    extents.erase(std::remove_if(extents.begin(), extents.end(),
                                 [&](const Area &x) { return x.top == extent.top && x.left == extent.left; }),
                  extents.end());
    extents.append(extent);
    setArrayExtents(extents);
    markArrayMembers(extent);
    if (m_workbook)
        m_workbook->touch();
}

void Worksheet::markArrayMembers(const Area &extent)
{
    if (qint64(extent.rows()) * extent.columns() > kMaxArrayMembers)
        return;
    for (int r = extent.top; r <= extent.bottom; ++r)
        for (int c = extent.left; c <= extent.right; ++c) {
            if (r == extent.top && c == extent.left)
                continue;
            if (const Cell *cell = findCell(r, c); cell && cell->hasFormula())
                continue;
            cellAt(r, c).setArrayMember(true);
        }
}

QVariant Worksheet::cellValue(int row, int column) const
{
    const Cell *cell = findCell(row, column);
    return cell ? cellValue(row, *cell) : QVariant();
}

QVariant Worksheet::cellValue(int row, const Cell &found) const
{
    const Cell *cell = &found;
    const int column = cell->col;
    if (!cell->hasFormula()) {
        // An element of an array formula's result: calculating the formula
        // (when stale) writes it.
        if (cell->isArrayMember()) {
            if (const Area *a = arrayAreaOf(row, column))
                cellValue(a->top, a->left);
        }
        g_readChanged = g_readChanged || cell->changedSinceRead();
        return cell->value();
    }
    quint64 gen = m_workbook ? m_workbook->generation() : 0;
    if (cell->isCurrent(gen)) {
        g_readChanged = g_readChanged || cell->changedSinceRead();
        g_readUnknown = g_readUnknown || figureUnknown(*cell);
        return cell->value();
    }
    if (cell->calculating()) {
        // A circular reference met while evaluating by recursion: the ordered
        // evaluation finds the whole cycle and gives its cells 0.
        if (g_ordered)
            return QVariant(0.0);
        throw formula::DeepChain{};
    }
    const formula::Expr *expr = cell->sharedFormula()->expr();
    if (!expr) {
        // A formula the engine cannot read may read any cell, as one whose
        // references are computed: calculated again after an edit (or
        // without a value), it shows #NAME? and is outdated. Until then it
        // keeps the value the file gave it (its cell stays current).
        storeCalculated(cell, errorValue(xlErrName), true, gen);
        cell->setOutdated(true);
        g_readChanged = true;
        g_readUnknown = true;
        return cell->value();
    }
    if (g_depth >= kMaxDepth) {
        if (g_ordered)
            return QVariant(0.0); // cannot happen: ordered evaluation reads calculated cells only
        throw formula::DeepChain{};
    }
    const bool outerChanged = g_readChanged;
    const bool outerUnknown = g_readUnknown;
    g_readChanged = false;
    g_readUnknown = false;
    cell->setCalculating(true);
    ++g_depth;
    try {
        bool evaluated = true;
        const Area *spreadArea = cell->isArrayFormula() ? arrayAreaOf(row, column) : nullptr;
        formula::ArraySpread spread;
        if (spreadArea) {
            spread.rows = spreadArea->rows();
            spread.columns = spreadArea->columns();
        }
        QVariant v = formula::evaluate(*expr, this, row, column, cell->formulaRowOffset(), cell->formulaColumnOffset(),
                                       &evaluated, cell->isArrayFormula(), spreadArea ? &spread : nullptr);
        // Cells the formula reads that were cleared, or, for a formula the
        // engine does not evaluate, every cell it refers to: an edit that
        // reaches any of them (directly or through other formulas) changes
        // what the formula gives. A formula whose references are computed
        // (OFFSET, INDIRECT …) may read any cell: once calculated again
        // after an edit, its stored value is no longer known to hold.
        bool changed = cell->changedSinceRead() || g_readChanged;
        if (!changed && (!evaluated || (m_workbook && m_workbook->anyCellsCleared())))
            changed = readsChangedCells(this, *expr, cell->formulaRowOffset(), cell->formulaColumnOffset(), !evaluated)
                      || g_readChanged;
        if (!evaluated && formula::computesReferences(*expr))
            changed = true;
        --g_depth;
        cell->setCalculating(false);
        // A formula that needs what the engine does not evaluate (a function
        // it does not know, a range where one value is wanted) keeps the
        // value the file stored while nothing it reads has changed; after
        // that, or without one, it shows the error and is outdated.
        const bool keep = !evaluated && cell->hasValue() && !changed && !cell->isOutdated();
        if (keep)
            v = cell->value();
        // What it gives rests on a figure not known: one it read, or the
        // error it keeps (perhaps written for want of a figure). Such a
        // figure is none: the cell holds #N/A, which the sheet shows, other
        // formulas read and the save writes, so that the next program
        // calculates it again (`IFERROR(D2,0)+1` over an outdated D2 is not 1).
        const bool restsOnUnknown = g_readUnknown || (keep && isError(v));
        if (restsOnUnknown && !isError(v))
            v = errorValue(xlErrNA);
        storeCalculated(cell, v, changed, gen);
        cell->setOutdated(!evaluated && !keep);
        cell->setRestsOnUnknown(restsOnUnknown);
        // The other cells of its extent show their elements of the result (the
        // error when the formula is not evaluated or rests on a figure not
        // known; the stored values while kept).
        if (spreadArea && !keep)
            storeArrayElements(this, *spreadArea, evaluated && !restsOnUnknown ? spread.values : std::vector<QVariant>(), v,
                               changed);
        g_readChanged = outerChanged || changed;
        g_readUnknown = outerUnknown || figureUnknown(*cell);
        return v;
    } catch (const formula::DeepChain &) {
        --g_depth;
        cell->setCalculating(false);
        g_readChanged = outerChanged;
        g_readUnknown = outerUnknown;
        if (g_depth > 0 || g_ordered)
            throw;
    } catch (...) {
        --g_depth;
        cell->setCalculating(false);
        g_readChanged = outerChanged;
        g_readUnknown = outerUnknown;
        throw;
    }
    // A long chain of formulas or a circular reference: evaluate the cells it
    // depends on in order, without recursion, then read the calculated value.
    evaluateInOrder(row, column);
    g_readChanged = outerChanged || cell->changedSinceRead();
    g_readUnknown = outerUnknown || figureUnknown(*cell);
    return cell->isCurrent(gen) ? cell->value() : QVariant(0.0);
}

namespace {

// A stale formula cell in the dependency walk of evaluateInOrder.
struct CalcNode {
    const Worksheet *sheet = nullptr;
    int row = 0, col = 0;
    const Cell *cell = nullptr;
    int index = -1, low = -1;
    bool onStack = false;
    bool selfLoop = false;
    std::vector<int> next;           // stale formula cells this one reads
    size_t nextPos = 0;
    int closing = -1;                // the node whose reference closed a cycle through this one
};

struct NodeKey {
    const Worksheet *sheet;
    qint64 pos;
    bool operator==(const NodeKey &o) const { return sheet == o.sheet && pos == o.pos; }
};
struct NodeKeyHash {
    size_t operator()(const NodeKey &k) const { return std::hash<const void *>()(k.sheet) ^ std::hash<qint64>()(k.pos * 1000003); }
};

} // namespace

void Worksheet::evaluateInOrder(int row, int column) const
{
    // Tarjan's strongly connected components over the stale formula cells
    // reachable from (row, column), with explicit stacks. Components come out
    // precedents first: a single cell is evaluated (everything it reads is
    // calculated by then, so no recursion), a cycle gives all its cells 0.
    const quint64 gen = m_workbook ? m_workbook->generation() : 0;
    std::vector<CalcNode> nodes;
    std::unordered_map<NodeKey, int, NodeKeyHash> ids;
    auto nodeOf = [&](const Worksheet *s, int r, int c, const Cell *cell) {
        NodeKey key{s, (qint64(r) << 16) | c};
        auto it = ids.find(key);
        if (it != ids.end())
            return it->second;
        int id = int(nodes.size());
        CalcNode node;
        node.sheet = s;
        node.row = r;
        node.col = c;
        node.cell = cell;
        nodes.push_back(std::move(node));
        ids.emplace(key, id);
        return id;
    };
    auto expand = [&](int id) {
        const CalcNode n = nodes[id];
        const formula::Expr *expr = n.cell->sharedFormula()->expr();
        if (!expr)
            return;
        QList<formula::RefSpec> refs;
        formula::collectReferences(*expr, refs, n.cell->formulaRowOffset(), n.cell->formulaColumnOffset(), n.sheet);
        std::vector<int> next;
        for (const formula::RefSpec &ref : refs) {
            const Worksheet *s = n.sheet;
            if (ref.hasSheet)
                s = m_workbook ? m_workbook->findSheet(ref.sheet) : nullptr;
            if (!s)
                continue;
            int top = std::min(ref.r1, ref.r2), bottom = std::max(ref.r1, ref.r2);
            int left = std::min(ref.c1, ref.c2), right = std::max(ref.c1, ref.c2);
            for (auto rit = s->m_rows.lower_bound(top); rit != s->m_rows.end() && rit->first <= bottom; ++rit)
                for (const Cell &c : rit->second.cells) {
                    if (c.col < left || c.col > right || !c.hasFormula() || c.isCurrent(gen))
                        continue;
                    int m = nodeOf(s, rit->first, c.col, &c);
                    if (m == id)
                        nodes[id].selfLoop = true;
                    next.push_back(m);
                }
        }
        nodes[id].next = std::move(next);
    };

    const Cell *first = findCell(row, column);
    if (!first || !first->hasFormula() || first->isCurrent(gen))
        return;
    struct Closing { const Worksheet *sheet; int row, col; };
    std::vector<Closing> cycles;
    std::vector<int> tarjan, work;
    int counter = 0;
    auto visit = [&](int id) {
        nodes[id].index = nodes[id].low = counter++;
        nodes[id].onStack = true;
        tarjan.push_back(id);
        work.push_back(id);
        expand(id);
    };
    visit(nodeOf(this, row, column, first));
    const bool wasOrdered = g_ordered;
    g_ordered = true;
    try {
        while (!work.empty()) {
            int id = work.back();
            CalcNode &n = nodes[id];
            if (n.nextPos < n.next.size()) {
                int m = n.next[n.nextPos++];
                if (nodes[m].index < 0) {
                    visit(m);
                } else if (nodes[m].onStack) {
                    if (nodes[m].index < nodes[id].low)
                        nodes[id].low = nodes[m].index;
                    if (nodes[m].closing < 0)
                        nodes[m].closing = id; // this cell's reference closes the cycle
                }
                continue;
            }
            work.pop_back();
            if (!work.empty()) {
                int parent = work.back();
                nodes[parent].low = std::min(nodes[parent].low, nodes[id].low);
            }
            if (nodes[id].low != nodes[id].index)
                continue;
            // id is the root of a component: pop it.
            size_t from = tarjan.size();
            while (tarjan[--from] != id) {
            }
            bool cyclic = tarjan.size() - from > 1 || nodes[id].selfLoop;
            if (cyclic) {
                int closer = id;
                for (size_t k = from; k < tarjan.size(); ++k)
                    if (nodes[tarjan[k]].closing >= 0) {
                        closer = nodes[tarjan[k]].closing;
                        if (tarjan[k] == id)
                            break; // the cycle back to where the walk entered it
                    }
                cycles.push_back({nodes[closer].sheet, nodes[closer].row, nodes[closer].col});
                for (size_t k = from; k < tarjan.size(); ++k) {
                    CalcNode &c = nodes[tarjan[k]];
                    c.onStack = false;
                    storeCalculated(c.cell, QVariant(0.0), c.cell->changedSinceRead(), gen);
                }
            } else {
                nodes[id].onStack = false;
                nodes[id].sheet->cellValue(nodes[id].row, nodes[id].col);
            }
            tarjan.resize(from);
        }
    } catch (...) {
        g_ordered = wasOrdered;
        throw;
    }
    g_ordered = wasOrdered;
    if (!m_workbook)
        return;
    for (const Closing &c : cycles)
        m_workbook->reportCircularReference(c.sheet, c.row, c.col);
}

double Worksheet::rowHeightAt(int row) const
{
    auto it = m_rows.find(row);
    if (it != m_rows.end() && it->second.height >= 0)
        return it->second.height;
    return m_defaultRowHeight;
}

double Worksheet::columnWidthAt(int column) const
{
    auto it = m_columns.find(column);
    if (it != m_columns.end() && it->second.width >= 0)
        return it->second.width;
    return m_defaultColumnWidth;
}

bool Worksheet::usedBounds(Area &out) const
{
    bool any = false;
    Area a{kMaxRows, kMaxColumns, 1, 1};
    for (const auto &[r, row] : m_rows) {
        for (const Cell &c : row.cells) {
            if (c.isEmpty() && c.style == 0)
                continue;
            any = true;
            a.top = std::min(a.top, r);
            a.bottom = std::max(a.bottom, r);
            a.left = std::min(a.left, c.col);
            a.right = std::max(a.right, c.col);
        }
    }
    for (const Area &m : m_merges) {
        any = true;
        a.top = std::min(a.top, m.top);
        a.bottom = std::max(a.bottom, m.bottom);
        a.left = std::min(a.left, m.left);
        a.right = std::max(a.right, m.right);
    }
    if (any)
        out = a;
    return any;
}

void Worksheet::resetAllPageBreaks()
{
    m_pageSetup.rowBreaks.clear();
    m_pageSetup.columnBreaks.clear();
    if (m_workbook)
        m_workbook->touch();
}

void Worksheet::printOut(int from, int to, int copies, bool preview, bool collate)
{
    printSheets({this}, from, to, copies, preview, collate);
}

void Worksheet::printPreview()
{
    printSheets({this}, 0, 0, 1, true, true);
}

} // namespace fx::excel
