/*
 * Rewrites the ToUnicode maps of a PDF so that code points drawing the same glyph as an ordinary
 * ideograph, and control characters drawing the blank, map to that ordinary character instead. A
 * glyph table is built once from the serif and sans families. repairCMap corrects one map's
 * destinations through that table. repairPdfText finds each uncompressed map stream, replaces the
 * changed ones and shifts the cross-reference offsets, and repairPdfTextFile applies this to a
 * file on disk.
 */
#include "pdf_text.h"

#include "platform/preview/fonts.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>
#include "common/gbk.h"

#include <mutex>

namespace fx::preview {

namespace {

// Code points that can shadow an ordinary character in a text map.
constexpr char16_t kShadowFirst = 0x2E80, kShadowLast = 0x33FF;

// For each code point that shares its glyph with an ordinary character in one
// of the fonts the suite prints with: that character. Control characters that
// share the blank's glyph stand for the blank.
QHash<char16_t, char16_t> buildTable()
{
    QHash<char16_t, char16_t> table;
    // Without a QGuiApplication there is no font database; the empty table makes every lookup
    // return 0, so no map is changed.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return table;
    QString ideographs;
    for (char16_t c = 0x3400; c <= 0x4DBF; ++c)
        ideographs.append(QChar(c));
    for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
        ideographs.append(QChar(c));
    QString shadows;
    for (char16_t c = kShadowFirst; c <= kShadowLast; ++c)
        shadows.append(QChar(c));
    QString controls;
    for (char16_t c = 1; c < 0x20; ++c)
        controls.append(QChar(c));
    const QStringList families = substituteFamilies(QStringLiteral("宋体")) + substituteFamilies(QStringLiteral("黑体"));
    for (const QString &family : families) {
        QFont font(family);
        font.setPixelSize(64);
        const QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid())
            continue;
        const QList<quint32> ideographGlyphs = raw.glyphIndexesForString(ideographs);
        QHash<quint32, char16_t> byGlyph;
        // The 0x3400 block comes before the main block in the string, so when several ideographs
        // share a glyph the lowest code point is kept; glyph 0 is the missing glyph and is never
        // recorded.
        for (qsizetype i = 0; i < ideographGlyphs.size() && i < ideographs.size(); ++i)
            if (ideographGlyphs[i] != 0 && !byGlyph.contains(ideographGlyphs[i]))
                byGlyph.insert(ideographGlyphs[i], ideographs.at(i).unicode());
        const QList<quint32> shadowGlyphs = raw.glyphIndexesForString(shadows);
        for (qsizetype i = 0; i < shadowGlyphs.size() && i < shadows.size(); ++i) {
            const char16_t c = shadows.at(i).unicode();
            // The first family in the list that gives a shadow code point a known glyph decides
            // its character; later families do not override it.
            if (shadowGlyphs[i] != 0 && byGlyph.contains(shadowGlyphs[i]) && !table.contains(c))
                table.insert(c, byGlyph.value(shadowGlyphs[i]));
        }
        const quint32 blank = raw.glyphIndexesForString(QStringLiteral(" ")).value(0);
        const QList<quint32> controlGlyphs = raw.glyphIndexesForString(controls);
        for (qsizetype i = 0; i < controlGlyphs.size() && i < controls.size(); ++i)
            if (blank != 0 && controlGlyphs[i] == blank)
                table.insert(controls.at(i).unicode(), u' ');
    }
    return table;
}

const QHash<char16_t, char16_t> &table()
{
    static QHash<char16_t, char16_t> t;
    static std::once_flag once;
    // The table is built on the first call, only once even across threads; if that call comes
    // before a QGuiApplication exists, the table stays empty for the rest of the process.
    std::call_once(once, [] { t = buildTable(); });
    return t;
}

QByteArray hex4(uint v) { return QByteArray::number(v, 16).rightJustified(4, '0').toUpper(); }

// One code of a text map's destination: 4 hex digits, replaced when it shadows.
QByteArray mapped(const QByteArray &hex, bool *changed)
{
    bool ok = false;
    const uint v = hex.toUInt(&ok, 16);
    // Only single 4-digit destinations are looked at; longer ones, such as surrogate pairs or
    // several characters, pass through unchanged.
    if (!ok || hex.size() != 4)
        return hex;
    const char16_t to = ordinaryCharacterFor(char16_t(v));
    if (!to)
        return hex;
    *changed = true;
    return hex4(to);
}

// The body of a ToUnicode CMap with its destinations corrected.
QByteArray repairCMap(const QByteArray &cmap, bool *changed)
{
    static const QRegularExpression token(QStringLiteral("<([0-9A-Fa-f]+)>"));
    QList<QByteArray> lines = cmap.split('\n');
    // Tracks whether the current line lies inside a bfrange or bfchar block; lines outside these
    // blocks, including the block headers and the other CMap operators, are left alone.
    enum { None, Range, Char } section = None;
    for (QByteArray &line : lines) {
        const QByteArray t = line.trimmed();
        if (t.endsWith("beginbfrange")) { section = Range; continue; }
        if (t.endsWith("beginbfchar")) { section = Char; continue; }
        if (t == "endbfrange" || t == "endbfchar") { section = None; continue; }
        if (section == None)
            continue;
        QList<QByteArray> codes;
        for (auto it = token.globalMatch(QString::fromLatin1(t)); it.hasNext();)
            codes.append(it.next().captured(1).toLatin1());
        if (section == Char && codes.size() == 2) {
            line = "<" + codes[0] + "> <" + mapped(codes[1], changed) + ">";
        } else if (section == Range && t.contains('[') && codes.size() >= 2) {
            QByteArray out = "<" + codes[0] + "> <" + codes[1] + "> [";
            for (qsizetype i = 2; i < codes.size(); ++i)
                out += "<" + mapped(codes[i], changed) + "> ";
            line = out + "]";
        } else if (section == Range && codes.size() == 3) {
            // A run of consecutive codes; written out one by one when any of it shadows.
            bool ok1 = false, ok2 = false, ok3 = false;
            const uint from = codes[0].toUInt(&ok1, 16), to = codes[1].toUInt(&ok2, 16),
                       first = codes[2].toUInt(&ok3, 16);
            if (!ok1 || !ok2 || !ok3 || to < from || codes[2].size() != 4)
                continue;
            bool any = false;
            QByteArray out = "<" + codes[0] + "> <" + codes[1] + "> [";
            // For example, <0003> <0005> <0041> would become <0003> <0005> [<0041> <0042> <0043>
            // ], and is written back only if one of those three destinations is in the table.
            for (uint k = 0; k <= to - from; ++k)
                out += "<" + mapped(hex4(first + k), &any) + "> ";
            if (any) {
                line = out + "]";
                *changed = true;
            }
        }
    }
    return lines.join('\n');
}

} // namespace

char16_t ordinaryCharacterFor(char16_t codePoint) { return table().value(codePoint, 0); }

QByteArray repairPdfText(const QByteArray &pdf)
{
    // The text maps are uncompressed streams "<< /Length n >>\nstream\n...endstream".
    struct Edit {
        qsizetype from, to; // replaced bytes [from, to)
        QByteArray with;
    };
    QList<Edit> edits;
    // The $ anchor makes the head end right after the stream keyword's line end, so only a
    // dictionary holding nothing but /Length qualifies.
    static const QRegularExpression lengthDict(QStringLiteral("<<\\s*/Length\\s+(\\d+)\\s*>>\\s*stream\\r?\\n$"));
    // Each hit of begincmap is traced back to the stream keyword and the dictionary before it; any
    // map that does not fit this layout stops the whole repair and returns the input unchanged.
    for (qsizetype at = pdf.indexOf("begincmap"); at >= 0; at = pdf.indexOf("begincmap", at + 1)) {
        const qsizetype streamKw = pdf.lastIndexOf("stream", at);
        const qsizetype dictStart = pdf.lastIndexOf("<<", streamKw);
        if (streamKw < 0 || dictStart < 0)
            return pdf;
        qsizetype bodyStart = streamKw + 6;
        if (pdf.mid(bodyStart, 2) == "\r\n")
            bodyStart += 2;
        else if (pdf.mid(bodyStart, 1) == "\n")
            bodyStart += 1;
        const QString head = QString::fromLatin1(pdf.mid(dictStart, bodyStart - dictStart));
        const QRegularExpressionMatch m = lengthDict.match(head);
        if (!m.hasMatch())
            return pdf;
        const qsizetype length = m.captured(1).toLongLong();
        // The declared body must lie within the file and reach past the begincmap that led here.
        if (bodyStart + length > pdf.size() || length < at - bodyStart)
            return pdf;
        bool changed = false;
        const QByteArray body = repairCMap(pdf.mid(bodyStart, length), &changed);
        if (!changed)
            continue;
        // The edit runs from the dictionary through the declared body, leaving endstream in place,
        // and rewrites the dictionary with the new length.
        edits.append({dictStart, bodyStart + length,
                      "<< /Length " + QByteArray::number(body.size()) + " >>\nstream\n" + body});
        at = bodyStart + length;
    }
    if (edits.isEmpty())
        return pdf;

    // The cross-reference table gives byte offsets: move those behind an edit.
    const qsizetype sx = pdf.lastIndexOf("startxref");
    if (sx < 0)
        return pdf;
    bool ok = false;
    const qsizetype xrefAt = pdf.mid(sx + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xrefAt <= 0 || xrefAt >= sx || pdf.mid(xrefAt, 4) != "xref")
        return pdf;
    // Each edit ending at or before an offset moves it by the edit's change in size. An edit of
    // bytes 1000 to 1200 replaced by 250 bytes moves offset 5000 to 5050 and leaves offset 900
    // alone.
    auto shifted = [&](qsizetype offset) {
        qsizetype delta = 0;
        for (const Edit &e : edits)
            if (offset >= e.to)
                delta += e.with.size() - (e.to - e.from);
        return offset + delta;
    };
    QList<QByteArray> xrefLines = pdf.mid(xrefAt, pdf.indexOf("trailer", xrefAt) - xrefAt).split('\n');
    for (QByteArray &line : xrefLines) {
        // Entries are "oooooooooo ggggg n " (in use) or "... f " (free).
        if (line.size() >= 18 && line.at(10) == ' ' && line.at(16) == ' ' && line.at(17) == 'n') {
            const qsizetype offset = line.left(10).toLongLong(&ok);
            if (ok)
                line = QByteArray::number(shifted(offset)).rightJustified(10, '0') + line.mid(10);
        }
    }
    const QByteArray xref = xrefLines.join('\n');
    const qsizetype trailerAt = pdf.indexOf("trailer", xrefAt);

    QByteArray out;
    out.reserve(pdf.size() + 4096);
    qsizetype pos = 0;
    // Edits come in file order because the search only moves forward, so copying the gaps between
    // them rebuilds the file.
    for (const Edit &e : edits) {
        out += pdf.mid(pos, e.from - pos);
        out += e.with;
        pos = e.to;
    }
    out += pdf.mid(pos, xrefAt - pos);
    const qsizetype newXrefAt = out.size();
    out += xref;
    out += pdf.mid(trailerAt, sx - trailerAt);
    // The trailer is copied as it is, and a new startxref names the moved table; everything after
    // the old startxref is replaced by this ending.
    out += "startxref\n" + QByteArray::number(newXrefAt) + "\n%%EOF\n";
    return out;
}

bool repairPdfTextFile(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pdf = in.readAll();
    in.close();
    const QByteArray fixed = repairPdfText(pdf);
    // A document with nothing to repair counts as success and is not rewritten; otherwise the
    // result is that of the atomic write.
    if (fixed == pdf)
        return true;
    return fx::writeFileAtomic(path, fixed);
}

} // namespace fx::preview
