#pragma once
// Drawings of profile sections made in code for the property tests of
// "型材计算": a profile of one of the families a shop draws (tubes
// rectangular, rounded, obround, round, with an arched face or oval;
// channels, angles, profiles of two and three chambers), drawn as lines
// and arcs, as polylines or with its arcs as short lines, whole or with one
// piece or a gap left out, with leaders, landings, extension lines,
// dimension frames, centre lines and hatches at its corners and mid-sides,
// turned by any angle, alone or in a 420 × 297 sheet with a title block.
// Sizes are whole millimetres, angles whole degrees and shares thousandths,
// so that a case reads as a row of a table.
#include "platform/dxf/dxf.h"

#include <ostream>
#include <string>
#include <vector>

namespace sashmill::test {

enum class Family { Rect, Rounded, Obround, Round, Arched, Oval, Channel, Angle, TwoChamber, ThreeChamber };
enum class Style { Lines, Polyline, Segments };
enum class Removal { Whole, Piece, Gap };
enum class JunctionKind { Leader, Landing, Extension, Frame, OvershotFrame, UprightFrame, SlantedFrame, CentreLine, Hatch };

struct Junction {
    JunctionKind kind = JunctionKind::Leader;
    int site = 0;   // a corner of the outer outline (0 …) or, beyond them, the middle of a piece
    int length = 20; // mm: a leader's, an extension line's, a frame's offset
    int angle = 0;   // degrees: a leader's turn off the outward normal, a frame's slant, a hatch's spacing in tenths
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
};

std::ostream &operator<<(std::ostream &os, const ProfileCase &c);
void showValue(const ProfileCase &c, std::ostream &os);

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
};

// The outlines of the family's profile for the case (in its own place,
// not turned), each closed, with bulges; the first the outer one.
std::vector<std::vector<fx::dxf::Vertex>> profileOutlines(const ProfileCase &c);

// Draws the case.
ProfileDrawing drawProfile(const ProfileCase &c);

} // namespace sashmill::test
