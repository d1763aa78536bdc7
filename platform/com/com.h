#pragma once
// The stand-in for in-process COM servers: classes are created by ProgID
// through a small registry and called late-bound by method name (Q_INVOKABLE
// methods taking and returning QVariant). A caller does not link the library
// it creates: an unknown ProgID's library (lib<name>.so for the part before
// the point, in lower case) is loaded from the search path and registers its
// classes through its exported function fx_com_register().
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace fx::com {

using Factory = std::function<QObject *()>;

// Registers a creatable class (ProgIDs compare without regard to case).
void registerClass(const QString &progId, Factory factory);
// Folders searched for add-in libraries, before the program's own folder.
void setSearchPath(const QStringList &folders);

// Creates an object by ProgID; unknown ProgIDs raise VbError 429 whose
// description names the ProgID and what is missing (the library file, or
// the class in it).
QSharedPointer<QObject> createObject(const QString &progId);

// Calls a method by name (without regard to case, as late binding does) with
// the given arguments. An unknown method or wrong argument count raises
// VbError 438 / 450; a VbError raised inside the method returns to the caller.
QVariant callMethod(QObject *object, const QString &method, const QVariantList &args = {});

// Method names of an object's late-bound interface (its Q_INVOKABLE methods).
QStringList methodNames(const QObject *object);

} // namespace fx::com

// Put in one source file of an add-in library: exports the registration hook.
#define FX_COM_EXPORT_REGISTER(body) \
    extern "C" Q_DECL_EXPORT void fx_com_register() { body }
