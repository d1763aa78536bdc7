/*
 * Gives dialogs a form life: unloadForm and hideForm both end the modal show and differ only in
 * m_hiddenOnly. showFormModal reads that flag afterwards to delete the instance or keep it in its
 * slot.
 */
#include "form_base.h"

#include "platform/ui/ui_services.h"

namespace fenwright {

FormBase::FormBase(const QString &formName, QWidget *parent) : QDialog(parent)
{
    setObjectName(formName);
}

void FormBase::unloadForm()
{
    m_hiddenOnly = false;
    done(QDialog::Rejected);
}

void FormBase::hideForm()
{
    m_hiddenOnly = true;
    done(QDialog::Accepted);
}

void showFormModal(QPointer<QDialog> &slot, const std::function<FormBase *()> &create)
{
    if (!slot) {
        std::unique_ptr<FormBase> form(create());
        form->load();
        slot = form.release();
    }
    auto *form = static_cast<FormBase *>(slot.data());
    form->clearHidden();
    fx::ui().execDialog(form);
    // The slot is checked again because the QPointer reads null if the form was deleted during the
    // show.
    if (slot && !static_cast<FormBase *>(slot.data())->hiddenOnly())
        delete slot.data();
}

} // namespace fenwright
