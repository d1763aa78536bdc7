#include "common/gbk.h"
#include "common/scratch.h"
#include "common/vb.h"
#include "sashmill/core/calc_document.h"
#include "sashmill/tests/fixture.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sashmill;

namespace {

class CalcDocumentTest : public test::ProgramFolder {
protected:
    void SetUp() override
    {
        test::ProgramFolder::SetUp();
        writeReports();
    }
    // The three reports and the section picture, as the forms write them.
    void writeReports()
    {
        write(QStringLiteral("wind.txt"), {QStringLiteral("基本参数:南京,基本风压:400Pa"), QString()});
        write(QStringLiteral("glass.txt"), {QString(), QStringLiteral("二、玻璃的选用与校核")});
        write(QStringLiteral("gj.txt"),
              {QStringLiteral("三、门窗竖向受力杆件计算"), kSectionAnchor, QStringLiteral(" (3).选用型材的截面特性:"),
               QStringLiteral("   选用型材号:60系列\\6002")});
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::white);
        ASSERT_TRUE(picture.save(scratchPath(QStringLiteral("xc.wmf")), "PNG"));
    }
    // A report in the program's own scratch folder, as its forms write it.
    void write(const QString &name, const QStringList &lines) { ASSERT_TRUE(fx::writeGbkLines(scratchPath(name), lines)); }
};

TEST_F(CalcDocumentTest, ThreeReportsAndThePictureUnderTheAnchor)
{
    const fx::word::Document doc = ComposeCalculationDocument();
    QStringList texts;
    for (int i = 0; i < doc.paragraphCount(); ++i)
        texts << doc.paragraphText(i);
    // Every line a paragraph, the reports one after the other; the anchor is
    // followed by the picture's paragraph and one more paragraph end; a line
    // that only resembles the anchor gets nothing.
    EXPECT_EQ(texts.mid(0, 9), (QStringList{QStringLiteral("基本参数:南京,基本风压:400Pa"), QString(), QString(),
                                            QStringLiteral("二、玻璃的选用与校核"), QStringLiteral("三、门窗竖向受力杆件计算"),
                                            kSectionAnchor, QString(), QStringLiteral(" (3).选用型材的截面特性:"),
                                            QStringLiteral("   选用型材号:60系列\\6002")}));
    const QByteArray xml = doc.documentXml();
    EXPECT_EQ(xml.count("<w:drawing>") + xml.count("<w:drawing "), 1);
    EXPECT_TRUE(xml.contains("w:top=\"1200\"")) << xml.left(2000).toStdString();
    EXPECT_TRUE(QString::fromUtf8(doc.stylesXml()).contains(QStringLiteral("宋体")));
    EXPECT_TRUE(doc.stylesXml().contains("w:val=\"28\""));

    const QString first = BuildCalculationDocument();
    EXPECT_TRUE(first.endsWith(QStringLiteral("计算书1.docx")));
    EXPECT_TRUE(QFileInfo(first).size() > 0);
    // A second document never replaces the first.
    EXPECT_TRUE(BuildCalculationDocument().endsWith(QStringLiteral("计算书2.docx")));
}

TEST_F(CalcDocumentTest, MissingFilesAreReported)
{
    struct Case {
        QString file;
        int error;
    } cases[] = {{QStringLiteral("xc.wmf"), 53}, {QStringLiteral("glass.txt"), 53}};
    for (const Case &c : cases) {
        QFile::remove(scratchPath(c.file));
        try {
            BuildCalculationDocument();
            ADD_FAILURE() << c.file.toStdString();
        } catch (const fx::VbError &e) {
            EXPECT_EQ(e.number(), c.error);
        }
    }
    // A member report without the anchor needs no picture.
    write(QStringLiteral("glass.txt"), {});
    write(QStringLiteral("gj.txt"), {QStringLiteral("三、门窗竖向受力杆件计算")});
    EXPECT_NO_THROW(BuildCalculationDocument());
    // A picture file that is no picture.
    write(QStringLiteral("gj.txt"), {kSectionAnchor});
    write(QStringLiteral("xc.wmf"), {QStringLiteral("text")});
    EXPECT_THROW(BuildCalculationDocument(), fx::VbError);
}

// A run stopped while the document is written (the process killed the
// moment anything new shows in the folder or the program's own scratch
// folder) leaves no 计算书N.docx that is
// not the whole document: the name was taken first, an empty file, and
// stayed empty. The picture is a large one of noise, so that the writing
// takes a while.
TEST_F(CalcDocumentTest, ARunStoppedWhileWritingLeavesNoEmptyDocument)
{
    QImage noise(2000, 2000, QImage::Format_RGB32);
    QRandomGenerator random(95);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random.generate();
    }
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&buffer, "PNG"));
    const QString folder = programPath(QStringLiteral("\\temp"));
    const QDir::Filters all = QDir::Files | QDir::Hidden;
    // The document is written in the program's own scratch folder first.
    const QString own = fx::ownScratchFolder(folder);
    auto files = [&] { return QDir(folder).entryList(all).size() + QDir(own).entryList(all).size(); };
    const qsizetype before = files();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            BuildCalculationDocument(picture);
        } catch (...) {
        }
        _exit(0);
    }
    for (int i = 0; i < 200000 && files() == before; ++i)
        usleep(50);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    for (const QString &name : QDir(folder).entryList({QStringLiteral("计算书*.docx")}, QDir::Files)) {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A whole package ends with its central directory's end.
        EXPECT_TRUE(bytes.size() >= 22 && bytes.lastIndexOf(QByteArray("PK\x05\x06", 4)) >= bytes.size() - 22 - 65535) << name.toStdString();
    }
    // The next run takes the first name whole.
    EXPECT_TRUE(BuildCalculationDocument().endsWith(QStringLiteral("计算书1.docx")));
}

// A run killed while it writes 计算书 (its files limited, so that the
// writing ends it) leaves its own scratch folder in temp, with the
// document's hidden file in it, and nothing beside the documents. The next
// start clears what ended runs left (that folder, and the hidden file an
// earlier version's killed run left beside the documents), never what a
// program that still runs has there: its folder, the document it is
// writing, which then takes its name whole.
TEST_F(CalcDocumentTest, TheNextStartClearsWhatAKilledRunLeft)
{
    // A program folder whose temp no program has used yet.
    const QString program = folder + QStringLiteral("/other");
    const QString temp = program + QStringLiteral("/temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString hidden = QStringLiteral(".计算书0.docx.%1-0.part");
    auto scratchFolders = [&] {
        return QDir(temp).entryList({QStringLiteral(".~scratch.*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    auto besideTheDocuments = [&] { return QDir(temp).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("计算书")); };
    auto inFolder = [&](const QString &scratch, const QString &name) {
        return QFileInfo::exists(temp + QLatin1Char('/') + scratch + QLatin1Char('/') + name);
    };

    const pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        setProgramFolder(program);
        writeReports();
        ::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit none = {0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        try {
            BuildCalculationDocument();
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    ASSERT_EQ(scratchFolders().size(), 1);
    EXPECT_EQ(besideTheDocuments(), QStringList());
    EXPECT_TRUE(inFolder(scratchFolders().first(), hidden.arg(killed)));
    const QString killedFolder = scratchFolders().first();
    // As an earlier version's killed run left it.
    QFile(temp + QLatin1Char('/') + hidden.arg(killed)).open(QIODevice::WriteOnly);

    // Another Sashmill, writing its document.
    int writing[2], go[2];
    ASSERT_EQ(pipe(writing), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        // Its ends of the pipes only: it ends when the test does.
        ::close(writing[0]);
        ::close(go[1]);
        setProgramFolder(program);
        writeReports();
        QString error;
        const QString saved = fx::saveNumberedFile(
            temp, QStringLiteral("计算书%1.docx"),
            [&](const QString &path, QString *) {
                char c = 'w';
                if (::write(writing[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1)
                    return false;
                return fx::writeFileAtomic(path, "whole");
            },
            &error, fx::ownScratchFolder(temp));
        _exit(saved.endsWith(QStringLiteral("/计算书1.docx")) ? 0 : 1);
    }
    ::close(writing[1]);
    ::close(go[0]);
    char c = 0;
    ASSERT_EQ(::read(writing[0], &c, 1), 1);
    QFile(temp + QLatin1Char('/') + hidden.arg(running)).open(QIODevice::WriteOnly);
    ASSERT_EQ(scratchFolders().size(), 2);
    QStringList runningFolder = scratchFolders();
    runningFolder.removeAll(killedFolder);
    ASSERT_EQ(runningFolder.size(), 1);

    // The next start.
    setProgramFolder(program);
    ClearEndedRuns();
    EXPECT_EQ(scratchFolders(), runningFolder);
    EXPECT_EQ(besideTheDocuments(), QStringList{hidden.arg(running)});
    EXPECT_TRUE(inFolder(runningFolder.first(), hidden.arg(running)));

    ASSERT_EQ(::write(go[1], &c, 1), 1);
    ASSERT_EQ(waitpid(running, &status, 0), running);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    QFile document(temp + QStringLiteral("/计算书1.docx"));
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    EXPECT_EQ(document.readAll(), QByteArray("whole"));
    ::close(writing[0]);
    ::close(go[1]);
}

} // namespace
