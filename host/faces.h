#pragma once
// Button faces: the shell's own icon set, keyed by the face numbers the
// suite's menu and toolbar use. A face number without a picture of its own
// gives a null icon (the button then shows its caption).
#include <QIcon>
#include <QList>

namespace fx::shell {

QIcon faceIcon(int faceId);
// The face numbers that have a picture.
QList<int> drawnFaces();

} // namespace fx::shell
