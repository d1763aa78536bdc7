// The template library: where it lies, records stored and read back, the
// lists in the order the records came, and texts with apostrophes.
#include "cutledger/modules/template_library.h"
#include "common/ini.h"
#include "common/vb.h"
#include "test_support.h"

#include <QDir>
#include <QFile>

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

} // namespace
