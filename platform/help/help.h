#pragma once
// The suite's manual: HTML pages in the "help" folder of the install folder,
// shown in one help window per process (contents, search, back/forward,
// printing). Every help button and F1 opens the window at its program's page.
#include <QString>
#include <QStringList>

class QWidget;

namespace fx::help {

// Page keys of the windows that have a help button or F1; each is a file
// "<key>.html" of the manual.
inline constexpr const char *kIndex = "index";
inline constexpr const char *kControlPanel = "control-panel";
inline constexpr const char *kShell = "shell";
inline constexpr const char *kStockvault = "stockvault";
inline constexpr const char *kSashmill = "sashmill";
inline constexpr const char *kAlloydex = "alloydex";
inline constexpr const char *kPlanPrint = "plan-print";
QStringList pageKeys();

// "<programFolder>/help": the manual's folder beside the programs.
QString manualFolder(const QString &programFolder);
// "<programFolder>/help/<key>.html".
QString pagePath(const QString &programFolder, const QString &key);

// Opens the help window at the page of key. A missing page is reported with a
// message box naming it, and false is returned.
bool showHelp(const QString &programFolder, const QString &key);

// Makes F1 anywhere in window show the page of key.
void addHelpKey(QWidget *window, const QString &programFolder, const QString &key);

// One entry of the manual's contents ("contents.txt": one line per entry,
// two blanks of indent per level, then the title, a "|" and the page file).
struct ContentsEntry {
    int level = 0;
    QString title;
    QString file;
};
QList<ContentsEntry> readContents(const QString &folder);

// Pages of folder whose text holds every blank-separated word of query
// (letter case ignored), in contents order; each as its file name.
QStringList searchPages(const QString &folder, const QString &query);

} // namespace fx::help
