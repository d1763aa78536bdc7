#pragma once
// Applies a template to the user's sheet: the template's workbook file is
// opened read-only, the page-information dialog asks for the page header,
// the header cells of every template page are filled in, and all pages are
// inserted into the active sheet at the active row (after the page that
// holds it, when the row lies inside a page); the rows below move down. Where
// the page reader finds no page boundary there (pageInsertionRow), that is
// said and nothing else happens. The template file itself stays unchanged. Used by the template browser's
// "引 用" and the panel's template tab.
#include <QString>
#include <functional>

namespace cutledger {

// Runs the application with the workbook file xlsPath. A run-time error is
// shown as "当前错误:" and its description; the template workbook is then
// closed, screen updating switched on again, and onFailure run (the caller
// closes its record set there).
void ApplyTemplate(const QString &xlsPath, const std::function<void()> &onFailure = {});

} // namespace cutledger
