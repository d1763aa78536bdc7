#include "common/gbk.h"
#include "common/paths.h"
#include "common/ini.h"
#include "common/vb.h"
#include "host/testing/shell_run.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QString freshFile(const char *name, const QByteArray &content)
{
    QDir().mkpath(FX_TEST_TMP);
    QString path = QString(FX_TEST_TMP) + "/" + name;
    QFile::remove(path);
    if (!content.isNull()) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    return path;
}
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

TEST(Ini, CaseInsensitiveSectionsAndKeysTrimmedValues)
{
    QString p = freshFile("a.ini", "; comment\r\n[Lcyh]\r\nLCCD =  12  \r\nother=x\r\n");
    EXPECT_EQ(fx::ReadIni(p, "lcyh", "lccd"), "12");
    EXPECT_EQ(fx::ReadIni(p, "LCYH", "missing"), "");
    EXPECT_EQ(fx::ReadIni(p, "nosection", "lccd"), "");
    EXPECT_EQ(fx::ReadIni(p + ".none", "a", "b"), "");
}

TEST(Ini, WriteReplacesOneValueAndKeepsOtherLines)
{
    QString p = freshFile("b.ini", "; keep me\r\n[A]\r\nk1=1\r\nK2=2\r\n\r\n[B]\r\nk1=x\r\n");
    ASSERT_TRUE(fx::WriteIni(p, "a", "k2", "22"));
    EXPECT_EQ(bytesOf(p), QByteArray("; keep me\r\n[A]\r\nk1=1\r\nK2=22\r\n\r\n[B]\r\nk1=x\r\n"));
    ASSERT_TRUE(fx::WriteIni(p, "A", "k3", ""));
    EXPECT_EQ(fx::ReadIni(p, "A", "k3"), "");
    EXPECT_TRUE(bytesOf(p).contains("k2=22\r\nk3=\r\n") || bytesOf(p).contains("K2=22\r\nk3=\r\n"));
    ASSERT_TRUE(fx::WriteIni(p, "C", "new", "v"));
    EXPECT_EQ(fx::ReadIni(p, "c", "NEW"), "v");
    EXPECT_EQ(fx::ReadIni(p, "B", "k1"), "x");
}

TEST(Ini, LongChineseValuesAreKeptWholeInGbk)
{
    QString p = freshFile("c.ini", QByteArray());
    QString longPath = QString("/home/门窗/") + QString(200, QChar(0x94dd)); // 铝 x200
    ASSERT_TRUE(fx::WriteIni(p, "路径", "Text2", longPath));
    EXPECT_EQ(fx::ReadIni(p, "路径", "text2"), longPath);
    EXPECT_TRUE(bytesOf(p).contains(fx::toGbk(longPath)));
}

TEST(Ini, OtherLinesKeepTheirBytesEvenWhenNotCodePage936)
{
    // A line saved by another editor (UTF-8 text, a stray 0xFF byte) is not
    // re-encoded when a neighbouring key is written.
    const QByteArray foreign = QByteArray("note=") + QString("门窗").toUtf8() + "\xff";
    QString p = freshFile("d.ini", "[Option]\r\n" + foreign + "\r\nText2=/old\nlccd=6000\r\n");
    ASSERT_TRUE(fx::WriteIni(p, "OPTION", "text2", "/新/路径"));
    EXPECT_EQ(bytesOf(p), "[Option]\r\n" + foreign + "\r\nText2=" + fx::toGbk("/新/路径") + "\r\nlccd=6000\r\n");
    // Nothing but the file itself is left in the folder.
    QDir dir(FX_TEST_TMP);
    EXPECT_TRUE(dir.entryList({"d.ini*"}, QDir::Files) == QStringList{"d.ini"});
}

TEST(Ini, ProfileFunctionSemantics)
{
    QString p = freshFile("e.ini", "[cs6]\r\nop1=True\r\n[A]\r\nq1=\"  quoted  \"\r\nq2='x'\r\n k = v = w \r\n"
                                   "[a]\r\nk=second\r\n");
    // Keys and sections of any case; the key keeps the spelling it has in the file.
    EXPECT_EQ(fx::ReadIni(p, "CS6", "Op1"), "True");
    ASSERT_TRUE(fx::WriteIni(p, "cs6", "Op1", "False"));
    EXPECT_TRUE(bytesOf(p).startsWith("[cs6]\r\nop1=False\r\n[A]"));
    // One pair of quotation marks is dropped; a value keeps its inner "=".
    EXPECT_EQ(fx::ReadIni(p, "A", "q1"), "quoted");
    EXPECT_EQ(fx::ReadIni(p, "A", "q2"), "x");
    EXPECT_EQ(fx::ReadIni(p, "A", "K"), "v = w");
    // The first of two sections of one name is the one read and written.
    EXPECT_EQ(fx::ReadIni(p, "a", "k"), "v = w");
    ASSERT_TRUE(fx::WriteIni(p, "a", "new", " 12 "));
    EXPECT_EQ(fx::ReadIni(p, "A", "new"), "12");
    EXPECT_TRUE(bytesOf(p).endsWith("k = v = w \r\nnew= 12 \r\n[a]\r\nk=second\r\n"));
    // A value ends at a NUL, as the profile functions see it.
    ASSERT_TRUE(fx::WriteIni(p, "A", "nul", QString("ab") + QChar(0) + "cd"));
    EXPECT_EQ(fx::ReadIni(p, "A", "nul"), "ab");
    // A file in a missing folder is not written, and the failure stops the caller.
    EXPECT_THROW(fx::WriteIni(QString(FX_TEST_TMP) + "/no/such/x.ini", "A", "k", "v"), fx::VbError);
}

TEST(Ini, DoubleByteCharactersWhoseTrailByteIsASyntaxCharacter)
{
    // In code page 936 the second byte of a Chinese character may be "[" or
    // "]": texts are decoded before they are parsed, so such names stay whole.
    QString bracket, equals; // trail bytes "]" and "["
    for (ushort u = 0x4e00; u < 0x9fa5 && (bracket.isEmpty() || equals.isEmpty()); ++u) {
        const QByteArray b = fx::toGbk(QString(QChar(u)));
        if (b.size() == 2 && b[1] == ']' && bracket.isEmpty())
            bracket = QChar(u);
        if (b.size() == 2 && b[1] == '[' && equals.isEmpty())
            equals = QChar(u);
    }
    ASSERT_FALSE(bracket.isEmpty());
    ASSERT_FALSE(equals.isEmpty());
    QString p = freshFile("f.ini", QByteArray());
    const QString section = "节" + bracket;
    const QString key = "键" + equals;
    const QString value = bracket + "=" + equals + QString(100, QChar(0x94dd));
    ASSERT_TRUE(fx::WriteIni(p, section, key, value));
    ASSERT_TRUE(fx::WriteIni(p, section, "other", "1"));
    EXPECT_EQ(fx::ReadIni(p, section, key), value);
    EXPECT_EQ(fx::ReadIni(p, section, "other"), "1");
}

TEST(Ini, AFileChangedOnDiskIsReadAgainEvenAtTheSameSize)
{
    const QString path = freshFile("changed.ini", "[A]\r\nk=1\r\nm=x\r\n");
    EXPECT_EQ(fx::ReadIni(path, "A", "k"), "1");
    EXPECT_EQ(fx::ReadIni(path, "a", "M"), "x");
    // Another program rewrites the file in place: same size, same second.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("[A]\r\nk=2\r\nm=y\r\n");
    }
    EXPECT_EQ(fx::ReadIni(path, "A", "k"), "2");
    ASSERT_TRUE(fx::WriteIni(path, "A", "k", "3"));
    EXPECT_EQ(fx::ReadIni(path, "A", "k"), "3");
    QFile::remove(path);
    EXPECT_EQ(fx::ReadIni(path, "A", "k"), "");
}

// A settings file an editor saved as UTF-8 with its byte-order mark: read as
// what it is (its first section is not lost to the mark), and a write keeps
// the file UTF-8 with the mark, as the editor reads it back.
TEST(Ini, AFileSavedAsUtf8WithItsMarkIsReadAndWrittenInUtf8)
{
    const QString p = freshFile("bom.ini", QByteArray());
    const fx::shelltest::PythonRun made = fx::shelltest::runPython(
        QStringLiteral("import sys\n"
                       "open(sys.argv[1], 'w', encoding='utf-8-sig', newline='\\r\\n')"
                       ".write('[Option]\\nText4=/srv/输出\\n[Option1]\\nlccd=6000\\n')\n"),
        {p});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    EXPECT_EQ(fx::ReadIni(p, "Option", "Text4"), QStringLiteral("/srv/输出"));
    EXPECT_TRUE(fx::WriteIni(p, "Option1", "lcjf", QStringLiteral("锯缝5")));
    EXPECT_TRUE(fx::WriteIni(p, "Option", "Text4", QStringLiteral("/srv/新")));
    const fx::shelltest::PythonRun back = fx::shelltest::runPython(
        QStringLiteral("import sys\nb = open(sys.argv[1], 'rb').read()\n"
                       "print(b.startswith(b'\\xef\\xbb\\xbf'), repr(b[3:].decode('utf-8')))\n"),
        {p});
    EXPECT_EQ(back.out.trimmed(),
              QStringLiteral("True '[Option]\\r\\nText4=/srv/新\\r\\n[Option1]\\r\\nlccd=6000\\r\\nlcjf=锯缝5\\r\\n'"))
        << back.err.toStdString();
}

// Programs writing keys of one settings file at the same time (two shells'
// control-panel runs, a settings editor beside them) each keep what they
// wrote: no write is lost to another's rewrite of the file.
TEST(Ini, ProgramsWritingOneFileAtTheSameTimeLoseNoKey)
{
    const QString p = freshFile("shared.ini", "[Option]\r\nText4=D:\\jobs\r\n");
    constexpr int kPrograms = 3, kKeys = 40;
    QList<pid_t> pids;
    for (int program = 0; program < kPrograms; ++program) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            try {
                for (int i = 0; i < kKeys; ++i)
                    fx::WriteIni(p, QStringLiteral("cs%1").arg(i % 2), QStringLiteral("P%1K%2").arg(program).arg(i),
                                 QString::number(i));
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        pids << pid;
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    QStringList lost;
    for (int program = 0; program < kPrograms; ++program)
        for (int i = 0; i < kKeys; ++i)
            if (fx::ReadIni(p, QStringLiteral("cs%1").arg(i % 2), QStringLiteral("P%1K%2").arg(program).arg(i))
                != QString::number(i))
                lost << QStringLiteral("P%1K%2").arg(program).arg(i);
    EXPECT_EQ(lost, QStringList());
    EXPECT_EQ(fx::ReadIni(p, "Option", "Text4"), "D:\\jobs");
}

TEST(ShownPath, MessagesShowThePlatformsSeparatorsThroughout)
{
    const QChar sep = QDir::separator();
    const auto native = [&](QString s) { return s.replace(QLatin1Char('/'), sep); };
    const struct {
        QString folder, name, shown;
    } cases[] = {
        {QStringLiteral("/job/output"), QStringLiteral("门窗表.xls"), QStringLiteral("/job/output/门窗表.xls")},
        {QStringLiteral("/job/output/"), QStringLiteral("\\temp\\temp.xxt"), QStringLiteral("/job/output/temp/temp.xxt")},
        {QStringLiteral("D:\\job\\output"), QStringLiteral("材料统计.xls"), QStringLiteral("D:/job/output/材料统计.xls")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fx::shownPath(c.folder, c.name), native(c.shown)) << qPrintable(c.name);
        EXPECT_EQ(fx::shownPath(fx::joinPath(c.folder, c.name)), native(c.shown));
    }
    // A setting file named the Windows way is shown the platform's way.
    const QString message = fx::IniValueError(QStringLiteral("/pt\\sysInfo.ini"), QStringLiteral("Option1"),
                                              QStringLiteral("lcYh3"), QStringLiteral("x"), QStringLiteral("类型不匹配"));
    EXPECT_TRUE(message.contains(native(QStringLiteral("/pt/sysInfo.ini")))) << qPrintable(message);
}
