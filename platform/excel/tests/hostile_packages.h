#pragma once
// Small packages that declare or hold very many items (strings, formats,
// cells ...): the reader must refuse or open them within its bounds. Parts
// are generated while they are compressed, so a test never holds one whole.
#include "platform/excel/xlsx.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <QString>
#include <functional>
#include <memory>
#include <vector>
#include <zip.h>

namespace excel_test {

// A part made of chunks: head, then what body(i, out) appends for i in [0,
// count), then tail. A body that is the same for every item is given as item instead.
struct GeneratedPart {
    QString name;
    QByteArray head;
    std::function<void(qint64 i, QByteArray &out)> body;
    qint64 count = 0;
    QByteArray tail;
    QByteArray item;
};

namespace detail {

struct PartSource {
    GeneratedPart part;
    qint64 next = -1;            // -1: head not given yet; count: tail given
    QByteArray pending;
    qsizetype pendingPos = 0;
    bool done = false;
    bool fill()
    {
        if (done)
            return false;
        if (next < 0) {
            pending = part.head;
            next = 0;
        } else if (next < part.count) {
            // A few thousand items a chunk.
            const qint64 n = std::min<qint64>(4096, part.count - next);
            if (!part.item.isEmpty()) {
                pending = part.item.repeated(n);
                next += n;
            } else {
                pending.clear();
                for (qint64 k = 0; k < n; ++k)
                    part.body(next++, pending);
            }
        } else {
            pending = part.tail;
            done = true;
        }
        pendingPos = 0;
        return true;
    }
};

inline zip_int64_t partCallback(void *user, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *s = static_cast<PartSource *>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        s->next = -1;
        s->done = false;
        s->pending.clear();
        s->pendingPos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        zip_uint64_t given = 0;
        auto *out = static_cast<char *>(data);
        while (given < len) {
            if (s->pendingPos >= s->pending.size() && !s->fill())
                break;
            const zip_uint64_t n = std::min<zip_uint64_t>(len - given, zip_uint64_t(s->pending.size() - s->pendingPos));
            memcpy(out + given, s->pending.constData() + s->pendingPos, n);
            s->pendingPos += qsizetype(n);
            given += n;
        }
        return zip_int64_t(given);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return 0;
    case ZIP_SOURCE_FREE:
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

} // namespace detail

// Writes a package of the given parts deflated at level (1 fast ... 9 small); false when the zip library fails.
inline bool writeGeneratedPackage(const QString &path, const std::vector<GeneratedPart> &parts, int level = 9)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    for (const GeneratedPart &p : parts) {
        auto *state = new detail::PartSource{p, -1, {}, 0, false};
        zip_source_t *src = zip_source_function(za, detail::partCallback, state);
        if (!src) {
            delete state;
            zip_discard(za);
            return false;
        }
        const zip_int64_t idx = zip_file_add(za, p.name.toUtf8().constData(), src, ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
        zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, zip_uint32_t(level));
    }
    return zip_close(za) == 0;
}

inline GeneratedPart fixedPart(const QString &name, const QByteArray &text) { return GeneratedPart{name, text, {}, 0, {}, {}}; }
inline GeneratedPart repeatedPart(const QString &name, const QByteArray &head, const QByteArray &item, qint64 count, const QByteArray &tail)
{
    return GeneratedPart{name, head, {}, count, tail, item};
}

// A one-sheet workbook with its styles and shared strings; the parts given
// replace those of the same name.
inline std::vector<GeneratedPart> workbookParts(const std::vector<GeneratedPart> &replacing)
{
    std::vector<GeneratedPart> parts{
        fixedPart("[Content_Types].xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                  "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                  "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                  "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
                  "</Types>"),
        fixedPart("_rels/.rels",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                  "</Relationships>"),
        fixedPart("xl/workbook.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                  "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"),
        fixedPart("xl/_rels/workbook.xml.rels",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                  "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                  "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                  "</Relationships>"),
        fixedPart("xl/worksheets/sheet1.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>"),
        fixedPart("xl/styles.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                  "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills><borders count=\"1\"><border/></borders>"
                  "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellXfs></styleSheet>"),
        fixedPart("xl/sharedStrings.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<si><t>a</t></si></sst>"),
    };
    for (const GeneratedPart &r : replacing) {
        bool replaced = false;
        for (GeneratedPart &p : parts)
            if (p.name == r.name) {
                p = r;
                replaced = true;
            }
        if (!replaced)
            parts.push_back(r);
    }
    return parts;
}

// Just under the reader's limits of a workbook (kMaxCells, kMaxDistinctFormulas).
constexpr qint64 kCellsAtTheLimit = fx::excel::kMaxCells - 16;
constexpr qint64 kDistinctFormulasAtTheLimit = fx::excel::kMaxDistinctFormulas - 10;

// A sheet part of tiny cells ("<c><v>1</v></c>"), rows and cells numbered by their place.
inline GeneratedPart tinyCellsSheet(const QString &name, qint64 cells, int cellsARow = 16)
{
    return repeatedPart(name,
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                        "<sheetData>",
                        "<row>" + QByteArray("<c><v>1</v></c>").repeated(cellsARow) + "</row>", cells / cellsARow, "</sheetData></worksheet>");
}

// A workbook of several sheets of tiny cells.
inline std::vector<GeneratedPart> sheetsOfTinyCells(int count, qint64 cellsASheet, int cellsARow = 16)
{
    QByteArray sheets, rels;
    std::vector<GeneratedPart> parts;
    for (int i = 1; i <= count; ++i) {
        sheets += QByteArray("<sheet name=\"Sheet") + QByteArray::number(i) + "\" sheetId=\"" + QByteArray::number(i) + "\" r:id=\"rId"
            + QByteArray::number(i + 10) + "\"/>";
        rels += QByteArray("<Relationship Id=\"rId") + QByteArray::number(i + 10)
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet"
            + QByteArray::number(i) + ".xml\"/>";
        parts.push_back(tinyCellsSheet(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i), cellsASheet, cellsARow));
    }
    parts.push_back(fixedPart("xl/workbook.xml",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                                  + sheets + "</sheets></workbook>"));
    parts.push_back(fixedPart("xl/_rels/workbook.xml.rels",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                  + rels
                                  + "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                                    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                    "</Relationships>"));
    return parts;
}

constexpr const char *kSstHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

// A shared strings part of `count` distinct strings (their numbers in hex).
inline GeneratedPart distinctSharedStrings(const QByteArray &head, qint64 count)
{
    return GeneratedPart{"xl/sharedStrings.xml", head,
                         [](qint64 i, QByteArray &out) {
                             char buf[32];
                             out.append(buf, std::snprintf(buf, sizeof buf, "<si><t>%llx</t></si>", static_cast<unsigned long long>(i)));
                         },
                         count, "</sst>", {}};
}

// A sheet part of `rows` rows of ten distinct formulas ("=N*2").
inline GeneratedPart distinctFormulaRows(qint64 rows)
{
    return GeneratedPart{"xl/worksheets/sheet1.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                         "<sheetData>",
                         [](qint64 i, QByteArray &out) {
                             char buf[48];
                             out += "<row>";
                             for (int k = 0; k < 10; ++k)
                                 out.append(buf, std::snprintf(buf, sizeof buf, "<c><f>%lld*2</f></c>", i * 10 + k));
                             out += "</row>";
                         },
                         rows, "</sheetData></worksheet>", {}};
}

// Distinct shared strings and a sheet whose cells hold each of them once, sixteen a row.
inline std::vector<GeneratedPart> distinctStringsInCells(qint64 count)
{
    const qint64 rows = count / 16;
    return {
        distinctSharedStrings(kSstHead, rows * 16),
        GeneratedPart{"xl/worksheets/sheet1.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                      "<sheetData>",
                      [](qint64 i, QByteArray &out) {
                          char buf[40];
                          out += "<row>";
                          for (int k = 0; k < 16; ++k)
                              out.append(buf, std::snprintf(buf, sizeof buf, "<c t=\"s\"><v>%lld</v></c>", i * 16 + k));
                          out += "</row>";
                      },
                      rows, "</sheetData></worksheet>", {}},
    };
}

// Every workbook limit reached at once on one sheet: rows as many as a
// workbook may have, each of two or three cells (a distinct shared string
// while there are distinct texts left, a distinct formula while there are
// distinct formulas left, a number while there are cells left), and as many
// shared strings as a workbook may have.
inline std::vector<GeneratedPart> everyLimitAtOnce()
{
    const qint64 rows = fx::excel::kMaxWorkbookRows - 1;
    return {
        distinctSharedStrings(kSstHead, fx::excel::kMaxStrings - 1),
        GeneratedPart{"xl/worksheets/sheet1.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                      "<sheetData>",
                      [](qint64 i, QByteArray &out) {
                          char buf[96];
                          const qint64 text = i < fx::excel::kMaxCellTexts - 1 ? i : 0;
                          const qint64 formula = i < fx::excel::kMaxDistinctFormulas - 1 ? i : 0;
                          const bool third = i < fx::excel::kMaxCells - 2 * (fx::excel::kMaxWorkbookRows - 1) - 1;
                          out.append(buf, std::snprintf(buf, sizeof buf, "<row><c t=\"s\"><v>%lld</v></c><c><f>%lld*2</f></c>%s</row>", text,
                                                        formula, third ? "<c><v>1</v></c>" : ""));
                      },
                      rows, "</sheetData></worksheet>", {}},
    };
}

// The hostile packages of the reader's tests and benchmark: each is small on
// disk and declares or holds far more than a job workbook.
struct HostilePackage {
    const char *name;
    std::vector<GeneratedPart> replacing;
};

inline std::vector<HostilePackage> hostilePackages()
{
    const QByteArray sstHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                               "count=\"2000000000\" uniqueCount=\"2000000000\">";
    const QByteArray stylesHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                  "<fonts count=\"1\"><font><sz val=\"11\"/></font></fonts><fills count=\"1\"><fill/></fills>"
                                  "<borders count=\"1\"><border/></borders>";
    const QByteArray sheetHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    return {
        // Three million distinct shared strings (opens: under the strings' limit).
        {"3m-distinct-strings",
         {distinctSharedStrings(sstHead, 3000000)}},
        // Fifteen million strings, all the same (refused: more XML than the reader parses).
        {"15m-strings", {repeatedPart("xl/sharedStrings.xml", sstHead, "<si><t>a</t></si>", 15000000, "</sst>")}},
        // Six million strings, all the same (refused at the strings' limit).
        {"6m-strings", {repeatedPart("xl/sharedStrings.xml", sstHead, "<si><t>a</t></si>", 6000000, "</sst>")}},
        // Three million cell formats (refused).
        {"3m-cell-formats",
         {repeatedPart("xl/styles.xml", stylesHead + "<cellXfs count=\"3000000\">", "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>",
                       3000000, "</cellXfs></styleSheet>")}},
        // Three million kept format entries (refused like the formats).
        {"3m-kept-formats",
         {repeatedPart("xl/styles.xml", stylesHead + "<cellStyleXfs count=\"3000000\">",
                       "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>", 3000000,
                       "</cellStyleXfs><cellXfs count=\"1\"><xf/></cellXfs></styleSheet>")}},
        // Six million formatted cells, ten a row (rows and cells numbered by their place; refused at the cells' limit).
        {"6m-formatted-cells",
         {repeatedPart("xl/worksheets/sheet1.xml", sheetHead + "<sheetData>",
                       "<row>" + QByteArray("<c s=\"0\"><v>1</v></c>").repeated(10) + "</row>", 600000, "</sheetData></worksheet>")}},
        // 600,000 distinct formulas, ten a row (refused at the workbook's limit).
        {"600k-distinct-formulas",
         {distinctFormulaRows(60000)}},
        // Formulas of 4,000 characters, each its own (refused when their texts pass the limit).
        {"long-distinct-formulas",
         {GeneratedPart{"xl/worksheets/sheet1.xml", sheetHead + "<sheetData>",
                        [](qint64 i, QByteArray &out) {
                            char buf[32];
                            out += "<row><c><f>";
                            out += QByteArray("1+").repeated(2000);
                            out.append(buf, std::snprintf(buf, sizeof buf, "%lld</f></c></row>", i));
                        },
                        30000, "</sheetData></worksheet>", {}}}},
        // A sheet part that inflates beyond what the reader parses (refused before it is inflated).
        {"xml-beyond-the-limit",
         {repeatedPart("xl/worksheets/sheet1.xml", sheetHead + "<sheetData>", "<row/>", 30000000, "</sheetData></worksheet>")}},
        // A million merged areas (opens).
        {"1m-merges",
         {GeneratedPart{"xl/worksheets/sheet1.xml", sheetHead + "<sheetData/><mergeCells>",
                        [](qint64 i, QByteArray &out) {
                            char buf[48];
                            out.append(buf, std::snprintf(buf, sizeof buf, "<mergeCell ref=\"A%lld:B%lld\"/>", i + 1, i + 1));
                        },
                        999999, "</mergeCells></worksheet>", {}}}},
        // Seven million kept hyperlinks (a kept element as large as a part may be).
        {"7m-hyperlinks",
         {repeatedPart("xl/worksheets/sheet1.xml", sheetHead + "<sheetData/><hyperlinks>", "<hyperlink ref=\"A1\"/>", 7000000,
                       "</hyperlinks></worksheet>")}},
        // Tiny cells just under the workbook's limit on one sheet (opens).
        {"tiny-cells-at-the-limit", {tinyCellsSheet("xl/worksheets/sheet1.xml", kCellsAtTheLimit)}},
        // Eight sheets of a million tiny cells (refused at the workbook's limit).
        {"8-sheets-of-1m-cells", sheetsOfTinyCells(8, 1000000)},
        // A row numbered 99,999,999 (refused: past the last row).
        {"row-99999999",
         {fixedPart("xl/worksheets/sheet1.xml", sheetHead + "<sheetData><row r=\"99999999\"><c><v>1</v></c></row></sheetData></worksheet>")}},
        // Cells without references running past the last column (refused).
        {"cells-past-xfd",
         {repeatedPart("xl/worksheets/sheet1.xml", sheetHead + "<sheetData><row r=\"1\">", "<c><v>1</v></c>", 16385,
                       "</row></sheetData></worksheet>")}},
        // Column settings over the whole width, a million times (refused: they overlap).
        {"overlapping-cols",
         {repeatedPart("xl/worksheets/sheet1.xml", sheetHead + "<cols>", "<col min=\"1\" max=\"16384\" width=\"9\"/>", 1000000,
                       "</cols><sheetData/></worksheet>")}},
        // A million nested elements in the content types and in a relationships part (refused: too deep).
        {"deep-content-types",
         {repeatedPart("[Content_Types].xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">",
                       "<a>", 1000000, {})}},
        {"deep-relationships",
         {repeatedPart("_rels/.rels",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">",
                       "<a>", 1000000, {})}},
        // A sheet's drawing of a million nested elements (refused: too deep).
        {"deep-drawing",
         {fixedPart("xl/worksheets/sheet1.xml",
                    sheetHead + "<sheetData/><drawing xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"rId1\"/></worksheet>"),
          fixedPart("xl/worksheets/_rels/sheet1.xml.rels",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" "
                    "Target=\"../drawings/drawing1.xml\"/></Relationships>"),
          repeatedPart("xl/drawings/drawing1.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">",
                       "<a>", 1000000, {})}},
        // A kept part of 200 MB of zeros (refused: far more than the file holds).
        {"kept-part-of-zeros", {repeatedPart("xl/media/image1.bin", {}, QByteArray(1 << 20, '\0'), 200, {})}},
        // Distinct formulas just under the workbook's limit, ten a row (opens).
        {"distinct-formulas-at-the-limit",
         {distinctFormulaRows(kDistinctFormulasAtTheLimit / 10)}},
        // Distinct shared strings, each held by a cell, as many as the cells may hold (opens).
        {"distinct-texts-in-cells-at-the-limit", distinctStringsInCells(fx::excel::kMaxCellTexts - 16)},
        // Rows, cells, distinct texts and formulas and shared strings all at their limits (opens).
        {"every-limit-at-once", everyLimitAtOnce()},
        // One tiny cell a row, as many rows as a workbook may have (opens).
        {"one-cell-rows-at-the-limit", sheetsOfTinyCells(1, fx::excel::kMaxWorkbookRows, 1)},
    };
}

} // namespace excel_test
