#pragma once
// Small helpers of the handbook's forms: the information message and a
// control placed at its form position.
#include "alloydex/ui/texts.h"
#include "platform/ui/ui_services.h"

#include <QWidget>

namespace alloydex {

// A message box titled "信息提示" with the information icon and OK.
inline void ShowInfo(const QString &text)
{
    fx::ui().messageBox(text, kInfoTitle, fx::MsgButtons::OK, fx::MsgIcon::Information);
}

// A control named as in the form, at (x, y) with the given size.
template <class W> W *MakeControl(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    auto *c = new W(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(x, y, w, h);
    return c;
}

} // namespace alloydex
