// The panel's list browser, "料单浏览": workbook → worksheet → cutting list
// (by window number), the list's elevation picture, and selecting, copying or
// deleting the list.
#include "screen_form_p.h"

#include "cutledger/modules/page_walk.h"
#include "cutledger/modules/shared_state.h"
#include "common/vb.h"
#include "platform/excel/excel.h"
#include "platform/ui/ui_services.h"

#include <QSignalBlocker>

namespace cutledger {

using fx::excel::Shape;
using fx::excel::Workbook;
using fx::excel::Worksheet;

namespace {

constexpr int kPageRows = 34;
constexpr int kLastRow = 32767;   // row numbers are 16-bit

QString windowNumber(Worksheet &sheet, int top) { return fenwright::pages::windowNumberText(sheet, top); }

// The next page's top row; the 16-bit row counter overflows past row 32767.
int nextTop(int top)
{
    if (top + kPageRows > kLastRow)
        throw fx::VbError::standard(6);
    return top + kPageRows;
}

// Elevation pictures: shapes named "Object…" or "Picture…".
bool isElevationPicture(const Shape *shape)
{
    const QString name = shape->name();
    return name.startsWith(QStringLiteral("Object")) || name.startsWith(QStringLiteral("Picture"));
}

// A picture belongs to the rows first..last when its top lies below the top of
// the first row and its bottom above the top of the last row.
bool belongsTo(Worksheet &sheet, const Shape *shape, int first, int last)
{
    const double top = sheet.cells(first, 1).top();
    const double lastTop = sheet.cells(last, 1).top();
    return shape->top() > top && shape->top() + shape->height() < lastTop;
}

// The list is not among the pages the walk read: said so, after the places
// of the sheet that the walk left unread (a page whose frame is off, a page
// without its marker, where the walk ended), where it may stand.
void tellNotFound(Worksheet &sheet, int end, const QStringList &passedOver, const QString &number)
{
    QStringList lines = passedOver;
    for (const fenwright::pages::PagingFault &f : fenwright::pages::sheetWalkFaults(sheet, end))
        lines << f.line(QStringLiteral(",第%1行以后的下料单没有列出。"), QStringLiteral(",这页下料单没有列出。"));
    lines = fenwright::pages::shownPlaces(lines, QStringLiteral("……另有%1处同样没有列出的下料单。"));
    lines << QStringLiteral("当前工作表中没有找到下料单“%1”!").arg(number);
    showMessage(lines.join(QLatin1Char('\n')), fx::MsgIcon::Exclamation);
}

// The list of the window number on the sheet, as the page reader gives its
// rows: from its first marker to the row before the next page's marker. The
// list is the run of marked pages of that number around the first one whose
// frame stands. False, and said so, when the marked pages hold no such page,
// or when the list cannot be taken whole (a page of it has its frame off, or
// its next page, off the 34-row grid, carries its number).
// The marked pages the walk from row 1 meets (their tops, framed or not), and
// the index among them of the first page of the window number whose frame
// stands (-1 when none).
// `end` the page top where the walk ended, `passedOver` the lines of the
// pages it passed over for their frame.
int firstFramedPage(Worksheet &sheet, const QString &number, QList<int> &tops, int *end = nullptr,
                    QStringList *passedOver = nullptr)
{
    int found = -1;
    const int stopped = fenwright::pages::walkPages(
        sheet, 1, [&](int top) { return hasPageMarker(sheet, top); }, nextTop,
        [&](int top) {
            if (found < 0 && windowNumber(sheet, top) == number)
                found = tops.size();
            tops << top;
        },
        [&](const fenwright::pages::PagingFault &off) {
            tops << off.row;
            if (passedOver)
                *passedOver << off.text() + QStringLiteral(",这页下料单没有列出。");
        });
    if (end)
        *end = stopped;
    return found;
}

bool locateList(Worksheet &sheet, const QString &number, int &first, int &last)
{
    QList<int> tops;
    int end = 1;
    QStringList passedOver;
    const int found = firstFramedPage(sheet, number, tops, &end, &passedOver);
    if (found < 0) {
        tellNotFound(sheet, end, passedOver, number);
        return false;
    }
    // Marked pages of the number above it are the list's first pages, whose
    // frame is off: the list begins there (and is refused below), not at
    // the page found.
    int from = found, to = found;
    while (from > 0 && windowNumber(sheet, tops[from - 1]) == number)
        --from;
    while (to + 1 < tops.size() && windowNumber(sheet, tops[to + 1]) == number)
        ++to;
    const fenwright::pages::ListRows rows = fenwright::pages::listRows(sheet, tops.mid(from, to - from + 1), number);
    if (rows.fault) {
        showMessage(rows.fault->text() + QStringLiteral(",下料单“%1”请先改正后再操作。").arg(number), fx::MsgIcon::Exclamation);
        return false;
    }
    first = rows.first;
    last = rows.last;
    return true;
}

} // namespace

void screenForm::clearBrowserLists()
{
    const QSignalBlocker b1(Combo1), b2(Combo2), b3(Combo3);
    Combo1->clear();
    Combo2->clear();
    Combo3->clear();
    m_books.clear();
    m_sheets.clear();
    Picture1->clear();
}

Workbook *screenForm::chosenWorkbook()
{
    const int i = Combo1->currentIndex();
    if (i < 0 || i >= m_books.size())
        return nullptr;
    if (!m_books[i]) {
        clearBrowserLists();
        return nullptr;
    }
    return m_books[i];
}

Worksheet *screenForm::chosenSheet()
{
    const int i = Combo2->currentIndex();
    if (i < 0 || i >= m_sheets.size())
        return nullptr;
    if (!m_sheets[i]) {
        clearBrowserLists();
        return nullptr;
    }
    return m_sheets[i];
}

void screenForm::fillWorkbookList()
{
    ComOk->setEnabled(false);
    fx::excel::Application &app = storedApplication();
    QPointer<Workbook> book = app.activeWorkbook();
    QPointer<Worksheet> sheet = book ? book->activeSheet() : nullptr;

    clearBrowserLists();
    {
        const QSignalBlocker quiet(Combo1);
        for (Workbook *b : app.workbooks()->list()) {
            QString name = b->name();
            if (name.right(4).compare(QLatin1String(".xls"), Qt::CaseInsensitive) == 0)
                name.chop(4);
            Combo1->addItem(name);
            m_books << b;
            // A workbook closed under the panel empties its lists.
            connect(b, &QObject::destroyed, this, &screenForm::clearBrowserLists, Qt::UniqueConnection);
        }
        Combo1->setCurrentIndex(-1);
    }
    if (Combo1->count() > 0)
        Combo1->setCurrentIndex(0);   // chooses the first sheet, which chooses the first list

    // The user's sheet is in front again after the chain.
    if (book) {
        book->activate();
        if (sheet)
            sheet->select();
    }
}

void screenForm::Combo1_Click()
{
    {
        const QSignalBlocker quiet(Combo2);
        Combo2->clear();
        m_sheets.clear();
    }
    Picture1->clear();
    Workbook *book = chosenWorkbook();
    if (!book)
        return;
    book->activate();
    {
        const QSignalBlocker quiet(Combo2);
        for (Worksheet *s : book->worksheets()) {
            Combo2->addItem(s->name());
            m_sheets << s;
        }
        Combo2->setCurrentIndex(-1);
    }
    if (Combo2->count() > 0)
        Combo2->setCurrentIndex(0);
}

void screenForm::Combo2_Click()
{
    {
        const QSignalBlocker quiet(Combo3);
        Combo3->clear();
    }
    Picture1->clear();
    Workbook *book = chosenWorkbook();
    Worksheet *sheet = book ? chosenSheet() : nullptr;
    if (!sheet)
        return;
    book->activate();
    sheet->select();
    QStringList faults;
    {
        // One item per run of pages with one window number, of the pages whose frame stands.
        const QSignalBlocker quiet(Combo3);
        const int end = fenwright::pages::walkPages(
            *sheet, 1, [&](int top) { return hasPageMarker(*sheet, top); }, nextTop,
            [&](int top) {
                const QString number = windowNumber(*sheet, top);
                if (Combo3->count() == 0 || Combo3->itemText(Combo3->count() - 1) != number)
                    Combo3->addItem(number);
            },
            [&](const fenwright::pages::PagingFault &off) { faults << off.text() + QStringLiteral(",这页下料单没有列出。"); });
        for (const fenwright::pages::PagingFault &f : fenwright::pages::sheetWalkFaults(*sheet, end))
            faults << f.line(QStringLiteral(",第%1行以后的下料单没有列出。"), QStringLiteral(",这页下料单没有列出。"));
        Combo3->setCurrentIndex(-1);
    }
    // A page whose frame is off and the lists after a page without the marker
    // are not offered: said so.
    if (!faults.isEmpty())
        showMessage(fenwright::pages::shownPlaces(faults, QStringLiteral("……另有%1处同样没有列出的下料单。")).join(QLatin1Char('\n')),
                    fx::MsgIcon::Exclamation);
    if (Combo3->count() > 0)
        Combo3->setCurrentIndex(0);
}

void screenForm::Combo3_Click()
{
    Workbook *book = chosenWorkbook();
    Worksheet *sheet = book ? chosenSheet() : nullptr;
    if (!sheet)
        return;
    book->activate();
    sheet->select();
    Picture1->clear();

    // The list's first page whose frame stands, as the page reader finds it.
    QList<int> tops;
    const int found = firstFramedPage(*sheet, Combo3->currentText(), tops);
    if (found < 0)
        return;   // not on the sheet
    const int top = tops[found];
    sheet->cells(top, 1).select();

    // The first elevation picture within the page is shown (copied by way of the clipboard).
    for (Shape *shape : sheet->shapeList()) {
        if (!isElevationPicture(shape) || !belongsTo(*sheet, shape, top, top + kPageRows - 1))
            continue;
        shape->select();
        shape->copy();
        showPicture(Picture1, fx::ui().clipboardImage());
        break;
    }
}

void screenForm::Command5_Click()
{
    Worksheet *sheet = storedApplication().activeSheet();
    if (!sheet || sheet->isChartSheet())
        throw fx::VbError::standard(91);
    int first = 0, last = 0;
    if (!locateList(*sheet, Combo3->currentText(), first, last))
        return;
    sheet->range(sheet->cells(first, 1), sheet->cells(last, 18)).select();
}

void screenForm::Command2_Click()
{
    Worksheet *sheet = storedApplication().activeSheet();
    if (!sheet || sheet->isChartSheet())
        throw fx::VbError::standard(91);
    int first = 0, last = 0;
    if (!locateList(*sheet, Combo3->currentText(), first, last))
        return;
    const fx::excel::Range block = sheet->range(sheet->cells(first, 1), sheet->cells(last, 18));
    block.select();
    block.copy();
    showMessage(QStringLiteral("当前下料单已复制到粘贴板,请选择要插入的位置后插入!"));
}

void screenForm::Command3_Click()
{
    // Deletes on the workbook and sheet the lists show, brought to the front first.
    Workbook *book = chosenWorkbook();
    Worksheet *sheet = book ? chosenSheet() : nullptr;
    if (!sheet) {
        showMessage(QStringLiteral("请先选择要删除的下料单!"), fx::MsgIcon::Exclamation);
        return;
    }
    book->activate();
    sheet->select();
    const QString number = Combo3->currentText();
    int first = 0, last = 0;
    if (!locateList(*sheet, number, first, last))
        return;
    const QString where = QStringLiteral("%1 / %2").arg(Combo1->currentText(), sheet->name());
    if (fx::ui().messageBox(QStringLiteral("确定要删除%1中的下料单“%2”(第%3行至第%4行)吗?").arg(where, number).arg(first).arg(last),
                            QStringLiteral("系统提示"), fx::MsgButtons::YesNo, fx::MsgIcon::Question,
                            fx::MsgDefault::Second)
        != fx::MsgAnswer::Yes)
        return;

    // Its pictures first, then its rows.
    QStringList names;
    for (Shape *shape : sheet->shapeList())
        if (isElevationPicture(shape) && belongsTo(*sheet, shape, first, last))
            names << shape->name();
    for (const QString &name : names) {
        Shape *shape = sheet->shapes().item(name);
        shape->select();
        shape->deleteShape();
    }
    const fx::excel::Range rows = sheet->range(sheet->cells(first, 1), sheet->cells(last, 1)).entireRow();
    rows.select();
    rows.deleteCells();
    showMessage(QStringLiteral("下料单删除成功!"));
}

} // namespace cutledger
