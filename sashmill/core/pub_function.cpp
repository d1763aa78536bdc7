/*
 * Keeps the program folder and the shared calculation state in function-local statics, builds
 * paths under that folder, and reads form boxes as numbers. programFolder falls back to the
 * application's folder until setProgramFolder stores one, and programPath and scratchPath build on
 * it. checkedDiv and BoxNumber raise fx::VbError codes at once, while BoxFaults collects
 * caption-named fault texts so that one message can list every bad box.
 */
#include "sashmill/core/pub_function.h"

#include "common/paths.h"
#include "common/scratch.h"
#include "common/typed_number.h"
#include "common/vb.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace sashmill {

namespace {
QString &folderSlot()
{
    // An empty value means no folder was set, so programFolder falls back to the application's
    // folder.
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

QString scratchPath(const QString &name)
{
    const QString shared = programPath(QStringLiteral("\\temp"));
    // Without a "temp" folder the plain joined path is returned, so a later write fails naming
    // that folder.
    if (!QFileInfo(shared).isDir())
        return fx::joinPath(shared, name);
    return fx::ownScratchFile(shared, name);
}

double checkedDiv(double x, double y)
{
    // For example checkedDiv(0, 0) raises 6 and checkedDiv(5, 0) raises 11.
    if (y == 0)
        throw fx::VbError::standard(x == 0 ? 6 : 11);
    return x / y;
}

double BoxNumber(const QString &text)
{
    // A box holding only spaces reads as 0 here, not as error 13.
    if (text.trimmed().isEmpty())
        return 0;
    const std::optional<fx::TypedNumber> n = fx::readTypedNumber(text);
    if (!n)
        throw fx::VbError::standard(13);
    return n->value;
}

std::optional<double> BoxFaults::number(const QString &caption, const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0.0;
    if (const std::optional<fx::TypedNumber> n = fx::readTypedNumber(text))
        return n->value;
    faults << caption + QStringLiteral("“") + text + QStringLiteral("”不是数字");
    return std::nullopt;
}

std::optional<double> BoxFaults::filled(const QString &caption, const QString &text)
{
    if (text.trimmed().isEmpty()) {
        faults << caption + QStringLiteral("不能为空");
        return std::nullopt;
    }
    return number(caption, text);
}

std::optional<double> BoxFaults::nonZero(const QString &caption, const QString &text)
{
    // An empty box already gets the "不能为空" fault from filled, so only a typed 0 reaches the zero
    // test.
    const std::optional<double> v = filled(caption, text);
    if (v && *v == 0) {
        faults << caption + QStringLiteral("不能为0");
        return std::nullopt;
    }
    return v;
}

std::optional<double> BoxFaults::positive(const QString &caption, const QString &text)
{
    // This uses number, not filled, so an empty box reads as 0 and gets "必须大于0" rather than
    // "不能为空".
    const std::optional<double> v = number(caption, text);
    if (!v)
        return std::nullopt;
    if (!(*v > 0)) {
        faults << caption + QStringLiteral("必须大于0");
        return std::nullopt;
    }
    return v;
}

QString BoxFaults::message(const QString &ending) const
{
    if (faults.isEmpty())
        return QString();
    // For example, the faults "A不能为空" and "B不能为0" give "A不能为空,B不能为0,请重新输入!".
    return faults.join(QStringLiteral(",")) + QStringLiteral(",") + ending;
}

} // namespace sashmill
