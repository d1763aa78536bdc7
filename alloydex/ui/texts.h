#pragma once
// The handbook keeps its texts as code page 936 bytes; the windows show
// QStrings. These two helpers are the one place where they meet.
#include "common/gbk.h"

#include <QByteArray>
#include <QString>

namespace alloydex {

inline QString U(const QByteArray &gbk) { return fx::fromGbk(gbk); }
inline QByteArray G(const QString &text) { return fx::toGbk(text); }

// Texts of the handbook's windows.
inline const QString kInfoTitle = QStringLiteral("信息提示");
inline const QString kProgramTitle = QStringLiteral("五金手册");

// The text without leading and trailing spaces and control characters.
inline QString StripText(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// Comparison that folds only the letters A to Z.
inline bool SameTextAZ(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        ushort x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x >= 'a' && x <= 'z')
            x = ushort(x - 32);
        if (y >= 'a' && y <= 'z')
            y = ushort(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace alloydex

#include <QFont>
#include <QWidget>

namespace alloydex {

// The windows' font: "宋体", 12 pixels; Qt substitutes an installed CJK
// font where that family is missing.
inline void ApplyHandbookFont(QWidget *w)
{
    QFont f(QStringLiteral("宋体"));
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("WenQuanYi Zen Hei")});
    f.setPixelSize(12);
    w->setFont(f);
}

} // namespace alloydex
