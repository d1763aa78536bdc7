#pragma once
// Mass properties of a section (a region of the drawing), integrated exactly
// along its outline: straight segments and circular arcs alike.
#include "platform/dxf/dxf.h"

namespace fx::dxf {

struct MassProperties {
    double area = 0;
    double cx = 0, cy = 0; // centroid
    // Second moments about the centroid's axes parallel to x and y:
    // ixx = ∫(y−cy)² dA (about the horizontal axis), iyy = ∫(x−cx)² dA,
    // ixy = ∫(x−cx)(y−cy) dA.
    double ixx = 0, iyy = 0, ixy = 0;
    // Principal moments through the centroid: i1 about the first principal
    // axis, the one of the larger moment, whose direction (dir1x, dir1y) makes
    // the angle ½·atan2(−2·ixy, ixx − iyy) with the x axis, in (−90°, 90°];
    // i2 about the axis at right angles to it. A section with ixx = iyy and
    // ixy = 0 has the x axis first.
    double i1 = 0, i2 = 0;
    double dir1x = 1, dir1y = 0;
    QRectF bounds; // exact extent of the outer outline
};

MassProperties massProperties(const Region &region);

// The part of a section on one side of a line parallel to an axis: its area
// and the first moment of that area about the line (so moment / area is the
// distance of the part's centroid from the line). horizontalLine: the line
// y = at, and upper picks the part above it; otherwise the line x = at, and
// upper picks the part to its right.
struct PartMoment {
    double area = 0;
    double moment = 0; // ≥ 0
};
PartMoment partBeyond(const Region &region, bool horizontalLine, double at, bool upper);

} // namespace fx::dxf
