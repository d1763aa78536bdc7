// No figure the program doubts is priced by a key: over generated hand-overs
// and price tables (prices of 0, several records for one item, areas of 0,
// below 0 or none, series and window numbers that are Null or blanks,
// loss factors typed as rates), 计算报价 and 输出Excel with every question and
// every price box answered by Enter, Escape or the title bar's close box
// print a quotation (or write the workbook) exactly when the data holds
// nothing the program doubts, and change nothing in the tables.
// What is printed is what was typed whole or confirmed: figures typed into
// every box that takes one, in every form a shop types them, are refused,
// asked about and printed exactly as the test's own model of them says
// (below).
#include "fixture.h"
#include "platform/ui/scripted_ui.h"
#include "stockvault/ui/bj_form.h"
#include "stockvault/ui/data_form.h"
#include "stockvault/ui/public_fun.h"
#include "stockvault/ui/public_sub.h"
#include "stockvault/ui/record_dialogs.h"
#include "platform/excel/application.h"
#include "platform/excel/range.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"
#include "platform/preview/preview.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QCheckBox>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <rapidcheck/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <list>
#include <optional>
#include <stdexcept>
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

// A new temporary folder for a workspace, removed when the program ends
// (the workspaces themselves are kept to the end of the run).
QString temporaryFolder(const QString &name)
{
    static std::list<QTemporaryDir> folders;
    const QTemporaryDir &dir =
        folders.emplace_back(QDir::tempPath() + QStringLiteral("/fenestrix-") + name + QStringLiteral("-XXXXXX"));
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder: " + dir.errorString().toStdString());
    return dir.path();
}

// One program folder for the whole property: each case empties the tables.
// Each property, and each run of it, has a temporary folder of its own:
// ctest runs the properties side by side, and a long run may go on while
// the suite runs.
class Workspace {
public:
    explicit Workspace(const QString &name) : folder(temporaryFolder(name))
    {
        app();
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
        // One disk sync for the whole case.
        fx::db::Transaction tx(conn);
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
        tx.commit();
    }

    QString folder;
    fx::db::Connection conn;
    std::unique_ptr<MainForm> form;
};

Workspace &workspace()
{
    static Workspace *w = new Workspace(QStringLiteral("pricing-property"));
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


// ---- Figures typed into every box that takes one --------------------------
//
// The price records are typed into their dialogs, a hand-over row is
// changed in the row editor, the losses are typed into their boxes and the
// category prices answered in their boxes, each with texts a shop types:
// figures in a Chinese input method's forms (full-width digits, "。" and
// "．" as the point), thousands, blanks around, and texts that are no
// figure ("36元", "1e3", "&H10", "1,2"), nothing, or figures beyond what a
// field holds; weights, prices and discounts of 0, below 0 or above 1;
// keys that differ from a stored one only in width, case or blanks;
// hardware sizes stored Null. The test works out from what was typed alone
// (its own reading of each text, its own fold of each key) what each box
// refuses or asks and what the quotation prints; the program must refuse
// and ask exactly that (nothing right refused or asked about) and print, or
// write to the export, line by line the figures of that model (nothing the
// user did not type whole or confirm).

// A text typed into a box and the figure it shows: none for a text that is
// no figure, `tooLarge` for digits beyond what a double holds.
struct Typed {
    QString text;
    std::optional<double> value;
    bool tooLarge = false;
    // Nothing but blanks, as the dialogs' check for a missing entry sees it.
    bool blank() const { return text.count(QLatin1Char(' ')) == text.size(); }
};

QString fullWidth(const QString &t)
{
    QString out;
    for (QChar c : t)
        out += c.unicode() >= 0x21 && c.unicode() <= 0x7E ? QChar(char16_t(c.unicode() - 0x21 + 0xFF01)) : c;
    return out;
}

// A figure written out as a shop would type it: plain, full-width, with "。"
// or "．" as its point, blanks around it, thousands separated.
Typed figureAs(double v, int form)
{
    const QString plain = QString::number(v, 'g', 12);
    const bool point = plain.contains(QLatin1Char('.'));
    QString grouped = plain;
    const qsizetype whole = point ? plain.indexOf(QLatin1Char('.')) : plain.size();
    for (qsizetype i = whole - 3; i > (v < 0 ? 1 : 0); i -= 3)
        grouped.insert(i, QLatin1Char(','));
    QString text;
    switch (form) {
    case 0: text = plain; break;
    case 1: text = fullWidth(plain); break;
    case 2: text = point ? QString(plain).replace(QLatin1Char('.'), QChar(0x3002)) : plain + QChar(0x3002); break;
    case 3: text = QString(plain).replace(QLatin1Char('.'), QChar(0xFF0E)); break;
    case 4: text = QStringLiteral(" ") + plain + QChar(0x3000); break;
    case 5: text = grouped; break;
    default: text = fullWidth(grouped); break;
    }
    return {text, v};
}

// A text that is no figure, made from one.
Typed noFigure(double v, int form)
{
    const QString plain = QString::number(v, 'g', 12);
    switch (form) {
    case 0: return {plain + QStringLiteral("元"), {}};
    case 1: return {plain + QStringLiteral("abc"), {}};
    case 2: return {plain + QStringLiteral("e0"), {}};
    case 3: return {QStringLiteral("&H10"), {}};
    case 4: return {QStringLiteral("1,2"), {}};
    case 5: return {plain + QStringLiteral("。。"), {}};
    default: return {QStringLiteral("1 2"), {}};
    }
}

rc::Gen<Typed> typedFrom(std::vector<double> values)
{
    using namespace rc;
    return gen::resize(kNominalSize, gen::weightedOneOf<Typed>({
        {20, gen::apply([](double v, int form) { return figureAs(v, form); }, gen::elementOf(values), gen::inRange(0, 7))},
        {3, gen::apply([](double v, int form) { return noFigure(v, form); }, gen::elementOf(values), gen::inRange(0, 7))},
        {1, gen::element(Typed{QString(), {}}, Typed{QStringLiteral("  "), {}})},
        // Beyond a single-precision field (1E+39), beyond a double.
        {1, gen::element(Typed{QStringLiteral("1") + QString(39, QLatin1Char('0')), 1e39},
                         Typed{QStringLiteral("1") + QString(400, QLatin1Char('0')), {}, true})},
    }));
}

const std::vector<double> kWeights = {0.862, 1.5, 0.795, 1.2, 2.05, 0, -0.5};
const std::vector<double> kPrices = {38, 12.5, 1200, 45, 0, -3};
const std::vector<double> kDiscounts = {1, 0.95, 0.9, 0, 9.5, -1};
const std::vector<double> kLossFactors = {1, 1.05, 1.5, 1.05, 0.05, 5, 0};
const std::vector<double> kCategoryPrices = {18.5, 36.8, 1200, 0, -28};
const std::vector<double> kLengths = {600, 1200.5, 2400};
const std::vector<double> kQuantities = {1, 2, 4};

// The keys as typed into the dialogs, the key each folds to (width, case
// and blanks around aside) and the hand-over key the price queries join it
// to (the exact text, letter case aside; -1 for none).
const QString kCodeSpellings[] = {QStringLiteral("A1"), QStringLiteral("a1"), QStringLiteral("Ａ1"),
                                  QStringLiteral("A1\u3000"), QStringLiteral("B1"), QStringLiteral("C1")};
const int kCodeFold[] = {0, 0, 0, 0, 1, 2};
const int kCodeJoin[] = {0, 0, -1, -1, 1, 2};
const QString kHandOverCodes[] = {QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1")};
const QString kGlassSpellings[] = {QStringLiteral("5mm白玻"), QStringLiteral("５mm白玻"), QStringLiteral("5mm白玻\u3000"),
                                   QStringLiteral("5MM白玻"), QStringLiteral("6mm白玻")};
const int kGlassFold[] = {0, 0, 0, 0, 1};
const int kGlassJoin[] = {0, -1, -1, 0, 1};
const QString kHandOverGlass[] = {QStringLiteral("5mm白玻"), QStringLiteral("6mm白玻")};
// Hardware 执手 by its size: typed "A", "ａ", "A　", "B"; the hand-over's
// sizes Null, "", "A", "B".
const QString kSizeSpellings[] = {QStringLiteral("A"), QStringLiteral("ａ"), QStringLiteral("A\u3000"), QStringLiteral("B")};
const int kSizeFold[] = {0, 0, 0, 1};
const int kSizeJoin[] = {2, -1, -1, 3};
const QVariant kHandOverSizes[] = {QVariant(), QStringLiteral(""), QStringLiteral("A"), QStringLiteral("B")};
const QString kCategories[] = {QStringLiteral("铝材"), QStringLiteral("断桥")};
const double kWindowAreas[] = {1.5, 2.25, 0.8, 3.2};
const double kGlassAreas[] = {0.5, 1.2};

struct TypedWindow {
    int series, number, frame, opening;
};
struct TypedItem {
    int key, amount, window; // key: code, glass name or size; amount: index of length, area or quantity
};
// A price record typed into its dialog: each attempt's figures (weight, or
// price and discount) are typed and 确定 pressed, until one is stored.
struct TypedRecord {
    int table; // 1 lcName, 2 pjName, 3 blName
    int key;
    int category;
    bool insulated;
    std::vector<std::array<Typed, 2>> attempts;
};
// 修改数据 of a hand-over row: a profile's length, or a hardware item's
// quantity with its size emptied.
struct TypedEdit {
    bool hardware;
    int item;
    Typed figure;
};
struct TypedCase {
    std::vector<TypedWindow> windows;
    std::vector<TypedItem> profiles, glass, hardware;
    std::vector<TypedRecord> records;
    // A hardware record of an empty size kept from before (its size Null or
    // an empty text): price and discount as stored.
    std::optional<std::pair<double, double>> blankSize;
    bool blankSizeNull = false;
    std::optional<TypedEdit> edit;
    std::array<Typed, 3> losses;
    std::vector<Typed> prices;    // the category price boxes' answers, in turn
    std::vector<bool> confirms;   // the answers to the category price questions, in turn
    bool confirmLoss = false, confirmMissing = false, confirmFigures = false;
    int grouping = 1, command = 1;
    bool frameArea = true, percentFee = false;
};

rc::Gen<TypedCase> typedCases()
{
    using namespace rc;
    return gen::exec([] {
        TypedCase c;
        const auto index = [](int n) { return gen::resize(kNominalSize, gen::inRange(0, n)); };
        const int windows = *gen::resize(kNominalSize, gen::inRange(1, 4));
        for (int i = 0; i < windows; ++i)
            c.windows.push_back({*index(2), *index(3), *index(4), *index(4)});
        auto items = [&](int most, int keys, int amounts) {
            std::vector<TypedItem> out(*gen::resize(kNominalSize, gen::inRange(0, most + 1)));
            for (TypedItem &it : out)
                it = {*index(keys), *index(amounts), *index(windows)};
            return out;
        };
        c.profiles = items(3, 3, 3);
        c.glass = items(2, 2, 2);
        c.hardware = items(2, 4, 3);
        // Mostly a record for each key the items use, spelt to join them
        // most of the time; now and then one more of any spelling.
        auto record = [&](int table, int key) {
            TypedRecord r;
            r.table = table;
            r.key = key;
            r.category = *index(2);
            r.insulated = *gen::arbitrary<bool>();
            const int attempts = *gen::resize(kNominalSize, gen::inRange(1, 4));
            for (int a = 0; a < attempts; ++a)
                r.attempts.push_back({*typedFrom(r.table == 1 ? kWeights : kPrices), *typedFrom(kDiscounts)});
            c.records.push_back(r);
        };
        auto spelling = [&](int table, int handOverKey) {
            const int *join = table == 1 ? kCodeJoin : table == 2 ? kSizeJoin : kGlassJoin;
            const int *fold = table == 1 ? kCodeFold : table == 2 ? kSizeFold : kGlassFold;
            std::vector<int> joining, near;
            for (int k = 0; k < (table == 1 ? 6 : table == 2 ? 4 : 5); ++k) {
                if (join[k] == handOverKey)
                    joining.push_back(k);
                else if (!joining.empty() && fold[k] == fold[joining.front()])
                    near.push_back(k);
            }
            return near.empty() || *gen::resize(kNominalSize, gen::inRange(0, 8)) > 0 ? *gen::elementOf(joining)
                                                                                       : *gen::elementOf(near);
        };
        std::set<std::pair<int, int>> used;
        for (const TypedItem &p : c.profiles)
            used.insert({1, p.key});
        for (const TypedItem &h : c.hardware)
            if (h.key >= 2)
                used.insert({2, h.key});
        for (const TypedItem &g : c.glass)
            used.insert({3, g.key});
        for (const auto &[table, key] : used)
            if (*gen::resize(kNominalSize, gen::inRange(0, 12)) > 0)
                record(table, spelling(table, key));
        const int extra = *gen::resize(kNominalSize, gen::inRange(0, 3));
        for (int i = 0; i < extra; ++i) {
            const int table = *gen::resize(kNominalSize, gen::inRange(1, 4));
            record(table, *index(table == 1 ? 6 : table == 2 ? 4 : 5));
        }
        // Typed in any order: a near spelling may come first.
        const auto order = *gen::container<std::vector<int>>(c.records.size(), gen::arbitrary<int>());
        std::vector<size_t> by(c.records.size());
        std::iota(by.begin(), by.end(), size_t(0));
        std::stable_sort(by.begin(), by.end(), [&](size_t a, size_t b) { return order[a] < order[b]; });
        std::vector<TypedRecord> typed;
        for (size_t i : by)
            typed.push_back(c.records[i]);
        c.records = typed;
        if (*gen::resize(kNominalSize, gen::inRange(0, 5)) > 0) {
            c.blankSize = std::pair{*gen::elementOf(kPrices), *gen::elementOf(kDiscounts)};
            c.blankSizeNull = *gen::arbitrary<bool>();
        }
        if (*gen::resize(kNominalSize, gen::inRange(0, 3)) == 0) {
            const bool hardware = *gen::arbitrary<bool>();
            const size_t count = hardware ? c.hardware.size() : c.profiles.size();
            if (count > 0)
                c.edit = TypedEdit{hardware, int(*gen::resize(kNominalSize, gen::inRange<size_t>(0, count))),
                                   *typedFrom(hardware ? kQuantities : kLengths)};
        }
        for (Typed &l : c.losses)
            l = *gen::weightedOneOf<Typed>({{12, gen::apply([](double v, int form) { return figureAs(v, form); },
                                                            gen::elementOf(std::vector<double>{1, 1.05, 1.5}),
                                                            gen::resize(kNominalSize, gen::inRange(0, 7)))},
                                            {1, typedFrom(kLossFactors)}});
        c.prices = *gen::resize(6, gen::container<std::vector<Typed>>(typedFrom(kCategoryPrices)));
        c.confirms = *gen::resize(4, gen::container<std::vector<bool>>(gen::arbitrary<bool>()));
        c.confirmLoss = *gen::arbitrary<bool>();
        c.confirmMissing = *gen::arbitrary<bool>();
        c.confirmFigures = *gen::arbitrary<bool>();
        c.grouping = *gen::resize(kNominalSize, gen::inRange(1, 4));
        c.command = *gen::resize(kNominalSize, gen::inRange(1, 3));
        c.frameArea = *gen::arbitrary<bool>();
        c.percentFee = *gen::arbitrary<bool>();
        return c;
    });
}

// A price record as the model keeps it.
struct ModelRecord {
    int table, key, category;
    bool insulated;
    double figure, discount; // weight, or price and discount
};

// What the program must do with a case, worked out from what was typed.
struct TypedModel {
    QStringList recordMessages; // a fragment of each dialog message, in turn
    std::vector<ModelRecord> stored;
    QString editMessage;
    std::vector<double> lengths, quantities;
    std::vector<QVariant> sizes; // of the hand-over's hardware rows
    QStringList events;          // a fragment of each box the quotation shows, in turn
    QStringList answers;         // what is answered to them, in turn ("<cancel>" for 取消)
    bool printed = false;
    double loss[4] = {0, 1, 1, 1};
    QList<std::pair<QString, double>> categoryPrices; // "category|insulated" → price
};

// A figure box of a record dialog or the row editor: the fragment of the
// message that refuses the text, or "" when it is taken (`value` set).
QString figureRefusal(const Typed &t, bool single, double &value)
{
    if (!t.value)
        return t.tooLarge ? QStringLiteral("溢出") : QStringLiteral("必须填写数字");
    if (single && std::abs(*t.value) > 3.4028234663852886e38)
        return QStringLiteral("溢出");
    value = *t.value;
    return QString();
}

// The record a hand-over key is priced by: the first one stored whose key
// the price queries join to it (table 1 profiles, 2 hardware by size, 3
// glass), or none.
const ModelRecord *joinedRecord(const TypedModel &m, int table, int handOverKey)
{
    const int *join = table == 1 ? kCodeJoin : table == 2 ? kSizeJoin : kGlassJoin;
    for (const ModelRecord &s : m.stored)
        if (s.table == table && join[s.key] == handOverKey)
            return &s;
    return nullptr;
}

// Whether the hand-over's hardware row `item` has a size (Null and empty
// are none).
bool sizeGiven(const TypedModel &m, size_t item)
{
    const QVariant &size = m.sizes[item];
    return !size.isNull() && !size.toString().isEmpty();
}

// The record the hand-over's hardware row `item` is priced by: by its size,
// or the record of an empty size from before for a row without one.
std::optional<ModelRecord> hardwareRecord(const TypedCase &c, const TypedModel &m, size_t item)
{
    if (!sizeGiven(m, item)) {
        if (!c.blankSize)
            return std::nullopt;
        return ModelRecord{2, -1, 0, false, c.blankSize->first, c.blankSize->second};
    }
    const ModelRecord *r = joinedRecord(m, 2, m.sizes[item].toString() == QStringLiteral("A") ? 2 : 3);
    return r ? std::optional<ModelRecord>(*r) : std::nullopt;
}

TypedModel modelOf(const TypedCase &c)
{
    TypedModel m;
    // The dialogs: validation, the key, then the figures in box order.
    for (const TypedRecord &r : c.records) {
        for (const auto &attempt : r.attempts) {
            const bool two = r.table != 1;
            if (attempt[0].blank() || (two && attempt[1].blank())) {
                m.recordMessages << QStringLiteral("项目填写不完整");
                continue;
            }
            const int *fold = r.table == 1 ? kCodeFold : r.table == 2 ? kSizeFold : kGlassFold;
            if (std::any_of(m.stored.begin(), m.stored.end(),
                            [&](const ModelRecord &s) { return s.table == r.table && fold[s.key] == fold[r.key]; })) {
                m.recordMessages << QStringLiteral("数据库中已存在相同记录");
                continue;
            }
            double figure = 0, discount = 1;
            QString refusal = figureRefusal(attempt[0], true, figure);
            if (refusal.isEmpty() && two)
                refusal = figureRefusal(attempt[1], true, discount);
            if (refusal.isEmpty() && r.table == 1 && figure <= 0)
                refusal = QStringLiteral("线重请输入大于0的数字");
            if (!refusal.isEmpty()) {
                m.recordMessages << refusal;
                continue;
            }
            m.recordMessages << QStringLiteral("记录添加成功");
            m.stored.push_back({r.table, r.key, r.category, r.insulated, figure, discount});
            break;
        }
    }
    for (const TypedItem &p : c.profiles)
        m.lengths.push_back(kLengths[size_t(p.amount)]);
    for (const TypedItem &h : c.hardware) {
        m.quantities.push_back(kQuantities[size_t(h.amount)]);
        m.sizes.push_back(kHandOverSizes[h.key]);
    }
    if (c.edit) {
        double v = 0;
        const QString refusal =
            c.edit->figure.blank() ? QStringLiteral("项目填写不完整") : figureRefusal(c.edit->figure, !c.edit->hardware, v);
        m.editMessage = refusal.isEmpty() ? QStringLiteral("数据修改成功") : refusal;
        if (refusal.isEmpty() && c.edit->hardware) {
            m.quantities[size_t(c.edit->item)] = v;
            m.sizes[size_t(c.edit->item)] = QStringLiteral("");
        } else if (refusal.isEmpty()) {
            m.lengths[size_t(c.edit->item)] = v;
        }
    }

    // The quotation's questions, in the order the dialog asks them.
    for (int box = 0; box < 3; ++box)
        if (!c.losses[size_t(box)].value) {
            m.events << QStringLiteral("损耗请输入数字");
            return m;
        }
    for (int box = 0; box < 3; ++box)
        if (*c.losses[size_t(box)].value <= 0) {
            m.events << QStringLiteral("损耗请输入大于0的数字");
            return m;
        }
    bool doubtful = false;
    for (int box = 0; box < 3; ++box) {
        m.loss[box + 1] = *c.losses[size_t(box)].value;
        doubtful = doubtful || m.loss[box + 1] < 1 || m.loss[box + 1] > 2;
    }
    auto ask = [&](const QString &event, bool yes) {
        m.events << event;
        m.answers << (yes ? QStringLiteral("Yes") : QStringLiteral("No"));
        return yes;
    };
    if (doubtful && !ask(QStringLiteral("损耗系数"), c.confirmLoss))
        return m;
    // The record each item is priced by; none when no stored key joins it.
    auto joined = [&](int table, int handOverKey) { return joinedRecord(m, table, handOverKey); };
    bool lcMissing = false, pjMissing = false, blMissing = false;
    for (const TypedItem &p : c.profiles)
        lcMissing = lcMissing || !joined(1, p.key);
    for (size_t i = 0; i < c.hardware.size(); ++i)
        pjMissing = pjMissing || !hardwareRecord(c, m, i);
    for (const TypedItem &g : c.glass)
        blMissing = blMissing || !joined(3, g.key);
    if (lcMissing || ((pjMissing || blMissing) && c.command == 1)) {
        m.events << (lcMissing ? QStringLiteral("主材数据中有记录末找到线重") : QStringLiteral("数据中有记录末找到单价"));
        return m;
    }
    if ((pjMissing || blMissing)
        && !ask((pjMissing ? QStringLiteral("附件数据中有记录末找到单价") : QString())
                    + (pjMissing && blMissing ? QStringLiteral("|") : QString())
                    + (blMissing ? QStringLiteral("玻璃数据中有记录末找到单价") : QString()),
                c.confirmMissing))
        return m;
    auto doubtfulRecord = [](const ModelRecord *r) {
        return r && (r->figure <= 0 || r->discount <= 0 || r->discount > 1);
    };
    bool figures = false;
    for (size_t i = 0; i < c.hardware.size(); ++i) {
        const std::optional<ModelRecord> r = hardwareRecord(c, m, i);
        figures = figures || doubtfulRecord(r ? &*r : nullptr);
    }
    for (const TypedItem &g : c.glass)
        figures = figures || doubtfulRecord(joined(3, g.key));
    if (figures && !ask(QStringLiteral("数值可能填错了"), c.confirmFigures))
        return m;
    // The category price boxes, in the order the database groups the
    // categories (their texts' bytes, then not insulated before insulated).
    std::set<std::pair<QByteArray, bool>> categories;
    for (const TypedItem &p : c.profiles) {
        const ModelRecord *r = joined(1, p.key);
        categories.insert({kCategories[r->category].toUtf8(), r->insulated});
    }
    size_t answer = 0, confirm = 0;
    for (const auto &[category, insulated] : categories) {
        const QString name = QString::fromUtf8(category);
        std::optional<double> price;
        while (!price) {
            m.events << QStringLiteral("inputbox:请输入第1种主材:%1;%2").arg(name, insulated ? QStringLiteral("隔热材")
                                                                                      : QStringLiteral("非隔热材"));
            if (answer == c.prices.size()) {
                m.answers << QStringLiteral("<cancel>");
                return m;
            }
            const Typed &t = c.prices[answer++];
            m.answers << t.text;
            if (!t.text.trimmed().isEmpty() && !t.value) {
                m.events << (t.tooLarge ? QStringLiteral("超出了可以计算的范围") : QStringLiteral("不是数字,请重新输入"));
                continue;
            }
            const double v = t.value.value_or(0);
            if (v > 0) {
                price = v;
                continue;
            }
            const bool yes = confirm < c.confirms.size() && c.confirms[confirm++];
            ask(t.text.trimmed().isEmpty() ? QStringLiteral("单价没有填写") : v == 0 ? QStringLiteral("单价为0")
                                                                                  : QStringLiteral("单价为负数"),
                yes);
            if (yes)
                price = v;
        }
        m.categoryPrices << std::pair{name + (insulated ? QStringLiteral("|True") : QStringLiteral("|False")), *price};
    }
    m.printed = true;
    return m;
}

// ---- What the quotation prints, read from its pages ----

struct PrintedRow {
    QString name, spec, unit;
    QString q, price, amount; // as printed
};
struct PrintedQuotation {
    QString area;
    QList<PrintedRow> items, fees;
    QString unitPrice, total;
};

// The quotations of the pages by title: the texts of each row by column.
std::map<QString, PrintedQuotation> printedQuotations(const fx::preview::Pages &pages)
{
    std::map<QString, PrintedQuotation> out;
    PrintedQuotation *current = nullptr;
    bool fees = false;
    for (int i = 1; i <= pages.count(); ++i) {
        std::map<int, std::map<int, QString>> rows; // row on the page → column (x in hundredths) → text
        std::map<int, bool> titles;
        for (const fx::preview::TextItem &t : pages.item(i).texts()) {
            // A number set smaller stands a little lower in its row.
            const int row = int(std::floor((t.y - 0.6) / 0.3 + 1e-6));
            rows[row][int(std::lround(t.x * 100))] = t.text.trimmed();
            if (t.font.size == 16)
                titles[row] = true;
        }
        for (auto &[row, cells] : rows) {
            if (titles.count(row)) {
                current = &out[cells.begin()->second];
                fees = false;
                continue;
            }
            if (!current)
                continue;
            const QString first = cells.count(60) ? cells[60] : QString();
            if (first.startsWith(QStringLiteral("面积:")))
                current->area = first.mid(3);
            else if (first == QStringLiteral("二"))
                fees = true;
            else if (first == QStringLiteral("单价"))
                current->unitPrice = cells[600];
            else if (first == QStringLiteral("总价"))
                current->total = cells[600];
            else if (!first.isEmpty() && first.front().isDigit())
                (fees ? current->fees : current->items)
                    << PrintedRow{cells[120], cells.count(250) ? cells[250] : QString(), cells[460], cells[380], cells[540], cells[600]};
        }
    }
    return out;
}

double figureOf(const QString &printed)
{
    bool ok = false;
    const double v = QString(printed).remove(QLatin1Char('%')).toDouble(&ok);
    return ok ? v : std::nan("");
}

// Two figures of three decimals that agree to the last (a sum taken in
// another order may round a half the other way).
bool agrees(double printed, double model)
{
    return std::abs(printed - model) <= 0.0011 + 1e-12 * std::abs(model);
}

double round3(double v) { return std::round(v * 1000) / 1000; }

// The quotations the model prints: by title, each row's name, spec and
// unit with its quantity and price (the amount is checked as the printed
// quantity times the model's price).
struct ModelRow {
    QString name, spec, unit;
    double q, price;
};
struct ModelQuotation {
    double area;
    QList<ModelRow> items;
};

std::map<QString, ModelQuotation> modelQuotations(const TypedCase &c, const TypedModel &m)
{
    const QString series[] = {QStringLiteral("S1"), QStringLiteral("S2")};
    const QString numbers[] = {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")};
    auto keyOf = [&](const TypedWindow &w) {
        return c.grouping == 1 ? QString() : c.grouping == 2 ? series[w.series] : numbers[w.number];
    };
    std::map<QString, ModelQuotation> out;
    for (const TypedWindow &w : c.windows) {
        const QString title = QStringLiteral("工程") + keyOf(w) + QStringLiteral("报价单");
        out[title].area += kWindowAreas[c.frameArea ? w.frame : w.opening];
    }
    for (auto &[title, q] : out)
        q.area = std::round(q.area * 100) / 100;
    auto titleOf = [&](int window) { return QStringLiteral("工程") + keyOf(c.windows[size_t(window)]) + QStringLiteral("报价单"); };
    auto joined = [&](int table, int key) { return joinedRecord(m, table, key); };
    // Sums by quotation and row.
    std::map<QString, std::map<QString, std::pair<ModelRow, double>>> sums;
    auto add = [&](int window, const ModelRow &row, double amount) {
        auto &cell = sums[titleOf(window)][row.name + QLatin1Char('|') + row.spec + QLatin1Char('|') + row.unit];
        cell.first = row;
        cell.second += amount;
    };
    for (size_t i = 0; i < c.profiles.size(); ++i) {
        const ModelRecord *r = joined(1, c.profiles[i].key);
        double price = 0;
        for (const auto &[category, p] : m.categoryPrices)
            if (category == kCategories[r->category] + (r->insulated ? QStringLiteral("|True") : QStringLiteral("|False")))
                price = p;
        add(c.profiles[i].window,
            {kCategories[r->category], r->insulated ? QStringLiteral("隔热材") : QStringLiteral("非隔热材"), QStringLiteral("Kg/m2"), 0, price},
            m.lengths[i] * r->figure);
    }
    for (const TypedItem &g : c.glass)
        if (const ModelRecord *r = joined(3, g.key))
            add(g.window, {kHandOverGlass[g.key], QString(), QStringLiteral("m2/m2"), 0, round3(r->figure * r->discount)},
                kGlassAreas[g.amount]);
    for (size_t i = 0; i < c.hardware.size(); ++i) {
        const std::optional<ModelRecord> r = hardwareRecord(c, m, i);
        const double price = r ? round3(r->figure * r->discount) : 0;
        add(c.hardware[i].window,
            {QStringLiteral("执手"), sizeGiven(m, i) ? m.sizes[i].toString() : QString(), QStringLiteral("个/m2"), 0, price},
            m.quantities[i]);
    }
    for (auto &[title, rows] : sums)
        for (auto &[key, cell] : rows) {
            ModelRow row = cell.first;
            const double loss = row.unit == QStringLiteral("Kg/m2") ? m.loss[1] : row.unit == QStringLiteral("m2/m2") ? m.loss[3] : m.loss[2];
            row.q = round3(cell.second / out[title].area * loss);
            out[title].items << row;
        }
    return out;
}

// Checks the printed quotations against the model's, line by line; "" when
// they agree, else what differs.
QString compareQuotations(const std::map<QString, PrintedQuotation> &printed, const std::map<QString, ModelQuotation> &model,
                          bool percentFee)
{
    QStringList faults;
    QStringList printedTitles, modelTitles;
    for (const auto &[t, q] : printed)
        printedTitles << t;
    for (const auto &[t, q] : model)
        modelTitles << t;
    if (printedTitles != modelTitles)
        return QStringLiteral("titles %1, expected %2").arg(printedTitles.join(','), modelTitles.join(','));
    for (const auto &[title, expected] : model) {
        const PrintedQuotation &got = printed.at(title);
        if (!agrees(figureOf(got.area), expected.area))
            faults << QStringLiteral("%1: area %2, expected %3").arg(title, got.area).arg(expected.area);
        if (got.items.size() != expected.items.size())
            faults << QStringLiteral("%1: %2 rows, expected %3").arg(title).arg(got.items.size()).arg(expected.items.size());
        double direct = 0;
        for (const ModelRow &row : expected.items) {
            const auto found = std::find_if(got.items.begin(), got.items.end(), [&](const PrintedRow &p) {
                return p.name == row.name && p.spec == row.spec && p.unit == row.unit;
            });
            if (found == got.items.end()) {
                faults << QStringLiteral("%1: no row %2 %3 %4").arg(title, row.name, row.spec, row.unit);
                continue;
            }
            const double q = figureOf(found->q), price = figureOf(found->price), amount = figureOf(found->amount);
            if (!agrees(q, row.q) || !agrees(price, row.price) || !agrees(amount, round3(q * row.price)))
                faults << QStringLiteral("%1: %2 %3 printed %4 × %5 = %6, expected %7 × %8")
                              .arg(title, row.name, row.spec, found->q, found->price, found->amount)
                              .arg(row.q)
                              .arg(row.price);
            direct += amount;
        }
        // The fees: 12 a square metre, and 10 % of the direct costs.
        double fees = 12;
        QStringList feeRows;
        for (const PrintedRow &f : got.fees)
            feeRows << f.name + QLatin1Char(' ') + f.price + QLatin1Char(' ') + f.amount;
        QStringList expectedFees{QStringLiteral("安装费 12.000 12.000")};
        if (percentFee) {
            const double percent = round3(direct / 10);
            fees += percent;
            if (got.fees.size() == 2 && agrees(figureOf(got.fees[1].amount), percent))
                feeRows[1] = QStringLiteral("管理费 10.000% ok");
            expectedFees << QStringLiteral("管理费 10.000% ok");
        }
        if (feeRows != expectedFees)
            faults << QStringLiteral("%1: fees %2").arg(title, feeRows.join(';'));
        if (!agrees(figureOf(got.unitPrice), round3(direct + fees)))
            faults << QStringLiteral("%1: 单价 %2, expected %3").arg(title, got.unitPrice).arg(round3(direct + fees));
        const double total = (direct + fees) * expected.area;
        if (std::abs(figureOf(got.total) - total) > 0.0011 + 0.0006 * (1 + expected.area * 4) + 1e-12 * std::abs(total))
            faults << QStringLiteral("%1: 总价 %2, expected %3").arg(title, got.total).arg((direct + fees) * expected.area);
    }
    return faults.join('\n');
}

// Checks the export's price sheet against the model: the category prices
// and the hardware's and glass's prices times their discounts, the losses
// as read.
QString compareExport(const QString &file, const TypedCase &c, const TypedModel &m)
{
    fx::excel::Application app;
    fx::excel::Workbook *book = app.workbooks()->open(file, true);
    fx::excel::Worksheet *sheet = book->sheets().value(0);
    QStringList faults;
    auto text = [&](int row, int col) { return sheet->cells(row, col).value().toString(); };
    auto number = [&](int row, int col) { return sheet->cells(row, col).value().toDouble(); };
    QStringList categories;
    for (int r = 2; !text(r, 1).isEmpty(); ++r) {
        // The sheet holds True and False as its truth values.
        categories << text(r, 1) + (text(r, 2).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ? QStringLiteral("|True")
                                                                                                       : QStringLiteral("|False"));
        bool found = false;
        for (const auto &[category, price] : m.categoryPrices)
            if (category == categories.last()) {
                found = true;
                if (std::abs(number(r, 3) - price) > 1e-9 * std::max(1.0, std::abs(price)))
                    faults << QStringLiteral("category %1 price %2, expected %3").arg(category, text(r, 3)).arg(price);
            }
        if (!found)
            faults << QStringLiteral("category %1 not asked").arg(categories.last());
        if (std::abs(number(r, 4) - m.loss[1]) > 1e-12)
            faults << QStringLiteral("loss %1, expected %2").arg(text(r, 4)).arg(m.loss[1]);
    }
    if (categories.size() != m.categoryPrices.size())
        faults << QStringLiteral("categories %1").arg(categories.join(','));
    auto joined = [&](int table, int key) { return joinedRecord(m, table, key); };
    // Hardware by size ("" for Null and empty), glass by name: the price
    // times the discount, empty without a record.
    std::map<QString, std::optional<double>> hardware, glass;
    for (size_t i = 0; i < c.hardware.size(); ++i) {
        const std::optional<ModelRecord> r = hardwareRecord(c, m, i);
        hardware[sizeGiven(m, i) ? m.sizes[i].toString() : QString()] =
            r ? std::optional<double>(r->figure * r->discount) : std::nullopt;
    }
    for (const TypedItem &g : c.glass) {
        const ModelRecord *r = joined(3, g.key);
        glass[kHandOverGlass[g.key]] = r ? std::optional<double>(r->figure * r->discount) : std::nullopt;
    }
    auto check = [&](const char *what, int nameCol, int priceCol, int lossCol, double loss,
                     const std::map<QString, std::optional<double>> &expected, bool bySize) {
        std::map<QString, std::optional<double>> got;
        for (int r = 2; !text(r, nameCol).isEmpty(); ++r) {
            const QVariant v = sheet->cells(r, priceCol).value();
            got[bySize ? text(r, nameCol + 1) : text(r, nameCol)] =
                v.isNull() || v.toString().isEmpty() ? std::nullopt : std::optional<double>(v.toDouble());
            if (std::abs(number(r, lossCol) - loss) > 1e-12)
                faults << QStringLiteral("%1 loss %2, expected %3").arg(QString::fromLatin1(what), text(r, lossCol)).arg(loss);
        }
        bool same = got.size() == expected.size();
        for (const auto &[key, price] : expected) {
            const auto g = got.find(key);
            same = same && g != got.end() && g->second.has_value() == price.has_value()
                && (!price || std::abs(*g->second - *price) <= 1e-9 * std::max(1.0, std::abs(*price)));
        }
        if (!same) {
            QStringList shown;
            for (const auto &[key, price] : got)
                shown << key + QLatin1Char('=') + (price ? QString::number(*price) : QStringLiteral("empty"));
            faults << QStringLiteral("%1: %2").arg(QString::fromLatin1(what), shown.join(','));
        }
    };
    check("hardware", 6, 10, 11, m.loss[2], hardware, true);
    check("glass", 13, 14, 15, m.loss[3], glass, false);
    book->close(false);
    return faults.join('\n');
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


namespace {

// The hand-over of a typed case and its price tables without the records
// typed into the dialogs (a hardware record of an empty size from before).
void fillTyped(Workspace &w, const TypedCase &c)
{
    // One disk sync for the whole case.
    fx::db::Transaction transaction(w.conn);
    for (const char *t : {"MjTemp", "LcTemp", "BlTemp", "PjTemp", "lcName", "blName", "pjName", "FyTable"})
        w.conn.execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    const QString series[] = {QStringLiteral("S1"), QStringLiteral("S2")};
    const QString numbers[] = {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")};
    int id = 0;
    for (const TypedWindow &win : c.windows)
        w.conn.execute(QStringLiteral("INSERT INTO MjTemp VALUES (?,?,?,?,?)"),
                       {++id, series[win.series], numbers[win.number], kWindowAreas[win.frame], kWindowAreas[win.opening]});
    for (const TypedItem &p : c.profiles)
        w.conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (?,?,?)"), {p.window + 1, kHandOverCodes[p.key], kLengths[size_t(p.amount)]});
    for (const TypedItem &g : c.glass)
        w.conn.execute(QStringLiteral("INSERT INTO BlTemp VALUES (?,?,?)"), {g.window + 1, kHandOverGlass[g.key], kGlassAreas[g.amount]});
    for (const TypedItem &h : c.hardware)
        w.conn.execute(QStringLiteral("INSERT INTO PjTemp VALUES (?,'执手',?,NULL,?)"),
                       {h.window + 1, kHandOverSizes[h.key], kQuantities[size_t(h.amount)]});
    if (c.blankSize)
        w.conn.execute(QStringLiteral("INSERT INTO pjName VALUES (100,'五金','执手',?,NULL,'个',?,?,NULL)"),
                       {c.blankSizeNull ? QVariant() : QVariant(QStringLiteral("")), c.blankSize->first, c.blankSize->second});
    w.conn.execute(QStringLiteral("INSERT INTO FyTable VALUES ('安装费',12,0)"));
    if (c.percentFee)
        w.conn.execute(QStringLiteral("INSERT INTO FyTable VALUES ('管理费',0,10)"));
    transaction.commit();
}

// Types each record into its dialog, attempt after attempt, until one is
// stored; the messages shown, one for each 确定.
QStringList typeRecords(const TypedCase &c, fx::ScriptedUi &ui)
{
    QStringList messages;
    for (const TypedRecord &r : c.records) {
        shared().MyFrom = 1;
        shared().MyMode = 1;
        shared().MyTableNo = qint16(r.table);
        std::unique_ptr<RecordDialog> d;
        auto text = [&](const char *name, const QString &value) {
            d->findChild<QLineEdit *>(QString::fromLatin1(name))->setText(value);
        };
        auto combo = [&](const char *name, const QString &value) {
            d->findChild<QComboBox *>(QString::fromLatin1(name))->setEditText(value);
        };
        if (r.table == 1) {
            d = std::make_unique<InData>();
            combo("Combo1", QStringLiteral("S"));
            combo("Combo2", QStringLiteral("型材"));
            combo("Combo3", kCategories[r.category]);
            text("Text2", kCodeSpellings[r.key]);
            d->findChild<QRadioButton *>(r.insulated ? QStringLiteral("Option1") : QStringLiteral("Option2"))->setChecked(true);
        } else if (r.table == 2) {
            d = std::make_unique<InData1>();
            combo("Combo1", QStringLiteral("五金"));
            combo("Combo2", QStringLiteral("执手"));
            text("Text2", kSizeSpellings[r.key]);
            text("Text4", QStringLiteral("个"));
        } else {
            d = std::make_unique<InData2>();
            text("Text2", kGlassSpellings[r.key]);
        }
        for (const auto &attempt : r.attempts) {
            if (r.table == 1) {
                text("Text3", attempt[0].text);
            } else {
                text(r.table == 2 ? "Text5" : "Text3", attempt[0].text);
                text(r.table == 2 ? "Text6" : "Text4", attempt[1].text);
            }
            ui.clearTranscript();
            d->ok();
            messages << ui.transcript().join(QLatin1Char('\n'));
            if (messages.last().contains(QStringLiteral("记录添加成功")))
                break;
        }
    }
    return messages;
}

// 修改数据 of the case's hand-over row in the row editor; the message shown.
QString editRow(Workspace &w, const TypedCase &c, fx::ScriptedUi &ui)
{
    w.form->toolbarClick(1);
    auto *data = qobject_cast<DataForm *>(loadedForm(QStringLiteral("dataForm")));
    if (!data)
        return QStringLiteral("no data editor: ") + ui.transcript().join('\n');
    const int tab = c.edit->hardware ? 1 : 0;
    data->findChild<QTabWidget *>(QStringLiteral("Tab1"))->setCurrentIndex(tab);
    setCurrentCell(data->grid(tab), c.edit->item, 0);
    if (c.edit->hardware) {
        ui.formSet(QStringLiteral("LcForm"), QStringLiteral("Text4"), QString());
        ui.formSet(QStringLiteral("LcForm"), QStringLiteral("Text6"), c.edit->figure.text);
    } else {
        ui.formSet(QStringLiteral("LcForm"), QStringLiteral("Text4"), c.edit->figure.text);
    }
    ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command1"));
    ui.clearTranscript();
    data->toolbarClick(4);
    const QString shown = ui.transcript().filter(QStringLiteral("msgbox")).join('\n');
    unloadForm(data);
    return shown;
}

// The price records and hand-over rows as the model has them, to compare
// with the tables.
QStringList modelTables(const TypedCase &c, const TypedModel &m)
{
    QStringList out;
    for (const ModelRecord &r : m.stored)
        if (r.table == 1)
            out << QStringLiteral("lcName|%1|%2|%3|%4").arg(kCodeSpellings[r.key]).arg(r.figure).arg(r.insulated ? 1 : 0).arg(kCategories[r.category]);
    if (c.blankSize)
        out << QStringLiteral("pjName|%1|%2|%3").arg(c.blankSizeNull ? QStringLiteral("<null>") : QString()).arg(c.blankSize->first).arg(c.blankSize->second);
    for (const ModelRecord &r : m.stored)
        if (r.table == 2)
            out << QStringLiteral("pjName|%1|%2|%3").arg(kSizeSpellings[r.key]).arg(r.figure).arg(r.discount);
    for (const ModelRecord &r : m.stored)
        if (r.table == 3)
            out << QStringLiteral("blName|%1|%2|%3").arg(kGlassSpellings[r.key]).arg(r.figure).arg(r.discount);
    for (double l : m.lengths)
        out << QStringLiteral("LcTemp|%1").arg(l);
    for (size_t i = 0; i < m.quantities.size(); ++i)
        out << QStringLiteral("PjTemp|%1|%2").arg(m.sizes[i].isNull() ? QStringLiteral("<null>") : m.sizes[i].toString()).arg(m.quantities[i]);
    return out;
}

QStringList tablesAsModelled(Workspace &w)
{
    QStringList out;
    auto read = [&](const char *sql, const char *table) {
        QSqlQuery q = w.conn.query(QString::fromUtf8(sql));
        while (q.next()) {
            QStringList f{QString::fromLatin1(table)};
            for (int i = 0; i < q.record().count(); ++i)
                f << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << f.join(QLatin1Char('|'));
        }
    };
    read("SELECT 代号, 线重, 隔热, 材料类别 FROM lcName ORDER BY rowid", "lcName");
    read("SELECT 规格, 单价, 折扣量 FROM pjName ORDER BY rowid", "pjName");
    read("SELECT 名称, 单价, 折扣量 FROM blName ORDER BY rowid", "blName");
    read("SELECT 长度 FROM LcTemp ORDER BY rowid", "LcTemp");
    read("SELECT 规格, 数量 FROM PjTemp ORDER BY rowid", "PjTemp");
    return out;
}

// Where a run that printed nothing stopped, for the long run's report.
std::string stopLabel(const QString &event)
{
    static const std::pair<const char *, const char *> labels[] = {
        {"损耗请输入", "a loss refused"},       {"损耗系数", "a loss asked"},
        {"末找到线重", "a profile unpriced"},   {"末找到单价", "an item unpriced"},
        {"数值可能填错了", "the figures asked"}, {"inputbox:", "a price box cancelled"},
        {"单价", "a category price asked"},
    };
    for (const auto &[fragment, label] : labels)
        if (event.contains(QString::fromUtf8(fragment)))
            return label;
    return "?";
}

// Each line of the transcript holds the fragments expected of it ("a|b":
// both; "inputbox:…": a price box).
QString compareEvents(const QStringList &lines, const QStringList &events)
{
    QStringList faults;
    for (qsizetype i = 0; i < std::max(lines.size(), events.size()); ++i) {
        const QString line = lines.value(i), event = events.value(i);
        bool ok = !line.isEmpty() && !event.isEmpty();
        if (ok && event.startsWith(QStringLiteral("inputbox:")))
            ok = line.startsWith(QStringLiteral("inputbox")) && line.contains(event.mid(9));
        else if (ok)
            for (const QString &f : event.split(QLatin1Char('|')))
                ok = ok && line.startsWith(QStringLiteral("msgbox")) && line.contains(f);
        if (!ok)
            faults << QStringLiteral("box %1: %2, expected %3").arg(i + 1).arg(line, event);
    }
    return faults.join('\n');
}

} // namespace

RC_GTEST_PROP(PricingProperty, WhatIsPrintedIsWhatWasTypedWholeOrConfirmed, ())
{
    const TypedCase c = *typedCases();
    const TypedModel m = modelOf(c);
    static Workspace *typedWorkspace = new Workspace(QStringLiteral("pricing-property-typed"));
    Workspace &w = *typedWorkspace;
    unloadForm(loadedForm(QStringLiteral("bjShowForm"))); // left by a case that failed
    fillTyped(w, c);
    fx::ScopedScriptedUi s;

    // The price records, typed into their dialogs.
    const QStringList shown = typeRecords(c, s.ui);
    RC_ASSERT(shown.size() == m.recordMessages.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (!shown[i].contains(m.recordMessages[i]))
            RC_FAIL(QStringLiteral("record dialog: %1, expected %2").arg(shown[i], m.recordMessages[i]).toStdString());
    if (c.edit) {
        const QString edited = editRow(w, c, s.ui);
        if (!edited.contains(m.editMessage))
            RC_FAIL(QStringLiteral("row editor: %1, expected %2").arg(edited, m.editMessage).toStdString());
    }
    const QStringList stored = tablesAsModelled(w), modelled = modelTables(c, m);
    if (stored != modelled)
        RC_FAIL(QStringLiteral("tables:\n%1\nexpected:\n%2").arg(stored.join('\n'), modelled.join('\n')).toStdString());

    // The quotation, every box answered as the model says.
    const QStringList before = w.tables();
    s.ui.clearTranscript();
    for (const QString &a : m.answers) {
        if (a == QStringLiteral("<cancel>"))
            s.ui.answerCancel();
        else
            s.ui.answer(a);
    }
    {
        BjForm d(w.folder + QStringLiteral("/cs.ini"));
        for (int i = 1; i <= 3; ++i)
            d.findChild<QLineEdit *>(QStringLiteral("Text%1").arg(i))->setText(c.losses[size_t(i - 1)].text);
        d.findChild<QLineEdit *>(QStringLiteral("Text4"))->setText(QStringLiteral("工程"));
        d.findChild<QLineEdit *>(QStringLiteral("Text5"))->setText(QStringLiteral("报价单"));
        d.findChild<QRadioButton *>(QStringLiteral("Option%1").arg(c.grouping))->setChecked(true);
        d.findChild<QRadioButton *>(c.frameArea ? QStringLiteral("Option4") : QStringLiteral("Option5"))->setChecked(true);
        d.findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
        c.command == 1 ? d.computeClick() : d.exportClick();
    }
    QStringList boxes;
    QString exported;
    for (const QString &l : s.ui.transcript()) {
        if (l.contains(QStringLiteral("报价数据输出完成!"))) {
            static const QRegularExpression file(QStringLiteral("文件:(.*?)(?:\\\\n| -> )"));
            exported = file.match(l).captured(1);
            continue;
        }
        if (l.startsWith(QStringLiteral("msgbox")) || l.startsWith(QStringLiteral("inputbox")))
            boxes << l;
    }
    RC_TAG(m.printed ? std::string("printed") : "stopped at " + stopLabel(m.events.value(m.events.size() - 1)),
           c.command == 1 ? "compute" : "export");
    const QString transcript = s.ui.transcript().join('\n');
    if (const QString events = compareEvents(boxes, m.events); !events.isEmpty())
        RC_FAIL((events + QStringLiteral("\n") + transcript).toStdString());
    RC_ASSERT(s.ui.pendingAnswers() == 0);
    RC_ASSERT(!s.ui.unanswered());
    RC_ASSERT(w.tables() == before);
    auto *show = qobject_cast<BjShowForm *>(loadedForm(QStringLiteral("bjShowForm")));
    const bool printed = c.command == 1 ? show != nullptr : !exported.isEmpty();
    if (printed != m.printed)
        RC_FAIL(QStringLiteral("%1, expected %2\n%3").arg(printed ? "printed" : "nothing printed", m.printed ? "a print" : "none", transcript).toStdString());
    QString faults;
    if (printed && c.command == 1)
        faults = compareQuotations(printedQuotations(show->MyPrint()->pages()), modelQuotations(c, m), c.percentFee);
    else if (printed)
        faults = compareExport(exported, c, m);
    unloadForm(show);
    if (!faults.isEmpty())
        RC_FAIL((faults + QStringLiteral("\n") + transcript).toStdString());
}

} // namespace stockvault::test
