/*
 * Implements the add-in's public commands on top of the module-wide state: a command first copies
 * its application and install folder into state() through store, then builds a dialog afresh with
 * showModal or runs one procedure. xldFind replaces only the application, so the folder of the
 * last command that passed one stays in place. lToup and MenuAdd check the type of their argument
 * and raise VbError 13 or 424 before doing anything. MenuAdd leaves the shared state untouched.
 * registerDataClass makes the class creatable by name.
 */
#include "data_class.h"

#include "cutledger/forms/bh_form.h"
#include "cutledger/forms/find_form.h"
#include "cutledger/forms/in_form.h"
#include "cutledger/forms/out_form.h"
#include "cutledger/forms/print_form.h"
#include "cutledger/forms/screen_form.h"
#include "cutledger/modules/capital_amount.h"
#include "cutledger/modules/empty_page.h"
#include "cutledger/modules/menu_add.h"
#include "cutledger/modules/shared_state.h"
#include "common/vb.h"
#include "platform/com/com.h"
#include "platform/ui/ui_services.h"

#include <memory>

namespace cutledger {

namespace {

// Both values replace the earlier ones; pt goes through QVariant::toString, so an argument that
// cannot convert to text is stored as an empty folder.
void store(const QVariant &Myapp, const QVariant &pt)
{
    state().Myapp = Myapp;
    state().pt = pt.toString();
}

// A modal dialog that unloads itself when it closes: made afresh for every
// showing; an error while it loads returns to the caller.
template <class Form>
void showModal()
{
    auto form = std::make_unique<Form>();
    // Form_Load runs before the dialog shows; if it throws, unique_ptr frees the form and the
    // error reaches the calling macro with no dialog shown.
    form->Form_Load();
    fx::ui().execDialog(form.get());
}

} // namespace

void dataClass::xldOut(QVariant Myapp, QVariant pt)
{
    store(Myapp, pt);
    showModal<InForm>();
}

void dataClass::xldRead(QVariant Myapp, QVariant pt)
{
    store(Myapp, pt);
    showTemplateBrowser();
}

void dataClass::xldBh(QVariant Myapp, QVariant pt)
{
    store(Myapp, pt);
    showModal<bhForm>();
}

void dataClass::xldPrint(QVariant Myapp, QVariant pt)
{
    store(Myapp, pt);
    showModal<PrintForm>();
}

void dataClass::xldFind(QVariant Myapp)
{
    // state().pt keeps whatever folder an earlier command stored, as the data class test checks
    // after xldPrint.
    state().Myapp = Myapp;
    showModal<FindForm>();
}

void dataClass::newEmptyXld(QVariant Myapp, QVariant pt)
{
    store(Myapp, pt);
    InsertEmptyList();
}

void dataClass::ScreenMenu(QVariant Myapp, QVariant pt)
{
    store(Myapp, pt);
    ShowScreenMenu();
}

void dataClass::lToup(QVariant MyRange)
{
    // Any value that is not a Range, such as a number or a text, raises type mismatch 13 before a
    // cell is touched.
    if (MyRange.metaType() != QMetaType::fromType<fx::excel::Range>())
        throw fx::VbError::standard(13);
    WriteCapitalAmount(MyRange.value<fx::excel::Range>());
}

void dataClass::MenuAdd(QVariant Myapp)
{
    // Works on its argument only: the module-wide state stays as it was.
    auto *app = qobject_cast<fx::excel::Application *>(Myapp.value<QObject *>());
    // A string or any object that is not an Application, such as "not an application" in the menu
    // test, raises 424.
    if (!app)
        throw fx::VbError::standard(424);
    cutledger::MenuAdd(*app);
}

void registerDataClass()
{
    // Each creation through the registry gets its own new dataClass with no parent.
    fx::com::registerClass(QStringLiteral("Cutledger.dataClass"), [] { return new dataClass; });
}

} // namespace cutledger
