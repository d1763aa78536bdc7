/*
 * Builds a Word document package (.docx) from a list of paragraphs, each a list of runs that hold
 * either text or an index into the stored pictures. typeText and addPicture/addPictureData always
 * append to the last paragraph, while setFont and the page setup apply to the whole document. save
 * turns that state into content types, relationships, document.xml and styles.xml plus one media
 * part per picture, zips them in memory with libzip and writes the result in one piece. A
 * picture's position in m_pictures (plus one) ties together its run, its relationship id and its
 * media file name.
 */
#include "docx_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include "common/gbk.h"

#include <zip.h>

#include <cmath>
#include <memory>

namespace fx::word {

namespace {

const char kMainNs[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Apostrophes stay as they are because every attribute written here is double-quoted. Tab survives
// the filter so that documentXml can turn it into a w:tab element; CR and LF are dropped, so
// paragraph breaks must come from typeText.
QString xmlEscape(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default:
            // XML 1.0 has no place for other control characters.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                continue;
            out += c;
        }
    }
    return out;
}

// OOXML page sizes use twentieths of a point and drawing extents use 12700 units per point, so 72
// pt gives 1440 twips and 914400 EMU.
long long twips(double points) { return std::llround(points * 20); }
long long emu(double points) { return std::llround(points * 12700); }

// Both strings are static literals, so a Kind never owns memory.
struct Kind {
    const char *extension;
    const char *contentType;
};

// Picture kind from the file's first bytes.
bool pictureKind(const QByteArray &b, Kind &kind)
{
    // Kinds are tested in order and the first match wins; `starts` also guards against reading
    // past short input.
    auto starts = [&](const char *sig, int n) { return b.size() >= n && memcmp(b.constData(), sig, size_t(n)) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8))
        kind = {"png", "image/png"};
    else if (starts("\xff\xd8\xff", 3))
        kind = {"jpeg", "image/jpeg"};
    else if (starts("GIF8", 4))
        kind = {"gif", "image/gif"};
    else if (starts("BM", 2))
        kind = {"bmp", "image/bmp"};
    else if (starts("\xd7\xcd\xc6\x9a", 4) || starts("\x01\x00\x09\x00", 4) || starts("\x02\x00\x09\x00", 4))
        kind = {"wmf", "image/x-wmf"};
    else if (starts("\x01\x00\x00\x00", 4) && b.size() >= 44 && b.mid(40, 4) == " EMF")
        kind = {"emf", "image/x-emf"};
    else
        return false;
    return true;
}

// A font run sets the same face for all four scripts. Word sizes are in half-points, so 10.5 pt
// becomes 21. An empty face or a size of zero or less leaves that element out, and stylesXml
// relies on this to emit only one part at a time.
QString runProperties(const QString &face, double size)
{
    QString rpr;
    if (!face.isEmpty())
        rpr += QStringLiteral("<w:rFonts w:ascii=\"%1\" w:eastAsia=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\"/>")
                   .arg(xmlEscape(face));
    if (size > 0) {
        const long long half = std::llround(size * 2);
        rpr += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(half);
    }
    return rpr;
}

} // namespace

// CR, LF and CRLF each start a new paragraph, and a CRLF pair counts once. For example, "a\r\nb"
// adds "a" to the current paragraph, opens a new one, then puts "b" in it, while "a\n\nb" leaves
// an empty paragraph between them. The method relies on m_paragraphs holding at least one
// paragraph.
void Document::typeText(const QString &text)
{
    QString pending;
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        auto &runs = m_paragraphs.back();
        // Text joins the previous run only when that run is text, so text typed after a picture
        // starts its own run.
        if (!runs.empty() && runs.back().picture < 0)
            runs.back().text += pending;
        else
            runs.push_back(Run{pending, -1});
        pending.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            flush();
            m_paragraphs.emplace_back();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            pending += c;
        }
    }
    flush();
}

// The whole file is read into memory. Unrecognised bytes are rejected later by addPictureData, not
// here.
bool Document::addPicture(const QString &file, double widthPoints, double heightPoints, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return addPictureData(f.readAll(), widthPoints, heightPoints, error);
}

// The size in points is stored as given and becomes the drawing extent in documentXml. The run
// keeps the picture's index, which save and documentXml both turn into the same number.
bool Document::addPictureData(const QByteArray &bytes, double widthPoints, double heightPoints, QString *error)
{
    Kind kind{};
    if (!pictureKind(bytes, kind)) {
        if (error)
            *error = QStringLiteral("不是可用的图片文件");
        return false;
    }
    m_pictures.push_back(Picture{bytes, QString::fromLatin1(kind.extension), QString::fromLatin1(kind.contentType),
                                 widthPoints, heightPoints});
    m_paragraphs.back().push_back(Run{QString(), int(m_pictures.size()) - 1});
    return true;
}

void Document::setFont(const QString &face, double sizePoints)
{
    m_fontFace = face;
    m_fontSize = sizePoints;
}

// Picture runs have empty text, so only the text runs make up the result.
QString Document::paragraphText(int index) const
{
    QString out;
    for (const Run &r : m_paragraphs.at(size_t(index)))
        out += r.text;
    return out;
}

QByteArray Document::documentXml() const
{
    QString x = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"%1\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>")
                    .arg(QLatin1String(kMainNs));
    // The same properties go into the paragraph mark and into every text and picture run, so the
    // document's font applies throughout, including to empty paragraphs.
    const QString rpr = runProperties(m_fontFace, m_fontSize);
    const QString rprTag = rpr.isEmpty() ? QString() : QStringLiteral("<w:rPr>%1</w:rPr>").arg(rpr);
    for (const auto &para : m_paragraphs) {
        x += QStringLiteral("<w:p>");
        if (!rpr.isEmpty())
            x += QStringLiteral("<w:pPr><w:rPr>%1</w:rPr></w:pPr>").arg(rpr);
        for (const Run &r : para) {
            if (r.picture < 0) {
                QString t = xmlEscape(r.text);
                // Each tab closes the current text element and opens a new one around a w:tab
                // element, so "a\tb" becomes a, tab, b inside one run.
                t.replace(QLatin1Char('\t'), QStringLiteral("</w:t><w:tab/><w:t xml:space=\"preserve\">"));
                x += QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>").arg(rprTag, t);
                continue;
            }
            const Picture &p = m_pictures[size_t(r.picture)];
            // Ids count from 1, so the picture at index 1 gets id 2, relationship rIdImage2 and
            // media name image2.<ext>, matching what save writes.
            const int id = r.picture + 1;
            const QString ext = QStringLiteral("<wp:extent cx=\"%1\" cy=\"%2\"/>").arg(emu(p.width)).arg(emu(p.height));
            // The chained arg calls each fill the lowest remaining placeholder everywhere it
            // occurs: %1 and %2 first, then every %3 with the id, then %4, %5 and %6.
            x += QStringLiteral(
                     "<w:r>%1<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">%2"
                     "<wp:docPr id=\"%3\" name=\"图片 %3\"/>"
                     "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
                     "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                     "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"%3\" name=\"image%3.%4\"/><pic:cNvPicPr/></pic:nvPicPr>"
                     "<pic:blipFill><a:blip r:embed=\"rIdImage%3\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                     "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%5\" cy=\"%6\"/></a:xfrm>"
                     "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                     "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>")
                     .arg(rprTag, ext)
                     .arg(id)
                     .arg(p.extension)
                     .arg(emu(p.width))
                     .arg(emu(p.height));
        }
        x += QStringLiteral("</w:p>");
    }
    // Page size and margins come from m_setup in points and are written in twips; the header and
    // footer distances are fixed.
    const PageSetup &s = m_setup;
    x += QStringLiteral("<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"/>"
                        "<w:pgMar w:top=\"%3\" w:right=\"%4\" w:bottom=\"%5\" w:left=\"%6\" w:header=\"851\" "
                        "w:footer=\"992\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>")
             .arg(twips(s.pageWidth))
             .arg(twips(s.pageHeight))
             .arg(twips(s.topMargin))
             .arg(twips(s.rightMargin))
             .arg(twips(s.bottomMargin))
             .arg(twips(s.leftMargin));
    return x.toUtf8();
}

// This supplies the document-wide defaults, while documentXml repeats the document's own
// properties on each run.
QByteArray Document::stylesXml() const
{
    // The defaults of a Chinese word processor's new document: 宋体 for
    // Chinese, Times New Roman for Latin text, 10.5 points; the document's
    // own font, when set, replaces them.
    QString rpr = m_fontFace.isEmpty() ? QStringLiteral("<w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"宋体\" "
                                                        "w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\"/>")
                                       : runProperties(m_fontFace, 0);
    // Here runProperties is called only for the size, so a document without a size gets 10.5 pt
    // (21 half-points).
    rpr += runProperties(QString(), m_fontSize > 0 ? m_fontSize : 10.5);
    rpr += QStringLiteral("<w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/>");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<w:styles xmlns:w=\"%1\"><w:docDefaults><w:rPrDefault><w:rPr>%2</w:rPr></w:rPrDefault>"
                          "<w:pPrDefault/></w:docDefaults>"
                          "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                          "<w:qFormat/></w:style></w:styles>")
        .arg(QLatin1String(kMainNs), rpr)
        .toUtf8();
}

bool Document::save(const QString &path, QString *error) const
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QString types = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
    // Content types need one Default entry per extension, so two PNG pictures and one JPEG picture
    // add two entries, not three.
    QStringList seen;
    for (const Picture &p : m_pictures)
        if (!seen.contains(p.extension)) {
            seen << p.extension;
            types += QStringLiteral("<Default Extension=\"%1\" ContentType=\"%2\"/>").arg(p.extension, p.contentType);
        }
    types += QStringLiteral(
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>");
    const QString rels = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");
    QString docRels = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdStyles\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>");
    // Relationship ids and media names use the same index-plus-one numbering as documentXml.
    for (size_t i = 0; i < m_pictures.size(); ++i)
        docRels += QStringLiteral("<Relationship Id=\"rIdImage%1\" "
                                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                                  "Target=\"media/image%1.%2\"/>")
                       .arg(i + 1)
                       .arg(m_pictures[i].extension);
    docRels += QStringLiteral("</Relationships>");

    std::vector<std::pair<QByteArray, QByteArray>> parts = {
        {"[Content_Types].xml", types.toUtf8()},
        {"_rels/.rels", rels.toUtf8()},
        {"word/document.xml", documentXml()},
        {"word/styles.xml", stylesXml()},
        {"word/_rels/document.xml.rels", docRels.toUtf8()},
    };
    // Picture parts follow the fixed XML parts in the order the pictures were added.
    for (size_t i = 0; i < m_pictures.size(); ++i)
        parts.push_back({QStringLiteral("word/media/image%1.%2").arg(i + 1).arg(m_pictures[i].extension).toUtf8(),
                         m_pictures[i].bytes});

    // The package is built in memory, then written whole (fx::writeFileAtomic)
    // so that an existing file is replaced only by a complete one.
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t *mem = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!mem)
        return fail(QString::fromUtf8(zip_error_strerror(&zerr)));
    // The extra reference keeps the buffer source alive after zip_close, so the finished archive
    // can be read back from it. The guard drops that reference on every return path.
    zip_source_keep(mem);
    std::unique_ptr<zip_source_t, void (*)(zip_source_t *)> memGuard(mem, zip_source_free);
    // ZIP_TRUNCATE starts an empty archive in the empty buffer.
    zip_t *za = zip_open_from_source(mem, ZIP_TRUNCATE, &zerr);
    if (!za)
        return fail(QString::fromUtf8(zip_error_strerror(&zerr)));
    for (const auto &[name, data] : parts) {
        // With freep set to 0, libzip neither copies nor frees the data. It reads it at zip_close,
        // so `parts` must stay alive until then, which it does as a local variable.
        zip_source_t *src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        // A source that zip_file_add refused still belongs to the caller, so it is freed here
        // before the archive is discarded.
        if (!src || zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src)
                zip_source_free(src);
            const QString why = QString::fromUtf8(zip_strerror(za));
            zip_discard(za);
            return fail(why);
        }
    }
    // When zip_close fails the archive stays open, so zip_discard is still needed to release it.
    if (zip_close(za) < 0) {
        const QString why = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        return fail(why);
    }
    QByteArray bytes;
    zip_stat_t st;
    // The in-memory source now holds the finished archive. Its size comes from stat, and a short
    // read counts as failure.
    if (zip_source_stat(mem, &st) < 0 || zip_source_open(mem) < 0)
        return fail(QStringLiteral("zip"));
    bytes.resize(qsizetype(st.size));
    const zip_int64_t got = zip_source_read(mem, bytes.data(), st.size);
    zip_source_close(mem);
    if (got != zip_int64_t(st.size))
        return fail(QStringLiteral("zip"));

    QString why;
    if (!fx::writeFileAtomic(path, bytes, &why))
        return fail(why);
    return true;
}

} // namespace fx::word
