#pragma once
// barForm: the progress window shown modeless while a search runs. The
// searches see it as a SearchProgress; every step lets the window repaint.
#include "kerfwise/search_progress.h"

#include <QWidget>

class QProgressBar;

namespace kerfwise {

class ProgressForm : public QWidget, public SearchProgress {
    Q_OBJECT
public:
    // barLen: the progress steps of the coming work; the bar runs 0 .. barLen + 1.
    explicit ProgressForm(qint64 barLen, QWidget *parent = nullptr);

    int value() const override { return m_value; }
    void setValue(int value) override;
    void keepAlive() override;

    QProgressBar *Bar1;

private:
    int m_value = 0;
};

} // namespace kerfwise
