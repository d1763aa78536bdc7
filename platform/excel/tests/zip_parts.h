#pragma once
// The engine's tests look inside the .xlsx packages the engine writes, and
// build damaged ones from their parts.
#include <QFile>
#include <QMap>
#include <QString>
#include <gtest/gtest.h>
#include <zip.h>

namespace excel_test {

// Every part of a zip package by its name; empty when the file is no package.
inline QMap<QString, QByteArray> zipParts(const QString &path)
{
    QMap<QString, QByteArray> out;
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
        QByteArray data(qsizetype(st.size), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out.insert(QString::fromUtf8(st.name), data);
    }
    zip_discard(za);
    return out;
}

// Writes a zip package of the given parts.
inline void writeZip(const QString &path, const QMap<QString, QByteArray> &parts)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        zip_source_t *src = zip_source_buffer(za, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        zip_file_add(za, it.key().toUtf8().constData(), src, ZIP_FL_OVERWRITE);
    }
    ASSERT_EQ(zip_close(za), 0);
}

} // namespace excel_test
