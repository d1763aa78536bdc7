/*
 * Checks the built install folder that FX_INSTALL_DIR names: the keys, value forms, encoding and
 * line ends of sysInfo.ini, the folders its settings lead to, the rows of the quotation and
 * scratch databases, the files the help pages name, and the shell's desktop entry. kInstall and
 * kIni fix the paths every test reads. The tests that open databases or start programs first call
 * app(), which creates the one QCoreApplication on its first call. The desktop-entry test runs the
 * install script in a temporary folder and starts the shell by the entry's Exec line, parsed by
 * execLine and run by runProgram.
 */
#include "common/gbk.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/vb.h"
#include "platform/db/db.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fx;

namespace {

const QString kInstall = QStringLiteral(FX_INSTALL_DIR);
// Built with the same backslash-led form the other tests pass to joinPath.
const QString kIni = joinPath(kInstall, "\\sysInfo.ini");

// The arguments are static because QCoreApplication keeps a reference to argc and the argv
// pointers for its whole life, and the function-local static creates the application only once,
// however many tests call this.
QCoreApplication &app()
{
    static int argc = 1;
    static char arg0[] = "install_tests";
    static char *argv[] = {arg0, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// Box values are "0" or "1", Opt values are "True" or "False", Number values pass vb::IsNumeric,
// and Text may hold anything that is not empty.
enum Form { Box, Opt, Text, Number };

struct Key {
    const char *section;
    const char *key;
    Form form;
};

// Every key the add-ins read from the settings file, with the form its
// readers expect.
const Key kKeys[] = {
    {"Option", "Text1", Text}, {"Option", "Text2", Text}, {"Option", "Text3", Text},
    {"Option", "Text4", Text}, {"Option", "lcHz1", Box}, {"Option", "lcHz2", Box},
    {"Option", "lcHz3", Box}, {"Option", "pjHz1", Box}, {"Option", "pjHz2", Box},
    {"Option", "pjHz3", Box}, {"Option", "pjHz4", Box},
    {"Option1", "lcYh1", Box}, {"Option1", "lcYh2", Box}, {"Option1", "lcYh3", Box},
    {"Option1", "lcYh4", Box}, {"Option1", "lcYh5", Box}, {"Option1", "lcYh6", Box},
    {"Option1", "lccd", Number}, {"Option1", "lcjf", Number}, {"Option1", "lcyl", Number},
    {"Option1", "lclt", Number}, {"Option1", "auto", Box}, {"Option1", "star", Number},
    {"Option1", "end", Number}, {"Option1", "step", Number},
    {"Option2", "blYh1", Box}, {"Option2", "blYh2", Box}, {"Option2", "blYh3", Box},
    {"Option2", "blYh4", Box}, {"Option2", "blYh5", Box}, {"Option2", "blYh6", Box},
    {"Option2", "blYh7", Box}, {"Option2", "blmc", Text}, {"Option2", "blys", Text},
    {"Option2", "blhd", Number}, {"Option2", "blh", Number}, {"Option2", "blw", Number},
    {"Option2", "blf", Number},
    {"Option3", "chlc1", Box}, {"Option3", "chlc2", Opt}, {"Option3", "chlc3", Opt},
    {"Option3", "chpj1", Box}, {"Option3", "chpj2", Opt}, {"Option3", "chpj3", Opt},
    {"Option3", "chbl1", Box}, {"Option3", "chbl2", Opt}, {"Option3", "chbl3", Opt},
    {"Option3", "chbl4", Opt}, {"Option3", "chdy1", Box}, {"Option3", "chdy2", Box},
    {"Option3", "chdy3", Box}, {"Option3", "chdy4", Box}, {"Option3", "chdy5", Box},
    {"Option3", "chdy6", Box}, {"Option3", "slsr1", Box}, {"Option3", "slsr2", Box},
    {"Option3", "slsr3", Box},
    {"Option4", "mcb1", Box}, {"Option4", "mcb2", Box}, {"Option4", "mcb3", Box},
    {"Option4", "mcb4", Box}, {"Option4", "mcb5", Box}, {"Option4", "mcb6", Box},
    {"Option4", "mcb7", Box}, {"Option4", "mcb8", Box}, {"Option4", "mcb9", Box},
    {"Option4", "sl1", Box}, {"Option4", "sl2", Box}, {"Option4", "sl3", Box},
    {"Option4", "gs1", Box}, {"Option4", "gs2", Box}, {"Option4", "gs3", Box},
    {"Option4", "gs4", Box}, {"Option4", "gs5", Box}, {"Option4", "gs6", Box},
    {"Option4", "gs7", Box}, {"Option4", "gs8", Box}, {"Option4", "gs9", Box},
    {"Option4", "gs10", Box}, {"Option4", "gs11", Box},
    {"cs1", "Check1", Box}, {"cs1", "Check2", Box}, {"cs1", "Check3", Box},
    {"cs1", "Check4", Box}, {"cs1", "Check5", Box}, {"cs1", "Check6", Box},
    {"cs1", "Check7", Box}, {"cs1", "Check8", Box}, {"cs1", "Check9", Box},
    {"cs1", "Check10", Box}, {"cs1", "Check11", Box}, {"cs1", "Check12", Box},
    {"cs1", "Check13", Box}, {"cs1", "Check14", Box},
    {"cs2", "Option1", Opt}, {"cs2", "Option2", Opt}, {"cs2", "Option3", Opt}, {"cs2", "Option4", Opt},
    {"cs3", "Check1", Box}, {"cs3", "Check2", Box}, {"cs3", "Check3", Box},
    {"cs3", "Check4", Box}, {"cs3", "Check5", Box},
    {"cs3", "Option1", Opt}, {"cs3", "Option2", Opt}, {"cs3", "Option3", Opt}, {"cs3", "Option4", Opt},
    {"cs4", "Op1", Opt}, {"cs4", "Op2", Opt}, {"cs4", "Op3", Opt}, {"cs4", "Txt2", Text},
    {"cs5", "Op1", Opt}, {"cs5", "Op2", Opt}, {"cs5", "Op3", Opt}, {"cs5", "Op4", Opt},
    {"cs5", "Op5", Opt}, {"cs5", "Ch1", Box},
    {"cs6", "Check1", Box}, {"cs6", "Check2", Box},
    {"cs6", "Op1", Opt}, {"cs6", "Op2", Opt}, {"cs6", "Op3", Opt},
};

// Every read goes to the generated sysInfo.ini under the install folder.
QString ini(const char *section, const char *key) { return ReadIni(kIni, section, key); }

// Counts the keys of one section whose value vb::CBool takes as true; for a group whose values are
// "True" and "False" the result is 1.
int trueCount(const char *section, QStringList keys)
{
    int n = 0;
    for (const QString &k : keys)
        n += vb::CBool(ReadIni(kIni, section, k)) ? 1 : 0;
    return n;
}

} // namespace

TEST(InstallFolder, SettingsFileHoldsEveryKeyInItsForm)
{
    for (const Key &k : kKeys) {
        SCOPED_TRACE(QString("%1/%2").arg(k.section, k.key).toStdString());
        const QString v = ini(k.section, k.key);
        // An empty value ends the test at once, and the trace above names the section and key.
        ASSERT_FALSE(v.isEmpty());
        switch (k.form) {
        case Box: EXPECT_TRUE(v == "0" || v == "1"); break;
        case Opt: EXPECT_TRUE(v == "True" || v == "False"); break;
        case Number: EXPECT_TRUE(vb::IsNumeric(v)); break;
        case Text: break;
        }
    }
    // The prefix of the page numbering is a text that may stay empty, but present.
    QString text;
    ASSERT_TRUE(readGbkFile(kIni, text));
    // Txt1 is left out of kKeys because the loop above rejects an empty value, so its presence is
    // checked in the raw text instead; the two checks find the section line and the empty key line
    // separately.
    EXPECT_TRUE(text.contains("\r\n[cs4]\r\n"));
    EXPECT_TRUE(text.contains("\r\nTxt1=\r\n"));

    // One option of each group is chosen.
    EXPECT_EQ(trueCount("Option3", {"chlc2", "chlc3"}), 1);
    EXPECT_EQ(trueCount("Option3", {"chpj2", "chpj3"}), 1);
    EXPECT_EQ(trueCount("Option3", {"chbl2", "chbl3", "chbl4"}), 1);
    EXPECT_EQ(trueCount("cs2", {"Option1", "Option2", "Option3", "Option4"}), 1);
    EXPECT_EQ(trueCount("cs3", {"Option1", "Option2", "Option3", "Option4"}), 1);
    EXPECT_EQ(trueCount("cs4", {"Op1", "Op2", "Op3"}), 1);
    EXPECT_EQ(trueCount("cs5", {"Op1", "Op2", "Op3"}), 1);
    EXPECT_EQ(trueCount("cs5", {"Op4", "Op5"}), 1);
    EXPECT_EQ(trueCount("cs6", {"op1", "op2", "op3"}), 1);

    EXPECT_EQ(ini("Option1", "lccd"), "6000");
    EXPECT_GT(vb::Val(ini("Option1", "lcjf")), 0);
    // The start value of the range must be below its end value.
    EXPECT_LT(vb::Val(ini("Option1", "star")), vb::Val(ini("Option1", "end")));
}

TEST(InstallFolder, SettingsFileIsCodePage936WithCrLf)
{
    QFile f(kIni);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The raw bytes must open with the first section and a CR LF, with nothing before them.
    EXPECT_TRUE(bytes.startsWith("[Option]\r\n"));
    // Equal counts mean every LF in the file has a CR before it.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    // The bytes must hold the code page 936 form of the text, and the read-back below must decode
    // it to the same string.
    EXPECT_TRUE(bytes.contains(QByteArray("blmc=5mm") + toGbk("白玻") + "\r\n"));
    EXPECT_EQ(ini("Option2", "blmc"), "5mm白玻");
}

TEST(InstallFolder, FoldersPointIntoTheInstallFolderWhereverItLies)
{
    // The setting files name no absolute folder, so a copied install folder
    // uses its own folders.
    for (const char *file : {"sysInfo.ini", "cs.ini", "info.ini"}) {
        QFile f(joinPath(kInstall, QString("\\") + file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        // The whole file is searched for the install path in local 8-bit form, so any absolute
        // reference to this folder fails.
        EXPECT_FALSE(f.readAll().contains(kInstall.toLocal8Bit())) << file;
    }
    const QString mdb = joinPath(kInstall, "\\mdb");
    EXPECT_EQ(settingFolder(kInstall, ini("Option", "Text1")), mdb);
    EXPECT_EQ(settingFolder(kInstall, ini("Option", "Text2")), mdb);
    EXPECT_EQ(settingFolder(kInstall, ini("Option", "Text4")), joinPath(kInstall, "\\output"));
    // The same setting read against another base folder gives that base's mdb, so the value is
    // relative.
    EXPECT_EQ(settingFolder("/elsewhere/fx", ini("Option", "Text2")), "/elsewhere/fx/mdb");
    // A user's absolute folder is taken as it stands.
    EXPECT_EQ(settingFolder(kInstall, "/srv/工作\\"), "/srv/工作");
    EXPECT_EQ(settingFolder(kInstall, ""), "");
    for (const char *dir : {"\\temp", "\\mdb", "\\标准格式"})
        EXPECT_TRUE(QFileInfo(joinPath(kInstall, dir)).isDir()) << dir;
}

TEST(InstallFolder, QuotationDatabaseCarriesAPriceListAndEmptyHandOverTables)
{
    app();
    // The Text2 setting gives the folder of the quotation database.
    db::Connection c = db::Connection::open(settingFolder(kInstall, ini("Option", "Text2")), "newdb.mdb");
    for (const char *t : {"MjTemp", "LcTemp", "BlTemp", "PjTemp"})
        EXPECT_EQ(c.scalar(QString("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0) << t;
    for (const char *v : {"PriceLc", "PricePj", "PriceBl"})
        EXPECT_TRUE(c.tableExists(v)) << v;

    EXPECT_GE(c.scalar("SELECT COUNT(*) FROM lcName").toInt(), 20);
    // Each line weight must be present and lie from 0.1 to 5.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM lcName WHERE 线重 IS NULL OR 线重 < 0.1 OR 线重 > 5").toInt(), 0);
    // The weight look-up finds one record per code.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM (SELECT 代号 FROM lcName GROUP BY 代号 HAVING COUNT(*) > 1)").toInt(), 0);
    // At least one profile has a non-zero insulation value.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM lcName WHERE 隔热 <> 0").toInt() > 0, true);
    // Hardware name + size (规格) is unique; every price has a discount factor.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM (SELECT 1 FROM pjName GROUP BY 名称, 规格 HAVING COUNT(*) > 1)").toInt(), 0);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM pjName WHERE 单价 IS NULL OR 折扣量 IS NULL OR 单位 IS NULL").toInt(), 0);
    EXPECT_GT(c.scalar("SELECT COUNT(*) FROM blName WHERE 单价 > 0").toInt(), 0);
    // Fees carry a number in both amounts; a zero per-square-metre price means a percentage fee.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM FyTable WHERE 平米单价 IS NULL OR 百分比 IS NULL").toInt(), 0);
    // At least one fee is a percentage fee: zero per square metre and a positive percentage.
    EXPECT_GT(c.scalar("SELECT COUNT(*) FROM FyTable WHERE 平米单价 = 0 AND 百分比 > 0").toInt(), 0);
}

TEST(InstallFolder, ScratchDatabaseHasItsThreeEmptyTables)
{
    app();
    // The scratch database sits in the install folder's mdb folder; its tables must exist and hold
    // no rows.
    db::Connection c = db::Connection::open(joinPath(kInstall, "\\mdb"), "temp.mdb");
    for (const char *t : {"lcTemp", "blTemp", "pjTemp"}) {
        ASSERT_TRUE(c.tableExists(t)) << t;
        EXPECT_EQ(c.scalar(QString("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0) << t;
    }
}

// A file the manual names by its path in the install folder ("打开安装文件夹中的
// 样例工作簿 samples/sample-job.xlsx") is there.
TEST(InstallFolder, FilesTheManualNamesByPathAreThere)
{
    app();
    const QStringList pages = QDir(kInstall + QStringLiteral("/help")).entryList({QStringLiteral("*.html")});
    ASSERT_FALSE(pages.isEmpty());
    // The capture stops at the first "<", so code text that holds a nested tag is not taken.
    static const QRegularExpression code(QStringLiteral("<code>([^<]*)</code>"));
    QStringList named;
    for (const QString &page : pages) {
        QFile f(kInstall + QStringLiteral("/help/") + page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        for (auto it = code.globalMatch(html); it.hasNext();) {
            const QString path = it.next().captured(1);
            // Only code text that holds a slash or a backslash counts as a path.
            if (path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))) {
                named << path;
                // Forward slashes become backslashes so the path takes the same form as the other
                // joinPath arguments.
                EXPECT_TRUE(QFileInfo::exists(joinPath(kInstall, QLatin1Char('\\') + QString(path).replace('/', '\\'))))
                    << page.toStdString() << ": " << path.toStdString();
            }
        }
    }
    // Fails if the scan finds nothing, for example when the page markup no longer matches the
    // pattern.
    EXPECT_TRUE(named.contains(QStringLiteral("samples/sample-job.xlsx")));
}

namespace {

// Runs a program to its end; its exit status and standard output.
std::pair<int, QString> runProgram(const QString &program, const QStringList &args,
                                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    // Merged channels put standard error into the returned text as well.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Waits at most 120 seconds; a program that has not ended, or one that crashed, gives status
    // -1.
    if (!p.waitForFinished(120000))
        return {-1, QStringLiteral("did not end")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// The command line of a desktop entry's Exec as a desktop starts it: the
// string escapes of entry values undone, then arguments split at blanks
// outside quotes, \ " ` $ escaped inside them, %% a percent sign and %F the
// files.
QStringList execLine(QString exec, const QStringList &files)
{
    exec.replace(QStringLiteral("\\\\"), QStringLiteral("\x01")).replace(QStringLiteral("\\s"), QStringLiteral(" "));
    exec.replace(QChar(1), QLatin1Char('\\'));
    QStringList args;
    QString arg;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // A backslash escapes the next character only inside quotes; outside quotes it falls
        // through to the last branch and is kept.
        if (quoted && c == QLatin1Char('\\') && i + 1 < exec.size()) {
            arg += exec[++i];
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            // Marks that quotes were seen, so "" still yields an empty argument.
            any = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (any || !arg.isEmpty())
                args << arg;
            arg.clear();
            any = false;
        } else {
            arg += c;
        }
    }
    if (any || !arg.isEmpty())
        args << arg;
    QStringList line;
    for (const QString &a : args) {
        // %F expands only when it stands as a whole argument; for Exec "\"/a b/shell\" %F" and
        // files {job} the result is ["/a b/shell", job].
        if (a == QLatin1String("%F"))
            line << files;
        else
            line << QString(a).replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return line;
}

} // namespace

// The shell's desktop entry: valid for the desktop's own checker, registered
// for this user by the install folder's script for .xlsx and .xls (the file
// managers' cache lists it), and its command line, started as a desktop
// starts it from an install folder whose path holds a blank, "$", "%" and
// quotes, opens a workbook and says of an old binary .xls that it cannot.
TEST(InstallFolder, TheShellsDesktopEntryOpensWorkbooksFromAFileManager)
{
    app();
    // The checker must exit with 0 and print nothing, which the comparison with an empty output
    // requires.
    ASSERT_EQ(runProgram(QStringLiteral("desktop-file-validate"), {kInstall + QStringLiteral("/fenestrix-shell.desktop")}),
              std::make_pair(0, QString()))
        << "desktop-file-utils (scripts/setup.sh) is needed";

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The folder name holds a blank, "$", "%", a double quote and CJK characters, which the Exec
    // line must quote and escape.
    const QString folder = tmp.path() + QStringLiteral("/安装 目录$1%\"q");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(kInstall + QStringLiteral("/fenestrix-desktop.sh"), folder + QStringLiteral("/fenestrix-desktop.sh")));
    // The shell is linked rather than copied into the odd folder, and the script is copied, so the
    // script runs from that folder.
    ASSERT_TRUE(QFile::link(kInstall + QStringLiteral("/fenestrix-shell"), folder + QStringLiteral("/fenestrix-shell")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both XDG homes point into the temporary folder, so the user's own registrations and defaults
    // stay untouched.
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.path() + QStringLiteral("/config"));
    const auto [status, said] = runProgram(QStringLiteral("sh"), {folder + QStringLiteral("/fenestrix-desktop.sh"), QStringLiteral("install")}, env);
    ASSERT_EQ(status, 0) << said.toStdString();
    const QString applications = tmp.path() + QStringLiteral("/data/applications/");
    const QString entryPath = applications + QStringLiteral("fenestrix-shell.desktop");
    EXPECT_EQ(runProgram(QStringLiteral("desktop-file-validate"), {entryPath}).first, 0);
    QFile cache(applications + QStringLiteral("mimeinfo.cache"));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    const QString types = QString::fromUtf8(cache.readAll());
    for (const char *type : {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "application/vnd.ms-excel"})
        EXPECT_TRUE(types.contains(QString::fromLatin1(type) + QStringLiteral("=fenestrix-shell.desktop;"))) << type;
    // No default program was chosen for the user.
    EXPECT_FALSE(QFileInfo::exists(applications + QStringLiteral("defaults.list")));
    EXPECT_FALSE(QFileInfo::exists(applications + QStringLiteral("mimeapps.list")));

    QFile entry(entryPath);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QString exec;
    // If there are several Exec lines, the last one is used.
    for (const QString &line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Exec=")))
            exec = line.mid(5);
    const QString job = tmp.path() + QStringLiteral("/一号楼 样例.xlsx");
    ASSERT_TRUE(QFile::copy(kInstall + QStringLiteral("/samples/sample-job.xlsx"), job));
    const QString legacy = tmp.path() + QStringLiteral("/旧表.xls");
    {
        QFile f(legacy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes a 512-byte file, a fixed 8-byte header and 504 zero bytes, under an .xls name for
        // the shell to refuse.
        f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0'));
    }
    // An empty file, passed to the shell below with --script.
    const QString script = tmp.path() + QStringLiteral("/nothing.txt");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The offscreen platform lets the shell start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QStringList line = execLine(exec, {job});
    // The first argument must be the shell inside the odd folder, which shows that the quoting and
    // escapes held.
    ASSERT_EQ(line.value(0), folder + QStringLiteral("/fenestrix-shell")) << exec.toStdString();
    QString program = line.takeFirst();
    const auto [opened, openedSaid] = runProgram(program, line + QStringList{QStringLiteral("--script"), script}, env);
    EXPECT_EQ(opened, 0) << openedSaid.toStdString();
    line = execLine(exec, {legacy});
    program = line.takeFirst();
    const auto [refused, refusedSaid] = runProgram(program, line + QStringList{QStringLiteral("--script"), script}, env);
    // The refusal must end with status 1 and name the file in the message.
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(refusedSaid.contains(QStringLiteral("“旧表.xls”是旧版的二进制工作簿(Excel 97-2003)，不能直接打开。"))) << refusedSaid.toStdString();

    // Uninstall must succeed and remove the registered entry.
    EXPECT_EQ(runProgram(QStringLiteral("sh"), {folder + QStringLiteral("/fenestrix-desktop.sh"), QStringLiteral("uninstall")}, env).first, 0);
    EXPECT_FALSE(QFileInfo::exists(entryPath));
}
