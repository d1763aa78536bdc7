#!/usr/bin/python3
# Writes the sample section drawings shipped in the install folder's "dxf"
# folder, drawn with ezdxf (python3-ezdxf) in millimetres:
#   rect_50x100.dxf  a solid bar 50 wide and 100 high
#   tube_60x40x2.dxf a rectangular tube 60 x 40, wall 2, corners rounded
#   profiles.dxf     three sections with their names, to pick one of them
# Usage: make_sample_sections.py OUTPUT_FOLDER
import os
import sys

import ezdxf


def new_doc():
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 4  # millimetres
    doc.header["$DWGCODEPAGE"] = "ANSI_936"
    return doc


def rounded_rect(msp, x, y, w, h, r):
    """A closed polyline with corners rounded by quarter-circle bulges."""
    b = 0.41421356237309503  # tan(90° / 4)
    pts = [
        (x + r, y, 0, 0, 0), (x + w - r, y, 0, 0, b),
        (x + w, y + r, 0, 0, 0), (x + w, y + h - r, 0, 0, b),
        (x + w - r, y + h, 0, 0, 0), (x + r, y + h, 0, 0, b),
        (x, y + h - r, 0, 0, 0), (x, y + r, 0, 0, b),
    ]
    msp.add_lwpolyline(pts, format="xyseb", close=True)


def main(out):
    os.makedirs(out, exist_ok=True)

    doc = new_doc()
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (50, 0), (50, 100), (0, 100)], close=True)
    doc.saveas(os.path.join(out, "rect_50x100.dxf"))

    doc = new_doc()
    msp = doc.modelspace()
    rounded_rect(msp, 0, 0, 60, 40, 3)
    rounded_rect(msp, 2, 2, 56, 36, 1)
    doc.saveas(os.path.join(out, "tube_60x40x2.dxf"))

    doc = new_doc()
    msp = doc.modelspace()
    # An equal angle 50 x 50 x 5 from loose lines and an arc at the root.
    pts = [(0, 0), (50, 0), (50, 5), (11, 5)]
    for a, b in zip(pts, pts[1:]):
        msp.add_line(a, b)
    msp.add_arc((11, 11), 6, 180, 270)
    pts = [(5, 11), (5, 50), (0, 50), (0, 0)]
    for a, b in zip(pts, pts[1:]):
        msp.add_line(a, b)
    msp.add_text("角材 50x50x5", dxfattribs={"height": 4}).set_placement((0, -12))
    # A round tube 40 x 2.
    msp.add_circle((110, 25), 20)
    msp.add_circle((110, 25), 18)
    msp.add_text("圆管 40x2", dxfattribs={"height": 4}).set_placement((92, -12))
    # A frame profile 70 x 45 with two chambers and a glazing rebate.
    outline = [(160, 0), (230, 0), (230, 45), (215, 45), (215, 25), (205, 25),
               (205, 45), (160, 45)]
    msp.add_lwpolyline(outline, close=True)
    msp.add_lwpolyline([(162, 2), (185, 2), (185, 43), (162, 43)], close=True)
    msp.add_lwpolyline([(187, 2), (228, 2), (228, 23), (187, 23)], close=True)
    msp.add_text("框料 70系列", dxfattribs={"height": 4}).set_placement((160, -12))
    doc.saveas(os.path.join(out, "profiles.dxf"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "sections"))
