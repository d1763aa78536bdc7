#pragma once
// Small pieces the forms share: placing controls by their design positions
// in twips, the child-window frame, text boxes that select their text on a
// click, and the message box of a trapped run-time error.
#include <QLineEdit>
#include <QString>

#include <functional>

class QWidget;

namespace sashmill {

// Twips to pixels at 96 dots per inch.
int px(int twips);
void place(QWidget *w, int left, int top, int width, int height);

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

} // namespace sashmill
