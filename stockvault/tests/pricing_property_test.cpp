// No figure the program doubts is priced by a key: over generated hand-overs
// and price tables (prices of 0, several records for one item, areas of 0,
// below 0 or none, series and window numbers that are Null or blanks,
// loss factors typed as rates), 计算报价 and 输出Excel with every question and
// every price box answered by Enter, Escape or the title bar's close box
// print a quotation (or write the workbook) exactly when the data holds
// nothing the program doubts, and change nothing in the tables.
#include "fixture.h"
#include "platform/ui/scripted_ui.h"
#include "stockvault/ui/bj_form.h"
#include "stockvault/ui/public_sub.h"

#include <QLineEdit>
#include <QCheckBox>
#include <QRadioButton>
#include <QSqlRecord>

#include <rapidcheck/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace stockvault::test {
namespace {

// The values a generated row takes, by index; a Null is an invalid QVariant.
// (An empty text is QStringLiteral(""): a null QString is bound as Null.)
const QVariant kSeries[] = {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("s1"), QVariant(), QStringLiteral(""),
                            QStringLiteral(" ")};
const QVariant kNumbers[] = {QStringLiteral("C1"), QStringLiteral("C2"), QVariant(), QStringLiteral(""), QStringLiteral(" ")};
const QVariant kAreas[] = {1.5, 2.0, 0.0, -1.0, QVariant(), 0.004};
const char *const kCodes[] = {"A1", "a1", "B1"};
const char *const kGlass[] = {"G1", "g1", "G2"};
const QVariant kSizes[] = {QVariant(), QStringLiteral(""), QStringLiteral("X")};
const char *const kLosses[] = {"1", "1.05", "2", "0.05", "5", "0", "", "abc"};
const char *const kKeys[] = {"Enter", "Escape", "Close"};

struct Window {
    int series, number, frame, opening;
};
struct Case {
    std::vector<Window> windows;
    std::vector<int> profiles, glass, hardware;           // hand-over items of window 1: code, name, size
    std::vector<int> weights, glassPrices, hardwarePrices; // price records: code, name, size
    int grouping, losses[3], key, command;
    bool frameArea, titled;
};

QString folded(const QVariant &v) { return v.isNull() ? QStringLiteral("<null>") : v.toString().toLower(); }

// The prices of the generated records, by their number (编号): a price of 0
// now and then, which the program asks about before pricing.
double glassPrice(int number) { return ((number + 1) % 3) * 19; }
double hardwarePrice(int number) { return ((number + 1) % 2) * 12; }
bool blank(const QVariant &v) { return !v.isNull() && v.toString().trimmed().isEmpty(); }

// Whether the case holds nothing the program doubts or refuses, worked out
// from the generated rows alone: then, and only then, a key prints.
bool nothingDoubted(const Case &c)
{
    const bool compute = c.command == 1, enter = c.key == 0;
    if (c.windows.empty())
        return false;
    for (int loss : c.losses) {
        bool number = false;
        const double f = QString::fromLatin1(kLosses[loss]).toDouble(&number);
        if (!number || f < 1 || f > 2)
            return false;
    }
    // Every main-material category asks its price, and a key gives none.
    if (!c.profiles.empty())
        return false;
    auto key = [&](const Window &w) -> QVariant {
        return c.grouping == 2 ? kSeries[w.series] : c.grouping == 3 ? kNumbers[w.number] : QVariant(0);
    };
    auto area = [&](const Window &w) { return kAreas[c.frameArea ? w.frame : w.opening]; };
    std::map<QString, std::vector<QVariant>> groups;
    for (const Window &w : c.windows) {
        if (key(w).isNull() || (compute && c.titled && c.grouping > 1 && blank(key(w))))
            return false;
        groups[folded(key(w))].push_back(area(w));
        // A window without an area above 0 is refused or asked about.
        if (compute && (area(w).isNull() || area(w).toDouble() <= 0))
            return false;
    }
    for (const auto &[name, areas] : groups) {
        double sum = 0;
        bool any = false;
        for (const QVariant &a : areas)
            if (!a.isNull()) {
                any = true;
                sum += a.toDouble();
            }
        // The export walks each group's area as a number; the quotation
        // divides by it as rounded to two decimals.
        if (!any || (compute && std::round(sum * 100) <= 0))
            return false;
    }
    // Prices: every item has one record (the export goes on with a
    // hardware or glass price missing on Enter, the default kept), and the
    // record's price is not 0 (asked about, a key says 否).
    std::multimap<QString, double> glassRecords, hardwareRecords; // in the order added
    int number = int(c.weights.size());
    for (int g : c.glassPrices)
        glassRecords.insert({QString::fromLatin1(kGlass[g]).toLower(), glassPrice(number++)});
    for (int h : c.hardwarePrices)
        hardwareRecords.insert({folded(kSizes[h].isNull() ? QVariant(QStringLiteral("")) : kSizes[h]), hardwarePrice(number++)});
    auto priced = [&](const std::multimap<QString, double> &records, const QString &key) {
        const auto n = records.count(key);
        if (n > 1 || (n == 0 && !(enter && !compute)))
            return false;
        return n == 0 || records.find(key)->second != 0;
    };
    for (int g : c.glass)
        if (!priced(glassRecords, QString::fromLatin1(kGlass[g]).toLower()))
            return false;
    for (int h : c.hardware)
        if (!priced(hardwareRecords, folded(kSizes[h].isNull() ? QVariant(QStringLiteral("")) : kSizes[h])))
            return false;
    return true;
}

// One program folder for the whole property: each case empties the tables.
class Workspace {
public:
    Workspace()
    {
        app();
        folder = QStringLiteral(FX_TEST_TMP "/stockvault/pricing-property");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + QStringLiteral("/mdb"));
        QDir().mkpath(folder + QStringLiteral("/pic"));
        QFile::copy(QStringLiteral(FX_INSTALL_DIR "/pic/1.jpg"), folder + QStringLiteral("/pic/1.jpg"));
        conn = fx::db::Connection::open(folder + QStringLiteral("/mdb"), QStringLiteral("newdb.mdb"),
                                        fx::db::OpenMode::CreateIfMissing);
        conn.createMissingTables(fx::db::quotationTables());
        conn.createMissingViews(fx::db::quotationViews());
        shared().MyConn.reset();
        shared() = SharedState{};
        fx::WriteIni(folder + QStringLiteral("/cs.ini"), QStringLiteral("sysPath"), QStringLiteral("path1"),
                     folder + QStringLiteral("/mdb"));
        form = std::make_unique<MainForm>(folder, QString());
    }
    ~Workspace()
    {
        CloseChildForms();
        form.reset();
        shared().MyConn.reset();
        conn.close();
    }
    // Every row of the hand-over and price tables.
    QStringList tables()
    {
        QStringList out;
        for (const char *t : {"MjTemp", "LcTemp", "BlTemp", "PjTemp", "lcName", "blName", "pjName", "FyTable"}) {
            QSqlQuery q = conn.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QString::fromLatin1(t)));
            while (q.next()) {
                QStringList f{QString::fromLatin1(t)};
                for (int i = 0; i < q.record().count(); ++i)
                    f << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
                out << f.join(QLatin1Char('|'));
            }
        }
        return out;
    }
    void fill(const Case &c)
    {
        for (const char *t : {"MjTemp", "LcTemp", "BlTemp", "PjTemp", "lcName", "blName", "pjName", "FyTable"})
            conn.execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
        int id = 0;
        for (const Window &w : c.windows)
            conn.execute(QStringLiteral("INSERT INTO MjTemp VALUES (?,?,?,?,?)"),
                         {++id, kSeries[w.series], kNumbers[w.number], kAreas[w.frame], kAreas[w.opening]});
        for (int p : c.profiles)
            conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (1,?,1000)"), {QString::fromLatin1(kCodes[p])});
        for (int g : c.glass)
            conn.execute(QStringLiteral("INSERT INTO BlTemp VALUES (1,?,1)"), {QString::fromLatin1(kGlass[g])});
        for (int h : c.hardware)
            conn.execute(QStringLiteral("INSERT INTO PjTemp VALUES (1,'执手',?,NULL,2)"), {kSizes[h].isNull() ? QVariant(QStringLiteral("")) : kSizes[h]});
        int number = 0;
        for (int p : c.weights)
            conn.execute(QStringLiteral("INSERT INTO lcName VALUES (?,'S','型材',?,0.5,0,'铝材',NULL)"),
                         {number++, QString::fromLatin1(kCodes[p])});
        for (int g : c.glassPrices) {
            conn.execute(QStringLiteral("INSERT INTO blName VALUES (?,?,?,1,NULL)"),
                         {number, QString::fromLatin1(kGlass[g]), glassPrice(number)});
            ++number;
        }
        for (int h : c.hardwarePrices) {
            conn.execute(QStringLiteral("INSERT INTO pjName VALUES (?,'五金','执手',?,NULL,'个',?,1,NULL)"),
                         {number, kSizes[h], hardwarePrice(number)});
            ++number;
        }
        conn.execute(QStringLiteral("INSERT INTO FyTable VALUES ('安装费',12,0)"));
    }

    QString folder;
    fx::db::Connection conn;
    std::unique_ptr<MainForm> form;
};

Workspace &workspace()
{
    static Workspace *w = new Workspace;
    return *w;
}

Case generateCase()
{
    Case c;
    // Areas above 0 most of the time, so that some runs have nothing to doubt.
    const auto area = rc::gen::weightedOneOf<int>({{3, rc::gen::inRange(0, 2)}, {1, rc::gen::inRange(2, 6)}});
    c.windows = *rc::gen::resize(5, rc::gen::container<std::vector<Window>>(rc::gen::build<Window>(
        rc::gen::set(&Window::series, rc::gen::inRange(0, 6)), rc::gen::set(&Window::number, rc::gen::inRange(0, 5)),
        rc::gen::set(&Window::frame, area), rc::gen::set(&Window::opening, area))));
    // Without profiles half the time: only then can a run print without
    // the price a key never gives.
    if (*rc::gen::arbitrary<bool>())
        c.profiles = *rc::gen::container<std::vector<int>>(2, rc::gen::inRange(0, 3));
    c.glass = *rc::gen::resize(3, rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 3)));
    c.hardware = *rc::gen::resize(2, rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 3)));
    c.weights = *rc::gen::resize(3, rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 3)));
    c.glassPrices = *rc::gen::resize(4, rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 3)));
    c.hardwarePrices = *rc::gen::resize(3, rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 3)));
    // Half the time each glass and hardware item has exactly one record.
    if (*rc::gen::arbitrary<bool>()) {
        c.glassPrices.clear();
        c.hardwarePrices.clear();
        for (int g : c.glass)
            if (std::none_of(c.glassPrices.begin(), c.glassPrices.end(),
                             [&](int p) { return QString::fromLatin1(kGlass[p]).toLower() == QString::fromLatin1(kGlass[g]).toLower(); }))
                c.glassPrices.push_back(g);
        for (int h : c.hardware)
            if (std::none_of(c.hardwarePrices.begin(), c.hardwarePrices.end(), [&](int p) { return (p == 2) == (h == 2); }))
                c.hardwarePrices.push_back(h);
    }
    c.grouping = *rc::gen::element(1, 2, 3);
    // Loss factors that lie from 1 to 2 most of the time.
    for (int &l : c.losses)
        l = *rc::gen::weightedOneOf<int>({{6, rc::gen::inRange(0, 3)}, {1, rc::gen::inRange(3, 8)}});
    c.key = *rc::gen::element(0, 1, 2);
    c.command = *rc::gen::element(1, 2);
    c.frameArea = *rc::gen::arbitrary<bool>();
    c.titled = *rc::gen::arbitrary<bool>();
    return c;
}

} // namespace

RC_GTEST_PROP(PricingProperty, AKeyPrintsOnlyWhatTheProgramDoesNotDoubt, ())
{
    const Case c = generateCase();
    Workspace &w = workspace();
    unloadForm(loadedForm(QStringLiteral("bjShowForm"))); // left by a case that failed
    w.fill(c);
    const QStringList before = w.tables();
    fx::ScopedScriptedUi s;
    // Every question and price box answered by the key, as often as asked.
    for (int i = 0; i < 40; ++i)
        s.ui.answer(QString::fromLatin1(kKeys[c.key]));
    bool printed = false;
    {
        BjForm d(w.folder + QStringLiteral("/cs.ini"));
        for (int i = 1; i <= 3; ++i)
            d.findChild<QLineEdit *>(QStringLiteral("Text%1").arg(i))->setText(QString::fromLatin1(kLosses[c.losses[i - 1]]));
        d.findChild<QRadioButton *>(QStringLiteral("Option%1").arg(c.grouping))->setChecked(true);
        d.findChild<QRadioButton *>(c.frameArea ? QStringLiteral("Option4") : QStringLiteral("Option5"))->setChecked(true);
        d.findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(c.titled);
        if (c.command == 1) {
            d.computeClick();
            printed = IsFormLoaded(QStringLiteral("bjShowForm"));
        } else {
            d.exportClick();
            printed = !s.ui.transcript().filter(QStringLiteral("报价数据输出完成")).isEmpty();
        }
    }
    unloadForm(loadedForm(QStringLiteral("bjShowForm")));
    RC_ASSERT(w.tables() == before);
    RC_TAG(printed ? "printed" : "nothing printed", c.command == 1 ? "compute" : "export", kKeys[c.key]);
    const bool expected = nothingDoubted(c);
    if (printed != expected)
        RC_FAIL(QStringLiteral("%1 %2, expected %3:\n%4")
                    .arg(QString::fromLatin1(kKeys[c.key]), c.command == 1 ? QStringLiteral("计算报价") : QStringLiteral("输出Excel"),
                         expected ? QStringLiteral("a print") : QStringLiteral("none"), s.ui.transcript().join('\n'))
                    .toStdString());
}

} // namespace stockvault::test
