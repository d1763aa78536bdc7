#pragma once
// The accumulating job error texts of a control-panel run and the error
// log "log.txt" written from them.
#include <QString>
#include <QStringList>

namespace fenwright {

struct JobErrorTexts {
    QString lcErr;   // profile statistics
    QString blErr;   // glass statistics
    QString pjErr;   // hardware statistics
    QString chlcErr; // per-window profile statistics
    QString chblErr; // per-window glass statistics
    QString chpjErr; // per-window hardware statistics
    QString slsrErr; // window quantity entry
    QString gsErr;   // page format check
    QString ysErr;   // quotation data export
    QString dyErr;   // per-window drawing sheet (pictures that could not be carried, a job that stopped)
    QString wtErr;   // profile weights: rows whose code has no weight in the price list
    QString fyErr;   // pages whose frame is off and page walks that ended at a page without the marker while cutting lists followed
    // The places of fyErr, each with the jobs (by the panel's captions) that
    // passed over the page or whose walk ended there; fyErr holds one line a place.
    struct PagingFaultNote {
        QString place;    // workbook, sheet, row and why
        QString ending;   // what the jobs did not read there
        QStringList jobs;
    };
    QList<PagingFaultNote> pagingFaults;
    // Jobs an error ended after their tables were put back as they were: the
    // note stands in the job's text (so in the log) and in the run's final message.
    QStringList rolledBack;
    // Further lines of the run's final message (after the notes above).
    QStringList notes;
    // The errors jobs trapped, in order: the run tells by them that a job did
    // not end as it should, and its final message tells each once.
    QStringList trappedErrors;
    // The material collection was rolled back: the scratch tables hold an
    // earlier run's rows, so no summary is built from them.
    bool collectionRolledBack = false;

    // A job did not read there what ending says ("没有读取这页下料单!"), at
    // the place told; the same place again adds the job to its line.
    void notePagingFault(const QString &place, const QString &ending, const QString &job);
    // The lines of fyErr.
    QStringList pagingFaultLines() const;
    // Those a closing message shows: the first places, then how many more
    // stand in log.txt.
    QStringList shownPagingFaultLines() const;

    void clear();
    bool any() const;
    // The log's text: for each non-empty text, in log order, its heading and
    // CR LF, then the text and CR LF.
    QString logText() const;
};

// Line joiners of the texts.
inline const QString kCr = QStringLiteral("\r");
inline const QString kCrLf = QStringLiteral("\r\n");

// Appends one line to an error text: the line alone when the text is empty,
// else the joiner and the line.
void appendErrorLine(QString &text, const QString &line, const QString &joiner);

// The statistics jobs' fault sentence.
QString statisticsFaultLine(const QString &workbook, const QString &sheet, long row);

// The log headings in log order.
QStringList errorLogHeadings();

// installFolder's "log.txt".
QString errorLogPath(const QString &installFolder);
// Replaces installFolder's log.txt whole with the text (code page 936) and
// keeps the text as this program's own log, the one its error-report viewer
// shows: another program's run on the same install folder may replace
// log.txt before the viewer opens. An empty text when it is written, else
// which file and why not ("无法写入文件“…”：磁盘已满。…"); the earlier log
// then stays whole and this program's own log is unchanged.
QString publishErrorLog(const QString &installFolder, const QString &text);
// The control panel's log from its texts, through publishErrorLog.
QString writeErrorLog(const QString &installFolder, const JobErrorTexts &texts);

} // namespace fenwright
