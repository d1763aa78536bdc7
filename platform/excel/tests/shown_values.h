#pragma once

// A cell's value as the tests compare it with what LibreOffice's file gives
// (read by openpyxl into JSON: errors as their text).

#include "platform/excel/excel.h"

#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace fx::exceltest {

inline QString shown(const QVariant &v)
{
    if (fx::excel::isError(v))
        return v.value<fx::excel::CellError>().text();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? "TRUE" : "FALSE";
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (!v.isValid())
        return "(blank)";
    return QString::number(v.toDouble(), 'g', 12);
}

inline QString shown(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool() ? "TRUE" : "FALSE";
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 12);
    if (v.isNull())
        return "(blank)";
    return v.toString();
}

} // namespace fx::exceltest
