#include "ini.h"
#include "common/paths.h"
#include "gbk.h"
#include "save_file.h"
#include "vb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx {

namespace {

void forget(const QString &file); // drops a file's parsed values before it is written

// One line of the file: its bytes as they stand on disk and its text.
struct Line {
    QByteArray raw;
    QString text;
};

// The lines of a file and how its text is written: code page 936, or UTF-8
// when the file starts with UTF-8's byte-order mark (a file saved so by an
// editor is read as what it is, not taken for one without the keys).
struct IniText {
    bool utf8 = false;
    QList<Line> lines;
};

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// Lines split at CR LF, LF or CR. In code page 936 and UTF-8 the bytes CR
// and LF never occur inside a character, so splitting the bytes is safe.
IniText readLines(const QString &file)
{
    IniText text;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return text;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith(kUtf8Mark)) {
        text.utf8 = true;
        bytes.remove(0, kUtf8Mark.size());
    }
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArray raw = bytes.mid(start, end - start);
        text.lines.append({raw, text.utf8 ? QString::fromUtf8(raw) : fromGbk(raw)});
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return text;
}

bool writeLines(const QString &file, const IniText &text)
{
    QByteArray out = text.utf8 ? kUtf8Mark : QByteArray();
    for (const Line &l : text.lines) {
        out += l.raw;
        out += "\r\n";
    }
    forget(file);
    QString error;
    if (!writeFileAtomic(file, out, &error))
        throw VbError(75, QStringLiteral("设置没有保存。") + error);
    return true;
}

// A new line in the file's own encoding.
Line makeLine(const QString &text, bool utf8) { return {utf8 ? text.toUtf8() : toGbk(text), text}; }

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

namespace {

// A file read once and kept while it stays the same on disk: every value by
// folded section and key, the first of each as a search from the top finds it.
// Reading many keys costs one pass over the file, not one pass a key.
struct ParsedFile {
    struct stat st {};
    QHash<QString, QHash<QString, QString>> values;
};

bool sameStat(const struct stat &a, const struct stat &b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

QMutex g_cacheLock;
QHash<QString, std::shared_ptr<const ParsedFile>> g_cache;
constexpr int kCachedFiles = 16;

QString fold(const QString &name) { return name.trimmed().toCaseFolded(); }

std::shared_ptr<const ParsedFile> parsedFile(const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    const QString key = QFileInfo(file).absoluteFilePath();
    {
        QMutexLocker lock(&g_cacheLock);
        auto it = g_cache.constFind(key);
        if (it != g_cache.constEnd() && sameStat(it.value()->st, st))
            return it.value();
    }
    auto parsed = std::make_shared<ParsedFile>();
    parsed->st = st;
    QHash<QString, QString> *section = nullptr;
    for (const Line &line : readLines(file).lines) {
        QString name;
        if (sectionLine(line.text, &name)) {
            section = &parsed->values[fold(name)];
            continue;
        }
        if (!section)
            continue;
        QString value;
        const QString k = keyOf(line.text, &value);
        if (k.isEmpty())
            continue;
        const QString fk = fold(k);
        if (section->contains(fk))
            continue;
        const int nul = value.indexOf(QChar(0));
        if (nul >= 0)
            value.truncate(nul);
        section->insert(fk, stripQuotes(value.trimmed()).trimmed());
    }
    QMutexLocker lock(&g_cacheLock);
    if (g_cache.size() >= kCachedFiles)
        g_cache.clear();
    g_cache.insert(key, parsed);
    return parsed;
}

void forget(const QString &file)
{
    QMutexLocker lock(&g_cacheLock);
    g_cache.remove(QFileInfo(file).absoluteFilePath());
}

} // namespace

QString ReadIni(const QString &file, const QString &section, const QString &key)
{
    const auto parsed = parsedFile(file);
    if (!parsed)
        return QString();
    const auto s = parsed->values.constFind(fold(section));
    if (s == parsed->values.constEnd())
        return QString();
    return s.value().value(fold(key));
}

QString IniValueError(const QString &file, const QString &section, const QString &key, const QString &value,
                      const QString &problem)
{
    // An empty value is often no value at all: the file or the key is
    // missing. That is the whole fault; what the empty text failed as (a
    // type mismatch) would only puzzle.
    if (value.isEmpty()) {
        const auto parsed = parsedFile(file);
        if (!parsed)
            return QStringLiteral("找不到设置文件“%1”，读不到 [%2] 的 %3").arg(fx::shownPath(file), section, key);
        const auto s = parsed->values.constFind(fold(section));
        if (s == parsed->values.constEnd() || !s.value().contains(fold(key)))
            return QStringLiteral("设置文件“%1”中没有 [%2] 的 %3").arg(fx::shownPath(file), section, key);
    }
    return QStringLiteral("设置文件“%1”中 [%2] 的 %3 的值“%4”不能使用：%5")
        .arg(fx::shownPath(file), section, key,
             value.size() > 260 ? value.left(260) + QStringLiteral("…") : value, problem);
}

bool WriteIni(const QString &file, const QString &section, const QString &key, const QString &value)
{
    // The value ends at its first NUL, as the profile functions see it.
    QString v = value;
    const int nul = v.indexOf(QChar(0));
    if (nul >= 0)
        v.truncate(nul);

    const FileWriteTurn turn(file);
    // A file that is there but cannot be read is not rewritten from nothing.
    if (QFileInfo::exists(file) && !QFile(file).open(QIODevice::ReadOnly))
        throw VbError(75, QStringLiteral("设置没有保存：无法读取设置文件“%1”。").arg(fx::shownPath(file)));
    IniText read = readLines(file);
    QList<Line> &lines = read.lines;
    auto makeLine = [&](const QString &text) { return fx::makeLine(text, read.utf8); };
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
            return writeLines(file, read);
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
    return writeLines(file, read);
}

} // namespace fx
