#pragma once
// Worksheet.PageSetup: margins in points, orientation, paper size, scaling
// (Zoom or FitToPagesWide/Tall) and the print area, kept with the sheet and
// stored in .xlsx as <pageMargins>, <pageSetup> and the defined name
// _xlnm.Print_Area.
//
//   PageSetup ps = sheet->pageSetup();
//   ps.setLeftMargin(28); ps.setOrientation(xlLandscape);
//   ps.setPrintArea("$A$1:$R$34");
//   ps.setZoom(false); ps.setFitToPagesWide(1); ps.setFitToPagesTall(false);
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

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

private:
    PageSetupData &d() const;
    void setMargin(double &field, double v);
    Worksheet *m_sheet;
};

} // namespace fx::excel
