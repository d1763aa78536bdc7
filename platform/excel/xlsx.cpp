#include "platform/excel/xlsx.h"
#include "platform/excel/workbook.h"

#include "common/vb.h"

namespace fx::excel {

void readXlsx(Workbook *, const QString &) { throw VbError(1004, QStringLiteral("not yet")); }
void writeXlsx(Workbook *, const QString &) { throw VbError(1004, QStringLiteral("not yet")); }
std::shared_ptr<SheetFileData> copySheetFileData(const SheetFileData &from)
{
    auto d = std::make_shared<SheetFileData>(from);
    d->fromCopy = true;
    return d;
}

} // namespace fx::excel
