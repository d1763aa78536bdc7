#include "shared_state.h"

#include "fenwright/browser/browser_commands.h"
#include "fenwright/collector/collector.h"
#include "fenwright/drawings/drawing_commands.h"
#include "fenwright/optimiser/optimiser_commands.h"
#include "fenwright/summaries/summaries.h"
#include "platform/ui/ui_services.h"

namespace fenwright {

SharedState &state()
{
    static SharedState s;
    return s;
}

LaterCommands::LaterCommands()
{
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

void reportNotAvailable(const QString &what)
{
    fx::ui().messageBox(what + QStringLiteral("功能在本版本中暂不可用!"), QStringLiteral("系统提示"), fx::MsgButtons::OK,
                        fx::MsgIcon::Information);
}

} // namespace fenwright
