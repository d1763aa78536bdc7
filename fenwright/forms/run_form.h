#pragma once
// RunForm: the control panel's progress window. It comes up once a run has
// taken more than a moment and shows the job (its caption, and which of how
// many), a bar over the jobs, and the workbook, sheet and page the job is at;
// like the optimiser's progress window it lets the screen repaint as the run
// goes on, on the one user-interface thread. The moment is measured while
// events are processed (the run lets the screen repaint), so a scripted run,
// which processes none, never shows it.
#include "fenwright/modules/run_progress.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace fenwright {

class RunForm : public QWidget, public RunProgress {
    Q_OBJECT
public:
    // How long a run goes before the window shows, in milliseconds.
    static constexpr int kShowAfterMs = 500;

    explicit RunForm(QWidget *parent = nullptr);

    void jobStarted(const QString &caption, int number, int count) override;
    void at(const QString &where) override;
    void finished() override;

    QLabel *Label1;        // the job
    QLabel *Label2;        // where it is
    QProgressBar *Bar1;    // jobs done

private:
    // Lets the window repaint, at most every few hundredths of a second.
    void keepAlive(bool now);

    bool m_started = false;
    QTimer m_showTimer;    // shows the window once the run has taken a moment
    QElapsedTimer m_sinceRepaint;
};

} // namespace fenwright
