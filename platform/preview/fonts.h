#pragma once
// The one substitution table from the Windows face names the programs ask
// for ("宋体", "黑体" ...) to fonts installed here (fonts-noto-cjk), so Chinese
// text never renders as empty boxes.
#include <QFont>
#include <QString>
#include <QStringList>

namespace fx::preview {

// The installed families to try for a face, best first; unknown faces get
// the face itself followed by the Chinese sans-serif font.
QStringList substituteFamilies(const QString &windowsFace);

// A QFont for the face with the given bold flag; the size is set by the caller.
QFont makeFont(const QString &windowsFace, bool bold);

} // namespace fx::preview
