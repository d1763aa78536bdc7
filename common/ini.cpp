#include "ini.h"
#include "gbk.h"

#include <QFile>
#include <QList>

namespace fx {

namespace {

// One line of the file: its bytes as they stand on disk and its text.
struct Line {
    QByteArray raw;
    QString text;
};

// Lines split at CR LF, LF or CR. In code page 936 the bytes CR and LF never
// occur inside a double-byte character, so splitting the bytes is safe.
QList<Line> readLines(const QString &file)
{
    QList<Line> lines;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray bytes = f.readAll();
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArray raw = bytes.mid(start, end - start);
        lines.append({raw, fromGbk(raw)});
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

bool writeLines(const QString &file, const QList<Line> &lines)
{
    QByteArray out;
    for (const Line &l : lines) {
        out += l.raw;
        out += "\r\n";
    }
    return writeFileAtomic(file, out);
}

Line makeLine(const QString &text) { return {toGbk(text), text}; }

// True for a "[name]" line, with the name.
bool sectionLine(const QString &line, QString *name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

// Key of a "key=value" line, or an empty text for comments and other lines.
QString keyOf(const QString &line, QString *value = nullptr)
{
    if (line.trimmed().startsWith(QLatin1Char(';')))
        return QString();
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QString();
    if (value)
        *value = line.mid(eq + 1);
    return line.left(eq).trimmed();
}

QString stripQuotes(const QString &v)
{
    // The profile functions drop one pair of enclosing quotation marks.
    if (v.size() >= 2 && (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\'')))
        && v.endsWith(v[0]))
        return v.mid(1, v.size() - 2);
    return v;
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

QString ReadIni(const QString &file, const QString &section, const QString &key)
{
    const QList<Line> lines = readLines(file);
    bool inSection = false;
    for (const Line &line : lines) {
        QString name;
        if (sectionLine(line.text, &name)) {
            inSection = sameName(name, section.trimmed());
            continue;
        }
        if (!inSection)
            continue;
        QString value;
        const QString k = keyOf(line.text, &value);
        if (!k.isEmpty() && sameName(k, key.trimmed())) {
            const int nul = value.indexOf(QChar(0));
            if (nul >= 0)
                value.truncate(nul);
            return stripQuotes(value.trimmed()).trimmed();
        }
    }
    return QString();
}

bool WriteIni(const QString &file, const QString &section, const QString &key, const QString &value)
{
    // The value ends at its first NUL, as the profile functions see it.
    QString v = value;
    const int nul = v.indexOf(QChar(0));
    if (nul >= 0)
        v.truncate(nul);

    QList<Line> lines = readLines(file);
    int sectionStart = -1; // index of the section line
    int insertAt = -1;     // after the last non-empty line of the section
    for (int i = 0; i < lines.size(); ++i) {
        const QString &text = lines[i].text;
        QString name;
        if (sectionLine(text, &name)) {
            if (sectionStart >= 0)
                break;
            if (sameName(name, section.trimmed())) {
                sectionStart = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        const QString k = keyOf(text);
        if (!k.isEmpty() && sameName(k, key.trimmed())) {
            // The key keeps the spelling it has in the file; only this line changes.
            lines[i] = makeLine(k + QLatin1Char('=') + v);
            return writeLines(file, lines);
        }
        if (!text.trimmed().isEmpty())
            insertAt = i + 1;
    }
    if (sectionStart < 0) {
        if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
            lines.append(makeLine(QString()));
        lines.append(makeLine(QLatin1Char('[') + section.trimmed() + QLatin1Char(']')));
        lines.append(makeLine(key.trimmed() + QLatin1Char('=') + v));
    } else {
        lines.insert(insertAt, makeLine(key.trimmed() + QLatin1Char('=') + v));
    }
    return writeLines(file, lines);
}

} // namespace fx
