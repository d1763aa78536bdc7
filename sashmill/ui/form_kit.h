#pragma once
// Small pieces the forms share: placing controls by their design positions
// in twips, the child-window frame, text boxes that select their text on a
// click, and the message box of a trapped run-time error.
#include <QLineEdit>
#include <QString>

#include <functional>
#include <vector>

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

// The unit of a box's value, in a label just right of the box, as wide as
// its text; named "Unit" and the box's number ("Unit8" beside TextBox8).
QLabel *addUnit(QLineEdit *box, int number, const QString &unit);

// Moves a control by (dx, dy) pixels and makes it (dw, dh) pixels larger:
// for laying a window out around texts that need more room than the
// design positions give them.
void adjust(QWidget *w, int dx, int dy, int dw = 0, int dh = 0);

// Keeps the controls of a window the user may size in step with it: each
// control given moves with the right or bottom edge, or stretches with it,
// by as much as the window is larger than it was when the anchors were made.
class Anchors : public QObject {
public:
    enum Edge { Right = 1, Bottom = 2, Width = 4, Height = 8 };
    explicit Anchors(QWidget *form);
    void add(QWidget *control, int edges);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item {
        QWidget *control;
        QRect design;
        int edges;
    };
    QWidget *m_form;
    QSize m_design;
    std::vector<Item> m_items;
};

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
