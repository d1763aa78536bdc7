#!/usr/bin/python3
# The workbook of the reference holders test and what it holds, as the test
# and LibreOffice see it.
#
#   reference_holders.py book PATH              writes the workbook (openpyxl)
#   reference_holders.py dump PATH              every holder of a reference in
#                                               a saved workbook, one line each
#   reference_holders.py cells PATH             the same, a conditional format's
#                                               and a validation's formula for
#                                               each of their cells
#   reference_holders.py libreoffice PATH EDIT  LibreOffice (headless, a profile
#                                               of its own) makes the edit on
#                                               the book, saves it and dumps it
#
# The test's table holds LibreOffice's lines for each edit (run the third
# form for every edit of the table to see them again); the test itself needs
# only the first two.
import os
import posixpath
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile
from xml.etree import ElementTree as ET


def write_book(path):
    from openpyxl import Workbook
    from openpyxl.chart import BarChart, Reference
    from openpyxl.comments import Comment
    from openpyxl.formatting.rule import CellIsRule
    from openpyxl.styles import PatternFill
    from openpyxl.workbook.defined_name import DefinedName
    from openpyxl.worksheet.datavalidation import DataValidation
    wb = Workbook()
    L = wb.active
    L.title = "L"
    L["A1"], L["B1"] = "号", "量"
    for r, (code, amount) in enumerate([("a", 10), ("b", 20), ("c", 30), ("d", 40)], 2):
        L.cell(r, 1, code)
        L.cell(r, 2, amount)
    L["C2"] = "=B2*rate"
    L["D1"] = "=SUM(B2:B5*2)"
    L.formula_attributes["D1"] = {"t": "array", "ref": "D1"}
    L["E1"] = 1.05
    chart = BarChart()
    chart.add_data(Reference(L, min_col=2, min_row=1, max_row=5), titles_from_data=True)
    chart.set_categories(Reference(L, min_col=1, min_row=2, max_row=5))
    L.add_chart(chart, "G2")  # openpyxl writes its drawing in the default namespace
    L.conditional_formatting.add("B2:B5", CellIsRule(operator="greaterThan", formula=["$B$3"],
                                                     fill=PatternFill(bgColor="FFC7CE")))
    codes = DataValidation(type="list", formula1="$A$2:$A$5")
    L.add_data_validation(codes)
    codes.add("F2:F5")
    L["A1"].hyperlink = "http://example.com/"
    L.auto_filter.ref = "A1:B5"
    L.print_area = "A1:C6"
    L.print_title_rows = "1:1"
    L.merge_cells("D8:E8")
    L["B3"].comment = Comment("注", "fx")
    M = wb.create_sheet("M")
    M["E1"] = 1.10
    M["A1"] = "=SUM(L!B:B)"
    M["A2"] = "=L!B3"
    M["A3"] = "=rate*100"
    M["A4"] = "=SUM(qty)"
    M["A5"] = "=L!rate*2"  # L's own rate read from M, which has its own
    elsewhere = DataValidation(type="list", formula1="L!$A$2:$A$5")
    M.add_data_validation(elsewhere)
    elsewhere.add("B1")
    # Each sheet its own coefficient, as copying a sheet with a named cell makes it.
    wb.defined_names.append(DefinedName("rate", localSheetId=0, attr_text="L!$E$1"))
    wb.defined_names.append(DefinedName("rate", localSheetId=1, attr_text="M!$E$1"))
    wb.defined_names.append(DefinedName("qty", attr_text="L!$B$2:$B$5"))
    wb.defined_names.append(DefinedName("col", attr_text="L!$B:$B"))
    wb.defined_names.append(DefinedName("行三", attr_text="L!$3:$3"))
    wb.save(path)


NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "pr": "http://schemas.openxmlformats.org/package/2006/relationships",
      "x14": "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main",
      "xm": "http://schemas.microsoft.com/office/excel/2006/main"}
RID = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"


def plain(text, own=None, dollars=False):
    """A reference as both programs mean it: sheet names unquoted, no $, a
    cell written as a range of itself as the cell, a lost reference #REF!
    whatever sheet it named, the formula's own sheet left out."""
    text = re.sub(r"'((?:[^']|'')+)'!", lambda m: m.group(1).replace("''", "'") + "!", text or "")
    if not dollars:
        text = text.replace("$", "")
    text = re.sub(r"\b([A-Z]+[0-9]+):\1\b", r"\1", text)
    text = re.sub(r"[^\s,(=!]+!#REF!", "#REF!", text)
    if own:
        text = re.sub(r"(?<![\w.])" + re.escape(own) + r"!", "", text)
    return text


def dump(path, dollars=False):
    """dollars: the formulas of conditional formats and validations with
    their absolute references marked, as written."""
    z = zipfile.ZipFile(path)

    def rels(part):
        folder, name = posixpath.split(part)
        p = posixpath.join(folder, "_rels", name + ".rels")
        if p not in z.namelist():
            return {}
        out = {}
        for r in ET.fromstring(z.read(p)).findall("pr:Relationship", NS):
            t = r.get("Target")
            if r.get("TargetMode") != "External":
                t = t[1:] if t.startswith("/") else posixpath.normpath(posixpath.join(folder, t))
            out[r.get("Id")] = t
        return out

    wb = ET.fromstring(z.read("xl/workbook.xml"))
    wbrels = rels("xl/workbook.xml")
    sheets = [(s.get("name"), wbrels[s.get(RID)]) for s in wb.find("m:sheets", NS)]
    out = ["sheets " + " ".join(n for n, _ in sheets)]
    for dn in wb.iterfind("m:definedNames/m:definedName", NS):
        scope = dn.get("localSheetId")
        scope = sheets[int(scope)][0] if scope is not None and int(scope) < len(sheets) else "?" + scope if scope else "*"
        out.append("name %s %s %s" % (dn.get("name"), scope, plain(dn.text)))
    for name, part in sheets:
        x = ET.fromstring(z.read(part))
        for c in x.iterfind("m:sheetData/m:row/m:c", NS):
            f = c.find("m:f", NS)
            if f is not None and f.text:
                array = " array " + plain(f.get("ref")) if f.get("t") == "array" else ""
                out.append("cell %s!%s =%s%s" % (name, c.get("r"), plain(f.text, name), array))
        for cf in x.iterfind("m:conditionalFormatting", NS):
            out.append("cf %s %s %s" % (name, cf.get("sqref"), " ".join(plain(f.text, dollars=dollars) for f in cf.iterfind(".//m:formula", NS))))
        for dv in x.iterfind("m:dataValidations/m:dataValidation", NS):
            out.append("dv %s %s %s" % (name, dv.get("sqref"), " ".join(plain(f.text, dollars=dollars) for f in dv.iterfind("m:formula1", NS))))
        # A validation of the extension list (a list on another sheet), as a plain one reads.
        for dv in x.iterfind(".//x14:dataValidation", NS):
            out.append("dv %s %s %s" % (name, dv.findtext("xm:sqref", "", NS),
                                        " ".join(plain(f.text, dollars=dollars) for f in dv.iterfind("x14:formula1/xm:f", NS))))
        sheet_rels = rels(part)
        # A link with its target: a file by its name (LibreOffice writes it
        # relative to where the book is saved), a web page as written, a
        # place in the book after "#".
        for h in x.iterfind("m:hyperlinks/m:hyperlink", NS):
            target = sheet_rels.get(h.get(RID), "") if h.get(RID) else "#" + (h.get("location") or "")
            out.append("link %s %s %s" % (name, h.get("ref"), target if "://" in target or target.startswith("#") else posixpath.basename(target)))
        for a in x.iterfind("m:autoFilter", NS):
            out.append("filter %s %s" % (name, a.get("ref")))
            for fc in a.iterfind("m:filterColumn", NS):
                out.append("filter-column %s %s" % (name, fc.get("colId")))
            # Its sort state by its cells (LibreOffice 7.4 writes every sort
            # condition as over the first column, even the book only opened).
            for st in a.iterfind("m:sortState", NS):
                out.append("sort-state %s %s" % (name, st.get("ref")))
        for m in x.iterfind("m:mergeCells/m:mergeCell", NS):
            out.append("merge %s %s" % (name, m.get("ref")))
        for sl in x.iterfind(".//x14:sparkline", NS):
            out.append("sparkline %s %s %s" % (name, sl.findtext("xm:sqref", "", NS), plain(sl.findtext("xm:f", "", NS))))
        for target in sheet_rels.values():
            if "comments" in target and target in z.namelist():
                for c in ET.fromstring(z.read(target)).iterfind(".//m:comment", NS):
                    out.append("note %s %s %s" % (name, c.get("ref"), "".join(t.text or "" for t in c.iterfind(".//m:t", NS))))
        for d in x.iterfind("m:drawing", NS):
            for target in sorted(rels(sheet_rels[d.get(RID)]).values()):
                if "chart" in target and target in z.namelist():
                    refs = re.findall(r"<(?:\w+:)?f>([^<]*)</(?:\w+:)?f>", z.read(target).decode("utf-8"))
                    out.append("chart %s %s" % (name, " ".join(plain(r) for r in refs)))
    return out


def column_number(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n


def column_letters(n):
    out = ""
    while n:
        n, r = divmod(n - 1, 26)
        out = chr(65 + r) + out
    return out


def area_cells(sqref, limit=64):
    """The cells of a space-separated list of areas, row by row, at most limit."""
    cells = []
    for part in sqref.split():
        m = re.fullmatch(r"([A-Z]+)([0-9]+)(?::([A-Z]+)([0-9]+))?", part.replace("$", ""))
        if not m:
            continue
        c1, r1 = column_number(m.group(1)), int(m.group(2))
        c2, r2 = (column_number(m.group(3)), int(m.group(4))) if m.group(3) else (c1, r1)
        for r in range(r1, min(r2, r1 + limit) + 1):
            for c in range(c1, min(c2, c1 + limit) + 1):
                cells.append((r, c))
    return sorted(set(cells))[:limit]


def shifted(formula, dr, dc):
    """A formula of a conditional format or validation as read from a cell
    dr rows and dc columns from the element's first cell: its relative
    references moved so far."""
    def move(m):
        cabs, col, rabs, row = m.groups()
        c = column_number(col) + (0 if cabs else dc)
        r = int(row) + (0 if rabs else dr)
        if c < 1 or r < 1:
            return "#REF!"
        return cabs + column_letters(c) + rabs + str(r)
    return re.sub(r"(?<![\w$.])(\$?)([A-Z]{1,3})(\$?)([0-9]+)(?![\w(!])", move, formula)


def expanded(lines):
    """The lines of conditional formats and validations one a cell: the
    formula that cell reads (relative references from the element's first
    cell, the top-left of its areas), so that one element and the same split
    in two compare equal."""
    out = []
    for line in lines:
        kind, _, rest = line.partition(" ")
        if kind not in ("cf", "dv"):
            out.append(line)
            continue
        sheet, sqref, formulas = re.match(r"(.*?) ((?:[A-Z]+[0-9]+(?::[A-Z]+[0-9]+)? ?)+?)(?: (.*))?$", rest).groups()
        cells = area_cells(sqref)
        if not cells:
            out.append(line)
            continue
        top, left = min(r for r, _ in cells), min(c for _, c in cells)
        for r, c in cells:
            out.append("%s %s %s%d %s" % (kind, sheet, column_letters(c), r, shifted(formulas or "", r - top, c - left).replace("$", "")))
    return out


def libreoffice(path, edit):
    """LibreOffice makes the edit (the test's words for it) and saves the book."""
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.table import TableSortField

    def prop(n, v):
        p = PropertyValue()
        p.Name, p.Value = n, v
        return p

    tmp = tempfile.mkdtemp()
    pipe = "fxholders%d" % os.getpid()
    office = subprocess.Popen(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless", "--norestore",
                               "--accept=pipe,name=%s;urp;" % pipe], start_new_session=True,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(300):
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.1)
        smgr = ctx.ServiceManager
        desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        book = os.path.join(tmp, "book.xlsx")  # its lock file beside it, not beside the test's book
        shutil.copy(path, book)
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(book), "_blank", 0, (prop("Hidden", True),))
        sheets, view = doc.Sheets, doc.CurrentController
        dispatch = smgr.createInstanceWithContext("com.sun.star.frame.DispatchHelper", ctx)

        def cut(sheet, cells, to, at):
            view.setActiveSheet(sheets.getByName(sheet))
            view.select(sheets.getByName(sheet).getCellRangeByName(cells))
            dispatch.executeDispatch(view.Frame, ".uno:Cut", "", 0, ())
            view.setActiveSheet(sheets.getByName(to))
            view.select(sheets.getByName(to).getCellRangeByName(at))
            dispatch.executeDispatch(view.Frame, ".uno:Paste", "", 0, ())

        L = sheets.getByName("L") if sheets.hasByName("L") else None
        if edit == "insert-row":
            L.Rows.insertByIndex(1, 1)
        elif edit == "delete-row":
            L.Rows.removeByIndex(2, 1)
        elif edit == "insert-column":
            L.Columns.insertByIndex(1, 1)
        elif edit == "delete-column":
            L.Columns.removeByIndex(0, 1)
        elif edit == "cut-block":
            cut("L", "B2:B5", "L", "H2")
        elif edit == "cut-to-sheet":
            cut("L", "B2:B5", "M", "B2")
        elif edit == "cut-formula-to-sheet":
            cut("L", "C2", "M", "C2")
        elif edit == "cut-column":
            cut("L", "B1:B1048576", "L", "H1")
        elif edit == "cut-row":
            # LibreOffice 7.4's rows are 1024 columns wide (A:AMJ).
            cut("L", "A3:AMJ3", "L", "A10")
        elif edit == "cut-list":
            cut("L", "A1:F6", "L", "A11")
        elif edit == "sort":
            block = L.getCellRangeByName("A2:B5")
            field = TableSortField()
            field.Field, field.IsAscending = 1, False
            descriptor = block.createSortDescriptor()
            for p in descriptor:
                if p.Name == "SortFields":
                    p.Value = uno.Any("[]com.sun.star.table.TableSortField", (field,))
            uno.invoke(block, "sort", (descriptor,))
        elif edit == "insert-sheet":
            sheets.insertNewByName("N", 0)
        elif edit == "move-sheet":
            sheets.moveByName("M", 0)
        elif edit == "copy-sheet":
            sheets.copyByName("L", "L (2)", 2)
        elif edit == "rename-sheet":
            L.Name = "甲"
        elif edit == "delete-sheet":
            sheets.removeByName("L")
        elif edit != "none":
            raise SystemExit("unknown edit " + edit)
        saved = os.path.join(tmp, "saved.xlsx")
        doc.storeToURL(uno.systemPathToFileUrl(saved), (prop("FilterName", "Calc Office Open XML"),))
        doc.close(True)
        return dump(saved)
    finally:
        os.killpg(office.pid, signal.SIGKILL)
        office.wait()


if __name__ == "__main__":
    if sys.argv[1] == "book":
        write_book(sys.argv[2])
    elif sys.argv[1] == "dump":
        print("\n".join(sorted(dump(sys.argv[2]))))
    elif sys.argv[1] == "cells":
        print("\n".join(sorted(expanded(dump(sys.argv[2], dollars=True)))))
    else:
        print("\n".join(sorted(libreoffice(sys.argv[2], sys.argv[3]))))
