// fenestrix-shell: the workbook program the add-ins run in. With --script it
// runs headless and answers every dialog from the script; otherwise it opens
// its window with the workbooks named on the command line.
#include "script.h"
#include "shell.h"
#include "shell_window.h"

#include "common/save_file.h"
#include "platform/com/com.h"
#include "platform/ui/scripted_ui.h"

#include "platform/ui/ui_services.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <cstdio>

namespace {

// Writes one line as UTF-8 to standard output and flushes at once, so a program reading the
// shell's output sees each line as soon as it is written. It serves both as the script echo and
// for the error when the script file cannot be opened.
void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Scans the raw arguments before QApplication exists, because the platform has to be chosen before
// it is constructed. Both the "--script FILE" and "--script=FILE" spellings count.
bool hasScriptOption(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--script") == 0 || qstrncmp(argv[i], "--script=", 9) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    fx::ignoreFileSizeSignal();
    const bool scriptMode = hasScriptOption(argc, argv);
    // A QT_QPA_PLATFORM value the caller already set is left as it is.
    if (scriptMode && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // a script never needs a screen
    QApplication app(argc, argv);
    fx::installChineseTranslations();
    QCoreApplication::setOrganizationName(QStringLiteral("Fenestrix"));
    QCoreApplication::setApplicationName(QStringLiteral("fenestrix-shell"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fenestrix workbook shell"));
    parser.addHelpOption();
    QCommandLineOption installOption(QStringLiteral("install"), QStringLiteral("Install folder handed to the add-ins."),
                                     QStringLiteral("DIR"));
    QCommandLineOption scriptOption(QStringLiteral("script"), QStringLiteral("Run a script headless."),
                                    QStringLiteral("FILE"));
    parser.addOption(installOption);
    parser.addOption(scriptOption);
    parser.addPositionalArgument(QStringLiteral("workbooks"), QStringLiteral("Workbooks to open."), QStringLiteral("[FILE...]"));
    parser.process(app);

    // The folder found here becomes the add-ins' search path and is also what the window or the
    // Shell receives.
    const QString folder = fx::shell::resolveInstallFolder(parser.value(installOption), fx::shell::installFolderSetting(),
                                                           QCoreApplication::applicationDirPath());
    fx::com::setSearchPath({folder});

    if (!scriptMode)
        return fx::shell::runWindow(folder, parser.positionalArguments());

    QFile file(parser.value(scriptOption));
    if (!file.open(QIODevice::ReadOnly)) {
        printLine(QStringLiteral("error script: 打不开脚本 %1").arg(file.fileName()));
        return 1;
    }
    QString script = QString::fromUtf8(file.readAll());
    if (script.startsWith(QChar(0xFEFF)))
        script.remove(0, 1); // a byte-order mark written by some editors

    // The scripted UI is installed before the Shell is built. Every dialog from then on, including
    // those raised while the workbooks open, is answered from the script.
    fx::ScriptedUi scripted;
    scripted.echo = printLine;
    fx::setUi(&scripted);
    fx::shell::Shell shell(folder);
    shell.setScript(&scripted);
    fx::shell::ScriptRunner runner(shell, scripted);
    int status = 0;
    // Every workbook named on the command line is opened before the script runs. A failure is
    // recorded and the remaining workbooks are still tried, but then the script never runs and the
    // exit status is 1.
    for (const QString &path : parser.positionalArguments()) {
        try {
            shell.openWorkbook(path);
        } catch (const fx::shell::CommandError &e) {
            scripted.record(QStringLiteral("error open: %1").arg(e.message()));
            status = 1;
        }
    }
    if (status == 0) {
        // The script runs between startUp and shutDown, and its status becomes the exit status.
        shell.startUp();
        status = runner.run(script);
        shell.shutDown();
    }
    // The ui pointer is cleared before the local scripted UI goes out of scope at the end of main.
    fx::setUi(nullptr);
    return status;
}
