#pragma once
// Small helpers for the forms: places given in twips as the dialogs were laid out.
#include <QWidget>

namespace kerfwise {

inline int twips(int t) { return t / 15; }

template <class W>
W *placed(QWidget *parent, const char *name, int left, int top, int width = 0, int height = 0)
{
    W *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->move(twips(left), twips(top));
    if (width > 0 && height > 0)
        w->resize(twips(width), twips(height));
    return w;
}

} // namespace kerfwise
