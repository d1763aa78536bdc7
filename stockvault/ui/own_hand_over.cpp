#include "stockvault/ui/own_hand_over.h"

#include "common/paths.h"
#include "platform/db/hand_over.h"
#include "platform/ui/ui_services.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_fun.h"

#include <QApplication>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace stockvault {

namespace {

// Tells the user that the command did not run; true when a reload is wanted.
bool tellReplaced(const QString &command, const fx::db::HandOverMark &mark)
{
    const QString file = shared().XdtFileName;
    const bool fromFile = !file.isEmpty() && QFileInfo(file).isFile();
    const QString source = mark.source.isEmpty() ? QStringLiteral("别的") : mark.source;
    QString text = QStringLiteral("“%1”没有进行:报价数据表已被另一个程序换成了%2的数据%3,不再是本程序%4的数据。\n")
                       .arg(command, source,
                            mark.time.isEmpty() ? QString() : QStringLiteral("(%1)").arg(mark.time),
                            fromFile ? QStringLiteral("打开的“%1”").arg(fx::shownPath(file)) : QStringLiteral("检索"));
    // Changes of this program not yet saved went with the content.
    if (shared().handOverChanged) {
        shared().handOverChanged = false;
        text += QStringLiteral("本程序对这些数据所做的修改尚未保存,它们不在任何文件中,本程序已不能再保存它们。\n");
    }
    text += fromFile ? QStringLiteral("是否重新打开“%1”?").arg(fx::shownPath(file)) : QStringLiteral("是否重新检索数据?");
    // 否 is the default: Enter does not replace what the tables hold now.
    return fx::ui().messageBox(text, QStringLiteral("系统提示"), fx::MsgButtons::YesNo, fx::MsgIcon::Exclamation,
                               fx::MsgDefault::Second)
        == fx::MsgAnswer::Yes;
}

bool g_reloadPending = false;

void reloadWhenIdle()
{
    MainForm *main = mainForm();
    if (!main) {
        g_reloadPending = false;
        return;
    }
    // Inside a dialog's own event loop the windows the reload closes may
    // still be in use: try again once it has ended.
    if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget()) {
        QTimer::singleShot(100, main, [] { reloadWhenIdle(); });
        return;
    }
    g_reloadPending = false;
    fx::guardHandler([main] { main->reloadJob(); });
}

} // namespace

QString handOverOriginText(fx::db::Connection &c)
{
    const QString file = shared().XdtFileName;
    if (!file.isEmpty() && fx::db::handOverMark(c).generation == shared().handOverGeneration)
        return file;
    return fx::db::handOverSourceText(c);
}

HandOverRun onOwnHandOver(const QString &command, HandOverUse use,
                          const std::function<void(fx::db::Connection &)> &work)
{
    fx::db::Connection &c = conn();
    fx::db::HandOverMark mark;
    try {
        fx::db::Transaction tx(c, use == HandOverUse::Read ? fx::db::TransactionMode::Deferred
                                                           : fx::db::TransactionMode::Immediate);
        bool known = true;
        try {
            mark = fx::db::handOverMark(c);
        } catch (const fx::db::BusyError &) {
            // The mark could not be read while another program replaced the
            // tables: its content is not known to be this program's.
            throw;
        } catch (const fx::VbError &) {
            known = false; // a database without the mark (read-only): nothing can be told apart
        }
        if (!known || mark.generation == shared().handOverGeneration) {
            const auto changes = [&c] { return c.scalar(QStringLiteral("SELECT total_changes()")).toLongLong(); };
            const qint64 before = use == HandOverUse::Write ? changes() : 0;
            if (work)
                work(c);
            // A write that changed rows makes every other program's view of
            // the content out of date (they hold the generation it had): their
            // next command is refused as after a replacement, so none of them
            // saves or prices what it does not show. This program's view
            // stays current: it takes the new generation.
            const bool changed = use == HandOverUse::Write && changes() != before;
            const qint64 generation = changed && known ? fx::db::markHandOverWritten(c, command) : shared().handOverGeneration;
            tx.commit();
            if (changed) {
                shared().handOverGeneration = generation;
                shared().handOverChanged = true;
            }
            return HandOverRun::Done;
        }
    } catch (const fx::db::BusyError &e) {
        // Rolled back: the programs that may keep the database locked are named.
        throw fx::db::handOverBusyError(c, QStringLiteral("“%1”").arg(command), e);
    }
    return tellReplaced(command, mark) ? HandOverRun::ReloadWanted : HandOverRun::Refused;
}

QString unsavedChangesGoneText(const fx::db::HandOverMark &mark)
{
    if (!shared().handOverChanged || mark.generation == shared().handOverGeneration)
        return QString();
    shared().handOverChanged = false;
    const QString file = shared().XdtFileName;
    return QStringLiteral("本程序对%1所做的修改尚未保存,报价数据表已被另一个程序换成了%2的数据%3:"
                          "这些修改不在任何文件中,本程序已不能再保存它们。")
        .arg(file.isEmpty() ? QStringLiteral("检索的数据") : QStringLiteral("“%1”的数据").arg(fx::shownPath(file)),
             mark.source.isEmpty() ? QStringLiteral("别的") : mark.source,
             mark.time.isEmpty() ? QString() : QStringLiteral("(%1)").arg(mark.time));
}

void reloadJobLater()
{
    MainForm *main = mainForm();
    if (!main || g_reloadPending)
        return;
    g_reloadPending = true;
    QMetaObject::invokeMethod(main, [] { reloadWhenIdle(); }, Qt::QueuedConnection);
}

} // namespace stockvault
