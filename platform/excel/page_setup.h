#pragma once
// Worksheet.PageSetup: margins in points, orientation, paper size, scaling
// (Zoom or FitToPagesWide/Tall), the print area, print titles, headers and
// footers, kept with the sheet and stored in .xlsx as <pageMargins>,
// <pageSetup>, <headerFooter> and the defined names _xlnm.Print_Area and
// _xlnm.Print_Titles. Manual page breaks (Worksheet::hPageBreaks /
// vPageBreaks) are kept here too and stored as <rowBreaks> / <colBreaks>.
//
//   PageSetup ps = sheet->pageSetup();
//   ps.setLeftMargin(28); ps.setOrientation(xlLandscape);
//   ps.setPrintArea("$A$1:$R$34");
//   ps.setZoom(false); ps.setFitToPagesWide(1); ps.setFitToPagesTall(false);
//   ps.setPrintTitleRows("$1:$2");
//   ps.setLeftHeader("第&P页，共&N页");
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <set>

namespace fx::excel {

class Worksheet;

enum XlPageOrientation { xlPortrait = 1, xlLandscape = 2 };
enum XlPaperSize { xlPaperLetter = 1, xlPaperA3 = 8, xlPaperA4 = 9 };

struct PageSetupData {
    double leftMargin = 0.7 * 72, rightMargin = 0.7 * 72, topMargin = 0.75 * 72, bottomMargin = 0.75 * 72;
    double headerMargin = 0.3 * 72, footerMargin = 0.3 * 72;
    int orientation = xlPortrait;
    int paperSize = xlPaperA4;
    int zoom = 100;                    // 10..400; 0 when the page is fitted (Zoom = False)
    int fitWide = 1, fitTall = 1;      // 0 for False (as many pages as it takes)
    QString printArea;                 // absolute address without the sheet, "" when none
    QList<QPair<QString, QString>> otherSetupAttributes; // attributes of <pageSetup> the engine does not model (r:id, dpi ...)
    QString printTitleRows;            // "$1:$2", "" when none
    QString printTitleColumns;         // "$A:$B", "" when none
    // Header and footer sections with their codes (&P, &N, &"font,style" ...).
    QString leftHeader, centerHeader, rightHeader, leftFooter, centerFooter, rightFooter;
    QString headerFooterAttributes;    // raw attributes of <headerFooter> (differentFirst ...)
    QString headerFooterOther;         // raw even and first page headers and footers, kept as read
    std::set<int> rowBreaks;           // manual page breaks: a new page starts at these rows
    std::set<int> columnBreaks;        // ... and at these columns
};

class PageSetup {
public:
    explicit PageSetup(Worksheet *sheet) : m_sheet(sheet) {}
    double leftMargin() const { return d().leftMargin; }
    double rightMargin() const { return d().rightMargin; }
    double topMargin() const { return d().topMargin; }
    double bottomMargin() const { return d().bottomMargin; }
    double headerMargin() const { return d().headerMargin; }
    double footerMargin() const { return d().footerMargin; }
    void setLeftMargin(double v) { setMargin(d().leftMargin, v); }
    void setRightMargin(double v) { setMargin(d().rightMargin, v); }
    void setTopMargin(double v) { setMargin(d().topMargin, v); }
    void setBottomMargin(double v) { setMargin(d().bottomMargin, v); }
    void setHeaderMargin(double v) { setMargin(d().headerMargin, v); }
    void setFooterMargin(double v) { setMargin(d().footerMargin, v); }
    int orientation() const { return d().orientation; }
    void setOrientation(int o);                 // xlPortrait / xlLandscape, else 1004
    int paperSize() const { return d().paperSize; }
    void setPaperSize(int size);
    QVariant zoom() const;                      // a percentage, or false when fitted to pages
    void setZoom(const QVariant &v);            // 10..400 or false
    QVariant fitToPagesWide() const;            // a count, or false
    QVariant fitToPagesTall() const;
    void setFitToPagesWide(const QVariant &v);
    void setFitToPagesTall(const QVariant &v);
    // The print area as an absolute address ("$A$1:$R$34"), empty when none; setting "" removes it.
    QString printArea() const;
    void setPrintArea(const QString &address);
    // Rows / columns printed on every page ("$1:$2", "$A:$A"); "" removes them.
    QString printTitleRows() const { return d().printTitleRows; }
    QString printTitleColumns() const { return d().printTitleColumns; }
    void setPrintTitleRows(const QString &address);
    void setPrintTitleColumns(const QString &address);
    QString leftHeader() const { return d().leftHeader; }
    QString centerHeader() const { return d().centerHeader; }
    QString rightHeader() const { return d().rightHeader; }
    QString leftFooter() const { return d().leftFooter; }
    QString centerFooter() const { return d().centerFooter; }
    QString rightFooter() const { return d().rightFooter; }
    void setLeftHeader(const QString &t) { setText(d().leftHeader, t); }
    void setCenterHeader(const QString &t) { setText(d().centerHeader, t); }
    void setRightHeader(const QString &t) { setText(d().rightHeader, t); }
    void setLeftFooter(const QString &t) { setText(d().leftFooter, t); }
    void setCenterFooter(const QString &t) { setText(d().centerFooter, t); }
    void setRightFooter(const QString &t) { setText(d().rightFooter, t); }

private:
    PageSetupData &d() const;
    void setMargin(double &field, double v);
    void setText(QString &field, const QString &t);
    Worksheet *m_sheet;
};

// Worksheet.HPageBreaks / VPageBreaks: the manual page breaks, in order.
//   sheet->hPageBreaks().add(sheet->range("A35"));   // a new page starts at row 35
class PageBreaks {
public:
    PageBreaks(Worksheet *sheet, bool rows) : m_sheet(sheet), m_rows(rows) {}
    int count() const;
    // The row (or column) that starts a new page, break i counted from 1; 9 beyond.
    int location(int index) const;
    // Add(Before): a break before the range's first row (column); 1004 at row (column) 1.
    void add(const class Range &before);
    void remove(int index);                     // PageBreak.Delete
private:
    std::set<int> &set() const;
    Worksheet *m_sheet;
    bool m_rows;
};

// A header or footer text of the file (&L…&C…&R…) cut into its sections, and back.
void splitHeaderFooter(const QString &text, QString &left, QString &center, QString &right);
QString joinHeaderFooter(const QString &left, const QString &center, const QString &right);

} // namespace fx::excel
