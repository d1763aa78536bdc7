// The catalogue builder and the system data file that the build ships.
#include "alloydex/core/data_files.h"
#include "alloydex/core/metal_factory.h"
#include "sample_data.h"
#include "scratch_files.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace alloydex;
using alloydex::test::G;
using alloydex::test::writeFile;

namespace {

// Each test passes its own name, so their scratch folders stay apart under this file's group name.
QString tmpDir(const char *name) { return test::scratchDir("alloydex_factory", name); }

QStringList nonEmptyLines(const QString &path)
{
    QFile f(path);
    // EXPECT_TRUE does not stop the test, so an unreadable file yields an empty list and the
    // row-count comparison then fails with the path shown.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QStringList out;
    // Only counted, never shown, so Latin-1 decoding loses nothing that matters here.
    for (const QByteArray &l : SplitLines(f.readAll()))
        if (!l.trimmed().isEmpty())
            out << QString::fromLatin1(l);
    return out;
}

// The data file built into the install folder.
HandbookData &shipped()
{
    // Function-local statics: the shipped file is read once per test run and the same object is
    // shared by every test that calls shipped(), so values a test sets on it (as the weight test
    // does on P, L and variables) stay set for later tests.
    static HandbookData d;
    static const bool loaded = d.LoadDataFile(QStringLiteral(FX_INSTALL_DIR "/Alloydex.Dat"), SystemFile);
    // Checked on every call, so each test that uses the data reports a failed load.
    EXPECT_TRUE(loaded);
    return d;
}

} // namespace

TEST(Factory, SplitFields)
{
    using F = QList<QByteArray>;
    // Fields are separated by ";"; a trailing ";" gives an empty last field.
    EXPECT_EQ(TMetalFactory::SplitFields("6;0.222;"), (F{"6", "0.222", ""}));
    EXPECT_EQ(TMetalFactory::SplitFields("6;0.222"), (F{"6", "0.222"}));
    // Spaces also split fields outside quotes, and a space before ";" does not add a field.
    EXPECT_EQ(TMetalFactory::SplitFields(" a b;c ;"), (F{"a", "b", "c", ""}));
    // Quotes keep spaces inside a field, and a doubled quote stands for one quote.
    EXPECT_EQ(TMetalFactory::SplitFields("\"a b\";\"x\"\"y\";;"), (F{"a b", "x\"y", "", ""}));
    EXPECT_EQ(TMetalFactory::SplitFields("6; "), (F{"6"}));
    // The zero byte ends the input, so "2" is never reached.
    EXPECT_EQ(TMetalFactory::SplitFields(QByteArray("1;\0;2;", 6)), (F{"1", ""}));
    EXPECT_EQ(TMetalFactory::SplitFields(""), F{});
}

TEST(Factory, RowsAndBasicTablesFromTextTables)
{
    const QString dir = tmpDir("rows");
    // Each line is a key, "=", then the fields; the blank line between rows is skipped.
    writeFile(dir + "/Circle.txt", "d6=6;0.222;\r\n\r\nd8=8;0.395;\r\n");
    writeFile(dir + "/unit.txt", G("u1=平方米;平方厘米;10000;\r\n"));
    writeFile(dir + "/P.txt", G("p1=钢;7.85;extra;\r\n"));
    TMetalFactory f(dir, dir);

    // The spec is name,caption pairs; two pairs plus the hidden ModifyFlag column make three
    // columns.
    std::unique_ptr<tshmatelData> t = f.NewTable(4, G("圆钢"), 7.851, G("d,d(mm),G,G(kg/m)"));
    EXPECT_EQ(t->BuiltIn, 1);
    ASSERT_EQ(t->ColumnCount(), 3);
    EXPECT_EQ(t->Columns.Items(0)->Name, "ModifyFlag");
    EXPECT_EQ(t->Columns.Items(0)->Caption, "ModifyFlag");
    EXPECT_EQ(t->Columns.Items(0)->Visible, 0);
    EXPECT_EQ(t->Columns.Items(2)->Caption, "G(kg/m)");
    EXPECT_EQ(t->Columns.Items(2)->Alignment, 1);
    // The key before "=" is dropped and the hidden column gets one empty value per row.
    f.LoadRows("Circle.txt", *t);
    EXPECT_EQ(t->RowCount(), 2);
    EXPECT_EQ(t->Columns.Items(0)->Values, (QList<QByteArray>{"", ""}));
    EXPECT_EQ(t->Columns.Items(1)->Values, (QList<QByteArray>{"6", "8"}));
    EXPECT_EQ(t->Columns.Items(2)->Values, (QList<QByteArray>{"0.222", "0.395"}));

    // Reads unit.txt and P.txt from the folder given to the constructor.
    std::unique_ptr<TshMaterialList> basic = f.BuildBasicData();
    EXPECT_EQ(basic->Name, G("基本资料"));
    ASSERT_EQ(basic->Count(), 2);
    TshMaterialData *units = basic->Items(0);
    EXPECT_EQ(units->Name, G("常用单位转换"));
    EXPECT_EQ(units->Columns.Items(0)->Name, "Modifyflag");
    EXPECT_EQ(units->Columns.Items(1)->Alignment, 0);
    EXPECT_EQ(units->Columns.Items(4)->Alignment, 1);
    ASSERT_EQ(units->RowCount(), 1);
    QList<QByteArray> row;
    for (int c = 0; c < units->ColumnCount(); ++c)
        row << units->Columns.Items(c)->GetValue(0);
    EXPECT_EQ(row, (QList<QByteArray>{"", G("面积"), G("平方米"), G("平方厘米"), "10000"}));
    TshMaterialData *dens = basic->Items(1);
    // The density table keeps only the fields it has columns for.
    EXPECT_EQ(dens->Columns.Items(2)->Values, QList<QByteArray>{"7.85"});   // extra field not read
    // With no text file for this table the result has columns but no rows.
    EXPECT_EQ(f.NewBasicTable("x,y", "other")->RowCount(), 0);
}

TEST(Factory, BadTablesEndTheBuild)
{
    const QString dir = tmpDir("bad");
    TMetalFactory f(dir, dir);
    auto t = f.NewTable(0, "t", 7.851, "a,a(mm),G,G(kg/m)");
    // Each bad input throws FactoryError rather than leaving a partial table: a missing file, a
    // row with too few fields, a line without "=".
    EXPECT_THROW(f.LoadRows("missing.txt", *t), FactoryError);
    writeFile(dir + "/short.txt", "a1=1;\r\n");
    EXPECT_THROW(f.LoadRows("short.txt", *t), FactoryError);
    writeFile(dir + "/noeq.txt", "1;2;\r\n");
    EXPECT_THROW(f.LoadRows("noeq.txt", *t), FactoryError);
    // Overwrites the valid unit table with one of two fields, which BuildBasicData refuses.
    writeFile(dir + "/unit.txt", "u=a;b;\r\n");   // needs three fields
    EXPECT_THROW(f.BuildBasicData(), FactoryError);
    EXPECT_THROW(f.BuildProfileTypes(), FactoryError);   // no pictures here
}

TEST(Factory, ProfileTypes)
{
    const QString dir = tmpDir("types");
    // Seven picture files; the builder finds pictures for seven of the twelve types.
    for (const char *name : {"1.gif", "2.gif", "3.gif", "4.gif", "5.gif", "6.gif", "cao.gif"})
        writeFile(dir + "/" + name, test::SampleGif());
    TMetalFactory f(dir, dir);
    std::unique_ptr<tshmateltypelist> types = f.BuildProfileTypes();
    ASSERT_EQ(types->Count(), 12);
    const std::vector<std::pair<const char *, bool>> expected = {
        {"方钢", true}, {"圆角方钢", false}, {"钢板、扁钢、带钢", false}, {"圆角扁钢", false},
        {"圆钢、钢丝、圆盘条", true}, {"六角钢", true}, {"八角钢", false}, {"钢管", false},
        {"等边角钢", true}, {"不等边角钢", true}, {"工字钢", true}, {"槽钢", true}};
    for (int i = 0; i < 12; ++i) {
        TshMatelType *t = types->Items(i);
        EXPECT_EQ(t->Name, G(expected[size_t(i)].first)) << i;
        EXPECT_EQ(!t->Picture.IsEmpty(), expected[size_t(i)].second) << i;
        // Every built-in type shares these starting values and has exactly one formula.
        EXPECT_EQ(t->P, 7.85);
        EXPECT_EQ(t->L, 1.0);
        EXPECT_EQ(t->System, 1);
        EXPECT_EQ(t->UsageCount, 0);
        EXPECT_EQ(t->Formulas.Count(), 1);
    }
    TshFormula *angle = types->Items(9)->Formulas.Items(0);
    EXPECT_EQ(angle->Text, "d*(Bb+b-d)+0.2146*(r*r-2*r1*r1)");
    ASSERT_EQ(angle->VariableCount(), 6);
    EXPECT_EQ(angle->Calculator.Variables.Items(0)->Caption, G("型号"));
    EXPECT_EQ(angle->Calculator.Variables.Items(1)->Name(), "Bb");
    EXPECT_EQ(angle->Calculator.Variables.Items(1)->Caption, "B(mm)");
    // A variable not yet given a value holds the real number 0.
    EXPECT_EQ(angle->Calculator.Variables.Items(5)->Value(), Variant::real(0));
    EXPECT_EQ(types->Items(10)->Description, G("h:高度;b:腿宽;d:腰厚;t:平均腿厚;r:内圆角半径;r1:边端圆角半径"));
    EXPECT_EQ(types->Items(11)->Description, types->Items(10)->Description);

    // The pipe formula writes the outer diameter in lower case: it is R.
    TshMatelType *pipe = types->Items(7);
    // Outer diameter 21.3 and wall 2.75: π × (21.3 − 2.75) × 2.75 ≈ 160.3 mm², times 7.85 / 1000 ≈
    // 1.26 kg/m.
    pipe->Formulas.Items(0)->Calculator.Variables.Items(0)->SetValue(Variant::real(21.3));
    pipe->Formulas.Items(0)->Calculator.Variables.Items(1)->SetValue(Variant::real(2.75));
    EXPECT_NEAR(pipe->Weight(), 1.26, 0.01);

    EXPECT_EQ(f.BuildUserRoot()->Name, G("自定义"));
}

TEST(Factory, ShippedCatalogueMatchesItsTables)
{
    HandbookData &d = shipped();
    EXPECT_EQ(d.SystemCatalog->Name, G("金属材料"));
    ASSERT_EQ(d.SystemCatalog->Count(), 1);
    const TshMatelDataList *top = d.SystemCatalog->Items(0);
    EXPECT_EQ(top->Name, G("黑色金属材料的尺寸与重量"));
    EXPECT_EQ(top->TableCount(), 0);
    ASSERT_EQ(top->ChildCount(), 3);
    EXPECT_EQ(top->Children(0)->Name, G("型钢"));
    EXPECT_EQ(top->Children(1)->Name, G("钢板"));
    EXPECT_EQ(top->Children(2)->Name, G("钢管"));

    struct Expect {
        int category;
        const char *name;
        const char *file;
        int typeIndex;
    };
    // Listed in catalogue order within each category; the counters in index walk the tables in
    // that order.
    const std::vector<Expect> tables = {
        {0, "圆钢", "Circle.txt", 4}, {0, "方钢", "sqare.txt", 0}, {0, "六角钢", "sixAngle.txt", 5},
        {0, "等边角钢", "equalege.txt", 8}, {0, "不等边角钢", "notequalege.txt", 9}, {0, "工字钢", "gong.txt", 10},
        {0, "轻型工字钢", "lgong.txt", 10}, {0, "槽钢", "cao.txt", 11}, {0, "轻型槽钢", "lcao.txt", 11},
        {1, "钢板", "board.txt", 2},
        {2, "冷拔(轧)无缝钢管品种", "1.txt", 7}, {2, "热轧(挤压,扩)无缝钢管品种", "2.txt", 7},
        {2, "冷拔或冷轧精密无缝钢管", "3.txt", 7}, {2, "低中压结构锅炉用无缝钢管", "4.txt", 7},
        {2, "不锈钢无缝热轧(挤压)钢管", "5.txt", 7}, {2, "不锈钢无缝冷拔(轧)钢管", "6.txt", 7},
        {2, "镀锌焊接钢管及焊接钢管", "7.txt", 7}, {2, "普通碳素钢电线套管", "8.txt", 7},
    };
    int index[3] = {0, 0, 0};
    for (const Expect &e : tables) {
        const tshmatelData *t = top->Children(e.category)->Tables(index[e.category]++);
        ASSERT_TRUE(t) << e.name;
        EXPECT_EQ(t->Name, G(e.name));
        EXPECT_EQ(t->TypeIndex, e.typeIndex) << e.name;
        EXPECT_EQ(t->Density, 7.851);
        EXPECT_EQ(t->BuiltIn, 1);
        // More than five rows rules out a table that loaded only a few lines.
        EXPECT_GT(t->RowCount(), 5) << e.name;
        // Each non-blank line of a source file is one row of its table.
        EXPECT_EQ(t->RowCount(), nonEmptyLines(QStringLiteral(FX_SOURCE_DIR "/alloydex/catalog/") + e.file).size())
            << e.name;
    }
    // Each category holds exactly the tables listed, none more.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(top->Children(c)->TableCount(), index[c]);

    ASSERT_EQ(d.SystemTypes->Count(), 12);
    // The seven types built with pictures; each decodes to a 97 × 84 image.
    for (int i : {0, 4, 5, 8, 9, 10, 11})
        EXPECT_EQ(d.SystemTypes->Items(i)->Picture.Image().size(), QSize(97, 84)) << i;
    ASSERT_EQ(d.BasicData->Count(), 2);
    EXPECT_GT(d.BasicData->Items(0)->RowCount(), 5);
    EXPECT_GT(d.BasicData->Items(1)->RowCount(), 5);
    // The shipped basic data has no chained second list.
    EXPECT_FALSE(d.BasicData->Next);

    HandbookData user;
    ASSERT_TRUE(user.LoadDataFile(QStringLiteral(FX_INSTALL_DIR "/Client.Dat"), UserFile));
    EXPECT_EQ(user.UserRoot->Name, G("自定义"));
    EXPECT_EQ(user.UserRoot->ChildCount(), 0);
}

// The tables' weights agree with the area formulas of their profile types
// (the tables carry the standards' values, computed with the standards' own
// fillet factors; the handbook's formulas are close to them).
TEST(Factory, ShippedWeightsAgreeWithTheFormulas)
{
    HandbookData &d = shipped();
    const TshMatelDataList *bars = d.SystemCatalog->Items(0)->Children(0);
    // For each row, every formula variable takes the number in the visible column whose caption
    // matches; a variable with no such column stays 0.
    auto check = [&](const tshmatelData *t, double tolerance) {
        TshMatelType *type = d.TypeOf(*t);
        ASSERT_TRUE(type);
        TshFormula *f = type->Formulas.Items(0);
        const int shown = t->Columns.VisibleCount();
        for (int row = 0; row < t->RowCount(); ++row) {
            for (int v = 0; v < f->VariableCount(); ++v) {
                TVariable *var = f->Calculator.Variables.Items(v);
                const int col = t->Columns.IndexOfCaption(var->Caption);
                double value = 0;
                if (col >= 0)
                    TextToFloat(t->Columns.VisibleColumn(col)->GetValue(row), value);
                var->SetValue(Variant::real(value));
            }
            // Writes into the shared shipped data, so later users of the type see this density.
            type->P = t->Density;
            type->L = 1.0;
            double g = 0;
            // The weight is taken from the last visible column of the table.
            ASSERT_TRUE(TextToFloat(t->Columns.VisibleColumn(shown - 1)->GetValue(row), g));
            // The tolerance is relative: 1% of the printed weight.
            EXPECT_NEAR(type->Weight(), g, g * tolerance)
                << t->Name.toStdString() << " row " << row;
        }
    };
    check(bars->Tables(0), 0.01);   // round bars
    check(bars->Tables(1), 0.01);   // square bars
    check(bars->Tables(2), 0.01);   // hexagon bars
}

// Every weight of a table whose columns fix the section agrees with the
// table's density × the section's area within the table's rounding: the area
// is taken over the range its rounded dimensions stand for (each dimension
// ± half a unit of its last printed digit), and the weight may lie half a
// unit of its own last digit beyond that range.
TEST(Factory, ShippedWeightsAreDensityTimesAreaWithinTheTablesRounding)
{
    HandbookData &d = shipped();
    const TshMatelDataList *catalog = d.SystemCatalog->Items(0);
    const double pi = 3.14159265358979;
    using Area = std::function<double(const std::vector<double> &)>;
    const Area circle = [&](const std::vector<double> &v) { return pi / 4 * v[0] * v[0]; };
    const Area square = [](const std::vector<double> &v) { return v[0] * v[0]; };
    const Area hexagon = [](const std::vector<double> &v) { return std::sqrt(3.0) / 2 * v[0] * v[0]; };
    // Thickness d mm over one square metre; times density / 1000 this gives kg per m², e.g. 1 mm
    // at 7.851 gives 7.851.
    const Area plate = [](const std::vector<double> &v) { return 1000 * v[0]; }; // per square metre
    // Outer diameter R and wall t: π × (R − t) × t is the ring's area.
    const Area tube = [&](const std::vector<double> &v) { return pi * (v[0] - v[1]) * v[1]; };
    struct Case {
        int category;
        const char *table;
        Area area;
        std::vector<const char *> dimensions; // column captions
        const char *weight;
    };
    const Case cases[] = {
        {0, "圆钢", circle, {"d(mm)"}, "G(kg/m)"},
        {0, "方钢", square, {"a(mm)"}, "G(kg/m)"},
        {0, "六角钢", hexagon, {"a(mm)"}, "G(kg/m)"},
        {1, "钢板", plate, {"d(mm)"}, "G(kg/m2)"},
        {2, "镀锌焊接钢管及焊接钢管", tube, {"R(mm)", "cd(mm)"}, "cG(kg/m)"}, // ordinary wall
        {2, "镀锌焊接钢管及焊接钢管", tube, {"R(mm)", "td(mm)"}, "tG(kg/m)"}, // thickened wall
        {2, "普通碳素钢电线套管", tube, {"R(mm)", "d(mm)"}, "G(kg/m)"},
    };
    // The number and half a unit of its last digit.
    auto rounded = [](const QByteArray &text, double &value, double &half) {
        const qsizetype point = text.indexOf('.');
        // Digits after the point set the half unit: "0.222" gives 0.0005, "6" with no point gives
        // 0.5.
        half = 0.5 * std::pow(10.0, -(point < 0 ? 0 : text.size() - point - 1));
        return TextToFloat(text, value);
    };
    for (const Case &c : cases) {
        const TshMatelDataList *category = catalog->Children(c.category);
        const tshmatelData *t = nullptr;
        for (int i = 0; i < category->TableCount() && !t; ++i)
            if (category->Tables(i)->Name == G(c.table))
                t = category->Tables(i);
        ASSERT_TRUE(t) << c.table;
        auto column = [&](const char *caption) {
            // Looks up by visible caption; a caption that is not found is reported, and the -1 is
            // passed on to VisibleColumn.
            const int i = t->Columns.IndexOfCaption(G(caption));
            EXPECT_GE(i, 0) << t->Name.toStdString() << " " << caption;
            return t->Columns.VisibleColumn(i);
        };
        for (int row = 0; row < t->RowCount(); ++row) {
            std::vector<double> low, high;
            for (const char *caption : c.dimensions) {
                double v = 0, half = 0;
                ASSERT_TRUE(rounded(column(caption)->GetValue(row), v, half));
                low.push_back(v - half);
                high.push_back(v + half);
            }
            double g = 0, half = 0;
            const QByteArray text = column(c.weight)->GetValue(row);
            ASSERT_TRUE(rounded(text, g, half));
            // low uses every dimension at its low end and high at its high end, giving the two
            // bounds.
            const double from = t->Density * c.area(low) / 1000, to = t->Density * c.area(high) / 1000;
            // The 1e-9 absorbs floating-point error at the bounds.
            EXPECT_TRUE(g >= from - half - 1e-9 && g <= to + half + 1e-9)
                << t->Name.toStdString() << " row " << row + 1 << ": " << text.toStdString() << " kg, density × area "
                << from << " … " << to;
        }
    }
}
