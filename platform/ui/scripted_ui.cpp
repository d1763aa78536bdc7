/*
 * Answers the program's message boxes, input boxes, folder and file pickers, dialogs and windows
 * from a script. Questions take queued answers in order (answer, answerCancel); message boxes
 * first try standing answers matched by a text fragment (answerWhen). Shown forms receive the
 * control settings and clicks queued under their name (formSet, formClick). Each question and its
 * outcome becomes a transcript line, echoed when echo is set. A question that cannot be answered
 * sets m_unanswered and records an "error" line.
 */
#include "scripted_ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>

#include <unistd.h>

namespace fx {

namespace {
// CRLF is replaced first, so it becomes one backslash-n rather than two; a multi-line message then
// stays on one transcript line.
QString oneLine(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return s;
}

// A form is known by its object name, or by its class name when it has none; form actions are
// looked up by this name in lower case.
QString formName(QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// An answer naming a key or the close box rather than a button or a text.
bool isKeyAnswer(const QString &answer, std::initializer_list<QString> keys)
{
    for (const QString &k : keys)
        if (answer.compare(k, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Only True in any case, "1" and "-1" count as true; anything else, empty included, is false.
bool truthText(const QString &v)
{
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1")
        || v == QLatin1String("-1");
}
} // namespace

// Only the first notice of a wait is recorded, and only when it has text; repeats leave no line.
void ScriptedUi::waitNotice(const QString &text, bool first)
{
    if (first && !text.isEmpty())
        record(QStringLiteral("wait ") + text);
}

void ScriptedUi::record(const QString &line)
{
    m_transcript << line;
    if (echo)
        echo(line);
}

// Queued answers are taken front first. A non-empty afterFile holds the answer back until that
// file exists.
void ScriptedUi::answer(const QString &text, const QString &afterFile) { m_answers.append({false, text, afterFile}); }
void ScriptedUi::answerCancel(const QString &afterFile) { m_answers.append({true, QString(), afterFile}); }

namespace {
// The program that started this one, taken as the program loads (a starter
// that ends at once is already gone when a script first waits).
const pid_t startedBy = ::getppid();
} // namespace

// Polls every 20 ms and keeps events flowing until the file exists. It returns false once the
// parent process id differs from the one read at load, as after the starter exits and the process
// is reparented.
bool waitForFile(const QString &path)
{
    while (!QFileInfo::exists(path)) {
        if (::getppid() != startedBy)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// Standing answers are never used up: every message box whose text contains the fragment gets one,
// tried in the order added and before the queue.
void ScriptedUi::answerWhen(const QString &fragment, const QString &text) { m_standing.append({fragment, text}); }

// Actions wait under the lower-cased form name until a window with that name is shown; several may
// gather for one form and are applied in order.
void ScriptedUi::formSet(const QString &form, const QString &control, const QString &value)
{
    m_forms[form.toLower()].append({control, value, false});
}

void ScriptedUi::formClick(const QString &form, const QString &control)
{
    m_forms[form.toLower()].append({control, QString(), true});
}

// On an empty queue it marks the run unanswered, records an error and returns false. When the file
// wait fails, the answer has already been removed from the queue.
bool ScriptedUi::takeAnswer(Answer &a, const QString &what)
{
    if (m_answers.isEmpty()) {
        m_unanswered = true;
        record(QStringLiteral("error unanswered %1").arg(what));
        return false;
    }
    a = m_answers.takeFirst();
    // Another program's turn, however long its work takes on a busy machine.
    if (!a.afterFile.isEmpty() && !waitForFile(a.afterFile)) {
        m_unanswered = true;
        record(QStringLiteral("error %1 waited in vain for %2").arg(what, a.afterFile));
        return false;
    }
    return true;
}

// Example: a YesNo box reading "Save changes?" with a standing answer ("Save", "Yes") returns Yes
// and leaves the queue untouched.
MsgAnswer ScriptedUi::messageBox(const QString &text, const QString &title, MsgButtons buttons, MsgIcon, MsgDefault defaultButton)
{
    MsgAnswer result = MsgAnswer::OK;
    Answer a;
    // An answer by name, "Enter" (the default button), or "Escape" and
    // "Close" (the title bar's close box): the button that declines.
    auto answerOf = [&](const QString &name, MsgAnswer &r) {
        if (name.compare(QStringLiteral("Enter"), Qt::CaseInsensitive) == 0) {
            r = msgDefaultAnswer(buttons, defaultButton);
            return true;
        }
        if (isKeyAnswer(name, {QStringLiteral("Escape"), QStringLiteral("Close")})) {
            r = msgEscapeAnswer(buttons);
            return true;
        }
        return msgAnswerFromName(name, r);
    };
    for (const auto &[fragment, answer] : std::as_const(m_standing))
        if (text.contains(fragment) && answerOf(answer, result)) {
            record(QStringLiteral("msgbox %1 | %2 -> %3").arg(questionTitle(title), oneLine(text), msgAnswerName(result)));
            return result;
        }
    // The queued path starts from OK, whatever the standing loop's attempts left in result.
    result = MsgAnswer::OK;
    // An OK-only box takes a queued answer only when the front one is a name answerOf understands.
    // Otherwise it returns OK and leaves the queue for a later question.
    if (buttons == MsgButtons::OK && (m_answers.isEmpty() || !answerOf(m_answers.first().text, result))) {
        // An OK-only box needs no queued answer.
        result = MsgAnswer::OK;
    } else if (!takeAnswer(a, QStringLiteral("msgbox"))) {
        // With no answer, or with a cancel, the declining button is chosen: No for a YesNo box,
        // Cancel for any other.
        result = buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    } else if (a.cancel) {
        result = buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    } else if (!answerOf(a.text, result)) {
        // An unknown name is an error and gives Cancel, whatever the buttons are.
        m_unanswered = true;
        record(QStringLiteral("error bad answer %1").arg(a.text));
        result = MsgAnswer::Cancel;
    }
    record(QStringLiteral("msgbox %1 | %2 -> %3").arg(questionTitle(title), oneLine(text), msgAnswerName(result)));
    return result;
}

// r is filled only by an answer that is neither a cancel nor Escape or Close; otherwise it keeps
// its default-constructed values.
InputResult ScriptedUi::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    InputResult r;
    Answer a;
    // "Enter" takes the box's text as it stands (its default); "Escape" and
    // "Close" cancel, as the box's 取消 does.
    if (takeAnswer(a, QStringLiteral("inputbox")) && !a.cancel
        && !isKeyAnswer(a.text, {QStringLiteral("Escape"), QStringLiteral("Close")})) {
        r.cancelled = false;
        r.text = isKeyAnswer(a.text, {QStringLiteral("Enter")}) ? defaultText : a.text;
    }
    record(QStringLiteral("inputbox %1 | %2 -> %3").arg(questionTitle(title), oneLine(prompt), r.cancelled ? QStringLiteral("<cancel>") : r.text));
    return r;
}

// A rangePicker that is set and returns true supplies the answer without touching the queue;
// otherwise the box is answered like a plain input box.
InputResult ScriptedUi::rangeInputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    InputResult r;
    if (rangePicker && rangePicker(r)) {
        record(QStringLiteral("inputbox %1 | %2 -> %3").arg(questionTitle(title), oneLine(prompt), r.cancelled ? QStringLiteral("<cancel>") : r.text));
        return r;
    }
    return inputBox(prompt, title, defaultText);
}

// An empty answer text is recorded as <cancel>, and returned empty just as a cancel is.
QString ScriptedUi::browseFolder(const QString &title)
{
    Answer a;
    QString out;
    if (takeAnswer(a, QStringLiteral("folder")) && !a.cancel)
        out = a.text;
    record(QStringLiteral("folder %1 -> %2").arg(title, out.isEmpty() ? QStringLiteral("<cancel>") : out));
    return out;
}

// The starting folder is kept in m_fileDialogStart; the filter is ignored.
QString ScriptedUi::openFileName(const QString &title, const QString &dir, const QString &)
{
    m_fileDialogStart = dir;
    Answer a;
    QString out;
    if (takeAnswer(a, QStringLiteral("open-file")) && !a.cancel)
        out = a.text;
    record(QStringLiteral("open-file %1 -> %2").arg(title, out.isEmpty() ? QStringLiteral("<cancel>") : out));
    return out;
}

// Same as openFileName, under its own transcript tag.
QString ScriptedUi::saveFileName(const QString &title, const QString &dir, const QString &)
{
    m_fileDialogStart = dir;
    Answer a;
    QString out;
    if (takeAnswer(a, QStringLiteral("save-file")) && !a.cancel)
        out = a.text;
    record(QStringLiteral("save-file %1 -> %2").arg(title, out.isEmpty() ? QStringLiteral("<cancel>") : out));
    return out;
}

// The form's actions are taken out of the map, so they apply once, at its first showing. A later
// window with the same name gets only actions queued after that.
void ScriptedUi::applyFormActions(QWidget *window)
{
    // Guarded because a click may close and delete the window partway through the list; the
    // remaining actions are then dropped.
    QPointer<QWidget> w(window);
    const QString key = formName(window).toLower();
    QList<FormAction> actions = m_forms.take(key);
    for (const FormAction &act : actions) {
        if (!w)
            break;
        // findChild searches all descendants by object name; the window itself matches when its
        // own name is the control's.
        QWidget *c = w->findChild<QWidget *>(act.control);
        if (!c && w->objectName() == act.control)
            c = w;
        // Menu items are actions, not widgets: a click triggers them.
        if (!c && act.click) {
            // A click on a name that matches no widget falls back to an action of that name, which
            // is triggered.
            if (auto *a = w->findChild<QAction *>(act.control)) {
                a->trigger();
                continue;
            }
        }
        if (!c) {
            m_unanswered = true;
            record(QStringLiteral("error no control %1 on %2").arg(act.control, formName(w)));
            continue;
        }
        // Buttons are clicked. A tree is "clicked" by a double-click signal on its current item,
        // column 0; a tree with no current item is an error.
        if (act.click) {
            if (auto *b = qobject_cast<QAbstractButton *>(c))
                b->click();
            else if (auto *tree = qobject_cast<QTreeWidget *>(c); tree && tree->currentItem())
                Q_EMIT tree->itemDoubleClicked(tree->currentItem(), 0);
            else {
                m_unanswered = true;
                record(QStringLiteral("error cannot click %1").arg(act.control));
            }
            continue;
        }
        if (auto *cb = qobject_cast<QCheckBox *>(c)) {
            // The value is 0, 1 or 2: 2 makes the box tristate and partly checked, and any other
            // non-zero checks it. Non-numeric text reads as 0 and unchecks it.
            int v = act.value.toInt();
            if (v == 2)
                cb->setTristate(true);
            cb->setCheckState(v == 2 ? Qt::PartiallyChecked : (v ? Qt::Checked : Qt::Unchecked));
        } else if (auto *rb = qobject_cast<QRadioButton *>(c)) {
            rb->setChecked(truthText(act.value));
        } else if (auto *le = qobject_cast<QLineEdit *>(c)) {
            le->setText(act.value);
            // setText does not emit editingFinished, so it is emitted here for the handlers that
            // act on it.
            Q_EMIT le->editingFinished();
        } else if (auto *co = qobject_cast<QComboBox *>(c)) {
            // Exact text is tried first. An editable combo takes unmatched text as its edit text;
            // a fixed one reads the value as an index, so "2" with no item "2" selects the third
            // item.
            int idx = co->findText(act.value);
            if (idx >= 0)
                co->setCurrentIndex(idx);
            else if (co->isEditable())
                co->setEditText(act.value);
            else
                co->setCurrentIndex(act.value.toInt());
        } else if (auto *sl = qobject_cast<QAbstractSlider *>(c)) {
            // Sliders are tested before spin boxes; neither kind derives from the other, so the
            // order does not matter.
            sl->setValue(act.value.toInt());
        } else if (auto *sb = qobject_cast<QSpinBox *>(c)) {
            sb->setValue(act.value.toInt());
        } else if (auto *dsb = qobject_cast<QDoubleSpinBox *>(c)) {
            dsb->setValue(act.value.toDouble());
        } else if (auto *te = qobject_cast<QTextEdit *>(c)) {
            te->setPlainText(act.value);
        } else if (auto *pe = qobject_cast<QPlainTextEdit *>(c)) {
            pe->setPlainText(act.value);
        } else if (auto *tw = qobject_cast<QTabWidget *>(c)) {
            // A tab page by its caption, else by its index.
            int idx = -1;
            for (int i = 0; i < tw->count() && idx < 0; ++i)
                if (tw->tabText(i) == act.value)
                    idx = i;
            // An unmatched caption is read as an index; non-numeric text gives tab 0.
            tw->setCurrentIndex(idx >= 0 ? idx : act.value.toInt());
        } else if (auto *lw = qobject_cast<QListWidget *>(c)) {
            lw->setCurrentRow(act.value.toInt());
        } else if (auto *tree = qobject_cast<QTreeWidget *>(c)) {
            // A node by its full path (texts from the root joined by "\"): it
            // becomes current and is clicked; a collapsed node with children
            // is expanded, as by a click on its sign.
            QTreeWidgetItem *node = nullptr;
            // Example: "Root\Sub\Leaf" splits into three texts. Root is matched among the
            // top-level items, then each following text among the current node's children, by
            // column 0, first match winning.
            const QStringList path = act.value.split(QLatin1Char('\\'));
            for (int i = 0; i < tree->topLevelItemCount() && !node; ++i)
                if (tree->topLevelItem(i)->text(0) == path.first())
                    node = tree->topLevelItem(i);
            for (int depth = 1; node && depth < path.size(); ++depth) {
                QTreeWidgetItem *child = nullptr;
                for (int i = 0; i < node->childCount() && !child; ++i)
                    if (node->child(i)->text(0) == path.at(depth))
                        child = node->child(i);
                node = child;
            }
            if (!node) {
                m_unanswered = true;
                record(QStringLiteral("error no node %1 in %2").arg(act.value, act.control));
                continue;
            }
            tree->setCurrentItem(node);
            Q_EMIT tree->itemClicked(node, 0);
            if (node->childCount() > 0 && !node->isExpanded())
                node->setExpanded(true);
        } else {
            m_unanswered = true;
            record(QStringLiteral("error cannot set %1").arg(act.control));
        }
    }
}

// Shows the dialog without a modal loop and runs its queued actions. If the dialog is still open
// afterwards, it is rejected as by its close box. Returns the code from finished, or Rejected if
// finished never came.
int ScriptedUi::execDialog(QDialog *dialog)
{
    QPointer<QDialog> d(dialog);
    const QString name = formName(dialog);
    const bool deleteOnClose = dialog->testAttribute(Qt::WA_DeleteOnClose);
    record(QStringLiteral("dialog %1 shown").arg(name));
    bool finished = false;
    int result = QDialog::Rejected;
    // The handler writes to this call's locals by reference.
    auto conn = QObject::connect(dialog, &QDialog::finished, dialog, [&](int r) {
        finished = true;
        result = r;
    });
    dialog->show();
    applyFormActions(dialog);
    if (d && !finished && d->isVisible())
        d->reject(); // closed as by its close box
    // Disconnected so that a later finish of a dialog that lives on cannot write to locals that
    // are gone; a deleted dialog has already dropped the connection.
    if (d)
        QObject::disconnect(conn);
    record(QStringLiteral("dialog %1 closed").arg(name));
    // As QDialog::exec does, a dialog that deletes itself on close is gone
    // when this returns.
    if (d && deleteOnClose)
        delete d.data();
    return result;
}

void ScriptedUi::showWindow(QWidget *window)
{
    record(QStringLiteral("window %1 shown").arg(formName(window)));
    window->show();
    applyFormActions(window);
}

// The window is shown only when it has a parent, but its form actions run either way.
void ScriptedUi::showHostedWindow(QWidget *window)
{
    record(QStringLiteral("window %1 shown").arg(formName(window)));
    if (window->parentWidget())
        window->show();
    applyFormActions(window);
}

// When keepProgramStart returns false, the line is recorded here at once; otherwise recording is
// left to the callback it was given. Success comes from the programStarts hook, or is true without
// one.
bool ScriptedUi::startProgram(const QString &program, const QStringList &arguments, WindowStyle style)
{
    QString line = QStringLiteral("start ") + program;
    for (const QString &a : arguments)
        line += QLatin1Char(' ') + a;
    if (!keepProgramStart(style, [this, line] { record(line); }))
        record(line);
    return programStarts ? programStarts(program, arguments) : true;
}

// Recorded like a program start with the NormalFocus style; success comes from documentOpens, or
// is true without it.
bool ScriptedUi::openDocument(const QString &path)
{
    const QString line = QStringLiteral("open-document ") + path;
    if (!keepProgramStart(WindowStyle::NormalFocus, [this, line] { record(line); }))
        record(line);
    return !documentOpens || documentOpens(path);
}

void ScriptedUi::showHelpPage(const QString &path)
{
    record(QStringLiteral("help ") + path);
}

// Only records the wait and returns at once.
void ScriptedUi::wait(double seconds)
{
    record(QStringLiteral("wait ") + QString::number(seconds));
}

} // namespace fx
