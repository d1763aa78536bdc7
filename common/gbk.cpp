/*
 * Converts between QString text and GBK bytes, and reads and writes whole files and line lists in
 * that encoding. Reads go through readGbkFile and fromGbk; writes go writeGbkLines, writeGbkFile,
 * toGbk, then writeFileAtomic, which hands the bytes to replaceFileBytes and turns its errno into
 * a Chinese message. writeFileOrThrow wraps writeFileAtomic and raises VbError 75 with that
 * message.
 */
#include "gbk.h"
#include "paths.h"
#include "save_file.h"
#include "vb.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>

namespace fx {

QByteArray toGbk(const QString &text)
{
    QStringEncoder enc("GBK");
    QByteArray out = enc.encode(text);
    return out;
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder dec("GBK");
    QString out = dec.decode(bytes);
    return out;
}

// Stateless: a text that ends inside a character does not carry its lead
// byte into the next one.
GbkDecoder::GbkDecoder() : m_decoder("GBK", QStringConverter::Flag::Stateless) {}

QString GbkDecoder::operator()(QByteArrayView bytes)
{
    return m_decoder.decode(bytes);
}

bool readGbkFile(const QString &path, QString &text)
{
    // Cleared first, so a file that cannot be opened leaves the text empty.
    text.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = fromGbk(f.readAll());
    return true;
}

bool writeFileAtomic(const QString &path, const QByteArray &bytes, QString *error)
{
    // Taken before the replace, so the message's last sentence can say either that the old file is
    // unchanged or that the file was not written.
    const bool existed = QFileInfo::exists(path);
    const int e = replaceFileBytes(path, bytes);
    if (e != 0 && error)
        *error = QStringLiteral("无法写入文件“%1”：%2。%3")
                     .arg(shownPath(path),
                          e == EACCES && isReadOnlyFile(path) ? QStringLiteral("文件是只读的") : saveErrorReason(e),
                          existed ? QStringLiteral("原来的文件保持不变。") : QStringLiteral("文件没有写成。"));
    return e == 0;
}

void writeFileOrThrow(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!writeFileAtomic(path, bytes, &error))
        throw VbError(75, error);
}

bool writeGbkFile(const QString &path, const QString &text, QString *error)
{
    return writeFileAtomic(path, toGbk(text), error);
}

bool readGbkLines(const QString &path, QStringList &lines)
{
    lines.clear();
    QString text;
    if (!readGbkFile(path, text))
        return false;
    // CR LF is replaced before lone CR, so "a\r\nb" becomes "a\nb" and not "a\n\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // An empty file yields no lines. A file holding only "\r\n" becomes "" after the chop, but its
    // size is above zero, so it yields one empty line.
    if (!text.isEmpty() || QFile(path).size() > 0)
        lines = text.split(QLatin1Char('\n'));
    return true;
}

bool writeGbkLines(const QString &path, const QStringList &lines, QString *error)
{
    QString text;
    for (const QString &l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    return writeGbkFile(path, text, error);
}

} // namespace fx
