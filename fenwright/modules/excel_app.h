#pragma once
// What the control panel and its helpers need of the workbook application
// handed in by a command (the shared slot MyApp): screen updating, the names
// of the open workbooks, and a new workbook saved at once in the output
// folder. A command's MyApp argument is resolved to this interface; the
// resolver knows the workbook engine's application object, and tests hand in
// their own QObject that implements the interface.
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace fenwright {

class ExcelApp {
public:
    virtual ~ExcelApp() = default;
    virtual void setScreenUpdating(bool on) = 0;
    virtual bool screenUpdating() const = 0;
    // File names of the open workbooks, in the application's order.
    virtual QStringList workbookNames() const = 0;
    // Adds a new workbook and saves it at once as path in the normal workbook
    // format (no passwords, no backup); returns it as jobs receive it.
    // Failures raise VbError.
    virtual QVariant addWorkbookSavedAs(const QString &path) = 0;
};

using ExcelAppResolver = std::function<ExcelApp *(const QVariant &)>;
// Replaces the resolver (nullptr restores the default one).
void setExcelAppResolver(ExcelAppResolver resolver);
// The application of a command's MyApp, or nullptr when it holds none.
ExcelApp *excelApp(const QVariant &myApp);
// As excelApp(), but a missing application raises VbError 91 as a call on
// Nothing would.
ExcelApp &requireExcelApp(const QVariant &myApp);

} // namespace fenwright

#define FenwrightExcelApp_iid "Fenestrix.Fenwright.ExcelApp/1"
Q_DECLARE_INTERFACE(fenwright::ExcelApp, FenwrightExcelApp_iid)
