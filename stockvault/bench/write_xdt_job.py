#!/usr/bin/python3
"""Writes the million-line quotation data file of xdt_load_bench.cpp.

A job of 50,000 windows as 1,000,000 GBK records (each window: 14 profile
pieces, 2 panes, 3 hardware items and its window row), byte for byte the
file the benchmark loads.

    /usr/bin/python3 stockvault/bench/write_xdt_job.py /tmp/job.xdt
"""
import sys

WINDOWS = 50000


def g7(v):
    # Numbers as the benchmark prints them (seven significant digits, %g).
    return "%.7g" % v


def main(path):
    series = ["90系列推拉窗", "50系列平开窗", "70系列推拉门"]
    with open(path, "w", encoding="gbk", newline="") as f:
        for w in range(1, WINDOWS + 1):
            lines = []
            for p in range(14):
                lines.append("1|%d|TL90-%02d|%s" % (w, p % 11 + 1, g7(0.6 + (w * 7 + p) % 900 / 100.0)))
            for g in range(2):
                lines.append("2|%d|5+9A+5中空玻璃|%s" % (w, g7(0.3 + (w + g) % 50 / 100.0)))
            lines.append("3|%d|执手|ZS-50|铝合金|2" % w)
            lines.append("3|%d|滑轮|HL-90||4" % w)
            lines.append("3|%d|毛条|5*7||12.4" % w)
            lines.append("4|%d|%s|C%d|2.19|2.25" % (w, series[w % 3], w))
            f.write("".join(line + "\r\n" for line in lines))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "job.xdt")
