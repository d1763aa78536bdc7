// The pull reader of the large parts: what it reads and what it refuses.
#include "platform/excel/xml_scanner.h"

#include <gtest/gtest.h>

using fx::excel::XmlScanner;

namespace {

// The tokens of a document as a line: <name a=v> text </name>; "!" and the error when it fails.
QString tokens(const QByteArray &xml)
{
    XmlScanner x(xml);
    // Encoding is checked before any token is read, so an encoding failure yields only "! " and
    // the error, with no tokens.
    if (!x.checkEncoding())
        return QStringLiteral("! ") + x.errorString();
    QString out;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case XmlScanner::StartElement: {
            // name() gives the element name without its prefix: the second case prints "<x:a>" as
            // "<a>", while the attribute keeps its "xmlns:x" name.
            out += QLatin1Char('<') + QString::fromUtf8(x.name());
            for (const auto &[name, value] : x.attributes())
                out += QLatin1Char(' ') + name + QLatin1Char('=') + value;
            out += QLatin1Char('>');
            break;
        }
        // An empty element such as "<b/>" gives a start and an end token, so it prints as
        // "<b></b>".
        case XmlScanner::EndElement:
            out += QStringLiteral("</") + QString::fromUtf8(x.name()) + QLatin1Char('>');
            break;
        case XmlScanner::Characters:
            out += x.text();
            break;
        // Declarations, comments and other tokens print nothing, while CDATA content arrives as
        // Characters, as the fourth case expects.
        default:
            break;
        }
    }
    // The tokens read before a failure are kept, then " ! " and the error follow, so the refusal
    // test looks for its message with contains().
    if (x.hasError())
        return out + QStringLiteral(" ! ") + x.errorString();
    return out;
}

} // namespace

TEST(XmlScanner, ReadsElementsAttributesAndTexts)
{
    const struct {
        const char *xml, *expected;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<a x=\"1\" y='two'><b/>t</a>", "<a x=1 y=two><b></b>t</a>"},
        {"\xEF\xBB\xBF<x:a xmlns:x=\"urn:x\"><x:b/></x:a>", "<a xmlns:x=urn:x><b></b></a>"},
        {"<a t=\"&lt;&amp;&#x41;&#66;&quot;\">&gt;&apos;&#x4E2D;</a>", "<a t=<&AB\">>'中</a>"},
        {"<a><![CDATA[<&>]]><!-- note --></a>", "<a><&></a>"},
        {"<a v=\"x\ty\r\nz\">1\r\n2\r3</a>", "<a v=x y z>1\n2\n3</a>"},
        {"<a>\xE9\x97\xA8\xE7\xAA\x97</a>", "<a>门窗</a>"},
    };
    // In the fifth case, a tab and CR LF inside an attribute each become one space, and CR LF or a
    // lone CR in text becomes "\n".
    for (const auto &c : cases)
        EXPECT_EQ(tokens(c.xml), QString::fromUtf8(c.expected)) << c.xml;
}

TEST(XmlScanner, RefusesWhatIsNotWellFormedOrNotUtf8)
{
    const struct {
        QByteArray xml;
        const char *error;
    } cases[] = {
        {"<a><b></a>", "结束标记与开始标记不符"},
        {"<a x=\"1\" x=\"2\"/>", "属性重复"},
        {[] {
             // The loop writes names a0 to a38, then a0 again (39 % 39), so the duplicate is only
             // the fortieth attribute.
             QByteArray many = "<a";
             for (int i = 0; i < 40; ++i)
                 many += " a" + QByteArray::number(i % 39) + "=\"\"";
             return many + "/>";
         }(),
         "属性重复"},
        {"<a x=1/>", "属性值缺少引号"},
        {"<a x=\"<\"/>", "属性值无效"},
        {"<a>&nbsp;</a>", "无效的实体引用"},
        {"<a>&#0;</a>", "无效的实体引用"},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a/>", "文档类型定义"},
        {"<a/><b/>", "第二个根元素"},
        {"<a>", "结束之前结束"},
        {"text<a/>", "根元素之外的文字"},
        {"", "没有根元素"},
        {"<a", "标记中间结束"},
        {"<a>\xC3\x28</a>", "第 4 字节处不是有效的 UTF-8 编码"},
        {"<a>\xED\xA0\x80</a>", "不是有效的 UTF-8 编码"},           // a surrogate
        {"<a>\xC0\xAF</a>", "不是有效的 UTF-8 编码"},               // an overlong "/"
        {"<a>\xEF\xBF\xBF</a>", "不是有效的 UTF-8 编码"},           // U+FFFF
        {QByteArray("<a>x\x01y</a>"), "控制字符"},
        {QByteArray("<a>") + QByteArray("<b>").repeated(300) + "</a>", "嵌套超过 256 层"},
    };
    for (const auto &c : cases) {
        // Each case passes when the error text is found anywhere in the output, and a failure
        // shows at most the first 60 bytes of the input.
        const QString got = tokens(c.xml);
        EXPECT_TRUE(got.contains(QString::fromUtf8(c.error))) << c.xml.left(60).toStdString() << " gave " << got.toStdString();
    }
}

TEST(XmlScanner, WalksChildrenSkipsElementsAndReadsElementText)
{
    const QByteArray xml = "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>12</v></c><x><deep><deeper/></deep></x>"
                           "<c r=\"B3\"><f>SUM(A1:A2)&amp;\"&lt;\"</f></c></row>";
    XmlScanner x(xml);
    // The first start element is row, and intAttribute turns r="3" into 3.
    ASSERT_TRUE(x.readNextStartElement());
    EXPECT_EQ(x.intAttribute("r"), 3);
    QStringList seen;
    // readNextStartElement returns false at the end tag of the current element, so this loop stops
    // at </row> and the inner one at each </c>.
    while (x.readNextStartElement()) {
        if (x.name() != "c") {
            // The offsets taken before and after skipping span the whole x element, so its raw
            // text is recorded with "<deeper/>" unchanged.
            const qsizetype start = x.tokenStart();
            x.skipCurrentElement();
            seen << QString::fromUtf8(xml.mid(start, x.tokenEnd() - start));
            continue;
        }
        seen << x.attribute("r");
        // readElementText resolves entities, so "&amp;" becomes "&" and "&lt;" becomes "<" in the
        // formula text.
        while (x.readNextStartElement())
            seen << x.readElementText();
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    EXPECT_EQ(seen, QStringList({"A3", "12", "<x><deep><deeper/></deep></x>", "B3", "SUM(A1:A2)&\"<\""}));
}
