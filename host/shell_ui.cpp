/*
 * Runs the shell's dialogs modally in private event loops and lets a range input box borrow the
 * grid while those dialogs wait. execDialog() records each dialog in m_modal, innermost last, and
 * ends its loop on finish, on destruction, or when the dialog's own code hides it. rangeInputBox()
 * sets m_picking, hides the visible dialogs in m_modal, and shows a non-modal tool box whose
 * address follows the grid's selection through the window's callbacks. When the box closes it
 * shows the hidden dialogs again. Because HideWatcher reads m_picking by reference, the hides done
 * for a pick do not end any dialog's loop.
 */
#include "shell_ui.h"

#include "platform/ui/first_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace fx::shell {

namespace {
// Ends a dialog's modal loop when the dialog is hidden by its own code.
class HideWatcher : public QObject {
public:
    // The flag is held by reference, so the watcher sees m_picking change while the loop is
    // running.
    HideWatcher(QEventLoop &loop, const bool &picking) : m_loop(loop), m_picking(picking) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Hide && !m_picking)
            m_loop.quit();
        // Returning false lets the hide event carry on to the dialog as usual.
        return false;
    }

private:
    QEventLoop &m_loop;
    const bool &m_picking;
};
} // namespace

int ShellUi::execDialog(QDialog *dialog)
{
    // Modal by a loop of our own instead of QDialog::exec, so that a range
    // pick can hide the dialog for a while without ending its command. A
    // form made without a parent opens over the shell's window in front.
    const DialogOverOwner owner(dialog);
    QPointer<QDialog> d(dialog);
    QEventLoop loop;
    int result = QDialog::Rejected;
    bool finished = false;
    // The lambda writes to locals of this call, so the connection is removed before returning. A
    // later finished signal from the same dialog would otherwise write to a dead stack frame.
    auto done = QObject::connect(dialog, &QDialog::finished, &loop, [&](int r) {
        finished = true;
        result = r;
        loop.quit();
    });
    // A dialog deleted while shown would never emit finished; destruction ends the loop instead,
    // and the result stays Rejected.
    auto gone = QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    HideWatcher watcher(loop, m_picking);
    dialog->installEventFilter(&watcher);
    dialog->setWindowModality(Qt::ApplicationModal);
    m_modal.append(d);
    bringForwardWhenShown(dialog);
    fitWindowOnScreen(dialog);
    dialog->show();
    // show() can already close or delete the dialog, for example a form that unloads itself on
    // load, so the loop is entered only while it is still visible.
    if (d && d->isVisible())
        loop.exec(QEventLoop::DialogExec);
    m_modal.removeAll(d);
    QObject::disconnect(done);
    QObject::disconnect(gone);
    if (d) {
        d->removeEventFilter(&watcher);
        // A loop ended by a hide from the dialog's own code has no finished code, so the dialog's
        // stored result is used.
        if (!finished)
            result = d->result();
    }
    return result;
}

// m_picking is set before any dialog is hidden, so the HideWatcher on each dialog does not end its
// loop.
InputResult ShellUi::rangeInputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    // Hide the dialogs that asked, so that the grid can be used.
    m_picking = true;
    QList<QPointer<QDialog>> hidden;
    for (const QPointer<QDialog> &d : m_modal)
        if (d && d->isVisible()) {
            hidden << d;
            d->hide();
        }
    if (picking)
        picking(true);

    QDialog box;
    box.setObjectName(QStringLiteral("RangeInputBox"));
    box.setWindowTitle(title);
    box.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(&box);
    auto *label = new QLabel(prompt, &box);
    label->setWordWrap(true);
    auto *edit = new QLineEdit(&box);
    edit->setObjectName(QStringLiteral("Address"));
    // A given default wins; otherwise the box starts with the grid's current selection when the
    // window supplies it.
    edit->setText(!defaultText.isEmpty() ? defaultText : (selectionAddress ? selectionAddress() : QString()));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    QPointer<QLineEdit> guard(edit);
    // The QPointer keeps the callback from writing into the edit once the box has gone, should the
    // window call it late.
    if (watchSelection && selectionAddress)
        watchSelection([this, guard] {
            if (guard)
                guard->setText(selectionAddress());
        });

    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    // Non-modal, so that the grid keeps taking clicks and keys while the box waits.
    box.setWindowModality(Qt::NonModal);
    box.show();
    loop.exec(QEventLoop::DialogExec);

    InputResult r;
    // OK with a blank address counts as cancelled, so the caller never gets empty text.
    r.cancelled = box.result() != QDialog::Accepted || edit->text().trimmed().isEmpty();
    if (!r.cancelled)
        r.text = edit->text().trimmed();
    if (watchSelection)
        watchSelection(nullptr);
    if (picking)
        picking(false);
    // Only the dialogs that were visible before the pick, and still exist, are shown again.
    for (const QPointer<QDialog> &d : hidden)
        if (d)
            d->show();
    m_picking = false;
    return r;
}

} // namespace fx::shell
