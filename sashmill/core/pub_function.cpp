#include "sashmill/core/pub_function.h"

#include "common/paths.h"
#include "common/vb.h"

#include <QCoreApplication>

namespace sashmill {

namespace {
QString &folderSlot()
{
    static QString folder;
    return folder;
}
} // namespace

PubState &pub()
{
    static PubState state;
    return state;
}

QString programFolder()
{
    if (folderSlot().isEmpty())
        return fx::normalFolder(QCoreApplication::applicationDirPath());
    return folderSlot();
}

void setProgramFolder(const QString &folder) { folderSlot() = fx::normalFolder(folder); }

QString programPath(const QString &relative) { return fx::joinPath(programFolder(), relative); }

double checkedDiv(double x, double y)
{
    if (y == 0)
        throw fx::VbError::standard(x == 0 ? 6 : 11);
    return x / y;
}

} // namespace sashmill
