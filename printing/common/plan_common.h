#pragma once
// What the plan programs (Barprint, Plateprint, Platedoc) share: the
// command-line rule, the file dialog, the padding of report lines, and the
// messages of a plan window.
#include <QString>
#include <QStringList>

namespace printing {

// The command-line text: the arguments after the program's name, joined by
// blanks as the system passed them.
QString commandLineText(const QStringList &arguments);

// The command-line rule: when the text is not empty and its last character,
// in lower case, is not "t", its first and last characters are dropped
// (quotes around a path); "…\temp.xxt" and "…\temp1.bxt" stay as they are.
QString applyCommandLineRule(const QString &commandLine);

// FileDialog(title, filter, startFolder): filter as the programs give it,
// "线材优化报告 (*.xxt)"; the start folder when it exists, else the current
// folder. The chosen path, or "" when cancelled.
QString fileDialogOpen(const QString &title, const QString &filter, const QString &startFolder);
QString fileDialogSave(const QString &title, const QString &filter, const QString &startFolder);

// One blank appended for every character that takes two bytes in code page
// 936 (the report's line length in bytes less its length in characters).
QString padDoubleByte(const QString &line);

// Whether a report line names what the lines under it hold: a word and a
// colon alone ("材料种类:", "下料方式:", "说明:"). A plan keeps such a line
// on one page with what follows it.
bool isHeadingLine(const QString &line);

// Message box titled "系统提示" with the exclamation icon.
void systemMessage(const QString &text);
// "当前错误:" & the description of VB error number.
void errorMessage(int vbErrorNumber);

// The reading of the plan file for a layout; false, with "当前错误:文件未找到"
// (or the matching description) shown, when it cannot be read.
bool readPlanLines(const QString &path, QStringList &lines);

// Save As of the plan windows: copies planFile to target (the extension
// already added), or writes `shown` there when given: the plan as the
// window read it, whatever has been put under planFile's name since. Asks
// before an existing file is replaced and refuses the plan being shown as
// its own target; the copy is written whole or not at all. Messages go to
// the user; true when the copy was made.
bool savePlanCopy(const QString &planFile, const QString &target, const QByteArray *shown = nullptr);

} // namespace printing
