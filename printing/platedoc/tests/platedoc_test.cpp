/*
 * Runs startDocument against a fresh scratch program folder. With no plan it must stop with a
 * message; otherwise each call makes the next numbered document and asks the scripted UI to open
 * it. The first document's XML is read back from the docx to check the side margins.
 */
#include "platform/ui/scripted_ui.h"
#include "printing/platedoc/start_document.h"

#include "printing/common/tests/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <zip.h>

namespace {
using printing_test::app;
QString folder() { return printing_test::tmpPath(QStringLiteral("platedoc")); }

// Reads word/document.xml out of the docx with libzip; an archive that will not open, or one
// without that entry, gives an empty array.
QByteArray documentXml(const QString &docx)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(docx).constData(), ZIP_RDONLY, &err);
    if (!za)
        return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(za, "word/document.xml", 0, &st) == 0) {
        zip_file_t *f = zip_fopen(za, "word/document.xml", 0);
        out.resize(qsizetype(st.size));
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    zip_close(za);
    return out;
}
} // namespace

TEST(Platedoc, NewDocumentBesideThePlanWithTwoCentimetreSideMargins)
{
    app();
    // Removing the folder first makes the numbering start again at 文档1.
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder() + QStringLiteral("/temp"));
    const QString defaultPlan = platedoc::defaultSheetPlan(folder());
    EXPECT_EQ(defaultPlan, folder() + QStringLiteral("/temp/temp1.bxt"));
    fx::ScopedScriptedUi s;

    // No default plan: the program stops before any document is made.
    EXPECT_EQ(platedoc::startDocument(QString(), folder()), QString());
    EXPECT_EQ(s.ui.transcript(), QStringList{QStringLiteral("msgbox 系统提示 | 当前错误:文件未找到 -> OK")});

    QFile plan(defaultPlan);
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write("inside\r\n");
    plan.close();
    const QString other = folder() + QStringLiteral("/mine.bxt");
    QFile::copy(defaultPlan, other);

    s.ui.clearTranscript();
    // No command line, a path that does not exist, a quoted path: each gives a
    // new document; an earlier one is never replaced.
    const QString d1 = platedoc::startDocument(QString(), folder());
    // A path that does not exist falls back to the default plan, so it still gives a document.
    const QString d2 = platedoc::startDocument(folder() + QStringLiteral("/none.bxt"), folder());
    const QString d3 = platedoc::startDocument(QLatin1Char('"') + other + QLatin1Char('"'), folder());
    EXPECT_EQ(d1, folder() + QStringLiteral("/temp/文档1.docx"));
    EXPECT_EQ(d2, folder() + QStringLiteral("/temp/文档2.docx"));
    EXPECT_EQ(d3, folder() + QStringLiteral("/temp/文档3.docx"));
    const QStringList expected = {QStringLiteral("open-document ") + d1, QStringLiteral("open-document ") + d2,
                                  QStringLiteral("open-document ") + d3};
    EXPECT_EQ(s.ui.transcript(), expected);
    const QString xml = QString::fromUtf8(documentXml(d1));
    // 1134 twips is 2 cm (2 / 2.54 × 1440 ≈ 1133.9); top and bottom stay at 1440, one inch.
    EXPECT_TRUE(xml.contains(QStringLiteral("w:top=\"1440\" w:right=\"1134\" w:bottom=\"1440\" w:left=\"1134\"")))
        << xml.toStdString();

    // No program for the document: it is kept and the user is told its path.
    s.ui.clearTranscript();
    // The scripted UI now reports that no program opens documents.
    s.ui.documentOpens = [](const QString &) { return false; };
    const QString d4 = platedoc::startDocument(QString(), folder());
    EXPECT_EQ(d4, folder() + QStringLiteral("/temp/文档4.docx"));
    EXPECT_TRUE(QFile::exists(d4));
    // The message follows the open attempt in the transcript and names the path with native
    // separators.
    EXPECT_EQ(s.ui.transcript().value(1), QStringLiteral("msgbox 系统提示 | 文档已保存到") + QDir::toNativeSeparators(d4)
                                              + QStringLiteral(",但没有可以打开它的程序。 -> OK"));
}
