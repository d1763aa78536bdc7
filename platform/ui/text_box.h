#pragma once
// Texts put into a box by the program (a name read from the settings, a
// selection or a record; a chosen folder) read from their first character,
// as they do once typed, however narrow the box: a one-line box that is
// given a text keeps its cursor at the end, and a text longer than the box
// then showed only its end ("…铝合金型材 6063-T5" as "型材 6063-T5").
#include <QString>

class QLineEdit;

namespace fx {

// Sets the box's text and, unless the user is typing in it, shows it from
// its start.
void setBoxText(QLineEdit *box, const QString &text);

} // namespace fx
