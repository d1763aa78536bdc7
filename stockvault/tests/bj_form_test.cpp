// The quotation dialog: its remembered options, the countersign boxes, and
// the computation from the dialog into the preview window.
#include "common/ini.h"
#include "platform/db/hand_over.h"
#include "host/testing/shell_run.h"
#include "fixture.h"
#include "platform/preview/measure.h"
#include "platform/preview/preview.h"
#include "platform/preview/preview_widget.h"
#include "platform/ui/scripted_ui.h"
#include "stockvault/ui/bj_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_sub.h"

#include <QCheckBox>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>

#include <optional>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace stockvault::test {
namespace {

class BjDialog : public ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        shared().MyConn.reset();
        shared() = SharedState{};
        ASSERT_TRUE(fx::WriteIni(ini(), QStringLiteral("sysPath"), QStringLiteral("path1"), path(QStringLiteral("mdb"))));
        for (const char *sql : {
                 "INSERT INTO lcName VALUES (0,'50平开窗','外框','PK5001',0.862,0,'普通铝材','1.2mm')",
                 "INSERT INTO FyTable VALUES ('安装费',12,0)",
             })
            conn.execute(QString::fromUtf8(sql));
        form = std::make_unique<MainForm>(folder, QString());
        s.ui.clearTranscript();
    }
    void TearDown() override
    {
        CloseChildForms();
        form.reset();
        shared().MyConn.reset();
        ProgramFolder::TearDown();
    }
    QString ini() const { return path(QStringLiteral("cs.ini")); }
    void section(const QStringList &pairs)
    {
        for (const QString &p : pairs)
            fx::WriteIni(ini(), QStringLiteral("cs1"), p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1));
    }
    template <class T> static T *box(QWidget *d, const QString &name) { return d->findChild<T *>(name); }
    static void fill(BjForm &d)
    {
        for (int i = 1; i <= 3; ++i)
            box<QLineEdit>(&d, QStringLiteral("Text%1").arg(i))->setText(QStringLiteral("1"));
        box<QLineEdit>(&d, QStringLiteral("Text4"))->setText(QStringLiteral("样板工程"));
        box<QLineEdit>(&d, QStringLiteral("Text5"))->setText(QStringLiteral("报价单"));
        box<QRadioButton>(&d, QStringLiteral("Option4"))->setChecked(true);
    }
    void addWindow() { conn.execute(QStringLiteral("INSERT INTO MjTemp VALUES (1,'50平开窗','C1',1.5,1.8)")); }
    void addPiece() { conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (1,'PK5001',900)")); }
    bool buttonsShown(BjForm &d)
    {
        for (int i = 1; i <= 3; ++i)
            if (box<QPushButton>(&d, QStringLiteral("Command%1").arg(i))->isHidden())
                return false;
        return box<QProgressBar>(&d, QStringLiteral("ProBar"))->isHidden();
    }
    // The texts of the shown quotation's first page, blanks around them
    // trimmed; none (and a failure) when no quotation is shown.
    static QStringList printedTexts()
    {
        auto *show = qobject_cast<BjShowForm *>(loadedForm(QStringLiteral("bjShowForm")));
        QStringList all;
        if (!show || !show->MyPrint()) {
            ADD_FAILURE() << "no quotation shown";
            return all;
        }
        for (const auto &t : show->MyPrint()->pages().item(1).texts())
            all << t.text.trimmed();
        return all;
    }
    QStringList messages()
    {
        QStringList out;
        for (const QString &l : s.ui.transcript())
            if (l.startsWith(QStringLiteral("msgbox ")))
                out << l.mid(QStringLiteral("msgbox 系统提示 | ").size());
        s.ui.clearTranscript();
        return out;
    }

    fx::ScopedScriptedUi s;
    std::unique_ptr<MainForm> form;
};

TEST_F(BjDialog, RestoresTheRememberedOptions)
{
    struct Case {
        QStringList section;
        const char *selected; // grouping selected, "" none
        Qt::CheckState check2;
        bool text6Enabled;
    } cases[] = {
        {{}, "Option1", Qt::Unchecked, false},
        {{"op1=True", "op2=True", "op3=False", "ch2=1"}, "Option2", Qt::Checked, true},
        {{"op1=False", "op2=False", "op3=False", "ch2=2"}, "", Qt::PartiallyChecked, false},
    };
    for (const Case &c : cases) {
        QFile::remove(ini());
        section(c.section);
        BjForm d(ini());
        QString selected;
        for (int i = 1; i <= 3; ++i)
            if (box<QRadioButton>(&d, QStringLiteral("Option%1").arg(i))->isChecked())
                selected = QStringLiteral("Option%1").arg(i);
        EXPECT_EQ(selected, QString::fromUtf8(c.selected)) << c.section.join(',').toStdString();
        EXPECT_EQ(box<QCheckBox>(&d, QStringLiteral("Check2"))->checkState(), c.check2);
        EXPECT_EQ(box<QLineEdit>(&d, QStringLiteral("Text6"))->isEnabled(), c.text6Enabled);
        EXPECT_TRUE(box<QCheckBox>(&d, QStringLiteral("Check1"))->isChecked());
        EXPECT_TRUE(box<QProgressBar>(&d, QStringLiteral("ProBar"))->isHidden());
    }
}

TEST_F(BjDialog, SavesEveryKeyAtCloseAndKeepsDisabledTexts)
{
    {
        BjForm d(ini());
        box<QLineEdit>(&d, QStringLiteral("Text4"))->setText(QStringLiteral("  样板工程 "));
        auto *check3 = box<QCheckBox>(&d, QStringLiteral("Check3"));
        auto *text7 = box<QLineEdit>(&d, QStringLiteral("Text7"));
        check3->click();
        EXPECT_TRUE(text7->isEnabled());
        text7->setText(QStringLiteral("审核"));
        check3->click();
        EXPECT_FALSE(text7->isEnabled());
        box<QRadioButton>(&d, QStringLiteral("Option3"))->setChecked(true);
        d.closeClick();
    }
    auto key = [&](const char *k) { return fx::ReadIni(ini(), QStringLiteral("cs1"), QString::fromLatin1(k)); };
    EXPECT_EQ(key("tx4"), QStringLiteral("样板工程"));
    EXPECT_EQ(key("tx7"), QStringLiteral("审核"));
    EXPECT_EQ(key("ch3"), QStringLiteral("0"));
    EXPECT_EQ(key("ch1"), QStringLiteral("1"));
    EXPECT_EQ(key("op1"), QStringLiteral("False"));
    EXPECT_EQ(key("op3"), QStringLiteral("True"));
    BjForm again(ini());
    EXPECT_EQ(box<QLineEdit>(&again, QStringLiteral("Text4"))->text(), QStringLiteral("样板工程"));
    EXPECT_TRUE(box<QRadioButton>(&again, QStringLiteral("Option3"))->isChecked());
}

TEST_F(BjDialog, StopsAndRecoversWithoutLosingTheDialog)
{
    addWindow();
    addPiece();
    // An empty loss box, a cancelled price prompt, and a run that fails (a
    // price of 1e308 overflows the amount): each leaves the dialog usable.
    BjForm d(ini());
    fill(d);
    box<QLineEdit>(&d, QStringLiteral("Text2"))->clear();
    d.computeClick();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("附件损耗请输入数字! -> OK")});

    box<QLineEdit>(&d, QStringLiteral("Text2"))->setText(QStringLiteral("1"));
    s.ui.answerCancel();
    d.computeClick();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("bjShowForm")));
    EXPECT_TRUE(buttonsShown(d));

    // The overflow is named by its row, never printed as "i.nf0" (1E+308
    // written out: the box takes no exponent).
    s.ui.answer(QStringLiteral("1") + QString(308, QLatin1Char('0')));
    d.computeClick();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("当前错误:溢出:“普通铝材 非隔热材”一行的数值超出了可以计算的范围,"
                                                     "请检查损耗系数和单价 -> OK")});
    EXPECT_TRUE(buttonsShown(d));
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("bjShowForm")));
}

// What cannot be priced by area is said before anything is asked: a
// hand-over without windows (and where it came from), a quotation whose
// windows add up to no area (its windows named); windows without an area in
// a quotation that has one are asked about, Enter answering 否.
TEST_F(BjDialog, PricingNamesWhatItCannotPriceBeforeAnythingIsAsked)
{
    const QString fix = QStringLiteral("\\n请在“报价原始数据编辑”的“门窗数据”中用“修改数据”填写框面积后再计算。");
    struct Case {
        QStringList windows;  // MjTemp rows: ID, series, number, frame area, opening area
        int grouping;         // Option1 … Option3
        int command;          // 1 计算报价, 2 输出Excel
        bool exported;        // the tables hold a quotation export on record
        const char *answer;   // to the question, "" none asked
        QString message;      // the first message, as the transcript writes it
        bool priced;          // the prices were asked and the quotation or workbook made
    } cases[] = {
        {{}, 1, 1, false, "",
         QStringLiteral("“计算报价”没有进行:报价数据中没有门窗(“门窗数据”中没有记录),没有可以计算的报价。\\n"
                        "报价数据来源:没有记录(本程序没有打开报价数据文件,也没有报价数据导出的记录)\\n"
                        "请先用控制面板的“报价数据导出”导出报价数据,或用“打开文件”打开报价数据文件。 -> OK"),
         false},
        {{}, 3, 1, true, "", QStringLiteral("报价数据来源:报价数据导出:工作簿“甲楼.xlsx”"), false},
        {{"1,'50平开窗','C1',1.5,1.8", "2,'50平开窗','C2',0,0.9"}, 3, 1, false, "",
         QStringLiteral("“计算报价”没有进行:无法按框面积计算报价:\\n窗号“C2”的框面积合计为0:窗号“C2”(门窗系列“50平开窗”)")
             + fix + QStringLiteral(" -> OK"),
         false},
        // Below 0 the pages would print negative quantities and prices.
        {{"1,'50平开窗','C1',1.5,1.8", "2,'50平开窗','C2',-0.5,0.9"}, 3, 1, false, "",
         QStringLiteral("“计算报价”没有进行:无法按框面积计算报价:\\n窗号“C2”的框面积合计为-0.5:窗号“C2”(门窗系列“50平开窗”)")
             + fix + QStringLiteral(" -> OK"),
         false},
        {{"1,'50平开窗','C1',NULL,1.8", "2,'60推拉窗','C2',1.5,0.9"}, 2, 1, false, "",
         QStringLiteral("“计算报价”没有进行:无法按框面积计算报价:\\n门窗系列“50平开窗”的框面积合计为空:窗号“C1”(门窗系列“50平开窗”)")
             + fix + QStringLiteral(" -> OK"),
         false},
        {{"1,'50平开窗','C1',1.5,1.8", "2,'50平开窗','C2',0,0.9"}, 1, 1, false, "Enter",
         QStringLiteral("以下门窗的框面积为0、负数或为空:\\n窗号“C2”(门窗系列“50平开窗”),框面积0\\n"
                        "按整体计算时,它们的材料将按其余门窗的面积计价。\\n是否仍然计算报价? -> No"),
         false},
        {{"1,'50平开窗','C1',1.5,1.8", "2,'50平开窗','C2',-0.5,0.9"}, 2, 1, false, "Yes",
         QStringLiteral("以下门窗的框面积为0、负数或为空:\\n窗号“C2”(门窗系列“50平开窗”),框面积-0.5\\n"
                        "按门窗系列计算时,它们的材料将按同一系列其余门窗的面积计价。\\n是否仍然计算报价? -> Yes"),
         true},
        // A window below 0 among others is asked about as one of 0 is, the
        // others' area the one priced by (their sum of -0.5 was refused).
        {{"1,'50平开窗','C1',1.5,1.8", "2,'50平开窗','C2',-2,0.9"}, 1, 1, false, "Yes",
         QStringLiteral("以下门窗的框面积为0、负数或为空:\\n窗号“C2”(门窗系列“50平开窗”),框面积-2\\n"
                        "按整体计算时,它们的材料将按其余门窗的面积计价。\\n是否仍然计算报价? -> Yes"),
         true},
        // A window without the key of its group is named before the prices
        // (the walk ended in "当前错误:无效使用 Null" after them); a series of
        // blanks would print a quotation titled as the whole job's.
        {{"1,'50平开窗','C1',1.5,1.8", "2,NULL,'C2',1.5,0.9"}, 2, 1, false, "",
         QStringLiteral("“计算报价”没有进行:无法按门窗系列计算报价:以下门窗的门窗系列为空:\\n“门窗数据”第2行:窗号“C2”,ID 2"),
         false},
        {{"1,'50平开窗',NULL,1.5,1.8"}, 3, 2, false, "",
         QStringLiteral("“输出Excel”没有进行:无法按门窗编号输出报价数据:以下门窗的窗号为空:\\n“门窗数据”第1行:门窗系列“50平开窗”,ID 1"),
         false},
        {{"1,' ','C1',1.5,1.8"}, 2, 1, false, "",
         QStringLiteral("“计算报价”没有进行:无法按门窗系列计算报价:以下门窗的门窗系列为空:\\n“门窗数据”第1行:窗号“C1”,ID 1"),
         false},
        // The export divides by no area, but takes each group's area as a
        // number: an empty one is named before the prices are asked (it
        // ended in "当前错误:无效使用 Null" after them); 0 goes through unasked.
        {{"1,'50平开窗','C1',NULL,NULL", "2,'50平开窗','C2',NULL,0.9"}, 1, 2, false, "",
         QStringLiteral("“输出Excel”没有进行:无法按框面积输出报价数据:\\n全部门窗的框面积合计为空:"
                        "窗号“C1”(门窗系列“50平开窗”)、窗号“C2”(门窗系列“50平开窗”)\\n"
                        "请在“报价原始数据编辑”的“门窗数据”中用“修改数据”填写框面积后再输出。 -> OK"),
         false},
        {{"1,'50平开窗','C1',1.5,1.8", "2,'60推拉窗','C2',NULL,0.9"}, 2, 2, false, "",
         QStringLiteral("“输出Excel”没有进行:无法按框面积输出报价数据:\\n门窗系列“60推拉窗”的框面积合计为空:"
                        "窗号“C2”(门窗系列“60推拉窗”)"),
         false},
        {{"1,'50平开窗','C1',1.5,1.8", "2,'50平开窗','C2',0,0.9"}, 3, 2, false, "", QStringLiteral("报价数据输出完成!"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.left(40).toStdString());
        conn.execute(QStringLiteral("DELETE FROM MjTemp"));
        for (const QString &w : c.windows)
            conn.execute(QStringLiteral("INSERT INTO MjTemp VALUES (%1)").arg(w));
        addPiece();
        if (c.exported) {
            shared().handOverGeneration = fx::db::markHandOverReplaced(conn, QStringLiteral("报价数据导出"));
            fx::db::recordHandOverExport(conn, {path(QStringLiteral("甲楼.xlsx"))});
        }
        BjForm d(ini());
        fill(d);
        box<QRadioButton>(&d, QStringLiteral("Option%1").arg(c.grouping))->setChecked(true);
        if (*c.answer)
            s.ui.answer(QString::fromLatin1(c.answer));
        s.ui.answer(QStringLiteral("20")); // the price, when it is asked
        if (c.command == 1)
            d.computeClick();
        else
            d.exportClick();
        const QStringList shown = messages();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.first().contains(c.message)) << qPrintable(shown.first());
        EXPECT_EQ(shown.size(), 1);
        EXPECT_EQ(s.ui.pendingAnswers(), c.priced ? 0 : 1); // the price was asked only for a quotation priced
        EXPECT_EQ(IsFormLoaded(QStringLiteral("bjShowForm")), c.priced && c.command == 1);
        unloadForm(loadedForm(QStringLiteral("bjShowForm")));
        while (s.ui.pendingAnswers() > 0) // the price not asked
            s.ui.inputBox(QString(), QString(), QString());
        s.ui.clearTranscript();
    }
}

TEST_F(BjDialog, ALossOfZeroIsRefusedByNameBeforeAnythingIsPriced)
{
    addWindow();
    addPiece();
    BjForm d(ini());
    fill(d);
    // 计算报价 and 输出Excel alike: the refusal is all that happens (no
    // price asked, no page drawn, no workbook written, nothing started).
    box<QLineEdit>(&d, QStringLiteral("Text3"))->setText(QStringLiteral("0"));
    d.computeClick();
    EXPECT_EQ(s.ui.transcript(), QStringList{QStringLiteral("msgbox 系统提示 | 玻璃损耗请输入大于0的数字! -> OK")});
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("bjShowForm")));
    s.ui.clearTranscript();
    box<QLineEdit>(&d, QStringLiteral("Text3"))->setText(QStringLiteral("1"));
    box<QLineEdit>(&d, QStringLiteral("Text1"))->setText(QStringLiteral("-1"));
    d.exportClick();
    EXPECT_EQ(s.ui.transcript(), QStringList{QStringLiteral("msgbox 系统提示 | 主材损耗请输入大于0的数字! -> OK")});
    EXPECT_TRUE(buttonsShown(d));
}

// A loss typed as a rate (0.05 or 5 for 5 %) is asked about before anything
// is priced, for 计算报价 and 输出Excel alike; 否 prices nothing, 是 prices
// the factor as typed; 1.05 is priced without a question. 900 × 0.862 on
// 1.5 m² is 517.2 a square metre: × 1.05 = 543.06 (10861.2 at 20), × 0.05 =
// 25.86 (517.2 at 20). The boxes say what the factor means.
TEST_F(BjDialog, ALossTypedAsARateIsAskedAboutBeforeAnythingIsPriced)
{
    addWindow();
    addPiece();
    section({QStringLiteral("tx1=1.05")});
    BjForm d(ini());
    fill(d);
    for (int i = 1; i <= 3; ++i) {
        auto *loss = box<QLineEdit>(&d, QStringLiteral("Text%1").arg(i));
        EXPECT_EQ(loss->toolTip(), QStringLiteral("损耗系数是用量所乘的倍数:1.05 表示损耗 5%。"));
        EXPECT_EQ(loss->placeholderText(), QStringLiteral("1.05即5%"));
    }
    box<QLineEdit>(&d, QStringLiteral("Text2"))->clear();
    d.show();
    d.grab().save(QStringLiteral(FX_TEST_TMP "/stockvault/quotation_dialog_loss_hint.png"));
    box<QLineEdit>(&d, QStringLiteral("Text2"))->setText(QStringLiteral("1"));

    const QString hint = QStringLiteral("\\n损耗系数是用量所乘的倍数:1.05 表示损耗 5%。\\n");
    const QString rate = QStringLiteral("损耗系数 0.05 小于 1(主材损耗):主材将只按用量的 5% 计价。");
    box<QLineEdit>(&d, QStringLiteral("Text1"))->setText(QStringLiteral(" 0.05"));
    s.ui.answer(QStringLiteral("Enter"));
    d.computeClick();
    EXPECT_EQ(s.ui.transcript(), QStringList{"msgbox 系统提示 | " + rate + hint + "是否仍按这个系数计算? -> No"});
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("bjShowForm")));
    EXPECT_TRUE(buttonsShown(d));

    s.ui.clearTranscript();
    box<QLineEdit>(&d, QStringLiteral("Text3"))->setText(QStringLiteral("5"));
    s.ui.answer(QStringLiteral("No"));
    d.exportClick();
    EXPECT_EQ(s.ui.transcript(),
              QStringList{"msgbox 系统提示 | " + rate
                          + "\\n损耗系数 5 大于 2(玻璃损耗):玻璃将按用量的 5 倍计价。" + hint + "是否仍按这些系数计算? -> No"});
    EXPECT_TRUE(buttonsShown(d));
    // Not said 是 to, the doubtful factors are not kept for the next opening.
    auto key = [&](const char *k) { return fx::ReadIni(ini(), QStringLiteral("cs1"), QString::fromLatin1(k)); };
    d.closeClick();
    EXPECT_EQ(key("tx1"), QStringLiteral("1.05"));
    EXPECT_EQ(key("tx3"), QString());

    struct Case {
        const char *loss;
        const char *answer; // to the question, "" none asked
        const char *quantity, *amount;
    } cases[] = {{"1.05", "", "543.060", "10861.200"}, {"0.05", "Yes", "25.860", "517.200"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.loss);
        s.ui.clearTranscript();
        BjForm run(ini());
        fill(run);
        box<QLineEdit>(&run, QStringLiteral("Text1"))->setText(QString::fromLatin1(c.loss));
        if (*c.answer)
            s.ui.answer(QString::fromLatin1(c.answer));
        s.ui.answer(QStringLiteral("20"));
        run.computeClick();
        EXPECT_EQ(messages().size(), *c.answer ? 1 : 0);
        auto *show = qobject_cast<BjShowForm *>(loadedForm(QStringLiteral("bjShowForm")));
        ASSERT_TRUE(show && show->MyPrint());
        QStringList all;
        for (const auto &t : show->MyPrint()->pages().item(1).texts())
            all << t.text;
        EXPECT_TRUE(all.contains(QString::fromLatin1(c.quantity))) << qPrintable(all.join('|'));
        EXPECT_TRUE(all.contains(QString::fromLatin1(c.amount))) << qPrintable(all.join('|'));
        // The factor priced, confirmed or not doubted, is kept.
        EXPECT_EQ(key("tx1"), QString::fromLatin1(c.loss));
    }
}

// The category price box reads its answer whole: "36。8" (the point of a
// Chinese input method) is 36.8 without a question, where it was priced as
// 36; "36abc" is refused and the box asked again; "-28" is asked about as 0
// is, Enter saying 否. 900 × 0.862 on 1.5 m² is 517.2 kg/m²: 19032.96 at 36.8.
TEST_F(BjDialog, TheCategoryPriceIsReadWholeAndBelowZeroIsAsked)
{
    addWindow();
    addPiece();
    BjForm d(ini());
    fill(d);
    for (const char *a : {"36abc", "-28", "Enter", "３６。８"})
        s.ui.answer(QString::fromUtf8(a));
    d.computeClick();
    const QString prompt = QStringLiteral("inputbox 系统提示 | 请输入第1种主材:普通铝材;非隔热材的单价: -> ");
    QStringList boxes = s.ui.transcript();
    boxes.removeIf([](const QString &l) { return !l.startsWith(QStringLiteral("inputbox")) && !l.startsWith(QStringLiteral("msgbox")); });
    EXPECT_EQ(boxes,
              (QStringList{prompt + QStringLiteral("36abc"),
                           QStringLiteral("msgbox 系统提示 | 主材“普通铝材”(非隔热材)的单价“36abc”不是数字,请重新输入。\\n"
                                          "单价只能填写数字,例如 28.5,不要带单位或其他文字。 -> OK"),
                           prompt + QStringLiteral("-28"),
                           QStringLiteral("msgbox 系统提示 | 主材“普通铝材”(非隔热材)的单价为负数(-28):报价单中这种主材的单价和总价都将为负数。\\n"
                                          "是否仍按单价-28计算?(选“否”重新输入单价) -> No"),
                           prompt + QStringLiteral("３６。８")}));
    const QStringList all = printedTexts();
    EXPECT_TRUE(all.contains(QStringLiteral("36.800"))) << qPrintable(all.join('|'));
    EXPECT_TRUE(all.contains(QStringLiteral("19032.960"))) << qPrintable(all.join('|'));
    EXPECT_FALSE(all.contains(QStringLiteral("36.000")));
}

// A price or discount factor a shop can hardly mean (a glass discount of
// 9.5 typed for 九五折, a hardware price of 0) is asked about before any
// price is asked, for 计算报价 and 输出Excel alike, Enter saying 否; 是
// prices the figures as they stand.
TEST_F(BjDialog, FiguresAShopCanHardlyMeanAreAskedAboutBeforeAnythingIsPriced)
{
    addWindow();
    addPiece();
    conn.execute(QStringLiteral("INSERT INTO BlTemp VALUES (1,'5mm白玻',1.5)"));
    conn.execute(QStringLiteral("INSERT INTO blName VALUES (3,'5mm白玻',38,9.5,NULL)"));
    conn.execute(QStringLiteral("INSERT INTO PjTemp VALUES (1,'执手','A',NULL,3)"));
    conn.execute(QStringLiteral("INSERT INTO pjName VALUES (1,'五金','执手','A',NULL,'个',0,1,NULL)"));
    const QString question =
        QStringLiteral("以下材料在价格表中的数值可能填错了:\\n"
                       "配件“执手”(规格“A”)(附件单价表编号1):单价为0,报价单中它的单价和总价都将为0。\\n"
                       "玻璃“5mm白玻”(玻璃单价表编号3):折扣量9.5大于1,将按单价的9.5倍计价(九五折应填0.95)。\\n"
                       "请在价格表中用“修改数据”改正。\\n是否仍按这些数值计算?");
    for (int command : {1, 2}) {
        BjForm d(ini());
        fill(d);
        s.ui.answer(QStringLiteral("Enter"));
        s.ui.answer(QStringLiteral("20"));
        command == 1 ? d.computeClick() : d.exportClick();
        EXPECT_EQ(s.ui.transcript(), QStringList{QStringLiteral("msgbox 系统提示 | ") + question + QStringLiteral(" -> No")});
        EXPECT_EQ(s.ui.pendingAnswers(), 1); // no price asked
        EXPECT_FALSE(IsFormLoaded(QStringLiteral("bjShowForm")));
        EXPECT_TRUE(buttonsShown(d));
        s.ui.inputBox(QString(), QString(), QString());
        s.ui.clearTranscript();
    }
    BjForm d(ini());
    fill(d);
    s.ui.answer(QStringLiteral("Yes"));
    s.ui.answer(QStringLiteral("20"));
    d.computeClick();
    const QStringList all = printedTexts();
    // 1.5 m² of glass on 1.5 m² at 38 × 9.5; 2 handles a m² at 0.
    EXPECT_TRUE(all.contains(QStringLiteral("361.000"))) << qPrintable(all.join('|'));
    EXPECT_TRUE(all.contains(QStringLiteral("2.000"))) << qPrintable(all.join('|'));
}

// 输出Excel asks about every kind without a price: the glass is named beside
// the hardware (only the hardware was).
TEST_F(BjDialog, TheExportNamesTheUnpricedGlassToo)
{
    addWindow();
    addPiece();
    conn.execute(QStringLiteral("INSERT INTO BlTemp VALUES (1,'5mm白玻',1.5)"));
    conn.execute(QStringLiteral("INSERT INTO PjTemp VALUES (1,'执手','A',NULL,3)"));
    BjForm d(ini());
    fill(d);
    s.ui.answer(QStringLiteral("Escape"));
    d.exportClick();
    EXPECT_EQ(s.ui.transcript(),
              QStringList{QStringLiteral("msgbox 系统提示 | 附件数据中有记录末找到单价!\\n首条记录:名称“执手”,规格“A”,窗号“C1”\\n"
                                         "玻璃数据中有记录末找到单价!\\n首条记录:名称“5mm白玻”,窗号“C1”\\n是否继续? -> No")});
    // 计算报价 refuses the first kind, as before.
    s.ui.clearTranscript();
    d.computeClick();
    EXPECT_EQ(s.ui.transcript(), QStringList{QStringLiteral("msgbox 系统提示 | 附件数据中有记录末找到单价!\\n"
                                                            "首条记录:名称“执手”,规格“A”,窗号“C1” -> OK")});
}

TEST_F(BjDialog, ShowsThePagesAndASecondRunRefreshesTheOpenWindow)
{
    addWindow();
    addPiece();
    fx::preview::Preview *first = nullptr;
    for (const char *price : {"20", "30"}) {
        BjForm d(ini());
        fill(d);
        s.ui.answer(QString::fromUtf8(price));
        d.grab().save(QStringLiteral(FX_TEST_TMP "/stockvault/quotation_dialog.png"));
        d.computeClick();
        ASSERT_TRUE(messages().isEmpty());
        auto *show = qobject_cast<BjShowForm *>(loadedForm(QStringLiteral("bjShowForm")));
        ASSERT_TRUE(show);
        ASSERT_TRUE(show->MyPrint());
        EXPECT_NE(show->MyPrint(), first);
        if (!first)
            EXPECT_EQ(show->size(), QSize(1017, 729)); // the picture box's designed size
        first = show->MyPrint();
        EXPECT_EQ(show->windowTitle(), QStringLiteral("报价结果显示"));
        // 900 × 0.862 on 1.5 m² is 517.2 a square metre: 10344 at 20, 15516 at 30.
        const auto texts = first->pages().item(1).texts();
        bool found = false;
        for (const auto &t : texts)
            found = found || t.text == QString::fromUtf8(price == std::string("20") ? "10344.000" : "15516.000");
        QStringList all;
        for (const auto &t : texts)
            all << t.text;
        EXPECT_TRUE(found) << price << qPrintable(all.join('|'));
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // The preview fills the window at any size (maximised, it fills the screen).
        show->resize(1400, 900);
        const QImage shot = show->grab().toImage();
        shot.save(QStringLiteral(FX_TEST_TMP "/stockvault/quotation_preview.png"));
        EXPECT_EQ(show->picture()->geometry(), QRect(QPoint(0, 0), show->size()));
        EXPECT_EQ(show->MyPrint()->view()->geometry(), show->picture()->rect());
    }
}

// A unit price of 12800 is wider than its column at the row's size: it is set
// smaller, ends before the next column's rule and comes back from the PDF as
// a word of its own. The PDF button offers the suite's output folder.
TEST_F(BjDialog, WideNumbersKeepToTheirColumnsAndThePdfGoesToTheOutputFolder)
{
    addWindow();
    addPiece();
    writeBytes(QStringLiteral("sysInfo.ini"), "[Option]\r\nText4=output\r\n");
    BjForm d(ini());
    fill(d);
    s.ui.answer(QStringLiteral("12800"));
    d.computeClick();
    ASSERT_TRUE(messages().isEmpty());
    auto *show = qobject_cast<BjShowForm *>(loadedForm(QStringLiteral("bjShowForm")));
    ASSERT_TRUE(show && show->MyPrint());

    // 900 × 0.862 on 1.5 m² is 517.2 kg a square metre: 6620160 at 12800.
    std::optional<fx::preview::TextItem> price;
    for (const auto &t : show->MyPrint()->pages().item(1).texts())
        if (t.text == QStringLiteral("12800.000"))
            price = t;
    ASSERT_TRUE(price);
    EXPECT_DOUBLE_EQ(price->x, 5.4);
    EXPECT_LT(price->font.size, 10);
    EXPECT_LE(price->x + fx::preview::textWidthInches(price->font, price->text), 5.95); // the amount column's rule

    const QString pdf = path(QStringLiteral("output/样板工程报价单.pdf"));
    EXPECT_EQ(show->MyPrint()->view()->pdfStartPath(), pdf);
    s.ui.answer(pdf);
    show->MyPrint()->view()->findChild<QToolButton *>(QStringLiteral("savePdf"))->click();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                             QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(fx::shelltest::kTestWaitMs));
    const QStringList words = QString::fromUtf8(text.readAllStandardOutput())
                                  .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const char *word : {"517.200", "12800.000", "6620160.000", "6620172.000", "9930258.000"})
        EXPECT_TRUE(words.contains(QString::fromLatin1(word))) << word << "\n" << qPrintable(words.join(' '));
    QProcess png;
    png.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                           QStringLiteral("-singlefile"), pdf, pdf.chopped(4)});
    EXPECT_TRUE(png.waitForFinished(fx::shelltest::kTestWaitMs));
}

// 输出Excel: the progress bar moves by the rows of each window's data, as
// the printed quotation's does, and stands full when the completion message
// comes (it stayed at 0%).
TEST_F(BjDialog, TheExportsProgressEndsFull)
{
    addWindow();
    conn.execute(QStringLiteral("INSERT INTO MjTemp VALUES (2,'50平开窗','C2',1.2,1.4)"));
    conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (1,'PK5001',900),(2,'PK5001',700)"));
    BjForm d(ini());
    fill(d);
    box<QRadioButton>(&d, QStringLiteral("Option3"))->setChecked(true); // by window number
    auto *bar = box<QProgressBar>(&d, QStringLiteral("ProBar"));
    QList<int> values;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int v) { values << v; });
    QString atMessage;
    s.ui.echo = [&](const QString &line) {
        if (!line.contains(QStringLiteral("报价数据输出完成")))
            return;
        atMessage = QStringLiteral("%1/%2 %3").arg(bar->value()).arg(bar->maximum()).arg(bar->isVisible());
        d.grab().save(path(QStringLiteral("export_done.png")));
    };
    d.show();
    s.ui.answer(QStringLiteral("20"));
    d.exportClick();
    s.ui.echo = nullptr;
    // One profile category in each of the two windows.
    EXPECT_EQ(atMessage, QStringLiteral("2/2 1")) << qPrintable(s.ui.transcript().join('\n'));
    EXPECT_EQ(values, (QList<int>{1, 2})); // a step for each, from 0
}

// 输出Excel hands the workbook to the shell that lies beside the program:
// the shell, a process of its own started on it, opens it for editing (no
// other program holds it) and saves the user's change in place.
TEST_F(BjDialog, TheShellStartedOnTheExportEditsAndSavesIt)
{
    addWindow();
    addPiece();
    ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/fenestrix-shell"), path(QStringLiteral("fenestrix-shell"))));
    const QString script = path(QStringLiteral("edit.txt"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("set A1 改过的主材名\nsave\n");
    f.close();
    QStringList shell;
    int status = -1;
    s.ui.programStarts = [&](const QString &program, const QStringList &arguments) {
        QProcess p;
        p.start(program, arguments + QStringList{QStringLiteral("--script"), script});
        p.waitForFinished(fx::shelltest::kTestWaitMs);
        status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        shell = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return true;
    };
    BjForm d(ini());
    fill(d);
    s.ui.answer(QStringLiteral("20"));
    d.exportClick();
    const QString book = path(QStringLiteral("temp/工作簿1.xlsx"));
    EXPECT_TRUE(s.ui.transcript().contains(QStringLiteral("msgbox 系统提示 | 报价数据输出完成!\\n文件:") + book + QStringLiteral(" -> OK")))
        << qPrintable(s.ui.transcript().join('\n'));
    EXPECT_EQ(status, 0) << qPrintable(shell.join('\n'));
    EXPECT_EQ(shell, QStringList()) << "the shell asked or failed";
    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(book);
    EXPECT_TRUE(cells.contains(QStringLiteral("材料明细表!A1\t'改过的主材名'"))) << qPrintable(cells.join('\n'));
    EXPECT_TRUE(cells.contains(QStringLiteral("材料明细表!C2\t20"))) << qPrintable(cells.join('\n'));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("temp/.~工作簿1.xlsx.lock"))));
}

} // namespace
} // namespace stockvault::test
