#include "ini.h"
#include "gbk.h"

#include <QFile>
#include <QStringList>

namespace fx {

namespace {

QString sectionName(const QString &line)
{
    QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return QString();
    return t.mid(1, close - 1).trimmed();
}

bool isSectionLine(const QString &line)
{
    QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'));
}

// Key of a "key=value" line, or an empty text for comments and other lines.
QString keyOf(const QString &line, QString *value = nullptr)
{
    QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')))
        return QString();
    int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QString();
    if (value)
        *value = line.mid(eq + 1);
    return line.left(eq).trimmed();
}

QStringList readRawLines(const QString &file, bool &exists)
{
    QStringList lines;
    exists = QFile::exists(file);
    if (exists)
        readGbkLines(file, lines);
    return lines;
}

QString stripQuotes(const QString &v)
{
    // The profile functions drop one pair of enclosing double quotes.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

QString ReadIni(const QString &file, const QString &section, const QString &key)
{
    bool exists = false;
    const QStringList lines = readRawLines(file, exists);
    bool inSection = false;
    for (const QString &line : lines) {
        if (isSectionLine(line)) {
            inSection = sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        QString value;
        QString k = keyOf(line, &value);
        if (!k.isEmpty() && k.compare(key, Qt::CaseInsensitive) == 0) {
            QString v = value;
            int nul = v.indexOf(QChar(0));
            if (nul >= 0)
                v.truncate(nul);
            return stripQuotes(v.trimmed()).trimmed();
        }
    }
    return QString();
}

bool WriteIni(const QString &file, const QString &section, const QString &key, const QString &value)
{
    bool exists = false;
    QStringList lines = readRawLines(file, exists);
    int sectionStart = -1; // index of the section line
    int insertAt = -1;     // after the last non-empty line of the section
    for (int i = 0; i < lines.size(); ++i) {
        if (isSectionLine(lines[i])) {
            if (sectionStart >= 0)
                break;
            if (sectionName(lines[i]).compare(section, Qt::CaseInsensitive) == 0) {
                sectionStart = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        QString k = keyOf(lines[i]);
        if (!k.isEmpty() && k.compare(key, Qt::CaseInsensitive) == 0) {
            lines[i] = k + QLatin1Char('=') + value;
            return writeGbkLines(file, lines);
        }
        if (!lines[i].trimmed().isEmpty())
            insertAt = i + 1;
    }
    if (sectionStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']');
        lines << key + QLatin1Char('=') + value;
    } else {
        lines.insert(insertAt, key + QLatin1Char('=') + value);
    }
    return writeGbkLines(file, lines);
}

} // namespace fx
