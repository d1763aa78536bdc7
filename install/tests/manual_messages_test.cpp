// The manual's lists of messages say what the programs say: every message
// text a page of the manual lists under "提示信息" is one the program can
// show, read from the program's own texts (the string literals of its
// sources and of the shared code it shows messages through). A text the
// program no longer shows, or words the manual made up, fail here.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QString readUtf8(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The program's texts: the string literals of the sources under the
// folders (tests, benchmarks and fuzzers left out), adjacent literals joined
// as the compiler joins them, cut into the pieces between the places where
// the program puts a value in (%1 … %9). A message the program builds of
// several texts (a title and the error's description, a name in a
// sentence) joins such pieces where one of them ends.
class ProgramTexts {
public:
    explicit ProgramTexts(const QStringList &folders)
    {
        static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
        for (const QString &folder : folders) {
            QDirIterator it(QStringLiteral(FX_SOURCE_DIR "/") + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                if (file.contains(QStringLiteral("/tests/")) || file.contains(QStringLiteral("/bench/"))
                    || file.contains(QStringLiteral("/fuzz/")) || file.contains(QStringLiteral("/testing/")))
                    continue;
                for (const QString &text : literals(readUtf8(file)))
                    for (const QString &segment : text.split(placeholder, Qt::SkipEmptyParts)) {
                        m_segments << segment;
                        for (qsizetype k = 1; k <= segment.size(); ++k) {
                            m_prefixes.insert(segment.left(k));
                            m_suffixes.insert(segment.right(k));
                        }
                    }
            }
        }
        m_whole = QSet<QString>(m_segments.cbegin(), m_segments.cend());
    }
    bool isEmpty() const { return m_segments.isEmpty(); }

    // True when the program can say `text`: it stands in one piece, or it
    // is the end of one piece, up to three whole pieces and the start of
    // another, joined where the program puts them together.
    bool says(const QString &text) const
    {
        for (const QString &segment : m_segments)
            if (segment.contains(text))
                return true;
        const qsizetype n = text.size();
        constexpr int kJoins = 3;
        QList<int> joins(n + 1, -1); // the fewest joins that reach a position
        for (qsizetype k = 1; k < n; ++k)
            if (m_suffixes.contains(text.left(k)))
                joins[k] = 0;
        for (qsizetype i = 1; i < n; ++i) {
            if (joins[i] < 0 || joins[i] >= kJoins)
                continue;
            if (m_prefixes.contains(text.mid(i)))
                return true;
            for (qsizetype e = i + 1; e < n; ++e)
                if (m_whole.contains(text.mid(i, e - i)) && (joins[e] < 0 || joins[e] > joins[i] + 1))
                    joins[e] = joins[i] + 1;
        }
        return false;
    }

private:
    // The string literals of a source, comments and character literals
    // passed over, adjacent literals joined; escapes kept as written.
    static QStringList literals(const QString &source)
    {
        QStringList out;
        QString current;
        bool open = false; // a literal that the next one may continue
        const qsizetype n = source.size();
        for (qsizetype i = 0; i < n;) {
            const QChar c = source[i];
            if (source.mid(i, 2) == QLatin1String("//")) {
                i = source.indexOf(QLatin1Char('\n'), i);
                if (i < 0)
                    break;
            } else if (source.mid(i, 2) == QLatin1String("/*")) {
                i = source.indexOf(QLatin1String("*/"), i + 2);
                if (i < 0)
                    break;
                i += 2;
            } else if (c == QLatin1Char('\'')) {
                for (++i; i < n && source[i] != QLatin1Char('\''); ++i)
                    if (source[i] == QLatin1Char('\\'))
                        ++i;
                ++i;
            } else if (c == QLatin1Char('"')) {
                const bool raw = i > 0 && source[i - 1] == QLatin1Char('R');
                if (raw) {
                    const qsizetype paren = source.indexOf(QLatin1Char('('), i);
                    const QString end = QLatin1Char(')') + source.mid(i + 1, paren - i - 1) + QLatin1Char('"');
                    const qsizetype close = source.indexOf(end, paren);
                    if (paren < 0 || close < 0)
                        break;
                    current += source.mid(paren + 1, close - paren - 1);
                    i = close + end.size();
                } else {
                    qsizetype j = i + 1;
                    for (; j < n && source[j] != QLatin1Char('"') && source[j] != QLatin1Char('\n'); ++j)
                        if (source[j] == QLatin1Char('\\'))
                            ++j;
                    current += source.mid(i + 1, j - i - 1);
                    i = j + 1;
                }
                open = true;
            } else {
                // Blanks and a prefix (u8, u, L, R) may stand between joined literals.
                if (open && !c.isSpace() && !(c == QLatin1Char('u') || c == QLatin1Char('8') || c == QLatin1Char('L')
                                              || c == QLatin1Char('R'))) {
                    out << current;
                    current.clear();
                    open = false;
                }
                ++i;
            }
        }
        if (open)
            out << current;
        return out;
    }

    QStringList m_segments;
    QSet<QString> m_whole, m_prefixes, m_suffixes;
};

// The message texts of a page's "提示信息" table: the first cell of each
// row, its alternatives separated by " / ", HTML tags and entities removed.
QStringList manualMessages(const QString &page)
{
    const QString html = readUtf8(QStringLiteral(FX_SOURCE_DIR "/install/help/") + page);
    const qsizetype start = html.indexOf(QStringLiteral("id=\"messages\""));
    if (start < 0)
        return {};
    const qsizetype end = html.indexOf(QStringLiteral("</table>"), start);
    const QString table = html.mid(start, end < 0 ? -1 : end - start);
    static const QRegularExpression firstCell(QStringLiteral("<tr><td>(.*?)</td>"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QStringList out;
    for (auto m = firstCell.globalMatch(table); m.hasNext();) {
        QString cell = m.next().captured(1).remove(tag);
        cell.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        for (const QString &message : cell.split(QStringLiteral(" / ")))
            out << message.trimmed();
    }
    return out;
}

// The pieces of a listed message the program must say as they stand: the
// text between the manual's "…" (a value, a name, a place), with a number
// (a limit such as 100000, which the program may put in as a value) and a
// row or page the manual calls N, M, P or Q ("第N行") taken as such a value.
QStringList fixedPieces(QString message)
{
    static const QRegularExpression values(QStringLiteral("(?<=第)[NMPQ](?=[行页])|\\d+(\\.\\d+)?"));
    message.replace(values, QStringLiteral("…"));
    QStringList out;
    for (const QString &p : message.split(QStringLiteral("…"))) {
        const QString piece = p.trimmed();
        // Punctuation alone ("”", "(") says nothing of its own.
        if (piece.contains(QRegularExpression(QStringLiteral("[\\p{L}\\p{N}]"))))
            out << piece;
    }
    return out;
}

} // namespace

TEST(Manual, EveryMessageItListsIsOneTheProgramCanShow)
{
    struct Page {
        const char *page;
        QStringList sources; // the program's folders and the shared code it shows messages through
    };
    const QStringList shared{QStringLiteral("platform"), QStringLiteral("common")};
    const Page pages[] = {
        {"stockvault.html", QStringList{QStringLiteral("stockvault")} + shared},
        {"control-panel.html", QStringList{QStringLiteral("fenwright")} + shared},
        {"settings.html", QStringList{QStringLiteral("fenwright")} + shared},
        {"shell.html",
         QStringList{QStringLiteral("host"), QStringLiteral("fenwright"), QStringLiteral("cutledger"), QStringLiteral("kerfwise")}
             + shared},
        {"sashmill.html", QStringList{QStringLiteral("sashmill")} + shared},
        {"plan-print.html", QStringList{QStringLiteral("printing"), QStringLiteral("kerfwise")} + shared},
        {"alloydex.html", QStringList{QStringLiteral("alloydex")} + shared},
    };
    int listed = 0;
    for (const Page &p : pages) {
        SCOPED_TRACE(p.page);
        const ProgramTexts texts(p.sources);
        ASSERT_FALSE(texts.isEmpty());
        for (const QString &message : manualMessages(QString::fromLatin1(p.page))) {
            ++listed;
            for (const QString &piece : fixedPieces(message))
                EXPECT_TRUE(texts.says(piece)) << "“" << message.toStdString() << "”: the program says nothing like “"
                                               << piece.toStdString() << "”";
        }
    }
    EXPECT_GT(listed, 0);
}
