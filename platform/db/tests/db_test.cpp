#include "common/vb.h"
#include "common/wait_notice.h"
#include "platform/db/db.h"
#include "platform/db/hand_over.h"
#include "host/testing/shell_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlField>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace fx;
using namespace fx::db;

namespace {

// Qt loads the SQLite driver plugin only inside an application object.
QCoreApplication &app()
{
    static int argc = 1;
    static char arg0[] = "db_tests";
    static char *argv[] = {arg0, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

QString freshFolder(const QString &name)
{
    app();
    QString dir = QString(FX_TEST_TMP) + "/db/" + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

Connection quotationDb(const QString &folder)
{
    Connection c = Connection::open(folder, "newdb.mdb", OpenMode::CreateIfMissing);
    c.createMissingTables(quotationTables());
    c.createMissingViews(quotationViews());
    return c;
}

int errorNumber(const std::function<void()> &f)
{
    try {
        f();
    } catch (const VbError &e) {
        return e.number();
    }
    return 0;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(Db, OpensByFolderAndPlainFileNameOnly)
{
    const QString dir = freshFolder("open");
    EXPECT_EQ(errorNumber([&] { Connection::open(dir + "/missing", "newdb.mdb"); }), 76);
    EXPECT_EQ(errorNumber([&] { Connection::open("", "newdb.mdb"); }), 76);
    // The message names the folder that is not there.
    try {
        Connection::open(dir + "/missing", "newdb.mdb");
    } catch (const VbError &e) {
        EXPECT_EQ(e.description(), "路径未找到:文件夹“" + QDir::toNativeSeparators(dir + "/missing") + "”不存在");
    }
    EXPECT_EQ(errorNumber([&] { Connection::open(dir, "../newdb.mdb"); }), 5);
    EXPECT_EQ(errorNumber([&] { Connection::open(dir, "sub/newdb.mdb"); }), 5);
    // A database that must ship is not silently created empty.
    EXPECT_EQ(errorNumber([&] { Connection::open(dir, "newdb.mdb"); }), kDatabaseError);
    EXPECT_FALSE(QFile::exists(dir + "/newdb.mdb"));

    Connection a = quotationDb(dir + "/");
    Connection b = Connection::open(dir, "newdb.mdb");
    EXPECT_TRUE(a.isOpen());
    EXPECT_TRUE(b.isOpen());
    EXPECT_NE(a.database().connectionName(), b.database().connectionName());
    a.execute("INSERT INTO MjTemp (ID, 窗号) VALUES (?, ?)", {1, "C1"});
    EXPECT_EQ(b.scalar("SELECT 窗号 FROM mjTemp WHERE ID = ?", {1}).toString(), "C1");
    EXPECT_TRUE(b.tableExists("mjtemp"));
    EXPECT_TRUE(b.tableExists("PRICELC"));
    EXPECT_FALSE(b.tableExists("nothing"));
    b.close();
    EXPECT_FALSE(b.isOpen());
    EXPECT_EQ(errorNumber([&] { a.execute("SELECT * FROM nothing"); }), kDatabaseError);
}

TEST(Db, ValuesAreBoundNotSpliced)
{
    Connection c = quotationDb(freshFolder("bind"));
    const QStringList texts = {"O'Neil", "''", "x'); DELETE FROM lcName; --", "门窗'系列"};
    int no = 0;
    for (const QString &t : texts)
        c.execute("INSERT INTO lcName (编号, 系列, 名称, 代号, 线重) VALUES (?, ?, ?, ?, ?)",
                  {no++, t, t, "A" + t, 1.25});
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM lcName").toInt(), texts.size());
    // A result moves like a recordset: the numbering of a new record reads the last row.
    QSqlQuery numbers = c.query("SELECT 编号 FROM lcName ORDER BY 编号");
    ASSERT_TRUE(numbers.last());
    EXPECT_EQ(numbers.value(0).toInt() + 1, texts.size());
    for (const QString &t : texts) {
        EXPECT_EQ(c.scalar("SELECT 名称 FROM lcName WHERE 系列 = ?", {t}).toString(), t);
        EXPECT_EQ(c.scalar("SELECT 线重 FROM lcName WHERE 代号 = ?", {"A" + t}).toDouble(), 1.25);
    }
}

TEST(Db, CodesCompareWithoutLetterCase)
{
    Connection c = quotationDb(freshFolder("nocase"));
    c.execute("INSERT INTO lcName (编号, 代号, 线重) VALUES (0, 'GR-70a', 0.85)");
    EXPECT_EQ(c.scalar("SELECT 线重 FROM lcName WHERE 代号 = ?", {"gr-70A"}).toDouble(), 0.85);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM lcName WHERE 代号 = ?", {"GR-70"}).toInt(), 0);
    // Grouping treats the spellings of one code as one code.
    c.execute("INSERT INTO LcTemp (ID, 代号, 长度) VALUES (1, 'gr-70A', 2), (1, 'GR-70A', 3)");
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM (SELECT 代号 FROM LcTemp GROUP BY 代号)").toInt(), 1);
    // A table of plain text columns gets the same comparison through sameText().
    c.execute("CREATE TABLE plain (code TEXT)");
    c.execute("INSERT INTO plain VALUES ('Ab')");
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM plain WHERE " + sameText("code"), {"aB"}).toInt(), 1);
    // Texts compared in the program agree with the database's comparison:
    // Latin letters A-Z without regard to case, every other character exact.
    for (const auto &[a, b] : {std::pair{"普通铝材A", "普通铝材a"}, {"GR-70a", "gr-70A"}, {"Ä", "ä"}, {"A", "A "},
                               {"", ""}, {"ǅ", "ǆ"}}) {
        const bool database = c.scalar("SELECT ? = ? COLLATE NOCASE", {QString::fromUtf8(a), QString::fromUtf8(b)}).toBool();
        EXPECT_EQ(sameTextValue(QString::fromUtf8(a), QString::fromUtf8(b)), database) << a << " " << b;
    }
    EXPECT_TRUE(sameTextValue("普通铝材A", "普通铝材a"));
    EXPECT_FALSE(sameTextValue("Ä", "ä"));
}

TEST(Db, FirstTakesTheFirstRowOfEachGroupInNaturalOrder)
{
    Connection c = Connection::open(freshFolder("first"), "temp.mdb", OpenMode::CreateIfMissing);
    c.createMissingTables(scratchTables());
    {
        Transaction t(c);
        // Groups interleaved over many rows, so that grouping has to sort.
        for (int i = 0; i < 300; ++i)
            c.execute("INSERT INTO lcTemp (lcmc, lcdh, lcgg, lcsl, lcjd) VALUES (?, ?, ?, ?, ?)",
                      {QString("name%1").arg(i), QString("code%1").arg(i % 7), QString::number(1000 + (i * 37) % 5),
                       "2", i < 7 ? QVariant() : QVariant(QString("45"))});
        t.commit();
    }
    QSqlQuery q = c.query("SELECT lcdh, FIRST(lcmc) AS lcmc, SUM(lcsl) AS lcsl, FIRST(lcjd) AS lcjd "
                          "FROM lcTemp GROUP BY lcdh ORDER BY lcdh");
    int groups = 0;
    while (q.next()) {
        const int k = q.value(0).toString().mid(4).toInt();
        EXPECT_EQ(q.value(1).toString(), QString("name%1").arg(k));
        EXPECT_TRUE(q.value(3).isNull()); // the first row's Null, not the first non-Null
        ++groups;
    }
    EXPECT_EQ(groups, 7);
    // Quantities written as quoted text are stored as numbers.
    EXPECT_EQ(c.scalar("SELECT SUM(lcsl) FROM lcTemp").toDouble(), 600);
    EXPECT_TRUE(c.scalar("SELECT FIRST(lcmc) FROM lcTemp WHERE 0").isNull());
}

TEST(Db, TransactionRollsBackUnlessCommitted)
{
    Connection c = quotationDb(freshFolder("tx"));
    {
        Transaction t(c);
        c.execute("INSERT INTO FyTable (费用名称) VALUES (?)", {"安装费"});
    }
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM FyTable").toInt(), 0);
}

TEST(Db, FailuresSayInChineseWhichDatabaseAndWhatFailed)
{
    const QString dir = freshFolder("errors");
    const QString file = QDir::toNativeSeparators(dir + "/newdb.mdb");
    auto description = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const VbError &e) {
            EXPECT_EQ(e.number(), kDatabaseError);
            return e.description();
        }
        return QString("no error");
    };
    EXPECT_EQ(description([&] { Connection::open(dir, "newdb.mdb"); }).toStdString(),
              ("找不到数据库“" + file + "”。").toStdString());

    Connection c = quotationDb(dir);
    c.execute("CREATE TABLE 编号表 (代号 TEXT UNIQUE, 名称 TEXT NOT NULL)");
    c.execute("INSERT INTO 编号表 VALUES (?, ?)", {"A-63", "边框"});
    const struct {
        const char *what;
        std::function<void()> run;
        const char *expected; // %1: the database file
    } cases[] = {
        {"missing table", [&] { c.query("SELECT * FROM 报价表"); }, "读取数据库“%1”失败：找不到表“报价表”。"},
        {"missing field", [&] { c.scalar("SELECT 价格 FROM MjTemp"); }, "读取数据库“%1”失败：找不到字段“价格”。"},
        {"missing field written",
         [&] { c.execute("INSERT INTO MjTemp (ID, 价格) VALUES (?, ?)", {1, 2}); },
         "写入数据库“%1”失败：表“MjTemp”中没有字段“价格”。"},
        {"syntax", [&] { c.execute("SELEC * FROM MjTemp"); }, "使用数据库“%1”失败：语句在“SELEC”附近有语法错误。"},
        {"same code twice",
         [&] { c.execute("INSERT INTO 编号表 VALUES (?, ?)", {"A-63", "中梃"}); },
         "写入数据库“%1”失败：“编号表.代号”中已有相同的值。"},
        {"empty name",
         [&] { c.execute("INSERT INTO 编号表 (代号) VALUES (?)", {"A-64"}); },
         "写入数据库“%1”失败：“编号表.名称”不能为空。"},
        {"table twice",
         [&] { c.execute("CREATE TABLE 编号表 (a TEXT)"); },
         "修改数据库“%1”的表结构失败：表“编号表”已经存在。"},
        {"read-only",
         [&] {
             c.execute("PRAGMA query_only = ON");
             c.execute("DELETE FROM MjTemp");
         },
         "写入数据库“%1”失败：数据库文件是只读的，或没有写入它的权限。"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(description(k.run).toStdString(), QString::fromUtf8(k.expected).arg(file).toStdString()) << k.what;

    // A file that is no database opens (SQLite reads it lazily) and fails at its first statement.
    writeBytes(dir + "/temp.mdb", QByteArray(4096, 'x'));
    Connection damaged = Connection::open(dir, "temp.mdb");
    EXPECT_EQ(description([&] { damaged.scalar("SELECT COUNT(*) FROM lcTemp"); }).toStdString(),
              ("读取数据库“" + QDir::toNativeSeparators(dir + "/temp.mdb") + "”失败：文件已损坏或不是数据库。").toStdString());
}

TEST(Db, QuotationTablesKeepTheirFieldOrderDefaultsAndPriceQueries)
{
    Connection c = quotationDb(freshFolder("schema"));
    auto names = [&](const QString &table) {
        QSqlRecord r = c.record(table);
        QStringList out;
        for (int i = 0; i < r.count(); ++i)
            out << r.fieldName(i);
        return out.join(",");
    };
    EXPECT_EQ(names("MjTemp"), "ID,门窗系列,窗号,框面积,洞口面积");
    EXPECT_EQ(names("LcTemp"), "ID,代号,长度");
    EXPECT_EQ(names("BlTemp"), "ID,名称,面积");
    EXPECT_EQ(names("PjTemp"), "ID,名称,规格,技术要求,数量");
    EXPECT_EQ(names("lcName"), "编号,系列,名称,代号,线重,隔热,材料类别,备注");
    EXPECT_EQ(names("pjName"), "编号,类别,名称,规格,技术要求,单位,单价,折扣量,备注");
    EXPECT_EQ(names("blName"), "编号,名称,单价,折扣量,备注");
    EXPECT_EQ(names("FyTable"), "费用名称,平米单价,百分比");
    EXPECT_EQ(names("PriceLc"), "门窗系列,窗号,代号,长度,线重,隔热,材料类别,备注");
    EXPECT_EQ(names("PricePj"), "门窗系列,窗号,名称,规格,技术要求,数量,单位,单价,折扣量,备注");
    EXPECT_EQ(names("PriceBl"), "门窗系列,窗号,名称,面积,单价,折扣量,备注");

    // A fee added with only its name reads 0 in both amounts.
    QSqlRecord fee = c.record("FyTable");
    fee.setValue("费用名称", "运输费");
    fee.setValue("百分比", 3.0);
    c.insertRecord("FyTable", fee);
    QSqlQuery f = c.query("SELECT * FROM FyTable");
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.value(1).toDouble(), 0);
    EXPECT_EQ(f.value(2).toDouble(), 3);

    // Price queries: one row per hand-over row, in order; missing prices Null;
    // the first of two records with one code wins; codes match in any case.
    c.execute("INSERT INTO MjTemp VALUES (1, '70平开', 'C1', 1.5, 1.8), (2, '90推拉', 'C2', 2, 2.4)");
    c.execute("INSERT INTO lcName (编号, 代号, 线重, 隔热, 材料类别) VALUES "
              "(0, 'K70-01', 1.1, 1, '隔热材'), (1, 'k70-01', 9.9, 0, 'x')");
    c.execute("INSERT INTO LcTemp VALUES (2, 'NONE', 4), (1, 'k70-01', 3.5)");
    QSqlQuery lc = c.query("SELECT * FROM PriceLc");
    ASSERT_TRUE(lc.next());
    EXPECT_EQ(lc.value(1).toString(), "C2");
    EXPECT_TRUE(lc.value(4).isNull());
    EXPECT_TRUE(lc.value(6).isNull());
    ASSERT_TRUE(lc.next());
    EXPECT_EQ(lc.value(0).toString(), "70平开");
    EXPECT_EQ(lc.value(4).toDouble(), 1.1);
    EXPECT_TRUE(vb::CBool(lc.value(5)));
    EXPECT_FALSE(lc.next());

    c.execute("INSERT INTO pjName (编号, 名称, 规格, 单位, 单价, 折扣量) VALUES "
              "(0, '执手', 'ZS-1', '个', 18, 0.9), (1, '执手', 'ZS-2', '个', 25, 1)");
    c.execute("INSERT INTO PjTemp VALUES (1, '执手', 'zs-2', '白色', 2), (1, '执手', '', '', 1)");
    QSqlQuery pj = c.query("SELECT 名称, 规格, 技术要求, 数量, 单价 FROM PricePj");
    ASSERT_TRUE(pj.next());
    EXPECT_EQ(pj.value(2).toString(), "白色");
    EXPECT_EQ(pj.value(4).toDouble(), 25);
    ASSERT_TRUE(pj.next());
    EXPECT_TRUE(pj.value(4).isNull());

    c.execute("INSERT INTO blName (编号, 名称, 单价, 折扣量) VALUES (0, '5+9A+5中空', 120, 1)");
    c.execute("INSERT INTO BlTemp VALUES (2, '5+9A+5中空', 1.25)");
    QSqlQuery bl = c.query("SELECT 窗号, 面积, 单价 FROM PriceBl");
    ASSERT_TRUE(bl.next());
    EXPECT_EQ(bl.value(0).toString(), "C2");
    EXPECT_EQ(bl.value(2).toDouble(), 120);

    // Creating missing tables again leaves existing ones and their rows alone.
    c.createMissingTables(quotationTables());
    c.createMissingViews(quotationViews());
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM MjTemp").toInt(), 2);
}

// The record of the export the hand-over came from: its workbooks by name,
// its time, then their folders; kept (and said to be changed since) after
// an edit, gone once a quotation data file replaced the content. The file
// loaded, or the file the content was saved to, is recorded alike until the
// next export.
TEST(Db, TheExportOrFileAHandOverCameFromIsRecordedUntilTheNextReplacement)
{
    Connection c = quotationDb(freshFolder("hand-over-export"));
    EXPECT_EQ(handOverSourceText(c), QString());
    const QRegularExpression time(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d"));
    auto words = [&] { return handOverSourceText(c).replace(time, QStringLiteral("TIME")); };

    markHandOverReplaced(c, QStringLiteral("报价数据导出"));
    recordHandOverExport(c, {QStringLiteral("/jobs/甲/甲工程.xlsx"), QStringLiteral("/jobs/甲/附楼.xlsx"),
                             QStringLiteral("/jobs/乙/乙工程.xlsx")});
    EXPECT_EQ(words(), QStringLiteral("报价数据导出:工作簿“甲工程.xlsx”、“附楼.xlsx”、“乙工程.xlsx”,TIME,"
                                      "位于“/jobs/甲”、“/jobs/乙”"));
    markHandOverWritten(c, QStringLiteral("删除数据"));
    EXPECT_EQ(words(), QStringLiteral("报价数据导出:工作簿“甲工程.xlsx”、“附楼.xlsx”、“乙工程.xlsx”,TIME,之后有过修改,"
                                      "位于“/jobs/甲”、“/jobs/乙”"));
    // A new workbook not yet saved has no folder.
    markHandOverReplaced(c, QStringLiteral("报价数据导出"));
    recordHandOverExport(c, {QStringLiteral("工作簿1")});
    EXPECT_EQ(words(), QStringLiteral("报价数据导出:工作簿“工作簿1”,TIME"));
    markHandOverReplaced(c, handOverFileSource(QStringLiteral("/jobs/a.xdt")));
    EXPECT_EQ(handOverSourceText(c), QString());
    EXPECT_FALSE(handOverExport(c).known);
    recordHandOverFile(c, QStringLiteral("/jobs/甲/a.xdt"));
    EXPECT_EQ(words(), QStringLiteral("打开文件:“a.xdt”,TIME,位于“/jobs/甲”"));
    const qint64 edited = markHandOverWritten(c, QStringLiteral("修改数据"));
    EXPECT_EQ(words(), QStringLiteral("打开文件:“a.xdt”,TIME,之后有过修改,位于“/jobs/甲”"));
    // Saved under another name, the edited content is that file's; a save
    // of a generation the tables no longer hold records nothing.
    recordHandOverSaved(c, edited, QStringLiteral("/jobs/乙/b.xdt"));
    EXPECT_EQ(words(), QStringLiteral("保存文件:“b.xdt”,TIME,位于“/jobs/乙”"));
    EXPECT_EQ(handOverMark(c).source, handOverFileSource(QStringLiteral("/jobs/乙/b.xdt")));
    markHandOverWritten(c, QStringLiteral("删除数据"));
    recordHandOverSaved(c, edited, QStringLiteral("/jobs/丙/c.xdt"));
    EXPECT_EQ(words(), QStringLiteral("保存文件:“b.xdt”,TIME,之后有过修改,位于“/jobs/乙”"));
    markHandOverReplaced(c, QStringLiteral("报价数据导出"));
    recordHandOverExport(c, {QStringLiteral("/jobs/乙/乙工程.xlsx")});
    EXPECT_EQ(words(), QStringLiteral("报价数据导出:工作簿“乙工程.xlsx”,TIME,位于“/jobs/乙”"));
}

TEST(Db, LongBinaryFieldRoundTripsThroughFiles)
{
    const QString dir = freshFolder("blob");
    Connection c = Connection::open(dir, "xltDb.mdb", OpenMode::CreateIfMissing);
    c.createMissingTables({{"data", "ID INTEGER, mc TEXT, bmp BLOB, bz TEXT"}});

    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.append(char(i * 7 % 256)); // zeros and high bytes included
    writeBytes(dir + "/in.bmp", bytes);

    QSqlRecord rec = c.record("data");
    rec.setValue("ID", 1);
    rec.setValue("mc", "70平开");
    QSqlField bmp = rec.field("bmp");
    FileToBlob(bmp, dir + "/in.bmp", 64);
    FileToBlob(bmp, dir + "/in.bmp", bytes.size()); // a second file is appended
    rec.replace(rec.indexOf("bmp"), bmp);
    c.insertRecord("data", rec);
    EXPECT_TRUE(c.scalar("SELECT bz FROM data").isNull()); // unset fields keep their default

    writeBytes(dir + "/out.bmp", "old content that is longer than nothing");
    QSqlQuery q = c.query("SELECT bmp, mc FROM data WHERE ID = ?", {1});
    ASSERT_TRUE(q.next());
    ReadBlobToFile(q.record().field("bmp"), dir + "/out.bmp", 7);
    EXPECT_EQ(bytesOf(dir + "/out.bmp"), bytes + bytes);

    // Not a long binary field: error 1001, and the file is left as it was.
    try {
        ReadBlobToFile(q.record().field("mc"), dir + "/out.bmp", 7);
        FAIL();
    } catch (const VbError &e) {
        EXPECT_EQ(e.number(), 1001);
        EXPECT_EQ(e.description(), "Field doesn't support the GetChunk method.");
    }
    EXPECT_EQ(bytesOf(dir + "/out.bmp"), bytes + bytes);
    QSqlField text = rec.field("mc");
    EXPECT_EQ(errorNumber([&] { FileToBlob(text, dir + "/in.bmp", 10); }), 1001);
    EXPECT_EQ(errorNumber([&] { FileToBlob(bmp, dir + "/none.bmp", 10); }), 53);
    EXPECT_EQ(errorNumber([&] { ReadBlobToFile(bmp, dir + "/no/such/x.bmp", 10); }), 76);

    // An empty field replaces an existing file with an empty one; an empty file
    // appends nothing.
    c.execute("INSERT INTO data (ID, bmp) VALUES (2, ?)", {QByteArray("")});
    QSqlQuery e = c.query("SELECT bmp FROM data WHERE ID = 2");
    ASSERT_TRUE(e.next());
    ReadBlobToFile(e.record().field(0), dir + "/out.bmp", 0);
    EXPECT_TRUE(QFile::exists(dir + "/out.bmp"));
    EXPECT_EQ(QFile(dir + "/out.bmp").size(), 0);
    writeBytes(dir + "/empty.bmp", QByteArray());
    FileToBlob(bmp, dir + "/empty.bmp", 10);
    EXPECT_EQ(bmp.value().toByteArray(), bytes + bytes);
}

// A statement waiting for another program's lock shows the wait once it
// lasts longer than a moment, naming the program that holds the lock; a
// wait in vain says how long it really waited, and who kept the lock.
TEST(Db, AWaitForAnotherProgramsLockIsShownWithItsHolderAndItsRealLength)
{
    const QString dir = freshFolder("wait");
    Connection c = Connection::open(dir, "newdb.mdb", OpenMode::CreateIfMissing);
    c.execute("CREATE TABLE t (x INTEGER)");
    QList<std::pair<QString, bool>> notices;
    // The other program of the road that lets go once the wait is shown.
    QProcess *lettingGo = nullptr;
    setWaitNoticeHandler([&](const QString &text, bool first) {
        notices.append({text, first});
        if (first && lettingGo)
            lettingGo->closeWriteChannel();
    });

    struct Case {
        const char *road;
        bool letsGo;    // the other program lets go once the wait is shown; else it keeps its lock
        int limitMs;    // how long the statement may wait
        int waited;     // seconds the message gives; 0: the statement runs
        const char *begin;
    };
    const Case cases[] = {
        // However long a busy machine keeps the other program from letting go.
        {"the other program lets go once the wait is shown", true, fx::shelltest::kTestWaitMs, 0, "BEGIN EXCLUSIVE"},
        {"a wait in vain for a writer", false, 2000, 2, "BEGIN IMMEDIATE"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.road);
        notices.clear();
        c.scalar("SELECT 1"); // a statement that runs at once: the next wait is counted afresh
        std::unique_ptr<QProcess> other =
            fx::shelltest::startLockHolder(c.path(), QString::fromLatin1(k.begin), QStringLiteral("t"));
        lettingGo = k.letsGo ? other.get() : nullptr;
        const QString holder = QStringLiteral("进程 %1(python3)").arg(other->processId());
        c.setWaitLimit(k.limitMs);
        QString error;
        int waitedSeconds = -1;
        QElapsedTimer seen;
        seen.start();
        try {
            c.execute("INSERT INTO t VALUES (1)");
        } catch (const BusyError &e) {
            error = e.description();
            waitedSeconds = e.waitedSeconds;
        }
        lettingGo = nullptr;
        EXPECT_TRUE(fx::shelltest::releaseLock(*other));
        ASSERT_FALSE(notices.isEmpty());
        EXPECT_TRUE(notices.first().second);
        EXPECT_TRUE(notices.first().first.contains(QStringLiteral("数据库“%1”正被%2使用,正在等待它放开(已等待1秒")
                                                       .arg(QDir::toNativeSeparators(c.path()), holder)))
            << notices.first().first.toStdString();
        EXPECT_EQ(notices.last().first, QString()); // the notice is closed
        if (k.waited) {
            // At least the limit; on a busy machine up to what really passed.
            EXPECT_GE(waitedSeconds, k.waited);
            EXPECT_LE(waitedSeconds, (seen.elapsed() + 999) / 1000);
            EXPECT_EQ(error, QStringLiteral("写入数据库“%1”失败：它正被%2使用，等待 %3 秒后仍未释放。")
                                 .arg(QDir::toNativeSeparators(c.path()), holder)
                                 .arg(waitedSeconds));
        } else {
            EXPECT_EQ(error, QString());
        }
    }
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM t").toInt(), 1);
    setWaitNoticeHandler(nullptr);
}

// A command whose statements each wait while another program takes the lock
// again between them: the limit holds for the waits in a row, so the notice
// never promises less than the command may still wait ("已等待a秒,最多再等b秒"
// with a + b at most the limit), and the command fails once it has waited
// the limit in all. The other program is a second connection of this test:
// it lets go once a statement's wait is shown and takes the lock again as
// soon as the statement has run, so that however slow the machine, each
// statement waits and no pause between them starts the count afresh.
TEST(Db, WaitsInARowShareOneLimitThatTheNoticeTellsTruly)
{
    const QString dir = freshFolder("wait-row");
    Connection c = Connection::open(dir, "newdb.mdb", OpenMode::CreateIfMissing);
    c.execute("CREATE TABLE t (x INTEGER)");
    Connection other = Connection::open(dir, "newdb.mdb");
    bool held = false;
    QStringList notices;
    setWaitNoticeHandler([&](const QString &text, bool first) {
        if (!text.isEmpty())
            notices << text;
        if (first && held) {
            other.execute("ROLLBACK");
            held = false;
        }
    });
    c.setWaitLimit(3000);
    int statements = 0, waited = -1;
    QElapsedTimer seen;
    seen.start();
    try {
        for (; statements < 8; ++statements) {
            other.execute("BEGIN EXCLUSIVE");
            held = true;
            c.execute("INSERT INTO t VALUES (1)");
        }
    } catch (const BusyError &e) {
        waited = e.waitedSeconds;
    }
    if (held)
        other.execute("ROLLBACK");
    setWaitNoticeHandler(nullptr);
    // Each statement waits a second before its wait is shown: the third, if
    // not the second, runs out.
    EXPECT_GE(statements, 1);
    EXPECT_LE(statements, 2);
    // At least the limit; on a busy machine up to what really passed.
    EXPECT_GE(waited, 3) << statements << " statements ran";
    EXPECT_LE(waited, (seen.elapsed() + 999) / 1000);
    ASSERT_FALSE(notices.isEmpty());
    static const QRegularExpression told(QStringLiteral("已等待(\\d+)秒,最多再等(\\d+)秒"));
    for (const QString &n : notices) {
        const QRegularExpressionMatch m = told.match(n);
        ASSERT_TRUE(m.hasMatch()) << n.toStdString();
        EXPECT_LE(m.captured(1).toInt() + m.captured(2).toInt(), 3) << n.toStdString();
    }
}
