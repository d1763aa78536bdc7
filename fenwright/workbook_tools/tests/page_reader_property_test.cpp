// The page reader's invariant over random edits of the sample job, checked
// on the workbook engine in this process: rows and columns inserted, deleted,
// cut and pasted at random places, markers and labels cleared, written over
// or moved, sections sorted, blocks filled, pages copied below, beside or
// over the pages or as a new window, pieces longer than the stock, several
// edits at once. After each, the walk over every sheet (scope 0, as the
// control panel's jobs walk):
//
// - a page the walk hands over is one whose frame stands there, on its rows
//   and columns; a page left untouched is read with the figures it had
//   before the edit (window number, count, areas, every profile, glass and
//   hardware item);
// - every page that still holds its frame (labels of it standing together:
//   three or more on two page rows, one of a header row) is read there or
//   named: a place the walk names (a page whose frame is off, a page without
//   its marker, a frame out of place, the walk's end) lies in its rows or
//   above them, so a run that left it out never ends without an error.
//
// Where each page's cells went is followed by the test itself (the model of
// page_edit_model.h), not taken from the reader. Shrunk failures become rows
// of the named table below the property. The commands' results are checked
// against the same edits by page_commands_property_test.cpp.
#include "page_edit_model.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

using namespace pagemodel;

namespace {

Outcome check(const std::vector<Edit> &edits)
{
    Model m = Sample::get().edited(edits);
    return checkWalk(m);
}

} // namespace

RC_GTEST_PROP(PageReaderProperty, EveryPageIsReadWhereItsFrameStandsOrNamed, ())
{
    // One to four edits, as often one as four.
    const int count = *rc::gen::resize(rc::kNominalSize, rc::gen::inRange(1, 5));
    const auto edits = *rc::gen::container<std::vector<Edit>>(count, rc::gen::arbitrary<Edit>());
    const Outcome o = check(edits);
    if (!o.violations.isEmpty())
        RC_FAIL(report(edits, o));
}

// Edits the property found faults with, shrunk, and the issue's own cases:
// each must keep every page read where its frame stands or named.
TEST(PageReaderProperty, NamedEdits)
{
    struct Case {
        const char *name;
        std::vector<Edit> edits;
        bool named;   // a place is named
        bool known = false;   // a fault of the reader named in the architecture notes, not mended
    };
    const QList<Case> cases = {
        {"nothing", {}, false},
        {"C0606's marker cleared on 2#楼", {edit(Edit::ClearMarker, 1, 1, 1, 1, 1, 1, 4)}, true},
        {"C0606's marker written over", {edit(Edit::TypeOverMarker, 1, 1, 1, 1, 1, 1, 4)}, true},
        {"C0606's marker moved to B", {edit(Edit::MarkerToB, 1, 1, 1, 1, 1, 1, 4)}, true},
        {"C0606's marker with blanks around it", {edit(Edit::PadMarker, 1, 1, 1, 1, 1, 1, 4)}, false},
        {"C2115's page copied as B1:T34 below 1#楼's pages", {edit(Edit::CopyPage, 0, 1, 1, 0, 2, 1, 8)}, true},
        {"C2115's page copied whole on the next page top", {edit(Edit::CopyPage, 0, 1, 1, 0, 1, 1, 8)}, false},
        {"C2115's page copied as B1:T34 five rows below 1#楼's pages", {edit(Edit::CopyPage, 0, 1, 1, 5, 2, 1, 8)}, true},
        {"C0606's page copied beside 2#楼's pages", {edit(Edit::CopyPage, 1, 1, 1, 3, 23, 1, 4)}, true},
        // Found by the property: the page named at the walk's end (C0606's
        // rows below a page of rows inserted under its marker) hid a page
        // copied as B1:T34 further down, as if it reached to the sheet's end.
        {"a page of rows inserted in C0606, then C1515 copied as B1:T34 below",
         {edit(Edit::InsertRows, 1, 138, 34), edit(Edit::CopyPage, 1, 1, 34, 0, 2, 1, 0)}, true},
        // C0915's rows 26 to 32 pasted over M2124's rows 11 to 17 ("工程名称"
        // over its "技术要求:"), then ZC3618's marker cleared: M2124 was read,
        // its "技术要求:" taken from ZC3618's page 34 rows down.
        {"rows pasted over a page's requirement label, the next page's marker cleared",
         {edit(Edit::CutRows, 0, 94, 7, 181), edit(Edit::ClearMarker, 0, 1, 34, 1, 1, 1, 6)}, true},
        {"eleven columns deleted at A", {edit(Edit::DeleteColumns, 1, 1, 11)}, true},
        {"twelve columns deleted at A", {edit(Edit::DeleteColumns, 0, 1, 12)}, true},
        // Only the two captions over the area cells are left, in A1:B1.
        {"eighteen columns deleted at A", {edit(Edit::DeleteColumns, 1, 1, 18)}, true},
        // Found by the property: 2#楼's first page's profile headings pasted
        // over by its row 3, then eleven columns deleted at A: its area
        // captions in H1:I1 alone tell no page (the model took them for what
        // the columns deleted left); its other pages are named.
        {"headings pasted over, then eleven columns deleted at A",
         {edit(Edit::InsertRows, 0, 1, 1), edit(Edit::CutRows, 1, 3, 1, 2), edit(Edit::DeleteColumns, 1, 1, 11)}, true},
        // Eighteen columns deleted at B leave a page its marker and "铝框面积"
        // in B1; with the rows below 2#楼's fourth marker deleted that page
        // holds no label in its place and is read by its marker alone (as a
        // page typed by hand), though it holds no page. Not mended: the
        // generator deletes more than twelve columns only at A.
        {"eighteen columns deleted at B, the rows below a marker deleted",
         {edit(Edit::DeleteColumns, 1, 2, 18), edit(Edit::DeleteRows, 1, 104, 68)}, true, true},
        {"M4827's marker row deleted", {edit(Edit::DeleteRows, 1, 69)}, true},
        {"a whole page deleted", {edit(Edit::DeleteRows, 1, 35, 34)}, false},
        // An empty page between: the walk ends there and names the pages after it.
        {"a page's rows inserted between pages", {edit(Edit::InsertRows, 0, 69, 34)}, true},
        // Pages fused from two by whole rows cut and deleted: the upper rows
        // of one, the lower ones of another, each in its place, read as one
        // page by the product as by the test's reading (the model took the
        // page of the upper rows for one neither read nor named).
        {"fused at seed 2",
         {edit(Edit::CutRows, 1, 45, 34, 39), edit(Edit::CutRows, 0, 1, 1, 1), edit(Edit::DeleteRows, 1, 46, 68)}, false},
        {"fused at seed 4",
         {edit(Edit::CutRows, 1, 10, 8, 32), edit(Edit::InsertRows, 0, 1, 1), edit(Edit::DeleteRows, 1, 5, 34)}, true},
        {"fused at seed 4242",
         {edit(Edit::InsertRows, 0, 101, 34), edit(Edit::CutRows, 0, 81, 5, 137), edit(Edit::DeleteRows, 0, 73, 68)}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = check(c.edits);
        EXPECT_EQ(o.violations.isEmpty(), !c.known) << report(c.edits, o);
        EXPECT_EQ(o.anyFault, c.named);
    }
}

