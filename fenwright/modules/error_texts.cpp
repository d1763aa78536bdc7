#include "error_texts.h"

#include "common/gbk.h"
#include "common/paths.h"
#include "common/vb.h"

#include <QFile>
#include <algorithm>
#include <iterator>

namespace fenwright {

void JobErrorTexts::clear() { *this = JobErrorTexts(); }

bool JobErrorTexts::any() const
{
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
    const QString *texts[] = {&lcErr, &blErr, &pjErr, &chlcErr, &chblErr, &chpjErr, &slsrErr, &gsErr, &ysErr, &dyErr, &wtErr, &fyErr};
    QString out;
    for (int i = 0; i < int(std::size(texts)); ++i) {
        if (texts[i]->isEmpty())
            continue;
        out += headings.at(i) + kCrLf + *texts[i] + kCrLf;
    }
    return out;
}

void JobErrorTexts::noteStoppedWalk(const QString &place, int row, const QString &job)
{
    auto known = std::find_if(stoppedWalks.begin(), stoppedWalks.end(),
                              [&](const StoppedWalkNote &n) { return n.place == place; });
    if (known == stoppedWalks.end())
        stoppedWalks.append(StoppedWalkNote{place, row, {job}});
    else if (!known->jobs.contains(job))
        known->jobs << job;
    fyErr = stoppedWalkLines().join(kCrLf);
}

QStringList JobErrorTexts::stoppedWalkLines() const
{
    QStringList lines;
    for (const StoppedWalkNote &n : stoppedWalks)
        lines << n.place + QStringLiteral(":") + n.jobs.join(QStringLiteral("、"))
                     + QStringLiteral("没有读到第%1行以后的下料单!").arg(n.row);
    return lines;
}

void appendErrorLine(QString &text, const QString &line, const QString &joiner)
{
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

QString writeErrorLog(const QString &installFolder, const JobErrorTexts &texts)
{
    QString error;
    fx::writeFileAtomic(errorLogPath(installFolder), fx::toGbk(texts.logText()), &error);
    return error;
}

} // namespace fenwright
