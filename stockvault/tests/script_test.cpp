// Stockvault's script mode from outside, as a user's automation would run it:
// a copy of the program in a folder of its own opens a quotation data file
// given on its command line, a raw row is edited, the grid is printed and
// exported, and the workbook is read back with openpyxl.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"
#include "platform/db/db.h"
#include "stockvault/tests/large_job.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <csignal>
#include <utime.h>
#include <gtest/gtest.h>

namespace {

// The text of a PDF as pdftotext reads it (UTF-8); a failure of pdftotext
// fails the test and gives no text.
QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(fx::shelltest::kTestWaitMs) || text.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext " << qPrintable(pdf) << " failed";
        return QString();
    }
    return QString::fromUtf8(text.readAllStandardOutput());
}

struct ProgramRun {
    int status = -1;
    QStringList lines;
};

class StockvaultScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        makeProgramFolder(fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/stockvault_script/") + testName()));
    }
    static QString testName()
    {
        return QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // The program's folder at the (empty) path: the programs, a picture, the
    // quotation database and cs.ini naming it; `folder` from then on.
    void makeProgramFolder(const QString &path)
    {
        folder = path;
        QDir().mkpath(folder + QStringLiteral("/mdb"));
        QDir().mkpath(folder + QStringLiteral("/pic"));
        for (const char *f : {"Stockvault", "fenestrix-shell", "pic/1.jpg", "mdb/newdb.mdb"}) {
            const QString name = QString::fromLatin1(f);
            ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/") + name, folder + QLatin1Char('/') + name)) << f;
            QFile::setPermissions(folder + QLatin1Char('/') + name,
                                  QFile::permissions(QStringLiteral(FX_INSTALL_DIR "/") + name) | QFile::WriteOwner);
        }
        ASSERT_TRUE(fx::WriteIni(folder + QStringLiteral("/cs.ini"), QStringLiteral("sysPath"), QStringLiteral("path1"),
                                 folder + QStringLiteral("/mdb")));
    }

    // A job of two windows with profiles, glass and a handle, as a quotation data file.
    QString quotationJob()
    {
        const QString job = folder + QStringLiteral("/job.xdt");
        QFile f(job);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fx::toGbk(QStringLiteral("4|1|50平开窗|C1|1.5|1.8\r\n4|2|50平开窗|C2|2|2.4\r\n"
                                         "1|1|PK5001|900\r\n1|1|PK5001|900\r\n1|2|PK5002|1200\r\n"
                                         "2|1|5mm白玻|1.2\r\n3|2|执手|ZS-01||1\r\n")));
        return job;
    }
    // The control panel's 报价数据导出 alone, run in the workbook shell on a
    // sheet of the workbook with the scope's option button ("Option2" the
    // active workbook, "Option3" the active sheet). This program folder is
    // also the add-ins' install folder: the export writes the hand-over
    // tables into its mdb/newdb.mdb.
    fx::shelltest::ShellRun exportQuotationData(const QString &book, const QString &sheet, const QString &scope)
    {
        if (!QFile::exists(folder + QStringLiteral("/sysInfo.ini"))) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/sysInfo.ini"), folder + QStringLiteral("/sysInfo.ini")));
            EXPECT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/mdb/temp.mdb"), folder + QStringLiteral("/mdb/temp.mdb")));
            QFile::setPermissions(folder + QStringLiteral("/mdb/temp.mdb"), QFile::ReadOwner | QFile::WriteOwner);
            QDir().mkpath(folder + QStringLiteral("/temp"));
        }
        QString jobs;
        for (int i = 1; i <= 14; ++i)
            jobs += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(i == 6 ? 1 : 0); // 报价数据导出 only
        return fx::shelltest::runShellScript(
            folder + QStringLiteral("/export.txt"),
            "open \"" + book + QStringLiteral("\"\nsheet %1\n").arg(sheet) + jobs
                + QStringLiteral("form MainForm %1 True\nform MainForm click Command1\nanswer OK\n"
                                 "form MainForm click Command2\nmacro MainShow\n")
                      .arg(scope),
            folder);
    }
    // The quotation dialog's boxes and options for these runs, and the answer
    // to the one category price asked.
    const QString kQuotationChoices = QStringLiteral("form bjForm Text1 1\nform bjForm Text2 1\nform bjForm Text3 1\n"
                                                     "form bjForm Text4 样板工程\nform bjForm Text5 报价单\n"
                                                     "form bjForm Option1 True\nform bjForm Option4 True\nanswer 20\n");

    // The end of a script that prices the quotation and saves its pages as
    // the PDF `pdf`.
    static QString quotationToPdf(const QString &pdf)
    {
        return QStringLiteral("form bjForm click Command1\ntoolbar MainForm 11\npreview pdf ") + pdf
            + QStringLiteral("\ntoolbar MainForm 21\n");
    }

    // The program on the script; asOrdinaryUser meets folder and file
    // permissions as a user does (fx::shelltest::startAsOrdinaryUser: the
    // folder must be one that user may enter, see ordinaryUserFolder below).
    ProgramRun run(const QStringList &commandLine, const QString &script, bool asOrdinaryUser = false)
    {
        const QString scriptPath = scriptFile(QStringLiteral("road.txt"), script);
        QProcess p;
        if (asOrdinaryUser)
            fx::shelltest::startAsOrdinaryUser(p);
        p.start(folder + QStringLiteral("/Stockvault"), commandLine + QStringList{QStringLiteral("--script"), scriptPath});
        p.waitForFinished(fx::shelltest::kTestWaitMs);
        ProgramRun r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }
    // Moves the test to a program folder the ordinary user may enter, with
    // the install folder's libraries (the build folder may be out of that
    // user's reach); false, with *why, when there is no such folder.
    bool moveToOrdinaryUserFolder(QString *why)
    {
        const QString path = fx::shelltest::ordinaryUserFolder(QStringLiteral("stockvault_script-") + testName(), why);
        if (path.isEmpty())
            return false;
        makeProgramFolder(path);
        if (!fx::shelltest::copyInstalledPrograms({QStringLiteral("Stockvault"), QStringLiteral("fenestrix-shell")}, folder)) {
            *why = QStringLiteral("the programs could not be copied into ") + folder;
            return false;
        }
        return true;
    }
    QString scriptFile(const QString &name, const QString &text) const
    {
        QFile f(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return f.fileName();
    }
    // A program started beside the test on a job (none when empty) and a script.
    std::unique_ptr<QProcess> start(const QString &job, const QString &scriptName, const QString &script) const
    {
        auto p = std::make_unique<QProcess>();
        QStringList args;
        if (!job.isEmpty())
            args << job;
        p->start(folder + QStringLiteral("/Stockvault"), args << QStringLiteral("--script") << scriptFile(scriptName, script));
        EXPECT_TRUE(p->waitForStarted(fx::shelltest::kTestWaitMs));
        return p;
    }
    // Reads the started program's transcript until it shows `line`; what it read.
    static QByteArray readUntil(QProcess &p, const QByteArray &line)
    {
        QByteArray out;
        while (!out.contains(line) && p.waitForReadyRead(fx::shelltest::kTestWaitMs))
            out += p.readAllStandardOutput();
        return out;
    }
    static QStringList finish(QProcess &p, const QByteArray &before = {})
    {
        EXPECT_TRUE(p.waitForFinished(fx::shelltest::kTestWaitMs));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(before + p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static QByteArray bytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeJob(const QString &file, const QString &text) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(fx::toGbk(text));
    }

    QString folder;
};

// A file an editor cut short and left with a line of another kind: the
// program opens it and says, before anything is saved, which line may be cut
// and which lines a save would not write back.
TEST_F(StockvaultScript, OpeningAFileCutShortNamesTheLinesASaveWouldNotKeep)
{
    const QString job = folder + QStringLiteral("/cut.xdt");
    QFile f(job);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fx::toGbk(QStringLiteral("4|1|50平开窗|C1|1.5|1.8\r\n8|备注行\r\n1|1|PK5001|900\r\n1|1|PK5002|12")));
    f.close();
    const ProgramRun r = run({job}, QStringLiteral("toolbar MainForm 21\n"));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    const QString notes = QStringLiteral("msgbox 系统提示 | 文件“%1”已打开,但请注意:\\n"
                                         "最后一行(第4行)“1|1|PK5002|12”没有以回车换行结束,文件可能不完整(在这一行被截断),"
                                         "请核对这一行的数据;保存会把这一行照现在读入的样子写回。\\n"
                                         "有1行的记录类别不是1至4,没有读入(第2行),保存时不会写回。 -> OK")
                              .arg(job);
    const qsizetype shown = r.lines.indexOf(QStringLiteral("window dataForm shown"));
    ASSERT_GE(shown, 0) << qPrintable(r.lines.join('\n'));
    EXPECT_EQ(r.lines.value(shown + 1).toStdString(), notes.toStdString());
}

TEST_F(StockvaultScript, LoadEditAndExportAJob)
{
    const QString job = folder + QStringLiteral("/job.xdt");
    QFile f(job);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fx::toGbk(QStringLiteral("4|1|50平开窗|C1|1.5|1.8\r\n4|2|50平开窗|C2|2|2.4\r\n"
                                     "1|1|PK5001|900\r\n1|1|PK5001|900\r\n1|2|PK5002|1200\r\n")));
    f.close();

    const ProgramRun r = run({job}, QStringLiteral(
                                 "# change the second of two equal pieces\n"
                                 "select dataForm Flex1 2\n"
                                 "form LcForm Text4 950\n"
                                 "form LcForm click Command1\n"
                                 "form LcForm click Command2\n"
                                 "toolbar dataForm 4\n"
                                 "print dataForm Flex1\n"
                                 "toolbar dataForm 8\n"
                                 "answer No\n"
                                 "toolbar MainForm 21\n"));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    const QString book = folder + QStringLiteral("/temp/工作簿1.xlsx");
    const QStringList expected{
        QStringLiteral("window dataForm shown"),
        QStringLiteral("toolbar dataForm 4 修改数据"),
        QStringLiteral("dialog LcForm shown"),
        QStringLiteral("msgbox 系统提示 | 数据修改成功! -> OK"),
        QStringLiteral("dialog LcForm closed"),
        QStringLiteral("门窗系列\t窗号\t代号\t长度\t线重\t隔热\t材料类别\t备注"),
        QStringLiteral("50平开窗\tC1\tPK5001\t900\t0.862\tFalse\t普通铝材\t1.2mm"),
        QStringLiteral("50平开窗\tC1\tPK5001\t950\t0.862\tFalse\t普通铝材\t1.2mm"),
        QStringLiteral("50平开窗\tC2\tPK5002\t1200\t0.795\tFalse\t普通铝材\t1.2mm"),
        QStringLiteral("toolbar dataForm 8 导出数据"),
        // The shell's window comes up after the message, not in front of it.
        QStringLiteral("msgbox 系统提示 | 数据导出至Excel成功!\\n文件:") + book + QStringLiteral(" -> OK"),
        QStringLiteral("start ") + folder + QStringLiteral("/fenestrix-shell ") + book,
        QStringLiteral("toolbar MainForm 21 退出系统"),
        QStringLiteral("msgbox 系统提示 | 当前报价数据已修改,尚未保存到文件“%1”。\\n是否保存修改? -> No").arg(job),
    };
    EXPECT_EQ(r.lines, expected);

    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(book);
    for (const QString &cell : {QStringLiteral("Sheet1!A1\t'门窗系列'"), QStringLiteral("Sheet1!D3\t950"),
                                QStringLiteral("Sheet1!E4\t0.795"), QStringLiteral("Sheet1!B4\t'C2'"),
                                QStringLiteral("Sheet1!F2\tFalse")})
        EXPECT_TRUE(cells.contains(cell)) << qPrintable(cell) << "\n" << qPrintable(cells.join('\n'));
}

// The quotation road: a quotation data file opened on the command line, the
// quotation dialog filled and run, one category price answered, the pages
// saved as PDF and read back; then the price basis exported and read back
// with openpyxl.
TEST_F(StockvaultScript, QuotationFromADataFileToPdfAndWorkbook)
{
    const QString job = quotationJob();
    const QString setup = kQuotationChoices;
    const QString pdf = folder + QStringLiteral("/报价.pdf");
    const ProgramRun r = run({job}, setup + quotationToPdf(pdf));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("inputbox 系统提示 | 请输入第1种主材:普通铝材;非隔热材的单价: -> 20")))
        << qPrintable(r.lines.join('\n'));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("window bjShowForm shown"))) << qPrintable(r.lines.join('\n'));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("preview pdf ") + pdf + QStringLiteral(" (1页)")));

    // Frame area 3.5 m²: profiles 2505.6 kg → 715.886 kg/m² at 20, glass 0.343 at 38,
    // a handle 0.286 at 18.5; fees 120, 2 %, 5 % and 6 % of 14336.045.
    const QString body = pdfText(pdf);
    for (const char *part : {"样板工程报价单", "面积:3.5", "715.886", "14317.720", "13.034", "5.291", "286.721",
                             "860.163", "16319.731", "共1页,第1页"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(part))) << part << "\n" << qPrintable(body);

    // The export: the price-detail sheet of the same job.
    const ProgramRun e = run({job}, setup + QStringLiteral("form bjForm click Command2\ntoolbar MainForm 11\n"
                                                           "toolbar MainForm 21\n"));
    ASSERT_EQ(e.status, 0) << qPrintable(e.lines.join('\n'));
    const QString book = folder + QStringLiteral("/temp/工作簿1.xlsx");
    EXPECT_TRUE(e.lines.contains(QStringLiteral("msgbox 系统提示 | 报价数据输出完成!\\n文件:") + book + QStringLiteral(" -> OK")))
        << qPrintable(e.lines.join('\n'));
    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(book);
    for (const char *cell : {"材料明细表!A1\t'主材名'", "材料明细表!A2\t'普通铝材'", "材料明细表!C2\t20",
                             "材料明细表!D2\t1", "材料明细表!F2\t'执手'", "材料明细表!G2\t'ZS-01'",
                             "材料明细表!J2\t18.5", "材料明细表!M2\t'5mm白玻'", "材料明细表!N2\t38",
                             "材料明细表!Q5\t'税金'", "材料明细表!S5\t6"})
        EXPECT_TRUE(cells.contains(QString::fromUtf8(cell))) << cell << "\n" << qPrintable(cells.join('\n'));
}

// In script mode as on screen the price box reads its answer whole: "36abc"
// is refused and the box asked again, "２０。５" (a Chinese input method's
// digits and point) is 20.5, where the leading number priced 36 and 20:
// 715.886 kg/m² × 20.5 = 14675.663.
TEST_F(StockvaultScript, APriceTypedWithAChineseInputMethodIsPricedAsItShows)
{
    const QString job = quotationJob();
    QString setup = kQuotationChoices;
    setup.replace(QStringLiteral("answer 20\n"), QStringLiteral("answer 36abc\nanswer ２０。５\n"));
    const QString pdf = folder + QStringLiteral("/报价.pdf");
    const ProgramRun r = run({job}, setup + quotationToPdf(pdf));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    const QString prompt = QStringLiteral("inputbox 系统提示 | 请输入第1种主材:普通铝材;非隔热材的单价: -> ");
    const qsizetype first = r.lines.indexOf(prompt + QStringLiteral("36abc"));
    ASSERT_GE(first, 0) << qPrintable(r.lines.join('\n'));
    EXPECT_EQ(r.lines.value(first + 1), QStringLiteral("msgbox 系统提示 | 主材“普通铝材”(非隔热材)的单价“36abc”不是数字,请重新输入。\\n"
                                                       "单价只能填写数字,例如 28.5,不要带单位或其他文字。 -> OK"));
    EXPECT_EQ(r.lines.value(first + 2), prompt + QStringLiteral("２０。５"));
    const QString body = pdfText(pdf);
    for (const char *part : {"715.886", "20.500", "14675.663"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(part))) << part << "\n" << qPrintable(body);
}

// A quotation per window number saved as PDF gives back the texts that mix
// letters, digits and Chinese: window numbers in the titles, glass names,
// hardware codes and units.
TEST_F(StockvaultScript, QuotationPdfGivesBackWindowNumbersAndCodes)
{
    const QString job = folder + QStringLiteral("/windows.xdt");
    QFile f(job);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fx::toGbk(QStringLiteral("4|1|50平开窗|C1515|2.25|2.25\r\n4|2|50平开窗|M2124|5.04|5.04\r\n"
                                     "1|1|PK5001|1500\r\n1|2|PK5002|1200\r\n"
                                     "2|1|5mm白玻|1.2\r\n3|2|执手|ZS-01||1\r\n")));
    f.close();
    QString setup = kQuotationChoices;
    setup.replace(QStringLiteral("Option1 True"), QStringLiteral("Option3 True"));
    const QString pdf = folder + QStringLiteral("/windows.pdf");
    const ProgramRun r = run({job}, setup + quotationToPdf(pdf));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    ASSERT_TRUE(r.lines.contains(QStringLiteral("preview pdf ") + pdf + QStringLiteral(" (2页)"))) << qPrintable(r.lines.join('\n'));
    const QString body = pdfText(pdf);
    for (const char *part : {"样板工程C1515报价单", "样板工程M2124报价单", "5mm白玻", "ZS-01", "Kg/m2", "m2/m2", "把/m2",
                             "共2页,第1页", "共2页,第2页"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(part))) << part << "\n" << qPrintable(body);
}

// A fee changed from a price per square metre to a percentage: the cleared
// box stores 0, the grid and the quotation show the percentage fee only.
TEST_F(StockvaultScript, AFeeChangedToAPercentageNoLongerChargesItsOldPrice)
{
    const QString job = quotationJob();
    const QString pdf = folder + QStringLiteral("/报价.pdf");
    const ProgramRun r = run(
        {job}, QStringLiteral("toolbar MainForm 9\n"
                              "select DisForm Flex 1\n"
                              "form inData2 Text2 \"\"\n"
                              "form inData2 Text3 5\n"
                              "form inData2 click Command3\n"
                              "form inData2 click Command4\n"
                              "toolbar DisForm 4\n"
                              "print DisForm Flex\n"
                              "toolbar MainForm 21\n"));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("msgbox 系统提示 | 记录修改成功! -> OK"))) << qPrintable(r.lines.join('\n'));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("制作安装费\t0\t5"))) << qPrintable(r.lines.join('\n'));

    // The next start prices the job with the stored fees.
    const ProgramRun q = run({job}, kQuotationChoices + quotationToPdf(pdf));
    ASSERT_EQ(q.status, 0) << qPrintable(q.lines.join('\n'));

    // Direct costs 14336.045 a square metre (as in the quotation above); the
    // fees are now 5 %, 2 %, 5 % and 6 % of it: 716.802, 286.721, 716.802,
    // 860.163, so the unit price is 16916.533 and no 120 is charged.
    const QString body = pdfText(pdf);
    EXPECT_TRUE(body.contains(QStringLiteral("16916.533"))) << qPrintable(body);
    EXPECT_EQ(body.count(QStringLiteral("716.802")), 2) << qPrintable(body);
    EXPECT_FALSE(body.contains(QStringLiteral("120.000"))) << qPrintable(body);
}

// The manual's road on the sample job with the shipped data, as a new user
// takes it: the control panel's 报价数据导出 in the workbook shell, then
// Stockvault's 检索数据, 成本计算 and 计算报价 (whole job, frame areas,
// losses 1), the pages saved as PDF and read back.
TEST_F(StockvaultScript, TheSampleJobIsPricedWithTheShippedLists)
{
    const fx::shelltest::ShellRun exported =
        exportQuotationData(fx::shelltest::sampleJob(), QStringLiteral("1#楼"), QStringLiteral("Option2"));
    ASSERT_EQ(exported.status, 0) << qPrintable(exported.lines.join('\n'));
    EXPECT_TRUE(exported.lines.contains(QStringLiteral("msgbox 系统提示 | 当前任务完成! -> OK")))
        << qPrintable(exported.lines.join('\n'));

    const QString pdf = folder + QStringLiteral("/报价.pdf");
    const ProgramRun r = run({}, QStringLiteral("toolbar MainForm 1\n") + kQuotationChoices + quotationToPdf(pdf));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    // Every profile, glass and hardware item has its weight or price: no
    // message, one category price asked (the sample's profiles are all
    // non-insulated 普通铝材), and the preview shown.
    QStringList asked;
    for (const QString &l : r.lines)
        if (l.startsWith(QStringLiteral("msgbox")) || l.startsWith(QStringLiteral("inputbox")))
            asked << l;
    EXPECT_EQ(asked, QStringList{QStringLiteral("inputbox 系统提示 | 请输入第1种主材:普通铝材;非隔热材的单价: -> 20")});
    EXPECT_TRUE(r.lines.contains(QStringLiteral("preview pdf ") + pdf + QStringLiteral(" (2页)")))
        << qPrintable(r.lines.join('\n'));

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                             QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(fx::shelltest::kTestWaitMs)) << "pdftotext (poppler-utils, scripts/setup.sh) is needed";
    const QStringList page = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The line of the page that holds every one of the words, in that order.
    auto hasLine = [&](const QStringList &words) {
        for (const QString &line : page) {
            qsizetype at = 0;
            bool all = true;
            for (const QString &w : words) {
                at = line.indexOf(w, at);
                if (at < 0) {
                    all = false;
                    break;
                }
                at += w.size();
            }
            if (all)
                return true;
        }
        return false;
    };
    const QString all = page.join(QLatin1Char('\n'));
    // Rows are found by their names and figures (the codes and sizes of a
    // row are not looked for in the text layer).
    EXPECT_TRUE(hasLine({QStringLiteral("样板工程报价单")})) << qPrintable(all);
    // The area is the sum of the lists' frame areas, each (width − 20 mm) ×
    // (height − 20 mm) × count, rounded to 0.01 m²:
    //   1#楼 C1515 1.48×1.48×24 = 52.57, C1815 1.78×1.48×12 = 31.61,
    //        C0915 0.88×1.48×12 = 15.63, C0609 0.58×0.88×24 = 12.25,
    //        C1215 1.18×1.48×12 = 20.96, M2124 2.08×2.38×12 = 59.40,
    //        ZC3618 3.58×1.78×6 = 38.23, C2115 2.08×1.48×12 = 36.94;
    //   2#楼 C1515 1.48×1.48×16 = 35.05, C1518 1.48×1.78×8 = 21.08,
    //        M4827 4.78×2.68×4 = 51.24, C0606 0.58×0.58×10 = 3.36;
    //   sum 378.32 m².
    EXPECT_TRUE(hasLine({QStringLiteral("面积:378.32")})) << qPrintable(all);
    // 5mm磨砂玻璃 only in C0609 (600×900, one 560 × 810 sash): a 430 × 680
    // pane a window, 24 windows = 7.0176 m²; 7.0176 / 378.32 = 0.0185 → 0.019
    // m²/m² at 55 → 1.045.
    EXPECT_TRUE(hasLine({QStringLiteral("磨砂玻璃"), QStringLiteral("0.019"), QStringLiteral("55.000"),
                         QStringLiteral("1.045")}))
        << qPrintable(all);
    // 滑轮 HL-90: 4 a sliding window — C1515 24 + 16, C1815 12, C2115 12 —
    // and 8 a corner window ZC3618 (two sliding parts) × 6: 256 + 48 = 304;
    // 304 / 378.32 = 0.8036 → 0.804 at 7.2 → 5.789.
    EXPECT_TRUE(hasLine({QStringLiteral("滑轮"), QStringLiteral("0.804"), QStringLiteral("7.200"), QStringLiteral("5.789")}))
        << qPrintable(all);
    // 地弹簧 DH-100: 2 a shop front M4827 × 4 = 8; 8 / 378.32 = 0.0211 → 0.021
    // at 280 × 0.9 = 252 → 5.292; its requirement 双向 in the remark.
    EXPECT_TRUE(hasLine({QStringLiteral("地弹簧"), QStringLiteral("0.021"), QStringLiteral("252.000"), QStringLiteral("5.292"),
                         QStringLiteral("双向")}))
        << qPrintable(all);
    // The fee per square metre of the shipped fee table.
    EXPECT_TRUE(hasLine({QStringLiteral("制作安装费"), QStringLiteral("120.000"), QStringLiteral("120.000")}))
        << qPrintable(all);
    EXPECT_TRUE(hasLine({QStringLiteral("共2页,第2页")})) << qPrintable(all);
}

// Two jobs exported in turn by the control panel's 报价数据导出 (scope: the
// active sheet), 甲工程's first building (8 lists) and then 乙工程's second
// (4 lists): Stockvault's 检索数据 after each names the workbook and time the
// tables came from, and so does the quotation of the second. Nothing said
// whose windows the tables held.
TEST_F(StockvaultScript, TwoJobsExportedInTurnAreNamedByTheirWorkbooks)
{
    const QRegularExpression time(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"));
    const struct {
        const char *job;
        const char *sheet;
        int windows;
    } exports[] = {{"甲工程", "1#楼", 8}, {"乙工程", "2#楼", 4}};
    for (const auto &e : exports) {
        const QString book = folder + QStringLiteral("/%1.xlsx").arg(QString::fromUtf8(e.job));
        ASSERT_TRUE(QFile::copy(fx::shelltest::sampleJob(), book));
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
        const fx::shelltest::ShellRun exported =
            exportQuotationData(book, QString::fromUtf8(e.sheet), QStringLiteral("Option3"));
        ASSERT_EQ(exported.status, 0) << qPrintable(exported.lines.join('\n'));

        const ProgramRun r = run({}, QStringLiteral("toolbar MainForm 1\ncaption dataForm\nprint dataForm Flex4\n")
                                         + kQuotationChoices
                                         + QStringLiteral("form bjForm click Command1\ntoolbar MainForm 11\n"
                                                          "caption bjShowForm\ntoolbar MainForm 21\n"));
        ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
        const QString origin = QStringLiteral("报价数据导出:工作簿“%1.xlsx”,").arg(QString::fromUtf8(e.job));
        const QString where = QStringLiteral(",位于“%1”").arg(folder);
        for (const QString &form : {QStringLiteral("dataForm 报价原始数据编辑-"), QStringLiteral("bjShowForm 报价结果显示-")}) {
            const QStringList caption = r.lines.filter(QStringLiteral("caption ") + form);
            ASSERT_EQ(caption.size(), 1) << qPrintable(r.lines.join('\n'));
            const QString words = caption[0].mid(QStringLiteral("caption ").size() + form.size());
            EXPECT_TRUE(words.startsWith(origin)) << qPrintable(caption[0]);
            EXPECT_TRUE(words.endsWith(where)) << qPrintable(caption[0]);
            EXPECT_TRUE(time.match(words.mid(origin.size()).chopped(where.size())).hasMatch()) << qPrintable(caption[0]);
        }
        // Under the grid's heading, one row a list of the sheet exported.
        const qsizetype heading = r.lines.indexOf(r.lines.filter(QStringLiteral("caption dataForm")).value(0)) + 1;
        const qsizetype end = r.lines.indexOf(QStringLiteral("toolbar MainForm 11 成本计算"));
        EXPECT_EQ(end - heading - 1, e.windows) << qPrintable(r.lines.join('\n'));
    }
}

// A job file opened by one Stockvault, which then quits: the next
// Stockvault's 检索数据 and quotation window show that job's windows and
// name the file and when it was opened. Both said nothing of whose windows
// they were.
TEST_F(StockvaultScript, AJobFileAnotherStockvaultOpenedIsNamedByItsFile)
{
    const QString job = quotationJob();
    const ProgramRun opened = run({job}, QStringLiteral("toolbar MainForm 21\n"));
    ASSERT_EQ(opened.status, 0) << qPrintable(opened.lines.join('\n'));

    const ProgramRun r = run({}, QStringLiteral("toolbar MainForm 1\ncaption dataForm\nprint dataForm Flex4\n") + kQuotationChoices
                                     + QStringLiteral("form bjForm click Command1\ntoolbar MainForm 11\n"
                                                      "caption bjShowForm\ntoolbar MainForm 21\n"));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    const QRegularExpression words(QStringLiteral("^caption (dataForm 报价原始数据编辑|bjShowForm 报价结果显示)-打开文件:“job\\.xdt”,"
                                                  "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d,位于“%1”$")
                                       .arg(QRegularExpression::escape(folder)));
    EXPECT_EQ(r.lines.filter(words).size(), 2) << qPrintable(r.lines.join('\n'));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("1\t50平开窗\tC1\t1.5\t1.8"))) << qPrintable(r.lines.join('\n'));
}

// A job file opened, edited and saved under another name by one Stockvault:
// the next Stockvault's 检索数据 names the file the windows are now in. It
// named the file opened, "changed since", though the changes were saved.
TEST_F(StockvaultScript, AJobAnotherStockvaultSavedIsNamedByTheFileItWasSavedTo)
{
    const QString job = quotationJob(), variant = folder + QStringLiteral("/变体.xdt");
    const ProgramRun saved = run({job}, QStringLiteral("select dataForm Flex1 1\nanswer Yes\ntoolbar dataForm 5\n"
                                                       "answer %1\ntoolbar MainForm 4\ntoolbar MainForm 21\n")
                                            .arg(variant));
    ASSERT_EQ(saved.status, 0) << qPrintable(saved.lines.join('\n'));
    ASSERT_TRUE(saved.lines.contains(QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK"))) << qPrintable(saved.lines.join('\n'));

    const ProgramRun r = run({}, QStringLiteral("toolbar MainForm 1\ncaption dataForm\ntoolbar MainForm 21\n"));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    const QRegularExpression words(QStringLiteral("^caption dataForm 报价原始数据编辑-保存文件:“变体\\.xdt”,"
                                                  "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d,位于“%1”$")
                                       .arg(QRegularExpression::escape(folder)));
    EXPECT_EQ(r.lines.filter(words).size(), 1) << qPrintable(r.lines.join('\n'));
}

// Two Stockvaults on one newdb.mdb, as the user has them: A has job1 open,
// B opens job2 (asked first, since A holds job1) and quits. A's 保存 then
// says the tables were replaced and writes nothing; Yes reopens job1, and
// the next 保存 writes job1 as it was.
TEST_F(StockvaultScript, AStockvaultNeverSavesTheJobAnotherOneOpened)
{
    // Both jobs in the order a save writes them, so a save of job1's rows
    // gives job1's bytes.
    const QString job1 = folder + QStringLiteral("/job1.xdt");
    const QString job2 = folder + QStringLiteral("/job2.xdt");
    {
        QFile f(job1);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fx::toGbk(QStringLiteral("1|1|PK5001|900\r\n1|2|PK5002|1200\r\n2|1|5mm白玻|1.2\r\n3|2|执手|ZS-01||1\r\n"
                                         "4|1|50平开窗|C1|1.5|1.8\r\n4|2|50平开窗|C2|2|2.4\r\n")));
    }
    {
        QFile f(job2);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fx::toGbk(QStringLiteral("4|1|推拉窗|T2|2|2.4\r\n1|1|TL90-01|1500\r\n2|1|5mm白玻|1.2\r\n")));
    }
    const QByteArray job1Bytes = bytes(job1), job2Bytes = bytes(job2);
    const QString turn = folder + QStringLiteral("/b-done");
    QProcess a;
    a.start(folder + QStringLiteral("/Stockvault"),
            {job1, QStringLiteral("--script"),
             scriptFile(QStringLiteral("a.txt"), QStringLiteral("waitfile %1\nanswer No\ntoolbar MainForm 3\nanswer Yes\n"
                                                               "toolbar MainForm 3\ntoolbar MainForm 3\ntoolbar MainForm 21\n")
                                                    .arg(turn))});
    // A has loaded job1 before B starts.
    QByteArray aOut;
    while (!aOut.contains("window dataForm shown") && a.waitForReadyRead(fx::shelltest::kTestWaitMs))
        aOut += a.readAllStandardOutput();
    ASSERT_TRUE(aOut.contains("window dataForm shown")) << aOut.constData();

    const ProgramRun b = run({}, QStringLiteral("answer %1\nanswer Yes\ntoolbar MainForm 2\ntoolbar MainForm 21\n").arg(job2));
    ASSERT_EQ(b.status, 0) << qPrintable(b.lines.join('\n'));
    EXPECT_TRUE(b.lines.contains(QStringLiteral("msgbox 系统提示 | 报价数据表中的数据正由另一个报价程序打开着:\\n进程 %1:文件“%2”\\n"
                                                "打开“%3”将替换这些数据,那个程序随后不能再保存或计算它打开的任务,须重新打开。\\n"
                                                "是否继续打开? -> Yes")
                                     .arg(a.processId())
                                     .arg(job1, job2)))
        << qPrintable(b.lines.join('\n'));
    QFile(turn).open(QIODevice::WriteOnly);

    ASSERT_TRUE(a.waitForFinished(fx::shelltest::kTestWaitMs));
    EXPECT_EQ(a.exitCode(), 0);
    const QStringList aLines =
        QString::fromUtf8(aOut + a.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList messages;
    for (const QString &l : aLines)
        if (l.startsWith(QStringLiteral("msgbox")))
            messages << l.section(QStringLiteral(" -> "), 0, 0).section(QLatin1Char('('), 0, 0) + QStringLiteral(" -> ")
                            + l.section(QStringLiteral(" -> "), 1);
    const QString replaced = QStringLiteral("msgbox 系统提示 | “保存”没有进行:报价数据表已被另一个程序换成了文件“%1”的数据 -> %2");
    EXPECT_EQ(messages, (QStringList{replaced.arg(job2, QStringLiteral("No")), replaced.arg(job2, QStringLiteral("Yes")),
                                     QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")}))
        << qPrintable(aLines.join('\n'));
    EXPECT_EQ(bytes(job1), job1Bytes);
    EXPECT_EQ(bytes(job2), job2Bytes);
}

// A file-size limit (ulimit -f) the job's save would pass: the save fails as
// on a full disk, the program says so, offers 另存为 (declined here) and
// quits normally, and the job file
// stays whole. Before, the limit's signal ended the program without a word.
// The limit is lowered once the job is open, as `prlimit` does, since the
// database the job is loaded into is larger than the job itself.
TEST_F(StockvaultScript, ASaveBeyondTheFileSizeLimitSaysSoAndKeepsTheJob)
{
    const QString job = quotationJob();
    const QByteArray before = bytes(job);
    const QString turn = folder + QStringLiteral("/limited");
    const QString scriptPath = folder + QStringLiteral("/save.txt");
    {
        QFile s(scriptPath);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write(QStringLiteral("waitfile %1\nanswer No\ntoolbar MainForm 3\ntoolbar MainForm 21\n").arg(turn).toUtf8());
    }
    QProcess p;
    p.start(folder + QStringLiteral("/Stockvault"), {job, QStringLiteral("--script"), scriptPath});
    QByteArray out;
    while (!out.contains("window dataForm shown") && p.waitForReadyRead(fx::shelltest::kTestWaitMs))
        out += p.readAllStandardOutput();
    ASSERT_TRUE(out.contains("window dataForm shown")) << out.constData();
    ASSERT_TRUE(fx::shelltest::lowerFileSizeLimit(p.processId(), before.size() / 2));
    QFile(turn).open(QIODevice::WriteOnly);
    ASSERT_TRUE(p.waitForFinished(fx::shelltest::kTestWaitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(out + p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("msgbox 系统提示 | 保存文件出错:无法写入文件“%1”：文件超过了系统允许的大小"
                                              "（磁盘已满或达到了文件大小的限制）。原来的文件保持不变。\\n是否另存为其他文件? -> No")
                                   .arg(job)))
        << qPrintable(lines.join('\n'));
    EXPECT_EQ(bytes(job), before);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral(".~job.xdt.*")}, QDir::Files | QDir::Hidden), QStringList());
}

// A has deleted a window of job1 and not saved it: B's question before it
// opens job2 over the tables says those changes would be lost. Once A has
// saved them, the question names A's file only.
TEST_F(StockvaultScript, TheQuestionBeforeReplacingAnotherProgramsJobNamesItsUnsavedChanges)
{
    const QString job1 = quotationJob(), job2 = folder + QStringLiteral("/job2.xdt");
    writeJob(job2, QStringLiteral("4|1|推拉窗|T2|2|2.4\r\n"));
    const QString saveNow = folder + QStringLiteral("/save-now"), endNow = folder + QStringLiteral("/end-now");
    std::unique_ptr<QProcess> a =
        start(job1, QStringLiteral("a.txt"),
              QStringLiteral("form dataForm Tab1 门窗面积数据\nselect dataForm Flex4 1\nanswer Yes\ntoolbar dataForm 5\n"
                             "waitfile %1\ntoolbar MainForm 3\nwaitfile %2\ntoolbar MainForm 21\n")
                  .arg(saveNow, endNow));
    QByteArray aOut = readUntil(*a, "记录删除成功!");
    ASSERT_TRUE(aOut.contains("记录删除成功!")) << aOut.constData();

    const QString openJob2 = QStringLiteral("answer %1\nanswer No\ntoolbar MainForm 2\ntoolbar MainForm 21\n").arg(job2);
    static const QRegularExpression time(QStringLiteral(",\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\)"));
    auto question = [&](const ProgramRun &b) {
        const QStringList asked = b.lines.filter(QStringLiteral("是否继续打开?"));
        return asked.isEmpty() ? QString() : QString(asked.first()).replace(time, QStringLiteral(",TIME)"));
    };
    const QString held = QStringLiteral("msgbox 系统提示 | 报价数据表中的数据正由另一个报价程序打开着:\\n进程 %1:文件“%2”\\n%3"
                                        "打开“%4”将替换这些数据,那个程序随后不能再保存或计算它打开的任务,须重新打开。\\n"
                                        "是否继续打开? -> No");
    ProgramRun b = run({}, openJob2);
    ASSERT_EQ(b.status, 0) << qPrintable(b.lines.join('\n'));
    EXPECT_EQ(question(b), held.arg(a->processId())
                               .arg(job1,
                                    QStringLiteral("这些数据有尚未保存到文件的修改(进程 %1“删除数据”之后,TIME),替换后这些修改将丢失。\\n")
                                        .arg(a->processId()),
                                    job2))
        << qPrintable(b.lines.join('\n'));

    QFile(saveNow).open(QIODevice::WriteOnly);
    aOut += readUntil(*a, "保存文件成功!");
    ASSERT_TRUE(aOut.contains("保存文件成功!")) << aOut.constData();
    b = run({}, openJob2);
    ASSERT_EQ(b.status, 0) << qPrintable(b.lines.join('\n'));
    EXPECT_EQ(question(b), held.arg(a->processId()).arg(job1, QString(), job2)) << qPrintable(b.lines.join('\n'));

    QFile(endNow).open(QIODevice::WriteOnly);
    finish(*a, aOut);
    // B declined both times: job1 holds A's deletion, job2 is as it was.
    EXPECT_EQ(bytes(job2), fx::toGbk(QStringLiteral("4|1|推拉窗|T2|2|2.4\r\n")));
    EXPECT_FALSE(bytes(job1).contains(fx::toGbk(QStringLiteral("|C1|"))));
}

// 另存为 with a job open asks a name every time; the job goes to the file
// chosen, which becomes the current one, and the file opened stays as it was.
TEST_F(StockvaultScript, SaveAsAsksANameAndKeepsTheFileOpenedBefore)
{
    const QString job = quotationJob(), variant = folder + QStringLiteral("/变体.xdt");
    const QByteArray before = bytes(job);
    const QString deleteFirstProfile = QStringLiteral("select dataForm Flex1 1\nanswer Yes\ntoolbar dataForm 5\n");
    const ProgramRun r = run({job}, deleteFirstProfile + QStringLiteral("answer %1\ntoolbar MainForm 4\n").arg(variant)
                                        + deleteFirstProfile
                                        + QStringLiteral("toolbar MainForm 3\nanswer %1\nanswer Yes\ntoolbar MainForm 4\n"
                                                         "toolbar MainForm 21\n")
                                              .arg(variant));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    const QStringList deleted{QStringLiteral("toolbar dataForm 5 删除数据"),
                              QStringLiteral("msgbox 系统提示 | 是否确定要删除当前记录? -> Yes"),
                              QStringLiteral("msgbox 系统提示 | 记录删除成功! -> OK")};
    const QString saved = QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK");
    const QStringList expected = QStringList{QStringLiteral("window dataForm shown")}
                           + deleted
                           + QStringList{QStringLiteral("toolbar MainForm 4 另存为"),
                                         QStringLiteral("save-file 另存为 -> ") + variant, saved}
                           + deleted
                           + QStringList{QStringLiteral("toolbar MainForm 3 保  存"), saved,
                                         QStringLiteral("toolbar MainForm 4 另存为"),
                                         QStringLiteral("save-file 另存为 -> ") + variant,
                                         QStringLiteral("msgbox 系统提示 | 文件:%1已存在,是否将其覆盖? -> Yes").arg(variant),
                                         saved, QStringLiteral("toolbar MainForm 21 退出系统")};
    EXPECT_EQ(r.lines, expected);
    // The job's three profiles: both deletions are in the variant only.
    EXPECT_EQ(bytes(job), before);
    const QByteArray kept = bytes(variant);
    EXPECT_EQ(("\r\n" + kept).count("\r\n1|"), 1) << kept.constData();
    EXPECT_EQ(kept.count("\r\n"), before.count("\r\n") - 2);
    EXPECT_TRUE(kept.contains(fx::toGbk(QStringLiteral("\r\n4|2|50平开窗|C2|2|2.4\r\n"))));
}

// A 另存为 whose file is not written (a folder that is not there; a
// read-only file, its offer declined) leaves the job's own file the current
// one: the question before the end names it, and 保存 writes it.
TEST_F(StockvaultScript, ASaveAsThatWroteNothingLeavesTheJobsOwnFileCurrent)
{
    const QString job = quotationJob(), readOnly = folder + QStringLiteral("/只读.xdt");
    const QString missing = folder + QStringLiteral("/没有的文件夹/变体.xdt");
    writeJob(readOnly, QStringLiteral("4|1|推拉窗|T2|2|2.4\r\n"));
    const QByteArray readOnlyBefore = bytes(readOnly);
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const ProgramRun r = run({job}, QStringLiteral("form dataForm Tab1 门窗面积数据\nselect dataForm Flex4 1\nanswer Yes\ntoolbar dataForm 5\n"
                                                   "answer %1\nanswer No\ntoolbar MainForm 4\n"
                                                   "answer %2\nanswer Yes\nanswer No\ntoolbar MainForm 4\n"
                                                   "answer Cancel\ntoolbar MainForm 21\ntoolbar MainForm 3\ntoolbar MainForm 21\n")
                                        .arg(missing, readOnly));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    const QStringList boxes = r.lines.filter(QStringLiteral("msgbox "));
    ASSERT_EQ(boxes.size(), 7) << qPrintable(r.lines.join('\n'));
    EXPECT_EQ(boxes[2], QStringLiteral("msgbox 系统提示 | 保存文件出错:无法写入文件“%1”：找不到文件夹。文件没有写成。\\n"
                                       "是否另存为其他文件? -> No")
                            .arg(missing));
    EXPECT_EQ(boxes[5], QStringLiteral("msgbox 系统提示 | 当前报价数据已修改,尚未保存到文件“%1”。\\n是否保存修改? -> Cancel").arg(job));
    EXPECT_EQ(boxes[6], QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK"));
    EXPECT_EQ(r.lines.last(), QStringLiteral("toolbar MainForm 21 退出系统")); // nothing left unsaved
    // Window C1 went from the job's own file with its profiles and glass.
    EXPECT_EQ(bytes(job), fx::toGbk(QStringLiteral("1|2|PK5002|1200\r\n3|2|执手|ZS-01||1\r\n4|2|50平开窗|C2|2|2.4\r\n")));
    EXPECT_EQ(bytes(readOnly), readOnlyBefore);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Changes not yet saved are asked about before another job replaces them
// and before the program ends: 取消 keeps everything as it was, 否 drops
// them, 是 saves them.
TEST_F(StockvaultScript, ChangesNotSavedAreAskedAboutBeforeAnotherJobOrTheEnd)
{
    const QString job1 = quotationJob(), job2 = folder + QStringLiteral("/job2.xdt");
    writeJob(job2, QStringLiteral("1|1|TL90-01|1500\r\n1|1|TL90-02|1400\r\n4|1|推拉窗|T2|2|2.4\r\n"));
    const QByteArray job1Before = bytes(job1);
    const QString deleteFirstProfile = QStringLiteral("select dataForm Flex1 1\nanswer Yes\ntoolbar dataForm 5\n");
    const ProgramRun r = run({job1}, deleteFirstProfile
                                         + QStringLiteral("answer %1\nanswer Cancel\ntoolbar MainForm 2\nprint dataForm Flex1\n"
                                                          "answer %1\nanswer No\ntoolbar MainForm 2\n")
                                               .arg(job2)
                                         + deleteFirstProfile
                                         + QStringLiteral("answer Cancel\ntoolbar MainForm 21\nprint dataForm Flex1\n"
                                                          "answer Yes\ntoolbar MainForm 21\n"));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    const QString asked = QStringLiteral("msgbox 系统提示 | 当前报价数据已修改,尚未保存到文件“%1”。\\n是否保存修改? -> %2");
    const QString heading = QStringLiteral("门窗系列\t窗号\t代号\t长度\t线重\t隔热\t材料类别\t备注");
    const QStringList deleted{QStringLiteral("toolbar dataForm 5 删除数据"),
                              QStringLiteral("msgbox 系统提示 | 是否确定要删除当前记录? -> Yes"),
                              QStringLiteral("msgbox 系统提示 | 记录删除成功! -> OK")};
    const QStringList expected =
        QStringList{QStringLiteral("window dataForm shown")} + deleted
        + QStringList{QStringLiteral("toolbar MainForm 2 打开文件"), QStringLiteral("open-file 打开 -> ") + job2,
                      asked.arg(job1, QStringLiteral("Cancel")),
                      // 取消: job1 as it was edited, still open.
                      heading, QStringLiteral("50平开窗\tC1\tPK5001\t900\t0.862\tFalse\t普通铝材\t1.2mm"),
                      QStringLiteral("50平开窗\tC2\tPK5002\t1200\t0.795\tFalse\t普通铝材\t1.2mm"),
                      QStringLiteral("toolbar MainForm 2 打开文件"), QStringLiteral("open-file 打开 -> ") + job2,
                      asked.arg(job1, QStringLiteral("No")), QStringLiteral("window dataForm shown")}
        + deleted
        + QStringList{QStringLiteral("toolbar MainForm 21 退出系统"), asked.arg(job2, QStringLiteral("Cancel")),
                      heading, QStringLiteral("推拉窗\tT2\tTL90-02\t1400\t1.196\tFalse\t普通铝材\t样板工程"),
                      QStringLiteral("toolbar MainForm 21 退出系统"), asked.arg(job2, QStringLiteral("Yes")),
                      QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")};
    EXPECT_EQ(r.lines, expected);
    // 否 dropped job1's deletion; 是 saved job2's.
    EXPECT_EQ(bytes(job1), job1Before);
    EXPECT_EQ(bytes(job2), fx::toGbk(QStringLiteral("1|1|TL90-02|1400\r\n4|1|推拉窗|T2|2|2.4\r\n")));
}

namespace {
// A's messages with the time of the change and B's process written as N.
QStringList messagesOf(const QStringList &lines)
{
    static const QRegularExpression time(QStringLiteral("\\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\)"));
    static const QRegularExpression process(QStringLiteral("进程 \\d+"));
    QStringList out;
    for (QString l : lines)
        if (l.startsWith(QStringLiteral("msgbox")))
            out << l.replace(time, QStringLiteral("(TIME)")).replace(process, QStringLiteral("进程 N"));
    return out;
}
} // namespace

// Two Stockvaults on one content of the tables: A has job1 open, B
// retrieves the same tables (no file of its own), deletes a window and saves
// its own file. A's view is out of date from B's write on: its 保存 is
// refused with the offer to reload, as after a replacement, so job1.xdt never
// loses the window silently; 是 reopens job1 and the next 保存 writes it as
// it was. B's own view stays current: its 保存 writes what it shows.
TEST_F(StockvaultScript, AWriteByAnotherStockvaultRefusesTheSaveOfWhatItNoLongerShows)
{
    const QString job1 = folder + QStringLiteral("/job1.xdt"), mine = folder + QStringLiteral("/b.xdt");
    writeJob(job1, QStringLiteral("1|1|PK5001|900\r\n1|2|PK5002|1200\r\n2|1|5mm白玻|1.2\r\n3|2|执手|ZS-01||1\r\n"
                                  "4|1|50平开窗|C1|1.5|1.8\r\n4|2|50平开窗|C2|2|2.4\r\n"));
    const QByteArray job1Bytes = bytes(job1);
    const QString turn = folder + QStringLiteral("/b-done");
    std::unique_ptr<QProcess> a =
        start(job1, QStringLiteral("a.txt"),
              QStringLiteral("waitfile %1\nanswer No\ntoolbar MainForm 3\nanswer No\ntoolbar MainForm 11\n"
                             "answer Yes\ntoolbar MainForm 3\ntoolbar MainForm 3\ntoolbar MainForm 21\n")
                  .arg(turn));
    const QByteArray aOut = readUntil(*a, "window dataForm shown");
    ASSERT_TRUE(aOut.contains("window dataForm shown")) << aOut.constData();

    const ProgramRun b = run({}, QStringLiteral("toolbar MainForm 1\nform dataForm Tab1 门窗面积数据\nselect dataForm Flex4 1\n"
                                                "answer Yes\ntoolbar dataForm 5\nanswer %1\ntoolbar MainForm 3\n"
                                                "toolbar MainForm 21\n")
                                     .arg(mine));
    ASSERT_EQ(b.status, 0) << qPrintable(b.lines.join('\n'));
    EXPECT_EQ(messagesOf(b.lines), (QStringList{QStringLiteral("msgbox 系统提示 | 是否确定要删除当前记录? -> Yes"),
                                                QStringLiteral("msgbox 系统提示 | 记录删除成功! -> OK"),
                                                QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")}))
        << qPrintable(b.lines.join('\n'));
    // Window C1 went with its profile.
    EXPECT_EQ(bytes(mine), fx::toGbk(QStringLiteral("1|2|PK5002|1200\r\n3|2|执手|ZS-01||1\r\n4|2|50平开窗|C2|2|2.4\r\n")));
    QFile(turn).open(QIODevice::WriteOnly);

    const QStringList aLines = finish(*a, aOut);
    // B saved what it changed: the tables hold b.xdt's content.
    const QString refused = QStringLiteral("msgbox 系统提示 | “%1”没有进行:报价数据表已被另一个程序换成了文件“%4”的数据(TIME),"
                                           "不再是本程序打开的“%2”的数据。\\n是否重新打开“%2”? -> %3");
    EXPECT_EQ(messagesOf(aLines),
              (QStringList{refused.arg(QStringLiteral("保存"), job1, QStringLiteral("No"), mine),
                           refused.arg(QStringLiteral("成本计算"), job1, QStringLiteral("No"), mine),
                           refused.arg(QStringLiteral("保存"), job1, QStringLiteral("Yes"), mine),
                           QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")}))
        << qPrintable(aLines.join('\n'));
    EXPECT_EQ(bytes(job1), job1Bytes);
}

// The same two programs with B's deletion and A's 保存 close together, at
// spread offsets: whichever comes first, job1.xdt keeps every window (A's
// save either came before the deletion or is refused), and B's deletion
// always goes through.
TEST_F(StockvaultScript, AWriteAndAnotherProgramsSaveCloseTogetherNeverLoseAWindowSilently)
{
    const QString job1 = folder + QStringLiteral("/job1.xdt");
    const QString text = QStringLiteral("1|1|PK5001|900\r\n1|2|PK5002|1200\r\n4|1|50平开窗|C1|1.5|1.8\r\n4|2|50平开窗|C2|2|2.4\r\n");
    QStringList outcomes;
    for (int offsetMs : {0, 150, 300, 500, 800, 1200}) {
        writeJob(job1, text);
        const QByteArray job1Bytes = bytes(job1);
        const QString go = folder + QStringLiteral("/go");
        QFile::remove(go);
        std::unique_ptr<QProcess> a = start(job1, QStringLiteral("a.txt"),
                                            QStringLiteral("waitfile %1\nanswerwhen 没有进行:报价数据表已被 No\n"
                                                           "toolbar MainForm 3\ntoolbar MainForm 21\n")
                                                .arg(go));
        const QByteArray aOut = readUntil(*a, "window dataForm shown");
        ASSERT_TRUE(aOut.contains("window dataForm shown")) << aOut.constData();
        std::unique_ptr<QProcess> b =
            start(QString(), QStringLiteral("b.txt"),
                  QStringLiteral("toolbar MainForm 1\nform dataForm Tab1 门窗面积数据\nselect dataForm Flex4 1\n"
                                 "answer Yes\ntoolbar dataForm 5\nanswerwhen 是否保存修改 No\ntoolbar MainForm 21\n"));
        QThread::msleep(offsetMs);
        QFile(go).open(QIODevice::WriteOnly);
        const QStringList aSaw = finish(*a, aOut), bSaw = finish(*b);
        EXPECT_EQ(bytes(job1), job1Bytes) << offsetMs << qPrintable(aSaw.join('\n'));
        EXPECT_TRUE(bSaw.contains(QStringLiteral("msgbox 系统提示 | 记录删除成功! -> OK"))) << qPrintable(bSaw.join('\n'));
        // Refused, A is told that B changed the tables it shows.
        const QStringList saved{QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")};
        const QStringList refused{QStringLiteral("msgbox 系统提示 | “保存”没有进行:报价数据表已被另一个程序换成了进程 N“删除数据”"
                                                 "之后的数据(TIME),不再是本程序打开的“%1”的数据。\\n是否重新打开“%1”? -> No")
                                      .arg(job1)};
        const QStringList told = messagesOf(aSaw);
        const QString outcome = told == saved ? QStringLiteral("saved") : told == refused ? QStringLiteral("refused") : QStringLiteral("other");
        EXPECT_NE(outcome, QStringLiteral("other")) << qPrintable(aSaw.join('\n'));
        outcomes << QStringLiteral("%1 ms: A %2").arg(offsetMs).arg(outcome);
    }
    std::printf("%s\n", qPrintable(outcomes.join('\n')));
}

// B has job2 open and has deleted its window without saving; A opens job1
// (asked, B's changes named) and saves it as job2.xdt. The question before
// job2.xdt is written over names B, as opening names the programs that hold
// the tables: 否 keeps job2.xdt, 是 writes it. B's user, whose changes A's
// open replaced, is told at his next act (here 退出系统).
TEST_F(StockvaultScript, SaveAsOntoAJobAnotherStockvaultHasOpenNamesItAndItsUserIsTold)
{
    const QString job1 = quotationJob(), job2 = folder + QStringLiteral("/job2.xdt");
    writeJob(job2, QStringLiteral("1|1|TL90-01|1500\r\n4|1|推拉窗|T2|2|2.4\r\n"));
    const QByteArray job1Bytes = bytes(job1), job2Bytes = bytes(job2);
    const QString aDone = folder + QStringLiteral("/a-done");
    std::unique_ptr<QProcess> b =
        start(job2, QStringLiteral("b.txt"),
              QStringLiteral("form dataForm Tab1 门窗面积数据\nselect dataForm Flex4 1\nanswer Yes\ntoolbar dataForm 5\n"
                             "waitfile %1\ntoolbar MainForm 21\n")
                  .arg(aDone));
    const QByteArray bOut = readUntil(*b, "记录删除成功!");
    ASSERT_TRUE(bOut.contains("记录删除成功!")) << bOut.constData();

    const QString saveAs = QStringLiteral("answer %1\nanswer %2\ntoolbar MainForm 4\n");
    const QString held = QStringLiteral("msgbox 系统提示 | 文件“%1”正由另一个报价程序打开着:\\n进程 %2:文件“%1”\\n"
                                        "覆盖后,这个文件中那个程序打开的任务将被本程序的数据替换。\\n是否将其覆盖? -> %3");
    // 否: job2.xdt stays B's.
    ProgramRun a = run({}, QStringLiteral("answer %1\nanswer Yes\ntoolbar MainForm 2\n").arg(job1)
                               + saveAs.arg(job2, QStringLiteral("No")) + QStringLiteral("toolbar MainForm 21\n"));
    ASSERT_EQ(a.status, 0) << qPrintable(a.lines.join('\n'));
    QStringList asked = a.lines.filter(QStringLiteral("msgbox "));
    ASSERT_EQ(asked.size(), 2) << qPrintable(a.lines.join('\n'));
    EXPECT_TRUE(asked[0].contains(QStringLiteral("进程 %1:文件“%2”\\n这些数据有尚未保存到文件的修改(进程 %1“删除数据”之后")
                                      .arg(b->processId())
                                      .arg(job2)))
        << qPrintable(asked[0]);
    EXPECT_EQ(asked[1], held.arg(job2).arg(b->processId()).arg(QStringLiteral("No")));
    EXPECT_EQ(bytes(job2), job2Bytes);

    // 是: written with job1's data; job1.xdt as it was.
    a = run({}, QStringLiteral("answer %1\ntoolbar MainForm 2\n").arg(job1) + saveAs.arg(job2, QStringLiteral("Yes"))
                    + QStringLiteral("toolbar MainForm 21\n"));
    ASSERT_EQ(a.status, 0) << qPrintable(a.lines.join('\n'));
    EXPECT_EQ(a.lines.filter(QStringLiteral("msgbox ")),
              (QStringList{held.arg(job2).arg(b->processId()).arg(QStringLiteral("Yes")),
                           QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")}))
        << qPrintable(a.lines.join('\n'));
    auto sortedLines = [](const QByteArray &text) {
        QList<QByteArray> lines = text.split('\n');
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_EQ(sortedLines(bytes(job2)), sortedLines(job1Bytes));
    EXPECT_EQ(bytes(job1), job1Bytes);

    // B's user is told that his deletion is in no file, then the program ends.
    QFile(aDone).open(QIODevice::WriteOnly);
    const QStringList bLines = finish(*b, bOut);
    EXPECT_EQ(messagesOf(bLines).mid(2),
              (QStringList{QStringLiteral("msgbox 系统提示 | 本程序对“%1”的数据所做的修改尚未保存,报价数据表已被另一个程序换成了"
                                          "文件“%1”的数据(TIME):这些修改不在任何文件中,本程序已不能再保存它们。 -> OK")
                               .arg(job2)}))
        << qPrintable(bLines.join('\n'));
}

// B is started in the job's folder with its file by a relative name
// ("Stockvault j2.xdt"); A, started elsewhere, opens job1 and saves it as
// that file by its whole path. B is named before anything is written (B's
// job is known by its whole path, not by the name B was given), and 否
// keeps j2.xdt as it was.
TEST_F(StockvaultScript, AJobOpenedByARelativeNameIsNamedToAnotherStockvaultsSaveAsOntoIt)
{
    const QString job1 = quotationJob(), jobs = folder + QStringLiteral("/jobs"), j2 = jobs + QStringLiteral("/j2.xdt");
    ASSERT_TRUE(QDir().mkpath(jobs));
    writeJob(j2, QStringLiteral("1|1|TL90-01|1500\r\n4|1|推拉窗|T2|2|2.4\r\n"));
    const QByteArray j2Bytes = bytes(j2);
    const QString aDone = folder + QStringLiteral("/a-done");
    QProcess b;
    b.setWorkingDirectory(jobs);
    b.start(folder + QStringLiteral("/Stockvault"),
            {QStringLiteral("j2.xdt"), QStringLiteral("--script"),
             scriptFile(QStringLiteral("b.txt"), QStringLiteral("waitfile %1\ntoolbar MainForm 21\n").arg(aDone))});
    ASSERT_TRUE(b.waitForStarted(fx::shelltest::kTestWaitMs));
    const QByteArray bOut = readUntil(b, "window dataForm shown");
    ASSERT_TRUE(bOut.contains("window dataForm shown")) << bOut.constData();

    const ProgramRun a = run({}, QStringLiteral("answer %1\nanswer Yes\ntoolbar MainForm 2\nanswer %2\nanswer No\n"
                                                "toolbar MainForm 4\ntoolbar MainForm 21\n")
                                     .arg(job1, j2));
    ASSERT_EQ(a.status, 0) << qPrintable(a.lines.join('\n'));
    const QStringList asked = a.lines.filter(QStringLiteral("msgbox "));
    ASSERT_EQ(asked.size(), 2) << qPrintable(a.lines.join('\n'));
    EXPECT_TRUE(asked[0].contains(QStringLiteral("进程 %1:文件“%2”").arg(b.processId()).arg(j2))) << qPrintable(asked[0]);
    EXPECT_EQ(asked[1], QStringLiteral("msgbox 系统提示 | 文件“%1”正由另一个报价程序打开着:\\n进程 %2:文件“%1”\\n"
                                       "覆盖后,这个文件中那个程序打开的任务将被本程序的数据替换。\\n是否将其覆盖? -> No")
                            .arg(j2)
                            .arg(b.processId()));
    EXPECT_EQ(bytes(j2), j2Bytes);
    QFile(aDone).open(QIODevice::WriteOnly);
    finish(b, bOut);
}

// B has a job of 200,000 lines open, deletes a window and saves it while A
// opens the same job (answering 是 to replacing B's data), then A saves:
// whatever the order, B's "保存文件成功!" is never undone. Either B's save
// lands before A's load reads the file, or A's load comes first and B's
// save is refused with the offer to reload (saying that B's deletion went);
// A's save asks before writing over a file B saved after A read it.
TEST_F(StockvaultScript, ASaveWhileAnotherStockvaultLoadsTheSameJobIsNeverUndone)
{
    const QString job = folder + QStringLiteral("/large.xdt");
    const QByteArray large = stockvault::test::largeJob(10000);
    const QByteArray firstWindow = fx::toGbk(QStringLiteral("\r\n4|1|平开窗|C1|"));
    const QString goA = folder + QStringLiteral("/go-a"), goB = folder + QStringLiteral("/go-b");
    QStringList outcomes;
    // B's save starts offsetMs after A's open (before it, when negative).
    for (int offsetMs : {-1500, -1000, -600, -300, -100, 0, 200, 600, 1500}) {
        SCOPED_TRACE(offsetMs);
        QFile::remove(goA);
        QFile::remove(goB);
        {
            QFile f(job);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(large);
        }
        std::unique_ptr<QProcess> b =
            start(job, QStringLiteral("b.txt"),
                  QStringLiteral("answerwhen 没有进行:报价数据表已被 No\nanswerwhen 是否保存修改 No\n"
                                 "form dataForm Tab1 门窗面积数据\nselect dataForm Flex4 1\nanswer Yes\ntoolbar dataForm 5\n"
                                 "waitfile %1\ntoolbar MainForm 3\ntoolbar MainForm 21\n")
                      .arg(goB));
        std::unique_ptr<QProcess> a =
            start(QString(), QStringLiteral("a.txt"),
                  QStringLiteral("waitfile %1\nanswerwhen 是否继续打开 Yes\nanswerwhen 没有进行:报价数据表已被 No\n"
                                 "answerwhen 是否替换? No\nanswerwhen 是否保存修改 No\nanswer %2\n"
                                 "toolbar MainForm 2\ntoolbar MainForm 3\ntoolbar MainForm 21\n")
                      .arg(goA, job));
        const QByteArray bOut = readUntil(*b, "记录删除成功!");
        ASSERT_TRUE(bOut.contains("记录删除成功!")) << bOut.constData();
        QFile(offsetMs < 0 ? goB : goA).open(QIODevice::WriteOnly);
        QThread::msleep(std::abs(offsetMs));
        QFile(offsetMs < 0 ? goA : goB).open(QIODevice::WriteOnly);
        const QStringList bSaw = finish(*b, bOut), aSaw = finish(*a);
        const QByteArray after = bytes(job);

        const QString saved = QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK");
        const bool bSaved = bSaw.contains(saved);
        const QStringList bRefused = bSaw.filter(QStringLiteral("“保存”没有进行:报价数据表已被另一个程序换成了文件“%1”的数据").arg(job));
        const bool aAsked = !aSaw.filter(QStringLiteral("在本程序打开或上次保存之后已被另一个程序改动并保存")).isEmpty();
        // On a busy machine one program may wait out its 10 s for the other's
        // hold on the tables; it then says that its command did not run, which
        // undoes nothing either.
        const auto gaveUp = [](const QStringList &saw) {
            return !saw.filter(QStringLiteral("等待10秒后仍未放开")).isEmpty();
        };
        const bool bGaveUp = gaveUp(bSaw), aGaveUp = gaveUp(aSaw);
        EXPECT_EQ(int(bSaved) + int(!bRefused.isEmpty()) + int(bGaveUp), 1) << qPrintable(bSaw.join('\n'));
        EXPECT_EQ(int(aSaw.contains(saved)) + int(aAsked) + int(aGaveUp), 1) << qPrintable(aSaw.join('\n'));
        if (bSaved) {
            // B's deletion stays in the file, whoever saved last.
            EXPECT_FALSE(after.contains(firstWindow)) << qPrintable(aSaw.join('\n'));
            EXPECT_EQ(after.count("\r\n"), 200000 - 20);
        } else if (!bRefused.isEmpty()) {
            // A's load came first: B was told that its deletion went with the tables.
            EXPECT_TRUE(bRefused[0].contains(QStringLiteral("本程序对这些数据所做的修改尚未保存"))) << qPrintable(bRefused[0]);
            EXPECT_EQ(after, large);
        }
        outcomes << QStringLiteral("%1 ms: B %2, A %3")
                        .arg(offsetMs)
                        .arg(bSaved ? QStringLiteral("saved") : bGaveUp ? QStringLiteral("waited in vain") : QStringLiteral("refused"),
                             aAsked ? QStringLiteral("asked") : aGaveUp ? QStringLiteral("waited in vain") : QStringLiteral("saved"));
    }
    std::printf("%s\n", qPrintable(outcomes.join('\n')));
}

// A save killed before its rename leaves its temporary file (the job's
// whole content) beside the job; the program's next save of that job clears
// it at once, since no save holds it any more.
TEST_F(StockvaultScript, ASaveClearsTheLeftoverOfAKilledSave)
{
    const QString job = folder + QStringLiteral("/big.xdt");
    {
        QByteArray lines;
        for (int i = 1; i <= 100000; ++i)
            lines += "1|" + QByteArray::number(i % 500 + 1) + "|PK5001|" + QByteArray::number(i % 3000 + 1) + "\r\n";
        lines += fx::toGbk(QStringLiteral("4|1|50平开窗|C1|1.5|1.8\r\n"));
        QFile f(job);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
    const QByteArray before = [&] {
        QFile f(job);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString scriptPath = folder + QStringLiteral("/save.txt");
    {
        QFile f(scriptPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("toolbar MainForm 3\ntoolbar MainForm 21\n");
    }
    const QStringList pattern{QStringLiteral(".~big.xdt.*.tmp")};
    const auto hidden = QDir::Files | QDir::Hidden;
    // The program is killed as soon as its save's temporary file shows.
    QStringList left;
    for (int attempt = 0; attempt < 5 && left.isEmpty(); ++attempt) {
        QProcess p;
        p.start(folder + QStringLiteral("/Stockvault"), {job, QStringLiteral("--script"), scriptPath});
        ASSERT_TRUE(p.waitForStarted(fx::shelltest::kTestWaitMs));
        // waitForFinished(0) notices a program that ended (its state is not
        // updated without it, and the loop waited for ever when the save
        // ended before its temporary file was seen).
        while (!p.waitForFinished(0) && QDir(folder).entryList(pattern, hidden).isEmpty())
            QThread::usleep(200);
        if (p.state() == QProcess::Running)
            ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        left = QDir(folder).entryList(pattern, hidden);
    }
    ASSERT_EQ(left.size(), 1) << "no save was caught before its rename";
    // No wider access than the job it was to replace.
    EXPECT_EQ(QFile::permissions(folder + QLatin1Char('/') + left[0]) & ~QFile::permissions(job), 0);

    // The next save of the job clears it, without waiting.
    const ProgramRun r = run({job}, QStringLiteral("toolbar MainForm 3\ntoolbar MainForm 21\n"));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK"))) << qPrintable(r.lines.join('\n'));
    EXPECT_TRUE(QDir(folder).entryList(pattern, hidden).isEmpty());
    QFile saved(job);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
}

// 保存 of a job file the user may not write (mode 444), or of a writable job
// in a folder he may not write, is refused by the save and says so, offering
// to save the job under another name; the job file keeps its bytes.
TEST_F(StockvaultScript, AJobThatMayNotBeWrittenIsNotSavedOverAndMayBeSavedAsAnother)
{
    // The program meets the folder's permissions as a user does.
    QString why;
    if (!moveToOrdinaryUserFolder(&why))
        GTEST_SKIP() << "no folder an ordinary user may enter: " << why.toStdString();
    const QString locked = folder + QStringLiteral("/只读文件夹"), mine = folder + QStringLiteral("/mine");
    ASSERT_TRUE(QDir().mkpath(locked) && QDir().mkpath(mine));
    ASSERT_TRUE(fx::shelltest::giveToOrdinaryUser(folder + QStringLiteral("/mdb")));
    ASSERT_TRUE(fx::shelltest::giveToOrdinaryUser(mine));
    const struct {
        const char *name;
        bool lockedFolder; // else a read-only file
        const char *why;
    } cases[] = {
        {"read-only file", false, "文件是只读的"},
        {"folder the user may not write", true, "没有写入权限"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString job = quotationJob();
        const QString other = mine + QStringLiteral("/另存.xdt");
        QFile::remove(other);
        if (c.lockedFolder) {
            const QString moved = locked + QStringLiteral("/job.xdt");
            ASSERT_TRUE(QFile::rename(job, moved));
            job = moved;
            ASSERT_TRUE(fx::shelltest::giveToOrdinaryUser(job));
            ASSERT_TRUE(QFile::setPermissions(job, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
            ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        } else {
            ASSERT_TRUE(QFile::setPermissions(job, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        const QByteArray before = bytes(job);
        const ProgramRun r = run({job}, QStringLiteral("answer Yes\nanswer %1\ntoolbar MainForm 3\ntoolbar MainForm 21\n").arg(other),
                                 true);
        // Writable again, so the scratch folder can be cleared.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
        const QStringList expected{
            QStringLiteral("window dataForm shown"),
            QStringLiteral("toolbar MainForm 3 保  存"),
            QStringLiteral("msgbox 系统提示 | 保存文件出错:无法写入文件“%1”：%2。原来的文件保持不变。\\n是否另存为其他文件? -> Yes")
                .arg(job, QString::fromUtf8(c.why)),
            QStringLiteral("save-file 另存为 -> ") + other,
            QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK"),
            QStringLiteral("toolbar MainForm 21 退出系统"),
        };
        EXPECT_EQ(r.lines, expected);
        EXPECT_EQ(bytes(job), before);
        // The same job, now in a file of its own (written kind by kind).
        auto sortedLines = [](const QByteArray &text) {
            QList<QByteArray> lines = text.split('\n');
            std::sort(lines.begin(), lines.end());
            return lines;
        };
        EXPECT_EQ(sortedLines(bytes(other)), sortedLines(before));
        EXPECT_TRUE(QDir(QFileInfo(job).absolutePath()).entryList({QStringLiteral(".~*.tmp*")}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// 输出Excel's workbooks in temp/ are cleared once no longer in use: one its
// earlier run left is removed by the next export, one a shell has open is
// kept until that shell has closed it, and one the user changed and saved
// there is his and stays.
TEST_F(StockvaultScript, EarlierExportsNoLongerInUseAreCleared)
{
    const QString job = quotationJob();
    const QString exportOnce = kQuotationChoices + QStringLiteral("form bjForm click Command2\ntoolbar MainForm 11\n");
    auto exported = [&](int times) {
        QString script;
        for (int i = 0; i < times; ++i)
            script += exportOnce;
        const ProgramRun r = run({job}, script + QStringLiteral("toolbar MainForm 21\n"));
        EXPECT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
        QStringList books;
        for (const QString &line : r.lines)
            if (line.startsWith(QStringLiteral("msgbox 系统提示 | 报价数据输出完成!")))
                books << line.section(QStringLiteral("/temp/"), 1).section(QStringLiteral(" -> "), 0, 0);
        return books;
    };
    const QString temp = folder + QStringLiteral("/temp");
    auto inTemp = [&] { return QDir(temp).entryList({QStringLiteral("*.xlsx")}, QDir::Files); };
    // One run's exports stand side by side.
    ASSERT_EQ(exported(3), (QStringList{QStringLiteral("工作簿1.xlsx"), QStringLiteral("工作簿2.xlsx"), QStringLiteral("工作簿3.xlsx")}));

    // A shell has the second open; the user changed and saved the third.
    const QString done = folder + QStringLiteral("/shell-done");
    QDir().mkpath(folder + QStringLiteral("/shell"));
    fx::shelltest::BackgroundShell shell(folder + QStringLiteral("/shell/a.txt"),
                                         QStringLiteral("open \"%1/工作簿2.xlsx\"\nwaitfile \"%2\"\n").arg(temp, done));
    ASSERT_TRUE(fx::shelltest::waitForHolder(temp + QStringLiteral("/工作簿2.xlsx")));
    const fx::shelltest::ShellRun changed = fx::shelltest::runShellScript(
        folder + QStringLiteral("/shell/b.txt"), QStringLiteral("open \"%1/工作簿3.xlsx\"\nset A1 用户的\nsave\n").arg(temp));
    ASSERT_EQ(changed.status, 0) << qPrintable(changed.lines.join('\n'));

    // The next run's export clears the first only and takes its name.
    EXPECT_EQ(exported(1), QStringList{QStringLiteral("工作簿1.xlsx")});
    EXPECT_EQ(inTemp(), (QStringList{QStringLiteral("工作簿1.xlsx"), QStringLiteral("工作簿2.xlsx"), QStringLiteral("工作簿3.xlsx")}));

    // Once the shell has closed it, the second goes too; the user's stays.
    QFile(done).open(QIODevice::WriteOnly);
    EXPECT_EQ(shell.finish().status, 0);
    EXPECT_EQ(exported(1), QStringList{QStringLiteral("工作簿1.xlsx")});
    EXPECT_EQ(inTemp(), (QStringList{QStringLiteral("工作簿1.xlsx"), QStringLiteral("工作簿3.xlsx")}));
    EXPECT_TRUE(fx::shelltest::readXlsxWithOpenpyxl(temp + QStringLiteral("/工作簿3.xlsx")).contains(QStringLiteral("材料明细表!A1\t'用户的'")));
}

// An earlier export LibreOffice has open (its lock file beside it, as it
// writes one) is kept by the next exports, grid and 输出Excel alike, and
// their messages name it and its holder; one written a moment ago is kept
// without a word. Once LibreOffice has closed it, the next export clears it
// and says nothing of it.
TEST_F(StockvaultScript, AnEarlierExportOpenInLibreOfficeIsKeptAndItsHolderNamed)
{
    const QString job = quotationJob();
    const QString quotationExport = kQuotationChoices + QStringLiteral("form bjForm click Command2\ntoolbar MainForm 11\n");
    const QString temp = folder + QStringLiteral("/temp");
    auto messages = [](const ProgramRun &r) {
        QStringList shown;
        for (const QString &line : r.lines)
            if (line.startsWith(QStringLiteral("msgbox ")))
                shown << line;
        return shown;
    };
    ProgramRun r = run({job}, quotationExport + QStringLiteral("toolbar MainForm 21\n"));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    const QByteArray first = bytes(temp + QStringLiteral("/工作簿1.xlsx"));
    ASSERT_FALSE(first.isEmpty());
    const QString office = temp + QStringLiteral("/.~lock.工作簿1.xlsx#");
    {
        QFile f(office);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(",王工,pc-7,13.12.2026 18:44,file:///home/王工/.config/libreoffice/4;").toUtf8());
    }

    r = run({job}, QStringLiteral("toolbar dataForm 8\n") + quotationExport + QStringLiteral("toolbar MainForm 21\n"));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    const QString held = QStringLiteral("\\n之前导出的“工作簿1.xlsx”正由另一个程序打开编辑（用户 王工，计算机 pc-7，"
                                        "2026-12-13 18:44 起；锁定文件“.~lock.工作簿1.xlsx#”），保留未删除。 -> OK");
    EXPECT_EQ(messages(r),
              (QStringList{QStringLiteral("msgbox 系统提示 | 数据导出至Excel成功!\\n文件:") + temp + QStringLiteral("/工作簿2.xlsx") + held,
                           QStringLiteral("msgbox 系统提示 | 报价数据输出完成!\\n文件:") + temp + QStringLiteral("/工作簿3.xlsx") + held}))
        << qPrintable(r.lines.join('\n'));
    EXPECT_EQ(bytes(temp + QStringLiteral("/工作簿1.xlsx")), first);

    QFile::remove(office);
    r = run({job}, quotationExport + QStringLiteral("toolbar MainForm 21\n"));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    EXPECT_EQ(messages(r), QStringList{QStringLiteral("msgbox 系统提示 | 报价数据输出完成!\\n文件:") + temp + QStringLiteral("/工作簿1.xlsx -> OK")});
    EXPECT_EQ(QDir(temp).entryList({QStringLiteral("*.xlsx")}, QDir::Files), QStringList{QStringLiteral("工作簿1.xlsx")});
}

// A job saved as UTF-8 by an editor, given on the command line: the message
// names the file, the line and why.
TEST_F(StockvaultScript, AUtf8JobIsNamedAndSaidToBeUtf8)
{
    const QString job = folder + QStringLiteral("/utf8.xdt");
    QFile f(job);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("4|1|50平开窗|C1|1.5|1.8\r\n1|1|PK5001|900\r\n").toUtf8());
    f.close();
    const ProgramRun r = run({job}, QStringLiteral("toolbar MainForm 21\n"));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    EXPECT_EQ(r.lines.value(0), QStringLiteral("msgbox 系统提示 | 打开文件出错:文件“%1”第1行:门窗记录(类别4)应有5个值,这一行只有4个。"
                                               "这个文件是UTF-8编码的文本,不是报价数据文件所用的简体中文(代码页936)编码,"
                                               "请用代码页936(GBK)编码保存后再打开 -> OK")
                                    .arg(job));
}

// A file that fails to open leaves the job open before as the current one:
// the save that follows writes that job back into its own file and never
// into the file that could not be read.
TEST_F(StockvaultScript, AFileThatFailsToOpenIsNotSavedOver)
{
    const QString job = quotationJob();
    const QByteArray jobBytes = [&] {
        QFile f(job);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString bad = folder + QStringLiteral("/utf8.xdt");
    const QByteArray badBytes = QStringLiteral("4|1|50平开窗|C1|1.5|1.8\r\n1|1|PK5001|900\r\n").toUtf8();
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(badBytes);
    }
    const ProgramRun r = run({job}, QStringLiteral("answer %1\ntoolbar MainForm 2\ntoolbar MainForm 3\ntoolbar MainForm 21\n").arg(bad));
    ASSERT_EQ(r.status, 0) << qPrintable(r.lines.join('\n'));
    const QString transcript = r.lines.join('\n');
    EXPECT_TRUE(transcript.contains(QStringLiteral("打开文件出错:文件“%1”").arg(bad))) << qPrintable(transcript);
    EXPECT_TRUE(transcript.contains(QStringLiteral("保存文件成功!"))) << qPrintable(transcript);
    QFile b(bad), j(job);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), badBytes);
    // The save writes the job's records in its own order.
    auto sortedLines = [](const QByteArray &bytes) {
        QList<QByteArray> lines = bytes.split('\n');
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_EQ(sortedLines(j.readAll()), sortedLines(jobBytes));
}

TEST_F(StockvaultScript, FailingCommandsEndTheScriptWithTheirLine)
{
    struct Case {
        const char *script;
        const char *last;
    };
    const Case cases[] = {
        {"toolbar dataForm 1\n", "error script line 1: 窗口 dataForm 没有打开"},
        {"toolbar MainForm 1\ntoolbar dataForm 9\n", "error script line 2: 按钮 9(入单价库)不可用"},
        {"toolbar MainForm 1\nfrobnicate\n", "error script line 2: 未知命令 frobnicate"},
        // Deleting asks: a script that does not answer fails on that line.
        {"toolbar MainForm 1\ntoolbar dataForm 5\n", "error script line 2: 对话框没有得到脚本的回答"},
    };
    for (const Case &c : cases) {
        const ProgramRun r = run({}, QString::fromUtf8(c.script));
        EXPECT_EQ(r.status, 1) << c.script;
        EXPECT_EQ(r.lines.value(r.lines.size() - 1), QString::fromUtf8(c.last)) << qPrintable(r.lines.join('\n'));
    }
}

} // namespace
