#include "common/vb.h"
#include "sashmill/core/member_check.h"
#include "sashmill/tests/fixture.h"

using namespace sashmill;

namespace {

class MemberCheckTest : public test::ProgramFolder {
protected:
    // The 60 series section of the shipped library; widths 1000 and 1500, height 1200.
    MemberInputs vertical() const
    {
        MemberInputs in;
        in.series = QStringLiteral("60系列");
        in.number = QStringLiteral("6002");
        const char *texts[] = {"", "85.5", "1000", "1500", "1200", "49.6", "70000", "1.4", "24.67", "9.12",
                               "6.98", "7.21", "4.35", "4.28", "4.21"};
        for (int i = 1; i <= 14; ++i)
            in.box[i] = QString::fromLatin1(texts[i]);
        return in;
    }
    QString report() const { return scratchPath(QStringLiteral("gj.txt")); }
};

TEST_F(MemberCheckTest, VerticalMember)
{
    QString result = QStringLiteral("old");
    CheckVertical(vertical(), 1.0, false, report(), result);
    EXPECT_EQ(result, QStringLiteral("σ=28.281≤fa=85.500杆件强度满足!\r\n"
                                     "τ=6.348≤49.600N/mm^2杆件抗剪强度可以满足!\r\n"
                                     "相对挠度Du=0.0010≤1/120=0.0083且绝对挠度Umax=1.180≤[U]=15mm挠度满足要求!"));
    const QStringList l = scratchLines(QStringLiteral("gj.txt"));
    ASSERT_GT(l.size(), 20);
    EXPECT_EQ(l[1], QStringLiteral("三、门窗竖向受力杆件计算"));
    EXPECT_EQ(l[3], QStringLiteral("   Wk:风荷载标准值:1kN/m^2"));
    EXPECT_EQ(l[5], QStringLiteral("   Hsk:受力构件受荷单元高:1.200(m)"));
    for (const char *expected : {
             "   qsk1=Wk×Wsk1/2",
             "       =1.000×1.000/ 2",
             "   Ba = Wsk1/2",
             "      =(0.500×1.200^2)×(3-4×0.500^2/1.200^2)/24",
             "      =0.069kN·m",
             "   qsk2=Wk×Hsk/2",
             "       =1.000×1.200/ 2",
             "   Mw2=qsk2×Hsk^2/12",
             "      =0.072kN·m",
             "     =0.069+0.072",
             "     =0.141kN·m",
             "      =0.500×(1.200+(1.200-2×0.500))/2/2",
             "      =0.180kN",
             "      =0.180+0.180",
             "   选用型材号:60系列\\6002",
             "   型材强度设计值:fa=85.5N/mm^2",
             "     =1.4×0.141×10^3/6.980",
             "   校核依据:Umax≤[U]=15mm 且 Umax≤L/120",
             "    =(25/8)-5×(0.500^2/1.200^2)+2×(0.500^4/1.200^4)",
             "    =2.317",
             "     =0.580mm",
             "     =0.600mm",
             "   Du=U/Hsk/1000",
         })
        EXPECT_TRUE(l.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(MemberCheckTest, HorizontalMemberAndPreselection)
{
    MemberInputs in = vertical();
    in.box[2] = QStringLiteral("2000");
    in.box[3] = QStringLiteral("2000");
    in.box[4] = QStringLiteral("800");
    QString result;
    CheckHorizontal(in, 1.0, true, report(), result);
    const QStringList l = scratchLines(QStringLiteral("gj.txt"));
    EXPECT_EQ(l[1], QStringLiteral("三、门窗横向受力杆件计算"));
    EXPECT_EQ(l[5], QStringLiteral("   Wsk:受力构件受荷单元宽:2.000(m)"));
    EXPECT_EQ(l[6], QStringLiteral("   Hsk1:受力构件第一受荷单元高:0.800(m)"));
    EXPECT_EQ(l[7], QStringLiteral("   Hsk2:受力构件第二受荷单元高:1.200(m)"));
    EXPECT_TRUE(l.contains(QStringLiteral("   Mw1=(qsk1×Wsk^2)×(3-4×Ba^2/Wsk^2)/24")));
    EXPECT_TRUE(l.contains(QStringLiteral("     =0.189+0.264")));
    EXPECT_TRUE(l.contains(QStringLiteral("   校核依据:Umax≤[U]=15mm 且 Umax≤L/180")));
    EXPECT_TRUE(result.contains(QStringLiteral("/180=0.0056")));

    EXPECT_EQ(PreselectText(PreselectModulus(false, in, 1.0)), QStringLiteral("型材预选抵抗矩不能低于:7.532cm^3"));
    EXPECT_EQ(PreselectText(PreselectModulus(true, vertical(), 1.0)), QStringLiteral("型材预选抵抗矩不能低于:2.344cm^3"));
    EXPECT_EQ(PreselectText(PreselectModulus(true, MemberInputs{}, 1.0)), QStringLiteral("型材预选抵抗矩不能低于:0.000cm^3"));
}

TEST_F(MemberCheckTest, UnitShapesAtTheMemberLength)
{
    // 1500 = 1500 is a triangle; 1450 = 1450 a trapezoid (the float length is a little longer).
    struct Case {
        QString size;
        bool trapezoid;
    } cases[] = {{QStringLiteral("1500"), false}, {QStringLiteral("1450"), true}};
    for (const Case &c : cases) {
        MemberInputs in = vertical();
        in.box[2] = in.box[3] = in.box[4] = c.size;
        QString result;
        CheckVertical(in, 1.0, false, report(), result);
        EXPECT_EQ(scratchLines(QStringLiteral("gj.txt")).contains(QStringLiteral("   Ba = Wsk1/2")), c.trapezoid);
    }
    // One-sided load: unit 2 is a zero trapezoid.
    MemberInputs in = vertical();
    in.box[3] = QStringLiteral("0");
    QString result;
    CheckVertical(in, 1.0, false, report(), result);
    const QStringList l = scratchLines(QStringLiteral("gj.txt"));
    EXPECT_TRUE(l.contains(QStringLiteral("   qsk2=Wk×Wsk2/2")));
    EXPECT_TRUE(l.contains(QStringLiteral("    =3.125")));
}

// Dimensions that do not fit the window, refused with the boxes named; those
// at the edge (a unit of 0, a unit as high as the window, a unit wider than
// the member is long) fit.
TEST_F(MemberCheckTest, DimensionsThatDoNotFitAreRefused)
{
    const struct {
        bool vertical;
        const char *w2, *w3, *w4, *message;
    } cases[] = {
        // The transom of a window 1000 high whose first unit is 1500 high.
        {false, "1200", "1000", "1500", "第一受荷单元高Hsk1不能大于受荷单元高Hsk,请重新输入!"},
        {false, "1200", "1000", "1000.5", "第一受荷单元高Hsk1不能大于受荷单元高Hsk,请重新输入!"},
        {false, "1200", "1000", "-200", "第一受荷单元高Hsk1不能小于0,请重新输入!"},
        {false, "0", "1000", "500", "受荷单元宽Wsk必须大于0,请重新输入!"},
        {false, "-1200", "1000", "500", "受荷单元宽Wsk必须大于0,请重新输入!"},
        {false, "1200", "0", "0", "受荷单元高Hsk必须大于0,请重新输入!"},
        {false, "1200", "-1000", "500", "受荷单元高Hsk必须大于0,请重新输入!"},
        {false, "", "", "", "受荷单元宽Wsk必须大于0,受荷单元高Hsk必须大于0,请重新输入!"},
        {true, "1000", "1500", "0", "受荷单元高Hsk必须大于0,请重新输入!"},
        {true, "1000", "1500", "-1200", "受荷单元高Hsk必须大于0,请重新输入!"},
        {true, "-300", "1500", "1200", "第一受荷单元宽Wsk1不能小于0,请重新输入!"},
        {true, "1000", "-0.1", "1200", "第二受荷单元宽Wsk2不能小于0,请重新输入!"},
        {true, "0", "0", "1200", "第一受荷单元宽Wsk1和第二受荷单元宽Wsk2不能都为0,请重新输入!"},
        {true, "", "", "", "受荷单元高Hsk必须大于0,第一受荷单元宽Wsk1和第二受荷单元宽Wsk2不能都为0,请重新输入!"},
        // Read as typed: a unit behind the number or a misplaced separator is
        // no number, and is not judged further.
        {true, "1000", "1,50", "1200mm", "第二受荷单元宽Wsk2“1,50”不是数字,受荷单元高Hsk“1200mm”不是数字,请重新输入!"},
        {false, "1200", "abc", "1500", "受荷单元高Hsk“abc”不是数字,请重新输入!"},
        // They fit.
        {false, "1200", "1000", "1000", ""},
        {false, "1200", "1000", "0", ""},
        {false, "1200", "2000", "800", ""},
        {true, "0", "1500", "1200", ""},
        {true, "2000", "2000", "1500", ""},
        {true, "1,000", "+1,500.0", " 1,200 ", ""},
    };
    for (const auto &c : cases) {
        MemberInputs in = vertical();
        in.box[2] = QString::fromUtf8(c.w2);
        in.box[3] = QString::fromUtf8(c.w3);
        in.box[4] = QString::fromUtf8(c.w4);
        EXPECT_EQ(RefusedDimensions(c.vertical, in), QString::fromUtf8(c.message)) << c.w2 << " " << c.w3 << " " << c.w4;
    }
}

// The transom at the edge: span 1200, window 1000 high, first unit 1000
// high (Hsk2 = 0), Wk 1.0, profile 5001 (Ix 12.85, Wx 4.37, Ss 2.72, t 1.4).
// By hand: qsk1 = 1.0 × 1.0 / 2 = 0.5, Ba = 0.5,
// Mw1 = 0.5 × 1.2² × (3 − 4 × 0.5² / 1.2²) / 24 = 0.069, unit 2 carries nothing;
// σ = 1.4 × 0.069 × 1000 / 4.37 = 22.105;
// Qw1 = 0.5 × (1.2 + (1.2 − 1.0)) / 4 = 0.175 (1.2 as a float is a little
// more: 0.18); Q = 1.4 × 0.18 = 0.252, τ = 0.252 × 2.72 × 100 / 12.85 / 1.4 = 3.810;
// C = 25/8 − 5 × 0.5²/1.2² + 2 × 0.5⁴/1.2⁴ = 2.317,
// U1 = 0.5 × 1.2⁴ × 10⁸ × 2.317 / (240 × 70000 × 12.85) = 1.113, Du = 1.113 / 1200 = 0.0009.
TEST_F(MemberCheckTest, TransomWithItsUnitAsHighAsTheWindow)
{
    MemberInputs in;
    const char *texts[] = {"", "85.5", "1200", "1000", "1000", "49.6", "70000", "1.4", "12.85", "5.96",
                           "4.37", "4.55", "2.72", "2.68", "3.42"};
    for (int i = 1; i <= 14; ++i)
        in.box[i] = QString::fromLatin1(texts[i]);
    ASSERT_TRUE(RefusedDimensions(false, in).isEmpty());
    QString result;
    CheckHorizontal(in, 1.0, false, report(), result);
    EXPECT_EQ(result, QStringLiteral("σ=22.105≤fa=85.500杆件强度满足!\r\n"
                                     "τ=3.810≤49.600N/mm^2杆件抗剪强度可以满足!\r\n"
                                     "相对挠度Du=0.0009≤1/120=0.0083且绝对挠度Umax=1.113≤[U]=15mm挠度满足要求!"));
    const QStringList l = scratchLines(QStringLiteral("gj.txt"));
    for (const char *expected : {"   Hsk2:受力构件第二受荷单元高:0.000(m)", "      =0.069kN·m", "     =0.069+0.000", "      =0.180kN",
                                 "     =1.4×0.069×10^3/4.370", "    =2.317", "     =1.113mm"})
        EXPECT_TRUE(l.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(MemberCheckTest, DeflectionVerdicts)
{
    struct Case {
        QString ix, height;
        bool insulating;
        const char *piece;
    } cases[] = {
        {QStringLiteral("0.1"), QStringLiteral("1200"), false, "＞1/120=0.0083且绝对挠度Umax="},
        {QStringLiteral("2.6"), QStringLiteral("1200"), false, "＞1/120=0.0083但绝对挠度Umax="},
        {QStringLiteral("2.6"), QStringLiteral("1200"), true, "＞1/180=0.0056但绝对挠度Umax="},
        {QStringLiteral("87"), QStringLiteral("3000"), false, "≤1/120=0.0083但绝对挠度Umax="},
    };
    for (const Case &c : cases) {
        MemberInputs in = vertical();
        in.box[8] = c.ix;
        in.box[4] = c.height;
        QString result;
        CheckVertical(in, 1.0, c.insulating, report(), result);
        EXPECT_TRUE(result.contains(QString::fromUtf8(c.piece))) << result.toStdString();
        EXPECT_TRUE(result.endsWith(QStringLiteral("挠度不满足要求!"))) << result.toStdString();
    }
}

// Suction (a negative Wk) loads a member as pressure does: the report, the
// verdicts and the pre-selection are those of the same pressure. A length
// typed with a thousands separator is that length ("1,200" was read as 1 mm).
TEST_F(MemberCheckTest, SuctionAndLengthsAsTyped)
{
    const auto report = [&](bool vertical, const MemberInputs &in, double wk) {
        QString result;
        (vertical ? CheckVertical : CheckHorizontal)(in, wk, false, this->report(), result);
        return scratchLines(QStringLiteral("gj.txt")) << result;
    };
    MemberInputs transom = vertical();
    transom.box[2] = QStringLiteral("1500");
    transom.box[3] = QStringLiteral("2000");
    transom.box[4] = QStringLiteral("800");
    for (const auto &[isVertical, in] : {std::pair{true, vertical()}, std::pair{false, transom}}) {
        const QStringList pressure = report(isVertical, in, 1.704);
        EXPECT_EQ(report(isVertical, in, -1.704), pressure);
        EXPECT_TRUE(pressure.filter(QStringLiteral("=-")).isEmpty());
        EXPECT_EQ(PreselectModulus(isVertical, in, -1.704), PreselectModulus(isVertical, in, 1.704));
    }
    MemberInputs typed = vertical();
    typed.box[4] = QStringLiteral("1,200");
    typed.box[3] = QStringLiteral(" 1,500.0 ");
    EXPECT_EQ(report(true, typed, 1.0), report(true, vertical(), 1.0));
    typed.box[8] = QStringLiteral("24.67cm4");
    QString result;
    try {
        CheckVertical(typed, 1.0, false, this->report(), result);
        ADD_FAILURE() << "no error";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 13);
    }
}

// A member check is refused, with the boxes named, for dimensions that do not
// fit and for section values that are missing, no number or 0 and below
// (a negative modulus gave a negative stress, which passed); a form without a
// section is told to pick one.
TEST_F(MemberCheckTest, SectionValuesThatCannotBeAreRefused)
{
    const struct {
        int box;
        const char *text, *message;
    } cases[] = {
        {0, "", ""},
        {9, "", ""},   // Iy, Ss2 and A are only printed
        {14, " ", ""},
        {4, "1,200", ""},
        {7, "-2", "校核处壁厚必须大于0,请重新输入!"},
        {11, "0", "X轴抵抗矩二必须大于0,请重新输入!"},
        {6, "-70000", "弹性模量必须大于0,请重新输入!"},
        {8, "24,67", "X轴惯性矩“24,67”不是数字,请重新输入!"},
        {13, "4.28cm3", "X轴面积矩二“4.28cm3”不是数字,请重新输入!"},
        {4, "1.200.5", "受荷单元高Hsk“1.200.5”不是数字,请重新输入!"},
        {1, "", "强度设计值为空,请选择型材或进行型材计算!"},
    };
    for (const auto &c : cases) {
        MemberInputs in = vertical();
        in.box[c.box] = QString::fromUtf8(c.text);
        EXPECT_EQ(RefusedMemberCheck(true, in), QString::fromUtf8(c.message)) << c.box << " " << c.text;
    }
    // The form opened again without its section, a height typed wrongly too.
    MemberInputs empty;
    empty.box[2] = empty.box[3] = QStringLiteral("1000");
    empty.box[4] = QStringLiteral("1500");
    EXPECT_EQ(RefusedMemberCheck(true, empty),
              QStringLiteral("强度设计值、剪力设计值、弹性模量、校核处壁厚、X轴惯性矩、X轴抵抗矩一、X轴抵抗矩二、X轴面积矩一为空,"
                             "请选择型材或进行型材计算!"));
    empty.box[4] = QStringLiteral("1500mm");
    EXPECT_EQ(RefusedMemberCheck(true, empty),
              QStringLiteral("受荷单元高Hsk“1500mm”不是数字,强度设计值、剪力设计值、弹性模量、校核处壁厚、X轴惯性矩、"
                             "X轴抵抗矩一、X轴抵抗矩二、X轴面积矩一为空,请重新输入!"));
}

TEST_F(MemberCheckTest, ZeroWindPassesEverything)
{
    QString result;
    CheckVertical(vertical(), 0.0, false, report(), result);
    EXPECT_EQ(scratchLines(QStringLiteral("gj.txt"))[3], QStringLiteral("   Wk:风荷载标准值:0kN/m^2"));
    EXPECT_EQ(result, QStringLiteral("σ=0.000≤fa=85.500杆件强度满足!\r\n"
                                     "τ=0.000≤49.600N/mm^2杆件抗剪强度可以满足!\r\n"
                                     "相对挠度Du=0.0000≤1/120=0.0083且绝对挠度Umax=0.000≤[U]=15mm挠度满足要求!"));
}

TEST_F(MemberCheckTest, ZeroSectionValuesStopTheRun)
{
    struct Case {
        int box;
        bool resultSet; // the strength line was set before the error
    } cases[] = {{10, false}, {8, true}, {7, true}, {6, true}};
    for (const Case &c : cases) {
        MemberInputs in = vertical();
        in.box[c.box] = QString();
        if (c.box == 10)
            in.box[11] = QString();
        QString result = QStringLiteral("before");
        EXPECT_THROW(CheckVertical(in, 1.0, false, report(), result), fx::VbError) << c.box;
        EXPECT_EQ(result == QStringLiteral("before"), !c.resultSet) << c.box;
    }
}

} // namespace
