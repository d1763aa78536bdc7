// A program's first window on a small screen (offscreen, 1024 x 768, with
// the frames the platform draws): made to fit the free area, frame included,
// moved onto it, maximised when its minimum size is larger.
#include "platform/ui/first_window.h"
#include "platform/ui/ui_services.h"

#include <QApplication>
#include <QDir>
#include <QSaveFile>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QScreen>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

QApplication &app()
{
    static QApplication *a = [] {
        const QString folder = QStringLiteral(FX_TEST_TMP "/first-window");
        QDir().mkpath(folder);
        // Written whole or not at all: the tests run as processes side by
        // side, and another one may be reading it.
        QSaveFile config(folder + QStringLiteral("/small-screen.json"));
        config.open(QIODevice::WriteOnly);
        config.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768,)"
                     R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        config.commit();
        static QByteArray platform = "offscreen:configfile=" + config.fileName().toUtf8();
        static int argc = 3;
        static char arg0[] = "first_window_tests", arg1[] = "-platform";
        static char *argv[] = {arg0, arg1, platform.data(), nullptr};
        return new QApplication(argc, argv);
    }();
    return *a;
}

QRect freeArea(const QWidget &w) { return w.screen()->availableGeometry(); }

} // namespace

TEST(FirstWindow, ALargerDesignSizeIsMadeToFitTheScreenFrameIncluded)
{
    app();
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1024, 768));
    struct Case {
        QSize design;
        QPoint at;
        QSize expected; // the inner size after the first showing
    };
    // The platform's frame is 2 pixels each side.
    const Case cases[] = {
        {{1280, 820}, {0, 0}, {1020, 764}},   // the shell's design size
        {{1032, 494}, {0, 0}, {1020, 494}},   // Stockvault: only too wide
        {{680, 462}, {0, 0}, {680, 462}},     // fits: kept
        {{680, 462}, {600, 500}, {680, 462}}, // fits, but placed past the edges: moved
        {{1024, 768}, {0, 0}, {1020, 764}},   // the screen's own size: the frame must fit too
    };
    for (const Case &c : cases) {
        QMainWindow w;
        w.statusBar()->showMessage(QStringLiteral("就绪"));
        w.resize(c.design);
        w.move(c.at);
        fx::fitFirstWindow(&w);
        w.show();
        QApplication::processEvents();
        SCOPED_TRACE(testing::Message() << c.design.width() << "x" << c.design.height());
        EXPECT_EQ(w.size(), c.expected);
        EXPECT_TRUE(freeArea(w).contains(w.frameGeometry())) << w.frameGeometry().bottom();
        EXPECT_FALSE(w.isMaximized());
        // Only the first showing: the user may make it larger afterwards.
        w.hide();
        w.resize(c.design);
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(w.size(), c.design);
    }
}

TEST(FirstWindow, AMinimumSizeLargerThanTheScreenMaximisesAndAShrinkOfItsOwnIsUsed)
{
    app();
    QMainWindow big;
    big.setMinimumSize(1100, 500);
    big.resize(1100, 600);
    fx::fitFirstWindow(&big);
    big.show();
    QApplication::processEvents();
    EXPECT_TRUE(big.isMaximized());

    // A window that shrinks in its own way (a fixed size made smaller) is
    // told how much it must lose.
    QMainWindow fixed;
    fixed.setFixedSize(1016, 800);
    QSize told;
    fx::fitFirstWindow(&fixed, [&](const QSize &by) {
        told = by;
        fixed.setFixedSize(fixed.size() - by);
    });
    fixed.show();
    QApplication::processEvents();
    EXPECT_EQ(told, QSize(0, 36));
    EXPECT_EQ(fixed.size(), QSize(1016, 764));
    EXPECT_TRUE(freeArea(fixed).contains(fixed.frameGeometry()));
}

// A message box taller or wider than the screen (a run that names many
// places, a path without a break) fits the free area, frame included: its
// text scrolls, its buttons stay on the screen, and every line can still be
// reached. A short message is left as Qt makes it.
TEST(FirstWindow, AMessageBoxFitsTheScreenWithItsTextScrolledWhereItMust)
{
    app();
    QStringList places;
    for (int i = 1; i <= 60; ++i)
        places << QStringLiteral("原有的“/jobs/甲楼/主材统计%1.XLS”已改名为“/jobs/甲楼/主材统计%1 1.XLS”").arg(i);
    enum Kind { Tall, Wide, Short };
    const struct Case {
        QString text;
        Kind kind;
    } cases[] = {
        {QStringLiteral("运行完成。\n") + places.join(QLatin1Char('\n')) + QStringLiteral("\n是否继续?"), Tall},
        {QStringLiteral("文件“/jobs/") + QString(400, QLatin1Char('x')) + QStringLiteral(".xdt”已存在,是否将其覆盖?"), Wide},
        {QStringLiteral("是否确定要删除当前记录?"), Short},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        bool checked = false;
        auto check = [&](QMessageBox *box) {
            QApplication::processEvents();
            checked = true;
            const QRect free = box->screen()->availableGeometry();
            EXPECT_TRUE(free.contains(box->frameGeometry())) << box->frameGeometry().width() << "x"
                                                            << box->frameGeometry().height();
            for (QAbstractButton *b : box->buttons())
                EXPECT_TRUE(free.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
                    << b->text().toStdString();
            auto *scroll = box->findChild<QTextEdit *>(QStringLiteral("messageText"));
            if (c.kind == Wide) {
                // Made narrower, the box grows to the lines the text now
                // takes: the question at its end shows without scrolling.
                ASSERT_TRUE(scroll);
                EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
                box->grab().save(QStringLiteral(FX_TEST_TMP "/first-window/wide_message.png"));
            }
            if (c.kind == Short) {
                EXPECT_FALSE(scroll);
            }
            if (c.kind == Tall) {
                ASSERT_TRUE(scroll);
                EXPECT_EQ(scroll->toPlainText(), c.text);
                QScrollBar *bar = scroll->verticalScrollBar();
                EXPECT_GT(bar->maximum(), 0);
                box->grab().save(QStringLiteral(FX_TEST_TMP "/first-window/tall_message_top.png"));
                // Scrolled to its end, the last line lies inside the view.
                bar->setValue(bar->maximum());
                const QRect last = scroll->cursorRect(QTextCursor(scroll->document()->lastBlock()));
                EXPECT_TRUE(scroll->viewport()->rect().contains(last)) << last.y();
                box->grab().save(QStringLiteral(FX_TEST_TMP "/first-window/tall_message.png"));
            }
        };
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            check(box);
            box->button(QMessageBox::No)->click();
        });
        fx::ui().messageBox(c.text, QStringLiteral("系统提示"), fx::MsgButtons::YesNo, fx::MsgIcon::Question,
                            fx::MsgDefault::Second);
        EXPECT_TRUE(checked);
    }
}

// An input box is fitted as a message box is: a prompt naming thirty hidden
// sheets on one line made a box 3630 pixels wide, its buttons past the
// screen; its prompt now breaks into lines and the box, buttons included,
// lies on the screen.
TEST(FirstWindow, AnInputBoxWithALongPromptFitsTheScreen)
{
    app();
    QStringList sheets;
    for (int i = 1; i <= 30; ++i)
        sheets << QStringLiteral("%1#楼门窗下料单").arg(i);
    const QString prompt = QStringLiteral("取消隐藏工作表（%1）:").arg(sheets.join(QStringLiteral("、")));
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box)
            return;
        QApplication::processEvents();
        checked = true;
        const QRect free = box->screen()->availableGeometry();
        EXPECT_TRUE(free.contains(box->frameGeometry())) << box->frameGeometry().width() << "x"
                                                        << box->frameGeometry().height();
        for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
            EXPECT_TRUE(free.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << b->text().toStdString();
        box->grab().save(QStringLiteral(FX_TEST_TMP "/first-window/long_input_prompt.png"));
        box->reject();
    });
    fx::ui().inputBox(prompt, QStringLiteral("取消隐藏"), sheets.first());
    EXPECT_TRUE(checked);
}
