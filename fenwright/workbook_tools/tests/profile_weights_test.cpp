// Profile weight formulas: weights from lcName of the quotation database in
// the folder of "Text2", looked up by bound code without regard to case, and
// the total-weight formulas beside them.
#include "page_fixture.h"

#include "common/vb.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/workbook_tools.h"
#include "platform/db/db.h"

#include <QDir>

using namespace fx::excel;
using namespace fenwright::pages;
using namespace wbtest;

namespace {

class ProfileWeights : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        const QString folder = pt + QStringLiteral("/报价库");
        QDir().mkpath(folder);
        fx::db::Connection db = fx::db::Connection::open(folder, QStringLiteral("newdb.mdb"), fx::db::OpenMode::CreateIfMissing);
        db.createMissingTables(fx::db::quotationTables());
        // Weights a list made by hand may hold besides numbers: none, an
        // empty text, a word, 0, and one that rounds to 0.
        const QList<std::pair<QString, QVariant>> rows = {
            {"KC-01", 1.2345678}, {"O'Neil-7", 0.5}, {"DUP", 1.1},   {"DUP", 2.2},    {"NUL", QVariant()},
            {"KC-02", 0.75},      {"EMPTY", ""},     {"WORD", "待定"}, {"ZERO", 0.0}, {"TINY", 0.0004}};
        int id = 0;
        for (const auto &[code, weight] : rows)
            db.execute(QStringLiteral("INSERT INTO lcName (编号, 代号, 线重) VALUES (?, ?, ?)"),
                       {++id, code, weight.isValid() ? weight : QVariant(QMetaType(QMetaType::Double))});
        db.close();
        setSetting("Option", "Text2", folder);
    }
    // Profile rows from page row 3 on: code, length and quantity.
    static void rows(Worksheet &s, int top, const QList<std::tuple<QString, QVariant, QVariant>> &items)
    {
        for (int i = 0; i < items.size(); ++i) {
            const int r = top + 2 + i;
            s.cells(r, colN).setValue(QStringLiteral("型材"));
            s.cells(r, colO).setValue(std::get<0>(items[i]));
            s.cells(r, colP).setValue(std::get<1>(items[i]));
            s.cells(r, colQ).setValue(std::get<2>(items[i]));
        }
    }
};

} // namespace

TEST_F(ProfileWeights, WeightsAndFormulasOfTheFirstTenRows)
{
    Workbook *book = newBook();
    Worksheet &s = *book->sheet(1);
    writePages(s, {page("C1", 0)});   // the count test does not apply
    rows(s, 1, {{"KC-01", 1200, 4}, {" o'neil-7 ", 1000, 2}, {"dup", 1000, 1}, {"MISSING", 1000, 1}, {"kc-02", 100, 1},
                {"kc-02", 100, 1}, {"kc-02", 100, 1}, {"kc-02", 100, 1}, {"kc-02", 100, 1}, {"kc-02", 100, 1},
                {"kc-02", 100, 1}});
    s.cells(6, colT).setFormula(QStringLiteral("=1+1"));

    fenwright::state().errors.clear();
    fenwright::LookupProfileWeights(2);

    struct Row { int row; QVariant weight; QString formula; };
    const QList<Row> expected = {
        {3, 1.235, "=S3*P3*Q3/1000"}, {4, 0.5, "=S4*P4*Q4/1000"},     {5, 1.1, "=S5*P5*Q5/1000"},
        {6, QVariant(), ""},          {12, 0.75, "=S12*P12*Q12/1000"}, {13, QVariant(), ""},
    };
    for (const Row &e : expected) {
        EXPECT_EQ(s.cellValue(e.row, colS), e.weight) << e.row;
        EXPECT_EQ(s.cells(e.row, colT).hasFormula() ? s.cells(e.row, colT).formula() : QString(), e.formula) << e.row;
    }
    EXPECT_DOUBLE_EQ(s.cellValue(3, colT).toDouble(), 5.928);
    // The code without a weight lost its earlier total (=1+1) and is named.
    EXPECT_FALSE(s.cellValue(6, colT).isValid());
    EXPECT_TRUE(fenwright::state().errors.wtErr.endsWith("中,第6行主材代号MISSING在报价数据库中没有线重,线重和重量已清空!"))
        << fenwright::state().errors.wtErr.toStdString();
    EXPECT_EQ(fenwright::state().errors.notes,
              QStringList{"主材线重检索:报价数据库中没有以下代号的线重,其线重和重量单元格已清空:MISSING"});
}

// A weight no total can be computed from (none, an empty text, a word, 0 or
// one that rounds to 0) is no weight: both cells are emptied, a total
// written earlier included, and the code is named once; a row without a code
// is logged by its row and named nowhere else.
TEST_F(ProfileWeights, AWeightThatIsNoUsableNumberCountsAsMissing)
{
    Workbook *book = newBook();
    Worksheet &s = *book->sheet(1);
    writePages(s, {page("C1")});
    rows(s, 1, {{"NUL", 1000, 1}, {"EMPTY", 1000, 1}, {"WORD", 1000, 1}, {"ZERO", 1000, 1}, {"TINY", 1000, 1},
                {"", 1000, 1}, {"zero", 1000, 2}, {"KC-02", 1000, 2}});
    for (int r = 3; r <= 10; ++r) {
        s.cells(r, colS).setValue(9.9);
        s.cells(r, colT).setFormula(QStringLiteral("=S%1*P%1*Q%1/1000").arg(r));
    }

    fenwright::state().errors.clear();
    fenwright::LookupProfileWeights(2);

    for (int r = 3; r <= 9; ++r) {
        EXPECT_FALSE(s.cellValue(r, colS).isValid()) << r;
        EXPECT_FALSE(s.cells(r, colT).hasFormula()) << r;
        EXPECT_FALSE(s.cellValue(r, colT).isValid()) << r;
    }
    EXPECT_EQ(s.cellValue(10, colS), QVariant(0.75));
    EXPECT_DOUBLE_EQ(s.cellValue(10, colT).toDouble(), 1.5);
    const QStringList log = fenwright::state().errors.wtErr.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 7) << fenwright::state().errors.wtErr.toStdString();
    EXPECT_TRUE(log[0].endsWith("中,第3行主材代号NUL在报价数据库中没有线重,线重和重量已清空!")) << log[0].toStdString();
    EXPECT_TRUE(log[5].endsWith("中,第8行没有主材代号,线重和重量已清空!")) << log[5].toStdString();
    EXPECT_TRUE(log[6].endsWith("中,第9行主材代号zero在报价数据库中没有线重,线重和重量已清空!")) << log[6].toStdString();
    // Each code once, as the rows wrote it; no empty item for the row without a code.
    EXPECT_EQ(fenwright::state().errors.notes,
              QStringList{"主材线重检索:报价数据库中没有以下代号的线重,其线重和重量单元格已清空:NUL、EMPTY、WORD、ZERO、TINY"});
}

TEST_F(ProfileWeights, ABlankLengthEndsThePage)
{
    Workbook *book = newBook();
    Worksheet &s = *book->sheet(1);
    writePages(s, {page("C1")});
    rows(s, 1, {{"KC-01", 1000, 1}, {"KC-01", 1000, 1}, {"KC-01", QVariant(), 1}, {"KC-01", 1000, 1}});
    fenwright::LookupProfileWeights(1);
    EXPECT_EQ(s.cellValue(4, colS), QVariant(1.235));
    EXPECT_FALSE(s.cellValue(5, colS).isValid());
    EXPECT_FALSE(s.cellValue(6, colS).isValid());
    EXPECT_FALSE(s.cells(6, colT).hasFormula());
}

TEST_F(ProfileWeights, ScopeThreeFromTheActivePageOn)
{
    Workbook *book = newBook();
    Worksheet &s = *book->sheet(1);
    Page third = page("C1");
    third.marker.clear();   // column A is not tested in this scope
    writePages(s, {page("C1"), page("C1"), third, page("C2"), page("")});
    for (int top : {1, 35, 69, 103})
        rows(s, top, {{"KC-02", 1000, 1}});
    s.cells(50, 3).select();
    fenwright::LookupProfileWeights(3);
    EXPECT_FALSE(s.cellValue(3, colS).isValid());
    EXPECT_EQ(s.cellValue(37, colS), QVariant(0.75));
    EXPECT_EQ(s.cellValue(71, colS), QVariant(0.75));
    EXPECT_FALSE(s.cellValue(105, colS).isValid());

    // A blank window number: nothing.
    s.cells(140, 3).select();
    fenwright::LookupProfileWeights(3);
    EXPECT_FALSE(s.cellValue(105, colS).isValid());
}

TEST_F(ProfileWeights, AMissingDatabaseEndsTheJob)
{
    Workbook *book = newBook();
    writePages(*book->sheet(1), {page("C1")});
    setSetting("Option", "Text2", pt + QStringLiteral("/没有"));
    EXPECT_THROW(fenwright::LookupProfileWeights(2), fx::VbError);
    setSetting("Option", "Text2", pt);   // the folder exists, newdb.mdb does not
    EXPECT_THROW(fenwright::LookupProfileWeights(2), fx::VbError);
    EXPECT_FALSE(book->sheet(1)->cellValue(3, colS).isValid());
}
