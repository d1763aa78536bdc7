#include "front_ends.h"

#include "common/vb.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "list_copy.h"
#include "piece_list.h"
#include "platform/com/com.h"
#include "platform/ui/ui_services.h"

#include <functional>

namespace fenwright::optimiser {

using fx::excel::Range;

void warnUser(const QString &text, const QString &title)
{
    fx::ui().messageBox(text, title, fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
}

namespace {

// Hands Kerfwise its own copy of the list: sorted and merged there when the
// rows carry other cells (names, areas) that must stay with them on the
// sheet, sorted and merged on the sheet itself when they carry nothing else,
// as the switch asks. The totals Kerfwise writes into the copy reach the
// sheet through carryTotalsBack, which asks before replacing anything.
void runOnCopy(const Range &list, bool sortAndMerge, const std::function<void(const Range &, const Range &)> &sortList,
               const std::function<void()> &call, const QString &materialName = QString())
{
    fx::excel::Application &app = *applicationOf(state().MyApp);
    const bool beside = holdsCellsBeside(list);
    if (sortAndMerge && !beside)
        sortList(list, Range());
    const int userPieces = piecesInList(list);
    ListCopy copy(app, list);
    if (!materialName.isEmpty())
        copy.nameMaterial(materialName);
    if (sortAndMerge && beside)
        sortList(copy.list(), copy.rows());
    copy.clearBeside();
    copy.select();
    // The plan window comes up after the question about the totals' cells,
    // not in front of it.
    fx::ProgramStartsAfterQuestions planWindowAfterQuestion;
    call();
    copy.carryTotalsBack(userPieces);
}

void selectionMode(QObject *kerfwise)
{
    SharedState &s = state();
    const Range list = rangeOf(s.yhRange);
    if (list.columnsCount() != 2) {
        warnUser(kMsgNotTwoColumns, kSystemTitle);
        return;
    }
    checkRowCounter(list);
    const bool sortAndMerge = readTruthSetting(s.pt, QStringLiteral("Option1"), QStringLiteral("lcYh2"));
    // The whole list is checked before the sheet is touched: a refused list
    // stays as the user left it. Merging keeps every cell a number of at
    // least 1, so the check holds for the merged list too.
    if (const QString fault = barListFault(list); !fault.isEmpty()) {
        warnUser(fault, kRunTitle);
        return;
    }
    // The bar dialog names its plan after the cell below the list and left
    // of it (a summary block's total row); a list whose rows carry names
    // beside them is named after those.
    runOnCopy(
        list, sortAndMerge, [](const Range &l, const Range &rows) { sortAndMergeBars(l, rows); },
        [&] { fx::com::callMethod(kerfwise, QStringLiteral("xcyh"), {s.MyApp, s.pt}); }, namesBesideList(list));
}

void groupMode(QObject *kerfwise, const QVariant &block)
{
    SharedState &s = state();
    const Range list = rangeOf(block);
    fx::excel::Worksheet *sheet = applicationOf(s.MyApp)->activeSheet();
    if (!sheet)
        throw fx::VbError::standard(91);
    const qint16 last = fx::vb::CInt(QVariant(list.row() + list.rowsCount() - 1));
    const QString code = fx::vb::CStr(sheet->cells(last + 1, 2).value());
    const double stockLength = numberOf(sheet->cells(last + 1, 6).value());
    const double kerf = readNumberSetting(s.pt, QStringLiteral("Option1"), QStringLiteral("lcjf"));
    list.select();
    fx::com::callMethod(kerfwise, QStringLiteral("xcyh1"), {s.MyApp, stockLength, kerf, code, s.pt});
}

} // namespace

void OptimiseBars(bool mode, const QVariant &range)
{
    // The component comes first: without it nothing on the sheet is touched.
    const QSharedPointer<QObject> kerfwise = fx::com::createObject(kProgId);
    if (mode)
        selectionMode(kerfwise.get());
    else
        groupMode(kerfwise.get(), range);
}

void OptimiseSheets()
{
    const QSharedPointer<QObject> kerfwise = fx::com::createObject(kProgId);
    SharedState &s = state();
    fx::excel::Application *app = applicationOf(s.MyApp);
    const QVariant selection = app->selection();
    if (!selection.canConvert<Range>() || selection.value<Range>().isNull())
        throw fx::VbError::standard(438);
    const Range list = selection.value<Range>();
    if (list.columnsCount() != 3) {
        warnUser(kMsgNotThreeColumns, kSystemTitle);
        return;
    }
    checkRowCounter(list);
    const bool sortAndMerge = readTruthSetting(s.pt, QStringLiteral("Option2"), QStringLiteral("blYh2"));
    bool turn = false;
    if (sortAndMerge) {
        turn = !readTruthSetting(s.pt, QStringLiteral("Option2"), QStringLiteral("blYh5"));
        // Turning, sorting and merging need numbers: a list holding anything
        // else is refused before any cell changes (empty cells are allowed;
        // they sort to the end).
        const int rows = list.rowsCount();
        for (int i = 1; i <= rows; ++i)
            for (int j = 1; j <= 3; ++j) {
                const QVariant v = list.cells(i, j).value();
                if (v.isValid() && !holdsNumber(v)) {
                    warnUser(kMsgSheetNotNumber, kRunTitle);
                    return;
                }
            }
    }
    // The plan's title is the dialog's material name, which it keeps in
    // "blmc": for a list with names beside it the dialog offers those names,
    // and the setting gets its own value back afterwards unless the user
    // typed another name.
    const QString names = namesBesideList(list);
    const QString kept = readSetting(s.pt, QStringLiteral("Option2"), QStringLiteral("blmc"));
    const bool offerNames = !names.isEmpty() && names != kept;
    if (offerNames)
        writeSetting(s.pt, QStringLiteral("Option2"), QStringLiteral("blmc"), names);
    auto giveBack = [&] {
        if (offerNames && readSetting(s.pt, QStringLiteral("Option2"), QStringLiteral("blmc")) == names)
            writeSetting(s.pt, QStringLiteral("Option2"), QStringLiteral("blmc"), kept);
    };
    try {
        runOnCopy(
            list, sortAndMerge, [turn](const Range &l, const Range &rows) { turnSortAndMergeSheets(l, turn, rows); },
            [&] { fx::com::callMethod(kerfwise.get(), QStringLiteral("bcyh"), {s.MyApp, s.pt}); });
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
}

} // namespace fenwright::optimiser
