/*
 * Keeps a process-wide table from each PanelJob to the procedure that runs it. The table is built
 * on first use with the library's built-in jobs, each lambda passing on only the JobCall fields
 * its procedure takes. registerPanelJob then replaces or removes entries, and panelJob reads them.
 * Changes last for the rest of the process, since the table is a function-local static.
 */
#include "panel_jobs.h"

#include "fenwright/summaries/summaries.h"
#include "fenwright/window_stats/drawing_sheet.h"
#include "fenwright/window_stats/window_stats.h"
#include "fenwright/workbook_tools/workbook_tools.h"

#include <QMap>

namespace fenwright {

namespace {

// The jobs of the modules of this library, one line each.
void registerBuiltinJobs(QMap<PanelJob, JobProcedure> &r)
{
    r.insert(PanelJob::BuildWindowSchedule, [](const JobCall &c) { BuildWindowSchedule(c.scope, c.folder); });
    r.insert(PanelJob::EnterWindowQuantities, [](const JobCall &c) { EnterWindowQuantities(c.scope, c.folder); });
    r.insert(PanelJob::FormatCuttingLists, [](const JobCall &c) { FormatCuttingLists(c.scope); });
    r.insert(PanelJob::BuildWindowProfileStats, [](const JobCall &c) { BuildWindowProfileStats(c.scope, c.folder); });
    r.insert(PanelJob::BuildWindowGlassStats, [](const JobCall &c) { BuildWindowGlassStats(c.scope, c.folder); });
    r.insert(PanelJob::BuildWindowHardwareStats, [](const JobCall &c) { BuildWindowHardwareStats(c.scope, c.folder); });
    r.insert(PanelJob::BuildWindowDrawingSheet, [](const JobCall &c) { BuildWindowDrawingSheet(c.scope, c.folder); });
    r.insert(PanelJob::CheckCuttingLists, [](const JobCall &c) { CheckCuttingLists(c.scope, c.folder); });
    r.insert(PanelJob::LookupProfileWeights, [](const JobCall &c) { LookupProfileWeights(c.scope); });
    r.insert(PanelJob::CollectMaterials, [](const JobCall &c) { CollectMaterials(c.scope, c.profiles, c.glass, c.hardware); });
    r.insert(PanelJob::ExportQuotationData, [](const JobCall &c) { ExportQuotationData(c.scope); });
    r.insert(PanelJob::BuildSummaries, [](const JobCall &c) { BuildSummaries(c.workbook, c.profiles, c.glass, c.hardware); });
}

QMap<PanelJob, JobProcedure> &jobs()
{
    // Filled inside the static's initializer, so the built-in jobs are in place before any lookup
    // or registration sees the table.
    static QMap<PanelJob, JobProcedure> r = [] {
        QMap<PanelJob, JobProcedure> m;
        registerBuiltinJobs(m);
        return m;
    }();
    return r;
}

} // namespace

void registerPanelJob(PanelJob job, JobProcedure procedure)
{
    // An empty procedure removes the entry rather than storing an empty function.
    if (procedure)
        jobs().insert(job, std::move(procedure));
    else
        jobs().remove(job);
}

// A job with no entry yields an empty JobProcedure; calling it would throw std::bad_function_call.
JobProcedure panelJob(PanelJob job) { return jobs().value(job); }

} // namespace fenwright
