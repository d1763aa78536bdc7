/*
 * Checks the splash in two ways: in process, its frameless flag, fixed size, two-second timer and
 * scaled label, and that firing the timer hides it; and as the installed Portico program run
 * offscreen, that it ends by itself, normally, with code 0, after about two seconds.
 */
#include "portico/splash.h"
#include "host/testing/test_files.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

TEST(Splash, BorderlessPictureClosedByItsTwoSecondTimer)
{
    int argc = 1;
    char arg0[] = "portico_tests";
    char *argv[] = {arg0, nullptr};
    // QApplication keeps a reference to argc, so argc and argv must outlive it; they are locals of
    // the whole test.
    QApplication app(argc, argv);
    EXPECT_EQ(portico::splashPicture().size(), QSize(480, 323));
    portico::Form1 f;
    f.show();
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.size(), QSize(360, 237));
    EXPECT_EQ(f.Timer1->interval(), 2000);
    EXPECT_TRUE(f.Image1->hasScaledContents());
    EXPECT_TRUE(f.isVisible());
    // Emitting timeout directly tests the close without waiting two seconds; the direct connection
    // hides the window before the next check.
    QMetaObject::invokeMethod(f.Timer1, "timeout", Qt::DirectConnection);
    EXPECT_FALSE(f.isVisible());
}

// The installed program shows its splash and ends by itself a little after two seconds.
TEST(Splash, ProgramEndsAfterItsSplash)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(FX_INSTALL_DIR "/Portico"), {});
    ASSERT_TRUE(program.waitForStarted(fx::shelltest::kTestWaitMs));
    const bool ended = program.waitForFinished(fx::shelltest::kTestWaitMs);
    if (!ended) {
        // A program that has not ended is killed so it does not outlive the test.
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << "Portico did not end by itself";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // 1900 ms leaves 100 ms of slack below the two-second timer.
    EXPECT_GE(clock.elapsed(), 1900);
}
