#pragma once
// Kerfwise's module-wide state: the application object and the install
// folder handed in by the last call of a public method, kept until the
// next call. Files are addressed relative to the install folder.
#include "kerfwise/bar_search.h"

#include <QPointer>
#include <functional>
#include <QString>
#include <QVariant>

namespace fx::excel {
class Application;
}

namespace kerfwise {

struct ModuleState {
    QPointer<fx::excel::Application> app;
    QString installFolder; // no trailing separator
    // How the bar runs search: the tree's node limit and the method (tests
    // lower the limit or force the tree to reach the paths of a search that
    // is too large).
    std::size_t barNodeLimit = TreeBarSearch::kDefaultMaxNodes;
    BarSearch::Method barMethod = BarSearch::Method::Auto;
};
ModuleState &moduleState();

// Keeps the arguments of a public method; the application must be the
// workbook engine's Application (VB error 91 otherwise).
void keepCallArguments(const QVariant &myObj, const QVariant &myStr);

QString settingsFile();      // sysInfo.ini
// The plan reports: the bar plan temp.xxt and the sheet plan temp1.bxt.
enum class Report { Bar, Sheet };
// A new report file of one run in this program's own scratch folder of temp
// (fx::newRunScratchFile, "temp-3.xxt"): what that run's plan window is
// started with, which neither a later run nor another program started from
// the install folder overwrites. VbError 76 when temp is missing.
QString newReportFile(Report report);
// The report under its shared name, temp\temp.xxt or temp\temp1.bxt: the
// last plan of any run, for the programs started without a path (the bar
// document program, Platedoc). Each run puts its report there too.
QString sharedReportFile(Report report);
// Writes a run's report (`write` given the path of the run's own report
// file) and puts it under its shared name. The run's report file, or empty
// after telling the user which file could not be written and why.
QString writeReport(Report report, const std::function<bool(const QString &path, QString *error)> &write);
QString programFile(const QString &name); // a program beside the add-ins

// Reads a key of sysInfo.ini.
QString readSetting(const QString &section, const QString &key);
void writeSetting(const QString &section, const QString &key, const QString &value);
// A truth value of the settings: "True"/"False" or a number (0 false). Any
// other text, an empty or missing key included, raises the conversion's
// error (13) with a text naming the file, the section, the key and the value.
bool readTruthSetting(const QString &section, const QString &key);

// Message box titled "系统提示" with the exclamation icon.
void systemMessage(const QString &text);
// The message for a plan file that could not be written: the file, then the
// write's own words on why ("…：磁盘已满。…").
QString planFileError(const QString &path, const QString &error);

} // namespace kerfwise
