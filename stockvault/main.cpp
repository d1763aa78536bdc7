// Stockvault: the quotation workspace. The command line names one quotation
// data file to load at start. With --script FILE the program runs headless
// and answers every dialog from the script, writing a transcript of what it
// shows to standard output.
#include "common/save_file.h"
#include "platform/ui/scripted_ui.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/script.h"

#include "platform/ui/ui_services.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

namespace {

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    fx::ignoreFileSizeSignal();
    QString scriptPath;
    bool scriptMode = false;
    QStringList rest;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--script") && i + 1 < argc) {
            scriptMode = true;
            scriptPath = QString::fromLocal8Bit(argv[++i]);
        } else if (a.startsWith(QLatin1String("--script="))) {
            scriptMode = true;
            scriptPath = a.mid(9);
        } else {
            rest << a;
        }
    }
    if (scriptMode && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // a script never needs a screen
    QApplication app(argc, argv);
    fx::installChineseTranslations();
    const QString commandLine = rest.join(QLatin1Char(' '));
    if (!scriptMode) {
        int status = 0;
        {
            stockvault::MainForm form(QCoreApplication::applicationDirPath(), commandLine);
            form.show();
            status = app.exec();
        }
        // The connection is closed while Qt's database layer still exists.
        stockvault::shared().MyConn.reset();
        return status;
    }

    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly)) {
        printLine(QStringLiteral("error script: 打不开脚本 %1").arg(scriptPath));
        return 1;
    }
    QString script = QString::fromUtf8(file.readAll());
    if (script.startsWith(QChar(0xFEFF)))
        script.remove(0, 1);

    fx::ScriptedUi scripted;
    scripted.echo = printLine;
    fx::setUi(&scripted);
    int status = 0;
    {
        stockvault::MainForm form(QCoreApplication::applicationDirPath(), commandLine);
        stockvault::ScriptRunner runner(form, scripted);
        form.endProgram = [&runner] { runner.ended = true; };
        form.show();
        status = scripted.unanswered() ? 1 : runner.run(script);
    }
    stockvault::shared().MyConn.reset();
    fx::setUi(nullptr);
    return status;
}
