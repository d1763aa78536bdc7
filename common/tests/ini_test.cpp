#include "common/gbk.h"
#include "common/ini.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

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
