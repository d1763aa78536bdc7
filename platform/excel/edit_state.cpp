/*
 * Snapshots one sheet, or every sheet plus the workbook's file data, into a WorkbookState and
 * writes it back for undo. WorkbookStateAccess reaches the Worksheet and Workbook members
 * directly. capture copies them field by field into a SheetPart, and apply copies them back.
 * ofSheet and ofWorkbook build a state; current() builds a fresh one of the same extent for redo;
 * restore() applies the kept one. Shapes are kept as detached clones and cloned again onto the
 * sheet on each restore, so one state can be restored more than once.
 */
#include "platform/excel/edit_state.h"

#include "platform/excel/shape.h"
#include "platform/excel/sheet_notes.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"
#include "platform/excel/xlsx.h"

namespace fx::excel {

// One sheet's kept state. sheet reads null once that sheet object is deleted; a whole-workbook
// restore then builds a new sheet from name and type.
struct WorkbookState::SheetPart {
    QPointer<Worksheet> sheet;
    QString name;
    Worksheet::Type type = Worksheet::Type::Worksheet;
    int visible = xlSheetVisible;
    std::map<int, RowData> rows;
    std::map<int, ColumnData> columns;
    QList<Area> merges;
    QList<Area> selection;
    int activeRow = 1, activeColumn = 1;
    PageSetupData pageSetup;
    std::shared_ptr<SheetFileData> fileData;
    QMap<QString, QByteArray> noteParts;                // the package parts of its cell notes
    std::vector<std::shared_ptr<Shape>> shapes;         // detached copies
    int lastShapeId = 0;
    double defaultRowHeight = 0, defaultColumnWidth = 0;
};

WorkbookState::~WorkbookState() = default;

namespace {
const QString kZoom = QStringLiteral("zoomScale");
}

class WorkbookStateAccess {
public:
    static std::shared_ptr<WorkbookState::SheetPart> capture(Worksheet *s)
    {
        // The sheet's file data and shapes are copied rather than shared, so later edits to the
        // sheet cannot change the snapshot.
        auto p = std::make_shared<WorkbookState::SheetPart>();
        p->sheet = s;
        p->name = s->m_name;
        p->type = s->m_type;
        p->visible = s->m_visible;
        p->rows = s->m_rows;
        p->columns = s->m_columns;
        p->merges = s->m_merges;
        p->selection = s->m_selection;
        p->activeRow = s->m_activeRow;
        p->activeColumn = s->m_activeColumn;
        p->pageSetup = s->m_pageSetup;
        if (s->fileData)
            p->fileData = std::make_shared<SheetFileData>(*s->fileData);
        // A part that does not exist yet is kept as a null QByteArray, and apply takes that to
        // mean the part should be removed.
        for (const QString &part : sheetNoteParts(s))
            p->noteParts.insert(part, s->workbook()->fileData->parts.value(part));
        for (Shape *shape : s->m_shapes)
            p->shapes.emplace_back(shape->cloneTo(nullptr));
        p->lastShapeId = s->m_lastShapeId;
        p->defaultRowHeight = s->m_defaultRowHeight;
        p->defaultColumnWidth = s->m_defaultColumnWidth;
        return p;
    }

    static void apply(const WorkbookState::SheetPart &p, Worksheet *s)
    {
        s->m_name = p.name;
        s->m_visible = p.visible;
        s->m_rows = p.rows;
        // The rows come from the snapshot, so every restored cell is marked stale.
        for (auto &[r, row] : s->m_rows)
            for (const Cell &c : row.cells)
                c.markStale();
        s->m_columns = p.columns;
        s->m_merges = p.merges;
        s->m_selection = p.selection;
        s->m_activeRow = p.activeRow;
        s->m_activeColumn = p.activeColumn;
        // The shapes this could point to are deleted below.
        s->m_selectedShape = nullptr;
        s->m_pageSetup = p.pageSetup;
        // The zoom is how the user looks at the sheet, not part of an edit.
        QString zoom;
        if (s->fileData)
            for (const auto &a : s->fileData->viewAttributes)
                if (a.first == kZoom)
                    zoom = a.second;
        s->fileData = p.fileData ? std::make_shared<SheetFileData>(*p.fileData) : nullptr;
        if (s->workbook() && s->workbook()->fileData)
            for (auto it = p.noteParts.begin(); it != p.noteParts.end(); ++it) {
                if (it.value().isNull())        // made since
                    s->workbook()->fileData->parts.remove(it.key());
                else
                    s->workbook()->fileData->parts.insert(it.key(), it.value());
            }
        // The kept zoom is dropped and the current one appended. Kept 150 and now 80 ends with
        // zoomScale=80; kept 150 and no zoom now ends with none. With neither a zoom nor view
        // attributes, fileData stays as restored.
        if (!zoom.isEmpty() || (s->fileData && !s->fileData->viewAttributes.isEmpty())) {
            if (!s->fileData)
                s->fileData = std::make_shared<SheetFileData>();
            auto &attrs = s->fileData->viewAttributes;
            attrs.erase(std::remove_if(attrs.begin(), attrs.end(), [](const auto &a) { return a.first == kZoom; }),
                        attrs.end());
            if (!zoom.isEmpty())
                attrs.append({kZoom, zoom});
        }
        // The list is emptied before the shapes are deleted, so m_shapes never holds a deleted
        // pointer.
        const QList<Shape *> old = s->m_shapes;
        s->m_shapes.clear();
        qDeleteAll(old);
        for (const auto &shape : p.shapes) {
            Shape *c = shape->cloneTo(s);
            s->addShapeObject(c);
        }
        // The larger id wins, so ids handed out since the capture are not reused.
        s->m_lastShapeId = std::max(p.lastShapeId, s->m_lastShapeId);
        s->m_defaultRowHeight = p.defaultRowHeight;
        s->m_defaultColumnWidth = p.defaultColumnWidth;
    }

    static void setSheets(Workbook *book, const QList<Worksheet *> &sheets, Worksheet *active)
    {
        // This iterates over a copy because removeSheet can change m_sheets. Sheets added since
        // the capture are removed.
        for (Worksheet *s : QList<Worksheet *>(book->m_sheets))
            if (!sheets.contains(s))
                book->removeSheet(s);
        book->m_sheets = sheets;
        book->m_active = active ? active : (sheets.isEmpty() ? nullptr : sheets.first());
    }
};

namespace {
// Each row counts its cells plus one for itself: 3 rows of 10 cells give 33.
qint64 countCells(const WorkbookState::SheetPart &p)
{
    qint64 n = 0;
    for (const auto &[r, row] : p.rows)
        n += qint64(row.cells.size()) + 1;
    return n;
}
} // namespace

std::shared_ptr<WorkbookState> WorkbookState::ofSheet(Worksheet *sheet)
{
    // The constructor is private, so make_shared cannot be used.
    std::shared_ptr<WorkbookState> st(new WorkbookState);
    st->m_book = sheet->workbook();
    st->m_sheets.push_back(WorkbookStateAccess::capture(sheet));
    st->m_active = 0;
    st->m_cells = countCells(*st->m_sheets.front());
    return st;
}

std::shared_ptr<WorkbookState> WorkbookState::ofWorkbook(Workbook *book)
{
    std::shared_ptr<WorkbookState> st(new WorkbookState);
    st->m_book = book;
    st->m_whole = true;
    Worksheet *active = book->activeSheet();
    for (Worksheet *s : book->sheets()) {
        // This is the active sheet's index in m_sheets; it stays -1 when no sheet is active.
        if (s == active)
            st->m_active = int(st->m_sheets.size());
        st->m_sheets.push_back(WorkbookStateAccess::capture(s));
        st->m_cells += countCells(*st->m_sheets.back());
    }
    if (book->fileData)
        st->m_fileData = std::make_shared<WorkbookFileData>(*book->fileData);
    return st;
}

std::shared_ptr<WorkbookState> WorkbookState::current() const
{
    if (!m_book)
        return nullptr;
    if (m_whole)
        return ofWorkbook(m_book);
    // A sheet deleted, or moved to another workbook, has no current state.
    Worksheet *s = m_sheets.front()->sheet;
    if (!s || s->workbook() != m_book)
        return nullptr;
    return ofSheet(s);
}

bool WorkbookState::restore() const
{
    Workbook *book = m_book;
    if (!book)
        return false;
    // A one-sheet state changes only that sheet.
    if (!m_whole) {
        Worksheet *s = m_sheets.front()->sheet;
        if (!s || s->workbook() != book)
            return false;
        WorkbookStateAccess::apply(*m_sheets.front(), s);
        book->touch();
        return true;
    }
    QList<Worksheet *> sheets;
    Worksheet *active = nullptr;
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        const SheetPart &p = *m_sheets[i];
        Worksheet *s = p.sheet;
        if (!s || s->workbook() != book)
            s = new Worksheet(book, p.name, p.type); // deleted since: comes back as a new sheet
        WorkbookStateAccess::apply(p, s);
        sheets << s;
        if (int(i) == m_active)
            active = s;
    }
    WorkbookStateAccess::setSheets(book, sheets, active);
    // The workbook's file data becomes a copy of the kept data, or null when none was kept.
    book->fileData = m_fileData ? std::make_shared<WorkbookFileData>(*m_fileData) : nullptr;
    book->touch();
    return true;
}

} // namespace fx::excel
