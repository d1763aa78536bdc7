#include "sashmill/core/wind_load.h"

#include "common/vb.h"
#include "sashmill/core/pub_function.h"
#include "sashmill/core/report_file.h"

#include <cmath>

namespace sashmill {

namespace {

using fx::vb::CStrDouble;
using fx::vb::CStrSingle;
using fx::vb::Format;
using fx::vb::Round;

struct GroundClass {
    const char *text;
    double a, b, k, c, d;
    // The texts of the report that differ by class.
    const char *a_text, *b_text, *k_text, *c_text, *d_text;
};

const GroundClass kClasses[] = {
    {"A类", 0.387, -0.12, 0.92, 1.379, 0.24, "0.387", "-0.12", "0.92", "1.379×", "0.24"},
    {"B类", 0.5, -0.16, 0.89, 1.0, 0.32, "0.5", "-0.16", "0.89", "", "0.32"},
    {"C类", 0.734, -0.22, 0.85, 0.616, 0.44, "0.734", "-0.22", "0.85", "0.616×", "0.44"},
    {"D类", 1.2248, -0.3, 0.8, 0.318, 0.6, "1.2248", "-0.3", "0.8", "0.318×", "0.6"},
};

// A number the box must hold: an empty box is error 13 as well.
double strictNumber(const QString &text)
{
    if (text.trimmed().isEmpty())
        throw fx::VbError::standard(13);
    return BoxNumber(text);
}

// (z/10)^e; a height of 0 or below has no finite or real power.
double heightPower(float z, double e)
{
    const double base = double(z) / 10;
    if (!(base > 0))
        throw fx::VbError::standard(5);
    return std::pow(base, e);
}

// The factors of the wind load at height z (m) of a ground class, and
// Wk = βgz × μz × μs × Wo rounded as the report gives it (before the
// minimum rules), in single precision as the report's steps are.
struct WindFactors {
    float muf = 0, bgz = 0, muz = 0;
    double wk = 0;
};
WindFactors windFactors(const GroundClass &g, float z, float mus, float wo)
{
    WindFactors f;
    f.muf = float(Round(g.a * heightPower(z, g.b), 3));
    f.bgz = float(Round(g.k * (double(f.muf) + double(f.muf) + 1), 3));
    f.muz = float(Round(g.c * heightPower(z, g.d), 3));
    float product = f.muz * f.bgz;
    product *= mus;
    product *= wo;
    f.wk = Round(product, 3);
    return f;
}

const GroundClass *groundClassOf(const QString &text)
{
    for (const GroundClass &g : kClasses)
        if (text == QString::fromUtf8(g.text))
            return &g;
    return nullptr;
}

} // namespace

QString RefusedInputs(const WindInputs &wind, const GlassInputs &glass)
{
    const GroundClass *ground = groundClassOf(wind.groundClass);
    if (!ground)
        return QStringLiteral("请选择地面粗糙度类别(A类、B类、C类或D类)!");
    BoxFaults f;
    // A wind load of 0 would pass every check of the glass and the members.
    // The basic pressure is a pressure (suction comes with a negative shape
    // coefficient): 0 or below is refused, and so is one so small that the
    // load comes out as 0 all the same (0.01 Pa gave Wk 0).
    std::optional<double> pressure = f.filled(QStringLiteral("基本风压"), wind.pressure);
    if (pressure && !(*pressure > 0)) {
        f.faults << QStringLiteral("基本风压必须大于0");
        pressure.reset();
    }
    const std::optional<double> shape = f.nonZero(QStringLiteral("体型系数"), wind.shape);
    const std::optional<double> z = f.positive(QStringLiteral("计算处标高"), wind.height);
    if (pressure && shape && z && windFactors(*ground, float(*z), float(*shape), float(*pressure / 1000)).wk == 0)
        f.faults << QStringLiteral("基本风压%1Pa太小,风荷载标准值Wk算得为0").arg(wind.pressure.trimmed());
    const std::optional<double> width = f.number(QStringLiteral("玻璃分格宽"), glass.width);
    const std::optional<double> height = f.number(QStringLiteral("玻璃分格高"), glass.height);
    if (width && height && !(*width > 0 && *height > 0))
        f.faults << QStringLiteral("玻璃的宽度和高度必须大于0");
    // The thicknesses the glass class uses; the inner pane's box is disabled
    // for single glass and may hold anything.
    const bool twoPanes = glass.glassClass == QStringLiteral("中空玻璃") || glass.glassClass == QStringLiteral("夹层玻璃");
    if (twoPanes || glass.glassClass == QStringLiteral("单层玻璃"))
        f.positive(QStringLiteral("外片厚度"), glass.outerThick);
    if (twoPanes)
        f.positive(QStringLiteral("内片厚度"), glass.innerThick);
    return f.message();
}

QString WindLoad(const WindInputs &in, const QString &reportPath)
{
    ReportFile f(reportPath);
    const QString cls = in.groundClass;

    f.line(QStringLiteral("基本参数:") + in.city + QStringLiteral(",基本风压:") + in.pressure + QStringLiteral("Pa"));
    f.line(QString());
    f.line(QStringLiteral("一、门窗承受荷载计算"));
    f.line(QStringLiteral("(1).风荷载标准值计算:"));
    f.line(QStringLiteral("   本设计按50年一遇风压计算"));
    f.line(QStringLiteral("   Wk: 作用在门窗上的风荷载的标准值(kN/m^2)"));
    f.line(QStringLiteral("       Wk=βz×μz×μs×Wo") + QString(27, QLatin1Char(' ')) + QStringLiteral("(GB50009-2001)"));
    f.line(QStringLiteral("   Wo: 50年一遇的最大风压:Wo=") + Format(strictNumber(in.pressure) / 1000, QStringLiteral("0.00"))
           + QStringLiteral("kN/m^2"));
    f.line(QStringLiteral("       根据现行<<建筑结构荷载规范>>GB50009-2001取定"));
    f.line(QStringLiteral("   βgz: 高度z处的阵风系数") + QStringLiteral("(按") + cls + QStringLiteral("地区计算):"));
    f.line(QStringLiteral("   μz: 高度z处的风压高度变化系数") + QStringLiteral("(按") + cls + QStringLiteral("地区计算):")
           + QStringLiteral(" (GB50009-2001)"));
    f.line(QStringLiteral("   μs: 风荷载体型系数:μs=") + in.shape);

    const float mus = float(strictNumber(in.shape));
    const float wo = float(strictNumber(in.pressure) / 1000);
    const float z = float(BoxNumber(in.height));
    const QString x = CStrSingle(z);
    f.line(QStringLiteral("   高度") + x + QStringLiteral("m处风压计算:"));

    WindFactors factors;
    float &muf = factors.muf, &bgz = factors.bgz, &muz = factors.muz;
    if (const GroundClass *ground = groundClassOf(cls)) {
        const GroundClass &g = *ground;
        const QString a = QString::fromLatin1(g.a_text), b = QString::fromLatin1(g.b_text);
        const QString k = QString::fromLatin1(g.k_text), c = QString::fromUtf8(g.c_text);
        const QString d = QString::fromLatin1(g.d_text);
        factors = windFactors(g, z, mus, wo);
        const QString eq10 = QStringLiteral("          =");
        const QString eq11 = QStringLiteral("           =");
        f.line(QStringLiteral("       μf=") + a + QStringLiteral("×(Z/10)^(") + b + QStringLiteral(")"));
        f.line(eq10 + a + QStringLiteral("×(") + x + QStringLiteral("/10)^(") + b + QStringLiteral(")"));
        f.line(eq10 + Format(muf, QStringLiteral("0.000")));
        f.line(QStringLiteral("       βgz=") + k + QStringLiteral("×(1+2×μf)"));
        f.line(eq11 + k + QStringLiteral("×(1+2×") + Format(muf, QStringLiteral("0.000")) + QStringLiteral(")"));
        f.line(eq11 + Format(bgz, QStringLiteral("0.000")));
        f.line(QStringLiteral("       μz=") + c + QStringLiteral("(Z/10)^") + d);
        f.line(eq10 + c + QStringLiteral("(") + x + QStringLiteral("/10)^") + d);
        f.line(eq10 + Format(muz, QStringLiteral("0.000")));
    }

    double wk = factors.wk;
    pub().Wk = wk;

    f.line(QStringLiteral("       Wk") + QStringLiteral("=βgz×μz×μs×Wo"));
    f.line(QStringLiteral("          =") + Format(bgz, QStringLiteral("0.000")) + QStringLiteral("×")
           + Format(muz, QStringLiteral("0.000")) + QStringLiteral("×") + CStrSingle(mus) + QStringLiteral("×")
           + CStrSingle(wo));
    f.line(QStringLiteral("          =") + Format(wk, QStringLiteral("0.000")) + QStringLiteral("kN/m^2"));

    // A negative Wk is suction: the minimum is one of its magnitude, and
    // raising it keeps the direction (a suction of 1.704 is not raised to a
    // pressure of 1.0).
    const double direction = std::signbit(wk) ? -1.0 : 1.0;
    if (in.minimum1 && std::abs(wk) < 1.0) {
        wk = direction * 1.0;
        f.line(QStringLiteral("       根据《玻璃幕墙工程技术规范》JGJ102-2003中第5.3.2条规定取Wk=1.0kN/m^2"));
    }
    if (in.minimum075 && std::abs(wk) < 0.75) {
        wk = direction * 0.75;
        f.line(QStringLiteral("       根据《建筑玻璃应用技术规程》JGJ113-2003中第4.1.2条规定取Wk=0.75kN/m^2"));
    }
    pub().Wk = wk;
    // Suction loads a pane and a member as pressure does: the checks take
    // the magnitude, and the document says so.
    if (wk < 0)
        f.line(QStringLiteral("       Wk为负值(风吸力),玻璃和杆件按其绝对值") + Format(-wk, QStringLiteral("0.000"))
               + QStringLiteral("kN/m^2校核"));

    f.line(QString());
    f.line(QStringLiteral("(2).风荷载设计值计算:"));
    f.line(QStringLiteral("   W: 风荷载设计值(kN/m^2)"));
    f.line(QStringLiteral("   γw: 风荷载作用效应的分项系数：1.4"));
    f.line(QStringLiteral("       按《建筑结构荷载规范》GB50009-2001 3.2.5 规定采用"));
    f.line(QStringLiteral("   W=γw×Wk"));
    const double w = Round(wk * 1.4, 3);
    pub().W = w;
    f.line(QStringLiteral("    =1.4×") + Format(wk, QStringLiteral("0.000")));
    f.line(QStringLiteral("    =") + Format(w, QStringLiteral("0.000")) + QStringLiteral("kN/m^2"));

    QString box = QStringLiteral("风荷载的标准值:") + CStrDouble(wk) + QStringLiteral("kN/m^2");
    box += QStringLiteral("\r\n风荷载的设计值:") + CStrDouble(w) + QStringLiteral("kN/m^2");
    f.close();
    return box;
}

} // namespace sashmill
