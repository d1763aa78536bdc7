/*
 * Writes the wind-load check of one window or door member to a report file and returns a
 * three-part verdict, and refuses form inputs before that check runs. check reads the member's
 * dimensions from boxes 2 to 4 (mm, turned into metres by geometryOf) and the section values from
 * other boxes. It then computes moment, shear and deflection for each of the two load units beside
 * the member, sums each pair, and tests stress, shear stress and deflection. Every formula is
 * written with its figures in that order. RefusedDimensions and RefusedMemberCheck share
 * dimensionFaults, and PreselectModulus repeats the moment step alone to give the smallest modulus
 * a profile may have.
 */
#include "sashmill/core/member_check.h"

#include "common/vb.h"
#include "sashmill/core/pub_function.h"
#include "sashmill/core/report_file.h"

#include <cmath>

namespace sashmill {

namespace {

using fx::vb::Format;
using fx::vb::Round;

// Fixed three-decimal text for the report's figures; f4 is used only for the deflection ratio Du
// and its limit.
QString f3(double v) { return Format(v, QStringLiteral("0.000")); }
QString f4(double v) { return Format(v, QStringLiteral("0.0000")); }
double num(const QString &text) { return BoxNumber(text); }

// The member's length and the two load units across it, in metres, as check and PreselectModulus
// use them; index 0 of unit and d is unused, so the indexes match the 1 and 2 in the report's
// names.
struct Geometry {
    QString length;       // "Hsk" or "Wsk"
    QString unit[3];      // unit names, [1] and [2]
    // Held as a float, so every L computed from it carries float precision, also where it is
    // widened to double.
    float L = 0;          // member length, m
    double d[3] = {0, 0, 0}; // unit sizes across the member, m
};

// Vertical: boxes 2 and 3 are the unit widths and box 4 the length. Horizontal: box 2 is the
// length, box 4 the first unit's height, and the second unit is what remains of box 3. For
// example, Hsk 1500 and Hsk1 600 give d[1] = 0.6 and d[2] = 0.9; dimensionFaults refuses an Hsk1
// above Hsk, the case that would make d[2] negative.
Geometry geometryOf(bool vertical, const MemberInputs &in)
{
    Geometry g;
    if (vertical) {
        g.length = QStringLiteral("Hsk");
        g.unit[1] = QStringLiteral("Wsk1");
        g.unit[2] = QStringLiteral("Wsk2");
        g.L = float(num(in.box[4]) / 1000);
        g.d[1] = num(in.box[2]) / 1000;
        g.d[2] = num(in.box[3]) / 1000;
    } else {
        g.length = QStringLiteral("Wsk");
        g.unit[1] = QStringLiteral("Hsk1");
        g.unit[2] = QStringLiteral("Hsk2");
        g.L = float(num(in.box[2]) / 1000);
        g.d[1] = num(in.box[4]) / 1000;
        g.d[2] = num(in.box[3]) / 1000 - num(in.box[4]) / 1000;
    }
    return g;
}

// A unit narrower than the member is long loads it with a trapezoid, any
// other with a triangle (the size as a double against the length as a float).
bool trapezoid(const Geometry &g, int i) { return g.d[i] < double(g.L); }

// Writes report sections (1) to (6) to reportPath in order, and sets result to the strength
// verdict with the shear and deflection verdicts appended after CRLF. Each value is rounded before
// the next step uses it, so the intermediate figures printed are the ones computed with.
void check(bool vertical, const MemberInputs &in, double standardLoad, bool insulating, const QString &reportPath, QString &result)
{
    // Suction (a negative Wk) loads the member as pressure does.
    const double wk = std::abs(standardLoad);
    const Geometry g = geometryOf(vertical, in);
    ReportFile f(reportPath);
    const double L = g.L;
    const QString Ls = g.length;
    // sub[1] and sub[2] suffix the per-unit names qsk, Mw, Qw and U; sub[0] is unused.
    const QString sub[3] = {QString(), QStringLiteral("1"), QStringLiteral("2")};

    f.line(QString());
    f.line(vertical ? QStringLiteral("三、门窗竖向受力杆件计算") : QStringLiteral("三、门窗横向受力杆件计算"));
    f.line(QStringLiteral("(1).风荷载作用下受力构件弯矩的计算:"));
    f.line(QStringLiteral("   Wk:风荷载标准值:") + fx::vb::CStrDouble(wk) + QStringLiteral("kN/m^2"));
    f.line(QStringLiteral("   Mw:风荷载作用下受力构件的总弯矩标准值(kN·m)"));
    if (vertical) {
        f.line(QStringLiteral("   Hsk:受力构件受荷单元高:") + f3(L) + QStringLiteral("(m)"));
        f.line(QStringLiteral("   Wsk1:受力构件第一受荷单元宽:") + f3(g.d[1]) + QStringLiteral("(m)"));
        f.line(QStringLiteral("   Wsk2:受力构件第二受荷单元宽:") + f3(g.d[2]) + QStringLiteral("(m)"));
    } else {
        f.line(QStringLiteral("   Wsk:受力构件受荷单元宽:") + f3(L) + QStringLiteral("(m)"));
        f.line(QStringLiteral("   Hsk1:受力构件第一受荷单元高:") + f3(g.d[1]) + QStringLiteral("(m)"));
        f.line(QStringLiteral("   Hsk2:受力构件第二受荷单元高:") + f3(g.d[2]) + QStringLiteral("(m)"));
    }
    f.line(QStringLiteral("   qsk1:受力构件在第一受荷单元作用下风荷载线分布最大荷载集度标准值(kN/m)"));
    f.line(QStringLiteral("   qsk2:受力构件在第二受荷单元作用下风荷载线分布最大荷载集度标准值(kN/m)"));
    f.line(QStringLiteral("   Mw1:受力构件在第一受荷单元作用下的弯矩(kN·m)"));
    f.line(QStringLiteral("   Mw2:受力构件在第二受荷单元作用下的弯矩(kN·m)"));

    // Moments.
    double qsk[3] = {0, 0, 0};
    double Mw[3] = {0, 0, 0};
    for (int i = 1; i <= 2; ++i) {
        const QString q = QStringLiteral("qsk") + sub[i];
        const QString m = QStringLiteral("Mw") + sub[i];
        // Worked with wk 1.0 and L 1.5. A trapezoid unit d 0.9 gives qsk 0.45, Ba 0.45 and Mw =
        // 0.45×2.25×(3−0.81/2.25)/24 = 0.111. A triangle unit gives qsk 0.75 and Mw = 0.75×2.25/12
        // = 0.141.
        if (trapezoid(g, i)) {
            qsk[i] = Round(wk * g.d[i] / 2, 3);
            // Ba is narrowed to float precision, as L is.
            const double Ba = float(g.d[i] / 2);
            Mw[i] = Round((qsk[i] * L * L) * (3 - checkedDiv(4 * Ba * Ba, L * L)) / 24, 3);
            f.line(QStringLiteral("   ") + q + QStringLiteral("=Wk×") + g.unit[i] + QStringLiteral("/2"));
            f.line(QStringLiteral("       =") + f3(wk) + QStringLiteral("×") + f3(g.d[i]) + QStringLiteral("/ 2"));
            f.line(QStringLiteral("       =") + f3(qsk[i]) + QStringLiteral("kN/m"));
            f.line(QStringLiteral("   Ba:中间变量,为受荷单元短边的一半(m)"));
            f.line(QStringLiteral("   Ba = ") + g.unit[i] + QStringLiteral("/2"));
            f.line(QStringLiteral("      =") + f3(g.d[i]) + QStringLiteral("/2"));
            f.line(QStringLiteral("      =") + f3(Ba) + QStringLiteral("m"));
            f.line(QStringLiteral("   ") + m + QStringLiteral("=(") + q + QStringLiteral("×") + Ls + QStringLiteral("^2)×(3-4×Ba^2/")
                   + Ls + QStringLiteral("^2)/24"));
            f.line(QStringLiteral("      =(") + f3(qsk[i]) + QStringLiteral("×") + f3(L) + QStringLiteral("^2)×(3-4×") + f3(Ba)
                   + QStringLiteral("^2/") + f3(L) + QStringLiteral("^2)/24"));
        } else {
            qsk[i] = Round(L * wk / 2, 3);
            Mw[i] = Round(qsk[i] * L * L / 12, 3);
            f.line(QStringLiteral("   ") + q + QStringLiteral("=Wk×") + Ls + QStringLiteral("/2"));
            f.line(QStringLiteral("       =") + f3(wk) + QStringLiteral("×") + f3(L) + QStringLiteral("/ 2"));
            f.line(QStringLiteral("       =") + f3(qsk[i]) + QStringLiteral("kN/m"));
            f.line(QStringLiteral("   ") + m + QStringLiteral("=") + q + QStringLiteral("×") + Ls + QStringLiteral("^2/12"));
            f.line(QStringLiteral("      =") + f3(qsk[i]) + QStringLiteral("×") + f3(L) + QStringLiteral("^2/12"));
        }
        // Only the second unit's moment is narrowed to float precision; the printed value and the
        // sum mw both use the narrowed value, and PreselectModulus narrows it too, so its moment
        // agrees with this one.
        if (i == 2)
            Mw[2] = float(Mw[2]);
        f.line(QStringLiteral("      =") + f3(Mw[i]) + QStringLiteral("kN·m"));
    }
    const double mw = Mw[1] + Mw[2];
    f.line(QStringLiteral("   Mw=Mw1+Mw2"));
    f.line(QStringLiteral("     =") + f3(Mw[1]) + QStringLiteral("+") + f3(Mw[2]));
    f.line(QStringLiteral("     =") + f3(mw) + QStringLiteral("kN·m"));

    // Shear forces.
    f.line(QString());
    f.line(QStringLiteral("(2).风荷载作用下受力构件剪力的计算(kN):"));
    f.line(QStringLiteral("   Qwk:风荷载作用下剪力标准值(kN)"));
    f.line(QStringLiteral("   Qw1:受力构件在第一受荷单元作用下受到的剪力"));
    f.line(QStringLiteral("   Qw2:受力构件在第二受荷单元作用下受到的剪力"));
    double Qw[3] = {0, 0, 0};
    for (int i = 1; i <= 2; ++i) {
        const QString q = QStringLiteral("qsk") + sub[i];
        const QString w = QStringLiteral("Qw") + sub[i];
        if (trapezoid(g, i)) {
            const double Ba = float(g.d[i] / 2);
            // The trapezoid shear is rounded to 2 decimals, the triangle one to 3. With qsk 0.45,
            // L 1.5 and Ba 0.45 the trapezoid gives 0.45×(1.5+0.6)/4 = 0.23625 → 0.24; with qsk
            // 0.75 and L 1.5 the triangle gives 0.28125 → 0.281.
            Qw[i] = Round(qsk[i] * (L + (L - 2 * Ba)) / 2 / 2, 2);
            f.line(QStringLiteral("   ") + w + QStringLiteral("=") + q + QStringLiteral("×(") + Ls + QStringLiteral("+(") + Ls
                   + QStringLiteral("-2×Ba))/2/2"));
            f.line(QStringLiteral("      =") + f3(qsk[i]) + QStringLiteral("×(") + f3(L) + QStringLiteral("+(") + f3(L)
                   + QStringLiteral("-2×") + f3(Ba) + QStringLiteral("))/2/2"));
        } else {
            Qw[i] = Round(qsk[i] * L / 2 / 2, 3);
            f.line(QStringLiteral("   ") + w + QStringLiteral("=") + q + QStringLiteral("×") + Ls + QStringLiteral("/2/2"));
            f.line(QStringLiteral("      =") + f3(qsk[i]) + QStringLiteral("×") + f3(L) + QStringLiteral("/2/2"));
        }
        // As with Mw[2], only the second unit's shear is narrowed to float.
        if (i == 2)
            Qw[2] = float(Qw[2]);
        f.line(QStringLiteral("      =") + f3(Qw[i]) + QStringLiteral("kN"));
    }
    const double qwk = Qw[1] + Qw[2];
    f.line(QStringLiteral("   Qwk=Qw1+Qw2"));
    f.line(QStringLiteral("      =") + f3(Qw[1]) + QStringLiteral("+") + f3(Qw[2]));
    f.line(QStringLiteral("      =") + f3(qwk) + QStringLiteral("kN"));

    // The section.
    const double E = num(in.box[6]);
    const double fa = num(in.box[1]);
    // Narrowed to float, so τ ≤ [τ] is tested against the float value.
    const double tauAllow = float(num(in.box[5]));
    const double Ix = num(in.box[8]);
    const double Wx1 = num(in.box[10]), Wx2 = num(in.box[11]);
    const double t = num(in.box[7]);
    const double Ss = num(in.box[12]);
    // The smaller modulus gives the larger stress, so the check uses it: Wx1 5.2 and Wx2 4.8 give
    // Wx 4.8.
    const double Wx = Wx2 < Wx1 ? Wx2 : Wx1;
    f.line(QString());
    f.line(QStringLiteral("(3).选用型材的截面特性:"));
    f.line(QStringLiteral("   选用型材号:") + (in.measured.isEmpty() ? in.series + QStringLiteral("\\") + in.number : in.measured));
    // A section measured in spite of a warning: the figures below are
    // those of what was measured, which may not be the profile.
    if (!in.measured.isEmpty())
        for (const QString &w : in.measuredWarnings)
            f.line(QStringLiteral("   注意:") + w);
    // These lines print the box texts as entered, not the parsed numbers.
    f.line(QStringLiteral("   型材强度设计值:fa=") + in.box[1] + QStringLiteral("N/mm^2"));
    f.line(QStringLiteral("   型材剪力设计值:τ=") + in.box[5] + QStringLiteral("N/mm^2"));
    f.line(QStringLiteral("   型材弹性模量:E=") + in.box[6] + QStringLiteral("N/mm^2"));
    f.line(QStringLiteral("   X轴惯性矩:Ix=") + in.box[8] + QStringLiteral("cm^4"));
    f.line(QStringLiteral("   Y轴惯性矩:Iy=") + in.box[9] + QStringLiteral("cm^4"));
    f.line(QStringLiteral("   X轴抵抗矩一:Wx1=") + in.box[10] + QStringLiteral("cm^3"));
    f.line(QStringLiteral("   X轴抵抗矩二:Wx2=") + in.box[11] + QStringLiteral("cm^3"));
    f.line(QStringLiteral("   型材截面积:A=") + in.box[14] + QStringLiteral("cm^2"));
    f.line(QStringLiteral("   型材计算校核处壁厚:t=") + in.box[7] + QStringLiteral("mm"));
    f.line(QStringLiteral("   型材截面面积矩一:Ss1=") + in.box[12] + QStringLiteral("cm^3"));
    f.line(QStringLiteral("   型材截面面积矩二:Ss2=") + in.box[13] + QStringLiteral("cm^3"));

    // Strength.
    f.line(QString());
    f.line(QStringLiteral("(4).型材的强度计算:"));
    f.line(QStringLiteral("   校核依据: 1.4Mw/W≤fa=") + f3(fa) + QStringLiteral("N/mm^2"));
    f.line(QStringLiteral("   σ=1.4×Mw×10^3/Wx"));
    f.line(QStringLiteral("     =1.4×") + f3(mw) + QStringLiteral("×10^3/") + f3(Wx));
    // Mw in kN·m is 10^6 N·mm and Wx in cm³ is 10^3 mm³, hence the factor 1000 for N/mm². For
    // example, Mw 0.252 and Wx 4.8 give 1.4×252/4.8 = 73.5.
    const double sigma = Round(checkedDiv(1.4 * mw * 1000, Wx), 3);
    f.line(QStringLiteral("     =") + f3(sigma) + QStringLiteral("N/mm^2"));
    const bool strong = sigma <= fa;
    const QString sigmaVerdict = QStringLiteral("σ=") + f3(sigma) + (strong ? QStringLiteral("≤fa=") : QStringLiteral("＞fa=")) + f3(fa);
    const QString sigmaWord = strong ? QStringLiteral("杆件强度满足!") : QStringLiteral("杆件强度不能满足!");
    f.line(QStringLiteral("   ") + sigmaVerdict);
    f.line(QStringLiteral("   ") + sigmaWord);
    // result is assigned here, replacing whatever the caller passed in; the later verdicts are
    // appended to it.
    result = sigmaVerdict + sigmaWord;

    // Shear.
    f.line(QString());
    f.line(QStringLiteral("(5).杆件抗剪计算:"));
    f.line(QStringLiteral("   校核依据: τmax≤[τ]=") + f3(tauAllow) + QStringLiteral("N/mm^2"));
    f.line(QStringLiteral("   Qwk:风荷载作用下剪力标准值(kN)"));
    f.line(QStringLiteral("   Q:风荷载作用下剪力设计值(kN)"));
    f.line(QStringLiteral("   τ: 杆件剪应力"));
    f.line(QStringLiteral("   Ss: 杆件型材截面面积矩:") + f3(Ss) + QStringLiteral("cm^3"));
    f.line(QStringLiteral("   Ix: 杆件型材截面惯性矩:") + f3(Ix) + QStringLiteral("cm^4"));
    f.line(QStringLiteral("   t: 杆件壁厚:") + f3(t) + QStringLiteral("mm"));
    const double Q = Round(1.4 * qwk, 3);
    f.line(QStringLiteral("   Q=1.4×Qwk"));
    f.line(QStringLiteral("    =1.4×") + f3(qwk));
    f.line(QStringLiteral("    =") + f3(Q) + QStringLiteral("kN"));
    f.line(QStringLiteral("   τ=Q×Ss×100/Ix/t"));
    f.line(QStringLiteral("     =") + f3(Q) + QStringLiteral("×") + f3(Ss) + QStringLiteral("×100/") + f3(Ix) + QStringLiteral("/") + f3(t));
    // Q in kN (10^3 N) times Ss in cm³ (10^3 mm³) over Ix in cm⁴ (10^4 mm⁴) gives the factor 100;
    // dividing by t in mm leaves N/mm².
    const double tau = Round(checkedDiv(checkedDiv(Q * Ss * 100, Ix), t), 3);
    f.line(QStringLiteral("     =") + f3(tau) + QStringLiteral("N/mm^2"));
    const bool shearOk = tau <= tauAllow;
    const QString tauVerdict = QStringLiteral("τ=") + f3(tau) + (shearOk ? QStringLiteral("≤") : QStringLiteral("＞")) + f3(tauAllow)
        + QStringLiteral("N/mm^2");
    const QString tauWord = shearOk ? QStringLiteral("杆件抗剪强度可以满足!") : QStringLiteral("杆件抗剪强度不能满足!");
    f.line(QStringLiteral("   ") + tauVerdict);
    f.line(QStringLiteral("   ") + tauWord);
    result += QStringLiteral("\r\n") + tauVerdict + tauWord;

    // Deflection.
    const QString limitText = insulating ? QStringLiteral("1/180") : QStringLiteral("1/120");
    f.line(QString());
    f.line(QStringLiteral("(6).杆件挠度计算:"));
    // mid(2) drops the "1/" of limitText to print L/180 or L/120. R below is the same ratio to
    // four decimals: 1/180 → 0.0056 and 1/120 → 0.0083.
    f.line(QStringLiteral("   校核依据:Umax≤[U]=15mm 且 Umax≤L/") + limitText.mid(2));
    f.line(QStringLiteral("   U:杆件最大挠度(mm)"));
    f.line(QStringLiteral("   U1:受力构件在扇框位置第一受荷单元作用下的最大挠度(mm)"));
    f.line(QStringLiteral("   U2:受力构件在扇框位置第二受荷单元作用下的最大挠度(mm)"));
    f.line(QStringLiteral("   Du: 杆件最大挠度与其长度比值"));
    f.line(QStringLiteral("   ") + Ls + QStringLiteral(": 杆件长度:") + f3(L) + QStringLiteral("m"));
    double U[3] = {0, 0, 0};
    for (int i = 1; i <= 2; ++i) {
        const QString q = QStringLiteral("qsk") + sub[i];
        const QString u = QStringLiteral("U") + sub[i];
        const double L4 = std::pow(L, 4);
        if (trapezoid(g, i)) {
            const double Ba = float(g.d[i] / 2);
            // C depends only on Ba/L. Ba 0.45 and L 1.5 give 3.125 − 5×0.09 + 2×0.0081 = 2.6912 →
            // 2.691.
            const double C = Round(25.0 / 8 - 5 * checkedDiv(Ba * Ba, L * L) + 2 * checkedDiv(std::pow(Ba, 4), L4), 3);
            // qsk in kN/m equals N/mm, L⁴ in m⁴ is 10^12 mm⁴ and Ix in cm⁴ is 10^4 mm⁴, so the
            // factor 10^8 leaves U in mm; unlike Mw and Qw, U[2] is not narrowed to float.
            U[i] = Round(checkedDiv(qsk[i] * L4 * 1e8 * C, 240 * E * Ix), 3);
            f.line(QStringLiteral("   C=(25/8)-5×(Ba^2/") + Ls + QStringLiteral("^2)+2×(Ba^4/") + Ls + QStringLiteral("^4)"));
            f.line(QStringLiteral("    =(25/8)-5×(") + f3(Ba) + QStringLiteral("^2/") + f3(L) + QStringLiteral("^2)+2×(") + f3(Ba)
                   + QStringLiteral("^4/") + f3(L) + QStringLiteral("^4)"));
            f.line(QStringLiteral("    =") + f3(C));
            f.line(QStringLiteral("   ") + u + QStringLiteral("=") + q + QStringLiteral("×") + Ls
                   + QStringLiteral("^4×10^8×C/(240×E×Ix)"));
            f.line(QStringLiteral("     =") + f3(qsk[i]) + QStringLiteral("×") + f3(L) + QStringLiteral("^4×10^8×") + f3(C)
                   + QStringLiteral("/(240×") + f3(E) + QStringLiteral("×") + f3(Ix) + QStringLiteral(")"));
        } else {
            U[i] = Round(checkedDiv(qsk[i] * L4 * 1e8, 120 * E * Ix), 3);
            f.line(QStringLiteral("   ") + u + QStringLiteral("=") + q + QStringLiteral("×") + Ls
                   + QStringLiteral("^4×10^8/(120×E×Ix)"));
            f.line(QStringLiteral("     =") + f3(qsk[i]) + QStringLiteral("×") + f3(L) + QStringLiteral("^4×10^8/(120×") + f3(E)
                   + QStringLiteral("×") + f3(Ix) + QStringLiteral(")"));
        }
        f.line(QStringLiteral("     =") + f3(U[i]) + QStringLiteral("mm"));
    }
    const double u = U[1] + U[2];
    f.line(QStringLiteral("   U=U1+U2"));
    f.line(QStringLiteral("    =") + f3(U[1]) + QStringLiteral("+") + f3(U[2]));
    f.line(QStringLiteral("    =") + f3(u) + QStringLiteral("mm"));
    f.line(QStringLiteral("   Du=U/") + Ls + QStringLiteral("/1000"));
    f.line(QStringLiteral("     =") + f3(u) + QStringLiteral("/") + f3(L) + QStringLiteral("/1000"));
    // U in mm over L in mm, rounded to 4 decimals: U 5 and L 1.5 give 0.00333 → 0.0033.
    const double du = Round(checkedDiv(checkedDiv(u, L), 1000), 4);
    f.line(QStringLiteral("     =") + f4(du));
    const double R = insulating ? 0.0056 : 0.0083;
    const bool relOk = du <= R;
    const bool absOk = u <= 15;
    // The joining word is 且 when both limits agree (both met or both failed) and 但 when only one
    // holds; the deflection passes only when both hold.
    const QString verdict = QStringLiteral("相对挠度Du=") + f4(du) + (relOk ? QStringLiteral("≤") : QStringLiteral("＞")) + limitText
        + QStringLiteral("=") + f4(R) + (relOk == absOk ? QStringLiteral("且绝对挠度Umax=") : QStringLiteral("但绝对挠度Umax="))
        + f3(u) + (absOk ? QStringLiteral("≤[U]=15mm") : QStringLiteral("＞[U]=15mm"))
        + (relOk && absOk ? QStringLiteral("挠度满足要求!") : QStringLiteral("挠度不满足要求!"));
    f.line(QStringLiteral("   ") + verdict);
    result += QStringLiteral("\r\n") + verdict;
    f.close();
}

} // namespace

void CheckVertical(const MemberInputs &in, double wk, bool insulatingGlass, const QString &reportPath, QString &result)
{
    check(true, in, wk, insulatingGlass, reportPath, result);
}

void CheckHorizontal(const MemberInputs &in, double wk, bool insulatingGlass, const QString &reportPath, QString &result)
{
    check(false, in, wk, insulatingGlass, reportPath, result);
}

// Captions of boxes 2, 3 and 4 in that order, the boxes geometryOf reads; dimensionFaults names
// its faults with them.
QStringList DimensionCaptions(bool vertical)
{
    if (vertical)
        return {QStringLiteral("第一受荷单元宽Wsk1"), QStringLiteral("第二受荷单元宽Wsk2"), QStringLiteral("受荷单元高Hsk")};
    return {QStringLiteral("受荷单元宽Wsk"), QStringLiteral("受荷单元高Hsk"), QStringLiteral("第一受荷单元高Hsk1")};
}

namespace {

// The faults of the member's dimensions (see RefusedDimensions).
void dimensionFaults(bool vertical, const MemberInputs &in, BoxFaults &f)
{
    // caption[i] names TextBox(i + 2), size[i] is its number in mm (an empty
    // box is 0), none when it is no number.
    const QStringList caption = DimensionCaptions(vertical);
    // size[i] is empty when the text is no number, so the range checks below skip that box.
    std::optional<double> size[3];
    for (int i = 0; i < 3; ++i)
        size[i] = f.number(caption[i], in.box[i + 2]);
    const auto positive = [&](int i) {
        // Written as !(x > 0) so that a NaN counts as a fault too.
        if (size[i] && !(*size[i] > 0))
            f.faults << caption[i] + QStringLiteral("必须大于0");
    };
    const auto notNegative = [&](int i) {
        if (size[i] && !(*size[i] >= 0))
            f.faults << caption[i] + QStringLiteral("不能小于0");
    };
    if (vertical) {
        positive(2); // Hsk, the member's length
        notNegative(0);
        notNegative(1);
        // An empty optional never equals 0.0, so this fault arises only when both boxes read as
        // the number 0, an empty box included.
        if (size[0] == 0.0 && size[1] == 0.0)
            f.faults << caption[0] + QStringLiteral("和") + caption[1] + QStringLiteral("不能都为0");
    } else {
        positive(0); // Wsk, the member's length
        positive(1); // Hsk, both units together
        notNegative(2);
        // Tested only when Hsk is positive, so a refused Hsk brings no second fault here; it keeps
        // Hsk − Hsk1, the second unit, from being negative.
        if (size[1] && size[2] && *size[1] > 0 && *size[2] > *size[1])
            f.faults << caption[2] + QStringLiteral("不能大于") + caption[1];
    }
}

} // namespace

// Only the dimension faults, as the message BoxFaults builds from them.
QString RefusedDimensions(bool vertical, const MemberInputs &in)
{
    BoxFaults f;
    dimensionFaults(vertical, in, f);
    return f.message();
}

QString RefusedMemberCheck(bool vertical, const MemberInputs &in)
{
    BoxFaults f;
    // Dimension faults come first, so the message names them before any section fault.
    dimensionFaults(vertical, in, f);
    // The section values the check computes with: every one is needed and
    // none can be 0 or below (a negative modulus gave a negative stress, which
    // passed). Those only printed may be empty, but not another text.
    const struct {
        int box;
        const char *caption;
    } used[] = {{1, "强度设计值"}, {5, "剪力设计值"}, {6, "弹性模量"},   {7, "校核处壁厚"},
                {8, "X轴惯性矩"},  {10, "X轴抵抗矩一"}, {11, "X轴抵抗矩二"}, {12, "X轴面积矩一"}},
      printed[] = {{9, "Y轴惯性矩"}, {13, "X轴面积矩二"}, {14, "型材截面积"}};
    QStringList empty;
    // An empty box is collected instead of being checked with positive, so all empty boxes are
    // named together in one fault.
    for (const auto &b : used) {
        const QString caption = QString::fromUtf8(b.caption);
        if (in.box[b.box].trimmed().isEmpty())
            empty << caption;
        else
            f.positive(caption, in.box[b.box]);
    }
    for (const auto &b : printed)
        f.number(QString::fromUtf8(b.caption), in.box[b.box]);
    if (empty.isEmpty())
        return f.message();
    // A form without a section (opened again after a measured one, or a
    // profile no longer stored): the boxes are to be filled by a pick.
    f.faults << empty.join(QStringLiteral("、")) + QStringLiteral("为空");
    // When the empty boxes are the only fault, the form just lacks a section and the message asks
    // for a pick or a section calculation; with other faults it asks for new input.
    return f.message(f.faults.size() == 1 ? QStringLiteral("请选择型材或进行型材计算!") : QStringLiteral("请重新输入!"));
}

// The smallest section modulus in cm³ for preselecting a profile. It repeats check's moment step
// without a report, then finds the Wx at which check's σ = 1.4·Mw·1000/Wx equals 84.2 N/mm². For
// example, Mw 0.111 + 0.141 = 0.252 gives 1.4×252/84.2 = 4.190.
float PreselectModulus(bool vertical, const MemberInputs &in, double standardLoad)
{
    const double wk = std::abs(standardLoad);
    const Geometry g = geometryOf(vertical, in);
    const double L = g.L;
    double Mw[3] = {0, 0, 0};
    for (int i = 1; i <= 2; ++i) {
        // The same test as trapezoid: L is the float g.L widened to double.
        if (g.d[i] < L) {
            const double qsk = Round(wk * g.d[i] / 2, 3);
            const double Ba = float(g.d[i] / 2);
            Mw[i] = Round(qsk * L * L * (3 - checkedDiv(4 * Ba * Ba, L * L)) / 24, 3);
        } else {
            const double qsk = Round(L * wk / 2, 3);
            Mw[i] = Round(qsk * L * L / 12, 3);
        }
    }
    Mw[2] = float(Mw[2]);
    return float(Round(1.4 * (Mw[1] + Mw[2]) * 1000 / 84.2, 3));
}

QString PreselectText(float wmin)
{
    // States wmin as a lower bound in cm³ with three decimals.
    return QStringLiteral("型材预选抵抗矩不能低于:") + Format(wmin, QStringLiteral("0.000")) + QStringLiteral("cm^3");
}

} // namespace sashmill
