#pragma once
// What a user's edit may change in a workbook, kept so that the edit can be
// undone: the cells, rows, columns, merges, shapes, page setup, frozen panes
// and selection of one sheet, or of every sheet together with the sheets'
// names, order, visibility and the workbook's defined names.
//
//   auto before = WorkbookState::ofSheet(sheet);   // typing, paste, formats ...
//   auto before = WorkbookState::ofWorkbook(book); // insert/delete, sheet operations
//   ... the edit ...
//   auto redo = before->current();                // the same extent as it is now
//   before->restore();
//
// Styles are interned and only ever added, so a kept style index stays valid.
// The zoom of a sheet is a view setting, not an edit: restoring keeps it.
#include <QList>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>

namespace fx::excel {

class Shape;
class Workbook;
class Worksheet;
struct WorkbookFileData;

class WorkbookState {
public:
    static std::shared_ptr<WorkbookState> ofSheet(Worksheet *sheet);
    static std::shared_ptr<WorkbookState> ofWorkbook(Workbook *book);
    // The same sheet or workbook as it is now; nullptr when it has gone.
    std::shared_ptr<WorkbookState> current() const;
    // Puts the kept state back (a sheet deleted since comes back as a new
    // sheet object); false when the workbook, or for one sheet that sheet, has gone.
    bool restore() const;
    Workbook *workbook() const { return m_book.data(); }
    bool wholeWorkbook() const { return m_whole; }
    // How many cells the state holds (what it costs to keep).
    qint64 cellCount() const { return m_cells; }

    struct SheetPart;
    ~WorkbookState();

private:
    WorkbookState() = default;
    QPointer<Workbook> m_book;
    bool m_whole = false;
    std::vector<std::shared_ptr<SheetPart>> m_sheets;
    int m_active = -1;                                  // index into m_sheets
    std::shared_ptr<WorkbookFileData> m_fileData;
    qint64 m_cells = 0;
};

} // namespace fx::excel
