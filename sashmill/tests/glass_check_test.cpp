/*
 * Tests GlassCheck, which writes a glass selection and checking report to a file and appends
 * verdict lines to a text box string. The fixture builds a 1200 × 1500 pane of two 6 mm tempered
 * sheets in a chosen class, runs the check with a wind load that defaults to 0.854, and reads the
 * report back as lines. The tests compare exact lines and verdicts for single, insulating and
 * laminated glass. They also cover failing strength and deflection, suction read as pressure,
 * sizes typed with separators, and inputs that raise VbError numbers.
 */
#include "common/vb.h"
#include "sashmill/core/glass_check.h"
#include "sashmill/tests/fixture.h"

using sashmill::GlassCheck;
using sashmill::GlassInputs;
using sashmill::scratchPath;

namespace {

class GlassCheckTest : public sashmill::test::ProgramFolder {
protected:
    // Sizes and thicknesses are passed as text, as typed into the form, so tests can overwrite
    // single fields with malformed or zero strings before running.
    GlassInputs pane(const QString &cls, const QString &outerKind = QStringLiteral("钢化玻璃"),
                     const QString &innerKind = QStringLiteral("钢化玻璃")) const
    {
        GlassInputs in;
        in.glassClass = cls;
        in.width = QStringLiteral("1200");
        in.height = QStringLiteral("1500");
        in.outerKind = outerKind;
        in.outerThick = QStringLiteral("6");
        in.innerKind = innerKind;
        in.innerThick = QStringLiteral("6");
        return in;
    }
    QString report() const { return scratchPath(QStringLiteral("glass.txt")); }
    // box is passed by reference and GlassCheck appends to it. The line-count checks below rely on
    // each run leaving only that run's lines in glass.txt.
    QStringList run(const GlassInputs &in, QString &box, double wk = 0.854)
    {
        GlassCheck(in, wk, report(), box);
        return scratchLines(QStringLiteral("glass.txt"));
    }
};

TEST_F(GlassCheckTest, SingleGlass)
{
    // The box starts as "W" so the final expectation shows that verdicts are appended after a CRLF
    // and earlier text is kept.
    QString box = QStringLiteral("W");
    const QStringList l = run(pane(QStringLiteral("单层玻璃")), box);
    const QStringList head{
        QString(),
        QStringLiteral("二、玻璃的选用与校核"),
        QStringLiteral("玻璃类别为:单层玻璃,种类为6mm钢化玻璃"),
        QStringLiteral("(1).玻璃面积:"),
        QStringLiteral("   B: 该处玻璃分格宽:1.200m"),
        QStringLiteral("   H: 该处玻璃分格高:1.500m"),
        QStringLiteral("   A: 该处玻璃分格面积:"),
        QStringLiteral("      A=B×H"),
        QStringLiteral("       =1.200×1.500"),
        QStringLiteral("       =1.800m^2"),
    };
    // The first ten lines are a blank line, the heading, the class line and the area block (1.200
    // × 1.500 = 1.800 m²).
    EXPECT_EQ(l.mid(0, 10), head);
    // Traced numbers: θ = 854 × 1200⁴ / (72000 × 6⁴) / 10⁶ = 18.9778 gives η = 0.92. a/b = 0.8
    // gives m = 0.0628, shown as 0.063. The stress 11.842 times 1.4 is 16.579. The limit is 1200 /
    // 60 = 20 mm.
    for (const char *expected : {
             "   玻璃校核依据: σ≤ｆg=84N/mm^2",
             "   a: 玻璃短边边长:1200mm",
             "   b: 玻璃长边边长:1500mm",
             "   t1: 玻璃厚度:6mm",
             "     =854×1200^4/(72000×6^4)/1000000",
             "     =18.9778",
             "   η: 折减系数，按θ=18.9778查表6.1.2-2得η=0.92",
             "   m:玻璃板的弯矩系数(按边长比a/b查表6.1.2-1)0.063",
             "       =6×0.0628×854×1200^2×0.92/6^2/1000000",
             "       =11.842N/mm^2",
             "     =16.579N/mm^2",
             "   玻璃最大应力设计值σ=16.579N/mm^2≤ｆg=84N/mm^2",
             "   玻璃强度满足要求!",
             "   D: 玻璃的刚度(N.mm)",
             "    =(72000×6^3)/12/(1-0.2^2)",
             "    =1350000.002N·mm",
             "   μ: 挠度系数(按边长比a/b查表6.1.3)0.00603",
             "     =7.28mm",
             "   由于玻璃的最大挠度df=7.28mm,小于或等于玻璃短边边长的1/60:20mm",
             "   玻璃的挠度满足!",
         })
        EXPECT_TRUE(l.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_EQ(box, QStringLiteral("W\r\n玻璃最大应力设计值σ=16.579N/mm^2≤ｆg=84N/mm^2强度满足要求!"
                                  "\r\n玻璃的最大挠度df=7.28mm,小于或等于玻璃短边边长的1/60:20mm玻璃的挠度满足!"));
    EXPECT_EQ(l.size(), 10 + 31 - 4 + 19); // S block without share lines, S deflection block
}

TEST_F(GlassCheckTest, InsulatingGlass)
{
    QString box;
    const QStringList l = run(pane(QStringLiteral("中空玻璃")), box);
    // Every class except single glass names the outer and inner sheets separately.
    EXPECT_EQ(l[2], QStringLiteral("玻璃类别为:中空玻璃,外片种类为6mm钢化玻璃,内片种类为6mm钢化玻璃"));
    // Insulating glass shares the load by t³ with a 1.1 factor on the outer sheet: 1.1 × 0.854 ×
    // 216 / 432 = 0.470. Design stresses are 1.4 times the standard ones (6.800 → 9.52). The
    // equivalent thickness 0.95 × 432^(1/3) ≈ 7.18 is shown as 7, and D uses that rounded 7: 72000
    // × 343 / 12 / 0.96 = 2143750.
    for (const char *expected : {
             "   Wk1=1.1×Wk×t1^3/(t1^3+t2^3)",
             "      =1.1×0.854×6^3/(6^3+6^3)",
             "      =0.470kN/m^2",
             "      =0.854×6^3/(6^3+6^3)",
             "      =0.427kN/m^2",
             "     =10.4444",
             "       =6.800N/mm^2",
             "   外侧玻璃最大应力设计值σ=9.52N/mm^2≤ｆg=84N/mm^2",
             "     =9.4889",
             "       =6.178N/mm^2",
             "   内侧玻璃最大应力设计值σ=8.649N/mm^2≤ｆg=84N/mm^2",
             "   中空玻璃内侧玻璃强度满足要求!",
             "(4).玻璃挠度校核:",
             "   D: 玻璃的刚度(N·mm)",
             "     =0.95×(6^3+6^3)^(1/3)",
             "     =7mm",
             "    =2143750.003N·mm",
             "     =4.78mm",
         })
        EXPECT_TRUE(l.contains(QString::fromUtf8(expected))) << expected;
    // The box starts empty and each appended verdict begins with CRLF, so three separators mean
    // three verdict lines.
    EXPECT_EQ(box.count(QStringLiteral("\r\n")), 3);
}

TEST_F(GlassCheckTest, LaminatedGlass)
{
    QString box;
    // Laminated glass shares the load without the 1.1 factor, so both sheets reach 8.649. The
    // thickness 432^(1/3) ≈ 7.56 is shown as 8, giving D = 72000 × 512 / 12 / 0.96 = 3200000.
    const QStringList l = run(pane(QStringLiteral("夹层玻璃")), box);
    for (const char *expected : {
             "   Wk1=Wk×t1^3/(t1^3+t2^3)",
             "   外侧玻璃最大应力设计值σ=8.649N/mm^2≤ｆg=84N/mm^2",
             "   内侧玻璃最大应力设计值σ=8.649N/mm^2≤ｆg=84N/mm^2",
             "   夹层玻璃外侧玻璃强度满足要求!",
             "   te: 夹层玻璃等效厚度(mm)",
             "     =(6^3+6^3)^(1/3)",
             "     =8mm",
             "    =3200000.004N·mm",
             "     =3.2mm",
         })
        EXPECT_TRUE(l.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_EQ(l.filter(QStringLiteral("θ查表6.1.2-2得η=")).size(), 1); // the inner pane's join
}

TEST_F(GlassCheckTest, EachPaneAgainstItsOwnStrength)
{
    QString box;
    // With a tempered outer sheet, an ordinary inner sheet and Wk 4.0, the outer sheet is judged
    // against 84 and passes, while the inner sheet is judged against 28 and fails.
    GlassInputs in = pane(QStringLiteral("中空玻璃"), QStringLiteral("钢化玻璃"), QStringLiteral("普通玻璃"));
    const QStringList l = run(in, box, 4.0);
    ASSERT_EQ(l.filter(QStringLiteral("   外侧玻璃最大应力设计值σ=")).size(), 1);
    EXPECT_TRUE(l.filter(QStringLiteral("   外侧玻璃最大应力设计值σ="))[0].endsWith(QStringLiteral("N/mm^2≤ｆg=84N/mm^2")));
    EXPECT_TRUE(box.contains(QStringLiteral("内侧玻璃最大应力设计值σ=")));
    EXPECT_TRUE(box.contains(QStringLiteral("N/mm^2＞ｆg=28N/mm^2强度不满足要求!")));
    EXPECT_TRUE(l.contains(QStringLiteral("   中空玻璃内侧玻璃强度不满足要求!")));
    // Any kind text but exactly "普通玻璃" is tempered glass.
    in.outerKind = QString();
    // This second run appends to the same box, so only the report is checked afterwards.
    run(in, box);
    EXPECT_TRUE(scratchLines(QStringLiteral("glass.txt")).contains(QStringLiteral("   外侧玻璃校核依据: σ≤ｆg=84N/mm^2")));
}

TEST_F(GlassCheckTest, EdgesAndLimits)
{
    // Width above height: a is the height; a square pane: m = 0.0442, μ = 0.00406.
    QString box;
    // Width above height: the short edge a is taken as min(width, height), here 1200.
    GlassInputs in = pane(QStringLiteral("单层玻璃"));
    in.width = QStringLiteral("1500");
    in.height = QStringLiteral("1200");
    QStringList l = run(in, box);
    EXPECT_TRUE(l.contains(QStringLiteral("   a: 玻璃短边边长:1200mm")));
    in.width = in.height = QStringLiteral("1000");
    l = run(in, box);
    EXPECT_TRUE(l.contains(QStringLiteral("   m:玻璃板的弯矩系数(按边长比a/b查表6.1.2-1)0.044")));
    EXPECT_TRUE(l.contains(QStringLiteral("   μ: 挠度系数(按边长比a/b查表6.1.3)0.00406")));
    // The limit shows a ÷ 60 rounded to 2 decimals.
    EXPECT_TRUE(l.filter(QStringLiteral("1/60:16.67mm")).size() == 1);
    // One edge 0: everything 0 and both checks pass.
    in.width = QStringLiteral("0");
    // The box is cleared so the contains checks below see only this run's verdicts.
    box.clear();
    l = run(in, box);
    EXPECT_TRUE(box.contains(QStringLiteral("σ=0N/mm^2≤ｆg=84N/mm^2强度满足要求!")));
    EXPECT_TRUE(box.contains(QStringLiteral("df=0mm,小于或等于玻璃短边边长的1/60:0mm玻璃的挠度满足!")));
}

TEST_F(GlassCheckTest, DeflectionFailsAboveLimit)
{
    QString box;
    // A 5 mm sheet under Wk 3.0 deflects beyond 1200 / 60 = 20 mm.
    GlassInputs in = pane(QStringLiteral("单层玻璃"));
    in.outerThick = QStringLiteral("5");
    const QStringList l = run(in, box, 3.0);
    EXPECT_TRUE(l.contains(QStringLiteral("   玻璃的挠度不满足!")));
    EXPECT_TRUE(box.endsWith(QStringLiteral("mm玻璃的挠度不满足!")));
    EXPECT_EQ(l.filter(QStringLiteral("mm,大于玻璃短边边长的1/60:20mm")).size(), 1);
}

TEST_F(GlassCheckTest, UnknownClassWritesHeadOnly)
{
    QString box = QStringLiteral("x");
    // For an unrecognised class only the ten head lines are written and the box is left untouched.
    const QStringList l = run(pane(QStringLiteral("真空玻璃")), box);
    EXPECT_EQ(l.size(), 10);
    EXPECT_EQ(l[2], QStringLiteral("玻璃类别为:真空玻璃,外片种类为6mm钢化玻璃,内片种类为6mm钢化玻璃"));
    EXPECT_EQ(box, QStringLiteral("x"));
}

// Suction (a negative Wk) loads a pane as pressure does: report and verdicts
// are those of the same pressure (a negative load gave negative stresses and
// deflections, which passed). Sizes are read as typed: "1,200" is 1200 mm,
// "6mm" no number.
TEST_F(GlassCheckTest, SuctionAndSizesAsTyped)
{
    for (const QString &cls : {QStringLiteral("单层玻璃"), QStringLiteral("中空玻璃"), QStringLiteral("夹层玻璃")}) {
        QString pressureBox, suctionBox;
        // The same pane under +1.704 and −1.704 must give identical reports and boxes, and no line
        // may show a negative result.
        const QStringList pressure = run(pane(cls), pressureBox, 1.704);
        const QStringList suction = run(pane(cls), suctionBox, -1.704);
        EXPECT_EQ(suction, pressure) << cls.toStdString();
        EXPECT_EQ(suctionBox, pressureBox) << cls.toStdString();
        EXPECT_TRUE(suction.filter(QStringLiteral("=-")).isEmpty()) << cls.toStdString();
    }
    QString typedBox, plainBox;
    GlassInputs typed = pane(QStringLiteral("单层玻璃"));
    // A thousands separator and surrounding spaces still read as 1200 and 1500, so the report
    // matches the plain run.
    typed.width = QStringLiteral("1,200");
    typed.height = QStringLiteral(" 1,500 ");
    const QStringList plain = run(pane(QStringLiteral("单层玻璃")), plainBox);
    EXPECT_EQ(run(typed, typedBox), plain);
    EXPECT_EQ(typedBox, plainBox);
    // A unit after the number cannot be read as a number, and the check throws VbError 13.
    typed.outerThick = QStringLiteral("6mm");
    try {
        run(typed, typedBox);
        ADD_FAILURE() << "no error";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 13);
    }
}

TEST_F(GlassCheckTest, ZeroInputsRaiseArithmeticErrors)
{
    // Each case blanks or zeroes one input. An empty outer thickness raises 11, while a zero
    // thickness or zero edges raise 6.
    struct Case {
        QString cls, outer, inner, width, height;
        int error;
    } cases[] = {
        {QStringLiteral("单层玻璃"), QString(), QStringLiteral("6"), QStringLiteral("1200"), QStringLiteral("1500"), 11},
        {QStringLiteral("中空玻璃"), QStringLiteral("0"), QString(), QStringLiteral("1200"), QStringLiteral("1500"), 6},
        {QStringLiteral("夹层玻璃"), QStringLiteral("6"), QStringLiteral("0"), QStringLiteral("1200"), QStringLiteral("1500"), 6},
        {QStringLiteral("单层玻璃"), QStringLiteral("6"), QStringLiteral("6"), QStringLiteral("0"), QStringLiteral("0"), 6},
    };
    for (const Case &c : cases) {
        GlassInputs in = pane(c.cls);
        in.outerThick = c.outer;
        in.innerThick = c.inner;
        in.width = c.width;
        in.height = c.height;
        QString box;
        try {
            GlassCheck(in, 0.854, report(), box);
            ADD_FAILURE() << "no error";
        } catch (const fx::VbError &e) {
            EXPECT_EQ(e.number(), c.error) << c.cls.toStdString();
        }
        // The head and area lines are written before the failing step, so they remain in the
        // report after the throw.
        EXPECT_GE(scratchLines(QStringLiteral("glass.txt")).size(), 10); // head and area stay
    }
}

} // namespace
