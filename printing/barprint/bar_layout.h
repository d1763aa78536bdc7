#pragma once
// Barprint's layout of a bar plan report (temp.xxt): its lines as text
// pages, 30 rows on the first page and 31 on every further one, each page
// numbered in its footer. A line wider than the paper goes on over
// continuation rows, all on the page the line starts on.
#include "platform/preview/page_model.h"

namespace barprint {

// OpenFile: replaces every page of the document with the plan's pages. A
// name that does not end in "xxt" is refused with "非法文件!请重新选择后重试!",
// a file that cannot be read with "当前错误:" and the reason; either leaves
// one empty page with its footer.
void layoutBarPlan(fx::preview::Document &doc, const QString &path);

// The rows a report line is drawn on: the line itself when it fits its box
// (7.3 inches of 宋体 11), else its words broken at blanks over as many rows
// as it needs, the continuations indented under its second word.
QStringList fitPlanLine(const QString &line);

} // namespace barprint
