/*
 * A strict, non-validating XML tokenizer over a UTF-8 byte view, with an incremental checker for
 * package parts and helpers that carry namespace declarations between parts. XmlScanner walks
 * m_data from m_pos and yields start, end and text tokens. It keeps a stack of open qualified
 * names to match end tags, and it rejects DTDs, a second root, text outside the root, bad
 * references and repeated attributes. After fail() the scanner stays Invalid and keeps its first
 * message. Texts and attribute values stay views into the data, decoded only when asked for. UTF-8
 * is checked only when checkEncoding() is called. XmlPartCheck::feed checks a growing buffer in
 * steps, resuming each check from its saved offset.
 */
#include "platform/excel/xml_scanner.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace fx::excel {

namespace {

// A start tag with more attributes than this fails.
constexpr int kMaxAttributes = 512;
// Past this count the pairwise comparison stops, and readStartTag sorts all the names once the tag
// is closed.
constexpr size_t kLinearAttributes = 16; // up to this many, a new attribute is compared with each before it

// Name characters: 1 may start a name, 2 may follow; bytes from 0x80 are
// parts of non-ASCII letters.
struct NameTable {
    // 0: no name byte; 2: may only follow; 3: may start or follow. readName tests bit 1 for a
    // start and any nonzero value for a following byte.
    unsigned char kind[256] = {};
    constexpr NameTable()
    {
        for (int c = 0; c < 256; ++c) {
            const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
            const bool follow = start || (c >= '0' && c <= '9') || c == '.' || c == '-';
            // For example 'A' gives 3, '7' and '-' give 2, and ' ' gives 0.
            kind[c] = start ? 3 : follow ? 2 : 0;
        }
    }
};
// A constexpr, so the table is filled at compile time.
constexpr NameTable kNames;

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A character XML 1.0 allows.
inline bool xmlChar(uint c)
{
    // The Char production of XML 1.0: surrogates, U+FFFE, U+FFFF and controls other than tab, LF
    // and CR are excluded.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Encodes one code point as UTF-8. For example U+4E2D gives E4 B8 AD. Its callers here pass only
// values readReference accepted.
void appendUtf8(QByteArray &out, uint c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Reads the reference at raw[i] == '&'; its character (or -1) and length.
int readReference(QByteArrayView raw, qsizetype i, uint &ch)
{
    // The ';' must come within 11 bytes of the '&'. "&#" with 8 digits and ';' needs exactly that,
    // and any reference with a later ';' is invalid.
    const qsizetype end = std::min(raw.size(), i + 12);
    qsizetype semi = -1;
    for (qsizetype k = i + 1; k < end; ++k)
        if (raw[k] == ';') {
            semi = k;
            break;
        }
    if (semi < 0)
        return -1;
    const QByteArrayView body = viewMid(raw, i + 1, semi - i - 1);
    if (body == "lt")
        ch = '<';
    else if (body == "gt")
        ch = '>';
    else if (body == "amp")
        ch = '&';
    else if (body == "quot")
        ch = '"';
    else if (body == "apos")
        ch = '\'';
    else if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x';
        const QByteArrayView digits = viewMid(body, hex ? 2 : 1);
        // At most 8 digits keeps v far from overflowing before the range test. "&#;" and "&#x;"
        // fail here.
        if (digits.isEmpty() || digits.size() > 8)
            return -1;
        quint64 v = 0;
        for (char d : digits) {
            int x;
            if (d >= '0' && d <= '9')
                x = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                x = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                x = d - 'A' + 10;
            else
                return -1;
            v = v * (hex ? 16 : 10) + quint64(x);
        }
        // Rejects values past Unicode and characters XML forbids, such as "&#0;" or "&#xD800;".
        if (v > 0x10FFFF || !xmlChar(uint(v)))
            return -1;
        ch = uint(v);
    } else
        return -1;
    // The length includes '&' and ';': "&amp;" gives 5.
    return int(semi - i + 1);
}

// Every "&" of raw starts a known reference.
bool referencesValid(QByteArrayView raw)
{
    // Scanning resumes after each reference, so "&amp;amp;" is valid, but a bare '&' or "&nbsp;"
    // is not.
    qsizetype i = raw.indexOf('&');
    while (i >= 0) {
        uint ch;
        const int n = readReference(raw, i, ch);
        if (n < 0)
            return false;
        i = raw.indexOf('&', i + n);
    }
    return true;
}

} // namespace

// The scanner only views the data, so its bytes must outlive the scanner. A leading byte-order
// mark is skipped.
XmlScanner::XmlScanner(QByteArrayView data) : m_data(data)
{
    if (m_data.size() >= 3 && m_data.startsWith("\xEF\xBB\xBF"))
        m_pos = 3; // a byte-order mark
    m_attributes.reserve(16);
}

namespace {

// Checks p[from, to) for UTF-8 and the characters XML allows. Returns where
// it stopped: to, or (when not final) the start of a sequence cut at to;
// -1 at a fault, described in *error.
qsizetype checkXmlBytes(const unsigned char *p, qsizetype from, qsizetype to, bool final, QString *error)
{
    // p is the buffer from its start, and from and to are offsets in it.
    qsizetype i = from;
    while (i < to) {
        // Eight printable ASCII bytes at a time.
        while (i + 8 <= to) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            // A set high bit means a byte of 0x80 or more, or, after subtracting 0x20, a byte
            // below 0x20. A borrow between bytes can only raise a false alarm, which just sends
            // these bytes through the byte-by-byte path below.
            if (((w - 0x2020202020202020ull) | w) & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= to)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            // Tab, LF and CR are the only control bytes XML allows.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                *error = QStringLiteral("第 %1 字节处有 XML 不允许的控制字符").arg(i + 1);
                return -1;
            }
            ++i;
            continue;
        }
        int len;
        uint cp;
        // 0xC0 and 0xC1 could only start overlong 2-byte forms, and leads from 0xF5 would pass
        // U+10FFFF. These, and a stray continuation byte, leave len at 0 and fail.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else
            len = 0;
        // A sequence cut at the end of a partial buffer is left for the next call, which restarts
        // at its lead byte.
        if (len > 0 && i + len > to && !final)
            return i; // the rest of the sequence comes with the next bytes
        // In a final buffer a cut sequence fails.
        bool ok = len > 0 && i + len <= to;
        for (int k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF, no U+FFFE / U+FFFF.
        ok = ok && !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) && !(cp >= 0xD800 && cp <= 0xDFFF)
            && cp != 0xFFFE && cp != 0xFFFF;
        if (!ok) {
            *error = QStringLiteral("第 %1 字节处不是有效的 UTF-8 编码").arg(i + 1);
            return -1;
        }
        i += len;
    }
    return to;
}

} // namespace

// Checks the whole view as final. On a bad byte the scanner becomes Invalid with the byte's
// 1-based position in its message.
bool XmlScanner::checkEncoding()
{
    QString error;
    const qsizetype start = m_data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (checkXmlBytes(reinterpret_cast<const unsigned char *>(m_data.data()), start, m_data.size(), true, &error) < 0) {
        fail(error);
        return false;
    }
    return true;
}

// data holds every byte fed so far from the start of the part, and available is how many. The
// saved offsets m_encoded, m_runScanned and m_counted are positions in it, so each call checks
// only the new bytes. Once a check fails, every later call returns false.
bool XmlPartCheck::feed(const char *data, qsizetype available, bool final)
{
    if (m_failure != None)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    if (checkEncoding) {
        // A byte-order mark is recognized only before anything was checked.
        if (m_encoded == 0 && available >= 3 && QByteArrayView(data, 3) == "\xEF\xBB\xBF")
            m_encoded = 3; // a byte-order mark
        const qsizetype at = checkXmlBytes(p, m_encoded, available, final, &m_error);
        if (at < 0) {
            m_failure = Encoding;
            return false;
        }
        m_encoded = at;
    }
    if (maxRun > 0) {
        // Every block of maxRun bytes holds a "<" and a ">": then no run of
        // text or markup is as long as two blocks, and the check costs two
        // searches a block.
        while (m_runScanned + maxRun <= available || (final && m_runScanned < available)) {
            const qsizetype len = std::min<qsizetype>(maxRun, available - m_runScanned);
            const char *block = data + m_runScanned;
            if (len == maxRun && (!std::memchr(block, '<', size_t(len)) || !std::memchr(block, '>', size_t(len)))) {
                m_failure = Run;
                return false;
            }
            m_runScanned += len;
        }
    }
    if (!limits.empty()) {
        // Element starts by local name; a tag near the end waits for the bytes after it.
        constexpr qsizetype kTagBytes = 256;
        qsizetype i = m_counted;
        while (i < available) {
            const void *hit = std::memchr(data + i, '<', size_t(available - i));
            if (!hit) {
                i = available;
                break;
            }
            const qsizetype lt = static_cast<const char *>(hit) - data;
            // A '<' within 256 bytes of the end waits for more data unless this feed is final.
            // Setting i = lt makes the next feed scan it again.
            if (!final && lt + kTagBytes > available) {
                i = lt;
                break;
            }
            qsizetype e = lt + 1, colon = -1;
            const qsizetype end = std::min(available, lt + kTagBytes);
            // Name bytes right after '<', up to 256 bytes. "</row>" and "<?xml" give an empty
            // local name, so only start tags such as "<x:row" count toward a limit named "row".
            while (e < end && kNames.kind[p[e]]) {
                if (p[e] == ':')
                    colon = e;
                ++e;
            }
            // The local name follows the last colon: "<x:c r=" gives "c".
            const QByteArrayView local(data + (colon < 0 ? lt + 1 : colon + 1), e - (colon < 0 ? lt + 1 : colon + 1));
            for (size_t k = 0; k < limits.size(); ++k)
                if (limits[k].localName == local && ++limits[k].count > limits[k].max) {
                    m_failure = Count;
                    m_failedLimit = int(k);
                    return false;
                }
            i = lt + 1;
        }
        m_counted = i;
    }
    return true;
}

// Lets a caller fail the scan with its own message, on the same terms as fail().
void XmlScanner::raiseError(const QString &message) { fail(message); }

// Only the first message is kept: a later failure leaves m_error as it was. Returns Invalid.
XmlScanner::TokenType XmlScanner::fail(const QString &message)
{
    if (m_type != Invalid) {
        m_error = message;
        m_type = Invalid;
    }
    return m_type;
}

// Reads a name at m_pos. qualified keeps the prefix, and local is the part after the last colon.
// "a:" or ":" gives an empty local name and fails, but m_pos has still moved past it.
bool XmlScanner::readName(QByteArrayView &qualified, QByteArrayView &local)
{
    const qsizetype start = m_pos;
    const qsizetype n = m_data.size();
    if (m_pos >= n || !(kNames.kind[uchar(m_data[m_pos])] & 1))
        return false;
    qsizetype colon = -1;
    ++m_pos;
    while (m_pos < n && kNames.kind[uchar(m_data[m_pos])]) {
        if (m_data[m_pos] == ':')
            colon = m_pos;
        ++m_pos;
    }
    qualified = viewMid(m_data, start, m_pos - start);
    local = colon < 0 ? qualified : viewMid(m_data, colon + 1, m_pos - colon - 1);
    return !local.isEmpty();
}

// On success m_pos ends just after the terminator; otherwise m_pos is left where it was.
bool XmlScanner::skipUntil(const char *terminator, qsizetype length)
{
    const qsizetype at = m_data.indexOf(QByteArrayView(terminator, length), m_pos);
    if (at < 0)
        return false;
    m_pos = at + length;
    return true;
}

// Called with m_pos on '<'. Reads the name and attributes up to '>' or "/>".
bool XmlScanner::readStartTag()
{
    ++m_pos; // '<'
    if (!readName(m_qualifiedName, m_name)) {
        fail(QStringLiteral("第 %1 字节处的标记无效").arg(m_tokenStart + 1));
        return false;
    }
    m_attributes.clear();
    const qsizetype n = m_data.size();
    bool closed = false;
    while (true) {
        // Records where the whitespace starts, so an attribute that follows the previous value
        // with no space between (x='1'y='2') fails below.
        const qsizetype before = m_pos;
        while (m_pos < n && isSpace(m_data[m_pos]))
            ++m_pos;
        if (m_pos >= n)
            break;
        const char c = m_data[m_pos];
        if (c == '>') {
            ++m_pos;
            m_selfClosing = false;
            closed = true;
            break;
        }
        if (c == '/' && m_pos + 1 < n && m_data[m_pos + 1] == '>') {
            m_pos += 2;
            m_selfClosing = true;
            closed = true;
            break;
        }
        Attribute a;
        if (m_pos == before || !readName(a.qualifiedName, a.localName)) {
            fail(QStringLiteral("第 %1 字节处的属性无效").arg(m_pos + 1));
            return false;
        }
        while (m_pos < n && isSpace(m_data[m_pos]))
            ++m_pos;
        if (m_pos >= n || m_data[m_pos] != '=') {
            fail(QStringLiteral("第 %1 字节处的属性缺少“=”").arg(m_pos + 1));
            return false;
        }
        ++m_pos;
        while (m_pos < n && isSpace(m_data[m_pos]))
            ++m_pos;
        if (m_pos >= n || (m_data[m_pos] != '"' && m_data[m_pos] != '\'')) {
            fail(QStringLiteral("第 %1 字节处的属性值缺少引号").arg(m_pos + 1));
            return false;
        }
        const char quote = m_data[m_pos++];
        // The value ends at the next matching quote, so the other quote may appear inside it.
        const qsizetype close = m_data.indexOf(quote, m_pos);
        if (close < 0) {
            fail(QStringLiteral("第 %1 字节处的属性值没有结束").arg(m_pos));
            return false;
        }
        a.value = viewMid(m_data, m_pos, close - m_pos);
        m_pos = close + 1;
        // References are only checked here; values are decoded when asked for.
        if (a.value.contains('<') || !referencesValid(a.value)) {
            fail(QStringLiteral("第 %1 字节处的属性值无效").arg(close + 1));
            return false;
        }
        // While fewer than 16 attributes are held, each new one is compared with those before it.
        if (m_attributes.size() < kLinearAttributes)
            for (const Attribute &other : m_attributes)
                if (other.qualifiedName == a.qualifiedName) {
                    fail(QStringLiteral("第 %1 字节处的属性重复").arg(close + 1));
                    return false;
                }
        if (m_attributes.size() >= size_t(kMaxAttributes)) {
            fail(QStringLiteral("第 %1 字节处的元素属性过多").arg(close + 1));
            return false;
        }
        m_attributes.push_back(a);
    }
    // Only running out of data leaves the tag unclosed.
    if (!closed) {
        fail(QStringLiteral("文件在一个标记中间结束"));
        return false;
    }
    if (m_attributes.size() > kLinearAttributes) {
        // Many attributes: their names sorted, so that a repeated one stands beside itself.
        m_names.clear();
        for (const Attribute &a : m_attributes)
            m_names.push_back(a.qualifiedName);
        std::sort(m_names.begin(), m_names.end());
        if (std::adjacent_find(m_names.begin(), m_names.end()) != m_names.end()) {
            fail(QStringLiteral("第 %1 字节之前的属性重复").arg(m_pos));
            return false;
        }
    }
    // A start tag with nothing open is the root, and only one root is accepted.
    if (m_stack.empty()) {
        if (m_rootSeen) {
            fail(QStringLiteral("第 %1 字节处有第二个根元素").arg(m_tokenStart + 1));
            return false;
        }
        m_rootSeen = true;
    }
    // kMaxDepth bounds the nesting, and with it the size of the stack.
    if (m_stack.size() >= size_t(kMaxDepth)) {
        fail(QStringLiteral("元素嵌套超过 %1 层").arg(kMaxDepth));
        return false;
    }
    // A self-closing element is pushed too; the synthetic EndElement in readNext pops it.
    m_stack.push_back(m_qualifiedName);
    m_type = StartElement;
    return true;
}

// Called with m_pos on "</". Whitespace may come before '>', but attributes may not.
bool XmlScanner::readEndTag()
{
    m_pos += 2; // "</"
    if (!readName(m_qualifiedName, m_name)) {
        fail(QStringLiteral("第 %1 字节处的结束标记无效").arg(m_tokenStart + 1));
        return false;
    }
    while (m_pos < m_data.size() && isSpace(m_data[m_pos]))
        ++m_pos;
    if (m_pos >= m_data.size() || m_data[m_pos] != '>') {
        fail(QStringLiteral("第 %1 字节处的结束标记无效").arg(m_tokenStart + 1));
        return false;
    }
    ++m_pos;
    // Qualified names are compared as written: "<a:x></b:x>" fails even when both prefixes name
    // one namespace.
    if (m_stack.empty() || m_stack.back() != m_qualifiedName) {
        fail(QStringLiteral("第 %1 字节处的结束标记与开始标记不符").arg(m_tokenStart + 1));
        return false;
    }
    m_stack.pop_back();
    m_type = EndElement;
    return true;
}

XmlScanner::TokenType XmlScanner::readNext()
{
    if (m_type == Invalid || m_type == EndDocument)
        return m_type;
    // "<x/>" yields StartElement and then this EndElement, with no attributes.
    if (m_selfClosing) {
        // The end element of "<x/>".
        m_selfClosing = false;
        m_stack.pop_back();
        m_tokenStart = m_pos;
        m_attributes.clear();
        return m_type = EndElement;
    }
    const qsizetype n = m_data.size();
    while (true) {
        m_tokenStart = m_pos;
        if (m_pos >= n) {
            if (!m_stack.empty())
                return fail(QStringLiteral("文件在元素“%1”结束之前结束").arg(QString::fromUtf8(m_stack.back())));
            if (!m_rootSeen)
                return fail(QStringLiteral("没有根元素"));
            return m_type = EndDocument;
        }
        // A text run goes up to the next '<' or the end. Whitespace outside the root is skipped,
        // and any other text there fails.
        if (m_data[m_pos] != '<') {
            qsizetype lt = m_data.indexOf('<', m_pos);
            if (lt < 0)
                lt = n;
            m_text = viewMid(m_data, m_pos, lt - m_pos);
            m_pos = lt;
            if (m_stack.empty()) {
                for (char c : m_text)
                    if (!isSpace(c))
                        return fail(QStringLiteral("第 %1 字节处有根元素之外的文字").arg(m_tokenStart + 1));
                continue;
            }
            // References are only validated here; text() decodes them on demand.
            if (!referencesValid(m_text))
                return fail(QStringLiteral("第 %1 字节之后的文字中有无效的实体引用").arg(m_tokenStart + 1));
            m_textIsCData = false;
            return m_type = Characters;
        }
        const char next = m_pos + 1 < n ? m_data[m_pos + 1] : '\0';
        if (next == '/') {
            readEndTag();
            return m_type;
        }
        // The XML declaration and processing instructions are skipped whole.
        if (next == '?') {
            if (!skipUntil("?>", 2))
                return fail(QStringLiteral("处理指令没有结束"));
            continue;
        }
        // After "<!" only comments and CDATA sections are read. Anything else, such as
        // "<!DOCTYPE", fails, so no entity beyond the five built-in ones can be declared.
        if (next == '!') {
            const QByteArrayView rest = viewMid(m_data, m_pos);
            if (rest.startsWith("<!--")) {
                m_pos += 4;
                if (!skipUntil("-->", 3))
                    return fail(QStringLiteral("注释没有结束"));
                continue;
            }
            if (rest.startsWith("<![CDATA[")) {
                if (m_stack.empty())
                    return fail(QStringLiteral("第 %1 字节处有根元素之外的文字").arg(m_tokenStart + 1));
                const qsizetype start = m_pos + 9;
                // CDATA content is returned raw, and its '&' is not checked.
                const qsizetype close = m_data.indexOf("]]>", start);
                if (close < 0)
                    return fail(QStringLiteral("CDATA 段没有结束"));
                m_text = viewMid(m_data, start, close - start);
                m_pos = close + 3;
                m_textIsCData = true;
                return m_type = Characters;
            }
            return fail(QStringLiteral("不接受文档类型定义(DTD)"));
        }
        readStartTag();
        return m_type;
    }
}

// Returns true at the next start tag. It returns false at the end of the current element, at the
// end of the document or on failure, and skips text along the way.
bool XmlScanner::readNextStartElement()
{
    while (readNext() != EndDocument && m_type != Invalid) {
        if (m_type == StartElement)
            return true;
        if (m_type == EndElement)
            return false;
    }
    return false;
}

// Called on a StartElement; reads through its matching end tag. For "<x/>" the synthetic end
// brings depth to 0 at once.
void XmlScanner::skipCurrentElement()
{
    int depth = 1;
    while (depth > 0 && readNext() != EndDocument && m_type != Invalid) {
        if (m_type == StartElement)
            ++depth;
        else if (m_type == EndElement)
            --depth;
    }
}

// Appends the current element's text, decoded, until its end tag. A child element fails the scan;
// comments are skipped by readNext.
bool XmlScanner::readElementUtf8(QByteArray &out)
{
    while (true) {
        switch (readNext()) {
        case Characters:
            if (m_textIsCData)
                out += m_text;
            else if (!decode(m_text, false, out))
                return false;
            break;
        case EndElement:
            return true;
        case StartElement:
            fail(QStringLiteral("第 %1 字节处应为文字而不是元素").arg(m_tokenStart + 1));
            return false;
        default:
            return false;
        }
    }
}

// When the content is one run straight up to "</" with no '&' or CR, the text is converted without
// decoding. The readNext call still checks that the end tag matches.
QString XmlScanner::readElementText()
{
    // The common case, one run of plain text, without a copy.
    const qsizetype save = m_pos;
    if (!m_selfClosing) {
        const qsizetype lt = m_data.indexOf('<', m_pos);
        if (lt >= 0 && viewMid(m_data, lt).startsWith("</")) {
            const QByteArrayView raw = viewMid(m_data, m_pos, lt - m_pos);
            if (!raw.contains('&') && !raw.contains('\r')) {
                m_pos = lt;
                if (readNext() == EndElement)
                    return QString::fromUtf8(raw);
                // The end tag did not match, and the scanner is now Invalid.
                return QString();
            }
        }
    }
    // Other content (a self-closing element, references, CR, a comment or CDATA) goes through the
    // decoding path.
    m_pos = save;
    QByteArray out;
    if (!readElementUtf8(out))
        return QString();
    return QString::fromUtf8(out);
}

QString XmlScanner::text() const
{
    if (m_textIsCData)
        return QString::fromUtf8(m_text);
    return decodeToString(m_text, false);
}

// Matches the local name only, so any prefix is ignored. The first match wins.
const XmlScanner::Attribute *XmlScanner::findAttribute(QByteArrayView localName) const
{
    for (const Attribute &a : m_attributes)
        if (a.localName == localName)
            return &a;
    return nullptr;
}

QByteArrayView XmlScanner::rawAttribute(QByteArrayView localName) const
{
    const Attribute *a = findAttribute(localName);
    return a ? a->value : QByteArrayView();
}

QString XmlScanner::attribute(QByteArrayView localName) const
{
    const Attribute *a = findAttribute(localName);
    return a ? decodeToString(a->value, true) : QString();
}

// A value that does not parse raw but holds a reference is decoded first: "&#49;2" gives 12. That
// path yields 0, not def, when the decoded text is not a number.
int XmlScanner::intAttribute(QByteArrayView localName, int def) const
{
    const Attribute *a = findAttribute(localName);
    if (!a)
        return def;
    bool ok = false;
    const int v = a->value.toInt(&ok);
    return ok ? v : (a->value.contains('&') ? attribute(localName).toInt() : def);
}

// Values are not decoded; one with a reference gives def.
double XmlScanner::doubleAttribute(QByteArrayView localName, double def) const
{
    const Attribute *a = findAttribute(localName);
    if (!a)
        return def;
    bool ok = false;
    const double v = a->value.trimmed().toDouble(&ok);
    return ok ? v : def;
}

// Only "1" and "true" are true. Any other value, such as "0" or "yes", gives false even when def
// is true.
bool XmlScanner::boolAttribute(QByteArrayView localName, bool def) const
{
    const Attribute *a = findAttribute(localName);
    if (!a)
        return def;
    const QByteArrayView v = a->value.trimmed();
    return v == "1" || v == "true";
}

// Skips attributes by qualified name and decodes each value.
QList<QPair<QString, QString>> XmlScanner::attributes(const QList<QByteArrayView> &skip) const
{
    QList<QPair<QString, QString>> out;
    for (const Attribute &a : m_attributes)
        if (!skip.contains(a.qualifiedName))
            out.append({QString::fromUtf8(a.qualifiedName), decodeToString(a.value, true)});
    return out;
}

// Applies the normalization XML requires. In text, CR and CRLF become LF. In attribute values CR,
// CRLF, tab and LF become a space: "a\r\nb" gives "a b" there and "a\nb" in text.
bool XmlScanner::decode(QByteArrayView raw, bool attributeValue, QByteArray &out)
{
    qsizetype i = 0;
    const qsizetype n = raw.size();
    while (i < n) {
        // Copy the plain run up to the next character that changes.
        qsizetype j = i;
        while (j < n) {
            const char c = raw[j];
            if (c == '&' || c == '\r' || (attributeValue && (c == '\t' || c == '\n')))
                break;
            ++j;
        }
        out += viewMid(raw, i, j - i);
        if (j >= n)
            break;
        const char c = raw[j];
        if (c == '&') {
            uint ch;
            const int len = readReference(raw, j, ch);
            if (len < 0)
                return false;
            appendUtf8(out, ch);
            i = j + len;
        } else if (c == '\r') {
            // A CRLF pair counts as one line end, so both of its bytes are consumed.
            out += attributeValue ? ' ' : '\n';
            i = j + 1 < n && raw[j + 1] == '\n' ? j + 2 : j + 1;
        } else {
            out += ' ';
            i = j + 1;
        }
    }
    return true;
}

QString XmlScanner::decodeToString(QByteArrayView raw, bool attributeValue)
{
    // Without anything to replace, the bytes are converted directly.
    bool plain = !raw.contains('&') && !raw.contains('\r');
    if (plain && attributeValue)
        plain = !raw.contains('\t') && !raw.contains('\n');
    if (plain)
        return QString::fromUtf8(raw);
    QByteArray out;
    out.reserve(raw.size());
    // If a reference does not parse, decode stops and only what it copied before it is returned.
    decode(raw, attributeValue, out);
    return QString::fromUtf8(out);
}

// Finds the first tag that is not "<?" or "<!", which is the root start tag. Returns its xmlns
// declarations as written, such as xmlns:r="…"; only double-quoted values are matched.
QStringList xmlRootNamespaces(QStringView xml)
{
    static const QRegularExpression rootRe(QStringLiteral("<(?![?!])[^>]*>"));
    static const QRegularExpression declRe(QStringLiteral("\\sxmlns(?::[\\w.-]+)?=\"[^\"]*\""));
    QStringList out;
    for (auto it = declRe.globalMatch(rootRe.match(xml).captured()); it.hasNext();)
        out << it.next().captured().trimmed();
    return out;
}

// Adds to the element's first tag each declaration from fromRoot that toRoot lacks word for word
// and that the tag does not already bind to the same name.
QString xmlCarryingNamespaces(QString element, const QStringList &fromRoot, const QStringList &toRoot)
{
    const qsizetype tagEnd = element.indexOf(QLatin1Char('>'));
    if (tagEnd <= 0)
        return element;
    const QString tag = element.left(tagEnd);
    QString add;
    for (const QString &decl : fromRoot) {
        const QString name = decl.left(decl.indexOf(QLatin1Char('=')));
        // For xmlns:r="…" the name is xmlns:r, and the tag is searched for it followed by '='.
        if (!toRoot.contains(decl) && !tag.contains(QRegularExpression(QStringLiteral("\\s%1\\s*=").arg(QRegularExpression::escape(name)))))
            add += QLatin1Char(' ') + decl;
    }
    // For a self-closing tag the declarations go before its "/>".
    element.insert(element.at(tagEnd - 1) == QLatin1Char('/') ? tagEnd - 1 : tagEnd, add);
    return element;
}

} // namespace fx::excel
