#pragma once
// The everyday editing of the shell, shared by its window and its script
// mode: every edit of the user's own goes through here as one undo step
// (typing, paste, clear, fill, insert/delete, sheet operations, sizes,
// formats, sort, replace). A command run from the menus or Macros starts a
// new history, as in a spreadsheet program.
#include "platform/excel/workbook.h"

#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace fx::excel {
class Application;
class WorkbookState;
}

namespace fx::shell {

class EditHistory {
public:
    // How many edits can be undone: 32, fewer when the kept states of a large
    // workbook would hold more than kMaxKeptCells cells (the latest step is always kept).
    static constexpr int kDepth = 32;
    static constexpr qint64 kMaxKeptCells = 3000000;
    void setMaxKeptCells(qint64 cells) { m_maxCells = cells; }
    int undoDepth() const { return int(m_undo.size()); }

    struct Step {
        QString label;
        std::vector<std::shared_ptr<excel::WorkbookState>> states;
        std::vector<quint64> generations;       // of the workbooks right after the step
    };
    void push(Step step);                       // a new edit: redo is gone
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    QString undoLabel() const { return m_undo.empty() ? QString() : m_undo.back().label; }
    QString redoLabel() const { return m_redo.empty() ? QString() : m_redo.back().label; }
    // Puts the workbooks back as they were before the last step (after it for
    // redo) and returns its label. Throws CommandError when there is none, or
    // when a workbook has been changed since by something else than these
    // edits (a command's window): then the history starts anew.
    QString undo();
    QString redo();
    void clear();

private:
    QString move(std::deque<Step> &from, std::deque<Step> &to);
    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
    qint64 m_maxCells = kMaxKeptCells;
};

// Which part of a workbook an edit may change.
enum class EditScope { Sheet, Workbook };

class Editing {
public:
    // `guard` throws CommandError while a command runs (no edits then).
    Editing(excel::Application *app, std::function<void()> guard);

    EditHistory &history() { return m_history; }
    QString undo();
    QString redo();
    // A command ran: the edits before it can no longer be undone.
    void commandRan() { m_history.clear(); m_cut = {}; }

    // Runs `edit` on the active sheet as one undo step named `label`; a
    // VbError becomes CommandError and the sheet is left as the edit left it
    // (what changed before the error can be undone).
    void edit(const QString &label, EditScope scope, const std::function<void(excel::Worksheet *)> &edit);

    void type(const QString &address, const QString &typed);  // typing into a cell
    void copy();
    void cut();
    void paste();                                 // cells, a picture, or text from another program
    void clearContents();
    void fillDown();
    void fillRight();
    void insertRows();
    void insertColumns();
    void deleteRows();
    void deleteColumns();
    void insertSheet();
    void deleteSheet();                           // without asking (the window asks first)
    void renameSheet(const QString &name);
    void moveSheet(int position);                 // 1-based new position
    void hideSheet();
    void unhideSheet(const QString &name);
    void setColumnWidth(double width);            // the selected columns, in characters
    void setRowHeight(double height);             // the selected rows, in points
    void setNumberFormat(const QString &format);
    // Frozen panes above and left of the active cell; false removes them.
    void freezePanes(bool on);
    // Sorts the selection (one area) by a column of it (1-based within it).
    void sort(int column, bool descending, bool header);
    // Whether find and replace work within the selection: more than one cell
    // of the active sheet is selected.
    bool searchesSelection() const;
    // Finds the next cell after the active one whose value (or formula) holds
    // `what`: within the selection (searchesSelection; the found cell becomes
    // the active one of the selection), else on the sheet or through the
    // workbook's sheets (it is selected). False when there is none.
    bool find(const QString &what, bool wholeWorkbook, bool matchCase, bool wholeCell);
    // Replaces in every cell of the selection (searchesSelection), else of the
    // sheet or workbook; the count of cells changed.
    int replaceAll(const QString &what, const QString &with, bool wholeWorkbook, bool matchCase, bool wholeCell);

    // A sheet's zoom in percent (10..400), a view setting kept in the file.
    static int zoom(const excel::Worksheet *sheet);
    static void setZoom(excel::Worksheet *sheet, int percent);
    // The frozen rows and columns of a sheet (0 when none).
    static void frozen(const excel::Worksheet *sheet, int &rows, int &columns);

    bool cutPending() const { return !m_cut.sheet.isNull(); }

private:
    excel::Worksheet *activeSheet() const;
    excel::Area singleArea(excel::Worksheet *sheet) const;
    excel::Application *m_app;
    std::function<void()> m_guard;
    EditHistory m_history;
    struct Cut {
        QPointer<excel::Worksheet> sheet;
        excel::Area area;
    } m_cut;
};

} // namespace fx::shell
