#pragma once
// The error-report viewer "错误报告": shows the error log this program last
// wrote to log.txt of the install folder (not what another program started
// from that folder wrote there since), saves it as a text file, prints it,
// closes. It is the one window of
// Fenwright that stays open after the command that opened it.
#include "form_base.h"

class QAction;
class QMenu;
class QPrinter;
class QTextEdit;

namespace fenwright {

class RportForm : public FormBase {
    Q_OBJECT
public:
    RportForm();
    // Shows this program's log in RtBox; before this program wrote one it
    // raises VbError 53.
    void load() override;

    QTextEdit *RtBox;
    QMenu *File;
    QAction *FileSave, *FilePrint, *FileClose;

private:
    void save();
    void print();
};

// Opens the viewer without making it modal; a viewer that is already open
// shows the log anew and comes forward.
void showErrorReport();

// The save dialog: the chosen path, or "" when cancelled. An initial folder
// that does not exist gives way to the current folder.
QString ShowSave(const QString &title, const QString &filter, const QString &initialFolder);

// Prints the box's text on printer with the given margins in twips, measured
// from the paper's edge, on as many pages as it needs.
void PrintRichText(QTextEdit *box, int left, int top, int right, int bottom, QPrinter &printer);

} // namespace fenwright
