#pragma once
// The control panel's run: saves the switches, checks the output folder and
// the output workbooks, calls the chosen jobs in their fixed order, builds the
// summary workbook, rewrites the error log and tells the user how it ended.
#include <array>
#include <QString>

namespace fenwright {

struct PanelChoices {
    std::array<int, 15> check{};   // check[1] .. check[14]: 0 clear, 1 ticked, 2 greyed
    std::array<bool, 5> option{};  // option[1] .. option[4]: the scope buttons
};

enum class RunOutcome {
    Stopped,          // refused or cancelled before the jobs; no log, no final message
    Completed,        // "当前任务完成!"
    CompletedErrors,  // "当前任务完成,但存在错误!"
    CompletedErrorsUnlogged, // the same, and log.txt could not be written (the message says why)
};

// Runs with the shared state's application, install folder and error texts.
// Errors that no job handles propagate to the caller; screen updating is on
// again whichever way the run ends.
RunOutcome runControlPanel(const PanelChoices &choices);

// The output folder of the settings made ready for writing: not empty,
// absolute, an existing folder or one created now (the last level only).
// Shows why and returns false when it cannot be used.
bool prepareOutputFolder(const QString &setting, QString &folder);

} // namespace fenwright
