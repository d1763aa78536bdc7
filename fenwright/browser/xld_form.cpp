/*
 * Builds the list-browser form: a picture panel, three editable boxes choosing a workbook, a sheet
 * and a list, and four buttons that select, copy or delete the chosen list or close the form.
 * Choosing cascades: load fills the workbook box and calls workbookChosen, which fills the sheet
 * box and calls sheetChosen, which fills the list box and calls listChosen to select the list and
 * show its elevation picture. While a box is refilled, m_filling stops the index-change signal
 * from reaching the handlers, and each follow-up handler is then called directly. The button
 * actions work on the application's active sheet, through foundList.
 */
#include "xld_form.h"

#include "list_browser.h"
#include "platform/ui/ui_services.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace fenwright::browser {

using namespace fenwright::pages;
using fx::excel::Shape;

namespace {
// Title of every message box the form shows.
const QString kTitle = QStringLiteral("系统提示");
// The form is laid out in twips; 15 twips make a pixel.
QRect twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }
} // namespace

xldForm::xldForm() : FormBase(QStringLiteral("xldForm"))
{
    setWindowTitle(QStringLiteral("料单浏览"));
    // 7200 by 4800 twips give a fixed 480 by 320 pixel form.
    setFixedSize(7200 / 15, 4800 / 15);

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // 120, 120, 3600, 4440 twips make a panel at 8, 8 that is 240 by 296 pixels.
    Picture1->setGeometry(twips(120, 120, 3600, 4440));
    Picture1->setFrameShape(QFrame::Panel);
    Picture1->setFrameShadow(QFrame::Sunken);
    Picture1->setAlignment(Qt::AlignCenter);

    auto label = [this](const QString &name, const QString &caption, int top) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(name);
        l->setGeometry(twips(3960, top, 2040, 255));
        return l;
    };
    auto combo = [this](const QString &name, int top) {
        auto *c = new QComboBox(this);
        c->setObjectName(name);
        // The boxes are editable so that a window number can be typed; NoInsert keeps typed text
        // out of the items, which is what lets chosenOccurrence tell a typed number from a chosen
        // entry.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setGeometry(twips(3960, top, 3015, 315));
        return c;
    };
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("文件选择"), 240);
    Combo1 = combo(QStringLiteral("Combo1"), 540);
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("工作表选择"), 1080);
    Combo2 = combo(QStringLiteral("Combo2"), 1380);
    Label3 = label(QStringLiteral("Label3"), QStringLiteral("下料单选择"), 1920);
    Combo3 = combo(QStringLiteral("Combo3"), 2220);

    auto button = [this](const QString &name, const QString &caption, int left, int top) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setGeometry(twips(left, top, 1335, 435));
        return b;
    };
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("选 择"), 3960, 3360);
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("复 制"), 5640, 3360);
    Command3 = button(QStringLiteral("Command3"), QStringLiteral("删 除"), 3960, 3960);
    Command4 = button(QStringLiteral("Command4"), QStringLiteral("关 闭"), 5640, 3960);

    // Each box's index change reaches its handler only outside a refill and only for a real entry;
    // clear() reports index -1, which is dropped here.
    auto chosen = [this](QComboBox *box, void (xldForm::*handler)()) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, handler](int index) {
            if (!m_filling && index >= 0)
                fx::guardHandler([&] { (this->*handler)(); });
        });
    };
    chosen(Combo1, &xldForm::workbookChosen);
    chosen(Combo2, &xldForm::sheetChosen);
    chosen(Combo3, &xldForm::listChosen);
    connect(Command1, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { selectList(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { copyList(); }); });
    connect(Command3, &QPushButton::clicked, this, [this] { fx::guardHandler([this] { deleteList(); }); });
    // Close is the one button whose action is not run through guardHandler.
    connect(Command4, &QPushButton::clicked, this, [this] { unloadForm(); });
}

// On a non-empty list the first entry is made current, so the follow-up handler the caller runs
// works on it.
void xldForm::fill(QComboBox *box, const QStringList &entries)
{
    box->clear();
    box->addItems(entries);
    if (!entries.isEmpty())
        box->setCurrentIndex(0);
}

void xldForm::load()
{
    // The active workbook and sheet are kept before the cascade activates the first workbook and
    // its sheet, and are restored at the end; the boxes keep showing the first workbook. QPointer
    // gives null if one has gone meanwhile.
    Application &app = storedApplication();
    QPointer<Workbook> book = app.activeWorkbook();
    QPointer<Worksheet> sheet = app.activeSheet();

    QStringList names;
    for (int i = 1; i <= app.workbooks()->count(); ++i)
        names << bookEntry(app.workbooks()->item(i)->name());
    m_filling = true;
    fill(Combo1, names);
    m_filling = false;
    if (!names.isEmpty())
        workbookChosen();

    if (book)
        book->activate();
    if (sheet)
        sheet->select();
}

// Box indexes start at 0 and the workbooks collection at 1: the second entry, index 1, is item(2).
// Returns false when either box has no valid entry, though the workbook may already be activated
// then.
bool xldForm::activateChosen()
{
    Application &app = storedApplication();
    const int i = Combo1->currentIndex();
    if (i < 0 || i >= app.workbooks()->count())
        return false;
    Workbook *book = app.workbooks()->item(i + 1);
    book->activate();
    const int j = Combo2->currentIndex();
    const QList<Worksheet *> sheets = book->worksheets();
    if (j < 0 || j >= sheets.size())
        return false;
    sheets[j]->select();
    return true;
}

// When the box index is out of range, the sheet box is emptied and sheetChosen is not run.
void xldForm::workbookChosen()
{
    Application &app = storedApplication();
    Picture1->clear();
    QStringList names;
    const int i = Combo1->currentIndex();
    if (i >= 0 && i < app.workbooks()->count()) {
        Workbook *book = app.workbooks()->item(i + 1);
        book->activate();
        for (Worksheet *s : book->worksheets())
            names << s->name();
    }
    m_filling = true;
    fill(Combo2, names);
    m_filling = false;
    if (!names.isEmpty())
        sheetChosen();
}

void xldForm::sheetChosen()
{
    Picture1->clear();
    QStringList entries;
    PagingFaults faults;
    if (activateChosen())
        entries = listEntries(*storedApplication().activeSheet());
    m_filling = true;
    fill(Combo3, entries);
    m_filling = false;
    // A page whose frame is off and the lists after a page without the
    // marker are not offered: said so.
    if (!faults.isEmpty())
        fx::ui().messageBox(
            shownPlaces(faults.lines(QStringLiteral(",第%1行以后的下料单没有列出。"), QStringLiteral(",这页下料单没有列出。")),
                        QStringLiteral("……另有%1处同样没有列出的下料单。"))
                .join(QLatin1Char('\n')),
            kTitle, fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
    // With no lists found, the list box stays empty and nothing is selected or shown.
    if (!entries.isEmpty())
        listChosen();
}

void xldForm::listChosen()
{
    // Nothing is cleared when the boxes name no sheet.
    if (!activateChosen())
        return;
    Picture1->clear();
    Worksheet &sheet = *storedApplication().activeSheet();
    ListRows rows;
    if (!findList(sheet, Combo3->currentText(), rows, chosenOccurrence()))
        return;
    sheet.cells(rows.first, colA).select();
    // Only the list's first page is searched for its elevation picture.
    const QList<Shape *> pictures = picturesBetween(sheet, rows.first, std::min(rows.last, rows.first + kPageRows - 1));
    if (pictures.isEmpty())
        return;
    pictures.first()->select();
    // The picture goes through the clipboard; only image data that loads is scaled into the panel,
    // keeping its proportions.
    pictures.first()->copy();
    const std::shared_ptr<Shape> copied = storedApplication().clipboardShape();
    QPixmap picture;
    if (copied && picture.loadFromData(copied->imageData()))
        Picture1->setPixmap(picture.scaled(Picture1->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// With items C1, C2, C1 and the third chosen (index 2), one C1 precedes it, so 1 is returned and
// the second C1 list is meant. Typed text that differs from the current item's text gives 0.
int xldForm::chosenOccurrence() const
{
    // The entry chosen in the box: the lists before it with the same window
    // number are passed over. A number typed into the box names its first list.
    const int index = Combo3->currentIndex();
    if (index < 0 || Combo3->itemText(index) != Combo3->currentText())
        return 0;
    int before = 0;
    for (int i = 0; i < index; ++i)
        if (Combo3->itemText(i) == Combo3->currentText())
            ++before;
    return before;
}

bool xldForm::foundList(ListRows &rows)
{
    Worksheet *sheet = storedApplication().activeSheet();
    // No active sheet or a chart sheet counts as not found.
    return sheet && !sheet->isChartSheet() && findList(*sheet, Combo3->currentText(), rows, chosenOccurrence());
}

void xldForm::selectList()
{
    ListRows rows;
    // Columns A to R of the list's rows.
    if (foundList(rows))
        storedApplication().activeSheet()->range(QStringLiteral("A%1:R%2").arg(rows.first).arg(rows.last)).select();
}

void xldForm::copyList()
{
    ListRows rows;
    if (!foundList(rows))
        return;
    const Range block = storedApplication().activeSheet()->range(QStringLiteral("A%1:R%2").arg(rows.first).arg(rows.last));
    block.select();
    block.copy();
    fx::ui().messageBox(QStringLiteral("当前下料单已复制到粘贴板,请选择要插入的位置后插入!"), kTitle, fx::MsgButtons::OK,
                        fx::MsgIcon::Information);
}

void xldForm::deleteList()
{
    // The delete acts on the active sheet, which need not be the one the
    // boxes show (after loading they show the first workbook): the user is
    // told where the list was looked for, and asked before anything goes.
    Application &app = storedApplication();
    const QString number = Combo3->currentText();
    Worksheet *active = app.activeSheet();
    // Empty when no sheet is active; it only fills the messages.
    const QString where = active ? bookEntry(active->workbook()->name()) + QStringLiteral(" / ") + active->name()
                                 : QString();
    ListRows rows;
    if (!foundList(rows)) {
        fx::ui().messageBox(QStringLiteral("当前活动的工作表(%1)中没有下料单“%2”,没有删除任何内容。\n"
                                           "请先在“文件选择”和“工作表选择”中选择下料单所在的文件和工作表。")
                                .arg(where, number),
                            kTitle, fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
        return;
    }
    // A list that cannot be taken whole is not deleted: its rows would take
    // another window's rows or leave its own behind.
    if (rows.fault) {
        fx::ui().messageBox(rows.fault->text() + QStringLiteral(",下料单“%1”没有删除,请先改正后再删除。").arg(number), kTitle,
                            fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
        return;
    }
    const int first = rows.first, last = rows.last;
    // The second button, No, is the default, so a stray Enter deletes nothing.
    if (fx::ui().messageBox(QStringLiteral("确定要删除%1中的下料单“%2”(第%3行至第%4行)吗?").arg(where, number).arg(first).arg(last),
                            kTitle, fx::MsgButtons::YesNo, fx::MsgIcon::Question, fx::MsgDefault::Second)
        != fx::MsgAnswer::Yes)
        return;
    Worksheet &sheet = *active;
    // Names are gathered first and each shape is then looked up by name, so deleting does not
    // disturb the list being walked.
    QStringList names;
    for (const Shape *shape : picturesBetween(sheet, first, last))
        names << shape->name();
    for (const QString &name : names) {
        Shape *shape = sheet.shapes().item(name);
        shape->select();
        shape->deleteShape();
    }
    // Whole rows go, so the lists below move up by the deleted row count.
    const Range block = sheet.range(QStringLiteral("%1:%2").arg(first).arg(last));
    block.select();
    block.deleteCells();
    fx::ui().messageBox(QStringLiteral("下料单删除成功!"), kTitle, fx::MsgButtons::OK, fx::MsgIcon::Information);
}

} // namespace fenwright::browser
