#pragma once
// Small pieces the forms share: placing controls by their design positions
// in twips, the child-window frame, text boxes that select their text on a
// click, and the message box of a trapped run-time error.
#include <QLineEdit>
#include <QString>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QObject;
class QPlainTextEdit;
class QWidget;

namespace sashmill {

// Twips to pixels at 96 dots per inch.
int px(int twips);
void place(QWidget *w, int left, int top, int width, int height);

// Controls by name, caption and design position (twips).
QLabel *addLabel(QWidget *parent, const QString &name, const QString &text, int left, int top, int width, int height = 240);
QGroupBox *addFrame(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width, int height);
// A drop-down combo box the user may also type into.
QComboBox *addCombo(QWidget *parent, const QString &name, int left, int top, int width);
// Runs action when an item is picked from the list (its current item
// changes) while filling is false; typing into the box runs nothing.
void onPick(QComboBox *combo, QObject *context, const bool &filling, const std::function<void()> &action);
// Shows a text whose lines end in CR LF in a multi-line box.
void showLines(QPlainTextEdit *box, QString text);

// A text box whose click selects its whole text.
class SelectAllLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void mousePressEvent(QMouseEvent *e) override;
};

// "当前错误:" + description, titled "系统提示", exclamation icon.
void showCurrentError(const QString &description);
// Runs a handler that traps run-time errors the way the working windows do.
void trapErrors(const std::function<void()> &handler);

// Steps that go on after a failing step; the last error is reported at the end.
class StepRunner {
public:
    bool run(const std::function<void()> &step); // false when the step failed
    void report() const;                          // the "当前错误:" box for the last error
    bool failed() const { return !m_last.isEmpty(); }
    QString lastError() const { return m_last; }

private:
    QString m_last;
};

} // namespace sashmill
