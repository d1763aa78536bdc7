// The statistics pass: every profile row, glass row and hardware slot of the
// counted pages in scope becomes one row of the scratch database temp.mdb,
// which the summary sheets group afterwards. Values are bound: texts as the
// trimmed cell texts, the cells that passed the number test as the number the
// test accepted (cellNumber): quantities as numbers, lengths and sizes in
// their text columns as that number's text.
#include "job_support.h"
#include "summaries.h"

#include "common/paths.h"
#include "common/vb.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/db/db.h"

#include <optional>

namespace fenwright {

using namespace fx::excel;
using namespace pages;
using namespace summaries;

namespace {

class Collector {
public:
    Collector(fx::db::Connection &db, Application &app, qint16 scope) : m_db(db), m_app(app), m_scope(scope) {}

    void profiles(Worksheet &sheet, int top)
    {
        forEachProfileRow(sheet, top, [&](int r, bool faulty) {
            if (faulty)
                return appendErrorLine(state().errors.lcErr, faultLine(r), kCr);
            m_db.execute(QStringLiteral("INSERT INTO lcTemp (lcmc,lcdh,lcgg,lcsl,lcjd) VALUES(?,?,?,?,?)"),
                         {itemText(sheet, r, colN), itemText(sheet, r, colO), numberText(sheet, r, colP),
                          cellNumber(sheet, r, colQ), itemText(sheet, r, colR)});
            markRed(sheet, r, colN, colR);
        });
    }

    void glass(Worksheet &sheet, int top)
    {
        forEachGlassRow(sheet, top, [&](int r, bool faulty) {
            if (faulty)
                return appendErrorLine(state().errors.blErr, faultLine(r), kCr);
            m_db.execute(QStringLiteral("INSERT INTO blTemp (blmc,blw,blh,blsl) VALUES(?,?,?,?)"),
                         {itemText(sheet, r, colK), numberText(sheet, r, colH), numberText(sheet, r, colI),
                          cellNumber(sheet, r, colJ)});
            markRed(sheet, r, colH, colK);
        });
    }

    void hardware(Worksheet &sheet, int top)
    {
        forEachHardwareSlot(sheet, top, [&](const HardwareSlot &s, bool faulty) {
            // Under scope 0 the hardware lines are joined with CR LF.
            if (faulty)
                return appendErrorLine(state().errors.pjErr, faultLine(s.row), m_scope == 0 ? kCrLf : kCr);
            const int c = s.nameColumn;
            m_db.execute(QStringLiteral("INSERT INTO pjTemp (pjmc,pjdh,pjdw,pjsl,pjjs) VALUES(?,?,?,?,?)"),
                         {itemText(sheet, s.row, c), itemText(sheet, s.row, c + 1), itemText(sheet, s.row, c + 2),
                          cellNumber(sheet, s.row, c + 3), itemText(sheet, s.row, c + 4)});
            markRed(sheet, s.row, c, c + 4);
        });
    }

private:
    QString faultLine(int row) const
    {
        return statisticsFaultLine(m_app.activeWorkbook()->name(), m_app.activeSheet()->name(), row);
    }

    // A number for a text column: as VB writes the number ("1,200" -> "1200").
    static QString numberText(Worksheet &sheet, int row, int column)
    {
        return fx::vb::CStr(cellNumber(sheet, row, column));
    }

    fx::db::Connection &m_db;
    Application &m_app;
    qint16 m_scope;
};

} // namespace

void CollectMaterials(qint16 scope, bool doProfiles, bool doGlass, bool doHardware)
{
    std::optional<fx::db::Connection> db;
    try {
        Application &app = storedApplication();
        const WalkStart start = WalkStart::remember(app);
        db = fx::db::Connection::open(fx::joinPath(state().pt, QStringLiteral("\\mdb")), QStringLiteral("temp.mdb"));
        state().errors.lcErr.clear();
        // One transaction for the job: one write to disk at the end, and an
        // error leaves the tables as they were before the run.
        db->begin();
        for (const char *table : {"lcTemp", "blTemp", "pjTemp"})
            db->execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        Collector collector(*db, app, scope);
        forEachPage(start, scope, CountTest::On, [&](Worksheet &sheet, int top) {
            if (doProfiles)
                collector.profiles(sheet, top);
            if (doGlass)
                collector.glass(sheet, top);
            if (doHardware)
                collector.hardware(sheet, top);
        }, RowLimit::SixteenBit);
        db->commit();
        db->close();
    } catch (const std::exception &e) {
        recordJobError(e);
        if (db && db->isOpen()) {
            db->rollback();
            db->close();
        }
        JobErrorTexts &texts = state().errors;
        noteRolledBack(doProfiles ? texts.lcErr : doGlass ? texts.blErr : texts.pjErr,
                       QStringLiteral("材料统计因错误中止(当前错误:%1),材料数据表保持运行前的内容:"
                                      "本次标红的单元格没有计入,材料统计汇总表没有生成。")
                           .arg(jobErrorDescription(e)));
        texts.collectionRolledBack = true;
    }
}

} // namespace fenwright
