/*
 * Moves a sheet's DrawingML part between the package and the worksheet's shapes. readSheetDrawing
 * parses the drawing named by the sheet's drawing fragment and turns each anchor holding one
 * picture, shape, text box or connector into a Shape. It keeps every other anchor as raw XML, with
 * the relationships that anchor names, in SheetFileData. It then removes the fragment, the part
 * and its rels from the package. writeSheetDrawing later builds a new drawing part from those raw
 * anchors followed by the modelled shapes, writes the media, source and relationship parts, and
 * returns the relationship id for the sheet's drawing element. copyKeptDrawing duplicates the
 * parts the raw anchors refer to when a sheet is copied.
 */
#include "platform/excel/drawing_xml.h"
#include "platform/excel/formula.h"
#include "platform/excel/shape.h"
#include "platform/excel/worksheet.h"
#include "platform/excel/xml_scanner.h"

#include "common/vb.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <memory>

namespace fx::excel {

namespace {

// Standard Office Open XML relationship types for a sheet's drawing and a drawing's picture;
// kCtDrawing is the content type every written drawing part is registered under.
const QString kRelDrawing = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing");
const QString kRelImage = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
const QString kCtDrawing = QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml");
// The source file of a picture (Shape::sourceData), kept as a part of its own
// that the picture's cNvPr names in an extension element.
const QString kRelDrawingSource = QStringLiteral("urn:fenestrix:relationships/drawing-source");
// The uri of the cNvPr extension that carries a picture's source; readAnchor accepts an ext
// element only when its uri matches this exactly, and writeSheetDrawing writes the same value.
const QString kExtDrawingSource = QStringLiteral("{5D2B7C41-8E0F-4A36-B1C9-7F4E2A90D613}");
// The namespace the source element must be in for readAnchor to take its id and path.
const QString kNsDrawingSource = QStringLiteral("urn:fenestrix:drawing-source");
// The root of the drawing parts the engine writes; the anchors it keeps as
// read declare on themselves what their own root declared and this one does not.
const QString kDrawingRoot = QStringLiteral("<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                                            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">");
// DrawingML measures in EMU, 12700 to the point: 19050 EMU is 1.5 points.
constexpr double kEmuPerPoint = 12700.0;
// Upper bound on the magnitude of an EMU value emuToPoints accepts; anything larger reads as 0.
constexpr double kMaxEmu = 1e12;

// The directory of a part name: "xl/drawings/drawing1.xml" gives "xl/drawings", and a name without
// "/" gives an empty string.
QString dirOfPart(const QString &part)
{
    int i = part.lastIndexOf('/');
    return i < 0 ? QString() : part.left(i);
}

// The rels part of a part: "xl/drawings/drawing1.xml" gives "xl/drawings/_rels/drawing1.xml.rels",
// and "a.xml" gives "_rels/a.xml.rels".
QString relsOf(const QString &part)
{
    int i = part.lastIndexOf('/');
    return (i < 0 ? QString() : part.left(i + 1)) + QStringLiteral("_rels/") + part.mid(i + 1) + QStringLiteral(".rels");
}

// Both names get a leading "/" so QDir treats them as absolute paths; from "xl/drawings" to
// "xl/media/image1.png" this gives "../media/image1.png".
QString relativeTo(const QString &fromDir, const QString &part)
{
    return QDir(QLatin1Char('/') + fromDir).relativeFilePath(QLatin1Char('/') + part);
}

QString esc(const QString &t)
{
    QString o = t;
    // '&' is replaced first so the ampersands of the entities added after it are not escaped a
    // second time. Double quotes are escaped because every attribute written here is in double
    // quotes.
    o.replace('&', QLatin1String("&amp;")).replace('<', QLatin1String("&lt;")).replace('>', QLatin1String("&gt;")).replace('"', QLatin1String("&quot;"));
    return o;
}

// Rounds to whole EMU: 1.5 points gives "19050".
QString emu(double points) { return QString::number(qint64(std::llround(points * kEmuPerPoint))); }

double emuToPoints(QStringView v)
{
    bool ok = false;
    double d = v.toDouble(&ok);
    // Text that does not parse, infinite values and magnitudes beyond kMaxEmu all give 0 points
    // instead of an error.
    if (!ok || !std::isfinite(d) || std::abs(d) > kMaxEmu)
        return 0;
    return d / kEmuPerPoint;
}

// Indexed by dash style 1 to 8, the range shapePropertiesXml clamps to. Index 0 is never used.
// Reading and writing do not round-trip every name: "dot" reads as 3 and is written as "sysDot",
// and "sysDash" reads as 4 and is written as "dash".
const char *const kDashNames[] = {"", "solid", "sysDot", "sysDot", "dash", "dashDot", "sysDashDotDot", "lgDash", "lgDashDot"};

// Maps a DrawingML prstDash name to a dash style number; "solid", unknown names and an empty value
// all give 1.
int dashFromName(QStringView n)
{
    if (n == u"sysDash" || n == u"dash")
        return 4;
    if (n == u"dot" || n == u"sysDot")
        return 3;
    if (n == u"dashDot" || n == u"sysDashDot")
        return 5;
    if (n == u"sysDashDotDot" || n == u"lgDashDotDot")
        return 6;
    if (n == u"lgDash")
        return 7;
    if (n == u"lgDashDot")
        return 8;
    return 1;
}

// A corner of an xdr:from or xdr:to element: zero-based column and row, plus offsets into that
// cell already converted to points.
struct Corner {
    int col = 0, row = 0;
    double colOff = 0, rowOff = 0;     // points
};

// The corner's column and row are zero-based, while Area is 1-based, hence the +1. The position
// comes from a one-cell Range's left or top.
double columnLeft(Worksheet *ws, int col0) { return Range(ws, Area{1, col0 + 1, 1, col0 + 1}).left(); }
double rowTop(Worksheet *ws, int row0) { return Range(ws, Area{row0 + 1, 1, row0 + 1, 1}).top(); }

// A colour of DrawingML (srgbClr with an optional alpha); false when none.
bool readColour(QXmlStreamReader &r, unsigned &rgb, double &transparency)
{
    // Must be called on a fill element's start; it reads that element's children up to its end
    // tag, so the caller skips nothing. When several colour children appear, the last one wins. An
    // alpha child of 25000 gives transparency 0.75. Without an alpha child, transparency keeps the
    // value it had.
    bool got = false;
    while (r.readNextStartElement()) {
        if (r.name() == u"srgbClr") {
            rgb = r.attributes().value(QLatin1String("val")).toUInt(nullptr, 16) & 0xFFFFFF;
            got = true;
            while (r.readNextStartElement()) {
                if (r.name() == u"alpha")
                    transparency = 1.0 - std::clamp(r.attributes().value(QLatin1String("val")).toDouble() / 100000.0, 0.0, 1.0);
                r.skipCurrentElement();
            }
        } else if (r.name() == u"sysClr") {
            rgb = r.attributes().value(QLatin1String("lastClr")).toUInt(nullptr, 16) & 0xFFFFFF;
            got = true;
            r.skipCurrentElement();
        } else
            r.skipCurrentElement();
    }
    return got;
}

// spPr: fill and outline.
void readShapeProperties(QXmlStreamReader &r, Shape *sh, bool &hasFill, bool &hasLine)
{
    // hasFill and hasLine are set whenever a fill or ln element is present, even noFill, so
    // readAnchor can give defaults only for what the file leaves out. Only ellipse and roundRect
    // change the auto shape type; any other geometry leaves the type the Shape was made with.
    while (r.readNextStartElement()) {
        if (r.name() == u"solidFill") {
            readColour(r, sh->fill().foreRgb, sh->fill().transparency);
            sh->fill().visible = true;
            hasFill = true;
        } else if (r.name() == u"noFill") {
            sh->fill().visible = false;
            hasFill = true;
            r.skipCurrentElement();
        } else if (r.name() == u"prstGeom") {
            QStringView p = r.attributes().value(QLatin1String("prst"));
            if (p == u"ellipse")
                sh->setAutoShapeType(msoShapeOval);
            else if (p == u"roundRect")
                sh->setAutoShapeType(msoShapeRoundedRectangle);
            r.skipCurrentElement();
        } else if (r.name() == u"ln") {
            hasLine = true;
            ShapeLine &ln = sh->line();
            ln.visible = true;
            // The ln width is in EMU; without a w attribute the weight keeps its existing value.
            if (r.attributes().hasAttribute(QLatin1String("w")))
                ln.weight = emuToPoints(r.attributes().value(QLatin1String("w")));
            while (r.readNextStartElement()) {
                if (r.name() == u"noFill") {
                    // A line with noFill stays invisible, though ln set it visible above.
                    ln.visible = false;
                    r.skipCurrentElement();
                } else if (r.name() == u"solidFill")
                    readColour(r, ln.foreRgb, ln.transparency);
                else if (r.name() == u"prstDash") {
                    ln.dashStyle = dashFromName(r.attributes().value(QLatin1String("val")));
                    r.skipCurrentElement();
                } else
                    r.skipCurrentElement();
            }
        } else
            r.skipCurrentElement();
    }
}

// Collects the a:t text of runs and fields in each a:p, and turns a:br into a newline. Paragraphs
// are joined with newlines, so an empty paragraph becomes an empty line and all formatting is
// dropped.
QString readParagraphText(QXmlStreamReader &r)
{
    QStringList paras;
    while (r.readNextStartElement()) {
        if (r.name() == u"p") {
            QString t;
            while (r.readNextStartElement()) {
                if (r.name() == u"r" || r.name() == u"fld") {
                    while (r.readNextStartElement()) {
                        if (r.name() == u"t")
                            t += r.readElementText();
                        else
                            r.skipCurrentElement();
                    }
                } else if (r.name() == u"br") {
                    t += '\n';
                    r.skipCurrentElement();
                } else
                    r.skipCurrentElement();
            }
            paras.append(t);
        } else
            r.skipCurrentElement();
    }
    return paras.join('\n');
}

// The drawing part's relationships by Id, with the part's directory, which relative targets are
// resolved against.
struct DrawingRels {
    QHash<QString, PackageRelationship> byId;
    QString dir;
};

// One anchor: a modelled shape, or nullptr when it holds something the engine keeps raw.
Shape *readAnchor(Worksheet *ws, const QString &xml, const WorkbookFileData &fd, const DrawingRels &rels, QSet<QString> &usedMedia)
{
    // xml is the original root start tag, one anchor and the root's end tag, so the first
    // readNextStartElement reaches the root and the second reaches the anchor. Returning nullptr
    // means the caller keeps the anchor raw.
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement() || !r.readNextStartElement())
        return nullptr;
    QStringView kind = r.name();
    const bool two = kind == u"twoCellAnchor", one = kind == u"oneCellAnchor", absolute = kind == u"absoluteAnchor";
    if (!two && !one && !absolute)
        return nullptr;
    Corner from, to;
    double extW = 0, extH = 0, absX = 0, absY = 0;
    std::unique_ptr<Shape> sh;
    QString embedPart;
    QString sourceRelId, sourcePath;    // the picture's source file, when it names one
    double srcRect[4] = {0, 0, 0, 0};   // l t r b fractions
    bool hasFill = false, hasLine = false;
    QString textLink;                   // the cell a drawn shape shows the text of
    // The element name is checked after readElementText, when the reader stands on the child's end
    // tag, which still reports the child's name. Column and row are clamped into the sheet.
    auto readCorner = [&](Corner &c) {
        while (r.readNextStartElement()) {
            QString t = r.readElementText();
            if (r.name() == u"col")
                c.col = std::clamp(t.toInt(), 0, kMaxColumns - 1);
            else if (r.name() == u"row")
                c.row = std::clamp(t.toInt(), 0, kMaxRows - 1);
            else if (r.name() == u"colOff")
                c.colOff = emuToPoints(t);
            else if (r.name() == u"rowOff")
                c.rowOff = emuToPoints(t);
        }
    };
    // Only an anchor with exactly one pic, sp or cxnSp is modelled; a second one makes the whole
    // anchor raw.
    int children = 0;
    while (r.readNextStartElement()) {
        QStringView n = r.name();
        if (n == u"from")
            readCorner(from);
        else if (n == u"to")
            readCorner(to);
        else if (n == u"ext") {
            extW = emuToPoints(r.attributes().value(QLatin1String("cx")));
            extH = emuToPoints(r.attributes().value(QLatin1String("cy")));
            r.skipCurrentElement();
        } else if (n == u"pos") {
            absX = emuToPoints(r.attributes().value(QLatin1String("x")));
            absY = emuToPoints(r.attributes().value(QLatin1String("y")));
            r.skipCurrentElement();
        } else if (n == u"clientData")
            r.skipCurrentElement();
        else if (n == u"pic" || n == u"sp" || n == u"cxnSp") {
            if (++children > 1)
                return nullptr;
            const bool pic = n == u"pic", cxn = n == u"cxnSp";
            // The shape has no sheet yet; readSheetDrawing adds it to the worksheet once every
            // anchor has been read.
            sh.reset(new Shape(nullptr, pic ? msoPicture : cxn ? msoLine : msoAutoShape));
            // A non-empty macro attribute keeps the anchor raw, so the attribute stays as read;
            // writeSheetDrawing always writes macro="".
            if (r.attributes().hasAttribute(QLatin1String("macro")) && !r.attributes().value(QLatin1String("macro")).isEmpty())
                return nullptr;
            // The link is stored without a leading "=", so "=Sheet1!A1" gives "Sheet1!A1".
            textLink = r.attributes().value(QLatin1String("textlink")).toString().trimmed();
            if (textLink.startsWith(QLatin1Char('=')))
                textLink = textLink.mid(1);
            while (r.readNextStartElement()) {
                QStringView m = r.name();
                if (m == u"nvPicPr" || m == u"nvSpPr" || m == u"nvCxnSpPr") {
                    while (r.readNextStartElement()) {
                        if (r.name() == u"cNvPr") {
                            sh->setId(r.attributes().value(QLatin1String("id")).toInt());
                            // The shape name is cut to 255 characters.
                            sh->setName(r.attributes().value(QLatin1String("name")).toString().left(255));
                            // extLst / ext / source of this suite: the picture's source file.
                            while (r.readNextStartElement()) {
                                if (r.name() == u"extLst") {
                                    while (r.readNextStartElement()) {
                                        if (r.name() == u"ext" && r.attributes().value(QLatin1String("uri")) == kExtDrawingSource) {
                                            while (r.readNextStartElement()) {
                                                if (r.namespaceUri() == kNsDrawingSource && r.name() == u"source") {
                                                    for (const auto &at : r.attributes()) {
                                                        if (at.name() == u"id" && !at.namespaceUri().isEmpty())
                                                            sourceRelId = at.value().toString();
                                                        else if (at.name() == u"path")
                                                            sourcePath = at.value().toString().left(4096);
                                                    }
                                                }
                                                r.skipCurrentElement();
                                            }
                                        } else
                                            r.skipCurrentElement();
                                    }
                                } else
                                    r.skipCurrentElement();
                            }
                        } else if (r.name() == u"cNvSpPr") {
                            // A text box replaces the shape made for sp. Only the id and name read
                            // so far are carried over; textLink lives in a local variable and is
                            // unaffected.
                            if (r.attributes().value(QLatin1String("txBox")) == u"1") {
                                auto *tb = new Shape(nullptr, msoTextBox);
                                tb->setId(sh->id());
                                tb->setName(sh->name());
                                sh.reset(tb);
                            }
                            r.skipCurrentElement();
                        } else if (r.name() == u"cNvPicPr") {
                            // Aspect locking is on only when picLocks has noChangeAspect="1"; a
                            // picture without picLocks gets it off.
                            bool lock = false;
                            while (r.readNextStartElement()) {
                                if (r.name() == u"picLocks")
                                    lock = r.attributes().value(QLatin1String("noChangeAspect")) == u"1";
                                r.skipCurrentElement();
                            }
                            sh->setLockAspectRatio(lock);
                        } else
                            r.skipCurrentElement();
                    }
                } else if (m == u"blipFill") {
                    while (r.readNextStartElement()) {
                        if (r.name() == u"blip") {
                            auto a = r.attributes();
                            // A picture that only links to an outside file, with no embedded copy,
                            // is kept raw.
                            if (a.hasAttribute(QLatin1String("link")) && !a.hasAttribute(QLatin1String("embed")))
                                return nullptr;
                            QString id;
                            // The embed attribute is matched by local name, whatever prefix the
                            // file binds it to.
                            for (const auto &at : a)
                                if (at.name() == u"embed")
                                    id = at.value().toString();
                            auto rel = rels.byId.value(id);
                            // An id not in the rels gives a default relationship with an empty id;
                            // that, or an External target, keeps the anchor raw.
                            if (rel.id.isEmpty() || rel.targetMode == u"External")
                                return nullptr;
                            embedPart = resolvePartName(rels.dir, rel.target);
                            r.skipCurrentElement();
                        } else if (r.name() == u"srcRect") {
                            // srcRect values are in thousandths of a percent, so l="25000" becomes
                            // 0.25. The clamp allows negative crops, which extend the picture, but
                            // never a crop of 100 % or more.
                            auto a = r.attributes();
                            const char *keys[] = {"l", "t", "r", "b"};
                            for (int k = 0; k < 4; ++k)
                                srcRect[k] = std::clamp(a.value(QLatin1String(keys[k])).toDouble() / 100000.0, -10.0, 0.99);
                            r.skipCurrentElement();
                        } else
                            r.skipCurrentElement();
                    }
                } else if (m == u"spPr")
                    readShapeProperties(r, sh.get(), hasFill, hasLine);
                else if (m == u"txBody")
                    sh->setText(readParagraphText(r));
                else
                    r.skipCurrentElement();
            }
        } else
            return nullptr;            // a chart, a group, an OLE object ...: kept as read
    }
    // A reader error, or an anchor with position elements but no drawable, keeps the anchor raw.
    if (r.hasError() || !sh)
        return nullptr;
    // Pictures and lines take no text link. A link longer than the formula limit is dropped, and
    // the shape is still modelled.
    if (sh->type() != msoPicture && sh->type() != msoLine && textLink.size() <= formula::kMaxFormulaLength)
        sh->setTextLink(textLink);
    if (sh->type() == msoPicture) {
        // A picture is modelled only when its embedded part is in the package. The format comes
        // from the bytes, then from the part's suffix. An unknown format or an image over
        // kMaxPictureBytes keeps the anchor raw. usedMedia tells the caller which media parts
        // shapes now carry.
        if (embedPart.isEmpty() || !fd.parts.contains(embedPart))
            return nullptr;
        QByteArray bytes = fd.parts.value(embedPart);
        QString ext = pictureFormatOf(bytes);
        if (ext.isEmpty())
            ext = QFileInfo(embedPart).suffix().toLower();
        if (ext.isEmpty() || bytes.size() > kMaxPictureBytes)
            return nullptr;
        sh->setImage(bytes, ext);
        usedMedia.insert(embedPart);
        // The source file is optional. When it cannot be found, is external, empty or too large,
        // the picture is still modelled, only without a source.
        const auto rel = rels.byId.value(sourceRelId);
        if (!sourceRelId.isEmpty() && rel.type == kRelDrawingSource && rel.targetMode != u"External") {
            const QString sourcePart = resolvePartName(rels.dir, rel.target);
            const QByteArray source = fd.parts.value(sourcePart);
            if (!source.isEmpty() && source.size() <= kMaxPictureBytes) {
                sh->setSource(source, sourcePath);
                usedMedia.insert(sourcePart);
            }
        }
    } else {
        // Drawn shapes keep the default look when the file says nothing.
        if (!hasFill && sh->type() != msoLine)
            sh->fill().visible = true;
        if (!hasLine)
            sh->line().visible = true;
    }
    // An absoluteAnchor uses pos and ext. A oneCellAnchor uses its from corner with ext as the
    // size. A twoCellAnchor spans from corner to to corner: with columns 48 points wide, from
    // column 1 offset 0 to column 3 offset 6 gives x = 48 and w = 144 + 6 − 48 = 102.
    double x, y, w, h;
    if (absolute) {
        x = absX, y = absY, w = extW, h = extH;
    } else {
        x = columnLeft(ws, from.col) + from.colOff;
        y = rowTop(ws, from.row) + from.rowOff;
        if (two) {
            w = columnLeft(ws, to.col) + to.colOff - x;
            h = rowTop(ws, to.row) + to.rowOff - y;
        } else
            w = extW, h = extH;
    }
    // The lock read from picLocks is turned off while the box and the crops are set, and put back
    // afterwards.
    bool lock = sh->lockAspectRatio();
    sh->setLockAspectRatio(false);
    // The largest sheet is about 169,000 points each way; a position beyond that is the file's fault.
    auto bound = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 169000.0) : 0.0; };
    sh->setLeft(bound(x));
    sh->setTop(bound(y));
    sh->setWidth(bound(w));
    sh->setHeight(bound(h));
    if (sh->type() == msoPicture) {
        // Crops in points of the picture at its shown scale.
        double fw = 1 - srcRect[0] - srcRect[2], fh = 1 - srcRect[1] - srcRect[3];
        double fullW = fw > 0.01 ? w / fw : w, fullH = fh > 0.01 ? h / fh : h;
        sh->setCrops(srcRect[0] * fullW, srcRect[1] * fullH, srcRect[2] * fullW, srcRect[3] * fullH);
    }
    sh->setLockAspectRatio(lock);
    return sh.release();
}

} // namespace

// Each early return leaves the drawing fragment and part as read, so they are written back
// unchanged. On success the fragment, the part and its rels leave the package, and the drawing is
// written again only through writeSheetDrawing from drawingRelId, drawingRawAnchors and
// drawingKeptRels.
void readSheetDrawing(Worksheet *ws, WorkbookFileData &fd, const QString &fileName, QSet<QString> &usedMedia)
{
    SheetFileData &sfd = *ws->fileData;
    int at = -1;
    // If the sheet has several drawing fragments, the last one is used.
    for (int i = 0; i < sfd.fragments.size(); ++i)
        if (sfd.fragments[i].first == u"drawing")
            at = i;
    if (at < 0)
        return;
    // The first attribute whose name ends in "id" after a word boundary is taken, r:id among them:
    // <drawing r:id="rId2"/> gives "rId2".
    static const QRegularExpression idRx(QStringLiteral("\\bid\\s*=\\s*\"([^\"]*)\""));
    QString relId = idRx.match(sfd.fragments[at].second).captured(1);
    const QString sheetRels = relsOf(sfd.partName);
    if (!fd.parts.contains(sheetRels))
        return;
    PackageRelationship rel;
    // If the sheet's rels hold the id more than once, the last entry wins.
    for (const PackageRelationship &x : readRelationships(fd.parts.value(sheetRels), fileName, sheetRels))
        if (x.id == relId)
            rel = x;
    if (rel.id.isEmpty() || rel.targetMode == u"External")
        return;
    const QString part = resolvePartName(dirOfPart(sfd.partName), rel.target);
    if (!fd.parts.contains(part))
        return;
    DrawingRels rels;
    rels.dir = dirOfPart(part);
    QList<PackageRelationship> all;
    if (fd.parts.contains(relsOf(part)))
        all = readRelationships(fd.parts.value(relsOf(part)), fileName, relsOf(part));
    for (const PackageRelationship &x : all)
        rels.byId.insert(x.id, x);

    // The part is first scanned for what the engine takes in any XML part
    // (nesting bounded, well-formed), so that a small part nested a million
    // levels deep is refused at once rather than parsed (a part in UTF-16
    // is left to the parser).
    const QByteArray bytes = fd.parts.value(part);
    XmlScanner scan(bytes);
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    while (!utf16 && !scan.atEnd())
        scan.readNext();
    // Malformed XML, or nesting beyond the scanner's bound, stops the whole open with error 1004
    // naming the file, the part and the scanner's message.
    if (!utf16 && scan.hasError())
        throw VbError(1004, QStringLiteral("文件“%1”已损坏，无法打开（%2：%3）。").arg(QFileInfo(fileName).fileName(), part, scan.errorString()));
    // The anchors, each as raw text; parsed again inside the root's namespace declarations.
    const QString text = QString::fromUtf8(fd.parts.value(part));
    QXmlStreamReader r(text);
    QString rootTag, rootName;
    QStringList anchors;
    qint64 lastEnd = 0;
    int depth = 0;
    // Splits the part into its root start tag and the raw text of each depth-2 element. lastEnd is
    // the offset before the token just read, used when the root's "<" cannot be found.
    while (!r.atEnd()) {
        lastEnd = r.characterOffset();
        auto t = r.readNext();
        // A DTD anywhere in the drawing stops the open with error 1004.
        if (t == QXmlStreamReader::DTD)
            throw VbError(1004, QStringLiteral("文件“%1”已损坏，无法打开（%2）。").arg(QFileInfo(fileName).fileName(), part));
        if (r.isStartElement()) {
            ++depth;
            if (depth == 1) {
                rootName = r.qualifiedName().toString();
                // Found from its own "<": a part without XML declaration (as
                // other programs write it) gives no clean offset before it.
                const qint64 start = text.lastIndexOf(QLatin1Char('<') + rootName, r.characterOffset() - 1);
                rootTag = text.mid(start < 0 ? lastEnd : start, r.characterOffset() - (start < 0 ? lastEnd : start)).trimmed();
                // A self-closing root has no anchors, so reading stops with the anchor list empty.
                if (rootTag.endsWith(QLatin1String("/>")))
                    break;
            } else if (depth == 2) {
                // The anchor's start is the last "<qname" before the reader's offset. After
                // skipCurrentElement the offset lies past the end tag, so mid() takes the whole
                // element. depth is lowered by hand because the skip consumed the end tag.
                qint64 start = text.lastIndexOf(QLatin1Char('<') + r.qualifiedName().toString(), r.characterOffset() - 1);
                r.skipCurrentElement();
                --depth;
                anchors.append(text.mid(start, r.characterOffset() - start));
                // More anchors than kMaxDrawingAnchors stop the open with error 1004.
                if (anchors.size() > kMaxDrawingAnchors)
                    throw VbError(1004, QStringLiteral("文件“%1”已损坏，无法打开（%2）。").arg(QFileInfo(fileName).fileName(), part));
            }
        } else if (r.isEndElement())
            --depth;
    }
    if (r.hasError() || rootTag.isEmpty())
        return;                        // an unreadable drawing stays as it was read
    QStringList raw;
    QList<Shape *> shapes;
    const QStringList readRoot = xmlRootNamespaces(rootTag), writtenRoot = xmlRootNamespaces(kDrawingRoot);
    for (const QString &a : anchors) {
        // Each anchor is wrapped in the original root tag so that its prefixes resolve as they did
        // in the file.
        Shape *sh = readAnchor(ws, rootTag + a + QStringLiteral("</") + rootName + '>', fd, rels, usedMedia);
        if (sh)
            shapes.append(sh);
        else
            raw.append(xmlCarryingNamespaces(a, readRoot, writtenRoot)); // written under the engine's root
    }
    // Shapes are added in anchor order, and only after every anchor has been read.
    for (Shape *sh : shapes)
        ws->addShapeObject(sh);
    // Relationships the kept anchors may name stay; modelled pictures get new ones on save.
    for (const PackageRelationship &x : all) {
        bool named = false;
        for (const QString &a : raw)
            if (a.contains(QLatin1Char('"') + x.id + QLatin1Char('"')))
                named = true;
        if (!named)
            continue;
        PackageRelationship k = x;
        // Internal targets are stored as full part names, so writeSheetDrawing can make them
        // relative to whatever directory the new drawing part gets.
        if (k.targetMode != u"External")
            k.target = resolvePartName(rels.dir, x.target);
        sfd.drawingKeptRels.append(k);
    }
    sfd.drawingRawAnchors = raw;
    sfd.drawingRelId = relId;
    sfd.fragments.removeAt(at);
    fd.parts.remove(part);
    fd.parts.remove(relsOf(part));
}

namespace {

// rgb 0xFF0000 with transparency 0.25 gives val="FF0000" with an alpha child of 75000. Zero
// transparency writes no alpha at all.
QString colourXml(unsigned rgb, double transparency)
{
    QString s = QStringLiteral("<a:srgbClr val=\"%1\"").arg(QString::number(rgb & 0xFFFFFF, 16).rightJustified(6, QChar('0')).toUpper());
    if (transparency > 0)
        return s + QStringLiteral("><a:alpha val=\"%1\"/></a:srgbClr>").arg(qint64(std::llround((1 - std::clamp(transparency, 0.0, 1.0)) * 100000)));
    return s + QStringLiteral("/>");
}

// The xfrm box is the shape's own, in EMU. Lines get no fill element. Line weight is clamped to 0
// to 1584 points, and the dash style to 1 to 8 so kDashNames is never indexed outside its table.
QString shapePropertiesXml(const Shape *sh, const QString &prst)
{
    QString x = QStringLiteral("<xdr:spPr><a:xfrm><a:off x=\"%1\" y=\"%2\"/><a:ext cx=\"%3\" cy=\"%4\"/></a:xfrm><a:prstGeom prst=\"%5\"><a:avLst/></a:prstGeom>")
                    .arg(emu(sh->left()), emu(sh->top()), emu(sh->width()), emu(sh->height()), prst);
    if (sh->type() != msoLine)
        x += sh->fill().visible ? QStringLiteral("<a:solidFill>") + colourXml(sh->fill().foreRgb, sh->fill().transparency) + QStringLiteral("</a:solidFill>")
                                : QStringLiteral("<a:noFill/>");
    const ShapeLine &ln = sh->line();
    if (ln.visible) {
        int d = std::clamp(ln.dashStyle, 1, 8);
        x += QStringLiteral("<a:ln w=\"%1\"><a:solidFill>").arg(emu(std::clamp(ln.weight, 0.0, 1584.0))) + colourXml(ln.foreRgb, ln.transparency) +
             QStringLiteral("</a:solidFill><a:prstDash val=\"%1\"/></a:ln>").arg(QLatin1String(kDashNames[d]));
    } else
        x += QStringLiteral("<a:ln><a:noFill/></a:ln>");
    return x + QStringLiteral("</xdr:spPr>");
}

// cellAtPoint gives the cell under the point and that cell's left and top. Column and row are
// written zero-based, and offsets are never negative. At x = 50 over a column starting at 48,
// colOff is 2 points, which is 25400 EMU.
QString cornerXml(const char *tag, Worksheet *ws, double x, double y)
{
    double cl = 0, ct = 0;
    Range c = cellAtPoint(ws, x, y, &cl, &ct);
    return QStringLiteral("<xdr:%1><xdr:col>%2</xdr:col><xdr:colOff>%3</xdr:colOff><xdr:row>%4</xdr:row><xdr:rowOff>%5</xdr:rowOff></xdr:%1>")
        .arg(QLatin1String(tag)).arg(c.column() - 1).arg(emu(std::max(0.0, x - cl))).arg(c.row() - 1).arg(emu(std::max(0.0, y - ct)));
}

// Every attribute value is escaped. TargetMode is written only when the relationship has one.
QString relationshipsXml(const QList<PackageRelationship> &rels)
{
    QString rx = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    for (const PackageRelationship &rel : rels)
        rx += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"%4/>")
                  .arg(esc(rel.id), esc(rel.type), esc(rel.target),
                       rel.targetMode.isEmpty() ? QString() : QStringLiteral(" TargetMode=\"%1\"").arg(esc(rel.targetMode)));
    return rx + QStringLiteral("</Relationships>");
}

// The first name, counting n from 1, that out does not hold yet; the pattern must contain %1.
// Since out is finite, the loop always ends.
QString freePart(const QMap<QString, QByteArray> &out, const QString &pattern)
{
    for (int n = 1;; ++n) {
        QString p = pattern.arg(n);
        if (!out.contains(p))
            return p;
    }
}

} // namespace

// Returns the relationship id for the sheet's drawing element, or an empty string when the sheet
// has no drawing. The sheet's rels must already be in out, because they are read back from there;
// they are rewritten only when a drawing is written.
QString writeSheetDrawing(Worksheet *ws, const QString &sheetPart, QMap<QString, QByteArray> &out, QMap<QString, QString> &defaults,
                          QMap<QString, QString> &overrides)
{
    const SheetFileData *sfd = ws->fileData.get();
    const QStringList raw = sfd ? sfd->drawingRawAnchors : QStringList();
    const QString sheetRelsName = relsOf(sheetPart);
    // The sheet's relationships less the drawing as read.
    QList<PackageRelationship> sheetRels;
    if (out.contains(sheetRelsName))
        for (const PackageRelationship &x : readRelationships(out.value(sheetRelsName), sheetPart, sheetRelsName))
            if (!(sfd && x.id == sfd->drawingRelId && x.type == kRelDrawing))
                sheetRels.append(x);
    QString drawingRelId;
    const bool hadDrawing = sfd && !sfd->drawingRelId.isEmpty();
    // No modelled shapes, no raw anchors and no drawing read from the file: nothing is written.
    if (ws->shapeList().isEmpty() && raw.isEmpty() && !hadDrawing)
        return drawingRelId;
    {   // a drawing the sheet had stays, even when emptied
        const QString part = freePart(out, QStringLiteral("xl/drawings/drawing%1.xml"));
        const QString dir = dirOfPart(part);
        QList<PackageRelationship> rels;
        QSet<QString> ids;
        // Kept relationships keep their ids, so the references in the raw anchors still match
        // them. Internal targets are made relative to the new part's directory.
        if (sfd)
            for (const PackageRelationship &k : sfd->drawingKeptRels) {
                PackageRelationship x = k;
                if (x.targetMode != u"External")
                    x.target = relativeTo(dir, k.target);
                rels.append(x);
                ids.insert(x.id);
            }
        // Issues rId1, rId2 and so on, skipping the kept ids and those already issued.
        auto newId = [&] {
            for (int n = 1;; ++n) {
                QString id = QStringLiteral("rId%1").arg(n);
                if (!ids.contains(id)) {
                    ids.insert(id);
                    return id;
                }
            }
        };
        QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") + kDrawingRoot;
        for (const QString &a : raw)
            x += a;
        // Every modelled shape is written as a two-cell anchor, with both corners worked out from
        // the shape's box.
        for (const Shape *sh : ws->shapeList()) {
            x += QStringLiteral("<xdr:twoCellAnchor editAs=\"oneCell\">") + cornerXml("from", ws, sh->left(), sh->top()) +
                 cornerXml("to", ws, sh->left() + sh->width(), sh->top() + sh->height());
            QString nv = QStringLiteral("<xdr:cNvPr id=\"%1\" name=\"%2\"/>").arg(sh->id()).arg(esc(sh->name()));
            // The source goes into its own octet-stream part and is named from cNvPr's extension,
            // with a namespaced r:id and a path, the form readAnchor looks for.
            if (sh->type() == msoPicture && !sh->sourceData().isEmpty()) {
                const QString sourcePart = freePart(out, QStringLiteral("xl/embeddings/drawingSource%1.bin"));
                out.insert(sourcePart, sh->sourceData());
                overrides.insert(sourcePart, QStringLiteral("application/octet-stream"));
                const QString id = newId();
                rels.append({id, kRelDrawingSource, relativeTo(dir, sourcePart), QString()});
                nv = QStringLiteral("<xdr:cNvPr id=\"%1\" name=\"%2\"><a:extLst><a:ext uri=\"%3\">"
                                    "<fxd:source xmlns:fxd=\"%4\" r:id=\"%5\" path=\"%6\"/></a:ext></a:extLst></xdr:cNvPr>")
                         .arg(sh->id()).arg(esc(sh->name()), kExtDrawingSource, kNsDrawingSource, id, esc(sh->sourcePath()));
            }
            if (sh->type() == msoPicture) {
                // Media parts are named by extension. The extension's default content type is
                // added only if it is missing: emf and wmf get their own types, and any other
                // extension gets "image/" plus the extension.
                const QString media = freePart(out, QStringLiteral("xl/media/image%1.") + sh->imageExtension());
                out.insert(media, sh->imageData());
                if (!defaults.contains(sh->imageExtension()))
                    defaults.insert(sh->imageExtension(), sh->imageExtension() == u"emf" ? QStringLiteral("image/x-emf")
                                                           : sh->imageExtension() == u"wmf" ? QStringLiteral("image/x-wmf")
                                                                                            : QStringLiteral("image/") + sh->imageExtension());
                const QString id = newId();
                rels.append({id, kRelImage, relativeTo(dir, media), QString()});
                x += QStringLiteral("<xdr:pic><xdr:nvPicPr>") + nv + QStringLiteral("<xdr:cNvPicPr>") +
                     (sh->lockAspectRatio() ? QStringLiteral("<a:picLocks noChangeAspect=\"1\"/>") : QString()) +
                     QStringLiteral("</xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"%1\"/>").arg(id);
                // The inverse of readAnchor's crop step: 100 points shown with 50 cropped on each
                // side gives a full width of 200, so l and r are 25000. srcRect is written only
                // when some crop is non-zero.
                double fullW = sh->width() + sh->cropLeft() + sh->cropRight();
                double fullH = sh->height() + sh->cropTop() + sh->cropBottom();
                auto frac = [](double c, double full) { return full > 0 ? qint64(std::llround(c / full * 100000)) : 0; };
                if (sh->cropLeft() || sh->cropTop() || sh->cropRight() || sh->cropBottom())
                    x += QStringLiteral("<a:srcRect l=\"%1\" t=\"%2\" r=\"%3\" b=\"%4\"/>")
                             .arg(frac(sh->cropLeft(), fullW)).arg(frac(sh->cropTop(), fullH)).arg(frac(sh->cropRight(), fullW)).arg(frac(sh->cropBottom(), fullH));
                x += QStringLiteral("<a:stretch><a:fillRect/></a:stretch></xdr:blipFill>") + shapePropertiesXml(sh, QStringLiteral("rect")) +
                     QStringLiteral("</xdr:pic>");
            } else if (sh->type() == msoLine) {
                // Lines are written as connectors with an empty macro.
                x += QStringLiteral("<xdr:cxnSp macro=\"\"><xdr:nvCxnSpPr>") + nv + QStringLiteral("<xdr:cNvCxnSpPr/></xdr:nvCxnSpPr>") +
                     shapePropertiesXml(sh, QStringLiteral("line")) + QStringLiteral("</xdr:cxnSp>");
            } else {
                // Only oval and rounded rectangle keep their geometry; any other auto shape type
                // is written as "rect".
                QString prst = sh->autoShapeType() == msoShapeOval ? QStringLiteral("ellipse")
                             : sh->autoShapeType() == msoShapeRoundedRectangle ? QStringLiteral("roundRect") : QStringLiteral("rect");
                x += QStringLiteral("<xdr:sp macro=\"\" textlink=\"%1\"><xdr:nvSpPr>").arg(esc(sh->textLink())) + nv +
                     (sh->type() == msoTextBox ? QStringLiteral("<xdr:cNvSpPr txBox=\"1\"/>") : QStringLiteral("<xdr:cNvSpPr/>")) +
                     QStringLiteral("</xdr:nvSpPr>") + shapePropertiesXml(sh, prst) + QStringLiteral("<xdr:txBody><a:bodyPr/><a:lstStyle/>");
                // A linked shape's text, the cell's as it is now, is the
                // link's field: a program that reads the link shows the cell,
                // one that does not shows this text.
                const QStringList paras = sh->text().split('\n');
                for (qsizetype i = 0; i < paras.size(); ++i) {
                    const QString &p = paras[i];
                    // Only the first paragraph becomes the TxLink field. Its id takes the shape id
                    // in hex, padded to 12 digits, as the last group, so id 5 ends in
                    // "000000000005". Other paragraphs become plain runs, and an empty one becomes
                    // <a:p/>.
                    if (i == 0 && !sh->textLink().isEmpty())
                        x += QStringLiteral("<a:p><a:fld id=\"{5D2B7C41-8E0F-4A36-B1C9-%1}\" type=\"TxLink\"><a:t>")
                                 .arg(QString::number(quint32(sh->id()), 16).toUpper().rightJustified(12, QLatin1Char('0'))) +
                             esc(p) + QStringLiteral("</a:t></a:fld></a:p>");
                    else
                        x += p.isEmpty() ? QStringLiteral("<a:p/>") : QStringLiteral("<a:p><a:r><a:t>") + esc(p) + QStringLiteral("</a:t></a:r></a:p>");
                }
                x += QStringLiteral("</xdr:txBody></xdr:sp>");
            }
            x += QStringLiteral("<xdr:clientData/></xdr:twoCellAnchor>");
        }
        x += QStringLiteral("</xdr:wsDr>");
        out.insert(part, x.toUtf8());
        overrides.insert(part, kCtDrawing);
        out.insert(relsOf(part), relationshipsXml(rels).toUtf8());
        QSet<QString> taken;
        for (const PackageRelationship &s : sheetRels)
            taken.insert(s.id);
        // The drawing keeps the relationship id it was read with unless another remaining sheet
        // relationship now holds it; otherwise the first free rIdN is used.
        if (hadDrawing && !taken.contains(sfd->drawingRelId))
            drawingRelId = sfd->drawingRelId;
        for (int n = 1; drawingRelId.isEmpty(); ++n)
            if (!taken.contains(QStringLiteral("rId%1").arg(n))) {
                drawingRelId = QStringLiteral("rId%1").arg(n);
                break;
            }
        // The target is relative to the sheet's directory, for example "../drawings/drawing1.xml"
        // from "xl/worksheets".
        sheetRels.append({drawingRelId, kRelDrawing, relativeTo(dirOfPart(sheetPart), part), QString()});
    }
    out.insert(sheetRelsName, relationshipsXml(sheetRels).toUtf8());
    return drawingRelId;
}

namespace {

// A part of the package copied under a free name beside it (chart1.xml ->
// chart2.xml ...), with the parts its relationships name; `copied` maps the
// parts copied so far to their copies.
QString copyPart(WorkbookFileData &fd, const QString &part, QHash<QString, QString> &copied, int depth)
{
    // The map stops a part from being copied twice and ends relationship cycles. A part missing
    // from the package, or more than 8 levels deep, is not copied, and the copy refers to the
    // original.
    if (copied.contains(part))
        return copied.value(part);
    if (!fd.parts.contains(part) || depth > 8)
        return part;
    // Splits "xl/charts/chart1.xml" into "xl/charts/chart", "1" and ".xml". The new name takes the
    // first n from 1 for which neither the name nor its rels part exists, so chart2.xml when
    // chart1.xml is taken.
    static const QRegularExpression numbered(QStringLiteral("^(.*?)(\\d*)(\\.[^./]*)?$"));
    const auto m = numbered.match(part);
    QString name;
    for (int n = 1; name.isEmpty() || fd.parts.contains(name) || fd.parts.contains(relsOf(name)); ++n)
        name = m.captured(1) + QString::number(n) + m.captured(3);
    // The copy is recorded before recursing, so a relationship that leads back to this part
    // resolves to the copy.
    copied.insert(part, name);
    fd.parts.insert(name, fd.parts.value(part));
    // Only an override content type needs copying; a type given by extension already covers the
    // new name.
    if (fd.overrideTypes.contains(part))
        fd.overrideTypes.insert(name, fd.overrideTypes.value(part));
    const QString rels = relsOf(part);
    if (!fd.parts.contains(rels))
        return name;
    QList<PackageRelationship> list;
    try {
        list = readRelationships(fd.parts.value(rels), QString(), rels);
    } catch (const VbError &) {
        fd.parts.insert(relsOf(name), fd.parts.value(rels)); // unreadable: the copy names the same parts
        return name;
    }
    // Each internal target is copied in turn and made relative to the copy's directory; external
    // targets stay as they are.
    for (PackageRelationship &x : list)
        if (x.targetMode != u"External")
            x.target = relativeTo(dirOfPart(name), copyPart(fd, resolvePartName(dirOfPart(part), x.target), copied, depth + 1));
    fd.parts.insert(relsOf(name), relationshipsXml(list).toUtf8());
    return name;
}

} // namespace

// Only raw anchors refer to parts through the kept relationships; a sheet with none copies
// nothing. Kept targets are full part names, as readSheetDrawing stored them, so copyPart takes
// them directly. All targets share one map, so a part named twice is copied once.
void copyKeptDrawing(WorkbookFileData &fd, const SheetFileData &from, SheetFileData &copy)
{
    if (from.drawingRawAnchors.isEmpty())
        return;
    QHash<QString, QString> copied;
    copy.drawingRawAnchors = from.drawingRawAnchors;
    copy.drawingKeptRels = from.drawingKeptRels;
    for (PackageRelationship &x : copy.drawingKeptRels)
        if (x.targetMode != u"External")
            x.target = copyPart(fd, x.target, copied, 0);
}

} // namespace fx::excel
