#pragma once
// Drawings of profile sections made in code for the property tests of
// "型材计算": a profile of one of the families a shop draws (tubes
// rectangular, rounded, obround, round, with an arched face or oval;
// channels, angles, profiles of two and three chambers), drawn as lines
// and arcs, as polylines or with its arcs as short lines, whole or with one
// up to four pieces or gaps left out, with leaders, landings, extension
// lines, dimension frames (exact, overshot, upright, slanting, or with their
// extension lines gapped off the profile), centre lines and hatches at its
// corners and mid-sides, with arrowheads, turned by any angle, scaled 0.1 to
// 10 times, alone or in a 420 × 297 sheet with a title block and other
// profiles drawn whole; polyline sides may carry bulges of round-off size,
// and a side may be bowed by a bulge of any size.
// Sizes are whole millimetres, angles whole degrees and shares thousandths,
// so that a case reads as a row of a table.
#include "platform/dxf/dxf.h"

#include <QByteArray>

#include <ostream>
#include <string>
#include <vector>

namespace sashmill::test {

enum class Family { Rect, Rounded, Obround, Round, Arched, Oval, Channel, Angle, TwoChamber, ThreeChamber };
enum class Style { Lines, Polyline, Segments };
enum class Removal { Whole, Piece, Gap };
enum class JunctionKind { Leader, Landing, Extension, Frame, OvershotFrame, UprightFrame, SlantedFrame, CentreLine, Hatch, GappedFrame };

struct Junction {
    JunctionKind kind = JunctionKind::Leader;
    int site = 0;   // a corner of the outer outline (0 …) or, beyond them, the middle of a piece
    int length = 20; // mm: a leader's, an extension line's, a frame's offset
    int angle = 0;   // degrees: a leader's turn off the outward normal, a frame's slant, a hatch's spacing in tenths
    int arrow = 0;   // a leader's arrowhead at its foot, a frame's at the dimension line's ends: 0 none, 1 open, 2 closed
};

struct ProfileCase {
    Family family = Family::Rect;
    int w = 60, h = 40, t = 2; // mm
    int shape = 500;           // ‰: the rounded corners' radius, an oval's, an arch's height, a round tube's first arc
    int splits = 2;            // of a round tube's circle into arcs
    int split0 = 30;           // degrees: where a round tube's first arc starts
    Style outer = Style::Lines, inner = Style::Polyline;
    int step = 5;              // degrees: the short lines an arc is drawn as
    Removal removal = Removal::Whole;
    int outline = 0, piece = 0; // the outline (0 the outer one) and its piece left out, or cut
    int gapAt = 500, gapShare = 300; // ‰ of the piece: the gap's middle and width
    std::vector<Junction> junctions;
    int turn = 0;      // degrees, counter-clockwise
    bool sheet = false; // in a 420 × 297 sheet with a title block
    int more = 0;      // further pieces of that outline left out or cut (0 to 3; two pieces stay) ...
    int every = 1;     // ... each this many pieces after the one before
    int scale = 100;   // % of the size drawn: the whole drawing, sheet and junctions too
    int others = 0;    // profiles drawn whole beside it in the sheet (0 to 2)
    int residue = 0;   // an exponent: the straight sides of polylines carry bulges of ±1.2·10^residue (0: none)
    int bow = 0;       // an exponent: the outer outline's first straight side bowed out by a bulge of 6.1·10^bow (0: none)
};

std::ostream &operator<<(std::ostream &os, const ProfileCase &c);
void showValue(const ProfileCase &c, std::ostream &os);

// The bulge that bows a side, or is read as round-off of a straight one.
double bowBulge(int bow);
double residueBulge(int residue, size_t side);

// A profile as drawn: its outlines (the first the outer one,
// counter-clockwise), the region they make whole (its outer outline with
// the chambers as holes: the true section), the drawing, and where its
// corners and the middles of its pieces are.
struct ProfileDrawing {
    fx::dxf::Region truth;
    fx::dxf::Drawing drawing;
    bool whole = true; // nothing left out
    // The outline a piece was left out of or cut, as it would be whole:
    // what it encloses is what the profile drawn open may have lost to a
    // section read across its lines (the outer outline, or a chamber's).
    fx::dxf::Loop open;
    bool solid = false; // a profile without chambers
    size_t corners = 0, sites = 0;
    // A side written with a bulge too large to read (the drawing is refused).
    bool refusedBulge = false;
    // The true sections of the profiles drawn whole beside it (ProfileCase::others).
    std::vector<fx::dxf::Region> others;
};

// The outlines of the family's profile for the case (in its own place,
// not turned), each closed, with bulges; the first the outer one.
std::vector<std::vector<fx::dxf::Vertex>> profileOutlines(const ProfileCase &c);

// Draws the case.
ProfileDrawing drawProfile(const ProfileCase &c);

// The drawing as a DXF file writes it (lines, arcs, circles and
// lightweight polylines, every number to its last digit), for the reader
// to read as it reads a file.
QByteArray dxfText(const fx::dxf::Drawing &drawing);

} // namespace sashmill::test
