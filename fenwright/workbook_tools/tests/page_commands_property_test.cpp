// The page reader's invariant carried past the walk to what the commands
// after it hand on, over the same random edits of the sample job
// (page_edit_model.h): a run either hands on figures equal to the test's own
// reading of the pages it read, or it names what it left out and does not
// end "当前任务完成!"; nothing is written into a page it did not read. After
// the edits the walk is checked as page_reader_property_test.cpp checks it,
// then one command runs on the edited job:
//
// - the control panel's 材料统计 with 自动优化 and 报价数据导出 over every
//   sheet: the scratch tables hold the items of the counted pages read, each
//   valid row once (faulty rows named); the hand-over tables the same items
//   under their pages' window numbers; 统计表_主材 their groups; the bar plan
//   (a stand-in that plans and refuses as the optimiser does) is given only
//   groups it can plan, and 汇总表_主材 prints its figures for those and none
//   for the others, which the run names;
// - 数量关联 with 自动关联: a page copied as a new window counts its own
//   windows afterwards (quantities and areas);
// - the browser's 删除 of a list: the rows deleted are the whole list and
//   nothing of another, or nothing is deleted and a page is named; a list
//   whose pages all stand whole is deleted;
// - 下料单导出 of the list at a page read, then 引用 of the stored template on
//   a sheet of its own: the template holds the list's pages, each as read,
//   and goes in whole; or the export is refused naming a page, and a list
//   whose pages all stand whole is exported.
#include "page_edit_model.h"
#include "page_fixture.h"

#include "common/ini.h"
#include "common/vb.h"
#include "cutledger/forms/in_form.h"
#include "cutledger/modules/shared_state.h"
#include "cutledger/modules/template_apply.h"
#include "cutledger/modules/template_library.h"
#include "fenwright/browser/list_browser.h"
#include "fenwright/browser/quantity_link.h"
#include "fenwright/browser/xld_form.h"
#include "fenwright/modules/control_panel_run.h"
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/modules/shared_state.h"
#include "platform/com/com.h"
#include "platform/db/db.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cmath>
#include <map>

using namespace fx::excel;
using namespace fenwright::pages;
using namespace pagemodel;

namespace {

// ------------------------------------------------------------ the test's reading

bool blank(const QVariant &v) { return !isError(v) && fx::vb::Trim(fx::vb::CStr(v)).isEmpty(); }
QString text(const QVariant &v) { return isError(v) ? v.value<CellError>().text() : fx::vb::Trim(fx::vb::CStr(v)); }
bool isNumber(const QVariant &v) { return !isError(v) && !blank(v) && fx::vb::IsNumeric(v); }
QString shown(double d) { return QString::number(d, 'g', 10); }

// What the test reads on a counted page: its items as the statistics store
// them ("P|name|code|length|quantity|angle", "G|name|width|height|quantity",
// "H|name|code|unit|quantity|requirement"), as the hand-over stores them
// under the page's window number ("L|number|code|metres", "B|number|name|m²",
// "J|number|name|code|quantity|requirement") and how many item rows are
// faulty (a name or code blank or an error, a size or quantity no number).
struct PageItems {
    QStringList collected, handedOver;
    int faulty = 0;
};

PageItems readPage(Worksheet &s, int top)
{
    PageItems out;
    auto v = [&](int row, int column) { return s.cellValue(row, column); };
    const QString number = text(v(top + 1, colG));
    for (int r = top + 2; r <= top + 33 && !blank(v(r, colO)); ++r) {
        const bool ok = isNumber(v(r, colQ)) && isNumber(v(r, colP)) && !blank(v(r, colO)) && !isError(v(r, colO))
            && !blank(v(r, colN)) && !isError(v(r, colN)) && !isError(v(r, colR));
        if (!ok) {
            ++out.faulty;
            continue;
        }
        const double length = fx::vb::CDbl(v(r, colP)), quantity = fx::vb::CDbl(v(r, colQ));
        out.collected << QStringList{"P", text(v(r, colN)), text(v(r, colO)), fx::vb::CStr(length), shown(quantity),
                                     text(v(r, colR))}.join('|');
        out.handedOver << QStringList{"L", number, text(v(r, colO)), shown(quantity * length / 1000)}.join('|');
    }
    for (int r = top + 4; r <= top + 15 && !blank(v(r, colK)); ++r) {
        const bool ok = !isError(v(r, colK)) && isNumber(v(r, colJ)) && isNumber(v(r, colI)) && isNumber(v(r, colH));
        if (!ok) {
            ++out.faulty;
            continue;
        }
        const double w = fx::vb::CDbl(v(r, colH)), h = fx::vb::CDbl(v(r, colI)), q = fx::vb::CDbl(v(r, colJ));
        out.collected << QStringList{"G", text(v(r, colK)), fx::vb::CStr(w), fx::vb::CStr(h), shown(q)}.join('|');
        out.handedOver << QStringList{"B", number, text(v(r, colK)), shown(h * w * q / 1000000)}.join('|');
    }
    for (int slot = 0; slot < kHardwareSlots; ++slot) {
        const HardwareSlot h = hardwareSlot(top, slot);
        if (blank(v(h.row, h.nameColumn)))
            break;
        const bool ok = isNumber(v(h.row, h.quantityColumn())) && !isError(v(h.row, h.requirementColumn()))
            && !isError(v(h.row, h.nameColumn)) && !isError(v(h.row, h.codeColumn())) && !isError(v(h.row, h.unitColumn()));
        if (!ok) {
            ++out.faulty;
            continue;
        }
        const QString q = shown(fx::vb::CDbl(v(h.row, h.quantityColumn())));
        out.collected << QStringList{"H", text(v(h.row, h.nameColumn)), text(v(h.row, h.codeColumn())),
                                     text(v(h.row, h.unitColumn())), q, text(v(h.row, h.requirementColumn()))}
                             .join('|');
        out.handedOver << QStringList{"J", number, text(v(h.row, h.nameColumn)), text(v(h.row, h.codeColumn())), q,
                                      text(v(h.row, h.requirementColumn()))}
                              .join('|');
    }
    return out;
}

bool counts(Worksheet &s, int top) { return fx::vb::Val(text(s.cellValue(top + 1, colI))) > 0; }

// The differences of two lists taken as multisets: "missing …" and "extra …".
QStringList differences(QStringList expected, QStringList got, const QString &what)
{
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    QStringList out;
    int i = 0, j = 0;
    while (i < expected.size() || j < got.size()) {
        if (j >= got.size() || (i < expected.size() && expected[i] < got[j]))
            out << what + QStringLiteral(" missing ") + expected[i++];
        else if (i >= expected.size() || got[j] < expected[i])
            out << what + QStringLiteral(" extra ") + got[j++];
        else
            ++i, ++j;
        if (out.size() >= 6)
            break;
    }
    return out;
}

QStringList rowsOf(fx::db::Connection &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db.query(sql);
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            fields << (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                           ? shown(v.toDouble())
                           : v.toString());
        }
        out << fields.join('|');
    }
    return out;
}

// ------------------------------------------------------------ the bar plan's stand-in

// The optimiser as the main-profile summary calls it: it plans a group (a
// bar a stock length of pieces, rounded up) and writes stock length, bars and
// utilisation below it; a group it cannot plan (a piece longer than the
// stock, a length that is no number above 0, a quantity that is no whole
// number of 0 or more, no piece) it refuses as the optimiser does, writing
// nothing, and the test counts that as a group it was not to be given.
class BarPlan : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void xcyh1(QVariant myObj, QVariant lc, QVariant jf, QVariant xcName, QVariant myStr)
    {
        Q_UNUSED(jf);
        Q_UNUSED(myStr);
        auto *app = qobject_cast<Application *>(myObj.value<QObject *>());
        const Range list = app->selectionRange();
        const double stock = fx::vb::CDbl(lc);
        double total = 0, pieces = 0;
        QStringList given;
        bool plannable = stock > 0;
        for (int r = 1; r <= list.rowsCount(); ++r) {
            const QVariant length = list.cells(r, 1).value(), quantity = list.cells(r, 2).value();
            if (blank(length))
                continue;
            given << text(length) + 'x' + text(quantity);
            if (!isNumber(length) || !isNumber(quantity)) {
                plannable = false;
                continue;
            }
            const double l = fx::vb::CDbl(length), q = fx::vb::CDbl(quantity);
            plannable = plannable && l > 0 && l <= stock && q >= 0 && q == std::floor(q);
            total += l * q;
            pieces += q;
        }
        plannable = plannable && pieces > 0;
        calls << QStringLiteral("%1:%2%3").arg(xcName.toString(), given.join(','), plannable ? QString() : QStringLiteral(" (refused)"));
        if (!plannable)
            return;
        const double bars = std::ceil(total / stock);
        list.cells(list.rowsCount() + 1, 4).setValue(stock);
        list.cells(list.rowsCount() + 1, 5).setValue(bars);
        list.cells(list.rowsCount() + 1, 6).setValue(total / (bars * stock));
        planned[xcName.toString()] = bars;
    }
    static QStringList calls;
    static QMap<QString, double> planned;
};
QStringList BarPlan::calls;
QMap<QString, double> BarPlan::planned;

// ------------------------------------------------------------ the install folder

// An install folder of the test's own: the shipped settings and databases,
// a template library, the standard format; both add-ins pointed at it.
struct Install {
    QTemporaryDir dir{QStringLiteral(FX_TEST_TMP "/page-commands-XXXXXX")};
    QString pt;
    QString out;

    Install()
    {
        QDir().mkpath(QStringLiteral(FX_TEST_TMP));
        pt = dir.path();
        out = pt + QStringLiteral("/输出");
        for (const char *folder : {"mdb", "temp", "lib", "输出"})
            QDir(pt).mkpath(QString::fromUtf8(folder));
        for (const QString &name : {QStringLiteral("sysInfo.ini"), QStringLiteral("mdb/temp.mdb"), QStringLiteral("mdb/newdb.mdb")}) {
            QFile::copy(QStringLiteral(FX_INSTALL_DIR "/") + name, pt + '/' + name);
            QFile::setPermissions(pt + '/' + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        fx::db::Connection::open(pt + "/lib", "xltDb.mdb", fx::db::OpenMode::CreateIfMissing)
            .createMissingTables(fx::db::templateTables());
        const QString ini = fenwright::settingsPath(pt);
        const std::pair<const char *, QStringList> settings[] = {
            {"Option", {"Text1", pt + "/lib", "Text2", pt + "/mdb", "Text4", out, "lcHz1", "0", "lcHz2", "1", "lcHz3", "0"}},
            {"Option1", {"lcYh1", "1", "lcYh2", "0", "lcYh6", "False", "lccd", QString::number(kStockLength), "lcjf", "5",
                         "lclt", ""}},
        };
        for (const auto &[section, keys] : settings)
            for (int i = 0; i + 1 < keys.size(); i += 2)
                fx::WriteIni(ini, QString::fromLatin1(section), keys[i], keys[i + 1]);
        fx::com::registerClass(QStringLiteral("Kerfwise1.Kerfwise"), [] { return new BarPlan; });
    }
    static Install &get()
    {
        static Install install;
        return install;
    }
};

// The application and install folder the commands read, for one case.
void pointAddInsAt(Sample &sample)
{
    Install &install = Install::get();
    fenwright::state().MyApp = QVariant::fromValue<QObject *>(&sample.app);
    fenwright::state().pt = install.pt;
    cutledger::state().Myapp = QVariant::fromValue<QObject *>(&sample.app);
    cutledger::state().pt = install.pt;
}

// Closes every workbook but the sample's (a command's output, a template).
void closeOthers(Sample &sample)
{
    for (Workbook *b : sample.app.workbooks()->list())
        if (b != sample.book)
            b->close(false);
    sample.book->activate();
}

QString lastMessage(const Sample &sample)
{
    const QStringList &t = sample.ui.ui.transcript();
    for (qsizetype i = t.size() - 1; i >= 0; --i)
        if (t[i].startsWith(QStringLiteral("msgbox")))
            return t[i];
    return QString();
}

// The model pages a read page holds whole: one page, standing where it was
// read with every cell of it, nothing written over.
int wholeAt(const Model &m, const Read &r)
{
    if (r.from.size() != 1)
        return -1;
    const Model::Page &p = m.pages[r.from.first()];
    if (p.changed)
        return -1;
    const Model::Cell &a = p.cells.first();
    const bool whole = m.alive(p) == p.cells.size() && std::all_of(p.cells.begin(), p.cells.end(), [&](const Model::Cell &c) {
        return c.row == r.top + c.pageRow - 1 && c.col == c.column;
    });
    return whole && a.row ? r.from.first() : -1;
}

// ------------------------------------------------------------ the commands

enum class Command { Run, Linkage, Delete, Template, Count };

struct Check {
    QStringList violations;
    void expect(bool ok, const QString &what)
    {
        if (!ok)
            violations << what;
    }
};

// 材料统计 with 自动优化 and 报价数据导出 from the control panel over every sheet.
void runPanel(Sample &sample, const Outcome &walk, Check &c)
{
    Install &install = Install::get();
    QFile::remove(install.out + QStringLiteral("/材料统计.xls"));
    BarPlan::calls.clear();
    BarPlan::planned.clear();
    sample.ui.ui.clearTranscript();
    fenwright::PanelChoices choices;
    for (int i : {1, 2, 3, 6})
        choices.check[i] = 1;
    choices.option[1] = true;
    const fenwright::RunOutcome outcome = fenwright::runControlPanel(choices);
    const QString closing = lastMessage(sample);
    c.expect(outcome == fenwright::RunOutcome::Completed || outcome == fenwright::RunOutcome::CompletedErrors,
             QStringLiteral("the run ended otherwise: ") + closing);

    // The test's reading of the counted pages the walk read.
    QStringList collected, handedOver, numbers;
    int faulty = 0;
    bool headerGaps = false;   // a series blank, an area 0: the export names it
    auto area = [](const QVariant &v) { return isNumber(v) ? fx::vb::CDbl(v) : fx::vb::Val(text(v)); };
    for (const Read &r : walk.reads) {
        Worksheet &s = *sample.book->sheet(r.sheet + 1);
        if (!counts(s, r.top))
            continue;
        const PageItems items = readPage(s, r.top);
        collected << items.collected;
        handedOver << items.handedOver;
        faulty += items.faulty;
        numbers << text(s.cellValue(r.top + 1, colG));
        headerGaps = headerGaps || text(s.cellValue(r.top, colF)).isEmpty() || area(s.cellValue(r.top + 1, colS)) == 0
            || area(s.cellValue(r.top + 1, colT)) == 0;
    }
    {
        const QString run = fenwright::state().collectedMaterials;
        c.expect(!run.isEmpty(), QStringLiteral("no collection: ") + closing);
        if (run.isEmpty())
            return;
        fx::db::Connection db = fx::db::Connection::open(QFileInfo(run).absolutePath(), QFileInfo(run).fileName());
        QStringList got = rowsOf(db, QStringLiteral("SELECT 'P',lcmc,lcdh,lcgg,lcsl,lcjd FROM lcTemp"));
        got << rowsOf(db, QStringLiteral("SELECT 'G',blmc,blw,blh,blsl FROM blTemp"));
        got << rowsOf(db, QStringLiteral("SELECT 'H',pjmc,pjdh,pjdw,pjsl,pjjs FROM pjTemp"));
        db.close();
        c.violations << differences(collected, got, QStringLiteral("材料统计:"));
    }
    {
        fx::db::Connection db = fx::db::Connection::open(install.pt + "/mdb", "newdb.mdb");
        QStringList got = rowsOf(db, QStringLiteral("SELECT 'L',m.窗号,l.代号,l.长度 FROM LcTemp l JOIN MjTemp m ON l.ID=m.ID"));
        got << rowsOf(db, QStringLiteral("SELECT 'B',m.窗号,b.名称,b.面积 FROM BlTemp b JOIN MjTemp m ON b.ID=m.ID"));
        got << rowsOf(db, QStringLiteral("SELECT 'J',m.窗号,p.名称,p.规格,p.数量,p.技术要求 FROM PjTemp p JOIN MjTemp m ON p.ID=m.ID"));
        const QStringList windows = rowsOf(db, QStringLiteral("SELECT DISTINCT 窗号 FROM MjTemp"));
        db.close();
        c.violations << differences(handedOver, got, QStringLiteral("报价数据导出:"));
        numbers.removeDuplicates();
        QStringList sortedWindows = windows;
        sortedWindows.sort();
        numbers.sort();
        c.expect(sortedWindows == numbers, QStringLiteral("报价数据导出: the windows %1 for the pages' %2")
                                               .arg(sortedWindows.join(','), numbers.join(',')));
    }

    // The groups of 统计表_主材: by code, lengths with their summed quantities.
    // A code with a row whose own quantity is no whole number of 0 or more
    // is not planned, whatever its length's sum.
    std::map<QString, std::map<std::pair<double, QString>, double>> groups;
    QSet<QString> badRows;
    for (const QString &row : collected)
        if (row.startsWith(QLatin1String("P|"))) {
            const QStringList f = row.split('|');
            const double quantity = f[4].toDouble();
            groups[f[2]][{fx::vb::Val(f[3]), f[3]}] += quantity;
            if (quantity < 0 || quantity != std::floor(quantity))
                badRows.insert(f[2]);
        }
    QStringList expectedBlocks, refusedCodes, expectedPlans;
    for (const auto &[code, lengths] : groups) {
        QStringList pieces;
        bool plannable = true;
        double total = 0;
        for (const auto &[length, quantity] : lengths) {
            pieces << length.second + 'x' + shown(quantity);
            plannable = plannable && length.first > 0 && length.first <= kStockLength && quantity >= 0
                && quantity == std::floor(quantity);
            total += quantity;
        }
        plannable = plannable && total > 0 && !badRows.contains(code);
        expectedBlocks << code + ':' + pieces.join(',');
        if (plannable)
            expectedPlans << code + ':' + pieces.join(',');
        else
            refusedCodes << code;
    }
    Workbook *summary = nullptr;
    for (Workbook *b : sample.app.workbooks()->list())
        if (b->name() == QStringLiteral("材料统计.xls"))
            summary = b;
    c.expect(summary, QStringLiteral("no 材料统计.xls open"));
    if (!summary)
        return;
    Worksheet *stats = summary->findSheet(QStringLiteral("统计表_主材"));
    QStringList blocks;
    if (stats) {
        QStringList pieces;
        for (int r = 2; !blank(stats->cellValue(r, 3)) || !pieces.isEmpty(); ++r) {
            if (!blank(stats->cellValue(r, 3))) {
                pieces << text(stats->cellValue(r, 3)) + 'x' + shown(fx::vb::CDbl(stats->cellValue(r, 4)));
                continue;
            }
            blocks << text(stats->cellValue(r, 2)) + ':' + pieces.join(',');
            pieces.clear();
            ++r;
        }
    }
    c.violations << differences(expectedBlocks, blocks, QStringLiteral("统计表_主材:"));
    // The bar plan was given the groups it can plan, each once, and no other.
    QStringList given = BarPlan::calls;
    c.violations << differences(expectedPlans, given, QStringLiteral("主材优化:"));
    // 汇总表_主材: the planned figures, none for a group not planned.
    if (Worksheet *lines = summary->findSheet(QStringLiteral("汇总表_主材"))) {
        for (int r = 3; !blank(lines->cellValue(r, 1)); ++r) {
            const QString code = text(lines->cellValue(r, 3));
            const QVariant bars = lines->cellValue(r, 5);
            if (BarPlan::planned.contains(code)) {
                c.expect(isNumber(bars) && fx::vb::CDbl(bars) == BarPlan::planned[code],
                         QStringLiteral("汇总表_主材 row %1 (%2): %3 bars for %4").arg(r).arg(code, text(bars), shown(BarPlan::planned[code])));
            } else {
                c.expect(blank(bars) && blank(lines->cellValue(r, 7)) && !lines->cells(r, 9).hasFormula()
                             && text(lines->cellValue(r, 10)) == QStringLiteral("未优化"),
                         QStringLiteral("汇总表_主材 row %1 (%2) prints figures no plan gave: %3 bars, ratio %4")
                             .arg(r)
                             .arg(code, text(bars), text(lines->cellValue(r, 7))));
                c.expect(closing.contains(code + QLatin1Char('(')),
                         QStringLiteral("the group %1 not optimised is not named: %2").arg(code, closing));
            }
        }
    } else {
        c.expect(groups.empty(), QStringLiteral("no 汇总表_主材"));
    }
    // "当前任务完成!" only where nothing was left out.
    if (outcome == fenwright::RunOutcome::Completed)
        c.expect(!walk.anyFault && faulty == 0 && refusedCodes.isEmpty(),
                 QStringLiteral("the run ended \"当前任务完成!\" with %1 places named by the walk, %2 faulty rows and the groups %3 not optimised")
                     .arg(walk.named.size())
                     .arg(faulty)
                     .arg(refusedCodes.join(',')));
    else
        c.expect(walk.anyFault || faulty > 0 || !refusedCodes.isEmpty() || headerGaps || closing.contains(QStringLiteral("线重")),
                 QStringLiteral("the run named a fault the test does not see: ") + closing);
}

// 数量关联 with 自动关联 over every sheet: a page copied as a new window, read
// whole, counts its own windows afterwards.
void runLinkage(Sample &sample, Model &m, const Outcome &walk, Check &c)
{
    fenwright::browser::LinkChoices choices;
    choices.check[1] = choices.check[2] = choices.check[3] = choices.check[4] = 1;
    choices.scope = 0;
    const QString log = fenwright::browser::checkScope(choices);
    sample.app.calculate();
    for (const Read &r : walk.reads) {
        const int k = wholeAt(m, r);
        if (k < 0 || m.pages[k].newCount == 0)
            continue;
        const Model::Page &p = m.pages[k];
        Worksheet &s = *sample.book->sheet(r.sheet + 1);
        // The sample's per-window figures: its quantities over its list's count.
        const QStringList sample0 = m.byHand[p.origin].split('\n');
        double listCount = 0;
        for (const Model::Page &q : m.pages.mid(0, m.byHand.size()))
            if (q.sheet == p.sheet && q.top == p.firstTop)
                listCount = m.byHand[q.origin].split('\n').value(1).toDouble();
        const QStringList now = figures(s, r.top).split('\n');
        for (int i = 4; i < sample0.size() && i < now.size(); ++i) {
            const QStringList before = sample0[i].split('|'), after = now[i].split('|');
            const int q = before.first().startsWith(QLatin1String("G:")) ? 2 : 3;
            const double expected = before.value(q).toDouble() / listCount * p.newCount;
            // A quantity that lost the cell it read (its rows deleted: #REF!)
            // is no number to link: the log names it.
            if (!fx::vb::IsNumeric(after.value(q))) {
                c.expect(log.contains(QStringLiteral("窗号%1存在以下错误:").arg(p.newNumber))
                             && log.contains(QStringLiteral("行中数量为非法数值")),
                         QStringLiteral("数量关联: sheet %1 row %2, item %3 is no number and not named: %4")
                             .arg(r.sheet + 1)
                             .arg(r.top)
                             .arg(now[i], log));
                continue;
            }
            c.expect(std::abs(after.value(q).toDouble() - expected) < 1e-9,
                     QStringLiteral("数量关联: sheet %1 row %2 (a new window of %3 windows), item %4 counts %5 where %6")
                         .arg(r.sheet + 1)
                         .arg(r.top)
                         .arg(p.newCount)
                         .arg(now[i], after.value(q), shown(expected)));
        }
        // The areas: the size's opening and frame (10 mm less all round) times the count.
        const QStringList size = text(s.cellValue(r.top + 1, colL)).split('*');
        const double w = size.value(0).toDouble() / 1000, h = size.value(1).toDouble() / 1000;
        const double opening = std::round(w * h * p.newCount * 100) / 100;
        const double frame = std::round((w - 0.02) * (h - 0.02) * p.newCount * 100) / 100;
        // Areas that lost the cell they read are the format check's to name.
        if (!isNumber(s.cellValue(r.top + 1, colS)) || !isNumber(s.cellValue(r.top + 1, colT)))
            continue;
        c.expect(std::abs(fx::vb::CDbl(s.cellValue(r.top + 1, colS)) - opening) < 0.006
                     && std::abs(fx::vb::CDbl(s.cellValue(r.top + 1, colT)) - frame) < 0.006,
                 QStringLiteral("数量关联: sheet %1 row %2, areas %3/%4 where %5/%6")
                     .arg(r.sheet + 1)
                     .arg(r.top)
                     .arg(text(s.cellValue(r.top + 1, colS)), text(s.cellValue(r.top + 1, colT)), shown(opening), shown(frame)));
    }
}

// The test's own reading of a list around the page top `top` of a sheet: the
// page tops before and after it on the grid whose window number (G of the
// second row) is `number`, by `marked` only those whose column A holds the
// marker; and whether every one of them is a model page standing whole there
// with its marker, and the page after it neither carries the number nor holds
// a frame out of the grid.
struct ListReading {
    QList<int> tops;
    bool whole = true;
};

ListReading readList(Sample &sample, const Model &m, int sheet, int top, const QString &number, bool marked)
{
    Worksheet &s = *sample.book->sheet(sheet + 1);
    auto carries = [&](int t) {
        return t >= 1 && t + kPageRows - 1 <= kMaxRows && text(s.cellValue(t + 1, colG)) == number
            && (!marked || cellText(s, t, colA) == pageMarker());
    };
    ListReading list;
    int first = top;
    while (carries(first - kPageRows))
        first -= kPageRows;
    for (int t = first; carries(t); t += kPageRows)
        list.tops << t;
    auto standsWhole = [&](int t) {
        if (cellText(s, t, colA) != pageMarker())
            return false;
        for (int k = 0; k < m.pages.size(); ++k) {
            const Model::Page &p = m.pages[k];
            if (p.sheet == sheet && !p.padded && m.alive(p) == p.cells.size() && p.cells.first().pageRow == 1
                && std::all_of(p.cells.begin(), p.cells.end(),
                               [&](const Model::Cell &c) { return c.row == t + c.pageRow - 1 && c.col == c.column; }))
                return true;
        }
        return false;
    };
    for (int t : list.tops)
        list.whole = list.whole && standsWhole(t);
    // Past the last page: nothing of the list, no page of any model out of its place.
    const int after = list.tops.isEmpty() ? top : list.tops.last() + kPageRows;
    list.whole = list.whole && text(s.cellValue(after + 1, colG)) != number;
    for (const Model::Page &p : m.pages)
        if (p.sheet == sheet)
            for (const Model::Cell &c : p.cells)
                if (c.row && c.row >= after && c.row < after + kPageRows && c.row != after + c.pageRow - 1)
                    list.whole = false;
    // Nothing else of any model page in the list's rows.
    for (const Model::Page &p : m.pages)
        if (p.sheet == sheet)
            for (const Model::Cell &c : p.cells)
                if (c.row && !list.tops.isEmpty() && c.row >= list.tops.first() && c.row < after
                    && (c.col != c.column || (c.row - list.tops.first()) % kPageRows + 1 != c.pageRow))
                    list.whole = false;
    return list;
}

// Every cell of the sheet in use, "row:column=value-or-formula", rows
// counted from the top of the rows kept.
QStringList cellsOf(Worksheet &s)
{
    QStringList out;
    for (const auto &[row, data] : s.rowMap())
        for (const fx::excel::Cell &cell : data.cells)
            if (cell.hasValue() || cell.hasFormula())
                out << QStringLiteral("%1:%2=%3").arg(row).arg(cell.col).arg(cell.hasFormula() ? cell.formula() : text(cell.value()));
    return out;
}

// The frames of the model's pages on a sheet: where each page's labels
// stand together (a page's frame), the rows of those labels and the window
// number beside them.
struct PageFrame {
    int top = 0;
    QList<int> labelRows;
    QString number;
};

QList<PageFrame> pageFrames(const Model &m, Worksheet &s, int sheet)
{
    QList<PageFrame> out;
    for (const Model::Page &p : m.pages) {
        if (p.sheet != sheet)
            continue;
        const Standing at = standing(p);
        if (!holdsFrame(at.labels))
            continue;
        PageFrame f;
        f.top = at.top;
        for (const Model::Cell &c : p.cells)
            if (c.row && c.label && c.row - c.pageRow + 1 == at.top && c.col - c.column + 1 == at.left)
                f.labelRows << c.row;
        if (at.top + 1 >= 1 && at.left + colG - 1 >= 1)
            f.number = text(s.cellValue(at.top + 1, at.left + colG - 1));
        out << f;
    }
    return out;
}

// The browser's 删除 of the list `which` of the entries of sheet `sheet`.
void runDelete(Sample &sample, Model &m, int sheet, int which, Check &c)
{
    Worksheet &s = *sample.book->sheet(sheet + 1);
    const QStringList entries = fenwright::browser::listEntries(s);
    if (entries.isEmpty())
        return;
    const int index = which % entries.size();
    const QString number = entries[index];
    // Its first page as the walk met it: the index-th run's.
    int occurrence = 0;
    for (int i = 0; i < index; ++i)
        occurrence += entries[i] == number;
    fenwright::pages::ListRows rows;
    fenwright::browser::findList(s, number, rows, occurrence);
    const ListReading list = readList(sample, m, sheet, rows.first, number, true);
    const QStringList before = cellsOf(s);
    const QList<PageFrame> frames = pageFrames(m, s, sheet);

    sample.ui.ui.clearTranscript();
    fenwright::browser::xldForm form;
    form.load();
    form.Combo1->setCurrentIndex(0);
    form.Combo2->setCurrentIndex(sheet);
    form.Combo3->setCurrentIndex(index);
    s.activate();
    form.deleteList();
    const QString told = sample.ui.ui.transcript().join('\n');
    const QRegularExpression asked(QStringLiteral("\\(第(\\d+)行至第(\\d+)行\\)吗\\? -> Yes"));
    const QRegularExpressionMatch match = asked.match(told);
    if (!match.hasMatch()) {
        // Refused: nothing deleted, a page named; never a list whose pages stand whole.
        c.expect(cellsOf(s) == before, QStringLiteral("删除 refused but the sheet changed: ") + told);
        c.expect(told.contains(QStringLiteral("没有删除")), QStringLiteral("删除 neither asked nor named a page: ") + told);
        c.expect(!list.whole, QStringLiteral("删除 of “%1” (sheet %2, pages %3) refused though its pages stand whole: %4")
                                  .arg(number)
                                  .arg(sheet + 1)
                                  .arg(QString::number(list.tops.value(0)))
                                  .arg(told));
        return;
    }
    const int first = match.captured(1).toInt(), last = match.captured(2).toInt();
    // The rows taken are the list's: a page's frame (its labels standing
    // together, wherever they are) with a label in them lies in them whole
    // and carries the list's number; cells cut from a page and pasted into
    // another are that page's content, not a frame.
    for (const PageFrame &f : frames) {
        int inside = 0, outside = 0;
        for (int row : f.labelRows)
            (row >= first && row <= last ? inside : outside)++;
        if (!inside)
            continue;
        c.expect(!outside, QStringLiteral("删除 of “%1” (rows %2 to %3) took %4 labels of the page at row %5 and left %6")
                               .arg(number)
                               .arg(first)
                               .arg(last)
                               .arg(inside)
                               .arg(f.top)
                               .arg(outside));
        c.expect(f.number == number, QStringLiteral("删除 of “%1” (rows %2 to %3) took the page of “%4” at row %5")
                                         .arg(number)
                                         .arg(first)
                                         .arg(last)
                                         .arg(f.number)
                                         .arg(f.top));
    }
    for (int t : list.tops)
        c.expect(t >= first && t + kPageRows - 1 <= last + 1,
                 QStringLiteral("删除 of “%1” (rows %2 to %3) left its page at row %4").arg(number).arg(first).arg(last).arg(t));
    c.expect(told.contains(QStringLiteral("下料单删除成功!")), QStringLiteral("删除 asked but did not say so: ") + told);
}

// 下料单导出 of the list at a page the walk read, then 引用 of the template.
void runTemplate(Sample &sample, Model &m, const Outcome &walk, int which, Check &c, int caseNumber)
{
    if (walk.reads.isEmpty())
        return;
    const Read &r = walk.reads[which % walk.reads.size()];
    Worksheet &s = *sample.book->sheet(r.sheet + 1);
    const QString number = text(s.cellValue(r.top + 1, colG));
    if (number.isEmpty())
        return;
    const ListReading list = readList(sample, m, r.sheet, r.top, number, false);
    s.activate();
    s.cells(r.top + 5, colC).select();
    sample.ui.ui.clearTranscript();
    const QString series = QStringLiteral("性质");
    const QString name = QStringLiteral("第%1例").arg(caseNumber);
    bool stored = false;
    {
        cutledger::InForm form;
        form.Form_Load();
        if (form.Command1->isEnabled()) {
            form.Combo1->setEditText(series);
            form.Combo2->setEditText(name);
            form.Command1_Click();
            stored = true;
        }
    }
    const QString told = sample.ui.ui.transcript().join('\n');
    if (!stored) {
        c.expect(told.contains(QStringLiteral("不能导出")), QStringLiteral("下料单导出 refused naming nothing: ") + told);
        c.expect(!list.whole, QStringLiteral("下料单导出 of “%1” (sheet %2, pages %3) refused though its pages stand whole: %4")
                                  .arg(number)
                                  .arg(r.sheet + 1)
                                  .arg(QString::number(list.tops.value(0)))
                                  .arg(told));
        return;
    }
    c.expect(told.contains(QStringLiteral("模板导出成功!")), QStringLiteral("下料单导出: ") + told);
    const auto record = cutledger::TemplateLibrary::open(Install::get().pt).find(series, name);
    c.expect(bool(record), QStringLiteral("下料单导出 stored nothing"));
    if (!record)
        return;
    const QString path = Install::get().pt + QStringLiteral("/template.xlsx");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(record->xls);
    f.close();
    // The items of each page as read (the window's numbers and counts set
    // apart: a template's header is filled in when it is applied).
    auto items = [](Worksheet &sheet, int top) { return figures(sheet, top).split('\n').mid(4).join('\n'); };
    QStringList listed;
    for (int t : list.tops)
        listed << items(s, t);
    {
        Workbook *t = sample.app.workbooks()->open(path, true);
        Worksheet &ts = *t->activeSheet();
        QStringList exported;
        for (int top = 1; cellText(ts, top, colA) == pageMarker(); top += kPageRows)
            exported << items(ts, top);
        // A page whose formulas read only its own list's cells reads the same there.
        c.expect(exported.size() == listed.size(), QStringLiteral("下料单导出 of “%1” stored %2 pages of %3")
                                                      .arg(number)
                                                      .arg(exported.size())
                                                      .arg(listed.size()));
        t->close(false);
    }
    // Applied on a sheet of its own: every page of it goes in.
    Workbook *target = sample.app.workbooks()->add();
    target->activate();
    target->sheet(1)->cells(1, 1).select();
    sample.ui.ui.clearTranscript();
    sample.ui.ui.formSet(QStringLiteral("xlForm"), QStringLiteral("Text1"), number);
    sample.ui.ui.formSet(QStringLiteral("xlForm"), QStringLiteral("Text2"), QStringLiteral("3"));
    sample.ui.ui.formClick(QStringLiteral("xlForm"), QStringLiteral("Command1"));
    cutledger::ApplyTemplate(path);
    const QString applied = sample.ui.ui.transcript().join('\n');
    c.expect(applied.contains(QStringLiteral("引用成功!")), QStringLiteral("引用 of the template of “%1”: ").arg(number) + applied);
    int pages = 0;
    for (int top = 1; cellText(*target->sheet(1), top, colA) == pageMarker(); top += kPageRows)
        ++pages;
    c.expect(pages == listed.size(),
             QStringLiteral("引用 of the template of “%1” put in %2 pages of %3").arg(number).arg(pages).arg(listed.size()));
}

Check checkCommand(const std::vector<Edit> &edits, Command command, int which, int caseNumber, Outcome &walk)
{
    Sample &sample = Sample::get();
    pointAddInsAt(sample);
    Model m = sample.edited(edits);
    walk = checkWalk(m);
    Check c;
    c.violations = walk.violations;
    if (!c.violations.isEmpty())
        return c;
    switch (command) {
    case Command::Run:
        runPanel(sample, walk, c);
        break;
    case Command::Linkage:
        runLinkage(sample, m, walk, c);
        break;
    case Command::Delete:
        runDelete(sample, m, which % 2, which / 2, c);
        break;
    case Command::Template:
        runTemplate(sample, m, walk, which, c, caseNumber);
        break;
    default:
        break;
    }
    closeOthers(sample);
    return c;
}

std::string reportCommand(const std::vector<Edit> &edits, Command command, int which, const Check &c)
{
    static const char *names[] = {"材料统计 and 报价数据导出", "数量关联", "删除", "下料单导出 and 引用"};
    std::string s;
    for (const Edit &e : edits)
        s += describe(e) + "\n";
    s += std::string("then ") + names[int(command)] + " (" + std::to_string(which) + ")\n";
    return s + c.violations.join(QLatin1Char('\n')).toStdString();
}

} // namespace

RC_GTEST_PROP(PageCommandsProperty, EveryCommandHandsOnWhatItsPagesHoldOrNamesWhatItLeftOut, ())
{
    static int caseNumber = 0;
    const int count = *rc::gen::resize(rc::kNominalSize, rc::gen::inRange(1, 5));
    const auto edits = *rc::gen::container<std::vector<Edit>>(count, rc::gen::arbitrary<Edit>());
    const Command command = Command(*rc::gen::inRange(0, int(Command::Count)));
    const int which = *rc::gen::resize(rc::kNominalSize, rc::gen::inRange(0, 40));
    Outcome walk;
    const Check c = checkCommand(edits, command, which, ++caseNumber, walk);
    if (!c.violations.isEmpty())
        RC_FAIL(reportCommand(edits, command, which, c));
}

// The cases and the failures the property was shrunk to.
TEST(PageCommandsProperty, NamedEdits)
{
    struct Case {
        const char *name;
        std::vector<Edit> edits;
        Command command;
        int which;
    };
    const QList<Case> cases = {
        {"nothing, the run", {}, Command::Run, 0},
        {"a piece of 7000 on 6000 stock", {edit(Edit::LongPiece, 0, 0, 1, 0, 1, 1, 0)}, Command::Run, 0},
        {"a length of 0", {edit(Edit::LongPiece, 1, 2, 1, 2, 1, 1, 1)}, Command::Run, 0},
        {"a quantity of -24", {edit(Edit::LongPiece, 1, 2, 1, 3, 1, 1, 1)}, Command::Run, 0},
        {"C1518's page copied as a new window of 5", {edit(Edit::CopyPage, 1, 1, 1, 4, 4, 1, 1)}, Command::Linkage, 0},
        {"M4827's second marker cleared, 删除 of M4827", {edit(Edit::ClearMarker, 1, 1, 1, 1, 1, 1, 3)}, Command::Delete, 5},
        {"ZC3618's second marker written over, 删除 of ZC3618", {edit(Edit::TypeOverMarker, 0, 1, 1, 1, 1, 1, 7)},
         Command::Delete, 10},
        {"the whole M4827, 删除", {}, Command::Delete, 5},
        {"ZC3618's second marker cleared, its export", {edit(Edit::ClearMarker, 0, 1, 1, 1, 1, 1, 7)}, Command::Template, 6},
        {"the two pages of ZC3618 exported and applied", {}, Command::Template, 6},
        // Found by the property: a copy of C1515 beside 2#楼's pages lay in
        // C1515's rows, and 删除 took 108 of its cells along.
        {"a page copied beside the list deleted",
         {edit(Edit::ClearMarker, 1, 1, 34, 1, 1, 1, 1), edit(Edit::InsertRows, 0, 1, 34),
          edit(Edit::CopyPage, 1, 1, 1, 2, 23, 1, 0)},
         Command::Delete, 3},
        // A page's marker row cut and pasted over an item row of the page
        // above: 删除 of that page took its first two rows ("第103行至第104
        // 行"), the marker pasted in it taken for the next page's.
        {"a marker pasted inside the page deleted",
         {edit(Edit::CutRows, 0, 137, 1, 105), edit(Edit::InsertRows, 0, 137, 1), edit(Edit::TypeOverLabel, 0, 1, 1, 1, 0, 1, 0)},
         Command::Delete, 28},
        // Cells cut from a page and pasted into another are that page's content.
        {"a profile row cut into C0606, M4827 deleted", {edit(Edit::CutRows, 1, 71, 1, 139)}, Command::Delete, 37},
        // Two pages of rows inserted under C1815's marker: the next page's
        // window number is where its frame went, C1815, not C1515's, so
        // C1515 is deleted (it was refused as a list that may go on there).
        {"rows inserted under the next page's marker, C1515 deleted",
         {edit(Edit::InsertRows, 0, 36, 34), edit(Edit::InsertRows, 0, 36, 34)}, Command::Delete, 0},
        // ZC3618's second page with its marker written over is no whole list.
        {"rows inserted on 2#楼, ZC3618's second marker written over, its export",
         {edit(Edit::InsertRows, 1, 35, 68), edit(Edit::InsertRows, 1, 35, 1), edit(Edit::TypeOverMarker, 0, 1, 1, 1, 1, 1, 7)},
         Command::Template, 30},
        // A new window copied from a page whose list's count row was then
        // deleted: its quantities read #REF!, named as no numbers.
        {"a new window whose source count row went, then 数量关联",
         {edit(Edit::CopyPage, 0, 1, 1, 0, 4, 1, 4), edit(Edit::InsertRows, 0, 138, 34), edit(Edit::DeleteRows, 0, 105, 68)},
         Command::Linkage, 0},
        // A new window's page sorted afterwards is no longer the copy the
        // test reads per window.
        {"a new window sorted, then 数量关联",
         {edit(Edit::CopyPage, 1, 1, 68, 0, 4, 1, 7), edit(Edit::SortSection, 1, 0, 1, 2, 2, 1, 5)}, Command::Linkage, 0},
        // Only the captions over the area cells are left of 2#楼's pages.
        {"eighteen columns deleted at A on 2#楼, the run", {edit(Edit::DeleteColumns, 1, 1, 18)}, Command::Run, 0},
    };
    int number = 100000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome walk;
        const Check check = checkCommand(c.edits, c.command, c.which, ++number, walk);
        EXPECT_TRUE(check.violations.isEmpty()) << reportCommand(c.edits, c.command, c.which, check);
    }
}

#include "page_commands_property_test.moc"
