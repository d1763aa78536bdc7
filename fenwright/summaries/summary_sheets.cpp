// The summary sheets of the material-statistics workbook, built from the
// scratch tables that the statistics pass filled in the same run: the profile
// statistics "统计表_主材" in blocks of like profiles, the glass summary
// "汇总表_玻璃" and the hardware summary "汇总表_配件". Which columns group the
// profiles and the hardware is chosen in sysInfo.ini.
#include "job_support.h"
#include "summaries.h"

#include "common/paths.h"
#include "common/vb.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "platform/db/db.h"
#include "platform/excel/workbook_helpers.h"
#include "platform/ui/ui_services.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <optional>

namespace fenwright {

using namespace fx::excel;
using namespace summaries;

namespace {

// Each summary names the records it lacks (one shared "主材" text named the
// wrong kind for glass and hardware).
QString nothingToSum(const QString &kind)
{
    return QStringLiteral("没有%1记录可以进行汇总!是否要继续下一步工作?").arg(kind);
}

// One grouping column: in the select list as itself when it groups, else as
// FIRST(column); grouping columns also go into the group list.
struct Grouping {
    QStringList select;
    QStringList group;
    void add(const QString &column, bool on, const QString &after = QString())
    {
        select << (on ? column : QStringLiteral("FIRST(%1) AS %1").arg(column));
        if (on)
            group << column;
        if (!after.isEmpty())
            select << after;
    }
    // The groups come back in the order of their keys, so that the records of
    // one profile block stand together. With no grouping column at all the
    // whole table is one group (and no group when the table is empty).
    QString statement(const QString &table) const
    {
        QString sql = QStringLiteral("SELECT ") + select.join(',') + QStringLiteral(" FROM ") + table;
        if (group.isEmpty())
            return sql + QStringLiteral(" HAVING COUNT(*) > 0");
        // Lengths are texts in the scratch table: they are ordered as the numbers
        // they are (710, 860, 1010), ties by their text.
        QStringList order;
        for (const QString &column : group)
            order << (column == QLatin1String("lcgg") ? QStringLiteral("CAST(lcgg AS REAL),lcgg") : column);
        return sql + QStringLiteral(" GROUP BY ") + group.join(',') + QStringLiteral(" ORDER BY ") + order.join(',');
    }
};

enum class Go { On, Stop };

class SummaryRun {
public:
    SummaryRun(Workbook &book, fx::db::Connection &db) : m_book(book), m_db(db) {}

    Go profiles();
    Go glass();
    void hardware();

private:
    // Opens the query and stands on its first record; false (after the
    // question) when it has none.
    bool openNonEmpty(QSqlQuery &q, const QString &sql, const QString &kind, Go &answer)
    {
        q = m_db.query(sql);
        if (q.next())
            return true;
        q.finish();
        const fx::MsgAnswer a = fx::ui().messageBox(nothingToSum(kind), kSystemTitle, fx::MsgButtons::YesNo);
        answer = a == fx::MsgAnswer::Yes ? Go::On : Go::Stop;
        return false;
    }

    Worksheet &newSheet(const QString &name)
    {
        m_book.activate();
        Worksheet *sheet = m_book.addSheet();
        sheet->setName(name);
        sheet->select();
        return *sheet;
    }

    Workbook &m_book;
    fx::db::Connection &m_db;
};

void put(Worksheet &sheet, int row, int column, const QVariant &value)
{
    sheet.cells(checkedRow(row), column).setValue(value);
}

void putRow(Worksheet &sheet, int row, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        put(sheet, row, i + 1, texts[i]);
}

QString relative(Worksheet &sheet, int row, int column) { return sheet.cells(checkedRow(row), column).address(false, false); }

// A1 of a summary sheet: the title merged over A1 to the last column.
void writeTitle(Worksheet &sheet, const QString &title, int lastColumn)
{
    put(sheet, 1, 1, title);
    sheet.range(sheet.cells(1, 1), sheet.cells(1, lastColumn)).merge();
}

Go SummaryRun::profiles()
{
    const bool byName = switchSetting(QStringLiteral("Option"), QStringLiteral("lcHz1"));
    const bool byCode = switchSetting(QStringLiteral("Option"), QStringLiteral("lcHz2"));
    const bool byAngle = switchSetting(QStringLiteral("Option"), QStringLiteral("lcHz3"));
    Grouping g;
    g.add(QStringLiteral("lcmc"), byName);
    g.add(QStringLiteral("lcdh"), byCode, QStringLiteral("lcgg,SUM(lcsl) AS lcsl"));
    g.add(QStringLiteral("lcjd"), byAngle);
    // lcgg always groups, after the switched keys.
    g.group << QStringLiteral("lcgg");

    QSqlQuery q;
    Go answer = Go::On;
    if (!openNonEmpty(q, g.statement(QStringLiteral("lcTemp")), QStringLiteral("主材"), answer))
        return answer;

    Worksheet &sheet = newSheet(QStringLiteral("统计表_主材"));
    putRow(sheet, 1, {QStringLiteral("主材名称"), QStringLiteral("主材代号"), QStringLiteral("主材长度"), QStringLiteral("主材数量"),
                      QStringLiteral("主材角度"), QStringLiteral("原料长度"), QStringLiteral("原料数量"), QStringLiteral("优化率")});
    const QString stock = setting(QStringLiteral("Option1"), QStringLiteral("lccd"));

    QString name, code, angle;
    auto takeKeys = [&] {
        name = fx::vb::CStr(q.value(0));
        code = fx::vb::CStr(q.value(1));
        if (!q.value(4).isNull())
            angle = fx::vb::CStr(q.value(4));
    };
    // A Null field never equals a key.
    auto differs = [&](bool on, int field, const QString &key) {
        return on && (q.value(field).isNull() || fx::vb::CStr(q.value(field)) != key);
    };
    auto close = [&](int r, int s) {
        put(sheet, r, 1, name);
        put(sheet, r, 2, code);
        put(sheet, r, 5, angle);
        put(sheet, r, 6, stock);
        fx::SetGridBorders(sheet.range(sheet.cells(s, 3), sheet.cells(r, 4)));
    };

    // The first record opens the first block whatever its fields hold (a
    // Null angle in it must not close an empty block ahead of it).
    int r = 2, s = 2;
    takeKeys();
    bool first = true;
    do {
        if (!first && (differs(byName, 0, name) || differs(byCode, 1, code) || differs(byAngle, 4, angle))) {
            close(r, s);
            r = checkedRow(r + 2);
            s = r;
            takeKeys();
        }
        first = false;
        put(sheet, r, 3, q.value(2));
        put(sheet, r, 4, q.value(3));
        r = checkedRow(r + 1);
    } while (q.next());
    close(r, s);
    q.finish();

    if (switchSetting(QStringLiteral("Option1"), QStringLiteral("lcYh1"))) {
        // The profile summary takes the stock length of every closing row as
        // a number: a setting that is none is named here, not as a bare type
        // mismatch of a cell.
        readNumberSetting(state().pt, QStringLiteral("Option1"), QStringLiteral("lccd"));
        // Lines without a usable weight go into the profile statistics' log
        // and their codes into the run's closing message.
        // So do the lines whose block was not optimised: their bar count,
        // utilisation and total weight are not printed.
        const ProfileSummaryGaps gaps = BuildProfileSummary(state().MyApp, QVariant::fromValue<QObject *>(&sheet), true);
        for (const UnoptimisedLine &line : gaps.unoptimised)
            for (const QString &text : unoptimisedLogLines(line))
                appendErrorLine(state().errors.lcErr, text, kCr);
        for (const UnweighedLine &line : gaps.unweighed)
            appendErrorLine(state().errors.lcErr, unweighedLogLine(line), kCr);
        for (const QString &note : {unoptimisedNote(gaps.unoptimised), unweighedNote(gaps.unweighed)})
            if (!note.isEmpty())
                state().errors.notes << note;
    }
    return Go::On;
}

Go SummaryRun::glass()
{
    QSqlQuery q;
    Go answer = Go::On;
    if (!openNonEmpty(q, QStringLiteral("SELECT blmc,blw,blh,SUM(blsl) AS blsl FROM blTemp GROUP BY blmc,blw,blh "
                                        "ORDER BY blmc,blw,blh"),
                      QStringLiteral("玻璃"), answer))
        return answer;

    Worksheet &sheet = newSheet(QStringLiteral("汇总表_玻璃"));
    writeTitle(sheet, QStringLiteral("玻璃汇总表"), 7);
    putRow(sheet, 2, {QStringLiteral("序号"), QStringLiteral("玻璃名称"), QStringLiteral("玻璃宽"), QStringLiteral("玻璃高"),
                      QStringLiteral("玻璃数量"), QStringLiteral("玻璃面积"), QStringLiteral("备注")});
    formatTitle(sheet);

    int r = 3;
    do {
        put(sheet, r, 1, r - 2);
        for (int f = 0; f < 4; ++f)
            put(sheet, r, 2 + f, q.value(f));
        const Range area = sheet.cells(r, 6);
        area.setFormula(QStringLiteral("=") + relative(sheet, r, 3) + '*' + relative(sheet, r, 4) + '*' + relative(sheet, r, 5)
                        + QStringLiteral("/1000000"));
        area.setStyle(QStringLiteral("Comma"));
        r = checkedRow(r + 1);
    } while (q.next());

    const int n = r;
    fx::SetGridBorders(sheet.range(sheet.cells(2, 1), sheet.cells(n, 7)));
    put(sheet, n, 1, QStringLiteral("合计"));
    auto sum = [&](int column) {
        return QStringLiteral("=SUM(") + relative(sheet, 3, column) + ':' + relative(sheet, n - 1, column) + ')';
    };
    sheet.cells(n, 5).setFormula(sum(5));
    sheet.cells(n, 6).setFormula(sum(6));
    sheet.cells(n, 6).setStyle(QStringLiteral("Comma"));
    formatColumns(sheet, {{5.5, true}, {16.5, false}, {8.5, false}, {8.5, false}, {8.5, true}, {8.5, false}, {12, false}});
    q.finish();
    return Go::On;
}

void SummaryRun::hardware()
{
    const QString on[] = {QStringLiteral("pjHz1"), QStringLiteral("pjHz2"), QStringLiteral("pjHz3"), QStringLiteral("pjHz4")};
    bool by[4];
    for (int i = 0; i < 4; ++i)
        by[i] = switchSetting(QStringLiteral("Option"), on[i]);
    Grouping g;
    g.add(QStringLiteral("pjmc"), by[0]);
    g.add(QStringLiteral("pjdh"), by[1]);
    g.add(QStringLiteral("pjdw"), by[2], QStringLiteral("SUM(pjsl) AS pjsl"));
    g.add(QStringLiteral("pjjs"), by[3]);

    QSqlQuery q;
    Go answer = Go::On;
    if (!openNonEmpty(q, g.statement(QStringLiteral("pjTemp")), QStringLiteral("配件"), answer))
        return;

    Worksheet &sheet = newSheet(QStringLiteral("汇总表_配件"));
    writeTitle(sheet, QStringLiteral("配件汇总表"), 7);
    putRow(sheet, 2, {QStringLiteral("序号"), QStringLiteral("配件名称"), QStringLiteral("配件代号"), QStringLiteral("单位"),
                      QStringLiteral("配件数量"), QStringLiteral("技术要求"), QStringLiteral("备注")});
    formatTitle(sheet);

    int r = 3;
    do {
        put(sheet, r, 1, r - 2);
        put(sheet, r, 2, q.value(0));
        for (const auto &[field, column] : {std::pair{1, 3}, {2, 4}, {4, 6}})
            if (!q.value(field).isNull())
                put(sheet, r, column, q.value(field));
        put(sheet, r, 5, q.value(3));
        sheet.cells(r, 5).setStyle(QStringLiteral("Comma"));
        r = checkedRow(r + 1);
    } while (q.next());

    fx::SetGridBorders(sheet.range(sheet.cells(2, 1), sheet.cells(r - 1, 7)));
    formatColumns(sheet, {{5.5, true}, {16.5, false}, {16, false}, {5.5, true}, {8.5, false}, {15, false}, {10, false}});
    q.finish();
}

} // namespace

void BuildSummaries(Workbook *workbook, bool doProfiles, bool doGlass, bool doHardware)
{
    std::optional<fx::db::Connection> db;
    try {
        if (!workbook)
            throw fx::VbError::standard(91);
        // The rows this run collected, in its own scratch database; without
        // a collection in the run, what temp.mdb holds.
        const QString collected = state().collectedMaterials;
        db = collected.isEmpty()
            ? fx::db::Connection::open(fx::joinPath(state().pt, QStringLiteral("\\mdb")), QStringLiteral("temp.mdb"))
            : fx::db::Connection::open(QFileInfo(collected).absolutePath(), QFileInfo(collected).fileName());
        SummaryRun run(*workbook, *db);
        if ((!doProfiles || run.profiles() == Go::On) && (!doGlass || run.glass() == Go::On) && doHardware)
            run.hardware();
        db->close();
    } catch (const std::exception &e) {
        recordJobError(e);
        if (db && db->isOpen())
            db->close();
    }
}

} // namespace fenwright
