/*
 * Holds one static SharedState reached through state(), plus helpers over it: the stored
 * application, paths under pt, VB-style conversions and the add-in's message box.
 */
#include "shared_state.h"

#include "common/paths.h"
#include "common/scratch.h"
#include "common/vb.h"
#include "platform/ui/ui_services.h"

namespace cutledger {

SharedState &state()
{
    static SharedState s;
    return s;
}

fx::excel::Application &storedApplication()
{
    // Any variant not holding an Application object, including an empty one, gives null and then
    // error 91.
    auto *app = qobject_cast<fx::excel::Application *>(state().Myapp.value<QObject *>());
    if (!app)
        throw fx::VbError::standard(91);
    return *app;
}

QString settingsFile() { return fx::joinPath(state().pt, QStringLiteral("\\sysInfo.ini")); }

QString scratchFile(const QString &name)
{
    return fx::ownScratchFile(fx::joinPath(state().pt, QStringLiteral("\\temp")), name);
}

bool truthValue(const QString &text) { return fx::vb::CBool(QVariant(text)); }

int wholeValue(const QString &text) { return fx::vb::CInt(QVariant(text)); }

// Always a single OK button; only the icon varies.
void showMessage(const QString &text, fx::MsgIcon icon)
{
    fx::ui().messageBox(text, QStringLiteral("系统提示"), fx::MsgButtons::OK, icon);
}

} // namespace cutledger
