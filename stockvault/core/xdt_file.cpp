#include "stockvault/core/xdt_file.h"

#include "common/gbk.h"
#include "common/paths.h"
#include "common/vb.h"
#include "platform/db/hand_over.h"

#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <QSqlRecord>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace stockvault {

namespace {

struct Kind {
    int number;
    const char *table;
    QStringList columns;
    QList<bool> isText; // per column: text, otherwise number
};

const QList<Kind> &kinds()
{
    static const QList<Kind> k{
        {1, "LcTemp", {QStringLiteral("ID"), QStringLiteral("代号"), QStringLiteral("长度")}, {false, true, false}},
        {2, "BlTemp", {QStringLiteral("ID"), QStringLiteral("名称"), QStringLiteral("面积")}, {false, true, false}},
        {3, "PjTemp",
         {QStringLiteral("ID"), QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("技术要求"),
          QStringLiteral("数量")},
         {false, true, true, true, false}},
        {4, "MjTemp",
         {QStringLiteral("ID"), QStringLiteral("门窗系列"), QStringLiteral("窗号"), QStringLiteral("框面积"),
          QStringLiteral("洞口面积")},
         {false, true, true, false, false}},
    };
    return k;
}

// A number text in VB's form ("1E-05", "1.234568E+08") in ordinary decimal
// form ("0.00001", "123456800"): the same digits with the point moved.
QString plainDecimal(const QString &text)
{
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    const int exponent = text.mid(e + 1).toInt();
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    const QString digits = QString(mantissa).remove(QLatin1Char('.'));
    const qsizetype at = (point < 0 ? mantissa.size() : point) + exponent; // digits before the new point
    QString out;
    if (at <= 0)
        out = QStringLiteral("0.") + QString(-at, QLatin1Char('0')) + digits;
    else if (at >= digits.size())
        out = digits + QString(at - digits.size(), QLatin1Char('0'));
    else
        out = digits.left(at) + QLatin1Char('.') + digits.mid(at);
    return negative ? QLatin1Char('-') + out : out;
}

// The text of one stored value, numbers in ordinary decimal form. The
// tables' quantities (lengths, areas, counts) are single-precision numbers:
// they are written as one, with seven significant digits ("2.072602",
// "0.00001"). A value beyond the single range keeps its double form, so
// nothing is lost.
QString fieldText(const QVariant &v, bool single)
{
    if (v.isNull())
        return QString();
    if (single) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok && v.typeId() != QMetaType::QString && std::isfinite(d)
            && std::fabs(d) <= double(std::numeric_limits<float>::max()))
            return plainDecimal(fx::vb::CStrSingle(float(d)));
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return plainDecimal(fx::vb::CStrDouble(v.toDouble()));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

// How a line ended.
enum class LineEnd { CrLf, Cr, Lf, None };

// Calls line(number, bytes, end) for every line of the text: a line ends at
// CR LF, at a CR alone or at a LF alone (files from other programs end their
// lines so). A final line end adds no empty line.
template <class Line> void forEachLine(const char *data, qsizetype size, Line line)
{
    qsizetype start = 0;
    int number = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != '\r' && data[i] != '\n')
            continue;
        LineEnd end = data[i] == '\n' ? LineEnd::Lf : LineEnd::Cr;
        const qsizetype stop = i;
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') {
            end = LineEnd::CrLf;
            ++i;
        }
        line(++number, QByteArrayView(data + start, stop - start), end);
        start = i + 1;
    }
    if (start < size)
        line(++number, QByteArrayView(data + start, size - start), LineEnd::None);
}

// Whole numbers beyond this have neighbours a double cannot tell apart: an
// ID read beyond it may not be the file's number any more.
constexpr double kExactWhole = 9007199254740992.0; // 2^53
const QLatin1StringView kExactWholeDigits("9007199254740992");

// Whether a number text of the file lies beyond ±2^53 (a fraction at 2^53
// included). Compared by its digits: the double it reads as rounds
// 9007199254740993 down to 2^53, back inside the range.
bool beyondExactWhole(const QString &field, double number)
{
    QString t = field.trimmed().toUpper();
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    if (t.contains(QLatin1Char('E')))
        t = plainDecimal(t);
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? t : t.left(point);
    const QString fraction = point < 0 ? QString() : t.mid(point + 1);
    for (const QString &part : {whole, fraction})
        for (QChar ch : part)
            if (!ch.isDigit() || ch.unicode() > '9')
                return std::fabs(number) > kExactWhole; // a form of its own: the number read is all there is
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.size() != kExactWholeDigits.size())
        return whole.size() > kExactWholeDigits.size();
    const int order = QString::compare(whole, kExactWholeDigits);
    if (order != 0)
        return order > 0;
    for (QChar ch : fraction)
        if (ch != QLatin1Char('0'))
            return true;
    return false;
}

// The quantities that cannot be negative: lengths and areas.
bool isLengthOrArea(const QString &column)
{
    return column == QStringLiteral("长度") || column == QStringLiteral("面积") || column == QStringLiteral("框面积")
        || column == QStringLiteral("洞口面积");
}

// The kinds' contents in words, for the load's messages.
QString kindWords(int number)
{
    static const char *const words[] = {"", "主材", "玻璃", "配件", "门窗"};
    return QString::fromUtf8(words[number]);
}

// True for bytes that are UTF-8 text with characters beyond ASCII (or open
// with its byte-order mark): such a file was not written in code page 936.
bool isUtf8Text(const char *data, qsizetype size)
{
    const QByteArrayView bytes(data, size);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return true;
    bool beyondAscii = false;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            beyondAscii = true;
            break;
        }
    if (!beyondAscii)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return !utf8.hasError();
}

} // namespace

namespace {

// A stored text in a message: a line break shows as "↵".
QString shownText(const QVariant &v)
{
    QString t = v.toString();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("↵")).replace(QLatin1Char('\r'), QStringLiteral("↵"));
    return t.replace(QLatin1Char('\n'), QStringLiteral("↵"));
}

// A window in the editor's words: "窗号“C1”(门窗系列“50平开窗”)".
QString windowWords(const QVariant &series, const QVariant &number)
{
    return QStringLiteral("窗号“%1”(门窗系列“%2”)").arg(shownText(number), shownText(series));
}

// The window of an item row, by its ID.
QString windowOfItem(fx::db::Connection &conn, const QVariant &id)
{
    QSqlQuery w = conn.query(QStringLiteral("SELECT 门窗系列, 窗号 FROM MjTemp WHERE ID = ? ORDER BY rowid LIMIT 1"), {id});
    if (!w.next())
        return QStringLiteral("ID为%1的门窗(“门窗面积数据”中没有这个门窗)").arg(id.toString());
    return windowWords(w.value(0), w.value(1));
}

// Why a text of a hand-over row cannot be written, naming the window, the
// item, the field and where the editor changes it.
QString unwritableText(fx::db::Connection &conn, const Kind &k, const QSqlQuery &row, int column, const QString &text)
{
    static const char *const tabs[] = {"", "主材数据", "玻璃数据", "附件数据", "门窗面积数据"};
    QString item;
    switch (k.number) {
    case 1: item = QStringLiteral("的主材“%1”").arg(shownText(row.value(1))); break;
    case 2: item = QStringLiteral("的玻璃“%1”").arg(shownText(row.value(1))); break;
    case 3:
        item = QStringLiteral("的配件“%1”").arg(shownText(row.value(1)));
        if (!row.value(2).toString().isEmpty())
            item += QStringLiteral("(规格“%1”)").arg(shownText(row.value(2)));
        break;
    default: break;
    }
    const bool lineBreak = text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    return QStringLiteral("%1%2的“%3”“%4”含有%5,报价数据文件%6,不能写入。请在“报价原始数据编辑”的“%7”中用“修改数据”"
                          "去掉%8后再保存")
        .arg(k.number == 4 ? windowWords(row.value(1), row.value(2)) : windowOfItem(conn, row.value(0)), item,
             k.columns[column], shownText(text),
             lineBreak ? QStringLiteral("换行") : QStringLiteral("分隔符“|”"),
             lineBreak ? QStringLiteral("的一条记录只能占一行") : QStringLiteral("用“|”分隔一条记录的各项"),
             QString::fromUtf8(tabs[k.number]), lineBreak ? QStringLiteral("换行(可换成空格)") : QStringLiteral("“|”"));
}

} // namespace

QByteArray xdtFileBytes(fx::db::Connection &conn)
{
    QByteArray out;
    for (const Kind &k : kinds()) {
        QSqlQuery q = conn.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                     .arg(QStringLiteral("\"") + k.columns.join(QStringLiteral("\",\""))
                                              + QStringLiteral("\""),
                                          QString::fromLatin1(k.table)));
        while (q.next()) {
            QStringList fields{QString::number(k.number)};
            for (int c = 0; c < k.columns.size(); ++c) {
                const QString text = fieldText(q.value(c), c > 0 && !k.isText[c]);
                if (text.contains(QLatin1Char('|')) || text.contains(QLatin1Char('\r'))
                    || text.contains(QLatin1Char('\n')))
                    throw fx::VbError(5, unwritableText(conn, k, q, c, text));
                fields << text;
            }
            out += fx::toGbk(fields.join(QLatin1Char('|')));
            out += "\r\n";
        }
    }
    return out;
}

void saveXdtFile(fx::db::Connection &conn, const QString &path)
{
    fx::writeFileOrThrow(path, xdtFileBytes(conn)); // error 75 naming the file and why; the old file stays
}

namespace {

constexpr int kLinesNamed = 10; // line numbers named in the notes

void noteLine(int &count, QList<int> &first, int line)
{
    ++count;
    if (first.size() < kLinesNamed)
        first << line;
}

// The records of the file (data, size) into the four tables, inside the
// caller's transaction.
XdtLoad loadRecords(fx::db::Connection &conn, const QString &path, const char *data, qint64 size)
{
    XdtLoad result;
    int lastLine = 0;
    QByteArrayView lastBytes;
    LineEnd lastEnd = LineEnd::None;
    for (const char *table : {"LcTemp", "BlTemp", "PjTemp", "MjTemp"})
        conn.execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
    // The tables' content is the file's from now on (a new generation of the mark).
    fx::db::createHandOverTables(conn);
    result.generation = fx::db::markHandOverReplaced(conn, fx::db::handOverFileSource(path));
    // Beside the tables: which file and when, for every program's windows
    // that show this content.
    fx::db::recordHandOverFile(conn, path);
    {
        // One statement per kind, parsed once for every line.
        std::vector<std::unique_ptr<fx::db::Statement>> inserts;
        for (const Kind &k : kinds())
            inserts.push_back(std::make_unique<fx::db::Statement>(
                conn, QStringLiteral("INSERT INTO %1 (%2) VALUES(%3)")
                          .arg(QString::fromLatin1(k.table), k.columns.join(QLatin1Char(',')),
                               QStringList(k.columns.size(), QStringLiteral("?")).join(QLatin1Char(',')))));
        // A failing line is named with the file and what is wrong with it in
        // words; a file in UTF-8 is said to be one (its texts read in code
        // page 936 swallow separators, so its lines seem to lack fields).
        auto lineError = [&](int lineNo, int number, const QString &what) {
            QString text = QStringLiteral("文件“%1”第%2行:%3").arg(fx::shownPath(path)).arg(lineNo).arg(what);
            if (isUtf8Text(data, qsizetype(size)))
                text += QStringLiteral("。这个文件是UTF-8编码的文本,不是报价数据文件所用的简体中文(代码页936)编码,"
                                       "请用代码页936(GBK)编码保存后再打开");
            throw fx::VbError(number, text);
        };
        // A UTF-8 byte-order mark is named as such, not quoted as the
        // characters its bytes make in code page 936.
        if (QByteArrayView(data, qsizetype(size)).startsWith("\xEF\xBB\xBF"))
            lineError(1, 13, QStringLiteral("开头是UTF-8编码的标记(字节顺序标记)"));
        fx::GbkDecoder decode;
        QVariantList values;
        forEachLine(data, qsizetype(size), [&](int lineNo, QByteArrayView bytes, LineEnd end) {
            lastLine = lineNo;
            lastBytes = bytes;
            lastEnd = end;
            if (end == LineEnd::Lf)
                ++result.lfEnds;
            else if (end == LineEnd::Cr)
                ++result.crEnds;
            const QStringList f = decode(bytes).split(QLatin1Char('|'));
            double kindNumber = 0;
            if (bytes.isEmpty())
                lineError(lineNo, 13, QStringLiteral("空行"));
            try {
                kindNumber = fx::vb::CDbl(QVariant(f[0]));
            } catch (const fx::VbError &e) {
                lineError(lineNo, e.number(), QStringLiteral("开头的记录类别“%1”不是数字").arg(f[0]));
            }
            qsizetype kind = -1;
            for (qsizetype k = 0; k < kinds().size(); ++k)
                if (kindNumber == kinds()[k].number)
                    kind = k;
            if (kind < 0)
                return noteLine(result.skipped, result.firstSkipped, lineNo);
            const Kind &k = kinds()[kind];
            if (f.size() < k.columns.size() + 1)
                lineError(lineNo, 9,
                          QStringLiteral("%1记录(类别%2)应有%3个值,这一行只有%4个")
                              .arg(kindWords(k.number))
                              .arg(k.number)
                              .arg(k.columns.size())
                              .arg(f.size() - 1));
            if (f.size() > k.columns.size() + 1)
                noteLine(result.longer, result.firstLonger, lineNo);
            values.clear();
            bool bigId = false, negative = false;
            for (int c = 0; c < k.columns.size(); ++c) {
                const QString &field = f[c + 1];
                if (k.isText[c]) {
                    values << field;
                } else if (field.trimmed().isEmpty()) {
                    values << QVariant(QMetaType(QMetaType::Double)); // a Null written as an empty field
                } else {
                    double number = 0;
                    try {
                        number = fx::vb::CDbl(QVariant(field));
                    } catch (const fx::VbError &e) {
                        lineError(lineNo, e.number(), QStringLiteral("“%1”的值“%2”不是数字").arg(k.columns[c], field));
                    }
                    values << number;
                    // Read, but named: a save would not give the file's number back,
                    // or the value is no length or area.
                    if (c == 0 && beyondExactWhole(field, number))
                        bigId = true;
                    else if (number < 0 && isLengthOrArea(k.columns[c]))
                        negative = true;
                }
            }
            if (bigId)
                noteLine(result.bigIds, result.firstBigIds, lineNo);
            if (negative)
                noteLine(result.negatives, result.firstNegatives, lineNo);
            try {
                inserts[size_t(kind)]->execute(values);
            } catch (const fx::VbError &e) {
                lineError(lineNo, e.number(), e.description());
            }
        });
    }
    // Every line the format writes ends with a line end: a last line
    // without one may have been cut short (inside its last number).
    if (lastLine > 0 && lastEnd == LineEnd::None) {
        result.unterminatedLine = lastLine;
        result.unterminatedText = fx::GbkDecoder()(lastBytes);
    }
    return result;
}

} // namespace

XdtLoad loadXdtFile(fx::db::Connection &conn, const QString &path, const std::function<bool(const QString &held)> &ask)
{
    XdtLoad result;
    try {
        result.declined = !fx::db::replaceHandOverGuarded(conn, ask, [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw fx::VbError(53, QStringLiteral("无法打开文件“%1”:%2")
                                          .arg(fx::shownPath(path), file.exists() ? QStringLiteral("没有读取权限")
                                                                                  : QStringLiteral("文件未找到")));
            // The file is mapped, not copied, and read line by line: each line
            // is decoded, split and stored on its own, so the load takes time
            // in step with the file and memory near its size.
            const qint64 size = file.size();
            QByteArray copy;
            const char *data = nullptr;
            if (size > 0) {
                if (uchar *mapped = file.map(0, size)) {
                    data = reinterpret_cast<const char *>(mapped);
                } else {
                    copy = file.readAll();
                    data = copy.constData();
                }
            }
            result = loadRecords(conn, path, data, size);
            result.file = xdtFileStateOf(QByteArray::fromRawData(data, qsizetype(size)));
        });
    } catch (const fx::db::BusyError &e) {
        // Rolled back; the program keeping the database locked is named.
        throw fx::db::handOverBusyError(conn, QStringLiteral("打开文件“%1”").arg(fx::shownPath(path)), e);
    }
    return result;
}

QString xdtLoadNotes(const QString &path, const XdtLoad &load)
{
    auto lines = [](const QList<int> &first, int count) {
        QStringList numbers;
        for (int n : first)
            numbers << QString::number(n);
        return QStringLiteral("第%1行%2").arg(numbers.join(QStringLiteral("、")),
                                               count > first.size() ? QStringLiteral("等") : QString());
    };
    QStringList notes;
    if (load.lfEnds > 0 || load.crEnds > 0) {
        QStringList ends;
        if (load.lfEnds > 0)
            ends << QStringLiteral("%1行以单独的换行符(LF)结束").arg(load.lfEnds);
        if (load.crEnds > 0)
            ends << QStringLiteral("%1行以单独的回车符(CR)结束").arg(load.crEnds);
        notes << QStringLiteral("文件中有%1,不是报价数据文件所用的回车换行(CR LF);这些行已逐行读入,"
                                "保存时会以回车换行写回")
                     .arg(ends.join(QStringLiteral("、")));
    }
    if (load.unterminatedLine > 0)
        notes << QStringLiteral("最后一行(第%1行)“%2”没有以回车换行结束,文件可能不完整(在这一行被截断),"
                                "请核对这一行的数据;保存会把这一行照现在读入的样子写回")
                     .arg(load.unterminatedLine)
                     .arg(load.unterminatedText.left(80));
    if (load.skipped > 0)
        notes << QStringLiteral("有%1行的记录类别不是1至4,没有读入(%2),保存时不会写回")
                     .arg(load.skipped)
                     .arg(lines(load.firstSkipped, load.skipped));
    if (load.longer > 0)
        notes << QStringLiteral("有%1行的值比记录类别规定的多,多出的值没有读入(%2),保存时不会写回")
                     .arg(load.longer)
                     .arg(lines(load.firstLonger, load.longer));
    if (load.bigIds > 0)
        notes << QStringLiteral("有%1行的ID位数太多,超出了能准确保存的整数范围(±9007199254740992),读入的数已不是文件中的数"
                                "(%2),保存时会写成读入的数,请核对门窗与其材料的对应")
                     .arg(load.bigIds)
                     .arg(lines(load.firstBigIds, load.bigIds));
    if (load.negatives > 0)
        notes << QStringLiteral("有%1行的长度或面积是负数(%2),请核对这些数据")
                     .arg(load.negatives)
                     .arg(lines(load.firstNegatives, load.negatives));
    if (notes.isEmpty())
        return QString();
    return QStringLiteral("文件“%1”已打开,但请注意:\n").arg(fx::shownPath(path)) + notes.join(QStringLiteral("。\n"))
        + QStringLiteral("。");
}

QString withXdtExtension(const QString &name)
{
    if (name.right(3).toLower() != QLatin1String("xdt"))
        return name + QStringLiteral(".xdt");
    return name;
}

QString commandLinePath(const QString &commandLine)
{
    QString s = commandLine;
    if (!s.isEmpty() && s.right(1).toLower() != QLatin1String("t")) {
        if (s.size() < 2)
            throw fx::VbError::standard(5);
        s = s.mid(1, s.size() - 2);
    }
    return s;
}

} // namespace stockvault
