#pragma once
// The title of the questions and notices the engine shows the user: the name
// of the program he works in, as on the shell's own boxes. Application's
// caption and name stay the object model's "Microsoft Excel", which macros
// read.
#include <QString>

namespace fx::excel {

inline QString alertTitle() { return QStringLiteral("Fenestrix"); }

} // namespace fx::excel
