#pragma once
// What the printing tests share: one application object, a scratch folder
// per test program under the build's test folder, and plan reports on pages.
#include "common/gbk.h"
#include "host/testing/test_files.h"
#include "platform/preview/page_model.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace printing_test {

inline QApplication &app()
{
    static int argc = 1;
    static char arg0[] = "printing_tests";
    static char *argv[] = {arg0, nullptr};
    // Never destroyed: the print support must not outlive it at exit.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

// folder/name under the test folder (the folder is made); name "" gives the
// folder. Each test gets its own folder, since ctest runs tests in parallel.
inline QString tmpPath(const QString &folder, const QString &name = QString())
{
    QString d = QStringLiteral(FX_TEST_TMP) + QLatin1Char('/') + folder;
    if (const auto *info = ::testing::UnitTest::GetInstance()->current_test_info())
        d += QLatin1Char('/') + QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.')
            + QString::fromLatin1(info->name());
    QDir().mkpath(d);
    return name.isEmpty() ? d : d + QLatin1Char('/') + name;
}

// Writes a plan report's lines (code page 936) to the path; the path.
inline QString writePlanFile(const QString &path, const QStringList &lines)
{
    EXPECT_TRUE(fx::writeGbkLines(path, lines));
    return path;
}

// Texts of a page other than its footer.
inline std::vector<fx::preview::TextItem> body(const fx::preview::Page &p)
{
    auto t = p.texts();
    if (!t.empty() && t.back().align == fx::preview::AlignFooter)
        t.pop_back();
    return t;
}

// The text of a PDF as pdftotext reads it (UTF-8, laid out as printed).
inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                          QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(fx::shelltest::kTestWaitMs)) << "pdftotext";
    EXPECT_EQ(p.exitCode(), 0) << "pdftotext " << pdf.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page `page` of a PDF rendered to PNG at 60 dots an inch beside it
// (<pdf>-<page>.png), for looking at.
inline void renderPdfPage(const QString &pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), pdf,
                                         pdf.chopped(4) + QStringLiteral("-") + QString::number(page)});
    EXPECT_TRUE(p.waitForFinished(fx::shelltest::kTestWaitMs)) << "pdftoppm";
}

} // namespace printing_test
