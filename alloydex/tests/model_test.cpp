// The data model's records and operations.
#include "alloydex/core/handbook_model.h"
#include "sample_data.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace alloydex;
using alloydex::test::G;

namespace {

template <class T> QByteArray written(T &record)
{
    ByteStream s;
    // Writes into an empty stream, so the returned bytes are this record alone.
    record.StreamData(ByteStream::Write, s);
    return s.data();
}

template <class T> void readInto(T &record, const QByteArray &bytes)
{
    ByteStream s(bytes);
    record.StreamData(ByteStream::Read, s);
    // The whole input must be consumed; a reader that stops early or reads past the record is
    // caught here.
    EXPECT_EQ(s.remaining(), 0);
}

// Writes a record, reads it into a fresh object, writes that again: the
// bytes must agree.
template <class T> void expectRoundTrip(T &record)
{
    // Compares bytes, not fields: a field that is lost or changed in reading shows up as a byte
    // difference in the second write.
    const QByteArray first = written(record);
    T copy;
    readInto(copy, first);
    EXPECT_EQ(written(copy), first);
}

QByteArray le32(qint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

QByteArray str(const QByteArray &s) { return le32(qint32(s.size())) + s; }

} // namespace

TEST(Model, ColumnRecordLayout)
{
    TshColumn c;
    c.Name = "d";
    c.Caption = "d(mm)";
    c.Visible = 1;
    c.Alignment = 2;
    c.Values = {"6", "", "7"};
    // Values are one string of lines, each ended by CRLF: "6", "" and "7" become "6\r\n\r\n7\r\n",
    // 9 bytes.
    EXPECT_EQ(written(c), str("d") + str("d(mm)") + QByteArray(1, 1) + le32(2) + str("6\r\n\r\n7\r\n"));
    expectRoundTrip(c);

    TshColumn read;
    // CR, LF and CRLF each end a line on reading, so "a\rb\nc\r\n" gives three values.
    readInto(read, str("n") + str("") + QByteArray(1, 0) + le32(0x0102) + str("a\rb\nc\r\n"));
    EXPECT_EQ(read.Alignment, 2);   // the low byte of the stored number
    EXPECT_EQ(read.Values, (QList<QByteArray>{"a", "b", "c"}));
}

TEST(Model, ColumnValuesBlock)
{
    TshColumn none;
    // No values give an empty values block.
    EXPECT_TRUE(written(none).endsWith(le32(0)));
    TshColumn back;
    readInto(back, written(none));
    EXPECT_EQ(back.ValueCount(), 0);

    TshColumn oneEmpty;
    oneEmpty.Values = {""};
    // One empty value is written as "\r\n", length 2, so it is kept apart from no values at all.
    EXPECT_TRUE(written(oneEmpty).endsWith(le32(2) + "\r\n"));
    readInto(back, written(oneEmpty));
    EXPECT_EQ(back.Values, QList<QByteArray>{""});

    TshColumn broken;
    broken.Values = {"a\r\nb"};
    TshColumn two;
    // A value holding CRLF comes back as two values; the round trip keeps only values without line
    // breaks.
    readInto(two, written(broken));
    EXPECT_EQ(two.Values, (QList<QByteArray>{"a", "b"}));

    // A values block of 0 or less leaves the values as they are.
    TshColumn kept;
    kept.Values = {"x"};
    readInto(kept, str("") + str("") + QByteArray(1, 0) + le32(0) + le32(-5));
    EXPECT_EQ(kept.Values, QList<QByteArray>{"x"});
}

TEST(Model, ColumnOperations)
{
    TshColumn c;
    c.Values = {"a", "b"};
    // Inserting at the count appends.
    c.InsertValue(2, "end");
    EXPECT_EQ(c.Values, (QList<QByteArray>{"a", "b", "end"}));
    // Positions past the count or negative are ignored by InsertValue and SetValue, so the count
    // stays 3.
    c.InsertValue(4, "x");
    c.SetValue(3, "x");
    c.InsertValue(-1, "x");
    EXPECT_EQ(c.ValueCount(), 3);
    c.InsertValue(0, "first");
    EXPECT_EQ(c.GetValue(0), "first");
    // Reading outside the rows gives an empty value.
    EXPECT_EQ(c.GetValue(-1), "");
    EXPECT_EQ(c.GetValue(4), "");
    // Deleting row 9 does nothing; deleting row 0 removes "first".
    c.DeleteValue(9);
    c.DeleteValue(0);
    EXPECT_EQ(c.Values, (QList<QByteArray>{"a", "b", "end"}));

    TshColumn n;
    n.SetName("a");
    // Here only the first SetName fills the caption; the second changes the name alone.
    EXPECT_EQ(n.Caption, "a");
    n.SetName("b");
    EXPECT_EQ(n.Name, "b");
    EXPECT_EQ(n.Caption, "a");
}

TEST(Model, NearestRowAndFindValue)
{
    TshColumn c;
    c.Values = {"10", "20", "30"};
    const std::vector<std::pair<const char *, int>> nearest = {
        {"22", 1}, {"25", 1}, {"27", 2}, {"5", 0}, {"50", 2}, {"-20000", -1}, {"abc", 0}};
    for (const auto &[text, row] : nearest)
        EXPECT_EQ(c.NearestRow(text), row) << text;
    // An empty column has no nearest row.
    EXPECT_EQ(TshColumn().NearestRow("3"), -1);

    TshColumn f;
    f.Values = {"AB", "xab", "ab", "cab"};
    // Matching is by substring and case-sensitive: "AB" at row 0 is passed over and "xab" at row 1
    // is found.
    EXPECT_EQ(f.FindValue("ab", 0, true), 1);
    EXPECT_EQ(f.FindValue("ab", 2, true), 2);
    EXPECT_EQ(f.FindValue("ab", 3, false), 3);
    // With false the search from row 3 still finds "AB" at row 0, a row before the start.
    EXPECT_EQ(f.FindValue("AB", 3, false), 0);
    EXPECT_EQ(f.FindValue("ab", 4, true), -1);
    EXPECT_EQ(f.FindValue("ab", -1, false), -1);
    EXPECT_EQ(f.FindValue("zz", 0, true), -1);
}

TEST(Model, ColumnsAndTables)
{
    auto t = test::SampleTable("t", 0);
    EXPECT_EQ(t->RowCount(), 3);
    EXPECT_EQ(t->Columns.VisibleCount(), 2);
    EXPECT_EQ(t->Columns.VisibleColumn(1)->Name, "G");
    // VisibleColumn counts only visible columns, so index 2 is past the end.
    EXPECT_EQ(t->Columns.VisibleColumn(2), nullptr);
    EXPECT_EQ(t->Columns.IndexOfCaption("G"), 1);
    // IndexOfCaption also counts only visible columns, so the hidden one is not found.
    EXPECT_EQ(t->Columns.IndexOfCaption("ModifyFlag"), -1);   // hidden
    EXPECT_EQ(t->Columns.Items(-1), nullptr);
    EXPECT_EQ(t->Columns.Items(3), nullptr);
    t->InsertRow(3);
    // Appending at the count and then inserting at 1 turns 6, 6.5, 7 into 6, "", 6.5, 7, "".
    t->InsertRow(1);
    EXPECT_EQ(t->RowCount(), 5);
    EXPECT_EQ(t->Columns.Items(1)->Values, (QList<QByteArray>{"6", "", "6.5", "7", ""}));
    t->DeleteRow(0);
    EXPECT_EQ(t->RowCount(), 4);
    expectRoundTrip(*t);
    t->ClearColumns();
    EXPECT_EQ(t->RowCount(), 0);

    TshMaterialData m;
    m.AddColumn("Modifyflag");
    // AddColumn sets the caption to the name.
    EXPECT_EQ(m.AddColumn("x")->Caption, "x");
    m.InsertRow(1);   // beyond the row count: nothing
    EXPECT_EQ(m.RowCount(), 0);
    m.InsertRow(0);   // at the row count: appends
    m.AppendRow();
    m.Columns.Items(1)->SetValue(1, "last");
    m.InsertRow(1);
    // Rows 0 and 1 from inserting and appending, "last" set in row 1, then an empty row inserted
    // at 1 moves it to row 2.
    EXPECT_EQ(m.Columns.Items(1)->Values, (QList<QByteArray>{"", "", "last"}));
    // Deleting past the end is ignored; deleting row 0 leaves two rows.
    m.DeleteRow(3);
    m.DeleteRow(0);
    EXPECT_EQ(m.RowCount(), 2);
    expectRoundTrip(m);
}

TEST(Model, FormulaRecordAndValue)
{
    auto type = test::SampleType("t", true, true);
    TshFormula *f = type->Formulas.Items(0);
    const QByteArray bytes = written(*f);
    // Text, count, then name, caption and value of each variable; the value
    // goes through its 15-digit text, so 0.1 + 0.2 is stored as 0.3.
    ByteStream s(bytes);
    EXPECT_EQ(s.readString(), "a*a-0.8584*r*r");
    EXPECT_EQ(s.readInt32(), 2);
    EXPECT_EQ(s.readString(), "a");
    EXPECT_EQ(s.readString(), "a(mm)");
    EXPECT_EQ(s.readDouble(), 12.5);
    s.readString();
    s.readString();
    EXPECT_EQ(s.readDouble(), 0.3);
    expectRoundTrip(*f);

    TshFormula copy;
    readInto(copy, bytes);
    EXPECT_EQ(copy.VariableCount(), 2);
    EXPECT_EQ(copy.Calculator.Variables.Items(1)->Caption, "r(mm)");

    type->P = 7.85;
    type->L = 1;
    // 12.5² − 0.8584 × 0.3², with r set to 0.3.
    EXPECT_NEAR(type->Area(), 12.5 * 12.5 - 0.8584 * 0.09, 1e-9);

    TshMatelType panel;
    panel.P = 7.85;
    panel.L = 1.0;
    TshFormula *ab = panel.Formulas.Add(std::make_unique<TshFormula>());
    ab->Text = "a*b";
    TVariable *a = ab->Calculator.Variables.Add();
    a->SetName("a");
    a->SetValue(Variant::real(10));
    TVariable *b = ab->Calculator.Variables.Add();
    b->SetName("b");
    b->SetValue(Variant::real(5));
    // 10 × 5 = 50 mm² × 7.85 × 1 / 1000 gives 0.3925.
    EXPECT_EQ(FloatToText(panel.Weight()), "0.3925");

    ab->Text = "a < b";   // a Boolean result is no number
    EXPECT_THROW(panel.Weight(), CalcError);
    ab->Text = "";
    // An empty formula text gives an area of 0 and raises nothing.
    EXPECT_EQ(panel.Area(), 0);

    TshMatelType none;
    none.P = 7.85;
    none.L = 1;
    // A type without formulas gives 0 for both area and weight.
    EXPECT_EQ(none.Area(), 0);
    EXPECT_EQ(none.Weight(), 0);
}

TEST(Model, FormulaSetTextCallsTextChangedTrimmed)
{
    struct Watch : TshFormula {
        QList<QByteArray> seen;
        void TextChanged(const QByteArray &t) override { seen << t; }
    } w;
    // The text is stored trimmed of the spaces and CRLF, and TextChanged receives the trimmed
    // text.
    w.SetText(" a*b\r\n");
    w.SetText(" a*b\r\n");   // unchanged: no call
    EXPECT_EQ(w.seen, QList<QByteArray>{"a*b"});
    // Reading a record sets the text without the call.
    readInto(w, str("x") + le32(0));
    EXPECT_EQ(w.Text, "x");
    EXPECT_EQ(w.seen.size(), 1);
}

TEST(Model, FormulaReadAndWriteFailures)
{
    // Two variables named r and R: names differing only in case count as the same, and the read
    // fails.
    const QByteArray dup = str("a") + le32(2) + str("r") + str("") + QByteArray(8, 0) + str("R") + str("")
                         + QByteArray(8, 0);
    TshFormula f;
    ByteStream s(dup);
    EXPECT_THROW(f.StreamData(ByteStream::Read, s), StreamError);

    // One variable more than MaxVariables fails the read.
    QByteArray many = str("a") + le32(TshFormula::MaxVariables + 1);
    for (int i = 0; i <= TshFormula::MaxVariables; ++i)
        many += str("v" + QByteArray::number(i)) + str("") + QByteArray(8, 0);
    TshFormula tooMany;
    ByteStream ms(many);
    EXPECT_THROW(tooMany.StreamData(ByteStream::Read, ms), StreamError);

    TshFormula bad;
    TVariable *v = bad.Calculator.Variables.Add();
    v->SetName("a");
    v->SetValue(Variant::text("abc"));
    ByteStream out;
    // A text value that is not a number and an empty value both fail the write; a text holding a
    // number writes.
    EXPECT_THROW(bad.StreamData(ByteStream::Write, out), StreamError);
    v->SetValue(Variant());
    EXPECT_THROW(bad.StreamData(ByteStream::Write, out), StreamError);
    v->SetValue(Variant::text("2.5"));
    ByteStream ok;
    bad.StreamData(ByteStream::Write, ok);
}

TEST(Model, TypeRecordLayoutAndPicture)
{
    auto t = test::SampleType("t", false, true);
    const QByteArray bytes = written(*t);
    ByteStream s(bytes);
    // Type layout: density, an int32, description, name, the double 1.0, the System byte, the
    // formulas, then the picture.
    EXPECT_EQ(s.readDouble(), 7.85);
    EXPECT_EQ(s.readInt32(), 3);
    EXPECT_EQ(s.readString(), G("a:边宽;r:圆角半径"));
    EXPECT_EQ(s.readString(), "t");
    EXPECT_EQ(s.readDouble(), 1.0);
    EXPECT_EQ(s.readByte(), 0);
    TshFormulas formulas;
    formulas.StreamData(ByteStream::Read, s);
    EXPECT_EQ(formulas.Count(), 1);
    // The picture is stored as a length-prefixed string of its GIF bytes.
    EXPECT_EQ(s.readString(), test::SampleGif());
    EXPECT_EQ(s.remaining(), 0);
    expectRoundTrip(*t);

    TshMatelType back;
    readInto(back, bytes);
    // The sample GIF is 6 × 5 with red at (2, 2).
    EXPECT_EQ(back.Picture.Image().size(), QSize(6, 5));
    EXPECT_EQ(back.Picture.Image().pixel(2, 2), qRgb(255, 0, 0));

    // Picture bytes that are no GIF fail the read.
    QByteArray broken = bytes;
    broken.chop(test::SampleGif().size());
    broken += "GIF89a-not-really";
    // "GIF89a-not-really" is 17 bytes; the 4 bytes before it are the picture's length, rewritten
    // to 17 so the record still frames correctly and only the decoding fails.
    broken.replace(broken.size() - 17 - 4, 4, le32(17));
    TshMatelType bad;
    ByteStream bs(broken);
    EXPECT_THROW(bad.StreamData(ByteStream::Read, bs), StreamError);
}

TEST(Model, CategoriesListsAndChainedBasicData)
{
    HandbookData d;
    test::FillSample(d);
    expectRoundTrip(*d.SystemCatalog);
    expectRoundTrip(*d.SystemTypes);
    expectRoundTrip(*d.BasicData);
    expectRoundTrip(*d.UserRoot);

    TshMaterialList back;
    readInto(back, written(*d.BasicData));
    ASSERT_TRUE(back.Next);
    EXPECT_EQ(back.Next->Name, "next");
    // The chained list's first table has the byte 0 in Flag, which must survive the read.
    EXPECT_EQ(back.Next->Items(0)->Flag, 0);
    EXPECT_FALSE(back.Next->Next);

    // A marker other than 1 ends the chain.
    for (qint32 marker : {0, 2, -1}) {
        TshMaterialList l;
        // A list with name "x", no tables and the given marker.
        readInto(l, str("x") + le32(0) + le32(marker));
        EXPECT_FALSE(l.Next) << marker;
    }

    TshMatelDataList root;
    readInto(root, written(*d.UserRoot));
    ASSERT_EQ(root.ChildCount(), 1);
    TshMatelDataList *mine = root.Children(0);
    EXPECT_EQ(mine->TableCount(), 1);
    // RemoveTable hands the table back to the caller and drops it from the category.
    std::unique_ptr<tshmatelData> taken = mine->RemoveTable(mine->Tables(0));
    ASSERT_TRUE(taken);
    EXPECT_EQ(mine->TableCount(), 0);
    // A table that is no longer in the category is not found again.
    EXPECT_EQ(mine->RemoveTable(taken.get()), nullptr);
    EXPECT_EQ(root.RemoveChild(mine)->Name, G("我的型材"));
}

TEST(Model, OtherDirectionsDoNothing)
{
    HandbookData d;
    test::FillSample(d);
    ByteStream s;
    // Directions other than Read and Write leave the stream untouched.
    d.SystemCatalog->StreamData(2, s);
    d.SystemTypes->StreamData(-1, s);
    d.BasicData->StreamData(7, s);
    EXPECT_EQ(s.data().size(), 0);
}

TEST(Model, TypeOfTableCountsSystemTypesFirst)
{
    HandbookData d;
    test::FillSample(d);   // three system types, one user type
    tshmatelData t;
    // Indexes 0 to 2 are the three system types, 3 is the first user type.
    t.TypeIndex = 1;
    EXPECT_EQ(d.TypeOf(t), d.SystemTypes->Items(1));
    t.TypeIndex = 3;
    EXPECT_EQ(d.TypeOf(t), d.UserTypes->Items(0));
    t.TypeIndex = 4;
    // Past the last user type or negative, no type is found.
    EXPECT_EQ(d.TypeOf(t), nullptr);
    t.TypeIndex = -1;
    EXPECT_EQ(d.TypeOf(t), nullptr);
}

TEST(Model, HostileRecordsFailCleanly)
{
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"string longer than the data", le32(1000) + "abc"},
        {"negative string length", le32(-1)},
        {"column count beyond the data", str("n") + le32(0x7FFFFFFF)},
        {"negative table count", str("n") + le32(-1)},
        {"truncated", str("n") + le32(1)},
    };
    for (const auto &[what, bytes] : cases) {
        TshMatelDataList l;
        ByteStream s(bytes);
        EXPECT_THROW(l.StreamData(ByteStream::Read, s), StreamError) << what;
    }
    // Nested categories beyond the limit fail; a deep but allowed tree reads.
    auto nested = [](int depth) {
        QByteArray b;
        for (int i = 0; i < depth; ++i)
            b += str("c") + le32(0) + le32(i + 1 < depth ? 1 : 0);
        return b;
    };
    TshMatelDataList ok;
    // Exactly MaxNesting levels read; one level more throws.
    readInto(ok, nested(ByteStream::MaxNesting));
    TshMatelDataList tooDeep;
    ByteStream s(nested(ByteStream::MaxNesting + 1));
    EXPECT_THROW(tooDeep.StreamData(ByteStream::Read, s), StreamError);

    // A values block of many empty lines stops at the item limit.
    TshColumn c;
    ByteStream many(str("") + str("") + QByteArray(1, 0) + le32(0)
                    + str(QByteArray(int(ByteStream::MaxItems) + 10, '\n')));
    EXPECT_THROW(c.StreamData(ByteStream::Read, many), StreamError);
}

TEST(Model, PicturesAreKeptAsGif)
{
    const QString dir = QStringLiteral(FX_TEST_TMP "/alloydex_pictures");
    QDir().mkpath(dir);
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(img.save(dir + "/p.png"));

    GifPicture p;
    // The PNG is turned into GIF bytes on loading, keeping its size and colours.
    ASSERT_TRUE(p.LoadFromFile(dir + "/p.png"));   // other formats become GIF
    EXPECT_TRUE(p.Data().startsWith("GIF8"));
    EXPECT_EQ(p.Image().size(), QSize(30, 20));
    EXPECT_EQ(p.Image().pixel(5, 5), qRgb(10, 200, 30));
    EXPECT_FALSE(p.LoadFromFile(dir + "/missing.gif"));
    EXPECT_FALSE(p.LoadFromData("GIF89a garbage"));
    // Both failed loads left the previous picture as it was.
    EXPECT_EQ(p.Image().size(), QSize(30, 20));   // unchanged

    // A GIF that claims an enormous canvas is refused before any allocation.
    QByteArray huge = test::SampleGif();
    // Bytes 6 to 9 of a GIF hold the canvas width and height, two bytes each; all 0xFF makes both
    // 65535.
    huge[6] = char(0xFF);
    huge[7] = char(0xFF);
    huge[8] = char(0xFF);
    huge[9] = char(0xFF);
    EXPECT_TRUE(DecodeGif(huge).isNull());
    EXPECT_FALSE(DecodeGif(test::SampleGif()).isNull());
    // The first 20 bytes alone do not decode.
    EXPECT_TRUE(DecodeGif(test::SampleGif().left(20)).isNull());
}

TEST(Model, PicturesOfOneReadAreLimitedInPixels)
{
    QImage big(MaxGifSide, MaxGifSide, QImage::Format_Indexed8);
    // Two colours and one fill value make a large image whose GIF data stays small.
    big.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    big.fill(0);
    GifPicture picture;
    ASSERT_TRUE(picture.SetImage(big));
    tshmateltypelist types;
    // fits is how many such pictures MaxPixels allows; fits + 1 are written so that the last one
    // goes over the limit.
    const int fits = int(ByteStream::MaxPixels / (qint64(MaxGifSide) * MaxGifSide));
    for (int i = 0; i <= fits; ++i)
        types.Add(std::make_unique<TshMatelType>())->Picture = picture;
    const QByteArray bytes = written(types);
    // All pixels are equal, so the GIF data compresses to far less than its pixel count.
    EXPECT_LT(bytes.size(), 4 * 1024 * 1024);   // small file, huge pictures

    tshmateltypelist back;
    ByteStream s(bytes);
    EXPECT_THROW(back.StreamData(ByteStream::Read, s), StreamError);
    // The type is added to the list before its picture is read, so the failing one is present with
    // an empty picture.
    EXPECT_EQ(back.Count(), fits + 1);   // the last one failed on its picture
    EXPECT_TRUE(back.Items(fits)->Picture.IsEmpty());
}
