#include "platform/dxf/dxf.h"

#include "common/gbk.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

namespace fx::dxf {

namespace {

constexpr double kPi = std::numbers::pi;

// ---- group code pairs -----------------------------------------------------

struct Pair {
    int code = 0;
    QByteArray value; // trailing blanks and CR removed
    int line = 0;     // line number of the code, from 1
};

QString lineMessage(const char *what, int line)
{
    return QStringLiteral("%1(第 %2 行)").arg(QString::fromUtf8(what)).arg(line);
}

[[noreturn]] void fail(const QString &message) { throw DxfError(message.toUtf8().toStdString()); }

std::vector<Pair> splitPairs(const QByteArray &bytes)
{
    std::vector<Pair> pairs;
    qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0; // a UTF-8 byte order mark some programs write
    int lineNo = 0;
    auto nextLine = [&](QByteArray &out) {
        if (pos >= bytes.size())
            return false;
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        out = bytes.mid(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        while (!out.isEmpty() && (out.back() == '\r' || out.back() == ' ' || out.back() == '\t'))
            out.chop(1);
        return true;
    };
    QByteArray codeText, value;
    while (nextLine(codeText)) {
        const int codeLine = lineNo;
        if (codeText.trimmed().isEmpty() && pos >= bytes.size())
            break; // blank last line
        bool ok = false;
        const int code = codeText.trimmed().toInt(&ok);
        if (!ok)
            fail(lineMessage("DXF 文件格式错误:组码不是整数", codeLine));
        if (!nextLine(value))
            fail(lineMessage("DXF 文件不完整:组码后缺少值", codeLine));
        pairs.push_back({code, value, codeLine});
    }
    return pairs;
}

double number(const Pair &p)
{
    bool ok = false;
    const double v = p.value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        fail(lineMessage("DXF 文件格式错误:数值无法读取", p.line + 1));
    return v;
}

int integer(const Pair &p)
{
    bool ok = false;
    const int v = p.value.trimmed().toInt(&ok);
    if (!ok)
        fail(lineMessage("DXF 文件格式错误:整数无法读取", p.line + 1));
    return v;
}

// ---- texts ----------------------------------------------------------------

enum class TextCoding { Utf8, Gbk, Latin1 };

QString decode(const QByteArray &raw, TextCoding coding)
{
    QString s;
    switch (coding) {
    case TextCoding::Utf8: s = QString::fromUtf8(raw); break;
    case TextCoding::Gbk: s = fx::fromGbk(raw); break;
    case TextCoding::Latin1: s = QString::fromLatin1(raw); break;
    }
    // \U+XXXX escapes of characters outside the file's code page.
    static const QRegularExpression uni(QStringLiteral("\\\\U\\+([0-9A-Fa-f]{4})"));
    QString out;
    qsizetype last = 0;
    for (auto it = uni.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUInt(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += s.mid(last);
    return out;
}

// The special codes of single-line texts: %%c diameter, %%d degree, %%p plus-minus.
QString plainText(QString s)
{
    s.replace(QStringLiteral("%%c"), QStringLiteral("Ø"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("%%d"), QStringLiteral("°"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("%%p"), QStringLiteral("±"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("%%u"), QString(), Qt::CaseInsensitive);
    s.replace(QStringLiteral("%%o"), QString(), Qt::CaseInsensitive);
    s.replace(QStringLiteral("%%%"), QStringLiteral("%"));
    return s;
}

// Removes the formatting of a multi-line text: font, height and colour
// switches, groups and stacked fractions; \P is a new paragraph.
QString plainMText(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('{') || c == QLatin1Char('}'))
            continue;
        if (c != QLatin1Char('\\') || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        const QChar k = s[++i];
        switch (k.toLatin1()) {
        case 'P': out += QLatin1Char('\n'); break;
        case '~': out += QLatin1Char(' '); break;
        case '\\': case '{': case '}': out += k; break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': break;
        case 'S': { // stacked text "a^b;" / "a/b;" / "a#b;"
            const qsizetype end = s.indexOf(QLatin1Char(';'), i + 1);
            QString part = s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1);
            part.replace(QLatin1Char('^'), QLatin1Char('/')).replace(QLatin1Char('#'), QLatin1Char('/'));
            out += part;
            i = end < 0 ? s.size() : end;
            break;
        }
        default: { // \f…; \H…; \C…; \W…; \Q…; \T…; \A…; and the like
            const qsizetype end = s.indexOf(QLatin1Char(';'), i + 1);
            i = end < 0 ? s.size() : end;
            break;
        }
        }
    }
    return plainText(out);
}

// ---- entities ---------------------------------------------------------------

struct RawEntity {
    QByteArray type;
    std::vector<Pair> pairs;
};

// Mirrors an entity drawn in object coordinates with the extrusion (0,0,-1)
// into plain drawing coordinates: x changes sign, arcs and bulges turn.
void mirrorX(Entity &e)
{
    for (Vertex &v : e.vertices) {
        v.x = -v.x;
        v.bulge = -v.bulge;
    }
    e.cx = -e.cx;
    if (e.kind == EntityKind::Arc) {
        const double s = 180.0 - e.endAngle, t = 180.0 - e.startAngle;
        e.startAngle = s;
        e.endAngle = t;
    } else if (e.kind == EntityKind::Text) {
        e.rotation = 180.0 - e.rotation;
    }
}

bool mirroredExtrusion(const std::vector<Pair> &pairs)
{
    for (const Pair &p : pairs)
        if (p.code == 230)
            return number(p) < 0;
    return false;
}

QByteArray layerOf(const std::vector<Pair> &pairs)
{
    for (const Pair &p : pairs)
        if (p.code == 8)
            return p.value;
    return QByteArray();
}

} // namespace

// ---- Entity -----------------------------------------------------------------

namespace {

Vertex polar(double cx, double cy, double r, double degrees)
{
    const double a = degrees * kPi / 180.0;
    return {cx + r * std::cos(a), cy + r * std::sin(a), 0};
}

// The included angle of an arc segment (radians, signed as the bulge).
double includedAngle(double bulge) { return 4.0 * std::atan(bulge); }

struct ArcGeometry {
    double cx, cy, r, a0, sweep; // start angle and signed sweep, radians
};

ArcGeometry arcOf(const Vertex &a, const Vertex &b, double bulge)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double c = std::hypot(dx, dy);
    const double offset = c / 2 * (1 - bulge * bulge) / (2 * bulge); // along the chord's left normal
    const double cx = (a.x + b.x) / 2 - dy / c * offset, cy = (a.y + b.y) / 2 + dx / c * offset;
    const double r = c / 2 * (1 + bulge * bulge) / (2 * std::abs(bulge));
    return {cx, cy, r, std::atan2(a.y - cy, a.x - cx), includedAngle(bulge)};
}

void extendBySegment(QRectF &box, bool &first, const Vertex &a, const Vertex &b, double bulge)
{
    auto add = [&](double x, double y) {
        if (first) {
            box = QRectF(x, y, 0, 0);
            first = false;
            return;
        }
        box.setLeft(std::min(box.left(), x));
        box.setRight(std::max(box.right(), x));
        box.setTop(std::min(box.top(), y));
        box.setBottom(std::max(box.bottom(), y));
    };
    add(a.x, a.y);
    add(b.x, b.y);
    if (bulge == 0 || (a.x == b.x && a.y == b.y))
        return;
    const ArcGeometry g = arcOf(a, b, bulge);
    // The quadrant points the arc passes through.
    for (int q = -8; q <= 8; ++q) {
        const double ang = q * kPi / 2;
        const double t = (ang - g.a0) / g.sweep;
        if (t > 0 && t < 1)
            add(g.cx + g.r * std::cos(ang), g.cy + g.r * std::sin(ang));
    }
}

QRectF chainBounds(const std::vector<Vertex> &v, bool closed)
{
    QRectF box;
    bool first = true;
    if (v.size() == 1)
        extendBySegment(box, first, v[0], v[0], 0);
    const size_t n = v.size();
    for (size_t i = 0; i + 1 < n || (closed && i < n && n > 1); ++i)
        extendBySegment(box, first, v[i], v[(i + 1) % n], v[i].bulge);
    return box;
}

} // namespace

std::vector<Vertex> Entity::path() const
{
    switch (kind) {
    case EntityKind::Line:
    case EntityKind::Polyline: return vertices;
    case EntityKind::Arc: {
        double sweep = std::fmod(endAngle - startAngle, 360.0);
        if (sweep <= 0)
            sweep += 360.0;
        Vertex a = polar(cx, cy, radius, startAngle);
        const Vertex b = polar(cx, cy, radius, startAngle + sweep);
        if (sweep >= 360.0 - 1e-12) { // a full circle drawn as an arc
            const Vertex m = polar(cx, cy, radius, startAngle + 180.0);
            a.bulge = 1;
            Vertex mm = m;
            mm.bulge = 1;
            return {a, mm, b};
        }
        a.bulge = std::tan(sweep * kPi / 180.0 / 4.0);
        return {a, b};
    }
    case EntityKind::Circle: return {{cx + radius, cy, 1}, {cx - radius, cy, 1}};
    case EntityKind::Text: return {};
    }
    return {};
}

QRectF Entity::bounds() const
{
    if (kind == EntityKind::Text) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        qsizetype longest = 0;
        for (const QString &l : lines)
            longest = std::max(longest, l.size());
        const double w = longest * height * 0.8, h = height * (lines.size() * 1.6 - 0.6);
        double left = cx - (alignH == 1 ? w / 2 : alignH == 2 ? w : 0);
        double bottom = cy - (alignV == 1 ? h / 2 : alignV == 2 ? h : 0);
        if (std::abs(rotation) < 1e-9)
            return QRectF(left, bottom, w, h);
        // The box of the rotated rectangle.
        const double a = rotation * kPi / 180.0, c = std::cos(a), s = std::sin(a);
        double xs[4], ys[4];
        const double px[4] = {left, left + w, left + w, left}, py[4] = {bottom, bottom, bottom + h, bottom + h};
        for (int i = 0; i < 4; ++i) {
            const double dx = px[i] - cx, dy = py[i] - cy;
            xs[i] = cx + dx * c - dy * s;
            ys[i] = cy + dx * s + dy * c;
        }
        const auto [x0, x1] = std::minmax_element(xs, xs + 4);
        const auto [y0, y1] = std::minmax_element(ys, ys + 4);
        return QRectF(QPointF(*x0, *y0), QPointF(*x1, *y1));
    }
    return chainBounds(path(), closed || kind == EntityKind::Circle);
}

QRectF Drawing::bounds() const
{
    QRectF box;
    bool first = true;
    for (const Entity &e : entities) {
        const QRectF b = e.bounds();
        if (first) {
            box = b;
            first = false;
        } else {
            box = QRectF(QPointF(std::min(box.left(), b.left()), std::min(box.top(), b.top())),
                         QPointF(std::max(box.right(), b.right()), std::max(box.bottom(), b.bottom())));
        }
    }
    return box;
}

// ---- parsing ----------------------------------------------------------------

Drawing parse(const QByteArray &bytes)
{
    if (bytes.startsWith("AutoCAD Binary DXF"))
        throw DxfError(QStringLiteral("不支持二进制 DXF 文件,请另存为文本(ASCII)DXF").toUtf8().toStdString());
    const std::vector<Pair> pairs = splitPairs(bytes);

    Drawing d;
    QByteArray codePage;
    std::vector<RawEntity> raw;
    bool sawEntities = false;
    size_t i = 0;
    while (i < pairs.size()) {
        const Pair &p = pairs[i];
        if (p.code != 0 || p.value.trimmed() != "SECTION") {
            ++i;
            continue;
        }
        ++i;
        const QByteArray name = (i < pairs.size() && pairs[i].code == 2) ? pairs[i].value.trimmed() : QByteArray();
        if (i < pairs.size())
            ++i;
        if (name == "HEADER") {
            QByteArray var;
            for (; i < pairs.size() && !(pairs[i].code == 0 && pairs[i].value.trimmed() == "ENDSEC"); ++i) {
                const Pair &h = pairs[i];
                if (h.code == 9)
                    var = h.value.trimmed();
                else if (var == "$ACADVER" && h.code == 1)
                    d.version = QString::fromLatin1(h.value.trimmed());
                else if (var == "$INSUNITS" && h.code == 70)
                    d.insUnits = integer(h);
                else if (var == "$DWGCODEPAGE" && h.code == 3)
                    codePage = h.value.trimmed().toUpper();
            }
        } else if (name == "ENTITIES") {
            sawEntities = true;
            for (; i < pairs.size() && !(pairs[i].code == 0 && pairs[i].value.trimmed() == "ENDSEC"); ++i) {
                if (pairs[i].code == 0)
                    raw.push_back({pairs[i].value.trimmed(), {}});
                else if (!raw.empty())
                    raw.back().pairs.push_back(pairs[i]);
            }
        } else {
            while (i < pairs.size() && !(pairs[i].code == 0 && pairs[i].value.trimmed() == "ENDSEC"))
                ++i;
        }
    }
    if (!sawEntities)
        fail(QStringLiteral("DXF 文件中没有图形实体段(ENTITIES)"));

    // Texts are UTF-8 from the 2007 format on, else in the drawing's code page.
    const TextCoding coding = d.version >= QStringLiteral("AC1021") ? TextCoding::Utf8
        : codePage == "ANSI_936"                                     ? TextCoding::Gbk
                                                                     : TextCoding::Latin1;
    auto text = [&](const QByteArray &b) { return decode(b, coding); };

    for (size_t k = 0; k < raw.size(); ++k) {
        const RawEntity &r = raw[k];
        Entity e;
        e.layer = text(layerOf(r.pairs));
        if (r.type == "LINE") {
            e.kind = EntityKind::Line;
            Vertex a, b;
            for (const Pair &p : r.pairs) {
                switch (p.code) {
                case 10: a.x = number(p); break;
                case 20: a.y = number(p); break;
                case 11: b.x = number(p); break;
                case 21: b.y = number(p); break;
                default: break;
                }
            }
            e.vertices = {a, b};
        } else if (r.type == "CIRCLE" || r.type == "ARC") {
            e.kind = r.type == "ARC" ? EntityKind::Arc : EntityKind::Circle;
            for (const Pair &p : r.pairs) {
                switch (p.code) {
                case 10: e.cx = number(p); break;
                case 20: e.cy = number(p); break;
                case 40: e.radius = number(p); break;
                case 50: e.startAngle = number(p); break;
                case 51: e.endAngle = number(p); break;
                default: break;
                }
            }
            if (e.radius <= 0)
                continue;
        } else if (r.type == "LWPOLYLINE") {
            e.kind = EntityKind::Polyline;
            for (const Pair &p : r.pairs) {
                switch (p.code) {
                case 70: e.closed = integer(p) & 1; break;
                case 10: e.vertices.push_back({number(p), 0, 0}); break;
                case 20: if (!e.vertices.empty()) e.vertices.back().y = number(p); break;
                case 42: if (!e.vertices.empty()) e.vertices.back().bulge = number(p); break;
                default: break;
                }
            }
        } else if (r.type == "POLYLINE") {
            e.kind = EntityKind::Polyline;
            int flags = 0;
            for (const Pair &p : r.pairs)
                if (p.code == 70)
                    flags = integer(p);
            e.closed = flags & 1;
            // The vertices follow as VERTEX entities up to SEQEND.
            size_t j = k + 1;
            for (; j < raw.size() && raw[j].type == "VERTEX"; ++j) {
                Vertex v;
                int vflags = 0;
                for (const Pair &p : raw[j].pairs) {
                    switch (p.code) {
                    case 10: v.x = number(p); break;
                    case 20: v.y = number(p); break;
                    case 42: v.bulge = number(p); break;
                    case 70: vflags = integer(p); break;
                    default: break;
                    }
                }
                if (!(vflags & 16)) // spline frame control points are not on the curve
                    e.vertices.push_back(v);
            }
            if (j < raw.size() && raw[j].type == "SEQEND")
                ++j;
            k = j - 1;
            if (flags & (16 | 64)) // polygon meshes and polyface meshes
                continue;
        } else if (r.type == "TEXT" || r.type == "MTEXT") {
            e.kind = EntityKind::Text;
            QByteArray body, tail;
            double ax = 0, ay = 0;
            bool second = false;
            int h72 = 0, v73 = 0, attach = 1;
            double dirX = 0, dirY = 0;
            for (const Pair &p : r.pairs) {
                switch (p.code) {
                case 1: tail = p.value; break;
                case 3: body += p.value; break;
                case 10: e.cx = number(p); break;
                case 20: e.cy = number(p); break;
                case 11: ax = number(p); second = true; break;
                case 21: ay = number(p); break;
                case 40: e.height = number(p); break;
                case 50: e.rotation = number(p); break;
                case 71: attach = integer(p); break;
                case 72: h72 = integer(p); break;
                case 73: v73 = integer(p); break;
                default: break;
                }
            }
            if (r.type == "TEXT") {
                e.text = plainText(text(tail));
                e.alignH = (h72 == 1 || h72 == 4) ? 1 : h72 == 2 ? 2 : 0;
                e.alignV = v73 == 2 ? 1 : v73 == 3 ? 2 : 0;
                if (h72 == 4)
                    e.alignV = 1;
                // Aligned texts are placed by their second point.
                if (second && (h72 != 0 || v73 != 0) && h72 != 3 && h72 != 5) {
                    e.cx = ax;
                    e.cy = ay;
                }
            } else {
                e.text = plainMText(text(body + tail));
                for (const Pair &p : r.pairs) {
                    if (p.code == 11) dirX = number(p);
                    if (p.code == 21) dirY = number(p);
                }
                if (second && (dirX != 0 || dirY != 0))
                    e.rotation = std::atan2(dirY, dirX) * 180.0 / kPi;
                attach = std::clamp(attach, 1, 9);
                e.alignH = (attach - 1) % 3;
                e.alignV = 2 - (attach - 1) / 3;
            }
            if (e.text.isEmpty())
                continue;
        } else {
            continue;
        }
        if (mirroredExtrusion(r.pairs))
            mirrorX(e);
        d.entities.push_back(std::move(e));
    }
    return d;
}

Drawing readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法打开文件 %1").arg(path));
    return parse(f.readAll());
}

// ---- loops ------------------------------------------------------------------

double Loop::signedArea() const
{
    const size_t n = vertices.size();
    double a = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vertex &p = vertices[i], &q = vertices[(i + 1) % n];
        a += (p.x * q.y - q.x * p.y) / 2;
        if (p.bulge != 0) {
            const double c = std::hypot(q.x - p.x, q.y - p.y);
            if (c == 0)
                continue;
            const double theta = std::abs(includedAngle(p.bulge));
            const double r = c / 2 * (1 + p.bulge * p.bulge) / (2 * std::abs(p.bulge));
            const double segment = r * r / 2 * (theta - std::sin(theta));
            a += p.bulge > 0 ? segment : -segment;
        }
    }
    return a;
}

QRectF Loop::bounds() const { return chainBounds(vertices, true); }

void appendArcPoints(std::vector<Vertex> &out, const Vertex &a, const Vertex &b, double bulge, double maxAngle)
{
    if (bulge == 0 || (a.x == b.x && a.y == b.y)) {
        out.push_back({b.x, b.y, 0});
        return;
    }
    const ArcGeometry g = arcOf(a, b, bulge);
    const int steps = std::max(1, int(std::ceil(std::abs(g.sweep) / maxAngle)));
    for (int s = 1; s < steps; ++s) {
        const double ang = g.a0 + g.sweep * s / steps;
        out.push_back({g.cx + g.r * std::cos(ang), g.cy + g.r * std::sin(ang), 0});
    }
    out.push_back({b.x, b.y, 0});
}

bool Loop::contains(double x, double y) const
{
    // The outline flattened finely enough that a point off the outline by
    // more than a ten-thousandth of its size is judged right.
    std::vector<Vertex> pts;
    const size_t n = vertices.size();
    for (size_t i = 0; i < n; ++i)
        appendArcPoints(pts, vertices[i], vertices[(i + 1) % n], vertices[i].bulge, kPi / 720);
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Vertex &p = pts[i], &q = pts[j];
        if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x)
            inside = !inside;
    }
    return inside;
}

void Loop::reverse()
{
    const size_t n = vertices.size();
    std::vector<Vertex> r(n);
    for (size_t i = 0; i < n; ++i) {
        // Segment i → i+1 becomes segment (i+1) → i.
        r[n - 1 - i] = vertices[(i + 1) % n];
        r[n - 1 - i].bulge = -vertices[i].bulge;
    }
    vertices = std::move(r);
}

double Region::area() const
{
    double a = std::abs(outer.signedArea());
    for (const Loop &h : holes)
        a -= std::abs(h.signedArea());
    return a;
}

bool Region::contains(double x, double y) const
{
    if (!outer.contains(x, y))
        return false;
    for (const Loop &h : holes)
        if (h.contains(x, y))
            return false;
    return true;
}

namespace {

// An open piece of outline waiting to be joined into a chain.
struct Piece {
    std::vector<Vertex> v; // at least two vertices; the last one's bulge is unused
    bool used = false;
};

std::vector<Vertex> reversed(const std::vector<Vertex> &v)
{
    std::vector<Vertex> r(v.rbegin(), v.rend());
    for (size_t i = 0; i + 1 < r.size(); ++i)
        r[i].bulge = -r[i + 1].bulge;
    r.back().bulge = 0;
    return r;
}

bool near(const Vertex &a, const Vertex &b, double tol) { return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol; }

// Drops vertices that repeat the one before (zero-length segments).
void dropRepeats(std::vector<Vertex> &v, double tol)
{
    std::vector<Vertex> out;
    for (const Vertex &p : v)
        if (out.empty() || !near(out.back(), p, tol))
            out.push_back(p);
        else
            out.back().bulge = p.bulge;
    v = std::move(out);
}

} // namespace

std::vector<Loop> closedLoops(const Drawing &drawing, double tolerance)
{
    if (tolerance < 0) {
        const QRectF b = drawing.bounds();
        tolerance = std::max(1e-9, std::max(b.width(), b.height()) * 1e-6);
    }
    std::vector<Loop> loops;
    std::vector<Piece> pieces;
    // Drawings often hold the same line or outline twice, one on top of the
    // other; the copies are dropped, or they would close a chain back on
    // itself or nest an outline inside its twin.
    auto q = [&](double v) { return std::llround(v / tolerance); };
    std::set<std::vector<long long>> seenLoops, seenPieces;
    auto addLoop = [&](std::vector<Vertex> v) {
        dropRepeats(v, tolerance);
        if (v.size() >= 2 && near(v.front(), v.back(), tolerance))
            v.pop_back(); // the closing vertex repeats the first
        if (v.size() < 2)
            return;
        Loop l{std::move(v)};
        const double area = std::abs(l.signedArea());
        if (area <= tolerance * tolerance)
            return;
        const QRectF b = l.bounds();
        if (!seenLoops.insert({q(b.left()), q(b.top()), q(b.right()), q(b.bottom()), std::llround(area / (tolerance * tolerance))})
                 .second)
            return;
        loops.push_back(std::move(l));
    };
    auto firstCopy = [&](const std::vector<Vertex> &v) {
        const bool flip = std::pair(q(v.back().x), q(v.back().y)) < std::pair(q(v.front().x), q(v.front().y));
        const std::vector<Vertex> w = flip ? reversed(v) : v;
        std::vector<long long> key;
        for (const Vertex &p : w) {
            key.push_back(q(p.x));
            key.push_back(q(p.y));
            key.push_back(std::llround(p.bulge * 1e6));
        }
        return seenPieces.insert(key).second;
    };
    for (const Entity &e : drawing.entities) {
        if (e.kind == EntityKind::Text)
            continue;
        std::vector<Vertex> v = e.path();
        if (v.size() < 2)
            continue;
        if (e.kind == EntityKind::Circle || (e.kind == EntityKind::Polyline && e.closed)) {
            addLoop(std::move(v));
            continue;
        }
        if (near(v.front(), v.back(), tolerance) && v.size() > 2) {
            addLoop(std::move(v)); // an open polyline or a full arc that returns to its start
            continue;
        }
        v.back().bulge = 0;
        if (firstCopy(v))
            pieces.push_back({std::move(v)});
    }

    // Joins pieces end to end. Ends are found through a grid of cells a
    // tolerance wide, so that large drawings join in near-linear time.
    const double cell = tolerance * 4;
    auto key = [&](double x, double y) { return std::pair<long long, long long>(std::llround(x / cell), std::llround(y / cell)); };
    std::multimap<std::pair<long long, long long>, std::pair<size_t, bool>> ends; // piece, at its end
    for (size_t i = 0; i < pieces.size(); ++i) {
        ends.insert({key(pieces[i].v.front().x, pieces[i].v.front().y), {i, false}});
        ends.insert({key(pieces[i].v.back().x, pieces[i].v.back().y), {i, true}});
    }
    auto findNext = [&](const Vertex &at, size_t self, bool &atEnd) -> long long {
        const auto k = key(at.x, at.y);
        for (long long dx = -1; dx <= 1; ++dx) {
            for (long long dy = -1; dy <= 1; ++dy) {
                auto [lo, hi] = ends.equal_range({k.first + dx, k.second + dy});
                for (auto it = lo; it != hi; ++it) {
                    const size_t j = it->second.first;
                    if (j == self || pieces[j].used)
                        continue;
                    const Vertex &p = it->second.second ? pieces[j].v.back() : pieces[j].v.front();
                    if (near(p, at, tolerance)) {
                        atEnd = it->second.second;
                        return (long long)j;
                    }
                }
            }
        }
        return -1;
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].used)
            continue;
        pieces[i].used = true;
        std::vector<Vertex> chain = pieces[i].v;
        bool closed = false;
        while (true) {
            if (chain.size() > 2 && near(chain.front(), chain.back(), tolerance)) {
                closed = true;
                break;
            }
            bool atEnd = false;
            const long long j = findNext(chain.back(), i, atEnd);
            if (j < 0)
                break;
            pieces[size_t(j)].used = true;
            const std::vector<Vertex> next = atEnd ? reversed(pieces[size_t(j)].v) : pieces[size_t(j)].v;
            chain.back().bulge = next.front().bulge;
            chain.insert(chain.end(), next.begin() + 1, next.end());
        }
        if (closed)
            addLoop(std::move(chain));
    }
    return loops;
}

std::vector<Region> regions(const std::vector<Loop> &input)
{
    struct Node {
        Loop loop;
        double area;
        QRectF box;
        int parent = -1;
        int depth = 0;
    };
    std::vector<Node> nodes;
    for (const Loop &l : input)
        nodes.push_back({l, std::abs(l.signedArea()), l.bounds()});
    // Smallest enclosing outline first: sort by area, then look among larger ones.
    std::vector<size_t> order(nodes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return nodes[a].area < nodes[b].area; });
    for (size_t oi = 0; oi < order.size(); ++oi) {
        Node &n = nodes[order[oi]];
        // One vertex of the outline decides, since the outlines of one
        // section do not cross.
        const Vertex &p = n.loop.vertices.front();
        const QRectF &nb = n.box;
        for (size_t oj = oi + 1; oj < order.size(); ++oj) {
            const Node &m = nodes[order[oj]];
            if (m.area <= n.area)
                continue;
            const QRectF &mb = m.box;
            if (nb.left() < mb.left() || nb.right() > mb.right() || nb.top() < mb.top() || nb.bottom() > mb.bottom())
                continue;
            if (m.loop.contains(p.x, p.y)) {
                n.parent = int(order[oj]);
                break;
            }
        }
    }
    // Depths, parents being larger, so process from the largest down.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Node &n = nodes[*it];
        n.depth = n.parent < 0 ? 0 : nodes[size_t(n.parent)].depth + 1;
    }
    std::vector<Region> out;
    std::map<size_t, size_t> regionOf;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].depth % 2 != 0)
            continue;
        Region r;
        r.outer = nodes[i].loop;
        if (r.outer.signedArea() < 0)
            r.outer.reverse();
        regionOf[i] = out.size();
        out.push_back(std::move(r));
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].depth % 2 == 0)
            continue;
        Loop h = nodes[i].loop;
        if (h.signedArea() > 0)
            h.reverse();
        out[regionOf[size_t(nodes[i].parent)]].holes.push_back(std::move(h));
    }
    std::stable_sort(out.begin(), out.end(), [](const Region &a, const Region &b) {
        const QRectF ba = a.bounds(), bb = b.bounds();
        if (ba.left() != bb.left())
            return ba.left() < bb.left();
        return ba.top() < bb.top();
    });
    return out;
}

} // namespace fx::dxf
