#include "portico/splash.h"

#include <QApplication>
#include <gtest/gtest.h>

TEST(Splash, BorderlessPictureClosedByItsTwoSecondTimer)
{
    int argc = 1;
    char arg0[] = "portico_tests";
    char *argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    EXPECT_EQ(portico::splashPicture().size(), QSize(480, 323));
    portico::Form1 f;
    f.show();
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.size(), QSize(360, 237));
    EXPECT_EQ(f.Timer1->interval(), 2000);
    EXPECT_TRUE(f.Image1->hasScaledContents());
    EXPECT_TRUE(f.isVisible());
    QMetaObject::invokeMethod(f.Timer1, "timeout", Qt::DirectConnection);
    EXPECT_FALSE(f.isVisible());
}
