"""Writes profiles drawn alone or in a 420 x 297 sheet border, with ezdxf, as
<shape>_<style>_<frame>[_<extra>].dxf into a folder.

Shapes (mm, placed at (100, 100)): angle 40 x 30 x 4 (the long leg below),
tee 40 x 40 x 4 (flange on top), channel 20 x 40 x 4, deepchannel 30 x 50 x 3
(its web on the left), i 40 x 50 x 4, z 36 x 40 x 4, flat 50 x 10 and tube 60 x
40 x 2; chambers 60 x 40 x 2 with a 2 mm wall
across its middle (two chambers 27 x 36), rounded 60 x 40 x 2 with corner
radii 5 outside and 3 inside, and round 50 x 2 (outside diameter 50, drawn
as two half circles each, split at 30 and 210 degrees): lines and polyline
styles only (lines: an ARC for each curved piece).
Styles: polyline (one closed LWPOLYLINE an outline), lines (one LINE a side),
rects (one closed LWPOLYLINE for each rectangle of the shape), block (the closed outline in a block placed once), blocks (a unit square
block scaled to each rectangle of the shape; the flat bar a 10 x 10 square
arrayed five times). Frame 1: a single sheet border with a title block in
its corner, with divider lines and a text; 2: the border with a title block
of lines drawn against it (its top and left lines and two dividers, 190
long, from its left line to the border); 0: the border alone; n: no border,
the profile alone.

Extras, drawn with LINEs: leader (a 28 mm line at 45 degrees from the
profile's top right corner), shoulder (from that corner 20 mm at 45 degrees,
then 15 mm across), extension (extension lines 15 mm down from the two ends
of the bottom edge and a dimension line 12 mm below the edge between them,
ending on them, with its text), snapped (a careful draughtsman's dimension:
extension lines 12 mm down from the two ends of the bottom edge and the
dimension line from the one's end to the other's, with its text: the three
lines close a 12 mm frame against the edge), missing (one side of the
outline left out: the angle's 26 mm inner line, the flat bar's top), ends
(that side and the one opposite left out: the flat bar drawn as its two
10 mm ends, two lone straight lines),
diagonal (a line from the outline's first corner to its third: across the
flat bar from corner to corner), mitres (the tube's wall cut in two by lines
from its outer bottom left and top right corners to the inner ones),
chamber (the top line of the last chamber left out), width (the rounded
tube's width: extension lines from the tangent points at the foot of its
sides 17 mm down, stopping at the dimension line's ends), diameter (the
round tube's: extension lines from its leftmost and rightmost points, where
they run on tangent to the circle, 37 mm down to the dimension line's ends).
Outlines drawn open: openleader (the outer outline's bottom side left out,
with the leader from the top right corner; the rounded tube's bottom right
corner arc left out, with the leader from where its right side runs into
the top right arc), opensnapped (the bottom side left out, with the snapped dimension
against where it was), open (the round tube's lower outer half circle left
out); leader on the rounded tube: from where its right side runs into the
top right arc. openrun (the bottom side left out, with a 28 mm leader at
45 degrees running on from the bottom right corner, beside where it was;
the round tube's lower outer half left out, with a 28 mm leader running on
to the right from the end of the upper half at 30 degrees), run (that
leader on the whole outline), openside (the right side left out, with the
snapped dimension against the bottom side).
Style segments (the curved shapes only): each arc as LINEs of 5 degrees, as
an arc exploded into lines.
A fifth part "turned" turns a curved profile with its extras 30 degrees
counter-clockwise about (100, 100).

Usage: solids_in_a_sheet.py FOLDER [NAME ...], NAME such as angle_lines_1,
angle_lines_n_leader or round_lines_n_diameter_turned; every shape of
straight lines but the tubes and the deep channel, style but rects and frame 0 and 1 without
extras when none is named.
"""
import math
import sys

import ezdxf

# The rectangles a shape is made of, its outlines (the first the outer one),
# the corner leaders start from (an index into the outer outline), the two
# ends of its bottom edge and the side left out for "missing".
SHAPES = {
    "angle": ([(0, 0, 40, 4), (0, 4, 4, 30)], [[(0, 0), (40, 0), (40, 4), (4, 4), (4, 30), (0, 30)]], 4, (0, 40), 3),
    "tee": ([(0, 36, 40, 40), (18, 0, 22, 36)], [[(18, 0), (22, 0), (22, 36), (40, 36), (40, 40), (0, 40), (0, 36), (18, 36)]], 4,
            (18, 22), 1),
    "channel": ([(0, 0, 4, 40), (4, 0, 20, 4), (4, 36, 20, 40)],
                [[(0, 0), (20, 0), (20, 4), (4, 4), (4, 36), (20, 36), (20, 40), (0, 40)]], 6, (0, 20), 0),
    "i": ([(0, 0, 40, 4), (0, 46, 40, 50), (18, 4, 22, 46)],
          [[(0, 0), (40, 0), (40, 4), (22, 4), (22, 46), (40, 46), (40, 50), (0, 50), (0, 46), (18, 46), (18, 4), (0, 4)]], 6, (0, 40), 0),
    "z": ([(16, 0, 20, 40), (20, 0, 36, 4), (0, 36, 16, 40)],
          [[(16, 0), (36, 0), (36, 4), (20, 4), (20, 40), (0, 40), (0, 36), (16, 36)]], 4, (16, 36), 0),
    "deepchannel": ([(0, 0, 3, 50), (3, 0, 30, 3), (3, 47, 30, 50)],
                    [[(0, 0), (30, 0), (30, 3), (3, 3), (3, 47), (30, 47), (30, 50), (0, 50)]], 6, (0, 30), 0),
    "flat": ([(0, 0, 50, 10)], [[(0, 0), (50, 0), (50, 10), (0, 10)]], 2, (0, 50), 2),
    "tube": ([], [[(0, 0), (60, 0), (60, 40), (0, 40)], [(2, 2), (58, 2), (58, 38), (2, 38)]], 2, (0, 60), 1),
    "chambers": ([], [[(0, 0), (60, 0), (60, 40), (0, 40)], [(2, 2), (29, 2), (29, 38), (2, 38)], [(31, 2), (58, 2), (58, 38), (31, 38)]], 2,
                 (0, 60), 1),
}
# Outlines with arcs: points (x, y, bulge to the next point).
QUARTER = math.tan(math.pi / 8)


def rounded(x0, y0, x1, y1, r):
    return [(x0 + r, y0, 0), (x1 - r, y0, QUARTER), (x1, y0 + r, 0), (x1, y1 - r, QUARTER), (x1 - r, y1, 0), (x0 + r, y1, QUARTER),
            (x0, y1 - r, 0), (x0, y0 + r, QUARTER)]


def circle(cx, cy, r):
    a, b = math.radians(30), math.radians(210)
    return [(cx + r * math.cos(a), cy + r * math.sin(a), 1), (cx + r * math.cos(b), cy + r * math.sin(b), 1)]


CURVED = {
    "rounded": [rounded(0, 0, 60, 40, 5), rounded(2, 2, 58, 38, 3)],
    "round": [circle(25, 25, 25), circle(25, 25, 23)],
}
STYLES = ("polyline", "lines", "block", "blocks")
AT = (100, 100)


def rect(space, x0, y0, x1, y1):
    space.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)


TURN = [0.0]  # radians, counter-clockwise about AT


def place(x, y):
    c, s = math.cos(TURN[0]), math.sin(TURN[0])
    return (AT[0] + c * x - s * y, AT[1] + s * x + c * y)


def placed(points):
    return [place(p[0], p[1]) for p in points]


def add_piece(msp, a, b, bulge):
    """A LINE from a to b, or the ARC from a to b with the bulge (placed points)."""
    if bulge == 0:
        msp.add_line(a, b)
        return
    sweep = 4 * math.atan(bulge)
    chord = math.hypot(b[0] - a[0], b[1] - a[1])
    r = chord / 2 / math.sin(abs(sweep) / 2)
    off = chord / 2 * (1 - bulge * bulge) / (2 * bulge)
    cx = (a[0] + b[0]) / 2 - (b[1] - a[1]) / chord * off
    cy = (a[1] + b[1]) / 2 + (b[0] - a[0]) / chord * off
    start, end = (a, b) if sweep > 0 else (b, a)
    msp.add_arc((cx, cy), r, math.degrees(math.atan2(start[1] - cy, start[0] - cx)), math.degrees(math.atan2(end[1] - cy, end[0] - cx)))


def add_segments(msp, a, b):
    """The arc (or line) from point a (x, y, bulge) to point b as LINEs of at most 5 degrees (placed points)."""
    if a[2] == 0:
        msp.add_line(place(a[0], a[1]), place(b[0], b[1]))
        return
    sweep = 4 * math.atan(a[2])
    chord = math.hypot(b[0] - a[0], b[1] - a[1])
    off = chord / 2 * (1 - a[2] * a[2]) / (2 * a[2])
    cx = (a[0] + b[0]) / 2 - (b[1] - a[1]) / chord * off
    cy = (a[1] + b[1]) / 2 + (b[0] - a[0]) / chord * off
    r, a0 = math.hypot(a[0] - cx, a[1] - cy), math.atan2(a[1] - cy, a[0] - cx)
    steps = int(math.ceil(abs(math.degrees(sweep)) / 5 - 1e-9))
    pts = [(cx + r * math.cos(a0 + sweep * i / steps), cy + r * math.sin(a0 + sweep * i / steps)) for i in range(steps + 1)]
    for p, q in zip(pts, pts[1:]):
        msp.add_line(place(*p), place(*q))


def write_curved(folder, name, style, frame, extra, suffix):
    doc = ezdxf.new("R2000", units=4)
    msp = doc.modelspace()
    sheet(msp, frame)
    for outline in CURVED[name]:
        at = placed(outline)
        if style == "polyline":
            msp.add_lwpolyline([(x, y, 0, 0, p[2]) for (x, y), p in zip(at, outline)], format="xyseb", close=True)
        else:
            for k in range(len(at)):
                # Left out: the rounded tube's bottom right corner arc, the
                # round tube's lower half circle (of the outer outline).
                if extra in ("open", "openleader", "openrun") and outline is CURVED[name][0] and k == 1:
                    continue
                if style == "segments":
                    add_segments(msp, outline[k], outline[(k + 1) % len(at)])
                else:
                    add_piece(msp, at[k], at[(k + 1) % len(at)], outline[k][2])
    if extra in ("leader", "openleader") and name == "rounded":
        cx, cy = place(60, 35)
        d = math.radians(45) + TURN[0]
        msp.add_line((cx, cy), (cx + 28 * math.cos(d), cy + 28 * math.sin(d)))
    if extra in ("run", "openrun") and name == "round":
        cx, cy = place(*CURVED[name][0][0][:2])
        msp.add_line((cx, cy), place(CURVED[name][0][0][0] + 28, CURVED[name][0][0][1]))
    # The extension lines from the points where the sides run on tangent,
    # down to the ends of the dimension line 12 below the profile.
    feet = {"width": ((0, 5), (60, 5)), "diameter": ((0, 25), (50, 25))}.get(extra)
    if feet:
        (xa, ya), (xb, yb) = feet
        msp.add_line(place(xa, ya), place(xa, -12))
        msp.add_line(place(xb, yb), place(xb, -12))
        msp.add_line(place(xa, -12), place(xb, -12))
    doc.saveas("%s/%s_%s_%s%s.dxf" % (folder, name, style, frame, suffix))


def sheet(msp, frame):
    if frame != "n":
        rect(msp, 0, 0, 420, 297)
    if frame == "1":
        rect(msp, 240, 0, 420, 56)
        msp.add_line((240, 18), (420, 18))
        msp.add_line((240, 37), (420, 37))
        msp.add_line((290, 0), (290, 56))
        msp.add_text("设计", dxfattribs={"height": 3.5}).set_placement((245, 5))
    if frame == "2":
        msp.add_line((230, 0), (230, 56))
        msp.add_line((230, 56), (420, 56))
        msp.add_line((230, 18), (420, 18))
        msp.add_line((230, 37), (420, 37))


def write(folder, name, style, frame, extra, turn=""):
    TURN[0] = math.radians(30) if turn == "turned" else 0.0
    suffix = ("_" + extra if extra else "") + ("_" + turn if turn else "")
    if name in CURVED:
        write_curved(folder, name, style, frame, extra, suffix)
        return
    rects, outlines, corner, bottom, missing = SHAPES[name]
    doc = ezdxf.new("R2000", units=4)
    msp = doc.modelspace()
    sheet(msp, frame)
    if style == "polyline":
        for outline in outlines:
            msp.add_lwpolyline(placed(outline), close=True)
    elif style == "lines":
        for number, outline in enumerate(outlines):
            at = placed(outline)
            for k in range(len(at)):
                left_out = (missing,) if extra == "missing" else (missing, (missing + 2) % len(at)) if extra == "ends" else \
                    (0,) if extra in ("openleader", "opensnapped", "openrun") else (1,) if extra == "openside" else ()
                if not (number == 0 and k in left_out) and not (extra == "chamber" and number == len(outlines) - 1 and k == 2):
                    msp.add_line(at[k], at[(k + 1) % len(at)])
    elif style == "rects":
        for x0, y0, x1, y1 in rects:
            rect(msp, x0 + AT[0], y0 + AT[1], x1 + AT[0], y1 + AT[1])
    elif style == "block":
        doc.blocks.new("PROFILE").add_lwpolyline(outlines[0], close=True)
        msp.add_blockref("PROFILE", AT)
    elif name == "flat":
        rect(doc.blocks.new("SQUARE"), 0, 0, 10, 10)
        msp.add_blockref("SQUARE", AT, dxfattribs={"column_count": 5, "column_spacing": 10})
    else:
        rect(doc.blocks.new("UNIT"), 0, 0, 1, 1)
        for x0, y0, x1, y1 in rects:
            msp.add_blockref("UNIT", (x0 + AT[0], y0 + AT[1]), dxfattribs={"xscale": x1 - x0, "yscale": y1 - y0})
    cx, cy = placed(outlines[0])[corner]
    d = 1 / math.sqrt(2)
    if extra in ("leader", "openleader"):
        msp.add_line((cx, cy), (cx + 28 * d, cy + 28 * d))
    elif extra in ("run", "openrun"):
        bx, by = placed(outlines[0])[1]
        msp.add_line((bx, by), (bx + 28 * d, by + 28 * d))
    elif extra == "shoulder":
        msp.add_line((cx, cy), (cx + 20 * d, cy + 20 * d))
        msp.add_line((cx + 20 * d, cy + 20 * d), (cx + 20 * d + 15, cy + 20 * d))
        msp.add_text("说明", dxfattribs={"height": 3.5}).set_placement((cx + 20 * d + 1, cy + 20 * d + 1))
    elif extra in ("extension", "snapped", "opensnapped", "openside"):
        x0, x1 = bottom[0] + AT[0], bottom[1] + AT[0]
        y = AT[1]
        reach = 15 if extra == "extension" else 12
        msp.add_line((x0, y), (x0, y - reach))
        msp.add_line((x1, y), (x1, y - reach))
        msp.add_line((x0, y - 12), (x1, y - 12))
        msp.add_text("%g" % (x1 - x0), dxfattribs={"height": 2.5}).set_placement(((x0 + x1) / 2, y - 11))
    elif extra == "diagonal":
        at = placed(outlines[0])
        msp.add_line(at[0], at[2])
    elif extra == "mitres":
        outer, inner = placed(outlines[0]), placed(outlines[1])
        for k in (0, 2):
            msp.add_line(outer[k], inner[k])
    doc.saveas("%s/%s_%s_%s%s.dxf" % (folder, name, style, frame, suffix))


def main(argv):
    folder, names = argv[1], argv[2:]
    cases = [(n.split("_") + ["", ""])[:5] for n in names] or [
        (s, st, t, "", "") for s in SHAPES if s not in ("tube", "chambers", "deepchannel") for st in STYLES for t in ("0", "1")]
    for name, style, frame, extra, turn in cases:
        write(folder, name, style, frame, extra, turn)


if __name__ == "__main__":
    main(sys.argv)
