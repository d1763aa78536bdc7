#pragma once
// The sketches of the built-in profile types' cross-sections, drawn here and
// stored as GIF files named as the catalogue builder expects them.
#include <QImage>
#include <QMap>
#include <QString>

namespace alloydex {

// File name ("1.gif" … "6.gif", "cao.gif") to picture.
QMap<QString, QImage> DrawProfilePictures();
// Writes every picture as a GIF file into folder; false on failure.
bool WriteProfilePictures(const QString &folder);

} // namespace alloydex
