// A handbook window in a process of its own, driven by a script in the
// shell's line syntax, for the tests of two handbooks on one program folder:
//
//   alloydex_window_driver PROGRAM SCRIPT
//
// PROGRAM is the program path whose folder holds the data files. Commands:
// the dialog commands of every script mode (answer, waitfile), and
//   item GROUP ITEM        clicks an item of the group bar by its captions
//   cell COLUMN ROW TEXT   types TEXT into a cell of the grid shown
//   print COLUMN ROW       writes the cell's text
//   touch FILE             makes FILE (the other program's turn)
//   close                  closes the window as its close box does and
//                          writes "closed" or "kept open"
// The transcript goes to standard output.
#include "alloydex/ui/draw_grid.h"
#include "alloydex/ui/group_bar.h"
#include "alloydex/ui/main_window.h"
#include "host/script.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QFile>
#include <QToolButton>
#include <cstdio>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &why) { throw std::runtime_error(why.toStdString()); }

int number(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        fail(QStringLiteral("%1 不是整数").arg(text));
    return n;
}

void clickItem(alloydex::TfrmMetalManual &w, const QString &group, const QString &item)
{
    alloydex::GroupBar &bar = *w.RzGroupBar;
    const int g = bar.findGroup(group);
    for (int i = 0; g >= 0 && i < bar.itemCount(g); ++i)
        if (bar.itemCaption(g, i) == item) {
            if (!bar.isOpen(g))
                bar.groupCaptionBar(g)->click();
            bar.clickItem(g, i);
            return;
        }
    fail(QStringLiteral("没有项目 %1/%2").arg(group, item));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: alloydex_window_driver PROGRAM SCRIPT\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QString script = QString::fromUtf8(file.readAll());

    fx::ScriptedUi ui;
    ui.echo = [](const QString &line) {
        std::fputs(line.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    fx::setUi(&ui);
    int status = 0;
    {
        alloydex::TfrmMetalManual w(QString::fromLocal8Bit(argv[1]));
        w.show();
        bool closed = false;
        status = fx::shell::runScriptLines(script, ui, [&](const QStringList &args) {
            const QString cmd = args.value(0).toLower();
            if (fx::shell::runDialogCommand(args, ui))
                return;
            if (cmd == QLatin1String("item")) {
                fx::shell::needScriptArgs(args, 2, 2, "item GROUP ITEM");
                clickItem(w, args[1], args[2]);
            } else if (cmd == QLatin1String("cell")) {
                fx::shell::needScriptArgs(args, 3, 3, "cell COLUMN ROW TEXT");
                w.DrawGridSetEditText(number(args[1]), number(args[2]), args[3]);
            } else if (cmd == QLatin1String("print")) {
                fx::shell::needScriptArgs(args, 2, 2, "print COLUMN ROW");
                ui.record(w.Grid->cellText(number(args[1]), number(args[2])));
            } else if (cmd == QLatin1String("touch")) {
                fx::shell::needScriptArgs(args, 1, 1, "touch FILE");
                QFile made(args[1]);
                if (!made.open(QIODevice::WriteOnly))
                    fail(QStringLiteral("无法建立 %1").arg(args[1]));
            } else if (cmd == QLatin1String("close")) {
                closed = w.close();
                ui.record(closed ? QStringLiteral("closed") : QStringLiteral("kept open"));
            } else {
                fail(QStringLiteral("未知命令 %1").arg(args.value(0)));
            }
        });
        if (!closed)
            w.hide();
    }
    fx::setUi(nullptr);
    return status;
}
