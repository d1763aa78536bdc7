#pragma once
// A fast pull reader for the large XML parts of a package (sheets, shared
// strings, styles): it reads the part's UTF-8 bytes in place, without a
// decoded copy of the part and without allocating per element, and gives
// element names and attribute values as views of the bytes. Texts are decoded
// (entities, character references, line ends) only when asked for.
//
//   XmlScanner x(bytes);
//   if (!x.checkEncoding()) ... x.errorString()
//   while (x.readNext() != XmlScanner::EndDocument) {
//       if (x.isStartElement() && x.name() == "row") ...
//   }
//   if (x.hasError()) ...
//
// What it checks: UTF-8 and the characters XML allows, one root element,
// start and end tags that match, attributes given once, quoted and without
// "<", known entities and valid character references, no document type
// declaration, nesting up to kMaxDepth. Namespace prefixes are read as part
// of the qualified name; name() is the local name.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <vector>

namespace fx::excel {

// QByteArray::mid for a view: the part from pos, n bytes (all when n < 0), clamped to the view.
inline QByteArrayView viewMid(QByteArrayView v, qsizetype pos, qsizetype n = -1)
{
    if (pos < 0)
        pos = 0;
    if (pos > v.size())
        pos = v.size();
    if (n < 0 || n > v.size() - pos)
        n = v.size() - pos;
    return v.sliced(pos, n);
}

class XmlScanner {
public:
    enum TokenType { NoToken, StartElement, EndElement, Characters, EndDocument, Invalid };
    static constexpr int kMaxDepth = 256;

    explicit XmlScanner(QByteArrayView data);

    // Checks the whole part's encoding and characters before it is read;
    // false (with the error) at the first byte that is no UTF-8 or a character XML does not allow.
    bool checkEncoding();

    TokenType readNext();
    TokenType tokenType() const { return m_type; }
    bool isStartElement() const { return m_type == StartElement; }
    bool isEndElement() const { return m_type == EndElement; }
    bool isCharacters() const { return m_type == Characters; }
    bool atEnd() const { return m_type == EndDocument || m_type == Invalid; }
    bool hasError() const { return m_type == Invalid; }
    QString errorString() const { return m_error; }
    void raiseError(const QString &message);

    // Like QXmlStreamReader: the next child start element of the current
    // element; false at the current element's end (or the document's).
    bool readNextStartElement();
    // From a start element to its end element.
    void skipCurrentElement();
    // The text of the current element (the reader stands on its start tag),
    // up to its end tag; an element inside it is an error.
    QString readElementText();
    // Appends the element's text as UTF-8 (entities decoded); false on an element inside.
    bool readElementUtf8(QByteArray &out);

    QByteArrayView name() const { return m_name; }                  // local name
    QByteArrayView qualifiedName() const { return m_qualifiedName; }
    // Characters: the raw text (decode with text()).
    QString text() const;

    // Attributes of the current start element.
    bool hasAttribute(QByteArrayView localName) const { return findAttribute(localName) != nullptr; }
    // The raw value as written (entities not decoded); empty when absent.
    QByteArrayView rawAttribute(QByteArrayView localName) const;
    QString attribute(QByteArrayView localName) const;
    // Numbers of attributes; def when absent or not a number.
    int intAttribute(QByteArrayView localName, int def = 0) const;
    double doubleAttribute(QByteArrayView localName, double def = 0) const;
    bool boolAttribute(QByteArrayView localName, bool def = false) const;
    // Every attribute as (qualified name, decoded value), those named in skip left out.
    QList<QPair<QString, QString>> attributes(const QList<QByteArrayView> &skip = {}) const;
    qsizetype attributeCount() const { return qsizetype(m_attributes.size()); }

    // Byte offsets in the part: where the current token starts ("<" of a tag)
    // and where it ends (after its ">").
    qsizetype tokenStart() const { return m_tokenStart; }
    qsizetype tokenEnd() const { return m_pos; }
    int depth() const { return int(m_stack.size()); }
    QByteArrayView data() const { return m_data; }

    // Decodes XML text (entities, character references; line ends and, for
    // attribute values, white space normalized) into UTF-8 / UTF-16.
    static bool decode(QByteArrayView raw, bool attributeValue, QByteArray &out);
    static QString decodeToString(QByteArrayView raw, bool attributeValue);

private:
    struct Attribute {
        QByteArrayView qualifiedName, localName, value;
    };
    const Attribute *findAttribute(QByteArrayView localName) const;
    TokenType fail(const QString &message);
    bool readStartTag();
    bool readEndTag();
    bool readName(QByteArrayView &qualified, QByteArrayView &local);
    bool skipUntil(const char *terminator, qsizetype length);

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    qsizetype m_tokenStart = 0;
    TokenType m_type = NoToken;
    QByteArrayView m_name, m_qualifiedName, m_text;
    bool m_textIsCData = false;
    bool m_selfClosing = false;      // the start tag just read ended in "/>": its end element comes next
    bool m_rootSeen = false;
    std::vector<QByteArrayView> m_stack; // qualified names of the open elements
    std::vector<Attribute> m_attributes;
    std::vector<QByteArrayView> m_names;    // the names of many attributes, sorted
    QString m_error;
};

// Checks the bytes of a part while it is inflated, before it is read: UTF-8
// and the characters XML allows, runs of text or markup shorter than twice
// maxRun (no block of maxRun bytes without both "<" and ">"), and how many
// elements of some local names it holds. The first fault ends the check (and
// the inflating).
class XmlPartCheck {
public:
    struct Limit {
        QByteArray localName;
        qint64 max = 0;
        QString message;                // what the reader says when there are more
        qint64 count = 0;
    };
    std::vector<Limit> limits;
    qint64 maxRun = -1;                 // -1: runs are not bounded
    bool checkEncoding = true;

    // The part's first `available` bytes have arrived (all of them when final);
    // false at a fault.
    bool feed(const char *data, qsizetype available, bool final);
    enum Failure { None, Encoding, Run, Count };
    Failure failure() const { return m_failure; }
    QString encodingError() const { return m_error; }
    const Limit *failedLimit() const { return m_failedLimit < 0 ? nullptr : &limits[size_t(m_failedLimit)]; }

private:
    Failure m_failure = None;
    QString m_error;
    int m_failedLimit = -1;
    qsizetype m_encoded = 0, m_counted = 0, m_runScanned = 0;
};

// The namespace declarations of a part's root element (`xmlns:v="…"`,
// `xmlns="…"` …), as written in the part's text (its first start tag).
QStringList xmlRootNamespaces(QStringView xml);

// An element taken out of one part for another (or for the same part written
// under another root): its start tag declares the namespaces the part's root
// declared and the other root does not, so its prefixes, and its unprefixed
// names, keep their meaning wherever the two roots declare them.
QString xmlCarryingNamespaces(QString element, const QStringList &fromRoot, const QStringList &toRoot);

} // namespace fx::excel
