/*
 * Tests the .docx writer by building documents, saving them into a test folder and reading the
 * saved zip back entry by entry with libzip. The first test follows typed text, a picture, a font
 * and margins into the package's parts and into word/document.xml. The second checks the default
 * A4 page with 2 cm side margins without saving. The third checks that a missing file or a text
 * file named .wmf is refused as a picture, that a placeable metafile header is taken as WMF, and
 * that saving into a missing folder fails.
 */
#include "platform/word/docx_writer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <zip.h>

using fx::word::Document;

namespace {

// The test's scratch folder under FX_TEST_TMP, made when absent; the result of mkpath is not
// checked, so a failure only shows when a later write fails.
QString tmpDir()
{
    QString d = QStringLiteral(FX_TEST_TMP) + QStringLiteral("/word");
    QDir().mkpath(d);
    return d;
}

// Entry name -> bytes of a zip file.
std::map<QString, QByteArray> readZip(const QString &path)
{
    // Each entry is read whole into a buffer sized from zip_stat's size. A file that will not open
    // gives an empty map, so the callers' EXPECTs fail one by one instead of the test crashing.
    std::map<QString, QByteArray> out;
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
        QByteArray b(qsizetype(st.size), '\0');
        zip_fread(f, b.data(), st.size);
        zip_fclose(f);
        out[QString::fromUtf8(st.name)] = b;
    }
    zip_close(za);
    return out;
}

} // namespace

TEST(Docx, CalculationStyleDocumentWithTextPictureFontAndMargins)
{
    const QString png = tmpDir() + QStringLiteral("/xc.png");
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(png));

    Document doc;
    doc.typeText(QStringLiteral("一、门窗承受荷载计算\r"));
    doc.typeText(QStringLiteral("Wk=βgz·μs·μz·w0 <kN/m^2> & \"x\"\r"));
    doc.typeText(QStringLiteral("(3).选用型材的截面特性:\r"));
    // The size checked at the wp:extent line is this size in EMU, 12700 per point: 278.65 × 12700
    // = 3538855 and 170.1 × 12700 = 2160270.
    ASSERT_TRUE(doc.addPicture(png, 278.65f, 170.1f));
    // The document starts with one empty paragraph and each CR starts a new one: three typed
    // lines, the paragraph holding the picture, the empty one between these CRs and the one after
    // the last CR make six.
    doc.typeText(QStringLiteral("\r\r"));
    doc.setFont(QStringLiteral("宋体"), 14);
    auto &ps = doc.pageSetup();
    // 60 points at 20 twips per point give the 1200 checked in w:pgMar.
    ps.topMargin = ps.bottomMargin = ps.leftMargin = ps.rightMargin = 60;
    EXPECT_EQ(doc.paragraphCount(), 6);
    EXPECT_EQ(doc.paragraphText(1), QStringLiteral("Wk=βgz·μs·μz·w0 <kN/m^2> & \"x\""));
    EXPECT_EQ(doc.paragraphText(4), QString()); // an empty line stays an empty paragraph

    const QString path = tmpDir() + QStringLiteral("/calc.docx");
    QString error;
    ASSERT_TRUE(doc.save(path, &error)) << error.toStdString();
    auto parts = readZip(path);
    for (const char *name : {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml",
                             "word/_rels/document.xml.rels", "word/media/image1.png"})
        EXPECT_TRUE(parts.count(QString::fromLatin1(name))) << name;
    const QString xml = QString::fromUtf8(parts[QStringLiteral("word/document.xml")]);
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:pgMar w:top=\"1200\" w:right=\"1200\" w:bottom=\"1200\" w:left=\"1200\"")));
    // The text's <, >, & and " must appear escaped in the XML.
    EXPECT_TRUE(xml.contains(QStringLiteral("&lt;kN/m^2&gt; &amp; &quot;x&quot;")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<wp:extent cx=\"3538855\" cy=\"2160270\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("w:eastAsia=\"宋体\"")));
    // w:sz counts half-points, so 14 points is 28.
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:sz w:val=\"28\"/>")));
    // Six bare <w:p> tags, one per paragraph, matching paragraphCount.
    EXPECT_EQ(xml.count(QStringLiteral("<w:p>")), 6);
    EXPECT_TRUE(parts[QStringLiteral("[Content_Types].xml")].contains("image/png"));
    // The picture's bytes go into the package as they are, so they still start with the PNG
    // signature.
    EXPECT_EQ(parts[QStringLiteral("word/media/image1.png")].left(4), QByteArray("\x89PNG"));
}

TEST(Docx, EmptyDocumentWithTwoCentimetreSideMargins)
{
    Document doc;
    doc.pageSetup().leftMargin = fx::word::centimetersToPoints(2.0);
    doc.pageSetup().rightMargin = fx::word::centimetersToPoints(2.0);
    const QString xml = QString::fromUtf8(doc.documentXml());
    // 2 cm = 56.69 points = 1134 twips; top and bottom keep the default 2.54 cm.
    EXPECT_TRUE(xml.contains(QStringLiteral("w:top=\"1440\" w:right=\"1134\" w:bottom=\"1440\" w:left=\"1134\"")));
    // The default 595.3 × 841.9 points become 11906 × 16838 twips.
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:pgSz w:w=\"11906\" w:h=\"16838\"/>")));
    // A new document already holds one empty paragraph.
    EXPECT_EQ(doc.paragraphCount(), 1);
}

TEST(Docx, RefusesMissingOrUnknownPicturesAndUnwritablePaths)
{
    Document doc;
    QString error;
    EXPECT_FALSE(doc.addPicture(tmpDir() + QStringLiteral("/none.wmf"), 10, 10, &error));
    const QString txt = tmpDir() + QStringLiteral("/not-a-picture.wmf");
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text");
    f.close();
    // A .wmf name is not enough: a file whose bytes are plain text is refused.
    EXPECT_FALSE(doc.addPicture(txt, 10, 10, &error));
    // A placeable metafile header is accepted as WMF.
    QFile w(tmpDir() + QStringLiteral("/xc.wmf"));
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    w.write(QByteArray("\xd7\xcd\xc6\x9a", 4) + QByteArray(40, '\0'));
    w.close();
    EXPECT_TRUE(doc.addPicture(w.fileName(), 10, 10, &error));
    // save makes no folders, so a path under a missing folder fails.
    EXPECT_FALSE(doc.save(tmpDir() + QStringLiteral("/missing/folder/a.docx"), &error));
    ASSERT_TRUE(doc.save(tmpDir() + QStringLiteral("/wmf.docx"), &error));
    auto parts = readZip(tmpDir() + QStringLiteral("/wmf.docx"));
    // The media part is named after the picture's number and its extension.
    EXPECT_TRUE(parts.count(QStringLiteral("word/media/image1.wmf")));
    EXPECT_TRUE(parts[QStringLiteral("[Content_Types].xml")].contains("image/x-wmf"));
}
