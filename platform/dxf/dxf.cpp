#include "platform/dxf/dxf.h"

#include "common/gbk.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>

namespace fx::dxf {

namespace {

constexpr double kPi = std::numbers::pi;

// ---- group code pairs -----------------------------------------------------

struct Pair {
    int code = 0;
    int line = 0;         // line number of the code, from 1
    QByteArrayView value; // a view into the file's bytes; trailing blanks and CR removed
};

QString lineMessage(const char *what, int line)
{
    return QStringLiteral("%1(第 %2 行)").arg(QString::fromUtf8(what)).arg(line);
}

[[noreturn]] void fail(const QString &message) { throw DxfError(message.toUtf8().toStdString()); }

// A whole number or a decimal number taking the whole (trimmed) text; a
// leading plus sign is allowed as the file's writers put one.
template <class T> bool readNumber(QByteArrayView text, T &out)
{
    text = text.trimmed();
    if (text.startsWith('+') && !text.sliced(1).startsWith('-'))
        text = text.sliced(1);
    const char *end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, out);
    return !text.isEmpty() && ec == std::errc() && at == end;
}

// The file's lines taken two by two as group code and value. The values are
// views into bytes, which must outlive the pairs.
std::vector<Pair> splitPairs(const QByteArray &bytes, const Progress &progress)
{
    std::vector<Pair> pairs;
    pairs.reserve(size_t(bytes.size() / 16)); // lines of eight bytes on average
    const char *pos = bytes.constData(), *const end = pos + bytes.size();
    if (bytes.startsWith("\xEF\xBB\xBF")) // a UTF-8 byte order mark some programs write
        pos += 3;
    int lineNo = 0;
    auto nextLine = [&](QByteArrayView &out) {
        if (pos >= end)
            return false;
        const char *nl = static_cast<const char *>(std::memchr(pos, '\n', size_t(end - pos)));
        const char *stop = nl ? nl : end;
        while (stop > pos && (stop[-1] == '\r' || stop[-1] == ' ' || stop[-1] == '\t'))
            --stop;
        out = QByteArrayView(pos, stop - pos);
        pos = nl ? nl + 1 : end;
        ++lineNo;
        return true;
    };
    QByteArrayView codeText, value;
    while (nextLine(codeText)) {
        const int codeLine = lineNo;
        if (progress && codeLine % (1 << 20) == 1)
            progress(double(pos - bytes.constData()) / double(std::max<qsizetype>(bytes.size(), 1)));
        if (codeText.trimmed().isEmpty() && pos >= end)
            break; // blank last line
        int code = 0;
        if (!readNumber(codeText, code))
            fail(lineMessage("DXF 文件格式错误:组码不是整数", codeLine));
        if (!nextLine(value))
            fail(lineMessage("DXF 文件不完整:组码后缺少值", codeLine));
        pairs.push_back({code, codeLine, value});
    }
    return pairs;
}

double number(const Pair &p)
{
    double v = 0;
    if (!readNumber(p.value, v) || !std::isfinite(v))
        fail(lineMessage("DXF 文件格式错误:数值无法读取", p.line + 1));
    return v;
}

int integer(const Pair &p)
{
    int v = 0;
    if (!readNumber(p.value, v))
        fail(lineMessage("DXF 文件格式错误:整数无法读取", p.line + 1));
    return v;
}

// ---- texts ----------------------------------------------------------------

enum class TextCoding { Utf8, Gbk, Latin1 };

QString decode(QByteArrayView raw, TextCoding coding)
{
    QString s;
    switch (coding) {
    case TextCoding::Utf8: s = QString::fromUtf8(raw); break;
    case TextCoding::Gbk: s = fx::fromGbk(raw.toByteArray()); break;
    case TextCoding::Latin1: s = QString::fromLatin1(raw); break;
    }
    if (!s.contains(QLatin1String("\\U+"), Qt::CaseInsensitive))
        return s;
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
    QByteArrayView type;
    std::span<const Pair> pairs; // the entity's pairs after its type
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

bool mirroredExtrusion(std::span<const Pair> pairs)
{
    for (const Pair &p : pairs)
        if (p.code == 230)
            return number(p) < 0;
    return false;
}

QByteArrayView layerOf(std::span<const Pair> pairs)
{
    for (const Pair &p : pairs)
        if (p.code == 8)
            return p.value;
    return QByteArrayView();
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

namespace {

// An affine map of the plane, x' = a·x + b·y + tx, y' = c·x + d·y + ty: where
// a block reference puts the block's entities.
struct Placement {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vertex map(double x, double y) const { return {a * x + b * y + tx, c * x + d * y + ty, 0}; }
    // This map after inner: inner's image mapped by this.
    Placement after(const Placement &in) const
    {
        return {a * in.a + b * in.c, a * in.b + b * in.d, c * in.a + d * in.c, c * in.b + d * in.d,
                a * in.tx + b * in.ty + tx, c * in.tx + d * in.ty + ty};
    }
    bool mirrors() const { return a * d - b * c < 0; }
    // A rotation with equal scaling, mirrored or not: circles stay circles.
    bool keepsCircles() const
    {
        const double xx = a * a + c * c, yy = b * b + d * d, xy = a * b + c * d;
        const double tol = 1e-9 * std::max(xx, yy);
        return std::abs(xx - yy) <= tol && std::abs(xy) <= tol;
    }
    double scale() const { return std::sqrt(std::abs(a * d - b * c)); }
    double angle() const { return std::atan2(c, a) * 180.0 / kPi; } // of the image of the x axis, degrees
};

// Flattens an entity's curves into a polyline of straight pieces (arcs in
// steps of 1°): what an unequal scaling of it is drawn as.
void flatten(Entity &e)
{
    const std::vector<Vertex> v = e.path();
    const bool closed = e.closed || e.kind == EntityKind::Circle;
    std::vector<Vertex> out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        if (i == 0)
            out.push_back({v[0].x, v[0].y, 0});
        const bool last = i + 1 == v.size();
        if (last && !closed)
            break;
        appendArcPoints(out, v[i], v[last ? 0 : i + 1], v[i].bulge, kPi / 180.0);
    }
    if (closed && out.size() > 1)
        out.pop_back(); // back at the first vertex
    e.vertices = std::move(out);
    e.closed = closed;
    e.kind = EntityKind::Polyline;
}

// Puts an entity read in a block's coordinates where the reference places it.
void place(Entity &e, const Placement &p)
{
    if (e.kind == EntityKind::Text) {
        const Vertex at = p.map(e.cx, e.cy);
        const double r = e.rotation * kPi / 180.0;
        // The direction of the text's baseline and the height across it.
        const double ux = p.a * std::cos(r) + p.b * std::sin(r), uy = p.c * std::cos(r) + p.d * std::sin(r);
        const double along = std::hypot(ux, uy);
        e.rotation = along > 0 ? std::atan2(uy, ux) * 180.0 / kPi : e.rotation + p.angle();
        e.height *= along > 0 ? p.scale() * p.scale() / along : p.scale();
        e.cx = at.x;
        e.cy = at.y;
        return;
    }
    if (!p.keepsCircles() && (e.kind == EntityKind::Arc || e.kind == EntityKind::Circle ||
                              std::any_of(e.vertices.begin(), e.vertices.end(), [](const Vertex &v) { return v.bulge != 0; })))
        flatten(e);
    const bool mirrors = p.mirrors();
    for (Vertex &v : e.vertices) {
        const Vertex m = p.map(v.x, v.y);
        v.x = m.x;
        v.y = m.y;
        if (mirrors)
            v.bulge = -v.bulge;
    }
    if (e.kind == EntityKind::Arc || e.kind == EntityKind::Circle) {
        const Vertex centre = p.map(e.cx, e.cy);
        e.cx = centre.x;
        e.cy = centre.y;
        e.radius *= p.scale();
        // A mirrored arc runs the other way: its ends swap.
        const double turn = p.angle();
        const double s = mirrors ? turn - e.endAngle : turn + e.startAngle;
        const double t = mirrors ? turn - e.startAngle : turn + e.endAngle;
        e.startAngle = s;
        e.endAngle = t;
    }
}

// Entities passed over that may bound an outline, with the names the user is told.
const struct {
    const char *type, *name;
} kPassedOverKinds[] = {
    {"HATCH", "填充图案(HATCH)"}, {"SPLINE", "样条曲线(SPLINE)"}, {"ELLIPSE", "椭圆(ELLIPSE)"},
    {"REGION", "面域(REGION)"}, {"SOLID", "二维填充(SOLID)"}, {"TRACE", "宽线(TRACE)"},
    {"MLINE", "多线(MLINE)"}, {"MPOLYGON", "多边形填充(MPOLYGON)"}, {"3DFACE", "三维面(3DFACE)"},
    {"3DSOLID", "三维实体(3DSOLID)"}, {"BODY", "实体(BODY)"},
};
const char *const kExternalBlock = "外部参照(INSERT)";
const char *const kUndefinedBlock = "未定义的块参照(INSERT)";

// A block definition: its name as written, base point and entities.
struct Block {
    QByteArrayView name;
    double baseX = 0, baseY = 0;
    bool external = false; // an external reference: its entities are in another file
    std::vector<RawEntity> raw;
    // What one placement of it places, blocks inside counted with their
    // repeats (counted once, when first asked): entities (the block
    // references themselves not among them: they are what places them),
    // polyline vertices, and those vertices with every curve drawn as
    // polyline pieces (at most 360 for an arc), as an unequal scaling draws
    // it; how many blocks it places; and how deep blocks nest in it (1 for none).
    enum { Uncounted, Counting, Counted } state = Uncounted;
    double entities = 0, vertices = 0, flatVertices = 0, placements = 0;
    int depth = 1;
};

// What an INSERT says.
struct Reference {
    QByteArrayView name;
    double x = 0, y = 0, sx = 1, sy = 1, rotation = 0, columnGap = 0, rowGap = 0;
    int columns = 1, rows = 1;
    bool mirrored = false; // the extrusion (0, 0, -1)
    double repeats() const { return double(columns) * double(rows); }
    bool unequal() const { return std::abs(sx) != std::abs(sy); } // circles become ellipses
};

Reference referenceOf(std::span<const Pair> pairs)
{
    Reference r;
    for (const Pair &p : pairs) {
        switch (p.code) {
        case 2: r.name = p.value.trimmed(); break;
        case 10: r.x = number(p); break;
        case 20: r.y = number(p); break;
        case 41: r.sx = number(p); break;
        case 42: r.sy = number(p); break;
        case 50: r.rotation = number(p); break;
        case 44: r.columnGap = number(p); break;
        case 45: r.rowGap = number(p); break;
        case 70: r.columns = std::max(1, integer(p)); break;
        case 71: r.rows = std::max(1, integer(p)); break;
        case 230: r.mirrored = number(p) < 0; break;
        default: break;
        }
    }
    return r;
}

// Where a reference puts the cell (column, row) of its array: from the
// block's base point to the insertion point, scaled and rotated, the cells
// spaced along the rotated axes (unscaled), all in the reference's object
// coordinates (mirrored in x for the extrusion (0, 0, -1)).
Placement placementOf(const Reference &r, const Block &b, int column, int row)
{
    const double t = r.rotation * kPi / 180.0, cs = std::cos(t), sn = std::sin(t);
    Placement p{cs * r.sx, -sn * r.sy, sn * r.sx, cs * r.sy, 0, 0};
    const double ox = column * r.columnGap, oy = row * r.rowGap;
    p.tx = r.x + cs * ox - sn * oy - (p.a * b.baseX + p.b * b.baseY);
    p.ty = r.y + sn * ox + cs * oy - (p.c * b.baseX + p.d * b.baseY);
    if (r.mirrored)
        p = Placement{-1, 0, 0, 1, 0, 0}.after(p);
    return p;
}

// The entities of a raw entity list, in turn: texts decoded, layer names
// shared, block references read as what they place.
class EntityReader {
public:
    EntityReader(Drawing &d, TextCoding coding) : m_d(d), m_coding(coding) {}

    void addBlock(Block b)
    {
        const QByteArray key = b.name.toByteArray().toUpper(); // block names ignore case
        m_blockIndex.insert(key, m_blocks.size());
        m_blocks.push_back(std::move(b));
    }

    // Refuses, before anything is placed, block references that would place
    // more than the reader takes, nest too deep or insert themselves.
    void checkReferences(const std::vector<RawEntity> &raw)
    {
        Block placed;
        for (const RawEntity &r : raw)
            if (r.type == "INSERT")
                addReference(placed, r, 0);
        const double entities = placed.entities, vertices = placed.vertices, placements = placed.placements;
        if (entities > double(kMaxPlacedEntities))
            fail(QStringLiteral("图形中的块参照共放置 %1 个图元,多于可以读入的 %2 个(块中套块或阵列插入),不能读取。")
                     .arg(QString::number(entities, 'g', 12))
                     .arg(kMaxPlacedEntities));
        if (vertices > double(kMaxPlacedVertices))
            fail(QStringLiteral("图形中的块参照共放置 %1 个多段线顶点,多于可以读入的 %2 个(块中套块或阵列插入),不能读取。")
                     .arg(QString::number(vertices, 'g', 12))
                     .arg(kMaxPlacedVertices));
        // Blocks that place little or nothing, placed very many times.
        if (placements > double(kMaxBlockPlacements))
            fail(QStringLiteral("图形中的块参照共插入块 %1 次,多于可以读入的 %2 次(块中套块或阵列插入),不能读取。")
                     .arg(QString::number(placements, 'g', 12))
                     .arg(kMaxBlockPlacements));
    }

    // Reads the entities of raw; with a placement, as a block's entities
    // placed by a reference on layer insertLayer.
    void read(const std::vector<RawEntity> &raw, const Placement *placement = nullptr, const QString &insertLayer = QString(),
              const Progress &progress = {})
    {
        for (size_t k = 0; k < raw.size(); ++k) {
            if (progress && k % 65536 == 0)
                progress(double(k) / double(raw.size()));
            const RawEntity &r = raw[k];
            if (r.type == "INSERT") {
                insert(r, placement, insertLayer);
                continue;
            }
            Entity e;
            if (!readEntity(raw, k, e))
                continue;
            if (placement) {
                place(e, *placement);
                // Scales multiplied through nested blocks can leave the range of numbers.
                const bool finite = std::isfinite(e.cx) && std::isfinite(e.cy) && std::isfinite(e.radius) && std::isfinite(e.height) &&
                    std::all_of(e.vertices.begin(), e.vertices.end(), [](const Vertex &v) { return std::isfinite(v.x) && std::isfinite(v.y); });
                if (!finite)
                    fail(QStringLiteral("DXF 文件中块参照的比例或位置过大,放置后的坐标超出数值范围,不能读取。"));
                // Entities on layer 0 take the layer of the reference.
                if (e.layer == QLatin1String("0") && !insertLayer.isEmpty())
                    e.layer = insertLayer;
            }
            m_d.entities.push_back(std::move(e));
        }
    }

private:
    QString text(QByteArrayView b) const { return decode(b, m_coding); }

    // Layer names repeat on every entity: each is decoded once.
    QString layerName(QByteArrayView b)
    {
        const QByteArray key = QByteArray::fromRawData(b.data(), b.size()); // lives as long as the file's bytes
        auto it = m_layers.constFind(key);
        if (it == m_layers.constEnd())
            it = m_layers.insert(key, text(b));
        return *it;
    }

    void passOver(const char *kind, size_t count = 1)
    {
        const QString name = QString::fromUtf8(kind);
        auto it = std::find_if(m_d.passedOver.begin(), m_d.passedOver.end(), [&](const PassedOver &p) { return p.kind == name; });
        if (it == m_d.passedOver.end())
            m_d.passedOver.push_back({name, count});
        else
            it->count += count;
    }

    // The block a reference places, or none (after counting it among the
    // entities passed over) for a block not defined or an external reference.
    Block *placeable(QByteArrayView name, size_t repeats = 0)
    {
        const auto it = m_blockIndex.constFind(name.toByteArray().toUpper());
        Block *b = it == m_blockIndex.constEnd() ? nullptr : &m_blocks[*it];
        if (repeats > 0 && (!b || b->external))
            passOver(b ? kExternalBlock : kUndefinedBlock, repeats);
        return b && !b->external ? b : nullptr;
    }

    // What one placement of the block places; a block met again while it is
    // being counted inserts itself. depth: how deep the block lies.
    void count(Block &b, int depth)
    {
        if (b.state == Block::Counted)
            return;
        if (b.state == Block::Counting)
            fail(QStringLiteral("DXF 文件格式错误:块“%1”直接或通过其他块插入了它自身,不能读取。").arg(text(b.name)));
        if (depth > kMaxBlockDepth)
            fail(QStringLiteral("DXF 文件中的块嵌套超过 %1 层,不能读取。").arg(kMaxBlockDepth));
        b.state = Block::Counting;
        for (const RawEntity &r : b.raw) {
            if (r.type == "INSERT") {
                addReference(b, r, depth);
            } else if (r.type == "VERTEX") {
                b.vertices += 1;
                b.flatVertices += std::any_of(r.pairs.begin(), r.pairs.end(), [](const Pair &p) { return p.code == 42; }) ? 360 : 1;
            } else if (r.type == "LWPOLYLINE") {
                b.entities += 1;
                for (const Pair &p : r.pairs) {
                    b.vertices += p.code == 10;
                    b.flatVertices += p.code == 10 ? 1 : p.code == 42 ? 360 : 0;
                }
            } else if (r.type == "ARC" || r.type == "CIRCLE") {
                b.entities += 1;
                b.flatVertices += 361;
            } else if (r.type != "SEQEND") {
                b.entities += 1;
            }
        }
        b.state = Block::Counted;
    }

    // Adds to the count of `to` what the reference r places, r lying in a
    // block at the given depth (0 for the drawing).
    void addReference(Block &to, const RawEntity &r, int depth)
    {
        const Reference ref = referenceOf(r.pairs);
        to.placements += ref.repeats();
        Block *inner = placeable(ref.name);
        if (!inner)
            return;
        count(*inner, depth + 1);
        to.entities += ref.repeats() * inner->entities;
        to.placements += ref.repeats() * inner->placements;
        to.vertices += ref.repeats() * (ref.unequal() ? inner->flatVertices : inner->vertices);
        to.flatVertices += ref.repeats() * inner->flatVertices;
        to.depth = std::max(to.depth, inner->depth + 1);
        if (to.depth > kMaxBlockDepth + 1)
            fail(QStringLiteral("DXF 文件中的块嵌套超过 %1 层,不能读取。").arg(kMaxBlockDepth));
    }

    void insert(const RawEntity &r, const Placement *outer, const QString &outerLayer)
    {
        const Reference ref = referenceOf(r.pairs);
        Block *b = placeable(ref.name, size_t(ref.columns) * size_t(ref.rows));
        if (!b)
            return;
        QString layer = layerName(layerOf(r.pairs));
        if (outer && layer == QLatin1String("0") && !outerLayer.isEmpty())
            layer = outerLayer;
        for (int row = 0; row < ref.rows; ++row)
            for (int column = 0; column < ref.columns; ++column) {
                const Placement inner = placementOf(ref, *b, column, row);
                const Placement p = outer ? outer->after(inner) : inner;
                read(b->raw, &p, layer);
            }
    }

    // The entity at raw[k] (a polyline takes its vertices after it, and k
    // moves past them); false for an entity passed over.
    bool readEntity(const std::vector<RawEntity> &raw, size_t &k, Entity &e);

    Drawing &m_d;
    TextCoding m_coding;
    QHash<QByteArray, QString> m_layers;
    std::vector<Block> m_blocks;
    QHash<QByteArray, size_t> m_blockIndex;
};

bool EntityReader::readEntity(const std::vector<RawEntity> &raw, size_t &k, Entity &e)
{
    const RawEntity &r = raw[k];
    e.layer = layerName(layerOf(r.pairs));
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
            return false;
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
            return false;
    } else if (r.type == "TEXT" || r.type == "MTEXT") {
        e.kind = EntityKind::Text;
        QByteArray body, tail;
        double ax = 0, ay = 0;
        bool second = false;
        int h72 = 0, v73 = 0, attach = 1;
        double dirX = 0, dirY = 0;
        for (const Pair &p : r.pairs) {
            switch (p.code) {
            case 1: tail = p.value.toByteArray(); break;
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
            return false;
    } else {
        for (const auto &kind : kPassedOverKinds)
            if (r.type == kind.type)
                passOver(kind.name);
        return false;
    }
    if (mirroredExtrusion(r.pairs))
        mirrorX(e);
    return true;
}

// The entities of a section, each from its type (a pair of code 0) up to the
// next; i moves to the section's end.
std::vector<RawEntity> sectionEntities(const std::vector<Pair> &pairs, size_t &i)
{
    std::vector<RawEntity> raw;
    bool open = false;
    size_t start = 0;
    auto close = [&](size_t at) {
        if (open)
            raw.back().pairs = std::span<const Pair>(pairs.data() + start, at - start);
    };
    for (; i < pairs.size() && !(pairs[i].code == 0 && pairs[i].value.trimmed() == "ENDSEC"); ++i) {
        if (pairs[i].code != 0)
            continue;
        close(i);
        raw.push_back({pairs[i].value.trimmed(), {}});
        open = true;
        start = i + 1;
    }
    close(i);
    return raw;
}

// The blocks of the BLOCKS section: each BLOCK up to its ENDBLK.
std::vector<Block> blocksOf(const std::vector<RawEntity> &raw)
{
    std::vector<Block> blocks;
    bool inBlock = false;
    for (const RawEntity &r : raw) {
        if (r.type == "BLOCK") {
            Block b;
            for (const Pair &p : r.pairs) {
                switch (p.code) {
                case 2: b.name = p.value.trimmed(); break;
                case 10: b.baseX = number(p); break;
                case 20: b.baseY = number(p); break;
                case 70: b.external = integer(p) & 4; break;
                default: break;
                }
            }
            blocks.push_back(std::move(b));
            inBlock = true;
        } else if (r.type == "ENDBLK") {
            inBlock = false;
        } else if (inBlock) {
            blocks.back().raw.push_back(r);
        }
    }
    return blocks;
}

} // namespace

Drawing parse(const QByteArray &bytes, const Progress &progress)
{
    // Splitting into pairs is the first half of the work, the entities the second.
    const Progress half = progress ? Progress([&](double done) { progress(done / 2); }) : Progress();
    if (bytes.startsWith("AutoCAD Binary DXF"))
        throw DxfError(QStringLiteral("不支持二进制 DXF 文件,请另存为文本(ASCII)DXF").toUtf8().toStdString());
    const std::vector<Pair> pairs = splitPairs(bytes, half);

    Drawing d;
    QByteArray codePage;
    std::vector<RawEntity> raw, blockRaw;
    bool sawEntities = false;
    auto endOfSection = [&](size_t at) { return pairs[at].code == 0 && pairs[at].value.trimmed() == "ENDSEC"; };
    size_t i = 0;
    while (i < pairs.size()) {
        const Pair &p = pairs[i];
        if (p.code != 0 || p.value.trimmed() != "SECTION") {
            ++i;
            continue;
        }
        ++i;
        const QByteArrayView name = (i < pairs.size() && pairs[i].code == 2) ? pairs[i].value.trimmed() : QByteArrayView();
        if (i < pairs.size())
            ++i;
        if (name == "HEADER") {
            QByteArrayView var;
            for (; i < pairs.size() && !endOfSection(i); ++i) {
                const Pair &h = pairs[i];
                if (h.code == 9)
                    var = h.value.trimmed();
                else if (var == "$ACADVER" && h.code == 1)
                    d.version = QString::fromLatin1(h.value.trimmed());
                else if (var == "$INSUNITS" && h.code == 70)
                    d.insUnits = integer(h);
                else if (var == "$DWGCODEPAGE" && h.code == 3)
                    codePage = h.value.trimmed().toByteArray().toUpper();
            }
        } else if (name == "ENTITIES") {
            sawEntities = true;
            std::vector<RawEntity> more = sectionEntities(pairs, i);
            raw.insert(raw.end(), more.begin(), more.end());
        } else if (name == "BLOCKS") {
            std::vector<RawEntity> more = sectionEntities(pairs, i);
            blockRaw.insert(blockRaw.end(), more.begin(), more.end());
        } else {
            while (i < pairs.size() && !endOfSection(i))
                ++i;
        }
    }
    if (!sawEntities)
        fail(QStringLiteral("DXF 文件中没有图形实体段(ENTITIES)"));

    // Texts are UTF-8 from the 2007 format on, else in the drawing's code page.
    const TextCoding coding = d.version >= QStringLiteral("AC1021") ? TextCoding::Utf8
        : codePage == "ANSI_936"                                     ? TextCoding::Gbk
                                                                     : TextCoding::Latin1;
    EntityReader reader(d, coding);
    for (Block &b : blocksOf(blockRaw))
        reader.addBlock(std::move(b));
    reader.checkReferences(raw);
    // At most one entity each: no second copy of a million entities as the list grows.
    d.entities.reserve(raw.size());
    reader.read(raw, nullptr, QString(), progress ? Progress([&](double done) { progress(0.5 + 0.5 * done); }) : Progress());
    return d;
}

QString tooLargeMessage(const QString &path, qint64 size)
{
    return QStringLiteral("图形文件“%1”太大(%2 MB),不能插入:插入的文件最大为 %3 MB。")
        .arg(QDir::toNativeSeparators(path))
        .arg(double(size) / (1024 * 1024), 0, 'f', 1)
        .arg(kMaxFileBytes / (1024 * 1024));
}

Drawing readFile(const QString &path, const Progress &progress)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法打开文件 %1").arg(path));
    return parse(f.readAll(), progress);
}

// ---- loops ------------------------------------------------------------------

double pathLength(const std::vector<Vertex> &v, bool closed)
{
    double length = 0;
    const size_t n = v.size();
    for (size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
        const Vertex &p = v[i], &q = v[(i + 1) % n];
        const double c = std::hypot(q.x - p.x, q.y - p.y);
        // An arc's length: its chord over the sine of half its angle, times that angle.
        const double half = std::abs(2 * std::atan(p.bulge));
        length += half > 1e-12 ? c * half / std::sin(half) : c;
    }
    return length;
}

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

std::vector<ClosedGap> Region::gaps() const
{
    std::vector<ClosedGap> all = outer.gaps;
    for (const Loop &h : holes)
        all.insert(all.end(), h.gaps.begin(), h.gaps.end());
    return all;
}

// ---- units ------------------------------------------------------------------

namespace {

struct Unit {
    int code;
    double millimetres;
    const char *name;
};

// The length units of $INSUNITS.
constexpr Unit kUnits[] = {
    {1, 25.4, "英寸"},           {2, 304.8, "英尺"},          {3, 1609344, "英里"},
    {4, 1, "毫米"},              {5, 10, "厘米"},             {6, 1000, "米"},
    {7, 1e6, "千米"},            {8, 25.4e-6, "微英寸"},      {9, 0.0254, "密耳"},
    {10, 914.4, "码"},           {11, 1e-7, "埃"},            {12, 1e-6, "纳米"},
    {13, 1e-3, "微米"},          {14, 100, "分米"},           {15, 1e4, "十米"},
    {16, 1e5, "百米"},           {17, 1e12, "吉米"},          {18, 1.495978707e14, "天文单位"},
    {19, 9.4607304725808e18, "光年"}, {20, 3.0856775814913673e19, "秒差距"},
    {21, 1200000.0 / 3937, "美国测量英尺"}, {22, 100000.0 / 3937, "美国测量英寸"},
    {23, 3600000.0 / 3937, "美国测量码"}, {24, 6336000000.0 / 3937, "美国测量英里"},
};

const Unit *unitOf(int code)
{
    for (const Unit &u : kUnits)
        if (u.code == code)
            return &u;
    return nullptr;
}

} // namespace

double millimetresPerUnit(int insUnits)
{
    const Unit *u = unitOf(insUnits);
    return u ? u->millimetres : 0;
}

QString unitName(int insUnits)
{
    const Unit *u = unitOf(insUnits);
    return u ? QString::fromUtf8(u->name) : QString();
}

void scale(Drawing &drawing, double factor)
{
    for (Entity &e : drawing.entities) {
        for (Vertex &v : e.vertices) {
            v.x *= factor;
            v.y *= factor;
        }
        e.cx *= factor;
        e.cy *= factor;
        e.radius *= factor;
        e.height *= factor;
    }
}

// ---- outlines ---------------------------------------------------------------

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

// The grid cell of a coordinate, v / cell rounded, held within ±2⁵⁰ so that
// a neighbouring cell (± 1) is always a number, whatever the coordinate.
long long cellOf(double v, double cell)
{
    constexpr double kLimit = 1125899906842624.0; // 2^50
    const double c = std::floor(v / cell + 0.5);
    if (!(c > -kLimit)) // NaN included
        return -(1LL << 50);
    if (c > kLimit)
        return 1LL << 50;
    return (long long)c;
}

using Cell = std::pair<long long, long long>;

struct CellHash {
    size_t operator()(const Cell &c) const noexcept
    {
        // Both numbers mixed into every bit (splitmix64's finaliser): neighbouring
        // cells must not fall into neighbouring buckets of the prime-sized table.
        unsigned long long h = (unsigned long long)c.first * 0x9E3779B97F4A7C15ULL + (unsigned long long)c.second;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
        return size_t(h ^ (h >> 31));
    }
};

// Points (ends of chains) filed by grid cell, found again within a distance
// no larger than a cell. Entries the caller no longer wants are dropped as
// they are met, so that each is passed over at most once.
class EndGrid {
public:
    // expected: how many points will be added (the table is sized for them at once).
    explicit EndGrid(double cell, size_t expected = 0) : m_cell(cell) { m_cells.reserve(expected); }
    void add(const Vertex &at, size_t id) { m_cells[cellAt(at)].push_back(id); }
    // Calls visit(id) for the entries in the cells around at; visit returns
    // 0 to go on, 1 to stop, 2 to drop the entry and go on.
    template <class F> void around(const Vertex &at, F visit)
    {
        const Cell c = cellAt(at);
        for (long long dx = -1; dx <= 1; ++dx) {
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = m_cells.find({c.first + dx, c.second + dy});
                if (it == m_cells.end())
                    continue;
                std::vector<size_t> &ids = it->second;
                for (size_t k = 0; k < ids.size();) {
                    const int r = visit(ids[k]);
                    if (r == 1)
                        return;
                    if (r == 2) {
                        ids[k] = ids.back();
                        ids.pop_back();
                    } else {
                        ++k;
                    }
                }
            }
        }
    }

private:
    Cell cellAt(const Vertex &v) const { return {cellOf(v.x, m_cell), cellOf(v.y, m_cell)}; }
    double m_cell;
    std::unordered_map<Cell, std::vector<size_t>, CellHash> m_cells;
};

double extent(const std::vector<Vertex> &v)
{
    double x0 = v.front().x, x1 = x0, y0 = v.front().y, y1 = y0;
    for (const Vertex &p : v) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return std::max(x1 - x0, y1 - y0);
}

// The larger side of a box; 0 for an empty box or one not finite.
double sideOf(const QRectF &b)
{
    const double s = std::max(b.width(), b.height());
    return std::isfinite(s) && s > 0 ? s : 0;
}

// The box around two boxes (points and lines, boxes without area, count).
QRectF around(const QRectF &a, const QRectF &b)
{
    return QRectF(QPointF(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                  QPointF(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

// How close two points must be to be one where they lie in a group of the
// given size: a millionth of it (coordinates rounded as files write them).
double roundingOf(double size) { return std::max(1e-9, size * 1e-6); }

// Groups of boxes lying apart. A group falls apart where a gap wider than
// a fiftieth of its size runs across the whole of it, along x or along y;
// where no gap does, and a few of its boxes span it while the rest lies
// within a thousandth of its size (a line reaching kilometres from a
// profile), or falls apart without them into parts that do (a line linking
// a profile with an entity far away), those few are set apart from the
// rest. Each part is grouped again the same way. A box that is not finite
// is a group of its own.
struct BoxGroups {
    std::vector<size_t> of;        // the group of each box
    std::vector<QRectF> bounds;    // of each group
    // Of a group set apart as far larger than the rest: the rest's bounds.
    std::vector<std::optional<QRectF>> apartFrom;
};

BoxGroups groupsApart(const std::vector<QRectF> &boxes)
{
    constexpr double kReach = 1.0 / 50; // a gap this share of the group's size wide parts it
    constexpr double kFar = 1000;       // the rest this many times smaller sets the largest apart
    BoxGroups out;
    out.of.assign(boxes.size(), 0);
    struct Work {
        std::vector<size_t> items;
        std::optional<QRectF> apartFrom;
    };
    auto finish = [&](const std::vector<size_t> &items, const QRectF &bounds, const std::optional<QRectF> &apartFrom) {
        for (size_t i : items)
            out.of[i] = out.bounds.size();
        out.bounds.push_back(bounds);
        out.apartFrom.push_back(apartFrom);
    };
    std::vector<Work> stack(1);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const QRectF &b = boxes[i];
        if (std::isfinite(b.left()) && std::isfinite(b.right()) && std::isfinite(b.top()) && std::isfinite(b.bottom()))
            stack[0].items.push_back(i);
        else
            finish({i}, b, std::nullopt);
    }
    if (stack[0].items.empty())
        stack.clear();
    // The larger side of the largest part the items fall into where gaps
    // wider than reach run across them, first along x, then each part along y.
    auto largestPart = [&](std::vector<size_t> &items, double reach) {
        double largest = 0;
        auto parts = [&](std::vector<size_t>::iterator from, std::vector<size_t>::iterator to, bool alongX, auto &&each) {
            auto lo = [&](size_t i) { return alongX ? boxes[i].left() : boxes[i].top(); };
            auto hi = [&](size_t i) { return alongX ? boxes[i].right() : boxes[i].bottom(); };
            std::sort(from, to, [&](size_t a, size_t b) { return lo(a) < lo(b); });
            auto start = from;
            double reached = hi(*from);
            for (auto it = from + 1; it != to; ++it) {
                if (lo(*it) > reached + reach) {
                    each(start, it);
                    start = it;
                }
                reached = std::max(reached, hi(*it));
            }
            each(start, to);
        };
        parts(items.begin(), items.end(), true, [&](auto from, auto to) {
            parts(from, to, false, [&](auto a, auto b) {
                QRectF part = boxes[*a];
                for (auto it = a; it != b; ++it)
                    part = around(part, boxes[*it]);
                largest = std::max(largest, sideOf(part));
            });
        });
        return largest;
    };
    // Parts the items, sorted by their low edge along one axis, where a gap
    // wider than reach runs between them; false when there is none.
    auto cut = [&](Work &w, bool alongX, double reach) {
        auto lo = [&](size_t i) { return alongX ? boxes[i].left() : boxes[i].top(); };
        auto hi = [&](size_t i) { return alongX ? boxes[i].right() : boxes[i].bottom(); };
        std::sort(w.items.begin(), w.items.end(), [&](size_t a, size_t b) { return lo(a) < lo(b); });
        std::vector<size_t> starts{0};
        double reached = hi(w.items[0]);
        for (size_t k = 1; k < w.items.size(); ++k) {
            if (lo(w.items[k]) > reached + reach)
                starts.push_back(k);
            reached = std::max(reached, hi(w.items[k]));
        }
        if (starts.size() == 1)
            return false;
        starts.push_back(w.items.size());
        for (size_t p = 0; p + 1 < starts.size(); ++p)
            stack.push_back({std::vector<size_t>(w.items.begin() + std::ptrdiff_t(starts[p]), w.items.begin() + std::ptrdiff_t(starts[p + 1])),
                             w.apartFrom});
        return true;
    };
    while (!stack.empty()) {
        Work w = std::move(stack.back());
        stack.pop_back();
        QRectF bounds = boxes[w.items[0]];
        for (size_t i : w.items)
            bounds = around(bounds, boxes[i]);
        const double size = sideOf(bounds);
        if (w.items.size() == 1 || !(size > 0)) {
            finish(w.items, bounds, w.apartFrom);
            continue;
        }
        if (cut(w, true, size * kReach) || cut(w, false, size * kReach))
            continue;
        // Of the boxes spanning the group (at least half its size), largest
        // first, the fewest whose removal leaves the rest far smaller than
        // the group are set apart. A field of small boxes spans nothing.
        std::stable_sort(w.items.begin(), w.items.end(), [&](size_t a, size_t b) { return sideOf(boxes[a]) > sideOf(boxes[b]); });
        size_t spanning = 0;
        while (spanning + 1 < w.items.size() && sideOf(boxes[w.items[spanning]]) >= size / 2)
            ++spanning;
        std::vector<QRectF> rest(w.items.size());
        rest.back() = boxes[w.items.back()];
        for (size_t k = w.items.size() - 1; k-- > 0;)
            rest[k] = around(boxes[w.items[k]], rest[k + 1]);
        size_t m = 1;
        while (m <= spanning && !(sideOf(rest[m]) * kFar < size))
            ++m;
        // Or, without all of them, the rest falls apart into parts each far
        // smaller than the group: a long line linking a profile with an
        // entity kilometres away. (A sheet's border holds a title block and
        // a profile, parts not far smaller than the sheet: it stays.)
        if (m > spanning && spanning > 0) {
            std::vector<size_t> parted(w.items.begin() + std::ptrdiff_t(spanning), w.items.end());
            if (largestPart(parted, size * kReach) * kFar < size)
                m = spanning;
        }
        if (m <= spanning) {
            stack.push_back({std::vector<size_t>(w.items.begin(), w.items.begin() + std::ptrdiff_t(m)), rest[m]});
            stack.push_back({std::vector<size_t>(w.items.begin() + std::ptrdiff_t(m), w.items.end()), w.apartFrom});
            continue;
        }
        finish(w.items, bounds, w.apartFrom);
    }
    return out;
}

// For each box, the rounding tolerance of the group it lies in (groupsApart).
std::vector<double> localTolerances(const std::vector<QRectF> &boxes)
{
    const BoxGroups g = groupsApart(boxes);
    std::vector<double> tol(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        tol[i] = roundingOf(sideOf(g.bounds[g.of[i]]));
    return tol;
}

// Closes the chains left open by bridging the gaps between their ends. A gap
// is bridged only where its two ends are the only ones within the gap of
// each other: an outline drawn with small gaps has two ends at each gap,
// while in a field of loose strokes (a sketch, an exploded hatch) every end
// has several others near it, and any outline stitched from them would be
// one guess among many. A chain whose two ends face each other across a gap
// closes on itself. An outline is kept only while its bridged gaps add up to
// at most maxShare of its length. Returns the closed outlines, each with its
// bridged gaps wider than rounding, and marks in closedChains the chains
// they were made of.
std::vector<Loop> bridgeGaps(const std::vector<std::vector<Vertex>> &open, double gap, double rounding, double maxShare,
                             std::vector<bool> &closedChains, const std::function<void(double)> &progress)
{
    closedChains.assign(open.size(), false);
    // End 2c is the front of chain c, end 2c + 1 its back.
    auto endPoint = [&](size_t end) -> const Vertex & { return end % 2 ? open[end / 2].back() : open[end / 2].front(); };
    EndGrid grid(gap, 2 * open.size());
    for (size_t e = 0; e < 2 * open.size(); ++e)
        grid.add(endPoint(e), e);
    // The one end within the gap of each end, kNone when there are none or several.
    constexpr size_t kNone = size_t(-1);
    std::vector<size_t> only(2 * open.size(), kNone);
    std::vector<double> width(2 * open.size(), 0);
    for (size_t e = 0; e < 2 * open.size(); ++e) {
        if (progress && e % 65536 == 0)
            progress(double(e) / double(2 * open.size()));
        const Vertex &p = endPoint(e);
        size_t looked = 0, found = 0;
        grid.around(p, [&](size_t f) {
            if (++looked > 64) { // a tangle of ends: no single one faces this end
                found = 2;
                return 1;
            }
            if (f == e)
                return 0;
            // A chain closes on itself only when it is more than the gap.
            if (f / 2 == e / 2 && extent(open[e / 2]) <= 4 * gap)
                return 0;
            const Vertex &q = endPoint(f);
            const double w = std::hypot(p.x - q.x, p.y - q.y);
            if (w > gap)
                return 0;
            only[e] = f;
            width[e] = w;
            return ++found > 1 ? 1 : 0;
        });
        if (found != 1)
            only[e] = kNone;
    }
    std::vector<size_t> partner(2 * open.size(), kNone);
    for (size_t e = 0; e < partner.size(); ++e)
        if (only[e] != kNone && only[only[e]] == e)
            partner[e] = only[e];
    std::vector<Loop> loops;
    std::vector<bool> visited(open.size(), false);
    std::vector<size_t> walked;
    for (size_t c0 = 0; c0 < open.size(); ++c0) {
        if (visited[c0])
            continue;
        // Walk from the back of c0 across gaps until back at its front.
        Loop loop;
        walked.clear();
        size_t c = c0, entry = 2 * c0; // entered at its front
        bool closed = false;
        while (true) {
            visited[c] = true;
            walked.push_back(c);
            const std::vector<Vertex> v = entry % 2 ? reversed(open[c]) : open[c];
            loop.vertices.insert(loop.vertices.end(), v.begin(), v.end());
            const size_t exit = entry ^ 1;
            const size_t next = partner[exit];
            if (next == kNone)
                break;
            const Vertex &p = endPoint(exit), &q = endPoint(next);
            if (width[exit] > rounding)
                loop.gaps.push_back({(p.x + q.x) / 2, (p.y + q.y) / 2, width[exit]});
            if (next == 2 * c0) {
                closed = true;
                break;
            }
            if (visited[next / 2])
                break;
            c = next / 2;
            entry = next;
        }
        // Gaps are hairs in an outline's lines: an outline whose gaps add up to
        // more than its share of it (strokes lying near each other) is no drawn outline.
        double bridged = 0;
        for (const ClosedGap &g : loop.gaps)
            bridged += g.width;
        if (closed && bridged <= pathLength(loop.vertices, true) * maxShare) {
            loop.vertices.back().bulge = 0; // the last gap's bridge is straight
            loops.push_back(std::move(loop));
            for (size_t k : walked)
                closedChains[k] = true;
        }
    }
    return loops;
}

} // namespace

bool OpenChain::nearlyClosed() const
{
    double open = 0;
    for (const ClosedGap &g : outline.gaps)
        open += g.width;
    return open <= length / 10;
}

ClosedGap OpenChain::widestGap() const
{
    ClosedGap widest;
    for (const ClosedGap &g : outline.gaps)
        if (g.width > widest.width)
            widest = g;
    return widest;
}

namespace {

// Joins the lines of one group of entities (the indexes of non-text entities
// lying apart from the rest, see groupsApart) with the tolerances of the
// group's size, adding the closed outlines and the chains left open to out.
// progress, when given, is told how far the group is (0 to 1).
void joinGroup(const Drawing &drawing, const std::vector<size_t> &entities, double size, JoinTolerances tol, Outlines &out,
               const Progress &progress)
{
    const double tolerance = tol.rounding >= 0 ? std::max(tol.rounding, 1e-12) : roundingOf(size);
    const double gap = std::max(tolerance, tol.gap >= 0 ? tol.gap : size * 1e-3);
    std::vector<Loop> &loops = out.loops;
    std::vector<Piece> pieces;
    // Drawings often hold the same line or outline twice, one on top of the
    // other; the copies are dropped, or they would close a chain back on
    // itself or nest an outline inside its twin.
    auto q = [&](double v) { return cellOf(v, tolerance); };
    std::set<std::vector<long long>> seenLoops, seenPieces;
    auto addLoop = [&](Loop l) {
        dropRepeats(l.vertices, tolerance);
        std::vector<Vertex> &v = l.vertices;
        if (v.size() >= 2 && near(v.front(), v.back(), tolerance))
            v.pop_back(); // the closing vertex repeats the first
        if (v.size() < 2)
            return;
        const double area = std::abs(l.signedArea());
        if (!(area > tolerance * tolerance))
            return;
        const QRectF lb = l.bounds();
        if (!seenLoops.insert({q(lb.left()), q(lb.top()), q(lb.right()), q(lb.bottom()), cellOf(area, tolerance * tolerance)}).second)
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
            key.push_back(cellOf(p.bulge, 1e-6));
        }
        return seenPieces.insert(key).second;
    };
    for (size_t k = 0; k < entities.size(); ++k) {
        if (progress && k % 16384 == 0)
            progress(0.2 * double(k) / double(entities.size()));
        const Entity &e = drawing.entities[entities[k]];
        std::vector<Vertex> v = e.path();
        if (v.size() < 2)
            continue;
        if (e.kind == EntityKind::Circle || (e.kind == EntityKind::Polyline && e.closed)) {
            addLoop(Loop{std::move(v), {}});
            continue;
        }
        if (near(v.front(), v.back(), tolerance) && v.size() > 2) {
            addLoop(Loop{std::move(v), {}}); // an open polyline or a full arc that returns to its start
            continue;
        }
        v.back().bulge = 0;
        if (firstCopy(v))
            pieces.push_back({std::move(v)});
    }

    // Joins pieces whose ends meet. Ends are found through a grid of cells
    // a few tolerances wide, each end passed over once it is used, so that
    // large drawings join in linear time.
    EndGrid ends(tolerance * 4, 2 * pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        ends.add(pieces[i].v.front(), 2 * i);
        ends.add(pieces[i].v.back(), 2 * i + 1);
    }
    auto findNext = [&](const Vertex &at, bool &atEnd) -> long long {
        long long found = -1;
        ends.around(at, [&](size_t id) {
            const size_t j = id / 2;
            if (pieces[j].used)
                return 2;
            const Vertex &p = id % 2 ? pieces[j].v.back() : pieces[j].v.front();
            if (!near(p, at, tolerance))
                return 0;
            atEnd = id % 2;
            found = (long long)j;
            return 1;
        });
        return found;
    };
    // Appends to a chain the unused piece that goes on from its back (turned
    // round when it meets it with its own back); false when there is none.
    auto extend = [&](std::vector<Vertex> &chain) {
        bool atEnd = false;
        const long long j = findNext(chain.back(), atEnd);
        if (j < 0)
            return false;
        pieces[size_t(j)].used = true;
        const std::vector<Vertex> next = atEnd ? reversed(pieces[size_t(j)].v) : pieces[size_t(j)].v;
        chain.back().bulge = next.front().bulge;
        chain.insert(chain.end(), next.begin() + 1, next.end());
        return true;
    };
    std::vector<std::vector<Vertex>> open;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (progress && i % 65536 == 0)
            progress(0.2 + 0.3 * double(i) / double(pieces.size()));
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
            if (!extend(chain))
                break;
        }
        // A chain may also go on from its front: joined the other way round.
        if (!closed) {
            chain = reversed(chain);
            while (extend(chain))
                if (near(chain.front(), chain.back(), tolerance)) {
                    closed = true;
                    break;
                }
        }
        if (closed)
            addLoop(Loop{std::move(chain), {}});
        else
            open.push_back(std::move(chain));
    }
    // What is left open closes across gaps a little wider than rounding.
    std::vector<bool> closedChains(open.size(), false);
    if (gap > tolerance)
        for (Loop &l : bridgeGaps(open, gap, tolerance, 1.0 / 50, closedChains,
                                  [&](double done) { if (progress) progress(0.5 + 0.25 * done); }))
            addLoop(std::move(l));
    // The chains still open are told to the user, with their openings: those
    // whose ends come near each other's all round (within a fiftieth of the
    // group's size, a tenth of their length in all) as one outline left
    // open, every other chain by itself.
    std::vector<std::vector<Vertex>> left;
    for (size_t c = 0; c < open.size(); ++c)
        if (!closedChains[c])
            left.push_back(std::move(open[c]));
    open.clear();
    std::vector<bool> nearly;
    std::vector<Loop> almost = bridgeGaps(left, std::max(gap, size / 50), tolerance, 1.0 / 10, nearly,
                                          [&](double done) { if (progress) progress(0.75 + 0.25 * done); });
    for (Loop &l : almost) {
        OpenChain c;
        c.length = pathLength(l.vertices, true);
        for (const ClosedGap &g : l.gaps)
            c.length -= g.width;
        c.chains = int(l.gaps.size());
        c.outline = std::move(l);
        out.open.push_back(std::move(c));
    }
    for (size_t k = 0; k < left.size(); ++k) {
        if (nearly[k])
            continue;
        OpenChain c;
        std::vector<Vertex> &v = left[k];
        c.length = pathLength(v, false);
        const Vertex &a = v.front(), &b = v.back();
        c.outline.gaps.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, std::hypot(b.x - a.x, b.y - a.y)});
        v.back().bulge = 0;
        c.outline.vertices = std::move(v);
        out.open.push_back(std::move(c));
    }
}

} // namespace

Outlines outlines(const Drawing &drawing, JoinTolerances tol, const Progress &progress)
{
    // Joining and nesting take time and memory with the number of pieces,
    // loose lines and closed outlines alike: more than a section drawing ever
    // has is refused before any is looked at.
    std::vector<size_t> pieces;
    std::vector<QRectF> boxes;
    for (size_t k = 0; k < drawing.entities.size(); ++k)
        if (drawing.entities[k].kind != EntityKind::Text)
            pieces.push_back(k);
    if (pieces.size() > kMaxPieces)
        fail(QStringLiteral("图形中有 %1 条直线、圆弧、多段线和圆,多于截面图形可有的 %2 条,不能从中找出截面。")
                 .arg(pieces.size())
                 .arg(kMaxPieces));
    boxes.reserve(pieces.size());
    for (size_t k : pieces)
        boxes.push_back(drawing.entities[k].bounds());
    // Each group of entities lying apart is joined with the tolerances of its
    // own size: an entity far away, or one far larger than those it lies
    // among, does not widen them.
    const BoxGroups groups = groupsApart(boxes);
    std::vector<std::vector<size_t>> members(groups.bounds.size());
    for (size_t k = 0; k < pieces.size(); ++k)
        members[groups.of[k]].push_back(pieces[k]);
    // In the order of their first entities, so outlines come much as drawn.
    std::vector<size_t> order(members.size());
    for (size_t g = 0; g < order.size(); ++g)
        order[g] = g;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return members[a].front() < members[b].front(); });
    Outlines out;
    out.groups = groups.bounds;
    size_t done = 0, told = 0;
    if (progress)
        progress(0);
    for (size_t g : order) {
        const std::vector<size_t> &group = members[g];
        const double share = double(group.size()) / double(pieces.size()), from = double(done) / double(pieces.size());
        // A large group tells its own progress; small ones are told together.
        Progress inner;
        if (progress && group.size() >= 16384)
            inner = [&](double d) { progress(from + share * d); };
        joinGroup(drawing, group, sideOf(groups.bounds[g]), tol, out, inner);
        done += group.size();
        if (progress && done - told >= 16384) {
            told = done;
            progress(double(done) / double(pieces.size()));
        }
        // An entity set apart as far larger than the rest, with an end among
        // them: it is not joined to their lines there.
        if (!groups.apartFrom[g])
            continue;
        const QRectF &rest = *groups.apartFrom[g];
        const double reach = roundingOf(sideOf(rest));
        const QRectF among = rest.adjusted(-reach, -reach, reach, reach);
        for (size_t k : group) {
            const Entity &e = drawing.entities[k];
            if (e.kind == EntityKind::Circle || (e.kind == EntityKind::Polyline && e.closed))
                continue;
            const std::vector<Vertex> v = e.path();
            if (v.size() < 2)
                continue;
            for (const Vertex &end : {v.front(), v.back()})
                if (among.contains(QPointF(end.x, end.y))) {
                    out.far.push_back({k, {end.x, end.y, 0}});
                    break;
                }
        }
    }
    std::sort(out.far.begin(), out.far.end(), [](const FarEntity &a, const FarEntity &b) { return a.entity < b.entity; });
    if (progress)
        progress(1);
    return out;
}

namespace {

// A point a little inside the outline, off its edges: near the middle of
// its longest straight edge, on the inner side. The first vertex when there
// is none (a circle).
Vertex pointInside(const Loop &loop)
{
    const std::vector<Vertex> &v = loop.vertices;
    const size_t n = v.size();
    size_t best = n;
    double longest = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vertex &p = v[i], &q = v[(i + 1) % n];
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        if (p.bulge == 0 && len > longest) {
            longest = len;
            best = i;
        }
    }
    if (best == n)
        return v.front();
    const Vertex &p = v[best], &q = v[(best + 1) % n];
    // The inner side is the left of a counter-clockwise outline.
    const double side = loop.signedArea() > 0 ? 1 : -1;
    const double nx = -(q.y - p.y) / longest * side, ny = (q.x - p.x) / longest * side;
    for (double d = longest * 1e-3; d > longest * 1e-9; d /= 8) {
        const Vertex at{(p.x + q.x) / 2 + nx * d, (p.y + q.y) / 2 + ny * d, 0};
        if (loop.contains(at.x, at.y))
            return at;
    }
    return v.front();
}

struct Edge {
    size_t from, to; // vertex numbers
    double bulge;
    bool gone = false;
};

// Joins outlines that share pieces of their edges into one: the edges are
// cut where another outline's corner lies on them, the pieces two outlines
// share (running opposite ways, as two counter-clockwise outlines side by
// side do) cancel, and what remains is walked into outlines again. Gives
// the outer outline first and any holes after it, or nothing when the
// result is not one outer outline whose area is the sum of the parts, or
// when the work would take budget below 0. progress is told how far it is
// (0 to 1) every thousand edges or so.
std::vector<Loop> joinOutlines(const std::vector<const Loop *> &parts, double tol, long long &budget, const Progress &progress)
{
    auto tell = [&](size_t k, size_t n, double from, double to) {
        if (progress && k % 1024 == 0)
            progress(from + (to - from) * double(k) / double(std::max<size_t>(n, 1)));
    };
    // One number per corner, corners closer than tol taken as one.
    std::vector<Vertex> points;
    EndGrid grid(tol * 4);
    auto pointOf = [&](const Vertex &v) {
        size_t found = size_t(-1);
        grid.around(v, [&](size_t id) {
            if (!near(points[id], v, tol))
                return 0;
            found = id;
            return 1;
        });
        if (found != size_t(-1))
            return found;
        points.push_back({v.x, v.y, 0});
        grid.add(v, points.size() - 1);
        return points.size() - 1;
    };
    std::vector<Edge> edges;
    std::vector<size_t> owner; // the part of each edge
    double inputArea = 0, perimeter = 0;
    std::vector<ClosedGap> gaps;
    for (size_t k = 0; k < parts.size(); ++k) {
        tell(k, parts.size(), 0, 0.2);
        const Loop &l = *parts[k];
        budget -= (long long)l.vertices.size();
        if (budget < 0)
            return {};
        inputArea += l.signedArea();
        gaps.insert(gaps.end(), l.gaps.begin(), l.gaps.end());
        const size_t n = l.vertices.size();
        for (size_t i = 0; i < n; ++i) {
            const Vertex &p = l.vertices[i], &q = l.vertices[(i + 1) % n];
            perimeter += std::hypot(q.x - p.x, q.y - p.y);
            const size_t a = pointOf(p), b = pointOf(q);
            if (a != b) {
                edges.push_back({a, b, p.bulge});
                owner.push_back(k);
            }
        }
    }
    // Cut the straight edges at the corners of other parts lying on them.
    // The corners are filed in square cells as wide as an edge is long on
    // average, and only the cells along an edge are looked in: every corner
    // tried against every edge made a thousand squares side by side cost
    // seconds and ten thousand minutes.
    double straightLength = 0;
    size_t straight = 0;
    for (const Edge &E : edges)
        if (E.bulge == 0) {
            straightLength += std::hypot(points[E.to].x - points[E.from].x, points[E.to].y - points[E.from].y);
            ++straight;
        }
    const double cell = std::max(tol * 4, straight ? straightLength / double(straight) : 0.0);
    std::unordered_map<Cell, std::vector<size_t>, CellHash> filed;
    filed.reserve(points.size());
    for (size_t c = 0; c < points.size(); ++c)
        filed[{cellOf(points[c].x, cell), cellOf(points[c].y, cell)}].push_back(c);
    std::vector<Edge> cut;
    std::vector<std::pair<double, size_t>> at;
    for (size_t e = 0; e < edges.size(); ++e) {
        tell(e, edges.size(), 0.2, 0.6);
        const Edge &E = edges[e];
        if (E.bulge != 0) {
            cut.push_back(E);
            continue;
        }
        const Vertex &p = points[E.from], &q = points[E.to];
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        const double x0 = std::min(p.x, q.x) - tol, x1 = std::max(p.x, q.x) + tol;
        const long long cx0 = cellOf(x0, cell), cx1 = cellOf(x1, cell);
        const long long cy0 = cellOf(std::min(p.y, q.y) - tol, cell), cy1 = cellOf(std::max(p.y, q.y) + tol, cell);
        // The cells along the edge: a column at a time, the rows the edge
        // passes within that column's width (all of them for an edge upright).
        budget -= (cx1 - cx0 + 1) + (cy1 - cy0 + 1);
        if (budget < 0)
            return {};
        at.clear();
        const bool upright = std::abs(q.x - p.x) <= tol;
        for (long long cx = cx0; cx <= cx1; ++cx) {
            long long r0 = cy0, r1 = cy1;
            if (!upright) {
                auto yAt = [&](double x) { return p.y + (q.y - p.y) * std::clamp((x - p.x) / (q.x - p.x), 0.0, 1.0); };
                const double xa = std::max(x0, (double(cx) - 0.5) * cell), xb = std::min(x1, (double(cx) + 0.5) * cell);
                // A corner within tol of the edge may lie over a point of it up to tol beyond the column.
                const double ya = yAt(xa - tol), yb = yAt(xb + tol);
                r0 = std::max(cy0, cellOf(std::min(ya, yb) - tol, cell));
                r1 = std::min(cy1, cellOf(std::max(ya, yb) + tol, cell));
            }
            for (long long cy = r0; cy <= r1; ++cy) {
                auto found = filed.find({cx, cy});
                if (found == filed.end())
                    continue;
                budget -= (long long)found->second.size();
                for (size_t c : found->second) {
                    if (c == E.from || c == E.to)
                        continue;
                    const Vertex &r = points[c];
                    const double t = ((r.x - p.x) * (q.x - p.x) + (r.y - p.y) * (q.y - p.y)) / len;
                    if (t <= tol || t >= len - tol)
                        continue;
                    const double off = std::abs((r.x - p.x) * (q.y - p.y) - (r.y - p.y) * (q.x - p.x)) / len;
                    if (off <= tol)
                        at.push_back({t, c});
                }
            }
            if (budget < 0)
                return {};
        }
        std::sort(at.begin(), at.end());
        size_t from = E.from;
        for (const auto &[t, c] : at) {
            cut.push_back({from, c, 0});
            from = c;
        }
        cut.push_back({from, E.to, 0});
    }
    // Shared pieces cancel.
    auto bulgeKey = [](double b) { return cellOf(b, 1e-9); };
    std::map<std::tuple<size_t, size_t, long long>, std::vector<size_t>> byEnds;
    for (size_t e = 0; e < cut.size(); ++e) {
        tell(e, cut.size(), 0.6, 0.8);
        const Edge &E = cut[e];
        auto twin = byEnds.find({E.to, E.from, bulgeKey(-E.bulge)});
        if (twin != byEnds.end() && !twin->second.empty()) {
            cut[twin->second.back()].gone = true;
            twin->second.pop_back();
            cut[e].gone = true;
            continue;
        }
        byEnds[{E.from, E.to, bulgeKey(E.bulge)}].push_back(e);
    }
    // Walk what remains; where several edges leave a corner, the one turning
    // most to the right, so that outlines touching at a corner stay apart.
    std::vector<std::vector<size_t>> leaving(points.size());
    for (size_t e = 0; e < cut.size(); ++e)
        if (!cut[e].gone)
            leaving[cut[e].from].push_back(e);
    auto direction = [&](const Edge &E) {
        const Vertex &p = points[E.from], &q = points[E.to];
        return std::atan2(q.y - p.y, q.x - p.x) - 2 * std::atan(E.bulge); // the tangent where it leaves
    };
    auto arrival = [&](const Edge &E) {
        const Vertex &p = points[E.from], &q = points[E.to];
        return std::atan2(q.y - p.y, q.x - p.x) + 2 * std::atan(E.bulge); // the tangent where it arrives
    };
    std::vector<Loop> out;
    int outers = 0;
    double outArea = 0;
    for (size_t e0 = 0; e0 < cut.size(); ++e0) {
        tell(e0, cut.size(), 0.8, 1);
        if (cut[e0].gone)
            continue;
        Loop loop;
        size_t e = e0;
        while (true) {
            Edge &E = cut[e];
            E.gone = true;
            loop.vertices.push_back({points[E.from].x, points[E.from].y, E.bulge});
            std::vector<size_t> &next = leaving[E.to];
            budget -= (long long)next.size();
            if (budget < 0)
                return {};
            size_t pick = size_t(-1);
            double bestTurn = 10;
            for (size_t k = 0; k < next.size(); ++k) {
                if (cut[next[k]].gone)
                    continue;
                const double turn = std::remainder(direction(cut[next[k]]) - arrival(E), 2 * kPi);
                if (turn < bestTurn) {
                    bestTurn = turn;
                    pick = next[k];
                }
            }
            if (pick == size_t(-1))
                break;
            e = pick;
        }
        if (loop.vertices.size() < 2)
            return {};
        const double a = loop.signedArea();
        outArea += a;
        if (a > 0)
            ++outers;
        out.push_back(std::move(loop));
    }
    if (outers != 1 || std::abs(outArea - inputArea) > 1e-9 * std::abs(inputArea) + tol * perimeter)
        return {};
    std::stable_partition(out.begin(), out.end(), [](const Loop &l) { return l.signedArea() > 0; });
    out.front().gaps = std::move(gaps);
    return out;
}

// Whether two counter-clockwise outlines share a piece of a straight edge,
// running opposite ways, longer than tol.
bool shareAnEdge(const Loop &a, const Loop &b, double tol, long long &budget)
{
    const size_t n = a.vertices.size(), m = b.vertices.size();
    budget -= (long long)(n * m);
    if (budget < 0)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const Vertex &p = a.vertices[i], &q = a.vertices[(i + 1) % n];
        if (p.bulge != 0)
            continue;
        const double dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
        if (len <= tol)
            continue;
        for (size_t j = 0; j < m; ++j) {
            const Vertex &r = b.vertices[j], &s = b.vertices[(j + 1) % m];
            if (r.bulge != 0 || (s.x - r.x) * dx + (s.y - r.y) * dy >= 0)
                continue;
            const double offR = ((r.x - p.x) * dy - (r.y - p.y) * dx) / len, offS = ((s.x - p.x) * dy - (s.y - p.y) * dx) / len;
            if (std::abs(offR) > tol || std::abs(offS) > tol)
                continue;
            const double tr = ((r.x - p.x) * dx + (r.y - p.y) * dy) / len, ts = ((s.x - p.x) * dx + (s.y - p.y) * dy) / len;
            const double lo = std::max(0.0, std::min(tr, ts)), hi = std::min(len, std::max(tr, ts));
            if (hi - lo > tol)
                return true;
        }
    }
    return false;
}


// An outline as straight pieces: arcs in steps of at most 5°.
std::vector<Vertex> flattened(const Loop &loop)
{
    std::vector<Vertex> out;
    const size_t n = loop.vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const Vertex &p = loop.vertices[i];
        out.push_back({p.x, p.y, 0});
        if (p.bulge != 0)
            appendArcPoints(out, p, loop.vertices[(i + 1) % n], p.bulge, kPi / 36);
        if (p.bulge != 0 && !out.empty())
            out.pop_back(); // the next vertex comes as its own
    }
    return out;
}

double pointSegmentDistance(double px, double py, const Vertex &a, const Vertex &b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Whether the segments ab and cd cross each other: each one's ends lie
// clearly on both sides of the other (touching and running along do not count).
bool segmentsCross(const Vertex &a, const Vertex &b, const Vertex &c, const Vertex &d, double tol)
{
    auto side = [](const Vertex &p, const Vertex &q, const Vertex &r) {
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        return len > 0 ? ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / len : 0.0;
    };
    const double c1 = side(a, b, c), c2 = side(a, b, d), c3 = side(c, d, a), c4 = side(c, d, b);
    return ((c1 > tol && c2 < -tol) || (c1 < -tol && c2 > tol)) && ((c3 > tol && c4 < -tol) || (c3 < -tol && c4 > tol));
}

// Whether two outlines cross: pieces of them cross, or a corner or the middle
// of a piece of one lies clearly inside the region the other encloses while
// another lies clearly outside it (outlines that touch or run along each other
// do not cross). insideB tells whether a point lies in what b stands for.
bool outlinesCross(const std::vector<Vertex> &a, const std::vector<const std::vector<Vertex> *> &bs,
                   const std::function<bool(double, double)> &insideB, double tol, long long &budget)
{
    const size_t n = a.size();
    for (const std::vector<Vertex> *b : bs) {
        const size_t m = b->size();
        budget -= (long long)(3 * n * m);
        if (budget < 0)
            return false;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < m; ++j)
                if (segmentsCross(a[i], a[(i + 1) % n], (*b)[j], (*b)[(j + 1) % m], tol))
                    return true;
    }
    bool in = false, out = false;
    for (size_t i = 0; i < n && !(in && out); ++i) {
        const Vertex &p = a[i], &q = a[(i + 1) % n];
        for (const Vertex &x : {p, Vertex{(p.x + q.x) / 2, (p.y + q.y) / 2, 0}}) {
            double d = std::numeric_limits<double>::infinity();
            for (const std::vector<Vertex> *b : bs)
                for (size_t j = 0; j < b->size(); ++j)
                    d = std::min(d, pointSegmentDistance(x.x, x.y, (*b)[j], (*b)[(j + 1) % b->size()]));
            if (d <= tol)
                continue;
            (insideB(x.x, x.y) ? in : out) = true;
        }
    }
    return in && out;
}

} // namespace

namespace {

// Boxes filed by size and place, so that the boxes holding a point or
// meeting a box are found without looking at the rest: a box whose larger
// side is at most 2^e lies at level e, filed in the cells 2^e wide that it
// covers (two by two at most). A box as large as another or larger lies at
// its level or above, so the boxes around a point are in one cell a level.
// Each cell lists its boxes in the order they were filed.
class BoxIndex {
public:
    // Files boxes[k] for each k of order (every box when order is empty), in that order.
    explicit BoxIndex(const std::vector<QRectF> &boxes, const std::vector<size_t> &order = {})
        : m_level(boxes.size(), 0), m_stamp(boxes.size(), 0)
    {
        const size_t count = order.empty() ? boxes.size() : order.size();
        m_cells.reserve(count);
        for (size_t k = 0; k < count; ++k) {
            const size_t i = order.empty() ? k : order[k];
            const int e = levelOf(boxes[i]);
            m_level[i] = e;
            if (!forCells(boxes[i], e, [&](const Key &key) { m_cells[key].push_back(i); }))
                m_everywhere.push_back(i);
            m_levels.push_back(e);
        }
        std::sort(m_levels.begin(), m_levels.end());
        m_levels.erase(std::unique(m_levels.begin(), m_levels.end()), m_levels.end());
    }

    static int levelOf(const QRectF &b)
    {
        const double side = std::max(b.width(), b.height());
        if (!(side > 0))
            return std::numeric_limits<double>::min_exponent - 53;
        int e = 0;
        std::frexp(side, &e); // side ≤ 2^e
        return e;
    }
    int level(size_t i) const { return m_level[i]; }

    // Calls visit with the list of each cell that holds (x, y), at level
    // from and above, and with the boxes too large to file.
    template <class F> void cellsAt(double x, double y, int from, F visit) const
    {
        for (auto it = std::lower_bound(m_levels.begin(), m_levels.end(), from); it != m_levels.end(); ++it)
            if (auto c = m_cells.find(keyOf(*it, cellOf(x, *it), cellOf(y, *it))); c != m_cells.end())
                visit(c->second);
        if (!m_everywhere.empty())
            visit(m_everywhere);
    }

    // Calls visit(i) once for each box at level from or above that is filed
    // in a cell the area meets.
    template <class F> void meeting(const QRectF &area, int from, F visit)
    {
        ++m_query;
        auto each = [&](const std::vector<size_t> &list) {
            for (size_t i : list)
                if (m_stamp[i] != m_query) {
                    m_stamp[i] = m_query;
                    visit(i);
                }
        };
        for (auto it = std::lower_bound(m_levels.begin(), m_levels.end(), from); it != m_levels.end(); ++it) {
            const bool filed = forCells(area, *it, [&](const Key &key) {
                if (auto c = m_cells.find(key); c != m_cells.end())
                    each(c->second);
            });
            if (!filed) // the area covers too many cells: every box of the level
                for (const auto &[key, list] : m_cells)
                    if (key.level == *it)
                        each(list);
        }
        each(m_everywhere);
    }

private:
    struct Key {
        int level;
        long long x, y;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const noexcept
        {
            return CellHash{}({(long long)((unsigned long long)k.x * 0x9E3779B97F4A7C15ULL + (unsigned long long)k.level), k.y});
        }
    };
    static Key keyOf(int level, long long x, long long y) { return {level, x, y}; }
    // The cell of a coordinate at a level: floor(v / 2^level), held within ±2⁵⁰.
    static long long cellOf(double v, int level)
    {
        constexpr double kLimit = 1125899906842624.0; // 2^50
        const double c = std::floor(std::ldexp(v, -level));
        if (!(c > -kLimit))
            return -(1LL << 50);
        return c > kLimit ? 1LL << 50 : (long long)c;
    }
    // Calls f for the key of each cell of the level the box covers; false
    // (and no call) when that would be more than 3 × 3 cells.
    template <class F> static bool forCells(const QRectF &b, int level, F f)
    {
        const long long x0 = cellOf(b.left(), level), x1 = cellOf(b.right(), level);
        const long long y0 = cellOf(b.top(), level), y1 = cellOf(b.bottom(), level);
        if (x1 - x0 > 2 || y1 - y0 > 2 || x1 < x0 || y1 < y0)
            return false;
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y)
                f(keyOf(level, x, y));
        return true;
    }

    std::vector<int> m_level;
    std::vector<int> m_levels;
    std::vector<size_t> m_everywhere;
    std::unordered_map<Key, std::vector<size_t>, KeyHash> m_cells;
    std::vector<unsigned> m_stamp;
    unsigned m_query = 0;
};

// Calls visit(a, b) once for each pair of boxes that meet or lie within the
// finer of their tolerances (tol, one for each box; none: 0) of each other
// (a and b in either order), found through the index, until visit returns true.
template <class F> void meetingPairs(const std::vector<QRectF> &boxes, const std::vector<double> &tol, F visit)
{
    BoxIndex index(boxes);
    bool stop = false;
    for (size_t a = 0; a < boxes.size() && !stop; ++a) {
        const int level = index.level(a);
        const QRectF &ba = boxes[a];
        const double ta = tol.empty() ? 0 : tol[a];
        index.meeting(ba.adjusted(-ta, -ta, ta, ta), level, [&](size_t b) {
            if (stop || (index.level(b) == level && b <= a))
                return; // met from b's side
            const QRectF &bb = boxes[b];
            const double t = tol.empty() ? 0 : std::min(ta, tol[b]);
            if (bb.left() > ba.right() + t || bb.right() < ba.left() - t || bb.top() > ba.bottom() + t || bb.bottom() < ba.top() - t)
                return;
            stop = visit(a, b);
        });
    }
}

// The refusal of a drawing whose outlines side by side would take longer to
// join than any section drawing does (the reader's budget of comparisons).
[[noreturn]] void tooMuchJoining()
{
    fail(QStringLiteral("图形中并排相接的轮廓太多,拼合它们所需的比较超出了截面图形应有的范围,不能从中找出截面。\n"
                        "请在绘图程序中把要计算的截面单独存为一个图形文件后再量取。"));
}

// An outline and where it lies: its parent is the smallest outline around
// it. tolerance: how close its edges must lie to another's to be shared (two
// outlines compare at the finer of their tolerances).
struct Outline {
    Loop loop;
    double area;
    QRectF box;
    int parent = -1;
    double tolerance = 0;
};

// A section built from outlines: the region and the outer outlines it was
// built from (several when outlines side by side were joined).
struct Built {
    Region region;
    std::vector<size_t> outers;
};

// The sections one reading makes of some outlines: members are indexes into
// outlines, depth their depths in this reading (even: an outer outline, odd:
// a hole of its parent, which is a member). The outlines are turned in place,
// outer ones counter-clockwise and holes clockwise. Outer outlines with one
// parent that lie side by side along an edge become one section: sets of them
// found by comparing the outlines whose boxes touch, in order of their left edges.
// progress is told how far the work is, 0 to 1.
std::vector<Built> assemble(std::vector<Outline> &nodes, const std::vector<size_t> &members, const std::vector<int> &depth,
                            long long &budget, const Progress &progress)
{
    // The joining of one large set runs ahead of the count of outlines: what
    // is told never goes back.
    double reached = 0;
    auto report = [&](double done) {
        reached = std::max(reached, done);
        progress(reached);
    };
    auto tell = [&](size_t k, size_t n, double from, double to) {
        if (progress && k % 8192 == 0)
            report(from + (to - from) * double(k) / double(std::max<size_t>(n, 1)));
    };
    for (size_t k = 0; k < members.size(); ++k) {
        tell(k, members.size(), 0, 0.2);
        const size_t i = members[k];
        if ((depth[i] % 2 == 0) != (nodes[i].loop.signedArea() > 0))
            nodes[i].loop.reverse();
    }
    std::vector<size_t> outers;
    for (size_t i : members)
        if (depth[i] % 2 == 0)
            outers.push_back(i);
    std::stable_sort(outers.begin(), outers.end(), [&](size_t a, size_t b) { return nodes[a].box.left() < nodes[b].box.left(); });
    std::vector<size_t> set(nodes.size());
    for (size_t i : outers)
        set[i] = i;
    auto find = [&](size_t i) {
        while (set[i] != i)
            i = set[i] = set[set[i]];
        return i;
    };
    // Outlines side by side have one parent: each parent's outer outlines
    // are looked through by an index of their boxes (outlines of one parent
    // do not lie inside each other, so few boxes meet).
    bool joined = false;
    std::map<int, std::vector<size_t>> byParent; // positions in outers, by left edge
    for (size_t a = 0; a < outers.size(); ++a)
        byParent[nodes[outers[a]].parent].push_back(a);
    size_t looked = 0;
    for (const auto &[parent, group] : byParent) {
        tell(looked, outers.size(), 0.2, 0.5);
        looked += group.size();
        if (group.size() < 2)
            continue;
        std::vector<QRectF> boxes;
        std::vector<double> tols;
        boxes.reserve(group.size());
        tols.reserve(group.size());
        for (size_t a : group) {
            boxes.push_back(nodes[outers[a]].box);
            tols.push_back(nodes[outers[a]].tolerance);
        }
        size_t pairs = 0;
        // group by name: clang before 16 cannot capture a structured binding.
        meetingPairs(boxes, tols, [&, &group = group](size_t ga, size_t gb) {
            if (progress && ++pairs % 4096 == 0)
                report(0.2 + 0.3 * double(looked) / double(outers.size()));
            const size_t a = group[std::min(ga, gb)], b = group[std::max(ga, gb)];
            if (find(outers[a]) == find(outers[b]))
                return budget < 0;
            const double tolerance = std::min(nodes[outers[a]].tolerance, nodes[outers[b]].tolerance);
            if (shareAnEdge(nodes[outers[a]].loop, nodes[outers[b]].loop, tolerance, budget)) {
                set[find(outers[b])] = find(outers[a]);
                joined = true;
            }
            return budget < 0;
        });
    }
    if (budget < 0)
        tooMuchJoining();
    // Each set of outlines joined into one outer outline (and the holes the
    // join makes), once; a set that does not join cleanly stays as it was.
    std::map<size_t, std::vector<size_t>> sets;
    if (joined)
        for (size_t i : outers)
            sets[find(i)].push_back(i);
    std::vector<Built> out;
    out.reserve(outers.size());
    constexpr size_t kNone = size_t(-1);
    std::vector<size_t> builtOf(nodes.size(), kNone);
    std::vector<bool> tried(nodes.size(), false); // sets whose join was tried (by their first outline)
    for (size_t k = 0; k < outers.size(); ++k) {
        tell(k, outers.size(), 0.5, 0.8);
        const size_t i = outers[k];
        if (builtOf[i] != kNone)
            continue;
        if (auto it = sets.find(find(i)); it != sets.end() && it->second.size() > 1 && !tried[find(i)]) {
            tried[find(i)] = true;
            std::vector<const Loop *> parts;
            double tolerance = std::numeric_limits<double>::infinity();
            for (size_t k : it->second) {
                parts.push_back(&nodes[k].loop);
                tolerance = std::min(tolerance, nodes[k].tolerance);
            }
            const double at = double(k), n = double(outers.size());
            std::vector<Loop> joinedLoops = joinOutlines(parts, tolerance, budget, [&](double done) {
                if (progress)
                    report(0.5 + 0.3 * (at + done * double(parts.size())) / n);
            });
            if (budget < 0)
                tooMuchJoining();
            if (!joinedLoops.empty()) {
                Built b;
                b.region.outer = std::move(joinedLoops.front());
                b.region.holes.assign(std::make_move_iterator(joinedLoops.begin() + 1), std::make_move_iterator(joinedLoops.end()));
                b.outers = it->second;
                for (size_t k : it->second)
                    builtOf[k] = out.size();
                out.push_back(std::move(b));
                continue;
            }
        }
        Built b;
        b.region.outer = nodes[i].loop;
        b.outers = {i};
        builtOf[i] = out.size();
        out.push_back(std::move(b));
    }
    for (size_t k = 0; k < members.size(); ++k) {
        tell(k, members.size(), 0.8, 0.9);
        const size_t i = members[k];
        if (depth[i] % 2 != 0)
            out[builtOf[size_t(nodes[i].parent)]].region.holes.push_back(nodes[i].loop);
    }
    // By left edge, then bottom.
    std::vector<std::pair<QPointF, size_t>> corner(out.size());
    for (size_t k = 0; k < out.size(); ++k)
        corner[k] = {out[k].region.bounds().topLeft(), k};
    std::stable_sort(corner.begin(), corner.end(), [](const auto &a, const auto &b) {
        return a.first.x() != b.first.x() ? a.first.x() < b.first.x() : a.first.y() < b.first.y();
    });
    std::vector<Built> sorted;
    sorted.reserve(out.size());
    for (const auto &c : corner)
        sorted.push_back(std::move(out[c.second]));
    if (progress)
        report(1);
    return sorted;
}

// The sections as drawn and, when withBorders, those read with a border line
// left out (see sectionChoices).
SectionChoices readSections(const std::vector<Loop> &input, double tolerance, bool withBorders, const Progress &progress)
{
    std::vector<Outline> nodes;
    nodes.reserve(input.size());
    for (const Loop &l : input)
        nodes.push_back({l, std::abs(l.signedArea()), l.bounds()});
    // Where the caller gives none, each outline's tolerance follows the size
    // of the outlines lying together with it, not the whole drawing's.
    std::vector<QRectF> boxes;
    boxes.reserve(nodes.size());
    for (const Outline &n : nodes)
        boxes.push_back(n.box);
    const std::vector<double> tols = tolerance < 0 ? localTolerances(boxes) : std::vector<double>(nodes.size(), tolerance);
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].tolerance = tols[i];
    // Smallest enclosing outline first: sorted by area, each outline's parent
    // is the first larger one holding a point inside it, looked for among the
    // outlines filed in the index where that point lies.
    std::vector<size_t> order(nodes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return nodes[a].area < nodes[b].area; });
    const BoxIndex index(boxes, order);
    for (size_t oi = 0; oi < order.size(); ++oi) {
        if (progress && oi % 4096 == 0)
            progress(0.8 * double(oi) / double(order.size()));
        const size_t ni = order[oi];
        Outline &n = nodes[ni];
        // A point inside the outline decides, since the outlines of one
        // section do not cross; one off its edges, as an outline may touch
        // the one around it or lie beside another along an edge.
        const Vertex p = pointInside(n.loop);
        const QRectF &nb = n.box;
        double parentArea = std::numeric_limits<double>::infinity();
        index.cellsAt(p.x, p.y, index.level(ni), [&](const std::vector<size_t> &list) {
            // Filed by area: from the first larger outline on, up to the
            // smallest holder found so far.
            auto it = std::upper_bound(list.begin(), list.end(), n.area, [&](double a, size_t j) { return a < nodes[j].area; });
            for (; it != list.end() && nodes[*it].area < parentArea; ++it) {
                const Outline &m = nodes[*it];
                const QRectF &mb = m.box;
                if (nb.left() < mb.left() || nb.right() > mb.right() || nb.top() < mb.top() || nb.bottom() > mb.bottom())
                    continue;
                if (m.loop.contains(p.x, p.y)) {
                    n.parent = int(*it);
                    parentArea = m.area;
                    break;
                }
            }
        });
    }
    // Depths and the outermost outline around each, parents being larger,
    // so from the largest down.
    std::vector<int> depth(nodes.size(), 0);
    std::vector<size_t> root(nodes.size());
    std::vector<std::vector<size_t>> children(nodes.size());
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const int parent = nodes[*it].parent;
        depth[*it] = parent < 0 ? 0 : depth[size_t(parent)] + 1;
        root[*it] = parent < 0 ? *it : root[size_t(parent)];
        if (parent >= 0)
            children[size_t(parent)].push_back(*it);
    }
    // An outermost outline holding other outlines reads two ways: a
    // profile's outer wall around its chambers (a tube, with a bar, a liner
    // or a screw port in the chamber or without), or a sheet border drawn
    // around sections (one line; or two, the sections inside the inner one),
    // whatever those sections are: a tube, or a solid angle, T-bar or bead
    // holding no outline of its own. Nothing in the outlines tells which, so
    // both are offered.
    std::vector<int> twoWayOf(nodes.size(), -1);
    SectionChoices out;
    if (withBorders) {
        std::vector<size_t> twoWay;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].parent < 0 && !children[i].empty())
                twoWay.push_back(i);
        std::stable_sort(twoWay.begin(), twoWay.end(), [&](size_t a, size_t b) { return nodes[a].box.left() < nodes[b].box.left(); });
        for (size_t k = 0; k < twoWay.size(); ++k) {
            twoWayOf[twoWay[k]] = int(k);
            out.twoWay.push_back(nodes[twoWay[k]].box);
        }
    }

    // As drawn: every outline at its depth.
    long long budget = 50'000'000; // comparisons; beyond it the drawing is refused
    std::vector<size_t> members(nodes.size());
    for (size_t i = 0; i < members.size(); ++i)
        members[i] = i;
    for (Built &b : assemble(nodes, members, depth, budget, [&](double done) { if (progress) progress(0.8 + 0.1 * done); })) {
        SectionChoice c{std::move(b.region)};
        const size_t r = root[b.outers.front()];
        if (twoWayOf[r] >= 0) {
            c.outline = twoWayOf[r];
            const bool ownWall = std::find(b.outers.begin(), b.outers.end(), r) != b.outers.end();
            c.reading = !ownWall && children[r].size() == 1 ? Reading::WallOrTwoLines : Reading::Wall;
        }
        out.sections.push_back(std::move(c));
    }
    // The outlines that read two ways as one border line each: left out,
    // what they enclose one level up.
    if (!out.twoWay.empty()) {
        members.clear();
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].parent >= 0 && twoWayOf[root[i]] >= 0) {
                members.push_back(i);
                --depth[i];
            }
        for (Built &b : assemble(nodes, members, depth, budget, [&](double done) { if (progress) progress(0.9 + 0.1 * done); }))
            out.sections.push_back({std::move(b.region), Reading::OneLine, twoWayOf[root[b.outers.front()]]});
    }
    return out;
}

} // namespace

SectionChoices sectionChoices(const std::vector<Loop> &loops, double tolerance, const Progress &progress)
{
    return readSections(loops, tolerance, true, progress);
}

std::vector<Region> regions(const std::vector<Loop> &loops, double tolerance, const Progress &progress)
{
    SectionChoices choices = readSections(loops, tolerance, false, progress);
    std::vector<Region> out;
    out.reserve(choices.sections.size());
    for (SectionChoice &c : choices.sections)
        out.push_back(std::move(c.region));
    return out;
}

namespace {

// The tolerances of the sections (first) and the open chains (after them):
// the caller's, or where it gave none (below 0) a millionth of the size of
// the sections and chains lying together with each (localTolerances), so
// that one far away changes nothing. Two compare at the finer of theirs.
std::vector<double> tolerancesOf(const std::vector<Region> &sections, const std::vector<OpenChain> &open, double tolerance)
{
    if (tolerance >= 0)
        return std::vector<double>(sections.size() + open.size(), tolerance);
    std::vector<QRectF> boxes;
    boxes.reserve(sections.size() + open.size());
    for (const Region &r : sections)
        boxes.push_back(r.bounds());
    for (const OpenChain &c : open)
        boxes.push_back(c.outline.bounds());
    return localTolerances(boxes);
}

} // namespace

Overlaps overlappingSections(const std::vector<Region> &sections, double tolerance, const Progress &progress)
{
    const std::vector<double> tols = tolerancesOf(sections, {}, tolerance);
    std::vector<std::vector<std::vector<Vertex>>> flat(sections.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        flat[i].push_back(flattened(sections[i].outer));
        for (const Loop &h : sections[i].holes)
            flat[i].push_back(flattened(h));
    }
    long long budget = 50'000'000; // comparisons; beyond it the rest are not compared, and the answer says so
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (progress && i % 1024 == 0)
            progress(0.5 * double(i) / double(sections.size()));
        // A hole reaching out of its own outer outline.
        const Loop &outer = sections[i].outer;
        for (size_t h = 1; h < flat[i].size(); ++h)
            if (outlinesCross(flat[i][h], {&flat[i][0]}, [&](double x, double y) { return outer.contains(x, y); }, tols[i], budget)) {
                out.push_back({int(i), int(i)});
                break;
            }
    }
    // Pairs whose boxes overlap, found through an index of the boxes.
    std::vector<QRectF> boxes;
    boxes.reserve(sections.size());
    for (const Region &r : sections)
        boxes.push_back(r.bounds());
    size_t pairs = 0;
    meetingPairs(boxes, {}, [&](size_t a, size_t b) {
        if (progress && ++pairs % 1024 == 0)
            progress(0.5 + 0.5 * (1 - 1 / (1 + double(pairs) / double(sections.size() + 1))));
        const size_t i = std::min(a, b), j = std::max(a, b);
        const double t = std::min(tols[i], tols[j]);
        const QRectF ba = boxes[i].adjusted(t, t, -t, -t);
        if (!ba.intersects(boxes[j]))
            return false;
        const Region &ri = sections[i], &rj = sections[j];
        std::vector<const std::vector<Vertex> *> li, lj;
        for (const auto &l : flat[i])
            li.push_back(&l);
        for (const auto &l : flat[j])
            lj.push_back(&l);
        bool cross = false;
        for (size_t k = 0; k < flat[i].size() && !cross; ++k)
            cross = outlinesCross(flat[i][k], lj, [&](double x, double y) { return rj.contains(x, y); }, t, budget);
        for (size_t k = 0; k < flat[j].size() && !cross; ++k)
            cross = outlinesCross(flat[j][k], li, [&](double x, double y) { return ri.contains(x, y); }, t, budget);
        if (cross)
            out.push_back({int(i), int(j)});
        return budget < 0;
    });
    std::sort(out.begin(), out.end());
    return {std::move(out), budget >= 0};
}

std::vector<int> sectionsInOpenChains(const std::vector<Region> &sections, const std::vector<OpenChain> &open, double tolerance)
{
    std::vector<int> out(sections.size(), -1);
    if (open.empty())
        return out;
    const std::vector<double> tols = tolerancesOf(sections, open, tolerance);
    const double *chainTol = tols.data() + sections.size();
    // Only chains that enclose an area can hold a section (a straight line cannot).
    std::vector<QRectF> boxes(open.size());
    std::vector<double> areas(open.size(), 0);
    std::vector<size_t> enclosing;
    for (size_t k = 0; k < open.size(); ++k) {
        boxes[k] = open[k].outline.bounds();
        areas[k] = std::abs(open[k].outline.signedArea());
        if (areas[k] > chainTol[k] * chainTol[k])
            enclosing.push_back(k);
    }
    const BoxIndex index(boxes, enclosing);
    long long budget = 50'000'000; // points tested against outlines; beyond it one point decides
    for (size_t s = 0; s < sections.size(); ++s) {
        const Loop &outer = sections[s].outer;
        const QRectF sb = outer.bounds();
        const Vertex p = pointInside(outer);
        const std::vector<Vertex> corners = flattened(outer);
        double best = std::numeric_limits<double>::infinity();
        index.cellsAt(p.x, p.y, BoxIndex::levelOf(sb) - 1, [&](const std::vector<size_t> &list) {
            for (size_t k : list) {
                const QRectF &cb = boxes[k];
                const double t = std::min(tols[s], chainTol[k]);
                if (areas[k] >= best || sb.left() < cb.left() - t || sb.right() > cb.right() + t || sb.top() < cb.top() - t ||
                    sb.bottom() > cb.bottom() + t)
                    continue;
                const Loop &chain = open[k].outline;
                if (!chain.contains(p.x, p.y))
                    continue;
                // Wholly inside: no corner of the section clearly outside the chain.
                budget -= (long long)(corners.size() * chain.vertices.size());
                bool inside = true;
                if (budget >= 0) {
                    const std::vector<Vertex> line = flattened(chain);
                    for (const Vertex &c : corners) {
                        if (chain.contains(c.x, c.y))
                            continue;
                        double d = std::numeric_limits<double>::infinity();
                        for (size_t j = 0; j < line.size() && d > t; ++j)
                            d = std::min(d, pointSegmentDistance(c.x, c.y, line[j], line[(j + 1) % line.size()]));
                        if (d > t) {
                            inside = false;
                            break;
                        }
                    }
                }
                if (inside) {
                    out[s] = int(k);
                    best = areas[k];
                }
            }
        });
    }
    return out;
}

std::vector<int> sectionsHoldingOpenChains(const std::vector<Region> &sections, const std::vector<OpenChain> &open, double tolerance,
                                           const Progress &progress)
{
    std::vector<int> out(sections.size(), -1);
    if (open.empty())
        return out;
    const std::vector<double> tols = tolerancesOf(sections, open, tolerance);
    const double *chainTol = tols.data() + sections.size();
    // The lines drawn of each chain that nearly closes (an outline drawn
    // open; a leader with a shoulder or a bent centre mark encloses an area
    // across its opening, but is no outline), as straight pieces: its outline
    // without the straight lines that close its openings.
    std::vector<size_t> enclosing;
    std::vector<QRectF> boxes(open.size());
    std::vector<std::vector<std::pair<Vertex, Vertex>>> drawn(open.size());
    for (size_t k = 0; k < open.size(); ++k) {
        const Loop &l = open[k].outline;
        boxes[k] = l.bounds();
        const double t = chainTol[k];
        if (!open[k].nearlyClosed() || !(std::abs(l.signedArea()) > t * t))
            continue;
        enclosing.push_back(k);
        EndGrid openings(t * 4);
        for (size_t g = 0; g < l.gaps.size(); ++g)
            openings.add({l.gaps[g].x, l.gaps[g].y, 0}, g);
        const size_t n = l.vertices.size();
        for (size_t i = 0; i < n; ++i) {
            const Vertex &p = l.vertices[i], &q = l.vertices[(i + 1) % n];
            if (p.bulge == 0) {
                const Vertex mid{(p.x + q.x) / 2, (p.y + q.y) / 2, 0};
                const double len = std::hypot(q.x - p.x, q.y - p.y);
                bool opening = false;
                openings.around(mid, [&](size_t g) {
                    opening = near(mid, {l.gaps[g].x, l.gaps[g].y, 0}, t) && std::abs(l.gaps[g].width - len) <= t;
                    return opening ? 1 : 0;
                });
                if (!opening)
                    drawn[k].push_back({p, q});
                continue;
            }
            std::vector<Vertex> arc{{p.x, p.y, 0}};
            appendArcPoints(arc, p, q, p.bulge, kPi / 36);
            for (size_t j = 0; j + 1 < arc.size(); ++j)
                drawn[k].push_back({arc[j], arc[j + 1]});
        }
    }
    BoxIndex index(boxes, enclosing);
    long long budget = 50'000'000; // comparisons; beyond it a section is taken to hold the chain
    for (size_t s = 0; s < sections.size(); ++s) {
        if (progress && s % 256 == 0)
            progress(double(s) / double(sections.size()));
        const Region &r = sections[s];
        std::vector<std::vector<Vertex>> outlines{flattened(r.outer)};
        for (const Loop &h : r.holes)
            outlines.push_back(flattened(h));
        size_t pieces = 0;
        for (const auto &o : outlines)
            pieces += o.size();
        const QRectF sb = r.bounds().adjusted(-tols[s], -tols[s], tols[s], tols[s]);
        double pairTol = tols[s]; // the finer of the section's and the chain's it is compared with
        // Clearly inside the material: inside the section and off its outlines.
        auto inMaterial = [&](const Vertex &v) {
            if (!r.contains(v.x, v.y))
                return false;
            for (const auto &o : outlines)
                for (size_t j = 0; j < o.size(); ++j)
                    if (pointSegmentDistance(v.x, v.y, o[j], o[(j + 1) % o.size()]) <= pairTol)
                        return false;
            return true;
        };
        index.meeting(sb, std::numeric_limits<int>::min(), [&](size_t k) {
            if (!boxes[k].intersects(sb))
                return;
            if (out[s] >= 0 && open[size_t(out[s])].length >= open[k].length) // one found: a longer one takes its place
                return;
            pairTol = std::min(tols[s], chainTol[k]);
            budget -= (long long)(drawn[k].size() * pieces * 3);
            bool holds = budget < 0;
            for (size_t i = 0; i < drawn[k].size() && !holds; ++i) {
                const auto &[p, q] = drawn[k][i];
                holds = inMaterial(p) || inMaterial({(p.x + q.x) / 2, (p.y + q.y) / 2, 0});
                for (size_t o = 0; o < outlines.size() && !holds; ++o)
                    for (size_t j = 0; j < outlines[o].size() && !holds; ++j)
                        holds = segmentsCross(p, q, outlines[o][j], outlines[o][(j + 1) % outlines[o].size()], pairTol);
            }
            if (!holds && !drawn[k].empty())
                holds = inMaterial(drawn[k].back().second);
            if (holds)
                out[s] = int(k);
        });
    }
    return out;
}

} // namespace fx::dxf
