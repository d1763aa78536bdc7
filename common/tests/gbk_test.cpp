/*
 * Checks the code-page 936 helpers. Strings must convert to and from GBK bytes exactly, and one
 * reused decoder must keep no half character between calls. Line files must be written with CR LF
 * and read back as the same lines. An atomic write through a symbolic link must change the
 * target's content while keeping the link and the target's permissions.
 */
#include "common/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Gbk, ChineseStringsRoundTripByteForByte)
{
    struct Case { const char *utf8; QByteArray gbk; };
    const Case cases[] = {
        {"门窗立面", QByteArray::fromHex("c3c5b4b0c1a2c3e6")},
        {"系统提示", QByteArray::fromHex("cfb5cdb3cce1cabe")},
        {"A1:铝", QByteArray::fromHex("41313ac2c1")},
    };
    for (const Case &c : cases) {
        QString s = QString::fromUtf8(c.utf8);
        EXPECT_EQ(fx::toGbk(s), c.gbk) << c.utf8;
        EXPECT_EQ(fx::fromGbk(c.gbk), s) << c.utf8;
    }
    // One decoder for many lines decodes each on its own: a line cut inside
    // a character does not lend its lead byte to the next ("铝" is c2 c1).
    fx::GbkDecoder decode;
    EXPECT_EQ(decode(QByteArray::fromHex("c3c5b4b0")), QStringLiteral("门窗"));
    // Only the leading 'A' is checked, so what the dangling lead byte decodes to is left open; the
    // next call shows it was not carried over.
    EXPECT_TRUE(decode(QByteArray::fromHex("41c2")).startsWith(QLatin1Char('A')));
    EXPECT_EQ(decode(QByteArray::fromHex("c2c1")), QStringLiteral("铝"));
    EXPECT_EQ(decode(QByteArray::fromHex("413a")), QStringLiteral("A:"));
}

TEST(Gbk, LinesAreWrittenWithCrLf)
{
    // FX_TEST_TMP may not exist yet, and writeGbkLines needs the folder.
    QDir().mkpath(FX_TEST_TMP);
    QString path = QString(FX_TEST_TMP) + "/gbk_lines.txt";
    ASSERT_TRUE(fx::writeGbkLines(path, {QStringLiteral("甲"), QStringLiteral("b")}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray::fromHex("bcd70d0a620d0a"));
    QStringList back;
    ASSERT_TRUE(fx::readGbkLines(path, back));
    EXPECT_EQ(back, QStringList({QStringLiteral("甲"), QStringLiteral("b")}));
}

TEST(Gbk, AnAtomicWriteKeepsThePermissionsAndWritesThroughALink)
{
    // Settings, logs, reports and data files are all replaced this way.
    QTemporaryDir dir;
    const QString file = dir.filePath("sysInfo.ini"), link = dir.filePath("link.ini");
    ASSERT_TRUE(fx::writeFileAtomic(file, "old"));
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(file, mode));
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_TRUE(fx::writeFileAtomic(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // The mask 0x7077 keeps the owner, group and other bits and drops Qt's
    // ReadUser/WriteUser/ExeUser bits (0x0700), which describe the current user rather than the
    // file's mode.
    EXPECT_EQ(QFile::permissions(file) & 0x7077, mode);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new"));
}
