#include "common/gbk.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/save_file.h"
#include "common/vb.h"
#include "host/testing/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using fx::shelltest::runWithFileSizeLimit;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden);
}

// A settings file of some 3 KB, as the install folder ships one.
QByteArray settingsFile()
{
    QByteArray ini = fx::toGbk(QStringLiteral("[Option]\r\nText1=D:\\门窗\\模板库\r\nText4=D:\\门窗\\输出\r\n"));
    for (int i = 0; i < 120; ++i)
        ini += "[cs" + QByteArray::number(i) + "]\r\nOp1=True\r\n";
    return ini;
}

} // namespace

// Every writer of the suite goes through these; a write that really fails
// (files limited below the new file's size) must leave the old file whole.
TEST(AtomicWrite, AFailedWriteKeepsTheOldFileAndSaysWhichFileAndWhy)
{
    QTemporaryDir dir;
    const QString data = dir.filePath("型材.dat"), ini = dir.filePath("sysInfo.ini");
    const QByteArray oldData = QByteArray("old data\r\n").repeated(100);
    put(data, oldData);
    put(ini, settingsFile());
    const qint64 limit = 1024; // below both files' new sizes
    struct Case {
        const char *what;
        QString file;
        std::function<QString()> write;
    };
    const Case cases[] = {
        {"data file", data, [&] {
             QString error;
             // Smaller than a write buffer: the failure comes only when the bytes are flushed.
             return fx::writeFileAtomic(data, QByteArray(8 << 10, 'n'), &error) ? QStringLiteral("written") : error;
         }},
        {"text file", data, [&] {
             return fx::writeGbkFile(data, QString(4000, QChar(0x95e8))) ? QStringLiteral("written") : QStringLiteral("false");
         }},
        {"settings", ini, [&] {
             try {
                 fx::WriteIni(ini, "Option", "Text4", "E:\\输出");
                 return QStringLiteral("written");
             } catch (const fx::VbError &e) {
                 return QStringLiteral("%1 %2").arg(e.number()).arg(e.description());
             }
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = bytesOf(c.file);
        const fx::shelltest::ChildRun r = runWithFileSizeLimit(limit, c.write);
        ASSERT_EQ(r.status, 0) << r.text.toStdString();
        EXPECT_NE(r.text, "written");
        if (r.text != "false") {
            EXPECT_TRUE(r.text.contains(QFileInfo(c.file).fileName())) << r.text.toStdString();
            EXPECT_TRUE(r.text.contains("磁盘已满")) << r.text.toStdString();
            EXPECT_TRUE(r.text.contains("原来的文件保持不变")) << r.text.toStdString();
        }
        EXPECT_EQ(bytesOf(c.file), before);
        EXPECT_EQ(leftovers(dir.path()), QStringList());
    }
    // The settings write throws error 75 and says the setting was not kept.
    const fx::shelltest::ChildRun r = runWithFileSizeLimit(limit, cases[2].write);
    EXPECT_TRUE(r.text.startsWith("75 设置没有保存。")) << r.text.toStdString();
    EXPECT_EQ(fx::ReadIni(ini, "Option", "Text4"), QStringLiteral("D:\\门窗\\输出"));
}

TEST(AtomicWrite, AFullFileSystemFailsTheWriteAndKeepsTheOldFile)
{
    // A 64 KB file system of its own, filled up, in a child process (a mount
    // namespace of its own: no privileges needed where user namespaces are allowed).
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("disk");
    QDir().mkpath(mountPoint);
    const fx::shelltest::ChildRun r = runWithFileSizeLimit(1LL << 40, [&]() -> QString {
        if (!fx::shelltest::mountSmallDisk(mountPoint, QStringLiteral("64k")))
            return QStringLiteral("no mount");
        const QString file = mountPoint + "/job.xdt";
        const QByteArray old = QByteArray("1|型材|6000\r\n").repeated(200);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(old) != old.size() || !f.flush())
            return QStringLiteral("no old file");
        f.close();
        fx::shelltest::fillDisk(mountPoint);
        QString error;
        const bool ok = fx::writeFileAtomic(file, QByteArray(8 << 10, 'n'), &error);
        return QStringLiteral("%1|%2|%3|%4")
            .arg(ok ? "written" : "failed", bytesOf(file) == old ? "kept" : "changed")
            .arg(leftovers(mountPoint).join(','), error);
    });
    if (r.text == "no mount")
        GTEST_SKIP() << "this machine allows no mount namespace for a test";
    const QStringList parts = r.text.split('|');
    ASSERT_EQ(parts.size(), 4) << r.text.toStdString();
    EXPECT_EQ(parts[0], "failed");
    EXPECT_EQ(parts[1], "kept");
    EXPECT_EQ(parts[2], "");
    EXPECT_EQ(parts[3], QStringLiteral("无法写入文件“%1”：磁盘已满。原来的文件保持不变。").arg(fx::shownPath(mountPoint + "/job.xdt")));
}

TEST(AtomicWrite, TheTemporaryFileIsNeverMoreOpenThanThePrivateFileItReplaces)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("private.xlsx");
    put(file, "old");
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    mode_t seen = 0;
    qint64 size = -1;
    ASSERT_EQ(fx::replaceFileBytes(file, QByteArray(100000, 'n'), [&](const QString &tmp) {
                  struct stat st;
                  ::stat(QFile::encodeName(tmp).constData(), &st);
                  seen = st.st_mode & 07777;
                  size = st.st_size;
              }),
              0);
    EXPECT_EQ(seen, 0600u);
    EXPECT_EQ(size, 100000);
    EXPECT_EQ(QFile::permissions(file) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(AtomicWrite, OnlyLeftoversOfKilledSavesAreCleared)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("job.xlsx");
    put(file, "old");
    auto make = [&](const QString &name, bool old) {
        put(dir.filePath(name), "partial");
        if (old) {
            struct utimbuf t = {::time(nullptr) - 3600, ::time(nullptr) - 3600};
            ::utime(QFile::encodeName(dir.filePath(name)).constData(), &t);
        }
    };
    make(".~job.xlsx.0badf00d.tmp", true);         // a killed save's: cleared
    make(".~job.xlsx.5678abcd.tmp", false);        // a save killed a moment ago (no lock): cleared
    make(".~job.xlsx.0badf00e.tmp.Ab12Cd", true);  // an older version's scratch file: cleared
    make(".~job.xlsx.0badf00f.tmp.Ef34Gh", false); // one of a moment ago (never locked): kept
    make(".~job.xlsx.1234abcd.tmp", true);         // another program saving now (locked): kept
    make(".~other.xlsx.0123abcd.tmp", true);       // another file's: kept
    make("~job.xlsx.tmp", true);                   // a user's file of a similar name: kept
    const int held = ::open(QFile::encodeName(dir.filePath(".~job.xlsx.1234abcd.tmp")).constData(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(fx::writeFileAtomic(file, "new"));
    ::close(held);
    EXPECT_EQ(bytesOf(file), "new");
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, QStringList({".~job.xlsx.0badf00f.tmp.Ef34Gh", ".~job.xlsx.1234abcd.tmp", ".~other.xlsx.0123abcd.tmp",
                                 "job.xlsx", "~job.xlsx.tmp"}));
}

// Saves of one file killed (kill -9) at every stage, from creating the
// temporary file to the moment before its rename: the next save leaves no
// temporary file behind, at once, and the file is always one whole version.
TEST(AtomicWrite, TheNextSaveClearsWhatKilledSavesLeftAtOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("job.xdt");
    const QByteArray a(4 << 20, 'a'), b(4 << 20, 'b');
    put(file, a);
    for (int i = 1; i <= 30; ++i) {
        // Every third save (the last one too) is killed with its complete
        // temporary file, the others wherever the kill finds them.
        const bool beforeRename = i % 3 == 0;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            fx::replaceFileBytes(file, i % 2 ? a : b, [beforeRename](const QString &) {
                if (beforeRename)
                    ::kill(::getpid(), SIGKILL);
            });
            ::_exit(0);
        }
        if (!beforeRename) {
            ::usleep(useconds_t(1500 * (i % 7)));
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const QByteArray now = bytesOf(file);
        ASSERT_TRUE(now == a || now == b) << "the file is not one whole version after kill " << i;
    }
    ASSERT_FALSE(leftovers(dir.path()).isEmpty());
    ASSERT_TRUE(fx::writeFileAtomic(file, "new"));
    EXPECT_EQ(bytesOf(file), "new");
    EXPECT_EQ(leftovers(dir.path()), QStringList());
}

// Processes saving one file at the same time clear each other's leftovers
// and never take a save under way for one: every save succeeds, and none
// is left behind.
TEST(AtomicWrite, SavesOfOneFileSideBySideNeverClearEachOthersFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("sysInfo.ini");
    put(file, "old");
    QList<pid_t> pids;
    for (int p = 0; p < 4; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < 300; ++i)
                failed += fx::replaceFileBytes(file, QByteArray(1000 + p, char('a' + p))) != 0;
            ::_exit(failed ? 1 : 0);
        }
        pids << pid;
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed beside the others";
    }
    EXPECT_EQ(leftovers(dir.path()), QStringList());
    EXPECT_EQ(bytesOf(file).size() / 1000, 1);
}

// A file the user may not write (mode 444) is not replaced, though the
// folder would let a new file be renamed over it; the superuser, whom the
// system lets write it, is held to its mode as well. The same through a link.
TEST(AtomicWrite, AReadOnlyFileIsNotReplaced)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("job.xdt"), link = dir.filePath("link.xdt");
    put(file, "mine");
    ASSERT_TRUE(QFile::link(file, link));
    struct Case {
        const char *what;
        QFile::Permissions mode;
        bool readOnly;
    };
    const QFile::Permissions r = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    for (const Case &c : {Case{"444", r, true}, Case{"400", QFile::ReadOwner, true},
                          Case{"464 (only the group may write)", r | QFile::WriteGroup, ::geteuid() != 0},
                          Case{"644", r | QFile::WriteOwner, false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::setPermissions(file, c.mode));
        EXPECT_EQ(fx::isReadOnlyFile(file), c.readOnly);
        EXPECT_EQ(fx::isReadOnlyFile(link), c.readOnly);
        for (const QString &path : {file, link}) {
            QString error;
            EXPECT_EQ(fx::writeFileAtomic(path, "new", &error), !c.readOnly);
            if (c.readOnly) {
                EXPECT_EQ(bytesOf(file), "mine");
                EXPECT_EQ(error, QStringLiteral("无法写入文件“%1”：文件是只读的。原来的文件保持不变。").arg(fx::shownPath(path)));
                EXPECT_EQ(fx::replaceFileBytes(path, "new"), EACCES);
            } else {
                EXPECT_EQ(bytesOf(file), "new");
                put(file, "mine");
            }
            EXPECT_EQ(leftovers(dir.path()), QStringList());
        }
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    EXPECT_FALSE(fx::isReadOnlyFile(dir.filePath("missing.xdt")));
}
