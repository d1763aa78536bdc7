/*
 * Keeps a process-wide map from lower-cased ProgID to factory. registerClass fills it, either
 * called directly or from an add-in library's fx_com_register hook, which createObject loads when
 * the key is missing. createObject then looks the key up again, and if it is still absent, raises
 * 429 with the reason loadLibraryFor last left. callMethod picks an invokable method by name and
 * argument count among those the object's own class declares, requires QVariant parameters, and
 * calls it through qt_metacall. methodNames lists the same set of methods.
 */
#include "com.h"
#include "common/paths.h"
#include "common/vb.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMap>
#include <QMetaMethod>

namespace fx::com {

namespace {
// Function-local static, so the map is built on first use, whenever the first registration
// happens.
QMap<QString, Factory> &registry()
{
    static QMap<QString, Factory> r;
    return r;
}
QStringList &searchPath()
{
    static QStringList p;
    return p;
}

// Loads the library that registers progId's classes. When none does, why
// says what is missing, in the words of the error's description.
bool loadLibraryFor(const QString &progId, QString &why)
{
    // The library name is the part before the first point, lower-cased: "FxTestServer.Calc" gives
    // "fxtestserver", so the file is "libfxtestserver.so".
    const QString lib = progId.section(QLatin1Char('.'), 0, 0).toLower();
    if (lib.isEmpty()) {
        why = QStringLiteral("名称中没有部件名");
        return false;
    }
    const QString fileName = QStringLiteral("lib%1.so").arg(lib);
    // The default reason, kept when no folder holds the file; each later failure overwrites it, so
    // the last folder tried names the problem.
    why = QStringLiteral("找不到部件文件 %1").arg(fileName);
    // Order: setSearchPath folders, then the program's folder, then the colon-separated
    // FX_COM_PATH entries.
    QStringList dirs = searchPath();
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath();
    const QByteArray env = qgetenv("FX_COM_PATH");
    if (!env.isEmpty())
        dirs << QString::fromLocal8Bit(env).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &d : dirs) {
        const QString file = QDir(d).filePath(fileName);
        if (!QFile::exists(file))
            continue;
        QLibrary library(file);
        if (!library.load()) {
            why = QStringLiteral("部件文件 %1 不能载入").arg(fx::shownPath(file));
            continue;
        }
        auto reg = reinterpret_cast<void (*)()>(library.resolve("fx_com_register"));
        if (!reg) {
            why = QStringLiteral("%1 不是本系统的部件").arg(fx::shownPath(file));
            continue;
        }
        // The first library with the hook ends the search, and true is returned even if the hook
        // did not register this ProgID; that case keeps the reason set next.
        reg();
        why = QStringLiteral("部件文件 %1 中没有这个类").arg(fx::shownPath(file));
        return true;
    }
    return false;
}

[[noreturn]] void cannotCreate(const QString &progId, const QString &why)
{
    throw VbError(429, QStringLiteral("%1“%2”：%3。").arg(VbError::standardDescription(429), progId, why));
}
} // namespace

void registerClass(const QString &progId, Factory factory)
{
    // A second registration of the same ProgID, in any case, replaces the first.
    registry().insert(progId.toLower(), std::move(factory));
}

void setSearchPath(const QStringList &folders) { searchPath() = folders; }

QSharedPointer<QObject> createObject(const QString &progId)
{
    const QString key = progId.toLower();
    QString why = QStringLiteral("这个类没有登记");
    if (!registry().contains(key))
        loadLibraryFor(progId, why);
    auto it = registry().constFind(key);
    if (it == registry().constEnd())
        cannotCreate(progId, why);
    QObject *o = (*it)();
    if (!o)
        cannotCreate(progId, QStringLiteral("部件没有创建对象"));
    return QSharedPointer<QObject>(o);
}

QVariant callMethod(QObject *object, const QString &method, const QVariantList &args)
{
    if (!object)
        throw VbError::standard(91);
    const QMetaObject *mo = object->metaObject();
    int found = -1;
    bool nameSeen = false;
    // Starting at methodOffset leaves out QObject's and other base classes' methods. The first
    // match of both name and count wins; a name that only mismatches in count gives 450 instead of
    // 438.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        QMetaMethod m = mo->method(i);
        if (m.methodType() != QMetaMethod::Method)
            continue;
        if (QString::fromLatin1(m.name()).compare(method, Qt::CaseInsensitive) != 0)
            continue;
        nameSeen = true;
        if (m.parameterCount() == args.size()) {
            found = i;
            break;
        }
    }
    if (found < 0)
        throw nameSeen ? VbError(450, QStringLiteral("错误的参数号或无效的属性赋值")) : VbError::standard(438);
    QMetaMethod m = mo->method(found);
    for (int i = 0; i < m.parameterCount(); ++i)
        if (m.parameterType(i) != QMetaType::QVariant)
            throw VbError::standard(13);
    // Call through the object's own generated dispatcher, so an error raised in
    // the method unwinds only through code of this suite.
    QVariant result;
    QVariantList copies = args;
    // Slot 0 receives the return value and slots 1 to 10 the arguments. It stays null for a
    // non-QVariant return such as void, so result comes back invalid.
    void *argv[11] = {nullptr};
    const bool returnsVariant = m.returnType() == QMetaType::QVariant;
    argv[0] = returnsVariant ? static_cast<void *>(&result) : nullptr;
    if (copies.size() > 10)
        throw VbError::standard(450);
    for (int i = 0; i < copies.size(); ++i)
        argv[i + 1] = &copies[i];
    object->qt_metacall(QMetaObject::InvokeMetaMethod, found, argv);
    return result;
}

QStringList methodNames(const QObject *object)
{
    QStringList out;
    const QMetaObject *mo = object->metaObject();
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        QMetaMethod m = mo->method(i);
        if (m.methodType() == QMetaMethod::Method)
            out << QString::fromLatin1(m.name());
    }
    return out;
}

} // namespace fx::com
