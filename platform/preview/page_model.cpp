/*
 * Keeps each page's items in drawing order and lets the collection carry state into its pages. The
 * last font set on any page seeds pages added later, and the top-of-box flag is stamped into each
 * text as it is drawn. Pages are held by pointer, so a Page reference from add or item stays valid
 * while more pages are added.
 */
#include "page_model.h"

#include "common/vb.h"

namespace fx::preview {

void Page::setFont(const QString &face, double size, bool bold, double angle)
{
    m_font = Font{face, size, bold, angle};
    // The font is recorded on the collection as well, so the next add() starts with it.
    if (m_owner)
        m_owner->m_lastFont = m_font;
}

void Page::drawText(const QString &text, double x, double y, double width, double height, int align)
{
    TextItem item{text, x, y, width, height, m_font, align};
    // The font and the flag are copied now; later setFont or setTextFromBoxTop calls leave this
    // text as it is.
    item.fromTop = m_owner && m_owner->m_textFromTop;
    m_items.push_back(std::move(item));
}

void Page::drawLine(double x1, double y1, double x2, double y2)
{
    m_items.push_back(LineItem{x1, y1, x2, y2});
}

std::vector<TextItem> Page::texts() const
{
    std::vector<TextItem> out;
    for (const Item &it : m_items)
        if (auto *t = std::get_if<TextItem>(&it))
            out.push_back(*t);
    return out;
}

std::vector<LineItem> Page::lines() const
{
    std::vector<LineItem> out;
    for (const Item &it : m_items)
        if (auto *l = std::get_if<LineItem>(&it))
            out.push_back(*l);
    return out;
}

void Pages::clear() { m_pages.clear(); }

Page &Pages::add()
{
    // Page's constructor is private to its friend Pages, which is why the page is built with new
    // here.
    m_pages.push_back(std::unique_ptr<Page>(new Page(this, m_width, m_height, m_paperSize, m_lastFont)));
    return *m_pages.back();
}

Page &Pages::item(int i)
{
    if (i < 1 || i > count())
        throw VbError::standard(9);
    return *m_pages[size_t(i - 1)];
}

const Page &Pages::item(int i) const
{
    if (i < 1 || i > count())
        throw VbError::standard(9);
    return *m_pages[size_t(i - 1)];
}

Page &Pages::activePage()
{
    if (m_pages.empty())
        throw VbError::standard(91);
    return *m_pages.back();
}

void Pages::removeTrailingEmpty()
{
    while (m_pages.size() > 1 && m_pages.back()->isEmpty())
        m_pages.pop_back();
}

void numberPages(Pages &pages)
{
    const int n = pages.count();
    for (int i = 1; i <= n; ++i) {
        Page &page = pages.item(i);
        page.setFont(QStringLiteral("宋体"), 9);
        // With three pages, each footer carries the count 3 and its own index 1, 2 or 3; the
        // setFont above also becomes the font that later pages start with.
        page.drawText(QStringLiteral("共%1页,第%2页    ").arg(n).arg(i), 0.6, 10.5, 7.3, 0.3, AlignFooter);
    }
}

void Document::cls()
{
    for (int i = 1; i <= m_pages.count(); ++i)
        m_pages.item(i).clearDrawing();
}

void Document::setSaveSuggestion(const QString &folder, const QString &name)
{
    m_saveFolder = folder;
    m_saveName = name.trimmed();
    // Trimming comes first, then each reserved or control character is replaced in place, so
    // "a/b:c" is suggested as "a_b_c".
    for (QChar &c : m_saveName)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
}

} // namespace fx::preview
