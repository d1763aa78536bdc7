// Build-time generator of the install folder's data files.
//   fx_mkinstall ini TEMPLATE OUTPUT INSTALLDIR
//     writes the settings file: the UTF-8 template with @INSTALL@ replaced by
//     the install folder, as code page 936 text with CR LF line ends;
//   fx_mkinstall db OUTPUT SCHEMA [SQLFILE ...]
//     builds a database anew: the tables of SCHEMA ("quotation", "scratch" or
//     "none"), then the statements of each SQL file (UTF-8, ";" at a line end
//     closes a statement, lines starting with "--" are comments).
#include "common/gbk.h"
#include "common/paths.h"
#include "common/vb.h"
#include "platform/db/db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

bool readUtf8Lines(const QString &path, QStringList &lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

int makeIni(const QString &templ, const QString &out, const QString &installDir)
{
    QStringList lines;
    if (!readUtf8Lines(templ, lines)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(templ));
        return 1;
    }
    for (QString &l : lines)
        l.replace(QLatin1String("@INSTALL@"), fx::normalFolder(installDir));
    if (!fx::writeGbkLines(out, lines)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

QStringList statementsOf(const QStringList &lines)
{
    QStringList out;
    QString current;
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            out << current.trimmed().chopped(1);
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

int makeDb(const QString &out, const QString &schema, const QStringList &sqlFiles)
{
    const QFileInfo target(out);
    const QString folder = target.absolutePath();
    QDir().mkpath(folder);
    // Built under a scratch name and renamed at the end, so that a failed
    // build never leaves a half-filled database under the real name.
    const QString scratchName = target.fileName() + QStringLiteral(".building");
    QFile::remove(fx::joinPath(folder, scratchName));
    {
        fx::db::Connection c = fx::db::Connection::open(folder, scratchName, fx::db::OpenMode::CreateIfMissing);
        if (schema == QLatin1String("quotation")) {
            c.createMissingTables(fx::db::quotationTables());
            c.createMissingViews(fx::db::quotationViews());
            c.createMissingIndexes(fx::db::quotationIndexes());
        } else if (schema == QLatin1String("template")) {
            c.createMissingTables(fx::db::templateTables());
        } else if (schema == QLatin1String("scratch")) {
            c.createMissingTables(fx::db::scratchTables());
        } else if (schema != QLatin1String("none")) {
            std::fprintf(stderr, "unknown schema %s\n", qPrintable(schema));
            return 1;
        }
        fx::db::Transaction tx(c);
        for (const QString &file : sqlFiles) {
            QStringList lines;
            if (!readUtf8Lines(file, lines)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
                return 1;
            }
            for (const QString &statement : statementsOf(lines))
                c.execute(statement);
        }
        tx.commit();
    }
    QFile::remove(out);
    if (!QFile::rename(fx::joinPath(folder, scratchName), out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 4 && args[0] == QLatin1String("ini"))
            return makeIni(args[1], args[2], args[3]);
        if (args.size() >= 3 && args[0] == QLatin1String("db"))
            return makeDb(args[1], args[2], args.mid(3));
    } catch (const fx::VbError &e) {
        std::fprintf(stderr, "error %d: %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
    std::fprintf(stderr, "usage: fx_mkinstall ini TEMPLATE OUTPUT INSTALLDIR | db OUTPUT SCHEMA [SQLFILE...]\n");
    return 2;
}
