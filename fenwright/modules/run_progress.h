#pragma once
// Where a control-panel run is: the job it runs and the page it is at. The
// panel shows this in its progress window; the page walks and the long steps
// of the jobs report here. Outside a run the reports do nothing.
#include <QString>

namespace fx::excel {
class Worksheet;
}

namespace fenwright {

class RunProgress {
public:
    virtual ~RunProgress() = default;
    // Job `number` of `count` (from 1) starts; caption as the panel names it.
    virtual void jobStarted(const QString &caption, int number, int count) = 0;
    // Where the job is, in words.
    virtual void at(const QString &where) = 0;
    // The jobs are done (before the run's closing message).
    virtual void finished() = 0;
};

// The progress of the run going on; nullptr when none.
RunProgress *runProgress();

// Makes `progress` the run's progress for its lifetime.
class ScopedRunProgress {
public:
    explicit ScopedRunProgress(RunProgress *progress);
    ~ScopedRunProgress();
    ScopedRunProgress(const ScopedRunProgress &) = delete;
    ScopedRunProgress &operator=(const ScopedRunProgress &) = delete;

private:
    RunProgress *m_previous;
};

// The words for a page: its workbook, sheet and page number (top 0: the sheet only).
QString pageWords(fx::excel::Worksheet &sheet, int top);
// A job is at the page of `sheet` whose top row is `top` (0: at the sheet).
void reportPage(fx::excel::Worksheet &sheet, int top);
// A job is at a step told in words ("主材优化: 第 3 组，共 27 组").
void reportStep(const QString &words);

} // namespace fenwright
