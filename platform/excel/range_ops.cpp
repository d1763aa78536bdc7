#include "platform/excel/range_ops.h"
#include "platform/excel/application.h"
#include "platform/excel/formula.h"
#include "platform/excel/workbook.h"

#include "common/vb.h"

namespace fx::excel::ops {

static VbError notYet() { return VbError(1004, QStringLiteral("应用程序定义或对象定义错误")); }

void insertCells(const Range &, int) { throw notYet(); }
void deleteCells(const Range &, int) { throw notYet(); }
void copyToClipboard(const Range &) { throw notYet(); }
void copyTo(const Range &, const Range &) { throw notYet(); }
void pasteSpecial(const Range &, int, int, bool, bool) { throw notYet(); }
Range find(const Range &, const QVariant &, const Range &, int, int, int, int, bool) { throw notYet(); }
Range findNext(const Range &, const Range &) { throw notYet(); }
bool replace(const Range &, const QVariant &, const QVariant &, int, int, bool) { throw notYet(); }
void sort(const Range &, const QList<SortKey> &, int, bool, int, int) { throw notYet(); }
Range precedents(const Range &) { throw notYet(); }

} // namespace fx::excel::ops
