#include "shell_window.h"

namespace fx::shell {
int runWindow(const QString &, const QStringList &) { return 0; }
} // namespace fx::shell
