#pragma once
// dataClass: the add-in's public class, one method per command, called
// late-bound by the macros of the add-in workbook. Each method stores the
// application and the install folder it is given (Myapp, pt) and then shows
// one dialog or runs one procedure. No method returns a value; a VbError
// raised in a method returns to the calling macro.
#include <QObject>
#include <QVariant>

namespace cutledger {

class dataClass : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void xldOut(QVariant Myapp, QVariant pt);
    Q_INVOKABLE void xldRead(QVariant Myapp, QVariant pt);
    Q_INVOKABLE void xldBh(QVariant Myapp, QVariant pt);
    Q_INVOKABLE void xldPrint(QVariant Myapp, QVariant pt);
    Q_INVOKABLE void xldFind(QVariant Myapp);
    Q_INVOKABLE void newEmptyXld(QVariant Myapp, QVariant pt);
    Q_INVOKABLE void ScreenMenu(QVariant Myapp, QVariant pt);
    Q_INVOKABLE void lToup(QVariant MyRange);
    Q_INVOKABLE void MenuAdd(QVariant Myapp);
};

// Registers "Cutledger.dataClass" with the COM registry.
void registerDataClass();

} // namespace cutledger
