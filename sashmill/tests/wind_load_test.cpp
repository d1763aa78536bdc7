/*
 * Checks WindLoad end to end. Each test starts from base(), changes a few inputs and calls
 * WindLoad with the report path. It then reads back what the call left: the Wk and W values stored
 * in pub(), the two-line message it returns, and the report lines read through scratchLines. The
 * report is rewritten on each call, so each check reads it right after the call that made it. Bad
 * inputs must throw fx::VbError, keep the report as far as it got and leave pub() untouched, and
 * RefusedInputs must turn away a pressure too small to give any load.
 */
#include "common/vb.h"
#include "sashmill/core/pub_function.h"
#include "sashmill/core/wind_load.h"
#include "sashmill/tests/fixture.h"

using sashmill::WindInputs;
using sashmill::WindLoad;
using sashmill::pub;
using sashmill::scratchPath;

namespace {

class WindLoadTest : public sashmill::test::ProgramFolder {
protected:
    // Nanjing, 400 Pa, μs 1.2, 10 m, class B. At Z = 10 m, μf = 0.5 and μz = 1.0, so βgz = 0.89 ×
    // 2 = 1.78 and Wk = 1.78 × 1.0 × 1.2 × 0.4 = 0.8544. The other tests change one or a few
    // fields of this case.
    WindInputs base() const
    {
        WindInputs in;
        in.city = QStringLiteral("南京");
        in.pressure = QStringLiteral("400");
        in.shape = QStringLiteral("1.2");
        in.height = QStringLiteral("10");
        in.groundClass = QStringLiteral("B类");
        return in;
    }
    // The same file that scratchLines("wind.txt") reads back; each WindLoad call writes it again.
    QString report() const { return scratchPath(QStringLiteral("wind.txt")); }
};

TEST_F(WindLoadTest, ClassBReportAndResults)
{
    const QString box = WindLoad(base(), report());
    // These are exact comparisons: pub() holds Wk already rounded to three places (0.8544 →
    // 0.854), and W = 1.4 × 0.854 = 1.1956 → 1.196.
    EXPECT_DOUBLE_EQ(pub().Wk, 0.854);
    EXPECT_DOUBLE_EQ(pub().W, 1.196);
    // The returned message puts the two values on two lines joined by CRLF.
    EXPECT_EQ(box, QStringLiteral("风荷载的标准值:0.854kN/m^2\r\n风荷载的设计值:1.196kN/m^2"));
    const QStringList expected{
        QStringLiteral("基本参数:南京,基本风压:400Pa"),
        QString(),
        QStringLiteral("一、门窗承受荷载计算"),
        QStringLiteral("(1).风荷载标准值计算:"),
        QStringLiteral("   本设计按50年一遇风压计算"),
        QStringLiteral("   Wk: 作用在门窗上的风荷载的标准值(kN/m^2)"),
        QStringLiteral("       Wk=βz×μz×μs×Wo                           (GB50009-2001)"),
        QStringLiteral("   Wo: 50年一遇的最大风压:Wo=0.40kN/m^2"),
        QStringLiteral("       根据现行<<建筑结构荷载规范>>GB50009-2001取定"),
        QStringLiteral("   βgz: 高度z处的阵风系数(按B类地区计算):"),
        QStringLiteral("   μz: 高度z处的风压高度变化系数(按B类地区计算): (GB50009-2001)"),
        QStringLiteral("   μs: 风荷载体型系数:μs=1.2"),
        QStringLiteral("   高度10m处风压计算:"),
        QStringLiteral("       μf=0.5×(Z/10)^(-0.16)"),
        QStringLiteral("          =0.5×(10/10)^(-0.16)"),
        QStringLiteral("          =0.500"),
        QStringLiteral("       βgz=0.89×(1+2×μf)"),
        QStringLiteral("           =0.89×(1+2×0.500)"),
        QStringLiteral("           =1.780"),
        QStringLiteral("       μz=(Z/10)^0.32"),
        QStringLiteral("          =(10/10)^0.32"),
        QStringLiteral("          =1.000"),
        QStringLiteral("       Wk=βgz×μz×μs×Wo"),
        QStringLiteral("          =1.780×1.000×1.2×0.4"),
        QStringLiteral("          =0.854kN/m^2"),
        QString(),
        QStringLiteral("(2).风荷载设计值计算:"),
        QStringLiteral("   W: 风荷载设计值(kN/m^2)"),
        QStringLiteral("   γw: 风荷载作用效应的分项系数：1.4"),
        QStringLiteral("       按《建筑结构荷载规范》GB50009-2001 3.2.5 规定采用"),
        QStringLiteral("   W=γw×Wk"),
        QStringLiteral("    =1.4×0.854"),
        QStringLiteral("    =1.196kN/m^2"),
    };
    EXPECT_EQ(scratchLines(QStringLiteral("wind.txt")), expected);
    // Pins the padding before "(GB50009-2001)": the formula line is 62 UTF-16 units long, spaces
    // included.
    EXPECT_EQ(expected[6].size(), 62);
    QFile f(report());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Checked on the raw bytes: the last line is ended by CRLF too.
    EXPECT_TRUE(f.readAll().endsWith("\r\n"));
}

TEST_F(WindLoadTest, MinimumRules)
{
    // min1 and min075 switch on the minimum rules (Wk at least 1.0, Wk at least 0.75), and line26
    // and line27 say whether the report states that rule. With μs 0.3, Wk = 1.78 × 0.3 × 0.4 =
    // 0.2136 → 0.214; the 0.75 rule raises it to 0.75, giving W = 1.4 × 0.75 = 1.05. With μs -1.5
    // the magnitude 1.068 is already above 1.0, so W = -1.4 × 1.068 = -1.495.
    struct Case {
        QString shape;
        bool min1, min075;
        double wk, w;
        bool line26, line27;
    } cases[] = {
        {QStringLiteral("1.2"), false, true, 0.854, 1.196, false, false},
        {QStringLiteral("1.2"), true, false, 1.0, 1.4, true, false},
        {QStringLiteral("0.3"), false, true, 0.75, 1.05, false, true},  // 0.214 raised
        {QStringLiteral("0.3"), false, false, 0.214, 0.3, false, false}, // no rule at all
        // Suction keeps its sign; the minimum is one of its magnitude: -1.068
        // is not raised to a pressure of 1.0, -0.854 is raised to -1.0.
        {QStringLiteral("-1.2"), false, false, -0.854, -1.196, false, false},
        {QStringLiteral("-1.2"), true, false, -1.0, -1.4, true, false},
        {QStringLiteral("-1.2"), false, true, -0.854, -1.196, false, false},
        {QStringLiteral("-0.3"), false, true, -0.75, -1.05, false, true},
        {QStringLiteral("-1.5"), true, false, -1.068, -1.495, false, false},
    };
    for (const Case &c : cases) {
        WindInputs in = base();
        in.shape = c.shape;
        in.minimum1 = c.min1;
        in.minimum075 = c.min075;
        const QString box = WindLoad(in, report());
        // The shape string is streamed so that a failure shows which row it came from.
        EXPECT_DOUBLE_EQ(pub().Wk, c.wk) << c.shape.toStdString();
        EXPECT_DOUBLE_EQ(pub().W, c.w) << c.shape.toStdString();
        const QStringList l = scratchLines(QStringLiteral("wind.txt"));
        // Only a rule that actually raised Wk writes its line; a rule switched on but not needed,
        // such as 0.75 against 0.854, writes nothing.
        EXPECT_EQ(l.contains(QStringLiteral("       根据《玻璃幕墙工程技术规范》JGJ102-2003中第5.3.2条规定取Wk=1.0kN/m^2")), c.line26);
        EXPECT_EQ(l.contains(QStringLiteral("       根据《建筑玻璃应用技术规程》JGJ113-2003中第4.1.2条规定取Wk=0.75kN/m^2")), c.line27);
        // A suction says that the glass and the members take its magnitude.
        const QStringList note = l.filter(QStringLiteral("风吸力"));
        // A suction gives exactly one note line, with its magnitude formatted to three places:
        // -0.75 gives 0.750.
        if (c.wk < 0)
            EXPECT_EQ(note, QStringList{QStringLiteral("       Wk为负值(风吸力),玻璃和杆件按其绝对值%1kN/m^2校核")
                                            .arg(fx::vb::Format(-c.wk, QStringLiteral("0.000")))})
                << c.shape.toStdString();
        else
            EXPECT_TRUE(note.isEmpty());
        // The message prints a raised 1.0 as "1", while the report's W line keeps "1.000".
        if (c.min1 && c.wk == 1.0) {
            EXPECT_EQ(box, QStringLiteral("风荷载的标准值:1kN/m^2\r\n风荷载的设计值:1.4kN/m^2"));
            EXPECT_TRUE(l.contains(QStringLiteral("    =1.4×1.000")));
        }
    }
}

TEST_F(WindLoadTest, EqualityDoesNotRaise)
{
    // μz × βgz × μs × Wo = 1 × 1.78 × 1 × 0.5618 rounds to exactly 1.000 before the rule.
    WindInputs in = base();
    in.shape = QStringLiteral("1");
    in.pressure = QStringLiteral("561.8");
    in.minimum1 = true;
    WindLoad(in, report());
    EXPECT_DOUBLE_EQ(pub().Wk, 1.0);
    // The rule raises only a Wk below 1.0, so no line citing 5.3.2 is written.
    EXPECT_FALSE(scratchLines(QStringLiteral("wind.txt")).join(QLatin1Char('\n')).contains(QStringLiteral("5.3.2")));
}

TEST_F(WindLoadTest, GroundClasses)
{
    // Each row gives the report's μf, βgz and μz results for one class and height. For class A at
    // 20 m, μf = 0.387 × 2^(-0.12) = 0.356 and μz = 1.379 × 2^0.24 = 1.629.
    struct Case {
        QString cls, height, muf, bgz, muz;
    } cases[] = {
        {QStringLiteral("A类"), QStringLiteral("20"), QStringLiteral("0.356"), QStringLiteral("1.575"), QStringLiteral("1.629")},
        {QStringLiteral("C类"), QStringLiteral("30"), QStringLiteral("0.576"), QStringLiteral("1.829"), QStringLiteral("0.999")},
        {QStringLiteral("D类"), QStringLiteral("10"), QStringLiteral("1.225"), QStringLiteral("2.760"), QStringLiteral("0.318")},
    };
    for (const Case &c : cases) {
        WindInputs in = base();
        in.groundClass = c.cls;
        in.height = c.height;
        WindLoad(in, report());
        const QStringList l = scratchLines(QStringLiteral("wind.txt"));
        // Classes A, C and D give 33 lines, as class B does, so the three results sit at the fixed
        // indexes 15, 18 and 21.
        ASSERT_EQ(l.size(), 33);
        EXPECT_EQ(l[15], QStringLiteral("          =") + c.muf);
        EXPECT_EQ(l[18], QStringLiteral("           =") + c.bgz);
        EXPECT_EQ(l[21], QStringLiteral("          =") + c.muz);
    }
    // The formula lines carry each class's own coefficients; they are checked once here, for class
    // A.
    WindInputs in = base();
    in.groundClass = QStringLiteral("A类");
    in.height = QStringLiteral("20");
    WindLoad(in, report());
    const QStringList l = scratchLines(QStringLiteral("wind.txt"));
    EXPECT_EQ(l[13], QStringLiteral("       μf=0.387×(Z/10)^(-0.12)"));
    EXPECT_EQ(l[14], QStringLiteral("          =0.387×(20/10)^(-0.12)"));
    EXPECT_EQ(l[19], QStringLiteral("       μz=1.379×(Z/10)^0.24"));
    EXPECT_EQ(l[20], QStringLiteral("          =1.379×(20/10)^0.24"));
}

TEST_F(WindLoadTest, UnknownClass)
{
    // For a class outside A–D, the report goes from the height line straight to the Wk formula,
    // with βgz and μz printed as 0.000. Wk therefore comes out as 0, and the 0.75 minimum raises
    // it to 0.75.
    WindInputs in = base();
    in.groundClass = QStringLiteral("E类");
    in.height = QStringLiteral("15");
    in.minimum075 = true;
    WindLoad(in, report());
    const QStringList l = scratchLines(QStringLiteral("wind.txt"));
    EXPECT_EQ(l[12], QStringLiteral("   高度15m处风压计算:"));
    EXPECT_EQ(l[13], QStringLiteral("       Wk=βgz×μz×μs×Wo"));
    EXPECT_EQ(l[14], QStringLiteral("          =0.000×0.000×1.2×0.4"));
    EXPECT_DOUBLE_EQ(pub().Wk, 0.75);
}

TEST_F(WindLoadTest, BadInputsStopWithLinesKept)
{
    // error is the VB error number expected: 13, type mismatch, for a pressure or shape that is
    // not a number, and 5, invalid procedure call, for an empty or negative height. linesKept is
    // the number of report lines left when WindLoad stops.
    struct Case {
        QString pressure, shape, height;
        int error;
        int linesKept;
    } cases[] = {
        {QString(), QStringLiteral("1.2"), QStringLiteral("10"), 13, 7},
        {QStringLiteral("abc"), QStringLiteral("1.2"), QStringLiteral("10"), 13, 7},
        {QStringLiteral("400"), QStringLiteral("x"), QStringLiteral("10"), 13, 12},
        {QStringLiteral("400"), QStringLiteral("1.2"), QStringLiteral(""), 5, 13},
        {QStringLiteral("400"), QStringLiteral("1.2"), QStringLiteral("-5"), 5, 13},
        // Read as typed: a unit behind the height is no number (Val read 15).
        {QStringLiteral("400"), QStringLiteral("1.2"), QStringLiteral("15m"), 13, 12},
    };
    for (const Case &c : cases) {
        // A value WindLoad would overwrite on success, so the check at the end of the loop shows
        // that it stopped before storing Wk.
        pub().Wk = 0.5;
        WindInputs in = base();
        in.pressure = c.pressure;
        in.shape = c.shape;
        in.height = c.height;
        try {
            WindLoad(in, report());
            // Every row must throw.
            ADD_FAILURE() << "no error";
        } catch (const fx::VbError &e) {
            EXPECT_EQ(e.number(), c.error);
        }
        // The report is neither removed nor completed: a bad pressure stops it at 7 lines, a bad
        // shape at 12 and a bad height at 13.
        EXPECT_EQ(scratchLines(QStringLiteral("wind.txt")).size(), c.linesKept);
        EXPECT_DOUBLE_EQ(pub().Wk, 0.5); // not reached
    }
}

TEST_F(WindLoadTest, MissingTempFolderFailsBeforeWriting)
{
    // With the temp folder gone, WindLoad must throw before any report file exists.
    QDir(path(QStringLiteral("temp"))).removeRecursively();
    EXPECT_THROW(WindLoad(base(), report()), fx::VbError);
    EXPECT_FALSE(QFile::exists(report()));
}

} // namespace

// A basic pressure so small that the load comes out as 0 is refused, as 0
// is: every check would pass. Class B at 10 m, μs 1.2: βgz = 0.89 × (1 + 2 ×
// 0.5) = 1.78, μz = 1.0, Wk = 1.78 × 1.2 × Wo = 2.136 × p / 1000: 0.2 Pa gives
// 0.000427 (0.000), 0.3 Pa 0.000641 (0.001), which is calculated.
TEST_F(WindLoadTest, APressureGivingNoLoadIsRefused)
{
    // The glass inputs stay fixed, so only the pressure differs between the refused and the
    // accepted calls.
    sashmill::GlassInputs glass;
    glass.width = QStringLiteral("1200");
    glass.height = QStringLiteral("1500");
    glass.glassClass = QStringLiteral("单层玻璃");
    glass.outerThick = QStringLiteral("6");
    for (const char *p : {"0.0001", "0.01", "0.2"}) {
        WindInputs in = base();
        in.pressure = QString::fromLatin1(p);
        // The refusal message repeats the pressure as it was typed.
        EXPECT_EQ(sashmill::RefusedInputs(in, glass), QStringLiteral("基本风压%1Pa太小,风荷载标准值Wk算得为0,请重新输入!").arg(in.pressure)) << p;
    }
    WindInputs in = base();
    in.pressure = QStringLiteral("0.3");
    // An empty string means the inputs are accepted.
    EXPECT_EQ(sashmill::RefusedInputs(in, glass), QString());
    WindLoad(in, report());
    // EXPECT_EQ rather than a tolerance: the rounded Wk must be the very double 0.001.
    EXPECT_EQ(pub().Wk, 0.001);
}
