// The two data files: layout, round trips, a hand-made fixture, and the
// behaviour on damaged files.
#include "alloydex/core/data_files.h"
#include "sample_data.h"
#include "scratch_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace alloydex;
using alloydex::test::G;
using alloydex::test::writeFile;

namespace {

// Each test passes its own name, so the scratch folders of different tests in this file are kept
// apart under one group name.
QString tmpDir(const char *name) { return test::scratchDir("alloydex_files", name); }

// Returns an empty array when the file cannot be opened, so a missing file compares like an empty
// one; the checks against a saved `before` still see the difference because `before` is never
// empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file framing written independently of the code under test.
QByteArray frame(const QByteArray &payload, qint32 statedLength)
{
    // compressBound gives the largest size compress2 can produce, so the buffer is always big
    // enough; compress2 then writes the real size back into len for the truncate below.
    uLongf len = compressBound(uLong(payload.size()));
    QByteArray z(qsizetype(len), 0);
    // Level 9 is zlib's best compression; the file tests compare whole files byte for byte with
    // the program's output, so this level has to be the one the program uses.
    compress2(reinterpret_cast<Bytef *>(z.data()), &len, reinterpret_cast<const Bytef *>(payload.constData()),
              uLong(payload.size()), 9);
    z.truncate(qsizetype(len));
    // The stated length is a parameter rather than taken from payload, so the damaged-file cases
    // can state a length that disagrees with the stream; it is written low byte first, e.g. 23
    // becomes 17 00 00 00.
    QByteArray out(4, 0);
    for (int i = 0; i < 4; ++i)
        out[i] = char((quint32(statedLength) >> (8 * i)) & 0xFF);
    return out + z;
}

// Little helpers that lay out primitives by hand.
struct Bytes {
    // Grows with each call; the methods return *this so a record can be laid out as one chain such
    // as s("top").i32(1).
    QByteArray b;
    // Four bytes, low byte first, the same order frame uses for the length.
    Bytes &i32(qint32 v)
    {
        for (int i = 0; i < 4; ++i)
            b += char((quint32(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes &u8(quint8 v)
    {
        b += char(v);
        return *this;
    }
    Bytes &f64(double v)
    {
        // memcpy copies the double's bit pattern without a conversion, and the loop writes its
        // eight bytes low byte first.
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            b += char((bits >> (8 * i)) & 0xFF);
        return *this;
    }
    // A string is its byte count as i32 followed by the bytes with no terminator, e.g. s("cat")
    // gives 03 00 00 00 'c' 'a' 't'.
    Bytes &s(const QByteArray &v)
    {
        i32(qint32(v.size()));
        b += v;
        return *this;
    }
};

} // namespace

TEST(DataFiles, FileNames)
{
    // The executable's suffix is dropped before ".Dat" is added, and the user file takes the name
    // Client.Dat in the same folder.
    EXPECT_EQ(DataFileName("/opt/fx/Alloydex", SystemFile), "/opt/fx/Alloydex.Dat");
    EXPECT_EQ(DataFileName("/opt/fx/Alloydex.exe", SystemFile), "/opt/fx/Alloydex.Dat");
    EXPECT_EQ(DataFileName("/opt/fx/Alloydex", UserFile), "/opt/fx/Client.Dat");
}

TEST(DataFiles, FramingIsLengthThenZlibAtBestLevel)
{
    QByteArray data = "payload payload payload";
    // CompressStream replaces data in place with the framed stream.
    CompressStream(data, 3);
    // 0x17 is 23, the length of the uncompressed text, stored low byte first.
    EXPECT_EQ(data.left(4), QByteArray::fromHex("17000000"));
    EXPECT_EQ(quint8(data[4]), 0x78);
    EXPECT_EQ(quint8(data[5]), 0xDA);
    EXPECT_EQ(DecompressStream(data), "payload payload payload");
    EXPECT_EQ(frame("payload payload payload", 23), data);

    // 16 × 5000 = 80000 bytes of repeating text, so each of the levels 0 to 3 has real work to do
    // and must still give the text back.
    const QByteArray big = QByteArray("0123456789abcdef").repeated(5000);
    for (int level = 0; level < 4; ++level) {
        QByteArray z = big;
        CompressStream(z, level);
        EXPECT_EQ(DecompressStream(z), big) << level;
    }
}

TEST(DataFiles, BothFilesRoundTripEveryRecord)
{
    const QString dir = tmpDir("roundtrip");
    HandbookData d;
    test::FillSample(d);
    ASSERT_TRUE(d.SaveDataFile(dir + "/Alloydex.Dat", SystemFile));
    ASSERT_TRUE(d.SaveDataFile(dir + "/Client.Dat", UserFile));

    HandbookData back;
    ASSERT_TRUE(back.LoadDataFile(dir + "/Alloydex.Dat", SystemFile));
    ASSERT_TRUE(back.LoadDataFile(dir + "/Client.Dat", UserFile));
    // Comparing payloads checks the records as read against the records as built, independent of
    // the compression.
    EXPECT_EQ(back.Payload(SystemFile), d.Payload(SystemFile));
    EXPECT_EQ(back.Payload(UserFile), d.Payload(UserFile));

    EXPECT_EQ(back.SystemCatalog->Name, G("金属材料"));
    const TshMatelDataList *bars = back.SystemCatalog->Items(0)->Children(0);
    EXPECT_EQ(bars->Name, G("型钢"));
    EXPECT_EQ(bars->Tables(1)->Name, G("方钢"));
    EXPECT_EQ(bars->Tables(1)->TypeIndex, 1);
    EXPECT_EQ(bars->Tables(1)->Density, 7.851);
    // The third value is empty; an empty cell must survive the values block as its own line.
    EXPECT_EQ(bars->Children(0)->Tables(0)->Columns.Items(2)->Values, (QList<QByteArray>{"0.222", "0.260", ""}));
    EXPECT_EQ(back.SystemTypes->Count(), 3);
    // One type with a picture and one without, so both the filled and the empty picture record are
    // read back.
    EXPECT_FALSE(back.SystemTypes->Items(0)->Picture.IsEmpty());
    EXPECT_TRUE(back.SystemTypes->Items(1)->Picture.IsEmpty());
    EXPECT_EQ(back.BasicData->Next->Items(0)->Name, G("常用密度"));
    EXPECT_EQ(back.Notes, d.Notes);
    // User records keep BuiltIn and System at 0 through a round trip.
    EXPECT_EQ(back.UserRoot->Children(0)->Tables(0)->BuiltIn, 0);
    EXPECT_EQ(back.UserTypes->Items(0)->System, 0);

    // Saving again without changes gives identical files.
    const QByteArray first = readFile(dir + "/Alloydex.Dat");
    ASSERT_TRUE(back.SaveDataFile(dir + "/Alloydex.Dat", SystemFile));
    EXPECT_EQ(readFile(dir + "/Alloydex.Dat"), first);
}

TEST(DataFiles, UserFileWithoutNotes)
{
    const QString dir = tmpDir("nonotes");
    HandbookData d;
    // A HandbookData with nothing loaded can still write a user file.
    ASSERT_TRUE(d.SaveDataFile(dir + "/Client.Dat", UserFile));
    const QByteArray payload = DecompressStream(readFile(dir + "/Client.Dat"));
    // The notes string comes first in the user payload, so no notes give a string length of 0,
    // four zero bytes.
    EXPECT_EQ(payload.left(4), QByteArray(4, 0));
    HandbookData back;
    ASSERT_TRUE(back.LoadDataFile(dir + "/Client.Dat", UserFile));
    EXPECT_TRUE(back.Notes.isEmpty());
}

// A fixture laid out by hand from the file layout, byte by byte.
TEST(DataFiles, HandMadeFixtureLoads)
{
    const QByteArray gif = test::SampleGif();
    Bytes sys;
    // catalogue: name, 1 category
    sys.s("cat").i32(1);
    //   category "top": 1 table, 0 children
    sys.s("top").i32(1);
    //     table: name, type index, density, built-in, columns
    sys.s("round").i32(0).f64(7.851).u8(1).i32(2);
    // The hidden ModifyFlag column: name, caption, visible 0, alignment 0, and two empty values,
    // each row ended by CRLF.
    sys.s("ModifyFlag").s("ModifyFlag").u8(0).i32(0).s("\r\n\r\n");
    // Visible column d with alignment 1 and the values 6 and 8.
    sys.s("d").s("d(mm)").u8(1).i32(1).s("6\r\n8\r\n");
    // No child categories under "top".
    sys.i32(0);
    // types: 1 type
    sys.i32(1);
    // Type record: density, an int32, description, name, the double 1.0 and the System byte 1,
    // followed by the formula list.
    sys.f64(7.85).i32(0).s("d:D").s("round").f64(1.0).u8(1);
    // One formula with one variable d, caption d(mm) and value 10.
    sys.i32(1).s("0.7854*d*d").i32(1).s("d").s("d(mm)").f64(10.0);
    // The picture is a byte count followed by the GIF bytes.
    sys.i32(qint32(gif.size()));
    sys.b += gif;
    // basic data: name, 1 table, marker 1, next list with no tables, marker 0
    sys.s("basic").i32(1);
    // Table "units": name, a byte 1, one hidden column whose values block is empty (the last
    // i32(0)).
    sys.s("units").u8(1).i32(1).s("Modifyflag").s("Modifyflag").u8(0).i32(0).i32(0);
    // Marker 1 means another list follows; "more" has no tables and its marker 0 ends the chain.
    sys.i32(1).s("more").i32(0).i32(0);

    Bytes user;
    user.s("note 1\r\nnote 2\r\n");
    user.s(G("自定义")).i32(0).i32(1).s("mine").i32(0).i32(0);
    user.i32(0);

    const QString dir = tmpDir("fixture");
    writeFile(dir + "/Alloydex.Dat", frame(sys.b, qint32(sys.b.size())));
    writeFile(dir + "/Client.Dat", frame(user.b, qint32(user.b.size())));

    HandbookData d;
    ASSERT_TRUE(d.LoadDataFile(dir + "/Alloydex.Dat", SystemFile));
    ASSERT_TRUE(d.LoadDataFile(dir + "/Client.Dat", UserFile));
    const tshmatelData *t = d.SystemCatalog->Items(0)->Tables(0);
    // The row count is taken from the columns: the hidden column's "\r\n\r\n" is two empty values,
    // matching 6 and 8.
    EXPECT_EQ(t->RowCount(), 2);
    EXPECT_EQ(t->Columns.Items(1)->Values, (QList<QByteArray>{"6", "8"}));
    EXPECT_EQ(t->Columns.Items(1)->Alignment, 1);
    TshMatelType *type = d.TypeOf(*t);
    ASSERT_TRUE(type);
    // The formula 0.7854*d*d with d = 10 gives 78.54.
    EXPECT_NEAR(type->Area(), 78.54, 1e-9);
    EXPECT_EQ(type->Picture.Data(), gif);
    EXPECT_EQ(d.BasicData->Next->Name, "more");
    // The notes string is split at CRLF; the final CRLF does not add an empty third note.
    EXPECT_EQ(d.Notes, (QList<QByteArray>{"note 1", "note 2"}));
    EXPECT_EQ(d.UserRoot->Children(0)->Name, "mine");

    // And the program writes exactly those bytes back.
    EXPECT_EQ(d.Payload(SystemFile), sys.b);
    EXPECT_EQ(d.Payload(UserFile), user.b);
    ASSERT_TRUE(d.SaveDataFile(dir + "/Alloydex.Dat", SystemFile));
    // Comparing the whole file with frame's output also pins the length prefix and the compression
    // level.
    EXPECT_EQ(readFile(dir + "/Alloydex.Dat"), frame(sys.b, qint32(sys.b.size())));
}

TEST(DataFiles, DamagedFilesFailToOpen)
{
    const QString dir = tmpDir("damaged");
    HandbookData sample;
    test::FillSample(sample);
    const QByteArray payload = sample.Payload(UserFile);
    const QByteArray good = frame(payload, qint32(payload.size()));

    QByteArray flipped = good;
    // XOR with 0x55 changes one byte in the middle of the deflate data while the length prefix
    // stays intact.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x55);
    // Each case must be refused by both readers: wrong stated lengths either way, bytes after the
    // stream, a stream cut short, records that end early, and inputs that are not zlib at all.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"empty file", QByteArray()},
        {"length only", good.left(4)},
        {"length larger than the stream", frame(payload, qint32(payload.size() + 1))},
        {"length smaller than the stream", frame(payload, qint32(payload.size() - 1))},
        {"huge length", frame(payload, 0x7FFFFFFF)},
        {"negative length", frame(payload, -4)},
        {"damaged deflate data", flipped},
        {"cut stream", good.left(good.size() - 20)},
        {"junk after the stream", good + QByteArray("junk")},
        {"a second stream after the first", good + good.mid(4)},
        {"one zero byte after the stream", good + QByteArray(1, 0)},
        {"payload cut short", frame(payload.left(payload.size() - 3), qint32(payload.size() - 3))},
        {"not zlib at all", QByteArray("\x10\0\0\0plain text here!", 20)},
        {"all zeros", QByteArray(4096, 0)},
        {"four zeros", QByteArray(4, 0)},
        {"a payload of zeros", frame(QByteArray(4096, 0), 4096)},
    };
    for (const auto &[what, bytes] : cases) {
        // The same bytes go under both names, so each case is tried against the system and the
        // user reader.
        writeFile(dir + "/Client.Dat", bytes);
        writeFile(dir + "/Alloydex.Dat", bytes);
        HandbookData d;
        EXPECT_FALSE(d.LoadDataFile(dir + "/Client.Dat", UserFile)) << what;
        EXPECT_FALSE(d.LoadDataFile(dir + "/Alloydex.Dat", SystemFile)) << what;
    }
}

TEST(DataFiles, MissingUserFileLeavesUserDataEmptyAndCanBeCreated)
{
    const QString dir = tmpDir("missing");
    HandbookData d;
    EXPECT_FALSE(d.LoadDataFile(dir + "/Client.Dat", UserFile));
    // A failed load still leaves an empty user root and an empty type list to work with.
    EXPECT_EQ(d.UserRoot->ChildCount(), 0);
    EXPECT_EQ(d.UserTypes->Count(), 0);
    // Nothing was partly read from this path, so saving to it is allowed and creates the file.
    EXPECT_FALSE(d.IsSaveBlocked(dir + "/Client.Dat"));
    EXPECT_TRUE(d.SaveDataFile(dir + "/Client.Dat", UserFile));
    EXPECT_TRUE(QFile::exists(dir + "/Client.Dat"));
}

TEST(DataFiles, PartlyLoadedFileIsNeverSavedOver)
{
    const QString dir = tmpDir("partial");
    HandbookData sample;
    test::FillSample(sample);
    // The catalogue is complete, the type list breaks off.
    QByteArray payload = sample.Payload(SystemFile);
    // Removing the last 40 bytes cuts into the type list; the length is restated to match, so the
    // zlib layer passes and only the records fail.
    payload.chop(40);
    const QByteArray damaged = frame(payload, qint32(payload.size()));
    writeFile(dir + "/Alloydex.Dat", damaged);

    HandbookData d;
    EXPECT_FALSE(d.LoadDataFile(dir + "/Alloydex.Dat", SystemFile));
    EXPECT_EQ(d.SystemCatalog->Count(), 1);   // what was read stays
    EXPECT_TRUE(d.IsSaveBlocked(dir + "/Alloydex.Dat"));
    EXPECT_FALSE(d.SaveDataFile(dir + "/Alloydex.Dat", SystemFile));
    // A path that reaches the same file through ".." is blocked too, so the block is not tied to
    // the path's text.
    EXPECT_FALSE(d.SaveDataFile(dir + "/../partial/Alloydex.Dat", SystemFile));
    // Both refused saves left the damaged file as it was.
    EXPECT_EQ(readFile(dir + "/Alloydex.Dat"), damaged);
    // Saving under another name still works.
    EXPECT_TRUE(d.SaveDataFile(dir + "/Copy.Dat", SystemFile));
}

TEST(DataFiles, FailedSaveLeavesTheOldFile)
{
    const QString dir = tmpDir("failedsave");
    HandbookData d;
    test::FillSample(d);
    ASSERT_TRUE(d.SaveDataFile(dir + "/Client.Dat", UserFile));
    const QByteArray before = readFile(dir + "/Client.Dat");

    // A variable whose value is no number cannot be written.
    d.UserTypes->Items(0)->Formulas.Items(0)->Calculator.Variables.Items(0)->SetValue(Variant::text("x"));
    EXPECT_FALSE(d.SaveDataFile(dir + "/Client.Dat", UserFile));
    // The failed save left the previous file unchanged.
    EXPECT_EQ(readFile(dir + "/Client.Dat"), before);
    EXPECT_FALSE(d.SaveDataFile(dir + "/no/such/folder/Client.Dat", UserFile));
    // Neither failed save left another file behind in the folder.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"Client.Dat"});   // no temporary left
}

// Two handbooks read the shipped files; A renames 公顷 in the unit table and
// saves. B, which renamed 亩, is asked before its save of the system file
// would undo A's change, the question naming the file, that another program
// saved it and the table that program changed; B's user file, which it did
// not change, is not written at all. Each answer does what it says.
TEST(DataFiles, AGuardedSaveAsksBeforeAnotherProgramsSaveIsReplaced)
{
    const QString dir = tmpDir("guarded");
    const QString system = dir + "/Alloydex.Dat", user = dir + "/Client.Dat";
    // The first table of basic data, the unit conversion table.
    auto units = [](HandbookData &d) { return d.BasicData->Items(0); };
    // The unit table as the window shows it: column 2 is 单位1, row 1 公顷, row 2 亩.
    auto cell = [&](HandbookData &d, int row) { return fx::fromGbk(units(d)->Columns.Items(2)->GetValue(row)); };
    // For each answer: what B's guarded save returns and the two cells a fresh load then finds;
    // Keep and Cancel leave A's save on disk, Replace writes B's data, which undoes A's change.
    const struct {
        ReplaceAnswer answer;
        GuardedSave outcome;
        const char *hectare;
        const char *mu;
    } cases[] = {
        {ReplaceAnswer::Keep, GuardedSave::Kept, "AAA公顷", "亩"},
        {ReplaceAnswer::Cancel, GuardedSave::Cancelled, "AAA公顷", "亩"},
        {ReplaceAnswer::Replace, GuardedSave::Saved, "公顷", "BBB亩"},
    };
    for (const auto &c : cases) {
        for (const char *name : {"/Alloydex.Dat", "/Client.Dat"}) {
            // QFile::copy does not overwrite, so the previous case's files are removed first; the
            // permissions are set afterwards so the saves can replace the copies.
            QFile::remove(dir + name);
            ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR) + name, dir + name));
            QFile::setPermissions(dir + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        const QByteArray userBefore = readFile(user);
        HandbookData a, b;
        // Both load the same bytes before either saves, so both start from the same file.
        for (HandbookData *d : {&a, &b}) {
            ASSERT_TRUE(d->LoadDataFile(system, SystemFile));
            ASSERT_TRUE(d->LoadDataFile(user, UserFile));
        }
        ASSERT_EQ(cell(a, 1), "公顷");
        ASSERT_EQ(cell(a, 2), "亩");
        QStringList asked;
        // Records every question and gives the answer under test.
        auto ask = [&](const QString &question) {
            asked << question;
            return c.answer;
        };
        units(a)->Columns.Items(2)->SetValue(1, fx::toGbk("AAA公顷"));
        // The file is still what A loaded, so A saves without a question.
        EXPECT_EQ(a.SaveDataFileGuarded(system, SystemFile, ask), GuardedSave::Saved);
        // A changed nothing in the user file, so it is not written.
        EXPECT_EQ(a.SaveDataFileGuarded(user, UserFile, ask), GuardedSave::Unchanged);
        EXPECT_TRUE(asked.isEmpty());
        // A's save again, nothing changed since: nothing written, nothing asked.
        EXPECT_EQ(a.SaveDataFileGuarded(system, SystemFile, ask), GuardedSave::Unchanged);

        units(b)->Columns.Items(2)->SetValue(2, fx::toGbk("BBB亩"));
        // The system file on disk is now A's save, not what B loaded, so B is asked once.
        EXPECT_EQ(b.SaveDataFileGuarded(system, SystemFile, ask), c.outcome);
        EXPECT_EQ(b.SaveDataFileGuarded(user, UserFile, ask), GuardedSave::Unchanged);
        // One question over both of B's saves: the unchanged user file never leads to one.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(QStringLiteral("文件“%1”在本窗口打开之后已被另一个程序改动并保存(").arg(system)))
            << asked[0].toStdString();
        EXPECT_TRUE(asked[0].contains(QStringLiteral("另一个程序改动的有:“基本资料”中的“常用单位转换”。\n")))
            << asked[0].toStdString();
        // None of the user-file saves rewrote it.
        EXPECT_EQ(readFile(user), userBefore);

        HandbookData after;
        ASSERT_TRUE(after.LoadDataFile(system, SystemFile));
        EXPECT_EQ(cell(after, 1), QString::fromUtf8(c.hectare));
        EXPECT_EQ(cell(after, 2), QString::fromUtf8(c.mu));
    }
}

// What another program changed is named by the parts of the file: a table
// of a category, a new category, a profile formula, the notes.
TEST(DataFiles, ChangedPartsNameTheTablesCategoriesFormulasAndNotes)
{
    HandbookData d;
    test::FillSample(d);
    const QByteArray before = d.Payload(UserFile);
    // Two equal payloads have no changed parts.
    EXPECT_EQ(ChangedParts(before, before, UserFile), QStringList());
    TshMatelDataList *category = d.UserRoot->Children(0);
    ASSERT_NE(category, nullptr);
    ASSERT_GT(category->TableCount(), 0);
    category->Tables(0)->Columns.Items(1)->SetValue(0, "99");
    auto added = std::make_unique<TshMatelDataList>();
    added->Name = G("铝材");
    d.UserRoot->AddChild(std::move(added));
    d.UserTypes->Items(0)->Formulas.Items(0)->Text = "a*a";
    d.Notes << "note";
    // The parts come in the order of the user payload: notes first, then the catalogue (a changed
    // table, then the new category), then the types' formulas.
    EXPECT_EQ(ChangedParts(before, d.Payload(UserFile), UserFile),
              QStringList({QStringLiteral("备注"),
                           QStringLiteral("“%1”中的“%2”").arg(fx::fromGbk(category->Name), fx::fromGbk(category->Tables(0)->Name)),
                           QStringLiteral("类别“铝材”"),
                           QStringLiteral("型材计算公式“%1”").arg(fx::fromGbk(d.UserTypes->Items(0)->Name))}));
    // A payload that cannot be read gives an empty list rather than an error.
    EXPECT_EQ(ChangedParts(before, "damaged", UserFile), QStringList());
}
