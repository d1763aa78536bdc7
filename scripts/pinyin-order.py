#!/usr/bin/env python3
"""Writes the pinyin order of Chinese characters that LibreOffice sorts by.

    scripts/pinyin-order.py [OUTPUT]

The workbook engine compares texts as LibreOffice does in a Chinese (zh-CN)
locale: the root order of every script, with the ideographs LibreOffice
reads in pinyin placed after the last script in their pinyin order (see
platform/excel/collation.cpp). This script asks a LibreOffice of this
machine for that order: it sorts every assigned character from U+0021 to
U+2FFFF in a Calc sheet once with the locale en-US (the root order) and once
with zh-CN, takes the characters the second sort moves out of the first's
order, checks that all others keep it, and writes the unified ideographs and
〇 among them, in LibreOffice's order, to OUTPUT (default
platform/excel/pinyin_order.inc) as C string literals. Compatibility
ideographs are left out: they are equal to the ideographs they stand for.

Needs LibreOffice and its Python bridge (Debian's python3-uno); runs for a
few minutes. Run with /usr/bin/python3, whose modules the bridge extends.
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import unicodedata

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.table import TableSortField

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>%s</value></prop></item>
</oor:items>
"""


def characters():
    out = []
    for c in range(0x21, 0x30000):
        ch = chr(c)
        if unicodedata.category(ch) not in ("Cn", "Cs", "Co", "Cc"):
            out.append(ch)
    return out


def sorted_by_libreoffice(chars, locale):
    """The characters as a Calc sheet sorts them (ascending, case ignored) with the locale."""
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(tmp + "/profile/user")
        with open(tmp + "/profile/user/registrymodifications.xcu", "w") as f:
            f.write(SETTINGS % locale)
        pipe = "pinyin%d" % os.getpid()
        office = subprocess.Popen(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                                   "--norestore", "--invisible", "--accept=pipe,name=%s;urp;" % pipe],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            local = uno.getComponentContext()
            resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
            deadline = time.monotonic() + 600
            while True:
                try:
                    ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                    break
                except Exception:
                    if office.poll() is not None or time.monotonic() > deadline:
                        raise SystemExit("LibreOffice did not start")
                    time.sleep(0.5)
            desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
            hidden = PropertyValue()
            hidden.Name, hidden.Value = "Hidden", True
            doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
            sheet = doc.Sheets.getByIndex(0)
            n, step = len(chars), 50000
            for s in range(0, n, step):
                part = chars[s:s + step]
                sheet.getCellRangeByPosition(0, s, 1, s + len(part) - 1).setDataArray(
                    tuple((ch, float(s + i)) for i, ch in enumerate(part)))
            cells = sheet.getCellRangeByPosition(0, 0, 1, n - 1)
            field = TableSortField()
            field.Field, field.IsAscending, field.IsCaseSensitive = 0, True, False
            desc = cells.createSortDescriptor()
            for d in desc:
                if d.Name == "SortFields":
                    d.Value = uno.Any("[]com.sun.star.table.TableSortField", (field,))
                elif d.Name == "ContainsHeader":
                    d.Value = False
            cells.sort(desc)
            order = []
            for s in range(0, n, step):
                rows = sheet.getCellRangeByPosition(0, s, 1, min(n, s + step) - 1).getDataArray()
                order += [chars[int(r[1])] for r in rows]
            doc.close(True)
            desktop.terminate()
        finally:
            try:
                office.wait(60)
            except subprocess.TimeoutExpired:
                office.kill()
    return order


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "platform/excel/pinyin_order.inc")
    chars = characters()
    root = sorted_by_libreoffice(chars, "en-US")
    pinyin = sorted_by_libreoffice(chars, "zh-CN")
    place = {c: i for i, c in enumerate(root)}
    # The pinyin block starts at 啊; past it, the characters the locale does
    # not read in pinyin follow in the root order.
    start = pinyin.index("啊")
    end = len(pinyin)
    while end - 1 > start and place[pinyin[end - 2]] < place[pinyin[end - 1]]:
        end -= 1
    block = pinyin[start:end]
    moved = set(block)
    if [c for c in pinyin if c not in moved] != [c for c in root if c not in moved]:
        raise SystemExit("the zh-CN order is not the root order with one block moved")
    kept = [c for c in block if 0x4E00 <= ord(c) <= 0x9FFF or c == "\u3007"]
    with open(output, "w", encoding="utf-8") as f:
        f.write("// The ideographs LibreOffice sorts in pinyin (zh-CN), in its order.\n")
        f.write("// Written by scripts/pinyin-order.py; do not edit.\n")
        for i in range(0, len(kept), 40):
            f.write('"%s"\n' % "".join(kept[i:i + 40]))
    print("%d characters in pinyin order written to %s" % (len(kept), output))


if __name__ == "__main__":
    main()
