/*
 * Writes the glass part of a calculation report, plus a summary line per check: first the pane
 * area, then a stress check for each ply, then one deflection check. GlassCheck reads the box
 * texts, takes the shorter side as a and the longer as b, and builds one Check that holds the
 * report, the summary string and the shared sizes. For insulating or laminated glass, the wind
 * load is split between the plies by their thickness cubes, and strength runs for the outer ply,
 * then the inner. Single glass runs it once with the whole load. deflection must come after
 * strength, because it uses the η that the last strength call left in Check::eta.
 */
#include "sashmill/core/glass_check.h"

#include "common/vb.h"
#include "sashmill/core/coef_tables.h"
#include "sashmill/core/pub_function.h"
#include "sashmill/core/report_file.h"

#include <cmath>

namespace sashmill {

namespace {

using fx::vb::CStrDouble;
using fx::vb::CStrSingle;
using fx::vb::Format;
using fx::vb::Round;

// Elastic modulus of glass in N/mm², used for θ and for the plate stiffness D, and printed in the
// report.
constexpr float kE = 72000.0f;
// Poisson's ratio ν, used in the plate stiffness formula.
constexpr float kNu = 0.2f;

// Which pane a strength check is for: single, insulating outer or inner, or laminated outer or
// inner. It selects the texts and the line that shows the load share.
enum class Variant { S, IO, II, LO, LI };

// Report texts that differ between variants. A null pointer means the line is left out, as happens
// with criterion, share and shareFormula for some variants.
struct PaneTexts {
    const char *title, *criterion, *share, *stress, *thickLabel, *shareFormula, *theta, *join, *sigma,
        *verdictPrefix, *pass, *fail, *boxPrefix;
};

// Returns one of five function-local statics, built once on the first call. lo and li reuse the
// pointers of io and ii and replace only the lines about laminated glass. The closing return
// covers a value outside the listed enumerators.
const PaneTexts &textsOf(Variant v)
{
    static const PaneTexts s{"(2).玻璃强度校核:", "   玻璃校核依据: σ≤ｆg=", nullptr, "   σ: 玻璃所受应力值(N/mm^2)",
                             "   t1: 玻璃厚度:", nullptr, "   θ=Wk×a^4/(E×t1^4)", "查表6.1.2-2得η=",
                             "   σwk=6×m×Wk×a^2×η/t1^2", "   玻璃最大应力设计值σ=", "   玻璃强度满足要求!",
                             "   玻璃强度不满足要求!", "玻璃最大应力设计值σ="};
    static const PaneTexts io{"(2).外侧玻璃强度校核:", "   外侧玻璃校核依据: σ≤ｆg=",
                              "   Wk1:中空玻璃分配到外侧玻璃的风荷载标准值 (kN/m^2)", "   σ: 外侧玻璃所受应力值(N/mm^2)",
                              "   t1: 外片玻璃厚度:", "   Wk1=1.1×Wk×t1^3/(t1^3+t2^3)", "   θ=Wk1×a^4/(E×t1^4)",
                              "查表6.1.2-2得η=", "   σwk=6×m×Wk1×a^2×η/t1^2", "   外侧玻璃最大应力设计值σ=",
                              "   中空玻璃外侧玻璃强度满足要求!", "   中空玻璃外侧玻璃强度不满足要求!",
                              "外侧玻璃最大应力设计值σ="};
    static const PaneTexts ii{"(3).内侧玻璃强度校核:", nullptr, "   Wk2:中空玻璃分配到内侧玻璃的风荷载标准值 (kN/m^2)",
                              "   σ: 内侧玻璃所受应力值(N/mm^2)", "   t2: 内片玻璃厚度:", nullptr,
                              "   θ=Wk2×a^4/(E×t2^4)", "查表6.1.2-2得η=", "   σwk=6×m×Wk2×a^2×η/t2^2",
                              "   内侧玻璃最大应力设计值σ=", "   中空玻璃内侧玻璃强度满足要求!",
                              "   中空玻璃内侧玻璃强度不满足要求!", "内侧玻璃最大应力设计值σ="};
    static const PaneTexts lo{io.title, io.criterion, "   Wk1:夹层玻璃分配到外侧玻璃的风荷载标准值 (kN/m^2)", io.stress,
                              io.thickLabel, "   Wk1=Wk×t1^3/(t1^3+t2^3)", io.theta, io.join, io.sigma,
                              io.verdictPrefix, "   夹层玻璃外侧玻璃强度满足要求!", "   夹层玻璃外侧玻璃强度不满足要求!",
                              io.boxPrefix};
    static const PaneTexts li{ii.title, nullptr, "   Wk2:夹层玻璃分配到内侧玻璃的风荷载标准值 (kN/m^2)", ii.stress,
                              ii.thickLabel, nullptr, ii.theta, "θ查表6.1.2-2得η=", ii.sigma, ii.verdictPrefix,
                              "   夹层玻璃内侧玻璃强度满足要求!", "   夹层玻璃内侧玻璃强度不满足要求!", ii.boxPrefix};
    switch (v) {
    case Variant::S: return s;
    case Variant::IO: return io;
    case Variant::II: return ii;
    case Variant::LO: return lo;
    case Variant::LI: return li;
    }
    return s;
}

// Converts the UTF-8 literals held in PaneTexts to QString.
QString u(const char *s) { return QString::fromUtf8(s); }

// Input for one ply's strength check: its share q of the wind load, its thickness t in mm and its
// design strength fg.
struct Pane {
    Variant variant;
    double q;      // load share, kN/m²
    QString qText; // q × 1000 as the report prints it
    double t;
    float fg;
};

// State shared by the strength and deflection checks of one pane: the report, the summary text,
// the whole load wk, edges a ≤ b in mm, both ply thicknesses, and the outer ply's strength fg1,
// which the criterion line prints.
struct Check {
    ReportFile &f;
    QString &box;
    double wk;
    double a;
    float b;
    double t1, t2;
    float fg1;
    float eta = 0; // the η last worked out, used by the deflection

    void strength(const Pane &p)
    {
        const PaneTexts &tx = textsOf(p.variant);
        // θ = q·a⁴/(E·t⁴), with q turned from kN/m² to N/mm² by dividing by 1000. Example: q =
        // 1.0, a = 1000, t = 6 gives 1e9 / (72000 × 1296) ≈ 10.7167. η then interpolates between
        // the rows at 10 and 20: 0.96 − 0.0029, which rounds to 0.96.
        const float theta = float(Round(checkedDiv(p.q / 1000 * std::pow(a, 4), double(kE) * std::pow(p.t, 4)), 4));
        // Stored in the member rather than a local because deflection reads it later; with two
        // plies it is the inner ply's η.
        eta = ReduceCoef(theta);
        // a is never greater than b, so for positive sizes a/b lies in (0, 1].
        const float m = MomentCoef(float(a), b);
        const float sixM = 6.0f * m;
        // σwk = 6·m·q·a²·η/t², with q × 1000 in N/m² and the division by 1000000 giving N/mm². It
        // is rounded to 3 decimals, and σ is then 1.4 times that rounded value, matching the
        // printed figures.
        const double sigmaWk = Round(double(sixM) * p.q * 1000 * a * a * eta / (p.t * p.t) / 1000000, 3);
        const float sigma = float(Round(1.4 * sigmaWk, 3));
        // The ply passes when its rounded design stress does not exceed its own fg.
        const bool pass = sigma <= p.fg;

        f.line(QString());
        f.line(u(tx.title));
        // Only the single and outer variants have a criterion text. For those variants fg1 is the
        // same as p.fg.
        if (tx.criterion)
            f.line(u(tx.criterion) + CStrSingle(fg1) + QStringLiteral("N/mm^2"));
        f.line(QStringLiteral("   Wk:垂直于玻璃平面的风荷载标准值(kN/m^2)"));
        if (tx.share)
            f.line(u(tx.share));
        f.line(QStringLiteral("   σwk:在垂直于玻璃平面的风荷载作用下玻璃截面的最大应力标准值(N/mm^2)"));
        f.line(u(tx.stress));
        f.line(QStringLiteral("   θ: 参数"));
        f.line(QStringLiteral("   η: 折减系数，可由参数θ按《玻璃幕墙工程技术规范》JGJ102-2003表6.1.2-2采用"));
        f.line(QStringLiteral("   m: 玻璃板的弯矩系数, 按边长比a/b查《玻璃幕墙工程技术规范》JGJ102-2003表6.1.2-1采用"));
        f.line(QStringLiteral("   a: 玻璃短边边长:") + CStrDouble(a) + QStringLiteral("mm"));
        f.line(QStringLiteral("   b: 玻璃长边边长:") + CStrSingle(b) + QStringLiteral("mm"));
        f.line(u(tx.thickLabel) + CStrDouble(p.t) + QStringLiteral("mm"));
        f.line(QStringLiteral("   E: 玻璃的弹性模量:") + CStrSingle(kE) + QStringLiteral("N/mm^2"));
        if (tx.shareFormula)
            f.line(u(tx.shareFormula));
        const QString cubes = QStringLiteral("^3/(") + CStrDouble(t1) + QStringLiteral("^3+") + CStrDouble(t2)
            + QStringLiteral("^3)");
        const QString wkText = Format(wk, QStringLiteral("0.000"));
        // Shows the share formula with numbers. The 1.1 factor appears only for the insulating
        // outer ply, matching share in GlassCheck.
        switch (p.variant) {
        case Variant::S: break;
        case Variant::IO: f.line(QStringLiteral("      =1.1×") + wkText + QStringLiteral("×") + CStrDouble(t1) + cubes); break;
        case Variant::LO: f.line(QStringLiteral("      =") + wkText + QStringLiteral("×") + CStrDouble(t1) + cubes); break;
        case Variant::II:
        case Variant::LI: f.line(QStringLiteral("      =") + wkText + QStringLiteral("×") + CStrDouble(t2) + cubes); break;
        }
        // Every two-ply variant then prints the share's value.
        if (p.variant != Variant::S)
            f.line(QStringLiteral("      =") + Format(p.q, QStringLiteral("0.000")) + QStringLiteral("kN/m^2"));
        f.line(u(tx.theta));
        // qText is q × 1000, which matches the division by 1000000 in the printed formula.
        f.line(QStringLiteral("     =") + p.qText + QStringLiteral("×") + CStrDouble(a) + QStringLiteral("^4/(")
               + CStrSingle(kE) + QStringLiteral("×") + CStrDouble(p.t) + QStringLiteral("^4)/1000000"));
        f.line(QStringLiteral("     =") + Format(theta, QStringLiteral("0.0000")));
        f.line(QStringLiteral("   η: 折减系数，按θ=") + Format(theta, QStringLiteral("0.0000")) + u(tx.join)
               + Format(eta, QStringLiteral("0.00")));
        f.line(QStringLiteral("   m:玻璃板的弯矩系数(按边长比a/b查表6.1.2-1)") + Format(m, QStringLiteral("0.000")));
        if (p.variant == Variant::S || p.variant == Variant::IO || p.variant == Variant::LO)
            f.line(QStringLiteral("   在风荷载作用下外侧玻璃最大应力标准值"));
        f.line(u(tx.sigma));
        f.line(QStringLiteral("       =6×") + CStrSingle(m) + QStringLiteral("×") + p.qText + QStringLiteral("×")
               + CStrDouble(a) + QStringLiteral("^2×") + Format(eta, QStringLiteral("0.00")) + QStringLiteral("/")
               + CStrDouble(p.t) + QStringLiteral("^2/1000000"));
        f.line(QStringLiteral("       =") + Format(sigmaWk, QStringLiteral("0.000")) + QStringLiteral("N/mm^2"));
        f.line(QStringLiteral("   σ=1.4×σwk"));
        f.line(QStringLiteral("     =1.4×") + Format(sigmaWk, QStringLiteral("0.000")));
        f.line(QStringLiteral("     =") + Format(sigma, QStringLiteral("0.000")) + QStringLiteral("N/mm^2"));
        const QString compare = CStrSingle(sigma) + (pass ? QStringLiteral("N/mm^2≤ｆg=") : QStringLiteral("N/mm^2＞ｆg="))
            + CStrSingle(p.fg);
        f.line(u(tx.verdictPrefix) + compare + QStringLiteral("N/mm^2"));
        f.line(u(pass ? tx.pass : tx.fail));
        // Each check appends a CR LF and one summary line to box.
        box += QStringLiteral("\r\n") + u(tx.boxPrefix) + compare
            + (pass ? QStringLiteral("N/mm^2强度满足要求!") : QStringLiteral("N/mm^2强度不满足要求!"));
    }

    // Which pane build the deflection uses; it decides the equivalent thickness and the labels.
    enum class Kind { Single, Insulating, Laminated };

    void deflection(Kind kind)
    {
        const bool two = kind != Kind::Single;
        double T = t1;
        double te = 0;
        if (two) {
            // Two plies act as one plate of equivalent thickness te = ∛(t1³ + t2³), taken 0.95
            // times for insulating glass and rounded to a whole millimetre. Example: plies of 6
            // and 6 give ∛432 ≈ 7.56, so 8 for laminated glass; 0.95 × 7.56 ≈ 7.18, so 7 for
            // insulating glass.
            const double cube = std::cbrt(t1 * t1 * t1 + t2 * t2 * t2);
            te = Round(kind == Kind::Insulating ? 0.95 * cube : cube, 0);
            T = te;
        }
        const double nu = kNu;
        // Plate stiffness D = E·T³/(12(1 − ν²)) in N·mm. Example: T = 6 gives 72000 × 216 / 12 /
        // 0.96 = 1350000.
        const double D = Round(T * T * T * double(kE) / 12 / (1 - nu * nu), 3);
        const float mu = DeflectCoef(float(a), b);
        // df = μ·Wk·a⁴·η/D uses the whole load wk, not a ply share, together with the η left by
        // the last strength call.
        const float df = float(Round(checkedDiv(double(mu) * wk * 1000 * std::pow(a, 4) * eta, D) / 1000000, 2));
        // The limit compared here is a/60 unrounded, while the report prints it rounded to 2
        // decimals.
        const bool pass = df <= a / 60;

        f.line(QString());
        // The section number follows the strength checks: (3) after one ply, (4) after two.
        f.line(two ? QStringLiteral("(4).玻璃挠度校核:") : QStringLiteral("(3).玻璃挠度校核:"));
        f.line((two ? QStringLiteral("   t1: 外片玻璃厚度:") : QStringLiteral("   t1: 玻璃厚度:")) + CStrDouble(t1)
               + QStringLiteral("mm"));
        if (two)
            f.line(QStringLiteral("   t2: 内片玻璃厚度:") + CStrDouble(t2) + QStringLiteral("mm"));
        if (kind == Kind::Insulating)
            f.line(QStringLiteral("   te: 中空玻璃等效厚度(mm)"));
        if (kind == Kind::Laminated)
            f.line(QStringLiteral("   te: 夹层玻璃等效厚度(mm)"));
        f.line(QStringLiteral("   Wk:垂直于玻璃平面的风荷载标准值(kN/m^2)"));
        f.line(QStringLiteral("   df: 在风荷载标准值作用下挠度最大值(mm)"));
        f.line(kind == Kind::Insulating ? QStringLiteral("   D: 玻璃的刚度(N·mm)") : QStringLiteral("   D: 玻璃的刚度(N.mm)"));
        f.line(QStringLiteral("   ν: 泊松比，按《玻璃幕墙工程技术规范》JGJ102-2003中5.2.9条采用，取值为 0.20"));
        f.line(QStringLiteral("   μ: 挠度系数"));
        f.line(QStringLiteral("   η: 折减系数，可由参数θ按《玻璃幕墙工程技术规范》JGJ102-2003表6.1.2-2采用"));
        f.line(QStringLiteral("   E: 玻璃的弹性模量:") + CStrSingle(kE) + QStringLiteral("N/mm^2"));
        const QString cubes = CStrDouble(t1) + QStringLiteral("^3+") + CStrDouble(t2) + QStringLiteral("^3)^(1/3)");
        if (kind == Kind::Insulating) {
            f.line(QStringLiteral("   te=0.95×(t1^3+t2^3)^(1/3)"));
            f.line(QStringLiteral("     =0.95×(") + cubes);
        } else if (kind == Kind::Laminated) {
            f.line(QStringLiteral("   te=(t1^3+t2^3)^(1/3)"));
            f.line(QStringLiteral("     =(") + cubes);
        }
        if (two)
            f.line(QStringLiteral("     =") + CStrDouble(te) + QStringLiteral("mm"));
        f.line(two ? QStringLiteral("   D=(E×te^3)/12/(1-ν^2)") : QStringLiteral("   D=(E×t1^3)/12/(1-ν^2)"));
        f.line(QStringLiteral("    =(") + CStrSingle(kE) + QStringLiteral("×") + CStrDouble(T) + QStringLiteral("^3)/12/(1-")
               + CStrSingle(kNu) + QStringLiteral("^2)"));
        f.line(QStringLiteral("    =") + Format(D, QStringLiteral("0.000")) + QStringLiteral("N·mm"));
        f.line(QStringLiteral("   μ: 挠度系数(按边长比a/b查表6.1.3)") + Format(mu, QStringLiteral("0.00000")));
        f.line(QStringLiteral("   df=μ×Wk×a^4×η/D"));
        f.line(QStringLiteral("     =") + CStrSingle(mu) + QStringLiteral("×") + CStrDouble(wk * 1000) + QStringLiteral("×")
               + CStrDouble(a) + QStringLiteral("^4×") + CStrSingle(eta) + QStringLiteral("/") + CStrDouble(D)
               + QStringLiteral("/1000000"));
        f.line(QStringLiteral("     =") + CStrSingle(df) + QStringLiteral("mm"));
        const QString limit = CStrDouble(Round(a / 60, 2));
        const QString compare = CStrSingle(df)
            + (pass ? QStringLiteral("mm,小于或等于玻璃短边边长的1/60:") : QStringLiteral("mm,大于玻璃短边边长的1/60:")) + limit;
        f.line(QStringLiteral("   由于玻璃的最大挠度df=") + compare + QStringLiteral("mm"));
        f.line(pass ? QStringLiteral("   玻璃的挠度满足!") : QStringLiteral("   玻璃的挠度不满足!"));
        box += QStringLiteral("\r\n玻璃的最大挠度df=") + compare
            + (pass ? QStringLiteral("mm玻璃的挠度满足!") : QStringLiteral("mm玻璃的挠度不满足!"));
    }
};

// Design strength in N/mm², taken from the kind box. Exactly this text gives 28; any other text,
// including an empty one, gives 84.
float strengthOf(const QString &kind) { return kind == QStringLiteral("普通玻璃") ? 28.0f : 84.0f; }

} // namespace

void GlassCheck(const GlassInputs &in, double standardLoad, const QString &reportPath, QString &box)
{
    // Suction (a negative Wk) loads the pane as pressure does.
    const double wk = std::abs(standardLoad);
    ReportFile f(reportPath);
    const double width = BoxNumber(in.width);
    const double height = BoxNumber(in.height);
    // B and H are in metres only for the printed area; the checks work in mm.
    const double B = width / 1000, H = height / 1000;
    // Area in m², rounded to 3 decimals; for example, 1200 × 1500 mm gives 1.800.
    const double area = Round(height * width / 1000000, 3);

    f.line(QString());
    f.line(QStringLiteral("二、玻璃的选用与校核"));
    if (in.glassClass == QStringLiteral("单层玻璃"))
        f.line(QStringLiteral("玻璃类别为:") + in.glassClass + QStringLiteral(",种类为") + in.outerThick + QStringLiteral("mm")
               + in.outerKind);
    else
        f.line(QStringLiteral("玻璃类别为:") + in.glassClass + QStringLiteral(",外片种类为") + in.outerThick
               + QStringLiteral("mm") + in.outerKind + QStringLiteral(",内片种类为") + in.innerThick + QStringLiteral("mm")
               + in.innerKind);
    f.line(QStringLiteral("(1).玻璃面积:"));
    f.line(QStringLiteral("   B: 该处玻璃分格宽:") + Format(B, QStringLiteral("0.000")) + QStringLiteral("m"));
    f.line(QStringLiteral("   H: 该处玻璃分格高:") + Format(H, QStringLiteral("0.000")) + QStringLiteral("m"));
    f.line(QStringLiteral("   A: 该处玻璃分格面积:"));
    f.line(QStringLiteral("      A=B×H"));
    f.line(QStringLiteral("       =") + Format(B, QStringLiteral("0.000")) + QStringLiteral("×") + Format(H, QStringLiteral("0.000")));
    f.line(QStringLiteral("       =") + Format(area, QStringLiteral("0.000")) + QStringLiteral("m^2"));

    const float fg1 = strengthOf(in.outerKind);
    const float fg2 = strengthOf(in.innerKind);
    double a;
    float b;
    // a is the short edge and b the long one; with equal sides, height becomes a.
    if (height > width) {
        a = width;
        b = float(height);
    } else {
        a = height;
        b = float(width);
    }
    const double t1 = BoxNumber(in.outerThick);
    const double t2 = BoxNumber(in.innerThick);
    // fg1 is the outer ply's strength; the inner ply's fg2 travels only in its own Pane.
    Check c{f, box, wk, a, b, t1, t2, fg1};

    // A ply's share of the load, split by thickness cubes, with a factor of 1.1 for the insulating
    // outer ply. Example: wk = 1.0, t1 = 6, t2 = 5 gives 1.1 × 216 / 341 ≈ 0.697 for the outer ply
    // and 125 / 341 ≈ 0.367 for the inner.
    auto share = [&](double factor, double t) { return Round(checkedDiv(factor * wk * t * t * t, t1 * t1 * t1 + t2 * t2 * t2), 3); };
    auto thousand = [](double q) { return CStrDouble(q * 1000); };
    // The inner share is held as a float, so its text goes through CStrSingle.
    auto thousandSingle = [](float q) { return CStrSingle(q * 1000.0f); };

    if (in.glassClass == QStringLiteral("中空玻璃") || in.glassClass == QStringLiteral("夹层玻璃")) {
        const bool insulating = in.glassClass == QStringLiteral("中空玻璃");
        const double wk1 = share(insulating ? 1.1 : 1.0, t1);
        c.strength({insulating ? Variant::IO : Variant::LO, wk1, thousand(wk1), t1, fg1});
        // The inner share is narrowed to float, and both its check and its printed text use that
        // float.
        const float wk2 = float(share(1.0, t2));
        c.strength({insulating ? Variant::II : Variant::LI, wk2, thousandSingle(wk2), t2, fg2});
        // Runs after both strength checks, so eta holds the inner ply's value.
        c.deflection(insulating ? Check::Kind::Insulating : Check::Kind::Laminated);
    } else if (in.glassClass == QStringLiteral("单层玻璃")) {
        c.strength({Variant::S, wk, thousand(wk), t1, fg1});
        c.deflection(Check::Kind::Single);
    }
    // A class text that matches none of the three writes only the heading and the area before the
    // report is closed.
    f.close();
}

} // namespace sashmill
