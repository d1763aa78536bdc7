/*
 * Gives each test an empty folder of its own under the test temp directory, named by suite and
 * test, holding a database whose quotation tables and views are created if missing. SetUp must run
 * before path, rows or the byte helpers, since all of them build on folder and conn;
 * freshProgramState then resets the program's shared state and points cs.ini at mdb/.
 */
#pragma once
// A program folder of its own for each test: cs.ini pointing at mdb/, the
// background picture, and an empty quotation database in mdb/.
#include "common/gbk.h"
#include "common/ini.h"
#include "platform/db/db.h"
#include "stockvault/ui/main_form.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace stockvault::test {

inline QApplication &app()
{
    // The arguments are static because QApplication keeps references to argc and argv, which must
    // outlive it; the application itself is never deleted, so every test in the process shares it.
    static int argc = 1;
    static char name[] = "stockvault_tests";
    static char *argv[] = {name, nullptr};
    static auto *a = new QApplication(argc, argv);
    return *a;
}

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = QStringLiteral(FX_TEST_TMP "/stockvault/%1_%2")
                     .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()));
        // Removing first drops whatever an earlier run of the same test left, so each run starts
        // empty.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/mdb")));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/pic")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/pic/1.jpg"), path(QStringLiteral("pic/1.jpg"))));
        conn = fx::db::Connection::open(path(QStringLiteral("mdb")), QStringLiteral("newdb.mdb"),
                                        fx::db::OpenMode::CreateIfMissing);
        conn.createMissingTables(fx::db::quotationTables());
        conn.createMissingViews(fx::db::quotationViews());
    }
    void TearDown() override { conn.close(); }

    // The program's state as at its start, with cs.ini pointing its database
    // at this folder's mdb/.
    void freshProgramState()
    {
        shared().MyConn.reset();
        shared() = SharedState{};
        ASSERT_TRUE(fx::WriteIni(path(QStringLiteral("cs.ini")), QStringLiteral("sysPath"), QStringLiteral("path1"),
                                 path(QStringLiteral("mdb"))));
    }

    QString path(const QString &relative) const { return folder + QLatin1Char('/') + relative; }

    // A failed open ends only this helper through ASSERT_TRUE, not the calling test body.
    void writeBytes(const QString &relative, const QByteArray &bytes) const
    {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readBytes(const QString &relative) const
    {
        QFile f(path(relative));
        // A missing or unreadable file reads as an empty array, the same as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The rows of a table, fields joined by "|", Null as "<null>".
    QStringList rows(const QString &table)
    {
        QStringList out;
        // Ordering by rowid keeps the row order independent of how the query is planned.
        QSqlQuery q = conn.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
        while (q.next()) {
            QStringList f;
            for (int c = 0; c < q.record().count(); ++c)
                f << (q.value(c).isNull() ? QStringLiteral("<null>") : q.value(c).toString());
            out << f.join(QLatin1Char('|'));
        }
        return out;
    }

    QString folder;
    fx::db::Connection conn;
};

} // namespace stockvault::test
