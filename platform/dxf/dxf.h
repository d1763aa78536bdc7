#pragma once
// Reading two-dimensional drawings from DXF files (ASCII DXF of any version)
// and the closed outlines in them. No widgets: rendering is in render.h.
//
// What is read from the ENTITIES section: LINE, LWPOLYLINE, POLYLINE (with
// its VERTEX entities), ARC, CIRCLE, TEXT and MTEXT, each with its layer,
// and block references (INSERT), read as the entities they place. Polyline
// bulges are kept. Entities drawn with the extrusion (0, 0, -1) (mirrored
// object coordinates) are turned into plain x/y. Everything else (hatches,
// dimensions, splines, 3D objects) is passed over; of those that may bound
// an outline the drawing keeps a count (Drawing::passedOver).
// Coordinates stay in drawing units; scale() converts them (see insUnits).
#include <QByteArray>
#include <QRectF>
#include <QString>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fx::dxf {

// A file that cannot be read as a DXF drawing; what() is a Chinese message
// for the user, naming the line where reading stopped when there is one.
class DxfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// A polyline vertex: the bulge belongs to the segment from this vertex to the
// next (tan of a quarter of the arc's included angle, positive counter-clockwise;
// 0 for a straight segment).
struct Vertex {
    double x = 0, y = 0, bulge = 0;
};

enum class EntityKind { Line, Arc, Circle, Polyline, Text };

struct Entity {
    EntityKind kind = EntityKind::Line;
    QString layer;
    // Line: vertices[0] → vertices[1]. Arc: centre, radius, start and end
    // angle in degrees, drawn counter-clockwise from start to end. Circle:
    // centre and radius. Polyline: vertices (with bulges) and closed.
    std::vector<Vertex> vertices;
    double cx = 0, cy = 0, radius = 0, startAngle = 0, endAngle = 0;
    bool closed = false;
    // Text (TEXT and MTEXT): the insertion point (cx, cy), height, rotation
    // in degrees and the plain text (MTEXT formatting removed, paragraphs as
    // '\n'); alignH 0 left, 1 centre, 2 right; alignV 0 baseline/bottom,
    // 1 middle, 2 top.
    QString text;
    double height = 0, rotation = 0;
    int alignH = 0, alignV = 0;

    // The entity as a chain of vertices with bulges: lines, arcs and
    // polylines (closed ones repeat no vertex; see closed), circles as two
    // half circles. Empty for texts.
    std::vector<Vertex> path() const;
    // The exact extent (arcs included); for texts an estimate of the box.
    QRectF bounds() const;
};

// The length of a chain of vertices with bulges, arcs by their length;
// closed: with the segment from the last vertex back to the first.
double pathLength(const std::vector<Vertex> &v, bool closed);

// Entities of one kind that the reader passed over although they may bound
// an outline (a hatch, a spline, an ellipse, a region …, or a block reference
// that places nothing: an external reference, a block not defined): the
// kind's Chinese name with its DXF name, "填充图案(HATCH)", and how many,
// every placement by a block counted.
struct PassedOver {
    QString kind;
    size_t count = 0;
};

struct Drawing {
    std::vector<Entity> entities;
    QString version; // $ACADVER, e.g. "AC1015"
    int insUnits = 0; // $INSUNITS as written (0 unitless, 1 inches, 4 mm …); see millimetresPerUnit
    std::vector<PassedOver> passedOver; // by kind, in the order first met
    QRectF bounds() const; // of all entities; empty rectangle when there are none
};

// Long work on a large drawing reports how far it has come (0 to 1) now and
// then; the report may throw (the user cancelled) to end the work there.
using Progress = std::function<void(double done)>;

// Parses DXF text. Throws DxfError for a binary DXF, a broken group code
// pair or a file without an ENTITIES section.
//
// A block reference places the block's entities moved from the block's base
// point to the insertion point, scaled (a negative scale mirrors, and turns
// arcs the other way), rotated, and repeated over the columns and rows of an
// arrayed insert; blocks inserted in blocks are placed in turn. Arcs and
// circles of a block scaled unequally in x and y become polylines (ellipse
// pieces in steps of 1°). A file whose block references would place more
// than kMaxPlacedEntities entities (the references themselves not counted)
// or kMaxPlacedVertices polyline vertices, or place blocks more than
// kMaxBlockPlacements times (nested arrays multiply fast), nest blocks
// deeper than kMaxBlockDepth, or hold a block that inserts itself, directly
// or through others, is refused with DxfError before anything is placed.
Drawing parse(const QByteArray &bytes, const Progress &progress = {});
constexpr size_t kMaxPlacedEntities = 100000;
constexpr size_t kMaxPlacedVertices = 1000000;
constexpr size_t kMaxBlockPlacements = 100000;
constexpr int kMaxBlockDepth = 100;
// Reads and parses a file; DxfError also when it cannot be opened.
Drawing readFile(const QString &path, const Progress &progress = {});

// A gap between two ends of an outline that was bridged with a straight
// segment to close it: the middle of the gap and its width, in drawing units.
struct ClosedGap {
    double x = 0, y = 0, width = 0;
};

// A closed outline: vertices with bulges, the last joined to the first.
struct Loop {
    std::vector<Vertex> vertices;
    // The gaps wider than rounding that were closed to make this outline.
    std::vector<ClosedGap> gaps = {};
    double signedArea() const; // positive when counter-clockwise
    QRectF bounds() const;     // exact, arcs included
    bool contains(double x, double y) const; // even-odd test on the exact outline
    void reverse();            // same outline, the other way round
};

// A section: an outer outline (counter-clockwise) with the outlines of its
// holes (clockwise) lying inside it.
struct Region {
    Loop outer;
    std::vector<Loop> holes;
    double area() const;
    QRectF bounds() const { return outer.bounds(); }
    bool contains(double x, double y) const; // inside the outer, outside every hole
    std::vector<ClosedGap> gaps() const;     // of the outer outline and the holes
};

// How close two ends must be to join, in drawing units. By default both
// follow the size (the larger side) of the group of entities being joined,
// not the whole drawing's: entities are grouped where they lie apart (see
// outlines), so an entity far away changes nothing. Ends within a millionth
// of the group's size meet (rounding); gaps up to a thousandth of it are
// closed when nothing else joins there, and reported on the outline
// (Loop::gaps).
struct JoinTolerances {
    double rounding = -1;
    double gap = -1;
};

// Lines left out of the outlines: a chain of lines, arcs and open polylines
// whose ends meet nothing, or chains whose ends come near each other's in
// turn all round (an outline drawn with openings too wide to be closed).
// outline is the chain closed across its openings by straight lines, for
// where it lies; outline.gaps are the openings (where and how wide), a lone
// chain's one opening being the line between its two ends.
struct OpenChain {
    Loop outline;
    int chains = 1;     // how many chains it is made of
    double length = 0;  // of the lines drawn, openings not included
    // Whether the way across its openings runs along a closed outline's side
    // (lines drawn from a profile's side and back to it: two dimensions'
    // lines), or, a chain by itself, it leaves a closed outline at an end (a
    // leader and an extension line from one profile coming near each
    // other): it is that outline's, and no outline drawn open.
    bool alongOutline = false;
    // Whether it nearly closes: its openings add up to at most a tenth of its
    // length (a straight line, a leader or a dimension line does not), and
    // it does not close along an outline.
    bool nearlyClosed() const;
    ClosedGap widestGap() const;
};

// An entity far larger than those it lies among (a line reaching kilometres
// from a profile), joined apart from them at its own scale, whose end lies
// among them: where it meets their lines it is not joined to them. entity is
// its index in Drawing::entities, at the end.
struct FarEntity {
    size_t entity = 0;
    Vertex at;
};

// The closed outlines of a drawing: closed polylines, circles, and chains of
// lines, arcs and open polylines whose ends meet, or that close when the
// gaps between the ends left open are bridged (only where the two ends of a
// gap have no other end near them); and the chains left open.
// The entities are joined in groups, each with the tolerances of its own
// size: a gap wider than a fiftieth of a group's size running across it
// parts it, and where a few entities span a group while the rest of it lies
// within a thousandth of its size, those few are joined apart (FarEntity).
// A drawing with more than kMaxPieces lines, arcs, polylines and circles is
// no section drawing (a section drawing has hundreds; a scanned sketch, an
// exploded hatch or a sheet of tiny outlines has hundreds of thousands): it
// is refused with DxfError before any is joined.
// Lines left open that close a ring all the same, meeting three or more at
// a point (two points joined by three chains): the faces between them were
// set aside (lines crossing each other leave faces of no area). A section
// lying within one may be its chamber.
struct OpenRing {
    QRectF bounds; // of its lines
    Vertex at;     // a point where three or more of them meet
};

// What lines left open may belong to, decided without guessing the shape
// of what is missing: the lines left open that meet one another, with the
// closed outlines they touch at an end (one a line leaves outward from, or
// meets at one of its corners: a leader from a profile's corner, a
// profile's sides ending on a dimension's frame) and the outlines sharing
// a corner with those, are one figure. A
// profile drawn with a piece missing has its chambers within what its
// drawn lines reach, never within a shape made up for the missing piece:
// the figure reaches over the convex hull of its lines and the outlines
// they touch; over a disc across each side of that hull along which no
// line is drawn, and across each free end and each other end or corner of
// its lines to which no drawn line runs from it (a missing piece between
// them, straight or bent out up to half a circle, runs within that disc);
// and over the circle of each arc drawn (a round tube of which only a small
// arc is left), an arc drawn as short straight lines included. A straight
// line whose ends lie on other lines' sides or on outlines' sides, meeting
// no end nor corner (a dimension line between its extension lines, a
// hatch's stroke, a title block's divider), joins nothing and is no figure;
// nor does a line running into an outline from the middle of its side (a
// title block's line, a centring mark on a sheet's border) join it.
struct OpenFigure {
    std::vector<int> runsAlong;   // the chains of Outlines::open it is made of, in order
    int lines = 0;                // how many lines left open (chains before gaps were bridged)
    int outlines = 0;             // how many closed outlines they touch
    // Of those, the ones its lines only leave, none lying within one (a
    // profile drawn whole with a leader, an extension line or a centre line
    // drawn from it or across it; every outline of frames closed against
    // each other's ends): a section lying in one is no part of what the
    // lines leave open. One with a line lying in it (the rest of a piece
    // cut, running in from the corner of a frame closed across the cut; a
    // sheet around a profile drawn open) is no such outline.
    std::vector<Loop> left;
    std::vector<Vertex> hull;     // convex hull of its lines and those outlines, counter-clockwise
    struct Disc {
        double cx = 0, cy = 0, r = 0;
    };
    std::vector<Disc> discs;      // where a missing piece may reach beyond the hull (above)
    QRectF bounds;                // of the hull and the discs
    // Where a line may be missing (middle and width): of each free end (a
    // line ending in the air) the nearest point the figure's lines end or
    // turn at that no drawn line runs to from it (not one its own line
    // reaches running on nearly straight or along its circle), and the
    // longest stretch of each side of the hull along which nothing is drawn;
    // where both ends lie on a circle the lines run along, the middle of the
    // way round it that is not drawn. Narrowest first. None: the figure
    // closes round nothing but touched outlines.
    std::vector<ClosedGap> openings;
    std::vector<std::pair<Vertex, Vertex>> openingEnds; // of each opening, the points it runs between
    // The opening that names where the figure is open beside a section:
    // the one running nearest its bounds on average between its ends (a
    // line missing from the outline around a chamber runs a wall away along
    // it, a chord to a leader's tip reaches out into the paper), the
    // narrowest of those alike; for a figure without one, a point of its
    // lines, width 0.
    ClosedGap openingNear(const Region &section) const;
    Vertex at;                    // a point of its lines
    bool leaves = false;          // whether its lines leave a closed outline (touch one at an end or across a foot gap, or cross one)
    bool open = false;            // whether it has a free end
    // Whether a point lies within what the figure reaches, within tolerance.
    bool reaches(double x, double y, double tolerance) const;
};

// An outline kept that a dimension's frame closes across an opening: a
// profile drawn without a piece (the 30 × 50 × 3 channel without its
// bottom line), with a frame's extension lines drawn from the two ends of
// the piece left out and the dimension line between theirs, is one face of
// the profile and the frame, nothing left open. Nothing but the run of the
// lines tells it: along the outline three straight pieces of lines of
// their own, the outline running on into the first and out of the last
// turning by less than 45° (the profile's sides running on into the
// extension lines, a frame upright or slanting beside a profile turned, or
// drawn a little off square), turning left by 45° or more between them,
// and the straight way between their two ends (from, to: where the piece
// is missing) inside the outline. A side drawn as two lines end to end, an
// arc drawn as short lines, a frame drawn beside a profile are none.
struct FramedOpening {
    Vertex from, to;
};

struct Outlines {
    std::vector<Loop> loops;
    std::vector<OpenChain> open;
    std::vector<OpenFigure> figures; // what the lines of open may belong to (above)
    std::vector<FramedOpening> framed; // outlines closed across an opening by a frame (above)
    std::vector<OpenRing> rings; // formed by lines of open, told again
    // Outlines kept that are dimensions' closed arrowheads (a small
    // triangle or so with a corner on a line left open): their bounds.
    std::vector<QRectF> arrowheads;
    std::vector<FarEntity> far; // by entity, each once
    std::vector<QRectF> groups; // the bounds of the groups the entities were joined in
};
Outlines outlines(const Drawing &drawing, JoinTolerances tolerances = {}, const Progress &progress = {});
inline std::vector<Loop> closedLoops(const Drawing &drawing, JoinTolerances tolerances = {}, const Progress &progress = {})
{
    return outlines(drawing, tolerances, progress).loops;
}
constexpr size_t kMaxPieces = 100000;

// Nests the outlines: each outline lies inside the outlines that enclose it;
// one at even depth is a section's outer outline, one at odd depth a hole of
// the outline around it, and an outline inside a hole is an island: a section
// of its own. Outer outlines that share a piece of an edge (drawn touching,
// side by side) are joined into one section. Sections are ordered by their
// bounds' left edge, then bottom edge. tolerance: how close edges must lie to
// count as shared; by default a millionth of the size of the outlines lying
// together with each (grouped as outlines() groups entities: an outline far
// away changes nothing), two outlines comparing at the finer of theirs. The
// checks below take their default tolerances the same way.
std::vector<Region> regions(const std::vector<Loop> &loops, double tolerance = -1, const Progress &progress = {});
inline std::vector<Region> regions(const Drawing &drawing) { return regions(closedLoops(drawing)); }

// How a section was read, where an outermost outline reads two ways: every
// outermost outline holding other outlines is read as a profile's outer wall
// around its chambers (a tube; with a bar, a liner or a screw port in the
// chamber), and as a sheet border drawn around sections, of one line or of
// two (the sections inside the inner one), whatever those sections are (a
// tube, or a solid angle, T-bar or bead holding no outline of its own; a
// title block drawn on the border's edge or in its corner is one of them).
// Nothing in the drawing tells the two readings apart.
enum class Reading {
    AsDrawn,        // no outline around it reads two ways
    Wall,           // as drawn: the outline is a profile's outer wall
    WallOrTwoLines, // as drawn, which is also the reading of the outline and
                    // the one inside it as two border lines (left out)
    OneLine,        // the outline is one border line, left out: what it
                    // encloses stands one level up
};

struct SectionChoice {
    Region region;
    Reading reading = Reading::AsDrawn;
    int outline = -1; // the outline that reads two ways (index into SectionChoices::twoWay)
    // How many outer outlines drawn side by side the section was joined
    // from (1: it is one outline).
    size_t joined = 1;
    // One of those outlines offered on its own: the index of the section
    // joined from it (into SectionChoices::sections); -1 for none.
    int partOf = -1;
    // That section read with the outlines it joined that lie enclosed by
    // the others (touching its outer outline nowhere along an edge) left
    // out as holes: its index; -1 for none. joined counts the outlines
    // joined without them.
    int hollowOf = -1;
};

// The sections of every reading: first those as drawn (the sections of
// regions(), in its order), then those with a border line left out, ordered
// the same way. A section joined from outer outlines side by side, in any
// reading, also reads as each of them on its own, with its holes and in
// the whole's reading: nothing tells a profile drawn as touching parts (a
// T of two rectangles) from a profile with a frame drawn against its edge
// (a dimension whose extension lines stop at the dimension line's ends).
// Those parts come last, the parts of one whole together in the order of
// the wholes (partOf naming it), each whole's ordered the same way, and
// after them, where some of its parts lie enclosed by the others, the
// whole with those left out as holes (hollowOf naming it): nothing tells a
// chamber that is a face of the lines (a tube drawn as lines with its wall
// cut in two) from a part enclosed by the others.
// Sections of different readings do not overlap (each lies between an
// outline and the outlines inside it), but for the parts, which lie in the
// section joined from them.
struct SectionChoices {
    std::vector<SectionChoice> sections;
    std::vector<QRectF> twoWay; // the bounds of the outlines that read two ways, by left edge
    // The sections joined from outlines side by side, which so read in
    // parts too (indexes into sections, in order); empty for none.
    std::vector<int> wholes;
};
SectionChoices sectionChoices(const std::vector<Loop> &loops, double tolerance = -1, const Progress &progress = {});
inline SectionChoices sectionChoices(const Drawing &drawing) { return sectionChoices(closedLoops(drawing)); }

// Pairs of sections (indexes, first < second) whose outlines cross or whose
// areas overlap, and (i, i) for a section with a hole reaching out of its
// outer outline: a drawing with such outlines is probably wrong (two shapes
// drawn over each other), and no section measured from it is a true one.
// Sections that only touch do not count. The comparisons have a budget
// (50 million): where it runs out the rest are not compared, and complete
// is false, pairs being those found before (so their count is a lower bound).
struct Overlaps {
    std::vector<std::pair<int, int>> pairs;
    bool complete = true;
};
Overlaps overlappingSections(const std::vector<Region> &sections, double tolerance = -1, const Progress &progress = {});

// For each section, the open chain it lies in wholly (the smallest, as an
// index into open; -1 for none): a section drawn inside a profile's outline
// left open is likely the profile's chamber, not a section of its own.
std::vector<int> sectionsInOpenChains(const std::vector<Region> &sections, const std::vector<OpenChain> &open, double tolerance = -1);

// For each section, a figure of lines left open (Outlines::figures) whose
// reach holds its outer outline wholly (the one of smallest hull, as an
// index into figures; -1 for none): it may be a chamber or a part of a
// profile drawn with a piece missing, or the profile itself where a line
// drawn from it is what is left of a larger one. Over-warning a section
// costs the user a look, under-warning certifies a wrong profile.
// tolerance: by default a thousandth of the figure's size (arcs are
// compared as straight pieces of 5°).
std::vector<int> sectionsInOpenFigures(const std::vector<Region> &sections, const std::vector<OpenFigure> &figures, double tolerance = -1);

// For each section, a figure of lines left open with a line lying wholly
// in its material, off its outlines (an index into figures, -1 for none):
// a chamber drawn open (its two sides missing, say), read as material of
// the profile around it, whose corners the figure's reach does not hold.
// Lines crossing the section's outlines or ending on them do not count.
std::vector<int> sectionsHoldingFigures(const std::vector<Region> &sections, const std::vector<OpenFigure> &figures,
                                       const std::vector<OpenChain> &open, double tolerance = -1);

// The chains of open with a line drawn within margin of the section's
// bounds (indexes into open, in order): the only section is measured
// without being shown only where none is, whatever the lines are (a leader,
// a dimension, or the rest of a profile drawn open of which it is a part).
std::vector<int> openChainsNear(const Region &section, const std::vector<OpenChain> &open, double margin);

// For each section, an opening closed by a frame (Outlines::framed) whose
// two ends lie on its outer outline, with the way between them inside it
// (an index, -1 for none): the section may be a profile drawn with a piece
// missing and closed by a dimension's frame drawn from its two ends.
// tolerance: by default a millionth of the section's size.
std::vector<int> sectionsOnFramedOpenings(const std::vector<Region> &sections, const std::vector<FramedOpening> &framed, double tolerance = -1);

// For each section with no such opening of its own, the innermost section
// with one (onFramed, as sectionsOnFramedOpenings gives it) in one of whose
// holes it lies (an index into sections, -1 for none): a profile drawn
// with a piece missing and closed by a frame holds its chamber as a hole,
// and the chamber read as a solid (the outline around taken for a border
// line) is no section of the profile either.
std::vector<int> sectionsInFramedHoles(const std::vector<Region> &sections, const std::vector<int> &onFramed);

// For each section, a ring of lines left open it lies within (an index
// into rings, -1 for none): it may be the chamber of a profile whose outline
// was set aside.
// A closed arrowhead (bounds among arrowheads) lies in no ring: a
// dimension's lines around it are no profile.
std::vector<int> sectionsInOpenRings(const std::vector<Region> &sections, const std::vector<OpenRing> &rings, double tolerance = -1,
                                     const std::vector<QRectF> &arrowheads = {});

// For each section, an open chain whose lines cross its material or lie in
// it (an index into open, -1 for none): a line left open drawn over a sheet
// or a profile may be a profile whose outline did not close, hidden in the
// section around it. Only chains that nearly close count (OpenChain::
// nearlyClosed: a straight centre line, a leader with a shoulder or an
// L-shaped centre mark is no outline); of several, the longest. Lines that
// only touch the section's outlines or run along them do not count. Where
// the comparisons would exceed the budget a section is taken to hold the chain.
std::vector<int> sectionsHoldingOpenChains(const std::vector<Region> &sections, const std::vector<OpenChain> &open,
                                           double tolerance = -1, const Progress &progress = {});

// The open chains (indexes into open) with lines drawn clearly inside the
// section's outer outline (in its material or in a hole, off its outlines),
// whatever their openings: a section measured with lines left open inside it
// may be the sheet around a profile drawn open, or a profile with a line
// across it. Where the comparisons would exceed the budget a chain is taken
// to lie inside.
std::vector<int> openChainsInside(const Region &section, const std::vector<OpenChain> &open, double tolerance = -1);

// For each section, the open chains lying in it (indexes into open, in
// order): drawn wholly within its outer outline, nowhere on its outlines
// and in part clearly in its material (not in a hole: what lies there lies
// in the section read in it), whatever their openings. A chamber of a
// profile drawn with a line missing lies so in the profile read without
// it, and a profile drawn open in the sheet around it. Lines drawn against
// the section (a leader from its corner or across it, an extension line
// from its edge, a title block's divider, a hair running past a corner)
// touch its outlines or reach out of it, and a lone straight line (a
// dimension line, a centre line, a hatch's stroke) encloses nothing: none
// of them counts, but a lone straight line judged together with others
// (together: of each chain, whether it is one of the lines of a figure of
// several, Outlines::figures; a chamber drawn without two opposite sides).
// Where the comparisons would exceed the budget a section is taken to hold
// the first chain within its bounds.
std::vector<std::vector<int>> openChainsLyingIn(const std::vector<Region> &sections, const std::vector<OpenChain> &open,
                                                double tolerance = -1, const Progress &progress = {},
                                                const std::vector<bool> &together = {});

// Whether a line left open touches one of the section's outlines (a vertex
// of it lies on them): drawn against the section, as a leader from its
// corner, an extension line from its edge or a title block's divider from
// its border are. tolerance: by default a millionth of the section's size.
bool touchesSection(const Region &section, const OpenChain &chain, double tolerance = -1);

// The largest drawing file a program reads (64 MiB), and the message that
// refuses a larger one: the file's path and size and the limit.
constexpr qint64 kMaxFileBytes = 64ll * 1024 * 1024;
QString tooLargeMessage(const QString &path, qint64 size);

// $INSUNITS: how many millimetres one drawing unit is (0 when the code names
// no unit, as 0 "unitless" does) and the unit's Chinese name ("" for none).
double millimetresPerUnit(int insUnits);
QString unitName(int insUnits);
// The drawing with every length multiplied by factor (coordinates, radii,
// text heights), e.g. to take it into millimetres.
void scale(Drawing &drawing, double factor);

// Points along an arc segment from a to b with the given bulge, a not
// included and b included, no further apart than maxAngle (radians) of arc.
void appendArcPoints(std::vector<Vertex> &out, const Vertex &a, const Vertex &b, double bulge, double maxAngle);

} // namespace fx::dxf
