#pragma once
// Code page 936 (GBK) text on disk: the one place where the suite converts
// between its QString texts and the bytes of INI, report, data and log files.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace fx {

QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);

// Decodes many short texts (the lines of a large data file) with one
// converter instead of one each; every text is decoded on its own.
class GbkDecoder {
public:
    GbkDecoder();
    QString operator()(QByteArrayView bytes);

private:
    QStringDecoder m_decoder;
};

// Whole-file read; false when the file cannot be opened (text left empty).
bool readGbkFile(const QString &path, QString &text);
// Whole-file write, atomic (temporary file in the same folder, then rename).
// *error (when given) names the file and the reason of a failure.
bool writeGbkFile(const QString &path, const QString &text, QString *error = nullptr);

// Lines split at CR LF, LF or CR; a final line break does not add an empty line.
bool readGbkLines(const QString &path, QStringList &lines);
// Every line is followed by CR LF.
bool writeGbkLines(const QString &path, const QStringList &lines, QString *error = nullptr);

// Writes raw bytes atomically (temporary file beside the target, then rename;
// see save_file.h). False when the file could not be written whole: the old
// file is kept byte for byte and *error (when given) says so in words, naming
// the file and the reason ("磁盘已满" ...).
bool writeFileAtomic(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// The same; a failure throws VbError 75 with that text.
void writeFileOrThrow(const QString &path, const QByteArray &bytes);

} // namespace fx
