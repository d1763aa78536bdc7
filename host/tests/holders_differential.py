#!/usr/bin/python3
# Random workbooks and random edits, made by the shell and by LibreOffice on
# the same book, and what each saved book holds compared.
#
#   holders_differential.py cases SEED COUNT DIR   writes DIR/case-N.xlsx (openpyxl)
#                                                  and DIR/cases.json: each case's
#                                                  book and edits, from SEED
#   holders_differential.py libreoffice DIR        LibreOffice (one run for all
#                                                  cases) makes each case's edits
#                                                  on its book: DIR/case-N-lo.xlsx,
#                                                  and the figures of both books'
#                                                  formulas: DIR/figures.json
#   holders_differential.py compare DIR            what the shell's save
#                                                  (DIR/case-N-fx.xlsx) and
#                                                  LibreOffice's hold apart, case
#                                                  by case; nothing when all agree
#
# An edit is a list: ["insert-rows", SHEET, FIRST, COUNT], ["delete-rows", ...],
# ["insert-columns", ...], ["delete-columns", ...], ["cut", SHEET, AREA, TO,
# CELL], ["copy", SHEET, AREA, TO, CELL], ["sort", SHEET, AREA, KEY COLUMN
# (1-based in the area), DESCENDING, HEADER ROW, [KEY, DESCENDING] (a second
# key: the object model's sort, as a macro sorts; left out for one)],
# ["rename", SHEET, NEW], ["insert-sheet",
# NAME, BEFORE INDEX (0-based)], ["move-sheet", SHEET, TO INDEX],
# ["copy-sheet", SHEET] (the copy "SHEET (2)" goes last), ["delete-sheet",
# SHEET], ["fill", SHEET, AREA, "down" | "right"], ["replace", SHEET, AREA,
# WHAT, WITH] (within the area, of more than one cell), ["undo", EDIT] (the
# shell makes the edit and undoes it; LibreOffice leaves the book as it is)
# and ["redo", EDIT] (the shell makes it, undoes it and makes it again). A
# custom validation is compared by the cells it covers (see compared_lines).
# A case's "refused" (written by the shell's test) lists the places of the
# fills the shell refused through merged cells: LibreOffice leaves them out.
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_holders as rh  # noqa: E402

ROWS, COLUMNS = 12, 6


def area_text(r1, c1, r2, c2):
    return "%s%d:%s%d" % (rh.column_letters(c1), r1, rh.column_letters(c2), r2)


def link(cell, target):
    """A link to a drawing on a cell that shows its name."""
    cell.value = target
    cell.hyperlink = target


def write_book(rng, path, more):
    """more: the generator of the holders added after the first ones (an
    auto filter's criterion, ...), apart so that a seed's earlier books and
    edits stay as they were."""
    from openpyxl import Workbook
    from openpyxl.chart import BarChart, Reference
    from openpyxl.comments import Comment
    from openpyxl.formatting.rule import FormulaRule
    from openpyxl.styles import PatternFill
    from openpyxl.workbook.defined_name import DefinedName
    from openpyxl.worksheet.datavalidation import DataValidation
    wb = Workbook()
    L = wb.active
    L.title = "L"
    M = wb.create_sheet("M")
    for ws in (L, M):
        for r in range(1, ROWS + 1):
            for c in range(1, COLUMNS + 1):
                ws.cell(r, c, rng.randint(1, 99))
    fill = PatternFill(bgColor="FFC7CE")
    validated = []  # (sheet, area) of each validation

    def some_area(max_rows=5, max_columns=2):
        r1, c1 = rng.randint(1, ROWS - 1), rng.randint(1, COLUMNS - 1)
        return r1, c1, min(ROWS, r1 + rng.randint(0, max_rows - 1)), min(COLUMNS, c1 + rng.randint(0, max_columns - 1))

    def relative_formula(r1, c1):
        dc = rng.choice([1, 2])
        col = rh.column_letters(min(COLUMNS + 2, c1 + dc))
        kind = rng.choice(["rel", "mixed", "abs"])
        if kind == "rel":
            return "%s%d>%s%d" % (rh.column_letters(c1), r1, col, r1)
        if kind == "mixed":
            return "$%s%d>50" % (col, r1)
        return "$%s$%d>%s%d" % (col, rng.randint(1, ROWS), rh.column_letters(c1), r1)

    for ws in (L, M):
        for _ in range(rng.randint(1, 3)):
            r1, c1, r2, c2 = some_area()
            ws.conditional_formatting.add(area_text(r1, c1, r2, c2), FormulaRule(formula=[relative_formula(r1, c1)], fill=fill))
        for _ in range(rng.randint(0, 2)):
            r1, c1, r2, c2 = some_area()
            dv = DataValidation(type="custom", formula1=relative_formula(r1, c1).replace(">", "<="))
            ws.add_data_validation(dv)
            dv.add(area_text(r1, c1, r2, c2))
            validated.append((ws.title, r1, c1, r2, c2))
        # A link shows the file it opens, and a note names what its cell
        # holds (own_oracle); one of each where cuts and copies paste too.
        for _ in range(rng.randint(1, 3)):
            cell = "%s%d" % (rh.column_letters(rng.randint(1, COLUMNS)), rng.randint(1, ROWS))
            link(ws[cell], "C%d.dwg" % rng.randint(1000, 9999))
        for _ in range(rng.randint(0, 2)):
            cell = "%s%d" % (rh.column_letters(rng.randint(1, COLUMNS)), rng.randint(1, ROWS))
            ws[cell].comment = Comment("注%s" % ws[cell].value, "fx")
        cell = ws.cell(more.randint(14, 20), more.randint(1, COLUMNS))
        link(cell, "C%d.dwg" % more.randint(1000, 9999))
        cell = ws.cell(more.randint(14, 20), more.randint(1, COLUMNS))
        if cell.value is None:
            cell.value = more.randint(1, 99)
        cell.comment = Comment("注%s" % cell.value, "fx")
    lists = DataValidation(type="list", formula1="L!$A$1:$A$5")
    M.add_data_validation(lists)
    lists.add("H2:H4")
    filter_rows, filter_columns = rng.randint(4, ROWS), rng.randint(2, COLUMNS)
    L.auto_filter.ref = area_text(1, 1, filter_rows, filter_columns)
    criterion = more.randint(0, filter_columns - 1)
    L.auto_filter.add_filter_column(criterion, [str(L.cell(more.randint(2, filter_rows), criterion + 1).value)])
    # A chart on L of one or two series, each a column of L's or M's cells,
    # and their categories a column of L.
    chart = BarChart()
    for _ in range(more.randint(1, 2)):
        r1 = more.randint(1, ROWS - 2)
        chart.add_data(Reference(more.choice((L, M)), min_col=more.randint(1, COLUMNS), min_row=r1, max_row=more.randint(r1 + 1, ROWS)))
    r1 = more.randint(1, ROWS - 2)
    chart.set_categories(Reference(L, min_col=more.randint(1, COLUMNS), min_row=r1, max_row=more.randint(r1 + 1, ROWS)))
    L.add_chart(chart, "K2")
    L.print_area = area_text(1, 1, rng.randint(3, ROWS), rng.randint(2, COLUMNS))
    first = more.randint(1, 3)
    L.print_title_rows = "%d:%d" % (first, first + more.randint(0, 1))
    L["H1"], M["H1"] = 1.05, 1.10
    wb.defined_names.append(DefinedName("rate", localSheetId=0, attr_text="L!$H$1"))
    wb.defined_names.append(DefinedName("rate", localSheetId=1, attr_text="M!$H$1"))
    r1, c1, r2, c2 = some_area()
    wb.defined_names.append(DefinedName("qty", attr_text="L!$%s$%d:$%s$%d" % (rh.column_letters(c1), r1, rh.column_letters(c2), r2)))
    # Formulas reading cells of their sheet, of the other, and names.
    for ws, other in ((L, "M"), (M, "L")):
        for r in range(1, ROWS + 1):
            a, b = rng.randint(1, ROWS), rng.randint(1, ROWS)
            col = rh.column_letters(rng.randint(1, COLUMNS))
            ws.cell(r, COLUMNS + 3, rng.choice([
                "=%s%d*rate" % (col, a),
                "=SUM(%s%d:%s%d)" % (col, min(a, b), col, max(a, b)),
                "=%s!%s%d+%s%d" % (other, col, a, col, b),
                "=SUM(qty)+%s!rate" % other,
            ]))
    # A sparkline on L beside the formulas, over a row or a column of L's or
    # M's cells (openpyxl writes none: added to the saved sheet), and in its
    # cell a formula reading the same cells: LibreOffice 7.4's sparkline
    # follows no edit, its formula does (sparkline_lines).
    r1, c1 = more.randint(1, ROWS - 2), more.randint(1, COLUMNS - 1)
    data = area_text(r1, c1, r1, more.randint(c1 + 1, COLUMNS)) if more.random() < 0.5 else \
        area_text(r1, c1, more.randint(r1 + 1, ROWS), c1)
    sheet, cell = more.choice("LM"), "K%d" % more.randint(1, ROWS)
    L[cell] = "=COUNT(%s%s)" % ("" if sheet == "L" else sheet + "!", data)
    # A drop-down of the extension list on L, its list on M (openpyxl writes
    # none: added to the saved sheet), and two merged cells on one sheet.
    # A cell holds one validation (LibreOffice keeps one of two over a
    # cell): the drop-down's cells are drawn again while they meet another's.
    for _ in range(50):
        r1, c1 = more.randint(1, ROWS - 1), more.randint(1, COLUMNS)
        r2 = min(ROWS, r1 + more.randint(0, 3))
        if not any(sheet == "L" and r1 <= b and t <= r2 and l <= c1 <= r for sheet, t, l, b, r in validated):
            break
    dropdown = area_text(r1, c1, r2, c1)
    merged = more.choice((L, M))
    r1, c1 = more.randint(1, ROWS - 1), more.randint(1, COLUMNS - 1)
    across = more.random() < 0.5
    merged.merge_cells(area_text(r1, c1, r1 + (0 if across else 1), c1 + (1 if across else 0)))
    wb.save(path)
    # The filter's sort state, over its cells below its header, by one of its
    # columns (openpyxl writes none).
    key = rh.column_letters(more.randint(1, filter_columns))
    sort_state = '<sortState ref="%s"><sortCondition ref="%s2:%s%d"/></sortState>' % (
        area_text(2, 1, filter_rows, filter_columns), key, key, filter_rows)
    add_extensions(path, "xl/worksheets/sheet1.xml", "%s!%s" % (sheet, data), cell, dropdown, sort_state)


def add_extensions(path, part, data, cell, dropdown, sort_state):
    """A sparkline over `data` in `cell`, and a list validation over the cells
    `dropdown` taking its list from M: the sheet's extension list; and
    `sort_state` in its auto filter."""
    import zipfile
    ext = ('<extLst><ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" '
           'xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"><x14:dataValidations count="1" '
           'xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main"><x14:dataValidation type="list" allowBlank="1" '
           'showInputMessage="1" showErrorMessage="1"><x14:formula1><xm:f>M!$A$1:$A$5</xm:f></x14:formula1>'
           '<xm:sqref>%s</xm:sqref></x14:dataValidation></x14:dataValidations></ext>'
           '<ext uri="{05C60535-1F16-4fd2-B633-F4F36F0B64E0}" '
           'xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"><x14:sparklineGroups '
           'xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main"><x14:sparklineGroup displayEmptyCellsAs="gap">'
           '<x14:colorSeries rgb="FF376092"/><x14:colorNegative rgb="FFD00000"/><x14:colorAxis rgb="FF000000"/>'
           '<x14:colorMarkers rgb="FFD00000"/><x14:colorFirst rgb="FFD00000"/><x14:colorLast rgb="FFD00000"/>'
           '<x14:colorHigh rgb="FFD00000"/><x14:colorLow rgb="FFD00000"/><x14:sparklines><x14:sparkline>'
           '<xm:f>%s</xm:f><xm:sqref>%s</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup>'
           '</x14:sparklineGroups></ext></extLst></worksheet>') % (dropdown, data, cell)
    with zipfile.ZipFile(path) as src:
        items = [(item, src.read(item.filename)) for item in src.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item, content in items:
            if item.filename == part:
                assert b"<extLst>" not in content
                content = content.replace(b"</worksheet>", ext.encode())
                content = re.sub(rb"(<autoFilter [^>]*?)/>", rb"\1></autoFilter>", content)
                assert content.count(b"</autoFilter>") == 1
                content = content.replace(b"</autoFilter>", sort_state.encode() + b"</autoFilter>")
            out.writestr(item, content)


def random_edit(rng, sheets):
    sheet = rng.choice(sheets)
    kind = rng.choice(["insert-rows", "delete-rows", "insert-columns", "delete-columns", "cut", "cut", "copy", "copy", "sort",
                       "rename", "insert-sheet", "move-sheet", "copy-sheet", "delete-sheet", "undo", "fill", "replace"])
    if kind == "fill":
        # Two rows or columns at least: LibreOffice fills nothing from one.
        r1, c1 = rng.randint(1, ROWS - 1), rng.randint(1, COLUMNS - 1)
        if rng.random() < 0.5:
            return ["fill", sheet, area_text(r1, c1, min(ROWS, r1 + rng.randint(1, 4)), min(COLUMNS, c1 + rng.randint(0, 2))), "down"]
        return ["fill", sheet, area_text(r1, c1, min(ROWS, r1 + rng.randint(0, 3)), min(COLUMNS, c1 + rng.randint(1, 2))), "right"]
    if kind == "replace":
        # Within an area of more than one cell, of formulas (not a sheet's
        # name: LibreOffice searches its own formula syntax).
        # The formulas' column only: a link shows its file and a note its
        # cell's figure (own_oracle), which a replace would change.
        r1, c1 = rng.randint(1, ROWS - 1), COLUMNS + 3
        what = str(rng.randint(1, 9))
        return ["replace", sheet, area_text(r1, c1, min(ROWS, r1 + rng.randint(1, 5)), c1), what, str(rng.choice([d for d in range(1, 10) if str(d) != what]))]
    if kind in ("insert-rows", "delete-rows"):
        return [kind, sheet, rng.randint(1, ROWS), rng.randint(1, 2)]
    if kind in ("insert-columns", "delete-columns"):
        return [kind, sheet, rng.randint(1, COLUMNS), 1]
    if kind in ("cut", "copy"):
        r1, c1 = rng.randint(1, ROWS), rng.randint(1, COLUMNS)
        r2, c2 = min(ROWS, r1 + rng.randint(0, 3)), min(COLUMNS, c1 + rng.randint(0, 2))
        to = rng.choice(sheets)
        return [kind, sheet, area_text(r1, c1, r2, c2), to, "%s%d" % (rh.column_letters(rng.randint(1, COLUMNS)), rng.randint(14, 20))]
    if kind == "sort":
        r1 = rng.randint(2, ROWS - 3)
        edit = ["sort", sheet, area_text(r1, 1, r1 + rng.randint(2, 4), COLUMNS), rng.randint(1, COLUMNS), rng.random() < 0.5,
                rng.random() < 0.3]
        if rng.random() < 0.3:
            edit.append([rng.randint(1, COLUMNS), rng.random() < 0.5])
        return edit
    if kind == "rename":
        return ["rename", sheet, sheet + "x"]
    if kind == "insert-sheet":
        return ["insert-sheet", "N%d" % rng.randint(1, 99), rng.randint(0, len(sheets) - 1)]
    if kind == "move-sheet":
        return ["move-sheet", sheet, rng.randint(0, len(sheets) - 1)]
    if kind == "copy-sheet":
        return ["copy-sheet", sheet]
    if kind == "delete-sheet":
        return ["delete-sheet", sheet] if len(sheets) > 1 else ["rename", sheet, sheet + "x"]
    edit = random_edit(rng, sheets)
    # The shell copies a sheet, and sorts by two keys, only through the
    # object model: nothing to undo.
    if edit[0] in ("undo", "redo", "copy-sheet") or (edit[0] == "sort" and len(edit) > 6):
        return edit
    return ["undo" if rng.random() < 0.5 else "redo", edit]


def sheets_after(sheets, edit):
    sheets = list(sheets)
    if edit[0] == "redo":
        return sheets_after(sheets, edit[1])
    if edit[0] == "rename":
        sheets[sheets.index(edit[1])] = edit[2]
    elif edit[0] == "insert-sheet":
        if edit[1] not in sheets:
            sheets.insert(edit[2], edit[1])
    elif edit[0] == "move-sheet":
        sheets.remove(edit[1])
        sheets.insert(edit[2], edit[1])
    elif edit[0] == "copy-sheet":
        sheets.append(edit[1] + " (2)")
    elif edit[0] == "delete-sheet":
        sheets.remove(edit[1])
    return sheets


def make_cases(seed, count, folder):
    rng = random.Random(seed)
    cases = []
    for n in range(count):
        book = os.path.join(folder, "case-%d.xlsx" % n)
        write_book(rng, book, random.Random("holders-%d-%d" % (seed, n)))
        sheets, edits = ["L", "M"], []
        for _ in range(rng.randint(1, 4)):
            named = [s for s in sheets if s in ("L", "M", "Lx", "Mx", "Lxx", "Mxx")]
            if not named:
                break
            edit = random_edit(rng, named)
            if edit[0] == "copy-sheet" and edit[1] + " (2)" in sheets:  # a second copy: named otherwise
                edit = ["rename", edit[1], edit[1] + "x"]
            edits.append(edit)
            sheets = sheets_after(sheets, edit)
        cases.append({"book": book, "edits": edits})
    with open(os.path.join(folder, "cases.json"), "w") as f:
        json.dump({"seed": seed, "cases": cases}, f, ensure_ascii=False)


class Office:
    """One LibreOffice, headless, on a profile of its own."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp()
        self.start()

    def start(self):
        import uno
        pipe = "fxdiff%d_%d" % (os.getpid(), int(time.time() * 1000) % 100000)
        self.process = subprocess.Popen(["soffice", "-env:UserInstallation=file://" + self.tmp + "/profile", "--headless",
                                         "--norestore", "--accept=pipe,name=%s;urp;" % pipe], start_new_session=True,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(600):
            try:
                self.ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.1)
        self.desktop = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)

    def stop(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()

    def load(self, path):
        import uno
        copy = os.path.join(self.tmp, "book-%d.xlsx" % time.monotonic_ns())  # its lock file beside it
        shutil.copy(path, copy)
        return self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(copy), "_blank", 0, (prop("Hidden", True),))


    def reopen(self, doc):
        """The book saved and opened again: what another program reads of it."""
        import uno
        between = os.path.join(self.tmp, "between-%d.xlsx" % time.monotonic_ns())
        doc.storeToURL(uno.systemPathToFileUrl(between), (prop("FilterName", "Calc Office Open XML"),))
        doc.close(True)
        return self.load(between)


def effective(case):
    """The case's edits as they leave the book: an edit made again after its
    undo is the edit, and a fill the shell refused (through merged cells,
    which LibreOffice 7.4 makes: docs, the differential test) is none, on
    both sides."""
    refused = set(case.get("refused", []))
    return [edit[1] if edit[0] == "redo" else edit for i, edit in enumerate(case["edits"]) if i not in refused]


def revives_deleted_references(edits, i):
    """LibreOffice keeps a reference to deleted rows or columns in memory with
    its place and brings it back when rows or columns are inserted there
    (=SUM(B5:B6) with column B deleted shows #REF!, and B5:B6 again once a
    column goes in at B); the saved book holds #REF!, as the shell keeps it.
    So a deletion that an insertion of the same lines on that sheet follows
    is saved and opened again before LibreOffice goes on (docs: the
    differential test)."""
    edit = edits[i]
    if edit[0] not in ("delete-rows", "delete-columns"):
        return False
    sheet, inserted = edit[1], "insert-" + edit[0][len("delete-"):]
    for later in edits[i + 1:]:
        if later[0] == inserted and later[1] == sheet:
            return True
        if later[0] == "rename" and later[1] == sheet:
            sheet = later[2]
    return False


def copied_after_cut(edits, i):
    """LibreOffice 7.4 copies a sheet whose formulas a cut re-pointed to
    another sheet with those references #REF! (or reading the copy), where
    the book saved and opened again copies them as written. So the book is
    saved and opened again before a sheet is copied after a cut (docs: the
    differential test)."""
    return i + 1 < len(edits) and edits[i + 1][0] == "copy-sheet" and any(e[0] == "cut" for e in edits[:i + 1])


def prop(name, value):
    from com.sun.star.beans import PropertyValue
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def area_address(sheet, text):
    return sheet.getCellRangeByName(text).RangeAddress


def make_edit(doc, edit):
    import uno
    from com.sun.star.table import TableSortField
    sheets = doc.Sheets
    kind = edit[0]
    if kind == "undo":
        return
    if kind == "redo":
        return make_edit(doc, edit[1])
    if kind in ("insert-rows", "delete-rows", "insert-columns", "delete-columns"):
        s = sheets.getByName(edit[1])
        lines = s.Rows if kind.endswith("rows") else s.Columns
        (lines.insertByIndex if kind.startswith("insert") else lines.removeByIndex)(edit[2] - 1, edit[3])
    elif kind in ("cut", "copy"):
        s, to = sheets.getByName(edit[1]), sheets.getByName(edit[3])
        (s.moveRange if kind == "cut" else s.copyRange)(to.getCellRangeByName(edit[4]).CellAddress, area_address(s, edit[2]))
    elif kind == "sort":
        block = sheets.getByName(edit[1]).getCellRangeByName(edit[2])
        fields = []
        for key, descending in [edit[3:5]] + edit[6:7]:
            field = TableSortField()
            field.Field, field.IsAscending = key - 1, not descending
            fields.append(field)
        descriptor = block.createSortDescriptor()
        for p in descriptor:
            if p.Name == "SortFields":
                p.Value = uno.Any("[]com.sun.star.table.TableSortField", tuple(fields))
            elif p.Name == "ContainsHeader":
                p.Value = len(edit) > 5 and edit[5]
        uno.invoke(block, "sort", (descriptor,))
    elif kind == "fill":
        # LibreOffice's fill down (right) of the area, as Ctrl+D fills it (its
        # dispatch on a hidden book now and then takes LibreOffice down at the
        # next save).
        from com.sun.star.sheet.FillDirection import TO_BOTTOM, TO_RIGHT
        from com.sun.star.sheet.FillMode import SIMPLE
        from com.sun.star.sheet.FillDateMode import FILL_DATE_DAY
        sheets.getByName(edit[1]).getCellRangeByName(edit[2]).fillSeries(TO_BOTTOM if edit[3] == "down" else TO_RIGHT, SIMPLE,
                                                                          FILL_DATE_DAY, 1, 0)
    elif kind == "replace":
        block = sheets.getByName(edit[1]).getCellRangeByName(edit[2])
        descriptor = block.createReplaceDescriptor()
        descriptor.SearchString, descriptor.ReplaceString = edit[3], edit[4]
        block.replaceAll(descriptor)
    elif kind == "rename":
        sheets.getByName(edit[1]).Name = edit[2]
    elif kind == "insert-sheet":
        if not sheets.hasByName(edit[1]):
            sheets.insertNewByName(edit[1], edit[2])
    elif kind == "copy-sheet":
        sheets.copyByName(edit[1], edit[1] + " (2)", sheets.Count)
    elif kind == "delete-sheet":
        sheets.removeByName(edit[1])
    elif kind == "move-sheet":
        # The shell's move puts the sheet at that index of the others.
        position = edit[2] + (1 if edit[2] > [sheets.getByIndex(i).Name for i in range(sheets.Count)].index(edit[1]) else 0)
        sheets.moveByName(edit[1], position)
    else:
        raise SystemExit("unknown edit %r" % (edit,))


def figures(doc):
    """The figure of every formula of the book, "SHEET!CELL value"."""
    doc.calculateAll()
    out = {}
    for i in range(doc.Sheets.Count):
        s = doc.Sheets.getByIndex(i)
        cursor = s.createCursor()
        cursor.gotoEndOfUsedArea(False)
        end = cursor.RangeAddress
        for r in range(end.EndRow + 1):
            for c in range(end.EndColumn + 1):
                cell = s.getCellByPosition(c, r)
                if cell.getFormula().startswith("="):
                    error = cell.getError()
                    value = "#ERR" if error else (cell.getString() if cell.Type.value == "TEXT" else round(cell.getValue(), 6))
                    out["%s!%s%d" % (s.Name, rh.column_letters(c + 1), r + 1)] = value
    return out


def run_libreoffice(folder):
    import uno
    with open(os.path.join(folder, "cases.json")) as f:
        cases = json.load(f)["cases"]
    office = Office()
    results = {}

    def make_case(n, case, stage):
        """stage[0]: "own" while LibreOffice makes and saves its own book,
        "figures" once it reads the saves."""
        mine = os.path.join(folder, "case-%d-fx.xlsx" % n)
        theirs = os.path.join(folder, "case-%d-lo.xlsx" % n)
        stage[0] = "own"
        doc = office.load(case["book"])
        edits = effective(case)
        for i, edit in enumerate(edits):
            make_edit(doc, edit)
            if revives_deleted_references(edits, i) or copied_after_cut(edits, i):
                doc = office.reopen(doc)
        doc.storeToURL(uno.systemPathToFileUrl(theirs), (prop("FilterName", "Calc Office Open XML"),))
        doc.close(True)
        stage[0] = "figures"
        # The figures of its save, as the shell's are those of its
        # save: LibreOffice 7.4's open book gives other figures than
        # the same formulas read back after a sheet was moved and
        # columns then deleted (`=SUM(qty)+L!rate` #ERR, or the old
        # cells' sum), where its save gives the shell's.
        doc = office.load(theirs)
        got = {"libreoffice": figures(doc)}
        doc.close(True)
        if os.path.exists(mine):
            doc = office.load(mine)
            got["shell"] = figures(doc)
            doc.close(True)
        return got

    try:
        for n, case in enumerate(cases):
            # LibreOffice that went away (it does now and then after many
            # cases) is started again and the case made again once on it; a
            # second failure is the case's, or, when LibreOffice failed
            # making or saving its own book (LibreOffice 7.4 goes away saving
            # some books after a fill and a cut), the case is left out: it
            # has no figures to compare (named by compare, "skipped").
            for attempt in (1, 2):
                stage = [None]
                try:
                    results[n] = make_case(n, case, stage)
                    break
                except Exception as e:
                    results[n] = {"skipped" if stage[0] == "own" and attempt == 2 else "error": repr(e)}
                    office.stop()
                    office.start()
    finally:
        office.stop()
    with open(os.path.join(folder, "figures.json"), "w") as f:
        json.dump(results, f, ensure_ascii=False, indent=1)


def compared_lines(path):
    """What a saved book holds, one line a holder (a conditional format's and
    a validation's one a cell), less what the docs list as LibreOffice 7.4's
    own: a custom validation's formula over its own sheet (LibreOffice moves
    it with columns inserted on another sheet, and not with those on its
    own), so only which cells such a validation covers is compared."""
    out = set()
    for line in rh.expanded(rh.dump(path, dollars=True)):
        line = line.replace("#ref!", "#REF!")  # as LibreOffice writes one it read back
        if line.startswith("cell "):
            line = in_order(line)
        parts = element_line(line)
        if parts and parts[0] == "dv" and not re.fullmatch(r"[^ !]+![A-Z]+[0-9]+:[A-Z]+[0-9]+", parts[3]):
            line = element_head(line)
        out.add(line)
    return out


def in_order(line):
    """A formula's ranges written from their top left to their bottom right:
    the shell keeps one written backwards as written (`=SUM(C7:C3)`, after a
    replace), LibreOffice writes it in order; the same cells."""
    def ordered(m):
        (c1, r1), (c2, r2) = (m.group(1), int(m.group(2))), (m.group(3), int(m.group(4)))
        n1, n2 = rh.column_number(c1), rh.column_number(c2)
        return "%s%d:%s%d" % (rh.column_letters(min(n1, n2)), min(r1, r2), rh.column_letters(max(n1, n2)), max(r1, r2))
    return re.sub(r"(?<![\w$])([A-Z]{1,3})([0-9]+):([A-Z]{1,3})([0-9]+)(?![\w(])", ordered, line)


def element_line(line):
    """A conditional format's or a validation's line of compared_lines as
    (kind, sheet, cell, formula); None for other lines. A sheet's name may
    hold spaces ("L (2)")."""
    m = re.fullmatch(r"(cf|dv) (.+?) ([A-Z]+[0-9]+)(?: (.*))?", line)
    return (m.group(1), m.group(2), m.group(3), m.group(4) or "") if m else None


def element_head(line):
    """The line's kind, sheet and cell (the line itself for other lines)."""
    parts = element_line(line)
    return " ".join(parts[:3]) if parts else line


BIG = 1 << 20  # past the last row and column: a band of whole rows or columns


def parse_area(text):
    """An area "B2:C5" (or a cell) as (top, left, bottom, right)."""
    cells = [re.fullmatch(r"\$?([A-Z]+)\$?([0-9]+)", part) for part in text.split(":")]
    (c1, r1), (c2, r2) = [(rh.column_number(m.group(1)), int(m.group(2))) for m in (cells[0], cells[-1])]
    return (min(r1, r2), min(c1, c2), max(r1, r2), max(c1, c2))


def followed(sheet, area, later):
    """Where the edits `later` take an area of a sheet: (sheet, area), or
    None when its cells all go. Rows and columns inserted and deleted move
    it; a sheet renamed renames it; other edits leave it."""
    top, left, bottom, right = area
    for edit in later:
        kind = edit[0]
        if kind == "rename" and edit[1] == sheet:
            sheet = edit[2]
        elif kind in ("insert-rows", "insert-columns", "delete-rows", "delete-columns") and edit[1] == sheet:
            rows = kind.endswith("rows")
            first, count = edit[2], edit[3]
            lo, hi = (top, bottom) if rows else (left, right)
            if kind.startswith("insert"):
                lo, hi = (lo + count if lo >= first else lo), (hi + count if hi >= first else hi)
            else:
                last = first + count - 1
                gone_lo, gone_hi = max(lo, first), min(hi, last)
                taken = max(0, gone_hi - gone_lo + 1)
                if taken == hi - lo + 1:
                    return None
                lo = first if first <= lo <= last else (lo - count if lo > last else lo)
                hi = lo + (hi - (top if rows else left)) - taken
            if rows:
                top, bottom = lo, hi
            else:
                left, right = lo, hi
    return sheet, (top, left, bottom, right)


def inserted_bands(edits):
    """The rows and columns the edits inserted, where the later edits take
    them, on their sheet and on the later copies of their sheet: (sheet,
    area of whole rows or columns)."""
    bands = []
    for i, edit in enumerate(edits):
        if edit[0] in ("insert-rows", "insert-columns"):
            first, last = edit[2], edit[2] + edit[3] - 1
            area = (first, 1, last, BIG) if edit[0] == "insert-rows" else (1, first, BIG, last)
            band = followed(edit[1], area, edits[i + 1:])
            if band:
                bands.append(band)
            for j in range(i + 1, len(edits)):
                if edits[j][0] == "copy-sheet":
                    there = followed(edit[1], area, edits[i + 1:j])
                    if there and there[0] == edits[j][1]:
                        copied = followed(edits[j][1] + " (2)", there[1], edits[j + 1:])
                        if copied:
                            bands.append(copied)
    return bands


def copied_bands(edits):
    """Where the copies, cuts and fills pasted cells of the rows and columns
    inserted before them (LibreOffice has grown its elements over those),
    where the later edits take them: (sheet, area)."""
    out = []
    for i, edit in enumerate(edits):
        if edit[0] not in ("copy", "cut", "fill"):
            continue
        top, left, bottom, right = parse_area(edit[2])
        if edit[0] == "fill":  # the first row (column) is pasted into the rest
            source = (top, left, top, right) if edit[3] == "down" else (top, left, bottom, left)
            pasted = (edit[1], (top + 1, left, bottom, right) if edit[3] == "down" else (top, left + 1, bottom, right))
        else:
            source = (top, left, bottom, right)
            at_top, at_left = parse_area(edit[4])[:2]
            pasted = (edit[3], (at_top, at_left, at_top + bottom - top, at_left + right - left))
        if not any(sheet == edit[1] and source[0] <= b and t <= source[2] and source[1] <= r and l <= source[3]
                   for sheet, (t, l, b, r) in inserted_bands(edits[:i])):
            continue
        where = followed(pasted[0], pasted[1], edits[i + 1:])
        if where:
            out.append(where)
    return out


def copied_sheets(edits):
    """The names of the sheets the edits copied, renamed as later edits
    rename them."""
    out = set()
    for edit in edits:
        if edit[0] == "copy-sheet":
            out.add(edit[1] + " (2)")
        elif edit[0] == "rename" and edit[1] in out:
            out.discard(edit[1])
            out.add(edit[2])
    return out


def cut_areas(edits):
    """The cells the cuts took away and the cells they and the copies
    pasted, where the later edits take them: two lists of (sheet, area)."""
    sources, targets = [], []
    for i, edit in enumerate(edits):
        if edit[0] not in ("cut", "copy"):
            continue
        top, left, bottom, right = parse_area(edit[2])
        at_top, at_left = parse_area(edit[4])[:2]
        for sheet, area, into in ((edit[1], (top, left, bottom, right), sources if edit[0] == "cut" else []),
                                  (edit[3], (at_top, at_left, at_top + bottom - top, at_left + right - left), targets)):
            where = followed(sheet, area, edits[i + 1:])
            if where:
                into.append(where)
            for j in range(i + 1, len(edits)):  # and on the later copies of that sheet
                if edits[j][0] == "copy-sheet":
                    there = followed(sheet, area, edits[i + 1:j])
                    if there and there[0] == edits[j][1]:
                        copied = followed(edits[j][1] + " (2)", there[1], edits[j + 1:])
                        if copied:
                            into.append(copied)
    return sources, targets


def copied_taken(edits):
    """Where later copies pasted cells a cut took away (LibreOffice 7.4 keeps
    its conditional formats and validations over those, and the copy
    pastes them), where the later edits take them: (sheet, area)."""
    out = []
    for i, edit in enumerate(edits):
        if edit[0] != "copy":
            continue
        top, left, bottom, right = parse_area(edit[2])
        at_top, at_left = parse_area(edit[4])[:2]
        for sheet, (t, l, b, r) in cut_areas(edits[:i])[0]:
            t, l, b, r = max(t, top), max(l, left), min(b, bottom), min(r, right)
            if sheet == edit[1] and t <= b and l <= r:
                where = followed(edit[3], (at_top + t - top, at_left + l - left, at_top + b - top, at_left + r - left), edits[i + 1:])
                if where:
                    out.append(where)
    return out


def filled_areas(edits):
    """The cells the fills filled (each area less its first row or column),
    where the later edits take them: (sheet, area)."""
    out = []
    for i, edit in enumerate(edits):
        if edit[0] != "fill":
            continue
        top, left, bottom, right = parse_area(edit[2])
        area = (top + 1, left, bottom, right) if edit[3] == "down" else (top, left + 1, bottom, right)
        where = followed(edit[1], area, edits[i + 1:])
        if where:
            out.append(where)
    return out


def is_filled_note(line, areas):
    """A note's line ("note SHEET CELL TEXT") over cells a fill filled."""
    m = re.fullmatch(r"note (.+?) ([A-Z]+)([0-9]+)(?: .*)?", line)
    return bool(m) and inside((m.group(1), int(m.group(3)), rh.column_number(m.group(2))), areas)


def cut_targets(edits):
    """The cells the cuts pasted, where the later edits take them."""
    return cut_areas([edit for edit in edits if edit[0] != "copy"])[1]


def cell_of(line):
    """The sheet and cell (row, column) of a conditional format's or a
    validation's line of compared_lines; None for other lines."""
    parts = element_line(line)
    if not parts:
        return None
    m = re.fullmatch(r"([A-Z]+)([0-9]+)", parts[2])
    return (parts[1], int(m.group(2)), rh.column_number(m.group(1)))


def inside(where, areas):
    return where is not None and any(
        sheet == where[0] and top <= where[1] <= bottom and left <= where[2] <= right for sheet, (top, left, bottom, right) in areas)


def is_copied_link_or_note(line, copies):
    return line.split(" ")[0] in ("link", "note") and any(line.startswith("%s %s " % (line.split(" ")[0], c)) for c in copies)


def in_inserted_band(line, bands):
    return inside(cell_of(line), bands)


def element_cells(path):
    """The cells of each conditional format and validation of a saved book,
    and its line of compared_lines as read from the corner of its areas
    (which may be no cell of it): (sheet, cells, line) an element."""
    out = []
    for line in rh.dump(path):
        kind, _, rest = line.partition(" ")
        if kind in ("cf", "dv"):
            sheet, sqref, formulas = re.match(r"(.*?) ((?:[A-Z]+[0-9]+(?::[A-Z]+[0-9]+)? ?)+?)(?: (.*))?$", rest).groups()
            cells = rh.area_cells(sqref, limit=4096)
            corner = "%s%d" % (rh.column_letters(min(c for _, c in cells)), min(r for r, _ in cells)) if cells else "A1"
            out.append((sheet, cells, "%s %s %s %s" % (kind, sheet, corner, formulas or "")))
    return out


def reads_areas(line, areas):
    """Whether a conditional format's or a validation's line of one cell
    (compared_lines) reads, from that cell, a cell of `areas`."""
    parts = element_line(line)
    if not parts:
        return False
    for sheet, first, last in re.findall(r"(?:((?:[^\s,(=!:<>*+/-]|\s\(\d+\))+)!)?([A-Z]+[0-9]+)(?::([A-Z]+[0-9]+))?", parts[3]):
        top, left, bottom, right = parse_area(first + (":" + last if last else ""))
        on = sheet or parts[1]
        if any(on == s and top <= b and t <= bottom and left <= r and l <= right for s, (t, l, b, r) in areas):
            return True
    return False


def touched_by_cuts(paths, areas, pasted):
    """The cells (sheet, row, column) of the elements, in any of the saved
    books, that lie over cells a cut took away or pasted (`areas`), or whose
    formulas read, from one of their cells or the corner of their areas,
    cells a cut pasted (`pasted`: there an element is split where the cut
    moved part of what its cells read, which LibreOffice 7.4 rewrites as a
    whole from its first cell, or from the corner of what is left when that
    cell was cut)."""
    touched = set()
    for path in paths:
        reading = {cell_of(l) for l in compared_lines(path) if reads_areas(l, pasted)}
        for sheet, cells, written in element_cells(path):
            if reads_areas(written, pasted) or any(inside((sheet, r, c), areas) or (sheet, r, c) in reading for r, c in cells):
                touched.update((sheet, r, c) for r, c in cells)
    return touched


def chart_line(line):
    """A chart's line of compared_lines as (sheet, [references]); None for
    other lines. A sheet's name may hold spaces ("L (2)"), in the chart's
    sheet and in its references."""
    if not line.startswith("chart "):
        return None
    tokens = []
    for token in line.split(" ")[1:]:
        if tokens and re.match(r"\(\d+\)", token):
            tokens[-1] += " " + token
        else:
            tokens.append(token)
    return tokens[0], tokens[1:]


def moved_then_edited(edits):
    """The sheets (named as the edits leave them) that a move put elsewhere
    before a later edit: LibreOffice 7.4's chart on such a sheet follows no
    edit after the move (its references stay as they were, and a rename of
    the sheet they read loses them)."""
    out, moved = set(), set()
    for edit in edits:
        if edit[0] == "undo":
            continue
        if edit[0] == "rename":
            for group in (out, moved):
                if edit[1] in group:
                    group.discard(edit[1])
                    group.add(edit[2])
        out |= moved
        if edit[0] == "move-sheet":
            moved.add(edit[1])
    return out


def compared_charts(mine, theirs, edits):
    """The two books' chart lines as compared: LibreOffice 7.4 keeps a
    chart's reference to cells that all went (columns deleted) as it was, or
    points one to a deleted sheet at other cells, where the shell writes
    #REF!: such a reference is #REF! on both sides; and a chart on a sheet
    moved before a later edit is left out (moved_then_edited)."""
    left_out = moved_then_edited(edits)
    charts = {}
    for side, lines in (("mine", mine), ("theirs", theirs)):
        for line in lines:
            chart = chart_line(line)
            if chart and chart[0] not in left_out:
                charts.setdefault(chart[0], {}).setdefault(side, []).append(chart[1])
    out = {"mine": set(), "theirs": set()}
    for sheet, sides in charts.items():
        ours, others = sides.get("mine", []), sides.get("theirs", [])
        if len(ours) == len(others):
            for a, b in zip(sorted(ours), sorted(others)):
                if len(a) == len(b):
                    b[:] = ["#REF!" if x == "#REF!" else y for x, y in zip(a, b)]
        for side, refs in (("mine", ours), ("theirs", others)):
            out[side] |= {"chart %s %s" % (sheet, " ".join(r)) for r in refs}
    return out["mine"], out["theirs"]


def sparkline_lines(lines):
    """The sparklines LibreOffice's book should hold: LibreOffice 7.4 leaves
    a sparkline's cell and cells where they were whatever the edit (a sheet
    inserted before the one it reads takes its place, a sheet deleted leaves
    ''!), so each is taken from the formula the book's sparkline cell held
    over the same cells (=COUNT(...)), which it moves as references move."""
    out = set()
    for line in lines:
        m = re.fullmatch(r"cell (.+)!([A-Z]+[0-9]+) =COUNT\((.*)\)", line)
        if m:
            data = m.group(3) if "!" in m.group(3) else "%s!%s" % (m.group(1), m.group(3))
            out.add("sparkline %s %s %s" % (m.group(1), m.group(2), data))
    return out


def own_oracle(path, edits):
    """What the shell's save must hold after any sequence, whatever
    LibreOffice holds (LibreOffice 7.4 gets some of it wrong): a link opens
    the file its cell shows; a note names what its cell holds, so it went
    with its cell and its row's window; and each cell of a conditional
    format or validation reads its own row where its formula read its own
    row (every relative row of the random books' formulas does), unless a
    cut pasted it or the cells it reads (there it keeps reading what it
    read). One line a fault."""
    from openpyxl import load_workbook
    book = load_workbook(path)
    lines = rh.dump(path, dollars=True)
    out = []

    def shown(sheet, ref):
        value = book[sheet][ref.split(":")[0]].value if sheet in book.sheetnames else None
        return "" if value is None else str(value)
    for line in lines:
        m = re.fullmatch(r"link (.+?) ([A-Z]+[0-9]+(?::[A-Z]+[0-9]+)?) (.*)", line)
        if m and not m.group(3).startswith("#") and shown(m.group(1), m.group(2)) != m.group(3):
            out.append("%s: the cell shows %r" % (line, shown(m.group(1), m.group(2))))
        m = re.fullmatch(r"note (.+?) ([A-Z]+[0-9]+) (.*)", line)
        if m and m.group(3) != "注" + shown(m.group(1), m.group(2)):
            out.append("%s: the cell holds %r" % (line, shown(m.group(1), m.group(2))))
    pasted = cut_targets(edits)
    for line in lines:
        kind, _, rest = line.partition(" ")
        if kind not in ("cf", "dv"):
            continue
        sheet, sqref, formulas = re.match(r"(.*?) ((?:[A-Z]+[0-9]+(?::[A-Z]+[0-9]+)? ?)+?)(?: (.*))?$", rest).groups()
        cells = rh.area_cells(sqref, limit=4096)
        if not cells or "#REF!" in (formulas or ""):
            continue
        top, left = min(r for r, _ in cells), min(c for _, c in cells)
        for r, c in cells:
            formula = rh.shifted(formulas or "", r - top, c - left)
            at = "%s %s %s%d %s" % (kind, sheet, rh.column_letters(c), r, formula)
            if inside((sheet, r, c), pasted) or reads_areas(at.replace("$", ""), pasted):
                continue
            rows = [int(row) for row in re.findall(r"(?<![\w$.])\$?[A-Z]{1,3}([0-9]+)(?![\w(!])", formula)]
            if any(row != r for row in rows):
                out.append("%s does not read its own row" % at)
    return out


def compare(folder):
    with open(os.path.join(folder, "cases.json")) as f:
        cases = json.load(f)["cases"]
    with open(os.path.join(folder, "figures.json")) as f:
        figs = json.load(f)
    report, skipped = [], []
    for n, case in enumerate(cases):
        got = figs.get(str(n), {})
        head = "case %d %s" % (n, json.dumps(case["edits"], ensure_ascii=False))
        if case.get("refused"):
            head += " (refused by the shell: edits %s)" % case["refused"]
        case = dict(case, edits=effective(case))
        if "error" in got:
            report.append(head + "\n  LibreOffice: " + got["error"])
            continue
        if "skipped" in got:
            skipped.append("skipped " + head + ": LibreOffice failed making or saving its own book, twice: " + got["skipped"])
            continue
        mine = compared_lines(os.path.join(folder, "case-%d-fx.xlsx" % n))
        theirs = compared_lines(os.path.join(folder, "case-%d-lo.xlsx" % n))
        # A cell of an element whose formula LibreOffice lost (#REF!) is the
        # difference listed in the docs: left out on both sides.
        lost = {element_head(l) for l in theirs if element_line(l) and "#REF!" in l}
        mine = {l for l in mine if element_head(l) not in lost}
        theirs = {l for l in theirs if element_head(l) not in lost}
        # Cut cells: LibreOffice 7.4 leaves a conditional format or a
        # validation over the cells a cut took away, or grows it there, and
        # writes one cut in part or whole as copied (its absolute references
        # stay where they named the cut cells) or joins its parts into one
        # element whose formula reads other cells; it writes a validation
        # copied to another sheet as reading other rows. The elements over
        # cells a cut took away or a cut or copy pasted are compared by the
        # cells they cover (the fixed tables hold their formulas), and the cells taken away that
        # only LibreOffice covers are left out (the docs list it).
        # Filled cells: LibreOffice 7.4's fill keeps the filled cells' own
        # conditional formats and validations where the first row or column
        # has none, and a fill right gives them to the row above
        # (`$D4>50` on C4:D8 filled right from B2:B5 leaves C3:D8 written
        # from C4), and after a sort gives the first row's to the rows below
        # it only; a fill here is a paste. The elements over filled cells
        # are compared by the cells they cover, and the filled cells only
        # one of the two covers are left out (the docs list it).
        taken, pasted = cut_areas(case["edits"])
        filled = filled_areas(case["edits"])
        if taken or pasted or filled:
            touched = touched_by_cuts([os.path.join(folder, "case-%d-%s.xlsx" % (n, side)) for side in ("fx", "lo")],
                                      taken + pasted + filled, cut_targets(case["edits"]))

            def covering(line):
                where = cell_of(line)
                return element_head(line) if where in touched else line
            mine = {covering(l) for l in mine}
            theirs = {covering(l) for l in theirs}
            theirs = {l for l in theirs if l in mine or not inside(cell_of(l), taken + filled + copied_taken(case["edits"]))}
            mine = {l for l in mine if l in theirs or not inside(cell_of(l), filled)}
            # LibreOffice 7.4 keeps a conditional format or validation a copy
            # pasted over the cells a later cut pastes over (the docs list it).
            copied = cut_areas([edit for edit in case["edits"] if edit[0] != "cut"])[1]
            theirs = {l for l in theirs if l in mine or not (inside(cell_of(l), cut_targets(case["edits"])) and inside(cell_of(l), copied))}
        # LibreOffice 7.4 grows a conditional format or a validation over
        # rows or columns inserted just past its end (the docs list it).
        # So does a copy or a cut of such cells.
        bands = inserted_bands(case["edits"]) + copied_bands(case["edits"])
        # A sheet copied by a macro takes no notes, and no hyperlinks when
        # one leads to a file or a web page (README).
        copies = copied_sheets(case["edits"])
        mine = {l for l in mine if not is_copied_link_or_note(l, copies)}
        theirs = {l for l in theirs if not is_copied_link_or_note(l, copies)}
        # A fill here is a paste of its first row or column, notes included;
        # LibreOffice 7.4 fills no note and leaves those of the cells filled
        # (the docs list it).
        mine = {l for l in mine if not is_filled_note(l, filled)}
        theirs = {l for l in theirs if not is_filled_note(l, filled)}
        # LibreOffice 7.4 keeps print titles where they were through rows
        # inserted and deleted (the docs list it).
        if any(edit[0] in ("insert-rows", "delete-rows") for edit in case["edits"]):
            mine = {l for l in mine if not l.startswith("name _xlnm.Print_Titles ")}
            theirs = {l for l in theirs if not l.startswith("name _xlnm.Print_Titles ")}
        theirs = {l for l in theirs if not l.startswith("sparkline ")} | sparkline_lines(theirs)
        charts = compared_charts(mine, theirs, case["edits"])
        mine = {l for l in mine if not chart_line(l)} | charts[0]
        theirs = {l for l in theirs if not chart_line(l)} | charts[1]
        # LibreOffice 7.4 unmerges a merged cell whose first row or column is
        # deleted; the rest of it stays merged here (the docs list it).
        if any(edit[0] in ("delete-rows", "delete-columns") for edit in case["edits"]):
            mine = {l for l in mine if not l.startswith("merge ") or l in theirs or any(t.startswith("merge ") and t.split(" ")[1] == l.split(" ")[1]
                                                                                              for t in theirs - mine)}
        lines = ["  shell: " + l for l in own_oracle(os.path.join(folder, "case-%d-fx.xlsx" % n), case["edits"])]
        lines += ["  shell only: " + l for l in sorted(mine - theirs)] + \
                ["  LibreOffice only: " + l for l in sorted(theirs - mine) if not in_inserted_band(l, bands)]
        a, b = got.get("shell", {}), got.get("libreoffice", {})
        for cell in sorted(set(a) | set(b)):
            if a.get(cell) != b.get(cell):
                lines.append("  figure %s: shell %r, LibreOffice %r" % (cell, a.get(cell), b.get(cell)))
        if lines:
            report.append(head + "\n" + "\n".join(lines))
    return skipped + report


if __name__ == "__main__":
    if sys.argv[1] == "cases":
        make_cases(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
    elif sys.argv[1] == "libreoffice":
        run_libreoffice(sys.argv[2])
    elif sys.argv[1] == "compare":
        print("\n".join(compare(sys.argv[2])))
