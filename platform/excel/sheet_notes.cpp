/*
 * Reads and edits the notes (cell comments) and hyperlinks that a sheet keeps in the package parts
 * of its file. It works on the raw XML stored in the workbook's parts map, using regular
 * expressions rather than a parsed tree. notePartNames finds a sheet's comments part, legacy
 * drawing and threaded comments through the sheet's relationships part, and the note functions
 * start from it. copySheetNotes and copySheetHyperlinks first clear what the target area held,
 * then copy the entries of a source area onto each tile that tileOffsets gives. copySheetNotes
 * does its clearing through moveSheetNotes, which moves or deletes each note through a callback
 * and keeps the threaded comments and drawing boxes in step.
 */
#include "platform/excel/sheet_notes.h"
#include "platform/excel/drawing_xml.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"
#include "platform/excel/xlsx.h"
#include "platform/excel/xml_scanner.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace fx::excel {

namespace {

// Relationship types are matched by their endings, so any base URI in front of these is accepted.
const QLatin1String kCommentsType("/relationships/comments");
const QLatin1String kVmlType("/relationships/vmlDrawing");
const QLatin1String kThreadedType("/relationships/threadedComment");

// The comments part and the legacy drawing of the sheet, as named by its
// relationships, and the threaded comments a newer spreadsheet keeps beside them.
void notePartNames(const Worksheet *sheet, QString &comments, QString &vml, QString *threaded = nullptr)
{
    const Workbook *book = sheet->workbook();
    // Without file data or a part name, the outputs are left as the caller passed them.
    if (!book || !book->fileData || !sheet->fileData || sheet->fileData->partName.isEmpty())
        return;
    const QString part = sheet->fileData->partName;
    const int slash = int(part.lastIndexOf('/'));
    const QString dir = slash < 0 ? QString() : part.left(slash);
    // The relationships part sits in a _rels folder beside the sheet part, and the sheet part's
    // folder is also the base for resolving relative targets.
    const QString rels = (slash < 0 ? QString() : part.left(slash + 1)) + QStringLiteral("_rels/") + part.mid(slash + 1)
                         + QStringLiteral(".rels");
    auto it = book->fileData->parts.constFind(rels);
    if (it == book->fileData->parts.constEnd())
        return;
    QList<PackageRelationship> list;
    try {
        list = readRelationships(it.value(), book->name(), rels);
    } catch (...) {
        return;
    }
    for (const PackageRelationship &r : list) {
        // External targets are skipped; when a type appears more than once, the last relationship
        // wins.
        if (r.targetMode.compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
            continue;
        if (r.type.endsWith(kCommentsType))
            comments = resolvePartName(dir, r.target);
        else if (r.type.endsWith(kVmlType))
            vml = resolvePartName(dir, r.target);
        else if (threaded && r.type.endsWith(kThreadedType))
            *threaded = resolvePartName(dir, r.target);
    }
    // Names of parts missing from the package are cleared, so a non-empty result names an existing
    // part.
    if (threaded && !book->fileData->parts.contains(*threaded))
        threaded->clear();
    if (!book->fileData->parts.contains(comments))
        comments.clear();
    if (!book->fileData->parts.contains(vml))
        vml.clear();
}

// The sheet part's relationships part ("xl/worksheets/_rels/sheet1.xml.rels").
QString relsPartOf(const QString &part)
{
    const int slash = int(part.lastIndexOf('/'));
    return (slash < 0 ? QString() : part.left(slash + 1)) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A relationships part holding `list`.
QByteArray relationshipsXml(const QList<PackageRelationship> &list)
{
    // Every attribute is HTML-escaped, and TargetMode is written only when it is set.
    QString r = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    for (const PackageRelationship &x : list)
        r += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"%4/>")
                 .arg(x.id.toHtmlEscaped(), x.type.toHtmlEscaped(), x.target.toHtmlEscaped(),
                      x.targetMode.isEmpty() ? QString() : QStringLiteral(" TargetMode=\"%1\"").arg(x.targetMode.toHtmlEscaped()));
    r += QStringLiteral("</Relationships>");
    return r.toUtf8();
}

// The comments part and legacy drawing a sheet without notes is given, named
// after its part ("xl/worksheets/sheet3.xml": "xl/comments/sheet3-notes.xml").
QPair<QString, QString> newNotePartNames(const Worksheet *sheet)
{
    const QString part = sheet->fileData ? sheet->fileData->partName : QString();
    QString base = part.mid(part.lastIndexOf('/') + 1);
    // The .xml ending is dropped only when present, so 'sheet3.xml' gives the base 'sheet3'.
    base.chop(base.endsWith(QLatin1String(".xml")) ? 4 : 0);
    return {QStringLiteral("xl/comments/%1-notes.xml").arg(base), QStringLiteral("xl/drawings/%1-notes.vml").arg(base)};
}

// Gives the sheet an empty comments part and legacy drawing: the parts, their
// content types, the sheet's relationships and its <legacyDrawing>. False when
// the sheet is not one of the file's (a sheet added since has no part yet).
bool makeNoteParts(Worksheet *sheet)
{
    Workbook *book = sheet->workbook();
    // A sheet made from a copy has no part in the package yet, so there is nothing to attach the
    // notes to.
    if (!book || !book->fileData || !sheet->fileData || sheet->fileData->partName.isEmpty() || sheet->fileData->fromCopy)
        return false;
    for (const auto &f : sheet->fileData->fragments)
        if (f.first == u"legacyDrawing")
            return false;                       // a drawing of notes the engine could not follow
    WorkbookFileData &fd = *book->fileData;
    const auto [comments, vml] = newNotePartNames(sheet);
    // Existing parts with the chosen names are never overwritten; the call fails instead.
    if (fd.parts.contains(comments) || fd.parts.contains(vml))
        return false;
    const QString rels = relsPartOf(sheet->fileData->partName);
    QList<PackageRelationship> list;
    if (fd.parts.contains(rels)) {
        try {
            // An unreadable relationships part stops the call before any part changes.
            list = readRelationships(fd.parts.value(rels), book->name(), rels);
        } catch (...) {
            return false;
        }
    }
    QSet<QString> ids;
    for (const PackageRelationship &r : list)
        ids.insert(r.id);
    // Hands out the lowest unused rIdN and reserves it, so the two ids differ. Example: with rId1
    // and rId3 taken, the comments get rId2 and the drawing rId4.
    auto newId = [&] {
        for (int n = 1;; ++n) {
            const QString id = QStringLiteral("rId%1").arg(n);
            if (!ids.contains(id)) {
                ids.insert(id);
                return id;
            }
        }
    };
    const QString commentsId = newId(), vmlId = newId();
    // Targets start with '/', which makes them absolute package paths that do not depend on the
    // sheet's folder.
    list.append({commentsId, QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments"),
                 QLatin1Char('/') + comments, QString()});
    list.append({vmlId, QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing"),
                 QLatin1Char('/') + vml, QString()});
    fd.parts.insert(rels, relationshipsXml(list));
    // The empty authors and commentList elements give copySheetNotes the closing tags it inserts
    // before.
    fd.parts.insert(comments, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                              "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                              "<authors></authors><commentList></commentList></comments>");
    // The drawing ends in a closing tag, which copySheetNotes needs in order to find where to
    // append boxes.
    fd.parts.insert(vml, "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
                         "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout>"
                         "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
                         "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype></xml>");
    // The comments part gets a content type of its own, and the default for the vml extension is
    // added only when missing.
    fd.overrideTypes.insert(comments, QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"));
    if (!fd.defaultTypes.contains(QStringLiteral("vml")))
        fd.defaultTypes.insert(QStringLiteral("vml"), QStringLiteral("application/vnd.openxmlformats-officedocument.vmlDrawing"));
    // The sheet gets a new SheetFileData copied from the old one, so any other holder of the old
    // shared object keeps its fragments without the new legacyDrawing.
    auto data = std::make_shared<SheetFileData>(*sheet->fileData);
    data->fragments.append({QStringLiteral("legacyDrawing"),
                            QStringLiteral("<legacyDrawing xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                                           "r:id=\"%1\"/>").arg(vmlId)});
    sheet->fileData = data;
    return true;
}

QString unescaped(QString t)
{
    // &amp; is replaced last, so '&amp;lt;' becomes '&lt;' and not '<'. Only these five named
    // entities are handled.
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\""));
    t.replace(QLatin1String("&apos;"), QLatin1String("'"));
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t;
}

const QRegularExpression &commentRe()
{
    // Capture 1 is the namespace prefix, 2 the attributes, and 3 either '/>' or the body up to the
    // closing tag with the same prefix. The lazy match stops at the first such closing tag, and
    // DotMatchesEverything lets a body span lines.
    static const QRegularExpression re(QStringLiteral("<((?:[\\w.-]+:)?)comment\\b([^>]*?)(/>|>.*?</\\1comment>)"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}
const QRegularExpression &refRe()
{
    // The word boundary stops an attribute whose name merely ends in 'ref' from matching.
    static const QRegularExpression re(QStringLiteral("\\bref=\"([^\"]*)\""));
    return re;
}

// A note's box in the legacy drawing: a v:shape whose client data is a note.
const QRegularExpression &shapeRe()
{
    // Every shape element matches; callers keep only those with x:Row and x:Column children.
    static const QRegularExpression re(QStringLiteral("<((?:[\\w.-]+:)?)shape\\b[^>]*>.*?</\\1shape>"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}
QRegularExpression childRe(const char *name)
{
    // Capture 1 is the opening tag, 2 its prefix, 3 the trimmed text and 4 the closing tag;
    // callers read and replace capture 3.
    return QRegularExpression(QStringLiteral("(<((?:[\\w.-]+:)?)%1>)\\s*([^<]*?)\\s*(</\\2%1>)").arg(QLatin1String(name)));
}

// A note's box moved by dr rows and dc columns: its cell (x:Row, x:Column,
// counted from 0) and its anchor's columns and rows.
QString shiftedBox(QString box, int dr, int dc)
{
    static const QRegularExpression rowRe = childRe("Row");
    static const QRegularExpression columnRe = childRe("Column");
    static const QRegularExpression anchorRe = childRe("Anchor");
    // Replaces the text of the first matching child with f applied to it; a box without that child
    // is left as it is.
    auto number = [&](const QRegularExpression &re, const std::function<QString(const QString &)> &f) {
        const auto n = re.match(box);
        if (n.hasMatch())
            box = box.left(n.capturedStart(3)) + f(n.captured(3)) + box.mid(n.capturedEnd(3));
    };
    // Row and Column shift with no lower bound, while the anchor's rows and columns are clamped at
    // 0.
    number(rowRe, [&](const QString &v) { return QString::number(v.toInt() + dr); });
    number(columnRe, [&](const QString &v) { return QString::number(v.toInt() + dc); });
    number(anchorRe, [&](const QString &v) {
        // Example: anchor '2, 15, 0, 10, 4, 15, 4, 4' moved by dr 3 and dc 1 becomes '3, 15, 3,
        // 10, 5, 15, 7, 4'. An anchor that does not have exactly eight fields is returned
        // unchanged.
        QStringList f = v.split(',');
        if (f.size() != 8)
            return v;
        for (int i : {0, 4})
            f[i] = QString::number(std::max(0, f[i].trimmed().toInt() + dc));
        for (int i : {2, 6})
            f[i] = QString::number(std::max(0, f[i].trimmed().toInt() + dr));
        for (int i : {1, 3, 5, 7})
            f[i] = f[i].trimmed();
        return f.join(QLatin1String(", "));
    });
    return box;
}

// The cells a note or a link names ("B3", "B3:C4").
bool areaOf(const QString &ref, Area &a)
{
    QList<formula::Token> toks;
    // The text must tokenize as exactly one reference, with no sheet name and not spanning whole
    // rows or columns.
    if (!formula::tokenize(QLatin1Char('=') + ref, toks) || toks.size() != 1 || toks[0].kind != formula::TokKind::Ref
        || toks[0].ref.hasSheet || toks[0].ref.wholeRows || toks[0].ref.wholeColumns)
        return false;
    const formula::RefSpec &r = toks[0].ref;
    // The corners are put in order, so 'C4:B3' gives rows 3 to 4 and columns 2 to 3.
    a = Area{std::min(r.r1, r.r2), std::min(r.c1, r.c2), std::max(r.r1, r.r2), std::max(r.c1, r.c2)};
    return true;
}

// The cell a note names ("B3").
bool cellOf(const QString &ref, Area &a)
{
    return areaOf(ref, a) && a.top == a.bottom && a.left == a.right;
}

} // namespace

bool copySheetHyperlinks(const Worksheet *from, const Area &source, Worksheet *to, const Area &target)
{
    // Capture 1 of linkRe is the element's prefix; idAttrRe captures the prefix and the value of a
    // namespaced id attribute.
    static const QRegularExpression linkRe(QStringLiteral("<((?:[\\w.-]+:)?)hyperlink\\b[^>]*?(?:/>|>.*?</\\1hyperlink>)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression refAttrRe(QStringLiteral("\\sref=\"([^\"]*)\""));
    static const QRegularExpression idAttrRe(QStringLiteral("\\s([\\w.-]+):id=\"([^\"]*)\""));
    const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    const QList<QPair<int, int>> offsets = tileOffsets(source, target);
    const Workbook *fromBook = from->workbook();
    Workbook *toBook = to->workbook();
    if (!fromBook || !toBook)
        return false;
    // The relationships of a sheet part (a sheet added since the file was read has none).
    auto relationsOf = [](const Workbook *book, const Worksheet *sheet, QString *part = nullptr) {
        QList<PackageRelationship> list;
        if (!book->fileData || !sheet->fileData || sheet->fileData->partName.isEmpty() || sheet->fileData->fromCopy)
            return list;
        const QString rels = relsPartOf(sheet->fileData->partName);
        if (part)
            *part = rels;
        try {
            list = readRelationships(book->fileData->parts.value(rels), book->name(), rels);
        } catch (...) {
        }
        return list;
    };
    // The links wholly inside the source, moved; those of another file or page
    // with their relationship.
    struct Copied {
        QString xml;
        PackageRelationship relation; // id empty: none
    };
    QList<Copied> copied;
    bool all = true; // every link over the source is copied
    const QList<PackageRelationship> fromRels = relationsOf(fromBook, from);
    if (from->fileData)
        for (const auto &[name, raw] : from->fileData->fragments) {
            if (name != u"hyperlinks")
                continue;
            for (auto it = linkRe.globalMatch(raw); it.hasNext();) {
                const QString link = it.next().captured();
                const auto ref = refAttrRe.match(link);
                Area a;
                // Only links lying wholly inside the source are copied; one that crosses the
                // source's edge is left behind.
                if (!ref.hasMatch() || !areaOf(ref.captured(1), a) || a.top < source.top || a.bottom > source.bottom
                    || a.left < source.left || a.right > source.right)
                    continue;
                // Each offset places one copy, and a copy that would run past the target's bottom
                // or right edge is skipped.
                for (const auto &[dr, dc] : offsets) {
                    const Area moved{a.top + dr, a.left + dc, a.bottom + dr, a.right + dc};
                    if (moved.bottom > target.bottom || moved.right > target.right)
                        continue;
                    Copied c{link, {}};
                    // The positions come from the match on the original link; they still fit the
                    // copy because it starts out as identical text.
                    c.xml.replace(ref.capturedStart(1), ref.capturedLength(1), formula::refText(formula::areaRef(moved)));
                    // A link with an id needs its relationship. When the source has no
                    // relationship with that id, the copy is dropped and the result becomes false.
                    if (const auto id = idAttrRe.match(link); id.hasMatch()) {
                        const auto r = std::find_if(fromRels.begin(), fromRels.end(), [&](const PackageRelationship &x) { return x.id == id.captured(2); });
                        if (r == fromRels.end()) {
                            all = false;
                            continue;
                        }
                        c.relation = *r;
                    }
                    copied.append(c);
                }
            }
        }
    QString toRelsPart;
    QList<PackageRelationship> toRels = relationsOf(toBook, to, &toRelsPart);
    // Only a target sheet with a part of its own has a relationships part that can take new
    // entries.
    const bool related = !toRelsPart.isEmpty();
    if (!to->fileData) {
        to->fileData = std::make_shared<SheetFileData>();
        to->fileData->fromCopy = true; // a sheet made here: its part is named when saved
    }
    auto &fragments = to->fileData->fragments;
    auto list = std::find_if(fragments.begin(), fragments.end(), [](const auto &f) { return f.first == u"hyperlinks"; });
    // The cells pasted over lose their links.
    if (list != fragments.end()) {
        QString kept;
        qsizetype last = 0;
        // Links that overlap the target even partly are cut out, while links that do not, or whose
        // ref cannot be read, are kept. kept gathers the text before each removed link and last
        // marks the end of the latest removal, so a list with nothing removed stays as it is.
        for (auto it = linkRe.globalMatch(list->second); it.hasNext();) {
            const auto m = it.next();
            const auto ref = refAttrRe.match(m.captured());
            Area a;
            if (!ref.hasMatch() || !areaOf(ref.captured(1), a) || a.top > target.bottom || a.bottom < target.top
                || a.left > target.right || a.right < target.left)
                continue;
            kept += list->second.mid(last, m.capturedStart() - last);
            last = m.capturedEnd();
        }
        if (last > 0)
            list->second = kept + list->second.mid(last);
    }
    QString added;
    for (Copied &c : copied) {
        if (!c.relation.id.isEmpty()) {
            if (!related) {
                all = false; // no part of its own to hold the relationship yet
                continue;
            }
            QString id;
            // Takes the lowest rIdN not among the target's relationships. That list grows as ids
            // are handed out, so each copied link gets its own id.
            for (int n = 1; id.isEmpty(); ++n) {
                const QString candidate = QStringLiteral("rId%1").arg(n);
                if (std::none_of(toRels.begin(), toRels.end(), [&](const PackageRelationship &x) { return x.id == candidate; }))
                    id = candidate;
            }
            const auto m = idAttrRe.match(c.xml);
            QString declaration;
            // When the element does not itself declare its id prefix, a declaration binding that
            // prefix to the relationships namespace is added.
            if (!c.xml.contains(QStringLiteral("xmlns:%1=").arg(m.captured(1))))
                declaration = QStringLiteral(" xmlns:%1=\"%2\"").arg(m.captured(1), kRelNs);
            // The id value is replaced before the declaration is inserted at the attribute's
            // start, because that insertion would shift the id's captured positions.
            c.xml.replace(m.capturedStart(2), m.capturedLength(2), id);
            c.xml.insert(m.capturedStart(), declaration);
            c.relation.id = id;
            toRels.append(c.relation);
        }
        added += c.xml;
    }
    // The relationships part is rewritten only when ids were added, judged against a fresh read of
    // the package.
    if (related && toRels.size() != relationsOf(toBook, to).size())
        toBook->fileData->parts.insert(toRelsPart, relationshipsXml(toRels));
    if (!added.isEmpty()) {
        if (list == fragments.end()) {
            fragments.append({QStringLiteral("hyperlinks"), QStringLiteral("<hyperlinks>") + added + QStringLiteral("</hyperlinks>")});
        } else {
            // New links go before the list's last closing tag; a list without one, the
            // self-closing form, is rebuilt.
            const qsizetype end = list->second.lastIndexOf(QLatin1String("</"));
            if (end > 0)
                list->second.insert(end, added);
            else // <hyperlinks/>
                list->second = QStringLiteral("<hyperlinks>") + added + QStringLiteral("</hyperlinks>");
        }
    }
    // A list left empty goes.
    list = std::find_if(fragments.begin(), fragments.end(), [](const auto &f) { return f.first == u"hyperlinks"; });
    // The list is looked up again because the append may have moved the fragments. It is then
    // removed if it holds no link.
    if (list != fragments.end() && !linkRe.match(list->second).hasMatch())
        fragments.erase(list);
    return all;
}

QStringList sheetNoteParts(const Worksheet *sheet)
{
    QString comments, vml, threaded;
    notePartNames(sheet, comments, vml, &threaded);
    QStringList out;
    for (const QString &part : {comments, vml, threaded})
        if (!part.isEmpty())
            out << part;
    // The sheet's relationships, and the parts a paste of notes would give a
    // sheet without them (absent until then), so that undo takes them back.
    if (sheet->fileData && !sheet->fileData->partName.isEmpty()) {
        out << relsPartOf(sheet->fileData->partName);
        if (comments.isEmpty()) {
            const auto made = newNotePartNames(sheet);
            out << made.first << made.second;
        }
    }
    return out;
}

QMap<QString, QString> sheetNotes(const Worksheet *sheet)
{
    QMap<QString, QString> out;
    QString comments, vml;
    notePartNames(sheet, comments, vml);
    // With no comments part, the result is an empty map.
    if (comments.isEmpty())
        return out;
    // The workbook is known to exist here, since notePartNames yields a name only when the
    // workbook has file data.
    const QString xml = QString::fromUtf8(sheet->workbook()->fileData->parts.value(comments));
    static const QRegularExpression textRe(QStringLiteral("<(?:[\\w.-]+:)?t\\b[^>]*>([^<]*)</"));
    auto it = commentRe().globalMatch(xml);
    while (it.hasNext()) {
        auto m = it.next();
        // Keys are the ref values as written, not normalized, and a later comment with the same
        // ref replaces an earlier one.
        const QString ref = refRe().match(m.captured(2)).captured(1);
        QString text;
        // Every text run of the comment is unescaped and joined in order, so formatted runs become
        // one string.
        auto t = textRe.globalMatch(m.captured(3));
        while (t.hasNext())
            text += unescaped(t.next().captured(1));
        out.insert(ref, text);
    }
    return out;
}

bool copySheetNotes(const Worksheet *from, const Area &source, Worksheet *to, const Area &target)
{
    const auto inside = [](const Area &a, int r, int c) { return r >= a.top && r <= a.bottom && c >= a.left && c <= a.right; };
    const QList<QPair<int, int>> offsets = tileOffsets(source, target);
    QString fromComments, fromVml;
    notePartNames(from, fromComments, fromVml);
    // The notes to copy: their comment elements moved, author by name, and their boxes.
    struct Copied {
        QString comment, author;
    };
    QList<Copied> copied;
    QStringList boxes;
    QStringList commentsNamespaces, drawingNamespaces; // of the source parts' roots
    // Authors are collected in document order, so a comment's authorId indexes this list.
    static const QRegularExpression authorRe(QStringLiteral("<((?:[\\w.-]+:)?)author\\b[^>]*>([^<]*)</\\1author>"));
    static const QRegularExpression authorIdRe(QStringLiteral("\\bauthorId=\"(\\d+)\""));
    if (!fromComments.isEmpty()) {
        const auto &parts = from->workbook()->fileData->parts;
        const QString xml = QString::fromUtf8(parts.value(fromComments));
        commentsNamespaces = xmlRootNamespaces(xml);
        QStringList authors;
        for (auto a = authorRe.globalMatch(xml); a.hasNext();)
            authors << a.next().captured(2);
        QMultiHash<QPair<int, int>, QPair<int, int>> cells; // a copied note's cell, each offset it is copied by
        for (auto it = commentRe().globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            const auto ref = refRe().match(m.captured(2));
            Area a;
            // Only single-cell notes inside the source are copied.
            if (!ref.hasMatch() || !cellOf(ref.captured(1), a) || !inside(source, a.top, a.left))
                continue;
            for (const auto &[dr, dc] : offsets) {
                // Copies that would land outside the target are skipped.
                if (!inside(target, a.top + dr, a.left + dc))
                    continue;
                QString attrs = m.captured(2);
                attrs.replace(ref.capturedStart(1), ref.capturedLength(1), columnLetters(a.left + dc) + QString::number(a.top + dr));
                // A missing authorId reads as 0, and one out of range leaves the author empty. The
                // author travels by name because the target's authors list may differ.
                const int authorId = authorIdRe.match(attrs).captured(1).toInt();
                copied.append({QLatin1Char('<') + m.captured(1) + QLatin1String("comment") + attrs + m.captured(3),
                               authorId < authors.size() ? authors.at(authorId) : QString()});
                cells.insert({a.top, a.left}, {dr, dc});
            }
        }
        if (!fromVml.isEmpty() && !cells.isEmpty()) {
            static const QRegularExpression rowRe = childRe("Row");
            static const QRegularExpression columnRe = childRe("Column");
            const QString drawing = QString::fromUtf8(parts.value(fromVml));
            drawingNamespaces = xmlRootNamespaces(drawing);
            for (auto sit = shapeRe().globalMatch(drawing); sit.hasNext();) {
                QString shape = sit.next().captured();
                const auto row = rowRe.match(shape), column = columnRe.match(shape);
                if (!row.hasMatch() || !column.hasMatch())
                    continue;
                // x:Row and x:Column count from 0, hence the +1. A box is copied once for each
                // offset its note was copied by, and boxes of notes not copied are skipped.
                for (const auto &[dr, dc] : cells.values({row.captured(3).toInt() + 1, column.captured(3).toInt() + 1}))
                    boxes << shiftedBox(shape, dr, dc);
            }
        }
    }
    QString toComments, toVml;
    notePartNames(to, toComments, toVml);
    // A target without note parts gets empty ones made before any note is placed, and the part
    // names are then read again.
    if (!copied.isEmpty() && toComments.isEmpty() && toVml.isEmpty() && makeNoteParts(to))
        notePartNames(to, toComments, toVml);
    static const QRegularExpression listEndRe(QStringLiteral("</((?:[\\w.-]+:)?)commentList>"));
    // Returns false before any of the target's notes are removed when the target still lacks
    // either part. It also does so when the comments part has no closing commentList tag or the
    // drawing has no closing tag.
    if (!copied.isEmpty()
        && (toComments.isEmpty() || toVml.isEmpty() || !listEndRe.match(QString::fromUtf8(to->workbook()->fileData->parts.value(toComments))).hasMatch()
            || !to->workbook()->fileData->parts.value(toVml).contains("</")))
        return false;
    // The cells pasted over lose their notes.
    moveSheetNotes(to, [&](formula::RefSpec &ref) { return !inside(target, ref.r1, ref.c1); });
    if (copied.isEmpty())
        return true;
    auto &parts = to->workbook()->fileData->parts;
    QString xml = QString::fromUtf8(parts.value(toComments));
    QStringList authors;
    QString authorPrefix;
    qsizetype authorsEnd = -1;
    // New authors go after the last existing author and take its prefix.
    for (auto a = authorRe.globalMatch(xml); a.hasNext();) {
        const auto m = a.next();
        authors << m.captured(2);
        authorPrefix = m.captured(1);
        authorsEnd = m.capturedEnd();
    }
    // With no author yet, new authors go before the closing authors tag. Without that tag no
    // author is added, and the ids fall to 0.
    if (authorsEnd < 0) {
        static const QRegularExpression authorsEndRe(QStringLiteral("</((?:[\\w.-]+:)?)authors>"));
        const auto m = authorsEndRe.match(xml);
        if (m.hasMatch()) {
            authorPrefix = m.captured(1);
            authorsEnd = m.capturedStart();
        }
    }
    const auto listEnd = listEndRe.match(xml);
    if (!listEnd.hasMatch())
        return false;
    QString added;
    QStringList newAuthors;
    const QStringList toCommentsNamespaces = xmlRootNamespaces(xml);
    for (Copied &c : copied) {
        // An author already present by name reuses its index. New ones join the growing list once
        // each, so later notes by the same author find them.
        qsizetype id = authors.indexOf(c.author);
        if (id < 0 && authorsEnd >= 0) {
            id = authors.size();
            authors << c.author;
            newAuthors << c.author;
        }
        const auto m = authorIdRe.match(c.comment);
        if (m.hasMatch())
            c.comment.replace(m.capturedStart(1), m.capturedLength(1), QString::number(std::max<qsizetype>(0, id)));
        // Namespace prefixes from the source part's root are carried over to the target's through
        // xmlCarryingNamespaces.
        added += xmlCarryingNamespaces(c.comment, commentsNamespaces, toCommentsNamespaces);
    }
    xml.insert(listEnd.capturedStart(), added);
    if (!newAuthors.isEmpty()) {
        QString more;
        for (const QString &a : newAuthors)
            more += QLatin1Char('<') + authorPrefix + QLatin1String("author>") + a + QLatin1String("</") + authorPrefix + QLatin1String("author>");
        xml.insert(authorsEnd, more);
    }
    parts[toComments] = xml.toUtf8();
    // The boxes, each with an id of its own in the drawing.
    QString drawing = QString::fromUtf8(parts.value(toVml));
    static const QRegularExpression shapeIdRe(QStringLiteral("\\bid=\"_x0000_s(\\d+)\""));
    // New ids start above both 1024 and the highest _x0000_sN already in the drawing. Example:
    // with 1025 and 1030 present, the new boxes get 1031, 1032 and so on.
    int next = 1024;
    for (auto i = shapeIdRe.globalMatch(drawing); i.hasNext();)
        next = std::max(next, i.next().captured(1).toInt());
    QString more;
    const QStringList toNamespaces = xmlRootNamespaces(drawing);
    for (QString box : boxes) {
        const auto m = shapeIdRe.match(box);
        if (m.hasMatch())
            box.replace(m.capturedStart(1), m.capturedLength(1), QString::number(++next));
        more += xmlCarryingNamespaces(box, drawingNamespaces, toNamespaces);
    }
    // Boxes go before the drawing's last closing tag, the one that closes its root element.
    const qsizetype end = drawing.lastIndexOf(QLatin1String("</"));
    if (end < 0)
        return false;
    drawing.insert(end, more);
    parts[toVml] = drawing.toUtf8();
    return true;
}

void moveSheetNotes(Worksheet *sheet, const std::function<bool(formula::RefSpec &)> &fn)
{
    QString comments, vml, threaded;
    notePartNames(sheet, comments, vml, &threaded);
    if (comments.isEmpty())
        return;
    auto &parts = sheet->workbook()->fileData->parts;
    // Where each note goes, by its cell before the move (row, column); a row of 0: deleted.
    QMap<QPair<int, int>, QPair<int, int>> moves;
    const QString xml = QString::fromUtf8(parts.value(comments));
    QString out;
    qsizetype last = 0;
    bool changed = false;
    auto it = commentRe().globalMatch(xml);
    while (it.hasNext()) {
        auto m = it.next();
        const auto ref = refRe().match(m.captured(2));
        Area a;
        if (!ref.hasMatch() || !cellOf(ref.captured(1), a))
            continue;
        // fn receives the note's cell as a one-cell RefSpec. It may change r1 and c1 to move the
        // note, or return false to delete it.
        formula::RefSpec where;
        where.r1 = where.r2 = a.top;
        where.c1 = where.c2 = a.left;
        const bool keep = fn(where);
        // Notes left in place are not recorded and stay as written.
        if (keep && where.r1 == a.top && where.c1 == a.left)
            continue;
        changed = true;
        moves.insert({a.top, a.left}, keep ? QPair<int, int>(where.r1, where.c1) : QPair<int, int>(0, 0));
        // The output is rebuilt from the text between changed comments, and a deleted comment adds
        // nothing.
        out += xml.mid(last, m.capturedStart() - last);
        if (keep) {
            // The ref was matched within capture 2, so its offsets are added to that capture's
            // start to address the full text.
            const qsizetype at = m.capturedStart(2) + ref.capturedStart(1);
            out += xml.mid(m.capturedStart(), at - m.capturedStart()) + columnLetters(where.c1) + QString::number(where.r1)
                   + xml.mid(at + ref.capturedLength(1), m.capturedEnd() - at - ref.capturedLength(1));
        }
        last = m.capturedEnd();
    }
    // When no note moved or went, no part is rewritten.
    if (!changed)
        return;
    out += xml.mid(last);
    parts[comments] = out.toUtf8();
    if (!threaded.isEmpty()) {
        // The threads of a newer spreadsheet name the same cells.
        static const QRegularExpression threadRe(QStringLiteral("<((?:[\\w.-]+:)?)threadedComment\\b([^>]*?)(/>|>.*?</\\1threadedComment>)"),
                                                 QRegularExpression::DotMatchesEverythingOption);
        const QString txml = QString::fromUtf8(parts.value(threaded));
        QString tout;
        qsizetype tlast = 0;
        auto t = threadRe.globalMatch(txml);
        while (t.hasNext()) {
            auto m = t.next();
            const auto ref = refRe().match(m.captured(2));
            Area a;
            if (!ref.hasMatch() || !cellOf(ref.captured(1), a))
                continue;
            // Each thread is moved or deleted exactly as its note was; threads on untouched cells
            // stay as they are.
            auto to = moves.constFind({a.top, a.left});
            if (to == moves.constEnd())
                continue;
            tout += txml.mid(tlast, m.capturedStart() - tlast);
            if (to->first != 0) {
                const qsizetype at = m.capturedStart(2) + ref.capturedStart(1);
                tout += txml.mid(m.capturedStart(), at - m.capturedStart()) + columnLetters(to->second)
                        + QString::number(to->first) + txml.mid(at + ref.capturedLength(1), m.capturedEnd() - at - ref.capturedLength(1));
            }
            tlast = m.capturedEnd();
        }
        tout += txml.mid(tlast);
        parts[threaded] = tout.toUtf8();
    }
    if (vml.isEmpty())
        return;
    // The boxes: x:Row and x:Column (counted from 0) name the note's cell; the
    // anchor (left column, offset, top row, offset, right column, offset,
    // bottom row, offset) moves by as much.
    static const QRegularExpression rowRe = childRe("Row");
    static const QRegularExpression columnRe = childRe("Column");
    const QString drawing = QString::fromUtf8(parts.value(vml));
    QString vout;
    last = 0;
    auto sit = shapeRe().globalMatch(drawing);
    while (sit.hasNext()) {
        auto m = sit.next();
        const QString shape = m.captured();
        const auto row = rowRe.match(shape), column = columnRe.match(shape);
        if (!row.hasMatch() || !column.hasMatch())
            continue;
        // The box's 0-based cell is made 1-based to look up its note's move. Example: a note moved
        // from B3 to D5 gives from (3,2) and to (5,4), so the box shifts by 2 rows and 2 columns.
        const QPair<int, int> from(row.captured(3).toInt() + 1, column.captured(3).toInt() + 1);
        auto to = moves.constFind(from);
        if (to == moves.constEnd())
            continue;
        vout += drawing.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        if (to->first == 0)
            continue; // the note went with its cell
        const int dr = to->first - from.first, dc = to->second - from.second;
        vout += shiftedBox(shape, dr, dc);
    }
    vout += drawing.mid(last);
    parts[vml] = vout.toUtf8();
}

} // namespace fx::excel
