#include "bar_layout.h"

#include "platform/preview/measure.h"
#include "printing/common/plan_common.h"

#include <QRegularExpression>

namespace barprint {

using namespace fx::preview;

namespace {

const Font kLineFont{QStringLiteral("宋体"), 11, false, 0};
constexpr double kLineLeft = 0.6, kLineWidth = 7.3;
constexpr qint64 kRowsPerPage = 31; // places 0 to 30; page 1 starts at place 1

QString withoutTrailingBlanks(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// Whether a row fits its box; blanks at its end take no room on paper.
bool fits(const QString &text) { return textWidthInches(kLineFont, withoutTrailingBlanks(text)) <= kLineWidth; }

// Where a line may be broken: before every word that follows blanks.
QList<qsizetype> wordStarts(const QString &line)
{
    QList<qsizetype> starts;
    for (qsizetype i = 1; i < line.size(); ++i)
        if (line.at(i) != QLatin1Char(' ') && line.at(i - 1) == QLatin1Char(' '))
            starts << i;
    return starts;
}

} // namespace

QStringList fitPlanLine(const QString &line)
{
    if (fits(line))
        return {line};
    // Continuation lines start under the line's second word (the first piece
    // of a pattern, after "12#方式"), at most twelve blanks in.
    static const QRegularExpression head(QStringLiteral("^ *\\S+ +"));
    const QRegularExpressionMatch m = head.match(line);
    const QString indent(m.hasMatch() ? std::min<qsizetype>(m.capturedLength(), 12) : 4, QLatin1Char(' '));

    QStringList parts;
    QString rest = line;
    QString lead; // "" on the first row, the indent after it
    while (!rest.isEmpty()) {
        if (fits(lead + rest)) {
            parts << lead + rest;
            break;
        }
        // The longest run of whole words that fits; a word wider than the
        // box on its own is broken between characters.
        qsizetype cut = 0;
        for (qsizetype start : wordStarts(rest)) {
            if (!fits(lead + rest.left(start)))
                break;
            cut = start;
        }
        if (cut == 0) {
            cut = 1;
            while (cut < rest.size() && fits(lead + rest.left(cut + 1)))
                ++cut;
        }
        parts << lead + withoutTrailingBlanks(rest.left(cut));
        rest = rest.mid(cut).trimmed();
        lead = indent;
    }
    return parts;
}

void layoutBarPlan(Document &doc, const QString &path)
{
    Pages &pages = doc.pages();
    doc.cls();
    pages.clear();
    pages.setScaleMode(5);
    pages.setWidth(8.5);
    pages.setHeight(11);
    pages.add();

    if (path.right(3).toLower() == QLatin1String("xxt")) {
        QStringList lines;
        if (printing::readPlanLines(path, lines)) {
            // Row n goes to place n mod 31 of its page; place 0 opens a new
            // page, so page 1 holds rows 1 to 30 and every later page 31. A
            // line wider than its box goes on over continuation rows, which
            // count as rows of their own.
            QList<QStringList> rows;
            for (const QString &raw : lines)
                rows << fitPlanLine(raw);
            qint64 counter = 0;
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const QStringList &parts = rows[i];
                // A line's rows stay on one page, and a heading ("下料方式:",
                // "说明:") stays with the line under it: rows that would run
                // past the foot of this page start the next one, unless they
                // are more than a page.
                qsizetype together = parts.size();
                if (printing::isHeadingLine(lines[i]) && i + 1 < rows.size())
                    together += rows[i + 1].size();
                const qint64 nextPage = ((counter + 1) / kRowsPerPage + 1) * kRowsPerPage;
                if (together > 1 && together <= kRowsPerPage && counter + together >= nextPage)
                    counter = nextPage - 1;
                for (const QString &part : parts) {
                    const QString row = printing::padDoubleByte(part);
                    ++counter;
                    const int k = int(counter % kRowsPerPage);
                    if (k == 0)
                        pages.add();
                    Page &page = pages.activePage();
                    page.setFont(kLineFont.face, kLineFont.size);
                    page.drawText(row, kLineLeft, 0.3 + 0.325 * k, kLineWidth, 0.3, AlignLeft);
                }
            }
        }
    } else {
        printing::systemMessage(QStringLiteral("非法文件!请重新选择后重试!"));
    }
    pages.removeTrailingEmpty();
    numberPages(pages);
}

} // namespace barprint
