/*
 * Fills the four bar and sheet entries of LaterCommands: two show modal forms kept in the shared
 * state, and two run OptimiseBars on the selection and OptimiseSheets.
 */
#include "optimiser_commands.h"

#include "fenwright/modules/shared_state.h"
#include "front_ends.h"
#include "yh_forms.h"

namespace fenwright {

void installOptimiserCommands(LaterCommands &commands)
{
    commands.showBarDialog = [] { showFormModal<optimiser::yhForm>(state().yhForm); };
    commands.optimiseBars = [] { optimiser::OptimiseBars(true); };
    commands.showSheetDialog = [] { showFormModal<optimiser::yhForm2>(state().yhForm2); };
    commands.optimiseSheets = [] { optimiser::OptimiseSheets(); };
}

} // namespace fenwright
