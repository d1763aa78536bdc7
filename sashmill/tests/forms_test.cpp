#include "common/ini.h"
#include "platform/db/db.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/scripted_ui.h"
#include "sashmill/core/pub_function.h"
#include "sashmill/ui/main_form.h"
#include "sashmill/ui/measure_section_ui.h"
#include "sashmill/tests/fixture.h"

#include "host/testing/qstring_print.h"
#include "host/testing/shell_run.h"
#include "platform/help/help.h"
#include <QShortcut>
#include <QApplication>
#include <QDir>
#include <QSaveFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QToolBar>
#include <memory>

using namespace sashmill;

namespace {

// The warning of a section lying within what lines left open reach (with
// the outlines they touch): how many lines, and where one is missing.
QString inFigure(int section, const QString &place, const QString &lines = QStringLiteral("一条未闭合的线"))
{
    return QStringLiteral("截面 %1 在%2所及的范围内(%3):这些线若是一个没有画闭合的型材轮廓的一部分,截面 %1 可能是它的腔或其中一部分,"
                          "不是型材截面。请看清图中红圈处再选,或在绘图程序中把线闭合后再量取。")
        .arg(section)
        .arg(lines, place);
}

} // namespace

namespace {

QStringList documentLines(const QString &document);

// One application for the process, never destroyed: its destructor would run
// after the database layer's own statics are gone. Without a display it
// runs on an offscreen screen of 1024 × 768, the smallest the forms and
// dialogs are made to fit.
QApplication &app()
{
    static int argc = 1;
    static char arg0[] = "sashmill_tests";
    static char *argv[] = {arg0, nullptr};
    static auto *a = [] {
        if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
            const QString config = QStringLiteral(FX_TEST_TMP "/sashmill_screen_1024x768.json");
            QDir().mkpath(QStringLiteral(FX_TEST_TMP));
            QSaveFile f(config); // whole or not at all: the tests run as processes side by side
            if (f.open(QIODevice::WriteOnly)) {
                f.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
                f.commit();
            }
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
        }
        return new QApplication(argc, argv);
    }();
    return *a;
}

// Runs an action on every dialog at the moment it shows (the scripted
// services show a dialog, then apply its queued actions).
class OnDialogShown : public QObject {
public:
    explicit OnDialogShown(std::function<void(QDialog *)> action) : m_action(std::move(action)) { qApp->installEventFilter(this); }
    ~OnDialogShown() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *d = qobject_cast<QDialog *>(o))
                m_action(d);
        return false;
    }

private:
    std::function<void(QDialog *)> m_action;
};

// The texts of a list's items; none without a list.
QStringList itemTexts(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; list && i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// The text of a dialog's label of that name; none when it has no such label.
QString labelText(const QDialog *d, const char *name, const QString &none = {})
{
    const auto *label = d->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : none;
}

// For OnDialogShown: the pick dialog takes its first section.
void pickFirst(QDialog *d)
{
    if (auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection")))
        list->setCurrentIndex(0);
}

class FormsTest : public test::ProgramFolder {
protected:
    void SetUp() override
    {
        app();
        test::ProgramFolder::SetUp();
        main = std::make_unique<MainForm>();
        main->endProgram = [this] { ended = true; };
        main->resize(900, 700);
        main->show();
    }
    void TearDown() override { main.reset(); }

    QWidget *form(const char *name) const { return main->child(QString::fromLatin1(name)); }
    template <class T> T *control(const char *formName, const char *name) const
    {
        QWidget *f = form(formName);
        return f ? f->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The wind load of queueInputs calculated and the member form opened by 下一步.
    void openMemberForm()
    {
        queueInputs();
        s.ui.formClick(QStringLiteral("winForm"), QStringLiteral("Command1"));
        s.ui.formClick(QStringLiteral("winForm"), QStringLiteral("Command2"));
        main->toolbarClick(1);
        settle();
    }

    // The member form opened by openMemberForm for a vertical member: load
    // widths Wsk1 and Wsk2 on a span Hsk (mm), series and number as given.
    void openVerticalMember(const QString &wsk1, const QString &wsk2, const QString &hsk, const QString &series = {},
                            const QString &number = {})
    {
        openMemberForm();
        const QString gj = QStringLiteral("gjForm");
        s.ui.formSet(gj, QStringLiteral("ComboBox1"), QStringLiteral("竖向杆件"));
        if (!series.isEmpty())
            s.ui.formSet(gj, QStringLiteral("ComboBox2"), series);
        if (!number.isEmpty())
            s.ui.formSet(gj, QStringLiteral("ComboBox3"), number);
        s.ui.formSet(gj, QStringLiteral("TextBox2"), wsk1);
        s.ui.formSet(gj, QStringLiteral("TextBox3"), wsk2);
        s.ui.formSet(gj, QStringLiteral("TextBox4"), hsk);
        main->showGjForm();
    }

    // A vertical member of the library profile, 1200 + 1200 mm of load width on
    // 1500 mm of span, checked on the member form after openMemberForm.
    void checkMember(const QString &series, const QString &number)
    {
        openVerticalMember(QStringLiteral("1200"), QStringLiteral("1200"), QStringLiteral("1500"), series, number);
        s.ui.formClick(QStringLiteral("gjForm"), QStringLiteral("Button2"));
    }

    // The member form closed by "关 闭" and opened again.
    void reopenMemberForm()
    {
        s.ui.formClick(QStringLiteral("gjForm"), QStringLiteral("Button4"));
        main->showGjForm();
        settle();
        ASSERT_FALSE(form("gjForm"));
        main->showGjForm();
    }

    // "型材计算" on the member form with the drawing file, the pick dialog
    // (where it shows) closed by its button pickButton.
    void measureOnMemberForm(const QString &file, const QString &pickButton = QStringLiteral("btnOK"))
    {
        s.ui.answer(file);
        s.ui.formClick(QStringLiteral("frmPickSection"), pickButton);
        s.ui.formClick(QStringLiteral("gjForm"), QStringLiteral("Button1"));
        main->showGjForm();
    }

    // The drawings named written by solids_in_a_sheet.py (with ezdxf) into
    // the test folder's folder of that name: the folder, empty where the
    // script failed.
    QString drawSolids(const QString &folder, const QStringList &names)
    {
        const QString dir = path(folder);
        QDir().mkpath(dir);
        const auto run = fx::shelltest::runPython(QStringLiteral("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')\n"),
                                                  QStringList{QStringLiteral(FX_SOURCE_DIR "/platform/dxf/tests/solids_in_a_sheet.py"), dir} + names);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return run.status == 0 ? dir : QString();
    }

    // "型材计算" on the profile library with the drawing file, its pick
    // dialog (saved as the picture png in the test folder) taking the first
    // section: the list's items and the text of the label named (empty
    // where the dialog has none).
    std::pair<QStringList, QString> measureOnLibraryPickingFirst(const QString &file, const char *label, const char *png)
    {
        QStringList items;
        QString text;
        OnDialogShown look([&](QDialog *d) {
            auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
            if (!list)
                return;
            items = itemTexts(list);
            text = labelText(d, label);
            list->setCurrentIndex(0);
            d->grab().save(QStringLiteral(FX_TEST_TMP "/") + QLatin1String(png));
        });
        s.ui.clearTranscript();
        s.ui.answer(file);
        s.ui.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnOK"));
        s.ui.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
        main->toolbarClick(2);
        return {items, text};
    }

    // "型材计算" on the profile library with the drawing file, cancelled in
    // its progress window as soon as that shows: no message follows.
    void measureOnLibraryCancelled(const QString &file)
    {
        const int showAfter = fx::ProgressWindow::showAfterMs;
        fx::ProgressWindow::showAfterMs = 0;
        s.ui.clearTranscript();
        s.ui.answer(file);
        s.ui.formClick(QStringLiteral("frmProgress"), QStringLiteral("Command1"));
        s.ui.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
        main->toolbarClick(2);
        fx::ProgressWindow::showAfterMs = showAfter;
        const QStringList t = s.ui.transcript();
        EXPECT_TRUE(t.contains(QStringLiteral("window frmProgress shown"))) << t.join('\n').toStdString();
        EXPECT_TRUE(t.filter(QStringLiteral("msgbox")).isEmpty()) << t.join('\n').toStdString();
    }

    // "杆件校核", then "结果输出" on the member form: the document's lines read
    // back, none when no document was written.
    QStringList checkAndPrint()
    {
        s.ui.clearTranscript();
        s.ui.formClick(QStringLiteral("gjForm"), QStringLiteral("Button2"));
        s.ui.formClick(QStringLiteral("gjForm"), QStringLiteral("Button3"));
        main->showGjForm();
        const QStringList opened = s.ui.transcript().filter(QStringLiteral("open-document "));
        EXPECT_LE(opened.size(), 1);
        return opened.isEmpty() ? QStringList() : documentLines(opened[0].mid(QStringLiteral("open-document ").size()));
    }

    // The 60 × 40 × 2 tube measured into the member form (A 3.84 cm², Ix
    // 10.227 cm⁴, Wx 5.114 cm³), checked at Wk 1.704 with Mw 0.362 kN·m (the
    // member of openVerticalMember 1200, 600, 1500) and printed: the document
    // names the section and fails it, σ = 1.4 × 0.362 × 10³ / 5.114 = 99.101.
    void expectTubeCheckedAndFailed(const QString &name)
    {
        EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox14")->text(), QStringLiteral("3.84"));
        EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox8")->text(), QStringLiteral("10.227"));
        EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox10")->text(), QStringLiteral("5.114"));
        EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox11")->text(), QStringLiteral("5.114"));
        pub().Wk = 1.704;
        const QStringList doc = checkAndPrint();
        const QString all = doc.join(QLatin1Char('\n'));
        EXPECT_TRUE(doc.contains(QStringLiteral("   选用型材号:实测截面 ") + name)) << all.toStdString();
        EXPECT_TRUE(doc.contains(QStringLiteral("     =1.4×0.362×10^3/5.114"))) << all.toStdString();
        EXPECT_TRUE(doc.contains(QStringLiteral("   σ=99.101＞fa=85.400"))) << all.toStdString();
        EXPECT_TRUE(doc.contains(QStringLiteral("   杆件强度不能满足!"))) << all.toStdString();
    }

    // The member form's boxes as measured (area cm², Ix cm⁴, Wx1 and Wx2
    // cm³), then "杆件校核" and "结果输出" at Wk 1.704 for the member of
    // openVerticalMember 1200, 600, 1500 (Mw 0.362 kN·m): the document gives
    // σ = 1.4 × 0.362 × 10³ / Wx (the smaller of Wx1, Wx2) as sigma and
    // fails the member. Gives the document's lines.
    QStringList expectMeasuredAndFailed(const char *area, const char *ix, const char *wx1, const char *wx2, const char *sigma)
    {
        EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox14")->text(), QString::fromUtf8(area));
        EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox8")->text(), QString::fromUtf8(ix));
        EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox10")->text(), QString::fromUtf8(wx1));
        EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox11")->text(), QString::fromUtf8(wx2));
        pub().Wk = 1.704;
        const QStringList doc = checkAndPrint();
        const QString all = doc.join(QLatin1Char('\n'));
        // The document writes Wx with three decimals (the box "3.48" as 3.480).
        const QString wx = QString::number(std::min(std::stod(wx1), std::stod(wx2)), 'f', 3);
        EXPECT_TRUE(doc.contains(QStringLiteral("   型材截面积:A=%1cm^2").arg(QString::fromUtf8(area)))) << all.toStdString();
        EXPECT_TRUE(doc.contains(QStringLiteral("     =1.4×0.362×10^3/") + wx)) << all.toStdString();
        EXPECT_TRUE(doc.contains(QStringLiteral("   σ=%1＞fa=85.400").arg(QString::fromUtf8(sigma)))) << all.toStdString();
        EXPECT_TRUE(doc.contains(QStringLiteral("   杆件强度不能满足!"))) << all.toStdString();
        EXPECT_TRUE(doc.filter(QStringLiteral("杆件强度满足!")).isEmpty()) << all.toStdString();
        return doc;
    }

    // Fills the form for a single pane in 南京 (400 Pa), class B at 10 m.
    void queueInputs(const QString &shape = QStringLiteral("1.2"))
    {
        auto &u = s.ui;
        u.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox1"), QStringLiteral("江苏"));
        u.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox3"), QStringLiteral("B类"));
        u.formSet(QStringLiteral("winForm"), QStringLiteral("TextBox2"), shape);
        u.formSet(QStringLiteral("winForm"), QStringLiteral("TextBox3"), QStringLiteral("10"));
        u.formSet(QStringLiteral("winForm"), QStringLiteral("RadioButton2"), QStringLiteral("True"));
        u.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox4"), QStringLiteral("单层玻璃"));
        u.formSet(QStringLiteral("winForm"), QStringLiteral("TextBox4"), QStringLiteral("1200"));
        u.formSet(QStringLiteral("winForm"), QStringLiteral("TextBox5"), QStringLiteral("1500"));
        u.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox5"), QStringLiteral("钢化玻璃"));
        u.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox6"), QStringLiteral("6"));
    }

    fx::ScopedScriptedUi s;
    std::unique_ptr<MainForm> main;
    bool ended = false;
};

TEST_F(FormsTest, MainWindowFrame)
{
    EXPECT_EQ(main->windowTitle(), QStringLiteral("门窗强度计算 V2.0版"));
    auto *bar = main->findChild<QToolBar *>(QStringLiteral("Toolbar1"));
    ASSERT_TRUE(bar);
    QStringList texts;
    for (QAction *a : bar->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("新建文件"), QStringLiteral("型材管理"), QStringLiteral("关于软件"),
                                  QStringLiteral("帮助文件"), QStringLiteral("退出系统")}));
    // Without the manual the help button says its page is missing; with it
    // the button and F1 open the manual's Sashmill chapter.
    s.ui.answer("OK");
    main->toolbarClick(4);
    EXPECT_EQ(s.ui.transcript().filter(QStringLiteral("找不到帮助页面")).size(), 1);
    const QString page = fx::help::pagePath(folder, fx::help::kSashmill);
    QDir().mkpath(QFileInfo(page).absolutePath());
    QFile help(page);
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    main->toolbarClick(4);
    auto *f1 = main->findChild<QShortcut *>(QStringLiteral("helpKey"));
    ASSERT_TRUE(f1);
    emit f1->activated();
    EXPECT_EQ(s.ui.transcript().filter("help " + page).size(), 2);
    EXPECT_TRUE(QFileInfo(fx::help::pagePath(FX_INSTALL_DIR, fx::help::kSashmill)).isFile());
    main->toolbarClick(9); // any other number does nothing
    main->toolbarClick(5);
    EXPECT_TRUE(ended);
}

TEST_F(FormsTest, LoadFillsListsAndPickingLooksUpThePressure)
{
    main->toolbarClick(1);
    ASSERT_TRUE(form("winForm"));
    auto *regions = control<QComboBox>("winForm", "ComboBox1");
    EXPECT_GT(regions->count(), 20);
    EXPECT_EQ(regions->findText(QStringLiteral("江苏")) >= 0, true);
    EXPECT_TRUE(regions->currentText().isEmpty());
    EXPECT_EQ(control<QComboBox>("winForm", "ComboBox3")->count(), 4);
    EXPECT_EQ(control<QComboBox>("winForm", "ComboBox8")->itemText(4), QStringLiteral("12"));
    EXPECT_FALSE(control<QPushButton>("winForm", "Command2")->isEnabled());
    // Region pick fills the cities and picks the first one.
    s.ui.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox1"), QStringLiteral("江苏"));
    main->toolbarClick(1);
    auto *cities = control<QComboBox>("winForm", "ComboBox2");
    EXPECT_EQ(cities->count(), 4);
    EXPECT_EQ(cities->currentText(), QStringLiteral("南京"));
    EXPECT_EQ(control<QLineEdit>("winForm", "TextBox1")->text(), QStringLiteral("400"));
    s.ui.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox2"), QStringLiteral("连云港"));
    main->toolbarClick(1);
    EXPECT_EQ(control<QLineEdit>("winForm", "TextBox1")->text(), QStringLiteral("550"));
    // Typing changes only the text.
    cities->setEditText(QStringLiteral("南通"));
    EXPECT_EQ(control<QLineEdit>("winForm", "TextBox1")->text(), QStringLiteral("550"));
    // Single glass disables the inner pane.
    s.ui.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox4"), QStringLiteral("单层玻璃"));
    main->toolbarClick(1);
    EXPECT_FALSE(control<QComboBox>("winForm", "ComboBox7")->isEnabled());
    s.ui.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox4"), QStringLiteral("夹层玻璃"));
    main->toolbarClick(1);
    EXPECT_TRUE(control<QComboBox>("winForm", "ComboBox8")->isEnabled());
}

TEST_F(FormsTest, CalculateSavesRunsAndEnablesNextStep)
{
    queueInputs();
    s.ui.formClick(QStringLiteral("winForm"), QStringLiteral("Command1"));
    main->toolbarClick(1);
    EXPECT_EQ(control<QPlainTextEdit>("winForm", "TextBox6")->toPlainText(),
              QStringLiteral("风荷载的标准值:0.854kN/m^2\n风荷载的设计值:1.196kN/m^2\n"
                             "玻璃最大应力设计值σ=16.579N/mm^2≤ｆg=84N/mm^2强度满足要求!\n"
                             "玻璃的最大挠度df=7.28mm,小于或等于玻璃短边边长的1/60:20mm玻璃的挠度满足!"));
    EXPECT_TRUE(control<QPushButton>("winForm", "Command2")->isEnabled());
    EXPECT_DOUBLE_EQ(pub().Wk, 0.854);
    EXPECT_TRUE(QFile::exists(scratchPath(QStringLiteral("wind.txt"))));
    EXPECT_TRUE(QFile::exists(scratchPath(QStringLiteral("glass.txt"))));
    // The reports are this program's own, not temp\wind.txt where another
    // Sashmill started from the same folder would write its own.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("temp/wind.txt"))));
    const QString ini = path(QStringLiteral("info.ini"));
    EXPECT_EQ(fx::ReadIni(ini, QStringLiteral("glass"), QStringLiteral("co1")), QStringLiteral("江苏"));
    EXPECT_EQ(fx::ReadIni(ini, QStringLiteral("glass"), QStringLiteral("co2")), QStringLiteral("南京"));
    EXPECT_EQ(fx::ReadIni(ini, QStringLiteral("glass"), QStringLiteral("te1")), QStringLiteral("400"));
    EXPECT_EQ(fx::ReadIni(ini, QStringLiteral("glass"), QStringLiteral("op1")), QStringLiteral("False"));
    EXPECT_EQ(fx::ReadIni(ini, QStringLiteral("glass"), QStringLiteral("op2")), QStringLiteral("True"));

    // "退  出" closes; a new load restores the inputs with the lists empty and 下一步 disabled.
    s.ui.formClick(QStringLiteral("winForm"), QStringLiteral("Command3"));
    main->toolbarClick(1);
    settle();
    EXPECT_FALSE(form("winForm"));
    main->toolbarClick(1);
    EXPECT_EQ(control<QComboBox>("winForm", "ComboBox1")->currentText(), QStringLiteral("江苏"));
    EXPECT_EQ(control<QComboBox>("winForm", "ComboBox2")->currentText(), QStringLiteral("南京"));
    EXPECT_EQ(control<QComboBox>("winForm", "ComboBox2")->count(), 0);
    EXPECT_EQ(control<QLineEdit>("winForm", "TextBox1")->text(), QStringLiteral("400"));
    EXPECT_TRUE(control<QRadioButton>("winForm", "RadioButton2")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("winForm", "RadioButton1")->isChecked());
    EXPECT_FALSE(control<QComboBox>("winForm", "ComboBox7")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("winForm", "Command2")->isEnabled());
    EXPECT_TRUE(control<QPlainTextEdit>("winForm", "TextBox6")->toPlainText().isEmpty());
}

TEST_F(FormsTest, FailedCalculationReportsAndKeepsNextStepDisabled)
{
    queueInputs(QStringLiteral("1.25"));
    // No scratch folder: the report cannot be written.
    ASSERT_TRUE(QDir(path(QStringLiteral("temp"))).removeRecursively());
    s.ui.formClick(QStringLiteral("winForm"), QStringLiteral("Command1"));
    main->toolbarClick(1);
    const QStringList boxes = s.ui.transcript().filter(QStringLiteral("msgbox"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("msgbox 系统提示 | 当前错误:"))) << boxes[0].toStdString();
    EXPECT_FALSE(control<QPushButton>("winForm", "Command2")->isEnabled());
    // The inputs were saved before the calculation failed.
    EXPECT_EQ(fx::ReadIni(path(QStringLiteral("info.ini")), QStringLiteral("glass"), QStringLiteral("te2")), QStringLiteral("1.25"));
}

// Inputs the calculation cannot stand for are refused with a message naming
// the boxes, and a refused run leaves 下一步 disabled after an earlier good
// run. Boxes are read as typed: "1,500" is 1500, "15m" no number (Val read
// 15, and "1,500" as 1); a thickness of the glass class must be above 0 (-4
// gave a negative deflection, which passed).
TEST_F(FormsTest, RefusedInputsDisableTheNextStepOfAnEarlierRun)
{
    const struct {
        const char *control, *value, *message;
    } cases[] = {
        {"ComboBox3", "E类", "请选择地面粗糙度类别(A类、B类、C类或D类)!"},
        {"ComboBox3", "", "请选择地面粗糙度类别(A类、B类、C类或D类)!"},
        {"TextBox4", "0", "玻璃的宽度和高度必须大于0,请重新输入!"},
        {"TextBox5", "0", "玻璃的宽度和高度必须大于0,请重新输入!"},
        {"TextBox5", "1,5", "玻璃分格高“1,5”不是数字,请重新输入!"},
        {"TextBox2", "abc", "体型系数“abc”不是数字,请重新输入!"},
        {"TextBox1", "", "基本风压不能为空,请重新输入!"},
        // A wind load of 0 would pass every check; a basic pressure is above 0.
        {"TextBox1", "0", "基本风压必须大于0,请重新输入!"},
        {"TextBox1", "-450", "基本风压必须大于0,请重新输入!"},
        {"TextBox1", "0.01", "基本风压0.01Pa太小,风荷载标准值Wk算得为0,请重新输入!"},
        {"TextBox2", "0", "体型系数不能为0,请重新输入!"},
        {"TextBox2", "-0.00", "体型系数不能为0,请重新输入!"},
        {"TextBox3", "15m", "计算处标高“15m”不是数字,请重新输入!"},
        {"TextBox3", "0", "计算处标高必须大于0,请重新输入!"},
        {"ComboBox6", "-4", "外片厚度必须大于0,请重新输入!"},
        // Full-width digits read as the figure they show; a unit behind them is no figure.
        {"ComboBox6", "６mm", "外片厚度“６mm”不是数字,请重新输入!"},
    };
    for (const auto &c : cases) {
        s.ui.clearTranscript();
        queueInputs();
        s.ui.formClick(QStringLiteral("winForm"), QStringLiteral("Command1"));
        s.ui.formSet(QStringLiteral("winForm"), QString::fromUtf8(c.control), QString::fromUtf8(c.value));
        s.ui.formClick(QStringLiteral("winForm"), QStringLiteral("Command1"));
        main->toolbarClick(1);
        const QStringList boxes = s.ui.transcript().filter(QStringLiteral("msgbox"));
        ASSERT_EQ(boxes.size(), 1) << c.control << " " << c.value;
        EXPECT_EQ(boxes[0], QStringLiteral("msgbox 系统提示 | ") + QString::fromUtf8(c.message) + QStringLiteral(" -> OK"));
        EXPECT_FALSE(control<QPushButton>("winForm", "Command2")->isEnabled()) << c.control << " " << c.value;
        s.ui.formClick(QStringLiteral("winForm"), QStringLiteral("Command3"));
        main->toolbarClick(1);
        settle();
    }
}

TEST_F(FormsTest, NextStepTakesTheGlassClassOfTheMoment)
{
    queueInputs();
    s.ui.formClick(QStringLiteral("winForm"), QStringLiteral("Command1"));
    s.ui.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox4"), QStringLiteral("中空玻璃"));
    s.ui.formClick(QStringLiteral("winForm"), QStringLiteral("Command2"));
    main->toolbarClick(1);
    settle();
    EXPECT_TRUE(pub().IsInsulatingGlass);
    EXPECT_FALSE(form("winForm"));
}

TEST_F(FormsTest, ShowingAnOpenWindowBringsItToTheFront)
{
    main->toolbarClick(1);
    QWidget *first = form("winForm");
    control<QLineEdit>("winForm", "TextBox3")->setText(QStringLiteral("25"));
    main->toolbarClick(1);
    EXPECT_EQ(form("winForm"), first);
    EXPECT_EQ(control<QLineEdit>("winForm", "TextBox3")->text(), QStringLiteral("25"));
}

TEST_F(FormsTest, AboutBox)
{
    main->toolbarClick(3);
    main->toolbarClick(3);
    QWidget *about = form("frmAbout");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("关于Fenestrix--门窗强度计算系统"));
    EXPECT_EQ(control<QLabel>("frmAbout", "lblTitle")->text(), about->windowTitle());
    EXPECT_EQ(control<QLabel>("frmAbout", "lblVersion")->text(), QStringLiteral("版本:V2.0"));
    const QString description = control<QLabel>("frmAbout", "lblDescription")->text();
    EXPECT_TRUE(description.startsWith(QStringLiteral("应用程序描述\r\n\r\n    本软件可用作门窗幕墙企业辅助设计")));
    EXPECT_EQ(description.count(QStringLiteral("本软件")), 1);
    // The whole description fits its label.
    QLabel *lbl = control<QLabel>("frmAbout", "lblDescription");
    EXPECT_LE(lbl->heightForWidth(lbl->width()), lbl->height());
    s.ui.formClick(QStringLiteral("frmAbout"), QStringLiteral("cmdSysInfo"));
    s.ui.formClick(QStringLiteral("frmAbout"), QStringLiteral("cmdOK"));
    main->toolbarClick(3);
    settle();
    EXPECT_TRUE(s.ui.transcript().contains(QStringLiteral("dialog frmSysInfo shown")));
    EXPECT_TRUE(s.ui.transcript().filter(QStringLiteral("msgbox")).isEmpty());
    EXPECT_FALSE(form("frmAbout"));
}

TEST_F(FormsTest, MemberFormFirstStartAndProfilePick)
{
    main->showGjForm();
    ASSERT_TRUE(form("gjForm"));
    EXPECT_EQ(control<QComboBox>("gjForm", "ComboBox2")->count(), 3);
    EXPECT_EQ(control<QComboBox>("gjForm", "ComboBox1")->count(), 2);
    EXPECT_EQ(control<QComboBox>("gjForm", "ComboBox3")->count(), 0);
    EXPECT_TRUE(control<QComboBox>("gjForm", "ComboBox3")->currentText().isEmpty());
    EXPECT_EQ(control<QLabel>("gjForm", "Label15")->text(), QStringLiteral("第一受荷单元宽Wsk1"));
    const QImage vertical = control<QLabel>("gjForm", "Image2")->pixmap().toImage();
    EXPECT_FALSE(vertical.isNull());
    EXPECT_FALSE(control<QPushButton>("gjForm", "Button3")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>("gjForm", "TextBox1")->text().isEmpty());

    s.ui.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox2"), QStringLiteral("60系列"));
    s.ui.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox3"), QStringLiteral("6002"));
    s.ui.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox1"), QStringLiteral("横向杆件"));
    main->showGjForm();
    EXPECT_TRUE(s.ui.transcript().filter(QStringLiteral("msgbox")).isEmpty()) << s.ui.transcript().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox1")->text(), QStringLiteral("85.5"));
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox7")->text(), QStringLiteral("1.4"));
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox14")->text(), QStringLiteral("4.21"));
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox13")->text(), QStringLiteral("4.28"));
    EXPECT_FALSE(control<QLabel>("gjForm", "Image1")->pixmap().isNull());
    EXPECT_GT(QFileInfo(scratchPath(QStringLiteral("xc.wmf"))).size(), 0);
    EXPECT_EQ(control<QLabel>("gjForm", "Label17")->text(), QStringLiteral("第一受荷单元高Hsk1"));
    EXPECT_FALSE(control<QLabel>("gjForm", "Image2")->pixmap().isNull());
    EXPECT_NE(control<QLabel>("gjForm", "Image2")->pixmap().toImage(), vertical);
}

TEST_F(FormsTest, MemberFormPreselectionCheckAndRestore)
{
    pub().Wk = 1.0;
    main->showGjForm();
    auto &u = s.ui;
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox1"), QStringLiteral("竖向杆件"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox2"), QStringLiteral("60系列"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox3"), QStringLiteral("6002"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("TextBox2"), QStringLiteral("1000"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("TextBox3"), QStringLiteral("1500"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("TextBox4"), QStringLiteral("1200"));
    u.formClick(QStringLiteral("gjForm"), QStringLiteral("Button5"));
    main->showGjForm();
    EXPECT_EQ(control<QPlainTextEdit>("gjForm", "TextBox15")->toPlainText(), QStringLiteral("型材预选抵抗矩不能低于:2.344cm^3"));
    const QString ini = path(QStringLiteral("info.ini"));
    EXPECT_EQ(fx::ReadIni(ini, QStringLiteral("gj"), QStringLiteral("te4")), QStringLiteral("1200"));
    EXPECT_TRUE(fx::ReadIni(ini, QStringLiteral("gj"), QStringLiteral("co3")).isEmpty());

    u.formClick(QStringLiteral("gjForm"), QStringLiteral("Button2"));
    main->showGjForm();
    EXPECT_TRUE(u.transcript().contains(QStringLiteral("msgbox 系统提示 | 计算完毕! -> OK")));
    EXPECT_TRUE(control<QPushButton>("gjForm", "Button3")->isEnabled());
    EXPECT_TRUE(control<QPlainTextEdit>("gjForm", "TextBox15")->toPlainText().startsWith(QStringLiteral("σ=28.281≤fa=85.500")));
    EXPECT_EQ(fx::ReadIni(ini, QStringLiteral("gj"), QStringLiteral("co3")), QStringLiteral("6002"));
    EXPECT_TRUE(QFile::exists(scratchPath(QStringLiteral("gj.txt"))));

    // A new load restores the inputs and refreshes the section values from the library.
    fx::WriteIni(ini, QStringLiteral("gj"), QStringLiteral("te1"), QStringLiteral("999"));
    u.formClick(QStringLiteral("gjForm"), QStringLiteral("Button4"));
    main->showGjForm();
    settle();
    EXPECT_FALSE(form("gjForm"));
    main->showGjForm();
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox1")->text(), QStringLiteral("85.5"));
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox2")->text(), QStringLiteral("1000"));
    EXPECT_EQ(control<QComboBox>("gjForm", "ComboBox3")->count(), 1);
    EXPECT_FALSE(control<QPushButton>("gjForm", "Button3")->isEnabled());

    // Esc in a box of the form presses "关 闭": the form closes and its connection with it.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(control<QLineEdit>("gjForm", "TextBox2"), &esc);
    settle();
    EXPECT_FALSE(form("gjForm"));
}

TEST_F(FormsTest, MemberCheckFailureSavesNothing)
{
    fx::WriteIni(path(QStringLiteral("info.ini")), QStringLiteral("gj"), QStringLiteral("co2"), QStringLiteral("60系列"));
    fx::WriteIni(path(QStringLiteral("info.ini")), QStringLiteral("gj"), QStringLiteral("co3"), QStringLiteral("9999"));
    main->showGjForm();
    // A stored number no longer in the library ends in the error box.
    ASSERT_EQ(s.ui.transcript().filter(QStringLiteral("当前错误:")).size(), 1);
    // A transom 1000 wide in a window 1200 high: the empty section stops the check.
    s.ui.formSet(QStringLiteral("gjForm"), QStringLiteral("TextBox2"), QStringLiteral("1000"));
    s.ui.formSet(QStringLiteral("gjForm"), QStringLiteral("TextBox3"), QStringLiteral("1200"));
    s.ui.formSet(QStringLiteral("gjForm"), QStringLiteral("TextBox4"), QStringLiteral("600"));
    s.ui.formClick(QStringLiteral("gjForm"), QStringLiteral("Button2"));
    main->showGjForm();
    EXPECT_EQ(s.ui.transcript().filter(QStringLiteral("当前错误:")).size(), 1);
    EXPECT_EQ(s.ui.transcript().filter(QStringLiteral("为空,请选择型材或进行型材计算!")).size(), 1);
    EXPECT_FALSE(control<QPushButton>("gjForm", "Button3")->isEnabled());
    EXPECT_TRUE(fx::ReadIni(path(QStringLiteral("info.ini")), QStringLiteral("gj"), QStringLiteral("te4")).isEmpty());
}

TEST_F(FormsTest, NextStepOpensTheMemberForm)
{
    openMemberForm();
    EXPECT_TRUE(form("gjForm"));
    EXPECT_FALSE(form("winForm"));

    // The whole road: pick a profile, check the member, write the calculation document.
    auto &u = s.ui;
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox1"), QStringLiteral("竖向杆件"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox2"), QStringLiteral("70系列"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox3"), QStringLiteral("7003"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("TextBox2"), QStringLiteral("1200"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("TextBox3"), QStringLiteral("1200"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("TextBox4"), QStringLiteral("1500"));
    u.formClick(QStringLiteral("gjForm"), QStringLiteral("Button2"));
    u.formClick(QStringLiteral("gjForm"), QStringLiteral("Button3"));
    main->showGjForm();
    const QString document = path(QStringLiteral("temp/计算书1.docx"));
    EXPECT_TRUE(QFile::exists(document));
    EXPECT_TRUE(u.transcript().contains(QStringLiteral("open-document ") + document)) << u.transcript().join(QLatin1Char('\n')).toStdString();
    // The message names where the document is.
    EXPECT_TRUE(u.transcript().contains(QStringLiteral("msgbox 系统提示 | 计算书输出完成!\\n") + QDir::toNativeSeparators(document)
                                        + QStringLiteral(" -> OK")))
        << u.transcript().join(QLatin1Char('\n')).toStdString();
}

QStringList storedNumbers(const QString &folder, const QString &series)
{
    QStringList out;
    fx::db::Connection c = fx::db::Connection::open(folder + QStringLiteral("/mdb"), QStringLiteral("jscs.mdb"));
    QSqlQuery q = c.query(QStringLiteral("select mc from xc where xl=? order by mc"), {series});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

TEST_F(FormsTest, ProfileLibraryShowsTheFirstProfile)
{
    main->toolbarClick(2);
    ASSERT_TRUE(form("xcForm"));
    EXPECT_EQ(control<QComboBox>("xcForm", "ComboBox1")->count(), 3);
    EXPECT_EQ(control<QComboBox>("xcForm", "ComboBox1")->currentText(), QStringLiteral("50系列"));
    EXPECT_EQ(control<QComboBox>("xcForm", "ComboBox2")->currentText(), QStringLiteral("5001"));
    // Positions 4 and 5 cross over: the wall thickness goes to TextBox4, the area to TextBox3.
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox4")->text(), QStringLiteral("1.4"));
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("3.42"));
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox15")->text(), QStringLiteral("70000"));
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox14")->text(), QStringLiteral("1.59"));
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox7")->toolTip(), QStringLiteral("X轴抗抵矩,单位:cm^3"));
    EXPECT_FALSE(control<QLabel>("xcForm", "Image1")->pixmap().isNull());
    EXPECT_FALSE(control<QPushButton>("xcForm", "Button2")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("xcForm", "Button4")->isEnabled());
    EXPECT_TRUE(s.ui.transcript().filter(QStringLiteral("msgbox")).isEmpty());
}

TEST_F(FormsTest, ProfileLibraryAddModifyDelete)
{
    main->toolbarClick(2);
    control<QPushButton>("xcForm", "Button2")->setEnabled(true); // as after a measured section
    auto &u = s.ui;
    // Adding what is already stored is refused; an empty box is refused before that.
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button2"));
    u.formSet(QStringLiteral("xcForm"), QStringLiteral("TextBox9"), QString());
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button2"));
    u.formSet(QStringLiteral("xcForm"), QStringLiteral("TextBox9"), QStringLiteral("2.5"));
    u.formSet(QStringLiteral("xcForm"), QStringLiteral("ComboBox2"), QStringLiteral("5002"));
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button2"));
    main->toolbarClick(2);
    EXPECT_EQ(u.transcript().filter(QStringLiteral("msgbox")),
              (QStringList{QStringLiteral("msgbox 系统提示 | 已存在相同编号的型材,请改名后重试! -> OK"),
                           QStringLiteral("msgbox 系统提示 | 内容填写不完整!请填写完整后再试! -> OK")}));
    EXPECT_EQ(storedNumbers(folder, QStringLiteral("50系列")), (QStringList{QStringLiteral("5001"), QStringLiteral("5002")}));

    // Modifying to the pair just shown is refused; to a new pair it renames the shown profile.
    u.clearTranscript();
    u.formSet(QStringLiteral("xcForm"), QStringLiteral("ComboBox2"), QStringLiteral("5001"));
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button3"));
    main->toolbarClick(2);
    EXPECT_EQ(u.transcript().filter(QStringLiteral("已存在相同编号的型材")).size(), 1);
    auto *number = control<QComboBox>("xcForm", "ComboBox2");
    number->setEditText(QStringLiteral("5001A"));
    control<QLineEdit>("xcForm", "TextBox1")->setText(QStringLiteral("90"));
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button3"));
    main->toolbarClick(2);
    EXPECT_EQ(storedNumbers(folder, QStringLiteral("50系列")), (QStringList{QStringLiteral("5001A"), QStringLiteral("5002")}));
    EXPECT_EQ(number->currentText(), QStringLiteral("5001A")); // the rebuilt list shows its first profile
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox1")->text(), QStringLiteral("90"));

    // Deleting a stored profile, then one typed by hand that does not exist.
    u.clearTranscript();
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button4"));
    main->toolbarClick(2);
    EXPECT_TRUE(u.transcript().contains(QStringLiteral("msgbox 系统提示 | 记录删除成功! -> OK")));
    EXPECT_EQ(storedNumbers(folder, QStringLiteral("50系列")), (QStringList{QStringLiteral("5002")}));
    u.clearTranscript();
    number->setEditText(QStringLiteral("none"));
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button4"));
    main->toolbarClick(2);
    EXPECT_TRUE(u.transcript().filter(QStringLiteral("记录删除成功")).isEmpty());
    EXPECT_EQ(u.transcript().filter(QStringLiteral("当前错误:")).size(), 1);
}

TEST_F(FormsTest, ProfileLibraryEmptyTable)
{
    {
        fx::db::Connection c = fx::db::Connection::open(folder + QStringLiteral("/mdb"), QStringLiteral("jscs.mdb"));
        c.execute(QStringLiteral("delete from xc"));
    }
    main->toolbarClick(2);
    EXPECT_EQ(control<QComboBox>("xcForm", "ComboBox1")->count(), 0);
    EXPECT_EQ(control<QComboBox>("xcForm", "ComboBox2")->count(), 0);
    EXPECT_FALSE(control<QPushButton>("xcForm", "Button3")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("xcForm", "Button4")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("xcForm", "Button2")->isEnabled());
}


// "型材计算" on the profile library: the shipped drawing with three sections,
// the frame profile clicked in the preview, its values added to the library
// and then checked on the member form, whose report carries them.
TEST_F(FormsTest, SectionFromADrawingAddedAndChecked)
{
    main->toolbarClick(2);
    auto &u = s.ui;
    auto *xc = form("xcForm");
    ASSERT_TRUE(xc);
    control<QLineEdit>("xcForm", "TextBox1")->setText(QStringLiteral("99"));
    // Cancelling the file dialog, then the pick dialog, changes nothing.
    u.answerCancel();
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
    main->toolbarClick(2);
    u.answer(QStringLiteral(FX_INSTALL_DIR "/dxf/profiles.dxf"));
    u.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnCancel"));
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
    main->toolbarClick(2);
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox1")->text(), QStringLiteral("99"));
    EXPECT_FALSE(control<QPushButton>("xcForm", "Button2")->isEnabled());

    // The frame profile (third from the left), by a click in the preview
    // when the dialog shows.
    u.answer(QStringLiteral(FX_INSTALL_DIR "/dxf/profiles.dxf"));
    QImage previewShot;
    OnDialogShown clicker([&](QDialog *d) {
        auto *dlg = qobject_cast<PickSectionDialog *>(d);
        ASSERT_TRUE(dlg);
        SectionPreview *p = dlg->preview();
        EXPECT_EQ(p->sectionAt(QPointF(2, 2)), -1); // outside every section
        QPoint at;
        for (int x = p->width() - 1; x > 0 && at.isNull(); --x)
            if (p->sectionAt(QPointF(x, p->height() / 2)) >= 0)
                at = QPoint(x - 1, p->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), p->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(p, &press);
        EXPECT_EQ(p->selected(), 2);
        EXPECT_TRUE(dlg->findChild<QPushButton *>(QStringLiteral("btnOK"))->isEnabled());
        EXPECT_EQ(dlg->findChild<QComboBox *>(QStringLiteral("cboSection"))->currentIndex(), 2);
        EXPECT_EQ(dlg->parentWidget(), form("xcForm")); // opens over its form
        previewShot = dlg->grab().toImage();
    });
    u.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnOK"));
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
    main->toolbarClick(2);
    EXPECT_FALSE(previewShot.isNull());
    EXPECT_TRUE(u.transcript().filter(QStringLiteral("msgbox")).isEmpty()) << u.transcript().join(QLatin1Char('\n')).toStdString();

    // Frame 70 × 45 less two chambers, a rebate 10 × 20: by hand,
    // A = 3150 − 200 − 23·41 − 41·21 = 1146 mm².
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("11.46"));
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox1")->text(), QStringLiteral("85.4"));
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox2")->text(), QStringLiteral("49.6"));
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox15")->text(), QStringLiteral("70000"));
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox4")->text(), QStringLiteral("1.4"));
    EXPECT_TRUE(control<QPushButton>("xcForm", "Button2")->isEnabled());
    EXPECT_FALSE(control<QLabel>("xcForm", "Image1")->pixmap().isNull());
    const QImage picture(scratchPath(QStringLiteral("xc.wmf")));
    EXPECT_EQ(picture.size(), QSize(592, 432));
    QStringList values;
    for (int i = 1; i <= 15; ++i)
        values << control<QLineEdit>("xcForm", QStringLiteral("TextBox%1").arg(i).toLatin1().constData())->text();
    // Both halves about an axis through the centroid have one first moment.
    EXPECT_NEAR(values[10].toDouble(), values[11].toDouble(), 0.0015);
    EXPECT_NEAR(values[12].toDouble(), values[13].toDouble(), 0.0015);
    previewShot.save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_section.png"));
    control<QLabel>("xcForm", "Image1")->window()->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_xcform_measured.png"));

    // Added under a new series and number …
    u.formSet(QStringLiteral("xcForm"), QStringLiteral("ComboBox1"), QStringLiteral("图纸系列"));
    u.formSet(QStringLiteral("xcForm"), QStringLiteral("ComboBox2"), QStringLiteral("K70"));
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button2"));
    main->toolbarClick(2);
    EXPECT_EQ(storedNumbers(folder, QStringLiteral("图纸系列")), QStringList{QStringLiteral("K70")});

    // … and checked on the member form.
    pub().Wk = 1.0;
    main->showGjForm();
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox1"), QStringLiteral("竖向杆件"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox2"), QStringLiteral("图纸系列"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox3"), QStringLiteral("K70"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("TextBox2"), QStringLiteral("1000"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("TextBox3"), QStringLiteral("1000"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("TextBox4"), QStringLiteral("1500"));
    u.formClick(QStringLiteral("gjForm"), QStringLiteral("Button2"));
    main->showGjForm();
    EXPECT_TRUE(u.transcript().contains(QStringLiteral("msgbox 系统提示 | 计算完毕! -> OK")));
    const QStringList report = scratchLines(QStringLiteral("gj.txt"));
    for (const QString &expected : {QStringLiteral("   选用型材号:图纸系列\\K70"),
                                    QStringLiteral("   X轴惯性矩:Ix=") + values[4] + QStringLiteral("cm^4"),
                                    QStringLiteral("   X轴抵抗矩一:Wx1=") + values[6] + QStringLiteral("cm^3"),
                                    QStringLiteral("   X轴抵抗矩二:Wx2=") + values[7] + QStringLiteral("cm^3"),
                                    QStringLiteral("   型材截面积:A=11.46cm^2"),
                                    QStringLiteral("   型材截面面积矩一:Ss1=") + values[10] + QStringLiteral("cm^3"),
                                    QStringLiteral("   型材强度设计值:fa=85.4N/mm^2")})
        EXPECT_TRUE(report.contains(expected)) << expected.toStdString() << "\n" << report.join(QLatin1Char('\n')).toStdString();
}

// "型材计算" on the member form writes only its own boxes; a drawing without a
// closed outline and a file that is no drawing leave everything as it was.
TEST_F(FormsTest, SectionOnTheMemberFormAndFilesThatFail)
{
    main->showGjForm();
    auto &u = s.ui;
    const QString junk = path(QStringLiteral("junk.dxf")), open = path(QStringLiteral("open.dxf"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 not a drawing");
    f.close();
    QFile g(open);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n");
    g.close();
    for (const QString &file : {junk, open}) {
        u.answer(file);
        u.formClick(QStringLiteral("gjForm"), QStringLiteral("Button1"));
        main->showGjForm();
    }
    const QStringList boxes = u.transcript().filter(QStringLiteral("msgbox"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("msgbox 系统提示 | 图形文件读取失败:DXF 文件格式错误"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("msgbox 系统提示 | 图形文件中没有封闭的截面轮廓!"))) << boxes[1].toStdString();
    EXPECT_TRUE(control<QLineEdit>("gjForm", "TextBox14")->text().isEmpty());

    u.answer(QStringLiteral(FX_INSTALL_DIR "/dxf/rect_50x100.dxf"));
    u.formClick(QStringLiteral("gjForm"), QStringLiteral("Button1"));
    main->showGjForm();
    const struct {
        const char *box, *text;
    } expected[] = {{"TextBox14", "50"},  {"TextBox8", "416.667"}, {"TextBox9", "104.167"}, {"TextBox10", "83.333"},
                    {"TextBox11", "83.333"}, {"TextBox12", "62.5"}, {"TextBox13", "62.5"},    {"TextBox1", "85.4"},
                    {"TextBox5", "49.6"},  {"TextBox6", "70000"},  {"TextBox7", "1.4"}};
    for (const auto &e : expected)
        EXPECT_EQ(control<QLineEdit>("gjForm", e.box)->text(), QString::fromUtf8(e.text)) << e.box;
    // The load dimensions are no section values.
    EXPECT_TRUE(control<QLineEdit>("gjForm", "TextBox2")->text().isEmpty());
    EXPECT_TRUE(control<QPushButton>("gjForm", "Button2")->isEnabled());
    EXPECT_FALSE(control<QLabel>("gjForm", "Image1")->pixmap().isNull());
    form("gjForm")->window()->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_gjform_measured.png"));
}

// Drawings as shops send them, through "型材计算" of the profile library: one
// in inches is measured in millimetres and says so; one whose outline misses
// its corner by 0.001 mm closes and names the gap.
TEST_F(FormsTest, SectionDrawnInInchesOrWithAGap)
{
    const QString inches = path(QStringLiteral("inches.dxf")), gap = path(QStringLiteral("gap.dxf"));
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
doc = ezdxf.new("R2000", units=1)
doc.modelspace().add_lwpolyline([(0, 0), (2, 0), (2, 4), (0, 4)], close=True)
doc.saveas(sys.argv[1])
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
msp.add_line((0, 0), (100, 0)); msp.add_line((100, 0), (100, 50))
msp.add_line((100, 50), (0.001, 50)); msp.add_line((0, 50), (0, 0))
doc.saveas(sys.argv[2])
)PY"), {inches, gap});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    main->toolbarClick(2);
    auto &u = s.ui;
    u.answer(inches);
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
    main->toolbarClick(2);
    // 2 × 4 inches are 50.8 × 101.6 mm: A = 5161.28 mm², Ix = b·h³/12, Wx = b·h²/6, Sx = b·(h/2)·(h/4).
    const struct {
        const char *box, *text;
    } expected[] = {{"TextBox3", "51.613"}, {"TextBox5", "443.98"}, {"TextBox6", "110.995"}, {"TextBox7", "87.398"},
                    {"TextBox9", "43.699"}, {"TextBox11", "65.548"}};
    for (const auto &e : expected)
        EXPECT_EQ(control<QLineEdit>("xcForm", e.box)->text(), QString::fromUtf8(e.text)) << e.box;
    EXPECT_EQ(u.transcript().filter(QStringLiteral("msgbox")),
              QStringList{QStringLiteral("msgbox 系统提示 | 图形文件的单位为英寸(1 英寸 = 25.4 毫米),截面已换算为毫米计算,"
                                         "外廓 50.8×101.6 毫米。 -> OK")});

    u.clearTranscript();
    u.answer(gap);
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
    main->toolbarClick(2);
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("50"));
    EXPECT_EQ(u.transcript().filter(QStringLiteral("msgbox")), // the transcript writes a new line as \n
              QStringList{QStringLiteral("msgbox 系统提示 | 截面轮廓有 1 处缺口,已按闭合计算:\\n    (0, 50) 处,宽 0.001 毫米 -> OK")});
}

// A section drawn with small gaps among loose strokes (a sketch beside it):
// the section is measured alone, the strokes give no sections to pick and
// are named as lines left out. Its gaps close as they would alone (up to a
// thousandth of its 100 mm): the sketch beside it widens nothing.
// Cancelled in its progress window, the measurement leaves the form as it was.
TEST_F(FormsTest, SectionAmongStrokesAndACancelledMeasurement)
{
    const QString strokes = path(QStringLiteral("strokes.dxf"));
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, math, random, ezdxf
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
rng = random.Random(3)
for i in range(3000):
    x, y, a, l = rng.uniform(-300, -100), rng.uniform(0, 200), rng.uniform(0, 2 * math.pi), rng.uniform(1, 6)
    msp.add_line((x, y), (x + l * math.cos(a), y + l * math.sin(a)))
msp.add_line((0.08, 0), (100, 0)); msp.add_line((100, 0.05), (100, 50))
msp.add_line((100, 50), (0, 50)); msp.add_line((0, 49.94), (0, 0))
doc.saveas(sys.argv[1])
)PY"), {strokes});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    main->toolbarClick(2);
    auto &u = s.ui;
    u.answer(strokes);
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
    main->toolbarClick(2);
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("50"));
    EXPECT_TRUE(u.transcript().filter(QStringLiteral("frmPickSection")).isEmpty()) << u.transcript().join('\n').toStdString();
    // The notice names the gaps closed and, as the dialog did not show, the strokes left out.
    const QString notice = u.transcript().filter(QStringLiteral("msgbox")).value(0);
    EXPECT_TRUE(notice.startsWith(QStringLiteral("msgbox 系统提示 | 截面轮廓有 3 处缺口,已按闭合计算:"))) << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(QStringLiteral("\\n图中有 3000 条未闭合的线未计入截面。 -> OK"))) << notice.toStdString();

    // Measured again, cancelled as soon as its progress window shows.
    control<QLineEdit>("xcForm", "TextBox3")->setText(QStringLiteral("1"));
    measureOnLibraryCancelled(strokes);
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("1"));
}

// A section measured on the profile library is stored with its own picture
// although the member form has written another profile's picture into the
// picture file in between.
TEST_F(FormsTest, TheLibraryStoresThePictureItShows)
{
    main->toolbarClick(2);
    auto &u = s.ui;
    u.answer(QStringLiteral(FX_INSTALL_DIR "/dxf/rect_50x100.dxf"));
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
    main->toolbarClick(2);
    QFile file(scratchPath(QStringLiteral("xc.wmf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray measured = file.readAll();
    file.close();

    main->showGjForm();
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox2"), QStringLiteral("60系列"));
    u.formSet(QStringLiteral("gjForm"), QStringLiteral("ComboBox3"), QStringLiteral("6002"));
    main->showGjForm();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_NE(file.readAll(), measured);
    file.close();

    u.formSet(QStringLiteral("xcForm"), QStringLiteral("ComboBox1"), QStringLiteral("图纸系列"));
    u.formSet(QStringLiteral("xcForm"), QStringLiteral("ComboBox2"), QStringLiteral("R50"));
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button2"));
    main->toolbarClick(2);
    fx::db::Connection c = fx::db::Connection::open(folder + QStringLiteral("/mdb"), QStringLiteral("jscs.mdb"));
    QSqlQuery q = c.query(QStringLiteral("select * from xc where xl=? and mc=?"), {QStringLiteral("图纸系列"), QStringLiteral("R50")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("416.667"));
    EXPECT_EQ(q.value(17).toByteArray(), measured);
}

// Drawings as they come from a drawing office, through "型材计算" of the
// member form: a tube inside one border line reads two ways (the border a
// profile's wall with the tube in its chamber, or a border), so the pick
// dialog offers both, saying which is which, and the tube picked is
// measured; two outlines drawn over each other are named in the pick
// dialog; a file over 64 MiB is refused unread with the message of 插入大样.
TEST_F(FormsTest, SectionInASheetBorderOverlapsAndHugeFiles)
{
    const QString border = path(QStringLiteral("border.dxf")), crossed = path(QStringLiteral("crossed.dxf"));
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
def rect(msp, x0, y0, x1, y1):
    msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
rect(msp, 0, 0, 420, 297)
rect(msp, 100, 100, 160, 140); rect(msp, 102, 102, 158, 138)
doc.saveas(sys.argv[1])
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
rect(msp, 0, 10, 30, 20); rect(msp, 10, 0, 20, 30)
rect(msp, 100, 0, 150, 100)
doc.saveas(sys.argv[2])
)PY"), {border, crossed});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    main->showGjForm();
    auto &u = s.ui;
    const QString gj = QStringLiteral("gjForm");

    // As drawn: the border less the tube (124740 − 2400 = 122340 mm²) and the
    // tube's chamber solid (2016); with the border left out: the tube 60 × 40
    // × 2, A = 2400 − 56 × 36 = 384 mm², Ix = (60·40³ − 56·36³) / 12 = 102272 mm⁴.
    QStringList items;
    QString note;
    {
        OnDialogShown look([&](QDialog *d) {
            auto *c = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
            items = itemTexts(c);
            if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label3")))
                note = l->text();
            if (c)
                c->setCurrentIndex(2);
            d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_border.png"));
        });
        measureOnMemberForm(border);
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("截面 1  420×297  面积 122340  (按 420×297 为型材外壁)"),
                                  QStringLiteral("截面 2  56×36  面积 2016  (按 420×297 为型材外壁或双线图框)"),
                                  QStringLiteral("截面 3  60×40  面积 384  (按 420×297 为单线图框)")}));
    EXPECT_TRUE(note.startsWith(QStringLiteral("420×297 的外轮廓有两种读法:"))) << note.toStdString();
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox14")->text(), QStringLiteral("3.84"));
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox8")->text(), QStringLiteral("10.227"));

    // The cross is named; cancelling changes nothing.
    QString warning, listed;
    OnDialogShown look([&](QDialog *d) {
        if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label2")))
            warning = l->text();
        if (auto *c = d->findChild<QComboBox *>(QStringLiteral("cboSection")))
            listed = c->itemText(0);
        d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_overlap.png"));
    });
    u.clearTranscript();
    measureOnMemberForm(crossed, QStringLiteral("btnCancel"));
    EXPECT_EQ(warning, QStringLiteral("截面 1 与截面 2 的轮廓相互交叠,请检查图形。"));
    EXPECT_TRUE(listed.endsWith(QStringLiteral("(与截面 2 交叠)"))) << listed.toStdString();
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox14")->text(), QStringLiteral("3.84"));

    // 64 MiB and one byte, a sparse file: refused before reading.
    const QString huge = path(QStringLiteral("huge.dxf"));
    QFile big(huge);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.close();
    ASSERT_TRUE(QFile(huge).resize(64ll * 1024 * 1024 + 1));
    u.clearTranscript();
    u.answer(huge);
    u.formClick(gj, QStringLiteral("Button1"));
    main->showGjForm();
    EXPECT_EQ(u.transcript().filter(QStringLiteral("msgbox")),
              QStringList{QStringLiteral("msgbox 系统提示 | 图形文件“") + QDir::toNativeSeparators(huge)
                          + QStringLiteral("”太大(64.0 MB),不能插入:插入的文件最大为 64 MB。 -> OK")});
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox14")->text(), QStringLiteral("3.84"));
}

// A calculation document read back with Python's zip and XML readers: its
// paragraphs' texts, then "picture <md5>" for each picture it holds.
QStringList documentLines(const QString &document)
{
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, zipfile, hashlib, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
w = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
body = ET.fromstring(z.read("word/document.xml"))
for p in body.iter(w + "p"):
    print("".join(t.text or "" for t in p.iter(w + "t")))
for name in sorted(n for n in z.namelist() if n.startswith("word/media/")):
    print("picture", hashlib.md5(z.read(name)).hexdigest())
)PY"), {document});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return run.out.split(QLatin1Char('\n'));
}

QString md5Line(const QByteArray &bytes)
{
    return QStringLiteral("picture ") + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// "结果输出" writes the document of the section that was checked: any change
// of section, profile or input after a check takes the button away until
// the check runs again, and the document's picture is the checked section's
// even when the profile library has written another into the picture file
// since. Each document read back with Python's zip and XML readers.
TEST_F(FormsTest, TheDocumentShowsTheSectionThatWasChecked)
{
    checkMember(QStringLiteral("70系列"), QStringLiteral("7003"));
    auto &u = s.ui;
    const QString gj = QStringLiteral("gjForm");
    main->showGjForm();
    auto *output = control<QPushButton>("gjForm", "Button3");
    ASSERT_TRUE(output->isEnabled());

    const struct {
        const char *change;
        std::function<void()> make;
    } changes[] = {
        {"another profile", [&] {
             u.formSet(gj, QStringLiteral("ComboBox2"), QStringLiteral("50系列"));
             u.formSet(gj, QStringLiteral("ComboBox3"), QStringLiteral("5001"));
         }},
        {"another series", [&] {
             u.formSet(gj, QStringLiteral("ComboBox2"), QStringLiteral("60系列"));
             u.formSet(gj, QStringLiteral("ComboBox3"), QStringLiteral("6002"));
         }},
        {"the member length", [&] { control<QLineEdit>("gjForm", "TextBox4")->setText(QStringLiteral("1000")); }},
        // A transom 1200 wide in a window 1200 high, its first unit 1000 high.
        {"the member form", [&] { u.formSet(gj, QStringLiteral("ComboBox1"), QStringLiteral("横向杆件")); }},
        {"a load dimension", [&] { control<QLineEdit>("gjForm", "TextBox2")->setText(QStringLiteral("1300")); }},
        {"a section value", [&] { control<QLineEdit>("gjForm", "TextBox8")->setText(QStringLiteral("99")); }},
        {"a measured section", [&] {
             u.answer(QStringLiteral(FX_INSTALL_DIR "/dxf/rect_50x100.dxf"));
             u.formClick(gj, QStringLiteral("Button1"));
         }},
    };
    for (const auto &c : changes) {
        c.make();
        main->showGjForm();
        EXPECT_FALSE(output->isEnabled()) << c.change;
        u.formClick(gj, QStringLiteral("Button2"));
        main->showGjForm();
        EXPECT_TRUE(output->isEnabled()) << c.change;
    }
    // A cancelled measurement changes nothing and keeps the button.
    u.answerCancel();
    u.formClick(gj, QStringLiteral("Button1"));
    main->showGjForm();
    EXPECT_TRUE(output->isEnabled());

    // The checked section is the 50 × 100 rectangle; the profile library then
    // shows its first profile, writing that profile's picture to the file.
    QFile pictureFile(scratchPath(QStringLiteral("xc.wmf")));
    ASSERT_TRUE(pictureFile.open(QIODevice::ReadOnly));
    const QByteArray checked = pictureFile.readAll();
    pictureFile.close();
    main->toolbarClick(2);
    ASSERT_TRUE(pictureFile.open(QIODevice::ReadOnly));
    ASSERT_NE(pictureFile.readAll(), checked);
    pictureFile.close();
    u.clearTranscript();
    u.formClick(gj, QStringLiteral("Button3"));
    main->showGjForm();
    const QStringList opened = u.transcript().filter(QStringLiteral("open-document "));
    ASSERT_EQ(opened.size(), 1) << u.transcript().join(QLatin1Char('\n')).toStdString();
    const QString document = opened[0].mid(QStringLiteral("open-document ").size());

    const QStringList lines = documentLines(document);
    EXPECT_TRUE(lines.contains(QStringLiteral("   X轴惯性矩:Ix=416.667cm^4"))) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("picture ")), QStringList{md5Line(checked)});
}

// A member checked under one wind load, then the wind load calculated anew
// for a greater height with the member form still open: the check's
// document and verdicts are gone until the member is checked again, and the
// new document checks with the wind load its first chapter shows.
TEST_F(FormsTest, ANewWindLoadTakesAwayTheMemberCheck)
{
    checkMember(QStringLiteral("50系列"), QStringLiteral("5001"));
    auto &u = s.ui;
    const QString gj = QStringLiteral("gjForm");
    main->showGjForm();
    auto *output = control<QPushButton>("gjForm", "Button3");
    auto *verdicts = control<QPlainTextEdit>("gjForm", "TextBox15");
    ASSERT_TRUE(output->isEnabled());
    // By hand: Mw = 2 × (0.6·Wk) × 1.5² × (3 − 4 × 0.6² / 1.5²) / 24 = 0.2655·Wk,
    // σ = 1.4 × Mw × 1000 / 4.37: 72.6 at Wk 0.854, above fa 85.5 from Wk 1.005.
    EXPECT_TRUE(verdicts->toPlainText().contains(QStringLiteral("杆件强度满足!"))) << verdicts->toPlainText().toStdString();

    // 新建文件: the same window at 80 m.
    main->toolbarClick(1);
    u.formSet(QStringLiteral("winForm"), QStringLiteral("TextBox3"), QStringLiteral("80"));
    u.formClick(QStringLiteral("winForm"), QStringLiteral("Command1"));
    main->toolbarClick(1);
    ASSERT_GT(pub().Wk, 1.005);
    EXPECT_FALSE(output->isEnabled());
    EXPECT_TRUE(verdicts->toPlainText().isEmpty());

    // Checked again, the member fails, and the document says so with one wind load.
    u.formClick(gj, QStringLiteral("Button2"));
    main->showGjForm();
    EXPECT_TRUE(verdicts->toPlainText().contains(QStringLiteral("杆件强度不能满足!"))) << verdicts->toPlainText().toStdString();
    ASSERT_TRUE(output->isEnabled());
    u.clearTranscript();
    u.formClick(gj, QStringLiteral("Button3"));
    main->showGjForm();
    const QStringList opened = u.transcript().filter(QStringLiteral("open-document "));
    ASSERT_EQ(opened.size(), 1) << u.transcript().join(QLatin1Char('\n')).toStdString();
    const QStringList doc = documentLines(opened[0].mid(QStringLiteral("open-document ").size()));
    const QString wk = QString::number(pub().Wk, 'f', 3);
    EXPECT_TRUE(doc.contains(QStringLiteral("          =") + wk + QStringLiteral("kN/m^2"))) << doc.join(QLatin1Char('\n')).toStdString();
    const QStringList checkedWith = doc.filter(QStringLiteral("Wk:风荷载标准值:"));
    ASSERT_EQ(checkedWith.size(), 1);
    EXPECT_EQ(QString::number(checkedWith[0].section(QLatin1Char(':'), -1).remove(QStringLiteral("kN/m^2")).toDouble(), 'f', 3), wk);
    EXPECT_TRUE(doc.filter(QStringLiteral("杆件强度满足!")).isEmpty());
}

// The document names and shows the section the boxes hold: a section
// measured after a library pick clears the pick and is named by its drawing;
// the profile library writing its own picture into the picture file before a
// second check changes nothing in the document; a library pick names its
// series and number again and shows its stored picture.
TEST_F(FormsTest, TheDocumentNamesTheSectionThatWasChecked)
{
    openMemberForm();
    auto &u = s.ui;
    const QString gj = QStringLiteral("gjForm");
    const auto pictureFile = [&] {
        QFile f(scratchPath(QStringLiteral("xc.wmf")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    u.formSet(gj, QStringLiteral("ComboBox1"), QStringLiteral("竖向杆件"));
    u.formSet(gj, QStringLiteral("ComboBox2"), QStringLiteral("50系列"));
    u.formSet(gj, QStringLiteral("ComboBox3"), QStringLiteral("5001"));
    u.formSet(gj, QStringLiteral("TextBox2"), QStringLiteral("1000"));
    u.formSet(gj, QStringLiteral("TextBox3"), QStringLiteral("1000"));
    u.formSet(gj, QStringLiteral("TextBox4"), QStringLiteral("1200"));
    main->showGjForm();
    const QByteArray libraryPicture = pictureFile();

    // The 60 × 40 × 2 tube measured over the pick: with sharp corners
    // Ix = (60·40³ − 56·36³) / 12 = 102272 mm⁴; its rounded corners take a little off.
    {
        OnDialogShown pickTube(pickFirst); // the tube, its chamber offered beside it
        measureOnMemberForm(QStringLiteral(FX_INSTALL_DIR "/dxf/tube_60x40x2.dxf"));
    }
    const QByteArray tubePicture = pictureFile();
    ASSERT_NE(tubePicture, libraryPicture);
    EXPECT_TRUE(control<QComboBox>("gjForm", "ComboBox2")->currentText().isEmpty());
    EXPECT_TRUE(control<QComboBox>("gjForm", "ComboBox3")->currentText().isEmpty());
    const QString tubeIx = control<QLineEdit>("gjForm", "TextBox8")->text();
    EXPECT_NEAR(tubeIx.toDouble(), 10.227, 0.5);
    QStringList doc = checkAndPrint();
    EXPECT_TRUE(doc.contains(QStringLiteral("   选用型材号:实测截面 tube_60x40x2.dxf 截面 1"))) << doc.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("   X轴惯性矩:Ix=") + tubeIx + QStringLiteral("cm^4")));
    EXPECT_EQ(doc.filter(QStringLiteral("picture ")), QStringList{md5Line(tubePicture)});

    // The profile library shows its first profile, writing that picture to
    // the file; the member is checked again as it stands.
    main->toolbarClick(2);
    ASSERT_EQ(pictureFile(), libraryPicture);
    main->showGjForm();
    doc = checkAndPrint();
    EXPECT_TRUE(doc.contains(QStringLiteral("   选用型材号:实测截面 tube_60x40x2.dxf 截面 1")));
    EXPECT_EQ(doc.filter(QStringLiteral("picture ")), QStringList{md5Line(tubePicture)});

    // A library pick again: named by series and number, with its picture.
    u.formSet(gj, QStringLiteral("ComboBox2"), QStringLiteral("50系列"));
    u.formSet(gj, QStringLiteral("ComboBox3"), QStringLiteral("5001"));
    doc = checkAndPrint();
    EXPECT_TRUE(doc.contains(QStringLiteral("   选用型材号:50系列\\5001"))) << doc.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("   X轴惯性矩:Ix=12.85cm^4")));
    EXPECT_EQ(doc.filter(QStringLiteral("picture ")), QStringList{md5Line(libraryPicture)});
}

QByteArray storedPicture(const QString &folder, const QString &series, const QString &number)
{
    fx::db::Connection c = fx::db::Connection::open(folder + QStringLiteral("/mdb"), QStringLiteral("jscs.mdb"));
    QSqlQuery q = c.query(QStringLiteral("select pic from xc where xl=? and mc=?"), {series, number});
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

bool showsPicture(QLabel *box, const QByteArray &bytes)
{
    return !box->pixmap().isNull()
        && box->pixmap().toImage().convertToFormat(QImage::Format_RGB32) == QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
}

// The member form closed and opened again comes back with the section it
// had, name, values and picture together, or with none: a library profile
// comes back from the library; a measured section, whose name and picture
// are not kept, does not come back, also when the profile library has
// written its own picture into the picture file in between; a profile
// deleted from the library in between leaves no section. Each document is
// read back.
TEST_F(FormsTest, AReopenedMemberFormHasItsSectionWholeOrNone)
{
    openMemberForm();
    auto &u = s.ui;
    const QString gj = QStringLiteral("gjForm");
    const auto measure = [&] {
        u.answer(QStringLiteral(FX_INSTALL_DIR "/dxf/rect_50x100.dxf"));
        u.formClick(gj, QStringLiteral("Button1"));
        main->showGjForm();
    };
    const QByteArray picture5001 = storedPicture(folder, QStringLiteral("50系列"), QStringLiteral("5001"));
    ASSERT_FALSE(picture5001.isEmpty());
    u.formSet(gj, QStringLiteral("ComboBox1"), QStringLiteral("竖向杆件"));
    u.formSet(gj, QStringLiteral("ComboBox2"), QStringLiteral("50系列"));
    u.formSet(gj, QStringLiteral("ComboBox3"), QStringLiteral("5001"));
    u.formSet(gj, QStringLiteral("TextBox2"), QStringLiteral("1000"));
    u.formSet(gj, QStringLiteral("TextBox3"), QStringLiteral("1000"));
    u.formSet(gj, QStringLiteral("TextBox4"), QStringLiteral("1200"));
    ASSERT_TRUE(checkAndPrint().contains(QStringLiteral("   选用型材号:50系列\\5001")));

    // Measured but not checked: the profile checked last comes back whole.
    measure();
    reopenMemberForm();
    EXPECT_EQ(control<QComboBox>("gjForm", "ComboBox3")->currentText(), QStringLiteral("5001"));
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox8")->text(), QStringLiteral("12.85"));
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox2")->text(), QStringLiteral("1000"));
    EXPECT_TRUE(showsPicture(control<QLabel>("gjForm", "Image1"), picture5001));
    QStringList doc = checkAndPrint();
    EXPECT_TRUE(doc.contains(QStringLiteral("   选用型材号:50系列\\5001"))) << doc.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("   X轴惯性矩:Ix=12.85cm^4")));
    EXPECT_EQ(doc.filter(QStringLiteral("picture ")), QStringList{md5Line(picture5001)});

    // Measured and checked, the profile library opened, the form opened
    // again: no section, and nothing to print.
    measure();
    doc = checkAndPrint();
    ASSERT_TRUE(doc.contains(QStringLiteral("   X轴惯性矩:Ix=416.667cm^4"))) << doc.join(QLatin1Char('\n')).toStdString();
    reopenMemberForm();
    main->toolbarClick(2);
    main->showGjForm();
    EXPECT_TRUE(control<QComboBox>("gjForm", "ComboBox2")->currentText().isEmpty());
    EXPECT_TRUE(control<QComboBox>("gjForm", "ComboBox3")->currentText().isEmpty());
    for (int box : {1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
        EXPECT_TRUE(form("gjForm")->findChild<QLineEdit *>(QStringLiteral("TextBox%1").arg(box))->text().isEmpty()) << box;
    EXPECT_TRUE(control<QLabel>("gjForm", "Image1")->pixmap().isNull());
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox4")->text(), QStringLiteral("1200"));
    form("gjForm")->window()->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_gjform_reopened.png"));
    // 杆件校核 names the empty section boxes (it gave "当前错误:除数为零").
    EXPECT_TRUE(checkAndPrint().isEmpty());
    EXPECT_EQ(u.transcript().filter(QStringLiteral("msgbox")),
              QStringList{QStringLiteral("msgbox 系统提示 | 强度设计值、剪力设计值、弹性模量、校核处壁厚、X轴惯性矩、X轴抵抗矩一、"
                                         "X轴抵抗矩二、X轴面积矩一为空,请选择型材或进行型材计算! -> OK")})
        << u.transcript().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(control<QPushButton>("gjForm", "Button3")->isEnabled());

    // A profile checked, then deleted in the profile library (which shows
    // 50系列 5001 first): the form opens with the error and no section.
    u.formSet(gj, QStringLiteral("ComboBox2"), QStringLiteral("50系列"));
    u.formSet(gj, QStringLiteral("ComboBox3"), QStringLiteral("5001"));
    ASSERT_FALSE(checkAndPrint().isEmpty());
    u.formClick(gj, QStringLiteral("Button4"));
    main->showGjForm();
    settle();
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button4"));
    main->toolbarClick(2);
    ASSERT_TRUE(storedPicture(folder, QStringLiteral("50系列"), QStringLiteral("5001")).isEmpty());
    u.clearTranscript();
    main->showGjForm();
    EXPECT_EQ(u.transcript().filter(QStringLiteral("当前错误:")).size(), 1) << u.transcript().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(control<QLineEdit>("gjForm", "TextBox8")->text().isEmpty());
    EXPECT_TRUE(control<QLabel>("gjForm", "Image1")->pixmap().isNull());
    EXPECT_TRUE(checkAndPrint().isEmpty());
}

// The series and number name the profile the boxes hold, or the boxes hold
// none: after a pick, picking another series or typing another series or
// number (typing loads nothing) empties the section, so nothing is checked
// or printed under a name that is not the section's.
TEST_F(FormsTest, TheListsNameTheProfileShownOrNone)
{
    openMemberForm();
    auto &u = s.ui;
    const QString gj = QStringLiteral("gjForm");
    const struct {
        const char *change;
        std::function<void()> make;
    } changes[] = {
        {"another series", [&] { u.formSet(gj, QStringLiteral("ComboBox2"), QStringLiteral("60系列")); }},
        {"a typed number", [&] { control<QComboBox>("gjForm", "ComboBox3")->setEditText(QStringLiteral("5002")); }},
        {"a typed series", [&] { control<QComboBox>("gjForm", "ComboBox2")->setEditText(QStringLiteral("70系列")); }},
    };
    for (const auto &c : changes) {
        reopenMemberForm();
        u.formSet(gj, QStringLiteral("ComboBox1"), QStringLiteral("竖向杆件"));
        u.formSet(gj, QStringLiteral("ComboBox2"), QStringLiteral("50系列"));
        u.formSet(gj, QStringLiteral("ComboBox3"), QStringLiteral("5001"));
        u.formSet(gj, QStringLiteral("TextBox2"), QStringLiteral("1000"));
        u.formSet(gj, QStringLiteral("TextBox3"), QStringLiteral("1000"));
        u.formSet(gj, QStringLiteral("TextBox4"), QStringLiteral("1200"));
        main->showGjForm();
        ASSERT_EQ(control<QLineEdit>("gjForm", "TextBox8")->text(), QStringLiteral("12.85")) << c.change;
        // The member as it stands can be checked.
        u.formClick(gj, QStringLiteral("Button5"));
        main->showGjForm();
        ASSERT_TRUE(control<QPlainTextEdit>("gjForm", "TextBox15")->toPlainText().startsWith(QStringLiteral("型材预选"))) << c.change;
        c.make();
        main->showGjForm();
        EXPECT_TRUE(control<QLineEdit>("gjForm", "TextBox8")->text().isEmpty()) << c.change;
        EXPECT_TRUE(control<QLineEdit>("gjForm", "TextBox1")->text().isEmpty()) << c.change;
        EXPECT_TRUE(control<QLabel>("gjForm", "Image1")->pixmap().isNull()) << c.change;
        EXPECT_TRUE(checkAndPrint().isEmpty()) << c.change;
        EXPECT_FALSE(control<QPushButton>("gjForm", "Button3")->isEnabled()) << c.change;
    }
}

// A library profile stored without a picture, shown after one with a
// picture: neither form keeps the other profile's picture; the member form
// checks it but writes no document without its picture, and the profile
// library stores no picture with it.
TEST_F(FormsTest, AProfileWithoutPictureShowsNone)
{
    {
        fx::db::Connection c = fx::db::Connection::open(folder + QStringLiteral("/mdb"), QStringLiteral("jscs.mdb"));
        c.query(QStringLiteral("insert into xc select xl, '5009', fa, fv, t, A, E, Ix, Iy, Wx1, Wx2, Wy1, Wy2, Sx1, Sx2, Sy1, Sy2, ? "
                               "from xc where xl='50系列' and mc='5001'"),
                {QByteArray("")});
    }
    ASSERT_TRUE(storedNumbers(folder, QStringLiteral("50系列")).contains(QStringLiteral("5009")));
    openMemberForm();
    auto &u = s.ui;
    const QString gj = QStringLiteral("gjForm");
    u.formSet(gj, QStringLiteral("ComboBox1"), QStringLiteral("竖向杆件"));
    u.formSet(gj, QStringLiteral("ComboBox2"), QStringLiteral("50系列"));
    u.formSet(gj, QStringLiteral("ComboBox3"), QStringLiteral("5001"));
    main->showGjForm();
    ASSERT_FALSE(control<QLabel>("gjForm", "Image1")->pixmap().isNull());
    u.formSet(gj, QStringLiteral("ComboBox3"), QStringLiteral("5009"));
    u.formSet(gj, QStringLiteral("TextBox2"), QStringLiteral("1000"));
    u.formSet(gj, QStringLiteral("TextBox3"), QStringLiteral("1000"));
    u.formSet(gj, QStringLiteral("TextBox4"), QStringLiteral("1200"));
    main->showGjForm();
    EXPECT_TRUE(control<QLabel>("gjForm", "Image1")->pixmap().isNull());
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox8")->text(), QStringLiteral("12.85"));
    EXPECT_TRUE(checkAndPrint().isEmpty());
    EXPECT_TRUE(u.transcript().contains(QStringLiteral("msgbox 系统提示 | 计算完毕! -> OK")));
    EXPECT_EQ(u.transcript().filter(QStringLiteral("当前错误:")).size(), 1) << u.transcript().join(QLatin1Char('\n')).toStdString();

    // The library shows 5001, then 5009, which is stored again as 5010.
    main->toolbarClick(2);
    ASSERT_FALSE(control<QLabel>("xcForm", "Image1")->pixmap().isNull());
    u.formSet(QStringLiteral("xcForm"), QStringLiteral("ComboBox2"), QStringLiteral("5009"));
    main->toolbarClick(2);
    EXPECT_TRUE(control<QLabel>("xcForm", "Image1")->pixmap().isNull());
    control<QComboBox>("xcForm", "ComboBox2")->setEditText(QStringLiteral("5010"));
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button3"));
    main->toolbarClick(2);
    ASSERT_TRUE(storedNumbers(folder, QStringLiteral("50系列")).contains(QStringLiteral("5010")));
    EXPECT_TRUE(storedPicture(folder, QStringLiteral("50系列"), QStringLiteral("5010")).isEmpty());
}

// Windows whose dimensions do not fit are refused before the pre-selection
// or the check runs, with a message naming the boxes: the document of an
// earlier check goes, nothing is saved and no document certifies them. A
// transom whose unit fills the whole height is checked and printed.
TEST_F(FormsTest, ImpossibleWindowsAreRefused)
{
    checkMember(QStringLiteral("50系列"), QStringLiteral("5001"));
    auto &u = s.ui;
    const QString gj = QStringLiteral("gjForm");
    main->showGjForm();
    auto *output = control<QPushButton>("gjForm", "Button3");
    ASSERT_TRUE(output->isEnabled());
    const QString ini = path(QStringLiteral("info.ini"));
    const struct {
        const char *member, *w2, *w3, *w4, *message;
    } cases[] = {
        {"横向杆件", "1200", "1000", "1500", "第一受荷单元高Hsk1不能大于受荷单元高Hsk,请重新输入!"},
        {"横向杆件", "0", "1000", "500", "受荷单元宽Wsk必须大于0,请重新输入!"},
        {"横向杆件", "1200", "", "", "受荷单元高Hsk必须大于0,请重新输入!"},
        {"竖向杆件", "1200", "-300", "1500", "第二受荷单元宽Wsk2不能小于0,请重新输入!"},
        {"竖向杆件", "1200", "1200", "0", "受荷单元高Hsk必须大于0,请重新输入!"},
    };
    for (const auto &c : cases) {
        u.formSet(gj, QStringLiteral("ComboBox1"), QString::fromUtf8(c.member));
        u.formSet(gj, QStringLiteral("TextBox2"), QString::fromUtf8(c.w2));
        u.formSet(gj, QStringLiteral("TextBox3"), QString::fromUtf8(c.w3));
        u.formSet(gj, QStringLiteral("TextBox4"), QString::fromUtf8(c.w4));
        u.formClick(gj, QStringLiteral("Button5"));
        main->showGjForm();
        EXPECT_TRUE(control<QPlainTextEdit>("gjForm", "TextBox15")->toPlainText().isEmpty()) << c.message;
        EXPECT_TRUE(checkAndPrint().isEmpty()) << c.message;
        const QString refusal = QStringLiteral("msgbox 系统提示 | ") + QString::fromUtf8(c.message) + QStringLiteral(" -> OK");
        EXPECT_EQ(u.transcript().filter(QStringLiteral("msgbox")), QStringList{refusal}) << u.transcript().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(output->isEnabled()) << c.message;
        // Neither the pre-selection nor the check saved the refused dimensions.
        EXPECT_EQ(fx::ReadIni(ini, QStringLiteral("gj"), QStringLiteral("te4")), QStringLiteral("1500")) << c.message;
    }

    // At the edge: the first unit as high as the window (Hsk2 = 0).
    u.formSet(gj, QStringLiteral("ComboBox1"), QStringLiteral("横向杆件"));
    u.formSet(gj, QStringLiteral("TextBox2"), QStringLiteral("1200"));
    u.formSet(gj, QStringLiteral("TextBox3"), QStringLiteral("1000"));
    u.formSet(gj, QStringLiteral("TextBox4"), QStringLiteral("1000"));
    const QStringList doc = checkAndPrint();
    EXPECT_TRUE(doc.contains(QStringLiteral("   Hsk2:受力构件第二受荷单元高:0.000(m)"))) << doc.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("   杆件抗剪强度可以满足!")));
    EXPECT_TRUE(doc.filter(QStringLiteral("=-")).isEmpty()) << doc.filter(QStringLiteral("=-")).join(QLatin1Char('\n')).toStdString();
}

// The working windows at their first showing and at rest: the toolbar has
// pictures; regions come in the table's (the load code's) order; the ground
// class notes and the results show whole, a result line unbroken; the
// section values have their units beside them; the calculation windows may
// be made larger, their result boxes taking the room. Pictures of each in
// the test folder.
TEST_F(FormsTest, WindowsShowTheirTextsWhole)
{
    auto *bar = main->findChild<QToolBar *>(QStringLiteral("Toolbar1"));
    ASSERT_TRUE(bar);
    for (QAction *a : bar->actions())
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    main->resize(1280, 800);

    main->toolbarClick(1);
    QStringList inTable;
    {
        fx::db::Connection c = fx::db::Connection::open(folder + QStringLiteral("/mdb"), QStringLiteral("jscs.mdb"));
        QSqlQuery q = c.query(QStringLiteral("select station from cs order by rowid"));
        while (q.next())
            if (!inTable.contains(q.value(0).toString()))
                inTable << q.value(0).toString();
    }
    auto *regions = control<QComboBox>("winForm", "ComboBox1");
    QStringList listed;
    for (int i = 0; i < regions->count(); ++i)
        listed << regions->itemText(i);
    EXPECT_EQ(listed, inTable);
    EXPECT_EQ(listed.mid(0, 4), (QStringList{QStringLiteral("北京"), QStringLiteral("天津"), QStringLiteral("上海"), QStringLiteral("重庆")}));
    for (const char *note : {"Label5", "Label6", "Label7", "Label8"}) {
        QLabel *lb = control<QLabel>("winForm", note);
        EXPECT_LE(lb->heightForWidth(lb->width()), lb->height()) << note;
    }
    EXPECT_TRUE(control<QLabel>("winForm", "Label8")->text().endsWith(QStringLiteral("城市市区")));

    queueInputs();
    s.ui.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox4"), QStringLiteral("中空玻璃"));
    s.ui.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox7"), QStringLiteral("普通玻璃"));
    s.ui.formSet(QStringLiteral("winForm"), QStringLiteral("ComboBox8"), QStringLiteral("6"));
    s.ui.formClick(QStringLiteral("winForm"), QStringLiteral("Command1"));
    main->toolbarClick(1);
    QCoreApplication::processEvents();
    auto *result = control<QPlainTextEdit>("winForm", "TextBox6");
    EXPECT_EQ(result->toPlainText().count(QLatin1Char('\n')), 4);
    EXPECT_EQ(result->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(result->horizontalScrollBar()->maximum(), 0); // every line shows whole
    main->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_winform.png"));

    // Made larger by the user: the result box takes the room, the buttons keep to the corner.
    QWidget *win = form("winForm");
    QWidget *frame = win->parentWidget();
    auto *calc = control<QPushButton>("winForm", "Command1");
    const QSize box = result->size();
    const QPoint button = calc->pos();
    EXPECT_LT(frame->minimumWidth(), frame->maximumWidth());
    frame->resize(frame->size() + QSize(120, 90));
    QCoreApplication::processEvents();
    EXPECT_EQ(result->size(), box + QSize(120, 90));
    EXPECT_EQ(calc->pos(), button + QPoint(120, 90));
    frame->resize(frame->minimumSize());

    main->toolbarClick(2);
    QCoreApplication::processEvents();
    const struct {
        const char *form;
        int box;
        const char *unit;
    } units[] = {{"xcForm", 1, "N/mm²"}, {"xcForm", 3, "cm²"}, {"xcForm", 4, "mm"}, {"xcForm", 5, "cm⁴"}, {"xcForm", 14, "cm³"},
                 {"xcForm", 15, "N/mm²"}, {"gjForm", 6, "N/mm²"}, {"gjForm", 7, "mm"}, {"gjForm", 9, "cm⁴"}, {"gjForm", 13, "cm³"},
                 {"gjForm", 14, "cm²"}};
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            main->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_xcform.png"));
            main->showGjForm();
            QCoreApplication::processEvents();
            main->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_gjform.png"));
        }
        for (const auto &u : units) {
            if ((pass == 0) != (QLatin1String(u.form) == QLatin1String("xcForm")))
                continue;
            QWidget *f = form(u.form);
            auto *box = f->findChild<QLineEdit *>(QStringLiteral("TextBox%1").arg(u.box));
            auto *unit = f->findChild<QLabel *>(QStringLiteral("Unit%1").arg(u.box));
            ASSERT_TRUE(box && unit) << u.form << " " << u.box;
            EXPECT_EQ(unit->text(), QString::fromUtf8(u.unit)) << u.form << " " << u.box;
            EXPECT_GT(unit->x(), box->geometry().right());
            EXPECT_GE(unit->width(), unit->sizeHint().width());
            // Nothing of the frame lies under the unit.
            for (QWidget *other : box->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (other == unit || !other->isVisible())
                    continue;
                EXPECT_FALSE(other->geometry().intersects(unit->geometry()))
                    << u.form << " " << u.box << " " << other->objectName().toStdString();
            }
            EXPECT_LE(unit->geometry().right(), box->parentWidget()->width());
        }
    }
    // The profile library keeps its size; the member form may grow.
    EXPECT_EQ(form("xcForm")->parentWidget()->minimumSize(), form("xcForm")->parentWidget()->maximumSize());
    EXPECT_LT(form("gjForm")->parentWidget()->minimumWidth(), form("gjForm")->parentWidget()->maximumWidth());
}

} // namespace

// A 60 × 40 × 2 tube with a 20 × 10 bar in its chamber, drawn with ezdxf,
// through "型材计算" → "杆件校核" → "结果输出": the pick dialog offers the tube,
// the bar and (the outer outline read as a border) the chamber less the bar;
// the tube picked is measured and checked, and the document fails it.
// By hand: tube A = 384 mm², Ix = 102272 mm⁴, Wx = Ix / 20 mm = 5.114 cm³.
// Wk 1.704, Wsk1 = Wsk2 = 1 m, Hsk = 1.5 m: qsk = 1.704 × 1 / 2 = 0.852,
// Mw1 = 0.852 × 1.5² × (3 − 4 × 0.5² / 1.5²) / 24 = 0.204125 → 0.204, Mw =
// 0.408 kN·m, σ = 1.4 × 0.408 × 10³ / 5.114 = 111.693 > 85.4. The chamber
// less the bar (Ix 216061.333 mm⁴, Wx 12.003 cm³) would give 47.588 and pass.
TEST_F(FormsTest, ATubeWithABarInItsChamberIsCheckedAsTheTube)
{
    const QString drawing = path(QStringLiteral("tube_bar.dxf"));
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
def rect(x0, y0, x1, y1):
    msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)
rect(100, 100, 160, 140); rect(102, 102, 158, 138); rect(120, 115, 140, 125)
doc.saveas(sys.argv[1])
)PY"), {drawing});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    openVerticalMember(QStringLiteral("1000"), QStringLiteral("1000"), QStringLiteral("1500"));
    auto &u = s.ui;
    const QString gj = QStringLiteral("gjForm");

    QStringList items;
    int shown = 0;
    OnDialogShown look([&](QDialog *d) {
        auto *dlg = qobject_cast<PickSectionDialog *>(d);
        if (!dlg)
            return;
        ++shown;
        auto *c = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
        items = itemTexts(c);
        EXPECT_EQ(c->currentIndex(), -1); // nothing chosen for the user
        EXPECT_FALSE(d->findChild<QPushButton *>(QStringLiteral("btnOK"))->isEnabled());
        // A click on the tube's wall picks the tube, one in the chamber the
        // chamber, one on the bar the bar.
        SectionPreview *p = dlg->preview();
        int wall = -1, chamber = -1, bar = -1;
        for (int x = 0; x < p->width(); ++x) {
            const int at = p->sectionAt(QPointF(x, p->height() / 2.0));
            if (at == 0 && wall < 0)
                wall = x;
            if (at == 2 && chamber < 0)
                chamber = x;
            if (at == 1 && bar < 0)
                bar = x;
        }
        EXPECT_GE(wall, 0);
        EXPECT_GT(chamber, wall);
        EXPECT_GT(bar, chamber);
        d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_tube_bar.png"));
        c->setCurrentIndex(0);
    });
    measureOnMemberForm(drawing);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(items, (QStringList{QStringLiteral("截面 1  60×40  面积 384  (按 60×40 为型材外壁)"),
                                  QStringLiteral("截面 2  20×10  面积 200  (按 60×40 为型材外壁或双线图框)"),
                                  QStringLiteral("截面 3  56×36  面积 1816  (按 60×40 为单线图框)")}));
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox14")->text(), QStringLiteral("3.84"));
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox8")->text(), QStringLiteral("10.227"));
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox10")->text(), QStringLiteral("5.114"));
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox11")->text(), QStringLiteral("5.114"));

    // The picture shades the area measured: the wall, not the chamber or the bar.
    QFile pictureFile(scratchPath(QStringLiteral("xc.wmf")));
    ASSERT_TRUE(pictureFile.open(QIODevice::ReadOnly));
    const QByteArray pictureBytes = pictureFile.readAll();
    const QImage picture = QImage::fromData(pictureBytes);
    ASSERT_EQ(picture.size(), QSize(592, 432));
    picture.save(QStringLiteral(FX_TEST_TMP "/sashmill_tube_bar_picture.png"));
    // The window: 60 × 60 high (40 + 2 × 10), scale 432 / 60 = 7.2 px/mm,
    // centred on (130, 120): the wall at x = 101 mm, the chamber at 110, the bar at 130.
    auto pixel = [&](double x, double y) { return QColor(picture.pixel(int(296 + (x - 130) * 7.2), int(216 - (y - 120) * 7.2))); };
    EXPECT_LT(pixel(101, 120).lightness(), 240);
    EXPECT_EQ(pixel(110, 120), QColor(Qt::white));
    EXPECT_EQ(pixel(130, 120), QColor(Qt::white));

    pub().Wk = 1.704;
    u.clearTranscript();
    u.formClick(gj, QStringLiteral("Button2"));
    u.formClick(gj, QStringLiteral("Button3"));
    main->showGjForm();
    const QStringList opened = u.transcript().filter(QStringLiteral("open-document "));
    ASSERT_EQ(opened.size(), 1) << u.transcript().join(QLatin1Char('\n')).toStdString();
    const QStringList doc = documentLines(opened[0].mid(QStringLiteral("open-document ").size()));
    const QString all = doc.join(QLatin1Char('\n'));
    EXPECT_TRUE(doc.contains(QStringLiteral("   选用型材号:实测截面 tube_bar.dxf 截面 1"))) << all.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("   型材截面积:A=3.84cm^2"))) << all.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("     =1.4×0.408×10^3/5.114"))) << all.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("   σ=111.693＞fa=85.400"))) << all.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("   杆件强度不能满足!"))) << all.toStdString();
    EXPECT_TRUE(doc.filter(QStringLiteral("杆件强度满足!")).isEmpty());
    EXPECT_EQ(doc.filter(QStringLiteral("picture ")), QStringList{md5Line(pictureBytes)});
}

// The road with a suction coefficient on a first use (neither minimum option
// set): 南京 (400 Pa), class A at 34 m, a single 6 mm 普通玻璃 pane 1200 × 1500,
// a 60×40×2 tube drawn by ezdxf measured on the member form, a mullion 1400 long between units 1000 and 1200 wide. μs -1.5
// and +1.5 give the same glass and member chapters, both failing; the wind
// chapter keeps the sign and says the checks take the magnitude. By hand:
// μf = 0.387 × 3.4^-0.12 = 0.334, βgz = 0.92 × 1.668 = 1.535, μz = 1.379 ×
// 3.4^0.24 = 1.850, Wk = 1.535 × 1.850 × 1.5 × 0.4 = 1.704, W = 2.386.
// Glass: θ = 1.704e-3 × 1200⁴ / (72000 × 6⁴) = 37.8667, η = 0.92 − 0.08 ×
// 17.8667 / 20 = 0.85, σwk = 6 × 0.0628 × 1704 × 1200² × 0.85 / 6² / 10⁶ =
// 21.830, σ = 30.562 > 28; df = 0.00603 × 1704 × 1200⁴ × 0.85 / 1350000.002
// / 10⁶ = 13.42 ≤ 20. Member (Wx = 5.114 cm³): qsk1 = 0.852, Mw1 = 0.852 ×
// 1.4² × (3 − 4 × 0.5² / 1.4²) / 24 = 0.173; qsk2 = 1.022, Mw2 = 1.022 × 1.4²
// × (3 − 4 × 0.6² / 1.4²) / 24 = 0.189; σ = 1.4 × 0.362 × 10³ / 5.114 =
// 99.101 > 85.4. Then Hsk typed "1,800" (read as 1 mm before, σ 0.000):
// Mw1 = 0.852 × 3.24 × (3 − 1 / 3.24) / 24 = 0.310, Mw2 = 1.022 × 3.24 ×
// (3 − 1.44 / 3.24) / 24 = 0.353, σ = 1.4 × 0.663 × 10³ / 5.114 = 181.502.
TEST_F(FormsTest, SuctionIsCheckedAsPressureAndBoxesAsTyped)
{
    auto &u = s.ui;
    const QString win = QStringLiteral("winForm"), gj = QStringLiteral("gjForm");
    const auto calculate = [&](const QString &shape) {
        main->toolbarClick(1);
        for (const auto &[control, value] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"ComboBox1", "江苏"}, {"ComboBox3", "A类"}, {"TextBox3", "34"}, {"ComboBox4", "单层玻璃"},
                 {"TextBox4", "1,200"}, {"TextBox5", "1500"}, {"ComboBox5", "普通玻璃"}, {"ComboBox6", "6"}})
            u.formSet(win, QString::fromUtf8(control), QString::fromUtf8(value));
        u.formSet(win, QStringLiteral("TextBox2"), shape);
        u.formClick(win, QStringLiteral("Command1"));
        main->toolbarClick(1);
        const QString box = control<QPlainTextEdit>("winForm", "TextBox6")->toPlainText();
        u.formClick(win, QStringLiteral("Command2"));
        main->toolbarClick(1);
        settle();
        return box;
    };
    ASSERT_FALSE(control<QRadioButton>("winForm", "RadioButton1"));
    const QString glassLines = QStringLiteral("玻璃最大应力设计值σ=30.562N/mm^2＞ｆg=28N/mm^2强度不满足要求!\n"
                                              "玻璃的最大挠度df=13.42mm,小于或等于玻璃短边边长的1/60:20mm玻璃的挠度满足!");
    EXPECT_EQ(calculate(QStringLiteral("-1.5")), QStringLiteral("风荷载的标准值:-1.704kN/m^2\n风荷载的设计值:-2.386kN/m^2\n") + glassLines);
    EXPECT_DOUBLE_EQ(pub().Wk, -1.704);
    // The tube measured, the mullion entered with the length as typed.
    main->showGjForm();
    u.formSet(gj, QStringLiteral("ComboBox1"), QStringLiteral("竖向杆件"));
    u.formSet(gj, QStringLiteral("TextBox2"), QStringLiteral("1000"));
    u.formSet(gj, QStringLiteral("TextBox3"), QStringLiteral("1,200"));
    u.formSet(gj, QStringLiteral("TextBox4"), QStringLiteral("1400"));
    const QString drawing = path(QStringLiteral("tube.dxf"));
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
msp.add_lwpolyline([(100, 100), (160, 100), (160, 140), (100, 140)], close=True)
msp.add_lwpolyline([(102, 102), (158, 102), (158, 138), (102, 138)], close=True)
doc.saveas(sys.argv[1])
)PY"), {drawing});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    {
        OnDialogShown pickTube(pickFirst); // the tube, its chamber offered beside it
        measureOnMemberForm(drawing);
    }
    ASSERT_EQ(control<QLineEdit>("gjForm", "TextBox10")->text(), QStringLiteral("5.114"));
    const QStringList suction = checkAndPrint();
    const QString all = suction.join(QLatin1Char('\n'));
    for (const char *line : {"   μs: 风荷载体型系数:μs=-1.5", "          =1.535×1.850×-1.5×0.4", "          =-1.704kN/m^2",
                             "       Wk为负值(风吸力),玻璃和杆件按其绝对值1.704kN/m^2校核", "    =-2.386kN/m^2",
                             "     =1704×1200^4/(72000×6^4)/1000000", "   玻璃最大应力设计值σ=30.562N/mm^2＞ｆg=28N/mm^2",
                             "     =13.42mm", "   Wk:风荷载标准值:1.704kN/m^2", "      =0.173kN·m", "      =0.189kN·m",
                             "     =1.4×0.362×10^3/5.114", "   σ=99.101＞fa=85.400", "   杆件强度不能满足!"})
        EXPECT_TRUE(suction.contains(QString::fromUtf8(line))) << line << "\n" << all.toStdString();
    EXPECT_TRUE(suction.filter(QStringLiteral("满足")).filter(QStringLiteral("=-")).isEmpty()) << all.toStdString();

    // +1.5: the same glass and member chapters.
    EXPECT_EQ(calculate(QStringLiteral("1.5")), QStringLiteral("风荷载的标准值:1.704kN/m^2\n风荷载的设计值:2.386kN/m^2\n") + glassLines);
    main->showGjForm();
    const QStringList pressure = checkAndPrint();
    const auto from = [](const QStringList &doc) { return doc.mid(doc.indexOf(QStringLiteral("二、玻璃的选用与校核"))); };
    ASSERT_GT(pressure.indexOf(QStringLiteral("二、玻璃的选用与校核")), 0) << pressure.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(from(suction), from(pressure));
    EXPECT_TRUE(pressure.filter(QStringLiteral("风吸力")).isEmpty());

    // The length typed with a thousands separator.
    u.formSet(gj, QStringLiteral("TextBox4"), QStringLiteral("1,800"));
    const QStringList longer = checkAndPrint();
    for (const char *line : {"   Hsk:受力构件受荷单元高:1.800(m)", "      =0.310kN·m", "      =0.353kN·m", "   σ=181.502＞fa=85.400"})
        EXPECT_TRUE(longer.contains(QString::fromUtf8(line))) << line << "\n" << longer.join(QLatin1Char('\n')).toStdString();
}

namespace {

// A point of the preview whose click picks the section (and, when hole is
// not -1, lies in that section's hole); a null point when there is none.
QPoint previewPoint(SectionPreview *p, int section, int hole = -1)
{
    for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x)
            if (p->sectionAt(QPointF(x, y)) == section && (hole < 0 || p->holeAt(QPointF(x, y)) == hole))
                return QPoint(x, y);
    return {};
}

void click(QWidget *w, const QPoint &at)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

} // namespace

// A 420 × 297 sheet whose title block (a closed outline with divider lines
// and texts) sits in the border's corner, with the tube's dimension lines
// (exploded) and a 60 × 40 × 2 tube in the middle, through "型材计算" →
// "杆件校核" → "结果输出": the tube is offered (the border read as one
// line), and so is its chamber (the border read as a profile's wall); a
// click in the chamber says it picks the chamber, not the tube around it,
// a click on the tube's wall picks the tube.
// The tube picked fails. By hand: Wx = 102272 / 20 / 1000 = 5.114 cm³;
// Wk 1.704, Hsk 1.5 m, Wsk1 1.2 m: qsk1 = 1.704 × 1.2 / 2 = 1.022,
// Mw1 = 1.022 × 1.5² × (3 − 4 × 0.6² / 1.5²) / 24 = 0.226; Wsk2 0.6 m:
// qsk2 = 0.511, Mw2 = 0.511 × 2.25 × (3 − 4 × 0.3² / 2.25) / 24 = 0.136;
// Mw = 0.362, σ = 1.4 × 0.362 × 10³ / 5.114 = 99.101 > 85.4 (the chamber,
// Wx = 217728 / 18 / 1000 = 12.096, would give 41.898 and pass).
TEST_F(FormsTest, ATubeInASheetWithATitleBlockIsOfferedAndChecked)
{
    const QString drawing = path(QStringLiteral("sheet.dxf"));
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
doc = ezdxf.new("R2000", units=4, setup=True)
msp = doc.modelspace()
def rect(x0, y0, x1, y1):
    msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)
rect(0, 0, 420, 297)
rect(240, 0, 420, 56)
msp.add_line((240, 18), (420, 18)); msp.add_line((240, 37), (420, 37)); msp.add_line((290, 0), (290, 56))
msp.add_text("设计", dxfattribs={"height": 3.5}).set_placement((245, 5))
msp.add_text("方管 60x40x2", dxfattribs={"height": 5}).set_placement((300, 42))
rect(100, 100, 160, 140); rect(102, 102, 158, 138)
for d in (msp.add_linear_dim(base=(100, 85), p1=(100, 100), p2=(160, 100)),
          msp.add_linear_dim(base=(185, 100), p1=(160, 100), p2=(160, 140), angle=90)):
    d.render()
    d.dimension.explode()
doc.saveas(sys.argv[1])
)PY"), {drawing});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    openVerticalMember(QStringLiteral("1200"), QStringLiteral("600"), QStringLiteral("1500"));

    QStringList items;
    QString openLines, chamberClick, wallClick, listPick;
    OnDialogShown look([&](QDialog *d) {
        auto *dlg = qobject_cast<PickSectionDialog *>(d);
        if (!dlg)
            return;
        auto *c = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
        items = itemTexts(c);
        openLines = d->findChild<QLabel *>(QStringLiteral("Label4"))->text();
        auto *picked = d->findChild<QLabel *>(QStringLiteral("Label5"));
        const QPoint inChamber = previewPoint(dlg->preview(), 1, 2);
        ASSERT_FALSE(inChamber.isNull());
        click(dlg->preview(), inChamber);
        chamberClick = picked->text();
        d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_title_block_chamber.png"));
        const QPoint onWall = previewPoint(dlg->preview(), 2);
        ASSERT_FALSE(onWall.isNull());
        click(dlg->preview(), onWall);
        wallClick = picked->text();
        c->setCurrentIndex(2);
        listPick = picked->text();
        d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_title_block.png"));
    });
    measureOnMemberForm(drawing);
    // The sheet less the title block and the tube: 124740 − 10080 − 2400 = 112260.
    EXPECT_EQ(items, (QStringList{QStringLiteral("截面 1  420×297  面积 112260  (按 420×297 为型材外壁)"),
                                  QStringLiteral("截面 2  56×36  面积 2016  (按 420×297 为型材外壁)"),
                                  QStringLiteral("截面 3  60×40  面积 384  (按 420×297 为单线图框)"),
                                  QStringLiteral("截面 4  180×56  面积 10080  (按 420×297 为单线图框)")}));
    // Three divider lines, and of each dimension three lines and two ticks
    // (placed as blocks).
    EXPECT_EQ(openLines, QStringLiteral("图中有 13 条未闭合的线未计入截面。"));
    EXPECT_EQ(chamberClick, QStringLiteral("已选截面 2: 56×36  面积 2016  (按 420×297 为型材外壁)\n"
                                           "单击处是截面 2(56×36),在截面 3(60×40)的孔内。要计算截面 2,请按“确 定”;"
                                           "要计算截面 3,请单击它的壁或在列表中选择。"));
    EXPECT_EQ(wallClick, QStringLiteral("已选截面 3: 60×40  面积 384  (按 420×297 为单线图框)"));
    EXPECT_EQ(listPick, wallClick);
    expectTubeCheckedAndFailed(QStringLiteral("sheet.dxf 截面 3"));
}

// Solid profiles alone in a single 420 × 297 sheet border, with and without
// a title block, drawn as a closed polyline, as lines, as a block and as an
// array of blocks, through "型材计算" → "杆件校核" → "结果输出": the border
// reads two ways, so the pick shows the sheet and the profile (and the
// title block), nothing chosen; the profile picked is measured and fails.
// The sheet was the one section, measured without a pick and certified
// ("σ=0.113≤fa=85.400"). Wk 1.704, Hsk 1.5 m, Wsk 1.2 and 0.6 m: Mw =
// 0.362 kN·m (as for the tube above), σ = 1.4 × 0.362 × 10³ / Wx, Wx the
// smaller of Wx1, Wx2 (mm, parallel-axis theorem):
//   angle 40 × 30 × 4 (the long leg below): A = 160 + 104 = 264, centroid
//     (12.909, 7.909), Ixx = 20253.8, Iyy = 41893.8, Ixy = −17018.2; its
//     first principal axis lies at 61.2° (more than 30°), so Ix is the
//     smaller principal moment, (Ixx + Iyy)/2 − √(((Ixx − Iyy)/2)² + Ixy²)
//     = 10907.2 = 1.091 cm⁴; Wx1 = 10907.2 / 22.091 = 0.494 cm³, Wx2 =
//     10907.2 / 7.909 = 1.379; σ = 506.8 / 0.494 = 1025.911;
//   T 40 × 40 × 4 (flange on top): A = 160 + 144 = 304, cy = (160 · 38 +
//     144 · 18) / 304 = 28.526, Ix = 40 · 4³/12 + 160 · 9.474² + 4 · 36³/12
//     + 144 · 10.526² = 46081.1 = 4.608 cm⁴, Wx1 = 46081.1 / 11.474 = 4.016,
//     Wx2 = 46081.1 / 28.526 = 1.615; σ = 506.8 / 1.615 = 313.808;
//   flat bar 50 × 10: A = 500, Ix = 50 · 10³/12 = 4166.7 = 0.417 cm⁴,
//     Wx = 4166.7 / 5 = 0.833; σ = 506.8 / 0.833 = 608.403.
TEST_F(FormsTest, SolidProfilesInASheetAreOfferedAndChecked)
{
    // The profile's figures, and the drawings of it (solids_in_a_sheet.py:
    // style and whether the sheet has a title block).
    const struct {
        const char *name;
        int area; // mm²
        const char *size, *areaBox, *ix, *wx1, *wx2, *sigma;
        std::vector<std::pair<const char *, int>> drawings;
    } profiles[] = {
        {"angle", 264, "40×30", "2.64", "1.091", "0.494", "1.379", "1025.911", {{"polyline", 0}, {"lines", 1}, {"block", 1}}},
        {"tee", 304, "40×40", "3.04", "4.608", "4.016", "1.615", "313.808", {{"polyline", 1}, {"lines", 0}, {"block", 0}}},
        {"flat", 500, "50×10", "5", "0.417", "0.833", "0.833", "608.403", {{"polyline", 0}, {"lines", 1}, {"blocks", 1}}},
    };
    QStringList names;
    for (const auto &p : profiles)
        for (const auto &[style, title] : p.drawings)
            names << QStringLiteral("%1_%2_%3").arg(QLatin1String(p.name), QLatin1String(style)).arg(title);
    const QString dir = drawSolids(QStringLiteral("solids"), names);
    ASSERT_FALSE(dir.isEmpty());
    openVerticalMember(QStringLiteral("1200"), QStringLiteral("600"), QStringLiteral("1500"));
    for (const auto &p : profiles)
        for (const auto &[style, title] : p.drawings) {
            const QString file = QStringLiteral("%1_%2_%3").arg(QLatin1String(p.name), QLatin1String(style)).arg(title);
            SCOPED_TRACE(file.toStdString());
            QStringList items;
            int chosen = -2;
            {
                OnDialogShown look([&](QDialog *d) {
                    auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
                    if (!list)
                        return;
                    items = itemTexts(list);
                    chosen = list->currentIndex();
                    list->setCurrentIndex(1);
                    d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_solid_%1.png").arg(file));
                });
                s.ui.clearTranscript();
                measureOnMemberForm(dir + QLatin1Char('/') + file + QStringLiteral(".dxf"));
            }
            // The sheet less the profile and the title block (180 × 56), the
            // profile, the title block.
            // The flat bar as an array of five 10 × 10 squares is joined
            // from them, each offered on its own too (sections 4 to 8).
            const int sheet = 420 * 297 - p.area - (title ? 180 * 56 : 0);
            const bool blocks = QLatin1String(style) == QLatin1String("blocks");
            QStringList expected{QStringLiteral("截面 1  420×297  面积 %1  (按 420×297 为型材外壁)").arg(sheet),
                                 QStringLiteral("截面 2  %1  面积 %2  (按 420×297 为单线图框%3)")
                                     .arg(QString::fromUtf8(p.size))
                                     .arg(p.area)
                                     .arg(blocks ? QStringLiteral(",由截面 4 至 8 拼成") : QString())};
            if (title)
                expected << QStringLiteral("截面 3  180×56  面积 10080  (按 420×297 为单线图框)");
            for (int k = 4; blocks && k <= 8; ++k)
                expected << QStringLiteral("截面 %1  10×10  面积 100  (按 420×297 为单线图框,截面 2 的一部分)").arg(k);
            EXPECT_EQ(items, expected);
            EXPECT_EQ(chosen, -1); // nothing chosen for the user
            EXPECT_TRUE(s.ui.transcript().filter(QStringLiteral("msgbox")).isEmpty()) << s.ui.transcript().join('\n').toStdString();
            const QStringList doc = expectMeasuredAndFailed(p.areaBox, p.ix, p.wx1, p.wx2, p.sigma);
            EXPECT_TRUE(doc.contains(QStringLiteral("   选用型材号:实测截面 %1.dxf 截面 2").arg(file))) << doc.join('\n').toStdString();
        }
}

// The 60 × 40 × 2 tube drawn as lines with one 10 mm line 10 km away (it
// read as a solid 60 × 40, A 24 cm², Wx 16 cm³, measured at once): the pick
// offers the tube and its chamber, the tube visible in the preview, and the
// tube picked is checked and fails (σ 99.101, worked by hand above).
TEST_F(FormsTest, ATubeWithAFarStrayLineIsTheTube)
{
    const QString drawing = path(QStringLiteral("far_line.dxf"));
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
for x0, y0, x1, y1 in ((100, 100, 160, 140), (102, 102, 158, 138)):
    for a, b in (((x0, y0), (x1, y0)), ((x1, y0), (x1, y1)), ((x1, y1), (x0, y1)), ((x0, y1), (x0, y0))):
        msp.add_line(a, b)
msp.add_line((10000100, 100), (10000110, 100))
doc.saveas(sys.argv[1])
)PY"), {drawing});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    openVerticalMember(QStringLiteral("1200"), QStringLiteral("600"), QStringLiteral("1500"));
    QStringList items;
    QString red = QStringLiteral("none");
    bool seen = false;
    {
        OnDialogShown look([&](QDialog *d) {
            auto *dlg = qobject_cast<PickSectionDialog *>(d);
            if (!dlg)
                return;
            items = itemTexts(d->findChild<QComboBox *>(QStringLiteral("cboSection")));
            if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label2")))
                red = l->text();
            const QPoint onWall = previewPoint(dlg->preview(), 0);
            seen = !onWall.isNull();
            if (seen)
                click(dlg->preview(), onWall);
            d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_far_line.png"));
        });
        measureOnMemberForm(drawing);
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("截面 1  60×40  面积 384  (按 60×40 为型材外壁)"),
                                  QStringLiteral("截面 2  56×36  面积 2016  (按 60×40 为单线图框)")}));
    EXPECT_EQ(red, QStringLiteral("none"));
    EXPECT_TRUE(seen) << "the tube is too small to click in the preview";
    expectTubeCheckedAndFailed(QStringLiteral("far_line.dxf 截面 1"));
}

// The tube with a leader bent at a shoulder and an L-shaped centre mark drawn
// across it: they enclose an area across their openings but do not nearly
// close, so no section is said to hold a profile drawn open ("截面 1 的实体上
// 有一条未闭合的线(缺口 …)" flagged the tube); the pick shows the tube's two
// readings with no red warning, and the tube is measured with no notice.
TEST_F(FormsTest, ABentLeaderAcrossTheTubeRaisesNoWarning)
{
    const QString drawing = path(QStringLiteral("leader.dxf"));
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
msp.add_lwpolyline([(100, 100), (160, 100), (160, 140), (100, 140)], close=True)
msp.add_lwpolyline([(102, 102), (158, 102), (158, 138), (102, 138)], close=True)
msp.add_lwpolyline([(130, 101), (200, 170), (240, 170)])
msp.add_line((80, 120), (130, 120)); msp.add_line((130, 120), (130, 160))
msp.add_text("60x40x2", dxfattribs={"height": 5}).set_placement((205, 172))
doc.saveas(sys.argv[1])
)PY"), {drawing});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    main->toolbarClick(2);
    QStringList items;
    QString red = QStringLiteral("none"), open;
    {
        OnDialogShown look([&](QDialog *d) {
            auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
            if (!list)
                return;
            items = itemTexts(list);
            if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label2")))
                red = l->text();
            if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label4")))
                open = l->text();
            list->setCurrentIndex(0);
            d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_leader.png"));
        });
        s.ui.clearTranscript();
        s.ui.answer(drawing);
        s.ui.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnOK"));
        s.ui.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
        main->toolbarClick(2);
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("截面 1  60×40  面积 384  (按 60×40 为型材外壁)"),
                                  QStringLiteral("截面 2  56×36  面积 2016  (按 60×40 为单线图框)")}));
    EXPECT_EQ(red, QStringLiteral("none"));
    EXPECT_EQ(open, QStringLiteral("图中有 2 条未闭合的线未计入截面。"));
    EXPECT_TRUE(s.ui.transcript().filter(QStringLiteral("msgbox")).isEmpty()) << s.ui.transcript().join('\n').toStdString();
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("3.84"));
}

// The 60 × 40 × 2 tube placed as a block, through "型材计算" → "杆件校核" →
// "结果输出": alone, in a 420 × 297 sheet with a title block in its corner,
// drawn at half size and scaled 2, drawn standing and turned 90°, mirrored,
// inside another block, and arrayed in two columns. Each offers the tube
// and its chamber (the outline read as a border line), gives the tube's
// figures and fails it; by hand (as for the tube drawn in a sheet above):
// A 3.84 cm², Ix 10.227 cm⁴, Wx = 102272 / 20 / 1000 = 5.114 cm³; Wk 1.704,
// Hsk 1.5 m, Wsk 1.2 and 0.6 m: Mw = 0.226 + 0.136 = 0.362 kN·m, σ = 1.4 ×
// 0.362 × 10³ / 5.114 = 99.101 > 85.4. (The block was passed over: alone the
// drawing was refused, in the sheet the sheet was certified, σ=0.113.)
TEST_F(FormsTest, AProfilePlacedAsABlockIsMeasuredAndChecked)
{
    const QString dir = path(QStringLiteral("blocks"));
    QDir().mkpath(dir);
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
folder = sys.argv[1]
def rect(space, x0, y0, x1, y1):
    space.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)
def new():
    doc = ezdxf.new("R2000", units=4)
    tube = doc.blocks.new("方管60x40x2")
    rect(tube, 0, 0, 60, 40); rect(tube, 2, 2, 58, 38)
    half = doc.blocks.new("HALF")
    rect(half, 0, 0, 30, 20); rect(half, 1, 1, 29, 19)
    standing = doc.blocks.new("STANDING")
    rect(standing, 0, 0, 40, 60); rect(standing, 2, 2, 38, 58)
    doc.blocks.new("PROFILE").add_blockref("方管60x40x2", (10, 10))
    return doc
def sheet(msp):
    rect(msp, 0, 0, 420, 297)
    rect(msp, 240, 0, 420, 56)
    msp.add_line((240, 18), (420, 18)); msp.add_line((240, 37), (420, 37)); msp.add_line((290, 0), (290, 56))
    msp.add_text("设计", dxfattribs={"height": 3.5}).set_placement((245, 5))
    msp.add_text("方管 60x40x2", dxfattribs={"height": 5}).set_placement((300, 42))
cases = {
    "alone": lambda msp: msp.add_blockref("方管60x40x2", (100, 100)),
    "sheet": lambda msp: (sheet(msp), msp.add_blockref("方管60x40x2", (100, 100))),
    "scaled": lambda msp: msp.add_blockref("HALF", (100, 100), dxfattribs={"xscale": 2, "yscale": 2}),
    "turned": lambda msp: msp.add_blockref("STANDING", (200, 100), dxfattribs={"rotation": 90}),
    "mirrored": lambda msp: msp.add_blockref("方管60x40x2", (160, 100), dxfattribs={"xscale": -1}),
    "nested": lambda msp: msp.add_blockref("PROFILE", (90, 90)),
    "arrayed": lambda msp: msp.add_blockref("方管60x40x2", (100, 100), dxfattribs={"column_count": 2, "column_spacing": 100}),
}
for name, draw in cases.items():
    doc = new()
    draw(doc.modelspace())
    doc.saveas("%s/%s.dxf" % (folder, name))
# The tube arrayed 100 × 100 times in a block, that block 100 × 100 times.
doc = new()
grid = {"column_count": 100, "row_count": 100, "column_spacing": 100, "row_spacing": 100}
doc.blocks.new("ROW").add_blockref("方管60x40x2", (0, 0), dxfattribs=grid)
doc.blocks.new("FIELD").add_blockref("ROW", (0, 0), dxfattribs=dict(grid, column_spacing=10000, row_spacing=10000))
doc.modelspace().add_blockref("FIELD", (0, 0))
doc.saveas(folder + "/arrays.dxf")
)PY"), {dir});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    openVerticalMember(QStringLiteral("1200"), QStringLiteral("600"), QStringLiteral("1500"));
    const QStringList tube{QStringLiteral("截面 1  60×40  面积 384  (按 60×40 为型材外壁)"),
                           QStringLiteral("截面 2  56×36  面积 2016  (按 60×40 为单线图框)")};
    const struct {
        const char *file;
        QStringList items; // the pick dialog's list
        int pick;
        const char *name; // the section's name in the document
    } cases[] = {
        {"alone", tube, 0, "alone.dxf 截面 1"},
        {"sheet",
         {QStringLiteral("截面 1  420×297  面积 112260  (按 420×297 为型材外壁)"), QStringLiteral("截面 2  56×36  面积 2016  (按 420×297 为型材外壁)"),
          QStringLiteral("截面 3  60×40  面积 384  (按 420×297 为单线图框)"), QStringLiteral("截面 4  180×56  面积 10080  (按 420×297 为单线图框)")},
         2,
         "sheet.dxf 截面 3"},
        {"scaled", tube, 0, "scaled.dxf 截面 1"},
        {"turned", tube, 0, "turned.dxf 截面 1"},
        {"mirrored", tube, 0, "mirrored.dxf 截面 1"},
        {"nested", tube, 0, "nested.dxf 截面 1"},
        {"arrayed",
         {QStringLiteral("截面 1  60×40  面积 384  (按 60×40 为型材外壁)"), QStringLiteral("截面 2  60×40  面积 384  (按 60×40 为型材外壁)"),
          QStringLiteral("截面 3  56×36  面积 2016  (按 60×40 为单线图框)"), QStringLiteral("截面 4  56×36  面积 2016  (按 60×40 为单线图框)")},
         1,
         "arrayed.dxf 截面 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QStringList items;
        {
            OnDialogShown look([&](QDialog *d) {
                auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
                if (!list)
                    return;
                items = itemTexts(list);
                list->setCurrentIndex(c.pick);
                d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_block_%1.png").arg(QLatin1String(c.file)));
            });
            s.ui.clearTranscript();
            measureOnMemberForm(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf"));
        }
        EXPECT_EQ(items, c.items);
        EXPECT_TRUE(s.ui.transcript().filter(QStringLiteral("msgbox")).isEmpty()) << s.ui.transcript().join('\n').toStdString();
        expectTubeCheckedAndFailed(QString::fromUtf8(c.name));
    }

    // 10⁸ tubes from a file of a few kilobytes: refused before they are
    // placed, the form as it was, telling the outlines placed (10⁸ × 2; the
    // references were counted too: 300010001).
    s.ui.clearTranscript();
    measureOnMemberForm(dir + QStringLiteral("/arrays.dxf"));
    const QStringList boxes = s.ui.transcript().filter(QStringLiteral("msgbox"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("msgbox 系统提示 | 图形文件读取失败:图形中的块参照共放置 200000000 个图元,多于可以读入的 100000 个")))
        << boxes[0].toStdString();
    EXPECT_EQ(control<QLineEdit>("gjForm", "TextBox8")->text(), QStringLiteral("10.227"));
}

// Entities the reader passes over that may bound an outline: the tube with
// a hatch in its wall shows the pick dialog although it is one section, the
// dialog and the notice after measuring name the hatch; a profile drawn as an
// ellipse and a spline is refused, naming them.
TEST_F(FormsTest, EntitiesNotReadAreNamedAndShowThePick)
{
    const QString dir = path(QStringLiteral("passed"));
    QDir().mkpath(dir);
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
folder = sys.argv[1]
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
outer = [(100, 100), (160, 100), (160, 140), (100, 140)]
inner = [(102, 102), (158, 102), (158, 138), (102, 138)]
msp.add_lwpolyline(outer, close=True); msp.add_lwpolyline(inner, close=True)
hatch = msp.add_hatch(color=1)
hatch.paths.add_polyline_path(outer, is_closed=True); hatch.paths.add_polyline_path(inner, is_closed=True)
doc.saveas(folder + "/hatched.dxf")
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
msp.add_ellipse((130, 120), major_axis=(30, 0), ratio=0.5)
msp.add_spline([(100, 100), (120, 130), (160, 100)])
doc.saveas(folder + "/curves.dxf")
)PY"), {dir});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    main->toolbarClick(2);
    auto &u = s.ui;
    const QString note = QStringLiteral("图中有未读入的图元:填充图案(HATCH) 1 个。用它们画的轮廓不在读出的截面中;型材的轮廓若是这样画的,"
                                        "请在绘图程序中把它转成多段线后再量取。");
    const auto [items, named] = measureOnLibraryPickingFirst(dir + QStringLiteral("/hatched.dxf"), "Label6", "sashmill_pick_hatched.png");
    EXPECT_EQ(items, (QStringList{QStringLiteral("截面 1  60×40  面积 384  (按 60×40 为型材外壁)"),
                                  QStringLiteral("截面 2  56×36  面积 2016  (按 60×40 为单线图框)")}));
    EXPECT_EQ(named, note);
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("3.84"));
    EXPECT_EQ(u.transcript().filter(QStringLiteral("msgbox")), QStringList{QStringLiteral("msgbox 系统提示 | ") + note + QStringLiteral(" -> OK")});

    u.clearTranscript();
    u.answer(dir + QStringLiteral("/curves.dxf"));
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
    main->toolbarClick(2);
    EXPECT_EQ(u.transcript().filter(QStringLiteral("msgbox")),
              QStringList{QStringLiteral("msgbox 系统提示 | 图形文件中没有封闭的截面轮廓!\\n截面须由闭合的多段线、圆或首尾相接的直线和圆弧围成。\\n"
                                         "图中有未读入的图元:椭圆(ELLIPSE) 1 个、样条曲线(SPLINE) 1 个。用它们画的轮廓不在读出的截面中;"
                                         "型材的轮廓若是这样画的,请在绘图程序中把它转成多段线后再量取。 -> OK")});
}

// A tube whose outer outline is four lines missing a corner, its chamber
// closed, through "型材计算": a gap of 0.05 mm closes (the drawing is 60 mm:
// gaps up to 0.06 close) and the tube is measured, saying where it closed;
// at 0.2 and 1 mm the line stays open and the chamber (with a bar in it, or
// alone) is never measured unseen: the pick dialog shows even for the one
// section, names it in red as lying inside the open line, and names the
// line's opening. A drawing of the open line alone names it in its refusal.
TEST_F(FormsTest, AnOutlineLeftOpenIsNeverMeasuredUnseen)
{
    const QString dir = path(QStringLiteral("open"));
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
for gap, bar, chamber in (("0.05", 1, 1), ("0.2", 1, 1), ("1", 1, 1), ("0.2", 0, 1), ("0.2", 0, 0)):
    doc = ezdxf.new("R2000", units=4)
    msp = doc.modelspace()
    msp.add_line((100, 100), (160, 100)); msp.add_line((160, 100), (160, 140))
    msp.add_line((160, 140), (100 + float(gap), 140)); msp.add_line((100, 140), (100, 100))
    if chamber:
        msp.add_lwpolyline([(102, 102), (158, 102), (158, 138), (102, 138)], close=True)
    if bar:
        msp.add_lwpolyline([(120, 115), (140, 115), (140, 125), (120, 125)], close=True)
    doc.saveas("%s_%s_%d%d.dxf" % (sys.argv[1], gap, bar, chamber))
)PY"), {dir});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    main->toolbarClick(2);
    auto &u = s.ui;
    const QString xc = QStringLiteral("xcForm");
    const QString opening02 = QStringLiteral("缺口 0.2 毫米,在 (100.1, 140) 处"), opening1 = QStringLiteral("缺口 1 毫米,在 (100.5, 140) 处");
    auto inOpen = [](int section, const QString &opening) { return inFigure(section, opening); };
    const struct {
        const char *file;
        QStringList items; // the pick dialog's list, none when it does not show
        QString red;       // its warning
    } cases[] = {
        {"0.05_11",
         {QStringLiteral("截面 1  60×40  面积 384  (按 60×40 为型材外壁)"), QStringLiteral("截面 2  20×10  面积 200  (按 60×40 为型材外壁或双线图框)"),
          QStringLiteral("截面 3  56×36  面积 1816  (按 60×40 为单线图框)")},
         QString()},
        // The chamber reads two ways: its wall around the bar, or its outline
        // a line around the bar; both lie inside the open line.
        {"0.2_11",
         {QStringLiteral("截面 1  56×36  面积 1816  (按 56×36 为型材外壁,在未闭合的线所及范围内)"),
          QStringLiteral("截面 2  20×10  面积 200  (按 56×36 为单线图框,在未闭合的线所及范围内)")},
         inOpen(1, opening02) + QLatin1Char('\n') + inOpen(2, opening02)},
        {"1_11",
         {QStringLiteral("截面 1  56×36  面积 1816  (按 56×36 为型材外壁,在未闭合的线所及范围内)"),
          QStringLiteral("截面 2  20×10  面积 200  (按 56×36 为单线图框,在未闭合的线所及范围内)")},
         inOpen(1, opening1) + QLatin1Char('\n') + inOpen(2, opening1)},
        {"0.2_01", {QStringLiteral("截面 1  56×36  面积 2016  (在未闭合的线所及范围内)")},
         inFigure(1, opening02)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        control<QLineEdit>("xcForm", "TextBox3")->setText(QStringLiteral("kept"));
        QStringList items;
        QString red, open;
        {
            OnDialogShown look([&](QDialog *d) {
                auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
                items = itemTexts(list);
                if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label2")))
                    red = l->text();
                if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label4")))
                    open = l->text();
                d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_open_%1.png").arg(QLatin1String(c.file)));
                if (list)
                    list->setCurrentIndex(0);
            });
            u.clearTranscript();
            u.answer(dir + QLatin1Char('_') + QLatin1String(c.file) + QStringLiteral(".dxf"));
            u.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnOK"));
            u.formClick(xc, QStringLiteral("Button1"));
            main->toolbarClick(2);
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(red, c.red);
        if (c.red.isEmpty()) {
            EXPECT_TRUE(open.isEmpty()) << open.toStdString();
            EXPECT_EQ(u.transcript().filter(QStringLiteral("msgbox")),
                      QStringList{QStringLiteral("msgbox 系统提示 | 截面轮廓有 1 处缺口,已按闭合计算:\\n    (100.025, 140) 处,宽 0.05 毫米 -> OK")});
        } else {
            EXPECT_TRUE(open.startsWith(QStringLiteral("图中有 1 条未闭合的线未计入截面,其中 1 处几乎围成轮廓:缺口 "))) << open.toStdString();
        }
        EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("%1").arg(c.items.value(0).section(QStringLiteral("面积 "), 1).section(QLatin1Char(' '), 0, 0).toDouble() / 100));
    }

    // The open line alone: no section, and the refusal says why.
    u.clearTranscript();
    u.answer(dir + QStringLiteral("_0.2_00.dxf"));
    u.formClick(xc, QStringLiteral("Button1"));
    main->toolbarClick(2);
    EXPECT_EQ(u.transcript().filter(QStringLiteral("msgbox")),
              QStringList{QStringLiteral("msgbox 系统提示 | 图形文件中没有封闭的截面轮廓!\\n截面须由闭合的多段线、圆或首尾相接的直线和圆弧围成。\\n"
                                         "图中有 1 条未闭合的线未计入截面,其中 1 处几乎围成轮廓:") + opening02 + QStringLiteral("。 -> OK")});
}

// A drawing of 100,000 closed outlines (50,000 small tubes, 12 MB, each
// read two ways: the tube, its chamber) is read with the progress window up
// and refused, as more sections than the pick dialog offers; cancelled in its progress window, it leaves the form as it was.
TEST_F(FormsTest, AHundredThousandOutlinesAreRefusedWithProgress)
{
    const QString drawing = path(QStringLiteral("many.dxf"));
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys
out = ["0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"]
def square(x0, y0, x1, y1):
    out.append("0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n")
    for x, y in ((x0, y0), (x1, y0), (x1, y1), (x0, y1)):
        out.append("10\n%.2f\n20\n%.2f\n" % (x, y))
for i in range(50000):
    x, y = (i % 250) * 10.0, (i // 250) * 10.0
    square(x, y, x + 8, y + 6)
    square(x + 1, y + 1, x + 7, y + 5)
out.append("0\nENDSEC\n0\nEOF\n")
open(sys.argv[1], "w").write("".join(out))
)PY"), {drawing});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_GT(QFileInfo(drawing).size(), 11'000'000);
    main->toolbarClick(2);
    auto &u = s.ui;
    const int showAfter = fx::ProgressWindow::showAfterMs;
    fx::ProgressWindow::showAfterMs = 0;
    control<QLineEdit>("xcForm", "TextBox3")->setText(QStringLiteral("kept"));
    u.answer(drawing);
    u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
    main->toolbarClick(2);
    EXPECT_TRUE(u.transcript().contains(QStringLiteral("window frmProgress shown"))) << u.transcript().join('\n').toStdString();
    EXPECT_EQ(u.transcript().filter(QStringLiteral("msgbox")),
              QStringList{QStringLiteral("msgbox 系统提示 | 图形中读出 100000 个截面,多于一次可以列出的 2000 个。\\n"
                                         "请在绘图程序中把要计算的截面单独存为一个图形文件后再量取。 -> OK")});
    EXPECT_TRUE(u.transcript().filter(QStringLiteral("frmPickSection")).isEmpty());
    fx::ProgressWindow::showAfterMs = showAfter;

    // Cancelled as soon as the progress window shows.
    measureOnLibraryCancelled(drawing);
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("kept"));
}

// The 60 × 40 × 2 tube whose outer outline misses its top left corner by
// 1 mm, alone and in a 420 × 297 border with a title block: alone, the
// only section is its chamber, named as lying inside the open line; on the
// sheet the sheet (the chamber one of its holes) is named as holding the
// open line in its material, and the chamber, read with the border as a
// line, as lying inside it. Both show the pick dialog, the first though
// there is one section, name the opening, and measure nothing when
// cancelled. The sheet picked all the same is measured, and the notice
// after measuring repeats the warning; the sheet around the tube drawn
// closed is measured without it.
TEST_F(FormsTest, AProfileDrawnOpenIsNamedAloneAndOnASheet)
{
    const QString alone = path(QStringLiteral("open_alone.dxf")), sheet = path(QStringLiteral("open_sheet.dxf"));
    const QString closedSheet = path(QStringLiteral("closed_sheet.dxf"));
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
for name, bordered, gap in ((sys.argv[1], 0, 1), (sys.argv[2], 1, 1), (sys.argv[3], 1, 0)):
    doc = ezdxf.new("R2000", units=4)
    msp = doc.modelspace()
    def rect(x0, y0, x1, y1):
        msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)
    if bordered:
        rect(0, 0, 420, 297)
        rect(240, 0, 420, 56)
        msp.add_line((240, 28), (420, 28)); msp.add_line((290, 0), (290, 56))
        msp.add_text("方管 60x40x2", dxfattribs={"height": 5}).set_placement((300, 35))
    msp.add_line((100, 100), (160, 100)); msp.add_line((160, 100), (160, 140))
    msp.add_line((160, 140), (100 + gap, 140)); msp.add_line((100, 140), (100, 100))
    rect(102, 102, 158, 138)
    doc.saveas(name)
)PY"), {alone, sheet, closedSheet});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    main->toolbarClick(2);
    auto &u = s.ui;
    const QString opening = QStringLiteral("缺口 1 毫米,在 (100.5, 140) 处");
    auto inside = [&](int section) { return inFigure(section, opening); };
    const QString holding = QStringLiteral("截面 1 的实体上有一条未闭合的线(") + opening +
        QStringLiteral("):它可能是一个没有画闭合的型材轮廓,截面 1 就不是要计算的型材截面。请在绘图程序中把线闭合后再量取。");
    const struct {
        QString file;
        QStringList items;
        QString red;
    } cases[] = {
        {alone, {QStringLiteral("截面 1  56×36  面积 2016  (在未闭合的线所及范围内)")}, inside(1)},
        // The sheet less the title block and the chamber: 124740 − 10080 −
        // 2016; with the border read as a line, the chamber lies inside the
        // tube left open, and the title block stands alone.
        {sheet,
         {QStringLiteral("截面 1  420×297  面积 112644  (按 420×297 为型材外壁,其上有未闭合的线)"),
          QStringLiteral("截面 2  56×36  面积 2016  (按 420×297 为单线图框,在未闭合的线所及范围内)"),
          QStringLiteral("截面 3  180×56  面积 10080  (按 420×297 为单线图框)")},
         inside(2) + QLatin1Char('\n') + holding},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        control<QLineEdit>("xcForm", "TextBox3")->setText(QStringLiteral("kept"));
        QStringList items;
        QString red, open;
        {
            OnDialogShown look([&](QDialog *d) {
                items = itemTexts(d->findChild<QComboBox *>(QStringLiteral("cboSection")));
                if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label2")))
                    red = l->text();
                if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label4")))
                    open = l->text();
                d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_%1.png").arg(QFileInfo(c.file).baseName()));
            });
            u.clearTranscript();
            u.answer(c.file);
            u.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnCancel"));
            u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
            main->toolbarClick(2);
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(red, c.red);
        EXPECT_TRUE(open.contains(QStringLiteral("其中 1 处几乎围成轮廓:") + opening)) << open.toStdString();
        EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("kept"));
    }

    // Picked all the same, the chamber alone and the sheet are measured and
    // the notice keeps the pick's warning; the sheet around the closed tube
    // (the tube a hole of it) has nothing to say.
    const struct {
        QString file;
        QString item, area;
        QStringList notices;
    } picks[] = {
        {alone, QStringLiteral("截面 1  56×36"), QStringLiteral("20.16"), {QStringLiteral("msgbox 系统提示 | ") + inside(1) + QStringLiteral(" -> OK")}},
        {sheet, QStringLiteral("截面 1  420×297"), QStringLiteral("1126.44"), {QStringLiteral("msgbox 系统提示 | ") + holding + QStringLiteral(" -> OK")}},
        // 124740 − 10080 − 2400.
        {closedSheet, QStringLiteral("截面 1  420×297"), QStringLiteral("1122.6"), {}},
    };
    for (const auto &c : picks) {
        SCOPED_TRACE(c.file.toStdString());
        QStringList items;
        {
            OnDialogShown look([&](QDialog *d) {
                auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
                items = itemTexts(list);
                if (list)
                    list->setCurrentIndex(0);
            });
            u.clearTranscript();
            u.answer(c.file);
            u.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnOK"));
            u.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
            main->toolbarClick(2);
        }
        EXPECT_TRUE(items.value(0).startsWith(c.item)) << items.join('\n').toStdString();
        EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), c.area);
        EXPECT_EQ(u.transcript().filter(QStringLiteral("msgbox")), c.notices) << u.transcript().join('\n').toStdString();
    }
}

// Outlines sharing edges: 10,000 unit squares side by side are one section
// 100 × 100 (A = 10000 mm² = 100 cm², Ix = 100⁴ / 12 = 8333333 mm⁴ =
// 833.333 cm⁴), joined, so never measured unseen: the pick offers it whole,
// its 10,000 parts too many to list each on its own; 2,000 strips 2000 × 1, a thousand
// across crossing a thousand up, are offered with their million crossings
// named by count and the first three pairs, in a dialog that fits a
// 1024 × 768 screen. Either drawing cancelled in its progress window leaves
// the form as it was. A drawing of many notes (five tubes with a bar, each
// reading two ways; eight tubes left open at a corner with a bar in the
// chamber, the chambers reading two ways too, eight chambers and eight
// bars inside open lines) names three of each and how many more, in notes
// that scroll within the screen, the warnings first.
// 1,200 strips drawn with a point in the middle of each side (600 across
// crossing 600 up, 360,000 crossings) need more comparisons than the check
// for overlaps may make: the dialog names fewer, as at least so many, and
// says not every pair was checked.
TEST_F(FormsTest, OutlinesSideBySideAndCrossingStrips)
{
    const QString squares = path(QStringLiteral("squares.dxf")), strips = path(QStringLiteral("strips.dxf"));
    const QString notes = path(QStringLiteral("notes.dxf")), dense = path(QStringLiteral("dense.dxf"));
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys
def drawing(name, boxes):
    out = ["0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"]
    for x0, y0, x1, y1 in boxes:
        out.append("0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n")
        for x, y in ((x0, y0), (x1, y0), (x1, y1), (x0, y1)):
            out.append("10\n%g\n20\n%g\n" % (x, y))
    out.append("0\nENDSEC\n0\nEOF\n")
    open(name, "w").write("".join(out))
drawing(sys.argv[1], [(i % 100, i // 100, i % 100 + 1, i // 100 + 1) for i in range(10000)])
drawing(sys.argv[2], [b for i in range(1000) for b in ((0, 2 * i + 0.5, 2000, 2 * i + 1.5), (2 * i + 0.5, 0, 2 * i + 1.5, 2000))])
out = ["0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"]
for i in range(600):
    a, b = 2 * i + 0.5, 2 * i + 1.5
    side = [(0, a), (600, a), (1200, a), (1200, 2 * i + 1), (1200, b), (600, b), (0, b), (0, 2 * i + 1)]
    for points in (side, [(y, x) for x, y in side]):
        out.append("0\nLWPOLYLINE\n8\n0\n90\n8\n70\n1\n")
        out.extend("10\n%g\n20\n%g\n" % p for p in points)
out.append("0\nENDSEC\n0\nEOF\n")
open(sys.argv[4], "w").write("".join(out))
import ezdxf
doc = ezdxf.new("R2000", units=4)
msp = doc.modelspace()
def rect(x0, y0, x1, y1):
    msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)
for k in range(13):
    x, y = 100 * (k % 5), 100 * (k // 5)
    if k < 5:
        rect(x, y, x + 60, y + 40)
    else:
        msp.add_line((x, y), (x + 60, y)); msp.add_line((x + 60, y), (x + 60, y + 40))
        msp.add_line((x + 60, y + 40), (x + 1, y + 40)); msp.add_line((x, y + 40), (x, y))
    rect(x + 2, y + 2, x + 58, y + 38); rect(x + 20, y + 15, x + 40, y + 25)
doc.saveas(sys.argv[3])
)PY"), {squares, strips, notes, dense});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    main->toolbarClick(2);
    auto &u = s.ui;
    const QString xc = QStringLiteral("xcForm");

    const auto [joinedItems, joinedNote] = measureOnLibraryPickingFirst(squares, "Label8", "sashmill_pick_squares.png");
    EXPECT_EQ(joinedItems, QStringList{QStringLiteral("截面 1  100×100  面积 10000  (由 10000 个轮廓拼成)")});
    EXPECT_EQ(joinedNote, QStringLiteral("截面 1(100×100)由 10000 个并排相接的轮廓拼成;轮廓太多,没有逐个列为截面,只列出拼成的整体。请看清再确定。"));
    EXPECT_TRUE(u.transcript().filter(QStringLiteral("msgbox")).isEmpty()) << u.transcript().join('\n').toStdString();
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("100"));
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox5")->text(), QStringLiteral("833.333"));
    measureOnLibraryCancelled(squares);
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("100"));

    // The pick dialog for a drawing, cancelled: its list, red warnings,
    // readings and size, and its picture saved as name.
    struct Pick {
        QStringList items;
        QString warning, readings;
        QSize size;
    };
    auto offered = [&](const QString &file, const char *name) {
        Pick p;
        OnDialogShown look([&](QDialog *d) {
            if (auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection")))
                for (int k = 0; k < list->count(); ++k)
                    p.items << list->itemText(k);
            if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label2")))
                p.warning = l->text();
            if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label3")))
                p.readings = l->text();
            p.size = d->size();
            d->grab().save(QStringLiteral(FX_TEST_TMP "/") + QLatin1String(name));
        });
        u.clearTranscript();
        u.answer(file);
        u.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnCancel"));
        u.formClick(xc, QStringLiteral("Button1"));
        main->toolbarClick(2);
        return p;
    };
    const Pick onStrips = offered(strips, "sashmill_pick_strips.png");
    // Sections 1 to 1000 are the strips across (left edge 0), bottom first.
    ASSERT_EQ(onStrips.items.size(), 2000);
    EXPECT_EQ(onStrips.items[0], QStringLiteral("截面 1  2000×1  面积 2000  (与截面 1001、1002、1003 等 1000 个截面交叠)"));
    EXPECT_EQ(onStrips.warning, QStringLiteral("图中有 1000000 处轮廓交叠,请检查图形。前 3 处:截面 1 与截面 1001 的轮廓相互交叠;"
                                               "截面 1 与截面 1002 的轮廓相互交叠;截面 1 与截面 1003 的轮廓相互交叠……"));
    EXPECT_LE(onStrips.size.width(), 1024);
    EXPECT_LE(onStrips.size.height(), 768 - 48);
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("100"));
    measureOnLibraryCancelled(strips);
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("100"));

    const Pick onDense = offered(dense, "sashmill_pick_dense.png");
    EXPECT_EQ(onDense.items.size(), 1200);
    const QString head = QStringLiteral("图中至少有 "), tail = QStringLiteral(
        " 处轮廓交叠(检查因比较次数超出限度而中止,并非每对截面都已检查),请检查图形。前 3 处:");
    ASSERT_TRUE(onDense.warning.startsWith(head) && onDense.warning.contains(tail)) << onDense.warning.toStdString();
    const qsizetype found = onDense.warning.mid(head.size(), onDense.warning.indexOf(tail) - head.size()).toLongLong();
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 360000);
    // Every count in the list is a lower bound too.
    EXPECT_TRUE(onDense.items.filter(QStringLiteral("等 ")).isEmpty()) << onDense.items.filter(QStringLiteral("等 ")).join('\n').toStdString();
    EXPECT_FALSE(onDense.items.filter(QStringLiteral("等至少 ")).isEmpty());
    EXPECT_LE(onDense.size.width(), 1024);
    EXPECT_LE(onDense.size.height(), 768 - 48);
    EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("100"));

    const Pick onNotes = offered(notes, "sashmill_pick_notes.png");
    EXPECT_EQ(onNotes.readings.count(QStringLiteral("的外轮廓有两种读法")), 3) << onNotes.readings.toStdString();
    EXPECT_TRUE(onNotes.readings.endsWith(QStringLiteral("\n另有 10 个外轮廓也有这两种读法。"))) << onNotes.readings.toStdString();
    EXPECT_EQ(onNotes.warning.count(QStringLiteral("在一条未闭合的线所及的范围内")), 3) << onNotes.warning.toStdString();
    EXPECT_TRUE(onNotes.warning.endsWith(QStringLiteral("\n另有 13 个截面也在未闭合的线所及范围内。"))) << onNotes.warning.toStdString();
    EXPECT_LE(onNotes.size.height(), 768 - 48);
}

// Profiles drawn as lines with other lines ending on their corners, through
// "型材计算" → "杆件校核" → "结果输出" (solids_in_a_sheet.py): the 40 × 30 × 4
// angle, the 50 × 10 flat bar, the 40 × 40 × 4 T and the 60 × 40 × 2 tube,
// each with a 28 mm leader from a corner alone and in a 420 × 297 sheet
// with a title block, with a leader with a shoulder in the sheet, and with
// a hand-drawn dimension (extension lines from the ends of its bottom edge)
// alone. Each shows the pick (a line touches it), with no word of lines
// left open: a line leaving a whole profile and ending in the air makes it
// no suspect (it was named in red as lying within what the leader reaches
// with it, on every drawing with a leader). Each is measured as the
// profile and fails, by hand (the member of the tests above: Mw = 0.362
// kN·m, σ = 1.4 × 0.362 × 10³ / Wx, Wx the smaller of Wx1 and Wx2): angle
// Wx 0.494, σ 1025.911; flat bar 0.833, 608.403; T 1.615, 313.808; tube
// 5.114, 99.101. Where three ends met at the corner the profile stayed
// open: the sheet was measured at once ("σ=0.082≤fa=85.400") and a tube
// alone was refused.
TEST_F(FormsTest, ProfilesWithLinesOnTheirCornersAreCheckedAsDrawn)
{
    const struct {
        const char *name, *size;
        int area;
        const char *areaBox, *ix, *wx1, *wx2, *sigma;
    } profiles[] = {
        {"angle", "40×30", 264, "2.64", "1.091", "0.494", "1.379", "1025.911"},
        {"flat", "50×10", 500, "5", "0.417", "0.833", "0.833", "608.403"},
        {"tee", "40×40", 304, "3.04", "4.608", "4.016", "1.615", "313.808"},
        {"tube", "60×40", 384, "3.84", "10.227", "5.114", "5.114", "99.101"},
    };
    const std::pair<const char *, const char *> drawings[] = {{"n", "leader"}, {"1", "leader"}, {"1", "shoulder"}, {"n", "extension"}};
    QStringList names;
    for (const auto &p : profiles)
        for (const auto &[frame, extra] : drawings)
            names << QStringLiteral("%1_lines_%2_%3").arg(QLatin1String(p.name), QLatin1String(frame), QLatin1String(extra));
    const QString dir = drawSolids(QStringLiteral("corners"), names);
    ASSERT_FALSE(dir.isEmpty());
    openVerticalMember(QStringLiteral("1200"), QStringLiteral("600"), QStringLiteral("1500"));
    for (const auto &p : profiles)
        for (const auto &[frame, extra] : drawings) {
            const QString file = QStringLiteral("%1_lines_%2_%3").arg(QLatin1String(p.name), QLatin1String(frame), QLatin1String(extra));
            SCOPED_TRACE(file.toStdString());
            const QString item = QStringLiteral("  %1  面积 %2").arg(QString::fromUtf8(p.size)).arg(p.area);
            bool shown = false;
            QString red = QStringLiteral("none");
            int picked = -1;
            {
                OnDialogShown look([&](QDialog *d) {
                    auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
                    if (!list)
                        return;
                    shown = true;
                    if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label2")))
                        red = l->text();
                    const QStringList items = itemTexts(list);
                    for (int k = 0; k < items.size() && picked < 0; ++k)
                        if (items[k].contains(item))
                            picked = k;
                    list->setCurrentIndex(picked);
                    d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_corner_%1.png").arg(file));
                });
                s.ui.clearTranscript();
                measureOnMemberForm(dir + QLatin1Char('/') + file + QStringLiteral(".dxf"));
            }
            EXPECT_TRUE(shown);
            EXPECT_GE(picked, 0);
            EXPECT_FALSE(red.contains(QStringLiteral("截面 %1 ").arg(picked + 1))) << red.toStdString();
            EXPECT_FALSE(red.contains(QStringLiteral("未闭合"))) << red.toStdString();
            expectMeasuredAndFailed(p.areaBox, p.ix, p.wx1, p.wx2, p.sigma);
        }
}

// A careful draughtsman's dimension on a profile drawn alone: extension
// lines 12 mm down from the two ends of its bottom edge, stopping at the
// dimension line's ends (solids_in_a_sheet.py "snapped"). The frame they
// close is joined to the profile as a T's flange is to its web, and the
// joined figure was measured at once (the angle as 40 × 42, A 7.44). Now
// the pick shows both readings: the whole (the angle 264 + the frame 40 ×
// 12 = 480: 744 mm²; the flat bar 500 + 600 = 1100; the tube 60 × 52 less
// its 56 × 36 chamber: 3120 − 2016 = 1104, beside the chamber read as a
// solid), and each part on its own, the profile picked and checked as by
// hand (the member of the tests above, Mw 0.362 kN·m: angle Wx 0.494,
// σ 1025.911; flat bar 0.833, 608.403; tube 5.114, 99.101). The 40 × 40 ×
// 4 T drawn as two touching rectangles shows the pick with the whole as
// one reading (flange 40 × 4 + web 4 × 36 = 304 mm²), picked and checked
// (Wx 1.615, σ 313.808). A click on a part picks it and says it lies in
// the whole, which is picked from the list (or, for a solid part in the
// sheet's hole, that it lies there). The 50 × 10 flat bar drawn as lines
// with a line across it from corner to corner: its halves, of one bounds
// and area (250 mm² each), are both parts of the whole (500 mm²), picked
// and checked as the flat bar; one half was dropped as a copy of the
// other, and the other half was measured at once (A 2.5 cm², σ 3269.677). In a 420 × 297 sheet with a title
// block (180 × 56 = 10080) the same: the sheet as drawn less the title
// block and the figure (the angle's: 124740 − 10080 − 744 = 113916; the
// flat bar's 113560; the tube's 60 × 52 outline 111540, its chamber an
// island), then with the border left out the whole and the title block,
// then the parts; the T in a sheet border alone likewise (124740 − 304).
TEST_F(FormsTest, ASectionJoinedSideBySideIsOfferedWholeAndInParts)
{
    const QString dir = drawSolids(QStringLiteral("snapped"),
                                   {QStringLiteral("angle_lines_n_snapped"), QStringLiteral("flat_lines_n_snapped"), QStringLiteral("tube_lines_n_snapped"),
                                    QStringLiteral("tee_rects_n"), QStringLiteral("angle_lines_1_snapped"), QStringLiteral("flat_lines_1_snapped"),
                                    QStringLiteral("tube_lines_1_snapped"), QStringLiteral("tee_rects_0"), QStringLiteral("flat_lines_n_diagonal")});
    ASSERT_FALSE(dir.isEmpty());
    const auto note = [](int whole, const char *size, int joined, const char *parts) {
        return QStringLiteral("截面 %1(%2)由 %3 个并排相接的轮廓拼成,有两种读法:拼成的整体(如画成两个矩形的 T 形材),或各个轮廓各自为截面(%4;"
                              "贴在型材边上、由尺寸界线和尺寸线围成的框不是型材的一部分)。两种读法的截面都已列出,请看清再选。")
            .arg(whole)
            .arg(QString::fromUtf8(size))
            .arg(joined)
            .arg(QString::fromUtf8(parts));
    };
    // What a click on a part says after naming it: it lies in the whole, or in the sheet's hole.
    const auto inWhole = [](int whole, const char *size, int part) {
        return QStringLiteral("\n单击处也在拼成的截面 %1(%2)内,选中的是其中的截面 %3;要计算拼成的整体,请在列表中选择截面 %1。")
            .arg(whole)
            .arg(QString::fromUtf8(size))
            .arg(part);
    };
    const auto inSheet = [](int part, const char *size) {
        return QStringLiteral("\n单击处是截面 %1(%2),在截面 1(420×297)的孔内。要计算截面 %1,请按“确 定”;要计算截面 1,请单击它的壁或在列表中选择。")
            .arg(part)
            .arg(QString::fromUtf8(size));
    };
    const struct {
        const char *file;
        QStringList items;
        QString note, click; // the click on the last part: what it says after naming the part
        int pick;
        const char *areaBox, *ix, *wx1, *wx2, *sigma;
    } cases[] = {
        {"angle_lines_n_snapped",
         {QStringLiteral("截面 1  40×42  面积 744  (由截面 2、3 拼成)"), QStringLiteral("截面 2  40×12  面积 480  (截面 1 的一部分)"),
          QStringLiteral("截面 3  40×30  面积 264  (截面 1 的一部分)")},
         note(1, "40×42", 2, "截面 2、3"), inWhole(1, "40×42", 3), 2, "2.64", "1.091", "0.494", "1.379", "1025.911"},
        {"flat_lines_n_snapped",
         {QStringLiteral("截面 1  50×22  面积 1100  (由截面 2、3 拼成)"), QStringLiteral("截面 2  50×12  面积 600  (截面 1 的一部分)"),
          QStringLiteral("截面 3  50×10  面积 500  (截面 1 的一部分)")},
         note(1, "50×22", 2, "截面 2、3"), inWhole(1, "50×22", 3), 2, "5", "0.417", "0.833", "0.833", "608.403"},
        {"tube_lines_n_snapped",
         {QStringLiteral("截面 1  60×52  面积 1104  (按 60×40 为型材外壁,由截面 3、4 拼成)"),
          QStringLiteral("截面 2  56×36  面积 2016  (按 60×40 为单线图框)"), QStringLiteral("截面 3  60×12  面积 720  (截面 1 的一部分)"),
          QStringLiteral("截面 4  60×40  面积 384  (按 60×40 为型材外壁,截面 1 的一部分)")},
         note(1, "60×52", 2, "截面 3、4"), inWhole(1, "60×52", 4), 3, "3.84", "10.227", "5.114", "5.114", "99.101"},
        {"tee_rects_n",
         {QStringLiteral("截面 1  40×40  面积 304  (由截面 2、3 拼成)"), QStringLiteral("截面 2  40×4  面积 160  (截面 1 的一部分)"),
          QStringLiteral("截面 3  4×36  面积 144  (截面 1 的一部分)")},
         note(1, "40×40", 2, "截面 2、3"), inWhole(1, "40×40", 3), 0, "3.04", "4.608", "4.016", "1.615", "313.808"},
        {"angle_lines_1_snapped",
         {QStringLiteral("截面 1  420×297  面积 113916  (按 420×297 为型材外壁)"),
          QStringLiteral("截面 2  40×42  面积 744  (按 420×297 为单线图框,由截面 4、5 拼成)"),
          QStringLiteral("截面 3  180×56  面积 10080  (按 420×297 为单线图框)"),
          QStringLiteral("截面 4  40×12  面积 480  (按 420×297 为单线图框,截面 2 的一部分)"),
          QStringLiteral("截面 5  40×30  面积 264  (按 420×297 为单线图框,截面 2 的一部分)")},
         note(2, "40×42", 2, "截面 4、5"), inSheet(5, "40×30"), 4, "2.64", "1.091", "0.494", "1.379", "1025.911"},
        {"flat_lines_1_snapped",
         {QStringLiteral("截面 1  420×297  面积 113560  (按 420×297 为型材外壁)"),
          QStringLiteral("截面 2  50×22  面积 1100  (按 420×297 为单线图框,由截面 4、5 拼成)"),
          QStringLiteral("截面 3  180×56  面积 10080  (按 420×297 为单线图框)"),
          QStringLiteral("截面 4  50×12  面积 600  (按 420×297 为单线图框,截面 2 的一部分)"),
          QStringLiteral("截面 5  50×10  面积 500  (按 420×297 为单线图框,截面 2 的一部分)")},
         note(2, "50×22", 2, "截面 4、5"), inSheet(5, "50×10"), 4, "5", "0.417", "0.833", "0.833", "608.403"},
        {"tube_lines_1_snapped",
         {QStringLiteral("截面 1  420×297  面积 111540  (按 420×297 为型材外壁)"),
          QStringLiteral("截面 2  56×36  面积 2016  (按 420×297 为型材外壁)"),
          QStringLiteral("截面 3  60×52  面积 1104  (按 420×297 为单线图框,由截面 5、6 拼成)"),
          QStringLiteral("截面 4  180×56  面积 10080  (按 420×297 为单线图框)"),
          QStringLiteral("截面 5  60×12  面积 720  (按 420×297 为单线图框,截面 3 的一部分)"),
          QStringLiteral("截面 6  60×40  面积 384  (按 420×297 为单线图框,截面 3 的一部分)")},
         note(3, "60×52", 2, "截面 5、6"), inWhole(3, "60×52", 6), 5, "3.84", "10.227", "5.114", "5.114", "99.101"},
        {"tee_rects_0",
         {QStringLiteral("截面 1  420×297  面积 124436  (按 420×297 为型材外壁)"),
          QStringLiteral("截面 2  40×40  面积 304  (按 420×297 为单线图框,由截面 3、4 拼成)"),
          QStringLiteral("截面 3  40×4  面积 160  (按 420×297 为单线图框,截面 2 的一部分)"),
          QStringLiteral("截面 4  4×36  面积 144  (按 420×297 为单线图框,截面 2 的一部分)")},
         note(2, "40×40", 2, "截面 3、4"), inSheet(4, "4×36"), 1, "3.04", "4.608", "4.016", "1.615", "313.808"},
        {"flat_lines_n_diagonal",
         {QStringLiteral("截面 1  50×10  面积 500  (由截面 2、3 拼成)"), QStringLiteral("截面 2  50×10  面积 250  (截面 1 的一部分)"),
          QStringLiteral("截面 3  50×10  面积 250  (截面 1 的一部分)")},
         note(1, "50×10", 2, "截面 2、3"), inWhole(1, "50×10", 3), 0, "5", "0.417", "0.833", "0.833", "608.403"},
    };
    openVerticalMember(QStringLiteral("1200"), QStringLiteral("600"), QStringLiteral("1500"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QStringList items;
        QString prompt, blue, red = QStringLiteral("none"), clicked;
        {
            OnDialogShown look([&](QDialog *d) {
                auto *dlg = qobject_cast<PickSectionDialog *>(d);
                if (!dlg)
                    return;
                items = itemTexts(d->findChild<QComboBox *>(QStringLiteral("cboSection")));
                prompt = labelText(d, "Label1");
                blue = labelText(d, "Label8");
                red = labelText(d, "Label2", red);
                // A click on the last part (the profile; the T's web).
                const QPoint onPart = previewPoint(dlg->preview(), int(c.items.size()) - 1);
                ASSERT_FALSE(onPart.isNull());
                click(dlg->preview(), onPart);
                clicked = labelText(d, "Label5");
                d->findChild<QComboBox *>(QStringLiteral("cboSection"))->setCurrentIndex(c.pick);
                d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_parts_%1.png").arg(QLatin1String(c.file)));
            });
            s.ui.clearTranscript();
            measureOnMemberForm(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf"));
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(prompt, QStringLiteral("图形单位:毫米\n图中的轮廓按两种读法共有 %1 个截面,请单击要计算的截面:").arg(c.items.size()));
        EXPECT_EQ(blue, c.note);
        EXPECT_EQ(red, QStringLiteral("none"));
        // The click names the part as the list does, then where it lies.
        const QString part = c.items.back();
        EXPECT_EQ(clicked, QStringLiteral("已选") + part.section(QStringLiteral("  "), 0, 0) + QStringLiteral(": ") +
                               part.section(QStringLiteral("  "), 1) + c.click);
        expectMeasuredAndFailed(c.areaBox, c.ix, c.wx1, c.wx2, c.sigma);
    }
}

// The 60 × 40 × 2 tube drawn as lines with its wall cut in two (lines
// from the outer bottom left and top right corners to the inner ones), alone
// and in a 420 × 297 sheet with a title block, through "型材计算" →
// "杆件校核" → "结果输出": the walls (192 mm² each) and the chamber (56 × 36
// = 2016) are faces of the lines side by side, joined into a solid 60 × 40
// (2400); the chamber was only ever read as material, so the tube was never
// offered, and the solid whole passed ("σ=31.675≤fa=85.400"). Now the whole
// is also offered with the chamber, enclosed by the walls, left out as a
// hole (2400 − 2016 = 384), named in the list and the note; picked, it is
// checked as the tube and fails (σ 99.101, worked by hand above).
// A click on a wall picks that wall (the smallest section there) and, alone,
// names the tube read with its chamber beside the solid whole (it sent the
// user to the solid only); a click in the chamber says it lies in the
// tube's hole and that the tube is picked from the list (a click on its
// wall picks a wall, not the tube, as the click told the user to do).
TEST_F(FormsTest, AChamberDrawnAsAFaceOfTheLinesIsOfferedAsAChamber)
{
    const QString dir = drawSolids(QStringLiteral("mitres"), {QStringLiteral("tube_lines_n_mitres"), QStringLiteral("tube_lines_1_mitres")});
    ASSERT_FALSE(dir.isEmpty());
    const auto note = [](int whole, int first, int hollow) {
        return QStringLiteral("截面 %1(60×40)由 3 个并排相接的轮廓拼成,有三种读法:拼成的整体(如画成两个矩形的 T 形材),各个轮廓各自为截面(截面 %2 至 %3;"
                              "贴在型材边上、由尺寸界线和尺寸线围成的框不是型材的一部分),或被其他轮廓围住的轮廓作空腔"
                              "(如画成直线、壁被截成几段的方管;截面 %4)。三种读法的截面都已列出,请看清再选。")
            .arg(whole)
            .arg(first)
            .arg(first + 2)
            .arg(hollow);
    };
    const QString sheet = QStringLiteral("按 420×297 为单线图框,");
    const struct {
        const char *file;
        QStringList items;
        QString note;
        int whole, wall, chamber, hollow; // numbered as listed
    } cases[] = {
        {"tube_lines_n_mitres",
         {QStringLiteral("截面 1  60×40  面积 2400  (由截面 2 至 4 拼成)"), QStringLiteral("截面 2  60×40  面积 192  (截面 1 的一部分)"),
          QStringLiteral("截面 3  60×40  面积 192  (截面 1 的一部分)"), QStringLiteral("截面 4  56×36  面积 2016  (截面 1 的一部分)"),
          QStringLiteral("截面 5  60×40  面积 384  (截面 1 中被围住的轮廓作空腔)")},
         note(1, 2, 5), 1, 2, 4, 5},
        // The sheet less the title block and the tube's outline: 124740 − 10080 − 2400.
        {"tube_lines_1_mitres",
         {QStringLiteral("截面 1  420×297  面积 112260  (按 420×297 为型材外壁)"),
          QStringLiteral("截面 2  60×40  面积 2400  (%1由截面 4 至 6 拼成)").arg(sheet),
          QStringLiteral("截面 3  180×56  面积 10080  (按 420×297 为单线图框)"),
          QStringLiteral("截面 4  60×40  面积 192  (%1截面 2 的一部分)").arg(sheet),
          QStringLiteral("截面 5  60×40  面积 192  (%1截面 2 的一部分)").arg(sheet),
          QStringLiteral("截面 6  56×36  面积 2016  (%1截面 2 的一部分)").arg(sheet),
          QStringLiteral("截面 7  60×40  面积 384  (%1截面 2 中被围住的轮廓作空腔)").arg(sheet)},
         note(2, 4, 7), 2, 4, 6, 7},
    };
    openVerticalMember(QStringLiteral("1200"), QStringLiteral("600"), QStringLiteral("1500"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QStringList items;
        QString blue, red = QStringLiteral("none"), onWall, inChamber;
        {
            OnDialogShown look([&](QDialog *d) {
                auto *dlg = qobject_cast<PickSectionDialog *>(d);
                if (!dlg)
                    return;
                auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
                items = itemTexts(list);
                blue = labelText(d, "Label8");
                red = labelText(d, "Label2", red);
                const QPoint wall = previewPoint(dlg->preview(), c.wall - 1);
                const QPoint chamber = previewPoint(dlg->preview(), c.chamber - 1, c.hollow - 1);
                ASSERT_FALSE(wall.isNull());
                ASSERT_FALSE(chamber.isNull());
                click(dlg->preview(), wall);
                onWall = labelText(d, "Label5");
                click(dlg->preview(), chamber);
                inChamber = labelText(d, "Label5");
                list->setCurrentIndex(int(c.items.size()) - 1);
                d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_chamber_%1.png").arg(QLatin1String(c.file)));
            });
            s.ui.clearTranscript();
            measureOnMemberForm(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf"));
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(blue, c.note);
        EXPECT_EQ(red, QStringLiteral("none"));
        const QString prefix = c.file == std::string("tube_lines_1_mitres") ? sheet : QString();
        // In the sheet a wall lies in the sheet's hole, and the click says so.
        const QString where = prefix.isEmpty() ? QStringLiteral("单击处也在拼成的截面 %1(60×40)内,选中的是其中的截面 %2;要计算拼成的整体,请在列表中选择截面 %1;"
                                                                "把被围住的轮廓作空腔读出的是截面 %3。")
                                                     .arg(c.whole)
                                                     .arg(c.wall)
                                                     .arg(c.hollow)
                                               : QStringLiteral("单击处是截面 %1(60×40),在截面 1(420×297)的孔内。要计算截面 %1,请按“确 定”;"
                                                                "要计算截面 1,请单击它的壁或在列表中选择。")
                                                     .arg(c.wall);
        EXPECT_EQ(onWall, QStringLiteral("已选截面 %1: 60×40  面积 192  (%2截面 %3 的一部分)\n").arg(c.wall).arg(prefix).arg(c.whole) + where)
            << onWall.toStdString();
        EXPECT_EQ(inChamber, QStringLiteral("已选截面 %1: 56×36  面积 2016  (%2截面 %3 的一部分)\n单击处是截面 %1(56×36),在截面 %4(60×40)的孔内。"
                                            "要计算截面 %1,请按“确 定”;要计算截面 %4,请在列表中选择。")
                                 .arg(c.chamber)
                                 .arg(prefix)
                                 .arg(c.whole)
                                 .arg(c.hollow))
            << inChamber.toStdString();
        expectTubeCheckedAndFailed(QStringLiteral("%1.dxf 截面 %2").arg(QLatin1String(c.file)).arg(c.items.size()));
    }
}

// A solid drawn with one line missing in a sheet border (the angle without
// its 26 mm inner line, the flat bar without its top): the sheet is
// the one section, but lines left open lie inside it, so the pick dialog
// shows with them named in red and their opening ringed in the preview; it
// gave the sheet at once with only "图中有 5 条未闭合的线未计入截面。". So
// does the flat bar drawn as its two 10 mm ends alone (lone straight lines,
// each its own opening, 10 mm at its middle): a lone straight line was
// never taken to lie inside, and the sheet was measured at once (A 1247.4
// cm², "σ=0.082≤fa=85.400").
// Cancelled, nothing is measured; picked all the same, the notice after
// measuring repeats the warning.
TEST_F(FormsTest, ASolidWithALineMissingInASheetIsNeverMeasuredUnseen)
{
    const QString dir = drawSolids(QStringLiteral("missing"), {QStringLiteral("angle_lines_0_missing"), QStringLiteral("flat_lines_0_missing"),
                                                               QStringLiteral("flat_lines_0_ends"), QStringLiteral("angle_lines_2_missing")});
    ASSERT_FALSE(dir.isEmpty());
    main->toolbarClick(2);
    auto warning = [](int lines, const char *opening) {
        return QStringLiteral("截面 1 内有 %1 条未闭合的线(最宽的%2):它们可能是一个没有画闭合的型材轮廓,截面 1 就不是要计算的型材截面。"
                              "请看清图中红圈处再选,或在绘图程序中把线闭合后再量取。")
            .arg(lines)
            .arg(QString::fromUtf8(opening));
    };
    const struct {
        const char *file;
        int lines;
        const char *opening;
        std::vector<QPointF> rings;
        const char *button;
    } cases[] = {
        {"angle_lines_0_missing", 1, "缺口 26 毫米,在 (104, 117) 处", {{104, 117}}, "btnCancel"},
        {"flat_lines_0_missing", 1, "缺口 50 毫米,在 (125, 110) 处", {{125, 110}}, "btnOK"},
        {"flat_lines_0_ends", 2, "缺口 10 毫米,在 (150, 105) 处", {{150, 105}, {100, 105}}, "btnOK"},
        // With a title block of lines drawn against the border the warning
        // named its widest "opening" (the L of its top and left lines, 198
        // mm; its dividers 190), not the angle's missing side.
        {"angle_lines_2_missing", 4, "缺口 26 毫米,在 (104, 117) 处", {{325, 28}, {325, 18}, {325, 37}, {104, 117}}, "btnOK"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        control<QLineEdit>("xcForm", "TextBox3")->setText(QStringLiteral("kept"));
        QStringList items;
        QString red;
        std::vector<fx::dxf::ClosedGap> rings;
        {
            OnDialogShown look([&](QDialog *d) {
                auto *dlg = qobject_cast<PickSectionDialog *>(d);
                if (!dlg)
                    return;
                auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
                items = itemTexts(list);
                if (auto *l = d->findChild<QLabel *>(QStringLiteral("Label2")))
                    red = l->text();
                rings = dlg->preview()->openings();
                list->setCurrentIndex(0);
                d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_missing_%1.png").arg(QLatin1String(c.file)));
            });
            s.ui.clearTranscript();
            s.ui.answer(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf"));
            s.ui.formClick(QStringLiteral("frmPickSection"), QLatin1String(c.button));
            s.ui.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
            main->toolbarClick(2);
        }
        // The sheet less nothing: 420 × 297 = 124740.
        EXPECT_EQ(items, QStringList{QStringLiteral("截面 1  420×297  面积 124740  (内有未闭合的线)")});
        EXPECT_EQ(red, warning(c.lines, c.opening));
        std::vector<QPointF> ringed;
        for (const fx::dxf::ClosedGap &g : rings)
            ringed.push_back({g.x, g.y});
        EXPECT_EQ(ringed, c.rings);
        const QStringList notices = s.ui.transcript().filter(QStringLiteral("msgbox"));
        if (std::string(c.button) == "btnCancel") {
            EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
            EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("kept"));
        } else {
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices[0].startsWith(QStringLiteral("msgbox 系统提示 | ") + warning(c.lines, c.opening))) << notices[0].toStdString();
            EXPECT_EQ(control<QLineEdit>("xcForm", "TextBox3")->text(), QStringLiteral("1247.4"));
        }
    }
}

// A line left open lying in a section that is not the only one: a 60 × 40 ×
// 2 profile with a 2 mm wall across its middle (chambers 27 × 36) drawn as
// lines with the top line of its right chamber left out, alone, and the 60
// × 40 × 2 tube so drawn in a 420 × 297 sheet with a title block. The
// dialog offered the profile read without that chamber (2400 − 972 = 1428
// mm²: A 14.28, "σ=47.140≤fa=85.400 杆件强度满足!" where the profile, Wx =
// (60·40³ − 2·27·36³)/12/20 = 5502.4 mm³, fails at 506.8/5.502 = 92.112)
// and the tube read solid (2400, σ 31.675 where the tube gives 99.101)
// with no word of the lines in them. Now the section holding them is
// marked in the list, named in red, the lines' opening ringed, the line
// under the picture points to the warning, and, picked all the same, the
// notice after measuring repeats the warning.
TEST_F(FormsTest, ALineLeftOpenInAnyOfferedSectionIsMarkedAndStands)
{
    const QString dir = drawSolids(QStringLiteral("lying"), {QStringLiteral("chambers_lines_n_chamber"), QStringLiteral("tube_lines_1_chamber")});
    ASSERT_FALSE(dir.isEmpty());
    auto warning = [](int section, const char *opening) {
        return QStringLiteral("截面 %1 内有 1 条未闭合的线(最宽的%2):它们可能是一个没有画闭合的型材轮廓,截面 %1 就不是要计算的型材截面。"
                              "请看清图中红圈处再选,或在绘图程序中把线闭合后再量取。")
            .arg(section)
            .arg(QString::fromUtf8(opening));
    };
    const struct {
        const char *file;
        QStringList items;
        int flagged; // 0-based
        const char *opening;
        QPointF ring;
    } cases[] = {
        {"chambers_lines_n_chamber",
         {QStringLiteral("截面 1  60×40  面积 1428  (按 60×40 为型材外壁,在未闭合的线所及范围内,内有未闭合的线)"),
          QStringLiteral("截面 2  27×36  面积 972  (按 60×40 为单线图框)")},
         0, "缺口 27 毫米,在 (144.5, 138) 处", {144.5, 138}},
        // The sheet less the title block and the tube's outline: 124740 − 10080 − 2400.
        {"tube_lines_1_chamber",
         {QStringLiteral("截面 1  420×297  面积 112260  (按 420×297 为型材外壁)"),
          QStringLiteral("截面 2  60×40  面积 2400  (按 420×297 为单线图框,在未闭合的线所及范围内,内有未闭合的线)"),
          QStringLiteral("截面 3  180×56  面积 10080  (按 420×297 为单线图框)")},
         1, "缺口 56 毫米,在 (130, 138) 处", {130, 138}},
    };
    main->toolbarClick(2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QStringList items;
        QString red, picked;
        std::vector<QPointF> rings;
        {
            OnDialogShown look([&](QDialog *d) {
                auto *dlg = qobject_cast<PickSectionDialog *>(d);
                if (!dlg)
                    return;
                auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
                items = itemTexts(list);
                red = labelText(d, "Label2");
                for (const fx::dxf::ClosedGap &g : dlg->preview()->openings())
                    rings.push_back({g.x, g.y});
                list->setCurrentIndex(c.flagged);
                picked = labelText(d, "Label5");
                d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_lying_%1.png").arg(QLatin1String(c.file)));
            });
            s.ui.clearTranscript();
            s.ui.answer(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf"));
            s.ui.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnOK"));
            s.ui.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
            main->toolbarClick(2);
        }
        // The lines lie in the section's material and it lies within what
        // they reach: both are said, each once.
        const QString within = QStringLiteral("截面 %1 在一条未闭合的线所及的范围内(%2)").arg(c.flagged + 1).arg(QString::fromUtf8(c.opening));
        EXPECT_EQ(items, c.items) << items.join('\n').toStdString();
        EXPECT_TRUE(red.startsWith(warning(c.flagged + 1, c.opening) + QStringLiteral("\n") + within)) << red.toStdString();
        EXPECT_EQ(rings, std::vector<QPointF>{c.ring});
        EXPECT_TRUE(picked.endsWith(QStringLiteral("\n注意:截面 %1 在未闭合的线所及范围内,内有未闭合的线,见上方红字。").arg(c.flagged + 1)))
            << picked.toStdString();
        const QStringList notices = s.ui.transcript().filter(QStringLiteral("msgbox"));
        ASSERT_EQ(notices.size(), 1) << s.ui.transcript().join('\n').toStdString();
        EXPECT_TRUE(notices[0].startsWith(QStringLiteral("msgbox 系统提示 | ") + within)) << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains(warning(c.flagged + 1, c.opening))) << notices[0].toStdString();
    }
}

// The rounded and the round tube of the tangent drawings (60 × 40 × 2,
// corner radii 5 and 3, with a width dimension closing a frame against it;
// Ø50 × 2 drawn as two half circles each, with a diameter frame), turned
// 30°, through "型材计算" → "杆件校核" → "结果输出": each is offered as a tube,
// a part of the tube and its frame joined (the frame against the circle
// as against a straight edge: it stood apart unmarked, and a double click
// took it), picked, measured and fails. The rounded tube was measured at
// once as its chamber ("σ=67.028…满足") and the round one offered only as
// its chamber (σ 53.035). By hand (the member of the tests above, Mw 0.362 kN·m):
//   rounded tube: A = 384 − 16·(4 − π) = 370.265 mm²; about its long axis
//     (the parts as in DxfSection.LinesRunningOnTangentToArcsJoinAtAnyTurn)
//     I = 96923.7 mm⁴, which turned 30° is Ix (its first principal axis,
//     the short one, lies at 120°); the extreme fibres lie 25·sin 30° +
//     15·cos 30° + 5 = 30.490 above and below the centroid: Wx = 96923.7 /
//     30.490 = 3.179 cm³, σ = 506.8 / 3.179 = 159.421;
//   round tube: A = π·(25² − 23²) = 301.593 mm², I = π·(50⁴ − 46⁴)/64 =
//     87008.6 mm⁴, Wx = 87008.6 / 25 = 3.480 cm³, σ = 506.8 / 3.48 = 145.632.
TEST_F(FormsTest, TubesWithLinesTangentToTheirArcsAreCheckedAsTubes)
{
    const QString dir = drawSolids(QStringLiteral("tangent"), {QStringLiteral("rounded_lines_n_width_turned"), QStringLiteral("round_lines_n_diameter_turned")});
    ASSERT_FALSE(dir.isEmpty());
    const struct {
        const char *file, *item;
        const char *areaBox, *ix, *wx1, *wx2, *sigma;
    } cases[] = {
        {"rounded_lines_n_width_turned", "  68.301×60.981  面积 370.265  (按 68.301×60.981 为型材外壁,截面 1 的一部分)", "3.703", "9.692", "3.179", "3.179", "159.421"},
        {"round_lines_n_diameter_turned", "  50×50  面积 301.593  (按 50×50 为型材外壁,截面 1 的一部分)", "3.016", "8.701", "3.48", "3.48", "145.632"},
    };
    openVerticalMember(QStringLiteral("1200"), QStringLiteral("600"), QStringLiteral("1500"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        bool shown = false;
        int picked = -1;
        {
            OnDialogShown look([&](QDialog *d) {
                auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
                if (!list)
                    return;
                shown = true;
                const QStringList items = itemTexts(list);
                for (int k = 0; k < items.size() && picked < 0; ++k)
                    if (items[k].endsWith(QString::fromUtf8(c.item)))
                        picked = k;
                list->setCurrentIndex(picked);
                d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_tangent_%1.png").arg(QLatin1String(c.file)));
            });
            s.ui.clearTranscript();
            measureOnMemberForm(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf"));
        }
        EXPECT_TRUE(shown);
        EXPECT_GE(picked, 0);
        expectMeasuredAndFailed(c.areaBox, c.ix, c.wx1, c.wx2, c.sigma);
    }
}

namespace {

void doubleClick(QWidget *w, const QPoint &at)
{
    click(w, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &twice);
}

void pressEnter(QWidget *w)
{
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
}

} // namespace

// Every way a section is accepted (picked from the list and 确定, clicked
// and 确定, a double click, a click and Enter, the only section measured
// without the dialog) goes through one rule, over readings with lines left
// open, holes and parts. The pick and 确定 or Enter accept what the line
// under the picture says (the section, its reading, a warning); a double
// click accepts only a section whose click needs no note, else it selects
// it and shows the note (a double click in a tube's hollow measured the
// hollow, A 20.16, σ 41.898 passes where the tube gives 99.101). The only
// section is measured without the dialog only where nothing is to be noted.
// Profiles drawn open, alone and in a 420 × 297 sheet with a title block:
// the 60 × 40 × 2 tube without its bottom line and with a 28 mm leader
// from its top right corner, the rounded one (corner radii 5 and 3) without
// its bottom right corner arc and with the leader where its right side runs
// into the top right arc, the Ø50/46 round tube drawn as two arcs a circle
// without its lower outer half, the 30 × 50 × 3 channel without its bottom
// line and with a width dimension's frame drawn from its bottom corners.
// Alone each chamber (the channel with the frame) was the one section,
// measured at once and passing where the profile fails (the tube's chamber
// A 20.16, σ 41.898; the rounded tube's 42.350, the round one's 53.035);
// now each shows the dialog with a red warning on it. The same profiles
// drawn whole are offered with their own figures, by hand: tube A = 2400 −
// 2016 = 384 mm²; rounded tube 370.265 (see the tangent tubes above);
// round tube π·(25² − 23²) = 301.593; channel 30·50 − 27·44 = 312.
// Their neighbours, each chamber measured at once or listed unmarked
// before: the tube without its bottom line with the leader at 45° from
// its bottom right corner, running on beside the missing line (alone and
// in the sheet); the round tube without its lower outer half with a leader
// running on to the right from the upper half's end; the round tube drawn
// as lines of 5° (an arc exploded) without its lower outer half; the tube
// without its right side beside a width dimension's frame against its
// bottom (the frame listed on its own, the chamber within the lines);
// the tube without its bottom line closed by that frame, whose chamber,
// read with the outline as a border line, lies in the hole of an outline
// whose sides run straight on into the extension lines. Whole, the tube
// with that leader gives 384 mm², and the round tube of 5° lines
// ½·72·sin 5°·(25² − 23²) = 301.210 mm².
TEST_F(FormsTest, EveryWayOfAcceptingASectionShowsWhatMustBeShownFirst)
{
    const QStringList open{QStringLiteral("tube_lines_n_openleader"),       QStringLiteral("rounded_lines_n_openleader"),
                           QStringLiteral("round_lines_n_open"),            QStringLiteral("deepchannel_lines_n_opensnapped"),
                           QStringLiteral("tube_lines_1_openleader"),       QStringLiteral("rounded_lines_1_openleader"),
                           QStringLiteral("round_lines_1_open"),            QStringLiteral("deepchannel_lines_1_opensnapped"),
                           QStringLiteral("tube_lines_n_openrun"),          QStringLiteral("tube_lines_1_openrun"),
                           QStringLiteral("round_lines_n_openrun"),         QStringLiteral("round_segments_n_open"),
                           QStringLiteral("tube_lines_n_openside"),         QStringLiteral("tube_lines_n_opensnapped")};
    const QStringList whole{QStringLiteral("tube_lines_n_leader"), QStringLiteral("rounded_lines_n_leader"), QStringLiteral("round_lines_n"),
                            QStringLiteral("deepchannel_lines_n_snapped"), QStringLiteral("tube_lines_n_run"), QStringLiteral("round_segments_n")};
    const QString dir = drawSolids(QStringLiteral("ways"), QStringList{QStringLiteral("angle_lines_n_snapped"), QStringLiteral("chambers_lines_n_chamber"),
                                                                       QStringLiteral("flat_lines_0_missing"), QStringLiteral("tube_lines_n_mitres")} +
                                                               open + whole);
    ASSERT_FALSE(dir.isEmpty());
    const QString samples = QStringLiteral(FX_INSTALL_DIR "/dxf/");
    auto drawn = [&](const char *name) { return dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".dxf"); };
    const QString attention = QStringLiteral("注意:截面 1 内有未闭合的线,见上方红字。");
    // Lines lying in the section's material, reaching over what it holds.
    const QString holding = QStringLiteral("注意:截面 1 在未闭合的线所及范围内,内有未闭合的线,见上方红字。");
    auto inOpen = [](int section) { return QStringLiteral("注意:截面 %1 在未闭合的线所及范围内,见上方红字。").arg(section); };
    auto framed = [](int section) { return QStringLiteral("注意:截面 %1 缺口由尺寸线围成,见上方红字。").arg(section); };
    auto inFramed = [](int section) { return QStringLiteral("注意:截面 %1 在缺口由尺寸线围成的轮廓内,见上方红字。").arg(section); };
    // A click on a section lying in the sheet's hole.
    auto inSheet = [](const char *size) {
        return QStringLiteral("单击处是截面 2(%1),在截面 1(420×297)的孔内。要计算截面 2,请按“确 定”;要计算截面 1,请单击它的壁或在列表中选择。")
            .arg(QString::fromUtf8(size));
    };
    const struct {
        const char *what;
        QString file;
        int section, hole;       // clicked in this section (and in that section's hole), 0-based
        bool dialog;             // the dialog shows: the only section is not measured without it
        QString note;            // what a click there says beside the section (a pick from the list is no click)
        QString warning = {};    // what is said of the section however chosen: its warning stands in red above
        const char *area = {};   // the area box once accepted, where checked: the profile's own figure
    } rows[] = {
        {"sections as drawn", samples + QStringLiteral("profiles.dxf"), 2, -1, true, {}},
        {"the only section, nothing to note", samples + QStringLiteral("rect_50x100.dxf"), 0, -1, false, {}, {}, "50"},
        {"a click in a tube's hollow", samples + QStringLiteral("tube_60x40x2.dxf"), 1, 0, true,
         QStringLiteral("单击处是截面 2(56×36),在截面 1(60×40)的孔内。要计算截面 2,请按“确 定”;要计算截面 1,请单击它的壁或在列表中选择。")},
        {"a click on the tube's wall, one of two readings", samples + QStringLiteral("tube_60x40x2.dxf"), 0, -1, true, {}},
        {"a part of a whole", drawn("angle_lines_n_snapped"), 2, -1, true,
         QStringLiteral("单击处也在拼成的截面 1(40×42)内,选中的是其中的截面 3;要计算拼成的整体,请在列表中选择截面 1。"), {}, "2.64"},
        {"a chamber enclosed by the walls", drawn("tube_lines_n_mitres"), 3, 4, true,
         QStringLiteral("单击处是截面 4(56×36),在截面 5(60×40)的孔内。要计算截面 4,请按“确 定”;要计算截面 5,请在列表中选择。")},
        {"a line left open in the section", drawn("chambers_lines_n_chamber"), 0, -1, true, {}, holding},
        {"the only section with a line left open in it", drawn("flat_lines_0_missing"), 0, -1, true, {}, attention},
        {"a tube drawn open, a leader at a corner", drawn("tube_lines_n_openleader"), 0, -1, true, {}, inOpen(1)},
        {"a rounded tube drawn open, a leader at a corner", drawn("rounded_lines_n_openleader"), 0, -1, true, {}, inOpen(1)},
        {"a round tube drawn open", drawn("round_lines_n_open"), 0, -1, true, {}, inOpen(1)},
        {"a channel drawn open, a dimension's frame against it", drawn("deepchannel_lines_n_opensnapped"), 0, -1, true, {}, framed(1)},
        {"a tube drawn open in a sheet", drawn("tube_lines_1_openleader"), 1, 0, true, inSheet("56×36"), inOpen(2)},
        {"a rounded tube drawn open in a sheet", drawn("rounded_lines_1_openleader"), 1, 0, true, inSheet("56×36"), inOpen(2)},
        {"a round tube drawn open in a sheet", drawn("round_lines_1_open"), 1, 0, true, inSheet("46×46"), inOpen(2)},
        {"a channel drawn open in a sheet", drawn("deepchannel_lines_1_opensnapped"), 1, 0, true, inSheet("30×62"), framed(2)},
        // Whole, a leader from its corner ending in the air makes it no
        // suspect (the pick shows: the leader touches it).
        {"the tube whole with a leader", drawn("tube_lines_n_leader"), 0, -1, true, {}, {}, "3.84"},
        {"the rounded tube whole with a leader", drawn("rounded_lines_n_leader"), 0, -1, true, {}, {}, "3.703"},
        {"the round tube whole", drawn("round_lines_n"), 0, -1, true, {}, {}, "3.016"},
        {"the channel whole with a dimension's frame", drawn("deepchannel_lines_n_snapped"), 2, -1, true,
         QStringLiteral("单击处也在拼成的截面 1(30×62)内,选中的是其中的截面 3;要计算拼成的整体,请在列表中选择截面 1。"), {}, "3.12"},
        {"a tube drawn open, a leader running on beside the missing line", drawn("tube_lines_n_openrun"), 0, -1, true, {}, inOpen(1)},
        {"that tube in a sheet", drawn("tube_lines_1_openrun"), 1, 0, true, inSheet("56×36"), inOpen(2)},
        {"a round tube drawn open, a leader running on from an arc", drawn("round_lines_n_openrun"), 0, -1, true, {}, inOpen(1)},
        {"a round tube drawn as lines of 5°, drawn open", drawn("round_segments_n_open"), 0, -1, true, {}, inOpen(1)},
        {"a tube drawn open beside a dimension's frame", drawn("tube_lines_n_openside"), 1, -1, true, {}, inOpen(2)},
        {"a tube drawn open, closed by a dimension's frame", drawn("tube_lines_n_opensnapped"), 1, 0, true,
         QStringLiteral("单击处是截面 2(56×36),在截面 1(60×52)的孔内。要计算截面 2,请按“确 定”;要计算截面 1,请单击它的壁或在列表中选择。"), inFramed(2)},
        {"the tube whole with a leader running on from a corner", drawn("tube_lines_n_run"), 0, -1, true, {}, {}, "3.84"},
        {"the round tube drawn as lines of 5° whole", drawn("round_segments_n"), 0, -1, true, {}, {}, "3.012"},
    };
    enum Way { ListAndOk, ClickAndOk, DoubleClick, Enter };
    const char *wayNames[] = {"list and OK", "click and OK", "double click", "click and Enter"};
    main->toolbarClick(2);
    auto *area = control<QLineEdit>("xcForm", "TextBox3");
    for (const auto &r : rows) {
        QPoint at; // where the section is clicked: the preview is the same for each way
        for (const Way way : {ListAndOk, ClickAndOk, DoubleClick, Enter}) {
            SCOPED_TRACE(std::string(r.what) + ", " + wayNames[way]);
            area->setText(QStringLiteral("kept"));
            bool shown = false, accepted = false;
            QString line, selected, red;
            {
                OnDialogShown look([&](QDialog *d) {
                    auto *dlg = qobject_cast<PickSectionDialog *>(d);
                    if (!dlg)
                        return;
                    shown = true;
                    red = labelText(d, "Label2");
                    SectionPreview *p = dlg->preview();
                    if (at.isNull())
                        at = previewPoint(p, r.section, r.hole);
                    ASSERT_FALSE(at.isNull());
                    auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
                    QObject::connect(d, &QDialog::accepted, d, [&] { accepted = true; });
                    if (way == ListAndOk)
                        list->setCurrentIndex(r.section);
                    else if (way == DoubleClick)
                        doubleClick(p, at);
                    else
                        click(p, at);
                    if (way == Enter)
                        pressEnter(d);
                    else if (way != DoubleClick)
                        d->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
                    line = labelText(d, "Label5");
                    selected = list->currentText();
                    if (way == ListAndOk)
                        d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_ways_%1.png").arg(int(&r - rows)));
                });
                s.ui.clearTranscript();
                s.ui.answer(r.file);
                s.ui.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
                main->toolbarClick(2);
            }
            EXPECT_EQ(shown, r.dialog);
            if (!r.dialog) { // measured at once, whichever way was meant
                EXPECT_EQ(area->text(), QString::fromUtf8(r.area));
                break;
            }
            EXPECT_TRUE(selected.startsWith(QStringLiteral("截面 %1 ").arg(r.section + 1))) << selected.toStdString();
            // What the line under the picture says: the section, then where a
            // click lies, then that the section's warning stands above.
            const bool clicked = way != ListAndOk;
            QStringList notes;
            if (clicked && !r.note.isEmpty())
                notes << r.note;
            if (!r.warning.isEmpty())
                notes << r.warning;
            EXPECT_TRUE(line.startsWith(QStringLiteral("已选截面 %1:").arg(r.section + 1))) << line.toStdString();
            EXPECT_EQ(line.section(QLatin1Char('\n'), 1), notes.join(QLatin1Char('\n'))) << line.toStdString();
            if (!r.warning.isEmpty()) {
                EXPECT_TRUE(red.contains(QStringLiteral("截面 %1 ").arg(r.section + 1))) << red.toStdString();
            }
            // A double click is refused where there is a note, a warning or a reading.
            const bool reading = line.section(QLatin1Char('\n'), 0, 0).endsWith(QLatin1Char(')'));
            const bool refused = way == DoubleClick && (!r.note.isEmpty() || !r.warning.isEmpty() || reading);
            EXPECT_EQ(accepted, !refused);
            EXPECT_EQ(area->text() == QStringLiteral("kept"), refused);
            if (!refused && r.area) {
                EXPECT_EQ(area->text(), QString::fromUtf8(r.area));
            }
        }
    }
}

// A section measured in spite of a warning carries it into the report and
// the document, beside its figures: the 60 × 40 × 2 profile with a 2 mm
// middle wall drawn as lines in a 420 × 297 sheet, one chamber's top line
// missing, picked from the list as the profile read with the other chamber
// only (2400 − 972 = 1428 mm²), was certified "…满足" with no word of the
// warning the pick and the notice gave. So is the chamber of the tube
// drawn without its bottom line and with a leader running on from the
// corner beside it, which was measured at once ("σ=41.898…满足"). Every
// warning shown reaches the document: a tube beside a hatch (an entity not
// read), picked, and the first of two bars drawn over each other. A
// section measured without a warning after it has no such line.
TEST_F(FormsTest, ASectionMeasuredWithAWarningCarriesItIntoTheDocument)
{
    const QString dir = drawSolids(QStringLiteral("certified"), {QStringLiteral("chambers_lines_1_chamber"), QStringLiteral("tube_lines_n_openrun")});
    ASSERT_FALSE(dir.isEmpty());
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
doc = ezdxf.new("R2000", units=4); msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (60, 0), (60, 40), (0, 40)], close=True)
msp.add_lwpolyline([(2, 2), (58, 2), (58, 38), (2, 38)], close=True)
hatch = msp.add_hatch()
hatch.paths.add_polyline_path([(100, 0), (120, 0), (120, 20), (100, 20)], is_closed=True)
doc.saveas(sys.argv[1] + "/hatched.dxf")
doc = ezdxf.new("R2000", units=4); msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (50, 0), (50, 100), (0, 100)], close=True)
msp.add_lwpolyline([(25, 50), (75, 50), (75, 150), (25, 150)], close=True)
doc.saveas(sys.argv[1] + "/crossing.dxf")
)PY"), {dir});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString hatched = QStringLiteral("图中有未读入的图元:填充图案(HATCH) 1 个。用它们画的轮廓不在读出的截面中;型材的轮廓若是这样画的,"
                                           "请在绘图程序中把它转成多段线后再量取。");
    const QString warning = QStringLiteral("截面 3 内有 1 条未闭合的线(最宽的缺口 27 毫米,在 (144.5, 138) 处):它们可能是一个没有画闭合的型材轮廓,"
                                           "截面 3 就不是要计算的型材截面。请看清图中红圈处再选,或在绘图程序中把线闭合后再量取。");
    const QString within = inFigure(1, QStringLiteral("缺口 60 毫米,在 (130, 100) 处"));
    openVerticalMember(QStringLiteral("1200"), QStringLiteral("600"), QStringLiteral("1500"));
    pub().Wk = 1.704;
    const struct {
        QString file;
        int pick;
        QString name;
        QStringList warnings;
        qsizetype notices; // after measuring
    } cases[] = {
        {dir + QStringLiteral("/chambers_lines_1_chamber.dxf"), 2, QStringLiteral("chambers_lines_1_chamber.dxf 截面 3"),
         {inFigure(3, QStringLiteral("缺口 27 毫米,在 (144.5, 138) 处")), warning}, 1},
        {dir + QStringLiteral("/tube_lines_n_openrun.dxf"), 0, QStringLiteral("tube_lines_n_openrun.dxf"), {within}, 1},
        {dir + QStringLiteral("/hatched.dxf"), 0, QStringLiteral("hatched.dxf 截面 1"), {hatched}, 1},
        {dir + QStringLiteral("/crossing.dxf"), 0, QStringLiteral("crossing.dxf 截面 1"), {QStringLiteral("截面 1 与截面 2 交叠,请检查图形。")}, 0},
        {QStringLiteral(FX_INSTALL_DIR "/dxf/rect_50x100.dxf"), -1, QStringLiteral("rect_50x100.dxf"), {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        {
            OnDialogShown look([&](QDialog *d) {
                if (auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection")))
                    list->setCurrentIndex(c.pick);
            });
            s.ui.clearTranscript();
            measureOnMemberForm(c.file);
        }
        const QStringList notices = s.ui.transcript().filter(QStringLiteral("msgbox"));
        EXPECT_EQ(notices.size(), c.notices) << s.ui.transcript().join('\n').toStdString();
        const QStringList doc = checkAndPrint();
        const qsizetype named = doc.indexOf(QStringLiteral("   选用型材号:实测截面 ") + c.name);
        ASSERT_GE(named, 0) << doc.join('\n').toStdString();
        QStringList next = doc.mid(named + 1, c.warnings.size() + 1);
        EXPECT_TRUE(next.takeLast().startsWith(QStringLiteral("   型材强度设计值:fa="))) << doc.join('\n').toStdString();
        QStringList expected;
        for (const QString &w : c.warnings)
            expected << QStringLiteral("   注意:") + w;
        EXPECT_EQ(next, expected);
    }
}

// Profiles drawn open whose missing piece is curved, or closed by a frame a
// few degrees off straight, drawn by hand with ezdxf: each was measured at
// once, or its chamber listed with its reading alone, and certified. The
// obround tube 60 × 40 × 2 without its right end arc (the chamber 56 × 36:
// 36 × 20 + π · 18² = 1737.876 mm², "σ=56.944…满足" where the tube fails);
// the rounded tube 60 × 40 × 2, corners R10 outside and R8 inside, without
// its bottom right outer arc, a 28 mm leader from where its left side runs
// into the top left arc (the chamber 56 × 36 − (4 − π) · 8² = 1961.062);
// the Ø50/46 tube of two half arcs without its lower outer half, a 10 mm
// radial leader from the end of the upper one (the chamber π · 23² =
// 1661.903); the 50 × 30 × 3 channel without its bottom line, turned 15°,
// an upright width frame from its bottom corners to a dimension line 12
// below, and unturned with extension lines slanting 2.4 mm over 12; the
// rounded tube in a 420 × 297 sheet with a title block. Each now shows the
// pick, the chamber (or the channel with its frame) marked and named in
// red, the opening where the line is missing: between the free ends of the
// obround's straight sides, across the rounded tube's corner, along the
// round tube's circle, 40, 14.1 and 50 mm.
TEST_F(FormsTest, ProfilesDrawnOpenWhateverTheMissingPieceAreShownAndMarked)
{
    const QString dir = path(QStringLiteral("missing"));
    QDir().mkpath(dir);
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, math, ezdxf
folder = sys.argv[1]
def new():
    doc = ezdxf.new("R2000", units=4)
    return doc, doc.modelspace()
def rounded(msp, x0, y0, x1, y1, r, leave=None):
    # Lines and quarter arcs, counter-clockwise from the bottom; leave: the arc left out (0 bottom right …)
    msp.add_line((x0 + r, y0), (x1 - r, y0)); msp.add_line((x1, y0 + r), (x1, y1 - r))
    msp.add_line((x1 - r, y1), (x0 + r, y1)); msp.add_line((x0, y1 - r), (x0, y0 + r))
    for k, (cx, cy, a) in enumerate(((x1 - r, y0 + r, 270), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180))):
        if k != leave:
            msp.add_arc((cx, cy), r, a, a + 90)
def sheet(msp):
    msp.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
    msp.add_lwpolyline([(240, 0), (420, 0), (420, 56), (240, 56)], close=True)
    msp.add_line((240, 28), (420, 28)); msp.add_line((290, 0), (290, 56))

doc, msp = new()
msp.add_line((20, 0), (40, 0)); msp.add_line((40, 40), (20, 40)); msp.add_arc((20, 20), 20, 90, 270)
msp.add_lwpolyline([(20, 2, 0, 0, 0), (40, 2, 0, 0, 1), (40, 38, 0, 0, 0), (20, 38, 0, 0, 1)], format="xyseb", close=True)
doc.saveas(folder + "/obround.dxf")

for name, framed in (("rounded", False), ("rounded_sheet", True)):
    doc, msp = new()
    if framed:
        sheet(msp)
    at = (100, 100) if framed else (0, 0)
    def moved(p): return (p[0] + at[0], p[1] + at[1])
    rounded(msp, at[0], at[1], at[0] + 60, at[1] + 40, 10, leave=0)
    d = 28 / math.sqrt(2)
    msp.add_line(moved((0, 30)), moved((-d, 30 + d)))
    q = math.tan(math.pi / 8)
    inner = [(10, 2, q * 0), (50, 2, q), (58, 10, 0), (58, 30, q), (50, 38, 0), (10, 38, q), (2, 30, 0), (2, 10, q)]
    msp.add_lwpolyline([moved((x, y)) + (0, 0, b) for x, y, b in [(10, 2, 0), (50, 2, q), (58, 10, 0), (58, 30, q), (50, 38, 0), (10, 38, q), (2, 30, 0), (2, 10, q)]], format="xyseb", close=True)
    doc.saveas(folder + "/" + name + ".dxf")

doc, msp = new()
msp.add_arc((25, 25), 25, 0, 180)
msp.add_line((0, 25), (-10, 25))
msp.add_circle((25, 25), 23)
doc.saveas(folder + "/round.dxf")

def channel(msp, turn, slant):
    c, s = math.cos(math.radians(turn)), math.sin(math.radians(turn))
    def t(p): return (c * p[0] - s * p[1], s * p[0] + c * p[1])
    pts = [(0, 0), (50, 0), (50, 30), (47, 30), (47, 3), (3, 3), (3, 30), (0, 30)]
    for k in range(1, len(pts)):
        msp.add_line(t(pts[k]), t(pts[(k + 1) % len(pts)]))
    a, b = t(pts[0]), t(pts[1])
    y = min(a[1], b[1]) - 12
    ea, eb = (a[0] - slant * (a[1] - y) / 12, y), (b[0] + slant * (b[1] - y) / 12, y)
    msp.add_line(a, ea); msp.add_line(b, eb); msp.add_line(ea, eb)
doc, msp = new(); channel(msp, 15, 0); doc.saveas(folder + "/channel_turned.dxf")
doc, msp = new(); channel(msp, 0, 2.4); doc.saveas(folder + "/channel_slanted.dxf")
)PY"), {dir});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    main->toolbarClick(2);
    const QString inOpen = QStringLiteral("在未闭合的线所及范围内"), joined = QStringLiteral("缺口由尺寸线围成");
    const struct {
        const char *file;
        QString item;    // the section at risk, as listed (its size and area)
        QString mark;    // its mark
        QString opening; // where the line is missing, as the red warning names it
    } cases[] = {
        {"obround", QStringLiteral("56×36  面积 1737.876"), inOpen, QStringLiteral("缺口 40 毫米,在 (40, 20) 处")},
        {"rounded", QStringLiteral("56×36  面积 1961.062"), inOpen, QStringLiteral("缺口 14.1 毫米,在 (55, 5) 处")},
        {"round", QStringLiteral("46×46  面积 1661.903"), inOpen, QStringLiteral("缺口 50 毫米,在 (25, 0) 处")},
        {"channel_turned", QStringLiteral("面积 "), joined, {}},
        {"channel_slanted", QStringLiteral("面积 "), joined, {}},
        {"rounded_sheet", QStringLiteral("56×36  面积 1961.062"), inOpen, QStringLiteral("缺口 14.1 毫米,在 (155, 105) 处")},
    };
    auto *area = control<QLineEdit>("xcForm", "TextBox3");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        area->setText(QStringLiteral("kept"));
        QStringList items;
        QString red;
        bool shown = false;
        {
            OnDialogShown look([&](QDialog *d) {
                auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
                if (!list)
                    return;
                shown = true;
                items = itemTexts(list);
                red = labelText(d, "Label2");
                d->grab().save(QStringLiteral(FX_TEST_TMP "/sashmill_pick_missing_piece_%1.png").arg(QLatin1String(c.file)));
            });
            s.ui.answer(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf"));
            s.ui.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnCancel"));
            s.ui.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
            main->toolbarClick(2);
        }
        EXPECT_TRUE(shown);
        EXPECT_EQ(area->text(), QStringLiteral("kept"));
        const QStringList atRisk = items.filter(c.item);
        EXPECT_FALSE(atRisk.isEmpty()) << items.join('\n').toStdString();
        for (const QString &item : atRisk) {
            EXPECT_TRUE(item.contains(c.mark)) << item.toStdString();
            const QString number = item.section(QLatin1Char(' '), 1, 1);
            EXPECT_TRUE(red.contains(QStringLiteral("截面 %1 ").arg(number))) << red.toStdString();
        }
        if (!c.opening.isEmpty())
            EXPECT_TRUE(red.contains(c.opening)) << red.toStdString();
    }
}

// Whole profiles the judgement of lines left open misread: the Ø50/46
// round tube drawn as four arcs each, its centre lines through their
// joints, listed the solid Ø50 disc first (截面 1, 1963.495 mm², unwarned);
// the tube (π · (25² − 23²) = 301.593) is listed first again. The same tube
// drawn as 6,000 lines a circle was warned of as sides drawn as two straight
// lines (each joint turning 0.06°); it is not. The 60 × 40 × 2 tube with an open
// polyline of 2,500 vertices zigzagging round three sides of it was refused
// ("图形中未闭合的线转折太多"); it is offered, and told as lying within what
// that line reaches.
TEST_F(FormsTest, WholeProfilesBesideLinesLeftOpenAreReadAsDrawn)
{
    const QString dir = path(QStringLiteral("whole"));
    QDir().mkpath(dir);
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, math, ezdxf
folder = sys.argv[1]
doc = ezdxf.new("R2000", units=4); msp = doc.modelspace()
for r in (25, 23):
    for a in (0, 90, 180, 270):
        msp.add_arc((25, 25), r, a, a + 90)
msp.add_line((-5, 25), (55, 25)); msp.add_line((25, -5), (25, 55))
doc.saveas(folder + "/centre_lines.dxf")
doc = ezdxf.new("R2000", units=4); msp = doc.modelspace()
for r in (25, 23):
    pts = [(25 + r * math.cos(2 * math.pi * k / 6000), 25 + r * math.sin(2 * math.pi * k / 6000)) for k in range(6000)]
    for k in range(6000):
        msp.add_line(pts[k], pts[(k + 1) % 6000])
doc.saveas(folder + "/lines_6000.dxf")
doc = ezdxf.new("R2000", units=4); msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (60, 0), (60, 40), (0, 40)], close=True)
msp.add_lwpolyline([(2, 2), (58, 2), (58, 38), (2, 38)], close=True)
path = [(-40, 80), (-40, -40), (100, -40), (100, 80)]
pts = []
for (x0, y0), (x1, y1) in zip(path, path[1:]):
    n = 834
    for k in range(n):
        t = k / n
        nx, ny = -(y1 - y0), x1 - x0
        l = math.hypot(nx, ny)
        off = 1.5 if k % 2 else -1.5
        pts.append((x0 + (x1 - x0) * t + nx / l * off, y0 + (y1 - y0) * t + ny / l * off))
msp.add_lwpolyline(pts[:2500])
doc.saveas(folder + "/zigzag.dxf")
)PY"), {dir});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    main->toolbarClick(2);
    const struct {
        const char *file;
        QString first;  // the first section listed
        bool warned;    // whether it is marked as lying within lines left open
    } cases[] = {
        {"centre_lines", QStringLiteral("截面 1  50×50  面积 301.593  (按 50×50 为型材外壁)"), false},
        // 6000-gons: 3000 · (25² − 23²) · sin(2π / 6000) = 301.5928.
        {"lines_6000", QStringLiteral("截面 1  50×50  面积 301.593  (按 50×50 为型材外壁)"), false},
        {"zigzag", QStringLiteral("截面 1  60×40  面积 384  (按 60×40 为型材外壁,在未闭合的线所及范围内)"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QStringList items;
        {
            OnDialogShown look([&](QDialog *d) {
                if (auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection")))
                    items = itemTexts(list);
            });
            s.ui.clearTranscript();
            s.ui.answer(dir + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".dxf"));
            s.ui.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnCancel"));
            s.ui.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
            main->toolbarClick(2);
        }
        EXPECT_TRUE(s.ui.transcript().filter(QStringLiteral("msgbox")).isEmpty()) << s.ui.transcript().join('\n').toStdString();
        EXPECT_EQ(items.value(0), c.first) << items.join('\n').toStdString();
        EXPECT_TRUE(items.filter(QStringLiteral("由两条直线接成")).isEmpty()) << items.join('\n').toStdString();
    }
}

// The only section is measured without the pick only where no line left
// open lies within its bounds or half its larger side around them: the
// 50 × 100 bar with a dimension line 12 mm below it, touching nothing, was
// measured at once; it shows the pick now (no warning: the line is named
// among those left open), and picked is the bar (50 cm²). With the line
// 200 mm away it is measured at once, the line named after measuring.
TEST_F(FormsTest, TheOnlySectionWithALineLeftOpenNearItShowsThePick)
{
    const QString dir = path(QStringLiteral("near"));
    QDir().mkpath(dir);
    const auto run = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
for name, x in (("near", 0), ("far", 250)):
    doc = ezdxf.new("R2000", units=4); msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (50, 0), (50, 100), (0, 100)], close=True)
    msp.add_line((x, -12), (x + 50, -12))
    doc.saveas(sys.argv[1] + "/" + name + ".dxf")
)PY"), {dir});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    main->toolbarClick(2);
    auto *area = control<QLineEdit>("xcForm", "TextBox3");
    for (const auto &[file, pick] : {std::pair{"near", true}, {"far", false}}) {
        SCOPED_TRACE(file);
        area->setText(QStringLiteral("kept"));
        bool shown = false;
        QString red, open;
        {
            OnDialogShown look([&](QDialog *d) {
                auto *list = d->findChild<QComboBox *>(QStringLiteral("cboSection"));
                if (!list)
                    return;
                shown = true;
                red = labelText(d, "Label2");
                open = labelText(d, "Label4");
                list->setCurrentIndex(0);
            });
            s.ui.clearTranscript();
            s.ui.answer(dir + QLatin1Char('/') + QLatin1String(file) + QStringLiteral(".dxf"));
            s.ui.formClick(QStringLiteral("frmPickSection"), QStringLiteral("btnOK"));
            s.ui.formClick(QStringLiteral("xcForm"), QStringLiteral("Button1"));
            main->toolbarClick(2);
        }
        EXPECT_EQ(shown, pick);
        EXPECT_EQ(red, QString());
        if (pick)
            EXPECT_EQ(open, QStringLiteral("图中有 1 条未闭合的线未计入截面。"));
        EXPECT_EQ(area->text(), QStringLiteral("50"));
    }
}
