/*
 * Sets the showBrowser and showLinkageChecker entries of LaterCommands so each one shows its form
 * modally, through the slot that shared state keeps for it.
 */
#include "browser_commands.h"

#include "fenwright/modules/shared_state.h"
#include "num_form.h"
#include "xld_form.h"

namespace fenwright {

void installBrowserCommands(LaterCommands &commands)
{
    commands.showBrowser = [] { showFormModal<browser::xldForm>(state().xldForm); };
    commands.showLinkageChecker = [] { showFormModal<browser::NumForm>(state().NumForm); };
}

} // namespace fenwright
