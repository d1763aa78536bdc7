/*
 * Finds the manual's pages beside the programs and opens them. showHelp checks that the page file
 * exists, installs a viewer once per process that sends pages to the single HelpWindow, then hands
 * the page to the UI services. addHelpKey binds F1 to showHelp for one window. readContents parses
 * contents.txt into levelled entries, and searchPages walks only those entries, so search never
 * finds a page that is missing from contents.txt.
 */
#include "platform/help/help.h"
#include "common/paths.h"
#include "platform/help/help_window.h"

#include "platform/ui/ui_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QRegularExpression>
#include <QShortcut>
#include <QTextDocument>
#include <QWidget>

namespace fx::help {

QStringList pageKeys()
{
    return {kIndex, kControlPanel, kShell, kStockvault, kSashmill, kAlloydex, kPlanPrint};
}

QString manualFolder(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("help"));
}

QString pagePath(const QString &programFolder, const QString &key)
{
    return QDir(manualFolder(programFolder)).filePath(key + QStringLiteral(".html"));
}

bool showHelp(const QString &programFolder, const QString &key)
{
    const QString page = pagePath(programFolder, key);
    if (!QFileInfo(page).isFile()) {
        fx::ui().messageBox(QStringLiteral("找不到帮助页面：%1\n请重新安装本系统的帮助文件。").arg(fx::shownPath(page)),
                            QStringLiteral("帮助"), MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    // The viewer is set only once per process. It asks for the HelpWindow of the page's folder,
    // but instance() uses that folder only when it creates the window, so later pages reach the
    // existing window through their absolute path.
    static bool viewerSet = false;
    if (!viewerSet) {
        fx::setHelpViewer([](const QString &path) {
            HelpWindow *w = HelpWindow::instance(QFileInfo(path).absolutePath());
            w->showPage(path);
            w->showInFront();
        });
        viewerSet = true;
    }
    fx::ui().showHelpPage(page);
    return true;
}

void addHelpKey(QWidget *window, const QString &programFolder, const QString &key)
{
    // The shortcut is parented to window, so it lives and dies with it; WindowShortcut makes it
    // fire while focus is anywhere in that window.
    auto *f1 = new QShortcut(QKeySequence(QKeySequence::HelpContents), window);
    f1->setObjectName(QStringLiteral("helpKey"));
    f1->setContext(Qt::WindowShortcut);
    // programFolder and key are captured by value because the shortcut outlives this call.
    QObject::connect(f1, &QShortcut::activated, window, [programFolder, key] {
        fx::guardHandler([&] { showHelp(programFolder, key); });
    });
}

QList<ContentsEntry> readContents(const QString &folder)
{
    QList<ContentsEntry> entries;
    QFile file(QDir(folder).filePath(QStringLiteral("contents.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // Only spaces count, two per level: 4 blanks give level 2 and 3 blanks give level 1.
        // Splitting at the last '|' lets a title hold a '|' of its own.
        int blanks = 0;
        while (blanks < line.size() && line.at(blanks) == QLatin1Char(' '))
            ++blanks;
        const int bar = line.lastIndexOf(QLatin1Char('|'));
        if (bar < 0)
            continue;
        entries.append({blanks / 2, line.mid(blanks, bar - blanks).trimmed(), line.mid(bar + 1).trimmed()});
    }
    return entries;
}

QStringList searchPages(const QString &folder, const QString &query)
{
    const QStringList words = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QStringList found;
    if (words.isEmpty())
        return found;
    // Pages are visited in contents order, and a file listed twice is read only once.
    for (const ContentsEntry &e : readContents(folder)) {
        if (found.contains(e.file))
            continue;
        QFile f(QDir(folder).filePath(e.file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The HTML is rendered to plain text first, so tag names and attribute values never match
        // a query word.
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(f.readAll()));
        const QString text = doc.toPlainText();
        bool all = true;
        for (const QString &w : words)
            all = all && text.contains(w, Qt::CaseInsensitive);
        if (all)
            found.append(e.file);
    }
    return found;
}

} // namespace fx::help
