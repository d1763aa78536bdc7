#pragma once
// MainSub: the add-in's public class, one method per add-in command, called
// late-bound by the macros of the add-in workbook. It has no state of its
// own: every method stores its arguments in the module-wide shared state and
// then shows one dialog or calls one procedure. No method returns a value;
// errors (VbError) return to the calling macro.
#include <QObject>
#include <QVariant>

namespace fenwright {

class MainSub : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void MainShow(QVariant MyApp, QVariant pt);
    Q_INVOKABLE void xcyh(QVariant MyApp, QVariant dbSheet, QVariant yhRange, QVariant pt);
    Q_INVOKABLE void lcHzSheet(QVariant MyApp, QVariant dbSheet, QVariant pt);
    Q_INVOKABLE void bcyh(QVariant MyApp, QVariant dbSheet, QVariant yhRange, QVariant pt);
    Q_INVOKABLE void sysSet(QVariant pt);
    Q_INVOKABLE void About();
    Q_INVOKABLE void Indwg(QVariant MyApp);
    Q_INVOKABLE void xlbHz(QVariant MyApp, QVariant pt);
    Q_INVOKABLE void xlbView(QVariant MyApp, QVariant pt);
    Q_INVOKABLE void xldEdit(QVariant MyApp);
    Q_INVOKABLE void xldNum(QVariant MyApp, QVariant pt);
    Q_INVOKABLE void chMyRange(QVariant MyApp, QVariant pt);
};

// Registers "Fenwright.MainSub" with the COM registry.
void registerMainSub();

} // namespace fenwright
