/*
 * Reads an xlsx package into a Workbook and writes one back. It also rewrites the XML the engine
 * keeps as read when an edit moves cells. readXlsx checks every zip entry's size first. It then
 * inflates the content types, relationships and workbook part, then styles and shared strings,
 * then each worksheet. Cells go through TextPool, SharedFormulas and ColumnFormulas under budgets
 * shared by the whole book. Elements the engine does not model are kept as raw text in
 * WorkbookFileData and SheetFileData. writeXlsx renumbers the styles in use, writes the sheets,
 * styles, strings, workbook and relationship parts in schema order around the kept parts, and
 * replaces the target file whole. rewriteKeptReferences and its helpers use regular expressions to
 * edit the areas and formulas of the kept fragments, and carry parts to another sheet when an edit
 * takes them there.
 */
#include "platform/excel/xlsx.h"
#include "common/save_file.h"
#include "common/paths.h"
#include "platform/excel/drawing_xml.h"
#include "platform/excel/shape.h"
#include "platform/excel/page_setup.h"
#include "platform/excel/formula.h"
#include "platform/excel/workbook.h"
#include "platform/excel/xml_scanner.h"

#include "common/vb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <list>

namespace fx::excel {

namespace {

// Relationship types are compared as whole strings with the Type attributes read from .rels parts,
// so only these exact texts are recognised.
const QString kMainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPkgRelNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kRelOfficeDoc = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument");
const QString kRelWorksheet = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet");
const QString kRelChartsheet = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet");
const QString kRelStyles = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles");
const QString kRelStrings = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings");
const QString kRelCalcChain = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain");
// The shared strings' root as the engine writes it (its attributes follow).
constexpr char kStringsRoot[] = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
// The content types the writer puts into overrides for the parts it generates itself.
const QString kCtWorkbook = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
const QString kCtWorksheet = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString kCtStyles = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
const QString kCtStrings = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");

[[noreturn]] void damaged(const QString &file, const QString &detail = QString())
{
    // Only the file's name goes into the message, not its path. The optional detail names the part
    // or the check that failed.
    QString text = QStringLiteral("无法打开“%1”：文件已损坏或不是有效的工作簿").arg(QFileInfo(file).fileName());
    if (!detail.isEmpty())
        text += QStringLiteral("（%1）").arg(detail);
    // Error number 1004 serves every read failure here, so a damaged file and one that is too
    // large differ only in their messages.
    throw VbError(1004, text + QStringLiteral("。"));
}

// A workbook past one of the reader's limits (cells, rows, texts, formulas,
// formats, sizes): not damaged, only larger than the engine opens.
[[noreturn]] void beyondLimits(const QString &file, const QString &limit)
{
    throw VbError(1004, QStringLiteral("无法打开“%1”：工作簿大于本程序能打开的上限（%2）。可在电子表格程序中把它分成几个较小的工作簿再打开。")
                            .arg(QFileInfo(file).fileName(), limit));
}

// ---------------------------------------------------------------- package reading

struct ZipReader {
    // zip_discard frees the archive without writing anything back. Because damaged() and
    // beyondLimits() throw, this destructor is what frees the archive when a read fails that way.
    zip_t *za = nullptr;
    ~ZipReader()
    {
        if (za)
            zip_discard(za);
    }
};

QString resolvePart(const QString &baseDir, const QString &target)
{
    // A target starting with a slash is absolute within the package and loses the slash, since
    // part names are kept without one.
    if (target.startsWith('/'))
        return QDir::cleanPath(target.mid(1));
    // cleanPath folds ".." segments. Example: base xl/drawings with target ../media/image1.png
    // gives xl/media/image1.png; base xl with worksheets/sheet1.xml gives
    // xl/worksheets/sheet1.xml.
    QString p = QDir::cleanPath(baseDir.isEmpty() ? target : baseDir + '/' + target);
    return p;
}

QString dirOf(const QString &part)
{
    int i = part.lastIndexOf('/');
    // A part at the package root has no directory and gives an empty string, which resolvePart
    // treats as having no base.
    return i < 0 ? QString() : part.left(i);
}

QString relsNameOf(const QString &part)
{
    int i = part.lastIndexOf('/');
    // Example: xl/workbook.xml gives xl/_rels/workbook.xml.rels, and a root part a.xml gives
    // _rels/a.xml.rels.
    return (i < 0 ? QString() : part.left(i + 1)) + QStringLiteral("_rels/") + part.mid(i + 1) + QStringLiteral(".rels");
}

// A cell reference ("B12") of a cell in the sheet data, as bytes.
bool parseCellRef(QByteArrayView s, int &row, int &col)
{
    qsizetype i = 0;
    int c = 0;
    // Letters of either case are accepted; clearing bit 0x20 upper-cases an ASCII letter.
    while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) {
        c = c * 26 + ((s[i] & ~0x20) - 'A' + 1);
        // A fourth letter fails at once, before c could pass the last column. The row loop stops
        // at an eighth digit the same way, which keeps r within int.
        if (++i > 3)
            return false;
    }
    int r = 0, digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        r = r * 10 + (s[i] - '0');
        if (++digits > 7)
            return false;
        ++i;
    }
    // Anything left over, such as a '$' or a space, rejects the reference. Example: b12 gives row
    // 12, column 2; $B$12 and A0 are both rejected.
    if (i != s.size() || c < 1 || c > kMaxColumns || r < 1 || r > kMaxRows)
        return false;
    row = r;
    col = c;
    return true;
}

// An attribute's value as it reads: the raw bytes, or when they hold a
// reference, decoded into scratch.
QByteArrayView attributeValue(const XmlScanner &x, QByteArrayView name, QByteArray &scratch)
{
    const QByteArrayView raw = x.rawAttribute(name);
    // A decoded copy is made only when the raw bytes hold a reference or one of the whitespace
    // characters that attribute normalisation replaces. Every other value comes back as a view of
    // the raw bytes.
    if (!raw.contains('&') && !raw.contains('\t') && !raw.contains('\n') && !raw.contains('\r'))
        return raw;
    scratch.clear();
    XmlScanner::decode(raw, true, scratch);
    // The returned view points into scratch, so it stays valid only until the next call that
    // reuses the same buffer. A caller that keeps the value must copy it first.
    return scratch;
}

// The raw XML of the element the scanner stands on (its start tag), as text.
QString rawElement(XmlScanner &x)
{
    // The start must be taken before skipping, because skipping moves the token to the element's
    // end tag. The slice then runs through that end tag.
    const qsizetype start = x.tokenStart();
    x.skipCurrentElement();
    return QString::fromUtf8(viewMid(x.data(), start, x.tokenEnd() - start));
}

QString rawStartTag(const XmlScanner &x)
{
    // Unlike rawElement, this leaves the scanner where it is.
    return QString::fromUtf8(viewMid(x.data(), x.tokenStart(), x.tokenEnd() - x.tokenStart()));
}

// A part of the spreadsheet's own vocabulary (workbook, sheet, styles,
// strings) whose root gives that namespace a prefix (<x:worksheet
// xmlns:x="…">, as some programs write it), as one in which it is the
// default namespace: the prefix is taken off the element names and the root
// declares the namespace as the default. The elements the engine keeps as
// read then stand in the namespace they were in under the root it writes,
// and those it looks for by name (defined names, the page setup …) are
// found. Any other part is returned as it is.
QByteArray withMainNamespaceUnprefixed(QByteArray data)
{
    static const QByteArray mainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    static const QRegularExpression rootRe(QStringLiteral("<([A-Za-z_][\\w.-]*):([A-Za-z_][\\w.-]*)(\\s[^>]*)?>"));
    qsizetype at = 0;
    // Every '<' followed by '?' or '!' is passed over, so the XML declaration, processing
    // instructions, comments and a doctype are skipped on the way to the root's start tag.
    while ((at = data.indexOf('<', at)) >= 0 && at + 1 < data.size() && (data[at + 1] == '?' || data[at + 1] == '!'))
        ++at;
    if (at < 0)
        return data;
    const qsizetype end = data.indexOf('>', at);
    // A part with no complete root tag is returned unchanged, and its reader reports it.
    if (end < 0)
        return data;
    const QString tag = QString::fromUtf8(data.mid(at, end - at + 1));
    const auto m = rootRe.match(tag);
    // The match must start at the tag's '<', so a prefixed name found inside an unprefixed root's
    // attributes does not count.
    if (!m.hasMatch() || m.capturedStart() != 0)
        return data;
    const QByteArray prefix = m.captured(1).toUtf8();
    // Only a prefix bound to exactly the main namespace on the root itself is taken off. A root
    // prefixed for any other namespace leaves the part as read.
    if (!tag.contains(QStringLiteral("xmlns:%1=\"%2\"").arg(m.captured(1), QString::fromLatin1(mainNs))))
        return data;
    // End tags first, then start tags, across the whole part. After this, every element that
    // carried the prefix stands unprefixed.
    data.replace("</" + prefix + ':', "</");
    data.replace('<' + prefix + ':', "<");
    if (!tag.contains(QRegularExpression(QStringLiteral("\\sxmlns\\s*="))))
        data.insert(at + 1 + m.capturedView(2).toUtf8().size(), " xmlns=\"" + mainNs + '"'); // after the root's name, unprefixed now
    return data;
}

// The root element's start tag of a part the engine writes again around what
// it holds (the scanner stands on it). A root of another name makes the part
// damaged; a root written with a prefix or as an empty element is not kept,
// since the writer closes it as "</name>": the engine's own tag stands there.
QString keptRootTag(const XmlScanner &x, QByteArrayView name, const QString &file, const QString &part)
{
    // The root is matched by local name, so a prefixed root with the right name passes here and is
    // dropped only below.
    if (x.name() != name)
        damaged(file, QStringLiteral("%1：根元素不是 %2").arg(part, QString::fromLatin1(name)));
    const QString tag = rawStartTag(x);
    // An empty string tells the writer to put its own root tag in this place.
    if (x.qualifiedName() != name || tag.endsWith(QLatin1String("/>")))
        return QString();
    return tag;
}

void checkScanner(const XmlScanner &x, const QString &file, const QString &part)
{
    if (x.hasError())
        damaged(file, part + QStringLiteral(": ") + x.errorString());
}

// The raw XML of an element the engine keeps as read (the scanner stands on
// its start tag). The elements kept from one part are counted in kept and
// bounded like its merged areas.
QString keptElement(XmlScanner &x, qint64 &kept, const QString &file, const QString &part)
{
    // The element's own start counts as one. kept is shared by every element kept from the part,
    // so the bound applies to the part as a whole and not to each element.
    const qsizetype start = x.tokenStart();
    const int depth = x.depth();
    ++kept;
    // The loop ends at the document's end, on a scanner error, or once the depth falls below the
    // element's own. The caller's checkScanner reports any error.
    while (x.readNext() != XmlScanner::EndDocument && !x.hasError() && x.depth() >= depth)
        if (x.isStartElement() && ++kept > kMaxKeptElements)
            beyondLimits(file, QStringLiteral("%1：保留的元素多于 %2 个").arg(part).arg(kMaxKeptElements));
    // The slice runs from the element's start tag to the end of the last token read.
    return QString::fromUtf8(viewMid(x.data(), start, x.tokenEnd() - start));
}


// The relationships of a ".rels" part. The root must be <Relationships>;
// nesting is bounded like every part's.
QList<PackageRelationship> readRels(const QByteArray &data, const QString &file, const QString &part)
{
    QList<PackageRelationship> out;
    XmlScanner x(data);
    while (!x.atEnd()) {
        x.readNext();
        // Only start elements matter here; text, comments and end tags are passed over.
        if (!x.isStartElement())
            continue;
        // The first start element is the root, and any name but Relationships marks the whole part
        // as damaged.
        if (x.depth() == 1) {
            if (x.name() != "Relationships")
                damaged(file, QStringLiteral("%1：根元素不是 Relationships").arg(part));
            continue;
        }
        // Only direct children of the root are taken as relationships; deeper elements are
        // ignored.
        if (x.depth() == 2 && x.name() == "Relationship") {
            // The fields are stored in the order Id, Type, Target, TargetMode, which is the order
            // of PackageRelationship's members as the readers below use them.
            out.append({x.attribute("Id"), x.attribute("Type"), x.attribute("Target"), x.attribute("TargetMode")});
            if (out.size() > kMaxRelationships)
                beyondLimits(file, QStringLiteral("%1：关系多于 %2 个").arg(part).arg(kMaxRelationships));
        }
    }
    // A scanner error anywhere in the part is reported once, after the loop has ended.
    checkScanner(x, file, part);
    return out;
}

// Reads a whole part as text for raw slicing.
struct TextReader {
    // The part is decoded once, so that characterOffset, which counts QChars of this same text,
    // can slice the raw XML back out.
    QString text;
    QXmlStreamReader r;
    // The reader's offset before the current token. It is the fallback start when the tag cannot
    // be found by searching.
    qint64 lastEnd = 0;
    explicit TextReader(const QByteArray &data) : text(QString::fromUtf8(data)) { r.addData(text); }
    QXmlStreamReader::TokenType next()
    {
        // Recorded before reading, so after the call it marks where the new token began.
        lastEnd = r.characterOffset();
        auto t = r.readNext();
        // A document type declaration stops the reader with an error, so a part that holds one is
        // refused.
        if (t == QXmlStreamReader::DTD)
            r.raiseError(QStringLiteral("DTD"));
        return t;
    }
    // Where the current start tag begins (the reader stands just after it).
    qint64 tagStart()
    {
        // Searches backward, from just before the reader's position, for "<" followed by the
        // qualified name. The reader stands just after the start tag, so the nearest such text is
        // the tag itself.
        QString open = QLatin1Char('<') + r.qualifiedName().toString();
        qint64 end = r.characterOffset();
        qint64 i = text.lastIndexOf(open, end - 1);
        // When the search finds nothing, the offset from before the token is used.
        return i < 0 ? lastEnd : i;
    }
    // The raw text of the current element (the reader stands on its start).
    QString rawElement()
    {
        qint64 start = tagStart();
        r.skipCurrentElement();
        // After skipping, the offset stands past the element's end tag, so the slice holds the
        // whole element.
        return text.mid(start, r.characterOffset() - start);
    }
    QString rawStartTag()
    {
        qint64 start = tagStart();
        return text.mid(start, r.characterOffset() - start);
    }
};

const QMap<int, QString> &builtinFormats()
{
    // Maps built-in number format ids to their texts; an id not listed has no built-in text.
    // Several ids share one text, and the writer's inverse map keeps the lowest id for each. The
    // year-and-month text, for example, maps back to 27, not to 36, 50, 52 or 57.
    static const QMap<int, QString> m = {
        {0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"},
        {11, "0.00E+00"}, {12, "# ?/?"}, {13, "# ?\?/?\?"}, {14, "yyyy/m/d"}, {15, "d-mmm-yy"}, {16, "d-mmm"},
        {17, "mmm-yy"}, {18, "h:mm AM/PM"}, {19, "h:mm:ss AM/PM"}, {20, "h:mm"}, {21, "h:mm:ss"},
        {22, "yyyy/m/d h:mm"}, {27, "yyyy\"年\"m\"月\""}, {28, "m\"月\"d\"日\""}, {29, "m\"月\"d\"日\""},
        {30, "m-d-yy"}, {31, "yyyy\"年\"m\"月\"d\"日\""}, {32, "h\"时\"mm\"分\""}, {33, "h\"时\"mm\"分\"ss\"秒\""},
        {34, "上午/下午h\"时\"mm\"分\""}, {35, "上午/下午h\"时\"mm\"分\"ss\"秒\""}, {36, "yyyy\"年\"m\"月\""},
        {37, "#,##0 ;(#,##0)"}, {38, "#,##0 ;[Red](#,##0)"}, {39, "#,##0.00;(#,##0.00)"},
        {40, "#,##0.00;[Red](#,##0.00)"}, {45, "mm:ss"}, {46, "[h]:mm:ss"}, {47, "mmss.0"}, {48, "##0.0E+0"},
        {49, "@"}, {50, "yyyy\"年\"m\"月\""}, {51, "m\"月\"d\"日\""}, {52, "yyyy\"年\"m\"月\""},
        {53, "m\"月\"d\"日\""}, {54, "m\"月\"d\"日\""}, {55, "上午/下午h\"时\"mm\"分\""},
        {56, "上午/下午h\"时\"mm\"分\"ss\"秒\""}, {57, "yyyy\"年\"m\"月\""}, {58, "m\"月\"d\"日\""},
    };
    return m;
}

BorderLine borderLineOf(QStringView s)
{
    // A name's position in this list is its BorderLine value. This list and the one in
    // borderLineName must therefore keep the same order.
    static const char *names[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double", "hair",
                                  "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot",
                                  "slantDashDot"};
    for (int i = 0; i < 14; ++i)
        if (s == QLatin1String(names[i]))
            return BorderLine(i);
    // An unknown or missing style name gives None, so that side is written back without a line.
    return BorderLine::None;
}

const char *borderLineName(BorderLine l)
{
    static const char *names[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double", "hair",
                                  "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot",
                                  "slantDashDot"};
    // The list is indexed directly by the enumerator, so l must be one of the fourteen values
    // borderLineOf can return.
    return names[int(l)];
}

// A font record of styles.xml as read. size is 11 when sz is absent. charset -1 means the file
// gave none, and the writer then writes no charset element. u is the underline kind 0..4 as the
// reader maps it.
struct FontRec { QString name; double size = 11; bool b = false, i = false, strike = false; quint8 u = 0; XlColor color; int family = 0; int charset = -1; QString scheme; };
// A fill record; an empty pattern stands for none.
struct FillRec { QString pattern; XlColor fg, bg; };
// A border record: the five sides, plus the diagonal-up and diagonal-down flags that sit on the
// border element itself.
struct BorderRec { BorderSide left, right, top, bottom, diagonal; bool up = false, down = false; };

// The built-in named styles the engine sets: the English name the code uses,
// the name a file of this locale carries, and the built-in number that
// identifies the style whatever its name.
struct NamedStyleDef {
    const char *name;
    const char *fileName;
    int builtinId;
};
// The reader matches these by builtinId in cellStyles. The writer matches them by name when the
// cells use a style the file lacks, and writes the new cellStyle under fileName.
constexpr NamedStyleDef kNamedStyles[] = {{"Comma", "千位分隔", 3}, {"Currency", "货币", 4}, {"Percent", "百分比", 5}};

// The child elements of a kept styles.xml fragment (cellStyleXfs,
// cellStyles): each one's raw text and attributes.
struct FragmentChild {
    // The child's whole XML as written, from start tag through end tag, so it can be written back
    // unchanged.
    QString raw;
    QXmlStreamAttributes attributes;
};
std::vector<FragmentChild> fragmentChildren(const QString &fragment)
{
    std::vector<FragmentChild> out;
    TextReader tr(fragment.toUtf8());
    // Namespace processing is off because a fragment is read without its root, so its prefixes
    // have no declarations in scope.
    tr.r.setNamespaceProcessing(false);
    int depth = 0;
    while (!tr.r.atEnd()) {
        tr.next();
        if (tr.r.isStartElement()) {
            // Depth 1 is the fragment's own element. rawElement skips each direct child's content,
            // so depth drops straight back and grandchildren are never taken for children.
            if (++depth == 2) {
                FragmentChild c;
                c.attributes = tr.r.attributes();
                c.raw = tr.rawElement();
                out.push_back(c);
                --depth;
            }
        } else if (tr.r.isEndElement()) {
            --depth;
        }
    }
    // An empty or unparsable fragment gives an empty list.
    return out;
}

XlColor readColor(const XmlScanner &x)
{
    XlColor c;
    // When a colour carries more than one attribute, rgb wins over theme and theme wins over
    // indexed.
    if (x.hasAttribute("rgb")) {
        c.kind = XlColor::Rgb;
        const QByteArrayView rgb = x.rawAttribute("rgb");
        c.value = rgb.toUInt(nullptr, 16);
        // A value of six digits or fewer has no alpha byte, so an opaque one is added and FF0000
        // and FFFF0000 read as the same colour. Example: rgb="FF0000" gives 0xFFFF0000.
        if (rgb.size() <= 6)
            c.value |= 0xFF000000u;
    } else if (x.hasAttribute("theme")) {
        c.kind = XlColor::Theme;
        c.value = x.rawAttribute("theme").toUInt();
    } else if (x.hasAttribute("indexed")) {
        c.kind = XlColor::Indexed;
        c.value = x.rawAttribute("indexed").toUInt();
        // Indexed 64 is the automatic colour. Where the writer writes an automatic colour at all,
        // it writes it back as indexed 64.
        if (c.value == 64)
            c.kind = XlColor::Auto;
    }
    // A tint applies to every kind, including a colour with none of the three attributes.
    if (x.hasAttribute("tint"))
        c.tint = x.doubleAttribute("tint");
    return c;
}

// Reads styles.xml into the workbook's style table; returns the style index of every cellXfs entry.
std::vector<quint32> readStyles(Workbook *book, WorkbookFileData &fd, const QByteArray &data, const QString &file)
{
    QMap<int, QString> numFmts;
    std::vector<FontRec> fonts;
    std::vector<FillRec> fills;
    std::vector<BorderRec> borders;
    std::vector<CellStyle> xfs;
    std::vector<int> xfStyleIds; // per cellXfs entry: its xfId (the named style's entry)
    const QString tooMany = QStringLiteral("styles.xml：格式多于 %1 个").arg(kMaxStyles);
    // A format of the file by its ids: the number format, font, fill and border they name.
    auto resolved = [&](int numFmtId, size_t fontId, size_t fillId, size_t borderId) {
        CellStyle s;
        // The file's own numFmts win over the built-in table, and an id found in neither is
        // General. Example: an xf naming 164 that numFmts does not define gets General; id 14 with
        // no numFmt gets the built-in date text.
        s.numberFormat = numFmts.value(numFmtId, builtinFormats().value(numFmtId, QStringLiteral("General")));
        // An id past the end of its list leaves that part of the style at its defaults instead of
        // failing.
        if (fontId < fonts.size()) {
            const FontRec &f = fonts[fontId];
            s.fontName = f.name;
            s.fontSize = f.size;
            s.bold = f.b;
            s.italic = f.i;
            s.strike = f.strike;
            s.underline = f.u;
            s.fontColor = f.color;
            s.fontFamily = f.family;
            s.fontCharset = f.charset;
            s.fontScheme = f.scheme;
        }
        if (fillId < fills.size()) {
            s.pattern = fills[fillId].pattern;
            s.fillFg = fills[fillId].fg;
            s.fillBg = fills[fillId].bg;
        }
        if (borderId < borders.size()) {
            const BorderRec &b = borders[borderId];
            s.left = b.left;
            s.right = b.right;
            s.top = b.top;
            s.bottom = b.bottom;
            s.diagonal = b.diagonal;
            s.diagonalUp = b.up;
            s.diagonalDown = b.down;
        }
        return s;
    };
    XmlScanner x(data);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.depth() == 1) {
            // Depth 1 is the root, and keptRootTag throws unless it is styleSheet.
            fd.stylesRootTag = keptRootTag(x, "styleSheet", file, QStringLiteral("styles.xml"));
            continue;
        }
        const QByteArrayView n = x.name();
        if (n == "numFmts") {
            // Each child is skipped after its attributes are read, so a numFmt with content, or an
            // unknown child, costs nothing more.
            while (x.readNextStartElement()) {
                // A repeated numFmtId keeps the last formatCode.
                if (x.name() == "numFmt")
                    numFmts.insert(x.intAttribute("numFmtId"), x.attribute("formatCode"));
                x.skipCurrentElement();
                if (numFmts.size() > kMaxStyles)
                    beyondLimits(file, tooMany);
            }
        } else if (n == "fonts") {
            while (x.readNextStartElement()) {
                FontRec f;
                while (x.readNextStartElement()) {
                    const QByteArrayView en = x.name();
                    if (en == "name")
                        f.name = x.attribute("val");
                    else if (en == "sz")
                        f.size = x.doubleAttribute("val");
                    else if (en == "b")
                        f.b = x.boolAttribute("val", true);
                    else if (en == "i")
                        f.i = x.boolAttribute("val", true);
                    else if (en == "strike")
                        f.strike = x.boolAttribute("val", true);
                    else if (en == "u") {
                        const QByteArrayView v = x.rawAttribute("val");
                        // An empty or single value underlines once. double, singleAccounting and
                        // doubleAccounting give 2, 3 and 4. Any other value, none included, gives
                        // 0. The writer turns these numbers back into the same names.
                        f.u = v.isEmpty() || v == "single" ? 1 : v == "double" ? 2 : v == "singleAccounting" ? 3
                            : v == "doubleAccounting" ? 4 : 0;
                    } else if (en == "color")
                        f.color = readColor(x);
                    else if (en == "family")
                        f.family = x.intAttribute("val");
                    else if (en == "charset")
                        f.charset = x.intAttribute("val");
                    else if (en == "scheme")
                        f.scheme = x.attribute("val");
                    // Each font child is skipped once its attributes are read, which leaves the
                    // scanner ready for the next child.
                    x.skipCurrentElement();
                }
                // Fonts are stored in file order, because xf records name them by position; the
                // same holds for fills and borders.
                fonts.push_back(f);
                if (fonts.size() > size_t(kMaxStyles))
                    beyondLimits(file, tooMany);
            }
        } else if (n == "fills") {
            while (x.readNextStartElement()) {
                FillRec f;
                while (x.readNextStartElement()) {
                    if (x.name() == "patternFill") {
                        f.pattern = x.attribute("patternType");
                        // The none pattern is kept as an empty string, and the writer writes an
                        // empty pattern back as none.
                        if (f.pattern == u"none")
                            f.pattern.clear();
                        while (x.readNextStartElement()) {
                            if (x.name() == "fgColor")
                                f.fg = readColor(x);
                            else if (x.name() == "bgColor")
                                f.bg = readColor(x);
                            x.skipCurrentElement();
                        }
                    } else
                        x.skipCurrentElement();
                }
                fills.push_back(f);
                if (fills.size() > size_t(kMaxStyles))
                    beyondLimits(file, tooMany);
            }
        } else if (n == "borders") {
            while (x.readNextStartElement()) {
                BorderRec b;
                // The diagonal flags sit on the border element itself, so they are read before its
                // children.
                b.up = x.boolAttribute("diagonalUp");
                b.down = x.boolAttribute("diagonalDown");
                while (x.readNextStartElement()) {
                    BorderSide side;
                    side.line = borderLineOf(x.attribute("style"));
                    const QByteArray en = x.name().toByteArray();
                    while (x.readNextStartElement()) {
                        if (x.name() == "color")
                            side.color = readColor(x);
                        x.skipCurrentElement();
                    }
                    // start and end are read as left and right. Any other child is read and then
                    // dropped.
                    if (en == "left" || en == "start")
                        b.left = side;
                    else if (en == "right" || en == "end")
                        b.right = side;
                    else if (en == "top")
                        b.top = side;
                    else if (en == "bottom")
                        b.bottom = side;
                    else if (en == "diagonal")
                        b.diagonal = side;
                }
                borders.push_back(b);
                if (borders.size() > size_t(kMaxStyles))
                    beyondLimits(file, tooMany);
            }
        } else if (n == "cellStyleXfs") {
            // The named styles' formats: what their ids stand for is kept, so
            // that the save can give them the ids of the records it writes.
            const qsizetype start = x.tokenStart();
            while (x.readNextStartElement()) {
                if (x.name() != "xf") {
                    x.skipCurrentElement();
                    continue;
                }
                NamedStyleFormat f;
                f.numFmtId = x.intAttribute("numFmtId");
                // Records whether numFmts, as read so far, defines the id. If so, the writer
                // derives the id again from the format's text; if not, it keeps a built-in id as
                // it is. This depends on numFmts coming before cellStyleXfs in the part.
                f.numFmtDefined = numFmts.contains(f.numFmtId);
                f.style = resolved(f.numFmtId, x.rawAttribute("fontId").toUInt(), x.rawAttribute("fillId").toUInt(),
                                   x.rawAttribute("borderId").toUInt());
                // Every other attribute is kept as read. The four ids are left out because the
                // save writes the ids of its own records.
                f.attributes = x.attributes({"numFmtId", "fontId", "fillId", "borderId"});
                const qsizetype inner = x.tokenEnd();
                // The start tag is self-closing when its next-to-last byte is '/'. Such an xf has
                // no children to keep.
                const bool empty = x.tokenEnd() > 1 && x.data()[x.tokenEnd() - 2] == '/';
                x.skipCurrentElement();
                // After skipping, the token is the xf's end tag, so the children are the bytes
                // between the end of the start tag and the start of the end tag.
                if (!empty)
                    f.children = QString::fromUtf8(viewMid(x.data(), inner, x.tokenStart() - inner));
                fd.namedStyleFormats.push_back(f);
                if (fd.namedStyleFormats.size() > size_t(kMaxStyles))
                    beyondLimits(file, tooMany);
            }
            // The whole list is also kept as a fragment under its element name.
            fd.stylesFragments.append({QString::fromUtf8(n), QString::fromUtf8(data.mid(start, x.tokenEnd() - start))});
        } else if (n == "cellXfs") {
            while (x.readNextStartElement()) {
                // The entry's named-style index is kept in step with xfs, so index i of both lists
                // describes the same cellXfs entry.
                const int xfId = x.intAttribute("xfId");
                CellStyle s = resolved(x.intAttribute("numFmtId"), x.rawAttribute("fontId").toUInt(), x.rawAttribute("fillId").toUInt(),
                                       x.rawAttribute("borderId").toUInt());
                while (x.readNextStartElement()) {
                    if (x.name() == "alignment") {
                        s.hAlign = x.attribute("horizontal");
                        // A general horizontal and a bottom vertical alignment are the defaults.
                        // They are stored as empty, so only non-default alignment makes the writer
                        // emit an alignment element.
                        if (s.hAlign == u"general")
                            s.hAlign.clear();
                        s.vAlign = x.attribute("vertical");
                        if (s.vAlign == u"bottom")
                            s.vAlign.clear();
                        s.wrapText = x.boolAttribute("wrapText");
                        s.shrinkToFit = x.boolAttribute("shrinkToFit");
                        s.indent = x.intAttribute("indent");
                        s.textRotation = x.intAttribute("textRotation");
                    } else if (x.name() == "protection") {
                        // When protection has no locked attribute, the cell stays locked.
                        s.locked = x.boolAttribute("locked", true);
                        s.hiddenFormula = x.boolAttribute("hidden");
                    }
                    x.skipCurrentElement();
                }
                xfs.push_back(s);
                xfStyleIds.push_back(xfId);
                if (xfs.size() > size_t(kMaxStyles))
                    beyondLimits(file, tooMany);
            }
        } else {
            // Kept as read (cellStyleXfs, cellStyles, dxfs ...); lists as long
            // as the formats' are refused like them.
            const qsizetype start = x.tokenStart();
            const int depth = x.depth();
            qint64 children = 0;
            // Only direct children are counted against kMaxStyles; deeper elements are not counted
            // here.
            while (x.readNext() != XmlScanner::EndDocument && !x.hasError() && x.depth() >= depth) {
                if (x.isStartElement() && x.depth() == depth + 1 && ++children > kMaxStyles)
                    beyondLimits(file, tooMany);
            }
            // Kept under its element name. The writer looks fragments up by that name to write
            // dxfs, tableStyles, colors and extLst, and to read cellStyles.
            fd.stylesFragments.append({QString::fromUtf8(n), QString::fromUtf8(data.mid(start, x.tokenEnd() - start))});
        }
    }
    checkScanner(x, file, QStringLiteral("styles"));
    // The named style of every entry, known by its built-in number.
    for (const auto &[name, raw] : fd.stylesFragments) {
        // Only the cellStyles list names the built-in styles, so a file without one leaves every
        // namedStyle empty.
        if (name != QLatin1String("cellStyles"))
            continue;
        QHash<int, QString> named;
        for (const FragmentChild &c : fragmentChildren(raw)) {
            // A cellStyle without builtinId is a custom style. It gets -1, which matches no
            // built-in.
            const int builtin = c.attributes.hasAttribute(QLatin1String("builtinId"))
                ? c.attributes.value(QLatin1String("builtinId")).toInt()
                : -1;
            // The xfId of a built-in style's cellStyle maps to its English name. Example:
            // <cellStyle builtinId="5" xfId="2"/> makes every cellXfs entry whose xfId is 2 a
            // Percent cell.
            for (const NamedStyleDef &d : kNamedStyles)
                if (d.builtinId == builtin)
                    named.insert(c.attributes.value(QLatin1String("xfId")).toInt(), QString::fromLatin1(d.name));
        }
        // An xfId that names no built-in style gives an empty name.
        for (size_t i = 0; i < xfs.size(); ++i)
            xfs[i].namedStyle = named.value(xfStyleIds[i]);
    }
    std::vector<quint32> map;
    // With no cellXfs, the style table is left as it was. Every s attribute then maps to 0 through
    // the readers' bounds checks.
    if (xfs.empty())
        return map;
    // The file's first cellXfs entry becomes the table's default before any other entry is
    // interned, so style 0 of the file and style 0 of the book agree.
    book->styles().reset(xfs[0]);
    map.reserve(xfs.size());
    // map[i] is the table index of the file's xf i, and the sheets translate every s attribute
    // through it.
    for (const CellStyle &s : xfs)
        map.push_back(book->styles().intern(s));
    return map;
}

// An entry name that is no part name: absolute, with a drive, a backslash or a ".." segment.
// A part the reader parses as XML.
bool isXmlPartName(const QString &name)
{
    // Decided by extension alone, ignoring case. These parts get the UTF-8 check when inflated and
    // count toward the XML size total.
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

bool climbsOut(const QString &name)
{
    // A leading slash, any backslash, or a colon in second place marks a name that would leave the
    // package's tree. Example: C:x.xml, xl\a.xml and /etc/a.xml all return true.
    if (name.startsWith('/') || name.contains('\\') || (name.size() > 1 && name[1] == ':'))
        return true;
    // Any segment that is exactly ".." also counts; a segment such as a..b does not.
    for (const QString &seg : name.split('/'))
        if (seg == QLatin1String(".."))
            return true;
    return false;
}

QString cellTextTooLong(const QString &part, const QString &what)
{
    return QStringLiteral("%1：%2超过单元格的上限 %3 个字符").arg(part, what).arg(kMaxCellChars);
}

// A cell text from its UTF-8. A byte-order mark at its start is a character
// of the text, as another spreadsheet program keeps it (QString::fromUtf8
// drops one there, which made "\uFEFFabc" the text abc).
QString cellTextFromUtf8(QByteArrayView utf8)
{
    // The byte-order mark's three UTF-8 bytes.
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    qsizetype marks = 0;
    // Counts consecutive marks at the very start, three bytes each; marks later in the text are
    // left to fromUtf8.
    while (utf8.sliced(marks * 3).startsWith(kBom))
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(utf8);
    // Each leading mark becomes one U+FEFF. Example: two marks followed by ab give two U+FEFF
    // characters and then ab, where fromUtf8 alone would have dropped the first mark.
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(utf8.sliced(marks * 3));
}

// A cell text's escapes `_xHHHH_` (one UTF-16 unit in hex: the format's
// way to hold characters XML cannot, a carriage return as _x000D_, and
// `_x005F_` for an underscore that would otherwise start one) decoded in
// place from `from` on. A surrogate pair is two escapes; a lone surrogate
// stays as written.
void decodeXEscapes(QByteArray &utf8, qsizetype from)
{
    // With no "_x" from `from` on, the common case, nothing is done. Otherwise work starts at the
    // first candidate, so the bytes before it are never touched.
    qsizetype r = utf8.indexOf("_x", from);
    if (r < 0)
        return;
    auto unitAt = [&](qsizetype i) -> int {
        // An escape is exactly seven bytes: an underscore, a lower-case x, four hex digits of
        // either case, and an underscore. Anything else gives -1, including a text that ends in
        // the middle of an escape.
        if (i + 7 > utf8.size() || utf8[i] != '_' || utf8[i + 1] != 'x' || utf8[i + 6] != '_')
            return -1;
        int u = 0;
        for (qsizetype k = i + 2; k < i + 6; ++k) {
            const char ch = utf8[k], lower = char(ch | 0x20);
            if (ch >= '0' && ch <= '9')
                u = u * 16 + (ch - '0');
            else if (lower >= 'a' && lower <= 'f')
                u = u * 16 + (lower - 'a' + 10);
            else
                return -1;
        }
        return u;
    };
    // The write position never passes the read position. A 7-byte escape becomes at most 3 UTF-8
    // bytes, and a 14-byte pair becomes 4, so decoding in place is possible.
    qsizetype w = r;
    while (r < utf8.size()) {
        // Only a '_' byte can start an escape; every other byte is copied through below.
        int u = utf8[r] == '_' ? unitAt(r) : -1;
        char32_t c = 0;
        qsizetype len = 7;
        // A high surrogate counts only when a low-surrogate escape follows it directly. A lone
        // half of a pair is not decoded and stays as its seven bytes.
        if (u >= 0xD800 && u <= 0xDBFF) {
            const int low = unitAt(r + 7);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Example: _xD83D__xDE00_ gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
                len = 14;
            } else
                u = -1;
        } else if (u >= 0xDC00 && u <= 0xDFFF)
            u = -1;
        else if (u >= 0)
            c = char32_t(u);
        // Not an escape: the byte is copied and reading moves on by one byte. So "_x005F_x0041_"
        // reads as "_x0041_", because the underscore produced by the first escape is never read
        // again.
        if (u < 0) {
            utf8[w++] = utf8[r++];
            continue;
        }
        // The code point's UTF-8 bytes are written over the escape. Example: a_x000D_b becomes a,
        // a carriage return, then b.
        const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
        for (char b : bytes)
            utf8[w++] = b;
        r += len;
    }
    // Drops the bytes freed by the shortening.
    utf8.truncate(w);
}

// The shared strings of a package, each string's UTF-8 one after the other;
// a cell's text is made from them when a cell first holds it.
struct SharedStringTable {
    // All strings' UTF-8, back to back. ends holds each string's end offset, so string i runs from
    // ends[i - 1] (0 for the first) to ends[i]. Example: ab, an empty string and c give utf8 abc
    // and ends 2, 2, 3, so at(1) is empty.
    QByteArray utf8;
    std::vector<quint32> ends;                  // where each string ends in utf8
    // The number of strings, not of bytes.
    qsizetype size() const { return qsizetype(ends.size()); }
    QByteArrayView at(qsizetype i) const
    {
        const quint32 start = i == 0 ? 0 : ends[size_t(i) - 1];
        // i must be below size(). The offsets are quint32, so the joined text must stay below 4
        // GiB.
        return viewMid(utf8, start, ends[size_t(i)] - start);
    }
};

// The number of characters of a UTF-8 text in UTF-16 units.
qsizetype utf16Length(QByteArrayView utf8)
{
    // Counts lead bytes only. A continuation byte (10xxxxxx) adds nothing, a four-byte lead (0xF0
    // and up) adds two for its surrogate pair, and any other byte adds one. Example: a, a
    // three-byte character and a four-byte emoji give 1 + 1 + 2 = 4.
    qsizetype n = 0;
    for (char c : utf8) {
        const uchar b = uchar(c);
        if ((b & 0xC0) != 0x80)
            n += b >= 0xF0 ? 2 : 1;
    }
    return n;
}

SharedStringTable readSharedStrings(WorkbookFileData &fd, const QByteArray &data, qint64 count, const QString &file, const QString &part)
{
    SharedStringTable out;
    XmlScanner x(data);
    // A rich string is written back as read under the engine's own root.
    static const QStringList writtenRoot = xmlRootNamespaces(QString::fromLatin1(kStringsRoot));
    QStringList rootNamespaces;
    out.utf8.reserve(data.size()); // decoded texts are never longer than the part
    // count is the number of si elements the inflate check saw, so ends is not reallocated while
    // it fills.
    out.ends.reserve(size_t(count));
    while (!x.atEnd()) {
        x.readNext();
        // The root must be sst. Its namespace declarations are collected so that each rich
        // string's XML can be carried over to the root the writer uses.
        if (x.isStartElement() && x.depth() == 1) {
            if (x.name() != "sst")
                damaged(file, QStringLiteral("%1：根元素不是 sst").arg(part));
            rootNamespaces = xmlRootNamespaces(rawStartTag(x));
        }
        if (!x.isStartElement() || x.name() != "si")
            continue;
        // Checked before each string, so the table holds at most kMaxStrings entries.
        if (qint64(out.ends.size()) >= kMaxStrings)
            beyondLimits(file, QStringLiteral("%1：字符串多于 %2 个").arg(part).arg(kMaxStrings));
        const qsizetype start = x.tokenStart();
        const qsizetype textStart = out.utf8.size(); // the string's text goes straight after the one before
        bool rich = false;
        // depth counts the elements open inside this si, with the si itself as 1. The loop ends at
        // the si's end tag.
        int depth = 1;
        while (depth > 0 && !x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                ++depth;
                // A run marks the string as rich, and its text still joins the plain text.
                if (x.name() == "r")
                    rich = true;
                else if (x.name() == "t") {
                    const qsizetype runStart = out.utf8.size();
                    // Every t of the string, whether direct or inside a run, is appended in order,
                    // so the plain text is all the runs joined.
                    x.readElementUtf8(out.utf8);
                    decodeXEscapes(out.utf8, runStart);
                    // readElementUtf8 reads the t through to its end, so the depth this t added is
                    // taken back here.
                    --depth;
                    const QByteArrayView text = viewMid(out.utf8, textStart);
                    // The cheap byte count comes first. UTF-16 units never exceed UTF-8 bytes, so
                    // only a long byte run has to be counted. The string as built so far is
                    // checked after each run.
                    if (text.size() > kMaxCellChars && utf16Length(text) > kMaxCellChars)
                        damaged(file, cellTextTooLong(part, QStringLiteral("第 %1 个字符串").arg(out.ends.size() + 1)));
                } else if (x.name() == "rPh" || x.name() == "phoneticPr") {
                    x.skipCurrentElement();
                    --depth;
                }
            } else if (x.isEndElement())
                --depth;
        }
        // The writer looks rich strings up by their plain text. A second rich string with the same
        // plain text replaces the first one's XML.
        if (rich)
            fd.richStrings.insert(cellTextFromUtf8(viewMid(out.utf8, textStart)),
                                  xmlCarryingNamespaces(QString::fromUtf8(data.mid(start, x.tokenEnd() - start)), rootNamespaces, writtenRoot));
        // The end is recorded even for an empty si, which gives an empty string at that index.
        out.ends.push_back(quint32(out.utf8.size()));
    }
    checkScanner(x, file, part);
    // The buffer was reserved at the part's size. It is shrunk only when less than half of it is
    // used, which avoids a copy when most of it holds text.
    if (out.utf8.size() < out.utf8.capacity() / 2)
        out.utf8.squeeze();
    return out;
}

// Follows the same rules as the byte version, for references read from text such as sqref,
// activeCell and defined names. Letters are upper-cased one character at a time.
bool parseCellRef(QStringView s, int &row, int &col)
{
    int i = 0, c = 0;
    while (i < s.size() && s[i].isLetter()) {
        c = c * 26 + (s[i].toUpper().unicode() - 'A' + 1);
        if (++i > 3)
            return false;
    }
    int r = 0, digits = 0;
    while (i < s.size() && s[i].isDigit()) {
        r = r * 10 + (s[i].unicode() - '0');
        if (++digits > 7)
            return false;
        ++i;
    }
    if (i != s.size() || c < 1 || c > kMaxColumns || r < 1 || r > kMaxRows)
        return false;
    row = r;
    col = c;
    return true;
}

bool parseArea(QStringView s, Area &a)
{
    // A single reference gives a one-cell area.
    int colon = int(s.indexOf(u':'));
    int r1, c1, r2, c2;
    if (colon < 0) {
        if (!parseCellRef(s, r1, c1))
            return false;
        a = Area{r1, c1, r1, c1};
        return true;
    }
    if (!parseCellRef(s.left(colon), r1, c1) || !parseCellRef(s.mid(colon + 1), r2, c2))
        return false;
    // Corners in either order give the same area. Example: C5:A1 gives top 1, left 1, bottom 5,
    // right 3.
    a = Area{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    return true;
}

// Column width in the file (pixels of the maximum digit width 7 plus padding) and in characters.
double fileWidthToChars(double w)
{
    // Takes 5/7 of a character off, rounds to hundredths, and never goes below 0. Example: the
    // file's 9.140625 gives 8.43.
    return std::max(0.0, std::round((w - 5.0 / 7.0) * 100) / 100);
}

double charsToFileWidth(double chars)
{
    // Zero or a negative width is written as 0. Otherwise 5/7 is added back and the result rounded
    // to six decimals. Example: 8.43 gives 9.144286.
    if (chars <= 0)
        return 0;
    return std::round((chars + 5.0 / 7.0) * 1e6) / 1e6;
}

// The texts of the cells read from a package: each distinct string is one
// CellText, shared by the cells that hold it, made when a cell first holds
// it. The pool holds a reference to each text it made; cells take their own.
class TextPool {
public:
    // The shared strings' texts start out null: calloc takes them from zeroed pages untouched.
    explicit TextPool(SharedStringTable shared)
        : m_table(std::move(shared)), m_shared(static_cast<CellText **>(std::calloc(size_t(std::max<qsizetype>(m_table.size(), 1)), sizeof(CellText *))))
    {
        // At least one slot is allocated, so a package without shared strings still gets a
        // non-null table, and a null result can only mean the allocation failed.
        if (!m_shared)
            throw std::bad_alloc();
    }
    ~TextPool()
    {
        // The pool releases only the references it holds; texts still held by cells live on.
        for (CellText *t : m_made)
            t->release();
        // The slot table is freed after the texts are released through m_made, which holds the
        // same pointers.
        std::free(m_shared);
        for (CellText *t : std::as_const(m_index))
            t->release();
    }
    TextPool(const TextPool &) = delete;
    TextPool &operator=(const TextPool &) = delete;
    // The cell reader checks each index against this before calling shared().
    qsizetype sharedCount() const { return m_table.size(); }
    // The distinct texts made for cells so far (each takes memory of its own).
    qint64 madeCount() const { return qint64(m_made.size()) + m_index.size(); }
    // A new reference to the i-th shared string.
    CellText *shared(qsizetype i)
    {
        // i must lie in 0..sharedCount() - 1. A slot is filled the first time a cell uses its
        // string, so no CellText is made for a string that no cell uses.
        CellText *&t = m_shared[i];
        if (!t) {
            t = new CellText(cellTextFromUtf8(m_table.at(i)));
            // Recorded so the destructor can release the text without scanning every slot.
            m_made.push_back(t);
        }
        // Each call hands out a reference of its own, which the cell releases.
        t->retain();
        return t;
    }
    // A new reference to the text s (an inline string).
    CellText *intern(const QString &s)
    {
        // Inline strings are shared among themselves by text, but never with a shared string of
        // the same text, which lives in its own slot.
        auto it = m_index.constFind(s);
        CellText *t = it != m_index.constEnd() ? it.value() : nullptr;
        if (!t) {
            t = new CellText(s);
            // Keyed by the CellText's own text, which lives as long as the entry.
            m_index.insert(t->text, t);
        }
        t->retain();
        return t;
    }

private:
    SharedStringTable m_table;
    CellText **m_shared;
    std::vector<CellText *> m_made;             // the shared strings' texts made so far
    QHash<QString, CellText *> m_index;
};

// The shared formulas of a sheet part (<f t="shared" si="n">): the first
// cell gives the text, the others hold the same formula moved.
class SharedFormulas {
public:
    SharedFormulas() = default;
    SharedFormulas(const SharedFormulas &) = delete;
    SharedFormulas &operator=(const SharedFormulas &) = delete;
    ~SharedFormulas()
    {
        for (Entry &e : m_entries)
            if (e.formula)
                e.formula->release();
    }
    // A new master for si replaces any earlier one with the same number and releases its compiled
    // formula. The master must be remembered before share() is called for its followers.
    void remember(int si, const QString &text, int row, int col)
    {
        Entry &e = m_entries[si];
        if (e.formula)
            e.formula->release();
        // The compiled formula is made only when a follower first needs it.
        e = Entry{text, row, col, nullptr};
    }
    // Gives the cell at (row, col) the formula si moved there; false when
    // there is none, or when a reference would fall off the sheet: then
    // text holds the moved formula (with #REF!).
    bool share(int si, int row, int col, Cell &cell, QString &text)
    {
        // When no master is remembered for si, the cell gets nothing and text is left as it was.
        auto it = m_entries.find(si);
        if (it == m_entries.end())
            return false;
        Entry &e = it.value();
        if (!e.formula)
            e.formula = SharedFormula::make(e.text);
        // The follower's offsets from the master. Example: master D2 holding B2*C2 and follower D5
        // give dRow 3 and dCol 0, so the follower reads B5*C5.
        const int dRow = row - e.row, dCol = col - e.col;
        // When the moved formula fits on the sheet, the cell shares the master's compiled formula.
        if (e.formula->fitsAt(dRow, dCol)) {
            cell.setSharedFormula(e.formula, dRow, dCol);
            return true;
        }
        // Otherwise the text itself is moved, with #REF! where a reference falls off the sheet,
        // and the caller compiles it as the cell's own formula.
        text = formula::offsetFormula(e.text, row - e.row, col - e.col);
        return false;
    }

private:
    // One entry per si: the master's text and cell, and its compiled formula once a follower has
    // needed it.
    struct Entry {
        QString text;
        int row = 0, col = 0;
        SharedFormula *formula = nullptr;
    };
    QHash<int, Entry> m_entries;
};

// The distinct formulas (each with memory of its own) a workbook may still
// hold, and their characters.
struct FormulaBudget {
    // Counted down by each formula that takes memory of its own; the read stops when a count goes
    // below zero.
    qint64 count = kMaxDistinctFormulas;
    qint64 chars = kMaxDistinctFormulaChars;
    // A formula reading the clock (TODAY, NOW) was read: its stored value is
    // the day the file was saved, so no stored value is taken as current.
    bool readsClock = false;
};

// The formula read last in each column of a sheet part. The next one down is
// most often the same formula moved a row ("=D2*E2", "=D3*E3") or the same
// text ("=2*I2" down a page): it is shared when it reads so.
class ColumnFormulas {
public:
    ColumnFormulas() = default;
    ColumnFormulas(const ColumnFormulas &) = delete;
    ColumnFormulas &operator=(const ColumnFormulas &) = delete;
    ~ColumnFormulas()
    {
        for (Entry &e : m_last)
            if (e.formula)
                e.formula->release();
    }
    // Gives the cell at (row, cell.col) the formula text ("=..."); true when
    // that took a formula of its own.
    bool set(Cell &cell, int row, QStringView text)
    {
        const size_t c = size_t(cell.col);
        // A column with no earlier formula, or one beyond those seen so far, gets a formula of its
        // own.
        if (c < m_last.size() && m_last[c].formula) {
            const Entry &e = m_last[c];
            // Two offsets are tried: the last cell's own, for the same text repeated like =2*I2,
            // and that offset moved by the rows between them, for the same formula moved. Example:
            // after B2*C2 at row 2 with offset 0, the text B3*C3 at row 3 fails at offset 0 and
            // matches at offset 1.
            for (const int dRow : {e.dRow, e.dRow + row - e.row})
                if (e.formula->readsAs(text, dRow, e.dCol)) {
                    cell.setSharedFormula(e.formula, dRow, e.dCol);
                    remember(cell, row);
                    // Returns false because the cell shares an existing formula, so the caller
                    // does not count it against the budget.
                    return false;
                }
        }
        // With no match, the text is compiled for this cell, which becomes the column's new
        // reference formula.
        cell.setFormula(text);
        remember(cell, row);
        return true;
    }

private:
    // The column's last formula: its compiled form, the row it was read at, and the offsets it was
    // read with.
    struct Entry {
        SharedFormula *formula = nullptr;
        int row = 0, dRow = 0, dCol = 0;
    };
    void remember(const Cell &cell, int row)
    {
        const size_t c = size_t(cell.col);
        // The vector grows on demand to the highest column seen.
        if (c >= m_last.size())
            m_last.resize(c + 1);
        Entry &e = m_last[c];
        // Reads back whichever formula the cell now holds, shared or its own, so setFormula must
        // leave a compiled formula in the cell.
        auto *f = const_cast<SharedFormula *>(cell.sharedFormula());
        // Retained before the old one is released, so replacing an entry with the same formula
        // cannot free it.
        f->retain();
        if (e.formula)
            e.formula->release();
        // The cell's own offsets are stored, so a chain down a column keeps reading from the first
        // compiled formula.
        e = Entry{f, row, cell.formulaRowOffset(), cell.formulaColumnOffset()};
    }
    std::vector<Entry> m_last;
};

// Reads the cells of a sheet's rows, one <row> at a time; what it needs from
// row to row (the formulas above, the file's shared formulas, buffers) it keeps.
struct SheetCells {
    SheetCells(XmlScanner &scanner, Worksheet *sheet, TextPool &pool, const std::vector<quint32> &styles, const QString &fileName,
               qint64 &budget, FormulaBudget &formulas)
        : x(scanner), ws(sheet), texts(pool), styleMap(styles), file(fileName), cellBudget(budget), formulaBudget(formulas)
    {
    }
    XmlScanner &x;
    Worksheet *ws;
    TextPool &texts;
    const std::vector<quint32> &styleMap;
    const QString &file;
    qint64 &cellBudget;
    FormulaBudget &formulaBudget;
    // The shared and column formulas live as long as this reader, which covers every row of one
    // sheet part and no more.
    SharedFormulas shared;
    ColumnFormulas columnFormulas;
    std::vector<Cell> cells;
    // These buffers are reused across cells and rows, so they keep their capacity.
    QByteArray scratch, type, value, formulaUtf8;
    QString formulaText;
    QStringDecoder utf8{QStringDecoder::Utf8};

    // The cells of one <row>: the scanner stands on its start tag.
    void readRow(int rr, RowData &rd);
    // The formula read into formulaUtf8 ("=..."), decoded into formulaText.
    QStringView decodedFormula()
    {
        // Sized to the byte count, which is never fewer than the UTF-16 units it decodes to, then
        // cut to what was written.
        formulaText.resize(formulaUtf8.size());
        const QChar *end = utf8.appendToBuffer(formulaText.data(), formulaUtf8);
        formulaText.truncate(end - formulaText.constData());
        // The view points into formulaText and is valid only until the next call.
        return formulaText;
    }
};

void SheetCells::readRow(int rr, RowData &rd)
{
    const SheetFileData &fd = *ws->fileData;
    // The book's generation is read once per row, and markCurrent tags stored formula values with
    // it.
    const quint64 gen = ws->workbook()->generation();
    cells.clear();
    // The column of the last cell read in this row, 0 before the first.
    int colNo = 0;
    while (x.readNextStartElement()) {
        if (x.name() != "c") {
            x.skipCurrentElement();
            continue;
        }
        // The budget is shared by every sheet of the book. It counts each c element read,
        // including cells dropped later as empty.
        if (--cellBudget < 0)
            beyondLimits(file, QStringLiteral("工作簿的单元格多于 %1 个（读到 %2 时）").arg(kMaxCells).arg(fd.partName));
        // A cell without its reference takes the next column: no further than
        // the last column, which the save could not write for the reader again.
        int cr = rr, cc = colNo + 1;
        if (x.hasAttribute("r")) {
            const QByteArrayView ref = attributeValue(x, "r", scratch);
            // The reference must parse and lie within the sheet's bounds.
            if (!parseCellRef(ref, cr, cc))
                damaged(file, QStringLiteral("%1 第 %2 行：单元格引用“%3”无效或超出工作表（最后一列 XFD，最后一行 %4）")
                                  .arg(fd.partName).arg(rr).arg(QString::fromUtf8(viewMid(ref, 0, 32))).arg(kMaxRows));
            // A cell whose reference names a row other than its row element's is refused rather
            // than moved.
            if (cr != rr)
                damaged(file, QStringLiteral("%1 第 %2 行：单元格 %3 不在它所在的行").arg(fd.partName).arg(rr).arg(QString::fromUtf8(ref)));
        } else if (cc > kMaxColumns)
            damaged(file, QStringLiteral("%1 第 %2 行：单元格超出最后一列 XFD（一行最多 %3 个单元格）").arg(fd.partName).arg(rr).arg(kMaxColumns));
        // Columns must strictly increase, so a duplicate or out-of-order cell is refused. Example:
        // C5 after E5 fails, and the message names both cells.
        if (cc <= colNo)
            damaged(file, QStringLiteral("%1 第 %2 行：单元格 %3 排在 %4 之后（一行的单元格须从左到右）")
                              .arg(fd.partName).arg(rr).arg(columnLetters(cc) + QString::number(rr), columnLetters(colNo) + QString::number(rr)));
        colNo = cc;
        Cell cell;
        cell.col = cc;
        if (const QByteArrayView s = attributeValue(x, "s", scratch); !s.isEmpty()) {
            // The file's xf index goes through styleMap; an index past the cellXfs that were read
            // gives the default style 0.
            const uint i = s.toUInt();
            cell.style = i < styleMap.size() ? styleMap[i] : 0;
        }
        type.clear();
        // Copied out of scratch, since the next attributeValue call reuses that buffer.
        type += attributeValue(x, "t", scratch);
        bool hasV = false;
        value.clear();
        QString sharedText;                      // "=...", a formula of the file's shared ones given by its text
        bool formulaRead = false;
        bool arrayFormula = false;               // <f t="array" ref="...">
        QString arrayRef;
        while (x.readNextStartElement()) {
            const QByteArrayView en = x.name();
            if (en == "v") {
                hasV = true;
                // When readElementUtf8 returns false, reading the cell's children stops, and the
                // checkScanner call after the loop reports any scanner error.
                if (!x.readElementUtf8(value))
                    break;
            } else if (en == "f") {
                // The t attribute tells three kinds of f apart; any other value, or none, is an
                // ordinary formula.
                const bool sharedFormula = attributeValue(x, "t", scratch) == "shared";
                // A data table's f is never read as a formula, so the cell keeps only its stored
                // value.
                const bool dataTable = !sharedFormula && attributeValue(x, "t", scratch) == "dataTable";
                arrayFormula = !sharedFormula && attributeValue(x, "t", scratch) == "array";
                if (arrayFormula)
                    arrayRef = QString::fromUtf8(attributeValue(x, "ref", scratch));
                // A missing or unreadable si gives -1, and a shared f without one is then read as
                // an ordinary formula.
                const int si = x.hasAttribute("si") ? x.intAttribute("si", -1) : -1;
                // The text is read after an "=", the form the formula code takes.
                formulaUtf8 = "=";
                if (!x.readElementUtf8(formulaUtf8))
                    break;
                // An f holding only "=" has no text: a shared-formula follower, or an empty
                // element.
                const bool hasText = formulaUtf8.size() > 1;
                // A follower's result from share() is not needed. On success the cell already
                // holds the formula, and on failure sharedText carries the moved text into the
                // formula checks below.
                if (sharedFormula && si >= 0) {
                    if (hasText) {
                        // The master cell's text is remembered for later cells and is also read as
                        // this cell's own formula.
                        shared.remember(si, QString::fromUtf8(formulaUtf8), rr, cc);
                        formulaRead = true;
                    } else
                        shared.share(si, rr, cc, cell, sharedText); // the formula moved, or its text when it cannot be
                } else if (!dataTable)
                    formulaRead = hasText;
            } else if (en == "is") {
                hasV = true;
                // Inline-string runs are appended to value, and each run's escapes are decoded as
                // it arrives, the same way shared strings are.
                auto readRun = [&] {
                    const qsizetype runStart = value.size();
                    x.readElementUtf8(value);
                    decodeXEscapes(value, runStart);
                };
                while (x.readNextStartElement()) {
                    // A direct t and the t of each run are joined. Other children, phonetic runs
                    // among them, are skipped.
                    if (x.name() == "t")
                        readRun();
                    else if (x.name() == "r") {
                        while (x.readNextStartElement()) {
                            if (x.name() == "t")
                                readRun();
                            else
                                x.skipCurrentElement();
                        }
                    } else
                        x.skipCurrentElement();
                }
            } else
                x.skipCurrentElement();
        }
        // Any scanner error inside the cell is reported before its value is used.
        checkScanner(x, file, fd.partName);
        if (hasV) {
            // A shared-string index must name a string of the table. A blank, negative or too
            // large index marks the part as damaged.
            if (type == "s") {
                bool ok = false;
                const qsizetype idx = QByteArrayView(value).trimmed().toLongLong(&ok);
                if (!ok || idx < 0 || idx >= texts.sharedCount())
                    damaged(file, QStringLiteral("%1：单元格 %2 引用的共享字符串“%3”不存在")
                                      .arg(fd.partName, columnLetters(cc) + QString::number(rr), QString::fromUtf8(value.left(32))));
                cell.setText(texts.shared(idx));
            } else if (type == "str" || type == "inlineStr" || type == "d") {
                // An inline string's escapes were already decoded run by run; a str value is
                // decoded here, once.
                if (type == "str")
                    decodeXEscapes(value, 0);   // a formula's text, written as cell texts are
                QString v = cellTextFromUtf8(value);
                // The limit is checked in UTF-16 units, which is the QString's size.
                if (v.size() > kMaxCellChars)
                    damaged(file, cellTextTooLong(fd.partName, QStringLiteral("单元格 %1 的文字").arg(columnLetters(cc) + QString::number(rr))));
                QDateTime dt;
                // A d value that parses as an ISO date-time becomes a serial number: days since
                // the epoch built here, in the value's own time spec. Example: 36 hours after it
                // gives 1.5. A d that does not parse is kept as text.
                if (type == "d" && (dt = QDateTime::fromString(v, Qt::ISODate)).isValid())
                    cell.setNumber(QDateTime(QDate(1899, 12, 30), QTime(0, 0), dt.timeSpec()).msecsTo(dt) / 86400000.0);
                else
                    cell.setText(texts.intern(v));
            } else if (type == "b") {
                const QByteArrayView t = QByteArrayView(value).trimmed();
                // Only 1 and true, after trimming, are true; anything else is false.
                cell.setValue(t == "1" || t == "true");
            } else if (type == "e") {
                CellError e;
                // An error text that is not known becomes #VALUE!.
                cell.setValue(CellError::fromText(QString::fromUtf8(value).trimmed(), e) ? QVariant::fromValue(e) : errorValue(xlErrValue));
            } else if (!QByteArrayView(value).trimmed().isEmpty()) {
                // inf, NaN, 1e309 or no number at all: no reader takes it and
                // no value would stand for it, so it is named as a bad value.
                bool ok = false;
                const double d = QByteArrayView(value).toDouble(&ok);
                if (!ok || !std::isfinite(d))
                    damaged(file, QStringLiteral("%1：单元格 %2 的数值“%3”不是有限的数")
                                      .arg(fd.partName, columnLetters(cc) + QString::number(rr), QString::fromUtf8(value.left(32))));
                cell.setNumber(d);
            }
        }
        if (formulaRead || !sharedText.isEmpty()) {
            // A formula read here and a follower's moved text go through the same checks. A
            // follower that shared its master skipped all of them.
            const QStringView f = formulaRead ? decodedFormula() : QStringView(sharedText);
            // The text is checked without its leading "=", and any problem marks the file damaged,
            // naming the sheet and the cell.
            const QString tooBig = formula::limitProblem(f.mid(1));
            if (!tooBig.isEmpty())
                damaged(file, QStringLiteral("工作表“%1”单元格 %2：%3").arg(ws->name(), columnLetters(cc) + QString::number(rr), tooBig));
            // Only a formula that took memory of its own counts against the two budgets.
            if (columnFormulas.set(cell, rr, f)) {
                if (--formulaBudget.count < 0)
                    beyondLimits(file, QStringLiteral("工作簿中各不相同的公式多于 %1 个（读到 %2 时）").arg(kMaxDistinctFormulas).arg(fd.partName));
                if ((formulaBudget.chars -= f.size()) < 0)
                    beyondLimits(file, QStringLiteral("工作簿中各不相同的公式共多于 %1 个字符（读到 %2 时）").arg(kMaxDistinctFormulaChars).arg(fd.partName));
                // The clock test runs only until the first clock-reading formula is found; after
                // that the flag stays set.
                if (!formulaBudget.readsClock && formula::readsClock(f))
                    formulaBudget.readsClock = true;
            }
            if (arrayFormula) {
                cell.setArrayFormula(true);
                // An array over more cells than its own, from its cell on.
                Area a;
                // The extent is recorded only when its ref starts at this cell and covers more
                // than one cell. markArrayMembers fills the rest of the extent once the whole part
                // has been read.
                if (!arrayRef.isEmpty() && parseArea(arrayRef, a) && a.top == rr && a.left == cc
                    && (a.bottom > a.top || a.right > a.left))
                    ws->fileData->arrayAreas.append(a);
            }
        }
        // Checked after each cell, since that cell may just have made a new shared or inline text.
        if (texts.madeCount() > kMaxCellTexts)
            beyondLimits(file, QStringLiteral("工作簿的单元格中各不相同的文字多于 %1 段（读到 %2 时）").arg(kMaxCellTexts).arg(fd.partName));
        // Only a formula whose v was read and produced a value is marked with the generation read
        // at the start of the row.
        if (cell.hasFormula() && hasV && cell.hasValue())
            cell.markCurrent(gen);
        cell.setChangedSinceRead(false);         // the file's own value
        // A cell that holds nothing and has style 0 is dropped. Its column still counted above for
        // the ordering check.
        if (cell.isEmpty() && cell.style == 0)
            continue;
        cells.push_back(std::move(cell));
    }
    // The row's cells in a vector of their own size.
    rd.cells.reserve(cells.size());
    // Moved after an exact reserve, so each row's vector has no spare capacity while the shared
    // buffer keeps its own for the next row.
    std::move(cells.begin(), cells.end(), std::back_inserter(rd.cells));
}

// The cells of each multi-cell array formula's extent but its first hold the
// elements of its result (Cell::isArrayMember); a cell the file left out is made.
void markArrayMembers(Worksheet *ws)
{
    // Runs after the whole part has been read, because member cells may lie in later rows.
    for (const Area &a : std::as_const(ws->fileData->arrayAreas))
        ws->markArrayMembers(a);
}

void readSheet(Worksheet *ws, const QByteArray &data, TextPool &texts, const std::vector<quint32> &styleMap,
               const QString &file, qint64 &cellBudget, FormulaBudget &formulaBudget)
{
    auto fd = ws->fileData;
    XmlScanner x(data);
    // The same index translation readRow uses, here for column and row styles; an empty value
    // gives 0.
    auto styleOf = [&](QByteArrayView s) -> quint32 {
        if (s.isEmpty())
            return 0;
        const uint i = s.toUInt();
        return i < styleMap.size() ? styleMap[i] : 0;
    };
    QByteArray scratch;
    // One cell reader per sheet, so its shared and column formulas belong to this part alone.
    SheetCells cellReader(x, ws, texts, styleMap, file, cellBudget, formulaBudget);
    qint64 keptElements = 0;
    bool seenSheetData = false;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.depth() == 1) {
            // The root must be worksheet. Its start tag is kept for the writer unless it carried a
            // prefix or was empty.
            fd->rootStartTag = keptRootTag(x, "worksheet", file, fd->partName);
            continue;
        }
        const QByteArrayView n = x.name();
        if (n == "dimension") {
            // The dimension is dropped; the writer computes it from the cells.
            x.skipCurrentElement();
        } else if (n == "sheetViews") {
            bool first = true;
            while (x.readNextStartElement()) {
                // Only the first sheetView is read; the others are skipped and are not written
                // back.
                if (x.name() != "sheetView" || !first) {
                    x.skipCurrentElement();
                    continue;
                }
                first = false;
                // tabSelected is left out because the writer sets it from the book's active sheet.
                fd->viewAttributes = x.attributes({"tabSelected"});
                QString activePane;
                while (x.readNextStartElement()) {
                    if (x.name() == "pane") {
                        activePane = x.attribute("activePane");
                        fd->paneXml = rawElement(x);
                    } else if (x.name() == "selection") {
                        const QString pane = x.attribute("pane");
                        // The active pane's selection belongs to the sheet. With no pane, only a
                        // selection read while loadedSelection is still empty is taken, which in
                        // practice means the first one that yields an active cell.
                        bool mine = pane == activePane || (activePane.isEmpty() && fd->loadedSelection.isEmpty());
                        if (mine) {
                            QList<Area> areas;
                            for (const QString &part : x.attribute("sqref").split(' ', Qt::SkipEmptyParts)) {
                                Area ar;
                                if (parseArea(part, ar))
                                    areas.append(ar);
                                // Reading of sqref stops once it holds more than 10000 areas.
                                if (areas.size() > 10000)
                                    break;
                            }
                            int row = 0, col = 0;
                            // With no usable activeCell, the first area's top-left cell becomes
                            // active. With neither, row stays 0 and the selection is ignored.
                            if (!parseCellRef(attributeValue(x, "activeCell", scratch), row, col) && !areas.isEmpty()) {
                                row = areas.first().top;
                                col = areas.first().left;
                            }
                            if (row > 0) {
                                // An active cell with no areas is selected alone.
                                if (areas.isEmpty())
                                    areas.append(Area{row, col, row, col});
                                // The loaded values are kept so the writer can tell whether the
                                // selection changed. If it did not, the file's selection XML is
                                // written back as read.
                                fd->loadedSelection = areas;
                                fd->loadedActiveRow = row;
                                fd->loadedActiveColumn = col;
                                ws->setSelection(areas, row, col);
                            }
                        }
                        // Every selection, of every pane, is kept raw, including those not read
                        // above.
                        fd->selectionXml += rawElement(x);
                    } else
                        x.skipCurrentElement();
                }
            }
        } else if (n == "sheetFormatPr") {
            // All attributes are kept, and the writer replaces the two default sizes with current
            // values.
            fd->formatAttributes = x.attributes();
            if (x.hasAttribute("defaultRowHeight"))
                ws->setDefaultRowHeight(x.doubleAttribute("defaultRowHeight"));
            // Example: defaultColWidth 9.140625 gives 8.43 characters. Only without it is
            // baseColWidth used, as that many characters plus 0.38, so 8 gives 8.38.
            if (x.hasAttribute("defaultColWidth"))
                ws->setDefaultColumnWidth(fileWidthToChars(x.doubleAttribute("defaultColWidth")));
            else if (x.hasAttribute("baseColWidth"))
                ws->setDefaultColumnWidth(x.doubleAttribute("baseColWidth") + 0.38);
            x.skipCurrentElement();
        } else if (n == "cols") {
            qint64 columnsSet = 0;
            while (x.readNextStartElement()) {
                const int mn = x.intAttribute("min"), mx = x.intAttribute("max");
                // The total is summed in 64 bits before the range check, so huge min and max
                // values cannot overflow it.
                columnsSet += qint64(mx) - mn + 1;
                if (mn < 1 || mx < mn || mx > kMaxColumns)
                    damaged(file, QStringLiteral("%1：列的设置 min=\"%2\" max=\"%3\" 无效或超出最后一列 XFD（%4）")
                                      .arg(fd->partName, QString::fromUtf8(viewMid(x.rawAttribute("min"), 0, 32)),
                                           QString::fromUtf8(viewMid(x.rawAttribute("max"), 0, 32)))
                                      .arg(kMaxColumns));
                // Settings that overlap over and over would cost time for nothing.
                if (columnsSet > 4 * kMaxColumns)
                    damaged(file, QStringLiteral("%1：列的设置彼此重叠，共设置了多于 %2 列").arg(fd->partName).arg(4 * kMaxColumns));
                ColumnData cd;
                if (x.hasAttribute("width"))
                    cd.width = fileWidthToChars(x.doubleAttribute("width"));
                if (x.hasAttribute("style")) {
                    // A style that maps to 0 is not marked custom, so the writer writes no style
                    // for those columns.
                    cd.style = styleOf(attributeValue(x, "style", scratch));
                    cd.customStyle = cd.style != 0;
                }
                cd.hidden = x.boolAttribute("hidden");
                // Each column of the range gets its own copy, and a later overlapping entry
                // overwrites an earlier one's columns.
                for (int c = mn; c <= mx; ++c)
                    ws->columnMap()[c] = cd;
                x.skipCurrentElement();
            }
        } else if (n == "sheetData") {
            // One cell table a sheet: a second one would put its rows into
            // the first one's (the same cell twice).
            if (seenSheetData)
                damaged(file, QStringLiteral("%1：有第二个单元格表（sheetData）").arg(fd->partName));
            seenSheetData = true;
            int rowNo = 0;
            auto &rows = ws->rowMap();
            while (x.readNextStartElement()) {
                if (x.name() != "row") {
                    x.skipCurrentElement();
                    continue;
                }
                // A row without its number is the next one: no further than the last row.
                const int rr = x.hasAttribute("r") ? x.intAttribute("r") : rowNo + 1;
                // A row number outside 1..kMaxRows is refused. The message quotes the raw
                // attribute, cut to 32 bytes, or the number the row would have had.
                if (rr < 1 || rr > kMaxRows) {
                    const QString number = x.hasAttribute("r") ? QString::fromUtf8(viewMid(x.rawAttribute("r"), 0, 32)) : QString::number(qint64(rowNo) + 1);
                    damaged(file, QStringLiteral("%1：行号“%2”无效或超出最后一行 %3").arg(fd->partName, number).arg(kMaxRows));
                }
                // Rows must strictly increase, which also lets each one be appended at the end of
                // the row map.
                if (rr <= rowNo)
                    damaged(file, QStringLiteral("%1：第 %2 行排在第 %3 行之后（行须从上到下）").arg(fd->partName).arg(rr).arg(rowNo));
                rowNo = rr;
                RowData rd;
                if (x.hasAttribute("ht")) {
                    const double ht = x.doubleAttribute("ht");
                    // A height is kept only when marked custom or when it differs from the
                    // standard height by more than 0.01. A file that writes the default height on
                    // every row therefore does not make them all custom.
                    if (x.boolAttribute("customHeight") || std::fabs(ht - ws->standardHeight()) > 0.01)
                        rd.height = ht;
                }
                // The row's s counts only when customFormat is set.
                if (x.boolAttribute("customFormat")) {
                    rd.style = styleOf(attributeValue(x, "s", scratch));
                    rd.customStyle = true;
                }
                rd.hidden = x.boolAttribute("hidden");
                cellReader.readRow(rr, rd);
                // A row that is empty after reading is not stored. The hint at end() fits because
                // rows arrive in order.
                if (!rd.empty())
                    rows.emplace_hint(rows.end(), rr, std::move(rd));
            }
        } else if (n == "mergeCells") {
            while (x.readNextStartElement()) {
                Area a;
                if (x.name() == "mergeCell" && parseArea(x.attribute("ref"), a)) {
                    // A one-cell merge is dropped. The cell count is multiplied in 64 bits.
                    if (a.rows() * qint64(a.columns()) > 1)
                        ws->merges().append(a);
                    // Counted after each merge that is kept, so a part holding more than
                    // kMaxMerges areas stops the read.
                    if (ws->merges().size() > kMaxMerges)
                        beyondLimits(file, QStringLiteral("%1：合并区域多于 %2 个").arg(fd->partName).arg(kMaxMerges));
                }
                x.skipCurrentElement();
            }
        } else {
            // Kept as read (conditional formats, hyperlinks ...).
            fd->fragments.append({QString::fromUtf8(n), keptElement(x, keptElements, file, fd->partName)});
        }
    }
    checkScanner(x, file, fd->partName);
    // Array members are marked only once every row is in the map.
    markArrayMembers(ws);
}

// Declared here because readHeaderFooter and readPrintAreas use it before its definition.
QString xmlUnescape(const QString &t);

// <headerFooter>: the odd-page header and footer into their sections; its
// attributes and other children are kept as read.
void readHeaderFooter(const QString &raw, PageSetupData &ps)
{
    // Group 1 holds the headerFooter's attributes, and group 2 the slash of an empty element.
    static const QRegularExpression open(QStringLiteral("^\\s*<headerFooter\\b([^>]*?)(/?)>"));
    // Matches each oddHeader or oddFooter, with its text in group 2; an empty element gives an
    // empty text.
    static const QRegularExpression child(QStringLiteral("<(oddHeader|oddFooter)\\b[^>]*?(?:/>|>(.*?)</\\1>)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const auto m = open.match(raw);
    if (!m.hasMatch())
        return;
    ps.headerFooterAttributes = m.captured(1);
    // An empty headerFooter has nothing more to read.
    if (!m.captured(2).isEmpty())
        return;
    QString body = raw.mid(m.capturedEnd(0));
    const qsizetype end = body.lastIndexOf(QLatin1String("</headerFooter>"));
    // The body stops at the last closing tag; a body without one runs to the end.
    if (end >= 0)
        body.truncate(end);
    QString rest;
    qsizetype last = 0;
    auto it = child.globalMatch(body);
    while (it.hasNext()) {
        const auto c = it.next();
        const QString text = xmlUnescape(c.captured(2));
        if (c.captured(1) == u"oddHeader")
            splitHeaderFooter(text, ps.leftHeader, ps.centerHeader, ps.rightHeader);
        else
            splitHeaderFooter(text, ps.leftFooter, ps.centerFooter, ps.rightFooter);
        // Everything between the odd header and footer matches, such as even or first-page
        // headers, goes into rest in its order. The writer appends it after the two parts it
        // rebuilds.
        rest += body.mid(last, c.capturedStart(0) - last);
        last = c.capturedEnd(0);
    }
    rest += body.mid(last);
    ps.headerFooterOther = rest.trimmed();
}

// <pageMargins>, <pageSetup>, <headerFooter>, the page breaks and the
// fit-to-page flag of <sheetPr> into the sheet's page setup.
void readPageSetup(Worksheet *ws)
{
    auto &frags = ws->fileData->fragments;
    PageSetupData &ps = ws->pageSetupData();
    // Walked from the end, so removeAt does not shift the fragments still to be visited.
    for (qsizetype i = frags.size() - 1; i >= 0; --i) {
        const QString n = frags[i].first;
        if (n == u"headerFooter") {
            readHeaderFooter(frags[i].second, ps);
            frags.removeAt(i);
            continue;
        }
        if (n == u"rowBreaks" || n == u"colBreaks") {
            static const QRegularExpression brk(QStringLiteral("<brk\\b[^>]*\\bid=\"(\\d+)\""));
            auto &set = n == u"rowBreaks" ? ps.rowBreaks : ps.columnBreaks;
            const int limit = n == u"rowBreaks" ? kMaxRows : kMaxColumns;
            auto it = brk.globalMatch(frags[i].second);
            while (it.hasNext()) {
                const int id = it.next().captured(1).toInt();
                // Only ids 1..limit - 1 are kept, each stored one higher. Example: brk id="10" in
                // rowBreaks stores 11, and the writer writes 11 - 1 = 10 back.
                if (id >= 1 && id < limit)
                    set.insert(id + 1);   // the break follows row (column) id
            }
            frags.removeAt(i);
            continue;
        }
        if (n != u"pageMargins" && n != u"pageSetup")
            continue;
        QXmlStreamReader r(frags[i].second);
        r.setNamespaceProcessing(false);
        // An element that does not parse stays among the fragments and is written back as read.
        if (!r.readNextStartElement())
            continue;
        const auto attrs = r.attributes();
        // For pageSetup, any orientation value but landscape reads as portrait. A recognised
        // attribute with an out-of-range value is dropped, and every other attribute is kept in
        // order for the writer to append.
        for (const auto &a : attrs) {
            const QString k = a.qualifiedName().toString();
            bool ok = false;
            const double v = a.value().toDouble(&ok);
            // Margins are in inches. A value that is not a number, or that lies outside 0..49, is
            // ignored and the default stays.
            if (n == u"pageMargins") {
                if (!ok || v < 0 || v > 49)
                    continue;
                double *field = k == u"left" ? &ps.leftMargin : k == u"right" ? &ps.rightMargin : k == u"top" ? &ps.topMargin
                              : k == u"bottom" ? &ps.bottomMargin : k == u"header" ? &ps.headerMargin : k == u"footer" ? &ps.footerMargin : nullptr;
                // Stored in points. Example: 0.75 inch gives 54.
                if (field)
                    *field = v * 72;
            } else if (k == u"orientation")
                ps.orientation = a.value() == u"landscape" ? xlLandscape : xlPortrait;
            else if (k == u"paperSize" && ok && v >= 1 && v <= 118)
                ps.paperSize = int(v);
            else if (k == u"scale" && ok && v >= 10 && v <= 400)
                ps.zoom = int(v);
            else if (k == u"fitToWidth" && ok && v >= 0 && v <= 32767)
                ps.fitWide = int(v);
            else if (k == u"fitToHeight" && ok && v >= 0 && v <= 32767)
                ps.fitTall = int(v);
            else if (k != u"paperSize" && k != u"scale" && k != u"fitToWidth" && k != u"fitToHeight")
                ps.otherSetupAttributes.append({k, a.value().toString()});
        }
        // The element is removed, and the writer builds pageMargins and pageSetup again from the
        // page setup.
        frags.removeAt(i);
    }
    // Runs after the loop, so fit to page overrides any scale read from pageSetup; zoom 0 stands
    // for fit to page throughout this file.
    for (const auto &[n, raw] : frags)
        if (n == u"sheetPr" && raw.contains(QLatin1String("fitToPage=\"1\"")))
            ps.zoom = 0;
}

// The _xlnm.Print_Area names of the workbook into the sheets' page setup (taken out of the kept names).
void readPrintAreas(Workbook *book)
{
    // Group 1 is a definedName's attributes and group 2 its formula text; a self-closing name is
    // not matched.
    static const QRegularExpression re(QStringLiteral("<definedName\\b([^>]*)>(.*?)</definedName>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression idRe(QStringLiteral("\\blocalSheetId=\"(\\d+)\""));
    for (auto &[name, raw] : book->fileData->workbookFragments) {
        if (name != u"definedNames")
            continue;
        QString out;
        qsizetype last = 0;
        auto it = re.globalMatch(raw);
        while (it.hasNext()) {
            auto m = it.next();
            // Only print titles and print areas are taken; every other defined name stays in the
            // fragment untouched.
            const bool titles = m.captured(1).contains(QLatin1String("name=\"_xlnm.Print_Titles\""));
            if (!titles && !m.captured(1).contains(QLatin1String("name=\"_xlnm.Print_Area\"")))
                continue;
            auto id = idRe.match(m.captured(1));
            // localSheetId is 0-based and sheet() is 1-based. A name with no scope gets 0, which
            // the range check then skips.
            int index = id.hasMatch() ? id.captured(1).toInt() + 1 : 0;
            // A scope that names no sheet, or names a chart sheet, leaves the name kept as read.
            if (index < 1 || index > book->sheetsCount() || book->sheet(index)->isChartSheet())
                continue;
            Worksheet *ws = book->sheet(index);
            if (titles) {
                // Whole rows ($1:$2) and whole columns ($A:$B), in either order.
                static const QRegularExpression rowsRe(QStringLiteral("^\\$?(\\d+):\\$?(\\d+)$"));
                static const QRegularExpression colsRe(QStringLiteral("^\\$?([A-Za-z]{1,3}):\\$?([A-Za-z]{1,3})$"));
                PageSetupData &ps = ws->pageSetupData();
                bool taken = false;
                for (const QString &piece : xmlUnescape(m.captured(2)).split(',')) {
                    // The sheet prefix, meaning everything up to the last '!', is dropped, so the
                    // page setup holds the reference alone.
                    const QString a = piece.mid(piece.lastIndexOf('!') + 1).trimmed();
                    // Row titles need a first row of at least 1 and a last row within the sheet,
                    // and are stored with dollar signs. Example: Sheet1!$1:$2 gives $1:$2.
                    if (auto r = rowsRe.match(a); r.hasMatch() && r.captured(1).toInt() >= 1 && r.captured(2).toInt() <= kMaxRows) {
                        ps.printTitleRows = QStringLiteral("$%1:$%2").arg(r.captured(1).toInt()).arg(r.captured(2).toInt());
                        taken = true;
                    } else if (auto c = colsRe.match(a); c.hasMatch()) {
                        // Column letters are upper-cased. Example: a:b gives $A:$B.
                        ps.printTitleColumns = QStringLiteral("$%1:$%2").arg(c.captured(1).toUpper(), c.captured(2).toUpper());
                        taken = true;
                    }
                }
                // Only a name from which a title was taken is cut out of the fragment; the writer
                // writes it again from the page setup.
                if (taken) {
                    out += raw.mid(last, m.capturedStart(0) - last);
                    last = m.capturedEnd(0);
                }
                continue;
            }
            QStringList areas;
            for (const QString &piece : xmlUnescape(m.captured(2)).split(',')) {
                QString a = piece.mid(piece.lastIndexOf('!') + 1).trimmed();
                Area ar;
                // Dollar signs are removed before parsing, so absolute and relative forms read
                // alike, and pieces that are not areas are dropped.
                if (!parseArea(QString(a).remove('$'), ar))
                    continue;
                // Stored in the form Range::address gives, so the setup holds one canonical text.
                areas.append(Range(ws, ar).address());
            }
            // A print area none of whose pieces parse stays in the fragment as read.
            if (areas.isEmpty())
                continue;
            ws->pageSetupData().printArea = areas.join(',');
            out += raw.mid(last, m.capturedStart(0) - last);
            last = m.capturedEnd(0);
        }
        out += raw.mid(last);
        // When no name was taken, last stays 0 and out is the whole fragment again.
        raw = out;
    }
}

// Text of XML character data: entities and numeric character references decoded.
QString xmlUnescape(const QString &t)
{
    // A text without '&' is returned as it is.
    if (!t.contains('&'))
        return t;
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != '&') {
            out += t[i];
            continue;
        }
        qsizetype semi = t.indexOf(';', i);
        // An '&' with no later ';' is copied together with the rest of the text.
        if (semi < 0) {
            out += t.mid(i);
            break;
        }
        QStringView ent = QStringView(t).mid(i + 1, semi - i - 1);
        // The five predefined entities and numeric references, in decimal or hex, are decoded. An
        // unknown entity name is kept as written, with its '&' and ';'.
        if (ent == u"amp") out += '&';
        else if (ent == u"lt") out += '<';
        else if (ent == u"gt") out += '>';
        else if (ent == u"quot") out += '"';
        else if (ent == u"apos") out += '\'';
        else if (ent.startsWith(u"#x") || ent.startsWith(u"#X")) out += QChar(char16_t(ent.mid(2).toUInt(nullptr, 16)));
        else if (ent.startsWith(u"#")) out += QChar(char16_t(ent.mid(1).toUInt()));
        else out += t.mid(i, semi - i + 1);
        // The loop's increment then moves past the ';'.
        i = semi;
    }
    return out;
}

QString xmlEscape(QString t)
{
    // '&' is replaced first, so the ampersands of the later replacements are not escaped again.
    // Quotes are left alone, so the result is meant for element text, not attribute values.
    return t.replace('&', QLatin1String("&amp;")).replace('<', QLatin1String("&lt;")).replace('>', QLatin1String("&gt;"));
}

} // namespace

// ---------------------------------------------------------------- reading

void readXlsx(Workbook *book, const QString &fileName)
{
    QFile f(fileName);
    // A missing file and an unreadable one each get their own message, before any content is
    // looked at.
    if (!f.exists())
        throw VbError(1004, QStringLiteral("找不到“%1”。请检查文件名的拼写，并检查文件位置是否正确。").arg(fileName));
    if (!f.open(QIODevice::ReadOnly))
        throw VbError(1004, QStringLiteral("无法打开“%1”：没有读取它的权限或它正被使用。").arg(fileName));
    // Only the first eight bytes are read to tell the kind of file, and the file is closed again
    // before libzip opens it by name.
    QByteArray magic = f.read(8);
    f.close();
    // A file with this signature is refused with advice on converting it, instead of being called
    // damaged.
    if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw VbError(1004, QStringLiteral("“%1”是旧版的二进制工作簿(Excel 97-2003)，不能直接打开。请在电子表格程序中将它另存为 Excel 工作簿(.xlsx)格式后再试。")
                                .arg(QFileInfo(fileName).fileName()));
    // A file starting with neither of the two zip prefixes checked here is not a package at all.
    if (!magic.startsWith("PK\x03\x04") && !magic.startsWith("PK\x05\x06"))
        damaged(fileName);
    ZipReader zr;
    int err = 0;
    // ZIP_CHECKCONS asks libzip to run its consistency checks on open, so an inconsistent archive
    // fails here and not later.
    zr.za = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!zr.za)
        damaged(fileName, QStringLiteral("zip"));
    zip_int64_t n = zip_get_num_entries(zr.za, 0);
    // A negative count is a libzip error, and the same limit message covers it.
    if (n < 0 || n > kMaxPackageEntries)
        beyondLimits(fileName, QStringLiteral("压缩包的条目多于 %1 个").arg(kMaxPackageEntries));
    auto fd = std::make_shared<WorkbookFileData>();
    // Every part's size is checked before anything is inflated. The parts the
    // engine reads itself (the workbook, styles, strings, sheets) are inflated
    // when they are read and let go after; the others are kept as read.
    struct Entry {
        zip_uint64_t index, size;
    };
    QHash<QString, Entry> package;
    qint64 total = 0, xmlTotal = 0;
    // Every entry's size is checked from its directory record before any entry is inflated, so a
    // package over the limits is refused before anything is decompressed.
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zr.za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            damaged(fileName, QStringLiteral("zip"));
        QString name = QString::fromUtf8(st.name);
        // Directory entries carry no content and are skipped.
        if (name.endsWith('/'))
            continue;
        if (climbsOut(name))
            continue; // not a part of the package: never kept, never written back
        // A size libzip cannot report is refused in the same way as one that is too large.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(kMaxPartBytes))
            beyondLimits(fileName, QStringLiteral("%1 解压后超过 %2 MB").arg(name).arg(kMaxPartBytes >> 20));
        total += qint64(st.size);
        if (total > kMaxPackageBytes)
            beyondLimits(fileName, QStringLiteral("解压后的内容超过 %1 MB（读到 %2 时）").arg(kMaxPackageBytes >> 20).arg(name));
        // XML parts also count toward their own smaller total; other parts count only toward the
        // package total.
        if (isXmlPartName(name) && (xmlTotal += qint64(st.size)) > kMaxXmlBytes)
            beyondLimits(fileName, QStringLiteral("解压后的 XML 内容超过 %1 MB（读到 %2 时）").arg(kMaxXmlBytes >> 20).arg(name));
        package.insert(name, Entry{zip_uint64_t(i), st.size});
    }
    // Part names are looked up exactly as stored in the package, case included.
    auto has = [&](const QString &name) { return package.contains(name); };
    // A part's bytes. An XML part must be UTF-8 throughout (a part in UTF-16
    // is left to its reader); the parts the engine reads are checked against
    // its limits (check) while they are inflated, so that a part holding far
    // too much is refused before it is all in memory.
    auto inflate = [&](const QString &name, XmlPartCheck *check = nullptr) -> QByteArray {
        const auto it = package.constFind(name);
        if (it == package.constEnd())
            return QByteArray();
        // An entry that fails to open marks the file damaged, naming the part.
        zip_file_t *zf = zip_fopen_index(zr.za, it->index, 0);
        if (!zf)
            damaged(fileName, name);
        const bool xml = isXmlPartName(name);
        XmlPartCheck encodingOnly;
        // An XML part without a check of its own still gets one that checks only the encoding.
        if (!check && xml)
            check = &encodingOnly;
        QByteArray data;
        data.resize(qsizetype(it->size));
        zip_int64_t got = 0;
        while (got < zip_int64_t(it->size)) {
            // Read in chunks of at most 1 MiB, so the check can stop a part early.
            const zip_uint64_t chunk = std::min<zip_uint64_t>(it->size - zip_uint64_t(got), 1 << 20);
            zip_int64_t k = zip_fread(zf, data.data() + got, chunk);
            if (k <= 0)
                break;
            got += k;
            // A part starting with a UTF-16 byte-order mark drops its check, since the check reads
            // UTF-8.
            if (got >= 2 && (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")))
                check = nullptr;
            // The check is given everything read so far, along with a flag for the last chunk.
            if (check && !check->feed(data.constData(), qsizetype(got), got == zip_int64_t(it->size))) {
                zip_fclose(zf);
                // Each kind of failure has its own message. Every branch throws, so control never
                // falls through to the next case.
                switch (check->failure()) {
                case XmlPartCheck::Encoding:
                    damaged(fileName, name + QStringLiteral("：") + check->encodingError());
                case XmlPartCheck::Run:
                    damaged(fileName, QStringLiteral("%1 中有一段文字超过单元格的上限 %2 个字符").arg(name).arg(kMaxCellChars));
                default:
                    beyondLimits(fileName, check->failedLimit()->message);
                }
            }
        }
        char extra;
        // One more byte is asked for, so an entry that yields more than its recorded size, or
        // fewer bytes, marks the file damaged.
        zip_int64_t more = zip_fread(zf, &extra, 1);
        zip_fclose(zf);
        if (got != zip_int64_t(it->size) || more != 0)
            damaged(fileName, name);
        return data;
    };
    // The checks of the parts that hold cells and texts: no run of text or
    // markup longer than a cell's text could be written (kMaxCellChars
    // characters, each at most 10 bytes as a character reference).
    auto cellPartCheck = [](std::vector<XmlPartCheck::Limit> limits) {
        XmlPartCheck c;
        // Ten bytes per character is the longest allowed for one character written as a character
        // reference, so a longer run could not come from a cell's text.
        c.maxRun = qint64(kMaxCellChars) * 10;
        c.limits = std::move(limits);
        return c;
    };
    // Content types.
    if (!has(QStringLiteral("[Content_Types].xml")))
        damaged(fileName, QStringLiteral("[Content_Types].xml"));
    {
        const QString part = QStringLiteral("[Content_Types].xml");
        const QByteArray types = inflate(part);
        XmlScanner x(types);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.depth() == 1) {
                if (x.name() != "Types")
                    damaged(fileName, QStringLiteral("%1：根元素不是 Types").arg(part));
                continue;
            }
            if (x.depth() != 2)
                continue;
            // Extensions are stored in lower case. Override part names lose their leading slash to
            // match part names as stored.
            if (x.name() == "Default")
                fd->defaultTypes.insert(x.attribute("Extension").toLower(), x.attribute("ContentType"));
            else if (x.name() == "Override")
                fd->overrideTypes.insert(x.attribute("PartName").mid(1), x.attribute("ContentType"));
            // A type for each entry of the package and a few defaults at most.
            if (fd->defaultTypes.size() + fd->overrideTypes.size() > 2 * kMaxPackageEntries)
                beyondLimits(fileName, QStringLiteral("%1：内容类型多于 %2 个").arg(part).arg(2 * kMaxPackageEntries));
        }
        checkScanner(x, fileName, part);
    }
    // The workbook part.
    QString wbPart;
    // If the root lists several officeDocument relationships, the last one wins.
    for (const PackageRelationship &rel : readRels(inflate(QStringLiteral("_rels/.rels")), fileName, QStringLiteral("_rels/.rels")))
        if (rel.type == kRelOfficeDoc)
            wbPart = resolvePart(QString(), rel.target);
    // A package without a workbook part is not a workbook.
    if (wbPart.isEmpty() || !has(wbPart))
        damaged(fileName, QStringLiteral("找不到工作簿部件"));
    fd->workbookPartName = wbPart;
    const QString wbDir = dirOf(wbPart);
    fd->workbookRels = readRels(inflate(relsNameOf(wbPart)), fileName, relsNameOf(wbPart));
    QHash<QString, PackageRelationship> relById;
    // Styles and shared strings are found by relationship type, and their targets are resolved
    // against the workbook's directory.
    for (const PackageRelationship &rel : fd->workbookRels) {
        relById.insert(rel.id, rel);
        if (rel.type == kRelStyles)
            fd->stylesPartName = resolvePart(wbDir, rel.target);
        else if (rel.type == kRelStrings)
            fd->sharedStringsPartName = resolvePart(wbDir, rel.target);
    }
    // Attached before any sheet is made; readPrintAreas later reaches the file data through the
    // book.
    book->fileData = fd;

    // workbook.xml
    struct SheetEntry { QString name, state, relId; int sheetId; };
    QList<SheetEntry> entries;
    int activeTab = 0;
    {
        // A prefixed main namespace is taken off first, so the element names below are found.
        const QByteArray data = withMainNamespaceUnprefixed(inflate(wbPart));
        XmlScanner x(data);
        qint64 keptElements = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.depth() == 1) {
                fd->workbookRootTag = keptRootTag(x, "workbook", fileName, wbPart);
                continue;
            }
            if (x.name() == "sheets") {
                while (x.readNextStartElement()) {
                    // Each sheet's name, state and relationship id are collected; the sheets are
                    // made only after the workbook part has been read.
                    if (x.name() == "sheet")
                        entries.append({x.attribute("name"), x.attribute("state"), x.attribute("id"), x.intAttribute("sheetId")});
                    x.skipCurrentElement();
                    if (entries.size() > kMaxSheets)
                        beyondLimits(fileName, QStringLiteral("工作表多于 %1 个").arg(kMaxSheets));
                }
            } else if (x.name() == "bookViews") {
                bool first = true;
                while (x.readNextStartElement()) {
                    // Only the first workbookView is read. activeTab and firstSheet are dropped
                    // from its kept attributes because the writer sets activeTab itself.
                    if (x.name() == "workbookView" && first) {
                        fd->bookViewAttributes = x.attributes({"activeTab", "firstSheet"});
                        activeTab = x.intAttribute("activeTab");
                        first = false;
                    }
                    x.skipCurrentElement();
                }
            } else {
                // Kept as read (defined names, calculation settings ...), bounded like a sheet's.
                const QString name = QString::fromUtf8(x.name());
                // Every other child, definedNames and calcPr among them, is kept raw under its
                // name for the writer and for the rewriters of print areas and names.
                fd->workbookFragments.append({name, keptElement(x, keptElements, fileName, wbPart)});
            }
        }
        checkScanner(x, fileName, wbPart);
    }
    if (entries.isEmpty())
        damaged(fileName, QStringLiteral("工作簿中没有工作表"));
    // The parts kept as read, inflated now; those the engine reads and writes
    // itself are read one at a time below.
    QSet<QString> ownParts{QStringLiteral("[Content_Types].xml"), wbPart, relsNameOf(wbPart), fd->stylesPartName,
                           fd->sharedStringsPartName};
    // The calculation chain joins the parts the engine handles itself, so it is not kept, and the
    // writer also drops its relationship.
    for (const PackageRelationship &rel : fd->workbookRels)
        if (rel.type == kRelCalcChain)
            ownParts.insert(resolvePart(wbDir, rel.target));
    for (const SheetEntry &e : entries) {
        const PackageRelationship rel = relById.value(e.relId);
        // Only worksheet parts are the engine's own; chart sheet parts stay among the kept parts.
        if (rel.type == kRelWorksheet)
            ownParts.insert(resolvePart(wbDir, rel.target));
    }
    // The kept parts are all in memory while the workbook is open: a package
    // may not inflate to far more than it holds (pictures and the like
    // inflate to about their size; a few megabytes of zeros to hundreds).
    qint64 kept = 0;
    // Summed from the directory sizes, before anything is inflated.
    for (auto it = package.constBegin(); it != package.constEnd(); ++it)
        if (!ownParts.contains(it.key()))
            kept += qint64(it->size);
    // The limit grows with the file's size on disk and is capped at the package limit.
    const qint64 keptLimit = std::min(kMaxPackageBytes, kKeptBytesBase + kKeptBytesPerByte * QFileInfo(fileName).size());
    if (kept > keptLimit)
        beyondLimits(fileName, QStringLiteral("图片等保留的部件解压后共 %1 MB，超过这个文件的上限 %2 MB（%3 MB 加文件大小的 %4 倍）")
                              .arg(kept >> 20)
                              .arg(keptLimit >> 20)
                              .arg(kKeptBytesBase >> 20)
                              .arg(kKeptBytesPerByte));
    // Kept parts are inflated now, with only the encoding check.
    for (auto it = package.constBegin(); it != package.constEnd(); ++it)
        if (!ownParts.contains(it.key()))
            fd->parts.insert(it.key(), inflate(it.key()));
    std::vector<quint32> styleMap;
    if (has(fd->stylesPartName)) {
        // Each list of formats holds at most kMaxStyles; a format's parts stand
        // in two lists at most (the formats, the differential formats).
        XmlPartCheck check;
        const QString tooMany = QStringLiteral("styles.xml：格式多于 %1 个").arg(kMaxStyles);
        // Each record kind may appear up to twice kMaxStyles times, and the check enforces this
        // while inflating, before readStyles counts each list on its own.
        for (const char *element : {"xf", "font", "fill", "border", "numFmt", "dxf"})
            check.limits.push_back({element, 2 * qint64(kMaxStyles), tooMany});
        // Styles are read before any sheet, because every cell's s attribute is translated through
        // styleMap.
        styleMap = readStyles(book, *fd, withMainNamespaceUnprefixed(inflate(fd->stylesPartName, &check)), fileName);
    }
    SharedStringTable strings;
    if (has(fd->sharedStringsPartName)) {
        const QString part = fd->sharedStringsPartName;
        XmlPartCheck check = cellPartCheck({{"si", kMaxStrings, QStringLiteral("%1：字符串多于 %2 个").arg(part).arg(kMaxStrings)}});
        const QByteArray data = withMainNamespaceUnprefixed(inflate(part, &check));
        // The count the check took while inflating sizes the table.
        strings = readSharedStrings(*fd, data, check.limits[0].count, fileName, part);
    }
    // The shared strings move into the pool, which outlives every sheet read below.
    TextPool texts(std::move(strings));
    // Both budgets cover the whole book, so each sheet reads against what the sheets before it
    // left.
    qint64 cellBudget = kMaxCells, rowBudget = kMaxWorkbookRows;
    FormulaBudget formulaBudget;
    QSet<QString> usedMedia;
    for (const SheetEntry &e : entries) {
        auto rel = relById.value(e.relId);
        QString part = resolvePart(wbDir, rel.target);
        bool chart = rel.type != kRelWorksheet;
        // An empty or repeated sheet name marks the file damaged.
        if (e.name.isEmpty() || book->findSheet(e.name))
            damaged(fileName, QStringLiteral("工作表名称“%1”为空或重复").arg(e.name));
        auto *ws = new Worksheet(book, e.name, chart ? Worksheet::Type::Chart : Worksheet::Type::Worksheet);
        // Sheets are added before their parts are read, in the order the workbook part lists them.
        book->insertSheet(book->sheetsCount(), ws);
        ws->fileData = std::make_shared<SheetFileData>();
        ws->fileData->partName = part;
        ws->fileData->relId = e.relId;
        ws->fileData->sheetId = e.sheetId;
        if (e.state == "hidden")
            ws->setVisibleState(xlSheetHidden);
        else if (e.state == "veryHidden")
            ws->setVisibleState(xlSheetVeryHidden);
        // A chart sheet gets its file data only; its part stays among the kept parts.
        if (chart)
            continue;
        if (!has(part))
            damaged(fileName, part);
        // The cell and row limits passed are what the book has left, so a sheet is stopped while
        // inflating once the book as a whole is too big.
        XmlPartCheck check = cellPartCheck({
            {"c", cellBudget, QStringLiteral("工作簿的单元格多于 %1 个（读到 %2 时）").arg(kMaxCells).arg(part)},
            {"row", rowBudget, QStringLiteral("工作簿的行多于 %1 个（读到 %2 时）").arg(kMaxWorkbookRows).arg(part)},
            {"mergeCell", kMaxMerges, QStringLiteral("%1：合并区域多于 %2 个").arg(part).arg(kMaxMerges)},
        });
        readSheet(ws, withMainNamespaceUnprefixed(inflate(part, &check)), texts, styleMap, fileName, cellBudget, formulaBudget);
        // The rows the check counted in this part come off the book's row budget; readRow takes
        // cells off the cell budget as it reads.
        rowBudget -= check.limits[1].count;
        // The drawing reader adds to usedMedia every media part that a modelled picture uses.
        readSheetDrawing(ws, *fd, fileName, usedMedia);
        readPageSetup(ws);
    }
    // Runs after every sheet exists, since localSheetId names a sheet by its position.
    readPrintAreas(book);
    // Every formula is calculated when first read, as a spreadsheet
    // recalculates a book whose formulas read the clock on opening.
    if (formulaBudget.readsClock)
        book->touch();
    // Media of the modelled pictures are written again with them; media that kept
    // parts still name stay.
    for (const QString &media : usedMedia) {
        // A media part stays when a kept drawing relationship targets it.
        bool named = false;
        for (Worksheet *s : book->sheets())
            if (s->fileData)
                for (const PackageRelationship &k : s->fileData->drawingKeptRels)
                    named = named || k.target == media;
        const QString file = media.mid(media.lastIndexOf('/') + 1);
        // It also stays when any kept relationships part contains its file name, matched as a
        // plain substring.
        for (auto it = fd->parts.constBegin(); it != fd->parts.constEnd() && !named; ++it)
            if (it.key().endsWith(QLatin1String(".rels")) && it.value().contains(file.toUtf8()))
                named = true;
        // Otherwise it is dropped from the kept parts, and the writer writes it again along with
        // its picture.
        if (!named)
            fd->parts.remove(media);
    }
    // activeTab is 0-based and sheet() is 1-based. A hidden or out-of-range active tab gives the
    // first visible sheet instead.
    if (activeTab >= 0 && activeTab < book->sheetsCount() && book->sheet(activeTab + 1)->visible() == xlSheetVisible)
        book->setActiveSheet(book->sheet(activeTab + 1));
    else
        for (Worksheet *s : book->sheets())
            if (s->visible() == xlSheetVisible) {
                book->setActiveSheet(s);
                break;
            }
}

// ---------------------------------------------------------------- writing

namespace {

// Builds XML into one byte array. raw appends as given, while text and the attribute methods
// escape values.
class Xml {
public:
    QByteArray out;
    void raw(const char *s) { out.append(s); }
    void raw(const QByteArray &s) { out.append(s); }
    void raw(const QString &s) { out.append(s.toUtf8()); }
    void text(const QString &s)
    {
        // Escapes work on the UTF-8 bytes. Every byte of a multi-byte sequence is 0x80 or above,
        // so those bytes pass through unchanged.
        QByteArray u = s.toUtf8();
        for (char c : u) {
            switch (c) {
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '&': out.append("&amp;"); break;
            case '"': out.append("&quot;"); break;
            // A carriage return is written as a character reference so it survives the reader's
            // line-end normalisation.
            case '\r': out.append("&#13;"); break;
            default:
                // Other control bytes are written as _xHHHH_ escapes, while newline and tab stay
                // as they are. Example: byte 0x01 becomes _x0001_.
                if (uchar(c) < 0x20 && c != '\n' && c != '\t') {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "_x%04X_", unsigned(uchar(c)));
                    out.append(buf);
                } else
                    out.append(c);
            }
        }
    }
    // A cell's text: as text(), and an underscore that would start an
    // escape `_xHHHH_` written `_x005F_`, so the text reads back as it is.
    void cellText(const QString &s)
    {
        if (!s.contains(QLatin1String("_x"))) {
            text(s);
            return;
        }
        // Only an underscore followed by x, four hex digits and an underscore is changed. Example:
        // _x0041_ is written _x005F_x0041_, which decodeXEscapes reads back as _x0041_.
        static const QRegularExpression escapeLike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
        text(QString(s).replace(escapeLike, QStringLiteral("_x005F_")));
    }
    void attr(const char *name, const QString &v)
    {
        out.append(' ');
        out.append(name);
        out.append("=\"");
        text(v);
        out.append('"');
    }
    void attr(const char *name, qint64 v)
    {
        out.append(' ');
        out.append(name);
        out.append("=\"");
        out.append(QByteArray::number(v));
        out.append('"');
    }
    void attrD(const char *name, double v)
    {
        out.append(' ');
        out.append(name);
        out.append("=\"");
        // Fifteen significant digits, in g form.
        out.append(QByteArray::number(v, 'g', 15));
        out.append('"');
    }
    void attrs(const XmlAttributes &list)
    {
        // Values are escaped, but names are written as stored, so they must already be valid XML
        // names.
        for (const auto &[k, v] : list) {
            out.append(' ');
            out.append(k.toUtf8());
            out.append("=\"");
            text(v);
            out.append('"');
        }
    }
};

QByteArray numberBytes(double v)
{
    // A whole number below 1e15 in magnitude is written without a decimal point or exponent; -0 is
    // written as 0.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QByteArray::number(qint64(v));
    QByteArray s = QByteArray::number(v, 'g', 17);
    // The shortest text that reads back to the same double.
    for (int p = 15; p <= 17; ++p) {
        QByteArray t = QByteArray::number(v, 'g', p);
        if (t.toDouble() == v)
            return t;
    }
    return s;
}

void writeColor(Xml &x, const char *tag, const XlColor &c, bool autoAsIndexed)
{
    switch (c.kind) {
    case XlColor::Auto:
        // An automatic colour is left out, or written as indexed 64 where the element needs a
        // colour. The reader maps indexed 64 back to automatic.
        if (autoAsIndexed) {
            x.raw("<");
            x.raw(tag);
            x.raw(" indexed=\"64\"/>");
        }
        return;
    case XlColor::Indexed:
        x.raw("<");
        x.raw(tag);
        x.attr("indexed", qint64(c.value));
        break;
    case XlColor::Rgb: {
        x.raw("<");
        x.raw(tag);
        // Eight upper-case hex digits, alpha included, matching the opaque alpha the reader adds
        // to shorter values.
        x.attr("rgb", QStringLiteral("%1").arg(c.value, 8, 16, QChar('0')).toUpper());
        break;
    }
    case XlColor::Theme:
        x.raw("<");
        x.raw(tag);
        x.attr("theme", qint64(c.value));
        break;
    }
    // Only reached for non-automatic colours, so a tint on an automatic colour is not written.
    if (c.tint != 0)
        x.attrD("tint", c.tint);
    x.raw("/>");
}

template <typename T>
int internVec(std::vector<T> &v, QHash<QByteArray, int> &idx, const QByteArray &key, const T &value)
{
    // The key is the record's XML, so identical records share one index and the first keeps its
    // place.
    auto it = idx.constFind(key);
    if (it != idx.constEnd())
        return it.value();
    int i = int(v.size());
    v.push_back(value);
    idx.insert(key, i);
    return i;
}

QByteArray stylesXml(Workbook *book, const WorkbookFileData *fd, const std::vector<quint32> &used)
{
    const StyleTable &table = book->styles();
    std::vector<QByteArray> fonts, fills, borders;
    QHash<QByteArray, int> fontIdx, fillIdx, borderIdx;
    QMap<QString, int> customFmts;
    // The two fills every file starts with.
    internVec(fills, fillIdx, "<fill><patternFill patternType=\"none\"/></fill>", QByteArray("<fill><patternFill patternType=\"none\"/></fill>"));
    internVec(fills, fillIdx, "<fill><patternFill patternType=\"gray125\"/></fill>", QByteArray("<fill><patternFill patternType=\"gray125\"/></fill>"));
    QHash<QString, int> builtinIds;
    // QMap iterates ids in ascending order, so each text maps back to its lowest id.
    for (auto it = builtinFormats().begin(); it != builtinFormats().end(); ++it)
        if (!builtinIds.contains(it.value()))
            builtinIds.insert(it.value(), it.key());
    auto formatId = [&](const QString &format) {
        // A text equal to a built-in's uses the built-in id, and no numFmt is written for it.
        if (builtinIds.contains(format))
            return builtinIds.value(format);
        int id = customFmts.value(format, 0);
        if (!id) {
            // Custom formats get ids from 164 up, in order of first use. Example: the first custom
            // text gets 164 and the next new one 165.
            id = 164 + int(customFmts.size());
            customFmts.insert(format, id);
        }
        return id;
    };
    auto fragmentText = [&](const char *name) -> QString {
        // Without file data, every fragment is empty.
        if (fd)
            for (const auto &[n, raw] : fd->stylesFragments)
                if (n == QLatin1String(name))
                    return raw;
        return QString();
    };
    // The records of a format: its font, fill and border, each written once.
    auto fontIdOf = [&](const CellStyle &s) {
        Xml f;
        f.raw("<font>");
        if (s.bold)
            f.raw("<b/>");
        if (s.italic)
            f.raw("<i/>");
        if (s.strike)
            f.raw("<strike/>");
        if (s.underline) {
            static const char *u[] = {"", "single", "double", "singleAccounting", "doubleAccounting"};
            // Underline 1 is written as a bare u element, and values past 4 are clamped to 4.
            f.raw(s.underline == 1 ? QByteArray("<u/>") : QByteArray("<u val=\"") + u[std::min<int>(s.underline, 4)] + "\"/>");
        }
        f.raw("<sz");
        f.attrD("val", s.fontSize);
        f.raw("/>");
        writeColor(f, "color", s.fontColor, false);
        f.raw("<name");
        // A style with no font name is written with a fixed default name.
        f.attr("val", s.fontName.isEmpty() ? QStringLiteral("宋体") : s.fontName);
        f.raw("/>");
        if (s.fontFamily) {
            f.raw("<family");
            f.attr("val", s.fontFamily);
            f.raw("/>");
        }
        // A charset below 0 means none was read or set, so no charset element is written.
        if (s.fontCharset >= 0) {
            f.raw("<charset");
            f.attr("val", s.fontCharset);
            f.raw("/>");
        }
        if (!s.fontScheme.isEmpty()) {
            f.raw("<scheme");
            f.attr("val", s.fontScheme);
            f.raw("/>");
        }
        f.raw("</font>");
        return internVec(fonts, fontIdx, f.out, f.out);
    };
    auto fillIdOf = [&](const CellStyle &s) {
        Xml fl;
        fl.raw("<fill><patternFill");
        // An empty pattern is written as none, without colours.
        fl.attr("patternType", s.pattern.isEmpty() ? QStringLiteral("none") : s.pattern);
        if (s.pattern.isEmpty())
            fl.raw("/>");
        else {
            fl.raw(">");
            writeColor(fl, "fgColor", s.fillFg, false);
            // An automatic background is written as indexed 64, while an automatic foreground is
            // left out.
            writeColor(fl, "bgColor", s.fillBg, true);
            fl.raw("</patternFill>");
        }
        fl.raw("</fill>");
        return internVec(fills, fillIdx, fl.out, fl.out);
    };
    auto borderIdOf = [&](const CellStyle &s) {
        Xml b;
        b.raw("<border");
        if (s.diagonalUp)
            b.raw(" diagonalUp=\"1\"");
        if (s.diagonalDown)
            b.raw(" diagonalDown=\"1\"");
        b.raw(">");
        auto side = [&](const char *tag, const BorderSide &sd) {
            // A side without a line is written as an empty element, so every border lists all five
            // sides.
            if (sd.line == BorderLine::None) {
                b.raw("<");
                b.raw(tag);
                b.raw("/>");
                return;
            }
            b.raw("<");
            b.raw(tag);
            b.raw(" style=\"");
            b.raw(borderLineName(sd.line));
            b.raw("\">");
            writeColor(b, "color", sd.color, true);
            b.raw("</");
            b.raw(tag);
            b.raw(">");
        };
        side("left", s.left);
        side("right", s.right);
        side("top", s.top);
        side("bottom", s.bottom);
        side("diagonal", s.diagonal);
        b.raw("</border>");
        return internVec(borders, borderIdx, b.out, b.out);
    };
    // The named styles: the file's formats (or Normal alone), then an entry
    // for each built-in style the cells use that the file does not have yet.
    // A file's format is written with the ids of the records this save
    // writes (the file's own lists are not written again); one the engine
    // adds names the first font, fill and border and its number format.
    struct StyleXfOut {
        const NamedStyleFormat *fromFile = nullptr;
        int numFmtId = 0;                       // of an added one
    };
    std::vector<StyleXfOut> styleXfs;
    QString cellStylesText = fragmentText("cellStyles");
    // The file's named-style formats are reused only when both those formats and the cellStyles
    // list exist. Otherwise a single Normal entry, with its cellStyle, takes their place.
    if (fd && !fd->namedStyleFormats.empty() && !cellStylesText.isEmpty()) {
        for (const NamedStyleFormat &f : fd->namedStyleFormats)
            styleXfs.push_back({&f, 0});
    } else {
        styleXfs.push_back({});
        cellStylesText = QStringLiteral("<cellStyles><cellStyle name=\"常规\" xfId=\"0\" builtinId=\"0\"/></cellStyles>");
    }
    // Cell styles that name a format the file does not have are left out.
    std::vector<FragmentChild> cellStyles;
    for (FragmentChild &c : fragmentChildren(cellStylesText)) {
        bool ok = false;
        const int xfId = c.attributes.value(QLatin1String("xfId")).toInt(&ok);
        // A cellStyle whose xfId is not a number, or names no format written, is dropped.
        if (ok && xfId >= 0 && size_t(xfId) < styleXfs.size())
            cellStyles.push_back(std::move(c));
    }
    QHash<QString, int> namedXfId;
    // For each built-in named style the cells use, its xfId is taken from the file's cellStyle
    // with that builtinId. When no such cellStyle exists, a new format and cellStyle are added.
    for (quint32 i : used) {
        const QString &named = table.at(i).namedStyle;
        if (named.isEmpty() || namedXfId.contains(named))
            continue;
        for (const NamedStyleDef &d : kNamedStyles) {
            if (named != QLatin1String(d.name))
                continue;
            for (const FragmentChild &c : cellStyles)
                if (c.attributes.value(QLatin1String("builtinId")) == QString::number(d.builtinId))
                    namedXfId.insert(named, c.attributes.value(QLatin1String("xfId")).toInt());
            if (namedXfId.contains(named))
                break;
            // The new entry's index is the size of the list before the push.
            const int xfId = int(styleXfs.size());
            // The number format of the added entry: 0% for Percent, and the engine's comma and
            // currency formats for the other two.
            const QString format = named == QLatin1String("Percent") ? QStringLiteral("0%")
                : named == QLatin1String("Comma")                    ? commaStyleFormat()
                                                                     : currencyStyleFormat();
            styleXfs.push_back({nullptr, formatId(format)});
            FragmentChild c;
            // The cellStyle is written with the name a file of this locale carries, not the
            // English name.
            c.raw = QStringLiteral("<cellStyle name=\"%1\" xfId=\"%2\" builtinId=\"%3\"/>")
                        .arg(QString::fromUtf8(d.fileName))
                        .arg(xfId)
                        .arg(d.builtinId);
            cellStyles.push_back(c);
            namedXfId.insert(named, xfId);
        }
    }
    Xml xfs;
    // Written in the order of used, so each entry's position is the style's remapped index.
    for (quint32 i : used) {
        const CellStyle &s = table.at(i);
        const int fontId = fontIdOf(s);
        const int fillId = fillIdOf(s);
        const int borderId = borderIdOf(s);
        const int numFmtId = formatId(s.numberFormat);
        xfs.raw("<xf");
        xfs.attr("numFmtId", numFmtId);
        xfs.attr("fontId", fontId);
        xfs.attr("fillId", fillId);
        xfs.attr("borderId", borderId);
        // An entry with no named style, or with one not found above, points at named format 0.
        xfs.attr("xfId", namedXfId.value(s.namedStyle, 0));
        // Each apply flag is written when its record index differs from 0.
        if (numFmtId)
            xfs.raw(" applyNumberFormat=\"1\"");
        if (fontId)
            xfs.raw(" applyFont=\"1\"");
        if (fillId)
            xfs.raw(" applyFill=\"1\"");
        if (borderId)
            xfs.raw(" applyBorder=\"1\"");
        // An element is written only for non-default alignment or protection; an entry with
        // neither closes at once.
        bool align = !s.hAlign.isEmpty() || !s.vAlign.isEmpty() || s.wrapText || s.shrinkToFit || s.indent || s.textRotation;
        // Locked is the default, so only an unlocked or hidden-formula cell writes protection.
        bool prot = !s.locked || s.hiddenFormula;
        if (align)
            xfs.raw(" applyAlignment=\"1\"");
        if (prot)
            xfs.raw(" applyProtection=\"1\"");
        if (!align && !prot) {
            xfs.raw("/>");
            continue;
        }
        xfs.raw(">");
        if (align) {
            xfs.raw("<alignment");
            if (!s.hAlign.isEmpty())
                xfs.attr("horizontal", s.hAlign);
            if (!s.vAlign.isEmpty())
                xfs.attr("vertical", s.vAlign);
            if (s.textRotation)
                xfs.attr("textRotation", s.textRotation);
            if (s.wrapText)
                xfs.raw(" wrapText=\"1\"");
            if (s.indent)
                xfs.attr("indent", s.indent);
            if (s.shrinkToFit)
                xfs.raw(" shrinkToFit=\"1\"");
            xfs.raw("/>");
        }
        if (prot) {
            xfs.raw("<protection");
            if (!s.locked)
                xfs.raw(" locked=\"0\"");
            if (s.hiddenFormula)
                xfs.raw(" hidden=\"1\"");
            xfs.raw("/>");
        }
        xfs.raw("</xf>");
    }
    // The named styles' formats, with the ids of the records written here.
    Xml styleXfsXml;
    for (const StyleXfOut &o : styleXfs) {
        styleXfsXml.raw("<xf");
        // An added entry points at font, fill and border 0. Entry 0 of used is table style 0,
        // whose records were interned first, so font and border 0 are the default style's, and
        // fill 0 is the none fill.
        if (!o.fromFile) {
            styleXfsXml.attr("numFmtId", o.numFmtId);
            styleXfsXml.raw(" fontId=\"0\" fillId=\"0\" borderId=\"0\"");
            // When the added entry has a number format, the other apply flags are turned off, so
            // the named style carries only its number format.
            if (o.numFmtId)
                styleXfsXml.raw(" applyFont=\"0\" applyFill=\"0\" applyBorder=\"0\" applyAlignment=\"0\" applyProtection=\"0\"");
            styleXfsXml.raw("/>");
            continue;
        }
        const NamedStyleFormat &f = *o.fromFile;
        // A number the file defines is written as its text is; a built-in
        // number the file names without defining it stays.
        const int numFmtId = f.numFmtDefined ? formatId(f.style.numberFormat) : f.numFmtId >= 0 && f.numFmtId < 164 ? f.numFmtId : 0;
        styleXfsXml.attr("numFmtId", numFmtId);
        styleXfsXml.attr("fontId", fontIdOf(f.style));
        styleXfsXml.attr("fillId", fillIdOf(f.style));
        styleXfsXml.attr("borderId", borderIdOf(f.style));
        // The file's other attributes follow the four ids.
        styleXfsXml.attrs(f.attributes);
        if (f.children.isEmpty())
            styleXfsXml.raw("/>");
        else {
            styleXfsXml.raw(">");
            styleXfsXml.raw(f.children);
            styleXfsXml.raw("</xf>");
        }
    }
    Xml x;
    x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    // The file's own root is kept whenever the reader kept it, that is, when it was unprefixed and
    // not empty.
    if (fd && !fd->stylesRootTag.isEmpty())
        x.raw(fd->stylesRootTag);
    else
        x.raw("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    // numFmts is written only now, after every formatId call above has registered its custom
    // texts.
    if (!customFmts.isEmpty()) {
        x.raw("<numFmts");
        x.attr("count", customFmts.size());
        x.raw(">");
        for (auto it = customFmts.begin(); it != customFmts.end(); ++it) {
            x.raw("<numFmt");
            x.attr("numFmtId", it.value());
            x.attr("formatCode", it.key());
            x.raw("/>");
        }
        x.raw("</numFmts>");
    }
    auto list = [&](const char *tag, const std::vector<QByteArray> &v) {
        x.raw("<");
        x.raw(tag);
        x.attr("count", qint64(v.size()));
        x.raw(">");
        for (const QByteArray &e : v)
            x.raw(e);
        x.raw("</");
        x.raw(tag);
        x.raw(">");
    };
    // Fonts, fills and borders are written in the order first interned, so the indices handed out
    // above are their positions.
    list("fonts", fonts);
    list("fills", fills);
    list("borders", borders);
    auto fragment = [&](const char *name) {
        if (!fd)
            return false;
        for (const auto &[n, raw] : fd->stylesFragments)
            if (n == QLatin1String(name)) {
                x.raw(raw);
                return true;
            }
        return false;
    };
    // The lists follow the element order of a styles part. The kept dxfs, tableStyles, colors and
    // extLst come last, each only when the file had it.
    x.raw("<cellStyleXfs");
    x.attr("count", qint64(styleXfs.size()));
    x.raw(">");
    x.raw(styleXfsXml.out);
    x.raw("</cellStyleXfs>");
    x.raw("<cellXfs");
    x.attr("count", qint64(used.size()));
    x.raw(">");
    x.raw(xfs.out);
    x.raw("</cellXfs>");
    x.raw("<cellStyles");
    x.attr("count", qint64(cellStyles.size()));
    x.raw(">");
    for (const FragmentChild &c : cellStyles)
        x.raw(c.raw);
    x.raw("</cellStyles>");
    // The kept cellStyleXfs and cellStyles fragments are not written here; the lists rebuilt above
    // take their place.
    for (const char *name : {"dxfs", "tableStyles", "colors", "extLst"})
        fragment(name);
    x.raw("</styleSheet>");
    return x.out;
}

struct StringTable {
    QHash<QString, int> index;
    QStringList list;
    int count = 0;
    int add(const QString &s)
    {
        // count grows with every use and becomes the sst's count attribute. Equal texts share the
        // index of the text's first use.
        ++count;
        auto it = index.constFind(s);
        if (it != index.constEnd())
            return it.value();
        int i = int(list.size());
        list.append(s);
        index.insert(s, i);
        return i;
    }
};

const QStringList &sheetElementOrder()
{
    // The order a worksheet's children take in the schema. The writer sorts its pieces by position
    // here, and a name missing from the list sorts after all of them.
    static const QStringList order = {
        "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
        "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate",
        "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks",
        "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties",
        "cellWatches", "ignoredErrors", "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF",
        "picture", "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"};
    return order;
}

// The raw <sheetPr> with its pageSetUpPr fitToPage flag set as the page setup says.
QString withFitToPage(const QString &raw, bool fit)
{
    static const QRegularExpression flag(QStringLiteral("\\bfitToPage=\"[^\"]*\""));
    // An existing flag is rewritten in place, to 1 or 0.
    if (raw.contains(flag))
        return QString(raw).replace(flag, fit ? QStringLiteral("fitToPage=\"1\"") : QStringLiteral("fitToPage=\"0\""));
    // With no flag and no fit, the element is written as read.
    if (!fit)
        return raw;
    QString out = raw;
    qsizetype at = out.indexOf(QLatin1String("<pageSetUpPr"));
    // Inserted after the 12 characters of "<pageSetUpPr".
    if (at >= 0)
        return out.insert(at + 12, QLatin1String(" fitToPage=\"1\""));
    // An empty sheetPr is opened up. Example: <sheetPr/> becomes <sheetPr><pageSetUpPr
    // fitToPage="1"/></sheetPr>.
    if (out.trimmed().endsWith(QLatin1String("/>"))) {
        out = out.trimmed();
        out.chop(2);
        return out + QLatin1String("><pageSetUpPr fitToPage=\"1\"/></sheetPr>");
    }
    at = out.lastIndexOf(QLatin1String("</"));
    // Otherwise the element goes before the last closing tag; raw without a closing tag is
    // returned unchanged.
    return at < 0 ? raw : out.insert(at, QLatin1String("<pageSetUpPr fitToPage=\"1\"/>"));
}

// Whether a formula of the book shows an error because the engine cannot
// evaluate it from the values in view (Cell::isOutdated), or rests on such a
// figure (Cell::restsOnUnknown; the sheets are written first, which
// calculates them).
bool holdsOutdatedFormulas(const Workbook *book)
{
    // Stops at the first such formula. The cells' values must already be calculated for the answer
    // to hold.
    for (const Worksheet *s : book->sheets())
        for (const auto &[r, row] : s->rowMap())
            for (const Cell &c : row.cells)
                if (c.hasFormula() && (c.isOutdated() || c.restsOnUnknown()))
                    return true;
    return false;
}

// The workbook's <calcPr> asking the next program to calculate every formula when it opens the file.
QString fullCalcOnLoad(QString calcPr)
{
    static const QRegularExpression attr(QStringLiteral("\\bfullCalcOnLoad=(\"[^\"]*\"|'[^']*')"));
    // An existing attribute, in either quote style, is set to 1.
    if (calcPr.contains(attr))
        return calcPr.replace(attr, QStringLiteral("fullCalcOnLoad=\"1\""));
    const qsizetype at = calcPr.indexOf(QLatin1String("calcPr"));
    // When no calcPr was read, a new element is written.
    if (at < 0)
        return QStringLiteral("<calcPr fullCalcOnLoad=\"1\"/>");
    // Inserted after the element's name. Example: <calcPr calcId="x"/> becomes <calcPr
    // fullCalcOnLoad="1" calcId="x"/>.
    return calcPr.insert(at + 6, QLatin1String(" fullCalcOnLoad=\"1\""));
}

QByteArray sheetXml(Worksheet *ws, StringTable &sst, bool tabSelected, const std::vector<quint32> &remap, const QString &drawingRelId)
{
    const SheetFileData *fd = ws->fileData.get();
    Xml x;
    // Starts with 1 MiB of capacity.
    x.out.reserve(1 << 20);
    x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    // The kept root carries the file's namespace declarations through. Without one, the engine's
    // own root, which declares the r prefix, is written.
    if (fd && !fd->rootStartTag.isEmpty())
        x.raw(fd->rootStartTag);
    else
        x.raw("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">");
    // Pieces in schema order: (rank, xml).
    QList<QPair<int, QByteArray>> pieces;
    const QStringList &order = sheetElementOrder();
    auto rank = [&](const QString &name) {
        int i = int(order.indexOf(name));
        // Unknown names rank after every known one, and the stable sort keeps them in read order.
        return i < 0 ? int(order.size()) : i;
    };
    Area used;
    // An empty sheet's dimension is A1.
    bool any = ws->usedBounds(used);
    {
        Xml d;
        d.raw("<dimension");
        d.attr("ref", any ? (used.top == used.bottom && used.left == used.right
                                 ? columnLetters(used.left) + QString::number(used.top)
                                 : columnLetters(used.left) + QString::number(used.top) + ':' + columnLetters(used.right)
                                       + QString::number(used.bottom))
                          : QStringLiteral("A1"));
        d.raw("/>");
        pieces.append({rank("dimension"), d.out});
    }
    {
        Xml v;
        v.raw("<sheetViews><sheetView");
        // tabSelected is written first, for the active sheet; it was dropped from the kept
        // attributes when reading.
        if (tabSelected)
            v.raw(" tabSelected=\"1\"");
        // workbookViewId is added as 0 only when the kept attributes lack it.
        bool hasView = false;
        if (fd)
            for (const auto &[k, val] : fd->viewAttributes)
                if (k == "workbookViewId")
                    hasView = true;
        if (fd)
            v.attrs(fd->viewAttributes);
        if (!hasView)
            v.raw(" workbookViewId=\"0\"");
        v.raw(">");
        if (fd)
            v.raw(fd->paneXml);
        // The selection read from the file is written back as read only when the areas and active
        // cell are unchanged; any change writes one new selection.
        bool unchanged = fd && fd->loadedSelection == ws->selectionAreas() && fd->loadedActiveRow == ws->activeRow()
                      && fd->loadedActiveColumn == ws->activeColumn();
        if (unchanged)
            v.raw(fd->selectionXml);
        else {
            QStringList refs;
            for (const Area &a : ws->selectionAreas())
                refs << (a.top == a.bottom && a.left == a.right
                             ? columnLetters(a.left) + QString::number(a.top)
                             : columnLetters(a.left) + QString::number(a.top) + ':' + columnLetters(a.right) + QString::number(a.bottom));
            v.raw("<selection");
            if (fd && !fd->paneXml.isEmpty()) {
                int p = fd->paneXml.indexOf(QLatin1String("activePane=\""));
                if (p >= 0) {
                    // The pane's name is the text after activePane=", which is 12 characters long,
                    // up to the next quote.
                    int e = fd->paneXml.indexOf('"', p + 12);
                    v.attr("pane", fd->paneXml.mid(p + 12, e - p - 12));
                }
            }
            // Only this one selection is written in that case.
            v.attr("activeCell", columnLetters(ws->activeColumn()) + QString::number(ws->activeRow()));
            v.attr("sqref", refs.join(' '));
            v.raw("/>");
        }
        v.raw("</sheetView></sheetViews>");
        pieces.append({rank("sheetViews"), v.out});
    }
    {
        Xml f;
        f.raw("<sheetFormatPr");
        XmlAttributes attrs = fd ? fd->formatAttributes : XmlAttributes();
        bool hasRow = false;
        for (auto &[k, val] : attrs) {
            // The two default sizes are written with the sheet's current values, and other
            // attributes as read.
            if (k == "defaultRowHeight") {
                val = QString::number(ws->standardHeight(), 'g', 15);
                hasRow = true;
            } else if (k == "defaultColWidth")
                val = QString::number(charsToFileWidth(ws->standardWidth()), 'g', 15);
        }
        // defaultRowHeight is always written, and added when the file lacked it; defaultColWidth
        // is written only when the file had it.
        if (!hasRow)
            attrs.append({QStringLiteral("defaultRowHeight"), QString::number(ws->standardHeight(), 'g', 15)});
        f.attrs(attrs);
        f.raw("/>");
        pieces.append({rank("sheetFormatPr"), f.out});
    }
    if (!ws->columnMap().empty()) {
        Xml c;
        c.raw("<cols>");
        const auto &cols = ws->columnMap();
        for (auto it = cols.begin(); it != cols.end();) {
            auto jt = std::next(it);
            int last = it->first;
            // Consecutive columns with identical settings are merged into one col. Example:
            // columns 2, 3 and 4, all 12 wide, give min 2 and max 4.
            while (jt != cols.end() && jt->first == last + 1 && jt->second.width == it->second.width
                   && jt->second.style == it->second.style && jt->second.customStyle == it->second.customStyle
                   && jt->second.hidden == it->second.hidden) {
                last = jt->first;
                ++jt;
            }
            const ColumnData &cd = it->second;
            c.raw("<col");
            c.attr("min", it->first);
            c.attr("max", last);
            // A column without its own width is written at the standard width, without
            // customWidth.
            c.attrD("width", charsToFileWidth(cd.width >= 0 ? cd.width : ws->standardWidth()));
            // Styles go through remap, the new numbering of the used styles.
            if (cd.customStyle)
                c.attr("style", qint64(remap[cd.style]));
            if (cd.hidden)
                c.raw(" hidden=\"1\"");
            if (cd.width >= 0)
                c.raw(" customWidth=\"1\"");
            c.raw("/>");
            it = jt;
        }
        c.raw("</cols>");
        pieces.append({rank("cols"), c.out});
    }
    {
        Xml d;
        d.out.reserve(qsizetype(ws->rowMap().size()) * 400);
        d.raw("<sheetData>");
        // The extents of the arrays over several cells, by their first cell.
        QHash<qint64, Area> arrayExtents;
        // Keyed by the top row shifted 16 bits, plus the left column; with columns within
        // kMaxColumns the keys cannot collide. Example: row 3, column 5 gives 196613.
        for (const Area &a : ws->arrayExtents())
            arrayExtents.insert(qint64(a.top) << 16 | a.left, a);
        // Column letters are cached per thread and grown on demand, so each column's name is built
        // once.
        static thread_local std::vector<QByteArray> letters;
        auto letter = [&](int c) -> const QByteArray & {
            if (letters.size() <= size_t(c))
                letters.resize(size_t(c) + 1);
            if (letters[size_t(c)].isEmpty())
                letters[size_t(c)] = columnLetters(c).toLatin1();
            return letters[size_t(c)];
        };
        for (const auto &[r, rd] : ws->rowMap()) {
            QByteArray rn = QByteArray::number(r);
            d.raw("<row r=\"");
            d.raw(rn);
            d.raw("\"");
            if (rd.height >= 0) {
                d.attrD("ht", rd.height);
                d.raw(" customHeight=\"1\"");
            }
            if (rd.customStyle) {
                d.attr("s", qint64(remap[rd.style]));
                d.raw(" customFormat=\"1\"");
            }
            if (rd.hidden)
                d.raw(" hidden=\"1\"");
            if (rd.cells.empty()) {
                d.raw("/>");
                continue;
            }
            d.raw(">");
            for (const Cell &c : rd.cells) {
                d.raw("<c r=\"");
                d.raw(letter(c.col));
                d.raw(rn);
                d.raw("\"");
                // A cell style whose new index is 0 is left out as the default.
                if (remap[c.style])
                    d.attr("s", qint64(remap[c.style]));
                // The value the sheet shows (a formula whose figure rests on one
                // the engine does not know holds #N/A: a program that
                // calculates only the cells stored as errors, whatever calcPr
                // asks, then calculates it too).
                QVariant v = c.hasFormula() || c.isArrayMember() ? ws->cellValue(r, c.col) : c.value();
                QByteArray type, val;
                bool hasVal = v.isValid() && !v.isNull();
                if (hasVal) {
                    if (isError(v)) {
                        type = "e";
                        val = v.value<CellError>().text().toLatin1();
                    } else if (v.typeId() == QMetaType::Bool) {
                        type = "b";
                        val = v.toBool() ? "1" : "0";
                    } else if (v.typeId() == QMetaType::QString) {
                        // A formula's text result is written inline as str. A constant text goes
                        // to the shared strings and is counted there once per cell.
                        if (c.hasFormula())
                            type = "str";
                        else {
                            type = "s";
                            val = QByteArray::number(sst.add(v.toString()));
                        }
                    } else if (const double d = v.toDouble(); std::isfinite(d)) {
                        // A finite number is written in the shortest form that reads back exactly.
                        val = numberBytes(d);
                    } else {
                        // Never written as a number no reader takes (the cells hold none).
                        type = "e";
                        val = "#NUM!";
                    }
                }
                if (!type.isEmpty()) {
                    d.raw(" t=\"");
                    d.raw(type);
                    d.raw("\"");
                }
                // A cell with neither formula nor value is written empty, keeping only its style.
                if (!c.hasFormula() && !hasVal) {
                    d.raw("/>");
                    continue;
                }
                d.raw(">");
                if (c.hasFormula() && c.isArrayFormula()) {
                    // An array formula stays one, over its extent (else over its own cell).
                    const QString own = QString::fromLatin1(letter(c.col)) + QString::fromLatin1(rn);
                    // A cell not recorded as the start of a larger extent is written as an array
                    // over itself.
                    const Area extent = arrayExtents.value(qint64(r) << 16 | c.col, Area{r, c.col, r, c.col});
                    const QString ref = extent.bottom > r || extent.right > c.col
                                            ? own + ':' + columnLetters(extent.right) + QString::number(extent.bottom)
                                            : own;
                    d.raw("<f t=\"array\"");
                    d.attr("ref", ref);
                    d.raw(">");
                    // The stored formula starts with "=", and the file's f text is written without
                    // it.
                    d.text(c.formula().mid(1));
                    d.raw("</f>");
                } else if (c.hasFormula()) {
                    d.raw("<f>");
                    d.text(c.formula().mid(1));
                    d.raw("</f>");
                }
                if (hasVal) {
                    d.raw("<v>");
                    // A str value goes through cellText, so an underscore that looks like an
                    // escape reads back unchanged.
                    if (type == "str")
                        d.cellText(v.toString());
                    else
                        d.raw(val);
                    d.raw("</v>");
                }
                d.raw("</c>");
            }
            d.raw("</row>");
        }
        d.raw("</sheetData>");
        pieces.append({rank("sheetData"), d.out});
    }
    if (!ws->merges().isEmpty()) {
        Xml m;
        m.raw("<mergeCells");
        // Each merge is written as a two-corner range, even a single-cell one.
        m.attr("count", ws->merges().size());
        m.raw(">");
        for (const Area &a : ws->merges()) {
            m.raw("<mergeCell");
            m.attr("ref", columnLetters(a.left) + QString::number(a.top) + ':' + columnLetters(a.right) + QString::number(a.bottom));
            m.raw("/>");
        }
        m.raw("</mergeCells>");
        pieces.append({rank("mergeCells"), m.out});
    }
    const PageSetupData &ps = ws->pageSetupData();
    bool hasSheetPr = false;
    if (fd)
        for (const auto &[name, raw] : fd->fragments) {
            if (name == u"sheetPr") {
                hasSheetPr = true;
                // A kept sheetPr gets its fit flag from the page setup, where zoom 0 means fit.
                pieces.append({rank(name), withFitToPage(raw, ps.zoom == 0).toUtf8()});
            } else
                pieces.append({rank(name), raw.toUtf8()});
        }
    // A sheet fitting to page that has no sheetPr gets one holding only the flag.
    if (!hasSheetPr && ps.zoom == 0)
        pieces.append({rank("sheetPr"), "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>"});
    {
        // Margins are stored in points and written in inches. Example: 54 points give 0.75.
        auto inches = [](double points) { return QString::number(points / 72, 'g', 12); };
        Xml m;
        m.raw("<pageMargins");
        m.attr("left", inches(ps.leftMargin));
        m.attr("right", inches(ps.rightMargin));
        m.attr("top", inches(ps.topMargin));
        m.attr("bottom", inches(ps.bottomMargin));
        m.attr("header", inches(ps.headerMargin));
        m.attr("footer", inches(ps.footerMargin));
        m.raw("/>");
        pieces.append({rank("pageMargins"), m.out});
        Xml p;
        p.raw("<pageSetup");
        // paperSize and orientation are always written; scale only when set and not 100; the fit
        // counts only when not 1.
        p.attr("paperSize", ps.paperSize);
        if (ps.zoom > 0 && ps.zoom != 100)
            p.attr("scale", ps.zoom);
        if (ps.fitWide != 1)
            p.attr("fitToWidth", ps.fitWide);
        if (ps.fitTall != 1)
            p.attr("fitToHeight", ps.fitTall);
        p.attr("orientation", ps.orientation == xlLandscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
        p.attrs(ps.otherSetupAttributes);
        p.raw("/>");
        pieces.append({rank("pageSetup"), p.out});
    }
    {
        const QString header = joinHeaderFooter(ps.leftHeader, ps.centerHeader, ps.rightHeader);
        const QString footer = joinHeaderFooter(ps.leftFooter, ps.centerFooter, ps.rightFooter);
        // A headerFooter is written when any section, kept child or attribute exists. The odd
        // header and footer are rebuilt from the sections, and the kept rest follows them.
        if (!header.isEmpty() || !footer.isEmpty() || !ps.headerFooterOther.isEmpty() || !ps.headerFooterAttributes.isEmpty()) {
            QString h = QStringLiteral("<headerFooter") + ps.headerFooterAttributes + QLatin1Char('>');
            if (!header.isEmpty())
                h += QStringLiteral("<oddHeader>") + xmlEscape(header) + QStringLiteral("</oddHeader>");
            if (!footer.isEmpty())
                h += QStringLiteral("<oddFooter>") + xmlEscape(footer) + QStringLiteral("</oddFooter>");
            h += ps.headerFooterOther + QStringLiteral("</headerFooter>");
            pieces.append({rank("headerFooter"), h.toUtf8()});
        }
        // Each stored break is the row or column the break comes before, written as an id one
        // less. Example: a break stored as 11 is written id="10".
        auto breaks = [&](const char *element, const std::set<int> &set, int max) {
            if (set.empty())
                return;
            QString b = QStringLiteral("<%1 count=\"%2\" manualBreakCount=\"%2\">").arg(QLatin1String(element)).arg(set.size());
            for (int at : set)
                b += QStringLiteral("<brk id=\"%1\" max=\"%2\" man=\"1\"/>").arg(at - 1).arg(max);
            b += QStringLiteral("</%1>").arg(QLatin1String(element));
            pieces.append({rank(element), b.toUtf8()});
        };
        // A row break spans the columns and a column break spans the rows, so max is the other
        // axis's last index minus one.
        breaks("rowBreaks", ps.rowBreaks, kMaxColumns - 1);
        breaks("colBreaks", ps.columnBreaks, kMaxRows - 1);
    }
    if (!drawingRelId.isEmpty()) {
        Xml d;
        // When a kept root lacks the r prefix, it is declared on the drawing element itself.
        d.raw("<drawing");
        // A root read from another program's file may not declare the prefix
        // (some declare it on the element that uses it).
        if (fd && !fd->rootStartTag.isEmpty() && !fd->rootStartTag.contains("xmlns:r="))
            d.attr("xmlns:r", QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships"));
        d.attr("r:id", drawingRelId);
        d.raw("/>");
        pieces.append({rank("drawing"), d.out});
    }
    // Pieces are ordered by schema rank, and kept fragments of equal rank keep their read order.
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &p : pieces)
        x.raw(p.second);
    x.raw("</worksheet>");
    return x.out;
}

QByteArray sharedStringsXml(const StringTable &sst, const WorkbookFileData *fd)
{
    Xml x;
    x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    // The root is written without its closing '>', so the count attributes can be appended to it.
    x.raw(QByteArray(kStringsRoot).chopped(1));
    // count is every use of a shared string, and uniqueCount the number of distinct texts.
    x.attr("count", sst.count);
    x.attr("uniqueCount", sst.list.size());
    x.raw(">");
    for (const QString &s : sst.list) {
        if (fd) {
            // A text read from a rich string is written back with its runs, as read.
            auto it = fd->richStrings.constFind(s);
            if (it != fd->richStrings.constEnd()) {
                x.raw(it.value());
                continue;
            }
        }
        x.raw("<si><t");
        // xml:space preserve keeps leading or trailing whitespace and newlines as they are.
        if (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace() || s.contains('\n')))
            x.raw(" xml:space=\"preserve\"");
        x.raw(">");
        x.cellText(s);
        x.raw("</t></si>");
    }
    x.raw("</sst>");
    return x.out;
}

QString relativeTarget(const QString &fromDir, const QString &part)
{
    // A part under the workbook's directory gets a target relative to it, and any other part an
    // absolute one. Example: from xl, xl/styles.xml gives styles.xml and docProps/x.xml gives
    // /docProps/x.xml.
    if (!fromDir.isEmpty() && part.startsWith(fromDir + '/'))
        return part.mid(fromDir.size() + 1);
    return '/' + part;
}

} // namespace

namespace {

// Run with the temporary file's name just before replaceFileBytes renames it; null unless
// setBeforeRenameHookForTests has set it.
void (*g_beforeRename)(const QString &) = nullptr;

} // namespace

void writeXlsx(Workbook *book, const QString &fileName)
{
    // A save holds no more cells, rows and texts than the reader takes: its
    // file must open again.
    auto tooLarge = [&](const QString &what, qint64 count, qint64 limit) {
        throw VbError(1004, QStringLiteral("无法保存“%1”：工作簿有 %2 个%3，多于能再打开的 %4 个。请删去一些后再保存。")
                                .arg(QFileInfo(fileName).fileName())
                                .arg(count)
                                .arg(what)
                                .arg(limit));
    };
    // Checked before anything is calculated or written, so a book too large to open again is
    // refused at once.
    qint64 cells = 0, rows = 0;
    for (Worksheet *s : book->sheets())
        for (const auto &[r, rd] : s->rowMap()) {
            cells += qint64(rd.cells.size());
            ++rows;
        }
    if (cells > kMaxCells)
        tooLarge(QStringLiteral("单元格"), cells, kMaxCells);
    if (rows > kMaxWorkbookRows)
        tooLarge(QStringLiteral("行"), rows, kMaxWorkbookRows);
    // Calculated first, so every formula cell has a current value to write.
    book->calculate();
    const WorkbookFileData *fd = book->fileData.get();
    const QString wbPart = fd ? fd->workbookPartName : QStringLiteral("xl/workbook.xml");
    const QString wbDir = dirOf(wbPart);
    QMap<QString, QByteArray> out;          // part name -> bytes
    QMap<QString, QString> overrides;       // part name -> content type
    QMap<QString, QString> defaults;
    if (fd) {
        // The kept parts start the output, and parts written later under the same name replace
        // them.
        for (auto it = fd->parts.begin(); it != fd->parts.end(); ++it)
            out.insert(it.key(), it.value());
        defaults = fd->defaultTypes;
        // Only the overrides of parts still kept are carried over; the overrides of parts written
        // anew are added as those parts are written.
        for (auto it = fd->overrideTypes.begin(); it != fd->overrideTypes.end(); ++it)
            if (fd->parts.contains(it.key()))
                overrides.insert(it.key(), it.value());
    }
    // These two defaults are always present, replacing any value read.
    defaults.insert(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    defaults.insert(QStringLiteral("xml"), QStringLiteral("application/xml"));
    if (!fd) {
        // A book with no file data gets a root relationships part naming the default workbook
        // part.
        out.insert(QStringLiteral("_rels/.rels"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                   "</Relationships>");
    }
    // Relationships of the workbook: everything but sheets, styles, strings and the calculation chain stays.
    QList<PackageRelationship> rels;
    QSet<QString> usedIds;
    if (fd)
        for (const PackageRelationship &r : fd->workbookRels) {
            // The relationships the writer makes again (sheets, styles, strings) are dropped,
            // along with the calculation chain, dialog sheets and macro sheets. The rest keep
            // their ids.
            if (r.type == kRelWorksheet || r.type == kRelChartsheet || r.type == kRelStyles || r.type == kRelStrings
                || r.type == kRelCalcChain)
                continue;
            if (r.type.endsWith(QLatin1String("/dialogsheet")) || r.type.endsWith(QLatin1String("/macrosheet")))
                continue;
            rels.append(r);
            usedIds.insert(r.id);
        }
    // The ids of sheets read from the file are reserved, since those sheets keep them.
    for (Worksheet *s : book->sheets())
        if (s->fileData && !s->fileData->relId.isEmpty() && !s->fileData->fromCopy)
            usedIds.insert(s->fileData->relId);
    int nextId = 1;
    // Gives the lowest rIdN not yet used, and reserves each id as soon as it is handed out.
    auto newId = [&]() {
        QString id;
        do
            id = QStringLiteral("rId%1").arg(nextId++);
        while (usedIds.contains(id));
        usedIds.insert(id);
        return id;
    };
    // A new or copied sheet gets a part name that no kept part, no sheet read from the
    // file (whose part is written later in the loop, whatever the order of the sheets)
    // and no left-over relationships part uses.
    QSet<QString> partNames;
    for (auto it = out.begin(); it != out.end(); ++it)
        partNames.insert(it.key());
    for (Worksheet *s : book->sheets())
        if (s->fileData && !s->fileData->fromCopy && !s->fileData->partName.isEmpty())
            partNames.insert(s->fileData->partName);
    auto newSheetPart = [&]() {
        for (int i = 1;; ++i) {
            QString p = (wbDir.isEmpty() ? QString() : wbDir + '/') + QStringLiteral("worksheets/sheet%1.xml").arg(i);
            // A name is free when no kept part, no file sheet and no left-over relationships part
            // uses it. Example: with sheet1.xml and sheet2.xml taken, a new sheet gets sheet3.xml.
            if (!partNames.contains(p) && !out.contains(relsNameOf(p))) {
                partNames.insert(p);
                return p;
            }
        }
    };
    // Only the styles in use are written, renumbered in table order (0 stays the default).
    const quint32 styleCount = book->styles().size();
    std::vector<char> inUse(styleCount, 0);
    // Style 0 is always in use, so the default keeps index 0 after renumbering.
    inUse[0] = 1;
    for (Worksheet *s : book->sheets()) {
        for (const auto &[r, rd] : s->rowMap()) {
            // A row's style counts only when marked custom, the same rule the sheet writer
            // applies.
            if (rd.customStyle && rd.style < styleCount)
                inUse[rd.style] = 1;
            for (const Cell &c : rd.cells)
                if (c.style < styleCount)
                    inUse[c.style] = 1;
        }
        // Columns follow the same rule.
        for (const auto &[c, cd] : s->columnMap())
            if (cd.customStyle && cd.style < styleCount)
                inUse[cd.style] = 1;
    }
    // remap maps a table index to its new position, and usedStyles lists the used table indices in
    // ascending order. Example: with 0, 4 and 9 in use, remap[4] is 1 and remap[9] is 2.
    std::vector<quint32> remap(styleCount, 0), usedStyles;
    for (quint32 i = 0; i < styleCount; ++i)
        if (inUse[i]) {
            remap[i] = quint32(usedStyles.size());
            usedStyles.push_back(i);
        }
    StringTable sst;
    Xml sheetsXml;
    int maxSheetId = 0;
    // New sheets are numbered past the highest sheetId read from the file.
    for (Worksheet *s : book->sheets())
        if (s->fileData && !s->fileData->fromCopy)
            maxSheetId = std::max(maxSheetId, s->fileData->sheetId);
    // With no active sheet in the list, the index is 0.
    int activeTab = std::max(0, int(book->sheets().indexOf(book->activeSheet())));
    QHash<Worksheet *, QString> sheetRel;
    for (Worksheet *s : book->sheets()) {
        auto sfd = s->fileData;
        // A sheet read from the file keeps its part, relationship id and sheetId, while a copied
        // or new sheet gets fresh ones.
        bool keepPart = sfd && !sfd->fromCopy && !sfd->partName.isEmpty();
        QString part = keepPart ? sfd->partName : newSheetPart();
        QString relId = keepPart && !sfd->relId.isEmpty() ? sfd->relId : newId();
        int sheetId = keepPart && sfd->sheetId > 0 ? sfd->sheetId : ++maxSheetId;
        if (s->isChartSheet()) {
            rels.append({relId, kRelChartsheet, relativeTarget(wbDir, part), QString()});
        } else {
            // The drawing is written first, and its relationship id goes into the sheet's drawing
            // element.
            QString drawingRel = writeSheetDrawing(s, part, out, defaults, overrides);
            // Writing a sheet fills sst with its texts, so the shared strings part can only be
            // written after all the sheets.
            out.insert(part, sheetXml(s, sst, s == book->activeSheet(), remap, drawingRel));
            overrides.insert(part, kCtWorksheet);
            rels.append({relId, kRelWorksheet, relativeTarget(wbDir, part), QString()});
        }
        sheetsXml.raw("<sheet");
        sheetsXml.attr("name", s->name());
        sheetsXml.attr("sheetId", sheetId);
        if (s->visible() == xlSheetHidden)
            sheetsXml.raw(" state=\"hidden\"");
        else if (s->visible() == xlSheetVeryHidden)
            sheetsXml.raw(" state=\"veryHidden\"");
        sheetsXml.attr("r:id", relId);
        sheetsXml.raw("/>");
    }
    // Styles and shared strings.
    QString stylesPart = fd && !fd->stylesPartName.isEmpty() ? fd->stylesPartName : (wbDir.isEmpty() ? QString() : wbDir + '/') + QStringLiteral("styles.xml");
    // The file's styles and strings part names are reused; a new book uses the standard names
    // under the workbook's directory.
    QString stringsPart = fd && !fd->sharedStringsPartName.isEmpty() ? fd->sharedStringsPartName : (wbDir.isEmpty() ? QString() : wbDir + '/') + QStringLiteral("sharedStrings.xml");
    out.insert(stylesPart, stylesXml(book, fd, usedStyles));
    overrides.insert(stylesPart, kCtStyles);
    rels.append({newId(), kRelStyles, relativeTarget(wbDir, stylesPart), QString()});
    // Checked after the sheets filled the table: a save that the reader could not open again is
    // refused.
    if (sst.list.size() > kMaxCellTexts)
        tooLarge(QStringLiteral("各不相同的文字"), sst.list.size(), kMaxCellTexts);
    out.insert(stringsPart, sharedStringsXml(sst, fd));
    overrides.insert(stringsPart, kCtStrings);
    rels.append({newId(), kRelStrings, relativeTarget(wbDir, stringsPart), QString()});
    // workbook.xml
    {
        Xml w;
        w.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
        if (fd && !fd->workbookRootTag.isEmpty())
            w.raw(fd->workbookRootTag);
        else
            w.raw("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">");
        static const QStringList order = {"fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews",
                                          "sheets", "functionGroups", "externalReferences", "definedNames", "calcPr",
                                          "oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes",
                                          "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"};
        QList<QPair<int, QByteArray>> pieces;
        auto rank = [&](const QString &n) {
            int i = int(order.indexOf(n));
            return i < 0 ? int(order.size()) : i;
        };
        Xml v;
        v.raw("<bookViews><workbookView");
        if (fd)
            v.attrs(fd->bookViewAttributes);
        // activeTab 0 is the default and is not written.
        if (activeTab > 0)
            v.attr("activeTab", activeTab);
        v.raw("/></bookViews>");
        pieces.append({rank("bookViews"), v.out});
        // The r prefix is declared on sheets itself, since a kept root may lack it.
        pieces.append({rank("sheets"), "<sheets xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                           + sheetsXml.out + "</sheets>"});
        QString printAreas;
        for (int i = 0; i < book->sheetsCount(); ++i) {
            Worksheet *s = book->sheets().at(i);
            if (s->isChartSheet() || s->pageSetupData().printArea.isEmpty())
                continue;
            QStringList refs;
            for (const QString &a : s->pageSetupData().printArea.split(','))
                refs.append(formula::sheetPrefix(s->name()) + a);
            // localSheetId is the sheet's 0-based position in the book as written.
            printAreas += QStringLiteral("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"%1\">").arg(i) +
                          xmlEscape(refs.join(',')) + QStringLiteral("</definedName>");
        }
        for (int i = 0; i < book->sheetsCount(); ++i) {
            Worksheet *s = book->sheets().at(i);
            const PageSetupData &ps = s->pageSetupData();
            if (s->isChartSheet() || (ps.printTitleRows.isEmpty() && ps.printTitleColumns.isEmpty()))
                continue;
            QStringList refs;
            // Columns come before rows, each with the sheet's prefix.
            for (const QString &a : {ps.printTitleColumns, ps.printTitleRows})
                if (!a.isEmpty())
                    refs.append(formula::sheetPrefix(s->name()) + a);
            printAreas += QStringLiteral("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"%1\">").arg(i) +
                          xmlEscape(refs.join(',')) + QStringLiteral("</definedName>");
        }
        bool namesWritten = false;
        // Formulas that show an error because the engine cannot evaluate them
        // (their inputs changed): the next program calculates the book on opening it.
        const bool recalculate = holdsOutdatedFormulas(book);
        bool calcPrWritten = false;
        if (fd)
            for (const auto &[n, raw] : fd->workbookFragments) {
                if (n == u"calcPr") {
                    calcPrWritten = true;
                    pieces.append({rank(n), (recalculate ? fullCalcOnLoad(raw) : raw).toUtf8()});
                    continue;
                }
                if (n == u"definedNames") {
                    namesWritten = true;
                    QString names = raw;
                    // The page-setup names go in before the list's last closing tag.
                    qsizetype end = names.lastIndexOf(QLatin1String("</"));
                    if (end >= 0)
                        names.insert(end, printAreas);
                    else if (!printAreas.isEmpty())   // <definedNames/>
                        names = QStringLiteral("<definedNames>") + printAreas + QStringLiteral("</definedNames>");
                    // A definedNames list left without any name is not written.
                    if (names.contains(QLatin1String("<definedName ")))
                        pieces.append({rank(n), names.toUtf8()});
                } else
                    pieces.append({rank(n), raw.toUtf8()});
            }
        if (recalculate && !calcPrWritten)
            pieces.append({rank("calcPr"), fullCalcOnLoad(QString()).toUtf8()});
        if (!namesWritten && !printAreas.isEmpty())
            pieces.append({rank("definedNames"), (QStringLiteral("<definedNames>") + printAreas + QStringLiteral("</definedNames>")).toUtf8()});
        std::stable_sort(pieces.begin(), pieces.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &p : pieces)
            w.raw(p.second);
        w.raw("</workbook>");
        out.insert(wbPart, w.out);
        // The file's content type for the workbook is kept, so the package stays the kind it was
        // read as.
        overrides.insert(wbPart, fd && fd->overrideTypes.contains(wbPart) ? fd->overrideTypes.value(wbPart) : kCtWorkbook);
    }
    {
        Xml r;
        r.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
        for (const PackageRelationship &rel : rels) {
            r.raw("<Relationship");
            r.attr("Id", rel.id);
            r.attr("Type", rel.type);
            r.attr("Target", rel.target);
            // TargetMode is written only when it is set.
            if (!rel.targetMode.isEmpty())
                r.attr("TargetMode", rel.targetMode);
            r.raw("/>");
        }
        r.raw("</Relationships>");
        out.insert(relsNameOf(wbPart), r.out);
    }
    {
        Xml c;
        c.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">");
        for (auto it = defaults.begin(); it != defaults.end(); ++it) {
            c.raw("<Default");
            c.attr("Extension", it.key());
            c.attr("ContentType", it.value());
            c.raw("/>");
        }
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            // An override whose part is not written is left out.
            if (!out.contains(it.key()))
                continue;
            c.raw("<Override");
            c.attr("PartName", '/' + it.key());
            c.attr("ContentType", it.value());
            c.raw("/>");
        }
        c.raw("</Types>");
        out.insert(QStringLiteral("[Content_Types].xml"), c.out);
    }

    // Relationship parts of parts no longer written go too.
    for (auto it = out.begin(); it != out.end();) {
        const QString &name = it.key();
        // A relationships part whose source part is no longer written is dropped; the package
        // root's own part is kept.
        int r = name.indexOf(QLatin1String("_rels/"));
        if (name.endsWith(QLatin1String(".rels")) && r >= 0 && name != QLatin1String("_rels/.rels")) {
            // The source is the directory before _rels/ plus the name without .rels. Example:
            // xl/worksheets/_rels/sheet2.xml.rels gives xl/worksheets/sheet2.xml.
            QString source = name.left(r) + name.mid(r + 6, name.size() - r - 6 - 5);
            if (!out.contains(source)) {
                it = out.erase(it);
                continue;
            }
        }
        ++it;
    }

    // The package is built in memory and written whole over the target
    // (fx::replaceFileBytes: a private temporary file beside it, every write
    // checked, then the rename), so a failed save keeps the old file.
    QFileInfo target = fx::savedFileOf(fileName);
    const QString shownName = QFileInfo(fileName).fileName(); // the name the user saves as
    QDir dir = target.absoluteDir();
    if (!dir.exists())
        throw VbError(1004, QStringLiteral("无法保存“%1”：找不到文件夹“%2”。").arg(shownName, fx::shownPath(dir.path())));
    const QString packError = QStringLiteral("无法保存“%1”：不能生成工作簿文件。").arg(shownName);
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The zip is built in a memory buffer, not in the target file.
    zip_source_t *mem = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!mem)
        throw VbError(1004, packError);
    // Kept so that the buffer outlives zip_close and its bytes can be read back below.
    zip_source_keep(mem);
    std::unique_ptr<zip_source_t, void (*)(zip_source_t *)> memGuard(mem, zip_source_free);
    zip_t *za = zip_open_from_source(mem, ZIP_TRUNCATE, &zerr);
    if (!za)
        throw VbError(1004, packError);
    bool ok = true;
    // [Content_Types].xml first, as readers expect.
    QStringList names = out.keys();
    // QMap keys come sorted, and [Content_Types].xml is moved to the front.
    names.removeAll(QStringLiteral("[Content_Types].xml"));
    names.prepend(QStringLiteral("[Content_Types].xml"));
    for (const QString &name : names) {
        const QByteArray &data = out[name];
        // The source is made without taking ownership of the data, so the QByteArrays in out must
        // stay alive and unchanged until zip_close.
        zip_source_t *src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        if (!src) {
            ok = false;
            break;
        }
        zip_int64_t idx = zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            // A source that was not added is freed here.
            zip_source_free(src);
            ok = false;
            break;
        }
        // Parts over 1 MiB are deflated at level 1, smaller ones at 6.
        zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, data.size() > (1 << 20) ? 1 : 6);
    }
    // zip_close writes the archive into the memory buffer; when anything failed, zip_discard frees
    // it instead.
    if (!ok || zip_close(za) != 0) {
        zip_discard(za);
        throw VbError(1004, packError);
    }
    QByteArray bytes;
    zip_stat_t st;
    if (zip_source_stat(mem, &st) < 0 || zip_source_open(mem) < 0)
        throw VbError(1004, packError);
    bytes.resize(qsizetype(st.size));
    const zip_int64_t got = zip_source_read(mem, bytes.data(), st.size);
    zip_source_close(mem);
    memGuard.reset();
    // A short read would leave bytes missing, so the save is refused before the target is touched.
    if (got != zip_int64_t(st.size))
        throw VbError(1004, packError);
    // Whether a file was already there decides which message follows a failure.
    const bool existed = target.exists();
    // replaceFileBytes runs the lambda with the temporary file's name before the rename, and a
    // non-zero result is an error number for saveErrorReason.
    const int e = fx::replaceFileBytes(target.absoluteFilePath(), bytes, [](const QString &tmp) {
        if (g_beforeRename)
            g_beforeRename(tmp);
    });
    if (e != 0)
        throw VbError(1004, QStringLiteral("无法保存“%1”：%2。%3")
                                .arg(shownName, fx::saveErrorReason(e),
                                     existed ? QStringLiteral("磁盘上原来的文件保持不变。") : QStringLiteral("文件没有保存。")));
}

void setBeforeRenameHookForTests(void (*hook)(const QString &temporaryFile))
{
    // Replaces any hook set before; null removes it.
    g_beforeRename = hook;
}

namespace {

const QString kCtChart = QStringLiteral("application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
const QString kCtChartEx = QStringLiteral("application/vnd.ms-office.chartex+xml");

bool namesSheet(const formula::RefSpec &ref, const Worksheet *sheet)
{
    // Only a reference with an explicit sheet counts, and sheet names are compared without case.
    return ref.hasSheet && sheet && ref.sheet.compare(sheet->name(), Qt::CaseInsensitive) == 0;
}

// A kept formula's text (without "="), its references rewritten by the edit.
QString rewrittenFormula(const QString &text, const Worksheet *own, const KeptReferenceEdit &edit)
{
    // The formula code works on texts that start with "=", so one is added and then taken off
    // again.
    return formula::rewriteReferences(QLatin1Char('=') + text, [&](formula::RefSpec &ref) { return edit.reference(ref, own); }, edit.name)
        .mid(1);
}

// The texts of the elements `re` finds (group 4 the text, as XML writes it)
// made what `fn` makes of them; the rest of the XML as it was.
QString rewriteTexts(const QString &xml, const QRegularExpression &re, const std::function<QString(const QString &)> &fn)
{
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        // Group 4 is unescaped, rewritten, and escaped again only when it changed, so unchanged
        // formulas keep their bytes.
        const QString text = xmlUnescape(m.captured(4));
        const QString rewritten = fn(text);
        if (rewritten == text)
            continue;
        out += xml.mid(last, m.capturedStart(4) - last) + xmlEscape(rewritten);
        last = m.capturedEnd(4);
    }
    // When nothing changed, the input is returned as it was.
    return last == 0 ? xml : out + xml.mid(last);
}

// The formulas of a sheet's kept element (conditional formats, validations,
// the extension list's "xm:f").
QString rewriteElementFormulas(const QString &xml, const Worksheet *own, const KeptReferenceEdit &edit)
{
    // Matches formula, formula1, formula2 and f with any prefix. The back-reference makes the end
    // tag repeat the same prefix and name, and group 4 cannot hold '<', so an element with nested
    // markup is not matched.
    static const QRegularExpression re(QStringLiteral("(<((?:[\\w.-]+:)?)(formula|formula1|formula2|f)(?:\\s[^>]*)?(?<!/)>)([^<]*)(</\\2\\3>)"));
    return rewriteTexts(xml, re, [&](const QString &text) { return rewrittenFormula(text, own, edit); });
}

// The areas of a space-separated list ("B2:B5 D7"); false when one is not an area.
bool readAreas(const QString &list, QList<Area> &areas)
{
    for (const QString &part : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Area a;
        if (!parseArea(part, a))
            return false;
        areas.append(a);
    }
    // An empty list reads as no areas and returns false.
    return !areas.isEmpty();
}

// A list element's start tag given the count of what it holds (where it says one).
QString withCount(const QString &list, int count)
{
    static const QRegularExpression countRe(QStringLiteral("^<[^>]*?\\scount=\"(\\d+)\""));
    const auto c = countRe.match(list);
    return c.hasMatch() ? list.left(c.capturedStart(1)) + QString::number(count) + list.mid(c.capturedEnd(1)) : list;
}

QString areasText(const QList<Area> &areas)
{
    QStringList parts;
    for (const Area &a : areas)
        parts << formula::refText(formula::areaRef(a));
    return parts.join(QLatin1Char(' '));
}

// Elements of a sheet that an edit takes to another sheet (a part of a
// conditional format or a validation cut there): the sheet, the fragment's
// name, the element.
struct ElsewhereElement {
    Worksheet *sheet;
    QString fragment, xml;
    // An element of the extension list: the uri of its extension, and its
    // list's qualified name ("x14:dataValidations") with that prefix's namespace.
    QString extUri, list, listNamespace;
};
using Elsewhere = QList<ElsewhereElement>;

// A kept formula of an element of `own` written from the element's first
// cell `first`, as one of `part` writes it: re-based on the part's first cell
// (read as from the cell that was there) and moved by the edit;
// `fromItsCells` for a conditional format's or validation's, whose formula
// is read from each of its cells (a sparkline's is read from none).
QString rebasedFormula(const QString &text, const Worksheet *own, const KeptReferenceEdit &edit, QPair<int, int> first,
                       const ElementPart &part, bool fromItsCells)
{
    // A cut moves a reference by where it lies as read from a cell of the
    // part (all of whose cells read it inside the cut cells or all outside,
    // splitByMovedReferences), not from the corner of its areas, which may
    // be no cell of it (F7:F8 and E9:F10 left by a cut of E7:E8 read `E7`
    // from E7, a cut cell).
    int dr = 0, dc = 0;
    if (fromItsCells && edit.movedSheet && !part.reference && !part.areas.isEmpty()) {
        const QPair<int, int> corner = firstCellOf(part.areas);
        dr = part.areas.first().top - corner.first;
        dc = part.areas.first().left - corner.second;
    }
    QString f = QLatin1Char('=') + text;
    if (part.fromRow + dr != first.first || part.fromColumn + dc != first.second)
        f = formula::offsetFormula(f, part.fromRow + dr - first.first, part.fromColumn + dc - first.second);
    if (part.reference)
        return formula::rewriteReferences(f, part.reference, edit.name).mid(1);
    if (!edit.reference)
        return f.mid(1);
    f = formula::rewriteReferences(f, [&](formula::RefSpec &ref) { return edit.reference(ref, own); }, edit.name);
    return (dr || dc ? formula::offsetFormula(f, -dr, -dc) : f).mid(1);
}

// The formulas of one element (or the element's XML of the extension list)
// rewritten as `part`'s.
QString rebasedElementFormulas(const QString &xml, const Worksheet *own, const KeptReferenceEdit &edit, QPair<int, int> first,
                               const ElementPart &part, bool fromItsCells)
{
    static const QRegularExpression re(QStringLiteral("(<((?:[\\w.-]+:)?)(formula|formula1|formula2|f)(?:\\s[^>]*)?(?<!/)>)([^<]*)(</\\2\\3>)"));
    return rewriteTexts(xml, re, [&](const QString &text) { return rebasedFormula(text, own, edit, first, part, fromItsCells); });
}

// The offsets from a cell at which a reference's two ends along one axis,
// read from that cell, lie within lo..hi (an absolute end does or does not
// wherever it is read from): an interval, empty when its low end passes its
// high one.
std::pair<qint64, qint64> offsetsWithin(int v1, bool abs1, int v2, bool abs2, int lo, int hi)
{
    std::pair<qint64, qint64> out{-qint64(kMaxRows) - kMaxColumns, qint64(kMaxRows) + kMaxColumns};
    for (const auto &[v, abs] : {std::pair{v1, abs1}, std::pair{v2, abs2}}) {
        if (abs) {
            if (v < lo || v > hi)
                return {1, 0};
        } else {
            out.first = std::max<qint64>(out.first, lo - v);
            out.second = std::min<qint64>(out.second, hi - v);
        }
    }
    return out;
}

// A part of an element (a conditional format's, a validation's) split where
// its cells read references the edit moves from some of them and not from
// others (KeptReferenceEdit::movedCells): each piece reads, from its own
// first cell, references that all move or all stay for every cell of it.
// `element` holds the formulas, written from the element's first cell `first`.
QList<ElementPart> splitByMovedReferences(const ElementPart &part, const QString &element, QPair<int, int> first, const Worksheet *own,
                                          const KeptReferenceEdit &edit)
{
    static const QRegularExpression re(QStringLiteral("(<((?:[\\w.-]+:)?)(formula|formula1|formula2|f)(?:\\s[^>]*)?(?<!/)>)([^<]*)(</\\2\\3>)"));
    if (!edit.movedSheet || part.reference || part.areas.isEmpty() || (part.sheet && part.sheet != own))
        return {part};
    const Area &cut = edit.movedCells;
    const bool columnsCut = cut.top == 1 && cut.bottom == kMaxRows, rowsCut = cut.left == 1 && cut.right == kMaxColumns;
    const QPair<int, int> start = firstCellOf(part.areas);
    const int top = start.first, left = start.second;
    // The cells of the part from which each reference lies inside the cut cells.
    QList<Area> moving;
    for (auto it = re.globalMatch(element); it.hasNext();) {
        QString f = QLatin1Char('=') + xmlUnescape(it.next().captured(4));
        if (part.fromRow != first.first || part.fromColumn != first.second)
            f = formula::offsetFormula(f, part.fromRow - first.first, part.fromColumn - first.second);
        formula::rewriteReferences(f, [&](formula::RefSpec &ref) {
            const bool onCutSheet = ref.hasSheet ? ref.sheet.compare(edit.movedSheet->name(), Qt::CaseInsensitive) == 0 : own == edit.movedSheet;
            if (!onCutSheet || (ref.wholeColumns && !columnsCut) || (ref.wholeRows && !rowsCut))
                return true;
            const auto rows = ref.wholeColumns ? std::pair<qint64, qint64>{-kMaxRows, kMaxRows}
                                               : offsetsWithin(ref.r1, ref.absR1, ref.r2, ref.absR2, cut.top, cut.bottom);
            const auto columns = ref.wholeRows ? std::pair<qint64, qint64>{-kMaxColumns, kMaxColumns}
                                               : offsetsWithin(ref.c1, ref.absC1, ref.c2, ref.absC2, cut.left, cut.right);
            const Area cells{int(std::max<qint64>(1, top + rows.first)), int(std::max<qint64>(1, left + columns.first)),
                             int(std::min<qint64>(kMaxRows, top + rows.second)), int(std::min<qint64>(kMaxColumns, left + columns.second))};
            if (cells.top <= cells.bottom && cells.left <= cells.right)
                moving.append(cells);
            return true;
        });
    }
    QList<QList<Area>> pieces{part.areas};
    for (const Area &m : moving) {
        QList<QList<Area>> next;
        for (const QList<Area> &piece : pieces) {
            const QList<Area> outside = areasMinus(piece, {m});
            const QList<Area> inside = areasMinus(piece, outside);
            for (const QList<Area> &p : {inside, outside})
                if (!p.isEmpty())
                    next.append(p);
        }
        pieces = next;
    }
    if (pieces.size() == 1)
        return {part};
    QList<ElementPart> out;
    for (const QList<Area> &piece : pieces) {
        const auto [r, c] = firstCellOf(piece);
        ElementPart p = part;
        p.areas = piece;
        p.fromRow = part.fromRow + r - top;
        p.fromColumn = part.fromColumn + c - left;
        out.append(p);
    }
    return out;
}

// A sort state (of the auto filter, or of the sheet) with its cells and its
// conditions' cells moved as the edit moves a filter's; "" when its cells go.
QString movedSortState(const QString &xml, const Worksheet *own, const KeptReferenceEdit &edit)
{
    static const QRegularExpression refRe(QStringLiteral("(<((?:[\\w.-]+:)?)(sortState|sortCondition)\\b[^>]*?\\sref=\")([^\"]*)\"[^>]*?(?:/>|>)"));
    static const QRegularExpression conditionEndRe(QStringLiteral("^\\s*</(?:[\\w.-]+:)?sortCondition>"));
    if (!edit.areas)
        return xml;
    QString out;
    qsizetype last = 0;
    for (auto it = refRe.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        QList<Area> areas;
        if (!readAreas(m.captured(4), areas))
            continue;
        const QList<ElementPart> parts = edit.areas(areas, own, SheetElement::AutoFilter);
        const QList<Area> now = parts.isEmpty() ? QList<Area>() : parts.first().areas;
        out += xml.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        if (now.isEmpty()) {
            if (m.captured(3) == u"sortState")
                return QString();
            // The condition goes, with its end tag when it has one.
            const auto end = conditionEndRe.match(QStringView(xml).mid(last));
            if (!m.captured().endsWith(QLatin1String("/>")) && end.hasMatch())
                last += end.capturedLength();
            continue;
        }
        out += m.captured(1) + areasText(now) + xml.mid(m.capturedEnd(4), m.capturedEnd() - m.capturedEnd(4));
    }
    return last == 0 ? xml : out + xml.mid(last);
}

// A filter's sort state `was` over all of the filter's cells below its
// header row (the filter `filterWas`) as `moved` (movedSortState) of the
// filter now `filterNow`: still over all of them, its conditions over their
// rows, as rows inserted at the top of the filter's cells are the filter's
// (the sort state kept to its cells left them out of it).
QString sortOfTheFiltersCells(const QString &was, const Area &filterWas, const Area &filterNow, const QString &moved)
{
    static const QRegularExpression stateRe(QStringLiteral("<(?:[\\w.-]+:)?sortState\\b[^>]*?\\sref=\"([^\"]*)\""));
    static const QRegularExpression refRe(QStringLiteral("(<(?:[\\w.-]+:)?(?:sortState|sortCondition)\\b[^>]*?\\sref=\")([^\"]*)\""));
    const auto state = stateRe.match(was);
    QList<Area> areas;
    if (moved.isEmpty() || filterNow.bottom <= filterNow.top || !state.hasMatch() || !readAreas(state.captured(1), areas) || areas.size() != 1 ||
        !(areas.first() == Area{filterWas.top + 1, filterWas.left, filterWas.bottom, filterWas.right}))
        return moved;
    QString out;
    qsizetype last = 0;
    for (auto it = refRe.globalMatch(moved); it.hasNext();) {
        const auto m = it.next();
        QList<Area> refs;
        if (!readAreas(m.captured(2), refs))
            continue;
        for (Area &a : refs)
            a.top = filterNow.top + 1, a.bottom = filterNow.bottom;
        out += moved.mid(last, m.capturedStart(2) - last) + areasText(refs);
        last = m.capturedEnd(2);
    }
    return out + moved.mid(last);
}

// The criteria and the sort of an auto filter whose cells were `was` and are
// `now`: a criterion names its column by its place in the filter, which
// follows the column's cells in the filter (one over a deleted column goes;
// its header row deleted, it stays with the rest of its column); the sort's
// cells follow as the filter's do (a condition over deleted cells goes).
QString movedFilterParts(const QString &xml, const Area &was, const Area &now, const Worksheet *own, const KeptReferenceEdit &edit)
{
    static const QRegularExpression columnRe(QStringLiteral("<((?:[\\w.-]+:)?)filterColumn\\b[^>]*?\\bcolId=\"(\\d+)\"[^>]*?(?:/>|>.*?</\\1filterColumn>)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression sortRe(QStringLiteral("<((?:[\\w.-]+:)?)sortState\\b[^>]*?(?:/>|>.*?</\\1sortState>)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype last = 0;
    for (auto it = columnRe.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        const int column = was.left + m.captured(2).toInt();
        const QList<ElementPart> parts = edit.areas({Area{was.top, column, was.bottom, column}}, own, SheetElement::AutoFilter);
        const Area at = parts.isEmpty() || parts[0].areas.isEmpty() ? Area{0, 0, 0, 0} : parts[0].areas.first();
        out += xml.mid(last, m.capturedStart() - last);
        if (at.left >= now.left && at.left <= now.right)
            out += m.captured().left(m.capturedStart(2) - m.capturedStart()) + QString::number(at.left - now.left)
                   + m.captured().mid(m.capturedEnd(2) - m.capturedStart());
        last = m.capturedEnd();
    }
    QString moved = last == 0 ? xml : out + xml.mid(last);
    out.clear();
    last = 0;
    for (auto it = sortRe.globalMatch(moved); it.hasNext();) {
        const auto m = it.next();
        out += moved.mid(last, m.capturedStart() - last) + sortOfTheFiltersCells(m.captured(), was, now, movedSortState(m.captured(), own, edit));
        last = m.capturedEnd();
    }
    return last == 0 ? moved : out + moved.mid(last);
}

// One element of a sheet with the cells it covers in the attribute `attribute`
// ("sqref", "ref"): what it becomes, its areas and formulas rewritten, one
// element a part that stays on the sheet (none when it goes); the parts taken
// to another sheet go to `elsewhere` under `fragment`.
QStringList rewriteCoveringElement(const QString &element, const char *attribute, SheetElement kind, const Worksheet *own,
                                   const KeptReferenceEdit &edit, Elsewhere &elsewhere, const QString &fragment)
{
    if (edit.areas) {
        const QRegularExpression attr(QStringLiteral("^(<[^>]*?\\s%1=\")([^\"]*)\"").arg(QLatin1String(attribute)));
        const auto m = attr.match(element);
        QList<Area> areas;
        if (m.hasMatch() && readAreas(m.captured(2), areas)) {
            const QPair<int, int> first = firstCellOf(areas);
            QList<ElementPart> parts;
            for (const ElementPart &part : edit.areas(areas, own, kind))
                parts += kind == SheetElement::ConditionalFormat || kind == SheetElement::Validation
                             ? splitByMovedReferences(part, element, first, own, edit)
                             : QList<ElementPart>{part};
            QStringList out;
            for (const ElementPart &part : parts) {
                if (part.areas.isEmpty())
                    continue;
                QString xml = part.areas == areas ? element
                                                  : element.left(m.capturedStart(2)) + areasText(part.areas) + element.mid(m.capturedEnd(2));
                xml = rebasedElementFormulas(xml, own, edit, first, part,
                                             kind == SheetElement::ConditionalFormat || kind == SheetElement::Validation);
                if (kind == SheetElement::AutoFilter && part.areas != areas)
                    xml = movedFilterParts(xml, areas.first(), part.areas.first(), own, edit);
                if (part.sheet && part.sheet != own)
                    elsewhere.append({part.sheet, fragment, xml, {}, {}, {}});
                else
                    out << xml;
            }
            return out;
        }
    }
    return {edit.reference ? rewriteElementFormulas(element, own, edit) : element};
}

// A list element's children of one kind (the validations of <dataValidations>,
// the links of <hyperlinks>) rewritten; "" when none stays.
QString rewriteCoveringChildren(const QString &list, const QRegularExpression &childRe, const char *attribute, SheetElement kind,
                                const Worksheet *own, const KeptReferenceEdit &edit, Elsewhere &elsewhere, const QString &fragment)
{
    QString out;
    qsizetype last = 0;
    int kept = 0, was = 0;
    for (auto it = childRe.globalMatch(list); it.hasNext();) {
        const auto m = it.next();
        const QStringList parts = rewriteCoveringElement(m.captured(), attribute, kind, own, edit, elsewhere, fragment);
        out += list.mid(last, m.capturedStart() - last) + parts.join(QString());
        last = m.capturedEnd();
        kept += int(parts.size());
        ++was;
    }
    out += list.mid(last);
    if (kept == 0 && was > 0)
        return QString();
    if (kept != was)
        out = withCount(out, kept);
    return out;
}

// An element of the extension list `xml` of `own` (at `at`), as it goes to
// another sheet: the namespaces it uses declared on itself, with its
// extension's uri and its list's name.
ElsewhereElement extensionElsewhere(const QString &element, const QString &xml, qsizetype at, const Worksheet *own, Worksheet *to)
{
    static const QRegularExpression declRe(QStringLiteral("\\sxmlns:([\\w.-]+)=\"[^\"]*\""));
    static const QRegularExpression extRe(QStringLiteral("<(?:[\\w.-]+:)?ext\\b[^>]*?\\suri=\"([^\"]*)\""));
    static const QRegularExpression listRe(QStringLiteral("<((([\\w.-]+):)?(?:dataValidations|conditionalFormattings))\\b"));
    // The declarations in scope: the sheet's root's and those of the list before the element.
    QHash<QString, QString> declared; // prefix -> declaration
    for (const QString &text : {own->fileData ? own->fileData->rootStartTag : QString(), xml.left(at)})
        for (auto it = declRe.globalMatch(text); it.hasNext();) {
            const auto d = it.next();
            declared.insert(d.captured(1), d.captured().trimmed());
        }
    QStringList used;
    for (auto it = declared.begin(); it != declared.end(); ++it)
        if (element.contains(it.key() + QLatin1Char(':')))
            used << it.value();
    ElsewhereElement out{to, QStringLiteral("extLst"), xmlCarryingNamespaces(element, used, {}), {}, {}, {}};
    const QString before = xml.left(at);
    for (auto it = extRe.globalMatch(before); it.hasNext();)
        out.extUri = it.next().captured(1);
    QString prefix;
    for (auto it = listRe.globalMatch(before); it.hasNext();) {
        const auto l = it.next();
        out.list = l.captured(1);
        prefix = l.captured(3);
    }
    if (!prefix.isEmpty()) {
        const QString decl = declared.value(prefix);
        out.listNamespace = decl.mid(decl.indexOf(QLatin1Char('"')) + 1).chopped(1);
    }
    return out;
}

// The cells of the extension list's conditional formats, validations and
// sparklines ("xm:sqref") with their formulas ("xm:f"), element by element: an
// element none of whose cells stay goes (a sparkline group left without a
// sparkline too); a sparkline taken in part or to another sheet is kept as
// read.
QString rewriteExtensionElements(const QString &xml, const Worksheet *own, const KeptReferenceEdit &edit, Elsewhere &elsewhere)
{
    static const QRegularExpression elementRe(
        QStringLiteral("<((?:[\\w.-]+:)?)(conditionalFormatting|dataValidation|sparkline)\\b[^>]*?(?:/>|>.*?</\\1\\2>)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression sqrefRe(QStringLiteral("<((?:[\\w.-]+:)?)sqref>([^<]*)</\\1sqref>"));
    QString out;
    qsizetype last = 0;
    QHash<QString, int> gone; // the elements gone, by the list that held them
    for (auto it = elementRe.globalMatch(xml); it.hasNext();) {
        const auto e = it.next();
        const QString element = e.captured();
        const QStringView name = e.capturedView(2);
        const SheetElement kind = name == u"conditionalFormatting" ? SheetElement::ConditionalFormat
                                : name == u"dataValidation"        ? SheetElement::Validation
                                                                   : SheetElement::Sparkline;
        const auto m = sqrefRe.match(element);
        QList<Area> areas;
        QString rewritten = element;
        if (edit.areas && m.hasMatch() && readAreas(m.captured(2), areas)) {
            const QPair<int, int> first = firstCellOf(areas);
            QList<ElementPart> parts;
            for (const ElementPart &part : edit.areas(areas, own, kind))
                parts += kind == SheetElement::Sparkline ? QList<ElementPart>{part} : splitByMovedReferences(part, element, first, own, edit);
            parts.removeIf([](const ElementPart &p) { return p.areas.isEmpty(); });
            if (parts.isEmpty()) {
                out += xml.mid(last, e.capturedStart() - last);
                last = e.capturedEnd();
                ++gone[e.captured(1) + name.toString()];
                continue;
            }
            // A sparkline's range names its sheet and is read from no cell.
            if (kind == SheetElement::Sparkline)
                for (ElementPart &p : parts)
                    std::tie(p.fromRow, p.fromColumn) = first;
            const bool here = std::all_of(parts.begin(), parts.end(), [&](const ElementPart &p) { return !p.sheet || p.sheet == own; });
            if (!parts.isEmpty() && (here || kind == SheetElement::Validation) && (parts.size() == 1 || kind != SheetElement::Sparkline)) {
                // A part an element of its own, each where it was; a
                // validation's part taken to another sheet goes into that
                // sheet's extension list.
                rewritten.clear();
                for (const ElementPart &p : parts) {
                    QString one = p.areas == areas ? element
                                                   : element.left(m.capturedStart(2)) + areasText(p.areas) + element.mid(m.capturedEnd(2));
                    one = rebasedElementFormulas(one, own, edit, first, p, kind != SheetElement::Sparkline);
                    if (p.sheet && p.sheet != own)
                        elsewhere.append(extensionElsewhere(one, xml, e.capturedStart(), own, p.sheet));
                    else
                        rewritten += one;
                }
                if (rewritten.isEmpty()) {
                    out += xml.mid(last, e.capturedStart() - last);
                    last = e.capturedEnd();
                    ++gone[e.captured(1) + name.toString()];
                    continue;
                }
            } else {
                if (!parts.isEmpty() && edit.keptAsRead)
                    edit.keptAsRead(kind, areas);
                if (edit.reference)
                    rewritten = rewriteElementFormulas(element, own, edit);
            }
        } else if (edit.reference)
            rewritten = rewriteElementFormulas(element, own, edit);
        if (rewritten == element)
            continue;
        out += xml.mid(last, e.capturedStart() - last) + rewritten;
        last = e.capturedEnd();
    }
    if (last == 0)
        return xml;
    out += xml.mid(last);
    // The lists left without an element go; the others count what they hold.
    for (auto g = gone.begin(); g != gone.end(); ++g) {
        const QString list = g.key() + (g.key().endsWith(QLatin1String("dataValidation")) ? QStringLiteral("s") : QString());
        if (!g.key().endsWith(QLatin1String("dataValidation")))
            continue; // each conditional format stands alone in the list
        const QRegularExpression listRe(QStringLiteral("<%1\\b[^>]*>(.*?)</%1>").arg(QRegularExpression::escape(list)),
                                        QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpression childRe(QStringLiteral("<%1\\b").arg(QRegularExpression::escape(g.key())));
        QString rebuilt;
        qsizetype at = 0;
        for (auto it = listRe.globalMatch(out); it.hasNext();) {
            const auto l = it.next();
            const int children = int(l.captured(1).count(childRe));
            rebuilt += out.mid(at, l.capturedStart() - at) + (children == 0 ? QString() : withCount(l.captured(), children));
            at = l.capturedEnd();
        }
        out = rebuilt + out.mid(at);
    }
    // A sparkline group left without sparklines goes, and so does a list of
    // groups left empty.
    static const QRegularExpression groupRe(QStringLiteral("<((?:[\\w.-]+:)?)sparklineGroup\\b[^>]*?(?:/>|>.*?</\\1sparklineGroup>)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression sparklineRe(QStringLiteral("<(?:[\\w.-]+:)?sparkline\\b"));
    static const QRegularExpression emptyGroups(QStringLiteral("<((?:[\\w.-]+:)?)sparklineGroups\\b[^>]*>\\s*</\\1sparklineGroups>"));
    if (std::any_of(gone.keyBegin(), gone.keyEnd(), [](const QString &k) { return k.endsWith(QLatin1String("sparkline")); })) {
        QString kept;
        qsizetype at = 0;
        for (auto it = groupRe.globalMatch(out); it.hasNext();) {
            const auto g = it.next();
            if (g.captured().contains(sparklineRe))
                continue;
            kept += out.mid(at, g.capturedStart() - at);
            at = g.capturedEnd();
        }
        out = kept + out.mid(at);
        out.remove(emptyGroups);
    }
    // An extension of the sheet left with nothing in it goes.
    static const QRegularExpression emptyExt(QStringLiteral("<((?:[\\w.-]+:)?)ext\\b[^>]*>\\s*(?:<((?:[\\w.-]+:)?)conditionalFormattings\\b[^>]*>\\s*</\\2conditionalFormattings>\\s*)?</\\1ext>"));
    out.remove(emptyExt);
    // So does the list left without an extension.
    static const QRegularExpression anyExt(QStringLiteral("<(?:[\\w.-]+:)?ext\\b"));
    return out.contains(anyExt) ? out : QString();
}

// An element of the extension list into the sheet's: into its list of that
// kind in the extension of that uri, made when the sheet has none.
void addExtensionElement(QList<QPair<QString, QString>> &fragments, const ElsewhereElement &e)
{
    const QString local = e.list.mid(e.list.indexOf(QLatin1Char(':')) + 1);
    const QString prefix = e.list.contains(QLatin1Char(':')) ? e.list.left(e.list.indexOf(QLatin1Char(':'))) : QString();
    const QString newList = QStringLiteral("<%1%2%3>%4</%1>")
                                .arg(e.list, local == u"dataValidations" ? QStringLiteral(" count=\"1\"") : QString(),
                                     prefix.isEmpty() ? QString() : QStringLiteral(" xmlns:%1=\"%2\"").arg(prefix, e.listNamespace), e.xml);
    const QString newExt = QStringLiteral("<ext uri=\"%1\">%2</ext>").arg(e.extUri, newList);
    auto list = std::find_if(fragments.begin(), fragments.end(), [](const auto &f) { return f.first == u"extLst"; });
    if (list == fragments.end()) {
        fragments.append({QStringLiteral("extLst"), QStringLiteral("<extLst>%1</extLst>").arg(newExt)});
        return;
    }
    QString &raw = list->second;
    const QRegularExpression extRe(QStringLiteral("<((?:[\\w.-]+:)?)ext\\b[^>]*?\\suri=\"%1\"[^>]*>(.*?)</\\1ext>").arg(QRegularExpression::escape(e.extUri)),
                                   QRegularExpression::DotMatchesEverythingOption);
    const auto ext = extRe.match(raw);
    if (!ext.hasMatch()) {
        const qsizetype end = raw.lastIndexOf(QLatin1String("</"));
        if (end >= 0)
            raw.insert(end, newExt);
        return;
    }
    const QRegularExpression listRe(QStringLiteral("<((?:[\\w.-]+:)?)%1\\b[^>]*>.*?</\\1%1>").arg(local), QRegularExpression::DotMatchesEverythingOption);
    const auto held = listRe.match(raw, ext.capturedStart(2));
    if (!held.hasMatch() || held.capturedEnd() > ext.capturedEnd(2)) {
        raw.insert(ext.capturedEnd(2), newList);
        return;
    }
    QString listXml = held.captured();
    listXml.insert(listXml.lastIndexOf(QLatin1String("</")), e.xml);
    const QRegularExpression childRe(QStringLiteral("<(?:[\\w.-]+:)?%1\\b").arg(local.chopped(1)));
    raw.replace(held.capturedStart(), held.capturedLength(), withCount(listXml, int(listXml.count(childRe))));
}

// Adds to each sheet the elements an edit took there from another sheet.
void addElsewhere(const Elsewhere &elsewhere)
{
    for (const ElsewhereElement &e : elsewhere) {
        if (!e.sheet->fileData) {
            e.sheet->fileData = std::make_shared<SheetFileData>();
            e.sheet->fileData->fromCopy = true; // a sheet made here: its part is named when saved
        }
        auto &fragments = e.sheet->fileData->fragments;
        if (e.fragment == u"extLst") {
            addExtensionElement(fragments, e);
            continue;
        }
        if (e.fragment == u"conditionalFormatting") {
            fragments.append({e.fragment, e.xml});
            continue;
        }
        // A validation or a protected range: into the sheet's list of them.
        const bool validation = e.fragment == u"dataValidations";
        auto list = std::find_if(fragments.begin(), fragments.end(), [&](const auto &f) { return f.first == e.fragment; });
        if (list == fragments.end()) {
            fragments.append({e.fragment, QStringLiteral("<%1%2>%3</%1>").arg(e.fragment, validation ? QStringLiteral(" count=\"1\"") : QString(), e.xml)});
            continue;
        }
        QString &raw = list->second;
        const qsizetype end = raw.lastIndexOf(QLatin1String("</"));
        if (end < 0)
            continue;
        raw.insert(end, e.xml);
        const QRegularExpression childRe(QStringLiteral("<(?:[\\w.-]+:)?%1\\b").arg(e.fragment.chopped(1)));
        raw = withCount(raw, int(raw.count(childRe)));
    }
}

// The elements of a sheet kept as read that cover cells or hold formulas.
void rewriteSheetElements(Worksheet *sheet, const KeptReferenceEdit &edit, Elsewhere &elsewhere)
{
    if (!sheet->fileData)
        return;
    static const QRegularExpression validationRe(QStringLiteral("<((?:[\\w.-]+:)?)dataValidation\\b[^>]*?(?:/>|>.*?</\\1dataValidation>)"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression linkRe(QStringLiteral("<((?:[\\w.-]+:)?)hyperlink\\b[^>]*?(?:/>|>.*?</\\1hyperlink>)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression protectedRe(QStringLiteral("<((?:[\\w.-]+:)?)protectedRange\\b[^>]*?(?:/>|>.*?</\\1protectedRange>)"),
                                                QRegularExpression::DotMatchesEverythingOption);
    auto &fragments = sheet->fileData->fragments;
    for (qsizetype i = 0; i < fragments.size(); ++i) {
        auto &[name, raw] = fragments[i];
        QString out;
        if (name == u"conditionalFormatting") {
            // Each part that stays is a conditional format of its own.
            const QStringList parts = rewriteCoveringElement(raw, "sqref", SheetElement::ConditionalFormat, sheet, edit, elsewhere, name);
            if (parts.isEmpty()) {
                fragments.removeAt(i--);
                continue;
            }
            raw = parts.first();
            for (qsizetype k = 1; k < parts.size(); ++k)
                fragments.insert(++i, {QStringLiteral("conditionalFormatting"), parts[k]});
            continue;
        }
        if (name == u"dataValidations")
            out = rewriteCoveringChildren(raw, validationRe, "sqref", SheetElement::Validation, sheet, edit, elsewhere, name);
        else if (name == u"hyperlinks")
            out = rewriteCoveringChildren(raw, linkRe, "ref", SheetElement::Hyperlink, sheet, edit, elsewhere, name);
        else if (name == u"protectedRanges")
            out = rewriteCoveringChildren(raw, protectedRe, "sqref", SheetElement::ProtectedRange, sheet, edit, elsewhere, name);
        else if (name == u"sortState")
            out = movedSortState(raw, sheet, edit);
        else if (name == u"autoFilter") {
            const QStringList parts = rewriteCoveringElement(raw, "ref", SheetElement::AutoFilter, sheet, edit, elsewhere, name);
            out = parts.value(0);
        } else if (name == u"extLst") {
            // The newer spreadsheet's conditional formats, validations and
            // sparklines: their cells and formulas.
            out = rewriteExtensionElements(raw, sheet, edit, elsewhere);
        } else
            continue;
        if (out.isEmpty())
            fragments.removeAt(i--);
        else
            raw = out;
    }
}

// The print areas and print titles of the sheets (defined names in the file).
void rewritePrintAreas(Workbook *book, const KeptReferenceEdit &edit)
{
    for (Worksheet *s : book->sheets()) {
        QString &area = s->pageSetupData().printArea;
        if (!area.isEmpty()) {
            QStringList refs;
            for (const QString &a : area.split(','))
                refs.append(formula::sheetPrefix(s->name()) + a);
            const QString text = refs.join(',');
            const QString rewritten = rewrittenFormula(text, nullptr, edit);
            if (rewritten != text) {
                // A piece taken to another sheet stays where it was (a
                // sheet's print area is on the sheet), and the user is told.
                const QStringList was = area.split(',');
                const QStringList now = rewritten.split(',');
                QStringList areas;
                for (qsizetype i = 0; i < now.size(); ++i) {
                    const QString &piece = now[i];
                    if (piece.contains(QLatin1String("#REF!")))
                        continue;
                    QList<formula::Token> toks;
                    const bool elsewhere = now.size() == was.size() && formula::tokenize(QLatin1Char('=') + piece, toks)
                                           && toks.size() == 1 && toks[0].kind == formula::TokKind::Ref && toks[0].ref.hasSheet
                                           && toks[0].ref.sheet.compare(s->name(), Qt::CaseInsensitive) != 0;
                    Area kept;
                    if (elsewhere && edit.keptAsRead && parseArea(QString(was[i]).remove(QLatin1Char('$')), kept))
                        edit.keptAsRead(SheetElement::PrintArea, {kept});
                    areas.append(elsewhere ? was[i] : piece.mid(piece.lastIndexOf('!') + 1));
                }
                area = areas.join(',');
            }
        }
        // Whole rows or columns repeated on every page.
        for (QString *titles : {&s->pageSetupData().printTitleRows, &s->pageSetupData().printTitleColumns}) {
            if (titles->isEmpty())
                continue;
            const QString text = formula::sheetPrefix(s->name()) + *titles;
            const QString rewritten = rewrittenFormula(text, nullptr, edit);
            if (rewritten != text)
                *titles = rewritten.contains(QLatin1String("#REF!")) ? QString() : rewritten.mid(rewritten.lastIndexOf('!') + 1);
        }
    }
}

// The formulas of the file's <definedNames>.
void rewriteNames(Workbook *book, const KeptReferenceEdit &edit)
{
    static const QRegularExpression re(QStringLiteral("(<(definedName)\\b[^>]*(?<!/)>)()([^<]*)(</definedName>)"));
    for (auto &[name, raw] : book->fileData->workbookFragments)
        if (name == u"definedNames")
            raw = rewriteTexts(raw, re, [&](const QString &text) { return rewrittenFormula(text, nullptr, edit); });
}

// The series, titles and labels of the charts (their "c:f" formulas).
void rewriteCharts(Workbook *book, const KeptReferenceEdit &edit)
{
    static const QRegularExpression re(QStringLiteral("(<((?:[\\w.-]+:)?)(f)(?:\\s[^>]*)?(?<!/)>)([^<]*)(</\\2\\3>)"));
    WorkbookFileData &fd = *book->fileData;
    for (auto it = fd.parts.begin(); it != fd.parts.end(); ++it) {
        const QString type = fd.overrideTypes.value(it.key());
        if (type != kCtChart && type != kCtChartEx)
            continue;
        const QString xml = QString::fromUtf8(it.value());
        const QString out = rewriteTexts(xml, re, [&](const QString &text) { return rewrittenFormula(text, nullptr, edit); });
        if (out != xml)
            it.value() = out.toUtf8();
    }
}

// The cells the sheets' shapes show the text of (a text box linked to a cell).
void rewriteTextLinks(Workbook *book, const KeptReferenceEdit &edit)
{
    for (Worksheet *s : book->sheets())
        for (Shape *shape : s->shapeList())
            if (!shape->textLink().isEmpty())
                shape->setTextLink(rewrittenFormula(shape->textLink(), s, edit));
}

} // namespace

void rewriteKeptReferences(Workbook *book, const KeptReferenceEdit &edit)
{
    if (edit.reference) {
        rewritePrintAreas(book, edit);
        rewriteTextLinks(book, edit);
        if (book->fileData) {
            rewriteNames(book, edit);
            rewriteCharts(book, edit);
        }
    }
    Elsewhere elsewhere;
    for (Worksheet *s : book->sheets())
        rewriteSheetElements(s, edit, elsewhere);
    addElsewhere(elsewhere);
}

void copyKeptElements(Worksheet *from, const Area &source, Worksheet *to, const Area &target)
{
    if (!from->workbook() || from->workbook() != to->workbook())
        return;
    // Each copy of a fill is pasted as the first, its formulas read from its
    // first cell as the first copy's are: one part over all of them.
    const QList<QPair<int, int>> offsets = tileOffsets(source, target);
    const int dr = target.top - source.top, dc = target.left - source.left;
    KeptReferenceEdit edit;
    edit.areas = [&](const QList<Area> &areas, const Worksheet *own, SheetElement element) -> QList<ElementPart> {
        const auto [top, left] = firstCellOf(areas);
        QList<ElementPart> parts{ElementPart{areas, top, left}};
        if (element != SheetElement::ConditionalFormat && element != SheetElement::Validation)
            return parts;
        if (own == to) {
            const QList<Area> rest = areasMinus(areas, {target});
            if (rest.isEmpty())
                parts.clear();
            else if (rest != areas)
                parts[0] = ElementPart{rest, firstCellOf(rest).first, firstCellOf(rest).second};
        }
        if (own == from) {
            const QList<Area> over = areasMinus(areas, areasMinus(areas, {source}));
            if (!over.isEmpty()) {
                QList<Area> pasted;
                for (const auto &[r, c] : offsets)
                    for (const Area &a : over) {
                        const Area moved{a.top + r, a.left + c, std::min(a.bottom + r, target.bottom), std::min(a.right + c, target.right)};
                        if (moved.top <= moved.bottom && moved.left <= moved.right)
                            pasted.append(moved);
                    }
                const auto [r, c] = firstCellOf(over);
                ElementPart copy{pasted, r, c, to != from ? to : nullptr};
                copy.reference = [dr, dc](formula::RefSpec &ref) { return formula::moveReference(ref, dr, dc); };
                parts.append(copy);
            }
        }
        return parts;
    };
    rewriteKeptReferences(from->workbook(), edit);
}

QPair<int, int> firstCellOf(const QList<Area> &areas)
{
    QPair<int, int> first{kMaxRows, kMaxColumns};
    for (const Area &a : areas) {
        first.first = std::min(first.first, a.top);
        first.second = std::min(first.second, a.left);
    }
    return first;
}

namespace {

const QRegularExpression &definedNameRe()
{
    static const QRegularExpression re(QStringLiteral("<definedName\\b([^>]*)>(.*?)</definedName>"), QRegularExpression::DotMatchesEverythingOption);
    return re;
}

const QRegularExpression &localSheetIdRe()
{
    static const QRegularExpression re(QStringLiteral("\\blocalSheetId=\"(\\d+)\""));
    return re;
}

} // namespace

void rescopeDefinedNames(Workbook *book, const QList<Worksheet *> &before)
{
    if (!book->fileData)
        return;
    for (auto &[name, raw] : book->fileData->workbookFragments) {
        if (name != u"definedNames" || !raw.contains(QLatin1String("localSheetId")))
            continue;
        QString out;
        qsizetype last = 0;
        for (auto it = definedNameRe().globalMatch(raw); it.hasNext();) {
            const auto m = it.next();
            const auto id = localSheetIdRe().match(m.captured(1));
            const int was = id.hasMatch() ? id.captured(1).toInt() : -1;
            // A scope past the sheets before names no sheet of the book: as read.
            if (was < 0 || was >= before.size())
                continue;
            const int now = int(book->sheets().indexOf(before[was]));
            if (now == was)
                continue;
            out += raw.mid(last, m.capturedStart() - last);
            if (now >= 0) {
                const qsizetype at = m.capturedStart(1) + id.capturedStart(1);
                out += raw.mid(m.capturedStart(), at - m.capturedStart()) + QString::number(now) +
                       raw.mid(at + id.capturedLength(1), m.capturedEnd() - at - id.capturedLength(1));
            }
            last = m.capturedEnd();
        }
        if (last > 0)
            raw = out + raw.mid(last);
    }
}

void copyDefinedNames(Workbook *book, const Worksheet *from, const Worksheet *copy)
{
    if (!book->fileData)
        return;
    static const QRegularExpression nameRe(QStringLiteral("\\bname=\"([^\"]*)\""));
    const int fromId = int(book->sheets().indexOf(const_cast<Worksheet *>(from)));
    const int copyId = int(book->sheets().indexOf(const_cast<Worksheet *>(copy)));
    if (fromId < 0 || copyId < 0)
        return;
    for (auto &[name, raw] : book->fileData->workbookFragments) {
        if (name != u"definedNames")
            continue;
        struct Copied {
            QString name, element;
        };
        QList<Copied> own, global;
        for (auto it = definedNameRe().globalMatch(raw); it.hasNext();) {
            const auto m = it.next();
            const QString attributes = m.captured(1);
            const auto id = localSheetIdRe().match(attributes);
            const int scope = id.hasMatch() ? id.captured(1).toInt() : -1;
            if (scope >= 0 && scope != fromId)
                continue;
            bool refersToOriginal = false;
            const QString text = xmlUnescape(m.captured(2)).trimmed();
            const QString rewritten = formula::rewriteReferences(QLatin1Char('=') + text, [&](formula::RefSpec &ref) {
                                          if (namesSheet(ref, from)) {
                                              ref.sheet = copy->name();
                                              refersToOriginal = true;
                                          }
                                          return true;
                                      }).mid(1);
            if (scope < 0 && !refersToOriginal)
                continue;
            QString tag = QStringLiteral("<definedName") + attributes;
            if (id.hasMatch())
                tag.replace(id.capturedStart(1) + QStringLiteral("<definedName").size(), id.capturedLength(1), QString::number(copyId));
            else
                tag += QStringLiteral(" localSheetId=\"%1\"").arg(copyId);
            const Copied c{xmlUnescape(nameRe.match(attributes).captured(1)),
                           tag + QLatin1Char('>') + xmlEscape(rewritten) + QStringLiteral("</definedName>")};
            (scope < 0 ? global : own).append(c);
        }
        // A name of the original's own scope comes before the workbook's of that name.
        QString added;
        for (const Copied &c : own)
            added += c.element;
        for (const Copied &c : global)
            if (std::none_of(own.begin(), own.end(), [&](const Copied &o) { return o.name.compare(c.name, Qt::CaseInsensitive) == 0; }))
                added += c.element;
        const qsizetype end = raw.lastIndexOf(QLatin1String("</"));
        if (!added.isEmpty() && end > 0)
            raw.insert(end, added);
    }
}

QString resolvePartName(const QString &baseDir, const QString &target) { return resolvePart(baseDir, target); }

QList<PackageRelationship> readRelationships(const QByteArray &data, const QString &file, const QString &part)
{
    return readRels(data, file, part);
}

std::shared_ptr<SheetFileData> copySheetFileData(const SheetFileData &from)
{
    auto d = std::make_shared<SheetFileData>(from);
    d->fromCopy = true;
    d->partName.clear();
    d->relId.clear();
    d->sheetId = 0;
    // Elements tied to the sheet part's relationships cannot come along.
    QList<QPair<QString, QString>> kept;
    for (const auto &f : from.fragments)
        if (!f.second.contains(QLatin1String(":id=\"")))
            kept.append(f);
    d->fragments = kept;
    d->drawingRelId.clear();
    d->drawingRawAnchors.clear();
    d->drawingKeptRels.clear();
    return d;
}

void pointSparklinesAtCopy(SheetFileData &copy, const QString &original, const QString &name)
{
    static const QRegularExpression sparklineRe(QStringLiteral("<((?:[\\w.-]+:)?)sparkline\\b[^>]*?(?:/>|>.*?</\\1sparkline>)"),
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression formulaRe(QStringLiteral("(<((?:[\\w.-]+:)?)(f)(?:\\s[^>]*)?(?<!/)>)([^<]*)(</\\2\\3>)"));
    if (original.compare(name, Qt::CaseInsensitive) == 0)
        return;
    auto renamed = [&](const QString &text) {
        return formula::rewriteReferences(QLatin1Char('=') + text, [&](formula::RefSpec &ref) {
                   if (ref.hasSheet && ref.sheet.compare(original, Qt::CaseInsensitive) == 0)
                       ref.sheet = name;
                   return true;
               }).mid(1);
    };
    for (auto &[element, raw] : copy.fragments) {
        if (element != u"extLst")
            continue;
        QString out;
        qsizetype last = 0;
        for (auto it = sparklineRe.globalMatch(raw); it.hasNext();) {
            const auto m = it.next();
            out += raw.mid(last, m.capturedStart() - last) + rewriteTexts(m.captured(), formulaRe, renamed);
            last = m.capturedEnd();
        }
        raw = out + raw.mid(last);
    }
}

} // namespace fx::excel
