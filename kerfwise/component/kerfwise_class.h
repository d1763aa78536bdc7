#pragma once
// The public class of the cutting optimiser, created by the ProgID
// "Kerfwise1.Kerfwise" and called late-bound. Each method keeps the
// application object and the install folder it receives until the next call.
#include <QObject>
#include <QVariant>

namespace kerfwise {

class Kerfwise : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Bars, with the dialog xcForm; returns when it has closed.
    Q_INVOKABLE void xcyh(QVariant myObj, QVariant myStr);
    // Sheets, with the dialog xsForm; returns when it has closed.
    Q_INVOKABLE void bcyh(QVariant myObj, QVariant myStr);
    // Bars without dialog: stock length, kerf and material code from the arguments.
    Q_INVOKABLE void xcyh1(QVariant myObj, QVariant lc, QVariant jf, QVariant xcName, QVariant myStr);
};

// xcyh1's work on the current two-column selection.
void OptimiseSelectedBars(double stockLength, double kerf, const QString &material);

} // namespace kerfwise
