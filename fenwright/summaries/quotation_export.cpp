// The quotation data export: empties the hand-over tables MjTemp, LcTemp,
// BlTemp and PjTemp of the install folder's newdb.mdb and refills them from
// the cutting lists of the scope. Every list the walk meets gets the next ID
// and one MjTemp row; its profile lines become total lengths in metres, its
// glass lines total areas in square metres, its hardware items rows of their
// own, all carrying the list's ID. Exported cells turn red; faulty rows and
// header gaps are reported per list in the quotation-export error text.
#include "fenwright/modules/run_progress.h"
#include "job_support.h"
#include "summaries.h"

#include "common/paths.h"
#include "common/vb.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/db/db.h"
#include "platform/db/hand_over.h"
#include "platform/ui/ui_services.h"

#include <optional>

namespace fenwright {

using namespace fx::excel;
using namespace pages;
using namespace summaries;

namespace {

double numberAt(Worksheet &sheet, int row, int column) { return cellNumber(sheet, row, column); }

QString faultMessage(const QString &kind, int row)
{
    return kind + QString::number(row) + QStringLiteral("中有错误存在,未统计!");
}

class Export {
public:
    explicit Export(fx::db::Connection &db) : m_db(db) {}

    // A counted page of scopes 0 to 2: begins a list, or continues the current one.
    void page(Worksheet &sheet, int top)
    {
        if (!m_begun) {
            m_begun = true;
            header(sheet, top);
        } else if (windowNumber(sheet, top) != m_window || !m_headed) {
            handOver();
            if (m_id == 32767)
                throw fx::VbError::standard(6);
            ++m_id;
            header(sheet, top);
        }
        rows(sheet, top);
    }

    // A page of scopes 0 to 2 whose frame is off is not read, but it places
    // the lists as any page does: a counted one of another window number ends
    // the current list, and the next page read begins a list of its own.
    void passedOver(Worksheet &sheet, int top)
    {
        if (!pageCounts(sheet, top) || (m_headed && windowNumber(sheet, top) == m_window))
            return;
        handOver();
        m_window = windowNumber(sheet, top);
        m_headed = false;
    }

    // Scope 3: the list from the active cell's page downwards, ID 1, its
    // header from its first page whose frame stands. False when the active
    // cell's page has no window number.
    bool list(Worksheet &sheet, int first)
    {
        if (offGrid(sheet, first))
            return false;
        const QString number = windowNumber(sheet, first);
        if (number.isEmpty()) {
            framed(sheet, first);
            noteWalkEnd(sheet, first);
            return false;
        }
        // Column A is not looked at: the list runs while the window number does.
        bool begun = false;
        int top = first;
        for (; windowNumber(sheet, top) == number; top = checkedRow(top + kPageRows)) {
            if (!framed(sheet, top))
                continue;
            if (!begun)
                header(sheet, top);
            begun = true;
            if (pageCounts(sheet, top))
                rows(sheet, top);
        }
        noteWalkEnd(sheet, top);
        handOver();
        return true;
    }

    // The list's messages go into the export's error text as one block.
    void handOver()
    {
        if (m_messages.isEmpty())
            return;
        appendErrorLine(state().errors.ysErr,
                        QStringLiteral("窗号") + m_window + QStringLiteral("存在以下错误:") + m_messages, kCrLf);
        m_messages.clear();
    }

    // Rows whose cells this run turned red.
    int marked() const { return m_marked; }

private:
    void header(Worksheet &sheet, int top)
    {
        const int second = checkedRow(top + 1);
        m_window = itemText(sheet, second, colG);
        m_headed = true;
        const QString series = itemText(sheet, top, colF);
        const double frame = numberAt(sheet, second, colT);
        const double opening = numberAt(sheet, second, colS);
        if (series.isEmpty())
            m_messages += QStringLiteral("系列为空!");
        if (frame == 0)
            m_messages += QStringLiteral("铝框面积为空!");
        if (opening == 0)
            m_messages += QStringLiteral("洞口面积为空!");
        m_db.execute(QStringLiteral("INSERT INTO MjTemp (ID,门窗系列,窗号,框面积,洞口面积) VALUES(?,?,?,?,?)"),
                     {m_id, series, m_window, frame, opening});
    }

    void rows(Worksheet &sheet, int top)
    {
        forEachProfileRow(sheet, top, [&](int r, bool faulty) {
            if (faulty)
                return void(m_messages += faultMessage(QStringLiteral("铝材,行:"), r));
            const double length = numberAt(sheet, r, colQ) * numberAt(sheet, r, colP) / 1000;
            m_db.execute(QStringLiteral("INSERT INTO LcTemp (ID,代号,长度) VALUES(?,?,?)"),
                         {m_id, itemText(sheet, r, colO), length});
            markRed(sheet, r, colN, colR);
            ++m_marked;
        });
        forEachGlassRow(sheet, top, [&](int r, bool faulty) {
            // A glass row's fault names glass (the hardware label was given to both).
            if (faulty)
                return void(m_messages += faultMessage(QStringLiteral("玻璃,行:"), r));
            const double area = numberAt(sheet, r, colI) * numberAt(sheet, r, colH) * numberAt(sheet, r, colJ) / 1000000;
            m_db.execute(QStringLiteral("INSERT INTO BlTemp (ID,名称,面积) VALUES(?,?,?)"),
                         {m_id, itemText(sheet, r, colK), area});
            markRed(sheet, r, colH, colK);
            ++m_marked;
        });
        forEachHardwareSlot(sheet, top, [&](const HardwareSlot &s, bool faulty) {
            if (faulty)
                return void(m_messages += faultMessage(QStringLiteral("配件,行:"), s.row));
            m_db.execute(QStringLiteral("INSERT INTO PjTemp (ID,名称,规格,数量,技术要求) VALUES(?,?,?,?,?)"),
                         {m_id, itemText(sheet, s.row, s.nameColumn), itemText(sheet, s.row, s.codeColumn()),
                          numberAt(sheet, s.row, s.quantityColumn()), itemText(sheet, s.row, s.requirementColumn())});
            markRed(sheet, s.row, s.nameColumn, s.requirementColumn());
            ++m_marked;
        });
    }

    fx::db::Connection &m_db;
    int m_id = 1;
    bool m_begun = false;
    QString m_window;
    bool m_headed = false;   // m_window's list has its MjTemp row
    QString m_messages;
    int m_marked = 0;
};

// A quotation workspace that has the tables' content loaded is asked about
// before the export replaces it (held: its lines): No leaves the tables as
// they are, and the run's final message says the export did not run.
bool replacingHeldTablesAllowed(const QString &held)
{
    if (fx::ui().messageBox(QStringLiteral("报价数据表中的数据正由报价程序打开着:\n%1\n"
                                           "报价数据导出将替换这些数据,那个程序随后不能再保存或计算它打开的任务,须重新打开。\n"
                                           "是否继续导出?")
                                .arg(held),
                            kSystemTitle, fx::MsgButtons::YesNo, fx::MsgIcon::Question, fx::MsgDefault::Second)
        == fx::MsgAnswer::Yes)
        return true;
    noteRolledBack(state().errors.ysErr,
                   QStringLiteral("报价数据导出没有进行:报价数据表中的数据正由报价程序打开着(%1),按您的选择没有替换,"
                                  "报价数据表保持原来的内容。")
                       .arg(held.split(QLatin1Char('\n')).join(QStringLiteral(";"))));
    return false;
}

// The workbooks the export of the scope reads, by their full names: every
// open workbook for scope 0, else the workbook the run started in.
QStringList exportedWorkbooks(const WalkStart &start, qint16 scope)
{
    QStringList books;
    if (scope == 0 && start.app) {
        Workbooks *open = start.app->workbooks();
        for (int w = 1; w <= open->count(); ++w)
            books << open->item(w)->fullName();
    } else if (start.book) {
        books << start.book->fullName();
    }
    return books;
}

} // namespace

void ExportQuotationData(qint16 scope)
{
    std::optional<fx::db::Connection> db;
    std::optional<Export> job;
    try {
        Application &app = storedApplication();
        const WalkStart start = WalkStart::remember(app);
        db = fx::db::Connection::open(fx::joinPath(state().pt, QStringLiteral("\\mdb")), QStringLiteral("newdb.mdb"));
        state().errors.ysErr.clear();
        fx::db::createHandOverTables(*db);
        // One transaction for the job, under the database's write lock taken
        // after the question and checked to find the content still as asked
        // about: one write to disk at the end, and an error leaves the
        // hand-over tables as they were before the run. Declined, nothing is
        // replaced and the run's closing message says so.
        fx::db::replaceHandOverGuarded(*db, replacingHeldTablesAllowed, [&] {
            for (const char *table : {"LcTemp", "BlTemp", "PjTemp", "MjTemp"})
                db->execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
            // The tables now hold this export: a quotation workspace that had
            // loaded their earlier content finds that out before it saves or prices.
            fx::db::markHandOverReplaced(*db, start.book ? QStringLiteral("报价数据导出(工作簿“%1”)").arg(start.book->name())
                                                         : QStringLiteral("报价数据导出"));
            // Beside the tables: which workbooks and when, for the windows
            // that show or price this content.
            fx::db::recordHandOverExport(*db, exportedWorkbooks(start, scope));
            job.emplace(*db);
            if (scope == 3) {
                if (selectStartSheet(start))
                    job->list(*start.sheet, PageTopRow(start.activeRow));
            } else {
                forEachSheet(start, scope, [&](Worksheet &sheet) {
                    walkSheetPages(
                        sheet, RowLimit::SixteenBit,
                        [&](int top) {
                            if (pageCounts(sheet, top)) {
                                reportPage(sheet, top);
                                job->page(sheet, top);
                            }
                        },
                        [&](int top) { job->passedOver(sheet, top); });
                    job->handOver();
                });
            }
        });
        db->close();
    } catch (const std::exception &caught) {
        // The faults found in the list the error interrupted stay reported.
        if (job)
            job->handOver();
        if (db && db->isOpen())
            db->rollback();
        // A lock another program kept past the wait names the quotation
        // programs that have the tables open (not "database is locked").
        std::optional<fx::db::BusyError> busy;
        if (const auto *b = dynamic_cast<const fx::db::BusyError *>(&caught); b && db && db->isOpen())
            busy = fx::db::handOverBusyError(*db, QStringLiteral("报价数据导出"), *b);
        const std::exception &e = busy ? *busy : caught;
        if (db && db->isOpen())
            db->close();
        // Told once, in the run's closing message, with what was kept: the
        // run ends with it in any case.
        const QString description = jobErrorDescription(e);
        recordJobError(e);
        // Red cells are explained only when this run marked some.
        const bool marked = job && job->marked() > 0;
        if (busy)
            noteRolledBack(state().errors.ysErr,
                           description + (marked ? QStringLiteral("本次标红的单元格没有导出。") : QString()));
        else
            noteRolledBack(state().errors.ysErr,
                           QStringLiteral("报价数据导出因错误中止(当前错误:%1),报价数据表保持运行前的内容%2。")
                               .arg(description, marked ? QStringLiteral(":本次标红的单元格没有导出")
                                                        : QStringLiteral(",没有导出任何数据")));
    }
}

} // namespace fenwright
