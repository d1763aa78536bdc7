// A program's own scratch folder inside the shared "temp": its own for as
// long as it runs, and tidied once its program has ended.
#include "common/paths.h"
#include "common/scratch.h"
#include "common/vb.h"
#include "host/testing/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString freshFolder(const QString &name)
{
    const QString path = QStringLiteral(FX_TEST_TMP "/scratch/") + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Dates the path back two minutes, as left by a program that ended then.
void backdate(const QString &path)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - 120;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Whether some open file description holds a lock on the path.
bool locked(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

TEST(Scratch, AProgramKeepsItsOwnLockedFolderAndMakesANewOneWhenItWasRemoved)
{
    const QString shared = freshFolder(QStringLiteral("own"));
    const QString own = fx::ownScratchFolder(shared);
    EXPECT_EQ(QFileInfo(own).absolutePath(), QFileInfo(shared).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(own).fileName().startsWith(QStringLiteral(".~scratch."))) << own.toStdString();
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_TRUE(locked(own));
    EXPECT_EQ(fx::ownScratchFolder(shared + QStringLiteral("/")), own);
    EXPECT_EQ(fx::ownScratchFile(shared, QStringLiteral("Tu1.xls")), own + QStringLiteral("/Tu1.xls"));

    // Someone emptied temp: a new folder, never the old name taken again.
    ASSERT_TRUE(QDir(own).removeRecursively());
    const QString again = fx::ownScratchFolder(shared);
    EXPECT_NE(again, own);
    EXPECT_TRUE(QFileInfo(again).isDir());

    // A missing shared folder is named (error 76), not made.
    try {
        fx::ownScratchFolder(shared + QStringLiteral("/missing"));
        ADD_FAILURE() << "no error";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 76);
        EXPECT_EQ(e.description(), fx::missingFolderText(shared + QStringLiteral("/missing")));
    }
    EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/missing")));
}

// The folders beside a program's new one: an ended program's quiet folder
// goes (nested files too); one that changed within the minute, one whose
// file a program holds, one whose program runs (another real process holds
// its lock) and a folder not of this kind stay.
TEST(Scratch, TheFirstUseTidiesOnlyTheQuietUnheldFoldersOfEndedPrograms)
{
    const QString shared = freshFolder(QStringLiteral("tidy"));
    auto folder = [&](const QString &name, bool quiet, const QString &file = QStringLiteral("Tu1.xls")) {
        const QString path = shared + QLatin1Char('/') + name;
        writeFile(path + QLatin1Char('/') + file);
        if (quiet) {
            backdate(path + QLatin1Char('/') + file);
            if (file.contains(QLatin1Char('/')))
                backdate(QFileInfo(path + QLatin1Char('/') + file).absolutePath());
            backdate(path);
        }
        return path;
    };
    const QString ended = folder(QStringLiteral(".~scratch.fenestrix-shell.aaaaaa"), true);
    const QString nested = folder(QStringLiteral(".~scratch.fenestrix-shell.bbbbbb"), true, QStringLiteral("OutForm/Tu6.xls"));
    const QString recent = folder(QStringLiteral(".~scratch.Sashmill.cccccc"), false);
    const QString held = folder(QStringLiteral(".~scratch.fenestrix-shell.dddddd"), true, QStringLiteral("temp.xxt"));
    const QString running = folder(QStringLiteral(".~scratch.Stockvault.eeeeee"), true);
    const QString other = folder(QStringLiteral("OutForm"), true);

    fx::ScratchFileHold hold(held + QStringLiteral("/temp.xxt"));
    ASSERT_TRUE(hold.holding());
    QProcess holder;
    holder.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import fcntl, os, sys, time\n"
                                 "fd = os.open(sys.argv[1], os.O_RDONLY)\n"
                                 "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                                 "print('held', flush=True)\n"
                                 "sys.stdin.read()\n"),
                  running});
    ASSERT_TRUE(holder.waitForStarted(fx::shelltest::kTestWaitMs));
    ASSERT_TRUE(holder.waitForReadyRead(fx::shelltest::kTestWaitMs));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), QByteArray("held"));

    const QString own = fx::ownScratchFolder(shared);
    for (const QString &kept : {recent, held, running, other})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    for (const QString &gone : {ended, nested})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_FALSE(QStringList({ended, nested, recent, held, running}).contains(own));

    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(fx::shelltest::kTestWaitMs));
}

// Each run of a program writes its output into a file of its own in the
// program's folder (a plan window is started with it); a run's file goes at
// a later run once no window holds it and nothing changed in it for a
// minute, and stays while a window holds it or it is young.
TEST(Scratch, EachRunHasAFileOfItsOwnTidiedAtALaterRunOnceUnheldAndQuiet)
{
    const QString shared = freshFolder(QStringLiteral("runs"));
    const QString own = fx::ownScratchFolder(shared);
    const QString first = fx::newRunScratchFile(shared, QStringLiteral("temp.xxt"));
    const QString second = fx::newRunScratchFile(shared, QStringLiteral("temp.xxt"));
    const QString sheet = fx::newRunScratchFile(shared, QStringLiteral("temp1.bxt"));
    EXPECT_EQ(QStringList({first, second, sheet}),
              QStringList({own + QStringLiteral("/temp-1.xxt"), own + QStringLiteral("/temp-2.xxt"),
                           own + QStringLiteral("/temp1-3.bxt")}));
    // The runs write their plans; both bar plans two minutes ago, and a
    // window shows the second.
    writeFile(first, "6000");
    writeFile(second, "6500");
    writeFile(sheet, "3300");
    backdate(first);
    backdate(second);
    fx::ScratchFileHold window(second);
    ASSERT_TRUE(window.holding());
    const QString third = fx::newRunScratchFile(shared, QStringLiteral("temp.xxt"));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo::exists(sheet)); // written within the minute
    EXPECT_NE(third, first);               // a name is never given again
    writeFile(third, "7000");

    // The window closed: the next run tidies its file; a young one stays.
    window.release();
    fx::newRunScratchFile(shared, QStringLiteral("temp.xxt"));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo::exists(third));
}

TEST(Scratch, PathsInTheSharedFolderOrAProgramsOwnFolder)
{
    const QString shared = QStringLiteral("/opt/fx/temp");
    const struct {
        const char *path;
        bool inside;
    } cases[] = {
        {"/opt/fx/temp/temp.xxt", true},
        {"/opt/fx/temp/.~scratch.fenestrix-shell.Ab12Cd/temp.xxt", true},
        {"/opt/fx/temp/.~scratch.fenestrix-shell.Ab12Cd/OutForm/Tu1.xls", true},
        {"/opt/fx/temp/OutForm/Tu1.xls", false},
        {"/opt/fx/temp1/Tu1.bmp", false},
        {"/opt/fx/output/1#楼型材.xxt", false},
        {"/opt/fx/temp.xxt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fx::inScratchFolder(shared, QString::fromUtf8(c.path)), c.inside) << c.path;
}

TEST(Scratch, ANumberedFileIsTakenWhenItsNameIsChosen)
{
    const QString folder = freshFolder(QStringLiteral("numbered"));
    writeFile(folder + QStringLiteral("/计算书1.docx"), "earlier");
    const QString second = fx::reserveNumberedFile(folder, QStringLiteral("计算书%1.docx"));
    EXPECT_EQ(second, folder + QStringLiteral("/计算书2.docx"));
    EXPECT_TRUE(QFileInfo(second).isFile());
    // The next one picking a name at once gets the one after.
    EXPECT_EQ(fx::reserveNumberedFile(folder, QStringLiteral("计算书%1.docx")), folder + QStringLiteral("/计算书3.docx"));
    QFile earlier(folder + QStringLiteral("/计算书1.docx"));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));

    QString error;
    EXPECT_EQ(fx::reserveNumberedFile(folder + QStringLiteral("/missing"), QStringLiteral("文档%1.docx"), &error), QString());
    EXPECT_EQ(error, QStringLiteral("无法写入文件“%1”：找不到文件夹").arg(QDir::toNativeSeparators(folder + QStringLiteral("/missing/文档1.docx"))));
}

} // namespace
