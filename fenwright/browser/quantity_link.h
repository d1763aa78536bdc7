#pragma once
// The quantity-linkage check: every item quantity of a cutting list should be
// a formula over the list's window-count cell. Numgl checks one list; the run
// walks a scope, writes the findings to log.txt and tells the user.
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/excel/excel.h"

#include <QString>
#include <QStringList>

namespace fenwright::browser {

// Checks the pages of a cutting list (those whose frame stands, as the walk
// gathered them). Faulty quantities get font colour 3 (33 for a glass
// formula not tied to the count); with autoLink a quantity that is not a
// formula or not tied to the count becomes "=(e)*I<row>" over the list's
// count cell. Returns "" or "窗号<number>存在以下错误:<messages>".
QString Numgl(const pages::CuttingList &list, bool autoLink, bool doGlass, bool doHardware, bool doProfiles);

// The choices of the dialog as the run takes them.
struct LinkChoices {
    int check[6] = {0, 1, 1, 1, 0, 0};   // Check1..Check5 by index (values 0, 1, 2)
    qint16 scope = 2;                    // 0 to 3
};

// The log of one run over a scope: the non-empty list results joined by "."
// and CR LF, then a line for each page passed over because its frame is off
// and each place where the walk ended at a page without the marker while
// cutting lists followed (also into *stopped, for the closing message). Screen updating is off while it walks and on again
// afterwards, also when a spreadsheet call fails (the error then propagates).
QString checkScope(const LinkChoices &choices, QStringList *stopped = nullptr);

// Rewrites installFolder's log.txt: empty when log is empty, else the heading
// line and the log. VbError 75 when it cannot be written.
void writeLinkageLog(const QString &installFolder, const QString &log);

} // namespace fenwright::browser
