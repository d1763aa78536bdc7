#pragma once
// Random edits of the sample job and the test's own model of where each
// page's cells went, for the page reader's properties: rows and columns
// inserted, deleted, cut and pasted, markers and labels cleared or written
// over, sections sorted, blocks filled, pages copied below, beside or over
// another page or as a new window, pieces longer than the stock. The edits
// are made through the shell's own editing on the engine in the test's
// process; the model moves its cells as each edit moves them, without asking
// the page reader.
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "host/editing.h"
#include "platform/excel/edit_state.h"
#include "platform/excel/excel.h"
#include "platform/ui/scripted_ui.h"

#include <rapidcheck.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace pagemodel {

using fx::excel::Workbook;
using fx::excel::Worksheet;

constexpr int kPageColumns = 20;   // A to T
// The stock length the statistics optimise against ("lccd" of the tests' settings).
constexpr int kStockLength = 6000;

// One edit of a sheet of the sample job.
struct Edit {
    enum Kind {
        InsertRows, DeleteRows, InsertColumns, DeleteColumns,
        CutRows,       // rows at..at+count-1 cut and pasted over the rows from `to`
        CutBlock,      // a block of cells cut and pasted at (to, column)
        ClearMarker, TypeOverMarker, PadMarker, MarkerToB,
        CopyPage,      // page `page` copied: `column` 1 (A:T) or 2 (B:T) below the pages, 23 beside them,
                       // 3 over the marked page `to`, 4 below the pages as a new window counting `to` windows
        SortSection,   // a section of page `page` (`to`: 0 profiles, 1 glass, 2 hardware) from its item
                       // `at`, `count` rows, sorted by its column `column` (descending when `width` is 1)
        Fill,          // the block at (at, column), count rows by width columns, filled down (`to` 0) or right
        TypeOverLabel, // label `column` of kFrameLabels on marked page `page` typed over with another text
        ClearLabel,    // the same label cleared
        LongPiece,     // profile item `at` of marked page `page`: `to` 0 a length of 7000, 1 of 6001, 2 of 0,
                       // 3 a quantity of -24
        Kinds
    };
    int kind = InsertRows;
    int sheet = 0;
    int at = 1, count = 1;
    int to = 1, column = 1;
    int width = 1;
    int page = 0;
};

std::string describe(const Edit &e);
// How RapidCheck shows an edit in a counterexample.
void showValue(const Edit &e, std::ostream &os);

// An edit of the given kind and fields, for the tables of named cases.
Edit edit(int kind, int sheet, int at, int count = 1, int to = 1, int column = 1, int width = 1, int page = 0);

// What a page holds, as the jobs read it: window number, count, areas, and
// its items section by section down to the first blank name.
QString figures(Worksheet &s, int top);

// Where the cells of each page of the sample job went: the test's own model
// of the edits, one entry per cell of the page that held anything.
struct Model {
    struct Cell {
        int pageRow, column;   // in the page (1-34, 1-20)
        int row, col;          // where it stands now; row 0 when it is gone
        bool label = false;    // one of kFrameLabels
        int labelIndex = -1;
    };
    struct Page {
        int sheet;
        int origin;            // the sample's page whose content it holds
        int firstTop;          // the sample's first page of its list: its count cell
        int top;               // the sample's page: its first row in the sample
        QList<Cell> cells;
        bool changed = false;  // a cell of it was written over in place (after it was copied, for a copy)
        bool padded = false;   // only its marker got blanks around it (still the marker)
        // A copy made a new window: its window number and count typed in
        // (its formulas still read the count of the list it was copied from).
        QString newNumber;
        int newCount = 0;
    };
    QList<Page> pages;         // the sample's, then the copies
    QStringList byHand;        // the figures of the sample's pages, by origin

    int alive(const Page &p, const std::function<bool(const Cell &)> &which = {}) const;
};

// The sample job, built once, and its pages as the model starts them. What
// the editing or a command tells or asks is answered with the box's default
// button, as a user pressing Enter; only a delete's question is answered Yes
// and the question about saving before a template is applied No.
struct Sample {
    fx::ScopedScriptedUi ui;
    fx::excel::Application app;
    Workbook *book = nullptr;
    std::shared_ptr<fx::excel::WorkbookState> state;
    Model start;

    Sample();
    static Sample &get();
    // The sample as built, the edits made on it; the model of the result.
    Model edited(const std::vector<Edit> &edits);
};

// The model's pages of a sheet whose marker still stands, in the order of
// their marker cell's row.
QList<int> markedPages(const Model &m, int sheet);

// Makes the edit through the shell's editing, as a user would, and moves the
// model's cells as the edit moves them.
void apply(const Edit &e, Workbook &book, fx::shell::Editing &editing, Model &m);

// The labels of a page that stand together at one place: the place (first
// row, column A) with most of them.
struct Standing {
    int top = 0, left = 0;
    quint32 labels = 0;
};
Standing standing(const Model::Page &p);

// Whether labels standing so together are still a page's frame: three or
// more on two page rows or more, one of them on page row 1 or 2.
bool holdsFrame(quint32 labels);

// What columns deleted at A leave of a page (its column A gone): its labels
// right of the columns deleted, every one of them and no other, stand
// together at `at`, and they are the two captions over its area cells or
// three or more of the other labels (the profile headings of a page without
// those captions). Such a page is named too; one that also lost a label
// right of them otherwise (its headings pasted over) is not told by them.
bool leftOfDeletedColumns(const Model::Page &p, const Standing &at);

// Every cell of the page stands where it stood, all moved together by whole
// rows, nothing of it written over (no new window's number and count), and
// the count cell its quantities and areas read (I2 of its list's first page)
// is still there.
bool untouched(const Model &m, const Model::Page &p);

// A page the walk read: its sheet (0 or 1), first row and figures, and the
// model pages whose frame stands there (one, or two fused by whole-row cuts).
struct Read {
    int sheet = 0, top = 0;
    QString figures;
    QList<int> from;
};

struct Outcome {
    QStringList violations;
    bool anyFault = false;
    QList<Read> reads;
    QList<fenwright::pages::PagingFault> named;
};

// The walk of the control panel's jobs over every sheet (scope 0) of the
// edited sample, and what of the page reader's invariant it broke.
Outcome checkWalk(Model &m);

std::string report(const std::vector<Edit> &edits, const Outcome &o);

} // namespace pagemodel

namespace rc {
template <>
struct Arbitrary<pagemodel::Edit> {
    static Gen<pagemodel::Edit> arbitrary();
};
} // namespace rc
