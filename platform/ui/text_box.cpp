/*
 * Sets a line edit's text so that it shows from its first character.
 */
#include "platform/ui/text_box.h"

#include <QLineEdit>

namespace fx {

void setBoxText(QLineEdit *box, const QString &text)
{
    box->setText(text);
    if (!box->hasFocus())
        box->setCursorPosition(0);
}

} // namespace fx
