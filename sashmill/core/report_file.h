#pragma once
// A report text of the calculations: lines in code page 936 ended by CR LF.
// The file is replaced when the report opens (so a missing folder fails
// before anything is written) and rewritten as lines are added; whatever was
// written before an error stays in the file and the file is never left open.
#include <QString>
#include <QStringList>

namespace sashmill {

class ReportFile {
public:
    // Raises error 76 when the folder is missing, 75 when the file cannot be written.
    explicit ReportFile(const QString &path);
    ~ReportFile();
    ReportFile(const ReportFile &) = delete;
    ReportFile &operator=(const ReportFile &) = delete;

    void line(const QString &text);
    // Writes the lines to disk; raises error 75 on failure.
    void close();
    const QStringList &lines() const { return m_lines; }

private:
    bool save(QString *error = nullptr) const;
    QString m_path;
    QStringList m_lines;
    bool m_closed = false;
};

} // namespace sashmill
