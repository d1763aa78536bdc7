// Quotation data files: writing, reading back, damaged files, command lines.
#include "common/gbk.h"
#include "common/vb.h"
#include "stockvault/core/xdt_file.h"
#include "host/testing/test_files.h"
#include "stockvault/tests/fixture.h"

#include <QFileInfo>

namespace stockvault::test {

namespace {
class XdtFile : public ProgramFolder {
protected:
    // Puts one job, ID 7, into all four tables: one row each, and two in LcTemp, so a save writes
    // every kind from 1 to 4. The texts hold an apostrophe and code page 936 characters. In PjTemp
    // the first optional text is an empty QString and the second a Null of text type; both come
    // out as empty fields, as the expected 3|7|执手|||2 shows.
    void fillJob()
    {
        conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (?,?,?)"), {7, QStringLiteral("A-63"), 850.0});
        conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (?,?,?)"), {7, QStringLiteral("隔热框'料"), 1234.5});
        conn.execute(QStringLiteral("INSERT INTO BlTemp VALUES (?,?,?)"), {7, QStringLiteral("5+9A+5中空玻璃"), 2.16});
        conn.execute(QStringLiteral("INSERT INTO PjTemp VALUES (?,?,?,?,?)"),
                     {7, QStringLiteral("执手"), QString(), QVariant(QMetaType(QMetaType::QString)), 2.0});
        conn.execute(QStringLiteral("INSERT INTO MjTemp VALUES (?,?,?,?,?)"),
                     {7, QStringLiteral("90系列推拉窗"), QStringLiteral("C'1"), 2.16, 2.4});
    }
};
} // namespace

// Kind numbers follow the tables: 1 is LcTemp, 2 BlTemp, 3 PjTemp and 4 MjTemp, and each line is
// kind|ID|fields. The file lists the kinds in that order, and here the two LcTemp rows keep the
// order they were inserted in.
TEST_F(XdtFile, WritesKindsInOrderAndReadsBackTheSameRows)
{
    fillJob();
    const QString file = path(QStringLiteral("job.xdt"));
    saveXdtFile(conn, file);
    QStringList lines;
    ASSERT_TRUE(fx::readGbkLines(file, lines));
    // 850.0 is written as 850, with no decimal point, while 1234.5 keeps its fraction.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1|7|A-63|850"), QStringLiteral("1|7|隔热框'料|1234.5"),
                                  QStringLiteral("2|7|5+9A+5中空玻璃|2.16"), QStringLiteral("3|7|执手|||2"),
                                  QStringLiteral("4|7|90系列推拉窗|C'1|2.16|2.4")}));
    // Code page 936 with CR LF line ends.
    const QByteArray bytes = readBytes(QStringLiteral("job.xdt"));
    EXPECT_TRUE(bytes.startsWith("1|7|A-63|850\r\n"));
    EXPECT_TRUE(bytes.contains(fx::toGbk(QStringLiteral("隔热框"))));

    // Snapshots are taken before the load. MjTemp is left untouched, so if the load added to the
    // tables instead of replacing them, its row would appear twice.
    const QStringList lc = rows(QStringLiteral("LcTemp")), mj = rows(QStringLiteral("MjTemp"));
    conn.execute(QStringLiteral("DELETE FROM LcTemp"));
    // This row is not in the file, and the load drops it. With LcTemp refilled, MjTemp not doubled
    // and PjTemp matching, every one of the four tables is emptied before it is filled.
    conn.execute(QStringLiteral("INSERT INTO BlTemp VALUES (1,'stale',1)"));
    loadXdtFile(conn, file);
    EXPECT_EQ(rows(QStringLiteral("LcTemp")), lc);
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), mj);
    EXPECT_EQ(rows(QStringLiteral("BlTemp")), QStringList{QStringLiteral("7|5+9A+5中空玻璃|2.16")});
    // Null texts come back as empty texts.
    EXPECT_EQ(rows(QStringLiteral("PjTemp")), QStringList{QStringLiteral("7|执手|||2")});
}

// The ID 123456789 comes through unchanged in every case, while the quantity is rounded to single
// precision, cut to seven significant digits and spelled out in full. For example, 123456789
// becomes the single-precision 123456792, which rounds to 1.234568E+08 and is written 123456800;
// 1.5e-9 is written 0.0000000015.
TEST_F(XdtFile, QuantitiesAreWrittenAsSinglePrecisionNumbersInPlainDecimalForm)
{
    // The tables' lengths, areas and counts are single-precision numbers;
    // the IDs are whole numbers and keep every digit. No number is written
    // with an exponent.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {2.07260205, "2.072602"},  {0.00001, "0.00001"},    {850, "850"},
        {2.16, "2.16"},            {1234567.8, "1234568"},  {-0.5, "-0.5"},
        {123456789, "123456800"},  {-0.0000123, "-0.0000123"}, {1.5e-9, "0.0000000015"},
        {0.0001, "0.0001"},        {1e30, "1000000000000000000000000000000"},
    };
    for (const auto &c : cases) {
        // Emptying LcTemp first leaves exactly one line in each written file.
        conn.execute(QStringLiteral("DELETE FROM LcTemp"));
        conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (?,?,?)"), {123456789, QStringLiteral("A"), c.value});
        saveXdtFile(conn, path(QStringLiteral("single.xdt")));
        EXPECT_EQ(readBytes(QStringLiteral("single.xdt")), QByteArray("1|123456789|A|") + c.text + "\r\n")
            << c.value;
        // What was written loads and saves again byte for byte.
        loadXdtFile(conn, path(QStringLiteral("single.xdt")));
        saveXdtFile(conn, path(QStringLiteral("again.xdt")));
        // This holds only if reading the seven-digit text back and rounding it to single precision
        // again yields the same seven digits.
        EXPECT_EQ(readBytes(QStringLiteral("again.xdt")), readBytes(QStringLiteral("single.xdt")));
    }
}

// 1E-05 and 1.234568E+08 are exponent forms. Each pair of lines must give the same stored double,
// compared exactly, and a save writes all four in plain form.
TEST_F(XdtFile, ReaderTakesNumbersWithAnExponentAndInPlainForm)
{
    writeBytes(QStringLiteral("in.xdt"), "1|1|A|1E-05\r\n1|2|A|0.00001\r\n1|3|A|1.234568E+08\r\n1|4|A|123456800\r\n");
    loadXdtFile(conn, path(QStringLiteral("in.xdt")));
    // 长度 is LcTemp's number field. ORDER BY ID keeps the file's order, since the IDs run from 1 to
    // 4.
    QSqlQuery q = conn.query(QStringLiteral("SELECT 长度 FROM LcTemp ORDER BY ID"));
    QList<double> lengths;
    while (q.next())
        lengths << q.value(0).toDouble();
    EXPECT_EQ(lengths, (QList<double>{0.00001, 0.00001, 123456800, 123456800}));
    saveXdtFile(conn, path(QStringLiteral("out.xdt")));
    EXPECT_EQ(readBytes(QStringLiteral("out.xdt")),
              QByteArray("1|1|A|0.00001\r\n1|2|A|0.00001\r\n1|3|A|123456800\r\n1|4|A|123456800\r\n"));
}

// With nothing in any table, the file is still created and holds zero bytes: no header and no line
// end.
TEST_F(XdtFile, EmptyTablesGiveAnEmptyFile)
{
    saveXdtFile(conn, path(QStringLiteral("empty.xdt")));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("empty.xdt"))));
    EXPECT_TRUE(readBytes(QStringLiteral("empty.xdt")).isEmpty());
}

TEST_F(XdtFile, ReaderAcceptsAnyOrderLineEndsOfOtherToolsExtraFieldsAndOtherKinds)
{
    // Kind 01 is kind 1; 5 and 2.5 are skipped; fields past the kind's last
    // are ignored; a CR alone and a LF alone end a line as CR LF does.
    writeBytes(QStringLiteral("in.xdt"), fx::toGbk(QStringLiteral("4|3|系列|W1|1.5|2\r"
                                                                 "01|3|B|600|extra\n"
                                                                 "5|junk\r\n"
                                                                 "2.5|junk\r\n"
                                                                 "1|3|C|\n")));
    // The returned XdtLoad counts what the reader accepted or left aside, with line numbers
    // counted from 1.
    const XdtLoad load = loadXdtFile(conn, path(QStringLiteral("in.xdt")));
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("3|系列|W1|1.5|2")});
    // An empty number field (a Null written out) loads as Null.
    EXPECT_EQ(rows(QStringLiteral("LcTemp")), (QStringList{QStringLiteral("3|B|600"), QStringLiteral("3|C|<null>")}));
    // What was left aside is named by line.
    EXPECT_EQ(load.skipped, 2);
    EXPECT_EQ(load.firstSkipped, (QList<int>{3, 4}));
    EXPECT_EQ(load.longer, 1);
    EXPECT_EQ(load.firstLonger, QList<int>{2});
    EXPECT_EQ(load.crEnds, 1);
    EXPECT_EQ(load.lfEnds, 2);
    EXPECT_EQ(load.unterminatedLine, 0);
    // A save writes CR LF.
    saveXdtFile(conn, path(QStringLiteral("out.xdt")));
    // Whatever the file's order, the save writes kind 1 before kind 4. It writes 01 as 1, leaves
    // out the dropped extra field and writes the Null length as an empty field.
    EXPECT_EQ(readBytes(QStringLiteral("out.xdt")), fx::toGbk(QStringLiteral("1|3|B|600\r\n1|3|C|\r\n4|3|系列|W1|1.5|2\r\n")));
}

// xdtLoadNotes turns a load's counts into a message headed by the file's name, and gives an empty
// text when there is nothing to tell, as for the whole file.
TEST_F(XdtFile, TheLoadNamesWhatASaveWouldNotWriteBackAndALastLineCutShort)
{
    const QString file = path(QStringLiteral("in.xdt"));
    const QString head = QStringLiteral("文件“%1”已打开,但请注意:\n").arg(file);
    const QString cut = QStringLiteral("最后一行(第2行)“4|1|推拉窗|T2|2|12”没有以回车换行结束,文件可能不完整(在这一行被截断),"
                                       "请核对这一行的数据;保存会把这一行照现在读入的样子写回");
    const struct {
        const char *what;
        QByteArray content;
        QString notes;
    } cases[] = {
        {"whole", fx::toGbk(QStringLiteral("2|1|5mm白玻|1.2\r\n4|1|推拉窗|T2|2|2.4\r\n")), QString()},
        {"cut in its last number", fx::toGbk(QStringLiteral("2|1|5mm白玻|1.2\r\n4|1|推拉窗|T2|2|12")), head + cut + "。"},
        {"cut after the CR", fx::toGbk(QStringLiteral("2|1|5mm白玻|1.2\r\n4|1|推拉窗|T2|2|12\r")),
         head + QStringLiteral("文件中有1行以单独的回车符(CR)结束,不是报价数据文件所用的回车换行(CR LF);"
                               "这些行已逐行读入,保存时会以回车换行写回。")},
        {"LF line ends of another tool", fx::toGbk(QStringLiteral("2|1|5mm白玻|1.2\n4|1|推拉窗|T2|2|1.8\n")),
         head + QStringLiteral("文件中有2行以单独的换行符(LF)结束,不是报价数据文件所用的回车换行(CR LF);"
                               "这些行已逐行读入,保存时会以回车换行写回。")},
        // 2^53 + 1 reads as 2^53 and is told by its digits; 2^53 itself and
        // -2^53 are exact.
        {"window IDs of 19 and 20 digits, next to 2^53, negative lengths and areas",
         fx::toGbk(QStringLiteral("4|12345678901234567890|推拉窗|T2|-2|-2.4\r\n1|1234567890123456789|A|900\r\n"
                                  "1|9007199254740992|B|-900\r\n2|3|C|1.2\r\n1|9007199254740993|D|900\r\n"
                                  "1|-9007199254740993|E|900\r\n1|-0009007199254740992|F|900\r\n"
                                  "1|9.007199254740993E+15|G|900\r\n1|9007199254740992.5|H|900\r\n")),
         head + QStringLiteral("有6行的ID位数太多,超出了能准确保存的整数范围(±9007199254740992),读入的数已不是文件中的数"
                               "(第1、2、5、6、8、9行),保存时会写成读入的数,请核对门窗与其材料的对应。\n"
                               "有2行的长度或面积是负数(第1、3行),请核对这些数据。")},
        {"twelve lines of another kind, one with extra values",
         QByteArray("9|x\r\n").repeated(11) + "1|1|A|900|0\r\n9|x\r\n",
         head + QStringLiteral("有12行的记录类别不是1至4,没有读入(第1、2、3、4、5、6、7、8、9、10行等),保存时不会写回。\n"
                               "有1行的值比记录类别规定的多,多出的值没有读入(第12行),保存时不会写回。")},
    };
    // All cases load into the same tables, so after the loop they hold what the last case read.
    for (const auto &c : cases) {
        writeBytes(QStringLiteral("in.xdt"), c.content);
        EXPECT_EQ(xdtLoadNotes(file, loadXdtFile(conn, file)), c.notes) << c.what;
    }
    // The Part's reading is kept: a save writes what was read.
    saveXdtFile(conn, path(QStringLiteral("out.xdt")));
    // The last case's only kind 1 line, 1|1|A|900|0, is saved without its extra value.
    EXPECT_EQ(readBytes(QStringLiteral("out.xdt")), QByteArray("1|1|A|900\r\n"));
}

TEST_F(XdtFile, ADatabaseFileThatMayGrowNoFurtherIsSaidToBeOne)
{
    // A job of about 2 MB into newdb.mdb, whose file may grow by 64 KB only
    // (a file-size limit in a child process): the load fails, says why in
    // words, and the tables keep what they held.
    conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (1,'KEEP',100)"));
    // Each line is 43 bytes, so 50000 of them make 2150000 bytes.
    writeBytes(QStringLiteral("big.xdt"), QByteArray("1|1|PK5001-ABCDEFGHIJKLMNOPQRSTUVWXYZ|900\r\n").repeated(50000));
    // The limit lets newdb.mdb grow 65536 bytes past its present size, far less than this job
    // needs.
    const qint64 limit = QFileInfo(path(QStringLiteral("mdb/newdb.mdb"))).size() + 65536;
    const fx::shelltest::ChildRun r = fx::shelltest::runWithFileSizeLimit(limit, [&]() -> QString {
        // The child opens its own connection to mdb/newdb.mdb, and the size limit binds only that
        // process.
        fx::db::Connection c = fx::db::Connection::open(path(QStringLiteral("mdb")), QStringLiteral("newdb.mdb"));
        try {
            // A VbError's description goes back to the parent as the child's text. A load that got
            // through returns loaded instead, which fails the text check.
            loadXdtFile(c, path(QStringLiteral("big.xdt")));
        } catch (const fx::VbError &e) {
            return e.description();
        }
        return QStringLiteral("loaded");
    });
    ASSERT_EQ(r.status, 0) << qPrintable(r.text);
    // Where the database wrote when the file could grow no more (an insert or
    // the commit) names newdb.mdb and the file size, not a bare I/O error.
    EXPECT_TRUE(r.text.contains(QStringLiteral("数据库“%1”").arg(path(QStringLiteral("mdb/newdb.mdb")))
                                + QStringLiteral("失败：文件超过了系统允许的大小（磁盘已满或达到了文件大小的限制）。")))
        << qPrintable(r.text);
    // The parent still sees only the KEEP row, so the failed load left nothing in LcTemp.
    EXPECT_EQ(rows(QStringLiteral("LcTemp")), QStringList{QStringLiteral("1|KEEP|100")});
}

TEST_F(XdtFile, DamagedLineStopsTheLoadAndLeavesTheTablesAsTheyWere)
{
    // This row must outlive every failed load that follows.
    conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (1,'KEEP',100)"));
    // The message names the file, the line and what is wrong in words.
    const QString utf8 = QStringLiteral("。这个文件是UTF-8编码的文本,不是报价数据文件所用的简体中文(代码页936)编码,"
                                        "请用代码页936(GBK)编码保存后再打开");
    const struct {
        QByteArray content;
        QString what;
    } cases[] = {
        {fx::toGbk(QStringLiteral("1|2|A|100\r\n\r\n1|2|B|5\r\n")), QStringLiteral("第2行:空行")},
        {fx::toGbk(QStringLiteral("1|2|A|100\r\nx|2|B|5\r\n")), QStringLiteral("第2行:开头的记录类别“x”不是数字")},
        {fx::toGbk(QStringLiteral("1|2|A|100\r\n3|2|执手|规格\r\n")),
         QStringLiteral("第2行:配件记录(类别3)应有5个值,这一行只有3个")},
        {fx::toGbk(QStringLiteral("1|2|A|100\r\n1|2|B|abc\r\n")), QStringLiteral("第2行:“长度”的值“abc”不是数字")},
        {fx::toGbk(QStringLiteral("2|1|玻璃|\r\n4|x|a|b|1|1\r\n")), QStringLiteral("第2行:“ID”的值“x”不是数字")},
        // A job saved as UTF-8 by an editor: read in code page 936, the
        // characters before a "|" swallow it, so the line seems short.
        {QStringLiteral("4|1|50平开窗|C1|1.5|1.8\r\n1|1|PK5001|900\r\n").toUtf8(),
         QStringLiteral("第1行:门窗记录(类别4)应有5个值,这一行只有4个") + utf8},
    };
    for (const auto &c : cases) {
        writeBytes(QStringLiteral("bad.xdt"), c.content);
        try {
            loadXdtFile(conn, path(QStringLiteral("bad.xdt")));
            // Reached only if the load did not throw.
            ADD_FAILURE() << c.content.constData() << "";
        } catch (const fx::VbError &e) {
            EXPECT_EQ(e.description(), QStringLiteral("文件“%1”").arg(path(QStringLiteral("bad.xdt"))) + c.what);
        }
        // Valid lines read before the damaged one are not kept either: LcTemp holds only KEEP, and
        // BlTemp stays empty even in the case whose glass line came first.
        EXPECT_EQ(rows(QStringLiteral("LcTemp")), QStringList{QStringLiteral("1|KEEP|100")}) << c.content.constData();
        EXPECT_TRUE(rows(QStringLiteral("BlTemp")).isEmpty());
    }
    // A UTF-8 byte-order mark is named, not quoted as the characters its
    // bytes make in code page 936.
    writeBytes(QStringLiteral("bom.xdt"), QByteArray("\xEF\xBB\xBF") + "1|1|PK5001|900\r\n");
    try {
        loadXdtFile(conn, path(QStringLiteral("bom.xdt")));
        ADD_FAILURE() << "bom.xdt";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.description(), QStringLiteral("文件“%1”第1行:开头是UTF-8编码的标记(字节顺序标记)")
                                           .arg(path(QStringLiteral("bom.xdt")))
                                       + utf8);
    }
    // A file that does not exist gets a message of its own, with no line number.
    try {
        loadXdtFile(conn, path(QStringLiteral("missing.xdt")));
        ADD_FAILURE() << "missing.xdt";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.description(), QStringLiteral("无法打开文件“%1”:文件未找到").arg(path(QStringLiteral("missing.xdt"))));
    }
    // No failure, the missing file included, touched the KEEP row.
    EXPECT_EQ(rows(QStringLiteral("LcTemp")), QStringList{QStringLiteral("1|KEEP|100")});
}

// A text the format cannot hold is refused; the message names the window,
// the item and the field as the data editor shows them, and where to change it.
TEST_F(XdtFile, TextHoldingTheSeparatorOrALineBreakIsRefusedByItsWindowAndItem)
{
    const QString file = path(QStringLiteral("job.xdt"));
    // job.xdt starts with an earlier save, and each refused save must leave its bytes unchanged.
    writeBytes(QStringLiteral("job.xdt"), "1|1|OLD|1\r\n");
    // Window 1, number C1 of series 50平开窗, is what the hardware messages name their item by.
    conn.execute(QStringLiteral("INSERT INTO MjTemp VALUES (1,'50平开窗','C1',1.5,1.8)"));
    const QString lineBreak = QStringLiteral("含有换行,报价数据文件的一条记录只能占一行,不能写入。");
    const QString separator = QStringLiteral("含有分隔符“|”,报价数据文件用“|”分隔一条记录的各项,不能写入。");
    const struct {
        const char *what;
        const char *insert;
        QString text;
        QString message;
    } cases[] = {
        {"a hardware item's requirement with a line break (an exported cell of two lines)",
         "INSERT INTO PjTemp VALUES (1,'执手','ZS-01',?,4)", QStringLiteral("左开\n右开"),
         QStringLiteral("窗号“C1”(门窗系列“50平开窗”)的配件“执手”(规格“ZS-01”)的“技术要求”“左开↵右开”") + lineBreak
             + QStringLiteral("请在“报价原始数据编辑”的“附件数据”中用“修改数据”去掉换行(可换成空格)后再保存")},
        {"a hardware size with the separator", "INSERT INTO PjTemp VALUES (1,'合页',?,'',4)", QStringLiteral("A|B"),
         QStringLiteral("窗号“C1”(门窗系列“50平开窗”)的配件“合页”(规格“A|B”)的“规格”“A|B”") + separator
             + QStringLiteral("请在“报价原始数据编辑”的“附件数据”中用“修改数据”去掉“|”后再保存")},
        {"a pane of a window not in the table", "INSERT INTO BlTemp VALUES (7,?,1.2)", QStringLiteral("5mm\r\n白玻"),
         QStringLiteral("ID为7的门窗(“门窗面积数据”中没有这个门窗)的玻璃“5mm↵白玻”的“名称”“5mm↵白玻”") + lineBreak
             + QStringLiteral("请在“报价原始数据编辑”的“玻璃数据”中用“修改数据”去掉换行(可换成空格)后再保存")},
        {"a window number", "INSERT INTO MjTemp VALUES (2,'推拉窗',?,2,2.4)", QStringLiteral("T|2"),
         QStringLiteral("窗号“T|2”(门窗系列“推拉窗”)的“窗号”“T|2”") + separator
             + QStringLiteral("请在“报价原始数据编辑”的“门窗面积数据”中用“修改数据”去掉“|”后再保存")},
    };
    for (const auto &c : cases) {
        // The text is bound as a parameter, so its | and line breaks reach the table as they are.
        conn.execute(QString::fromUtf8(c.insert), {c.text});
        try {
            saveXdtFile(conn, file);
            ADD_FAILURE() << c.what;
        } catch (const fx::VbError &e) {
            // Line breaks show as ↵ in the message; a CR LF pair shows as a single ↵, just as a
            // lone LF does.
            EXPECT_EQ(e.description(), c.message) << c.what;
        }
        EXPECT_EQ(readBytes(QStringLiteral("job.xdt")), QByteArray("1|1|OLD|1\r\n")) << c.what;
        // Clearing PjTemp, BlTemp and window 2 after each case keeps window 1, so each case meets
        // only its own bad text.
        for (const char *table : {"PjTemp", "BlTemp"})
            conn.execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        conn.execute(QStringLiteral("DELETE FROM MjTemp WHERE ID = 2"));
    }
}

// withXdtExtension adds .xdt only where the name does not already end in xdt, in either case;
// job1xdt, which has no dot, is left as it is.
TEST(XdtNames, ExtensionAndCommandLineRule)
{
    EXPECT_EQ(withXdtExtension(QStringLiteral("/j/job1")), QStringLiteral("/j/job1.xdt"));
    EXPECT_EQ(withXdtExtension(QStringLiteral("/j/job1xdt")), QStringLiteral("/j/job1xdt"));
    EXPECT_EQ(withXdtExtension(QStringLiteral("/j/JOB.XDT")), QStringLiteral("/j/JOB.XDT"));

    const struct {
        QString in, out;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("/job/a.xdt"), QStringLiteral("/job/a.xdt")},
        {QStringLiteral("/job/A.XDT"), QStringLiteral("/job/A.XDT")},
        {QStringLiteral("\"/job/a.xdt\""), QStringLiteral("/job/a.xdt")},
        {QStringLiteral("t"), QStringLiteral("t")},
        {QStringLiteral("ab"), QString()},
    };
    // An empty text stays empty, surrounding double quotes are removed and a path passes as given.
    // Of the short arguments, t is returned as is, ab gives an empty text and x throws VbError.
    for (const auto &c : cases)
        EXPECT_EQ(commandLinePath(c.in), c.out) << qPrintable(c.in);
    EXPECT_THROW(commandLinePath(QStringLiteral("x")), fx::VbError);
}

} // namespace stockvault::test
