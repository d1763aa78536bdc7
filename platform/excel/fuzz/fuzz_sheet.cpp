// Fuzz target for the sheet and shared-string XML of a workbook: the input is
// the sheet part, optionally followed by a line "----" and the shared-string
// part; both are put into an otherwise valid package that is then opened.
#include "fuzz_support.h"

#include <QMap>
#include <cstddef>
#include <cstdint>
#include <list>
#include <zip.h>

namespace {

// The fixed parts of a one-sheet package: content types, the root relationship, a workbook naming
// "Sheet1", and its links to the sheet and shared-string parts. The map leaves those two parts
// out; each run adds them.
const QMap<QString, QByteArray> &frame()
{
    // Built once per process and returned by reference, so callers copy it before adding parts.
    static const QMap<QString, QByteArray> parts = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
         "</Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
         "</Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "</Relationships>"},
    };
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // The separator is six characters long, so the shared strings start at cut + 6: for
    // "AB\n----\nCD", cut is 2, the sheet is "AB" and the strings are "CD".
    const qsizetype cut = input.indexOf("\n----\n");
    // A copy, so the parts inserted below never reach the shared map.
    QMap<QString, QByteArray> parts = frame();
    parts.insert(QStringLiteral("xl/worksheets/sheet1.xml"), cut < 0 ? input : input.left(cut));
    // Without a separator, a two-entry shared-string table (indices 0 and 1) gives the sheet's
    // string cells something to point at.
    parts.insert(QStringLiteral("xl/sharedStrings.xml"),
                 cut < 0 ? QByteArray("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>门窗</t></si><si><t>2</t></si></sst>")
                         : input.mid(cut + 6));
    const QString path = excel_fuzz::scratchFolder() + QStringLiteral("/sheet.xlsx");
    int err = 0;
    // The same file in the process's scratch folder is emptied and rewritten on every run.
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return 0;
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        // With freep 0, libzip does not free the buffer and reads it only at zip_close, so `parts`
        // must outlive that call, as it does here.
        zip_source_t *src = zip_source_buffer(za, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        zip_int64_t i = zip_file_add(za, it.key().toUtf8().constData(), src, ZIP_FL_OVERWRITE);
        // Entries are stored uncompressed.
        zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    // On failure the archive is still open; zip_discard frees it without writing, and the input is
    // skipped.
    if (zip_close(za) != 0) {
        zip_discard(za);
        return 0;
    }
    // Opens the package, recalculates, reads every sheet, saves a copy and reopens it; a refused
    // reopen aborts the run.
    excel_fuzz::openReadAndSave(path);
    return 0;
}
