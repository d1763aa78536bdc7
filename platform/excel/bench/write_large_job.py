#!/usr/bin/python3
"""Writes the large job workbook of docs/performance.md with openpyxl.

The cells of large_job_bench.cpp (3 sheets x 17,000 rows x 12 columns, a
third of them formulas, inline strings, formulas without values, a bold and
a bordered format, 500 merged areas a sheet, landscape pages with print
titles), without its picture.

    /usr/bin/python3 platform/excel/bench/write_large_job.py /tmp/large-job.xlsx
"""
import sys

from openpyxl import Workbook
from openpyxl.styles import Border, Font, Side

SHEETS = 3
ROWS = 17000


def number_text(v):
    # The benchmark writes numbers as Qt prints them: no ".0" on whole values.
    return int(v) if float(v).is_integer() else v


def main(path):
    wb = Workbook()
    wb.remove(wb.active)
    bold = Font(bold=True)
    thin = Side(style="thin")
    grid = Border(left=thin, right=thin, top=thin, bottom=thin)
    for s in range(1, SHEETS + 1):
        ws = wb.create_sheet("门窗%d" % s)
        for r in range(1, ROWS + 1):
            if r % 34 == 1:
                a = ws.cell(r, 1, "窗号C%d" % (r // 34 + 1))
                a.font = bold
                ws.cell(r, 2, "门窗立面")
                for c in range(3, 13):
                    ws.cell(r, c, number_text(c * 1.5))
                continue
            framed = r % 2 == 0
            row = [
                r,
                "LC%d" % (100 + r % 40),
                "框料",
                600 + (r * 37) % 900,
                2 + r % 5,
                1.235,
                number_text(0.5 * (r % 7)),
                r % 3,
                "=D%d*E%d" % (r, r),
                "=F%d*I%d/1000" % (r, r),
                "=SUM(D%d:H%d)" % (r, r),
                "=IF(E%d>3,J%d*2,J%d)" % (r, r, r),
            ]
            for c, v in enumerate(row, start=1):
                cell = ws.cell(r, c, v)
                if framed and c in (1, 4, 9):
                    cell.border = grid
        for r in range(1, ROWS + 1, 34):
            ws.merge_cells("B%d:D%d" % (r, r))
        ws.page_setup.orientation = "landscape"
        ws.print_title_rows = "1:1"
    wb.save(path)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "large-job.xlsx")
