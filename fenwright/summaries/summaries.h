#pragma once
// Material summaries and the quotation hand-over: the control panel's
// statistics pass into the scratch database temp.mdb, the summary sheets of
// the material-statistics workbook, the main-profile summary (also the public
// command lcHzSheet) and the export of the cutting lists into the hand-over
// tables of the quotation database newdb.mdb.
//
// The jobs walk the pages of their scope with the cutting-list walk
// (fenwright/workbook_tools/cutting_list_page.h). CollectMaterials,
// BuildSummaries and ExportQuotationData trap every run-time error, keep it
// for the run's closing message ("…因错误中止(当前错误:…)") and return;
// BuildProfileSummary traps nothing.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fx::excel {
class Workbook;
}

namespace fenwright {

struct LaterCommands;

// Fills lcTemp, blTemp and pjTemp of a scratch database of the run's own (in
// this program's scratch folder, the tables as the install folder's
// temp.mdb defines them) with the profile rows, glass rows and hardware
// slots of every counted page of the scope (as switched on), then replaces
// the rows of temp.mdb with them in one transaction; collected cells turn
// red, faulty rows are logged in the statistics error texts.
void CollectMaterials(qint16 scope, bool doProfiles, bool doGlass, bool doHardware);

// Adds "统计表_主材", "汇总表_玻璃" and "汇总表_配件" to the material-statistics
// workbook from the scratch tables the run's collection filled (temp.mdb
// when the run collected nothing); with "lcYh1" the main-profile summary
// follows the profile statistics. The workbook is not saved.
void BuildSummaries(fx::excel::Workbook *workbook, bool doProfiles, bool doGlass, bool doHardware);

// A line of "汇总表_主材" whose code has no usable linear weight in lcName (no
// row, or a weight that is empty, not a number or 0): its total weight is
// empty or 0 kg.
struct UnweighedLine {
    int row = 0;
    QString code;
};

// A line of "汇总表_主材" whose block the optimisation pass did not optimise:
// a piece the bar plan refuses (longer than the stock, a length that is no
// number above 0, a quantity that is no whole number of 0 or more, no piece
// at all) or an optimiser that gave no result. Its bar count, utilisation and
// total weight are left empty ("未优化" in 备注): they were not computed.
struct UnoptimisedLine {
    int row = 0;
    QString code;
    QStringList faults;   // what was refused, each naming the piece and where it was collected
};

// What the main-profile summary could not give: lines without a usable
// weight, and lines whose block was not optimised.
struct ProfileSummaryGaps {
    QList<UnweighedLine> unweighed;
    QList<UnoptimisedLine> unoptimised;
};

// Turns a profile statistics sheet into the sheet "汇总表_主材" of the active
// workbook; with optimise every block is optimised first, each block's
// pieces checked as the bar plan checks them before it is handed over and
// its closing row looked at afterwards. app and sheet hold the application
// and the worksheet as QObject pointers. Pieces are named with the rows the
// run's collection took them from (SharedState::collectedProfiles).
ProfileSummaryGaps BuildProfileSummary(const QVariant &app, const QVariant &sheet, bool optimise);
// The log line of such a line, and the note naming their codes once each
// (whatever their letter case; empty when no line has a code).
QString unweighedLogLine(const UnweighedLine &line);
QString unweighedNote(const QList<UnweighedLine> &lines);
// The log lines of a line not optimised (one a fault), and the note naming
// its codes once each with their first fault.
QStringList unoptimisedLogLines(const UnoptimisedLine &line);
QString unoptimisedNote(const QList<UnoptimisedLine> &lines);

// Empties MjTemp, LcTemp, BlTemp and PjTemp of the install folder's newdb.mdb
// and refills them from the cutting lists of the scope, one ID a list.
void ExportQuotationData(qint16 scope);

// Sets the main-profile summary as the lcHzSheet entry of the commands.
void installSummaryCommands(LaterCommands &commands);

} // namespace fenwright
