#pragma once
// Barprint's layout of a bar plan report (temp.xxt): its lines as text
// pages, 30 lines on the first page and 31 on every further one, each page
// numbered in its footer.
#include "platform/preview/page_model.h"

namespace barprint {

// OpenFile: replaces every page of the document with the plan's pages. A
// name that does not end in "xxt" is refused with "非法文件!请重新选择后重试!",
// a file that cannot be read with "当前错误:" and the reason; either leaves
// one empty page with its footer.
void layoutBarPlan(fx::preview::Document &doc, const QString &path);

} // namespace barprint
