/*
 * Holds the single SharedState and the single LaterCommands table, each a function-local static
 * made on first call; the table's constructor has every module fill its own entries.
 */
#include "shared_state.h"

#include "fenwright/browser/browser_commands.h"
#include "fenwright/collector/collector.h"
#include "fenwright/drawings/drawing_commands.h"
#include "fenwright/optimiser/optimiser_commands.h"
#include "fenwright/summaries/summaries.h"

namespace fenwright {

SharedState &state()
{
    static SharedState s;
    return s;
}

LaterCommands::LaterCommands()
{
    // Each install call receives the table while it is being built, so laterCommands returns it
    // only after all five have run.
    installOptimiserCommands(*this);
    installSummaryCommands(*this);
    installBrowserCommands(*this);
    installCollectorCommands(*this);
    installDrawingCommands(*this);
}

LaterCommands &laterCommands()
{
    static LaterCommands c;
    return c;
}

} // namespace fenwright
