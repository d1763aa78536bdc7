#pragma once
// The calculation document: the three report texts (wind load, glass,
// members) typed paragraph by paragraph, the section picture under the
// heading of the section properties, 宋体 14 points, margins of 60 points.
#include "platform/word/docx_writer.h"

#include <QString>

#include <optional>

namespace sashmill {

// The line of the member report under which the section picture goes.
extern const QString kSectionAnchor;

// The document from the files in the program's temp folder (errors as below).
// picture: the section picture's bytes as they were when the member check
// ran (an empty value: no picture, raised as a missing picture file);
// none: the section picture file as it is now.
fx::word::Document ComposeCalculationDocument(const std::optional<QByteArray> &picture = std::nullopt);

// Builds the document from the files in the program's temp folder and saves
// it there as a new "计算书N.docx" (an existing document is never replaced);
// returns its path. Errors are fx::VbError: 53 for a missing report or
// picture file, 481 for a picture file that is no picture, 75 when the
// document cannot be written.
QString BuildCalculationDocument(const std::optional<QByteArray> &picture = std::nullopt);

// Clears what ended runs of the program left in its temp folder, as it
// starts: their own scratch folders (reports, section picture, and the
// hidden file of a document a run was writing when it was stopped) and the
// hidden files of documents that earlier versions wrote beside the
// documents. Nothing of a program that still runs is touched.
void ClearEndedRuns();

} // namespace sashmill
