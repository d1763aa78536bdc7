#pragma once
// The batch jobs the control panel runs, in their fixed order. Each job is a
// procedure of another module (window schedule, statistics, export ...),
// every one plugged in when the table is first used; registerPanelJob puts
// another procedure in (tests do) or takes one out, and the run skips a job
// that has none.
#include <QString>
#include <functional>

namespace fx::excel {
class Workbook;
}

namespace fenwright {

// In the order the run calls them.
enum class PanelJob {
    CollectMaterials = 1,     // Check1-3: statistics pass into the scratch database
    BuildWindowSchedule,      // Check4
    EnterWindowQuantities,    // Check5
    ExportQuotationData,      // Check6
    FormatCuttingLists,       // Check7
    BuildWindowProfileStats,  // Check8
    BuildWindowGlassStats,    // Check9
    BuildWindowHardwareStats, // Check10
    BuildWindowDrawingSheet,  // Check11
    CheckCuttingLists,        // Check12
    LookupProfileWeights,     // Check14
    BuildSummaries,           // Check1-3: the summary workbook's sheets
};

// What a job receives; each job takes the fields its procedure has.
struct JobCall {
    qint16 scope = 0;        // 0 all open workbooks, 1 active workbook, 2 active sheet, 3 current cutting list
    QString folder;          // the output folder
    bool profiles = false;   // Check1 not 0
    bool glass = false;      // Check2 not 0
    bool hardware = false;   // Check3 not 0
    fx::excel::Workbook *workbook = nullptr; // the summary workbook (BuildSummaries)
};

using JobProcedure = std::function<void(const JobCall &)>;

// Plugs a job in (an empty procedure takes it out again).
void registerPanelJob(PanelJob job, JobProcedure procedure);
JobProcedure panelJob(PanelJob job);

} // namespace fenwright
