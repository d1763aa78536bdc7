#!/usr/bin/env python3
"""Writes a DXF drawing just under the 64 MiB a drawing file may have: loose
strokes (LINEs a few units long, in random places and directions) scattered
over a 1000 x 1000 field until the file is full, as a scanned sketch turned
into lines or an exploded hatch is. Their ends come within the gap bridging's
reach of each other everywhere, and none of them closes an outline.

    python3 make_near_limit_drawing.py OUT.dxf [BYTES]

BYTES: the file's size (default 63 MiB); the same seed gives the same file.
"""
import math
import random
import sys

out = sys.argv[1]
limit = int(sys.argv[2]) if len(sys.argv) > 2 else 63 * 1024 * 1024
rng = random.Random(50)
head = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
tail = "0\nENDSEC\n0\nEOF\n"
with open(out, "w", newline="\n") as f:
    f.write(head)
    size = len(head) + len(tail)
    chunk = []
    while True:
        x, y = rng.uniform(0, 1000), rng.uniform(0, 1000)
        a, length = rng.uniform(0, 2 * math.pi), rng.uniform(1, 6)
        text = "0\nLINE\n8\n0\n10\n%.3f\n20\n%.3f\n11\n%.3f\n21\n%.3f\n" % (
            x, y, x + length * math.cos(a), y + length * math.sin(a))
        if size + len(text) > limit:
            break
        size += len(text)
        chunk.append(text)
        if len(chunk) == 10000:
            f.write("".join(chunk))
            chunk = []
    f.write("".join(chunk))
    f.write(tail)
