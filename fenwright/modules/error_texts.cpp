/*
 * Holds the per-job error texts of a run and turns them into log.txt. logText pairs each non-empty
 * text with its heading by position. Paging faults are merged by place into fyErr. publishErrorLog
 * writes the file and keeps the text as ownLog only when the write succeeds.
 */
#include "error_texts.h"
#include "shared_state.h"

#include "common/gbk.h"
#include "common/paths.h"
#include "common/vb.h"
#include "fenwright/workbook_tools/page_grid.h"

#include <QFile>
#include <algorithm>
#include <iterator>

namespace fenwright {

void JobErrorTexts::clear() { *this = JobErrorTexts(); }

bool JobErrorTexts::any() const
{
    // Only the twelve job texts count; rolledBack, notes or trappedErrors alone do not make any()
    // true.
    for (const QString *t : {&lcErr, &blErr, &pjErr, &chlcErr, &chblErr, &chpjErr, &slsrErr, &gsErr, &ysErr, &dyErr, &wtErr, &fyErr})
        if (!t->isEmpty())
            return true;
    return false;
}

QStringList errorLogHeadings()
{
    return {QStringLiteral("主材统计错误:"),   QStringLiteral("玻璃统计错误:"),
            QStringLiteral("配件统计错误:"),   QStringLiteral("窗号铝材统计错误:"),
            QStringLiteral("窗号玻璃统计错误:"), QStringLiteral("窗号配件统计错误:"),
            QStringLiteral("数量输入错误:"),   QStringLiteral("格式检查存在以下错误:"),
            QStringLiteral("报价数据导出存在以下错误:"), QStringLiteral("窗号大样统计错误:"),
            QStringLiteral("主材线重检索错误:"), QStringLiteral("下料单分页错误:")};
}

QString JobErrorTexts::logText() const
{
    const QStringList headings = errorLogHeadings();
    // This order must match errorLogHeadings index for index, or a text gets the wrong heading.
    const QString *texts[] = {&lcErr, &blErr, &pjErr, &chlcErr, &chblErr, &chpjErr, &slsrErr, &gsErr, &ysErr, &dyErr, &wtErr, &fyErr};
    QString out;
    for (int i = 0; i < int(std::size(texts)); ++i) {
        if (texts[i]->isEmpty())
            continue;
        out += headings.at(i) + kCrLf + *texts[i] + kCrLf;
    }
    return out;
}

void JobErrorTexts::notePagingFault(const QString &place, const QString &ending, const QString &job)
{
    auto known = std::find_if(pagingFaults.begin(), pagingFaults.end(),
                              [&](const PagingFaultNote &n) { return n.place == place; });
    // A new place adds a line. A known place only adds the job, once, and keeps its first ending.
    if (known == pagingFaults.end())
        pagingFaults.append(PagingFaultNote{place, ending, {job}});
    else if (!known->jobs.contains(job))
        known->jobs << job;
    // fyErr is rebuilt whole from the notes, one line per place.
    fyErr = pagingFaultLines().join(kCrLf);
}

QStringList JobErrorTexts::pagingFaultLines() const
{
    QStringList lines;
    for (const PagingFaultNote &n : pagingFaults)
        lines << n.place + QStringLiteral(":") + n.jobs.join(QStringLiteral("、")) + n.ending;
    return lines;
}

QStringList JobErrorTexts::shownPagingFaultLines() const
{
    return pages::shownPlaces(pagingFaultLines(), QStringLiteral("……另有%1处下料单分页错误,见错误日志log.txt。"));
}

void appendErrorLine(QString &text, const QString &line, const QString &joiner)
{
    // For example, an empty text plus line x gives x, while text a plus x with joiner CR LF gives
    // a, CR LF, x.
    if (text.isEmpty())
        text = line;
    else
        text += joiner + line;
}

QString statisticsFaultLine(const QString &workbook, const QString &sheet, long row)
{
    return QStringLiteral("文件:") + workbook + QStringLiteral("中,工作表:") + sheet + QStringLiteral("中,行:")
        + QString::number(row) + QStringLiteral("中有错误存在,未统计!");
}

QString errorLogPath(const QString &installFolder) { return fx::joinPath(installFolder, QStringLiteral("\\log.txt")); }

QString publishErrorLog(const QString &installFolder, const QString &text)
{
    QString error;
    // A failed write leaves ownLog as it was and returns the reason.
    if (fx::writeFileAtomic(errorLogPath(installFolder), fx::toGbk(text), &error))
        state().ownLog = text;
    return error;
}

QString writeErrorLog(const QString &installFolder, const JobErrorTexts &texts)
{
    return publishErrorLog(installFolder, texts.logText());
}

} // namespace fenwright
