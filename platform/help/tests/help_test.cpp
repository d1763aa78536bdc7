/*
 * Google tests for the manual and its window. They share one QApplication that app() creates on
 * first use and never destroys. One test checks the installed manual under FX_INSTALL_DIR for
 * missing pages, contents entries and dead links. The others use tiny manuals in temporary
 * folders, or the installed one, to check showHelp's message, the single window, contents, history
 * and search, PDF text, and use over a modal dialog. Tests that open the process-wide window close
 * it before they end.
 */
#include "platform/help/help.h"
#include "host/testing/test_files.h"
#include "platform/help/help_window.h"
#include "platform/ui/scripted_ui.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
// QApplication keeps a reference to argc, so these must live for the whole process.
int argc = 1;
char arg0[] = "help_tests";
char *argv[] = {arg0, nullptr};
QApplication &app()
{
    // Left to the end of the process: destroying it in the exit handlers races Qt's own.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

// The install folder is fixed when the tests are built.
const QString kInstall = QStringLiteral(FX_INSTALL_DIR);

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeText(const QString &path, const QString &text)
{
    // Missing folders such as "help/" are created first. The ASSERT ends only this helper, not the
    // calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}
} // namespace

// The manual as installed: every key a program opens has its page, the
// contents list names existing pages and holds every page, and every link and
// picture of every page resolves (anchors included).
TEST(Manual, EveryPageLinkAndPictureResolves)
{
    const QString folder = fx::help::manualFolder(kInstall);
    for (const QString &key : fx::help::pageKeys())
        EXPECT_TRUE(QFileInfo(fx::help::pagePath(kInstall, key)).isFile()) << key.toStdString();

    QStringList listed;
    for (const auto &e : fx::help::readContents(folder)) {
        EXPECT_FALSE(e.title.isEmpty()) << e.file.toStdString();
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(e.file)).isFile()) << e.file.toStdString();
        listed << e.file;
    }
    // Only the .html files directly in the folder are checked, and each must appear in
    // contents.txt.
    const QStringList pages = QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_GE(pages.size(), fx::help::pageKeys().size());
    // Only double-quoted href and src values are found.
    const QRegularExpression ref(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""));
    int links = 0;
    for (const QString &page : pages) {
        EXPECT_TRUE(listed.contains(page)) << "not in contents.txt: " << page.toStdString();
        const QString html = readText(QDir(folder).filePath(page));
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << page.toStdString();
        for (auto it = ref.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            ++links;
            const QUrl url(target);
            // Any link with a scheme, web or mail, fails: the manual links only to its own files.
            ASSERT_TRUE(url.scheme().isEmpty()) << page.toStdString() << ": " << target.toStdString();
            // A bare fragment such as "#top" points into the same page.
            const QString file = url.path().isEmpty() ? page : url.path();
            const QString path = QDir(folder).filePath(file);
            ASSERT_TRUE(QFileInfo(path).isFile()) << page.toStdString() << ": " << target.toStdString();
            if (url.hasFragment()) {
                // An anchor counts only as an id attribute written with double quotes.
                const QString anchor = QStringLiteral("id=\"%1\"").arg(url.fragment());
                EXPECT_TRUE(readText(path).contains(anchor)) << page.toStdString() << ": " << target.toStdString();
            }
        }
    }
    // Guards against the pattern matching nothing at all.
    EXPECT_GT(links, 0);
}

TEST(ShowHelp, OpensTheKeysPageOrSaysItIsMissing)
{
    app();
    QTemporaryDir dir;
    writeText(dir.filePath("help/shell.html"), "<html><head><title>t</title></head><body>x</body></html>");
    // The scripted UI records each request as a transcript line instead of showing it, and the
    // queued answer OK is what the message box for the missing page returns.
    fx::ScopedScriptedUi s;
    s.ui.answer("OK");
    EXPECT_TRUE(fx::help::showHelp(dir.path(), "shell"));
    EXPECT_FALSE(fx::help::showHelp(dir.path(), "sashmill"));
    // The message names the page with native separators, and the transcript keeps its line break
    // as a backslash followed by n.
    const QString missing = QDir::toNativeSeparators(dir.filePath("help/sashmill.html"));
    EXPECT_EQ(s.ui.transcript(),
              (QStringList{"help " + dir.filePath("help/shell.html"),
                           "msgbox 帮助 | 找不到帮助页面：" + missing + "\\n请重新安装本系统的帮助文件。 -> OK"}));
}

// With the Qt services the page opens in one help window per process: a
// second request reuses the window and moves it to the new page.
TEST(HelpWindow, OneWindowPerProcessAtTheRequestedPage)
{
    app();
    // No scripted UI here, so the request goes through the Qt services and the viewer that
    // showHelp installs.
    ASSERT_TRUE(fx::help::showHelp(kInstall, fx::help::kShell));
    fx::help::HelpWindow *w = fx::help::HelpWindow::existing();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->browser()->source(), QUrl::fromLocalFile(fx::help::pagePath(kInstall, fx::help::kShell)));
    ASSERT_TRUE(fx::help::showHelp(kInstall, fx::help::kSashmill));
    EXPECT_EQ(fx::help::HelpWindow::existing(), w);
    EXPECT_EQ(w->browser()->source(), QUrl::fromLocalFile(fx::help::pagePath(kInstall, fx::help::kSashmill)));
    EXPECT_EQ(w->contents()->currentItem()->data(0, Qt::UserRole).toString(), "sashmill.html");
    // The window is closed and pending events run, so later tests start with no help window shown.
    w->close();
    QApplication::processEvents();
}

// Contents, links, back and forward, and search on a small manual.
TEST(HelpWindow, ContentsHistoryAndSearch)
{
    app();
    QTemporaryDir dir;
    // Indents of 0, 2 and 4 blanks give levels 0, 1 and 2, so the tree nests three deep under one
    // top item.
    writeText(dir.filePath("contents.txt"), "首页|index.html\n  型材|a.html\n    玻璃|b.html\n");
    writeText(dir.filePath("index.html"), "<html><body><a href=\"a.html\">型材</a> 首页</body></html>");
    writeText(dir.filePath("a.html"), "<html><body>铝型材 下料 <a href=\"b.html#g\">玻璃</a></body></html>");
    writeText(dir.filePath("b.html"), "<html><body><h2 id=\"g\">玻璃</h2> 下料 玻璃 面积</body></html>");

    // Built directly rather than through instance(), so this is a separate window living on the
    // stack.
    fx::help::HelpWindow w(dir.path());
    QTreeWidget *tree = w.contents();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "首页");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->child(0)->text(0), "玻璃");

    w.showPage("index.html");
    // A first page leaves no history to go back to.
    EXPECT_FALSE(w.backAction()->isEnabled());
    w.showPage("a.html");
    // An absolute path is used as it is.
    w.showPage(dir.filePath("b.html"));
    EXPECT_TRUE(w.backAction()->isEnabled());
    w.backAction()->trigger();
    EXPECT_EQ(w.browser()->source().fileName(), "a.html");
    // Going back moves the tree's selection too, through sourceChanged.
    EXPECT_EQ(tree->currentItem()->text(0), "型材");
    EXPECT_TRUE(w.forwardAction()->isEnabled());
    w.forwardAction()->trigger();
    EXPECT_EQ(w.browser()->source().fileName(), "b.html");

    // Titles come in contents order. "下料" is in a.html and b.html, both words together only in
    // b.html, and "门窗" in no page, which gives the placeholder line.
    const struct {
        const char *query;
        QStringList titles;
    } cases[] = {
        {"下料", {"型材", "玻璃"}},
        {"下料 面积", {"玻璃"}},
        {"首页", {"首页"}},
        {"门窗", {"(没有找到含这些词的页面)"}},
    };
    for (const auto &c : cases) {
        w.searchEdit()->setText(QString::fromUtf8(c.query));
        w.runSearch();
        QStringList titles;
        for (int i = 0; i < w.results()->count(); ++i)
            titles << w.results()->item(i)->text();
        EXPECT_EQ(titles, c.titles) << c.query;
    }
}

// A page printed to a PDF file gives its own Chinese text back to a reader.
TEST(HelpWindow, PrintedPdfGivesBackItsText)
{
    app();
    // pdftotext reads the PDF's text back; without it the test is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils, scripts/setup.sh) is needed";
    QTemporaryDir dir;
    writeText(dir.filePath("contents.txt"), "首页|index.html\n");
    // The text mixes Chinese with digits and Latin letters, and every run must come back whole.
    writeText(dir.filePath("index.html"), "<html><head><style>body { font-family: \"Noto Sans CJK SC\"; }</style></head>"
                                          "<body><p>下料方案 第1页 方向 立面 按F1 窗号C1515 型材TL90-01 office</p></body></html>");
    fx::help::HelpWindow w(dir.path());
    w.showPage("index.html");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    // printTo returns false when the PDF's text could not be repaired.
    ASSERT_TRUE(w.printTo(printer));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), dir.filePath("page.pdf"),
                                            QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(fx::shelltest::kTestWaitMs));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *words : {"下料方案", "第1页", "方向", "立面", "按F1", "窗号C1515", "型材TL90-01", "office"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(words))) << words << " in " << out.toStdString();
}

// Help asked from a modal dialog (the control panel's F1) comes up in front
// of the dialog and takes clicks and keys while the dialog stays open; when
// the dialog closes, the window stays on its own.
TEST(HelpWindow, UsableInFrontOfAnOpenModalDialog)
{
    app();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("主控面板"));
    dialog.resize(300, 380);
    QPointer<fx::help::HelpWindow> w;
    // This runs inside dialog.exec(), while the dialog is the active modal widget.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        ASSERT_TRUE(fx::help::showHelp(kInstall, fx::help::kControlPanel));
        w = fx::help::HelpWindow::existing();
        ASSERT_TRUE(w);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        // It belongs to the dialog: above it, and not blocked by it.
        EXPECT_EQ(w->windowHandle()->transientParent(), dialog.windowHandle());

        // A click on another chapter in the contents opens it.
        QTreeWidgetItem *shell = nullptr;
        for (QTreeWidgetItemIterator it(w->contents()); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == "shell.html")
                shell = *it;
        ASSERT_NE(shell, nullptr);
        w->contents()->scrollToItem(shell);
        // The item's centre is mapped from the tree's viewport into window coordinates, which is
        // what QTest clicks on the QWindow expect.
        const QPoint at = w->contents()->viewport()->mapTo(w, w->contents()->visualItemRect(shell).center());
        // Because the click is sent to the window handle, it shows that the modal dialog does not
        // block the help window.
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(w->browser()->source().fileName(), "shell.html");

        // Keys reach it: a search typed and entered lists pages.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        w->searchEdit()->setFocus();
        // Types the text "F1", not the F1 key.
        for (const char c : {'F', '1'})
            QTest::keyClick(w->windowHandle(), c);
        // Return triggers returnPressed and so runSearch.
        QTest::keyClick(w->windowHandle(), Qt::Key_Return);
        EXPECT_EQ(w->searchEdit()->text(), "F1");
        EXPECT_GT(w->results()->count(), 0);
        // A picture of the window to look at by hand, kept in the tests' temporary folder.
        w->grab().save(QStringLiteral(FX_TEST_TMP "/help_over_modal_dialog.png"));
        dialog.reject();
    });
    dialog.exec();
    // Lets the deferred follow-up from the help window's event filter run, which drops the closed
    // dialog as its transient parent.
    QApplication::processEvents();
    ASSERT_TRUE(w);
    // The window outlives the dialog it belonged to.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowHandle()->transientParent(), nullptr);
    w->close();
    QApplication::processEvents();
}
