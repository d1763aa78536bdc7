// The programs on a real desktop of 1024 × 768 with a window manager, as a
// user meets them: two shells that ask at once each ask over their own
// window and name their workbook, and every program's windows fit the
// screen, frame included.
#include "host/testing/desktop.h"
#include "host/testing/shell_run.h"
#include "common/ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace fx::shelltest;

namespace {

QCoreApplication &app()
{
    static int argc = 1;
    static char arg0[] = "shell_desktop_tests";
    static char *argv[] = {arg0, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

const QString kInstall = QStringLiteral(FX_INSTALL_DIR);

QString shots()
{
    const QString folder = QStringLiteral(FX_TEST_TMP "/desktop_shots");
    QDir().mkpath(folder);
    return folder;
}

// A copy of the sample job under a name of its own.
QString job(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile::remove(path);
    QFile::copy(sampleJob(), path);
    return path;
}

// Runs a macro of a shell's window as a user does: Alt+F8, its name, Enter.
bool runMacro(const Desktop &desktop, const QString &window, qint64 pid, const QString &macro)
{
    if (!desktop.key(window, QStringLiteral("alt+F8")) || desktop.windowsOf(pid, QStringLiteral("宏")).isEmpty())
        return false;
    const QString dialog = desktop.windowsOf(pid, QStringLiteral("宏")).first();
    return desktop.type(dialog, macro) && desktop.key(dialog, QStringLiteral("Return"));
}

// A copy of the install folder whose control panel remembers the jobs
// ticked (Check1 … Check14), the scope (Option1 … Option4) and an output
// folder of the test's own; "" when the settings could not be written.
QString panelInstall(const QString &folder, const QList<int> &ticked, int scope)
{
    const QString install = copyOfAssembledInstall(folder + QStringLiteral("/install"));
    const QString ini = install + QStringLiteral("/sysInfo.ini");
    bool written = fx::WriteIni(ini, QStringLiteral("Option"), QStringLiteral("Text4"), folder + QStringLiteral("/输出"));
    for (int i = 1; i <= 14; ++i)
        written = fx::WriteIni(ini, QStringLiteral("cs1"), QStringLiteral("Check%1").arg(i), ticked.contains(i) ? QStringLiteral("1") : QStringLiteral("0"))
                  && written;
    for (int i = 1; i <= 4; ++i)
        written = fx::WriteIni(ini, QStringLiteral("cs2"), QStringLiteral("Option%1").arg(i), i == scope ? QStringLiteral("True") : QStringLiteral("False"))
                  && written;
    return written ? install : QString();
}

// Opens the control panel of a shell's window (FormShow) and starts its run
// with 确 定 as a user clicks it.
bool runPanel(const Desktop &desktop, const QString &window, qint64 pid)
{
    if (!runMacro(desktop, window, pid, QStringLiteral("FormShow")))
        return false;
    const QStringList panel = desktop.windowsOf(pid, QStringLiteral("主控面板"));
    if (panel.size() != 1)
        return false;
    desktop.settledFrame(panel.first());
    return desktop.click(panel.first(), QPoint(228, 235)); // 确 定 (Command1)
}

// A desktop of 1024 × 768 with its window manager, and a folder of the
// test's own for its workbooks and the programs' settings.
class OnADesktop : public testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(desktop.ok()) << desktop.why().toStdString();
        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        folder = scratchFolder(QStringLiteral(FX_TEST_TMP "/desktop_") + QString::fromLatin1(info->name()));
        settings = folder + QStringLiteral("/settings");
    }
    // A server or window manager that ended during the test says so.
    void TearDown() override { EXPECT_EQ(desktop.why(), QString()); }

    Desktop desktop;
    QString folder, settings;
};

} // namespace

// The desktop itself: a window manager that ends is started once more and
// the desktop goes on; when it ends a second time, or the server ends, the
// desktop says which ended and its waits end at once, never at the end of
// the test's time.
TEST(DesktopOfItsOwn, AWindowManagerThatEndsIsStartedOnceMoreAndAnEndedServerIsNamedAtOnce)
{
    app();
    // Ends the process as a crash would and waits until the desktop noticed.
    auto endedAndNoticed = [](qint64 pid, const auto &noticed) {
        ::kill(pid_t(pid), SIGKILL);
        QElapsedTimer t;
        t.start();
        while (!noticed() && t.elapsed() < kTestWaitMs)
            QThread::msleep(50);
        return noticed();
    };
    {
        Desktop desktop;
        ASSERT_TRUE(desktop.ok()) << desktop.why().toStdString();
        const qint64 first = desktop.managerPid();
        ASSERT_TRUE(endedAndNoticed(first, [&] { return desktop.running() && desktop.managerPid() != first; }))
            << desktop.why().toStdString();
        EXPECT_EQ(desktop.why(), QString());
        EXPECT_TRUE(desktop.run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                        .contains(QStringLiteral("window id")));
        ASSERT_TRUE(endedAndNoticed(desktop.managerPid(), [&] { return !desktop.running(); }));
        EXPECT_TRUE(desktop.why().startsWith(QStringLiteral("openbox ended by a signal"))) << desktop.why().toStdString();
        EXPECT_TRUE(desktop.why().endsWith(QStringLiteral("a second time"))) << desktop.why().toStdString();
    }
    Desktop desktop;
    ASSERT_TRUE(desktop.ok()) << desktop.why().toStdString();
    ::kill(pid_t(desktop.serverPid()), SIGKILL);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(desktop.windowsOf(0, QStringLiteral("no such window")), QStringList());
    EXPECT_LT(t.elapsed(), kTestWaitMs);
    EXPECT_FALSE(desktop.running());
    EXPECT_TRUE(desktop.why().startsWith(QStringLiteral("Xvfb ended by a signal"))) << desktop.why().toStdString();
}

// Two shells on one screen, one holding two workbooks: each one's question
// comes over its own window (the window it was opened over is that shell's
// window, and stands in the stacking just under it), never over the other
// shell's, and the shell of two workbooks names the workbook it asks about.
TEST_F(OnADesktop, TwoShellsAskingAtOnceEachAskOverTheirOwnWindow)
{
    const QString shell = kInstall + QStringLiteral("/fenestrix-shell");
    const qint64 a = desktop.start(shell, {job(folder, QStringLiteral("甲楼.xlsx")), job(folder, QStringLiteral("甲楼二期.xlsx"))}, settings);
    const QStringList aWindows = desktop.windowsOf(a, QStringLiteral("甲楼二期.xlsx"));
    ASSERT_EQ(aWindows.size(), 1);
    const qint64 b = desktop.start(shell, {job(folder, QStringLiteral("乙楼.xlsx"))}, settings);
    const QStringList bWindows = desktop.windowsOf(b, QStringLiteral("乙楼.xlsx"));
    ASSERT_EQ(bWindows.size(), 1);
    const QString aWindow = aWindows.first(), bWindow = bWindows.first();

    // A command's form opens over its own shell's window (it was a window
    // of its own, over the whole screen).
    ASSERT_TRUE(runMacro(desktop, aWindow, a, QStringLiteral("FormShow")));
    const QStringList aPanel = desktop.windowsOf(a, QStringLiteral("主控面板"));
    ASSERT_TRUE(runMacro(desktop, bWindow, b, QStringLiteral("FormShow")));
    const QStringList bPanel = desktop.windowsOf(b, QStringLiteral("主控面板"));
    ASSERT_EQ(aPanel.size(), 1);
    ASSERT_EQ(bPanel.size(), 1);
    EXPECT_TRUE(sameWindow(desktop.transientFor(aPanel.first()), aWindow)) << desktop.transientFor(aPanel.first()).toStdString();
    EXPECT_TRUE(sameWindow(desktop.transientFor(bPanel.first()), bWindow)) << desktop.transientFor(bPanel.first()).toStdString();
    for (const auto &[pid, panel] : {std::pair{a, aPanel.first()}, {b, bPanel.first()}}) {
        ASSERT_TRUE(desktop.key(panel, QStringLiteral("Escape")));
        ASSERT_TRUE(desktop.waitGone(pid, QStringLiteral("主控面板")));
    }

    // A asks; then, its question still open, B asks.
    ASSERT_TRUE(runMacro(desktop, aWindow, a, QStringLiteral("emptyXld")));
    const QStringList aBoxes = desktop.windowsOf(a, QStringLiteral("运行提示"));
    ASSERT_EQ(aBoxes.size(), 1);
    ASSERT_TRUE(runMacro(desktop, bWindow, b, QStringLiteral("emptyXld")));
    const QStringList bBoxes = desktop.windowsOf(b, QStringLiteral("运行提示"));
    ASSERT_EQ(bBoxes.size(), 1);

    EXPECT_EQ(desktop.title(aBoxes.first()), QStringLiteral("运行提示 - 甲楼二期.xlsx"));
    EXPECT_EQ(desktop.title(bBoxes.first()), QStringLiteral("运行提示"));
    EXPECT_TRUE(sameWindow(desktop.transientFor(aBoxes.first()), aWindow)) << desktop.transientFor(aBoxes.first()).toStdString();
    EXPECT_TRUE(sameWindow(desktop.transientFor(bBoxes.first()), bWindow)) << desktop.transientFor(bBoxes.first()).toStdString();
    // The four windows from the bottom to the top of the screen's stacking.
    auto stacking = [&] {
        QStringList order;
        for (const QString &w : desktop.stacking())
            for (const auto &[name, id] : {std::pair{"A", aWindow}, {"A?", aBoxes.first()}, {"B", bWindow}, {"B?", bBoxes.first()}})
                if (sameWindow(w, id))
                    order << QString::fromLatin1(name);
        return order.join(QLatin1Char(' '));
    };
    // As the window manager has stacked them once it has done so.
    auto stackedAs = [&](const QString &expected) {
        QElapsedTimer t;
        t.start();
        while (stacking() != expected && t.elapsed() < kTestWaitMs && desktop.running() && desktop.programRuns(a)
               && desktop.programRuns(b))
            QThread::msleep(100);
        return stacking();
    };
    EXPECT_EQ(stackedAs(QStringLiteral("A A? B B?")), QStringLiteral("A A? B B?"));
    desktop.screenshot(shots() + QStringLiteral("/two_shells_asking.png"));
    // Each question lies over its own shell's window.
    EXPECT_TRUE(desktop.frameRect(aWindow).contains(desktop.frameRect(aBoxes.first())));
    EXPECT_TRUE(desktop.frameRect(bWindow).contains(desktop.frameRect(bBoxes.first())));

    // Back to A: its question comes up with its window, over B's.
    ASSERT_TRUE(desktop.activate(aWindow));
    EXPECT_EQ(stackedAs(QStringLiteral("B B? A A?")), QStringLiteral("B B? A A?"));
}

// Every program's first window, a second shell's window, a command's form,
// the template browser and a question: each whole on a screen of
// 1024 × 768 with the frame the window manager draws (screenshots in
// test-tmp/desktop_shots).
TEST_F(OnADesktop, EveryWindowFitsASmallScreen)
{
    const QRect screen(QPoint(0, 0), desktop.screen());
    auto fits = [&](const QString &window, const QString &shot) {
        const QRect frame = desktop.settledFrame(window);
        desktop.screenshot(shots() + QLatin1Char('/') + shot + QStringLiteral(".png"));
        EXPECT_TRUE(screen.contains(frame)) << shot.toStdString() << ": " << frame.x() << "," << frame.y() << " "
                                            << frame.width() << "x" << frame.height();
    };
    struct Program {
        const char *name, *title;
    };
    for (const Program &p : {Program{"Stockvault", "报价及数据管理系统"}, {"Sashmill", "门窗强度计算"}, {"Alloydex", "五金手册"},
                             {"Barprint", "线材优化打印"}, {"Plateprint", "板材优化打印"}}) {
        const qint64 pid = desktop.start(kInstall + QLatin1Char('/') + QString::fromLatin1(p.name), {}, settings);
        const QStringList windows = desktop.windowsOf(pid, QString::fromUtf8(p.title));
        ASSERT_EQ(windows.size(), 1) << p.name;
        fits(windows.first(), QString::fromLatin1(p.name));
    }

    const QString shell = kInstall + QStringLiteral("/fenestrix-shell");
    const qint64 first = desktop.start(shell, {job(folder, QStringLiteral("一号楼.xlsx"))}, settings);
    ASSERT_EQ(desktop.windowsOf(first, QStringLiteral("一号楼.xlsx")).size(), 1);
    fits(desktop.windowsOf(first, QStringLiteral("一号楼.xlsx")).first(), QStringLiteral("shell"));
    // The window manager places a second shell's window below the first.
    const qint64 second = desktop.start(shell, {job(folder, QStringLiteral("二号楼.xlsx"))}, settings);
    const QStringList windows = desktop.windowsOf(second, QStringLiteral("二号楼.xlsx"));
    ASSERT_EQ(windows.size(), 1);
    fits(windows.first(), QStringLiteral("second_shell"));
    const QString window = windows.first();

    ASSERT_TRUE(runMacro(desktop, window, second, QStringLiteral("xldFromData")));
    const QStringList browser = desktop.windowsOf(second, QStringLiteral("模板应用"));
    ASSERT_EQ(browser.size(), 1);
    fits(browser.first(), QStringLiteral("template_browser"));
    ASSERT_TRUE(desktop.key(browser.first(), QStringLiteral("alt+F4")));

    ASSERT_TRUE(runMacro(desktop, window, second, QStringLiteral("FormShow")));
    const QStringList panel = desktop.windowsOf(second, QStringLiteral("主控面板"));
    ASSERT_EQ(panel.size(), 1);
    fits(panel.first(), QStringLiteral("control_panel"));
    ASSERT_TRUE(desktop.key(panel.first(), QStringLiteral("Escape")));

    ASSERT_TRUE(runMacro(desktop, window, second, QStringLiteral("emptyXld")));
    const QStringList question = desktop.windowsOf(second, QStringLiteral("运行提示"));
    ASSERT_EQ(question.size(), 1);
    fits(question.first(), QStringLiteral("question"));

    // An input box whose prompt names thirty hidden sheets (格式 ▸ 工作表 ▸
    // 取消隐藏): it was 3630 pixels wide, its buttons past the screen.
    const QString hidden = folder + QStringLiteral("/隐藏的工作表.xlsx");
    const PythonRun made = runPython(QStringLiteral("import openpyxl, sys\n"
                                                    "wb = openpyxl.Workbook()\n"
                                                    "wb.active.title = '总表'\n"
                                                    "for i in range(1, 31):\n"
                                                    "    wb.create_sheet('%d#楼门窗下料单' % i).sheet_state = 'hidden'\n"
                                                    "wb.save(sys.argv[1])\n"),
                                     {hidden});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    const qint64 third = desktop.start(shell, {hidden}, settings);
    const QStringList book = desktop.windowsOf(third, QStringLiteral("隐藏的工作表.xlsx"));
    ASSERT_EQ(book.size(), 1);
    ASSERT_TRUE(desktop.key(book.first(), QStringLiteral("alt+o")));
    ASSERT_TRUE(desktop.press(QStringLiteral("h")));
    ASSERT_TRUE(desktop.press(QStringLiteral("u")));
    const QStringList unhide = desktop.windowsOf(third, QStringLiteral("取消隐藏"));
    ASSERT_EQ(unhide.size(), 1);
    fits(unhide.first(), QStringLiteral("unhide_input_box"));
}

// The control panel's run asks whether to go on ("没有主材记录可以进行汇总!…")
// and its progress window 运行进度 comes up while the question waits: the
// question keeps the keyboard, so Y answers it, and Enter the message that
// follows (the progress window took the keyboard, and only a click answered).
TEST_F(OnADesktop, AQuestionAskedWhileTheProgressWindowStandsHasTheKeyboard)
{
    // The panel remembers 主材统计 over the active sheet, an empty one.
    const QString install = panelInstall(folder, {1}, 3);
    ASSERT_FALSE(install.isEmpty());
    const qint64 pid = desktop.start(kInstall + QStringLiteral("/fenestrix-shell"), {QStringLiteral("--install"), install}, settings);
    const QStringList windows = desktop.windowsOf(pid, QStringLiteral("工作簿1"));
    ASSERT_EQ(windows.size(), 1);
    ASSERT_TRUE(runPanel(desktop, windows.first(), pid));

    const QStringList question = desktop.windowsOf(pid, QStringLiteral("系统提示"));
    ASSERT_EQ(question.size(), 1);
    ASSERT_EQ(desktop.windowsOf(pid, QStringLiteral("运行进度")).size(), 1);
    desktop.settledFrame(question.first());
    desktop.screenshot(shots() + QStringLiteral("/question_over_progress.png"));
    EXPECT_TRUE(sameWindow(desktop.focused(), question.first())) << desktop.title(desktop.focused()).toStdString();

    ASSERT_TRUE(desktop.press(QStringLiteral("y")));
    QString closing;
    QElapsedTimer t;
    t.start();
    while (closing.isEmpty() && t.elapsed() < kTestWaitMs && desktop.running() && desktop.programRuns(pid)) {
        for (const QString &w : desktop.windowsOf(pid, QStringLiteral("系统提示")))
            if (!sameWindow(w, question.first()))
                closing = w;
        QThread::msleep(100);
    }
    ASSERT_FALSE(closing.isEmpty()) << "Y did not answer the question";
    desktop.settledFrame(closing);
    EXPECT_TRUE(sameWindow(desktop.focused(), closing)) << desktop.title(desktop.focused()).toStdString();
    ASSERT_TRUE(desktop.press(QStringLiteral("Return")));
    EXPECT_TRUE(desktop.waitGone(pid, QStringLiteral("系统提示")));
}

// Two shells on one install folder; a control-panel run of one (格式检查 of
// its active sheet, whose series cell is empty) ends with errors and opens
// the error report 错误报告. When the report closes, the keyboard goes back
// to the window of the shell whose run it was, never to the other shell
// behind it: F12 then opens that job's 另存为 (it opened the other job's).
TEST_F(OnADesktop, TheKeyboardGoesBackToTheShellWhoseRunsReportClosed)
{
    // The panel remembers 格式检查, its log and the error report over the active sheet.
    const QString install = panelInstall(folder, {7, 12, 13}, 2);
    ASSERT_FALSE(install.isEmpty());
    const QString faulty = folder + QStringLiteral("/甲楼.xlsx");
    const PythonRun made = changedSampleJob(faulty, QStringLiteral("ws = wb['1#楼']\n"
                                                                   "ws['F1'] = None\n"
                                                                   "wb.active = wb.sheetnames.index('1#楼')\n"));
    ASSERT_EQ(made.status, 0) << made.err.toStdString();

    const QString shell = kInstall + QStringLiteral("/fenestrix-shell");
    const qint64 other = desktop.start(shell, {QStringLiteral("--install"), install, job(folder, QStringLiteral("乙楼.xlsx"))}, settings);
    const QStringList otherWindows = desktop.windowsOf(other, QStringLiteral("乙楼.xlsx"));
    ASSERT_EQ(otherWindows.size(), 1);
    const qint64 asking = desktop.start(shell, {QStringLiteral("--install"), install, faulty}, settings);
    const QStringList windows = desktop.windowsOf(asking, QStringLiteral("甲楼.xlsx"));
    ASSERT_EQ(windows.size(), 1);
    const QString window = windows.first();

    ASSERT_TRUE(runPanel(desktop, window, asking));
    const QStringList done = desktop.windowsOf(asking, QStringLiteral("系统提示"));
    ASSERT_EQ(done.size(), 1);
    desktop.settledFrame(done.first());
    ASSERT_TRUE(desktop.press(QStringLiteral("Return"))); // 当前任务完成,但存在错误!
    const QStringList report = desktop.windowsOf(asking, QStringLiteral("错误报告"));
    ASSERT_EQ(report.size(), 1);
    desktop.settledFrame(report.first());
    EXPECT_TRUE(sameWindow(desktop.focused(), report.first())) << desktop.title(desktop.focused()).toStdString();
    desktop.screenshot(shots() + QStringLiteral("/error_report_of_one_of_two_shells.png"));

    ASSERT_TRUE(desktop.press(QStringLiteral("Escape")));
    ASSERT_TRUE(desktop.waitGone(asking, QStringLiteral("错误报告")));
    // The keyboard once it has settled (the same window for a second).
    QString focus = desktop.focused();
    QElapsedTimer settling;
    settling.start();
    for (int same = 0; same < 5 && desktop.running() && settling.elapsed() < kTestWaitMs;) {
        QThread::msleep(200);
        const QString now = desktop.focused();
        same = now == focus ? same + 1 : 0;
        focus = now;
    }
    EXPECT_TRUE(sameWindow(focus, window)) << "the keyboard is in " << desktop.title(focus).toStdString();

    // A key pressed now acts in that job.
    ASSERT_TRUE(desktop.press(QStringLiteral("F12")));
    QString saveAs;
    qint64 shown = 0;
    QElapsedTimer t;
    t.start();
    while (saveAs.isEmpty() && t.elapsed() < kTestWaitMs && desktop.running() && desktop.programRuns(asking)
           && desktop.programRuns(other)) {
        for (const qint64 pid : {asking, other})
            if (const QStringList found = desktop.windowsShown(pid, QStringLiteral("另存为")); !found.isEmpty()) {
                saveAs = found.first();
                shown = pid;
            }
        QThread::msleep(100);
    }
    ASSERT_FALSE(saveAs.isEmpty()) << "F12 opened no 另存为";
    EXPECT_EQ(shown, asking) << "F12 opened the other job's 另存为";
    EXPECT_TRUE(sameWindow(desktop.transientFor(saveAs), window)) << desktop.transientFor(saveAs).toStdString();
}
