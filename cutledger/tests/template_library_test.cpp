// The template library: where it lies, records stored and read back, the
// lists in the order the records came, and texts with apostrophes.
#include "cutledger/modules/template_library.h"
#include "common/ini.h"
#include "common/vb.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

using cutledger::TemplateLibrary;
using cutledger::TemplateRecord;

class Library : public cltest::CutledgerTest {
protected:
    void SetUp() override
    {
        CutledgerTest::SetUp();
        QDir(pt).mkpath("lib");
        fx::db::Connection::open(pt + "/lib", "xltDb.mdb", fx::db::OpenMode::CreateIfMissing)
            .createMissingTables(fx::db::templateTables());
        fx::WriteIni(ini(), "Option", "Text1", "lib");
        fx::WriteIni(ini(), "Option", "Text2", "mdb"); // the quotation database's key: not the library's
    }
    TemplateRecord rec(const QString &series, const QString &name, const QVariant &bz = {})
    {
        return {0, series, name, QByteArray("BM") + name.toUtf8(), QByteArray("PK") + name.toUtf8(), bz};
    }
};

TEST_F(Library, LiesInTheFolderOfText1ResolvedAgainstTheInstallFolder)
{
    EXPECT_EQ(cutledger::templateLibraryFolder(pt), QDir(pt).filePath("lib"));
    fx::WriteIni(ini(), "Option", "Text1", pt + "/elsewhere");
    EXPECT_EQ(cutledger::templateLibraryFolder(pt), pt + "/elsewhere");
    EXPECT_THROW(TemplateLibrary::open(pt), fx::VbError); // no such folder
}

TEST_F(Library, RecordsComeBackAsStoredAndListsKeepTheOrderOfFirstRecords)
{
    TemplateLibrary lib = TemplateLibrary::open(pt);
    const qint64 first = lib.add(rec("90推拉", "C1515", QStringLiteral("两扇推拉")));
    lib.add(rec("50平开", "C0915", QString()));          // empty description: stored as Null
    lib.add(rec("90推拉", "C1815"));
    lib.add(rec("90推拉", "C1515", QStringLiteral("同名第二条")));   // a repeated pair is a new record
    lib.add(rec("O'Neil's", "it's", QStringLiteral("a'b")));  // apostrophes are characters

    EXPECT_EQ(lib.seriesNames(), QStringList({"90推拉", "50平开", "O'Neil's"}));
    EXPECT_EQ(lib.templateNames("90推拉"), QStringList({"C1515", "C1815"}));
    EXPECT_EQ(lib.templateNames("O'Neil's"), QStringList({"it's"}));
    EXPECT_EQ(lib.entries().size(), 5);
    EXPECT_EQ(lib.entries().at(3).name, "C1515");
    EXPECT_EQ(lib.templateIds("90推拉").size(), 3);

    const auto found = lib.find("90推拉", "C1515");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, first); // the first of the two
    EXPECT_EQ(found->bmp, QByteArray("BMC1515"));
    EXPECT_EQ(found->xls, QByteArray("PKC1515"));
    EXPECT_EQ(found->description.toString(), "两扇推拉");

    const auto casement = lib.find("50平开", "C0915");
    ASSERT_TRUE(casement);
    EXPECT_TRUE(casement->description.isNull());
    EXPECT_TRUE(lib.connection().scalar("SELECT COUNT(*) FROM data WHERE bz IS NULL").toInt() == 2);
    EXPECT_EQ(lib.find("O'Neil's", "it's")->description.toString(), "a'b");
    EXPECT_FALSE(lib.find("90推拉", "nothing"));
    EXPECT_FALSE(lib.record(9999));
}

TEST_F(Library, PickListsGiveEachValueOnceInTheOrderAdded)
{
    TemplateLibrary lib = TemplateLibrary::open(pt);
    lib.connection().execute("INSERT INTO xmName (xmName) VALUES ('滨江二期'), ('滨江一期'), ('滨江二期')");
    lib.connection().execute("INSERT INTO xcys (xcys) VALUES ('白色'), ('香槟色')");
    EXPECT_EQ(lib.projectNames(), QStringList({"滨江二期", "滨江一期"}));
    EXPECT_EQ(lib.colours(), QStringList({"白色", "香槟色"}));
}

// A new install's library: a few templates of the sample job, whose
// workbooks open with their pages and whose pictures load, and pick lists
// with entries for the page-information dialog.
TEST_F(Library, TheShippedLibraryHoldsStarterTemplatesAndPickLists)
{
    TemplateLibrary lib = TemplateLibrary::openFolder(FX_INSTALL_DIR "/mdb");
    EXPECT_EQ(lib.seriesNames(), QStringList({"90系列推拉窗", "50系列平开窗", "70系列推拉门"}));
    EXPECT_EQ(lib.templateNames("90系列推拉窗"), QStringList({"C1515 TC1 卧室推拉窗", "ZC3618 ZC1 客厅转角组合窗"}));
    EXPECT_FALSE(lib.projectNames().isEmpty());
    EXPECT_TRUE(lib.colours().contains("白色"));
    const auto corner = lib.find("90系列推拉窗", "ZC3618 ZC1 客厅转角组合窗");
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->description.toString(), "样板工程ZC3618,洞口3600×1800,2页");
    QImage picture;
    EXPECT_TRUE(picture.loadFromData(corner->bmp, "BMP"));
    QFile f(pt + "/corner.xlsx");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(corner->xls);
    f.close();
    fx::excel::Worksheet *sheet = excel.workbooks()->open(f.fileName(), true)->activeSheet();
    EXPECT_EQ(sheet->cells(1, 1).text(), "门窗立面");
    EXPECT_EQ(sheet->cells(36, 7).text(), "ZC3618");
    EXPECT_EQ(sheet->cells(69, 1).text(), "");
    // Item quantities still follow the window count of the list's first page.
    EXPECT_EQ(sheet->cells(3, 17).formula(), "=$I$2*1");
}

} // namespace
