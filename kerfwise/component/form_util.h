#pragma once
// Small helpers for the forms: places given in twips as the dialogs were laid out.
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <vector>

class QTableWidget;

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

inline QLabel *placedLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    QLabel *l = placed<QLabel>(parent, name, left, top);
    l->setText(text);
    l->adjustSize();
    return l;
}

// The piece grid: 200 rows, row 0 the headers, column widths in twips.
void setupPieceGrid(QTableWidget *grid, const QStringList &headers, const std::vector<int> &widths);
// Shows list row i in grid row i + 1: its number, then the values as default number text.
void showPieceRow(QTableWidget *grid, int i, const std::vector<double> &values);

} // namespace kerfwise
