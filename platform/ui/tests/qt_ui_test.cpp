// The Qt implementation as a person meets it: dialogs open over the window in
// front, and Qt's own buttons and dialogs speak Chinese.
#include "host/testing/test_files.h"
#include "platform/ui/system_info.h"
#include "platform/ui/text_box.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
int argc = 1;
char arg0[] = "qt_ui_tests";
char *argv[] = {arg0, nullptr};
QApplication &app()
{
    // Left to the end of the process: destroying it in the exit handlers races Qt's own.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

// Runs `check` on the first modal dialog once it shows, then closes that dialog.
void whenModalShows(std::function<void(QWidget *)> check)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        check(modal);
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        else if (auto *d = qobject_cast<QDialog *>(modal))
            d->reject();
    });
    timer->start();
}
} // namespace

TEST(QtUi, DialogsOpenOverTheWindowInFront)
{
    app();
    QWidget panel;
    panel.setWindowTitle(QStringLiteral("控制面板"));
    panel.show();
    QApplication::setActiveWindow(&panel);
    ASSERT_EQ(fx::dialogParent(), &panel);

    // A message box.
    QWidget *boxParent = nullptr;
    whenModalShows([&](QWidget *modal) { boxParent = modal->parentWidget(); });
    fx::ui().messageBox(QStringLiteral("完成"), QStringLiteral("系统提示"));
    EXPECT_EQ(boxParent, &panel);

    // A form made without a parent opens over the panel and is left as it was made.
    QDialog form;
    QWidget *formParent = nullptr;
    whenModalShows([&](QWidget *modal) { formParent = modal->parentWidget(); });
    fx::ui().execDialog(&form);
    EXPECT_EQ(formParent, &panel);
    EXPECT_EQ(form.parentWidget(), nullptr);

    // A window just shown comes up in front: a question asked before the
    // window manager activates it opens over it; once another window is
    // activated, over that one.
    QWidget plan;
    plan.setWindowTitle(QStringLiteral("方案"));
    fx::ui().showWindow(&plan);
    EXPECT_EQ(fx::dialogParent(), &plan);
    QApplication::processEvents();
    QApplication::setActiveWindow(&panel);
    QApplication::processEvents();
    EXPECT_EQ(fx::dialogParent(), &panel);
    plan.hide();

    // With the program not in front, the last shown window is taken.
    QApplication::setActiveWindow(nullptr);
    if (!QApplication::activeWindow())
        EXPECT_EQ(fx::dialogParent(), &panel);
    panel.hide();
    if (!QApplication::activeWindow())
        EXPECT_EQ(fx::dialogParent(), nullptr);
}

// A question comes over a window of the program the user works in, never
// over a tool window that may float anywhere (a floating toolbar, a
// progress window): over its owner. When the program is not in front, over
// its window that was active last, else the program's window, and it names
// what it is about where the program says so.
TEST(QtUi, QuestionsComeOverTheProgramsOwnWindow)
{
    app();
    QWidget shell;
    shell.setWindowTitle(QStringLiteral("工作簿外壳"));
    fx::setProgramWindow(&shell);
    shell.show();
    QWidget bar(&shell, Qt::Tool | Qt::FramelessWindowHint); // a floating toolbar
    bar.show();
    QWidget progress(nullptr, Qt::Tool);                      // a progress window without a parent
    fx::ui().showWindow(&progress);
    QWidget browser;                                          // a modeless window of a command
    browser.setWindowTitle(QStringLiteral("模板应用"));
    QApplication::processEvents();

    QApplication::setActiveWindow(&bar);
    EXPECT_EQ(fx::dialogParent(), &shell);
    QApplication::setActiveWindow(&progress);
    EXPECT_EQ(fx::dialogParent(), &shell);

    browser.show();
    QApplication::setActiveWindow(&browser);
    QApplication::processEvents();
    EXPECT_EQ(fx::dialogParent(), &browser);
    // Another program in front: the window active last, not any window.
    QApplication::setActiveWindow(nullptr);
    QApplication::processEvents();
    if (!QApplication::activeWindow()) {
        EXPECT_EQ(fx::dialogParent(), &browser);
        browser.hide();
        EXPECT_EQ(fx::dialogParent(), &shell);
        QWidget *boxParent = nullptr;
        QString title;
        fx::setQuestionSubject([] { return QStringLiteral("1#楼.xlsx"); });
        whenModalShows([&](QWidget *modal) {
            boxParent = modal->parentWidget();
            title = modal->windowTitle();
        });
        fx::ui().messageBox(QStringLiteral("引用成功!"), QStringLiteral("运行提示"));
        fx::setQuestionSubject(nullptr);
        EXPECT_EQ(boxParent, &shell);
        EXPECT_EQ(title, QStringLiteral("运行提示 - 1#楼.xlsx"));
    }
    progress.hide();
    fx::setProgramWindow(nullptr);
}

TEST(QtUi, QtsOwnButtonsAreChinese)
{
    app();
    ASSERT_TRUE(fx::installChineseTranslations()) << "qt6-translations-l10n (scripts/setup.sh) is needed";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                             QDialogButtonBox::No);
    const struct {
        QDialogButtonBox::StandardButton button;
        const char16_t *text;
    } cases[] = {{QDialogButtonBox::Ok, u"确定"},
                 {QDialogButtonBox::Cancel, u"取消"},
                 {QDialogButtonBox::Yes, u"是"},
                 {QDialogButtonBox::No, u"否"}};
    for (const auto &c : cases)
        EXPECT_EQ(buttons.button(c.button)->text().remove(QLatin1Char('&')).remove(QStringLiteral("(Y)"))
                      .remove(QStringLiteral("(N)")).remove(QStringLiteral("(O)")).remove(QStringLiteral("(C)")),
                  QString::fromUtf16(c.text));
}

// The About boxes' system information names the system, the machine, Qt and the install folder.
TEST(QtUi, SystemInformationNamesTheSystemAndTheInstallFolder)
{
    app();
    const QString text = fx::systemInformationText(QStringLiteral("/opt/fenestrix"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto value = [&](const QString &name) {
        for (const QString &l : lines)
            if (l.startsWith(name + QStringLiteral(": ")))
                return l.mid(name.size() + 2);
        return QString();
    };
    EXPECT_FALSE(value(QStringLiteral("操作系统")).isEmpty()) << text.toStdString();
    EXPECT_FALSE(value(QStringLiteral("处理器")).isEmpty());
    EXPECT_TRUE(value(QStringLiteral("物理内存")).endsWith(QStringLiteral(" GB"))) << text.toStdString();
    EXPECT_TRUE(value(QStringLiteral("Qt 版本")).startsWith(QString::fromLatin1(qVersion())));
    EXPECT_EQ(value(QStringLiteral("安装目录")), QStringLiteral("/opt/fenestrix"));

    const auto dialog = fx::systemInformationDialog(QStringLiteral("/opt/fenestrix"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("系统信息"));
    dialog->show();
    dialog->grab().save(QStringLiteral(FX_TEST_TMP "/system_information.png"));
    dialog->hide();

    fx::ScopedScriptedUi s;
    fx::showSystemInformation(QStringLiteral("/opt/fenestrix"));
    EXPECT_EQ(s.ui.transcript(), (QStringList{QStringLiteral("dialog frmSysInfo shown"), QStringLiteral("dialog frmSysInfo closed")}));
}

// A message box with a short text is still wide enough for its whole title
// beside the window's icon and buttons ("系统提示" read "系…示").
TEST(QtUi, AMessageBoxWithAShortTextKeepsItsTitleWhole)
{
    app();
    for (const QString &title : {QStringLiteral("系统提示"), QStringLiteral("模板导出成功后的系统提示")}) {
        int width = 0, needed = 0;
        whenModalShows([&](QWidget *modal) {
            QFont font = modal->font();
            font.setBold(true);
            needed = QFontMetrics(font).horizontalAdvance(modal->windowTitle()) + 120;
            width = modal->width();
            modal->grab().save(QStringLiteral(FX_TEST_TMP "/message_box_short_text.png"));
        });
        fx::ui().messageBox(QStringLiteral("完成!"), title, fx::MsgButtons::OK, fx::MsgIcon::Information);
        EXPECT_GE(width, needed) << title.toStdString();
    }
}

// A question whose first answer loses work names its safe answer as the
// default: Enter presses that button (否 of 是/否/取消), else the first.
TEST(QtUi, AMessageBoxDefaultsToTheButtonItNames)
{
    app();
    const struct {
        fx::MsgButtons buttons;
        fx::MsgDefault defaultButton;
        QMessageBox::StandardButton expected;
    } cases[] = {
        {fx::MsgButtons::YesNoCancel, fx::MsgDefault::Second, QMessageBox::No},
        {fx::MsgButtons::YesNoCancel, fx::MsgDefault::First, QMessageBox::Yes},
        {fx::MsgButtons::OKCancel, fx::MsgDefault::Second, QMessageBox::Cancel},
        {fx::MsgButtons::YesNo, fx::MsgDefault::Third, QMessageBox::Yes}, // no third button: the first
    };
    for (const auto &c : cases) {
        QMessageBox::StandardButton got = QMessageBox::NoButton;
        whenModalShows([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_TRUE(box);
            got = box->standardButton(box->defaultButton());
        });
        fx::ui().messageBox(QStringLiteral("是否替换?"), QStringLiteral("信息提示"), c.buttons, fx::MsgIcon::Information, c.defaultButton);
        EXPECT_EQ(got, c.expected) << int(c.buttons) << " " << int(c.defaultButton);
    }
}

// The file dialogs' details are written the Chinese way by delegates of their
// own, the date column wide enough for a date and time, all columns within
// the view (no sideways scrolling to reach the dates).
TEST(QtUi, FileDialogsShowWholeDatesWithoutScrolling)
{
    app();
    const QString folder = QStringLiteral(FX_TEST_TMP "/file_dialog");
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/1号楼报价.xdt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1|C1\r\n");
    f.close();
    QWidget window;
    window.resize(800, 600);
    window.show();
    bool checked = false;
    whenModalShows([&](QWidget *modal) {
        auto *view = modal->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        // The folder's file is listed (the dialog reads folders in the background).
        QElapsedTimer t;
        t.start();
        while (view->model()->rowCount(view->rootIndex()) == 0 && t.elapsed() < fx::shelltest::kTestWaitMs)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_GT(view->model()->rowCount(view->rootIndex()), 0);
        for (int column : {1, 2, 3})
            EXPECT_NE(view->itemDelegateForColumn(column), view->itemDelegate()) << column;
        EXPECT_GE(view->header()->sectionSize(3), view->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/31 23:59")));
        EXPECT_LE(view->header()->length(), view->viewport()->width());
        modal->grab().save(QStringLiteral(FX_TEST_TMP "/file_dialog.png"));
        checked = true;
    });
    EXPECT_EQ(fx::ui().saveFileName(QStringLiteral("另存为"), folder, QStringLiteral("报价数据文件 (*.xdt)")), QString());
    EXPECT_TRUE(checked);
}

// A text the program puts into a narrow box reads from its first character
// (a box left its cursor, and its view, at the text's end); while the user
// types in the box, his cursor stays where it is.
TEST(QtUi, ABoxGivenALongTextShowsItFromItsStart)
{
    app();
    QWidget window;
    auto *box = new QLineEdit(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    box->resize(80, box->sizeHint().height());
    window.show();
    other->setFocus();
    QApplication::processEvents();
    const QString folder = QStringLiteral("/home/王工/门窗公司/2026年工程/报价数据库");
    fx::setBoxText(box, folder);
    QApplication::processEvents();
    ASSERT_GT(box->fontMetrics().horizontalAdvance(folder), box->width());
    EXPECT_EQ(box->cursorPositionAt(QPoint(box->contentsRect().left() + 4, box->height() / 2)), 0);

    box->setFocus();
    QApplication::processEvents();
    box->end(false);
    fx::setBoxText(box, folder + QStringLiteral("/新"));
    EXPECT_EQ(box->cursorPosition(), box->text().size());
}

// Escape and the title bar's close box give the answer the scripts give for
// "Escape" and "Close" (msgEscapeAnswer): the button that declines. An input
// box takes its text as it stands on Enter and is cancelled by both.
TEST(QtUi, EscapeAndTheCloseBoxDeclineAsTheScriptsSay)
{
    app();
    enum Key { Escape, Close };
    auto whenShown = [](std::function<void(QWidget *)> act) {
        QTimer::singleShot(0, [act] {
            for (int i = 0; i < 500 && !QApplication::activeModalWidget(); ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            if (QWidget *modal = QApplication::activeModalWidget())
                act(modal);
        });
    };
    auto press = [](QWidget *w, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w, &down);
    };
    for (fx::MsgButtons buttons : {fx::MsgButtons::OK, fx::MsgButtons::OKCancel, fx::MsgButtons::AbortRetryIgnore,
                                   fx::MsgButtons::YesNoCancel, fx::MsgButtons::YesNo, fx::MsgButtons::RetryCancel}) {
        for (Key key : {Escape, Close}) {
            whenShown([&](QWidget *modal) { key == Escape ? press(modal, Qt::Key_Escape) : (void)modal->close(); });
            const fx::MsgAnswer got = fx::ui().messageBox(QStringLiteral("是否替换?"), QStringLiteral("系统提示"), buttons,
                                                          fx::MsgIcon::Question, fx::MsgDefault::First);
            EXPECT_EQ(got, fx::msgEscapeAnswer(buttons)) << int(buttons) << (key == Escape ? " Escape" : " Close");
        }
    }
    const struct {
        int key; // 0: the close box
        bool cancelled;
    } inputs[] = {{Qt::Key_Return, false}, {Qt::Key_Escape, true}, {0, true}};
    for (const auto &c : inputs) {
        whenShown([&](QWidget *modal) { c.key ? press(modal, c.key) : (void)modal->close(); });
        const fx::InputResult r = fx::ui().inputBox(QStringLiteral("请输入单价:"), QStringLiteral("系统提示"), QStringLiteral("0"));
        EXPECT_EQ(r.cancelled, c.cancelled) << c.key;
        EXPECT_EQ(r.text, c.cancelled ? QString() : QStringLiteral("0"));
    }
}
