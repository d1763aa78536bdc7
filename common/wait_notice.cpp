/*
 * Keeps one handler in a function-local static. Reports go straight to it, an empty text ends a
 * wait, and with no handler installed nothing happens.
 */
#include "wait_notice.h"

namespace fx {

namespace {
WaitNoticeHandler &handler()
{
    static WaitNoticeHandler h;
    return h;
}
} // namespace

void setWaitNoticeHandler(WaitNoticeHandler h) { handler() = std::move(h); }

void showWaitNotice(const QString &text, bool first)
{
    if (handler())
        handler()(text, first);
}

void endWaitNotice()
{
    if (handler())
        handler()(QString(), false);
}

} // namespace fx
