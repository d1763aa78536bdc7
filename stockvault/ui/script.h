#pragma once
// Stockvault's script mode: the shell's command language over the program's
// windows, run headless, every dialog answered from the script and every
// event written to the transcript (as fenestrix-shell --script does).
//
//   answer TEXT | answer --cancel      the next message box, file dialog …
//   form FORM CONTROL VALUE            sets a control (now when FORM is open,
//   form FORM click CONTROL            else when it opens)
//   toolbar FORM INDEX                 clicks toolbar button INDEX of FORM
//   select FORM GRID ROW [COLUMN]      makes a grid cell current (row 0 is the heading)
//   dblclick FORM GRID ROW COLUMN      double-clicks a grid cell
//   pick FORM ENTRY                    picks an entry of FORM's filter list
//   print FORM GRID                    writes the grid's rows, heading first, cells
//                                      separated by tabs
//   caption FORM                       writes the window's caption
//   preview pdf FILE                   saves the quotation preview being shown as PDF
//   waitfile FILE                      waits until FILE exists (another program's
//                                      turn; at most two minutes)
#include <QString>
#include <QStringList>

namespace fx {
class ScriptedUi;
}

namespace stockvault {

class MainForm;

class ScriptRunner {
public:
    ScriptRunner(MainForm &form, fx::ScriptedUi &ui);
    // 0 when the script ran to its end (or the program was ended by it), 1
    // when a command failed or a dialog asked for an answer it did not give.
    int run(const QString &script);
    // Runs one command; throws std::runtime_error with the reason when it fails.
    void execute(const QStringList &args);
    // Set when the script ended the program (toolbar button 21).
    bool ended = false;

private:
    MainForm &m_form;
    fx::ScriptedUi &m_ui;
};

} // namespace stockvault
