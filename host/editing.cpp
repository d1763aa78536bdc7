#include "editing.h"

#include "shell.h"

#include "common/vb.h"
#include "platform/excel/application.h"
#include "platform/excel/edit_state.h"
#include "platform/excel/formula.h"
#include "platform/excel/shape.h"
#include "platform/excel/sheet_notes.h"
#include "platform/excel/xlsx.h"
#include "platform/ui/ui_services.h"

#include <QRegularExpression>
#include <algorithm>

namespace fx::shell {

using excel::Area;
using excel::Range;
using excel::WorkbookState;
using excel::Worksheet;
using excel::kMaxColumns;
using excel::kMaxRows;

// ---------------------------------------------------------------- history

void EditHistory::push(Step step)
{
    m_redo.clear();
    m_undo.push_back(std::move(step));
    auto cells = [](const Step &s) {
        qint64 n = 0;
        for (const auto &state : s.states)
            n += state->cellCount();
        return n;
    };
    qint64 kept = 0;
    for (const Step &s : m_undo)
        kept += cells(s);
    while (m_undo.size() > 1 && (int(m_undo.size()) > kDepth || kept > m_maxCells)) {
        kept -= cells(m_undo.front());
        m_undo.pop_front();
    }
}

void EditHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}

QString EditHistory::move(std::deque<Step> &from, std::deque<Step> &to)
{
    if (from.empty())
        throw CommandError(&from == &m_undo ? QStringLiteral("没有可以撤消的操作。") : QStringLiteral("没有可以恢复的操作。"));
    Step step = std::move(from.back());
    from.pop_back();
    for (size_t i = 0; i < step.states.size(); ++i) {
        excel::Workbook *book = step.states[i]->workbook();
        // Something else than these edits changed the workbook since (a command's
        // window that stays open): putting the old state back would lose that.
        if (!book || book->generation() != step.generations[i]) {
            clear();
            throw CommandError(QStringLiteral("工作簿在这一步之后被命令或窗口改过，不能再撤消或恢复；编辑历史重新开始。"));
        }
    }
    Step back{step.label, {}, {}};
    for (const auto &state : step.states) {
        auto now = state->current();
        if (!now) {
            clear();
            throw CommandError(QStringLiteral("这一步编辑的工作表已不存在；编辑历史重新开始。"));
        }
        back.states.push_back(std::move(now));
    }
    for (auto it = step.states.rbegin(); it != step.states.rend(); ++it)
        (*it)->restore();
    for (const auto &state : back.states)
        back.generations.push_back(state->workbook()->generation());
    // The next step of the same stack expects each workbook as it is now.
    for (const auto &state : back.states) {
        excel::Workbook *book = state->workbook();
        for (auto it = from.rbegin(); it != from.rend(); ++it) {
            bool found = false;
            for (size_t i = 0; i < it->states.size(); ++i)
                if (it->states[i]->workbook() == book) {
                    it->generations[i] = book->generation();
                    found = true;
                }
            if (found)
                break;
        }
    }
    to.push_back(std::move(back));
    return step.label;
}

QString EditHistory::undo() { return move(m_undo, m_redo); }
QString EditHistory::redo() { return move(m_redo, m_undo); }

// ---------------------------------------------------------------- edits

namespace {

// The rows (or columns) an edit of whole rows covers: the spans of the areas, merged, in order.
QList<QPair<int, int>> spans(const QList<Area> &areas, bool rows)
{
    QList<QPair<int, int>> s;
    for (const Area &a : areas)
        s << (rows ? qMakePair(a.top, a.bottom) : qMakePair(a.left, a.right));
    std::sort(s.begin(), s.end());
    QList<QPair<int, int>> merged;
    for (const auto &p : s) {
        if (!merged.isEmpty() && p.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, p.second);
        else
            merged << p;
    }
    return merged;
}

std::shared_ptr<excel::SheetFileData> &viewData(Worksheet *sheet)
{
    if (!sheet->fileData) {
        sheet->fileData = std::make_shared<excel::SheetFileData>();
        sheet->fileData->fromCopy = true; // a sheet made here: its part is named when saved
    }
    return sheet->fileData;
}

int attributeInt(const QString &xml, const QString &name)
{
    const QRegularExpression re(QStringLiteral("\\b%1=\"([0-9.]+)\"").arg(name));
    const auto m = re.match(xml);
    return m.hasMatch() ? int(m.captured(1).toDouble()) : 0;
}

} // namespace

Editing::Editing(excel::Application *app, std::function<void()> guard) : m_app(app), m_guard(std::move(guard)) {}

Worksheet *Editing::activeSheet() const
{
    excel::Workbook *book = m_app->activeWorkbook();
    if (!book)
        throw CommandError(QStringLiteral("没有打开的工作簿"));
    Worksheet *sheet = book->activeSheet();
    if (!sheet || sheet->isChartSheet())
        throw CommandError(QStringLiteral("活动工作表不是工作表"));
    return sheet;
}

Area Editing::singleArea(Worksheet *sheet) const
{
    if (sheet->selectionAreas().size() != 1)
        throw CommandError(QStringLiteral("不能对多重选定区域使用此命令。"));
    return sheet->selectionAreas().first();
}

QString Editing::undo()
{
    m_guard();
    m_cut = {};
    return m_history.undo();
}

QString Editing::redo()
{
    m_guard();
    m_cut = {};
    return m_history.redo();
}

namespace {

// Runs an edit as one step of the history: the states kept before it, the
// workbooks' generations after it. An edit that changed nothing leaves no step.
void recorded(EditHistory &history, const QString &label, std::vector<std::shared_ptr<WorkbookState>> before,
              const std::function<void()> &edit)
{
    std::vector<quint64> generations;
    for (const auto &s : before)
        generations.push_back(s->workbook()->generation());
    auto finish = [&] {
        bool changed = false;
        for (size_t i = 0; i < before.size(); ++i)
            changed = changed || !before[i]->workbook() || before[i]->workbook()->generation() != generations[i];
        if (!changed)
            return;
        EditHistory::Step step{label, std::move(before), {}};
        for (const auto &s : step.states)
            step.generations.push_back(s->workbook() ? s->workbook()->generation() : 0);
        history.push(std::move(step));
    };
    try {
        edit();
    } catch (const VbError &e) {
        finish();
        throw CommandError(e.description());
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace

void Editing::edit(const QString &label, EditScope scope, const std::function<void(Worksheet *)> &f)
{
    m_guard();
    Worksheet *sheet = activeSheet();
    auto before = scope == EditScope::Sheet ? WorkbookState::ofSheet(sheet) : WorkbookState::ofWorkbook(sheet->workbook());
    recorded(m_history, label, {before}, [&] { f(sheet); });
}

void Editing::type(const QString &address, const QString &typed)
{
    edit(QStringLiteral("输入"), EditScope::Sheet, [&](Worksheet *s) {
        Range cell = s->range(address);
        if (typed.isEmpty())
            cell.clearContents();
        else
            cell.setValue(typed);
    });
}

void Editing::copy()
{
    Worksheet *sheet = activeSheet();
    if (excel::Shape *shape = sheet->selectedShape()) {
        // A selected picture or shape is what is copied.
        try {
            shape->copy();
        } catch (const VbError &e) {
            throw CommandError(e.description());
        }
        m_cut = {};
        return;
    }
    const Area a = singleArea(sheet);
    try {
        Range(sheet, a).copy();
    } catch (const VbError &e) {
        throw CommandError(e.description());
    }
    m_cut = {};
}

void Editing::cut()
{
    m_guard();
    if (activeSheet()->selectedShape()) {
        edit(QStringLiteral("剪切"), EditScope::Sheet, [this](Worksheet *s) {
            QPointer<excel::Shape> shape = s->selectedShape();
            copy();
            if (shape)
                shape->deleteShape();
        });
        return;
    }
    copy();
    Worksheet *sheet = activeSheet();
    m_cut = {sheet, sheet->selectionAreas().first()};
}

namespace {

// What belongs to copied cells goes with them where they are pasted (or
// filled: `target` may hold several copies of `source`): their notes and
// hyperlinks, and within the workbook their conditional formats and
// validations; the cells pasted over lose theirs.
void pasteWhatBelongs(Worksheet *from, const Area &source, Worksheet *to, const Area &target)
{
    excel::copySheetNotes(from, source, to, target);
    excel::copySheetHyperlinks(from, source, to, target);
    excel::copyKeptElements(from, source, to, target);
}

} // namespace

void Editing::paste()
{
    m_guard();
    Worksheet *dest = activeSheet();
    const Area at = dest->selectionAreas().isEmpty() ? Area{dest->activeRow(), dest->activeColumn(), dest->activeRow(), dest->activeColumn()}
                                                      : dest->selectionAreas().first();
    const excel::ClipboardCells clip = m_app->clipboard();
    const bool ownCells = !clip.source.isNull() && !m_app->clipboardReplacedOutside() && !m_app->clipboardShape();
    Worksheet *cutFrom = ownCells && m_cut.sheet && m_cut.sheet == clip.source && m_cut.area == clip.area ? m_cut.sheet.data() : nullptr;

    // A cut within a workbook re-points formulas on any of its sheets.
    std::vector<std::shared_ptr<WorkbookState>> before;
    if (cutFrom && cutFrom->workbook() == dest->workbook())
        before.push_back(WorkbookState::ofWorkbook(dest->workbook()));
    else
        before.push_back(WorkbookState::ofSheet(dest));
    if (cutFrom && cutFrom->workbook() != dest->workbook())
        before.push_back(WorkbookState::ofSheet(cutFrom));
    // The formulas of the cut cells as they stand: moved, they keep pointing where they pointed.
    QHash<QPair<int, int>, QString> movedFormulas;
    if (cutFrom)
        for (auto it = cutFrom->rowMap().lower_bound(clip.area.top); it != cutFrom->rowMap().end() && it->first <= clip.area.bottom; ++it)
            for (const excel::Cell &c : it->second.cells)
                if (c.col >= clip.area.left && c.col <= clip.area.right && c.hasFormula())
                    movedFormulas.insert({it->first, c.col}, c.formula());
    QStringList stayed; // the sheet's elements over cut cells that stayed where they were, with their cells
    recorded(m_history, cutFrom ? QStringLiteral("剪切") : QStringLiteral("粘贴"), std::move(before), [&] {
        if (ownCells) {
            // Cells land with their top-left corner at the selection's, as many as were copied.
            const Area source = clip.area;
            const int rows = std::min(source.rows(), kMaxRows - at.top + 1);
            const int columns = std::min(source.columns(), kMaxColumns - at.left + 1);
            const Area target{at.top, at.left, at.top + rows - 1, at.left + columns - 1};
            // Whole rows cut take their pictures along: the paste copies the
            // pictures whose top lies in them, and the originals go.
            QList<QPointer<excel::Shape>> cutShapes;
            if (cutFrom && source.left == 1 && source.right == kMaxColumns) {
                const double top = Range(cutFrom, Area{source.top, 1, source.top, 1}).top();
                const double bottom = top + Range(cutFrom, Area{source.top, 1, source.bottom, 1}).height();
                for (excel::Shape *shape : cutFrom->shapeList())
                    if (shape->top() >= top - 1e-9 && shape->top() < bottom - 1e-9)
                        cutShapes.append(shape);
            }
            // Arrays cut whole move with their cells and stay arrays; a cut of
            // part of one is refused before anything changes.
            const QList<Area> movedArrays = cutFrom ? cutFrom->takeArrays(source) : QList<Area>();
            try {
                dest->paste(Range(dest, Area{at.top, at.left, at.top, at.left}));
            } catch (...) {
                for (const Area &a : movedArrays)
                    cutFrom->addArray(a);
                throw;
            }
            for (const Area &a : movedArrays)
                dest->addArray(Area{a.top + target.top - source.top, a.left + target.left - source.left,
                                    a.bottom + target.top - source.top, a.right + target.left - source.left});
            // What belongs to copied cells comes with them. A cut to another
            // sheet copies its notes there (one within the sheet moves them
            // below); false when the target sheet has no notes part to take
            // them: they stay where they were.
            bool notesCopied = false;
            if (!cutFrom)
                pasteWhatBelongs(clip.source.data(), source, dest, target);
            else if (cutFrom != dest)
                notesCopied = excel::copySheetNotes(clip.source.data(), source, dest, target);
            // A cut into another workbook copies the links (within the workbook the cut moves them with its cells).
            if (cutFrom && cutFrom->workbook() != dest->workbook())
                excel::copySheetHyperlinks(clip.source.data(), source, dest, target);
            if (cutFrom) {
                // Cut: the cells move; what stays of the source is emptied. A
                // merged cell whose first cell was not cut stays, as
                // LibreOffice keeps it (one whose first cell was cut went with it).
                const auto meets = [](const Area &a, const Area &b) {
                    return a.top <= b.bottom && b.top <= a.bottom && a.left <= b.right && b.left <= a.right;
                };
                QList<Area> keptMerges;
                for (const Area &m : cutFrom->merges())
                    if (!source.contains(m.top, m.left) && meets(m, source))
                        keptMerges << m;
                for (const Area &rest : cutFrom == dest ? excel::areasMinus({source}, {target}) : QList<Area>{source})
                    Range(cutFrom, rest).clear();
                for (const Area &m : keptMerges)
                    if (std::none_of(cutFrom->merges().begin(), cutFrom->merges().end(), [&](const Area &o) { return meets(m, o); }))
                        cutFrom->merges().append(m);
                for (const QPointer<excel::Shape> &shape : cutShapes)
                    if (shape)
                        cutFrom->removeShape(shape);
                // The notes of the cut cells go with them; those of the cells pasted over go.
                if (cutFrom == dest)
                    excel::moveSheetNotes(dest, [&](excel::formula::RefSpec &ref) {
                        const auto inside = [&](const Area &a) {
                            return ref.r1 >= a.top && ref.r1 <= a.bottom && ref.c1 >= a.left && ref.c1 <= a.right;
                        };
                        if (inside(source)) {
                            ref.r1 = ref.r2 = ref.r1 + target.top - source.top;
                            ref.c1 = ref.c2 = ref.c1 + target.left - source.left;
                            return true;
                        }
                        return !inside(target);
                    });
                else if (notesCopied)
                    excel::moveSheetNotes(cutFrom, [&](excel::formula::RefSpec &ref) {
                        return !(ref.r1 >= source.top && ref.r1 <= source.bottom && ref.c1 >= source.left && ref.c1 <= source.right);
                    });
                if (cutFrom->workbook() == dest->workbook())
                    stayed = cutFrom->workbook()->followMovedCells(cutFrom, source, dest, target, movedFormulas);
                m_cut = {};
                // A cut is pasted once: the clipboard is emptied, here and on the desktop.
                m_app->setCutCopyMode(false);
                ui().setClipboardText(QString());
                m_app->noteOwnClipboard();
            }
            dest->setSelection({target}, target.top, target.left);
        } else {
            dest->paste(Range(dest, at));
        }
    });
    if (!stayed.isEmpty())
        ui().messageBox(QStringLiteral("剪切的单元格上的%1没有随单元格移动，仍在原来的位置。").arg(stayed.join(QStringLiteral("、"))),
                        QStringLiteral("Fenestrix"), MsgButtons::OK, MsgIcon::Information);
}

void Editing::clearContents()
{
    if (excel::Shape *shape = activeSheet()->selectedShape()) {
        // Delete with a picture or shape selected removes it.
        QPointer<excel::Shape> selected(shape);
        edit(QStringLiteral("删除图形"), EditScope::Sheet, [&](Worksheet *) {
            if (selected)
                selected->deleteShape();
        });
        return;
    }
    edit(QStringLiteral("清除内容"), EditScope::Sheet, [](Worksheet *s) { Range(s, s->selectionAreas()).clearContents(); });
}

namespace {

// A fill through merged cells would split or overlap them: refused before
// anything is filled ("若要执行此操作，所有合并单元格需大小相同。"), as
// spreadsheet programs refuse it. A merge that meets the filled cells fits
// when it lies wholly in the first row (column), pasted into each of the
// others, or wholly in the cells filled over, which give way to the paste.
void refuseMergesCutByFill(Worksheet *s, const Area &source, const Area &target)
{
    const Area all{source.top, source.left, target.bottom, target.right};
    for (const Area &m : s->merges()) {
        if (m.bottom < all.top || m.top > all.bottom || m.right < all.left || m.left > all.right)
            continue;
        const auto within = [&](const Area &a) { return m.top >= a.top && m.bottom <= a.bottom && m.left >= a.left && m.right <= a.right; };
        if (!within(source) && !within(target))
            throw VbError(1004, QStringLiteral("若要执行此操作，所有合并单元格需大小相同。"));
    }
}

// Fills each selected area down (or right) from its first row (column); a
// single row (column) takes the one above (left of) it. Whole rows or columns
// are cut to the sheet's used area. The fill is a paste of the first row
// (column) into each of the others: its cells with their formats, and their
// notes, links, conditional formats and validations as a paste takes them
// (the cells filled over lose their own). Every area is checked for merged
// cells it would cut through before any is filled.
void fillAreas(Worksheet *s, bool down)
{
    Area used;
    const bool any = s->usedBounds(used);
    std::vector<std::pair<Area, Area>> fills; // source, target
    for (Area a : s->selectionAreas()) {
        if (a.bottom == kMaxRows)
            a.bottom = std::max(a.top, any ? used.bottom : a.top);
        if (a.right == kMaxColumns)
            a.right = std::max(a.left, any ? used.right : a.left);
        const int from = down ? (a.rows() == 1 ? a.top - 1 : a.top) : (a.columns() == 1 ? a.left - 1 : a.left);
        if (from < 1)
            continue;
        const Area source = down ? Area{from, a.left, from, a.right} : Area{a.top, from, a.bottom, from};
        const int last = down ? a.bottom : a.right;
        if (last <= from)
            continue;
        const Area target = down ? Area{from + 1, a.left, last, a.right} : Area{a.top, from + 1, a.bottom, last};
        refuseMergesCutByFill(s, source, target);
        fills.emplace_back(source, target);
    }
    for (const auto &[source, target] : fills) {
        for (int i = down ? target.top : target.left; i <= (down ? target.bottom : target.right); ++i)
            Range(s, source).copy(Range(s, down ? Area{i, target.left, i, target.left} : Area{target.top, i, target.top, i}));
        pasteWhatBelongs(s, source, s, target);
    }
}

} // namespace

void Editing::fillDown()
{
    edit(QStringLiteral("向下填充"), EditScope::Sheet, [](Worksheet *s) { fillAreas(s, true); });
}

void Editing::fillRight()
{
    edit(QStringLiteral("向右填充"), EditScope::Sheet, [](Worksheet *s) { fillAreas(s, false); });
}

namespace {

// Inserts or deletes the whole rows (or columns) the selection covers, from
// the last span to the first so that each span's numbers still hold.
void shiftLines(Worksheet *s, bool rows, bool insert)
{
    const auto lines = spans(s->selectionAreas(), rows);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const Range r = rows ? Range(s, Area{it->first, 1, it->second, kMaxColumns})
                             : Range(s, Area{1, it->first, kMaxRows, it->second});
        if (insert)
            r.insert(rows ? excel::xlShiftDown : excel::xlShiftToRight);
        else
            r.deleteCells(rows ? excel::xlShiftUp : excel::xlShiftToLeft);
    }
}

} // namespace

void Editing::insertRows()
{
    edit(QStringLiteral("插入行"), EditScope::Workbook, [](Worksheet *s) { shiftLines(s, true, true); });
}

void Editing::insertColumns()
{
    edit(QStringLiteral("插入列"), EditScope::Workbook, [](Worksheet *s) { shiftLines(s, false, true); });
}

void Editing::deleteRows()
{
    edit(QStringLiteral("删除行"), EditScope::Workbook, [](Worksheet *s) { shiftLines(s, true, false); });
}

void Editing::deleteColumns()
{
    edit(QStringLiteral("删除列"), EditScope::Workbook, [](Worksheet *s) { shiftLines(s, false, false); });
}

void Editing::insertSheet()
{
    edit(QStringLiteral("插入工作表"), EditScope::Workbook, [](Worksheet *s) {
        s->workbook()->addSheet()->activate();
    });
}

void Editing::deleteSheet()
{
    edit(QStringLiteral("删除工作表"), EditScope::Workbook, [this](Worksheet *s) {
        // The user has been asked already (or, in a script, means it).
        const bool alerts = m_app->displayAlerts();
        m_app->setDisplayAlerts(false);
        struct Restore {
            excel::Application *app;
            bool alerts;
            ~Restore() { app->setDisplayAlerts(alerts); }
        } restore{m_app, alerts};
        s->deleteSheet();
    });
}

void Editing::renameSheet(const QString &name)
{
    edit(QStringLiteral("重命名工作表"), EditScope::Workbook, [&](Worksheet *s) { s->setName(name.trimmed()); });
}

void Editing::moveSheet(int position)
{
    edit(QStringLiteral("移动工作表"), EditScope::Workbook, [&](Worksheet *s) {
        if (position < 1 || position > s->workbook()->sheetsCount())
            throw CommandError(QStringLiteral("位置 %1 不在 1 到 %2 之间。").arg(position).arg(s->workbook()->sheetsCount()));
        s->workbook()->moveSheet(s, position - 1);
    });
}

void Editing::hideSheet()
{
    edit(QStringLiteral("隐藏工作表"), EditScope::Workbook, [](Worksheet *s) {
        s->setVisible(excel::xlSheetHidden);
        // The next visible sheet becomes active, as when a sheet is deleted.
        excel::Workbook *book = s->workbook();
        const int i = s->index() - 1;
        const QList<Worksheet *> &all = book->sheets();
        for (int k = 1; k < all.size(); ++k) {
            Worksheet *next = all[(i + k) % all.size()];
            if (next->visible() == excel::xlSheetVisible) {
                book->setActiveSheet(next);
                break;
            }
        }
    });
}

void Editing::unhideSheet(const QString &name)
{
    edit(QStringLiteral("取消隐藏工作表"), EditScope::Workbook, [&](Worksheet *s) {
        Worksheet *hidden = s->workbook()->findSheet(name);
        if (!hidden)
            throw CommandError(QStringLiteral("没有工作表 %1").arg(name));
        hidden->setVisible(excel::xlSheetVisible);
        s->workbook()->setActiveSheet(hidden);
    });
}

void Editing::setColumnWidth(double width)
{
    if (!(width >= 0 && width <= 255))
        throw CommandError(QStringLiteral("列宽必须在 0 到 255 之间。"));
    edit(QStringLiteral("列宽"), EditScope::Sheet, [&](Worksheet *s) {
        for (const auto &c : spans(s->selectionAreas(), false))
            Range(s, Area{1, c.first, kMaxRows, c.second}).setColumnWidth(width);
    });
}

void Editing::setRowHeight(double height)
{
    if (!(height >= 0 && height <= 409))
        throw CommandError(QStringLiteral("行高必须在 0 到 409 之间。"));
    edit(QStringLiteral("行高"), EditScope::Sheet, [&](Worksheet *s) {
        for (const auto &r : spans(s->selectionAreas(), true))
            Range(s, Area{r.first, 1, r.second, kMaxColumns}).setRowHeight(height);
    });
}

void Editing::setNumberFormat(const QString &format)
{
    edit(QStringLiteral("数字格式"), EditScope::Sheet, [&](Worksheet *s) {
        Range(s, s->selectionAreas()).setNumberFormat(format.isEmpty() ? QStringLiteral("General") : format);
    });
}

void Editing::freezePanes(bool on)
{
    edit(on ? QStringLiteral("冻结窗格") : QStringLiteral("取消冻结窗格"), EditScope::Sheet, [&](Worksheet *s) {
        QString pane;
        const int rows = on ? s->activeRow() - 1 : 0, columns = on ? s->activeColumn() - 1 : 0;
        if (rows > 0 || columns > 0) {
            pane = QStringLiteral("<pane");
            if (columns > 0)
                pane += QStringLiteral(" xSplit=\"%1\"").arg(columns);
            if (rows > 0)
                pane += QStringLiteral(" ySplit=\"%1\"").arg(rows);
            pane += QStringLiteral(" topLeftCell=\"%1%2\" activePane=\"%3\" state=\"frozen\"/>")
                        .arg(excel::columnLetters(columns + 1))
                        .arg(rows + 1)
                        .arg(rows > 0 && columns > 0 ? QStringLiteral("bottomRight")
                             : rows > 0            ? QStringLiteral("bottomLeft")
                                                   : QStringLiteral("topRight"));
        }
        if (!s->fileData && pane.isEmpty())
            return;
        auto &fd = viewData(s);
        if (fd->paneXml == pane)
            return;
        fd->paneXml = pane;
        fd->selectionXml.clear();
        fd->loadedSelection.clear(); // the selection is written anew, with its pane
        s->workbook()->touch();
    });
}

void Editing::frozen(const Worksheet *sheet, int &rows, int &columns)
{
    rows = columns = 0;
    if (!sheet->fileData || !sheet->fileData->paneXml.contains(QLatin1String("frozen")))
        return;
    rows = attributeInt(sheet->fileData->paneXml, QStringLiteral("ySplit"));
    columns = attributeInt(sheet->fileData->paneXml, QStringLiteral("xSplit"));
}

int Editing::zoom(const Worksheet *sheet)
{
    if (sheet && sheet->fileData)
        for (const auto &[k, v] : sheet->fileData->viewAttributes)
            if (k == QLatin1String("zoomScale")) {
                const int z = v.toInt();
                return z >= 10 && z <= 400 ? z : 100;
            }
    return 100;
}

void Editing::setZoom(Worksheet *sheet, int percent)
{
    if (percent < 10 || percent > 400)
        throw CommandError(QStringLiteral("显示比例必须在 10% 到 400% 之间。"));
    if (zoom(sheet) == percent)
        return;
    auto &attrs = viewData(sheet)->viewAttributes;
    attrs.erase(std::remove_if(attrs.begin(), attrs.end(), [](const auto &a) { return a.first == QLatin1String("zoomScale"); }),
                attrs.end());
    if (percent != 100)
        attrs.append({QStringLiteral("zoomScale"), QString::number(percent)});
    sheet->workbook()->setSaved(false);
}

void Editing::sort(int column, bool descending, bool header)
{
    edit(QStringLiteral("排序"), EditScope::Sheet, [&](Worksheet *s) {
        Area a = singleArea(s);
        Range range(s, a);
        // A single cell sorts the block of cells around it, as a spreadsheet does.
        if (a.rows() == 1 && a.columns() == 1)
            range = range.currentRegion();
        // Whole rows or columns are sorted over the used part; what belongs
        // to the cells past it (a validation of an empty cell) goes with its
        // line all the same (the engine's sort).
        const Area area = range.firstArea();
        if (column < 1 || column > area.columns())
            throw CommandError(QStringLiteral("排序的列 %1 不在选定区域里（1 到 %2）。").arg(column).arg(area.columns()));
        range.sort(s->cells(area.top, area.left + column - 1), descending ? excel::xlDescending : excel::xlAscending,
                   Range(), excel::xlAscending, Range(), excel::xlAscending, header ? excel::xlYes : excel::xlNo);
    });
}

bool Editing::searchesSelection() const
{
    const excel::Workbook *book = m_app->activeWorkbook();
    const Worksheet *sheet = book ? book->activeSheet() : nullptr;
    if (!sheet || sheet->isChartSheet())
        return false;
    qint64 cells = 0;
    for (const Area &a : sheet->selectionAreas())
        cells += qint64(a.rows()) * a.columns();
    return cells > 1;
}

bool Editing::find(const QString &what, bool wholeWorkbook, bool matchCase, bool wholeCell)
{
    if (what.isEmpty())
        return false;
    Worksheet *sheet = activeSheet();
    const int lookAt = wholeCell ? excel::xlWhole : excel::xlPart;
    try {
        const Range after = sheet->cells(sheet->activeRow(), sheet->activeColumn());
        if (searchesSelection()) {
            // Within the selection, from the active cell on and round to its
            // start; the selection stays and the cell found becomes active.
            const QList<Area> areas = sheet->selectionAreas();
            const Range found = Range(sheet, areas).find(what, after, excel::xlFormulas, lookAt, excel::xlByRows, excel::xlNext, matchCase);
            if (found.isNull())
                return false;
            sheet->setSelection(areas, found.row(), found.column());
            return true;
        }
        auto findOn = [&](Worksheet *s, const Range &from) {
            return s->cells().find(what, from, excel::xlFormulas, lookAt, excel::xlByRows, excel::xlNext, matchCase);
        };
        Range found = findOn(sheet, after);
        const bool forward = !found.isNull()
                          && (found.row() > after.row() || (found.row() == after.row() && found.column() > after.column()));
        if (wholeWorkbook && !forward) {
            // On through the following sheets, then back round to the start of this one.
            const QList<Worksheet *> &all = sheet->workbook()->sheets();
            const int i = sheet->index() - 1;
            for (int k = 1; k < all.size(); ++k) {
                Worksheet *s = all[(i + k) % all.size()];
                if (s->isChartSheet() || s->visible() != excel::xlSheetVisible)
                    continue;
                const Range other = findOn(s, s->cells(kMaxRows, kMaxColumns));
                if (!other.isNull()) {
                    s->activate();
                    other.select();
                    return true;
                }
            }
        }
        if (found.isNull())
            return false;
        found.select();
        return true;
    } catch (const VbError &e) {
        throw CommandError(e.description());
    }
}

int Editing::replaceAll(const QString &what, const QString &with, bool wholeWorkbook, bool matchCase, bool wholeCell)
{
    if (what.isEmpty())
        throw CommandError(QStringLiteral("请输入要查找的内容。"));
    int changed = 0;
    // More than one cell selected: within the selection, as spreadsheet
    // programs replace; one cell: over the sheet or the workbook.
    const bool selection = searchesSelection();
    wholeWorkbook = wholeWorkbook && !selection;
    edit(QStringLiteral("替换"), wholeWorkbook ? EditScope::Workbook : EditScope::Sheet, [&](Worksheet *sheet) {
        QList<Worksheet *> sheets{sheet};
        if (wholeWorkbook)
            sheets = sheet->workbook()->worksheets();
        for (Worksheet *s : sheets) {
            auto texts = [s] {
                QHash<qint64, QString> t;
                for (const auto &[r, row] : s->rowMap())
                    for (const excel::Cell &c : row.cells)
                        t.insert(qint64(r) << 20 | c.col, c.hasFormula() ? c.formula() : c.value().toString());
                return t;
            };
            const auto before = texts();
            (selection ? Range(s, s->selectionAreas()) : s->cells())
                .replace(what, with, wholeCell ? excel::xlWhole : excel::xlPart, excel::xlByRows, matchCase);
            const auto after = texts();
            for (auto it = after.begin(); it != after.end(); ++it)
                if (before.value(it.key()) != it.value())
                    ++changed;
        }
    });
    return changed;
}

} // namespace fx::shell
