#pragma once
// Printing worksheets: the pages of a sheet laid out through its page setup
// (print area or the cells in use, paper, orientation, margins, zoom or fit
// to pages, print titles, headers and footers, manual page breaks) as pages
// of the print-preview page model, and the printer they go to.
//
//   fx::preview::Document doc;
//   int pages = fx::excel::layoutSheets({sheet}, doc);   // one job
//   app->printTarget()->print(doc, book->name(), 1, true);
//
// Worksheet::printOut / printPreview and Workbook::printOut do both. The
// application's printer is the system's current printer unless another
// target is installed (the shell's script sends jobs to PDF files).
#include "platform/preview/page_model.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

namespace fx::excel {

class Worksheet;

// The paper of a size code in points, portrait (A4 for codes it does not know).
QSizeF paperSizePoints(int paperCode);

// Lays out the pages of the sheets, in order, as one print job: page numbers
// (&P) run on across the sheets and &N counts the job's pages. Chart sheets
// and sheets with nothing to print give no page, nor does a page on which
// nothing of its sheet stands (blank cells only). Returns the number of pages added.
// With from / to (page numbers of the job, 0 for no limit) only those pages are added.
int layoutSheets(const QList<Worksheet *> &sheets, preview::Document &doc, int from = 0, int to = 0);

// PrintOut of sheets as one job on their application's printer: the pages
// from..to (0 for all), or a preview first. A job without pages prints nothing.
// Returns the number of pages sent.
int printSheets(const QList<Worksheet *> &sheets, int from, int to, int copies, bool preview, bool collate);

// The height of a sheet, in its points, that one printed page holds: the
// paper in its orientation less the top and bottom margins, at the page
// setup's zoom (100 % when fitted to pages), print titles not counted.
double pageRoomHeight(const Worksheet &sheet);

// The print preview's Save As PDF for a workbook's pages: the application's
// output folder (else the workbook's own folder) and the workbook's name.
void suggestSaving(preview::Document &doc, const class Workbook &book);

// The header or footer section text with its codes resolved for one page:
// runs of text with their fonts, as they are drawn.
struct HeaderRun {
    QString text;
    preview::Font font;
    bool italic = false;
};
struct HeaderContext {
    int page = 1, pages = 1;
    QString sheetName, fileName, folder;
    preview::Font font;             // the workbook's standard font
};
QList<HeaderRun> headerRuns(const QString &section, const HeaderContext &context);

// A range as a picture at 96 dots per inch (cells, borders, shapes over them;
// light gridlines when asked), for CopyPicture. 1004 for a range too large.
QImage renderRangeImage(const class Range &range, bool gridlines);
// A shape as a picture: a picture's own pixels (cropped), a drawn shape at 96 dots per inch.
QImage shapeImage(const class Shape &shape);
// Puts a picture of the given size in points on the application's clipboard and the desktop's.
void copyPictureToClipboard(Worksheet *sheet, const QImage &image, double widthPoints, double heightPoints);

// Where print jobs go. Errors (no printer, a file that cannot be written)
// raise fx::VbError 1004.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    // One print job of every page of doc.
    virtual void print(const preview::Document &doc, const QString &jobName, int copies, bool collate) = 0;
    // Print preview of doc: shows the pages; printing from there sends the job
    // to this target. True when the user printed.
    virtual bool preview(const preview::Document &doc, const QString &jobName);
};

// The system's current printer; the preview in a window of its own.
class SystemPrintTarget : public PrintTarget {
public:
    void print(const preview::Document &doc, const QString &jobName, int copies, bool collate) override;
};

// Jobs as PDF files: the first job writes FILE; when a second job comes the
// first becomes FILE1 (the job number before the extension) and the next
// ones FILE2, FILE3 ... A file handed out by takeJobs keeps its name: after
// the first job was taken as FILE, the next ones are FILE2, FILE3 ...
class PdfPrintTarget : public PrintTarget {
public:
    explicit PdfPrintTarget(const QString &fileName) : m_fileName(fileName) {}
    void print(const preview::Document &doc, const QString &jobName, int copies, bool collate) override;
    int jobs() const { return int(m_pages.size()); }
    // The file of job n (from 1) as it stands now.
    QString fileOfJob(int n) const;

    struct Job {
        int number;   // from 1
        QString file;
        int pages;
    };
    // The jobs written since the last call, with the files they are now;
    // those files are not renamed afterwards.
    QList<Job> takeJobs();

private:
    QString numbered(int n) const;
    QString m_fileName;
    QList<int> m_pages;        // pages of each job written
    int m_taken = 0;           // jobs handed out by takeJobs
    bool m_firstNumbered = false;
};

} // namespace fx::excel
