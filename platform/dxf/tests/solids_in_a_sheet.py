"""Writes solid profiles drawn alone in a single 420 x 297 sheet border, with
ezdxf, as <shape>_<style>_<title>.dxf into a folder.

Shapes (mm, placed at (100, 100)): angle 40 x 30 x 4 (the long leg below),
tee 40 x 40 x 4 (flange on top), channel 20 x 40 x 4, i 40 x 50 x 4, z 36 x 40
x 4 and flat 50 x 10. Styles: polyline (one closed LWPOLYLINE), lines (one
LINE a side), block (the closed outline in a block placed once), blocks (a
unit square block scaled to each rectangle of the shape; the flat bar a
10 x 10 square arrayed five times). Title 1: a title block in the border's
corner, with divider lines and a text; 0: the border alone.

Usage: solids_in_a_sheet.py FOLDER [NAME ...], NAME such as angle_lines_1;
every shape, style and title when none is named.
"""
import sys

import ezdxf

SHAPES = {
    "angle": ([(0, 0, 40, 4), (0, 4, 4, 30)], [(0, 0), (40, 0), (40, 4), (4, 4), (4, 30), (0, 30)]),
    "tee": ([(0, 36, 40, 40), (18, 0, 22, 36)], [(18, 0), (22, 0), (22, 36), (40, 36), (40, 40), (0, 40), (0, 36), (18, 36)]),
    "channel": ([(0, 0, 4, 40), (4, 0, 20, 4), (4, 36, 20, 40)],
                [(0, 0), (20, 0), (20, 4), (4, 4), (4, 36), (20, 36), (20, 40), (0, 40)]),
    "i": ([(0, 0, 40, 4), (0, 46, 40, 50), (18, 4, 22, 46)],
          [(0, 0), (40, 0), (40, 4), (22, 4), (22, 46), (40, 46), (40, 50), (0, 50), (0, 46), (18, 46), (18, 4), (0, 4)]),
    "z": ([(16, 0, 20, 40), (20, 0, 36, 4), (0, 36, 16, 40)],
          [(16, 0), (36, 0), (36, 4), (20, 4), (20, 40), (0, 40), (0, 36), (16, 36)]),
    "flat": ([(0, 0, 50, 10)], [(0, 0), (50, 0), (50, 10), (0, 10)]),
}
STYLES = ("polyline", "lines", "block", "blocks")


def rect(space, x0, y0, x1, y1):
    space.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)


def write(folder, name, style, title):
    rects, outline = SHAPES[name]
    doc = ezdxf.new("R2000", units=4)
    msp = doc.modelspace()
    rect(msp, 0, 0, 420, 297)
    if title:
        rect(msp, 240, 0, 420, 56)
        msp.add_line((240, 18), (420, 18))
        msp.add_line((240, 37), (420, 37))
        msp.add_line((290, 0), (290, 56))
        msp.add_text("设计", dxfattribs={"height": 3.5}).set_placement((245, 5))
    at = [(x + 100, y + 100) for x, y in outline]
    if style == "polyline":
        msp.add_lwpolyline(at, close=True)
    elif style == "lines":
        for k in range(len(at)):
            msp.add_line(at[k], at[(k + 1) % len(at)])
    elif style == "block":
        doc.blocks.new("PROFILE").add_lwpolyline(outline, close=True)
        msp.add_blockref("PROFILE", (100, 100))
    elif name == "flat":
        rect(doc.blocks.new("SQUARE"), 0, 0, 10, 10)
        msp.add_blockref("SQUARE", (100, 100), dxfattribs={"column_count": 5, "column_spacing": 10})
    else:
        rect(doc.blocks.new("UNIT"), 0, 0, 1, 1)
        for x0, y0, x1, y1 in rects:
            msp.add_blockref("UNIT", (x0 + 100, y0 + 100), dxfattribs={"xscale": x1 - x0, "yscale": y1 - y0})
    doc.saveas("%s/%s_%s_%d.dxf" % (folder, name, style, title))


def main(argv):
    folder, names = argv[1], argv[2:]
    cases = [n.rsplit("_", 2) for n in names] or [(s, st, t) for s in SHAPES for st in STYLES for t in (0, 1)]
    for name, style, title in cases:
        write(folder, name, style, int(title))


if __name__ == "__main__":
    main(sys.argv)
