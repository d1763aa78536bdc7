#pragma once
// barForm: the progress window shown modeless while a search runs. The
// searches see it as a SearchProgress; every step lets the window repaint.
// A cancellable window has a button "取消" beside the bar (its close box does
// the same): the next step after a click throws SearchCancelled.
#include "kerfwise/search_progress.h"

#include <QWidget>

class QProgressBar;
class QPushButton;

namespace kerfwise {

class ProgressForm : public QWidget, public SearchProgress {
    Q_OBJECT
public:
    // barLen: the progress steps of the coming work; the bar runs 0 .. barLen + 1.
    explicit ProgressForm(qint64 barLen, bool cancellable = false, QWidget *parent = nullptr);

    int value() const override { return m_value; }
    void setValue(int value) override;
    void keepAlive() override;

    bool cancelled() const { return m_cancelled; }

    QProgressBar *Bar1;
    QPushButton *Command1 = nullptr; // "取消", on a cancellable window only

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void throwIfCancelled() const;

    int m_value = 0;
    bool m_cancelled = false;
};

} // namespace kerfwise
