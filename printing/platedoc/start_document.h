#pragma once
// Platedoc: opens a sheet plan (the path on the command line, or the
// default sheet plan in the program's scratch folder) and a new, empty
// word-processor document with left and right margins of 2 cm beside it.
#include <QString>

namespace platedoc {

// The default sheet plan: programFolder & "\temp\temp1.bxt".
QString defaultSheetPlan(const QString &programFolder);

// StartDocument. Returns the path of the new document, or "" when the plan
// could not be opened or the document not written (the user was told why).
// The document is a new file in the scratch folder (文档1.docx, 文档2.docx …;
// an earlier document is never replaced), opened with the desktop's default
// program.
QString startDocument(const QString &commandLine, const QString &programFolder);

} // namespace platedoc
