#pragma once
// The section picture file "\temp\xc.wmf" and its display in a picture box.
#include <QByteArray>
#include <QString>

class QLabel;
class QSqlRecord;

namespace sashmill {

QString sectionPicturePath();
// Writes the picture field (position 17) of a profile row to the section
// picture file, the whole field in one piece.
void writeSectionPicture(const QSqlRecord &row);
// Shows a picture file in the box, scaled to it, and returns the file's
// bytes as shown; error 481 when the file is missing or is no picture (the
// box keeps its picture).
QByteArray showPicture(QLabel *box, const QString &path);

} // namespace sashmill
