// Other programs' lock files beside a workbook: who they name, when their
// holder seems gone, and the engine's open, save and hand-over clean-up
// honouring them.
#include "host/testing/shell_run.h"
#include "platform/excel/excel.h"
#include "platform/excel/file_lock.h"
#include "platform/excel/show_workbook.h"
#include "platform/ui/scripted_ui.h"

#include "common/vb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace fx::excel;

QString scratch(const QString &name) { return fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/file-lock-") + name); }

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString userName()
{
    const passwd *pw = ::getpwuid(::getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// LibreOffice's lock line as it writes it.
QByteArray officeLock(const QString &user, const QString &host)
{
    return QStringLiteral(",%1,%2,13.12.2026 18:44,file:///home/%1/.config/libreoffice/4;").arg(user, host).toUtf8();
}

// A spreadsheet program's owner file: the name length-prefixed in the
// system code page, padded to 54 bytes, then length-prefixed in UTF-16.
QByteArray ownerFile(const QByteArray &narrow, const QString &wide)
{
    QByteArray b;
    b.append(char(narrow.size()));
    b.append(narrow);
    b.append(QByteArray(54 - b.size(), ' '));
    b.append(char(wide.size() & 0xff));
    b.append(char(wide.size() >> 8));
    for (const QChar c : wide) {
        b.append(char(c.unicode() & 0xff));
        b.append(char(c.unicode() >> 8));
    }
    b.append(QByteArray(165 - b.size(), ' '));
    return b;
}

TEST(OtherProgramsLocks, NameTheirHolderAndAreJudgedStaleOnlyWhenItCannotRun)
{
    const QString dir = scratch("kinds");
    const QString book = dir + QStringLiteral("/报价.xlsx");
    writeBytes(book, "x");
    struct Case {
        const char *what;
        QString file;
        QByteArray bytes;
        QString note; // lockOwnerNote
        bool stale;
    };
    const QString office = QStringLiteral(".~lock.报价.xlsx#"), owner = QStringLiteral("~$报价.xlsx");
    const QString here = QSysInfo::machineHostName();
    const QList<Case> cases = {
        {"LibreOffice on another computer", office, officeLock("王工", "pc-7"),
         QStringLiteral("（用户 王工，计算机 pc-7，2026-12-13 18:44 起；锁定文件“.~lock.报价.xlsx#”）"), false},
        {"LibreOffice of a user this computer does not know", office, officeLock("fx-nobody", here),
         QStringLiteral("（用户 fx-nobody，计算机 %1，2026-12-13 18:44 起；锁定文件“.~lock.报价.xlsx#”；"
                        "那个程序似乎已不在运行，锁定文件可能是遗留的）")
             .arg(here),
         true},
        // Whatever else that user runs here: no LibreOffice of his has this workbook open.
        {"LibreOffice of this user on this computer, the workbook open in none", office, officeLock(userName(), here),
         QStringLiteral("（用户 %1，计算机 %2，2026-12-13 18:44 起；锁定文件“.~lock.报价.xlsx#”；"
                        "那个程序似乎已不在运行，锁定文件可能是遗留的）")
             .arg(userName(), here),
         true},
        {"a comma in the name, escaped", office, QByteArray(",Li\\, Wei,pc-7,bad date,x;"),
         QStringLiteral("（用户 Li, Wei，计算机 pc-7，bad date 起；锁定文件“.~lock.报价.xlsx#”）"), false},
        {"an empty LibreOffice lock", office, QByteArray(), QStringLiteral("（锁定文件“.~lock.报价.xlsx#”）"), false},
        {"an owner file", owner, ownerFile("\xcd\xf5\xb9\xa4", QStringLiteral("王工")),
         QStringLiteral("（用户 王工；锁定文件“~$报价.xlsx”）"), false},
        {"an owner file with the narrow name only", owner, QByteArray("\x05" "admin"),
         QStringLiteral("（用户 admin；锁定文件“~$报价.xlsx”）"), false},
        {"an owner file whose count runs past its end", owner, QByteArray("\x30" "ab"), QStringLiteral("（锁定文件“~$报价.xlsx”）"),
         false},
        {"an owner file of control bytes", owner, QByteArray("\x03\x01\x02\x03"), QStringLiteral("（锁定文件“~$报价.xlsx”）"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir + "/" + c.file, c.bytes);
        LockOwner who;
        EXPECT_EQ(takeWorkbookLock(book, &who), LockResult::HeldByOther);
        EXPECT_EQ(lockOwnerNote(who), c.note);
        EXPECT_EQ(who.possiblyStale, c.stale);
        EXPECT_FALSE(QFileInfo::exists(lockFileOf(book))); // nothing of ours is left beside it
        QFile::remove(dir + "/" + c.file);
    }
    // Without them the workbook is free.
    EXPECT_EQ(takeWorkbookLock(book), LockResult::Taken);
    // Another program's mark counts while this process holds the workbook too.
    writeBytes(dir + "/" + office, officeLock("王工", "pc-7"));
    EXPECT_EQ(takeWorkbookLock(book), LockResult::HeldByOther);
    QFile::remove(dir + "/" + office);
    releaseWorkbookLock(book);
}

TEST(OtherProgramsLocks, AStaleLockIsTakenOverOnlyWhileItStillSaysTheSame)
{
    const QString dir = scratch("take-over");
    const QString book = dir + "/a.xlsx", office = dir + "/.~lock.a.xlsx#";
    writeBytes(book, "x");
    writeBytes(office, officeLock("fx-nobody", QSysInfo::machineHostName()));
    LockOwner who;
    ASSERT_EQ(takeWorkbookLock(book, &who), LockResult::HeldByOther);
    ASSERT_TRUE(who.possiblyStale);

    // Another program took the workbook meanwhile: nothing is removed.
    writeBytes(office, officeLock("fx-nobody2", QSysInfo::machineHostName()));
    EXPECT_EQ(takeOverStaleLock(book, who), LockResult::HeldByOther);
    EXPECT_TRUE(QFileInfo::exists(office));

    ASSERT_EQ(takeWorkbookLock(book, &who), LockResult::HeldByOther);
    {
        fx::ScopedScriptedUi scripted;
        scripted.ui.answer("No");
        EXPECT_EQ(askToTakeOverStaleLock(book, who, "T"), LockResult::HeldByOther);
        EXPECT_TRUE(QFileInfo::exists(office));
        scripted.ui.answer("Yes");
        EXPECT_EQ(askToTakeOverStaleLock(book, who, "T"), LockResult::Taken);
        EXPECT_EQ(scripted.ui.transcript().value(0),
                  "msgbox T | “a.xlsx”正由另一个程序打开编辑" + lockOwnerNote(who)
                      + "。\\n\\n若您确定没有程序在编辑它，可以删除锁定文件后继续。是否删除锁定文件并继续？"
                        "\\n（选“是”删除锁定文件并继续；选“否”不继续，文件保持不变。） -> No");
    }
    EXPECT_FALSE(QFileInfo::exists(office));
    EXPECT_TRUE(QFileInfo::exists(lockFileOf(book)));
    releaseWorkbookLock(book);
}

// This suite's own lock still locked, but by a process that is not the one
// it names (which has ended): the holder may be gone, the user decides.
TEST(OtherProgramsLocks, OurOwnLockNamingAnEndedProcessIsPossiblyStale)
{
    const QString dir = scratch("own-stale");
    const QString book = dir + "/a.xlsx";
    writeBytes(book, "x");
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        if (takeWorkbookLock(book) != LockResult::Taken)
            _exit(1);
        writeBytes(lockFileOf(book), QStringLiteral("user=u\nhost=%1\npid=%2\nsince=2026-12-13 06:00\n")
                                         .arg(QSysInfo::machineHostName())
                                         .arg(gone)
                                         .toUtf8());
        char c = 0;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    LockOwner who;
    EXPECT_EQ(takeWorkbookLock(book, &who), LockResult::HeldByOther);
    EXPECT_EQ(who.pid, gone);
    EXPECT_TRUE(who.possiblyStale);
    EXPECT_FALSE(who.foreign);
    EXPECT_EQ(takeOverStaleLock(book, who), LockResult::Taken);
    (void)!write(release[1], &c, 1);
    waitpid(holder, nullptr, 0);
    releaseWorkbookLock(book);
}

// The engine's open and save beside another program's lock: opening says
// who and offers the workbook read-only; a save leaves the file alone
// without asking whether to replace it; a possibly stale lock is the user's
// to take over.
TEST(OtherProgramsLocks, OpenAndSaveHonourThem)
{
    const QString dir = scratch("open-save");
    const QString book = dir + "/a.xlsx", office = dir + "/.~lock.a.xlsx#";
    fx::ScopedScriptedUi scripted;
    Application app;
    {
        Workbook *b = app.workbooks()->add();
        b->sheet(1)->range("A1").setValue("旧");
        b->saveAs(book);
        b->close(false);
    }
    const QByteArray before = bytesOf(book);
    writeBytes(office, officeLock("王工", "pc-7"));
    const QString held = "（用户 王工，计算机 pc-7，2026-12-13 18:44 起；锁定文件“.~lock.a.xlsx#”）";

    scripted.ui.answer("Yes");
    Workbook *b = app.workbooks()->open(book);
    EXPECT_TRUE(b->readOnly());
    EXPECT_TRUE(scripted.ui.transcript().value(0).startsWith("msgbox Fenestrix | “a.xlsx”正由另一个程序打开编辑" + held))
        << scripted.ui.transcript().value(0).toStdString();
    b->close(false);

    Workbook *other = app.workbooks()->add();
    other->sheet(1)->range("A1").setValue("新");
    scripted.ui.clearTranscript();
    try {
        other->saveAs(book);
        ADD_FAILURE() << "saved over the other program's workbook";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.description(), "无法保存“a.xlsx”：它正由另一个程序打开编辑" + held
                                       + "。请换一个名称保存，或等那个程序关闭它后再试。磁盘上原来的文件保持不变。");
    }
    EXPECT_EQ(scripted.ui.transcript(), QStringList()); // not asked to replace a file it may not replace
    EXPECT_EQ(bytesOf(book), before);
    EXPECT_TRUE(QFileInfo::exists(office));

    // Stale: opened for editing once the user says so, and saved.
    writeBytes(office, officeLock("fx-nobody", QSysInfo::machineHostName()));
    scripted.ui.clearTranscript();
    scripted.ui.answer("No");
    b = app.workbooks()->open(book);
    EXPECT_FALSE(b->readOnly());
    EXPECT_TRUE(scripted.ui.transcript().value(0).endsWith(
        "（选“是”以只读方式打开；选“否”删除锁定文件并照常打开编辑；选“取消”不打开。） -> No"))
        << scripted.ui.transcript().value(0).toStdString();
    EXPECT_FALSE(QFileInfo::exists(office));
    b->sheet(1)->range("A1").setValue("改");
    b->save();
    EXPECT_NE(bytesOf(book), before);
    b->close(false);
    other->close(false);
}

// 输出Excel's clean-up of earlier hand-overs leaves one another program has
// open (its lock file beside it) and names its holder, also one that seems
// to have ended, and clears it once that program is done.
TEST(OtherProgramsLocks, TheHandOverCleanUpLeavesAWorkbookOpenElsewhere)
{
    const QString dir = scratch("clean-up");
    const QString temp = dir + "/temp";
    // Each hand-over from a process of its own that then ends, as Stockvault's:
    // the workbook's name, then the notes, one a line.
    auto handOver = [&] {
        const QString result = dir + "/result";
        QFile::remove(result);
        const pid_t pid = fork();
        if (pid == 0) {
            fx::ScopedScriptedUi scripted;
            Application app;
            Workbook *b = app.workbooks()->add();
            b->sheet(1)->range("A1").setValue("导出");
            const HandedOver h = saveAndShowWorkbook(b, temp, dir);
            QFile f(result);
            f.open(QIODevice::WriteOnly);
            f.write((QStringList{QFileInfo(h.path).fileName()} + h.notes).join('\n').toUtf8());
            f.close();
            _exit(0);
        }
        waitpid(pid, nullptr, 0);
        return QString::fromUtf8(bytesOf(result)).split('\n');
    };
    ASSERT_EQ(handOver(), QStringList{QStringLiteral("工作簿1.xlsx")});
    const QByteArray first = bytesOf(temp + QStringLiteral("/工作簿1.xlsx"));
    const QString office = temp + QStringLiteral("/.~lock.工作簿1.xlsx#");
    writeBytes(office, officeLock("fx-nobody", QSysInfo::machineHostName()));
    EXPECT_EQ(handOver(), (QStringList{QStringLiteral("工作簿2.xlsx"),
                                       QStringLiteral("之前导出的“工作簿1.xlsx”正由另一个程序打开编辑（用户 fx-nobody，计算机 %1，"
                                                      "2026-12-13 18:44 起；锁定文件“.~lock.工作簿1.xlsx#”；"
                                                      "那个程序似乎已不在运行，锁定文件可能是遗留的），保留未删除。")
                                           .arg(QSysInfo::machineHostName())}));
    EXPECT_EQ(bytesOf(temp + QStringLiteral("/工作簿1.xlsx")), first);
    QFile::remove(office);
    // Both earlier ones are no longer in use: the first name is free again.
    EXPECT_EQ(handOver(), QStringList{QStringLiteral("工作簿1.xlsx")});
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/工作簿2.xlsx")));
}

// Locks LibreOffice itself wrote, two LibreOffices of this user each with a
// workbook open: read as they name this user on this computer, and held
// while the LibreOffice that wrote one has its workbook open. Once that
// LibreOffice is killed its lock is possibly stale, though the other
// LibreOffice of the same user still runs here.
TEST(OtherProgramsLocks, ARealLibreOfficeLockIsHeldWhileItsOwnProcessRuns)
{
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "no LibreOffice";
    const QString dir = scratch("real");
    const QString book = dir + "/real.xlsx", office = dir + "/.~lock.real.xlsx#";
    const QString other = dir + "/other.xlsx";
    {
        fx::ScopedScriptedUi scripted;
        Application app;
        for (const QString &path : {book, other}) {
            Workbook *b = app.workbooks()->add();
            b->sheet(1)->range("A1").setValue(1);
            b->saveAs(path);
            b->close(false);
        }
    }
    // Each holds its workbook until released or killed.
    fx::shelltest::LibreOfficeHolder first(book, dir + "/profile1"), second(other, dir + "/profile2");
    ASSERT_TRUE(first.waitUntilHolding()) << first.why().toStdString();
    ASSERT_TRUE(second.waitUntilHolding()) << second.why().toStdString();
    const QByteArray line = bytesOf(office);
    LockOwner who;
    ASSERT_EQ(takeWorkbookLock(book, &who), LockResult::HeldByOther) << line.constData();
    EXPECT_FALSE(who.possiblyStale) << line.constData();
    EXPECT_TRUE(who.foreign);
    EXPECT_EQ(who.user, userName()) << line.constData();
    EXPECT_EQ(who.host, QSysInfo::machineHostName()) << line.constData();
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$").match(who.since).hasMatch()) << line.constData();

    first.kill();
    ASSERT_TRUE(QFileInfo::exists(office)); // left behind by the killed LibreOffice
    EXPECT_EQ(takeWorkbookLock(book, &who), LockResult::HeldByOther);
    EXPECT_TRUE(who.possiblyStale) << "the other LibreOffice of the same user holds only its own workbook";
    EXPECT_EQ(takeWorkbookLock(other, &who), LockResult::HeldByOther);
    EXPECT_FALSE(who.possiblyStale);
    // Released, LibreOffice closes its workbook and takes its lock away.
    EXPECT_TRUE(second.release()) << second.why().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/.~lock.other.xlsx#"));
}

} // namespace
