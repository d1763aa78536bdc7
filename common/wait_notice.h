#pragma once
// A wait for another program (a database another program keeps locked) that
// lasts longer than a moment is shown to the user: what is waited for, for
// whom, and how long so far. The code that waits reports it here; the UI
// library shows it (a small window, or a line of a script's transcript).
#include <QString>

#include <functional>

namespace fx {

// text: what is waited for, in words; first: true for the first report of a
// wait, false for the later ones (the seconds counted on). An empty text:
// the wait is over.
using WaitNoticeHandler = std::function<void(const QString &text, bool first)>;

// Installs the handler (one per program; nullptr: waits are not shown).
void setWaitNoticeHandler(WaitNoticeHandler handler);
void showWaitNotice(const QString &text, bool first);
void endWaitNotice();

} // namespace fx
