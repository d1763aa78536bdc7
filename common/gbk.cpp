#include "gbk.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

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
    text.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = fromGbk(f.readAll());
    return true;
}

bool writeFileAtomic(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool writeGbkFile(const QString &path, const QString &text)
{
    return writeFileAtomic(path, toGbk(text));
}

bool readGbkLines(const QString &path, QStringList &lines)
{
    lines.clear();
    QString text;
    if (!readGbkFile(path, text))
        return false;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (!text.isEmpty() || QFile(path).size() > 0)
        lines = text.split(QLatin1Char('\n'));
    return true;
}

bool writeGbkLines(const QString &path, const QStringList &lines)
{
    QString text;
    for (const QString &l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    return writeGbkFile(path, text);
}

} // namespace fx
