/*
 * Finds the command that opens DXF drawings: a configured program path when one is given,
 * otherwise the desktop's default application. desktopDxfCommand collects the MIME names for .dxf
 * and walks the XDG association files in order, reading each file's Default Applications entry for
 * those types. Each desktop id found is resolved to a .desktop file in the data folders, and that
 * file's Exec line becomes an argument list. The first id that yields a runnable program wins.
 */
#include "cad_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace fx::shell {

namespace {

QString envOr(const char *name, const QString &fallback)
{
    // An empty variable counts as unset, so the fallback is used.
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QStringList dataFolders()
{
    // The user's data folder comes first, then the system ones; empty pieces such as those from
    // "::" are skipped.
    QStringList out{envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))};
    out += envOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return out;
}

// The association files in the order the desktop reads them.
QStringList associationFiles()
{
    QStringList out;
    out << envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config")) + QStringLiteral("/mimeapps.list");
    for (const QString &d : envOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out << d + QStringLiteral("/mimeapps.list");
    for (const QString &d : dataFolders())
        out << d + QStringLiteral("/applications/mimeapps.list") << d + QStringLiteral("/applications/defaults.list");
    return out;
}

// The values of one key of one section of a desktop-style file.
QStringList readEntry(const QString &path, const QString &section, const QString &key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Every section header changes the state, and only an exact "[section]" turns reading on.
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line == QLatin1Char('[') + section + QLatin1Char(']');
            continue;
        }
        if (!inSection)
            continue;
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // eq > 0 rejects lines with no '=' and lines that start with it. Only the first matching
        // key is returned, as a one-element list.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return {line.mid(eq + 1).trimmed()};
    }
    return {};
}

QString desktopFile(const QString &id)
{
    // The first data folder holding the id wins, so a user's entry overrides a system one.
    for (const QString &d : dataFolders()) {
        const QString path = d + QStringLiteral("/applications/") + id;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

// The command of a desktop entry: Exec split as the entry format quotes it,
// field codes (%f, %U ...) left out, "%%" a percent sign.
QStringList execCommand(const QString &desktopPath)
{
    const QStringList exec = readEntry(desktopPath, QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
    if (exec.isEmpty())
        return {};
    QStringList args;
    for (QString a : QProcess::splitCommand(exec.first())) {
        // Only two-character tokens are dropped: "%U" is left out, while "%%" is kept and becomes
        // "%".
        if (a.size() == 2 && a.startsWith(QLatin1Char('%')) && a != QLatin1String("%%"))
            continue;
        a.replace(QLatin1String("%%"), QLatin1String("%"));
        args << a;
    }
    if (args.isEmpty())
        return {};
    // A relative program name is looked up on PATH; an absolute one must still be executable.
    const QString program = QFileInfo(args.first()).isAbsolute() ? args.first() : QStandardPaths::findExecutable(args.first());
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return {};
    // The first word becomes the resolved path, so the caller need not search again.
    args[0] = program;
    return args;
}

} // namespace

QStringList desktopDxfCommand()
{
    QStringList mimes;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("drawing.dxf"), QMimeDatabase::MatchExtension);
    // isDefault rules out the generic fallback type returned for an unknown extension.
    if (type.isValid() && !type.isDefault())
        mimes << type.name() << type.aliases();
    mimes << QStringLiteral("image/vnd.dxf") << QStringLiteral("image/x-dxf") << QStringLiteral("application/dxf");
    mimes.removeDuplicates();
    // Files are the outer loop, so any matching type in an earlier file beats every later file.
    for (const QString &list : associationFiles())
        for (const QString &mime : mimes)
            for (const QString &value : readEntry(list, QStringLiteral("Default Applications"), mime))
                for (const QString &id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                    const QString path = desktopFile(id.trimmed());
                    if (path.isEmpty())
                        continue;
                    const QStringList cmd = execCommand(path);
                    if (!cmd.isEmpty())
                        return cmd;
                }
    return {};
}

QStringList cadCommand(const QString &setting)
{
    const QString program = setting.trimmed();
    if (!program.isEmpty())
        return QFileInfo(program).isExecutable() ? QStringList{program} : QStringList{};
    return desktopDxfCommand();
}

} // namespace fx::shell
