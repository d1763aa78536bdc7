// The shell's window side: the grid shows the sample job's formats, typing
// converts as a spreadsheet does, the selection keeps its areas, and a range
// input box hides the dialog that asked while the user picks on the grid.
#include "host/sheet_view.h"
#include "host/testing/shell_run.h"
#include "host/testing/test_files.h"
#include "host/shell.h"
#include "host/shell_ui.h"
#include "host/shell_window.h"
#include "host/editing.h"
#include "host/macros.h"

#include "platform/com/com.h"
#include "platform/excel/application.h"
#include "platform/excel/shape.h"
#include "platform/excel/sheet_print.h"
#include "platform/ui/scripted_ui.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QEventLoop>
#include <QHeaderView>
#include <QTabBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace fx::shell;

namespace {
int argc = 1;
char arg0[] = "shell_window_tests";
char *argv[] = {arg0, nullptr};
QApplication &app()
{
    // Left to the end of the process: destroying it in the exit handlers races Qt's own.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}
const QString kSample = fx::shelltest::sampleJob();

QWidget *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}
} // namespace

TEST(SheetView, ShowsTheSampleJobWithItsFormats)
{
    app();
    Shell shell(QStringLiteral("/tmp"));
    shell.openWorkbook(kSample);
    SheetView view;
    view.resize(1200, 800);
    view.showSheet(shell.application()->activeSheet());
    SheetModel *m = view.sheetModel();
    auto at = [m](const char *cell, int role) {
        const fx::excel::Range r = m->sheet()->range(QString::fromLatin1(cell));
        return m->index(r.row() - 1, r.column() - 1).data(role);
    };
    EXPECT_EQ(at("A1", Qt::DisplayRole).toString(), "门窗立面");
    EXPECT_TRUE(at("A1", Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(at("Q5", Qt::DisplayRole).toString(), "48");                      // a formula's value
    EXPECT_EQ(at("I2", Qt::ForegroundRole).value<QColor>(), QColor(0xFF0000)); // colour index 3
    EXPECT_EQ(at("G1", Qt::BackgroundRole).value<QColor>(), QColor(0xC0C0C0)); // colour index 15
    EXPECT_FALSE(at("A2", Qt::BackgroundRole).isValid());
    EXPECT_TRUE(at("P3", Qt::TextAlignmentRole).toInt() & Qt::AlignRight);     // numbers to the right
    EXPECT_TRUE(at("N3", Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
    // The glass title is merged over H3:K3; the name column is wider than the length column.
    EXPECT_EQ(view.columnSpan(2, 7), 4);
    EXPECT_GT(view.columnWidth(10), view.columnWidth(15));
    EXPECT_GT(view.rowHeight(0), view.rowHeight(1));
}

TEST(SheetView, TypingConvertsAndTheSelectionKeepsItsAreas)
{
    app();
    Shell shell(QStringLiteral("/tmp"));
    shell.newWorkbook();
    SheetView view;
    view.resize(800, 600);
    fx::excel::Worksheet *sheet = shell.application()->activeSheet();
    view.showSheet(sheet);
    SheetModel *m = view.sheetModel();
    m->setData(m->index(0, 0), QStringLiteral("001"), Qt::EditRole);
    m->setData(m->index(0, 1), QStringLiteral("=A1*3"), Qt::EditRole);
    EXPECT_EQ(sheet->cells(1, 1).value(), QVariant(1.0));
    EXPECT_EQ(m->index(0, 1).data(Qt::DisplayRole).toString(), "3");
    EXPECT_EQ(m->index(0, 1).data(Qt::EditRole).toString(), "=A1*3");

    // Two areas, as made with Ctrl; the sheet and the application see both.
    QItemSelection sel;
    sel.select(m->index(1, 0), m->index(8, 1));
    sel.select(m->index(1, 3), m->index(8, 3));
    view.selectionModel()->setCurrentIndex(m->index(1, 3), QItemSelectionModel::NoUpdate);
    view.selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(shell.application()->selectionRange().address(false, false), "A2:B9,D2:D9");

    // A selection made by the engine (a macro's Select) shows in the grid.
    shell.select(QStringLiteral("C3:C4"));
    view.refresh();
    EXPECT_TRUE(view.selectionModel()->isSelected(m->index(2, 2)));
    EXPECT_FALSE(view.selectionModel()->isSelected(m->index(1, 0)));
}

TEST(ShellUi, ARangeInputBoxHidesTheAskingDialogWhileTheUserPicks)
{
    app();
    fx::UiServices &base = fx::ui();
    ShellUi shellUi(base);
    fx::setUi(&shellUi);
    Shell shell(QStringLiteral("/tmp"));
    shell.newWorkbook();
    ShellWindow window(shell);
    shellUi.selectionAddress = [&window] { return window.selectionAddress(); };
    shellUi.watchSelection = [&window](std::function<void()> f) { window.setSelectionWatcher(std::move(f)); };
    shellUi.picking = [&window](bool on) { window.setPicking(on); };
    window.refresh();
    window.show();

    QDialog dialog;
    dialog.setObjectName(QStringLiteral("chRange"));
    auto *pick = new QPushButton(&dialog);
    QVariant picked;
    bool hiddenWhilePicking = false;
    QObject::connect(pick, &QPushButton::clicked, &dialog, [&] {
        QTimer::singleShot(0, [&] {
            hiddenWhilePicking = !dialog.isVisible();
            // The user selects on the grid (here: on another sheet); the box follows.
            shell.activateSheet(QStringLiteral("Sheet2"));
            window.refresh();
            shell.select(QStringLiteral("B2:C5"));
            window.refresh();
            window.view()->storeSelection();
            auto *box = qobject_cast<QDialog *>(topLevel(QStringLiteral("RangeInputBox")));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->findChild<QLineEdit *>(QStringLiteral("Address"))->text(), "Sheet2!$B$2:$C$5");
            box->accept();
        });
        picked = shell.application()->inputBox(QStringLiteral("请选择区域"), QStringLiteral("系统提示"), QString(), 8);
        EXPECT_TRUE(dialog.isVisible());
        dialog.accept();
    });
    QTimer::singleShot(0, pick, &QPushButton::click);
    EXPECT_EQ(fx::ui().execDialog(&dialog), QDialog::Accepted);
    EXPECT_TRUE(hiddenWhilePicking);
    const fx::excel::Range r = picked.value<fx::excel::Range>();
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(r.worksheet()->name(), "Sheet2");
    EXPECT_EQ(r.address(), "$B$2:$C$5");

    // Cancel gives False, as the spreadsheet's InputBox does.
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QDialog *>(topLevel(QStringLiteral("RangeInputBox"))))
            box->reject();
    });
    EXPECT_EQ(shell.application()->inputBox(QStringLiteral("请选择区域"), QString(), QString(), 8), QVariant(false));
    window.hide();
    fx::setUi(nullptr);
}

namespace {
void trigger(QWidget &window, const char *action)
{
    QAction *a = window.findChild<QAction *>(QString::fromLatin1(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
}
} // namespace

TEST(ShellWindow, FileMenuSavesOpensAndClosesAndTheMacrosDialogRunsAMacro)
{
    app();
    fx::ScopedScriptedUi s;
    Shell shell(QStringLiteral("/tmp/nowhere"));
    ShellWindow window(shell);
    trigger(window, "FileNew");
    shell.setCell(QStringLiteral("A1"), QStringLiteral("门窗立面"));
    const QString path = QStringLiteral(FX_TEST_TMP "/window-save.xlsx");
    QFile::remove(path);
    // A new workbook is saved under a name asked for.
    s.ui.answer(path);
    trigger(window, "FileSave");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(shell.application()->activeWorkbook()->name(), "window-save.xlsx");

    // Closing a changed workbook asks whether to save it; No closes it as it is.
    shell.setCell(QStringLiteral("A2"), QStringLiteral("1"));
    s.ui.answer(QStringLiteral("No"));
    trigger(window, "FileClose");
    EXPECT_EQ(shell.application()->workbooks()->count(), 0);

    s.ui.answer(path);
    trigger(window, "FileOpen");
    ASSERT_NE(shell.application()->activeWorkbook(), nullptr);
    EXPECT_EQ(shell.displayedRows(QStringLiteral("A1:A2")), (QStringList{"门窗立面", ""}));

    s.ui.formSet(QStringLiteral("MacrosDialog"), QStringLiteral("MacroName"), QStringLiteral("runcad"));
    s.ui.formClick(QStringLiteral("MacrosDialog"), QStringLiteral("Run"));
    trigger(window, "ToolsMacros");
    const QStringList expected = {
        "save-file 另存为 -> " + path,
        "msgbox Fenestrix | 是否保存对“window-save.xlsx”的更改？ -> No",
        "open-file 打开 -> " + path,
        "dialog MacrosDialog shown",
        "dialog MacrosDialog closed",
        "msgbox Fenestrix | 没有找到图形程序：请在“工具 ▸ 图形程序”中选择，或为 DXF 文件设置桌面的默认程序。 -> OK",
    };
    EXPECT_EQ(s.ui.transcript(), expected);
}

// Closing a workbook whose file on disk still holds nothing (saved empty
// before it was filled, as the add-ins save their output workbooks) says
// so: the content lives only here. "否" then leaves the file as empty as
// another program reads it. A file saved with content, or one another
// program wrote into since, gets the plain question. The macro's Close asks
// the same.
TEST(ShellWindow, ClosingAWorkbookWhoseFileHoldsNothingYetSaysSo)
{
    app();
    fx::ScopedScriptedUi s;
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/window-close-empty"));
    Shell shell(dir);
    ShellWindow window(shell);
    const QString path = dir + "/门窗表.xls";
    const QString plain = "msgbox Fenestrix | 是否保存对“门窗表.xls”的更改？ -> No";
    const QString nothingYet = "msgbox Fenestrix | 是否保存对“门窗表.xls”的更改？\\n\\n磁盘上的文件“" + QDir::toNativeSeparators(path)
                               + "”还没有任何内容：这里的内容都还没有保存，选“否”将全部丢失。 -> No";
    struct Case {
        const char *road;
        bool savedWithContent;
        bool writtenElsewhere; // another program wrote into the file after the save
        bool byMacro;          // Workbook.Close, as a macro closes it
        QString question;
    };
    const QList<Case> cases = {
        {"saved empty, then filled", false, false, false, nothingYet},
        {"the same closed by a macro", false, false, true, nothingYet},
        {"saved with content, then changed", true, false, false, plain},
        {"saved empty, another program wrote into it since", false, true, false, plain},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        QFile::remove(path);
        s.ui.clearTranscript();
        fx::excel::Workbook *book = shell.application()->workbooks()->add();
        if (c.savedWithContent)
            book->sheet(1)->cells(1, 1).setValue(QStringLiteral("门窗表"));
        book->saveAs(path);
        if (c.writtenElsewhere) {
            const auto w = fx::shelltest::runPython(QStringLiteral("import openpyxl, sys\nwb = openpyxl.Workbook()\n"
                                                                   "wb.active['A1'] = '别处'\nwb.save(sys.argv[1])\n"),
                                                    {path});
            ASSERT_EQ(w.status, 0) << w.err.toStdString();
        }
        book->sheet(1)->cells(2, 1).setValue(QStringLiteral("M1521"));
        s.ui.answer(QStringLiteral("No"));
        if (c.byMacro)
            book->close();
        else
            trigger(window, "FileClose");
        EXPECT_EQ(shell.application()->workbooks()->count(), 0);
        EXPECT_EQ(s.ui.transcript(), QStringList{c.question});
        if (c.question == nothingYet) {
            // What "否" left on disk, as another program reads it: no value in any cell.
            const auto r = fx::shelltest::runPython(
                QStringLiteral("import openpyxl, sys\nwb = openpyxl.load_workbook(open(sys.argv[1], 'rb'))\n"
                               "print(sum(1 for ws in wb for row in ws.iter_rows() for cell in row if cell.value is not None))\n"),
                {path});
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            EXPECT_EQ(r.out.trimmed(), "0");
        }
    }
}

// 文件 ▸ 退出 with the control panel's outputs open and changed beside the
// job, which is active: each question whether to save is titled with the
// workbook it asks about (all were titled with the active job).
TEST(ShellWindow, TheClosingQuestionsAreEachTitledWithTheWorkbookTheyAskAbout)
{
    app();
    fx::ScopedScriptedUi s;
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/window-close-titles"));
    Shell shell(dir);
    ShellWindow window(shell);
    QList<fx::excel::Workbook *> books;
    for (const char *name : {"门窗表.xls", "窗号玻璃统计.xls", "jobB.xlsx"}) {
        fx::excel::Workbook *book = shell.application()->workbooks()->add();
        book->sheet(1)->cells(1, 1).setValue(QStringLiteral("窗号"));
        book->saveAs(dir + QLatin1Char('/') + QString::fromUtf8(name));
        books << book;
    }
    for (fx::excel::Workbook *book : books.mid(0, 2))
        book->sheet(1)->cells(2, 1).setValue(QStringLiteral("C1515"));
    books.last()->activate();
    window.show();
    s.ui.answer(QStringLiteral("No"));
    s.ui.answer(QStringLiteral("No"));
    trigger(window, "FileExit");
    EXPECT_EQ(s.ui.transcript(),
              (QStringList{QStringLiteral("msgbox Fenestrix - 门窗表.xls | 是否保存对“门窗表.xls”的更改？ -> No"),
                           QStringLiteral("msgbox Fenestrix - 窗号玻璃统计.xls | 是否保存对“窗号玻璃统计.xls”的更改？ -> No")}));
    EXPECT_FALSE(window.isVisible());
}

// File ▸ 另存为 onto a workbook LibreOffice has open (its lock file beside
// it): refused at once, naming the holder, without asking whether to replace
// a file that cannot be replaced; the file stays as that program wrote it.
// A lock whose holder seems gone is the user's to take over, and only then
// is he asked whether to replace the file.
TEST(ShellWindow, SaveAsAsksNothingAboutAWorkbookAnotherProgramHasOpen)
{
    app();
    fx::ScopedScriptedUi s;
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/window-save-as-held"));
    const QString job = dir + "/job.xlsx", lock = dir + "/.~lock.job.xlsx#";
    ASSERT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(job, QStringLiteral(R"([("Sheet1", [["旧"]])])")).status, 0);
    auto bytes = [&] {
        QFile f(job);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto placeLock = [&](const QByteArray &text) {
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QByteArray before = bytes();
    Shell shell(QStringLiteral("/tmp/nowhere"));
    ShellWindow window(shell);
    trigger(window, "FileNew");
    shell.setCell(QStringLiteral("A1"), QStringLiteral("新"));

    placeLock(",王工,pc-7,13.12.2026 18:44,file:///home/wang/.config/libreoffice/4;");
    s.ui.answer(job);
    trigger(window, "FileSaveAs");
    EXPECT_EQ(s.ui.transcript(),
              (QStringList{"save-file 另存为 -> " + job,
                           "msgbox Fenestrix | 无法保存“job.xlsx”：它正由另一个程序打开编辑（用户 王工，计算机 pc-7，"
                           "2026-12-13 18:44 起；锁定文件“.~lock.job.xlsx#”）。请换一个名称保存，或等那个程序关闭它后再试。"
                           "磁盘上原来的文件保持不变。 -> OK"}));
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(shell.application()->activeWorkbook()->saved());

    placeLock(",fx-nobody," + QSysInfo::machineHostName().toUtf8() + ",13.12.2026 18:44,x;");
    s.ui.clearTranscript();
    s.ui.answer(job);
    s.ui.answer(QStringLiteral("Yes"));
    s.ui.answer(QStringLiteral("Yes"));
    trigger(window, "FileSaveAs");
    const QStringList asked = s.ui.transcript();
    ASSERT_EQ(asked.size(), 3) << asked.join('\n').toStdString();
    EXPECT_TRUE(asked[1].startsWith("msgbox Fenestrix | “job.xlsx”正由另一个程序打开编辑（用户 fx-nobody，"))
        << asked[1].toStdString();
    EXPECT_TRUE(asked[1].endsWith("是否删除锁定文件并继续？\\n（选“是”删除锁定文件并继续；选“否”不继续，文件保持不变。） -> Yes"))
        << asked[1].toStdString();
    EXPECT_EQ(asked[2], "msgbox Fenestrix | 此位置中已经存在名为“job.xlsx”的文件。是否替换该文件？ -> Yes");
    EXPECT_FALSE(QFile::exists(lock));
    EXPECT_EQ(shell.application()->activeWorkbook()->name(), "job.xlsx");
    EXPECT_TRUE(fx::shelltest::readXlsxWithOpenpyxl(job).contains("Sheet1!A1\t'新'"));
    shell.application()->activeWorkbook()->close(false);
}

// File ▸ Print Preview: Save As PDF starts in the output folder of the
// install's settings with the workbook's name, and names the file written.
TEST(ShellWindow, PrintPreviewSavesPdfInTheOutputFolderUnderTheWorkbooksName)
{
    app();
    const QString install = QStringLiteral(FX_TEST_TMP "/window-preview-pdf");
    QDir(install).removeRecursively();
    QDir().mkpath(install);
    QFile ini(install + "/sysInfo.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Option]\r\nText4=output\r\n");
    ini.close();
    fx::ScopedScriptedUi s;
    Shell shell(install);
    ShellWindow window(shell);
    trigger(window, "FileNew");
    shell.setCell(QStringLiteral("A1"), QStringLiteral("C1515"));
    shell.save(install + "/材料统计.xlsx");
    const QString pdf = install + "/output/材料统计.pdf";
    s.ui.formClick(QStringLiteral("PrintPreviewForm"), QStringLiteral("savePdf"));
    s.ui.answer(pdf);
    trigger(window, "FilePrintPreview");
    EXPECT_EQ(s.ui.lastFileDialogStart(), pdf);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(s.ui.transcript().contains("msgbox 系统提示 | PDF文件已保存:\\n" + pdf + " -> OK"))
        << s.ui.transcript().join('\n').toStdString();
}

TEST(SheetView, AClickOnAMergedCellSelectsTheWholeMergedRange)
{
    app();
    Shell shell(QStringLiteral("/tmp"));
    shell.openWorkbook(kSample);
    SheetView view;
    view.showSheet(shell.application()->activeSheet());
    SheetModel *m = view.sheetModel();
    view.selectionModel()->setCurrentIndex(m->index(2, 7), QItemSelectionModel::ClearAndSelect); // H3 of H3:K3
    EXPECT_EQ(shell.application()->selectionRange().address(false, false), "H3:K3");
}

// A number wider than its column shows "#" across the cell, never a cut
// number, unless a General number fits with fewer digits; a text runs on over
// empty neighbours on the side its alignment points to.
TEST(SheetView, WideNumbersShowHashesAndTextsRunOnOverEmptyCells)
{
    app();
    Shell shell(QStringLiteral("/tmp"));
    shell.newWorkbook();
    fx::excel::Worksheet *sheet = shell.application()->activeSheet();
    sheet->range(QStringLiteral("B1")).setValue(160.9);
    sheet->range(QStringLiteral("B1:B2")).setNumberFormat(QStringLiteral("0.00"));
    sheet->range(QStringLiteral("B2")).setValue(1.5);
    sheet->range(QStringLiteral("B3")).setValue(QStringLiteral("铝合金推拉窗下料单"));           // left: runs right
    sheet->range(QStringLiteral("E4")).setValue(QStringLiteral("铝合金推拉窗下料单"));
    sheet->range(QStringLiteral("E4")).setHorizontalAlignment(-4152);                       // right: runs left
    sheet->range(QStringLiteral("E5")).setValue(QStringLiteral("铝合金推拉窗下料单"));
    sheet->range(QStringLiteral("E5")).setHorizontalAlignment(-4108);                       // centred: both ways
    sheet->range(QStringLiteral("B6")).setValue(QStringLiteral("铝合金推拉窗下料单"));
    sheet->range(QStringLiteral("C6")).setValue(QStringLiteral("x"));                       // a full neighbour stops it
    sheet->range(QStringLiteral("B:B")).setColumnWidth(4);
    SheetView view;
    view.resize(900, 400);
    view.showSheet(sheet);
    view.show();
    SheetModel *m = view.sheetModel();
    const QRect b1 = view.visualRect(m->index(0, 1));

    const SheetView::CellText number = view.cellText(m->index(0, 1));
    EXPECT_EQ(m->index(0, 1).data(Qt::DisplayRole).toString(), QStringLiteral("160.90"));
    EXPECT_FALSE(number.text.isEmpty());
    EXPECT_EQ(number.text, QString(number.text.size(), QLatin1Char('#')));
    EXPECT_EQ(number.visible, b1);
    EXPECT_EQ(view.cellText(m->index(1, 1)).text, QStringLiteral("1.50")); // fits

    const struct {
        int row, col;
        bool runsLeft, runsRight;
    } texts[] = {{2, 1, false, true}, {3, 4, true, false}, {4, 4, true, true}, {5, 1, false, false}};
    for (const auto &c : texts) {
        const QRect own = view.visualRect(m->index(c.row, c.col));
        const SheetView::CellText t = view.cellText(m->index(c.row, c.col));
        EXPECT_EQ(t.text, QStringLiteral("铝合金推拉窗下料单")) << c.row;
        EXPECT_EQ(t.visible.left() < own.left(), c.runsLeft) << c.row;
        EXPECT_EQ(t.visible.right() > own.right(), c.runsRight) << c.row;
    }

    // General numbers give up digits, then take the exponent form: a column
    // w characters wide holds about w + 0.4 digits of the number (its
    // padding less a point each side), its point counted narrower.
    const struct {
        double width;
        const char *shown;
    } general[] = {{9, "160.90256"}, {7.8, "160.9026"}, {7, "160.903"}, {5, "160.9"}, {3.3, "161"}, {1.5, "#"}};
    for (int i = 0; i < 6; ++i) {
        sheet->cells(8, 7 + i).setValue(160.90256);
        sheet->cells(8, 7 + i).setColumnWidth(general[i].width);
    }
    sheet->cells(9, 7).setValue(12345678.0);
    view.showSheet(sheet);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(view.cellText(m->index(7, 6 + i)).text, QString::fromLatin1(general[i].shown)) << general[i].width;
    EXPECT_EQ(view.cellText(m->index(8, 6)).text, QStringLiteral("12345678"));
    // At 7.5 the eight digits fit, 7.84 digits wide (the 1 of 宋体's font is
    // narrower than a digit); at 7 the number takes the exponent form.
    sheet->cells(9, 7).setColumnWidth(7.5);
    view.showSheet(sheet);
    EXPECT_EQ(view.cellText(m->index(8, 6)).text, QStringLiteral("12345678"));
    sheet->cells(9, 7).setColumnWidth(7);
    view.showSheet(sheet);
    EXPECT_EQ(view.cellText(m->index(8, 6)).text, QStringLiteral("1.2E+07"));

    const QString shot = QStringLiteral(FX_TEST_TMP "/shell_grid_hashes.png");
    view.grab().save(shot);
}

TEST(SheetView, TheScreenAndThePrintedPageShowAColumnsNumbersAlike)
{
    app();
    Shell shell(QStringLiteral("/tmp"));
    shell.newWorkbook();
    fx::excel::Worksheet *sheet = shell.application()->activeSheet();
    // Column by column: the width and the number, worked by hand.
    const struct {
        double width;
        double value;
        const char *shown;
    } columns[] = {{4, 160.90256, "161"}, {10, 1.5e-7, "1.5E-07"}, {6, 160.90256, "160.9"}, {8, 12345678901.0, "1.23E+10"}};
    for (int i = 0; i < 4; ++i) {
        sheet->cells(1, i + 1).setValue(columns[i].value);
        sheet->cells(1, i + 1).setColumnWidth(columns[i].width);
    }
    SheetView view;
    view.resize(900, 300);
    view.showSheet(sheet);
    view.show();
    fx::preview::Document doc;
    ASSERT_EQ(fx::excel::layoutSheets({sheet}, doc), 1);
    QStringList printed;
    for (const auto &t : doc.pages().item(1).texts())
        printed << t.text;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view.cellText(view.sheetModel()->index(0, i)).text, QString::fromLatin1(columns[i].shown)) << i;
    // The page shows the screen's forms. Its font is wider than the column's
    // digits: where a form is wider than its printed cell, it is set in a
    // smaller type rather than cut or given up for a shorter one.
    EXPECT_EQ(printed, (QStringList{"161", "1.5E-07", "160.9", "1.23E+10"}));
    const auto texts = doc.pages().item(1).texts();
    EXPECT_EQ(texts[1].font.size, 12);
    EXPECT_LT(texts[3].font.size, 12);
    view.grab().save(QStringLiteral(FX_TEST_TMP "/shell_grid_general.png"));
    // The page as printed, to look at beside the screen.
    shell.application()->setPrintTarget(std::make_shared<fx::excel::PdfPrintTarget>(QStringLiteral(FX_TEST_TMP "/shell_grid_general.pdf")));
    sheet->printOut();
    EXPECT_TRUE(QFile::exists(QStringLiteral(FX_TEST_TMP "/shell_grid_general.pdf")));
}

namespace {

// An add-in command that keeps events flowing while it works, as a progress
// window does; meanwhile it tries what a user could do in the shell's window.
class BusyCommand : public QObject {
    Q_OBJECT
public:
    std::function<void()> whileRunning;
    Q_INVOKABLE void MainShow(const QVariant &, const QVariant &)
    {
        QApplication::processEvents();
        whileRunning();
    }
};

} // namespace

TEST(ShellWindow, WhileAMacroRunsNoOtherMacroStartsAndTheWorkbookTakesNoEdits)
{
    app();
    fx::ScopedScriptedUi s;
    std::function<void()> whileRunning;
    fx::com::registerClass(QStringLiteral("Fenwright.MainSub"), [&whileRunning] {
        auto *c = new BusyCommand;
        c->whileRunning = whileRunning;
        return c;
    });
    Shell shell(QStringLiteral("/tmp/nowhere"));
    shell.newWorkbook();
    ShellWindow window(shell);
    window.refresh();
    SheetModel *m = window.view()->sheetModel();
    fx::excel::Worksheet *sheet = shell.application()->activeSheet();

    bool ran = false;
    whileRunning = [&] {
        ran = true;
        QAction *macros = window.findChild<QAction *>(QStringLiteral("ToolsMacros"));
        ASSERT_NE(macros, nullptr);
        EXPECT_FALSE(macros->isEnabled());
        macros->trigger();                       // a disabled entry does nothing
        window.runMacro(QStringLiteral("xcHz")); // nor does a second start by name
        EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
        EXPECT_FALSE(m->setData(m->index(0, 0), QStringLiteral("typed"), Qt::EditRole));
        EXPECT_THROW(shell.setCell(QStringLiteral("A2"), QStringLiteral("1")), CommandError);
        EXPECT_THROW(shell.newWorkbook(), CommandError);
        EXPECT_FALSE(window.close());            // closing would take the workbooks away
    };
    window.runMacro(QStringLiteral("FormShow"));
    EXPECT_TRUE(ran);
    const QString busy = "msgbox Fenestrix | 宏 FormShow 正在运行，请等它结束后再试。 -> OK";
    EXPECT_EQ(s.ui.transcript(), (QStringList{busy, busy}));
    EXPECT_FALSE(sheet->cells(1, 1).value().isValid());
    EXPECT_EQ(shell.application()->workbooks()->count(), 1);

    // Once it has ended, everything works again.
    EXPECT_TRUE(window.findChild<QAction *>(QStringLiteral("ToolsMacros"))->isEnabled());
    EXPECT_TRUE(m->setData(m->index(0, 0), QStringLiteral("typed"), Qt::EditRole));
    EXPECT_EQ(sheet->cells(1, 1).value().toString(), "typed");
    fx::com::registerClass(QStringLiteral("Fenwright.MainSub"), [] { return nullptr; });
}

#include "window_test.moc"

TEST(ShellWindow, TheEditMenuUndoesTypingAndADraggedWidthAndZoomScalesTheGrid)
{
    app();
    fx::ScopedScriptedUi s;
    Shell shell(QStringLiteral("/tmp/nowhere"));
    ShellWindow window(shell);
    trigger(window, "FileNew");
    SheetView *view = window.view();
    fx::excel::Worksheet *sheet = shell.application()->activeSheet();
    QAction *undo = window.findChild<QAction *>(QStringLiteral("EditUndo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());

    // Typing in the grid is one step; the menu names it.
    view->sheetModel()->setData(view->sheetModel()->index(0, 0), QStringLiteral("710"), Qt::EditRole);
    EXPECT_EQ(sheet->range("A1").value(), QVariant(710.0));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "撤消输入(&U)");
    trigger(window, "EditUndo");
    EXPECT_FALSE(sheet->range("A1").value().isValid());
    trigger(window, "EditRedo");
    EXPECT_EQ(sheet->range("A1").value(), QVariant(710.0));

    // A column border dragged wider becomes the column's width once the drag rests.
    const double before = sheet->columnWidthAt(2);
    view->horizontalHeader()->resizeSection(1, view->columnWidth(1) * 2);
    QEventLoop loop;
    QTimer::singleShot(600, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GT(sheet->columnWidthAt(2), before * 1.8);
    trigger(window, "EditUndo");
    EXPECT_DOUBLE_EQ(sheet->columnWidthAt(2), before);

    // Zoom is a view setting: the grid grows, the history is untouched.
    const int narrow = view->columnWidth(0);
    trigger(window, "ViewZoom200");
    EXPECT_NEAR(view->columnWidth(0), narrow * 2, 3);
    EXPECT_EQ(undo->text(), "撤消输入(&U)");
    EXPECT_TRUE(s.ui.transcript().isEmpty()) << s.ui.transcript().join('\n').toStdString();
}

TEST(ShellWindow, FrozenPanesKeepTheTitleRowsAndColumnsInPlace)
{
    app();
    fx::ScopedScriptedUi s;
    Shell shell(QStringLiteral("/tmp/nowhere"));
    ShellWindow window(shell);
    window.resize(900, 600);
    window.show();
    shell.openWorkbook(kSample);
    window.refresh();
    shell.select(QStringLiteral("B3"));
    window.refresh();
    trigger(window, "WindowFreeze");
    QApplication::processEvents();
    SheetView *view = window.view();
    QList<QTableView *> panes;
    for (QTableView *v : view->findChildren<QTableView *>(Qt::FindDirectChildrenOnly))
        if (v->isVisibleTo(view))
            panes << v;
    ASSERT_EQ(panes.size(), 3); // the top rows, the left column and their corner
    int frozenHeight = 0;
    for (QTableView *p : panes)
        if (p->width() > 200 && !p->horizontalHeader()->isVisible())
            frozenHeight = p->height();
    EXPECT_EQ(frozenHeight, view->rowHeight(0) + view->rowHeight(1));
    // Scrolled down, the grid's rows go on below the frozen ones, which keep their place and numbers.
    const int rowsDown = view->rowViewportPosition(20) - frozenHeight;
    view->verticalScrollBar()->setValue(rowsDown);
    EXPECT_EQ(view->rowAt(frozenHeight + 1), 20);
    for (QTableView *p : panes) {
        const bool top = p->height() < 200;
        EXPECT_EQ(p->rowAt(1), top ? 0 : view->rowAt(1));
        if (!top)
            EXPECT_EQ(p->rowAt(frozenHeight + 1), 20);
    }
    // Copying the sizes into the panes changed nothing of the sheet's: the last step is the freeze.
    EXPECT_EQ(window.findChild<QAction *>(QStringLiteral("EditUndo"))->text(), "撤消冻结窗格(&U)");
    EXPECT_EQ(view->rowHeight(0), int(shell.application()->activeSheet()->rowHeightAt(1) * view->pixelsPerPoint() + 0.5));
    trigger(window, "EditUndo");
    int rows = 0, columns = 0;
    Editing::frozen(shell.application()->activeSheet(), rows, columns);
    EXPECT_EQ(rows + columns, 0);
}

TEST(ShellWindow, AClickSelectsAPictureAndDeleteRemovesItUndoably)
{
    app();
    fx::ScopedScriptedUi s;
    Shell shell(QStringLiteral("/tmp/nowhere"));
    ShellWindow window(shell);
    window.resize(900, 600);
    window.show();
    trigger(window, "FileNew");
    fx::excel::Worksheet *sheet = shell.application()->activeSheet();
    sheet->shapes().addShape(1, sheet->range("C3").left(), sheet->range("C3").top(), 60, 30);
    window.refresh();
    SheetView *view = window.view();
    const QPoint inside = view->sheetToViewport(sheet->range("C3").left() + 30, sheet->range("C3").top() + 15).toPoint();
    ASSERT_EQ(view->shapeAt(inside), sheet->shapeList().first());
    EXPECT_EQ(view->shapeAt(inside + QPoint(200, 200)), nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(inside), view->viewport()->mapToGlobal(QPointF(inside)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    EXPECT_EQ(sheet->selectedShape(), sheet->shapeList().first());
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(view, &del);
    EXPECT_TRUE(sheet->shapeList().isEmpty());
    trigger(window, "EditUndo");
    EXPECT_EQ(sheet->shapeList().size(), 1);
}

TEST(ShellWindow, ADraggedSheetTabMovesTheSheetPastHiddenOnes)
{
    app();
    fx::ScopedScriptedUi s;
    Shell shell(QStringLiteral("/tmp/nowhere"));
    ShellWindow window(shell);
    trigger(window, "FileNew");
    fx::excel::Workbook *book = shell.application()->activeWorkbook();
    book->sheet(QStringLiteral("Sheet2"))->setVisible(fx::excel::xlSheetHidden);
    book->sheet(QStringLiteral("Sheet1"))->activate();
    window.refresh();
    auto *tabs = window.findChild<QTabBar *>(QStringLiteral("SheetTabs"));
    ASSERT_EQ(tabs->count(), 2);
    tabs->moveTab(0, 1); // Sheet1 dropped after Sheet3
    QApplication::processEvents();
    QStringList order;
    for (fx::excel::Worksheet *sheet : book->sheets())
        order << sheet->name();
    EXPECT_EQ(order, (QStringList{"Sheet2", "Sheet3", "Sheet1"}));
    trigger(window, "EditUndo");
    order.clear();
    for (fx::excel::Worksheet *sheet : book->sheets())
        order << sheet->name();
    EXPECT_EQ(order, (QStringList{"Sheet1", "Sheet2", "Sheet3"}));
    EXPECT_EQ(tabs->tabText(0), "Sheet1");
}

// Tools ▸ 宏 (Alt+F8) offers the first macro's name selected in the name box,
// which has the focus: a name typed replaces it ("bj", not "Aboutbj"), and so
// it does after another macro was picked in the list.
TEST(ShellWindow, TheMacrosDialogOffersANameThatTypingReplaces)
{
    app();
    Shell shell(QStringLiteral("/tmp/nowhere"));
    ShellWindow window(shell);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<MacrosDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            seen << "no dialog";
            return;
        }
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("MacroName"));
        seen << name->text() << name->selectedText() << QString::number(dialog->focusWidget() == name);
        QTest::keyClicks(dialog->focusWidget(), QStringLiteral("bj"));
        seen << dialog->chosenMacro();
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("MacroList"));
        list->setCurrentRow(2);
        name->setFocus();
        seen << name->selectedText();
        QTest::keyClicks(name, QStringLiteral("FormShow"));
        seen << dialog->chosenMacro();
        dialog->reject();
    });
    QTest::keyClick(&window, Qt::Key_F8, Qt::AltModifier);
    EXPECT_EQ(seen, (QStringList{"About", "About", "1", "bj", macroNames().value(2), "FormShow"}));
}

// 替换 with a page's cells selected replaces within them, and the dialog says
// it worked within the selection; with one cell selected, over the sheet.
TEST(ShellWindow, TheReplaceDialogWorksWithinTheSelectedCells)
{
    app();
    fx::ScopedScriptedUi s;
    Shell shell(QStringLiteral("/tmp/nowhere"));
    ShellWindow window(shell);
    window.show();
    trigger(window, "FileNew");
    fx::excel::Worksheet *sheet = shell.application()->activeSheet();
    for (int r : {2, 3, 12, 13})
        sheet->cells(r, 4).setFormula(QStringLiteral("=B%1*$I$2").arg(r));
    shell.select(QStringLiteral("A12:D13"));
    trigger(window, "EditReplace");
    auto *dialog = window.findChild<QDialog *>(QStringLiteral("FindReplaceDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>(QStringLiteral("FindWhat"))->setText(QStringLiteral("$I$2"));
    dialog->findChild<QLineEdit *>(QStringLiteral("ReplaceWith"))->setText(QStringLiteral("$I$12"));
    dialog->findChild<QPushButton *>(QStringLiteral("ReplaceAll"))->click();
    auto *result = dialog->findChild<QLabel *>(QStringLiteral("Result"));
    EXPECT_EQ(result->text(), QStringLiteral("已在选定区域中完成搜索并进行了 2 处替换。"));
    EXPECT_EQ(sheet->range("D2").formula(), QStringLiteral("=B2*$I$2"));
    EXPECT_EQ(sheet->range("D13").formula(), QStringLiteral("=B13*$I$12"));
    dialog->grab().save(QStringLiteral(FX_TEST_TMP "/shell_replace_within_selection.png"));
    shell.select(QStringLiteral("A1"));
    dialog->findChild<QPushButton *>(QStringLiteral("ReplaceAll"))->click();
    EXPECT_EQ(result->text(), QStringLiteral("已完成搜索并进行了 2 处替换。"));
    EXPECT_EQ(sheet->range("D2").formula(), QStringLiteral("=B2*$I$12"));
    dialog->close();
}

// The shell's first window, at its design size of 1280 × 820, fits the free
// area of a smaller screen (this offscreen screen's 800 × 800), frame included.
TEST(ShellWindow, TheFirstWindowFitsTheScreen)
{
    app();
    const QString settings = QStringLiteral(FX_TEST_TMP "/shell-first-window");
    QDir(settings).removeRecursively();
    qputenv("XDG_CONFIG_HOME", settings.toUtf8()); // a process of its own under ctest
    QRect frame, free;
    QTimer::singleShot(0, [&] {
        if (QWidget *w = topLevel(QStringLiteral("ShellWindow"))) {
            frame = w->frameGeometry();
            free = w->screen()->availableGeometry();
        }
        QApplication::quit();
    });
    EXPECT_EQ(runWindow(QStringLiteral("/tmp/nowhere"), {}), 0);
    ASSERT_FALSE(free.isEmpty());
    EXPECT_LT(free.height(), 820);
    EXPECT_TRUE(free.contains(frame)) << frame.width() << "x" << frame.height() << " at " << frame.x() << "," << frame.y();
}
