/*
 * Each test's SetUp rebuilds a folder named after its suite and test under the test temporary
 * directory, copies in the shipped files and two diagram pictures, points the program at the
 * folder with setProgramFolder and resets the shared pub() state. Every test therefore starts from
 * the shipped files and carries no state over from an earlier one. The readers give the GBK lines
 * of a file in that folder or in the program's scratch folder.
 */
#pragma once
// A program folder of its own for each test: temp\, mdb\ with a copy of the
// shipped jscs.mdb, and the shipped info.ini.
#include "common/gbk.h"
#include "sashmill/core/pub_function.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace sashmill::test {

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = QStringLiteral(FX_TEST_TMP "/sashmill/%1_%2").arg(QString::fromLatin1(info->test_suite_name()),
                                                                  QString::fromLatin1(info->name()));
        folder.replace(QLatin1Char('/'), QLatin1Char('/'));
        // Cleared first, so that files left by an earlier run of the same test do not carry over.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/temp")));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/mdb")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/mdb/jscs.mdb"), folder + QStringLiteral("/mdb/jscs.mdb")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/info.ini"), folder + QStringLiteral("/info.ini")));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/image")));
        for (const QString &diagram : {QStringLiteral("/image/1.jpg"), QStringLiteral("/image/2.jpg")})
            ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR) + diagram, folder + diagram));
        // Made writable by the owner, because the tests change the library and info.ini through
        // the program.
        QFile::setPermissions(folder + QStringLiteral("/mdb/jscs.mdb"), QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(folder + QStringLiteral("/info.ini"), QFile::ReadOwner | QFile::WriteOwner);
        setProgramFolder(folder);
        pub() = PubState{};
    }

    QString path(const QString &relative) const { return folder + QLatin1Char('/') + relative; }

    QStringList lines(const QString &relative) const
    {
        QStringList out;
        fx::readGbkLines(path(relative), out);
        return out;
    }
    // A report of the program's own scratch folder (scratchPath).
    QStringList scratchLines(const QString &name) const
    {
        QStringList out;
        fx::readGbkLines(scratchPath(name), out);
        return out;
    }

    QString folder;
};

} // namespace sashmill::test
