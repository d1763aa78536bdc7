#pragma once
// A dialog of Fenwright with the life of a form: load() restores its controls
// (and may fail, in which case the dialog is not shown); closing it unloads
// it, hiding keeps it loaded for the next show. The shared state keeps one
// instance per form.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

namespace fenwright {

class FormBase : public QDialog {
    Q_OBJECT
public:
    explicit FormBase(const QString &formName, QWidget *parent = nullptr);
    // The load handler; errors (VbError) propagate to whoever shows the form.
    virtual void load() {}
    // Ends the modal show and unloads the form.
    void unloadForm();
    // Ends the modal show but keeps the form loaded with its controls.
    void hideForm();
    bool hiddenOnly() const { return m_hiddenOnly; }
    void clearHidden() { m_hiddenOnly = false; }

private:
    bool m_hiddenOnly = false;
};

// Shows the form of a slot modally: creates and loads it when the slot is
// empty (a failing load leaves the slot empty and nothing shown), and
// releases the instance after the show unless the form was only hidden.
void showFormModal(QPointer<QDialog> &slot, const std::function<FormBase *()> &create);

template <class T>
void showFormModal(QPointer<QDialog> &slot)
{
    showFormModal(slot, [] { return new T; });
}

} // namespace fenwright
