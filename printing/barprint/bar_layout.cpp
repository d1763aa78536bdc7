#include "bar_layout.h"

#include "printing/common/plan_common.h"

namespace barprint {

using namespace fx::preview;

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
            // Line n goes to row n mod 31 of its page; row 0 opens a new page,
            // so page 1 holds lines 1 to 30 and every later page 31 lines.
            qint64 counter = 0;
            for (const QString &raw : lines) {
                const QString line = printing::padDoubleByte(raw);
                ++counter;
                const int k = int(counter % 31);
                if (k == 0)
                    pages.add();
                Page &page = pages.activePage();
                page.setFont(QStringLiteral("宋体"), 11);
                page.drawText(line, 0.6, 0.3 + 0.325 * k, 7.3, 0.3, AlignLeft);
            }
        }
    } else {
        printing::systemMessage(QStringLiteral("非法文件!请重新选择后重试!"));
    }
    pages.removeTrailingEmpty();
    numberPages(pages);
}

} // namespace barprint
