#include "sheet_layout.h"

#include "common/vb.h"
#include "platform/preview/measure.h"
#include "printing/common/plan_common.h"

#include <array>
#include <cmath>
#include <QRectF>

#include <algorithm>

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
    std::vector<int> dimPiece;                   // per "T" line: its piece, the outline row before it; -1 none
    QStringList texts;                           // every other line
    double scale = 0;                            // kept from the last "B" line
    float height = 0;                            // kept from the last "B" line
    int lastPiece = -1;                          // the last "R" row, while no "B" follows it
    void empty()
    {
        outline.clear();
        dims.clear();
        dimPiece.clear();
        texts.clear();
        lastPiece = -1;
    }
};

// Labels laid out again keep this far inside their piece's edges and from
// each other; none is set smaller than the smallest size.
constexpr double kLabelInset = 0.02;
constexpr double kSmallestLabel = 3;

class SheetPlanDrawer {
public:
    explicit SheetPlanDrawer(Document &doc) : m_pages(doc.pages()) {}

    // A header line; a heading ("材料种类:", "下料方式:") waits for what it
    // heads, the next header line or the first pattern, so that the two
    // start a page together.
    void header(const QString &line)
    {
        placeHeading(1, 0);
        if (printing::isHeadingLine(line))
            m_heading = line;
        else
            headerRow(line);
    }

    // The heading still waiting when the file ends.
    void finish() { placeHeading(0, 0); }

    void blockLine(PatternSlot &slot, const QString &s)
    {
        const QChar first = s.isEmpty() ? QChar() : s.at(0);
        if (first == QLatin1Char('R') || first == QLatin1Char('B')) {
            const QStringList f = s.mid(1).split(QLatin1Char(';'));
            std::array<QString, 4> row;
            for (int i = 0; i < 4 && i < f.size(); ++i)
                row[size_t(i)] = f[i];
            slot.outline.push_back(row);
            slot.lastPiece = first == QLatin1Char('R') ? int(slot.outline.size()) - 1 : -1;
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
            slot.dimPiece.push_back(slot.lastPiece);
        } else {
            slot.texts << s;
        }
    }

    // Two patterns side by side (right may be empty), or the left one alone.
    void drawPatterns(const PatternSlot &left, const PatternSlot *right)
    {
        const qsizetype rows = std::max(left.texts.size(), right ? right->texts.size() : 0);
        // A pattern's heading rows stay with its drawing: when rows and
        // figures together do not fit below y but do on a page of their
        // own, they start the next page, with the header's heading above
        // them when it waits for them.
        const float figures = right ? std::max(left.height, right->height) : left.height;
        placeHeading(rows, figures);
        auto below = [&](float top) { return float(double(top) + 0.25 * double(rows) + double(figures)); };
        if (rows > 0 && m_y > kFirstRow && below(m_y) > kLimit && below(kFirstRow) <= kLimit) {
            m_pages.add();
            m_y = kFirstRow;
        }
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
    void headerRow(const QString &line)
    {
        Page &page = m_pages.activePage();
        page.setFont(kFace, 11);
        page.drawText(printing::padDoubleByte(line), 0.5, m_y, 7.5, 0.25, AlignLeft);
        nextRow();
    }

    // Draws the waiting heading, on the next page when it and what follows
    // it (rows text rows, then figures inches of drawing) do not fit below
    // y but fit a page of their own, or when what follows is longer than a
    // page and the heading would be the page's last row.
    void placeHeading(qsizetype rows, float figures)
    {
        if (m_heading.isNull())
            return;
        // Rows are drawn while y is within the limit; a figure ends within it.
        auto fitsFrom = [&](float top) {
            const double end = figures > 0 ? double(top) + 0.25 * double(1 + rows) + double(figures)
                                           : double(top) + 0.25 * double(rows);
            return float(end) <= kLimit;
        };
        const bool lastRow = float(double(m_y) + 0.25) > kLimit;
        if (m_y > kFirstRow && !fitsFrom(m_y) && (fitsFrom(kFirstRow) || lastRow)) {
            m_pages.add();
            m_y = kFirstRow;
        }
        headerRow(m_heading);
        m_heading = QString();
    }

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

    // A size text as it is drawn: its font (size and angle) and the top
    // left corner of its box (DrawText code 6).
    struct Label {
        Font font;
        double x = 0, y = 0;
        QRectF ink(const QString &text) const { return inkInches(font, text).translated(x, y); }
    };

    // The size texts of a slot's pieces: the horizontal size (L) below the
    // middle of the piece's top edge, the vertical size turned beside its
    // left edge. Where a piece is too small for them there (a label would
    // leave its piece or cover the other one), its labels are laid out again
    // inside it (relayout), so the labels of neighbouring pieces never cover
    // each other.
    void dimensions(const PatternSlot &slot, double size, double leftL, double leftW)
    {
        std::vector<Label> labels(slot.dims.size());
        for (size_t i = 0; i < slot.dims.size(); ++i) {
            const auto &d = slot.dims[i];
            const double X = pointCoord(d[1], 0), Y = pointCoord(d[1], 1);
            const qsizetype n = d[2].size();
            const double yy = std::fabs(Y * slot.scale) + m_y;
            Label &l = labels[i];
            if (d[0] == QLatin1String("L")) {
                // The horizontal size, ending at the middle of the piece's top edge.
                l.font = Font{kFace, size, false, 0};
                l.x = X * slot.scale + leftL - 0.07 * double(n);
                l.y = yy + 0.02;
            } else {
                // The vertical size, turned to run downward beside the left edge.
                l.font = Font{kFace, size, false, -90};
                l.x = X * slot.scale + leftW + 0.02;
                l.y = yy - 0.05 * double(n);
            }
        }
        // Each piece's first horizontal and first turned label.
        std::vector<int> done;
        for (size_t i = 0; i < slot.dims.size(); ++i) {
            const int r = i < slot.dimPiece.size() ? slot.dimPiece[i] : -1;
            if (r < 0 || std::find(done.begin(), done.end(), r) != done.end())
                continue;
            done.push_back(r);
            int h = -1, v = -1;
            for (size_t j = i; j < slot.dims.size(); ++j) {
                if (j >= slot.dimPiece.size() || slot.dimPiece[j] != r)
                    continue;
                int &which = slot.dims[j][0] == QLatin1String("L") ? h : v;
                if (which < 0)
                    which = int(j);
            }
            // (leftL is where the slot's figures are drawn from.)
            const QRectF piece = pieceBox(slot, r, leftL);
            auto inkOf = [&](int k) { return labels[size_t(k)].ink(slot.dims[size_t(k)][2]); };
            // The right-hand turned labels stand 0.03 further left: their
            // characters may touch the piece's edge.
            const QRectF margin = piece.adjusted(-0.01, -0.01, 0.01, 0.01);
            bool clear = true;
            for (int k : {h, v})
                clear = clear && (k < 0 || margin.contains(inkOf(k)));
            if (clear && h >= 0 && v >= 0)
                clear = !inkOf(h).intersects(inkOf(v));
            if (!clear)
                relayout(piece, h < 0 ? nullptr : &labels[size_t(h)], h < 0 ? QString() : slot.dims[size_t(h)][2],
                         v < 0 ? nullptr : &labels[size_t(v)], v < 0 ? QString() : slot.dims[size_t(v)][2]);
        }
        Page &page = m_pages.activePage();
        for (size_t i = 0; i < slot.dims.size(); ++i) {
            page.setFont(kFace, labels[i].font.size, false, labels[i].font.angle);
            page.drawText(slot.dims[i][2], labels[i].x, labels[i].y, 0.4, 0.3, AlignCorner);
        }
    }

    // The piece of outline row r on the page.
    QRectF pieceBox(const PatternSlot &slot, int r, double left) const
    {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const QString &p : slot.outline[size_t(r)]) {
            const double x = double(pointCoord(p, 0)) * slot.scale + left;
            const double y = std::fabs(double(pointCoord(p, 1)) * slot.scale) + m_y;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        return QRectF(x0, y0, x1 - x0, y1 - y0);
    }

    // The labels of one piece laid out inside it, in the way that lets both
    // be largest (up to the size asked): the horizontal one along the top
    // with the turned one below it or beside it, both horizontal one above
    // the other, or both turned side by side. A lone label goes along the
    // top or turned down the left side, whichever lets it be larger.
    static void relayout(const QRectF &piece, Label *h, const QString &hText, Label *v, const QString &vText)
    {
        const double g = kLabelInset;
        const QRectF R = piece.adjusted(g, g, -g, -g);
        const double nominal = (h ? h : v)->font.size;
        auto ink = [&](const QString &text, double angle) { return inkInches(Font{kFace, nominal, false, angle}, text); };
        // Share of the size asked at which ink of extent (along, across) fits the room.
        auto fit = [](double along, double across, double roomAlong, double roomAcross) {
            if (roomAlong <= 0 || roomAcross <= 0)
                return 0.0;
            return std::min({1.0, along > 0 ? roomAlong / along : 1.0, across > 0 ? roomAcross / across : 1.0});
        };
        const QRectF hH = h ? ink(hText, 0) : QRectF(), hT = h ? ink(hText, -90) : QRectF();
        const QRectF vH = v ? ink(vText, 0) : QRectF(), vT = v ? ink(vText, -90) : QRectF();

        // Each way: the shares of the two labels, and where their ink goes.
        struct Way {
            double fh = 1, fv = 1;
            bool hTurned = false, vTurned = true;
        };
        std::vector<Way> ways;
        if (h && v) {
            Way a; // horizontal along the top, turned below it
            a.fh = fit(hH.width(), hH.height(), R.width(), R.height() / 2);
            a.fv = fit(vT.height(), vT.width(), R.height() - hH.height() * a.fh - g, R.width());
            Way b; // turned down the left side, horizontal beside it
            b.fv = fit(vT.height(), vT.width(), R.height(), R.width() / 2);
            b.fh = fit(hH.width(), hH.height(), R.width() - vT.width() * b.fv - g, R.height());
            Way c; // both horizontal, one above the other
            c.vTurned = false;
            c.fh = fit(hH.width(), hH.height(), R.width(), (R.height() - g) / 2);
            c.fv = fit(vH.width(), vH.height(), R.width(), (R.height() - g) / 2);
            Way d; // both turned, side by side
            d.hTurned = true;
            d.fh = fit(hT.height(), hT.width(), R.height(), (R.width() - g) / 2);
            d.fv = fit(vT.height(), vT.width(), R.height(), (R.width() - g) / 2);
            ways = {a, b, c, d};
        } else if (h) {
            Way a;
            a.fh = fit(hH.width(), hH.height(), R.width(), R.height());
            Way b;
            b.hTurned = true;
            b.fh = fit(hT.height(), hT.width(), R.height(), R.width());
            ways = {a, b};
        } else {
            Way a;
            a.fv = fit(vT.height(), vT.width(), R.height(), R.width());
            Way b;
            b.vTurned = false;
            b.fv = fit(vH.width(), vH.height(), R.width(), R.height());
            ways = {a, b};
        }
        size_t best = 0;
        auto score = [&](const Way &w) { return std::min(h ? w.fh : 1.0, v ? w.fv : 1.0); };
        for (size_t i = 1; i < ways.size(); ++i)
            if (score(ways[i]) > score(ways[best]) + 1e-9)
                best = i;
        const Way &w = ways[best];

        // The sizes, and the ink of each at its size.
        auto sized = [&](double f) { return std::max(kSmallestLabel, std::floor(nominal * f * 10) / 10); };
        auto scaled = [&](const QRectF &r, double size) {
            const double k = size / nominal;
            return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
        };
        const double sh = sized(w.fh), sv = sized(w.fv);
        const QRectF hi = h ? scaled(w.hTurned ? hT : hH, sh) : QRectF();
        const QRectF vi = v ? scaled(w.vTurned ? vT : vH, sv) : QRectF();
        // Puts a label's ink with its top left corner at (x, y).
        auto put = [](Label *l, double size, bool turned, const QRectF &inkAt, double x, double y) {
            l->font.size = size;
            l->font.angle = turned ? -90 : 0;
            l->x = x - inkAt.x();
            l->y = y - inkAt.y();
        };
        auto centredX = [](double from, double to, double width) { return from + (to - from - width) / 2; };
        const double right = R.right(), bottom = R.bottom();
        if (h && v) {
            switch (best) {
            case 0:
                put(h, sh, false, hi, centredX(R.left(), right, hi.width()), R.top());
                put(v, sv, true, vi, R.left(), centredX(R.top() + hi.height() + g, bottom, vi.height()));
                break;
            case 1:
                put(v, sv, true, vi, R.left(), centredX(R.top(), bottom, vi.height()));
                put(h, sh, false, hi, centredX(R.left() + vi.width() + g, right, hi.width()), R.top());
                break;
            case 2:
                put(h, sh, false, hi, centredX(R.left(), right, hi.width()), R.top());
                put(v, sv, false, vi, centredX(R.left(), right, vi.width()), R.top() + hi.height() + g);
                break;
            default:
                put(v, sv, true, vi, R.left(), centredX(R.top(), bottom, vi.height()));
                put(h, sh, true, hi, R.left() + vi.width() + g, centredX(R.top(), bottom, hi.height()));
                break;
            }
        } else if (h) {
            if (w.hTurned)
                put(h, sh, true, hi, R.left(), centredX(R.top(), bottom, hi.height()));
            else
                put(h, sh, false, hi, centredX(R.left(), right, hi.width()), R.top());
        } else {
            if (w.vTurned)
                put(v, sv, true, vi, R.left(), centredX(R.top(), bottom, vi.height()));
            else
                put(v, sv, false, vi, centredX(R.left(), right, vi.width()), R.top());
        }
    }

    Pages &m_pages;
    float m_y = kFirstRow;
    QString m_heading; // a header heading waiting for what it heads; null when none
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
        drawer.finish();
    }
    // The last advance may have opened a page that nothing was drawn on.
    doc.pages().removeTrailingEmpty();
    numberPages(doc.pages());
}

namespace {

// Whether a heading of a tagged plan drawn at row y would stand at the foot
// of its page while what it heads, the next text row or figure, starts the
// next one (and would fit below the heading on a page of its own).
bool taggedHeadingParted(const QStringList &lines, qsizetype heading, float y, bool figureOpen)
{
    bool beside = false; // a "TC" puts the next text line beside the heading, in its row
    for (qsizetype i = heading + 1; i < lines.size(); ++i) {
        const QString tag = lineTag(lines[i]);
        if (tag == QLatin1String("TS") || tag == QLatin1String("TE") || tag == QLatin1String("Q0")
            || tag == QLatin1String("Q1")) {
            continue;
        } else if (tag == QLatin1String("TC")) {
            beside = true;
        } else if (tag == QLatin1String("B0")) {
            if (figureOpen)
                return false;
            const QStringList f = fx::vb::Trim(lines[i]).split(QLatin1Char(','));
            const double h = double(float((numberOr0(f.value(4)) - numberOr0(f.value(2))) * double(0.0055f)));
            return double(y) + h > 10.1 && double(kFirstRow) + 0.25 + h <= 10.1;
        } else if (tag == QLatin1String("M") || tag == QLatin1String("H") || tag == QLatin1String("E")) {
            return false;
        } else if (beside) {
            beside = false;
        } else {
            return y > kLimit;
        }
    }
    return false;
}

} // namespace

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

    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString &line = lines[index];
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
                if (top > kLimit || (top > kFirstRow && printing::isHeadingLine(line)
                                     && taggedHeadingParted(lines, index, float(double(top) + 0.25), figureOpen))) {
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
