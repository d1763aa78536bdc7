#include "sashmill/core/report_file.h"

#include "common/gbk.h"
#include "common/vb.h"

#include <QFileInfo>

namespace sashmill {

ReportFile::ReportFile(const QString &path) : m_path(path)
{
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw fx::VbError::standard(76);
    if (!save())
        throw fx::VbError::standard(75);
}

ReportFile::~ReportFile()
{
    if (!m_closed)
        save(); // lines written before an error stay in the file
}

void ReportFile::line(const QString &text) { m_lines << text; }

void ReportFile::close()
{
    m_closed = true;
    if (!save())
        throw fx::VbError::standard(75);
}

bool ReportFile::save() const { return fx::writeGbkLines(m_path, m_lines); }

} // namespace sashmill
