#include "sheet_layout.h"

#include "common/vb.h"
#include "printing/common/plan_common.h"

#include <array>
#include <cmath>

namespace plateprint {

using namespace fx::preview;

namespace {

// The page limit and row positions are single-precision inches.
constexpr float kLimit = 10.1f;
constexpr float kFirstRow = 0.4f;
const QString kFace = QStringLiteral("宋体");

double numberOr0(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

void preparePages(Document &doc)
{
    Pages &pages = doc.pages();
    doc.cls();
    pages.clear();
    pages.setScaleMode(5);
    pages.setWidth(8.5);
    pages.setHeight(11);
    pages.setPaperSize(9);
    pages.add();
}

// What the reader collects for one cutting pattern.
struct PatternSlot {
    std::vector<std::array<QString, 4>> outline; // "B" and "R" lines: four point texts
    std::vector<std::array<QString, 3>> dims;    // "T" lines: kind, anchor point, text
    QStringList texts;                           // every other line
    double scale = 0;                            // kept from the last "B" line
    float height = 0;                            // kept from the last "B" line
    void empty()
    {
        outline.clear();
        dims.clear();
        texts.clear();
    }
};

class SheetPlanDrawer {
public:
    explicit SheetPlanDrawer(Document &doc) : m_pages(doc.pages()) {}

    void header(const QString &line)
    {
        Page &page = m_pages.activePage();
        page.setFont(kFace, 11);
        page.drawText(printing::padDoubleByte(line), 0.5, m_y, 7.5, 0.25, AlignLeft);
        nextRow();
    }

    void blockLine(PatternSlot &slot, const QString &s)
    {
        const QChar first = s.isEmpty() ? QChar() : s.at(0);
        if (first == QLatin1Char('R') || first == QLatin1Char('B')) {
            const QStringList f = s.mid(1).split(QLatin1Char(';'));
            std::array<QString, 4> row;
            for (int i = 0; i < 4 && i < f.size(); ++i)
                row[size_t(i)] = f[i];
            slot.outline.push_back(row);
            if (first == QLatin1Char('B')) {
                // The board is drawn 3.5 inches long; a board without length
                // keeps the scale of the previous one.
                const float length = pointCoord(row[1], 0);
                if (length != 0) {
                    slot.scale = 3.5 / double(length);
                    slot.height = float(double(pointCoord(row[2], 1)) * slot.scale);
                }
            }
        } else if (first == QLatin1Char('T')) {
            const QStringList f = s.mid(2).split(QLatin1Char(';'));
            slot.dims.push_back({s.mid(1, 1), f.value(0), f.value(1)});
        } else {
            slot.texts << s;
        }
    }

    // Two patterns side by side (right may be empty), or the left one alone.
    void drawPatterns(const PatternSlot &left, const PatternSlot *right)
    {
        const qsizetype rows = std::max(left.texts.size(), right ? right->texts.size() : 0);
        for (qsizetype k = 0; k < rows; ++k) {
            Page &page = m_pages.activePage();
            if (k < left.texts.size()) {
                page.setFont(kFace, 11);
                page.drawText(printing::padDoubleByte(left.texts[k]), 0.6, m_y, 3.5, 0.25, AlignLeft);
            }
            if (right && k < right->texts.size()) {
                page.setFont(kFace, 11);
                page.drawText(printing::padDoubleByte(right->texts[k]), 4.6, m_y, 3.5, 0.25, AlignLeft);
            }
            nextRow();
        }
        // Room test: both figures must fit below the rows, else they start a new page.
        auto fits = [this](const PatternSlot &s) { return float(m_y + s.height) <= kLimit; };
        if (!fits(left) || (right && !fits(*right))) {
            m_pages.add();
            m_y = kFirstRow;
        }
        outline(left, 0.5);
        if (right)
            outline(*right, 4.5);
        dimensions(left, 8, 0.5, 0.5);
        if (right)
            dimensions(*right, 7, 4.5, 4.45);
        if (fits(left) && (!right || fits(*right))) {
            const float h = right ? std::max(left.height, right->height) : left.height;
            m_y = float(double(m_y) + h + 0.15);
            if (kLimit <= m_y) {
                m_pages.add();
                m_y = kFirstRow;
            }
        }
    }

private:
    void nextRow()
    {
        m_y = float(double(m_y) + 0.25);
        if (m_y > kLimit) {
            m_pages.add();
            m_y = kFirstRow;
        }
    }

    void outline(const PatternSlot &slot, double left)
    {
        Page &page = m_pages.activePage();
        auto px = [&](const QString &p) { return double(pointCoord(p, 0)) * slot.scale + left; };
        auto py = [&](const QString &p) { return std::fabs(double(pointCoord(p, 1)) * slot.scale) + m_y; };
        for (const auto &row : slot.outline)
            for (int c = 0; c < 4; ++c) {
                const QString &a = row[size_t(c)], &b = row[size_t((c + 1) % 4)];
                page.drawLine(px(a), py(a), px(b), py(b));
            }
    }

    void dimensions(const PatternSlot &slot, double size, double leftL, double leftW)
    {
        Page &page = m_pages.activePage();
        for (const auto &d : slot.dims) {
            const double X = pointCoord(d[1], 0), Y = pointCoord(d[1], 1);
            const QString &text = d[2];
            const qsizetype n = text.size();
            const double yy = std::fabs(Y * slot.scale) + m_y;
            double x, y;
            if (d[0] == QLatin1String("L")) {
                // The horizontal size, ending at the middle of the piece's top edge.
                page.setFont(kFace, size, false, 0);
                x = X * slot.scale + leftL - 0.07 * double(n);
                y = yy + 0.02;
            } else {
                // The vertical size, turned to run downward beside the left edge.
                page.setFont(kFace, size, false, -90);
                x = X * slot.scale + leftW + 0.02;
                y = yy - 0.05 * double(n);
            }
            page.drawText(text, x, y, 0.4, 0.3, AlignCorner);
        }
    }

    Pages &m_pages;
    float m_y = kFirstRow;
};

} // namespace

QString lineTag(const QString &line)
{
    if (line.size() < 2)
        return QString();
    const QChar c = line.at(1);
    switch (c.unicode()) {
    case 'T':
    case 'Q': return line.mid(1, 2);
    case 'B': return QStringLiteral("B0");
    case 'M': return QStringLiteral("M");
    case 'H': return QStringLiteral("H");
    case 'E': return QStringLiteral("E");
    default: return QString();
    }
}

float pointCoord(const QString &point, int index)
{
    const QStringList f = point.split(QLatin1Char(','));
    if (index < 0 || index >= f.size())
        return 0;
    return float(numberOr0(f[index]));
}

void layoutSheetPlan(Document &doc, const QString &path)
{
    preparePages(doc);
    QStringList lines;
    if (printing::readPlanLines(path, lines)) {
        SheetPlanDrawer drawer(doc);
        PatternSlot left, right;
        bool started = false; // set by the first "star": the header part has ended
        int stars = 0;        // 1 while the left pattern is read, 2 while the right one is
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString &s = lines[i];
            if (s == QLatin1String("star")) {
                started = true;
                ++stars;
            } else if (!started) {
                drawer.header(s);
                continue;
            } else if (s == QLatin1String("end")) {
                if (stars == 2)
                    stars = 0;
            } else {
                drawer.blockLine(stars == 1 ? left : right, s);
                continue;
            }
            if (stars == 0) {
                drawer.drawPatterns(left, &right);
                left.empty();
                right.empty();
            }
        }
        if (stars == 1)
            drawer.drawPatterns(left, nullptr);
    }
    // The last advance may have opened a page that nothing was drawn on.
    doc.pages().removeTrailingEmpty();
    numberPages(doc.pages());
}

void drawTaggedPlan(Document &doc, const QStringList &lines)
{
    Pages &pages = doc.pages();
    const float factor = 0.0055f; // inches a plan unit
    float top = kFirstRow;
    bool figureOpen = false;
    float figureHeight = 0;
    double penX = 0, penY = 0;
    int angle = 0;
    bool rightColumn = false;
    auto xPage = [&](double x) { return double(float(fx::vb::Round(0.8 + double(factor) * x, 3))); };
    auto yPage = [&](double y) { return double(float(fx::vb::Round(double(top) + double(factor) * y, 3))); };

    for (const QString &line : lines) {
        const QString tag = lineTag(line);
        const QStringList f = fx::vb::Trim(line).split(QLatin1Char(','));
        auto value = [&](int i) { return numberOr0(f.value(i)); };
        if (tag == QLatin1String("TS") || tag == QLatin1String("TE")) {
            continue;
        } else if (tag == QLatin1String("TC")) {
            rightColumn = true;
        } else if (tag == QLatin1String("B0")) {
            const double x1 = value(1), y1 = value(2), x2 = value(3), y2 = value(4);
            if (!figureOpen) {
                figureHeight = float((y2 - y1) * double(factor));
                if (double(top) + double(figureHeight) > 10.1) {
                    pages.add();
                    top = kFirstRow;
                }
                figureOpen = true;
            }
            const double X1 = xPage(x1), Y1 = yPage(y1), X2 = xPage(x2), Y2 = yPage(y2);
            Page &page = pages.activePage();
            page.drawLine(X1, Y1, X2, Y1);
            page.drawLine(X2, Y1, X2, Y2);
            page.drawLine(X2, Y2, X1, Y2);
            page.drawLine(X1, Y2, X1, Y1);
        } else if (tag == QLatin1String("Q0")) {
            angle = 0;
        } else if (tag == QLatin1String("Q1")) {
            angle = -90;
        } else if (tag == QLatin1String("M")) {
            penX = xPage(value(1));
            penY = yPage(value(2));
        } else if (tag == QLatin1String("H")) {
            Page &page = pages.activePage();
            page.setFont(kFace, 7, false, angle);
            if (angle == 0)
                page.drawText(f.value(1), penX, penY, 0.3, 0.3, AlignLeft);
            else
                page.drawText(f.value(1), penX - 0.15, penY, 0.4, 0.3, AlignCorner);
        } else if (tag == QLatin1String("E")) {
            figureOpen = false;
            top = float(double(top) + double(figureHeight));
        } else {
            const QString text = printing::padDoubleByte(line);
            if (rightColumn) {
                Page &page = pages.activePage();
                page.setFont(kFace, 11);
                page.drawText(text, 4.85, top, 3.65, 0.25, AlignLeft);
                rightColumn = false;
            } else {
                if (top > kLimit) {
                    pages.add();
                    top = kFirstRow;
                }
                top = float(double(top) + 0.25);
                Page &page = pages.activePage();
                page.setFont(kFace, 11);
                page.drawText(text, 0.6, top, 7.3, 0.25, AlignLeft);
            }
        }
    }
}

void openPlan(Document &doc, const QString &path, QString &planFile)
{
    QStringList lines;
    if (!printing::readPlanLines(path, lines)) {
        preparePages(doc);
        planFile = path;
        numberPages(doc.pages());
        return;
    }
    if (fx::vb::Trim(lines.value(0)) == QLatin1String("inside")) {
        layoutSheetPlan(doc, path);
        return;
    }
    preparePages(doc);
    planFile = path;
    if (planFile.right(3).toLower() == QLatin1String("bxt"))
        drawTaggedPlan(doc, lines);
    else
        printing::systemMessage(QStringLiteral("非法文件!请重新选择后重试!"));
    numberPages(doc.pages());
}

} // namespace plateprint
