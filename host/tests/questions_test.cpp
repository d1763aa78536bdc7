// Every question of the suite that guards a price or the user's work,
// answered as a hurried user answers it: with Enter, Escape or the title
// bar's close box. A question whose 是 (or 确定) deletes, overwrites or
// replaces what the user has, or prices a figure the program doubts, gives
// the answer that changes nothing, and nothing changes; a question whose
// Enter the suite keeps on purpose (save the changes, go on exporting
// without a price) gives that, and Escape the answer that declines. One road
// a question: in this process where a window or the workbook engine asks,
// in the workbook shell's script mode where an add-in asks.
#include "alloydex/core/data_files.h"
#include "alloydex/ui/draw_grid.h"
#include "alloydex/ui/formula_editors.h"
#include "alloydex/ui/group_bar.h"
#include "alloydex/ui/main_window.h"
#include "alloydex/ui/texts.h"
#include "common/gbk.h"
#include "common/ini.h"
#include "host/shell.h"
#include "host/shell_window.h"
#include "host/testing/shell_run.h"
#include "platform/db/db.h"
#include "platform/db/hand_over.h"
#include "platform/excel/application.h"
#include "platform/excel/command_bars.h"
#include "platform/excel/file_lock.h"
#include "platform/excel/range.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"
#include "platform/preview/preview_widget.h"
#include "platform/ui/scripted_ui.h"
#include "stockvault/ui/bj_form.h"
#include "stockvault/ui/data_form.h"
#include "stockvault/ui/dis_form.h"
#include "stockvault/ui/dwg_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_fun.h"
#include "stockvault/ui/public_sub.h"
#include "stockvault/ui/xld_item.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QApplication &app()
{
    static int argc = 1;
    static char arg0[] = "question_tests";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = [] {
        // The shell's own settings (kept toolbars) stay in the build folder,
        // in a folder of the test's own.
        const auto *test = testing::UnitTest::GetInstance()->current_test_info();
        const QString settings = QStringLiteral(FX_TEST_TMP "/questions/shell-settings/")
                                 + (test ? QString::fromLatin1(test->name()) : QStringLiteral("outside-a-test"));
        QDir().mkpath(settings);
        qputenv("XDG_CONFIG_HOME", settings.toUtf8());
        qputenv("XDG_DATA_HOME", settings.toUtf8());
        return new QApplication(argc, argv);
    }();
    return *a;
}

// An empty folder of a road's own.
QString scratch(const QString &name)
{
    const QString folder = QStringLiteral(FX_TEST_TMP "/questions/") + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 count(fx::db::Connection &c, const QString &sql) { return c.scalar(sql).toLongLong(); }

// A quotation program on another computer sharing the database holds the
// hand-over's content (and, when given, a job file): running, as far as
// this computer can tell.
void holdOnAnotherComputer(fx::db::Connection &c, const QString &file = QString())
{
    fx::db::createHandOverTables(c);
    c.execute(QStringLiteral("INSERT INTO HandOverHolder (进程, 启动, 电脑, 代次, 文件) VALUES (4321, 0, ?, ?, ?)"),
              {QSysInfo::machineHostName() + QStringLiteral("-另一台"), fx::db::handOverMark(c).generation,
               file.isEmpty() ? file : QFileInfo(file).canonicalFilePath()});
}

// ------------------------------------------------------------ Stockvault

// A quotation workspace in a program folder of its own: cs.ini naming mdb/
// for the quotation database and the template library, this process's
// main window (started with the command line) and a connection of the
// test's own to newdb.mdb, as another program's.
class Workspace {
public:
    explicit Workspace(const QString &name, const std::function<void(Workspace &)> &before = {},
                       const QString &commandLine = QString())
        : folder(scratch(name))
    {
        QDir().mkpath(folder + QStringLiteral("/mdb"));
        QDir().mkpath(folder + QStringLiteral("/pic"));
        QFile::copy(QStringLiteral(FX_INSTALL_DIR "/pic/1.jpg"), folder + QStringLiteral("/pic/1.jpg"));
        for (const char *key : {"path1", "path2"})
            fx::WriteIni(folder + QStringLiteral("/cs.ini"), QStringLiteral("sysPath"), QString::fromLatin1(key),
                         folder + QStringLiteral("/mdb"));
        conn = fx::db::Connection::open(folder + QStringLiteral("/mdb"), QStringLiteral("newdb.mdb"),
                                        fx::db::OpenMode::CreateIfMissing);
        conn.createMissingTables(fx::db::quotationTables());
        conn.createMissingViews(fx::db::quotationViews());
        lib = fx::db::Connection::open(folder + QStringLiteral("/mdb"), QStringLiteral("xltDb.mdb"),
                                       fx::db::OpenMode::CreateIfMissing);
        lib.createMissingTables(fx::db::templateTables());
        if (before)
            before(*this);
        stockvault::shared().MyConn.reset();
        stockvault::shared() = stockvault::SharedState{};
        form = std::make_unique<stockvault::MainForm>(folder, commandLine);
        form->endProgram = [] {};
    }
    ~Workspace()
    {
        stockvault::CloseChildForms();
        form.reset();
        stockvault::shared().MyConn.reset();
        conn.close();
        lib.close();
    }
    // A workspace started on job1.xdt of its folder, the files written there first.
    static std::unique_ptr<Workspace> onJob(const QString &name, const QList<std::pair<QString, QByteArray>> &files)
    {
        return std::make_unique<Workspace>(
            name,
            [&](Workspace &w) {
                for (const auto &[file, bytes] : files)
                    writeBytes(w.path(file), bytes);
            },
            QStringLiteral(FX_TEST_TMP "/questions/") + name + QStringLiteral("/job1.xdt"));
    }
    QString path(const QString &relative) const { return folder + QLatin1Char('/') + relative; }
    template <class T> T *window(const QString &name) { return qobject_cast<T *>(stockvault::loadedForm(name)); }

    QString folder;
    fx::db::Connection conn, lib;
    std::unique_ptr<stockvault::MainForm> form;
};

const QByteArray kJob1 = fx::toGbk(QStringLiteral("1|1|PK5001|900\r\n1|1|PK5002|1200\r\n4|1|50平开窗|C1|1.5|1.8\r\n"));
const QByteArray kJob2 = fx::toGbk(QStringLiteral("2|1|5mm白玻|1.2\r\n4|1|推拉窗|T2|2|2.4\r\n"));

QStringList priceTables(fx::ScriptedUi &ui, const QString &key)
{
    Workspace w(QStringLiteral("price-tables"), [](Workspace &w) {
        w.conn.execute(QStringLiteral("INSERT INTO lcName VALUES (1,'推拉窗','边框','A-1',1.2,0,'铝材',NULL)"));
    });
    w.form->toolbarClick(6);
    auto *dis = w.window<stockvault::DisForm>(QStringLiteral("DisForm"));
    EXPECT_TRUE(dis);
    if (!dis)
        return {};
    dis->findChild<QTableWidget *>(QStringLiteral("Flex"))->setCurrentCell(0, 0);
    ui.answer(key);
    dis->toolbarClick(5);
    ui.answer(key);
    dis->toolbarClick(6);
    EXPECT_EQ(count(w.conn, QStringLiteral("SELECT COUNT(*) FROM lcName")), 1);
    return ui.transcript();
}

QStringList rawData(fx::ScriptedUi &ui, const QString &key)
{
    Workspace w(QStringLiteral("raw-data"), [](Workspace &w) {
        w.conn.execute(QStringLiteral("INSERT INTO MjTemp VALUES (1,'平开窗','C1',1.5,1.8)"));
        w.conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (1,'PK5001',900),(1,'PK5002',1200)"));
    });
    w.form->toolbarClick(1);
    auto *data = w.window<stockvault::DataForm>(QStringLiteral("dataForm"));
    EXPECT_TRUE(data);
    if (!data)
        return {};
    stockvault::setCurrentCell(data->grid(0), 0, 0);
    ui.answer(key);
    data->toolbarClick(5);
    ui.answer(key);
    data->toolbarClick(6);
    EXPECT_EQ(count(w.conn, QStringLiteral("SELECT COUNT(*) FROM LcTemp")), 2);
    return ui.transcript();
}

QByteArray bmp()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

QStringList templateLibrary(fx::ScriptedUi &ui, const QString &key)
{
    Workspace w(QStringLiteral("template-library"), [](Workspace &w) {
        w.lib.execute(QStringLiteral("INSERT INTO data (mc, xl, bmp, xls, bz) VALUES ('平开窗', '单扇', ?, 'xls', NULL)"),
                      {bmp()});
        w.lib.execute(QStringLiteral("INSERT INTO xmName VALUES ('甲工程')"));
    });
    w.form->toolbarClick(13);
    auto *dwg = w.window<stockvault::DwgForm>(QStringLiteral("DwgForm"));
    EXPECT_TRUE(dwg);
    if (!dwg)
        return {};
    dwg->findChild<QTreeWidget *>(QStringLiteral("TreeView1"))->topLevelItem(0)->setExpanded(true);
    dwg->selectSlot(1);
    for (const char *button : {"Command2", "Command3"}) { // 删除, 清空
        ui.answer(key);
        ui.formClick(dwg->objectName(), QString::fromLatin1(button));
        ui.applyFormActions(dwg);
    }
    EXPECT_EQ(count(w.lib, QStringLiteral("SELECT COUNT(*) FROM data")), 1);

    w.form->toolbarClick(14);
    auto *item = w.window<stockvault::XldItem>(QStringLiteral("xldItem"));
    EXPECT_TRUE(item);
    if (!item)
        return {};
    ui.answer(key);
    ui.formClick(item->objectName(), QStringLiteral("Command2"));
    ui.applyFormActions(item);
    EXPECT_EQ(count(w.lib, QStringLiteral("SELECT COUNT(*) FROM xmName")), 1);
    return ui.transcript();
}

// Saving over files: a file chosen that exists, one another program holds,
// the job's file changed by another program since it was read, and a job
// file that cannot be written (the offer to save it as another file keeps
// 是: it only asks a name).
QStringList jobFiles(fx::ScriptedUi &ui, const QString &key)
{
    const auto workspace = Workspace::onJob(QStringLiteral("job-files"), {{QStringLiteral("job1.xdt"), kJob1},
                                                                         {QStringLiteral("other.xdt"), kJob2},
                                                                         {QStringLiteral("held.xdt"), kJob2}});
    Workspace &w = *workspace;
    holdOnAnotherComputer(w.conn, w.path(QStringLiteral("held.xdt")));
    for (const char *target : {"other.xdt", "held.xdt"}) {
        ui.answer(w.path(QString::fromLatin1(target)));
        ui.answer(key);
        w.form->SaveasFile();
        EXPECT_EQ(bytesOf(w.path(QString::fromLatin1(target))), kJob2) << target;
    }
    const QString job = w.path(QStringLiteral("job1.xdt"));
    QFile::setPermissions(job, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    ui.answer(key);
    if (key == QLatin1String("Enter"))
        ui.answerCancel(); // the name Save As asks after 是
    w.form->SaveFile();
    QFile::setPermissions(job, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(bytesOf(job), kJob1);
    writeBytes(job, kJob2); // another program's save
    ui.answer(key);
    w.form->SaveFile();
    EXPECT_EQ(bytesOf(job), kJob2);
    return ui.transcript();
}

// The tables' content that another quotation program holds, replaced by an
// open; the offer to open this program's job again once another program
// replaced it.
QStringList handOver(fx::ScriptedUi &ui, const QString &key)
{
    const auto workspace = Workspace::onJob(QStringLiteral("hand-over"), {{QStringLiteral("job1.xdt"), kJob1},
                                                                          {QStringLiteral("job2.xdt"), kJob2}});
    Workspace &w = *workspace;
    holdOnAnotherComputer(w.conn);
    ui.answer(w.path(QStringLiteral("job2.xdt")));
    ui.answer(key);
    w.form->openCommand();
    EXPECT_EQ(count(w.conn, QStringLiteral("SELECT COUNT(*) FROM MjTemp WHERE 窗号 = 'C1'")), 1);

    // Another program opens job2 under this program's job1.
    {
        fx::db::Transaction tx(w.conn, fx::db::TransactionMode::Immediate);
        fx::db::markHandOverReplaced(w.conn, QStringLiteral("文件“%1”").arg(w.path(QStringLiteral("job2.xdt"))));
        w.conn.execute(QStringLiteral("DELETE FROM MjTemp"));
        w.conn.execute(QStringLiteral("INSERT INTO MjTemp VALUES (1,'推拉窗','T2',2,2.4)"));
        tx.commit();
    }
    ui.answer(key);
    w.form->SaveFile();
    QApplication::processEvents();
    EXPECT_EQ(count(w.conn, QStringLiteral("SELECT COUNT(*) FROM MjTemp WHERE 窗号 = 'T2'")), 1);
    EXPECT_EQ(bytesOf(w.path(QStringLiteral("job1.xdt"))), kJob1);
    return ui.transcript();
}

// Changes not saved at the end: 是 (save them) stays the default.
QStringList unsavedChanges(fx::ScriptedUi &ui, const QString &key)
{
    const auto workspace = Workspace::onJob(QStringLiteral("unsaved"), {{QStringLiteral("job1.xdt"), kJob1}});
    Workspace &w = *workspace;
    w.form->toolbarClick(1);
    auto *data = w.window<stockvault::DataForm>(QStringLiteral("dataForm"));
    EXPECT_TRUE(data);
    if (!data)
        return {};
    stockvault::setCurrentCell(data->grid(0), 0, 0);
    ui.answer(QStringLiteral("Yes"));
    data->toolbarClick(5); // a profile deleted
    ui.answer(key);
    w.form->toolbarClick(21);
    // 是 saves the changes; Escape and the close box (取消) keep the program
    // and its changes as they were.
    EXPECT_EQ(bytesOf(w.path(QStringLiteral("job1.xdt"))).contains("PK5001"), key != QLatin1String("Enter"));
    return ui.transcript();
}

// The quotation: a loss factor typed as a rate, a window without an area,
// and the export's question about an item without a price (是 its default
// since the export was first written).
QStringList quotation(fx::ScriptedUi &ui, const QString &key)
{
    Workspace w(QStringLiteral("quotation"), [](Workspace &w) {
        for (const char *sql : {"INSERT INTO lcName VALUES (0,'50平开窗','外框','PK5001',0.862,0,'普通铝材',NULL)",
                                "INSERT INTO FyTable VALUES ('安装费',12,0)",
                                "INSERT INTO MjTemp VALUES (1,'50平开窗','C1',1.5,1.8),(2,'50平开窗','C2',0,0.9)",
                                "INSERT INTO LcTemp VALUES (1,'PK5001',900)", "INSERT INTO PjTemp VALUES (1,'执手',NULL,NULL,2)"})
            w.conn.execute(QString::fromUtf8(sql));
    });
    stockvault::BjForm d(w.path(QStringLiteral("cs.ini")));
    auto text = [&](int i) { return d.findChild<QLineEdit *>(QStringLiteral("Text%1").arg(i)); };
    for (int i = 1; i <= 3; ++i)
        text(i)->setText(QStringLiteral("1"));
    d.findChild<QRadioButton *>(QStringLiteral("Option4"))->setChecked(true);
    text(1)->setText(QStringLiteral("0.05"));
    ui.answer(key);
    d.computeClick();
    text(1)->setText(QStringLiteral("1.05"));
    ui.answer(key);
    d.computeClick();
    EXPECT_FALSE(stockvault::IsFormLoaded(QStringLiteral("bjShowForm")));
    ui.answer(key);
    ui.answer(QStringLiteral("20")); // the category's price
    d.exportClick();
    // 是 goes on with a price missing; Escape and the close box (否) stop.
    EXPECT_EQ(ui.transcript().filter(QStringLiteral("报价数据输出完成")).size(), key == QLatin1String("Enter") ? 1 : 0)
        << ui.transcript().join('\n').toStdString();
    return ui.transcript();
}

// The prices: an item with two price records (the first added is used),
// and the category's price box taken as it stands ("0").
QStringList quotationPrices(fx::ScriptedUi &ui, const QString &key)
{
    Workspace w(QStringLiteral("quotation-prices"), [](Workspace &w) {
        for (const char *sql : {"INSERT INTO lcName VALUES (0,'50平开窗','外框','PK5001',0.862,0,'普通铝材',NULL),"
                                "(1,'50平开窗','外框','PK5001',0.9,0,'普通铝材',NULL)",
                                "INSERT INTO MjTemp VALUES (1,'50平开窗','C1',1.5,1.8)", "INSERT INTO LcTemp VALUES (1,'PK5001',900)"})
            w.conn.execute(QString::fromUtf8(sql));
    });
    stockvault::BjForm d(w.path(QStringLiteral("cs.ini")));
    for (int i = 1; i <= 3; ++i)
        d.findChild<QLineEdit *>(QStringLiteral("Text%1").arg(i))->setText(QStringLiteral("1"));
    ui.answer(key);
    d.computeClick();
    EXPECT_FALSE(stockvault::IsFormLoaded(QStringLiteral("bjShowForm")));
    w.conn.execute(QStringLiteral("DELETE FROM lcName WHERE 编号 = 1"));
    // The box's "0" by Enter (typed where the key would cancel the box), the
    // question about it by the key, the box asked again cancelled.
    ui.answer(key == QLatin1String("Enter") ? key : QStringLiteral("0"));
    ui.answer(key);
    ui.answerCancel();
    d.computeClick();
    EXPECT_FALSE(stockvault::IsFormLoaded(QStringLiteral("bjShowForm")));
    EXPECT_EQ(ui.transcript().filter(QStringLiteral("inputbox ")).size(), 2) << ui.transcript().join('\n').toStdString();
    return ui.transcript();
}

// ------------------------------------------------------------ Alloydex

QString handbookFolder(const QString &name)
{
    const QString folder = scratch(name);
    QFile::copy(QStringLiteral(FX_INSTALL_DIR "/Alloydex.Dat"), folder + QStringLiteral("/Alloydex.Dat"));
    QFile::copy(QStringLiteral(FX_INSTALL_DIR "/Client.Dat"), folder + QStringLiteral("/Client.Dat"));
    return folder + QStringLiteral("/Alloydex");
}

QStringList handbook(fx::ScriptedUi &ui, const QString &key)
{
    using namespace alloydex;
    const QString program = handbookFolder(QStringLiteral("handbook"));
    TfrmMetalManual w(program);
    GroupBar &bar = *w.RzGroupBar;
    const int basic = bar.findGroup(QStringLiteral("基本资料"));
    EXPECT_GE(basic, 0);
    bar.clickItem(basic, 1);
    TshMaterialData *table = w.CurrentBasicTable;
    EXPECT_TRUE(table);
    if (!table)
        return {};
    const int rows = table->RowCount();
    w.Grid->setRow(2);
    ui.answer(key);
    w.N3Click();
    EXPECT_EQ(table->RowCount(), rows);

    // Closing after a change: 是 (save) stays the default; the save then
    // finds another program's save in the user file and asks before
    // replacing it, 否 the default.
    ui.formSet(QStringLiteral("frmAddmetaltype"), QStringLiteral("edtType"), QStringLiteral("铝材"));
    ui.formClick(QStringLiteral("frmAddmetaltype"), QStringLiteral("btnOk"));
    w.sdhhf1Click();
    const QString userFile = DataFileName(program, UserFile);
    HandbookData other;
    EXPECT_TRUE(other.LoadDataFile(userFile, UserFile));
    other.Notes << QByteArrayLiteral("B's note");
    EXPECT_TRUE(other.SaveDataFile(userFile, UserFile));
    ui.answer(key);
    ui.answer(key);
    w.FormCloseQuery();
    HandbookData after;
    EXPECT_TRUE(after.LoadDataFile(userFile, UserFile));
    EXPECT_EQ(after.Notes, QList<QByteArray>{QByteArrayLiteral("B's note")});
    return ui.transcript();
}

QStringList formulaEditor(fx::ScriptedUi &ui, const QString &key)
{
    using namespace alloydex;
    TCalculator calc;
    for (const char *name : {"a", "b"}) {
        TVariable *v = calc.Variables.Add();
        v->SetName(name);
        v->Caption = QByteArray(name) + "(mm)";
        v->SetValue(Variant::real(0));
    }
    TfmExpr dlg;
    dlg.SetCalculator(&calc);
    dlg.ListBox_Style->setCurrentRow(0);
    dlg.ListBox_Name->setCurrentRow(1);
    ui.answer(key);
    dlg.MItem_DeleteClick();
    EXPECT_EQ(calc.Variables.Count(), 2);
    return ui.transcript();
}

// ------------------------------------------------------- the shell's window

QStringList shellWindow(fx::ScriptedUi &ui, const QString &key)
{
    using namespace fx::shell;
    Shell shell(QStringLiteral(FX_INSTALL_DIR));
    shell.newWorkbook();
    fx::excel::Workbook *book = shell.application()->activeWorkbook();
    book->sheets().value(0)->cells(1, 1).setValue(QStringLiteral("甲"));
    const int sheets = int(book->sheets().size());
    shell.application()->commandBars()->add(QStringLiteral("我的工具栏"));
    ShellWindow window(shell);
    window.show();
    window.refresh();
    std::unique_ptr<QMenu> context(window.createPopupMenu());
    QMenu *del = context->findChild<QMenu *>(QStringLiteral("DeleteToolbar"));
    EXPECT_TRUE(del && del->findChild<QAction *>(QStringLiteral("我的工具栏")));
    if (!del || !del->findChild<QAction *>(QStringLiteral("我的工具栏")))
        return {};
    ui.answer(key);
    del->findChild<QAction *>(QStringLiteral("我的工具栏"))->trigger();
    EXPECT_TRUE(shell.application()->commandBars()->find(QStringLiteral("我的工具栏")));
    ui.answer(key);
    window.findChild<QAction *>(QStringLiteral("EditDeleteSheet"))->trigger();
    EXPECT_EQ(int(book->sheets().size()), sheets);
    book->setSaved(true);
    return ui.transcript();
}

// ------------------------------------------------------ the workbook engine

QStringList workbookEngine(fx::ScriptedUi &ui, const QString &key)
{
    using namespace fx::excel;
    const QString folder = scratch(QStringLiteral("engine"));
    Application app;
    Workbook *book = app.workbooks()->add();
    while (book->sheets().size() < 2)
        book->addSheet();
    Worksheet *first = book->sheets().value(0);
    first->cells(1, 1).setValue(QStringLiteral("甲"));
    first->cells(1, 2).setValue(QStringLiteral("乙"));
    ui.answer(key);
    first->range(QStringLiteral("A1:B1")).merge();
    EXPECT_EQ(first->cells(1, 2).value().toString(), QStringLiteral("乙"));
    const int sheets = int(book->sheets().size());
    ui.answer(key);
    first->deleteSheet();
    EXPECT_EQ(int(book->sheets().size()), sheets);

    // Saving over a file: one chosen that exists (by SaveAs and by the Save
    // As dialog), and the book's own file another program saved since.
    const QString taken = folder + QStringLiteral("/taken.xlsx");
    writeBytes(taken, "another book");
    ui.answer(key);
    EXPECT_THROW(book->saveAs(taken), fx::VbError);
    ui.answer(taken);
    ui.answer(key);
    EXPECT_FALSE(app.dialogSaveAs(book));
    EXPECT_EQ(bytesOf(taken), QByteArray("another book"));
    const QString own = folder + QStringLiteral("/own.xlsx");
    book->saveAs(own);
    first = book->sheets().value(0);
    first->cells(2, 1).setValue(QStringLiteral("丙"));
    writeBytes(own, "saved by another program");
    ui.answer(key);
    EXPECT_THROW(book->save(), fx::VbError);
    EXPECT_EQ(bytesOf(own), QByteArray("saved by another program"));
    book->close(false);

    // A lock its holder may have left behind.
    const QString locked = folder + QStringLiteral("/locked.xlsx");
    const QString office = folder + QStringLiteral("/.~lock.locked.xlsx#");
    writeBytes(locked, "x");
    writeBytes(office, QStringLiteral(",fx-nobody,%1,13.12.2026 18:44,file:///home/fx-nobody/.config/libreoffice/4;")
                           .arg(QSysInfo::machineHostName())
                           .toUtf8());
    LockOwner who;
    EXPECT_EQ(takeWorkbookLock(locked, &who), LockResult::HeldByOther);
    ui.answer(key);
    EXPECT_EQ(askToTakeOverStaleLock(locked, who, QStringLiteral("系统提示")), LockResult::HeldByOther);
    EXPECT_TRUE(QFileInfo::exists(office));

    // A page or plan saved over an existing file.
    ui.answer(key);
    EXPECT_FALSE(fx::preview::confirmReplace(taken));
    return ui.transcript();
}

// ---------------------------------------------------- the add-ins, in the shell

// Runs a script on the sample job in the shell of a copy of the install
// folder, after `prepare` (given the folder); the transcript's lines.
QStringList inTheShell(const QString &name, const QString &key, QString script,
                       const std::function<void(const QString &install)> &prepare = {})
{
    script.replace(QStringLiteral("answer Enter\n"), QStringLiteral("answer %1\n").arg(key));
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/questions/shell-") + name);
    if (prepare)
        prepare(install);
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + QStringLiteral("/script.txt"),
        QStringLiteral("open \"%1\"\nsheet \"1#楼\"\n").arg(fx::shelltest::sampleJob()) + script, install);
    EXPECT_EQ(r.status, 0) << name.toStdString() << "\n" << r.lines.join('\n').toStdString();
    return r.lines;
}

// The control panel's switches: the given ones ticked, the scope chosen.
QString panel(const QList<int> &ticked, int scope)
{
    QString s;
    for (int i = 1; i <= 14; ++i)
        s += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(ticked.contains(i) ? 1 : 0);
    return s + QStringLiteral("form MainForm Option%1 True\nform MainForm click Command1\n").arg(scope);
}

QString outputFolder(const QString &install) { return install + QStringLiteral("/输出"); }

QStringList controlPanel(fx::ScriptedUi &, const QString &key)
{
    QString schedule;
    const QStringList lines = inTheShell(QStringLiteral("panel"), key, QStringLiteral("answer Enter\nmacro FormShow\n").prepend(panel({4}, 1)),
                                         [&](const QString &install) {
                                             fx::WriteIni(install + "/sysInfo.ini", "Option", "Text4", outputFolder(install));
                                             QDir().mkpath(outputFolder(install));
                                             schedule = outputFolder(install) + QStringLiteral("/门窗表.xls");
                                             writeBytes(schedule, "old schedule");
                                         });
    EXPECT_EQ(bytesOf(schedule), QByteArray("old schedule"));
    EXPECT_EQ(QDir(QFileInfo(schedule).path()).entryList(QDir::Files).size(), 1);
    return lines;
}

QStringList errorReport(fx::ScriptedUi &, const QString &key)
{
    const QString report = QStringLiteral(FX_TEST_TMP "/questions/shell-report/报告.txt");
    const QStringList lines = inTheShell(
        QStringLiteral("report"), key,
        QStringLiteral("set F1\n") + panel({7, 12, 13}, 2)
            + QStringLiteral("form RportForm click FileSave\nanswer \"%1\"\nanswer Enter\nmacro FormShow\n").arg(report),
        [&](const QString &install) {
            fx::WriteIni(install + "/sysInfo.ini", "Option", "Text4", outputFolder(install));
            writeBytes(report, "kept report");
        });
    EXPECT_EQ(bytesOf(report), QByteArray("kept report"));
    return lines;
}

QStringList quotationExport(fx::ScriptedUi &, const QString &key)
{
    QString install;
    const QStringList lines = inTheShell(
        QStringLiteral("export"), key,
        panel({6}, 2).replace(QStringLiteral("form MainForm click Command1\n"), QString())
            + QStringLiteral("form MainForm click Command1\nanswer Enter\nanswer OK\nform MainForm click Command2\nmacro MainShow\n"),
        [&](const QString &folder) {
            install = folder;
            fx::db::Connection c = fx::db::Connection::open(folder + QStringLiteral("/mdb"), QStringLiteral("newdb.mdb"));
            c.execute(QStringLiteral("DELETE FROM MjTemp"));
            c.execute(QStringLiteral("INSERT INTO MjTemp VALUES (1,'推拉窗','T2',2,2.4)"));
            holdOnAnotherComputer(c);
        });
    fx::db::Connection c = fx::db::Connection::open(install + QStringLiteral("/mdb"), QStringLiteral("newdb.mdb"));
    EXPECT_EQ(count(c, QStringLiteral("SELECT COUNT(*) FROM MjTemp")), 1);
    return lines;
}

// The optimiser's totals over a cell that holds a name; the list browser's
// delete; a template stored under a name its series holds; the screen
// menu's list browser's delete.
QStringList addIns(fx::ScriptedUi &, const QString &key)
{
    QString install;
    const QStringList lines = inTheShell(
        QStringLiteral("add-ins"), key,
        QStringLiteral("print K5\nselect H5:J6\nanswer Enter\nform xsForm click Command1\nmacro bcyh\nprint K5\n"
                       "form xldForm Combo3 C1515\nform xldForm click Command3\nanswer Enter\nform xldForm click Command4\n"
                       "macro xlbView\nprint G2\n"
                       "select C210\nform InForm Combo1 测试系列\nform InForm Combo2 ZC3618\nform InForm click Command1\n"
                       "form InForm click Command2\nmacro xldOut\n"
                       "select C210\nanswer Enter\nform InForm Combo1 测试系列\nform InForm Combo2 ZC3618\n"
                       "form InForm click Command1\nform InForm click Command2\nmacro xldOut\n"
                       "select P10\nform screenForm SSTab1 料单浏览\nform screenForm Combo3 C0915\nanswer Enter\n"
                       "form screenForm click Command3\nmacro scmenu\nprint G70\n"),
        [&](const QString &folder) {
            install = folder;
            const QString ini = folder + QStringLiteral("/sysInfo.ini");
            fx::WriteIni(ini, "Option2", "blYh2", "1");
            fx::WriteIni(ini, "Option2", "blYh5", "0");
            fx::WriteIni(ini, "Option2", "blYh7", "0");
            fx::WriteIni(ini, "Option2", "blmc", QStringLiteral("铝单板"));
        });
    // The printed cells come back as they were: K5 before and after the
    // optimiser, G2 after the browser, G70 after the screen menu.
    EXPECT_EQ(lines.count(QStringLiteral("5+9A+5中空玻璃")), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("C1515"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("C0915"))) << lines.join('\n').toStdString();
    fx::db::Connection lib = fx::db::Connection::open(install + QStringLiteral("/mdb"), QStringLiteral("xltDb.mdb"));
    EXPECT_EQ(count(lib, QStringLiteral("SELECT COUNT(*) FROM data WHERE xl = 'ZC3618'")), 1);
    return lines;
}

} // namespace

// Each question, the answer Enter gives there and the answer Escape and the
// title bar's close box give, and the road to it; the road answers with the
// key and checks that nothing it guards changed.
TEST(Questions, EnterEscapeAndTheCloseBoxChangeNothingAQuestionGuards)
{
    app();
    struct Asked {
        const char *fragment;       // a piece of the question's text, as the transcript writes it
        const char *enter;          // the answer Enter gives
        const char *escape = nullptr; // the answer Escape and the close box give, when not Enter's
        int times = 1;              // roads that ask it
        int escapeTimes = -1;       // … after Escape or the close box, when not as many
    };
    struct Road {
        const char *where;
        QList<Asked> asked;
        std::function<QStringList(fx::ScriptedUi &, const QString &)> run;
    };
    const Road roads[] = {
        {"Stockvault 价格表", {{"是否确定要删除当前记录?", "No"}, {"是否确定清除'主材线重表'中所有记录?", "No"}}, priceTables},
        {"Stockvault 报价原始数据编辑", {{"是否确定要删除当前记录?", "No"}, {"是否确定清除主材数据中所有记录?", "No"}}, rawData},
        {"Stockvault 图库管理, 料单项目",
         {{"确实要删除当前记录吗?", "No"}, {"确实要清除所有记录吗?", "No"}, {"是否确定要删除“甲工程”?", "No"}},
         templateLibrary},
        {"Stockvault 保存, 另存为",
         {{"已存在,是否将其覆盖?", "No"},
          {"覆盖后,这个文件中那个程序打开的任务将被本程序的数据替换", "No"},
          {"是否另存为其他文件?", "Yes", "No"},
          {"已被另一个程序改动并保存", "No"}},
         jobFiles},
        {"Stockvault 打开文件, 重新打开", {{"是否继续打开?", "No"}, {"是否重新打开", "No"}}, handOver},
        {"Stockvault 退出系统", {{"是否保存修改?", "Yes", "Cancel"}}, unsavedChanges},
        {"Stockvault 计算报价, 输出Excel",
         {{"是否仍按这个系数计算?", "No"}, {"是否仍然计算报价?", "No"}, {"附件数据中有记录末找到单价!", "Yes", "No"}},
         quotation},
        {"Stockvault 计算报价: prices", {{"是否仍按这些记录计算?", "No"}, {"是否仍按单价0计算?", "No"}}, quotationPrices},
        {"Alloydex",
         {{"确定删除当前记录吗？", "No"}, {"数据已经修改过，是否要保存？", "Yes", "Cancel"}, {"已被另一个程序", "No", nullptr, 1, 0}},
         handbook},
        {"Alloydex 公式编辑", {{"确定删除吗？", "Cancel"}}, formulaEditor},
        {"the shell's window", {{"是否确实要删除工具栏", "No"}, {"要删除工作表", "Cancel"}}, shellWindow},
        {"the workbook engine",
         {{"只能保留最左上角的数据", "Cancel"},
          {"选定的工作表将被永久删除", "Cancel"},
          {"此位置中已经存在名为“taken.xlsx”的文件", "No", nullptr, 2},
          {"另一个程序修改并保存", "No"},
          {"是否删除锁定文件并继续", "No"},
          {"已存在,要替换它吗?", "No"}},
         workbookEngine},
        {"Fenwright 控制面板", {{"覆盖请选", "Cancel"}}, controlPanel},
        {"Fenwright 错误报告", {{"已经存在!是否覆盖?", "No"}}, errorReport},
        {"Fenwright 报价数据导出", {{"是否继续导出?", "No"}}, quotationExport},
        {"Fenwright and Cutledger",
         {{"已有数值或公式", "No"}, {"中的下料单“C1515”", "No"}, {"仍要再存入一个同名的模板吗?", "No"}, {"中的下料单“C0915”", "No"}},
         addIns},
    };
    for (const QString key : {QStringLiteral("Enter"), QStringLiteral("Escape"), QStringLiteral("Close")}) {
        const bool enter = key == QLatin1String("Enter");
        for (const Road &road : roads) {
            SCOPED_TRACE(std::string(road.where) + ", " + key.toStdString());
            fx::ScopedScriptedUi s;
            const QStringList lines = road.run(s.ui, key);
            for (const Asked &a : road.asked) {
                const QStringList asked = lines.filter(QString::fromUtf8(a.fragment));
                const int times = enter || a.escapeTimes < 0 ? a.times : a.escapeTimes;
                const char *answer = enter || !a.escape ? a.enter : a.escape;
                EXPECT_EQ(asked.size(), times) << a.fragment << "\n" << lines.join('\n').toStdString();
                for (const QString &line : asked) {
                    EXPECT_TRUE(line.startsWith(QStringLiteral("msgbox "))) << line.toStdString();
                    EXPECT_TRUE(line.endsWith(QStringLiteral(" -> ") + QLatin1String(answer))) << line.toStdString();
                }
            }
        }
    }
}
