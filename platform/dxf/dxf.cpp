// Reading DXF drawings: the file's group code pairs, texts in the drawing's
// code page, entities, blocks and the references that place them, units.
#include "platform/dxf/internal.h"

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
#include <span>

namespace fx::dxf {

using namespace detail;

namespace {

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

// A polyline's bulge as it is read. One that bows its side by a millionth
// of the chord or less is a straight side: a drawing program writes the
// round-off of a straight side so (6.1e-17), and taken for an arc of a
// radius of 10^17 it wrecked the figures worked out along it. One whose
// chord is a millionth of its arc's diameter or less places no arc (a
// circle through two points, its size beyond what the file's numbers
// carry): the file is refused, naming the line.
double bulgeOf(const Pair &p)
{
    const double b = number(p);
    if (std::abs(b) <= 2e-6)
        return 0;
    if (std::abs(b) >= 2e6)
        fail(lineMessage("DXF 文件中多段线的凸度太大,圆弧的弦不到它直径的百万分之一,不能确定这段圆弧", p.line + 1));
    return b;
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

    // A count as the refusals write it: a whole number, however large (not
    // "1e+18").
    static QString wholeNumber(double count) { return QString::number(count, 'f', 0); }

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
                     .arg(wholeNumber(entities))
                     .arg(kMaxPlacedEntities));
        if (vertices > double(kMaxPlacedVertices))
            fail(QStringLiteral("图形中的块参照共放置 %1 个多段线顶点,多于可以读入的 %2 个(块中套块或阵列插入),不能读取。")
                     .arg(wholeNumber(vertices))
                     .arg(kMaxPlacedVertices));
        // Blocks that place little or nothing, placed very many times.
        if (placements > double(kMaxBlockPlacements))
            fail(QStringLiteral("图形中的块参照共插入块 %1 次,多于可以读入的 %2 次(块中套块或阵列插入),不能读取。")
                     .arg(wholeNumber(placements))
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
        to.placements = std::min(to.placements + ref.repeats(), std::numeric_limits<double>::max());
        Block *inner = placeable(ref.name);
        if (!inner)
            return;
        count(*inner, depth + 1);
        // Nested arrays multiply beyond the range of numbers: the counts stop at its top.
        auto add = [](double &count, double more) { count = std::min(count + more, std::numeric_limits<double>::max()); };
        add(to.entities, ref.repeats() * inner->entities);
        add(to.placements, ref.repeats() * inner->placements);
        add(to.vertices, ref.repeats() * (ref.unequal() ? inner->flatVertices : inner->vertices));
        add(to.flatVertices, ref.repeats() * inner->flatVertices);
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
            case 42: if (!e.vertices.empty()) e.vertices.back().bulge = bulgeOf(p); break;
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
                case 42: v.bulge = bulgeOf(p); break;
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

} // namespace fx::dxf
