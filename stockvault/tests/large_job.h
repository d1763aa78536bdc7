#pragma once
// A large quotation data file for tests where a load or a save must take a
// while: per window 17 profile pieces, a pane, a hardware item and the
// window itself (20 lines), in the order a save writes them, so a save of
// the loaded job gives these bytes back.
#include "common/gbk.h"

#include <QByteArray>
#include <QString>

namespace stockvault::test {

inline QByteArray largeJob(int windows)
{
    QByteArray job;
    for (int w = 1; w <= windows; ++w)
        for (int k = 0; k < 17; ++k)
            job += "1|" + QByteArray::number(w) + "|PK50" + QByteArray::number(10 + k) + "|"
                 + QByteArray::number(600 + k * 10 + w % 7) + "\r\n";
    for (int w = 1; w <= windows; ++w)
        job += "2|" + QByteArray::number(w) + "|" + fx::toGbk(QStringLiteral("5mm白玻")) + "|1.5\r\n";
    for (int w = 1; w <= windows; ++w)
        job += "3|" + QByteArray::number(w) + "|" + fx::toGbk(QStringLiteral("执手")) + "|||2\r\n";
    for (int w = 1; w <= windows; ++w)
        job += "4|" + QByteArray::number(w) + "|" + fx::toGbk(QStringLiteral("平开窗")) + "|C" + QByteArray::number(w)
             + "|1.5|1.8\r\n";
    return job;
}

} // namespace stockvault::test
