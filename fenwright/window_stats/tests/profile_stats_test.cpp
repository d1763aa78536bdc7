// The per-window profile statistics and the run every member shares: filter,
// output workbook, blocks per window number, scopes, faulty rows.
#include "stats_fixture.h"

#include "common/vb.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/window_stats/window_stats.h"

#include <QFileInfo>

using namespace fx::excel;
using namespace fenwright::pages;
using namespace statstest;

namespace {

const QString kFile = QStringLiteral("窗号主材统计.xls");
const QString kSheet = QStringLiteral("统计表_主材");
const QStringList kHeader = {"门窗系列", "门窗代号", "型材名称", "型材代号", "长度", "数量", "角度"};

// A page of window number with the given profile rows and no glass or hardware.
Page profilePage(const QString &number, const QList<ProfileRow> &profiles, const QVariant &count = 2,
                 const QString &series = QStringLiteral("70平开"))
{
    Page p = wbtest::page(number, count);
    p.series = series;
    p.profiles = profiles;
    return p;
}

ProfileRow row(const QString &name, const QVariant &code, const QVariant &length = 1500, const QVariant &quantity = 4,
               const QVariant &angle = 90)
{
    return ProfileRow{name, code, length, quantity, angle};
}

class ProfileStats : public StatsTest {
protected:
    Worksheet *run(qint16 scope, const QString &answer)
    {
        return StatsTest::run(fenwright::BuildWindowProfileStats, scope, answer, kFile, kSheet);
    }
    QString &err() { return fenwright::state().errors.chlcErr; }
    void byCode()
    {
        setSetting("chlc2", "False");
        setSetting("chlc3", "True");
    }
};

} // namespace

TEST_F(ProfileStats, OneBlockPerRunOfPagesWithTheSameWindowNumber)
{
    Workbook *book = newBook();
    // C1 over a page of count 0 stays one block; W1 W2 W1 gives three.
    writePages(*book->sheet(1), {profilePage("C1", {row("边框", "KC-01"), row("中梃", "KC-02", 1400, 2, 45)}),
                                 profilePage("C9", {row("边框", "KC-01")}, 0),
                                 profilePage("C1", {row("扇料", "KC-03", 700, 8)}),
                                 profilePage("C2", {row("边框", "KC-01", 900)}, 1, "50平开"),
                                 profilePage("C1", {row("中梃", "KC-02")})});
    book->sheet(2)->setName("二号楼");
    writePages(*book->sheet(2), {profilePage("C1", {row("压线", "KC-05", 300, 6, "")})});
    book->sheet(1)->select();

    Worksheet *out = run(1, "边框,中梃,扇料,压线");
    ASSERT_TRUE(out);
    const QList<QStringList> expected = {
        kHeader,
        {"70平开", "C1", "边框", "KC-01", "1500", "4", "90"},
        {"", "", "中梃", "KC-02", "1400", "2", "45"},
        {"", "", "扇料", "KC-03", "700", "8", "90"},
        {"50平开", "C2", "边框", "KC-01", "900", "4", "90"},
        {"70平开", "C1", "中梃", "KC-02", "1500", "4", "90"},
        {"70平开", "C1", "压线", "KC-05", "300", "6"},
    };
    EXPECT_EQ(rows(*out), expected);
    // The values are written as they read: numbers stay numbers.
    EXPECT_EQ(out->cellValue(2, 5), QVariant(1500.0));
    EXPECT_TRUE(err().isEmpty());

    // The output is left active with its statistics sheet selected; the empty
    // workbook was saved once under its name, before the sheet was renamed.
    EXPECT_EQ(app.activeWorkbook()->name(), kFile);
    EXPECT_EQ(app.activeSheet(), out);
    EXPECT_FALSE(out->workbook()->saved());
    Application other;
    Workbook *onDisk = other.workbooks()->open(folder() + "/" + kFile);
    EXPECT_TRUE(onDisk->findSheet("Sheet1"));
    EXPECT_FALSE(onDisk->findSheet(kSheet));
    EXPECT_FALSE(onDisk->sheet(1)->cellValue(1, 1).isValid());
}

TEST_F(ProfileStats, FilterIsTheKeyInsideTheAnswer)
{
    struct Case {
        QString caseSwitch, byName, answer;
        QStringList counted;   // codes in output order
    };
    const QList<Case> cases = {
        // The key is sought inside the answer: TL-10 also counts TL-1, L-1 and 10.
        {"1", "False", "TL-10", {"TL-1", "TL-10", "L-1", "10"}},
        {"1", "False", " TL-10 ", {"TL-1", "TL-10", "L-1", "10"}},
        // Case switch off: both sides upper-cased, the output keeps the page's text.
        {"0", "False", "tl-1", {"TL-1", "L-1", "tl-1"}},
        {"1", "False", "tl-1", {"tl-1"}},
        {"1", "False", "TL-2,10", {"10", "TL-2"}},
        // No answer that counts everything: "*" is an ordinary text here.
        {"1", "False", "*", {}},
        // By name: only the rows named 中梃.
        {"0", "True", "中梃", {"TL-2", "tl-1"}},
    };
    Workbook *book = newBook();
    writePages(*book->sheet(1), {profilePage("C1", {row("边框", "TL-1"), row("边框", "TL-10"), row("边框", "L-1"), row("边框", "10"),
                                                    row("中梃", "TL-2"), row("中梃", "tl-1")})});
    for (const Case &c : cases) {
        setSetting("chlc1", c.caseSwitch);
        setSetting("chlc2", c.byName);
        setSetting("chlc3", c.byName == "True" ? "False" : "True");
        book->activate();
        book->sheet(1)->select();
        Worksheet *out = run(2, c.answer);
        ASSERT_TRUE(out) << c.answer.toStdString();
        EXPECT_EQ(column(*out, 4), c.counted) << c.answer.toStdString() << " case " << c.caseSwitch.toStdString();
        discard(kFile);
    }
}

TEST_F(ProfileStats, PromptFollowsTheSettingsAndAnEmptyAnswerEndsTheJob)
{
    struct Case {
        QString byName, byCode;
        QString prompt;
    };
    const QList<Case> cases = {
        {"True", "False", "请输入要统计的主材名称;\\n统计多种','作分隔."},
        {"False", "True", "请输入要统计的主材代号;\\n统计多种','作分隔."},
        // Never stored by the settings editor: codes asked for and compared.
        {"False", "False", "请输入要统计的主材代号;\\n统计多种','作分隔."},
    };
    newBook();
    for (const Case &c : cases) {
        setSetting("chlc2", c.byName);
        setSetting("chlc3", c.byCode);
        for (const QString &answer : {QString(), QStringLiteral("   ")}) {
            err() = "earlier run";
            ui.clearTranscript();
            EXPECT_FALSE(run(0, answer));
            EXPECT_EQ(inputBoxes(), QStringList{"inputbox 系统提示 | " + c.prompt + " -> " + (answer.isNull() ? "<cancel>" : answer)});
            EXPECT_TRUE(err().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(folder() + "/" + kFile));
        }
    }
    EXPECT_EQ(ui.defaults.first(), QString());
}

TEST_F(ProfileStats, FaultyRowsAreLoggedAndLeftOutCountedRowsTurnRed)
{
    byCode();
    Workbook *book = newBook();
    Worksheet &sheet = *book->sheet(1);
    sheet.setName("一楼");
    QList<ProfileRow> second = {
        row("边框", "KC-01"),                                  // row 37
        row("边框", "KC-01", 1500, 4, "=1/0"),                 // 38 angle is an error value
        row("边框", "=1/0"),                                   // 39 code is an error value
        row("边框", "KC-01", "abc"),                           // 40 length not a number
        row("边框", "KC-01", 1500, " "),                       // 41 quantity blank
        row(" ", "KC-01"),                                     // 42 name blank
        row("边框", "KC-01", 1500, 4, " "),                    // 43 blank angle: counted
        row("边框", "KC-02"),                                  // 44 not asked for
    };
    for (int i = second.size(); i < 31; ++i)
        second << row("边框", "KC-01", 100 + i);
    second << row("边框", "KC-01", 3400);                      // 68: page row 34
    writePages(sheet, {profilePage("C1", {row("边框", "KC-01"), row("边框", " "), row("边框", "KC-01", 999)}),
                       profilePage("C2", second)});
    book->activate();
    sheet.select();

    Worksheet *out = run(2, "KC-01");
    ASSERT_TRUE(out);
    const QList<QStringList> all = rows(*out);
    // C1: the blank code in row 4 ends its page; C2: rows 37, 43, 45-67, 68.
    ASSERT_EQ(all.size(), 1 + 1 + 2 + 23 + 1);
    EXPECT_EQ(all[1], (QStringList{"70平开", "C1", "边框", "KC-01", "1500", "4", "90"}));
    EXPECT_EQ(all[2], (QStringList{"70平开", "C2", "边框", "KC-01", "1500", "4", "90"}));
    EXPECT_EQ(all[3], (QStringList{"", "", "边框", "KC-01", "1500", "4"}));
    EXPECT_EQ(all.last(), (QStringList{"", "", "边框", "KC-01", "3400", "4", "90"}));

    const QString file = book->name();
    auto line = [&](int r) { return "文件:" + file + "中,工作表:一楼中,行:" + QString::number(r) + "中有错误存在,未统计!"; };
    EXPECT_EQ(err(), QStringList({line(38), line(39), line(40), line(41), line(42)}).join('\r'));

    for (int c = colN; c <= colR; ++c) {
        EXPECT_EQ(fontColour(sheet, 37, c), 3) << c;
        EXPECT_EQ(fontColour(sheet, 43, c), 3) << c;
        EXPECT_NE(fontColour(sheet, 38, c), 3) << c;   // bad
        EXPECT_NE(fontColour(sheet, 44, c), 3) << c;   // filtered out
        EXPECT_NE(fontColour(sheet, 5, c), 3) << c;    // after the blank code
    }
    EXPECT_NE(fontColour(sheet, 37, colM), 3);
}

TEST_F(ProfileStats, ScopesChooseThePages)
{
    byCode();
    Workbook *first = newBook();
    writePages(*first->sheet(1), {profilePage("C1", {row("边框", "A-1")}), profilePage("C1", {row("边框", "A-2")}),
                                  profilePage("C1", {row("边框", "A-3")}, 0), profilePage("C1", {row("边框", "A-4")}),
                                  profilePage("C2", {row("边框", "A-5")})});
    writePages(*first->sheet(2), {profilePage("C3", {row("边框", "A-6")})});
    // A sheet whose row 1 lacks the marker contributes nothing.
    Page unmarked = profilePage("C4", {row("边框", "A-7")});
    unmarked.marker.clear();
    writePages(*first->sheet(3), {unmarked});
    Workbook *second = newBook();
    writePages(*second->sheet(1), {profilePage("C5", {row("边框", "A-8")})});

    struct Case {
        qint16 scope;
        int activeRow;
        QStringList codes;
    };
    const QList<Case> cases = {
        {0, 1, {"A-1", "A-2", "A-4", "A-5", "A-6", "A-8"}},
        {1, 1, {"A-1", "A-2", "A-4", "A-5", "A-6"}},
        {2, 1, {"A-1", "A-2", "A-4", "A-5"}},
        // The list at the active cell from its page on; every page of it, counted or not.
        {3, 40, {"A-2", "A-3", "A-4"}},
        {3, 170, {"A-5"}},
        {4, 1, {}},
    };
    for (const Case &c : cases) {
        first->activate();
        first->sheet(1)->select();
        first->sheet(1)->cells(c.activeRow, 3).select();
        Worksheet *out = run(c.scope, "A-1,A-2,A-3,A-4,A-5,A-6,A-7,A-8");
        ASSERT_TRUE(out);
        EXPECT_EQ(rows(*out).value(0), kHeader);
        EXPECT_EQ(column(*out, 4), c.codes) << "scope " << c.scope;
        discard(kFile);
    }
}

TEST_F(ProfileStats, SeparatorsInsideCellsStayInTheirField)
{
    byCode();
    Workbook *book = newBook();
    writePages(*book->sheet(1), {profilePage("C1", {row("边框,左;上", "KC-01", 1500, 4, "45;90")})});
    Worksheet *out = run(2, "KC-01");
    ASSERT_TRUE(out);
    EXPECT_EQ(rows(*out).value(1), (QStringList{"70平开", "C1", "边框,左;上", "KC-01", "1500", "4", "45;90"}));
}

TEST_F(ProfileStats, MissingSettingIsATypeMismatch)
{
    newBook();
    setSetting("chlc3", "");
    err() = "earlier run";
    try {
        fenwright::BuildWindowProfileStats(0, folder());
        ADD_FAILURE() << "no error";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 13);
    }
    EXPECT_TRUE(err().isEmpty());
    EXPECT_TRUE(inputBoxes().isEmpty());
    EXPECT_FALSE(app.workbooks()->find(kFile));
}

// A page moved out of the reader's places is named and left out whole, and
// the rows of every other page are the ones the unmoved sheet gives: C3's
// last page without its marker, copied one row off the grid below the pages,
// or the pages' columns moved at A (all of them then), never a row of it
// read from another page's cells.
TEST_F(ProfileStats, AMovedPageIsNamedAndTheOtherPagesGiveTheirRows)
{
    auto framed = [](const QString &number, const QList<ProfileRow> &profiles) {
        Page p = profilePage(number, profiles);
        p.frame = true;
        return p;
    };
    auto sheetOf = [&]() {
        Workbook *book = newBook();
        writePages(*book->sheet(1), {framed("C1", {row("边框", "KC-01"), row("中梃", "KC-02", 1400, 2, 45)}),
                                     framed("C2", {row("扇料", "KC-03", 700, 8)}),
                                     framed("C3", {row("边框", "KC-01", 900), row("压线", "KC-05", 300, 6)})});
        book->sheet(1)->select();
        return book;
    };
    Workbook *unmoved = sheetOf();
    Worksheet *out = run(2, "边框,中梃,扇料,压线");
    ASSERT_TRUE(out);
    const QList<QStringList> all = rows(*out);
    ASSERT_EQ(all.size(), 6);   // the header, C1's two rows, C2's, C3's two
    discard(kFile);
    unmoved->close(false);

    struct Case {
        const char *name;
        std::function<void(Worksheet &)> edit;
        QList<QStringList> rows;
        QString named;   // the place's text, in part
    };
    const QList<Case> cases = {
        {"C3's marker cleared", [](Worksheet &s) { s.cells(69, colA).clearContents(); }, all.mid(0, 4),
         "第69行起的下料单中,A69应是“门窗立面”,却是空的"},
        {"C3 copied one row below the pages without its column A",
         [](Worksheet &s) { s.range(QStringLiteral("B69:T102")).copy(s.range(QStringLiteral("B104"))); }, all,
         "第104行起有一页下料单的各栏"},
        {"eleven columns deleted at A", [](Worksheet &s) { s.range(QStringLiteral("A:K")).entireColumn().deleteCells(); },
         {}, "第1行应是一页下料单的首行,但A列没有“门窗立面”,而第2行的“代号”应在O列,却在D列"},
        // Pages of the standard format (no captions over the area cells):
        // only the profile headings are left of their frame.
        {"twelve columns deleted at A from standard pages",
         [](Worksheet &s) {
             for (int top : {1, 35, 69})
                 for (const FrameLabel &l : kFrameLabels)
                     if (l.templateOnly)
                         s.cells(top + l.pageRow - 1, l.column).clearContents();
             s.range(QStringLiteral("A:L")).entireColumn().deleteCells();
         },
         {}, "第1行应是一页下料单的首行,但A列没有“门窗立面”,而第2行的“代号”应在O列,却在C列"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook *book = sheetOf();
        c.edit(*book->sheet(1));
        const PagingFaults noted;
        Worksheet *moved = run(2, "边框,中梃,扇料,压线");
        if (c.rows.isEmpty()) {
            EXPECT_TRUE(!moved || rows(*moved).size() <= 1);
        } else {
            ASSERT_TRUE(moved);
            EXPECT_EQ(rows(*moved), c.rows);
        }
        ASSERT_EQ(noted.places().size(), 1);
        EXPECT_TRUE(noted.places().first().text().contains(c.named)) << noted.places().first().text().toStdString();
        discard(kFile);
        book->close(false);
    }
}
