/*
 * Holds a report's lines in memory and rewrites the whole file at each save. The constructor
 * writes an empty file to test the folder, and close writes the lines and marks the report closed.
 * A report left unclosed by an exception is saved by the destructor.
 */
#include "sashmill/core/report_file.h"

#include "common/gbk.h"
#include "common/paths.h"
#include "common/vb.h"

#include <QFileInfo>

namespace sashmill {

ReportFile::ReportFile(const QString &path) : m_path(path)
{
    // The folder is tested first so that a missing folder raises 76 rather than a write error 75.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw fx::VbError(76, fx::missingFolderText(QFileInfo(path).absolutePath()));
    QString error;
    if (!save(&error))
        throw fx::VbError(75, error);
}

ReportFile::~ReportFile()
{
    if (!m_closed)
        save(); // lines written before an error stay in the file
}

void ReportFile::line(const QString &text) { m_lines << text; }

void ReportFile::close()
{
    // This is set before saving, so a close that throws is not saved again by the destructor.
    m_closed = true;
    QString error;
    if (!save(&error))
        throw fx::VbError(75, error);
}

bool ReportFile::save(QString *error) const { return fx::writeGbkLines(m_path, m_lines, error); }

} // namespace sashmill
