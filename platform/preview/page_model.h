#pragma once
// The page model of the print-preview component: pages of a set size with
// texts and lines placed in inches from the page's top left corner, y
// downward. The programs lay their plans and quotations out on it through the
// same members the component offers (Cls, Pages with Clear / ScaleMode /
// Width / Height / PaperSize / Add / Count / Item, a page's SetFont, DrawText
// and DrawLine); rendering, printing and PDF output live in render.h and the
// window in preview_widget.h, so a layout can be built and checked without
// any window.
#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

namespace fx::preview {

// Alignment codes of DrawText (the eighth argument).
enum Align : int {
    AlignFooter = 1,   // right edge of the box, vertically centred: page numbers
    AlignCentre = 3,   // centred in the box
    AlignLeft = 4,     // from the box's left edge, vertically centred
    AlignCorner = 6,   // the text, after turning, starts at the box's top left corner
};

// A font as the programs ask for it: the Windows face name, the size in
// points, bold, and the text angle in degrees (counter-clockwise, so -90
// turns the text to run downward).
struct Font {
    QString face = QStringLiteral("宋体");
    double size = 9;
    bool bold = false;
    double angle = 0;
    bool operator==(const Font &) const = default;
};

struct TextItem {
    QString text;
    double x = 0, y = 0, width = 0, height = 0; // the box, inches
    Font font;
    int align = 0;
    unsigned rgb = 0;        // text colour 0xRRGGBB
    bool clip = false;       // drawn only inside its box (a cell's text)
    bool italic = false;
    bool fromTop = false;    // codes 3 and 4: the line starts at the box's top, not in its middle
};

// Pen styles of a LineItem.
enum LineDash : int { DashSolid = 0, DashDashed, DashDotted, DashDashDot, DashDashDotDot };

struct LineItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // inches
    double weight = 0;       // points; 0 the component's fine line
    unsigned rgb = 0;        // 0xRRGGBB
    int dash = DashSolid;
};

// A filled rectangle without outline (a cell's fill).
struct RectItem {
    double x = 0, y = 0, width = 0, height = 0; // inches
    unsigned rgb = 0xFFFFFF;
};

// An image stretched into a box; source is the part of the image shown
// (pixels; empty for the whole image).
struct PictureItem {
    double x = 0, y = 0, width = 0, height = 0; // inches
    QImage image;
    QRectF source;
};

using Item = std::variant<TextItem, LineItem, RectItem, PictureItem>;

class Pages;

class Page {
public:
    double width() const { return m_width; }    // inches
    double height() const { return m_height; }  // inches
    int paperSize() const { return m_paperSize; }

    // SetFont(face, size[, bold][, angle]): the font of the texts drawn next
    // on this page; pages added later start with the font set last.
    void setFont(const QString &face, double size, bool bold = false, double angle = 0);
    const Font &font() const { return m_font; }
    // DrawText(text, x, y, width, height, align): the text in the box whose
    // top left corner is (x, y), in the current font.
    void drawText(const QString &text, double x, double y, double width, double height, int align);
    void drawLine(double x1, double y1, double x2, double y2);
    // Any item as it is (fills, pictures, coloured or heavy lines, clipped texts).
    void addItem(Item item) { m_items.push_back(std::move(item)); }

    const std::vector<Item> &items() const { return m_items; }
    bool isEmpty() const { return m_items.empty(); }
    void clearDrawing() { m_items.clear(); }

    // Convenience for tests and tools: the texts in drawing order.
    std::vector<TextItem> texts() const;
    std::vector<LineItem> lines() const;

private:
    friend class Pages;
    Page(Pages *owner, double w, double h, int paper, const Font &font)
        : m_owner(owner), m_width(w), m_height(h), m_paperSize(paper), m_font(font) {}
    Pages *m_owner;
    double m_width, m_height;
    int m_paperSize;
    Font m_font;
    std::vector<Item> m_items;
};

// The page collection. ScaleMode, Width, Height and PaperSize apply to pages
// added afterwards; Add appends a page that becomes the active page.
class Pages {
public:
    Pages() = default;
    Pages(const Pages &) = delete;
    Pages &operator=(const Pages &) = delete;

    void clear();
    // Only scale mode 5 (inches) is defined; positions are always inches.
    void setScaleMode(int mode) { m_scaleMode = mode; }
    int scaleMode() const { return m_scaleMode; }
    void setWidth(double inches) { m_width = inches; }
    void setHeight(double inches) { m_height = inches; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    // A paper-size code kept with each page (9 asks for A4 paper when printing).
    void setPaperSize(int code) { m_paperSize = code; }
    int paperSize() const { return m_paperSize; }

    Page &add();
    int count() const { return int(m_pages.size()); }
    // Page i, counted from 1; out of range throws VbError 9 (subscript out of range).
    Page &item(int i);
    const Page &item(int i) const;
    // The page added last; VbError 91 when there is none.
    Page &activePage();

    // Codes 3 and 4 set texts drawn afterwards from the top of their box
    // instead of centring them in its height: for tables whose rules run
    // inside the boxes (the quotation's rows).
    void setTextFromBoxTop(bool fromTop) { m_textFromTop = fromTop; }
    bool textFromBoxTop() const { return m_textFromTop; }

    // Removes empty pages at the end, keeping at least the first page, so
    // that a layout whose last advance opened a page prints no blank sheet.
    void removeTrailingEmpty();

private:
    friend class Page;
    int m_scaleMode = 5;
    double m_width = 8.5, m_height = 11;
    int m_paperSize = 0;
    bool m_textFromTop = false;
    Font m_lastFont;
    std::vector<std::unique_ptr<Page>> m_pages;
};

// The document the component shows: Cls clears the drawing of every page;
// the pages themselves go with Pages().Clear().
class Document {
public:
    Pages &pages() { return m_pages; }
    const Pages &pages() const { return m_pages; }
    void cls();

    // Where Save As PDF offers to put the pages: a folder and a file name
    // without extension (the document's name), set by the program that lays
    // the pages out. Characters no file name may hold become "_".
    void setSaveSuggestion(const QString &folder, const QString &name);
    QString saveFolder() const { return m_saveFolder; }
    QString saveName() const { return m_saveName; }

private:
    Pages m_pages;
    QString m_saveFolder, m_saveName;
};

// The page footer of the suite's plans and quotations: on every page, in
// 宋体 9, "共" & count & "页,第" & i & "页    " in the box x 0.6, y 10.5,
// 7.3 x 0.3 inches, set against the box's right edge (code 1). The count is
// taken once, so every page names the final number of pages.
void numberPages(Pages &pages);

} // namespace fx::preview
