// The main window through the scripted UI: start-up with and without folder
// settings, the command line, the toolbar, the file commands, child windows
// and the grids' mouse wheel.
#include "common/gbk.h"
#include "common/ini.h"
#include "platform/ui/scripted_ui.h"
#include "stockvault/ui/bj_form.h"
#include "stockvault/ui/data_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_sub.h"
#include "stockvault/ui/toolbar_icons.h"
#include "stockvault/tests/fixture.h"
#include "host/testing/test_files.h"

#include "platform/help/help.h"
#include <QRegularExpression>
#include <QShortcut>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QWheelEvent>

namespace stockvault::test {

namespace {

const QString kCaption = QStringLiteral("报价及数据管理系统");

class MainWindow : public ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        shared().MyConn.reset();
        shared() = SharedState{};
    }
    void TearDown() override
    {
        form.reset();
        shared().MyConn.reset();
        ProgramFolder::TearDown();
    }
    void writeSettings()
    {
        ASSERT_TRUE(fx::WriteIni(path(QStringLiteral("cs.ini")), QStringLiteral("sysPath"), QStringLiteral("path1"),
                                 path(QStringLiteral("mdb"))));
        ASSERT_TRUE(fx::WriteIni(path(QStringLiteral("cs.ini")), QStringLiteral("sysPath"), QStringLiteral("path2"),
                                 path(QStringLiteral("mdb"))));
    }
    void start(const QString &commandLine = QString())
    {
        form = std::make_unique<MainForm>(folder, commandLine);
        form->endProgram = [this] { ended = true; };
    }
    QWidget *child(const QString &name) { return loadedForm(name); }

    fx::ScopedScriptedUi s;
    std::unique_ptr<MainForm> form;
    bool ended = false;
};

} // namespace

TEST_F(MainWindow, MissingFolderSettingStopsTheStartWithTheMessage)
{
    // No cs.ini: path1 is empty and the database cannot be opened.
    start();
    ASSERT_EQ(s.ui.transcript().size(), 1);
    EXPECT_TRUE(s.ui.transcript()[0].startsWith(QStringLiteral("msgbox 系统提示 | 当前错误:")));
    EXPECT_EQ(form->windowTitle(), kCaption); // the steps before the connection ran
    EXPECT_FALSE(form->button(3)->isEnabled());
    EXPECT_FALSE(shared().MyConn);
    EXPECT_TRUE(s.ui.transcript()[0].contains(QStringLiteral("找不到设置文件“") + QDir::toNativeSeparators(path(QStringLiteral("cs.ini"))))) << s.ui.transcript()[0].toStdString();

    // A folder that does not exist fails the same way.
    form.reset();
    s.ui.clearTranscript();
    ASSERT_TRUE(fx::WriteIni(path(QStringLiteral("cs.ini")), QStringLiteral("sysPath"), QStringLiteral("path1"),
                             path(QStringLiteral("nowhere"))));
    start();
    ASSERT_EQ(s.ui.transcript().size(), 1);
    EXPECT_TRUE(s.ui.transcript()[0].contains(QStringLiteral("当前错误:")));
    EXPECT_TRUE(s.ui.transcript()[0].contains(QStringLiteral("[sysPath] 的 path1 的值“%1”").arg(path(QStringLiteral("nowhere")))))
        << s.ui.transcript()[0].toStdString();

    // Opening a job then says why there is no database, not "object variable not set".
    s.ui.clearTranscript();
    writeBytes(QStringLiteral("job.xdt"), "4|1|A|C1|1|1\r\n");
    form->OpenFile(path(QStringLiteral("job.xdt")));
    ASSERT_EQ(s.ui.transcript().size(), 1);
    EXPECT_TRUE(s.ui.transcript()[0].startsWith(QStringLiteral("msgbox 系统提示 | 打开文件出错:报价数据库没有打开:设置文件“%1”中 "
                                                               "[sysPath] 的 path1 的值“%2”不能使用")
                                                    .arg(path(QStringLiteral("cs.ini")), path(QStringLiteral("nowhere")))))
        << s.ui.transcript()[0].toStdString();
}

TEST_F(MainWindow, MissingPictureEndsTheStartBeforeTheCaption)
{
    writeSettings();
    QFile::remove(path(QStringLiteral("pic/1.jpg")));
    start();
    ASSERT_EQ(s.ui.transcript().size(), 1);
    EXPECT_TRUE(s.ui.transcript()[0].contains(QStringLiteral("当前错误:文件未找到")));
    EXPECT_NE(form->windowTitle(), kCaption);
    EXPECT_FALSE(shared().MyConn);
}

TEST_F(MainWindow, ValidSettingOpensTheDatabaseAndTheToolbarStartsDisabledWhereItShould)
{
    writeSettings();
    start();
    EXPECT_TRUE(s.ui.transcript().isEmpty()) << qPrintable(s.ui.transcript().join('\n'));
    EXPECT_EQ(form->windowTitle(), kCaption);
    ASSERT_TRUE(shared().MyConn && shared().MyConn->isOpen());
    EXPECT_EQ(shared().path2, path(QStringLiteral("mdb")));
    for (int b : {3, 4, 11})
        EXPECT_FALSE(form->button(b)->isEnabled()) << b;
    EXPECT_EQ(form->button(3)->text(), QStringLiteral("保  存"));
    EXPECT_EQ(form->button(21)->text(), QStringLiteral("退出系统"));
    EXPECT_EQ(form->button(5), nullptr); // separator
    EXPECT_TRUE(shared().XdtFileName.isEmpty());
}

TEST_F(MainWindow, CommandLineLoadsTheFileItNames)
{
    writeSettings();
    writeBytes(QStringLiteral("a.xdt"), fx::toGbk(QStringLiteral("4|1|平开窗|C1|1.5|1.8\r\n1|1|框料|900\r\n")));
    const QString file = path(QStringLiteral("a.xdt"));
    for (const QString &commandLine : {file, QLatin1Char('"') + file + QLatin1Char('"')}) {
        s.ui.clearTranscript();
        start(commandLine);
        EXPECT_EQ(s.ui.transcript(), QStringList{QStringLiteral("window dataForm shown")});
        EXPECT_EQ(shared().XdtFileName, file);
        QWidget *data = child(QStringLiteral("dataForm"));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->windowTitle(), QStringLiteral("报价原始数据编辑-") + file);
        EXPECT_TRUE(form->button(3)->isEnabled());
        EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("1|平开窗|C1|1.5|1.8")});
        auto *flex1 = data->findChild<QTableView *>(QStringLiteral("Flex1"));
        EXPECT_EQ(flex1->model()->index(0, 1).data().toString(), QStringLiteral("C1")); // PriceLc: window number of the piece
        EXPECT_EQ(form->panelText(2), QStringLiteral("当前记录数:1"));
        form.reset();
        EXPECT_FALSE(IsFormLoaded(QStringLiteral("dataForm")));
    }
}

TEST_F(MainWindow, CommandLineNamingNoFileLoadsNothingAndSaveWritesThere)
{
    writeSettings();
    conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (7,'A-63',850)"));
    const QString file = path(QStringLiteral("new.xdt"));
    start(file);
    EXPECT_TRUE(s.ui.transcript().isEmpty());
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("dataForm")));
    EXPECT_EQ(shared().XdtFileName, file);
    form->SaveFile();
    EXPECT_EQ(s.ui.transcript(), QStringList{QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")});
    EXPECT_EQ(readBytes(QStringLiteral("new.xdt")), QByteArray("1|7|A-63|850\r\n"));

    // A one-character command line other than "t" fails the start.
    form.reset();
    s.ui.clearTranscript();
    start(QStringLiteral("x"));
    ASSERT_EQ(s.ui.transcript().size(), 1);
    EXPECT_TRUE(s.ui.transcript()[0].contains(QStringLiteral("当前错误:")));
}

// A save that fails for want of room keeps the job file, says why and offers
// 另存为, as a save refused for want of permission does: a full disk (a 64 KB
// file system of its own, in a child process), 是 saving the job elsewhere;
// a file-size limit, 否 saving nothing.
TEST_F(MainWindow, ASaveThatFailsForWantOfRoomKeepsTheJobFileAndOffersSaveAs)
{
    writeSettings();
    start();
    const QByteArray old = "1|7|A-63|850\r\n";
    const QString elsewhere = path(QStringLiteral("elsewhere.xdt"));
    const QString disk = path(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    // The job file opened and grown by 400 pieces (some 6 KB).
    auto openAndGrow = [&](const QString &file) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(old) != old.size())
            return false;
        f.close();
        s.ui.answer(file);
        form->toolbarClick(2);
        conn.execute(QStringLiteral("DELETE FROM LcTemp WHERE ID > 10"));
        conn.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                                    "INSERT INTO LcTemp SELECT i + 10, 'A-63', 850 FROM n"));
        return true;
    };
    // 保存 with the answers given: what was shown, whether the file kept its
    // bytes, and the current file afterwards.
    auto save = [&](const QString &file, const QStringList &answers) {
        s.ui.clearTranscript();
        for (const QString &a : answers)
            s.ui.answer(a);
        form->SaveFile();
        QFile kept(file);
        kept.open(QIODevice::ReadOnly);
        return s.ui.transcript().join('\n') + (kept.readAll() == old ? "\nkept" : "\nchanged") + "\ncurrent "
             + shared().XdtFileName;
    };
    const QString offer = QStringLiteral("msgbox 系统提示 | 保存文件出错:无法写入文件“%1”：%2。原来的文件保持不变。\\n是否另存为其他文件? -> %3");

    const QString onDisk = disk + QStringLiteral("/job.xdt");
    const fx::shelltest::ChildRun full = fx::shelltest::runWithFileSizeLimit(1LL << 40, [&]() -> QString {
        if (!fx::shelltest::mountSmallDisk(disk, QStringLiteral("64k")))
            return QStringLiteral("no mount");
        if (!openAndGrow(onDisk))
            return QStringLiteral("no job file");
        fx::shelltest::fillDisk(disk);
        return save(onDisk, {QStringLiteral("Yes"), elsewhere});
    });
    if (full.text != QStringLiteral("no mount")) {
        ASSERT_EQ(full.status, 0);
        EXPECT_EQ(full.text, QStringList({offer.arg(onDisk, QStringLiteral("磁盘已满"), QStringLiteral("Yes")),
                                          QStringLiteral("save-file 另存为 -> ") + elsewhere,
                                          QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK"), QStringLiteral("kept"),
                                          QStringLiteral("current ") + elsewhere})
                                 .join('\n'))
            << qPrintable(full.text);
        EXPECT_EQ(readBytes(QStringLiteral("elsewhere.xdt")).count("\r\n"), 401);
    } else {
        std::printf("no mount namespace here: the full disk is not tried\n");
    }

    // Files may grow to 4 KB only (the database has grown before).
    const QString file = path(QStringLiteral("job.xdt"));
    ASSERT_TRUE(openAndGrow(file));
    const fx::shelltest::ChildRun limited =
        fx::shelltest::runWithFileSizeLimit(4096, [&] { return save(file, {QStringLiteral("No")}); });
    ASSERT_EQ(limited.status, 0);
    EXPECT_EQ(limited.text, QStringList({offer.arg(file, QStringLiteral("文件超过了系统允许的大小（磁盘已满或达到了文件大小的限制）"),
                                                   QStringLiteral("No")),
                                         QStringLiteral("kept"), QStringLiteral("current ") + file})
                                .join('\n'))
        << qPrintable(limited.text);
    EXPECT_EQ(readBytes(QStringLiteral("job.xdt")), old);
}

// The job file another program saved after this one opened it: 保存 asks
// before it writes over it. 否 keeps the other program's file; 是 writes the
// job. A file rewritten with the content this program knows is no change,
// and a file made under a name that held none is asked about too.
TEST_F(MainWindow, ASaveAsksBeforeWritingOverAFileAnotherProgramSavedSinceItWasRead)
{
    writeSettings();
    const QString file = path(QStringLiteral("job.xdt"));
    writeBytes(QStringLiteral("job.xdt"), "1|7|A-63|850\r\n");
    start(file);
    writeBytes(QStringLiteral("job.xdt"), "1|8|OTHER|900\r\n"); // another program's save
    const QString question =
        QStringLiteral("msgbox 系统提示 | 文件“%1”在本程序打开或上次保存之后已被另一个程序%2。\\n"
                       "若保存,本程序的数据将替换它,另一个程序保存的内容将丢失。是否替换?\\n"
                       "(选“否”不保存,可以用“另存为”换一个名称保存本程序的数据。) -> %3");
    s.ui.clearTranscript();
    s.ui.answer(QStringLiteral("No"));
    form->SaveFile();
    EXPECT_EQ(s.ui.transcript(), QStringList{question.arg(file, QStringLiteral("改动并保存"), QStringLiteral("No"))});
    EXPECT_EQ(readBytes(QStringLiteral("job.xdt")), QByteArray("1|8|OTHER|900\r\n"));

    s.ui.clearTranscript();
    s.ui.answer(QStringLiteral("Yes"));
    form->SaveFile();
    EXPECT_EQ(s.ui.transcript(), (QStringList{question.arg(file, QStringLiteral("改动并保存"), QStringLiteral("Yes")),
                                              QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")}));
    EXPECT_EQ(readBytes(QStringLiteral("job.xdt")), QByteArray("1|7|A-63|850\r\n"));

    // Written again with the same bytes (a copy put back): nothing to ask.
    writeBytes(QStringLiteral("job.xdt"), "1|7|A-63|850\r\n");
    s.ui.clearTranscript();
    form->SaveFile();
    EXPECT_EQ(s.ui.transcript(), QStringList{QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")});

    // A name from the command line that held no file, made by another program since.
    form.reset();
    const QString fresh = path(QStringLiteral("new.xdt"));
    start(fresh);
    writeBytes(QStringLiteral("new.xdt"), "1|9|MADE|1\r\n");
    s.ui.clearTranscript();
    s.ui.answer(QStringLiteral("No"));
    form->SaveFile();
    EXPECT_EQ(s.ui.transcript(), QStringList{question.arg(fresh, QStringLiteral("建立"), QStringLiteral("No"))});
    EXPECT_EQ(readBytes(QStringLiteral("new.xdt")), QByteArray("1|9|MADE|1\r\n"));
}

TEST_F(MainWindow, SaveAsksForANameWhenNoFileIsCurrentAndSaveAsAlways)
{
    writeSettings();
    start();
    form->toolbarClick(1);
    QWidget *data = child(QStringLiteral("dataForm"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->windowTitle(), QStringLiteral("报价原始数据编辑"));
    EXPECT_TRUE(form->button(11)->isEnabled());

    s.ui.clearTranscript();
    s.ui.answerCancel();
    form->SaveasFile();
    writeBytes(QStringLiteral("old.xdt"), "1|1|OLD|1\r\n");
    s.ui.answer(path(QStringLiteral("old")));
    s.ui.answer(QStringLiteral("No"));
    form->SaveFile();
    const QString old = path(QStringLiteral("old.xdt"));
    EXPECT_EQ(s.ui.transcript(),
              (QStringList{QStringLiteral("save-file 另存为 -> <cancel>"),
                           QStringLiteral("msgbox 系统提示 | 请输入要另存的文件名后重试! -> OK"),
                           QStringLiteral("save-file 保存 -> ") + path(QStringLiteral("old")),
                           QStringLiteral("msgbox 系统提示 | 文件:") + old + QStringLiteral("已存在,是否将其覆盖? -> No")}));
    EXPECT_EQ(readBytes(QStringLiteral("old.xdt")), QByteArray("1|1|OLD|1\r\n"));
    EXPECT_TRUE(shared().XdtFileName.isEmpty());

    s.ui.clearTranscript();
    s.ui.answer(old);
    s.ui.answer(QStringLiteral("Yes"));
    form->SaveFile();
    EXPECT_EQ(shared().XdtFileName, old);
    EXPECT_TRUE(readBytes(QStringLiteral("old.xdt")).isEmpty());
    EXPECT_EQ(data->windowTitle(), QStringLiteral("报价原始数据编辑-") + old);
    // Save as with a current file asks a name all the same; cancelled, it
    // writes nothing and the file stays the current one.
    s.ui.clearTranscript();
    s.ui.answerCancel();
    form->SaveasFile();
    EXPECT_EQ(s.ui.transcript(), (QStringList{QStringLiteral("save-file 另存为 -> <cancel>"),
                                              QStringLiteral("msgbox 系统提示 | 请输入要另存的文件名后重试! -> OK")}));
    EXPECT_EQ(shared().XdtFileName, old);
    // Saved as another file, that file is the current one and the caption names it.
    s.ui.answer(path(QStringLiteral("other")));
    form->SaveasFile();
    EXPECT_EQ(shared().XdtFileName, path(QStringLiteral("other.xdt")));
    EXPECT_EQ(data->windowTitle(), QStringLiteral("报价原始数据编辑-") + path(QStringLiteral("other.xdt")));

    // A text holding the separator: the save is refused and reported.
    conn.execute(QStringLiteral("INSERT INTO BlTemp VALUES (1,'5|6',1)"));
    s.ui.clearTranscript();
    form->SaveFile();
    ASSERT_EQ(s.ui.transcript().size(), 1);
    EXPECT_TRUE(s.ui.transcript()[0].startsWith(QStringLiteral("msgbox 系统提示 | 保存文件出错:")));
}

TEST_F(MainWindow, OpenReplacesTheChildWindowAndReportsADamagedFile)
{
    writeSettings();
    start();
    writeBytes(QStringLiteral("good.xdt"), "2|1|glass|1.5\r\n");
    writeBytes(QStringLiteral("bad.xdt"), "2|1|glass|1.5\r\n9\r\n|\r\n");
    form->toolbarClick(1);
    QPointer<QWidget> first = child(QStringLiteral("dataForm"));
    s.ui.answer(path(QStringLiteral("good")));
    form->toolbarClick(2);
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(child(QStringLiteral("dataForm")));
    EXPECT_EQ(child(QStringLiteral("dataForm"))->windowTitle(),
              QStringLiteral("报价原始数据编辑-") + path(QStringLiteral("good.xdt")));
    EXPECT_EQ(rows(QStringLiteral("BlTemp")), QStringList{QStringLiteral("1|glass|1.5")});

    s.ui.clearTranscript();
    s.ui.answer(path(QStringLiteral("bad.xdt")));
    form->toolbarClick(2);
    ASSERT_EQ(s.ui.transcript().size(), 2);
    EXPECT_EQ(s.ui.transcript()[1], QStringLiteral("msgbox 系统提示 | 打开文件出错:文件“%1”第3行:开头的记录类别“”不是数字 -> OK")
                                        .arg(path(QStringLiteral("bad.xdt"))))
        << qPrintable(s.ui.transcript()[1]);
    EXPECT_EQ(rows(QStringLiteral("BlTemp")), QStringList{QStringLiteral("1|glass|1.5")});
    // The tables still hold good.xdt's job, and so does the current file name:
    // a save must not write that job into the file that failed.
    EXPECT_EQ(shared().XdtFileName, path(QStringLiteral("good.xdt")));

    s.ui.clearTranscript();
    s.ui.answerCancel();
    form->toolbarClick(2);
    EXPECT_EQ(s.ui.transcript().last(), QStringLiteral("msgbox 系统提示 | 请选择要打开的文件名后重试! -> OK"));
}

TEST_F(MainWindow, ToolbarCommandsAndClosing)
{
    writeSettings();
    start();
    form->toolbarClick(11); // the quotation dialog, closed at once by the script
    form->toolbarClick(5);  // separator
    EXPECT_EQ(s.ui.transcript(),
              QStringList({QStringLiteral("dialog bjForm shown"), QStringLiteral("dialog bjForm closed")}));

    EXPECT_FALSE(IsFormLoaded(QStringLiteral("dataForm")));
    CloseChildForms(); // only the main window: nothing changes
    EXPECT_TRUE(IsFormLoaded(QStringLiteral("MainForm")));
    form->toolbarClick(1);
    EXPECT_TRUE(IsFormLoaded(QStringLiteral("dataForm")));
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("Dataform")));
    form->toolbarClick(21);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("dataForm")));
    for (int b : {3, 4, 11})
        EXPECT_FALSE(form->button(b)->isEnabled()) << b;
}

// A file named on the command line loads while the frame has no size yet: its
// editor is placed again once the frame is shown, covering the inner area.
TEST_F(MainWindow, EditorLoadedAtStartCoversTheInnerAreaOnceShown)
{
    writeSettings();
    writeBytes(QStringLiteral("a.xdt"), fx::toGbk(QStringLiteral("4|1|平开窗|C1|1.5|1.8\r\n")));
    start(path(QStringLiteral("a.xdt")));
    QWidget *data = child(QStringLiteral("dataForm"));
    ASSERT_TRUE(data);
    form->show();
    QApplication::processEvents();
    auto *area = form->findChild<QMdiArea *>(QStringLiteral("mdiArea"));
    auto *sub = qobject_cast<QMdiSubWindow *>(data->parentWidget());
    ASSERT_TRUE(area && sub);
    EXPECT_GT(area->viewport()->width(), 600);
    EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));
    // Until the user moves or resizes it, the child follows the area.
    form->resize(form->width() + 50, form->height() + 50);
    QApplication::processEvents();
    EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));
    sub->setGeometry(10, 10, 300, 200);
    form->resize(form->width() - 50, form->height() - 50);
    QApplication::processEvents();
    EXPECT_EQ(sub->geometry(), QRect(10, 10, 300, 200));
}

// A picture with something drawn on it.
bool painted(const QIcon &icon)
{
    const QImage image = icon.pixmap(24, 24).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// Every captioned button shows its picture, and all of them fit on the bar
// of the frame as it opens.
TEST_F(MainWindow, ToolbarButtonsHavePicturesAndAllShow)
{
    writeSettings();
    start();
    auto *bar = form->findChild<QToolBar *>(QStringLiteral("Toolbar1"));
    ASSERT_TRUE(bar);
    // The frame is designed as wide as its toolbar; it opens so where the
    // screen has the room (this offscreen screen, 800 pixels wide, has not:
    // there the frame fits the screen and the last buttons go to the » menu).
    const int designed = form->width();
    EXPECT_GE(designed, bar->sizeHint().width());
    // On a screen 1024 pixels wide every button shows: the bar, with the
    // frame a window manager draws (a few pixels each side), fits it.
    EXPECT_LE(bar->sizeHint().width() + 16, 1024) << bar->sizeHint().width();
    form->show();
    EXPECT_LE(form->frameGeometry().width(), form->screen()->availableGeometry().width());
    form->resize(designed, form->height());
    QApplication::processEvents();
    int captioned = 0;
    for (int b = 1; b <= 21; ++b) {
        QAction *a = form->button(b);
        if (!a)
            continue;
        ++captioned;
        EXPECT_TRUE(painted(a->icon())) << b;
        EXPECT_EQ(a->icon().pixmap(24, 24).size(), QSize(24, 24)) << b;
        QWidget *w = bar->widgetForAction(a);
        ASSERT_TRUE(w) << b;
        EXPECT_TRUE(w->isVisible()) << b;
        EXPECT_TRUE(bar->rect().contains(w->geometry())) << b;
    }
    EXPECT_EQ(captioned, 15);

    // The data windows' toolbars have a picture on every button too.
    for (int opener : {1, 6}) {
        form->toolbarClick(opener);
        QWidget *child = loadedForm(opener == 1 ? QStringLiteral("dataForm") : QStringLiteral("DisForm"));
        ASSERT_TRUE(child) << opener;
        auto *own = child->findChild<QToolBar *>(QStringLiteral("Toolbar1"));
        ASSERT_TRUE(own) << opener;
        int buttons = 0;
        for (QAction *a : own->actions())
            if (!a->isSeparator()) {
                ++buttons;
                EXPECT_TRUE(painted(a->icon())) << opener << " " << a->text().toStdString();
            }
        EXPECT_EQ(buttons, opener == 1 ? 8 : 7);
    }
}

// "系统帮助" and F1 open the manual's Stockvault chapter; a missing page is reported.
TEST_F(MainWindow, HelpButtonAndF1OpenTheManual)
{
    writeSettings();
    start();
    s.ui.clearTranscript();
    s.ui.answer("OK");
    form->toolbarClick(16);
    EXPECT_EQ(s.ui.transcript().filter(QStringLiteral("找不到帮助页面")).size(), 1);

    const QString page = fx::help::pagePath(folder, fx::help::kStockvault);
    QDir().mkpath(QFileInfo(page).absolutePath());
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    s.ui.clearTranscript();
    form->toolbarClick(16);
    auto *f1 = form->findChild<QShortcut *>(QStringLiteral("helpKey"));
    ASSERT_TRUE(f1);
    EXPECT_EQ(f1->key(), QKeySequence(QKeySequence::HelpContents));
    emit f1->activated();
    EXPECT_EQ(s.ui.transcript(), (QStringList{"help " + page, "help " + page}));

    // The windows of their own have F1 too: the quotation dialog and its
    // preview, the about box.
    s.ui.clearTranscript();
    BjForm quotation(QDir(folder).filePath(QStringLiteral("cs.ini")), form.get());
    BjShowForm shown;
    form->toolbarClick(19);
    for (QWidget *w : {static_cast<QWidget *>(&quotation), static_cast<QWidget *>(&shown),
                       loadedForm(QStringLiteral("frmAbout"))}) {
        ASSERT_TRUE(w);
        auto *key = w->findChild<QShortcut *>(QStringLiteral("helpKey"));
        ASSERT_TRUE(key) << qPrintable(w->objectName());
        emit key->activated();
    }
    EXPECT_EQ(s.ui.transcript().filter(QRegularExpression(QStringLiteral("^help "))),
              (QStringList{"help " + page, "help " + page, "help " + page}));
    EXPECT_TRUE(QFileInfo(fx::help::pagePath(FX_INSTALL_DIR, fx::help::kStockvault)).isFile());
}

TEST_F(MainWindow, GridWheelScrollsOneRowPerSingleNotch)
{
    writeSettings();
    for (int i = 0; i < 200; ++i)
        conn.execute(QStringLiteral("INSERT INTO MjTemp VALUES (?,?,?,1,1)"), {i, QStringLiteral("S"), QString::number(i)});
    start();
    form->resize(800, 600);
    form->show();
    form->toolbarClick(1);
    QWidget *data = child(QStringLiteral("dataForm"));
    ASSERT_TRUE(data);
    data->findChild<QTabWidget *>(QStringLiteral("Tab1"))->setCurrentIndex(3);
    auto *flex4 = data->findChild<QTableView *>(QStringLiteral("Flex4"));
    auto *flex1 = data->findChild<QTableView *>(QStringLiteral("Flex1"));
    QApplication::processEvents();
    ASSERT_GT(flex4->verticalScrollBar()->maximum(), 3);

    auto wheel = [](QTableView *grid, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &e);
    };
    const struct {
        int delta;
        Qt::KeyboardModifiers mods;
        int top;
    } steps[] = {
        {120, Qt::NoModifier, 1},      // away from the user at the top: nothing
        {-120, Qt::NoModifier, 2},     // one notch toward the user: one row
        {-120, Qt::NoModifier, 3},
        {120, Qt::NoModifier, 2},
        {-120, Qt::ControlModifier, 2}, // a key held: nothing, not even the grid's own scrolling
        {-240, Qt::NoModifier, 2},      // two notches at once: nothing
        {-60, Qt::NoModifier, 2},
    };
    for (const auto &st : steps) {
        wheel(flex4, st.delta, st.mods);
        EXPECT_EQ(topRow(flex4), st.top) << st.delta;
    }
    // The grid on the current tab scrolls, whichever grid had the wheel.
    wheel(flex1, -120);
    EXPECT_EQ(topRow(flex4), 3);
    // At the end of the range a further notch leaves the view where it is.
    setTopRow(flex4, 100000);
    const int last = topRow(flex4);
    wheel(flex4, -120);
    EXPECT_EQ(topRow(flex4), last);

    CloseChildForms();
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("dataForm")));
}

} // namespace stockvault::test

namespace stockvault::test {

// The windows look finished: the frame opens on the screen, not reaching
// below it; its child windows carry the program's picture, not the toolkit's;
// and the background covers the inner area without a seam, however tall.
TEST_F(MainWindow, WindowsOpenOnTheScreenWithTheProgramsPictureAndASeamlessBackground)
{
    writeSettings();
    start();
    form->show();
    QApplication::processEvents();
    const QRect free = form->screen()->availableGeometry();
    EXPECT_TRUE(free.contains(form->frameGeometry())) << form->frameGeometry().width();

    form->toolbarClick(6);
    QWidget *prices = loadedForm(QStringLiteral("DisForm"));
    ASSERT_TRUE(prices);
    auto *sub = qobject_cast<QMdiSubWindow *>(prices->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_FALSE(sub->windowIcon().isNull());
    const QImage shown = sub->windowIcon().pixmap(16, 16).toImage();
    const QImage own = programIcon().pixmap(16, 16).toImage();
    EXPECT_EQ(shown, own);
    QDir().mkpath(QStringLiteral(FX_TEST_TMP "/stockvault_shots"));
    EXPECT_TRUE(form->grab().save(QStringLiteral(FX_TEST_TMP "/stockvault_shots/MainForm-child.png")));
    unloadForm(prices);

    // Taller than the picture (600 pixels): the colour runs on smoothly down the area.
    auto *area = form->findChild<QMdiArea *>(QStringLiteral("mdiArea"));
    ASSERT_TRUE(area);
    form->resize(900, 1000);
    QApplication::processEvents();
    const QImage back = area->viewport()->grab().toImage();
    ASSERT_GT(back.height(), 700);
    int largestStep = 0;
    for (int y = 1; y < back.height(); ++y)
        largestStep = std::max(largestStep, std::abs(qGray(back.pixel(back.width() / 2, y)) - qGray(back.pixel(back.width() / 2, y - 1))));
    EXPECT_LE(largestStep, 8); // laid side by side, the dark bottom met the light top: a step of about 60
    EXPECT_TRUE(form->grab().save(QStringLiteral(FX_TEST_TMP "/stockvault_shots/MainForm-tall.png")));
}

} // namespace stockvault::test
