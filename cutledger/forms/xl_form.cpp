#include "xl_form.h"

#include "common/typed_number.h"
#include "cutledger/modules/shared_state.h"
#include "cutledger/modules/template_library.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/ui/ui_services.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace cutledger {

namespace {

QPointer<xlForm> &loadedForm()
{
    static QPointer<xlForm> form;
    return form;
}

xlForm *loadForm()
{
    auto *form = new xlForm;
    try {
        form->Form_Load();
    } catch (...) {
        delete form;
        throw;
    }
    loadedForm() = form;
    return form;
}

// The most windows a page takes: every item quantity on the page is the
// count times the item's pieces per window, and a formatted page's quantity
// cells (5 characters of its 10-point font) print at most five digits.
constexpr int kMostWindows = 99999;

// A window count as a shop types it: decimal digits, thousands in groups of
// three ("1,200"), a point only before zeros ("3.0"), blanks around it, up
// to kMostWindows. Signs other than "+", fractions, exponents and VB's "&H"
// and "&O" forms are refused: I2 would get a negative or fractional count, a
// thousand windows from "1e3", or the text "&H10", on which the page's
// quantity formulas give #VALUE!; twenty nines would be 1E+20 windows.
bool isWindowCount(const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    // The count goes into the page's count cell as typed, and the sheet
    // reads no full-width digit as a number: a count is typed in ASCII.
    if (fx::foldTypedWidth(text) != text)
        return false;
    const std::optional<fx::TypedNumber> n = fx::readTypedNumber(text);
    return n && !n->negative && !n->whole.isEmpty() && n->fraction.count(QLatin1Char('0')) == n->fraction.size()
        && n->value <= kMostWindows;
}

} // namespace

xlForm::xlForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("xlForm"));
    setWindowTitle(QStringLiteral("料单信息"));
    auto *layout = new QFormLayout(this);
    auto combo = [&](const char *name, const QString &caption) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        layout->addRow(caption, c);
        return c;
    };
    auto text = [&](const char *name, const QString &caption) {
        auto *t = new QLineEdit(this);
        t->setObjectName(QLatin1String(name));
        layout->addRow(caption, t);
        return t;
    };
    Combo1 = combo("Combo1", QStringLiteral("工程名称"));
    Combo2 = combo("Combo2", QStringLiteral("门窗系列"));
    Combo3 = combo("Combo3", QStringLiteral("颜色"));
    Text1 = text("Text1", QStringLiteral("窗号"));
    Text2 = text("Text2", QStringLiteral("数量"));
    Text3 = text("Text3", QStringLiteral("图纸编号"));
    auto *Command1 = new QPushButton(QStringLiteral("确 定"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    layout->addRow(Command1);
    // Hides the dialog, which stays loaded; a window count must be a whole
    // number from zero to what a page can hold (or left empty), as the
    // page's count cell I2 is counted and multiplied.
    connect(Command1, &QPushButton::clicked, this, [this] {
        if (!isWindowCount(Text2->text())) {
            showMessage(QStringLiteral("数量“%1”不能使用:门窗数量是0至%2的整数,请输入门窗数量!")
                            .arg(Text2->text())
                            .arg(kMostWindows),
                        fx::MsgIcon::Exclamation);
            Text2->setFocus();
            Text2->selectAll();
            return;
        }
        accept();
    });
}

void xlForm::Form_Load()
{
    Combo1->clear();
    Combo2->clear();
    Combo3->clear();
    Text1->clear();
    Text2->setText(QStringLiteral("1"));
    Text3->clear();
    TemplateLibrary lib = TemplateLibrary::open(state().pt);
    Combo1->addItems(lib.projectNames());
    Combo2->addItems(lib.seriesNames());
    Combo3->addItems(lib.colours());
    // The lists are offered, not chosen: the boxes start empty, so a page is
    // never given the first project, series or colour unasked.
    for (QComboBox *c : {Combo1, Combo2, Combo3}) {
        c->setCurrentIndex(-1);
        c->clearEditText();
    }
}

xlForm::Fields xlForm::fields() const
{
    return {Combo1->currentText(), Combo2->currentText(), Combo3->currentText(),
            Text1->text(),         Text2->text(),         Text3->text()};
}

xlForm::Fields askPageInformation()
{
    xlForm *form = loadedForm() ? loadedForm().data() : loadForm();
    if (fx::ui().execDialog(form) == QDialog::Accepted)
        return form->fields();
    // Closed other than by its button: unloaded, and read from a fresh load.
    delete form;
    form = loadForm();
    return form->fields();
}

void writePageInformation(fx::excel::Worksheet *sheet, int pageFirstRow, const xlForm::Fields &f)
{
    namespace pages = fenwright::pages;
    const struct {
        int pageRow, column;
        const QString &text;
    } header[] = {
        {pages::kTitleRow, pages::colF, f.series},     {pages::kHeaderRow, pages::colG, f.windowNumber},
        {pages::kHeaderRow, pages::colI, f.count},     {pages::kHeaderRow, pages::colJ, f.colour},
        {32, pages::colC, f.project},                  {32, pages::colG, f.windowNumber},
        {pages::kDrawingNumberRow, pages::colG, f.drawingNumber},
    };
    for (const auto &h : header)
        sheet->cells(pageFirstRow + h.pageRow - 1, h.column).setValue(h.text);
}

void unloadPageInformation() { delete loadedForm().data(); }

} // namespace cutledger
